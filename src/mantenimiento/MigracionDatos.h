#pragma once
// Carrying the issuer, branches, customers and articles of a database of the
// older products (CFD "nuvfac", CBB "nuvcbb") into the current company
// database. The older databases are ones this system can open: SQLite files
// in a folder of their own, or schemas of a PostgreSQL database. SQL Server
// instances cannot be reached from Linux; such a source is refused with a
// message.
//
// Each of the four parts is copied in its own transaction: a part that fails
// leaves the company's rows as they were, is reported, and the next part goes
// on. Passwords are never stored in clear: the mail password is sealed as
// the company data window stores it.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace nuv::settings {
class Store;
}

namespace nuv::mantenimiento {

enum class SistemaAnterior { CFD, CBB };

// Where an older product keeps its databases, from the settings store.
struct ConexionAnterior {
    bool sqlServer = false;        // the older product's own engine: not reachable here
    db::ConnectionSettings conexion;
    QString servidor;              // what the log shows (never the password)
};

namespace ajuste {
// Per older product: engine ("sqlite", "postgresql" or "sqlserver"), the
// folder of its files, or the server, port, login and database; the
// password is PasswordSaNuvfac / PasswordSaNuvcbb (stored sealed).
QString motor(SistemaAnterior s);
QString carpeta(SistemaAnterior s);
QString servidor(SistemaAnterior s);
QString puerto(SistemaAnterior s);
QString usuario(SistemaAnterior s);
QString base(SistemaAnterior s);
QString password(SistemaAnterior s);
} // namespace ajuste

ConexionAnterior ConexionSistemaAnterior(const settings::Store& store, SistemaAnterior sistema);

inline const QString kMsgSqlServer = QStringLiteral(
    "Las bases de datos del sistema anterior en SQL Server no se pueden abrir en este equipo. Copie la base de datos "
    "a PostgreSQL o a un archivo de SQLite y configure su ubicación.");

// Names of older databases the list offers and the copy accepts.
bool NombreBaseOrigenValido(const QString& nombre);
// Databases of an older instance, system ones and unusable names left out.
QStringList BasesDeOrigen(db::Db& origen, QString* error);

// One table of the older database as loaded: its columns and all its rows.
struct TablaOrigen {
    bool abierta = false; // its statement ran
    QStringList columnas;
    QList<QVariantList> filas;

    int columna(const QString& nombre) const;
    QVariant valor(int fila, const QString& nombre) const;
    // Text of a grid cell: NULL shows as empty, the series columns of a
    // branch without series show "NULL".
    QString celda(int fila, int columna) const;
};

// In the order the window loads and copies them.
enum class Parte { Contribuyente, Sucursales, Clientes, Articulos };

struct DatosOrigen {
    TablaOrigen contribuyente, sucursales, clientes, articulos;
    TablaOrigen& tabla(Parte p);
};

// The grid headers of a part, in the order of its columns.
QStringList EncabezadosParte(Parte p);

// Loads the four parts of the picked database in order. Stops at the first
// part whose statement fails (*error gets the engine's text); the parts
// before it stay loaded. Messages go through `mensaje`.
bool CargaOrigen(db::Db& origen, const QString& base, DatosOrigen* datos, const std::function<void(const QString&)>& mensaje,
                 QString* error);

struct OpcionesCopia {
    bool contribuyente = false;
    bool sucursales = false;
    bool clientes = true;
    bool articulos = true;
    QString producto;  // edition name of the running program
    QString baseOrigen; // name of the older database
};

// What the copy asks (true for Yes; the questions carry the warning icon) and
// where it writes its log lines.
struct InteraccionCopia {
    std::function<bool(const QString&)> pregunta;
    std::function<void(const QString&)> mensaje;
    // Seals a password for storage; nullopt when it cannot be sealed.
    std::function<std::optional<QString>(const QString&)> protegerPassword;
};

// The copy into the current database of `destino`. True when any part wrote
// rows (the window's copied flag). A failing part writes none of its rows,
// logs its error line and ends the copy; the parts before it stay written.
bool CopiarACFDi(db::Db& destino, const DatosOrigen& datos, const OpcionesCopia& opciones,
                 const InteraccionCopia& interaccion);

// "Clase-Funcion-Error: N<CR><LF>Descripción<text>", the form of every error line.
QString LineaError(const QString& clase, const QString& funcion, const QString& numero, const QString& descripcion);

// The number of a connection's last failure as the status lines give it:
// the engine's own (SQLite's), "-1" when it has none (PostgreSQL's failures
// carry a SQLSTATE, which is no number) or there is no connection.
QString NumeroError(const db::Db* conexion);

} // namespace nuv::mantenimiento
