#pragma once
// Backup and restore of one database of the program in its own format for
// each engine. Embedded: a consistent copy of the database file. PostgreSQL:
// a custom-format dump (pg_dump -Fc) of the database's schema. A restore
// checks the file before it replaces anything and never touches another
// database than the one named. A dump is restored only when every entry of
// its table of contents, and the SQL of each, is one of the schema's tables,
// their data, sequences, indexes and constraints as pg_dump writes them, read
// under the settings pg_restore will apply (which must be pg_dump's own); it
// is loaded by pg_restore logged in as a role made for the restore, without
// any of the server's powers, into a schema of that role no other login
// reaches, checked again there, and only then put in the company's place in
// one transaction. pg_dump and pg_restore connect as the program's own
// connection does (same address, TLS mode and authority) and die with it.

#include "platform/db/Db.h"
#include "shell/core/RestauracionesAbandonadas.h"

#include <functional>
#include <memory>

namespace nuv::shell {

struct ResultadoRestauracion {
    enum class Estado {
        Hecho,       // restored; the connection is open again
        SinBase,     // the database does not exist: nothing done
        Invalido,    // the file is not a usable backup of it, or the server
                     // cannot load it safely: nothing changed
        Error,       // the replacement failed: the old data stays
    } estado = Estado::Error;
    QString detalle; // what failed, in the server's or the system's words
    // Invalido: why the file was refused, for the user; empty when it is
    // simply no backup of this database. Error: why the server could not be
    // reached as the connection is, when that is the reason (else empty).
    QString mensaje;
};

// Writes a backup of `base` to `archivo` (temporary name, then renamed).
// False with *detalle filled when it failed; an older file stays as it was.
// *mensaje tells the user why when the server could not be reached as the
// connection reaches it (or pg_dump is missing); empty otherwise.
bool RespaldarBase(db::Db& conexion, const QString& base, const QString& archivo, QString* detalle = nullptr,
                   QString* mensaje = nullptr);

// Restores `base` (the central or a company database) from `archivo`.
// `conexion` is closed for the replacement and reopened, with the same
// central database, on `reabrirEn` (empty: no database current).
ResultadoRestauracion RestaurarBase(std::unique_ptr<db::Db>& conexion, const QString& archivo, const QString& base,
                                    const QString& reabrirEn);

// Restores `central` (e.g. QUARVELOR) and makes it the connection's central database.
ResultadoRestauracion RestaurarBaseCentral(std::unique_ptr<db::Db>& conexion, const QString& archivo,
                                           const QString& central, const QString& reabrirEn);

// Told the stage a PostgreSQL restore reaches, as it reaches it: "cargando"
// (pg_restore has started), "revisando" (what it loaded is checked),
// "descartando" (refused), "reemplazando" (inside the replacing transaction,
// before its commit). Empty: nobody is told.
void FijarAvisoEtapaRestauracion(std::function<void(const QString&)> aviso);

// True when the file is a backup of `base` made for `engine` that can be read
// back and holds nothing else; *mensaje says why it is refused when that is
// more than "not a backup" (objects the restore would run or create).
bool EsRespaldoValido(db::Engine engine, const QString& archivo, const QString& base, QString* detalle = nullptr,
                      QString* mensaje = nullptr);

} // namespace nuv::shell
