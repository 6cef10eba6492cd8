#pragma once
// Cadena original of credit, discount and debit notes in the CFDI 3.x form
// (3.2, or 3.0 for notes dated 2011 or earlier), built from the stored note
// and kept in a new DATOSELECTRONICA row for the seal.
#include "platform/text/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::signing {

enum class TipoNota { Credito, Descuento, Cargo };

struct DomicilioCadena {
    QString calle, colonia, localidad, municipio, estado, pais, codigoPostal;
};

struct LineaNotaCadena {
    std::optional<text::Decimal> cantidad, precio, importe; // NULL: written empty
    QString unidad;
    QString articulo;
    QString descripcion;
    bool conAduana = false;
    QString numeroPedimento;
    QString fechaPedimento; // as stored (text)
    QString aduana;
};

struct NotaCadena32 {
    TipoNota tipo = TipoNota::Credito;
    QDateTime fecha;
    std::optional<QString> plazo; // NULL: credit
    text::Decimal subtotal, descuento, tipoCambio, total, totalImpuesto, retIva, retIsr, ieps, porcentajeIva,
        porcentajeIeps;
    QString moneda; // as stored, fixed-length blanks included
    QString metodoPago, lugarExpedicion, numCtaPago, regimen;
    QString rfcEmisor, nombreEmisor;
    DomicilioCadena emisor;
    DomicilioCadena sucursal;
    QString rfcReceptor, nombreReceptor;
    DomicilioCadena receptor;
    QList<LineaNotaCadena> lineas;
};

// A new DATOSELECTRONICA row holding a document's cadena and the number of
// the certificate that will seal it, every other column empty; inside the
// caller's transaction. False with the engine's text in db.lastError().
bool InsertarDatosElectronicos(db::Db &db, const QString &serie, qint32 folio, const QString &cadena,
                               const QString &noCertificado, const QString &usuario, const QString &nombrePC);

// The note as its CFDI elements, every value already treated as the sealed
// cadena carries it. The cadena is the values in walk order; the XML file is
// the same tree, so the file always carries the values that were sealed.
struct AtributoNota32 {
    QString nombre, valor;
};
struct NodoNota32 {
    QString nombre; // "cfdi:Emisor"
    QList<AtributoNota32> atributos;
    QList<NodoNota32> hijos;
    // Attributes of the parent element that the cadena carries right after
    // this element (each tax total after its tax lines).
    QList<AtributoNota32> delPadre;
};
NodoNota32 ArbolNota32(const NotaCadena32 &nota);
bool EsNota30(const NotaCadena32 &nota); // dated 2011 or earlier

// The cadena of a note read into the model above.
QString ArmarCadenaNota32(const NotaCadena32 &nota);

// The seal of a 3.0 or 3.2 cadena: SHA-1 (what those versions used) over
// its UTF-8 bytes, in Base64. Empty with *error when the key cannot be used.
QString SellarCadenaNota32(const QString &cadena, const QString &rutaKey, const QString &password, QString *error = nullptr);

// The note, its issuer, its branch and its lines with their customs data,
// read into the model. nullopt with *error (the missing row or value) when a
// required value is NULL or a row is missing.
std::optional<NotaCadena32> LeerNota32(db::Db &db, TipoNota tipo, const QString &serie, qint32 folio, QString *error);

struct ResultadoCadenaNota {
    bool ok = false;
    bool existia = false; // the note already had its row: nothing was done
    QString cadena;
    QString error;
};

// Reads the note, the issuer, the branch, the serie's active approval and the
// lines with their customs data, and inserts the DATOSELECTRONICA row, in one
// transaction. A missing row or a NULL where a value is required refuses the
// note with the reason in `error`; nothing is written then.
ResultadoCadenaNota GenerarCadenaNota32(db::Db &db, TipoNota tipo, const QString &serie, qint32 folio,
                                        const QString &usuario, const QString &nombrePC);
ResultadoCadenaNota GenerarCadenaNotaCredito32(db::Db &db, const QString &serie, qint32 folio,
                                               const QString &usuario, const QString &nombrePC);
ResultadoCadenaNota GenerarCadenaNotaDescuento32(db::Db &db, const QString &serie, qint32 folio,
                                                 const QString &usuario, const QString &nombrePC);
ResultadoCadenaNota GenerarCadenaNotaCargo32(db::Db &db, const QString &serie, qint32 folio,
                                             const QString &usuario, const QString &nombrePC);

} // namespace nuv::signing
