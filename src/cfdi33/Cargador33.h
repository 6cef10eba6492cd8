#pragma once
// Reads a stored CFDI 3.3 document (invoice, note, transfer or payment
// receipt with payments 1.0) once from its rows into the model both texts
// render (cfdi40::Comprobante40 with version "3.3"). The 3.3 documents keep
// catalogue values as the catalogue's description; each one must name
// exactly one catalogue row (letter case, accents and blanks aside), or the
// document is refused: nothing is made up for a missing value.

#include "cfdi40/Cargador40.h"
#include "cfdi40/Comprobante40.h"

#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi33 {

using Comprobante33 = cfdi40::Comprobante40;

inline const QString kVersion33 = QStringLiteral("3.3");

// A global sale is marked by the exact text of the header's INGRESOPOR,
// blanks included; its concepts carry no unit.
inline bool EsVentaGlobal33(const QString &ingresoPor) { return ingresoPor == u"VENTA GLOBAL"; }

// A document whose foreign-trade complement states the goods carries no
// customs numbers on its concepts: the header's COMPLEMENTO as stored.
inline bool SinAduana33(const QString &complemento) { return complemento == u"CExterior"; }

struct Documento33 {
    std::optional<Comprobante33> comprobante; // set when nothing is missing
    QStringList errores;
    cfdi40::TablasDocumento tablas;
    cfdi40::SerieCFDI serie;
    QString complemento; // the header's COMPLEMENTO
    bool pago = false;   // a payment receipt
    // The 3.3 cadenas doubled the apostrophes of the issuer's name, of the
    // article codes and of the descriptions; true when one was doubled here.
    bool conApostrofes = false;
};

// apostrofesDobles: values read as the 3.3 cadena carried them (see above);
// false gives them as stored. archivoTimbrado: read for the stamped file,
// where a payment receipt's currency needs its key only.
Documento33 CargarComprobante33(db::Db &db, const QString &serie, qint32 folio, bool apostrofesDobles = true,
                                bool archivoTimbrado = false);

// Header and detail tables of a series' TIPO_DOCUMENTO, payment receipts
// included.
std::optional<cfdi40::TablasDocumento> TablasPorTipoDocumento33(const QString &tipoDocumento);

// What the 3.3 cadena builders read their own way: the builder (invoice
// and notes, or payment receipt) is the one its caller chose by the
// complement code; the tables are the series' document type's, as above.
struct LecturaCadena33 {
    bool pago = false;
};

// The stored document as the cadena builders read it: the certificate
// number is CERTIFICADO of the serie's first APROBACION row (active or
// not), a header value or column the cadena needs that is missing refuses
// it, and a payment receipt's payments and paid documents are read as its
// cadena takes them.
Documento33 CargarComprobante33(db::Db &db, const QString &serie, qint32 folio, const LecturaCadena33 &cadena);

} // namespace nuv::cfdi33
