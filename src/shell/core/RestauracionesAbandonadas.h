#pragma once
// What PostgreSQL restores that are gone left on the server, and its
// clean-up. It runs as soon as a connection reaches its central database,
// before anything of the program reads or writes there.

#include "platform/db/Db.h"

#include <optional>

namespace nuv::shell {

// Restore roles and their schemas are named this and 16 hex digits: the
// number of the session lock the restoring connection holds for as long as
// the role lives.
inline constexpr QLatin1String kPrefijoRestauracion("nuv_restaura_");

// The lock number a restore role's name carries; none for another name.
std::optional<qint64> LlaveRestauracion(const QString& nombre);

// Drops a restore role and everything it owns (its schema with what was
// loaded into it). It can log in no more and its sessions end first. The
// program's user takes the role, which it may since it made it. Failures are
// left for the next clean-up.
void DescartaRolRestauracion(db::Db& db, const QString& nombre);

// Drops what restores that are gone left on the server: their roles, with
// the schema each loaded into. A restore is running while a session of the
// program's own user holds its role's lock, or one of another login does and
// the role can log in no more, or only for the few minutes a restore gives it. A company an earlier version set aside ("<schema>_nuv_anterior")
// is put back only when the load that took its place never ended (the
// company is missing, empty, or holds what a restore role loaded) and the
// program's user set it aside; after a restore that ended, the company
// stays in use and the copy is left as it is. Run at every start, as soon
// as the server is reached, and before every restore; nothing is said of
// what could not be dropped.
void LimpiaRestauracionesAbandonadas(db::Db& conexion);

} // namespace nuv::shell
