#pragma once
// Opening the program-wide connection and keeping the issuer row of the
// central database in step with the registered taxpayer.

#include "shell/core/Sistema.h"

namespace nuv::shell {

// (Re)opens s.ConexionBD on the given engine with `database` current and
// tells whether that database's issuer row is the registered taxpayer.
// Every failure is reported as false without a message; the reason is left
// in *error when given.
bool AbreConexionSQL(Sistema& s, const db::ConnectionSettings& conexion, const QString& database,
                     QString* error = nullptr);
inline bool AbreConexionSQL(const db::ConnectionSettings& conexion, const QString& database)
{
    return AbreConexionSQL(sistema(), conexion, database);
}

// Makes sure VARSIS of the current database carries the registered taxpayer:
// inserts it into an empty table; on the row naming the same taxpayer and RFC
// rewrites the RFC and fills a missing EMPRESA. A row naming another taxpayer
// is left alone, and nothing is written while no taxpayer is registered.
// Returns false when a statement failed.
bool GuardaDatosEmisor(Sistema& s);

// The server set-up's open: s.ConexionBD on `conexion` with `database`
// current (empty: none, the server's own, which holds no VARSIS), then
// SincronizaEmisor and the reconciliation of the registered name and RFC
// with VARSIS: a row naming another taxpayer (letter case aside) is
// rewritten with the registered name and RFC; one naming the same gives
// them its own spelling. False on any failure, without a message; a
// connection that opened stays the program's even then, and one that did
// not leaves the connection there was.
bool ConectarBaseDatos(Sistema& s, const db::ConnectionSettings& conexion, const QString& database,
                       QString* error = nullptr);
// Makes sure VARSIS of the current database carries the registered taxpayer:
// an empty table gets its name and RFC; on the row naming the same taxpayer
// and RFC (letter case aside) the RFC is rewritten in the registered case
// and a missing EMPRESA filled. False when a statement failed.
bool SincronizaEmisor(Sistema& s);

} // namespace nuv::shell
