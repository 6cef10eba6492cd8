#pragma once
// Partial construction services complement (servicioparcialconstruccion
// 1.0): its table and staging twin, the copy into the document's row at save
// time and the node the 4.0 writer renders through Salida.

#include "shell/main/TablaDeclarada.h"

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
}

namespace nuv::notarios {

// REGSPCONSTRUCCION, and TEMP_REGSPCONSTRUCCION: FOLIO_TEMP and QUIEN, then
// REGSPCONSTRUCCION's columns.
const shell::TablaDeclarada& TablaRegSPConstruccion();
const shell::TablaDeclarada& TablaTempRegSPConstruccion();

inline const QString kCodigoSPConstruccion = QStringLiteral("SPCONSTRUCCION");

// Schema step: both tables, each created when missing.
void CrearTablasSPConstruccion(shell::SchemaContext& ctx);

// Values as typed; the state as its catalogue description.
struct DatosSPConstruccion {
    QString version = QStringLiteral("1.0");
    QString numPerLicoAut, calle, noExterior, noInterior, colonia, localidad, referencia, municipio, estado,
        codigoPostal;
};

struct LlaveSPConstruccion {
    qint64 folioTemp = 0;
    QString usuario;
};

// The capture key of the current invoice capture (0: nothing staged).
qint64& FolioTempSPConstruccion();
qint64 SiguienteFolioTempSPConstruccion(db::Db& db, const QString& usuario, QString* error = nullptr);

// Replaces what the capture staged with one row (serie '' and folio 0).
bool StageSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave, const DatosSPConstruccion& d,
                         QString* error = nullptr);
bool BorrarTempSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave, QString* error = nullptr);
std::optional<DatosSPConstruccion> LeerTempSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave);

// Keys the capture's staged row to the document and copies it into
// REGSPCONSTRUCCION, inside the save's transaction.
bool GuardarSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave, const QString& serie, qint64 folio,
                           QString* error = nullptr);
// The document's row goes (preview undo).
bool EliminarSPConstruccion(db::Db& db, const QString& serie, qint64 folio, QString* error = nullptr);

// The document's row; nullopt when none.
std::optional<DatosSPConstruccion> LeerSPConstruccion(db::Db& db, const QString& serie, qint64 folio,
                                                      QString* error = nullptr);
// The node of a document coded SPCONSTRUCCION. A state that is not in the
// catalogue, or a required value missing, refuses the document (*error).
std::shared_ptr<const cfdi40::NodoComplemento> CargarSPConstruccion(db::Db& db, const QString& serie, qint64 folio,
                                                                    QString* error);

void InstalaSPConstruccion();

} // namespace nuv::notarios
