#pragma once
// Notarios públicos complement (notariospublicos 1.0): its tables, the rows a
// capture stages under the user and its capture key, the copy into the
// document's rows made by the invoice save, and the node the 4.0 writer
// renders through Salida.

#include "platform/text/Decimal.h"
#include "shell/main/TablaDeclarada.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::shell {
class SchemaContext;
}
namespace nuv::cfdi40 {
class NodoComplemento;
struct ElementoDoc;
class CatalogosReglas;
struct Incumplimiento;
}

namespace nuv::notarios {

using text::Decimal;

// Catalogues, the company's notary and the document's tables with their
// staging twins (FOLIO_TEMP and QUIEN after the document's columns).
const shell::TablaDeclarada& TablaCatTipoInmueble();
const shell::TablaDeclarada& TablaCatEntidadesFederativas();
const shell::TablaDeclarada& TablaDatosNotario();
const shell::TablaDeclarada& TablaNotariosPublicos();
const shell::TablaDeclarada& TablaTempNotariosPublicos();
const shell::TablaDeclarada& TablaDescInmuebles();
const shell::TablaDeclarada& TablaTempDescInmuebles();
const shell::TablaDeclarada& TablaEnajenantesYAdquirientes();
const shell::TablaDeclarada& TablaTempEnajenantesYAdquirientes();

inline const QString kEnajenante = QStringLiteral("Enajenante");
inline const QString kAdquiriente = QStringLiteral("Adquiriente");
// The invoice window's complement entry.
inline const QString kComplementoNotarios = QStringLiteral("NOTARIOS PUBLICOS");

// Schema step: the nine tables, each created when missing.
void CrearTablasNotarios(shell::SchemaContext& ctx);

// Property type, states and country are kept as catalogue descriptions.
struct EncabezadoNotarios {
    QString version = QStringLiteral("1.0");
    QString numInstrumentoNotarial; // whole number as text
    QDate fechaInstNotarial;
    Decimal montoOperacion, subtotal, iva;
    QString curp, numNotaria, entidadFederativa, adscripcion;
    bool copropiedadEnajenante = false;
    bool copropiedadAdquiriente = false;
};

struct InmuebleNotarios {
    QString tipoInmueble, calle, noExterior, noInterior, colonia, localidad, referencia, municipio, codigoPostal,
        estado, pais;
};

struct PersonaNotarios {
    QString nombre, apellidoPaterno, apellidoMaterno, rfc, curp;
    Decimal porcentaje;
};

struct DatosNotarios {
    std::optional<EncabezadoNotarios> encabezado;
    QList<InmuebleNotarios> inmuebles;
    QList<PersonaNotarios> enajenantes, adquirientes;
};

// A capture's staging key: its temporary folio and the signed-in user.
struct LlaveNotarios {
    qint64 folioTemp = 0;
    QString usuario;
};

// The capture key of the current invoice capture; 0 until its notarios
// window is first accepted, back to 0 when the capture ends.
qint64& FolioTempNotarios();

// A new capture key for the user.
qint64 SiguienteFolioTempNotarios(db::Db& db, const QString& usuario, QString* error = nullptr);
// Replaces what the capture staged, in one transaction.
bool GuardarTempNotarios(db::Db& db, const LlaveNotarios& llave, const DatosNotarios& datos, QString* error = nullptr);
// Deletes the capture's staged rows.
bool BorrarTempNotarios(db::Db& db, const LlaveNotarios& llave, QString* error = nullptr);
// The capture's staged rows, lists in PARTIDA order.
DatosNotarios LeerTempNotarios(db::Db& db, const LlaveNotarios& llave, QString* error = nullptr);

// Copies the capture's staged rows under the document's serie and folio.
// Runs inside the save's transaction; nothing staged copies nothing.
bool GuardarNotariosPublicos(db::Db& db, const LlaveNotarios& llave, const QString& serie, qint64 folio,
                             QString* error = nullptr);

// The document's node; nullptr without a NOTARIOSPUBLICOS row. A row whose
// description is no longer in its catalogue, a required value missing or
// several parties without co-ownership refuse the document (*error).
std::shared_ptr<const cfdi40::NodoComplemento> CargarNotariosPublicos(db::Db& db, const QString& serie, qint64 folio,
                                                                      QString* error);

// The amount mask of the complement: two to six decimals.
QString ImporteNotarios(const Decimal& d);

// Plugs the complement into the invoice save, the end of a capture, the
// writers and the checks before the seal.
void InstalaNotarios();

// The complement's ranges checked before the seal (NumInstrumentoNotarial,
// NumNotaria, Porcentaje).
void ReglasNotarios(const cfdi40::ElementoDoc& comprobante, const cfdi40::ElementoDoc& nodo,
                    const cfdi40::CatalogosReglas* catalogos, QList<cfdi40::Incumplimiento>& fallas);

} // namespace nuv::notarios
