#pragma once
// Capture keys of the staging tables. A capture window draws one key when it
// opens (or when its staged rows are first written) and every staged row of
// that capture carries it with the user's name; two windows of one user, or
// two users, never share a key.
#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::shell {

class SchemaContext;

// The counter table: one row per staging area and user.
inline constexpr const char* kTablaFoliosTemporales = "FOLIOS_TEMP";

// Creates FOLIOS_TEMP when missing (a step of the schema chain).
void CrearTablaFoliosTemporales(SchemaContext& ctx);

// The next capture key of `area` (a staging table's name, from the caller's
// own code) for `usuario`: 1, 2, 3... The draw is one atomic statement
// committed on its own, so concurrent captures get distinct keys on both
// engines. Rows left under a new key by an abandoned capture of an older
// database are the caller's to clear before staging. 0 with `error` set on
// failure.
qint64 NuevoFolioTemporal(db::Db& db, const QString& area, const QString& usuario, QString* error = nullptr);

} // namespace nuv::shell
