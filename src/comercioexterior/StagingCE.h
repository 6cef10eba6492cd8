#pragma once
// Foreign-trade complement (Comercio Exterior): its three tables declared
// once, the staging twins keyed by capture and user, the store of one
// capture and the copy into the document made inside the invoice save.

#include "shell/main/TablaDeclarada.h"
#include "platform/text/Decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::shell {
class SchemaContext;
class SchemaChain;
}
namespace nuv::invoicing {
struct DocumentoCaptura;
}

namespace nuv::comercioexterior {

using text::Decimal;

// The final tables, columns in table order (SERIE and FOLIO first).
const shell::TablaDeclarada& TablaComercioExterior();
const shell::TablaDeclarada& TablaMercanciaCE();
const shell::TablaDeclarada& TablaDescEspecificas();
// Their staging twins: FOLIO_TEMP and QUIEN, then the final columns.
const shell::TablaDeclarada& TablaTempComercioExterior();
const shell::TablaDeclarada& TablaTempMercanciaCE();
const shell::TablaDeclarada& TablaTempDescEspecificas();

// Schema step: each staging table created when missing.
void CrearTablasTempComercioExterior(shell::SchemaContext& ctx);
void registerComercioExteriorSchemaSteps(shell::SchemaChain& chain);

// Complement codes of a document header that carry foreign trade.
inline const QString kCodigoCE11 = QStringLiteral("CExterior");
inline const QString kCodigoCE20 = QStringLiteral("CExterior2.0");

// The header: text columns by name (VERSION .. DCODIGOPOSTAL, without the
// receiver block), the two amounts apart.
struct EncabezadoCE {
    QHash<QString, QString> campos;
    std::optional<Decimal> tipoCambioUSD;
    std::optional<Decimal> totalUSD;
    QString operator[](const QString& columna) const { return campos.value(columna); }
    void fija(const QString& columna, const QString& valor) { campos.insert(columna, valor); }
};

struct MercanciaCE {
    QString noIdentificacion;
    QString fraccionArancelaria;
    std::optional<Decimal> cantidadAduana;
    QString unidadAduana;
    std::optional<Decimal> valorUnitarioAduana;
    std::optional<Decimal> valorDolares;
};

struct DescripcionCE {
    QString noIdentificacion, marca, modelo, subModelo, numeroSerie;
};

struct CapturaCE {
    EncabezadoCE encabezado;
    QList<MercanciaCE> mercancias;
    QList<DescripcionCE> descripciones;
};

// The header's text columns the capture writes, in table order.
const QStringList& ColumnasTextoCaptura();

// One capture of one user.
struct LlaveCE {
    qint64 folioTemp = 0;
    QString usuario;
};

// A fresh capture key for the user; rows an abandoned capture left under it
// are cleared first. 0 with *error on failure.
qint64 NuevoFolioTempCE(db::Db& db, const QString& usuario, QString* error = nullptr);

// True when the capture has no staged header.
bool EstaVacioTempCE(db::Db& db, const LlaveCE& llave);
// Replaces the capture's staged goods with one row per invoice line.
bool SembrarMercanciasCE(db::Db& db, const LlaveCE& llave, const QList<MercanciaCE>& lineas, QString* error = nullptr);
// Replaces everything the capture staged with this capture, in one
// transaction; a value longer than its column is refused, naming it.
bool GuardarTempCE(db::Db& db, const LlaveCE& llave, const CapturaCE& c, QString* error = nullptr);
// Drops what the capture staged.
bool BorrarTempCE(db::Db& db, const LlaveCE& llave, QString* error = nullptr);
// The capture's staged header, goods (in line order) and descriptions.
std::optional<EncabezadoCE> LeerTempEncabezadoCE(db::Db& db, const LlaveCE& llave, QString* error = nullptr);
QList<DescripcionCE> LeerTempDescripcionesCE(db::Db& db, const LlaveCE& llave);
// The staged goods grouped by identification, tariff fraction, unit and
// unit value, quantity and dollar value summed.
QList<MercanciaCE> LeerTempMercanciaAgrupadaCE(db::Db& db, const LlaveCE& llave, QString* error = nullptr);

// The receiver block the save adds, from the invoice capture.
struct ReceptorCE {
    QString numRegIdTrib, calle, colonia, localidad, municipio, estado, pais, codigoPostal;
};
// The receiver of the capture: the country as its catalogue key (the key
// part of the list text, or the key of the country the text names).
ReceptorCE ReceptorDeCaptura(db::Db& db, const invoicing::DocumentoCaptura& d);

// Copies the capture's staged rows into the document under serie and folio,
// with the receiver block, and drops them from the staging. Runs inside the
// caller's transaction: a rolled-back save (a preview) stages them again.
bool GuardarComercioExterior(db::Db& db, const LlaveCE& llave, const QString& serie, qint64 folio,
                             const ReceptorCE& receptor, QString* error = nullptr);

// Plugs the complement into the invoice save and the CFDI 4.0 writers;
// a second call changes nothing.
void InstalaComercioExterior();

} // namespace nuv::comercioexterior
