#pragma once
// The central database: the list of companies and, at the same time, the
// first company's database. Created with its tables and the default
// administrator when the engine lacks it.

#include "shell/core/Sistema.h"

#include <QList>

namespace nuv::shell {

inline const QString kBaseDatosCentral = QStringLiteral("QUARVELOR");

struct TablaCentral {
    QString nombre;
    QString ddl; // SQL Server form, translated by Db::execDdl
};

// The tables of a new central database in creation order.
const QList<TablaCentral>& TablasBaseDatosCentral();

// The creation layout of USUARIOS and the statement that inserts the default
// administrator with the given password (hashed here).
QString DdlUsuariosCreacion();
bool InsertaAdministradorCreacion(db::Db& db, const QString& passwordAdministrador);

// Sets s.NombrePC; connects with `conexion` (s.ServidorDisponible tells
// whether it answered) and creates the central database when it is missing,
// as one unit: a failed creation leaves nothing behind. An existing central
// database is left as it is. Connection and creation failures are shown
// through nuv::ui::messages(); returns false after one. The connection is
// closed at the end.
bool CrearBaseDatosCentral(Sistema& s, const db::ConnectionSettings& conexion);

// The one-row table of the pending program update, on the current database:
// created when missing (also when another workstation creates it at the same
// moment).
inline const QString kTablaDatosActualizacion = QStringLiteral("NUV_DATOS_ACTUALIZACION");
bool AsegurarTablaDatosActualizacion(db::Db& db);
// Inserts its row when it has none: RFC, six hours between PAC list
// refreshes, no update pending, today's date. The count and the insert are
// one locked unit, so two workstations starting together leave one row.
// tabla: the central database's table when empty, else that table of the
// current database (a name of the program's, never input).
bool AsegurarFilaDatosActualizacion(db::Db& db, const QString& rfcRegistro, const QString& tabla = {});

// This computer's name as the audit columns record it (at most 15 characters).
QString LeeNombrePC();

} // namespace nuv::shell
