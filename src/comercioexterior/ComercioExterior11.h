#pragma once
// The Comercio Exterior 1.1 node of documents saved with the code
// "CExterior": stored CFDI 3.3 documents and the 4.0 documents saved with
// 1.1 data. Their seals were made over what the old writers produced, so
// the values keep those writers' rules (first colony of the postal code,
// unit "99" written without fraction and with a zero unit value, a zero
// total as 0.01, ...). The 3.3 file and the 4.0 file differ in which parts
// they carry; the loader decides that, and one walk renders node and cadena
// segment.

#include "cfdi40/Comprobante40.h"
#include "comercioexterior/ComercioExterior20.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::comercioexterior {

inline const cfdi40::EspacioNombres kEspacioCce11{
    QStringLiteral("cce11"), QStringLiteral("http://www.sat.gob.mx/ComercioExterior11"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior11/ComercioExterior11.xsd")};

// Every text is final: empty ones are left out, except the attributes the
// old writers always wrote (Calle, CodigoPostal, Marca, the 3.3 owner's
// ResidenciaFiscal).
using DomicilioCE11 = DomicilioCE20;

struct PropietarioCE11 {
    QString numRegIdTrib, residenciaFiscal;
};

struct ReceptorCE11 {
    QString numRegIdTrib;
    DomicilioCE11 domicilio;
};

struct DestinatarioCE11 {
    QString numRegIdTrib, nombre;
    std::optional<DomicilioCE11> domicilio;
};

using DescripcionCE11 = DescripcionCE20;

struct MercanciaCE11 {
    QString noIdentificacion, fraccionArancelaria, cantidadAduana, unidadAduana, valorUnitarioAduana, valorDolares;
    QList<DescripcionCE11> descripciones;
};

struct ComercioExterior11 {
    QString version;
    std::optional<QString> tipoOperacion; // none for a stored version "2.0"
    QString motivoTraslado, claveDePedimento, certificadoOrigen, numCertificadoOrigen, numeroExportadorConfiable, incoterm,
        subdivision, observaciones, tipoCambioUSD, totalUSD;
    QString curp;
    DomicilioCE11 emisor;
    QList<PropietarioCE11> propietarios;
    std::optional<ReceptorCE11> receptor;
    QList<DestinatarioCE11> destinatarios;
    std::optional<QList<MercanciaCE11>> mercancias; // none: no cce11:Mercancias
    // The 3.3 file's layout (its own tab counts); the 4.0 file has others.
    bool cfdi33 = false;
    // The document has specific descriptions: in a 4.0 file every goods line
    // then keeps its end tag, also one without descriptions of its own.
    bool conDescripciones = false;

    void emitir(cfdi40::Salida &s) const;
};

struct CargaCE11 {
    std::optional<ComercioExterior11> complemento; // none: the document gets no node
    QStringList errores;                           // the document is refused
};

// The node of a document whose COMPLEMENTO is "CExterior"; documento gives
// the version (3.3 or 4.0), the voucher type and the issuer's RFC. A 3.3
// document without its COMERCIOEXTERIOR row gets no node, as the 3.3 writers
// did; a 4.0 one is refused (its old writer wrote a node without its root).
CargaCE11 CargarComercioExterior11(db::Db &db, const QString &serie, qint64 folio, const cfdi40::Comprobante40 &documento);

} // namespace nuv::comercioexterior
