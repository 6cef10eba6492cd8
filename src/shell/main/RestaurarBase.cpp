#include "shell/main/RestaurarBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <cstdio>

namespace nuv::shell {

namespace {

constexpr int kEsperaHerramientaMs = 10 * 60 * 1000;

void anota(QString* detalle, const QString& texto)
{
    if (detalle)
        *detalle = texto;
}

QString esquemaDe(const QString& base) { return base.toLower(); }

QString archivoSqlite(const db::ConnectionSettings& cs, const QString& base)
{
    return QDir(cs.dataFolder).filePath(base.toUpper() + QStringLiteral(".db"));
}

// Runs a PostgreSQL client tool against the connection's server. The
// password goes in the environment, never on the command line.
bool herramientaPg(const db::ConnectionSettings& cs, const QString& programa, QStringList args, QByteArray* salida,
                   QString* detalle)
{
    args << QStringLiteral("-h") << cs.host << QStringLiteral("-p") << QString::number(cs.port) << QStringLiteral("-d")
         << cs.physicalDatabase << QStringLiteral("-w");
    if (!cs.user.isEmpty())
        args << QStringLiteral("-U") << cs.user;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!cs.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), cs.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(cs.connectTimeoutSeconds));
    p.setProcessEnvironment(env);
    p.start(programa, args);
    if (!p.waitForStarted()) {
        anota(detalle, programa + QStringLiteral(" could not be started"));
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(kEsperaHerramientaMs)) {
        p.kill();
        p.waitForFinished();
        anota(detalle, programa + QStringLiteral(" did not finish"));
        return false;
    }
    if (salida)
        *salida = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        anota(detalle, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool sqliteValido(const QString& archivo, QString* detalle)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        anota(detalle, f.errorString());
        return false;
    }
    if (f.read(16) != QByteArray("SQLite format 3\0", 16)) {
        anota(detalle, QStringLiteral("not a database file"));
        return false;
    }
    f.close();
    const QString conn = QStringLiteral("nuv-restore-check-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        c.setDatabaseName(archivo);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            ok = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() && q.value(0).toString() == QLatin1String("ok");
            if (!ok)
                anota(detalle, QStringLiteral("integrity check failed"));
            q.finish();
            c.close();
        } else {
            anota(detalle, QStringLiteral("cannot open"));
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// What a company's dump may hold, all in its own schema: tables, their data,
// sequences, indexes, constraints and column defaults. Longer kinds first,
// so that "TABLE DATA" is not read as "TABLE".
const QStringList& clasesPermitidas()
{
    static const QStringList clases{QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("CHECK CONSTRAINT"),
                                    QStringLiteral("FK CONSTRAINT"),     QStringLiteral("SEQUENCE SET"),
                                    QStringLiteral("TABLE DATA"),        QStringLiteral("CONSTRAINT"),
                                    QStringLiteral("SEQUENCE"),          QStringLiteral("DEFAULT"),
                                    QStringLiteral("INDEX"),             QStringLiteral("TABLE")};
    return clases;
}

// The archive's table of contents (pg_restore -l), one entry a line:
// "<id>; <catalog oid> <oid> <kind> <schema> <name> <owner>". Every entry
// must be of an allowed kind in the schema of `base`, and the schema itself
// must be there once; anything else (functions, triggers, rules, views,
// types, extensions, large objects, grants, other schemas) refuses the file
// before anything runs.
bool tocValido(const QByteArray& toc, const QString& base, QString* detalle, QString* mensaje)
{
    const QString esquema = esquemaDe(base);
    static const QRegularExpression entrada(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(.*)$)"));
    int esquemas = 0;
    QStringList ajenas;
    for (const QString& linea : QString::fromUtf8(toc).split(QLatin1Char('\n'))) {
        const QString l = linea.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch m = entrada.match(l);
        const QString resto = m.hasMatch() ? m.captured(1) : l;
        bool permitida = false;
        if (m.hasMatch() && resto.startsWith(QLatin1String("SCHEMA - "))) {
            const QStringList partes = resto.mid(9).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            permitida = !partes.isEmpty() && partes.first() == esquema;
            esquemas += permitida ? 1 : 0;
        } else if (m.hasMatch()) {
            for (const QString& clase : clasesPermitidas()) {
                if (resto.startsWith(clase + QLatin1Char(' '))) {
                    permitida = resto.mid(clase.size() + 1).startsWith(esquema + QLatin1Char(' '));
                    break;
                }
            }
        }
        if (!permitida)
            ajenas << resto;
    }
    if (!ajenas.isEmpty()) {
        anota(detalle, QStringLiteral("the dump holds other objects: ") + ajenas.join(QStringLiteral(" | ")));
        if (mensaje) {
            QStringList muestra = ajenas.mid(0, 3);
            if (ajenas.size() > 3)
                muestra << QStringLiteral("y %1 más").arg(ajenas.size() - 3);
            *mensaje = QStringLiteral("el respaldo contiene objetos que no son tablas, datos, secuencias, índices ni "
                                      "restricciones de la base de datos %1 (%2); no se restauró nada ")
                           .arg(base.toUpper(), muestra.join(QStringLiteral("; ")));
        }
        return false;
    }
    if (esquemas != 1) {
        anota(detalle, QStringLiteral("the dump does not hold the schema %1 once").arg(esquema));
        return false;
    }
    return true;
}

bool pgValido(const QString& archivo, const QString& base, QString* detalle, QString* mensaje)
{
    if (!QFileInfo(archivo).isFile()) {
        anota(detalle, QStringLiteral("no such file"));
        return false;
    }
    QProcess p;
    p.start(QStringLiteral("pg_restore"), {QStringLiteral("-l"), archivo});
    if (!p.waitForStarted() || !p.waitForFinished(kEsperaHerramientaMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        anota(detalle, QStringLiteral("not a PostgreSQL dump"));
        return false;
    }
    return tocValido(p.readAllStandardOutput(), base, detalle, mensaje);
}

// A private copy of the archive: what was checked is what is restored, even
// if the file is replaced meanwhile.
std::unique_ptr<QTemporaryFile> copiaPrivada(const QString& archivo, QString* detalle)
{
    QFile origen(archivo);
    if (!origen.open(QIODevice::ReadOnly)) {
        anota(detalle, origen.errorString());
        return nullptr;
    }
    auto copia = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("nuv-restaura-XXXXXX")));
    if (!copia->open()) {
        anota(detalle, copia->errorString());
        return nullptr;
    }
    copia->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bloque;
    while (!(bloque = origen.read(1 << 20)).isEmpty()) {
        if (copia->write(bloque) != bloque.size()) {
            anota(detalle, copia->errorString());
            return nullptr;
        }
    }
    if (origen.error() != QFileDevice::NoError || !copia->flush()) {
        anota(detalle, origen.errorString());
        return nullptr;
    }
    return copia;
}

bool ejecuta(db::Db& db, const QString& sql, QString* detalle)
{
    QSqlQuery q(db.handle());
    if (q.exec(sql))
        return true;
    anota(detalle, q.lastError().text());
    return false;
}

ResultadoRestauracion restauraSqlite(std::unique_ptr<db::Db>& conexion, const QString& archivo, const QString& central)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    const db::ConnectionSettings settings = conexion->settings();
    const QString destino = archivoSqlite(settings, central);
    if (QFileInfo(archivo).canonicalFilePath() == QFileInfo(destino).canonicalFilePath()) {
        r.estado = E::Invalido;
        r.detalle = QStringLiteral("the backup is the database itself");
        return r;
    }
    // The copy goes next to the database first, so that a failed copy leaves
    // the old file as it was; then it replaces it in one rename.
    const QString temporal = destino + QStringLiteral(".restaurando");
    QFile::remove(temporal);
    if (!QFile::copy(archivo, temporal)) {
        r.detalle = QStringLiteral("copy failed");
        return r;
    }
    QFile(temporal).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    conexion.reset(); // closes the file (and its write-ahead log)
    QFile::remove(destino + QStringLiteral("-wal"));
    QFile::remove(destino + QStringLiteral("-shm"));
    if (::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        r.detalle = QStringLiteral("rename failed");
        QFile::remove(temporal);
        return r;
    }
    r.estado = E::Hecho;
    return r;
}

// The role that loads a dump. When the connection's user is a superuser or
// may run programs or touch the server's files, whatever the dump makes the
// server evaluate (a constraint, a default, an index expression) would run
// with those powers; the load then goes under a role of its own that has
// none, and what it created is handed back to the user afterwards.
class RolRestauracion {
public:
    explicit RolRestauracion(db::Db& conexion) : m_db(conexion) {}
    ~RolRestauracion() { suelta(); }

    // Makes the role when the user has such powers and the server lets it
    // (a user that may not create roles restores as itself, the table of
    // contents already checked); *detalle tells why not.
    void prepara(QString* detalle)
    {
        QSqlQuery q(m_db.handle());
        if (!q.exec(QStringLiteral(
                "SELECT rolsuper OR pg_has_role(current_user, 'pg_execute_server_program', 'USAGE') "
                "OR pg_has_role(current_user, 'pg_write_server_files', 'USAGE') "
                "OR pg_has_role(current_user, 'pg_read_server_files', 'USAGE') FROM pg_roles WHERE rolname = current_user"))
            || !q.next() || !q.value(0).toBool())
            return;
        m_nombre = QStringLiteral("nuv_restaura_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        if (!ejecuta(m_db,
                     QStringLiteral("CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION "
                                    "NOBYPASSRLS")
                         .arg(m_nombre),
                     detalle)) {
            m_nombre.clear();
            return;
        }
        if (!ejecuta(m_db,
                     QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(m_db.settings().physicalDatabase, m_nombre),
                     detalle))
            suelta();
    }
    const QString& nombre() const { return m_nombre; }

    // What the role created goes to the connection's user; then the role goes.
    bool entrega(QString* detalle)
    {
        return m_nombre.isEmpty()
            || ejecuta(m_db, QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(m_nombre), detalle);
    }

private:
    void suelta()
    {
        if (m_nombre.isEmpty())
            return;
        QString ignorado;
        ejecuta(m_db, QStringLiteral("DROP OWNED BY %1").arg(m_nombre), &ignorado);
        ejecuta(m_db, QStringLiteral("DROP ROLE %1").arg(m_nombre), &ignorado);
        m_nombre.clear();
    }
    db::Db& m_db;
    QString m_nombre;
};

// The old schema is set aside under another name while the dump is loaded in
// one transaction; a failed load puts it back.
ResultadoRestauracion restauraPg(db::Db& conexion, const QString& archivo, const QString& central)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    const QString esquema = esquemaDe(central);
    const QString anterior = esquema + QStringLiteral("_nuv_anterior");
    while (conexion.inTransaction())
        conexion.rollback();
    RolRestauracion rol(conexion);
    rol.prepara(&r.detalle);
    if (!ejecuta(conexion, QStringLiteral("SET search_path TO public"), &r.detalle)
        || !ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(anterior), &r.detalle)
        || !ejecuta(conexion, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(esquema, anterior), &r.detalle))
        return r;
    QStringList args = {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                        QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--no-tablespaces")};
    if (!rol.nombre().isEmpty())
        args << QStringLiteral("--role=") + rol.nombre();
    args << archivo;
    if (!herramientaPg(conexion.settings(), QStringLiteral("pg_restore"), args, nullptr, &r.detalle)
        || !rol.entrega(&r.detalle)) {
        QString ignorado;
        ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(esquema), &ignorado);
        ejecuta(conexion, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(anterior, esquema), &ignorado);
        return r;
    }
    QString ignorado;
    ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(anterior), &ignorado);
    r.estado = E::Hecho;
    return r;
}

} // namespace

bool EsRespaldoValido(db::Engine engine, const QString& archivo, const QString& base, QString* detalle,
                      QString* mensaje)
{
    if (!db::Db::isValidDatabaseName(base)) {
        anota(detalle, QStringLiteral("invalid database name"));
        return false;
    }
    return engine == db::Engine::SQLite ? sqliteValido(archivo, detalle) : pgValido(archivo, base, detalle, mensaje);
}

bool RespaldarBase(db::Db& conexion, const QString& base, const QString& archivo, QString* detalle)
{
    if (!db::Db::isValidDatabaseName(base) || !conexion.databaseExists(base)) {
        anota(detalle, QStringLiteral("no such database"));
        return false;
    }
    const QString temporal = archivo + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(8)
        + QStringLiteral(".tmp");
    bool ok = false;
    if (conexion.engine() == db::Engine::SQLite) {
        // VACUUM INTO gives a consistent copy even while others write.
        const QString conn = QStringLiteral("nuv-backup-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            c.setDatabaseName(archivoSqlite(conexion.settings(), base));
            c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
            if (c.open()) {
                QSqlQuery q(c);
                q.prepare(QStringLiteral("VACUUM INTO ?"));
                q.addBindValue(temporal);
                ok = q.exec();
                if (!ok)
                    anota(detalle, q.lastError().text());
                q.finish();
                c.close();
            } else {
                anota(detalle, c.lastError().text());
            }
        }
        QSqlDatabase::removeDatabase(conn);
    } else {
        ok = herramientaPg(conexion.settings(), QStringLiteral("pg_dump"),
                           {QStringLiteral("-Fc"), QStringLiteral("-n"), esquemaDe(base), QStringLiteral("-f"), temporal},
                           nullptr, detalle);
    }
    if (ok) {
        QFile::setPermissions(temporal, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok = ::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(archivo).constData()) == 0;
        if (!ok)
            anota(detalle, QStringLiteral("rename failed"));
    }
    if (!ok)
        QFile::remove(temporal);
    return ok;
}

ResultadoRestauracion RestaurarBase(std::unique_ptr<db::Db>& conexion, const QString& archivo, const QString& base,
                                    const QString& reabrirEn)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    if (!conexion) {
        r.detalle = QStringLiteral("no connection");
        return r;
    }
    if (!db::Db::isValidDatabaseName(base) || !conexion->databaseExists(base)) {
        r.estado = E::SinBase;
        return r;
    }
    // On PostgreSQL the file checked and restored is a private copy.
    std::unique_ptr<QTemporaryFile> copia;
    if (conexion->engine() == db::Engine::PostgreSQL && QFileInfo(archivo).isFile()) {
        copia = copiaPrivada(archivo, &r.detalle);
        if (!copia) {
            r.estado = E::Invalido;
            return r;
        }
    }
    const QString leido = copia ? copia->fileName() : archivo;
    if (!EsRespaldoValido(conexion->engine(), leido, base, &r.detalle, &r.mensaje)) {
        r.estado = E::Invalido;
        return r;
    }
    const db::ConnectionSettings settings = conexion->settings();
    const QString central = conexion->centralDatabase();
    r = conexion->engine() == db::Engine::SQLite ? restauraSqlite(conexion, archivo, base)
                                                 : restauraPg(*conexion, leido, base);
    if (!conexion) {
        QString e;
        conexion = db::Db::open(settings, &e);
        if (!conexion) {
            r.estado = E::Error;
            r.detalle = e;
            return r;
        }
    }
    conexion->setCentralDatabase(central);
    if (!reabrirEn.isEmpty())
        conexion->use(reabrirEn);
    return r;
}

ResultadoRestauracion RestaurarBaseCentral(std::unique_ptr<db::Db>& conexion, const QString& archivo,
                                           const QString& central, const QString& reabrirEn)
{
    using E = ResultadoRestauracion::Estado;
    const ResultadoRestauracion r = RestaurarBase(conexion, archivo, central, reabrirEn);
    if (conexion && (r.estado == E::Hecho || r.estado == E::Error)) {
        conexion->setCentralDatabase(central);
        if (!reabrirEn.isEmpty())
            conexion->use(reabrirEn); // attaches the central database under its name
    }
    return r;
}

} // namespace nuv::shell
