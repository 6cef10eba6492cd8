#include "catalogs/ImportaCatalogo.h"

#include "catalogs/LimpiarTextoCatalogo.h"
#include "platform/text/Decimal.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace nuv::catalogs {

using excel::Cell;
using text::Decimal;

namespace {

Q_LOGGING_CATEGORY(lcImporta, "nuv.catalogs.import")

const QString kTituloCatalogo = QStringLiteral("Importaciòn de Catálogo");
const QString kTituloProdServ = QStringLiteral("Importación de Catálogo");
const QString kErrorLectura = QStringLiteral("Ocurrio un error intentelo mas tarde");
const QString kNUVCFDI = QStringLiteral("NUVCFDI");

ColumnaCatalogo clave(const char* columna, const char* mascara = "")
{
    ColumnaCatalogo c;
    c.columna = QString::fromLatin1(columna);
    c.mascara = QString::fromLatin1(mascara);
    c.prueba = true;
    return c;
}

ColumnaCatalogo texto(const char* columna, Almacen almacen = Almacen::Limpio)
{
    ColumnaCatalogo c;
    c.columna = QString::fromLatin1(columna);
    c.almacen = almacen;
    return c;
}

ColumnaCatalogo numero(const char* columna, TipoValor tipo, Almacen almacen = Almacen::Leido)
{
    ColumnaCatalogo c;
    c.columna = QString::fromLatin1(columna);
    c.almacen = almacen;
    c.tipo = tipo;
    return c;
}

ColumnaCatalogo prueba(ColumnaCatalogo c)
{
    c.prueba = true;
    return c;
}

QList<CatalogoSAT> buildCatalogos()
{
    QList<CatalogoSAT> out;
    auto add = [&](const char* nombre, QList<ColumnaCatalogo> columnas, QStringList hojas = {}) {
        const QString n = QString::fromLatin1(nombre);
        if (hojas.isEmpty())
            hojas << QStringLiteral("c_") + n;
        out.append({n, QStringLiteral("CAT_") + n.toUpper(), hojas, columnas,
                    n == QLatin1String("ClaveProdServ") ? kTituloProdServ : kTituloCatalogo});
    };
    const auto desc = texto("DESCRIPCION");
    // Every key the SAT publishes is kept: product and unit keys are told
    // apart by key, not by their descriptions (the SAT repeats some).
    add("Aduana", {clave("C_ADUANA", "00"), desc});
    add("ClaveProdServ", {clave("C_CLAVEPRODSERV", "00000000"), desc});
    add("ClaveUnidad", {clave("C_CLAVEUNIDAD"), texto("NOMBRE")});
    add("CodigoPostal",
        {clave("C_CODIGOPOSTAL", "00000"), clave("C_ESTADO"), clave("C_MUNICIPIO"), clave("C_LOCALIDAD")},
        {QStringLiteral("c_CodigoPostal_Parte_1"), QStringLiteral("c_CodigoPostal_Parte_2")});
    add("FormaPago", {clave("C_FORMAPAGO", "00"), desc});
    add("Impuesto", {clave("C_IMPUESTO", "000"), prueba(desc)});
    add("MetodoPago", {clave("C_METODOPAGO"), desc});
    add("Moneda", {clave("C_MONEDA"), desc, numero("DECIMALES", TipoValor::Entero),
                   numero("PORCENTAJEVARIACION", TipoValor::Entero, Almacen::Porcentaje)});
    add("NumPedimentoAduana",
        {clave("C_ADUANA", "00"), clave("PATENTE", "0000"), clave("EJERCICIO"), clave("CANTIDAD", "000000")});
    add("Pais", {clave("C_PAIS"), desc});
    add("PatenteAduanal", {clave("C_PATENTEADUANAL")});
    add("RegimenFiscal", {clave("C_REGIMENFISCAL"), desc});
    add("TasaOCuota", {clave("RANGOOFIJO"), clave("C_TASAOCUOTA_VALORMINIMO"),
                       prueba(numero("C_TASAOCUOTA_VALORMAXIMO", TipoValor::Numero)), clave("IMPUESTO"),
                       clave("FACTOR"), clave("TRASLADO"), clave("RETENCION")});
    // The SAT's sheet has one maximum; the template adds the one of payrolls without subsidy.
    ColumnaCatalogo maximoNds = numero("VALORMAXIMONDS", TipoValor::NumeroOpcional);
    maximoNds.faltaVacia = true;
    add("TipoDeComprobante", {clave("C_TIPODECOMPROBANTE"), desc, numero("VALORMAXIMO", TipoValor::NumeroOpcional),
                              maximoNds});
    add("TipoFactor", {clave("C_TIPOFACTOR")});
    add("TipoRelacion", {clave("C_TIPORELACION", "00"), desc});
    ColumnaCatalogo regimenes = texto("C_REGIMENFISCALRECEPTOR");
    regimenes.opcional = true; // a table of the 3.3 generation has no such column
    regimenes.sat = QStringList{QStringLiteral("Régimen Fiscal Receptor")};
    add("UsoCFDI", {clave("C_USOCFDI"), desc, regimenes});
    add("Exportacion", {clave("C_EXPORTACION", "00"), desc});
    add("Periodicidad", {clave("C_PERIODICIDAD", "00"), desc});
    add("Meses", {clave("C_MESES", "00"), desc});
    add("ObjetoImp", {clave("C_OBJETOIMP"), desc});
    return out;
}

bool digitsOnly(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool allZeros(const QString& mask)
{
    for (QChar c : mask)
        if (c != u'0')
            return false;
    return true;
}

// A number from a cell that holds one, as a number or as numeric text.
std::optional<Decimal> cellNumber(const Cell& c)
{
    if (c.isNumber()) {
        bool ok = false;
        const Decimal d = Decimal::fromDouble(c.number(), &ok);
        return ok ? std::optional(d) : std::nullopt;
    }
    if (c.isText()) {
        bool ok = false;
        const Decimal d = Decimal::fromString(c.text(), &ok);
        if (ok && !c.text().trimmed().isEmpty())
            return d;
    }
    return std::nullopt;
}

// The currency's variation percentage as a whole number: a fraction below 1
// is a share (0.35 is 35), rounded half to even, within 16 bits.
std::optional<Cell> porcentaje(const Cell& c)
{
    if (c.isEmpty())
        return Cell(QStringLiteral("0"));
    auto v = cellNumber(c);
    if (!v)
        return std::nullopt;
    Decimal d = *v;
    if (d < Decimal(1))
        d = d * Decimal(100);
    d = d.roundBankers(0);
    if (d < Decimal(-32768) || d > Decimal(32767))
        return std::nullopt;
    return Cell(int(d.toInt64()));
}

// The table's columns among the headings the check looks at.
bool llevaColumnas(const excel::Workbook& libro, const QStringList& hojas, PruebaEncabezados prueba,
                   const QStringList& columnasTabla)
{
    QSet<QString> encabezados;
    const auto agrega = [&](const QStringList& titulos) {
        for (const QString& t : titulos)
            if (!t.trimmed().isEmpty())
                encabezados.insert(t.trimmed().toUpper());
    };
    const auto todas = [&] {
        for (const QString& c : columnasTabla)
            if (!encabezados.contains(c))
                return false;
        return true;
    };
    if (prueba == PruebaEncabezados::TodoElLibro) {
        // A sheet whose headings cannot be read adds none.
        for (const QString& h : libro.sheetNames())
            if (const auto titulos = libro.readHeaders(h))
                agrega(*titulos);
        return todas();
    }
    for (const QString& h : hojas) {
        const auto titulos = libro.readHeaders(h);
        if (!titulos)
            return false;
        encabezados.clear();
        agrega(*titulos);
        if (!todas())
            return false;
    }
    return true;
}

} // namespace

CampoHoja CampoDeColumna(const ColumnaCatalogo& c)
{
    return CampoHoja{QStringList{c.columna} + c.sat, !c.faltaVacia};
}

QString MensajeSinRegistros(const QString& hoja)
{
    return QStringLiteral("No Existen registros en la hoja %1.").arg(hoja);
}

QString MensajeSinColumna(const QString& hoja, const QString& columna)
{
    return QStringLiteral("La hoja %1 no tiene la columna %2.").arg(hoja, columna);
}

const QList<CatalogoSAT>& CatalogosSAT()
{
    static const QList<CatalogoSAT> list = buildCatalogos();
    return list;
}

const CatalogoSAT* BuscaCatalogoSAT(const QString& nombre)
{
    for (const CatalogoSAT& c : CatalogosSAT())
        if (c.nombre == nombre)
            return &c;
    return nullptr;
}

QString ValorMascara(const Cell& celda, const QString& mascara)
{
    if (celda.isNull())
        return {};
    if (mascara.isEmpty() || !allZeros(mascara))
        return mascara.isEmpty() ? celda.toText() : text::Format(celda.toVariant(), mascara);
    if (celda.isNumber()) {
        const double n = celda.number();
        if (n >= 0 && n < 1e15 && n == std::floor(n)) {
            // The digits padded with zeros, in one allocation.
            char digitos[20];
            const auto fin = std::to_chars(digitos, digitos + sizeof digitos, qint64(n)).ptr;
            const qsizetype largo = qsizetype(fin - digitos);
            const qsizetype ancho = std::max(largo, mascara.size());
            QString out(ancho, u'0');
            QChar* d = out.data() + (ancho - largo);
            for (const char* c = digitos; c < fin; ++c)
                *d++ = QLatin1Char(*c);
            return out;
        }
        bool ok = false;
        const Decimal d = Decimal::fromDouble(n, &ok);
        return ok ? text::Format(d, mascara) : celda.toText();
    }
    if (celda.isText()) {
        const QString& t = celda.text();
        if (digitsOnly(t))
            return t.size() >= mascara.size() ? t : t.rightJustified(mascara.size(), u'0');
        return text::Format(t, mascara); // numeric text is formatted, any other text stays
    }
    return celda.toText();
}

namespace {

// The columns of the catalogue read for a table with these columns.
QList<ColumnaCatalogo> columnasLeidas(const CatalogoSAT& catalogo, const QStringList& columnasTabla)
{
    QList<ColumnaCatalogo> out;
    for (const ColumnaCatalogo& c : catalogo.columnas)
        if (!c.opcional || columnasTabla.contains(c.columna.toUpper()))
            out << c;
    return out;
}

// The row buffer's value of a sheet cell; nullopt when the column cannot take it.
std::optional<Cell> celdaArreglo(Cell&& cell, Almacen almacen)
{
    switch (almacen) {
    case Almacen::Leido:
        return cell.isNull() ? Cell(QString()) : std::move(cell);
    case Almacen::Limpio:
        return cell.isNull() ? Cell(QString()) : Cell(text::vbTrim(LimpiarTextoCatalogo(cell.toText())));
    case Almacen::Porcentaje:
        return porcentaje(cell);
    }
    return std::nullopt;
}

// Reads the catalogue's sheets row by row, handing each row of the buffer on
// as it is read; the result's rows stay empty. With cleanLater, texts to be
// cleaned are handed on as read, for the caller to clean. A sheet is read to its end
// even after a value its column cannot take, so a damaged sheet reports its
// damage first, as a sheet read whole does.
LecturaCatalogo leeFilas(const excel::Workbook& libro, const CatalogoSAT& catalogo, const QStringList& columnasTabla,
                         const std::function<void(std::vector<Cell>&&)>& fila, bool cleanLater = false)
{
    LecturaCatalogo r;
    r.arreglo.columnas = columnasLeidas(catalogo, columnasTabla);
    QList<CampoHoja> campos;
    for (const ColumnaCatalogo& c : r.arreglo.columnas)
        campos << CampoDeColumna(c);
    const auto fail = [&](const QString& razon = {}) {
        if (!razon.isEmpty())
            r.mensajes.append({razon, kNUVCFDI});
        r.mensajes.append({kErrorLectura, catalogo.tituloError});
        r.exitosa = false;
        return r;
    };

    const int ncols = int(r.arreglo.columnas.size());
    for (const QString& nombreHoja : catalogo.hojas) {
        QString error;
        const QString hoja = BuscaHoja(libro, nombreHoja);
        const QString nombre = hoja.isEmpty() ? nombreHoja : hoja;
        // The headings are looked for in the top rows, then the rows under
        // them are read one by one.
        const auto arriba = libro.readTop(nombre, kFilasEncabezado + 1, &error);
        if (!arriba)
            return fail(error);
        QString faltante;
        const auto tabla = HojaCatalogo::ubica(*arriba, campos, &faltante);
        if (!tabla && arriba->rowCount() > 0) {
            if (!libro.readRows(nombre, {}, &error))
                return fail(error);
            return fail(MensajeSinColumna(arriba->name(), faltante));
        }
        std::vector<char> datoArriba(size_t(arriba->rowCount()), 0);
        std::vector<int> columnas(size_t(ncols), -1);
        if (tabla) {
            for (int n : tabla->filas())
                datoArriba[size_t(n)] = 1;
            for (int i = 0; i < ncols; ++i)
                columnas[size_t(i)] = tabla->columna(i);
        }
        int indice = 0;
        qint64 datos = 0;
        QString errorFila;
        excel::RowSink sink;
        // A sheet column read for one field only is moved out of its row.
        std::vector<int> ordenadas = columnas;
        std::sort(ordenadas.begin(), ordenadas.end());
        const bool unicas = std::adjacent_find(ordenadas.begin(), ordenadas.end()) == ordenadas.end();
        bool identidad = true;
        for (int c = 0; c < ncols; ++c)
            identidad = identidad && columnas[size_t(c)] == c;
        sink.row = [&](excel::Row& row) {
            const int i = indice++;
            if (!tabla || !errorFila.isEmpty())
                return true;
            if (i < arriba->rowCount() ? !datoArriba[size_t(i)] : EsNotaDeHoja(row))
                return true;
            ++datos;
            static const Cell nula;
            const auto porcentajeInvalido = [&](const Cell& cell, int c) {
                errorFila = QStringLiteral("Hoja %1, fila %2: el valor \"%3\" de %4 no es un porcentaje válido.")
                                .arg(arriba->name())
                                .arg(row.number)
                                .arg(cell.toText(), r.arreglo.columnas[c].columna);
            };
            if (identidad) {
                // The fields are the sheet's first columns in order: the row
                // becomes the buffer's, its values changed where they must.
                // A taker that only moves the cells out leaves the row's room
                // to the reader for the next row.
                std::vector<Cell>& out = row.cells;
                out.resize(size_t(ncols));
                for (int c = 0; c < ncols; ++c) {
                    Cell& cell = out[size_t(c)];
                    const Almacen almacen = r.arreglo.columnas[c].almacen;
                    if ((almacen == Almacen::Leido && !cell.isNull()) || (almacen == Almacen::Limpio && cleanLater))
                        continue;
                    auto v = celdaArreglo(Cell(cell), almacen);
                    if (!v) {
                        porcentajeInvalido(cell, c);
                        return true;
                    }
                    cell = std::move(*v);
                }
                fila(std::move(out));
                return true;
            }
            std::vector<Cell> out(static_cast<size_t>(ncols));
            for (int c = 0; c < ncols; ++c) {
                const int col = columnas[size_t(c)];
                const bool hay = col >= 0 && size_t(col) < row.cells.size();
                const Cell& cell = hay ? row.cells[size_t(col)] : nula;
                const Almacen almacen = r.arreglo.columnas[c].almacen;
                if (almacen == Almacen::Limpio && cleanLater) {
                    out[size_t(c)] = cell;
                    continue;
                }
                // Only a value kept as read is moved; the others are made from it.
                auto v = hay && unicas && almacen == Almacen::Leido ? celdaArreglo(std::move(row.cells[size_t(col)]), almacen)
                                                                    : celdaArreglo(Cell(cell), almacen);
                if (!v) {
                    porcentajeInvalido(cell, c);
                    return true;
                }
                out[size_t(c)] = std::move(*v);
            }
            fila(std::move(out));
            return true;
        };
        if (!libro.readRows(nombre, sink, &error))
            return fail(error);
        if (!errorFila.isEmpty())
            return fail(errorFila);
        if (datos == 0) {
            // An empty postal-code part does not stop the other one.
            r.mensajes.append({MensajeSinRegistros(arriba->name()), kNUVCFDI});
            r.exitosa = false;
            continue;
        }
        r.exitosa = true;
    }
    return r;
}

// A text moved into a new value: a QVariant made from a QString copies it,
// and a text shared with the reading thread would have its count changed
// from both threads. An empty cell is stored as an empty text, not NULL.
void agregaTexto(std::vector<QVariant>& valores, QString&& texto)
{
    const bool nulo = texto.isNull();
    QVariant& v = valores.emplace_back(QStringLiteral(""));
    if (!nulo)
        v.setValue(std::move(texto));
}

// The text a value has in a row's repeat test.
QStringView textoPrueba(const QVariant& v, QString& apoyo)
{
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    apoyo = v.toString();
    return apoyo;
}

} // namespace

LecturaCatalogo LeeHojaCatalogo(const excel::Workbook& libro, const CatalogoSAT& catalogo,
                                const QStringList& columnasTabla)
{
    std::vector<std::vector<Cell>> filas;
    LecturaCatalogo r = leeFilas(libro, catalogo, columnasTabla, [&](std::vector<Cell>&& f) { filas.push_back(std::move(f)); });
    // A failed read keeps no rows; an empty part leaves the other's.
    const bool fallida = !r.mensajes.isEmpty() && r.mensajes.last() == Mensaje{kErrorLectura, catalogo.tituloError};
    if (!fallida)
        r.arreglo.filas = std::move(filas);
    return r;
}

// The rows kept so far, found by their test values: an open-addressing
// table of row numbers into the values themselves, so no key is built or
// copied per row.
class PreparaFilasCatalogo::Vistas {
public:
    explicit Vistas(int pruebas) : m_pruebas(size_t(pruebas)) { crece(); }

    // A test value of the row being added (m_pruebas of them, in order).
    void valor(const QVariant& v)
    {
        QString apoyo;
        const QStringView t = textoPrueba(v, apoyo);
        const char16_t* u = reinterpret_cast<const char16_t*>(t.data());
        m_texto.append(u, size_t(t.size()));
        m_fines.push_back(m_texto.size());
        // FNV-1a over the text's units, its end marked, mixed at agrega().
        size_t h = m_hash;
        for (qsizetype k = 0; k < t.size(); ++k)
            h = (h ^ u[k]) * 0x100000001B3ull;
        m_hash = (h ^ 0xFFFFu) * 0x100000001B3ull;
    }

    // The row whose test values were just given; false (and the values
    // dropped) when an earlier row has the same.
    bool agrega()
    {
        const size_t fila = m_fines.size() / std::max<size_t>(m_pruebas, 1) - (m_pruebas ? 1 : 0);
        size_t h = std::exchange(m_hash, kSemilla);
        h ^= h >> 33; // the high bits into the low ones the table uses
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        const size_t mascara = m_casillas.size() - 1;
        for (size_t i = h & mascara;; i = (i + 1) & mascara) {
            Casilla& c = m_casillas[i];
            if (c.fila == 0) {
                c = {fila + 1, h};
                if (++m_llenas * 2 > m_casillas.size())
                    crece();
                return true;
            }
            if (c.hash == h && iguales(c.fila - 1, fila)) {
                m_fines.resize(m_fines.size() - m_pruebas);
                m_texto.resize(m_fines.empty() ? 0 : m_fines.back());
                return false;
            }
        }
    }

private:
    static constexpr size_t kSemilla = 0xCBF29CE484222325ull;
    // A kept row and the hash of its test values, side by side.
    struct Casilla {
        size_t fila = 0; // row + 1; 0: free
        size_t hash = 0;
    };

    // The texts of the rows kept, one after another, and where each ends:
    // no value is copied or shared with the rows being written.
    std::u16string_view texto(size_t fila, size_t c) const
    {
        const size_t k = fila * m_pruebas + c;
        const size_t inicio = k == 0 ? 0 : m_fines[k - 1];
        return std::u16string_view(m_texto).substr(inicio, m_fines[k] - inicio);
    }
    bool iguales(size_t a, size_t b) const
    {
        for (size_t c = 0; c < m_pruebas; ++c)
            if (texto(a, c) != texto(b, c))
                return false;
        return true;
    }
    void crece()
    {
        std::vector<Casilla> casillas(std::max<size_t>(m_casillas.size() * 2, 1024));
        const size_t mascara = casillas.size() - 1;
        for (const Casilla& c : m_casillas) {
            if (c.fila == 0)
                continue;
            size_t i = c.hash & mascara;
            while (casillas[i].fila != 0)
                i = (i + 1) & mascara;
            casillas[i] = c;
        }
        m_casillas = std::move(casillas);
    }

    size_t m_pruebas;
    std::u16string m_texto;
    std::vector<size_t> m_fines;
    std::vector<Casilla> m_casillas;
    size_t m_llenas = 0;
    size_t m_hash = kSemilla; // of the row being added, so far
};

PreparaFilasCatalogo::PreparaFilasCatalogo(const QList<ColumnaCatalogo>& columnas) : m_columnas(columnas)
{
    for (int i = 0; i < m_columnas.size(); ++i) {
        m_nombres << m_columnas[i].columna.toUpper();
        if (m_columnas[i].prueba)
            m_pruebas.push_back(i);
    }
    m_vistas = std::make_unique<Vistas>(int(m_pruebas.size()));
}

PreparaFilasCatalogo::~PreparaFilasCatalogo() = default;

bool PreparaFilasCatalogo::agrega(std::vector<Cell>&& celdas, FilasCatalogo& salida, QString* error)
{
    return agregaDe(celdas.data(), celdas.size(), celdas.data(), salida, error);
}

bool PreparaFilasCatalogo::agrega(const std::vector<Cell>& celdas, FilasCatalogo& salida, QString* error)
{
    return agregaDe(celdas.data(), celdas.size(), nullptr, salida, error);
}

bool PreparaFilasCatalogo::agrega(Cell* celdas, size_t cuantas, FilasCatalogo& salida, QString* error)
{
    return agregaDe(celdas, cuantas, celdas, salida, error);
}

bool PreparaFilasCatalogo::agregaDe(const Cell* celdas, size_t cuantas, Cell* movibles, FilasCatalogo& salida,
                                    QString* error)
{
    const int ncols = int(m_columnas.size());
    ++m_fila;
    if (ncols == 0)
        return true;
    const size_t inicio = salida.valores.size();
    static const Cell vacia;
    for (int i = 0; i < ncols; ++i) {
        const ColumnaCatalogo& col = m_columnas[i];
        const Cell& cell = size_t(i) < cuantas ? celdas[size_t(i)] : vacia;
        if (col.tipo == TipoValor::Texto) {
            // A text kept as it is moves on when the row is the caller's to give.
            if (movibles && col.mascara.isEmpty() && cell.isText())
                agregaTexto(salida.valores, movibles[size_t(i)].takeText());
            else
                agregaTexto(salida.valores, ValorMascara(cell, col.mascara));
        } else if (col.tipo == TipoValor::NumeroOpcional && cell.isEmpty()) {
            salida.valores.emplace_back(QMetaType::fromType<QString>());
        } else {
            const auto n = cellNumber(cell);
            if (!n) {
                salida.valores.resize(inicio);
                if (error)
                    *error = QStringLiteral("Fila %1: el valor \"%2\" de %3 no es un número.")
                                 .arg(m_fila)
                                 .arg(cell.toText(), col.columna);
                return false;
            }
            if (col.tipo == TipoValor::Entero)
                salida.valores.emplace_back(qlonglong(n->toInt64()));
            else
                agregaTexto(salida.valores, n->toString());
        }
    }
    // A repeat of an earlier row's test values is left out.
    for (const int c : m_pruebas)
        m_vistas->valor(salida.valores[inicio + size_t(c)]);
    if (!m_vistas->agrega()) {
        salida.valores.resize(inicio);
        ++salida.repetidas;
    }
    return true;
}

bool PreparaFilas(const ArregloCatalogo& arreglo, FilasCatalogo& salida, QString* error)
{
    PreparaFilasCatalogo prepara(arreglo.columnas);
    salida = FilasCatalogo();
    salida.columnas = prepara.columnas();
    salida.valores.reserve(arreglo.filas.size() * size_t(arreglo.columnas.size()));
    for (const std::vector<Cell>& fila : arreglo.filas)
        if (!prepara.agrega(fila, salida, error))
            return false;
    return true;
}

ProgresoImportacion::~ProgresoImportacion() = default;

void ProgresoImportacion::ejecuta(const std::function<void()>& trabajo)
{
    trabajo();
}

void ProgresoImportacion::avance(qint64, qint64) {}

void ProgresoImportacion::aguarda() {}

namespace {

// The parts of rows between the thread that reads them and the one that
// writes them.
class CanalPartes {
public:
    void entrega(ParteLectura&& parte)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_partes.push_back(std::move(parte));
        }
        m_listo.notify_one();
    }
    void termina()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fin = true;
        }
        m_listo.notify_one();
    }
    // The next part, waiting a while for it; nullopt when none came (and
    // *fin once the reader is done and every part was taken).
    std::optional<ParteLectura> toma(bool* fin)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_listo.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_fin || !m_partes.empty(); });
        *fin = m_fin && m_partes.empty();
        if (m_partes.empty())
            return std::nullopt;
        ParteLectura parte = std::move(m_partes.front());
        m_partes.pop_front();
        return parte;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_listo;
    std::deque<ParteLectura> m_partes;
    bool m_fin = false;
};

// The writing side of a read in parts: the table emptied at the first part
// and each part inserted, in one transaction kept open until the read ends.
class CargaPorPartes {
public:
    CargaPorPartes(db::Db& db, const QString& tabla, ProgresoImportacion* progreso, bool vaciar = true)
        : m_db(db), m_tabla(tabla), m_progreso(progreso), m_vaciar(vaciar)
    {
    }

    // After a failed write the parts are still made ready, and the read
    // goes to its end: a read that fails says so first, as when it is read
    // whole before anything is written.
    void carga(const ParteLectura& lectura)
    {
        if (!m_rechazo.isEmpty())
            return;
        // Every part's values stay until the import ends: released here, the
        // texts they share with the reading thread's shared strings would
        // have their counts changed from both threads at once.
        FilasCatalogo& parte = m_hechas.emplace_back();
        m_rechazo = lectura(parte);
        if (!m_rechazo.isEmpty())
            return deshace();
        escribe(parte);
    }
    // Rows ready to go in; after a failure nothing more is written.
    void escribe(const FilasCatalogo& parte)
    {
        if (!m_error.isEmpty())
            return;
        m_conocidas += parte.filas();
        const int ncols = int(parte.columnas.size());
        if (ncols == 0)
            return falla(QStringLiteral("Sin columnas"));
        if (m_insert.isEmpty()) {
            // The table and column names come from the fixed catalogue list.
            m_insert = db::insertStatement(m_tabla, parte.columnas);
            if (!empieza())
                return;
            if (m_progreso)
                m_progreso->avance(0, m_conocidas);
        }
        qint64 fallida = 0;
        const auto avance = [&](qint64 hechas) { m_progreso->avance(m_cargadas + hechas, m_conocidas); };
        if (!m_db.execRows(m_insert, parte.valores.data(), ncols, parte.filas(),
                           m_progreso ? std::function<void(qint64)>(avance) : nullptr, &fallida))
            return falla(QStringLiteral("Fila %1: %2").arg(m_cargadas + fallida + 1).arg(m_db.lastError()));
        m_cargadas += parte.filas();
    }
    // The transaction opened and the table emptied, before the first part
    // (while the workbook is still being opened and checked, or at that
    // part); false after a failure.
    bool empieza()
    {
        if (!m_error.isEmpty())
            return false;
        if (m_tx)
            return true;
        m_tx.emplace(m_db);
        if (!m_tx->ok()) {
            falla(m_db.lastError());
            return false;
        }
        if (m_vaciar && !m_db.exec(QStringLiteral("DELETE FROM ") + m_tabla)) {
            falla(m_db.lastError());
            return false;
        }
        return true;
    }
    void aguarda()
    {
        if (m_progreso)
            m_progreso->aguarda();
    }
    // The messages of a part that could not be made ready.
    const QList<Mensaje>& rechazo() const { return m_rechazo; }
    // Commits what was written; false with error().
    bool termina()
    {
        if (!m_error.isEmpty() || !m_rechazo.isEmpty())
            return false;
        if (m_insert.isEmpty()) {
            falla(QStringLiteral("Sin columnas"));
            return false;
        }
        if (!m_tx->commit()) {
            falla(m_db.lastError());
            return false;
        }
        if (m_progreso)
            m_progreso->avance(m_cargadas, m_cargadas);
        return true;
    }
    void deshace()
    {
        if (m_tx)
            m_tx->rollback();
    }
    const QString& error() const { return m_error; }

private:
    void falla(const QString& why)
    {
        m_error = why;
        deshace();
    }

    db::Db& m_db;
    QString m_tabla;
    ProgresoImportacion* m_progreso;
    bool m_vaciar;
    std::optional<db::Transaction> m_tx;
    QString m_insert;
    qint64 m_cargadas = 0, m_conocidas = 0;
    QString m_error;
    QList<Mensaje> m_rechazo;
    std::deque<FilasCatalogo> m_hechas;
};

} // namespace

bool CargaTablaCatalogo(db::Db& db, const QString& tabla, const FilasCatalogo& filas, ProgresoImportacion* progreso,
                        QString* error, bool vaciar)
{
    // The whole catalogue as one part.
    CargaPorPartes carga(db, tabla, progreso, vaciar);
    carga.escribe(filas);
    if (carga.termina())
        return true;
    if (error)
        *error = carga.error();
    return false;
}

bool ExisteArchivo(const QString& ruta)
{
    const QFileInfo info(ruta);
    return !ruta.isEmpty() && info.exists() && !info.isDir();
}

QStringList HojasCatalogo(const QString& catalogo, int partes)
{
    if (partes <= 0)
        return {QStringLiteral("c_") + catalogo};
    QStringList hojas;
    for (int i = 1; i <= partes; ++i)
        hojas << QStringLiteral("c_%1_Parte_%2").arg(catalogo).arg(i);
    return hojas;
}

QStringList HojasCatalogo(const QString& catalogo)
{
    const QString n = catalogo.toUpper();
    const int partes = n == QLatin1String("CODIGOPOSTAL") ? 2 : n == QLatin1String("COLONIA") ? 3 : 0;
    return HojasCatalogo(catalogo, partes);
}

namespace {

// How far the check and the reading of a catalogue's workbook went.
enum class Fase { Proveedor, Hoja, Tabla, Columnas, Nombre, Lectura, Lista };

struct RevisionLibroCatalogo {
    RevisionLibroCatalogo(const ImportacionCatalogo& i, QString r) : importacion(i), ruta(std::move(r)) {}
    const ImportacionCatalogo& importacion;
    QString ruta;
    QStringList columnasTabla; // the test table's columns in capitals; none: no table
    Fase fase = Fase::Proveedor;
    LecturaLista lectura;
    CanalPartes canal;
    QString razon; // why the workbook or its headings fail
};

// Each field of the catalogue heads a column of its sheets (or, for a
// catalogue checked on the whole workbook, of any sheet); false with the
// reason when one does not.
bool llevaCampos(RevisionLibroCatalogo& l, const excel::Workbook& libro, const QStringList& hojas)
{
    const ImportacionCatalogo& importacion = l.importacion;
    if (importacion.campos.isEmpty())
        return llevaColumnas(libro, importacion.hojas, importacion.encabezados, l.columnasTabla);
    if (importacion.encabezados == PruebaEncabezados::TodoElLibro) {
        QList<excel::Sheet> arribas;
        for (const QString& h : libro.sheetNames())
            if (const auto arriba = libro.readTop(h, kFilasEncabezado + 1))
                arribas << *arriba;
        for (const CampoHoja& campo : importacion.campos) {
            bool hallado = false;
            for (const excel::Sheet& arriba : arribas)
                hallado = hallado || HojaCatalogo::ubica(arriba, {campo}, nullptr).has_value();
            if (!hallado)
                return false;
        }
        return true;
    }
    for (const QString& h : hojas) {
        const auto arriba = libro.readTop(h, kFilasEncabezado + 1, &l.razon);
        if (!arriba)
            return false;
        QString faltante;
        // A sheet with nothing in it is reported by the read.
        const bool vacia = arriba->rowCount() == 0 && arriba->headers().isEmpty();
        if (!vacia && !HojaCatalogo::ubica(*arriba, importacion.campos, &faltante)) {
            l.razon = MensajeSinColumna(h, faltante);
            return false;
        }
    }
    return true;
}

// Opens the workbook, checks its sheets, the table and the headings, and
// reads the rows; l.fase tells how far it went.
void revisaYLee(RevisionLibroCatalogo& l)
{
    const ImportacionCatalogo& importacion = l.importacion;
    const auto libro = excel::Workbook::open(l.ruta, &l.razon);
    if (!libro)
        return;
    l.fase = Fase::Hoja;
    QStringList hojas;
    for (const QString& h : importacion.hojas) {
        hojas << BuscaHoja(*libro, h);
        if (hojas.last().isEmpty())
            return;
    }
    l.fase = Fase::Tabla;
    if (l.columnasTabla.isEmpty())
        return;
    l.fase = Fase::Columnas;
    if (!llevaCampos(l, *libro, hojas))
        return;
    l.fase = Fase::Nombre;
    if (!importacion.lee && !importacion.leePorPartes)
        return;
    l.fase = Fase::Lectura;
    l.lectura = importacion.leePorPartes
        ? importacion.leePorPartes(*libro, l.columnasTabla, [&l](ParteLectura&& p) { l.canal.entrega(std::move(p)); })
        : importacion.lee(*libro, l.columnasTabla);
    if (!l.lectura.exitosa)
        return;
    l.fase = Fase::Lista;
}

// The rows are written here as they are read on a thread of its own; the
// messages of that thread are shown here once it is done.
void leeYCargaPorPartes(db::Db& db, RevisionLibroCatalogo& l, CargaPorPartes& carga, ProgresoImportacion* progreso,
                        ui::MessageBox& box)
{
    ui::RecordingMessageBox delHilo;
    std::thread lector([&] {
        ui::MensajesDelHilo mensajesDelHilo;
        try {
            if (progreso)
                progreso->ejecuta([&l] { revisaYLee(l); });
            else
                revisaYLee(l);
        } catch (...) {
        }
        delHilo.entries = mensajesDelHilo.box.entries;
        l.canal.termina();
    });
    // The reader never waits on this side, so it always ends; it is
    // joined even when writing throws.
    struct Une {
        std::thread& hilo;
        ~Une()
        {
            if (hilo.joinable())
                hilo.join();
        }
    } une{lector};
    // The table is emptied while the reader opens and checks the
    // workbook, when it exists and no caller's transaction is open (a
    // failed read rolls it back, which would doom the caller's).
    if (!l.columnasTabla.isEmpty() && !db.inTransaction())
        carga.empieza();
    for (bool fin = false; !fin;) {
        if (const auto parte = l.canal.toma(&fin))
            carga.carga(*parte);
        else if (!fin)
            carga.aguarda();
    }
    lector.join();
    delHilo.replay(box);
    if (l.fase != Fase::Lista)
        carga.deshace();
}

// What a check that stopped says; false always (the catalogue was not imported).
bool informaFase(const RevisionLibroCatalogo& l, ui::MessageBox& box, const std::function<bool()>& proveedor)
{
    const ImportacionCatalogo& importacion = l.importacion;
    switch (l.fase) {
    case Fase::Proveedor:
        // The two provider messages are all the user sees; why the
        // workbook did not open goes to the log.
        if (!l.razon.isEmpty())
            qCWarning(lcImporta) << "workbook" << l.ruta << "did not open:" << l.razon;
        return proveedor();
    case Fase::Hoja:
        // Named, so a run over every catalogue says which one is missing.
        box.info(importacion.catalogo.isEmpty()
                     ? QStringLiteral("No se encontró el Catalogo en el archivo Excel.")
                     : QStringLiteral("No se encontró el Catalogo %1 en el archivo Excel.").arg(importacion.catalogo),
                 kNUVCFDI);
        return false;
    case Fase::Tabla:
        box.info(QStringLiteral("No se encontró el Catálogo en la Base de Datos."), kNUVCFDI);
        return false;
    case Fase::Columnas:
        if (!l.razon.isEmpty() && !importacion.discreta)
            box.info(l.razon, kNUVCFDI);
        return false;
    case Fase::Nombre:
        // A name outside the list (or in another case) reaches no reader, silently.
    case Fase::Lectura:
    case Fase::Lista:
        return false;
    }
    return false;
}

} // namespace

bool ImportaCatalogo(db::Db& db, const QString& ruta, const ImportacionCatalogo& importacion,
                     ProgresoImportacion* progreso)
{
    ui::MessageBox& box = ui::messages();
    // No file (or a folder): nothing to say, the caller reports the outcome.
    if (!ExisteArchivo(ruta))
        return false;
    const auto proveedor = [&] {
        box.info(QStringLiteral("Ocurrio un error, no cuenta con el proveedor especificado"),
                 QStringLiteral("Importaciòn de Documentos"));
        box.info(QStringLiteral("No se encontro el proveedor de servicios"), kNUVCFDI);
        return false;
    };
    // Only .xls and .xlsx workbooks are read.
    const QChar ultima = ruta.back().toUpper();
    if (ultima != u'S' && ultima != u'X')
        return proveedor();

    RevisionLibroCatalogo l{importacion, ruta};
    for (const db::ColumnInfo& c : db.columns(importacion.tablaPrueba))
        l.columnasTabla << c.name.toUpper();
    std::optional<CargaPorPartes> carga;
    if (importacion.leePorPartes) {
        carga.emplace(db, importacion.tabla, progreso);
        leeYCargaPorPartes(db, l, *carga, progreso, box);
    } else if (progreso) {
        progreso->ejecuta([&l] { revisaYLee(l); });
    } else {
        revisaYLee(l);
    }
    if (l.fase != Fase::Lectura && l.fase != Fase::Lista)
        return informaFase(l, box, proveedor);
    for (const Mensaje& m : l.lectura.mensajes)
        box.info(m.texto, m.titulo); // a failed read's, or an empty first part's
    if (l.fase != Fase::Lista)
        return false;
    if (carga && !carga->rechazo().isEmpty()) {
        for (const Mensaje& m : carga->rechazo())
            box.info(m.texto, m.titulo);
        return false;
    }
    QString error;
    if (carga ? !carga->termina() : !CargaTablaCatalogo(db, importacion.tabla, l.lectura.filas, progreso, &error)) {
        if (carga)
            error = carga->error();
        box.info(kErrorLectura + QStringLiteral("\n") + error, importacion.tituloError);
        return false;
    }
    return true;
}

bool ImportaCatalogoSAT(db::Db& db, const QString& ruta, const QString& catalogo, ProgresoImportacion* progreso)
{
    ImportacionCatalogo importacion;
    importacion.catalogo = catalogo;
    importacion.tablaPrueba = QStringLiteral("CAT_") + catalogo.toUpper();
    importacion.hojas = HojasCatalogo(catalogo);
    importacion.encabezados = PruebaEncabezados::HojasPropias;
    if (const CatalogoSAT* cat = BuscaCatalogoSAT(catalogo)) {
        // Columns the table lacks are not looked for (a 3.3 table).
        const QStringList columnasTabla = [&] {
            QStringList l;
            for (const db::ColumnInfo& c : db.columns(importacion.tablaPrueba))
                l << c.name.toUpper();
            return l;
        }();
        for (const ColumnaCatalogo& c : columnasLeidas(*cat, columnasTabla))
            importacion.campos << CampoDeColumna(c);
        importacion.tabla = cat->tabla;
        importacion.tituloError = cat->tituloError;
        importacion.leePorPartes = [cat](const excel::Workbook& libro, const QStringList& columnasTabla,
                                         const EntregaFilas& entrega) {
            // Parts of this many rows go to be written while the rest is
            // read; they are made ready where they are written.
            constexpr size_t kFilasPorParte = 2048;
            const QList<ColumnaCatalogo> columnas = columnasLeidas(*cat, columnasTabla);
            const auto prepara = std::make_shared<PreparaFilasCatalogo>(columnas);
            // A part's cells, row after row, as many to a row as columns read.
            const size_t ancho = size_t(columnas.size());
            const auto parte = [prepara, cat, columnas, ancho](std::vector<Cell>&& celdas) {
                return [prepara, cat, columnas, ancho, celdas = std::move(celdas)](FilasCatalogo& salida) mutable -> QList<Mensaje> {
                    salida.columnas = prepara->columnas();
                    const size_t filas = ancho == 0 ? 0 : celdas.size() / ancho;
                    salida.valores.reserve(filas * size_t(salida.columnas.size()));
                    QString error;
                    for (size_t f = 0; f < filas; ++f) {
                        Cell* fila = celdas.data() + f * ancho;
                        // The texts the reader left as read are cleaned here.
                        for (size_t c = 0; c < ancho; ++c)
                            if (columnas[qsizetype(c)].almacen == Almacen::Limpio)
                                fila[c] = *celdaArreglo(std::move(fila[c]), Almacen::Limpio);
                        if (!prepara->agrega(fila, ancho, salida, &error)) // values a column cannot take fail the read
                            return {{error, kNUVCFDI}, {kErrorLectura, cat->tituloError}};
                    }
                    return {};
                };
            };
            std::vector<Cell> celdas;
            size_t filas = 0;
            LecturaCatalogo leida = leeFilas(libro, *cat, columnasTabla, [&](std::vector<Cell>&& fila) {
                // Rows come as wide as the columns read; the row's room stays the reader's.
                if (celdas.empty())
                    celdas.reserve(kFilasPorParte * ancho);
                std::move(fila.begin(), fila.end(), std::back_inserter(celdas));
                if (++filas >= kFilasPorParte) {
                    filas = 0;
                    entrega(parte(std::exchange(celdas, {})));
                }
            }, true);
            LecturaLista r;
            r.mensajes = std::move(leida.mensajes);
            if (!leida.exitosa)
                return r;
            entrega(parte(std::move(celdas)));
            r.exitosa = true;
            return r;
        };
    }
    return ImportaCatalogo(db, ruta, importacion, progreso);
}

} // namespace nuv::catalogs
