/*
 * Turns a document's ADDENDA rows into the lines of one cfdi:Addenda element. Rows are gathered
 * into blocks by name, and the name, together with the kind of writer asking, picks how a block is
 * rendered: stored lines copied as they are after a parse, or elements built from field names and
 * escaped values. One refused block refuses the whole addenda. A document without addenda is a
 * success with empty bytes, so callers must look at the returned bool and not at the bytes to
 * detect a failure.
 */
#include "cfdi40/Addenda40.h"

#include "cfdi40/Comprobante40.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"

#include <libxml/tree.h>

#include <algorithm>

namespace nuv::cfdi40 {

namespace {

// The first three copy stored lines at one, three and no tabs; Generico builds its elements from
// the field names.
enum class Formato { UnTab, TresTabs, AlMargen, Generico };

// The receivers whose windows store their addenda line by line, by the
// indentation their lines get. The name is compared exactly. The 3.3 payment
// receipt's writer knows only the first ten names: for it the later three
// are free addenda.
Formato formatoDe(const QString &nombre, EscritorAddenda escritor)
{
    // Tested before the lists, so a note titled FEMSA gets a FEMSA element built from its fields
    // instead of literal lines.
    if (escritor == EscritorAddenda::Nota32)
        return Formato::Generico;
    if (escritor == EscritorAddenda::Pagos10
        && (nombre == u"COMPLEMENTO_SANOFI" || nombre == u"PEMEX" || nombre == u"LOREAL"))
        return Formato::Generico;
    // A name that differs in case or carries a trailing blank misses these lists and ends as
    // Generico, where the blank also makes it fail the XML name check.
    static const QStringList unTab{QStringLiteral("FEMSA"),    QStringLiteral("DUPONT"),  QStringLiteral("GAMESA"),
                                   QStringLiteral("MABE"),     QStringLiteral("PILGRIMS"), QStringLiteral("PEPSICO"),
                                   QStringLiteral("ASOFARMA"), QStringLiteral("SANOFI"),  QStringLiteral("COMMSA"),
                                   QStringLiteral("COMPLEMENTO_SANOFI")};
    if (unTab.contains(nombre))
        return Formato::UnTab;
    if (nombre == u"SANMINA" || nombre == u"PEMEX")
        return Formato::TresTabs;
    if (nombre == u"LOREAL")
        return Formato::AlMargen;
    return Formato::Generico;
}

struct Fila {
    QString campo, valor;
};
struct Bloque {
    QString nombre;
    QList<Fila> filas;
};

// libxml2 returns 0 for a valid name. The 0 passed to it allows no blanks around the name, and an
// NCName has no colon, so a prefixed name is refused.
bool esNombreXml(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return !b.isEmpty() && xmlValidateNCName(reinterpret_cast<const xmlChar *>(b.constData()), 0) == 0;
}

class Lineas {
public:
    // Nothing is escaped here: a caller with plain text must escape it first.
    void linea(int tabs, const QString &texto)
    {
        m_b.append(QByteArray(tabs, '\t'));
        m_b.append(texto.toUtf8());
        m_b.append("\r\n");
    }
    const QByteArray &bytes() const { return m_b; }

private:
    QByteArray m_b;
};

// The receiver's lines, checked to be well-formed before they reach a file.
bool bloqueLiteral(const Bloque &b, int tabs, const QString &doc, Lineas &out, QString *error)
{
    // Built apart, so that a refused block adds nothing to out.
    Lineas propio;
    for (const Fila &f : b.filas)
        propio.linea(tabs, f.valor);
    QString e;
    // The wrapper gives the lines a single root and declares the cfdi and xsi prefixes they may
    // use without declaring them.
    const QByteArray envuelto = QByteArray("<cfdi:Addenda xmlns:cfdi=\"") + kEspacioCfdi.uri.toUtf8() +
                                "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + propio.bytes() +
                                "</cfdi:Addenda>";
    // The block is parsed as a whole, so an element may open in one row and close in a later one;
    // a single row need not be well-formed.
    if (xml::Document::parse(envuelto, &e).isNull()) {
        *error = QStringLiteral("Las líneas guardadas de la addenda %1 del documento %2 no forman un XML válido: %3")
                     .arg(b.nombre, doc, e);
        return false;
    }
    // The values are markup already and go out unescaped; the field names play no part in this
    // form.
    for (const Fila &f : b.filas)
        out.linea(tabs, f.valor);
    return true;
}

// Title and field names become element names, so all are checked before the first line is added. A
// row Pedido = 5 under the title Orden gives an Orden element at four tabs with a Pedido element
// at five.
bool bloqueGenerico(const Bloque &b, const QString &doc, Lineas &out, QString *error)
{
    const QString aviso = QStringLiteral(" no es un nombre válido de elemento XML (letras, dígitos, '-', '_' o '.', "
                                         "sin espacios y sin empezar con dígito): corríjalo en la addenda.");
    if (!esNombreXml(b.nombre)) {
        *error = QStringLiteral("El título \"%1\" de la addenda del documento %2").arg(b.nombre, doc) + aviso;
        return false;
    }
    for (const Fila &f : b.filas)
        if (!esNombreXml(f.campo)) {
            *error = QStringLiteral("El campo \"%1\" de la addenda %2 del documento %3").arg(f.campo, b.nombre, doc) + aviso;
            return false;
        }
    out.linea(3, QStringLiteral("<cfdi:Documento>"));
    out.linea(4, QStringLiteral("<") + b.nombre + QStringLiteral(">"));
    for (const Fila &f : b.filas)
        out.linea(5, QStringLiteral("<") + f.campo + QStringLiteral(">") + xml::EscaparXML(f.valor) + QStringLiteral("</") + f.campo +
                         QStringLiteral(">"));
    out.linea(4, QStringLiteral("</") + b.nombre + QStringLiteral(">"));
    out.linea(3, QStringLiteral("</cfdi:Documento>"));
    return true;
}

} // namespace

// Both lineas and error must point to something: they are written through directly.
bool GenerarXMLAddenda(db::Db &db, const QString &serieArg, qint32 folio, QByteArray *lineas, QString *error,
                       EscritorAddenda escritor)
{
    // Cleared first, so every early return leaves it empty.
    lineas->clear();
    const QString serie = text::vbTrim(serieArg);
    const QString doc = serie + QString::number(folio);
    if (!db.tableExists(QStringLiteral("ADDENDA")))
        return true;
    // NULL names are not selected; NULL fields read as empty text.
    // The 3.x notes know no receivers: every row of the note is a field of
    // one free addenda titled by the first row's name. The 3.3 writers write
    // every row in the form of the first row's name.
    const bool nota32 = escritor == EscritorAddenda::Nota32;
    const bool unaForma = escritor != EscritorAddenda::Comprobante;
    // PARTIDA decides which row comes first, and with it the title or form for the writers that
    // use a single one. NULL names are dropped by the comparison with LIVERPOOL itself, so that
    // filter exists only where the clause does.
    db::Query q = db.query(QStringLiteral("SELECT NOMBREADDENDA, NOMCAMPO, VALORCAMPO FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? ") +
                               (nota32 ? QString() : QStringLiteral("AND NOMBREADDENDA <> 'LIVERPOOL' ")) +
                               QStringLiteral("ORDER BY PARTIDA"),
                           {serie, folio});
    if (!q.ok()) {
        *error = QStringLiteral("No se pudieron leer las addendas del documento %1: %2").arg(doc, q.error());
        return false;
    }
    QList<Bloque> bloques;
    while (q.next()) {
        // For rows named A, B, A, a Comprobante gets block A with two rows and then block B with
        // one; the other writers get a single block A with all three.
        const QString nombre = unaForma && !bloques.isEmpty() ? bloques.first().nombre : q.text("NOMBREADDENDA");
        auto it = std::find_if(bloques.begin(), bloques.end(), [&](const Bloque &b) { return b.nombre == nombre; });
        if (it == bloques.end())
            it = bloques.insert(bloques.end(), Bloque{nombre, {}});
        it->filas.append({q.text("NOMCAMPO"), q.text("VALORCAMPO")});
    }
    if (bloques.isEmpty())
        return true;

    // One cfdi:Addenda, opened and closed as the first name's format wants.
    const int margen = formatoDe(bloques.first().nombre, escritor) == Formato::AlMargen ? 1 : 2;
    Lineas out;
    out.linea(margen, QStringLiteral("<cfdi:Addenda> "));
    // Each block keeps its own indentation whatever the margin: LOREAL followed by FEMSA opens the
    // element at one tab, with LOREAL's lines at none and FEMSA's at one.
    for (const Bloque &b : bloques) {
        bool ok = true;
        switch (formatoDe(b.nombre, escritor)) {
        case Formato::UnTab: ok = bloqueLiteral(b, 1, doc, out, error); break;
        case Formato::TresTabs: ok = bloqueLiteral(b, 3, doc, out, error); break;
        case Formato::AlMargen: ok = bloqueLiteral(b, 0, doc, out, error); break;
        case Formato::Generico: ok = bloqueGenerico(b, doc, out, error); break;
        }
        // The lines of earlier blocks are discarded with out; the caller's buffer has not been
        // touched since it was cleared.
        if (!ok)
            return false;
    }
    out.linea(margen, QStringLiteral("</cfdi:Addenda> "));
    *lineas = out.bytes();
    return true;
}

} // namespace nuv::cfdi40
