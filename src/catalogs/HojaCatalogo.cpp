/*
 * Finds where a catalogue sheet's headings and data rows lie, so that readers can address cells by
 * field instead of by sheet position. ubica tries the top rows in turn, comparing normalised
 * captions through intenta, and the first row that carries every required field fixes the columns
 * and the list of data rows. celda then turns a data row and a field into a sheet cell through
 * those two lists. Sheet names are resolved separately by BuscaHoja, before a sheet is read.
 */
#include "catalogs/HojaCatalogo.h"

#include <QRegularExpression>

#include <cmath>

namespace nuv::catalogs {

namespace {

const excel::Cell& celdaNula()
{
    // Static, so the reference celda returns for an absent value stays valid after the call.
    static const excel::Cell c;
    return c;
}

// The texts of a top row: -1 is the sheet's first row (its headers).
QStringList textos(const excel::Sheet& hoja, int fila)
{
    if (fila < 0)
        return hoja.headers();
    QStringList out;
    for (const excel::Cell& c : hoja.row(fila).cells)
        out << (c.isNull() ? QString() : c.toText());
    return out;
}

// Rows differ in length, so a position past the end reads as an empty text.
QString en(const QStringList& l, int i)
{
    return i < l.size() ? l[i] : QString();
}

// A note row such as "Continúa en c_Colonia_2": its first value says so.

struct Intento {
    std::vector<int> columnas;
    int hallados = 0;
    bool completo = false;
    QString faltante;
};

// Matches the fields against one top row, and against that row with the
// next one below it (a caption over two rows, "C_TASAOCUOTA_VALORMINIMO").
Intento intenta(const QStringList& arriba, const QStringList& abajo, const QList<CampoHoja>& campos)
{
    const int ancho = int(std::max(arriba.size(), abajo.size()));
    QStringList sola, doble;
    QString arrastre;
    for (int j = 0; j < ancho; ++j) {
        const QString a = ClaveEncabezado(en(arriba, j));
        const QString b = ClaveEncabezado(en(abajo, j));
        if (!a.isEmpty())
            arrastre = a; // a caption over several columns heads each of them
        sola << a;
        // With "c_TasaOCuota" over columns 1 and 2, and "Valor mínimo" and "Valor máximo" below,
        // column 2 has no caption of its own but still gives C_TASAOCUOTA_VALORMAXIMO.
        doble << (b.isEmpty() || arrastre.isEmpty() ? QString() : arrastre + QLatin1Char('_') + b);
    }
    Intento r;
    r.completo = true;
    for (const CampoHoja& campo : campos) {
        int encontrada = -1;
        // Caption order outranks column order: a later caption is tried only when the earlier ones
        // head no column. Among equal headings the leftmost column wins.
        for (const QString& e : campo.encabezados) {
            const QString clave = ClaveEncabezado(e);
            for (int j = 0; j < ancho && encontrada < 0; ++j)
                if (sola[j] == clave || doble[j] == clave)
                    encontrada = j;
            if (encontrada >= 0)
                break;
        }
        // One entry per field, -1 included, keeps this list parallel to the fields; columna() and
        // celda index it by field number.
        r.columnas.push_back(encontrada);
        if (encontrada >= 0) {
            ++r.hallados;
        } else if (campo.requerido) {
            if (r.completo)
                r.faltante = campo.encabezados.value(0);
            r.completo = false;
        }
    }
    return r;
}

} // namespace

QString ClaveEncabezado(const QString& texto)
{
    QString out;
    // Decomposition splits "ó" into "O" and a combining mark, which the loop drops: "Descripción"
    // becomes "DESCRIPCION". Underscores stay.
    const QString d = texto.toUpper().normalized(QString::NormalizationForm_D);
    out.reserve(d.size());
    for (const QChar c : d)
        if (!c.isSpace() && c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

std::optional<HojaCatalogo> HojaCatalogo::ubica(const excel::Sheet& hoja, const QList<CampoHoja>& campos,
                                                QString* faltante)
{
    // A sheet of 200 rows gives 13, so the attempts run from -1 to 12: the header row and 13 more,
    // kFilasEncabezado in all.
    const int tope = std::min(hoja.rowCount(), kFilasEncabezado - 1);
    Intento mejor;
    mejor.hallados = -1;
    for (int fila = -1; fila < tope; ++fila) {
        const QStringList arriba = textos(hoja, fila);
        const QStringList abajo = fila + 1 < hoja.rowCount() ? textos(hoja, fila + 1) : QStringList();
        Intento i = intenta(arriba, abajo, campos);
        if (!i.completo) {
            // Strictly greater, so on a tie the upper row's missing field is the one reported.
            if (i.hallados > mejor.hallados)
                mejor = std::move(i);
            continue;
        }
        HojaCatalogo h;
        // Only a pointer is kept: the sheet must outlive the result and stay where it is.
        h.m_hoja = &hoja;
        h.m_columnas = std::move(i.columnas);
        int primera = fila + 1;
        // A second heading row under the first: empty under the key, filled
        // where the first row's caption spans several columns.
        int clave = -1;
        for (int c : h.m_columnas)
            if (c >= 0) {
                clave = c;
                break;
            }
        // A value under the first field found marks a data row, which must not be skipped.
        if (primera < hoja.rowCount() && clave >= 0 && en(abajo, clave).trimmed().isEmpty()) {
            for (int j = 0; j < abajo.size(); ++j)
                if (en(arriba, j).trimmed().isEmpty() && !abajo[j].trimmed().isEmpty()) {
                    ++primera;
                    break;
                }
        }
        h.m_primera = primera;
        // Only notes are left out; a blank row still counts as data.
        for (int r = primera; r < hoja.rowCount(); ++r)
            if (!EsNotaDeHoja(hoja.row(r)))
                h.m_filas.push_back(r);
        return h;
    }
    if (faltante)
        *faltante = mejor.faltante.isEmpty() && !campos.isEmpty() ? campos.first().encabezados.value(0) : mejor.faltante;
    return std::nullopt;
}

// The first cell that isn't blank decides: "Continúa en c_Colonia_2" is a note, and a row with
// nothing in it is not.
bool EsNotaDeHoja(const excel::Row& fila)
{
    for (const excel::Cell& c : fila.cells) {
        if (c.isNull())
            continue;
        if (c.isNumber() && std::isfinite(c.number()))
            return false; // shown as digits: a value, never a note
        if (c.toText().trimmed().isEmpty())
            continue;
        if (!c.isText())
            return false;
        // Only a C (or a letter that decomposes to one) can start the note;
        // other plain letters and digits are told at once.
        const QChar primera = [&] {
            for (const QChar ch : c.text())
                if (!ch.isSpace())
                    return ch;
            return QChar();
        }();
        if (primera.unicode() < 0x80 && primera != u'c' && primera != u'C')
            return false;
        return ClaveEncabezado(c.text()).startsWith(QLatin1String("CONTINUA"));
    }
    return false;
}

// campo must be a valid field number, as it isn't checked; n may be out of range and then gives
// the null cell.
const excel::Cell& HojaCatalogo::celda(int n, int campo) const
{
    const int c = m_columnas[size_t(campo)];
    if (c < 0 || n < 0 || n >= cantidad())
        return celdaNula();
    return m_hoja->cell(m_filas[size_t(n)], c);
}

QString BuscaHoja(const excel::Workbook& libro, const QString& hoja)
{
    const QString propia = libro.findSheet(hoja);
    if (!propia.isEmpty())
        return propia;
    // The base is matched lazily so that "c_Colonia_Parte_2" splits into "c_Colonia" and "2"; a
    // greedy match would leave "_Parte" in the base. A name without a final number has no other
    // spelling to try.
    static const QRegularExpression parte(QStringLiteral("^(.+?)(?:_Parte_| \\(Parte |_)(\\d+)\\)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = parte.match(hoja);
    if (!m.hasMatch())
        return {};
    const QString base = m.captured(1), n = m.captured(2);
    for (const QString& otra : {base + QStringLiteral("_Parte_") + n, base + QLatin1Char('_') + n,
                                base + QStringLiteral(" (Parte ") + n + QLatin1Char(')')}) {
        const QString encontrada = libro.findSheet(otra);
        if (!encontrada.isEmpty())
            return encontrada;
    }
    return {};
}

} // namespace nuv::catalogs
