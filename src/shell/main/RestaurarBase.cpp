#include "shell/main/RestaurarBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

// The dump's table of contents must name exactly the schema of `base`.
bool pgValido(const QString& archivo, const QString& base, QString* detalle)
{
    if (!QFileInfo(archivo).isFile()) {
        anota(detalle, QStringLiteral("no such file"));
        return false;
    }
    QByteArray toc;
    QProcess p;
    p.start(QStringLiteral("pg_restore"), {QStringLiteral("-l"), archivo});
    if (!p.waitForStarted() || !p.waitForFinished(kEsperaHerramientaMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        anota(detalle, QStringLiteral("not a PostgreSQL dump"));
        return false;
    }
    toc = p.readAllStandardOutput();
    static const QRegularExpression schemaLine(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+SCHEMA\s+-\s+(\S+)\s)"),
                                               QRegularExpression::MultilineOption);
    QStringList schemas;
    for (auto it = schemaLine.globalMatch(QString::fromUtf8(toc)); it.hasNext();)
        schemas << it.next().captured(1);
    if (schemas != QStringList{esquemaDe(base)}) {
        anota(detalle, QStringLiteral("the dump holds schemas: ") + schemas.join(QLatin1Char(',')));
        return false;
    }
    return true;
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
    if (!ejecuta(conexion, QStringLiteral("SET search_path TO public"), &r.detalle)
        || !ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(anterior), &r.detalle)
        || !ejecuta(conexion, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(esquema, anterior), &r.detalle))
        return r;
    const QStringList args = {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                              QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), archivo};
    if (!herramientaPg(conexion.settings(), QStringLiteral("pg_restore"), args, nullptr, &r.detalle)) {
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

bool EsRespaldoValido(db::Engine engine, const QString& archivo, const QString& base, QString* detalle)
{
    if (!db::Db::isValidDatabaseName(base)) {
        anota(detalle, QStringLiteral("invalid database name"));
        return false;
    }
    return engine == db::Engine::SQLite ? sqliteValido(archivo, detalle) : pgValido(archivo, base, detalle);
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
    if (!EsRespaldoValido(conexion->engine(), archivo, base, &r.detalle)) {
        r.estado = E::Invalido;
        return r;
    }
    const db::ConnectionSettings settings = conexion->settings();
    const QString central = conexion->centralDatabase();
    r = conexion->engine() == db::Engine::SQLite ? restauraSqlite(conexion, archivo, base)
                                                 : restauraPg(*conexion, archivo, base);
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
