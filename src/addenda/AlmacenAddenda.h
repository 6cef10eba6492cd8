#pragma once
// The receivers' addenda of a stamped document: the search by serie and
// folio that every addenda window shares, and the store that replaces one
// receiver's lines and rewrites the document's final XML file from the
// stored stamped bytes (seal and stamp untouched).

#include <QString>
#include <QStringList>

#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::shell {
class SchemaContext;
}

namespace nuv::addenda {

// Width of ADDENDA.VALORCAMPO and of the staging table's text columns.
inline constexpr int kLargoLinea = 8000;

// The receivers that own addenda lines, as stored in NOMBREADDENDA.
const QStringList &NombresAddenda();

// The document a window's search found.
struct DocumentoEncontrado {
    QString serie;
    qint32 folio = 0;
    QString encabezado; // FACTURAS, NOTASCRED, PAGOS, TRASLADOS
    QString detalle;
    bool esPago() const { return encabezado == QLatin1String("PAGOS"); }
};

struct ResultadoBusqueda {
    std::optional<DocumentoEncontrado> documento;
    QString mensaje; // what to tell the user when nothing was found
};

// The folio as typed: digits only, 0 to 2147483647 (leading zeros allowed).
std::optional<qint32> LeerFolio(const QString &texto);

// The document type of the typed serie, the serie as CLAFIEL holds it and
// the folio; the document itself is not looked up.
ResultadoBusqueda BuscarTipoDocumento(db::Db &db, const QString &serie, const QString &folio);

// The stamped document of the typed serie and folio that has a line;
// a cancelled one is found too.
// conLinea: the document must have at least one line; soloVigente: a
// cancelled one is not found.
ResultadoBusqueda BuscarDocumentoTimbrado(db::Db &db, const QString &serie, const QString &folio, bool conLinea = true,
                                          bool soloVigente = false);

// Text from a control made safe for a line: & < > " ' become entities;
// line breaks are kept; characters XML cannot carry are dropped.
QString EscaparXML(const QString &texto);

// Replaces the receiver's lines of the document (PARTIDA 1..n) and rewrites
// its final XML file, all or nothing: when a line is too long, the lines do
// not make well-formed XML, or the file cannot be written, the previous
// lines and file stay and *error says why.
bool GuardarAddenda(db::Db &db, const DocumentoEncontrado &doc, const QString &nombre, const QStringList &lineas,
                    QString *error);

// "Información de Addenda <titulo> Almacenada."
QString MensajeAlmacenada(const QString &titulo);

// Widens ADDENDA.VALORCAMPO and the text columns of TEMP_ADDENDA to 8000
// characters and gives TEMP_ADDENDA the capture key (FOLIO_TEMP is its
// FOLIO; QUIEN is the user who staged the rows).
void AmpliarTablasAddenda(shell::SchemaContext &ctx);

} // namespace nuv::addenda
