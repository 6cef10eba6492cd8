#pragma once
// Backup and restore of one database of the program in its own format for
// each engine. Embedded: a consistent copy of the database file. PostgreSQL:
// a custom-format dump (pg_dump -Fc) of the database's schema. A restore
// checks the file before it replaces anything and never touches another
// database than the one named.

#include "platform/db/Db.h"

#include <memory>

namespace nuv::shell {

struct ResultadoRestauracion {
    enum class Estado {
        Hecho,       // restored; the connection is open again
        SinBase,     // the database does not exist: nothing done
        Invalido,    // the file is not a usable backup of it: nothing changed
        Error,       // the replacement failed: the old data stays
    } estado = Estado::Error;
    QString detalle; // for the log, never shown
};

// Writes a backup of `base` to `archivo` (temporary name, then renamed).
// False with *detalle filled when it failed; an older file stays as it was.
bool RespaldarBase(db::Db& conexion, const QString& base, const QString& archivo, QString* detalle = nullptr);

// Restores `base` (the central or a company database) from `archivo`.
// `conexion` is closed for the replacement and reopened, with the same
// central database, on `reabrirEn` (empty: no database current).
ResultadoRestauracion RestaurarBase(std::unique_ptr<db::Db>& conexion, const QString& archivo, const QString& base,
                                    const QString& reabrirEn);

// Restores `central` (e.g. QUARVELOR) and makes it the connection's central database.
ResultadoRestauracion RestaurarBaseCentral(std::unique_ptr<db::Db>& conexion, const QString& archivo,
                                           const QString& central, const QString& reabrirEn);

// True when the file is a backup of `base` made for `engine` that can be read back.
bool EsRespaldoValido(db::Engine engine, const QString& archivo, const QString& base, QString* detalle = nullptr);

} // namespace nuv::shell
