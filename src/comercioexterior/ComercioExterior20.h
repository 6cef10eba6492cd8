#pragma once
// The Comercio Exterior 2.0 node of a CFDI 4.0 document, read once from the
// document's foreign-trade rows into one model that renders both the XML
// node and its cadena segment. A row that would give the SAT a wrong or
// made-up value is refused before sealing, naming the field.

#include "platform/text/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::cfdi40 {
class Salida;
}

namespace nuv::comercioexterior {

using text::Decimal;

struct DomicilioCE20 {
    QString calle, numeroExterior, numeroInterior, colonia, localidad, referencia, municipio, estado, pais, codigoPostal;
};

struct DescripcionCE20 {
    QString marca, modelo, subModelo, numeroSerie;
};

struct MercanciaCE20 {
    QString noIdentificacion, fraccionArancelaria, unidadAduana;
    std::optional<Decimal> cantidadAduana, valorUnitarioAduana;
    Decimal valorDolares;
    QList<DescripcionCE20> descripciones;
};

struct PropietarioCE20 {
    QString numRegIdTrib, residenciaFiscal;
};

struct DestinatarioCE20 {
    QString numRegIdTrib, nombre;
    std::optional<DomicilioCE20> domicilio;
};

struct ComercioExterior20 {
    QString motivoTraslado, claveDePedimento, certificadoOrigen, numCertificadoOrigen, numeroExportadorConfiable,
        incoterm, observaciones;
    Decimal tipoCambioUSD, totalUSD;
    QString curp;
    DomicilioCE20 emisor;
    QList<PropietarioCE20> propietarios;
    QString receptorNumRegIdTrib;
    DomicilioCE20 receptor;
    QList<DestinatarioCE20> destinatarios;
    QList<MercanciaCE20> mercancias;

    // Node and segment in one walk.
    void emitir(cfdi40::Salida& s) const;
};

// A line of either version's node that begins with its own tab count:
// an element opened, or the open element closed.
void AbreLineaCE(cfdi40::Salida& s, int tabs, QStringView elemento);
void CierraLineaCE(cfdi40::Salida& s, int tabs);

// One Domicilio of either version (element "cce11:Domicilio" or
// "cce20:Domicilio"); estadoYPais: both always written, as 2.0 requires.
// tabs: those its line begins with, -1 for its depth's.
void EmitirDomicilioCE(cfdi40::Salida& s, QStringView elemento, const DomicilioCE20& d, bool estadoYPais, int tabs = -1);
// One DescripcionesEspecificas of either version.
void EmitirDescripcionCE(cfdi40::Salida& s, QStringView elemento, const DescripcionCE20& d, int tabs = -1);

// The document's complement. nullopt with the reasons in *errores when it
// has no header row, the data is incomplete or a query failed.
std::optional<ComercioExterior20> CargarComercioExterior20(db::Db& db, const QString& serie, qint64 folio,
                                                           QStringList* errores);

} // namespace nuv::comercioexterior
