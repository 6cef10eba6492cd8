#pragma once
// Private-education complement (iedu:instEducativas 1.0): its tables, the
// staging of the capture, the copy into the document's row at save time and
// the node every concept of the document carries.

#include "complements/Staging.h"

#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}
namespace nuv::shell {
class SchemaContext;
}

namespace nuv::complements {

// REGIEDU, one row per document.
const TablaComplemento& TablaRegIEDU();
// TEMP_REGIEDU: FOLIO_TEMP and QUIEN (the capture and its user), then REGIEDU's columns.
const TablaComplemento& TablaTempRegIEDU();

struct DatosIEDU {
    QString version = QStringLiteral("1.0");
    QString nombreAlumno;
    QString curp;
    QString nivelEducativo;
    QString autRVOE;
    QString rfcPago; // optional; written only with 12 or 13 characters
};

// The capture that staged the row: its temporary folio and user.
using LlaveIEDU = LlaveCaptura;

// Schema step: REGIEDU and TEMP_REGIEDU, each created when missing.
void CrearTablasIEDU(shell::SchemaContext& ctx);

// A new temporary folio of the user's IEDU captures.
qint64 NuevoFolioTempIEDU(db::Db& db, const QString& usuario, QString* error = nullptr);

// The levels the capture window lists, in its order.
const QStringList& NivelesEducativos();
// The capture window's checks, in their order; the first fault, if any.
std::optional<RechazoCaptura> ValidarIEDU(const DatosIEDU& datos);

// Replaces what this capture staged with one row (serie '' and folio 0).
bool StageIEDU(db::Db& db, const LlaveIEDU& llave, const DatosIEDU& datos, QString* error = nullptr);
// Drops what this capture staged (window cleared, generation finished).
bool LimpiarTempIEDU(db::Db& db, const LlaveIEDU& llave, QString* error = nullptr);
// The staged row of this capture, if any.
std::optional<DatosIEDU> LeerTempIEDU(db::Db& db, const LlaveIEDU& llave);

// Keys this capture's staged row to the document and copies it into
// REGIEDU. Runs inside the caller's transaction; nothing staged copies nothing.
bool GuardarIEDU(db::Db& db, const LlaveIEDU& llave, const QString& serie, qint64 folio, QString* error = nullptr);
// Undo of a preview: the document's REGIEDU rows go and the capture's row is
// staged again under serie '' and folio 0.
bool DeshacerIEDU(db::Db& db, const LlaveIEDU& llave, const QString& serie, qint64 folio, QString* error = nullptr);

// The document's complement: the first REGIEDU row; nullopt when none.
std::optional<DatosIEDU> LeerIEDU(db::Db& db, const QString& serie, qint64 folio, QString* error = nullptr);

// Plugs the complement into the invoice save and into the 4.0 and 3.3 writers.
void InstalaIEDU();

} // namespace nuv::complements
