#pragma once
// Used-vehicle complement (vehiculousado 1.0): its tables, the staging of the
// capture window, the copy into the document's rows at save time, and the
// node and cadena segment of the CFDI.

#include "complements/Staging.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::shell {
class SchemaContext;
}

namespace nuv::complements {

inline const QString kCodigoVehiculoUsado = QStringLiteral("VEHICULOSUSADOS");

// VEHICULOS_USADOS and VEHICULOS_ADUANEROS; their staging twins start with
// FOLIO_TEMP and take the audit column QUIEN, the capturing user, as the
// rest of the capture's key.
const TablaComplemento &TablaVehiculosUsados();
const TablaComplemento &TablaTempVehiculosUsados();
const TablaComplemento &TablaVehiculosAduaneros();
const TablaComplemento &TablaTempVehiculosAduaneros();

struct DatosVehiculoUsado {
    QString version = QStringLiteral("1.0");
    text::Decimal montoAdquisicion, montoEnajenacion;
    QString claveVehicular, marca, tipo, modelo;
    QString numeroMotor, numeroSerie, niv; // optional
    text::Decimal valor;
    bool conAduana = false; // chkAduana
    QString numeroAduana;   // the customs document's number
    QDate fecha;
    QString aduana; // optional
    bool aduanaSinTexto = false; // stored, but nothing of it is left once cleaned
};

// Schema step: the four tables in their order, each created when missing.
void CrearTablasVehiculoUsado(shell::SchemaContext &ctx);

// The capture window's checks (validardatos), in their order; the first fault.
std::optional<RechazoCaptura> ValidarVehiculoUsado(const DatosVehiculoUsado &d);

// Everything the capture staged, or only its customs row.
bool BorrarTempVehiculoUsado(db::Db &db, const LlaveCaptura &llave, QString *error = nullptr);
bool BorrarTempInfoAduanera(db::Db &db, const LlaveCaptura &llave, QString *error = nullptr);
// "Agregar": the capture's staged rows replaced by the vehicle row and, with
// the customs box ticked, its customs row; one transaction. An empty key is
// drawn first.
bool GuardarTempVehiculoUsado(db::Db &db, LlaveCaptura &llave, const DatosVehiculoUsado &d, const QString &nombrePC,
                              QString *error = nullptr);

// Keys the capture's staged rows to the document and copies them into the
// final tables, inside the save's transaction.
bool GuardarVehiculoUsado(db::Db &db, const LlaveCaptura &llave, const QString &serie, qint64 folio,
                          QString *error = nullptr);

// The document's vehicle and customs rows; nullopt when it has no vehicle row.
std::optional<DatosVehiculoUsado> LeerVehiculoUsado(db::Db &db, const QString &serie, qint64 folio,
                                                    QString *error = nullptr);

// Plugs the complement into the invoice save and the 4.0 writer.
void InstalaVehiculoUsado();

} // namespace nuv::complements
