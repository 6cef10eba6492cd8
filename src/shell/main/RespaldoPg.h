#pragma once
// The table of contents of a PostgreSQL custom-format dump (pg_dump -Fc), read
// by the program itself rather than through `pg_restore -l`: every entry with
// the SQL pg_restore would run for it, the entries the listing hides
// (encoding, string mode, search path) included. What a restore may load is
// decided here, entry by entry and statement by statement, before anything
// reaches the server.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace nuv::db {
class Db;
}

namespace nuv::shell {

struct EntradaRespaldoPg {
    int id = 0;            // the dump's own number for the entry
    bool conDatos = false; // the entry has a data block (table data)
    QString tablaOid, oid; // catalog ids as the dump writes them
    QString etiqueta;      // tag: the object's name
    QString tipo;          // desc: "TABLE", "INDEX", "TABLE DATA", ...
    int seccion = 0;
    QString definicion;    // the SQL that creates it (defn)
    QString borrado;       // the SQL that drops it (only run by --clean, never here)
    QString copia;         // the COPY statement its data goes through
    QString esquema;       // namespace
    QString espacio;       // tablespace
    QString metodo;        // table access method
    int claseRelacion = 0; // relkind (newer dumps)
    QString propietario;
    QString conOids;
    QStringList dependencias;
    int estadoDatos = 0;   // where the data block is: 1 not set, 2 at posicionDatos, 3 no data
    qint64 posicionDatos = 0;

    // "<desc> <namespace> <tag>", as the user is shown the object.
    QString descripcion() const;
};
// Text fields that are NULL in the file are null QStrings; empty ones are
// empty but not null.

struct ArchivoRespaldoPg {
    int versionMayor = 0, versionMenor = 0, revision = 0;
    int tamEntero = 0, tamPosicion = 0;
    qint64 inicioEntradas = 0; // where the entry count begins
    qint64 finEntradas = 0;    // first byte after the last entry
    QList<EntradaRespaldoPg> entradas;
};

// Reads the header and the table of contents; nullopt with *error when the
// file is no custom-format dump this program can read in full (another
// format, an unknown version, text with NUL bytes or not in UTF-8, sizes
// past the end).
std::optional<ArchivoRespaldoPg> LeeArchivoRespaldoPg(QIODevice& archivo, QString* error);

// Why the entry may not be restored into schema `esquema`; empty when it may.
// Allowed: the schema itself, its tables (columns of built-in types, plain
// defaults and checks), their data, sequences, indexes and constraints, and
// the fixed settings pg_dump writes. Each entry's SQL must be exactly the
// statement pg_dump writes for its kind; expressions may call only the
// functions the program's own schema uses.
QString RevisaEntradaRespaldoPg(const EntradaRespaldoPg& entrada, const QString& esquema);

// The reason RevisaEntradaRespaldoPg gives for a kind of object a restore
// never loads (functions, triggers, views, rules, grants, ...).
inline const QString kMotivoObjetoAjeno =
    QStringLiteral("no es una tabla, sus datos, secuencias, índices ni restricciones");

// Why the archive's fixed settings are not those pg_dump writes for the
// program's own backups (client encoding UTF-8, standard strings on, an
// empty search path), naming the entry; empty when they are. pg_restore
// takes these three from the archive whatever is restored, and applies a
// default of its own to any that is missing (standard strings off among
// them), so the SQL of the entries is read as the server will read it only
// when each is there once and exactly as written.
QString RevisaCabeceraRespaldoPg(const ArchivoRespaldoPg& archivo);

// The archive with every object of schema `de` moved to schema `a`: each
// name of `de` that qualifies an object in an entry's SQL, each
// '<de>.<name>' text a sequence is named by, and the entries' namespace.
// Nothing else of the SQL changes; what comes out is checked again for `a`.
void ReubicaRespaldoPg(ArchivoRespaldoPg& archivo, const QString& de, const QString& a);

// Writes `archivo` (read from `origen`, whose header and data blocks are
// copied as they are) to `destino`, its data positions moved by what the
// table of contents grew or shrank. False with *error when it failed.
bool EscribeArchivoRespaldoPg(QIODevice& origen, const ArchivoRespaldoPg& archivo, QIODevice& destino, QString* error);

// Why expressions the server holds for a loaded table (a default, a check,
// an index's expressions, comma-separated, as pg_get_expr gives them) may
// not stay; empty when they may. The same rules as for the dump's SQL.
QString RevisaExpresionRespaldoPg(const QString& expresiones, const QString& esquema, bool enDefault);

// What the server holds in `esquema` once loaded by role `rol`, looked at as
// the server sees it, before the program's user takes it over: only tables,
// sequences and indexes; no function, trigger, rule, policy, view or type of
// its own; no grant on any of them; every column of a type the company's
// tables use, none generated; defaults, checks and index expressions calling
// no function but those the schema uses; nothing of the role's outside the
// schema. The first object found, or empty (a failed query is returned as
// found).
QString RevisaEsquemaCargado(db::Db& db, const QString& esquema, const QString& rol);

// Entries pg_restore skips unless it creates the database itself (never
// here): the database, its properties and comments.
bool EsEntradaDeBaseDeDatos(const EntradaRespaldoPg& entrada);

} // namespace nuv::shell
