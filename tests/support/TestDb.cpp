#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

namespace nuv::test {

namespace {

// A connection named `conn` to the server's maintenance database, open
// unless the server refused it.
QSqlDatabase openMaintenance(const db::ConnectionSettings& s, const QString& conn)
{
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
    admin.setHostName(s.host);
    admin.setPort(s.port);
    admin.setUserName(s.user);
    admin.setPassword(s.password);
    admin.setDatabaseName(QStringLiteral("postgres"));
    admin.open();
    return admin;
}

// Runs statements on the server's maintenance database; the first that fails
// stops them, with the server's error.
bool onServer(const db::ConnectionSettings& s, const QStringList& statements, QString* error = nullptr)
{
    const QString conn = QStringLiteral("nuvtest-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase admin = openMaintenance(s, conn);
        ok = admin.isOpen();
        if (!ok && error)
            *error = admin.lastError().text();
        for (const QString& sql : statements) {
            if (!ok)
                break;
            QSqlQuery q(admin);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// From PostgreSQL 15 on the server copies a template through its write-ahead
// log unless told to copy its files, which takes a third less of its time
// for a company's database.
QString copyStrategy(const db::ConnectionSettings& s)
{
    static const QString clause = [&] {
        const QString conn = QStringLiteral("nuvtest-version-") + QUuid::createUuid().toString(QUuid::Id128);
        int version = 0;
        {
            QSqlDatabase admin = openMaintenance(s, conn);
            if (admin.isOpen()) {
                QSqlQuery q(admin);
                if (q.exec(QStringLiteral("SELECT current_setting('server_version_num')::int")) && q.next())
                    version = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(conn);
        return version >= 150000 ? QStringLiteral(" STRATEGY FILE_COPY") : QString();
    }();
    return clause;
}

// The server copies a template only while no session is connected to it:
// the connection closes for `work` and opens again on the same database.
bool withConnectionClosed(db::Db& db, const QString& current, QString* error, const std::function<bool()>& work)
{
    db.handle().close();
    const bool done = work();
    if (!db.handle().open()) {
        *error = db.handle().lastError().text();
        return false;
    }
    if (db.engine() == db::Engine::PostgreSQL) {
        db.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        db.exec(QStringLiteral("SET datestyle TO ISO, YMD"));
    }
    if (!db.use(current)) {
        *error = db.lastError();
        return false;
    }
    return done;
}

struct KeptTemplates {
    db::ConnectionSettings server;
    QStringList names;
};

KeptTemplates& keptTemplates()
{
    static KeptTemplates t;
    return t;
}

} // namespace

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& f : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // SQLite rebuilds its shared-memory index from the log.
        if (f.fileName().endsWith(QLatin1String("-shm")))
            continue;
        const QString target = QDir(to).filePath(f.fileName());
        if (f.isDir()) {
            if (!copyFolder(f.filePath(), target))
                return false;
            continue;
        }
        if (QFile::exists(target) && !QFile::remove(target))
            return false;
        if (!QFile::copy(f.filePath(), target))
            return false;
    }
    return true;
}

std::unique_ptr<KeptDatabases> KeptDatabases::keep(db::Db& db, const db::ConnectionSettings& settings,
                                                   const QString& current, QString* error)
{
    std::unique_ptr<KeptDatabases> k(new KeptDatabases());
    k->m_engine = settings.engine;
    bool ok = false;
    if (settings.engine == db::Engine::PostgreSQL) {
        k->m_template = QStringLiteral("nuvtpl_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        ok = withConnectionClosed(db, current, error, [&] {
            return onServer(settings, {QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(k->m_template, settings.physicalDatabase) + copyStrategy(settings)}, error);
        });
        if (ok) {
            keptTemplates().server = settings;
            keptTemplates().names << k->m_template;
        }
    } else {
        // Closing the last connection folds the write-ahead log into the files.
        ok = withConnectionClosed(db, current, error, [&] {
            const bool copied = copyFolder(settings.dataFolder, k->m_dir.path());
            if (!copied)
                *error = QStringLiteral("cannot copy ") + settings.dataFolder;
            return copied;
        });
    }
    return ok ? std::move(k) : nullptr;
}

bool KeptDatabases::copyTo(db::Db& db, const db::ConnectionSettings& settings, const QString& current, QString* error) const
{
    if (settings.engine != m_engine) {
        *error = QStringLiteral("kept databases of another engine");
        return false;
    }
    return withConnectionClosed(db, current, error, [&] {
        if (m_engine == db::Engine::PostgreSQL)
            return onServer(settings,
                            {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(settings.physicalDatabase),
                             QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(settings.physicalDatabase, m_template) + copyStrategy(settings)},
                            error);
        const bool copied = copyFolder(m_dir.path(), settings.dataFolder);
        if (!copied)
            *error = QStringLiteral("cannot copy into ") + settings.dataFolder;
        return copied;
    });
}

bool isEmptyTestDatabase(db::Db& db)
{
    if (db.engine() == db::Engine::SQLite)
        return QDir(db.settings().dataFolder).isEmpty(QDir::Files | QDir::NoDotAndDotDot);
    const QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                                                "AND nspname NOT IN ('public', 'information_schema')"));
    return n.isValid() && n.toLongLong() == 0;
}

bool MadeOnce::apply(db::Db& db, const std::function<bool(bool* keep)>& make, QString* error)
{
    const int motor = db.engine() == db::Engine::PostgreSQL ? 1 : 0;
    const bool empty = isEmptyTestDatabase(db);
    if (empty && m_kept[motor]) {
        if (m_kept[motor]->copyTo(db, db.settings(), m_current[motor], error))
            return true;
        *error = QStringLiteral("copy of a kept fixture: ") + *error;
        return false;
    }
    bool keep = true;
    if (!make(&keep))
        return false;
    m_never = m_never || !keep;
    if (!empty || m_never)
        return true;
    const QString current = db.currentDatabase();
    QString e;
    m_kept[motor] = KeptDatabases::keep(db, db.settings(), current, &e);
    if (m_kept[motor]) {
        m_current[motor] = current;
        return true;
    }
    // Not kept: the next test makes its own, unless this one lost its database.
    if (db.currentDatabase().compare(current, Qt::CaseInsensitive) == 0)
        return true;
    *error = QStringLiteral("fixture kept: ") + e;
    return false;
}

void dropKeptDatabases()
{
    KeptTemplates& t = keptTemplates();
    for (const QString& name : std::as_const(t.names))
        onServer(t.server, {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)});
    t.names.clear();
}

QString testEngineName()
{
    const QString e = qEnvironmentVariable("NUV_TEST_ENGINE", QStringLiteral("sqlite")).toLower();
    return e == QLatin1String("postgres") ? e : QStringLiteral("sqlite");
}

db::ConnectionSettings postgresTestSettings(const QString& physicalDatabase)
{
    db::ConnectionSettings c;
    c.engine = db::Engine::PostgreSQL;
    c.host = qEnvironmentVariable("NUV_TEST_PG_HOST");
    c.port = qEnvironmentVariable("NUV_TEST_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("NUV_TEST_PG_USER", QStringLiteral("postgres"));
    c.password = qEnvironmentVariable("NUV_TEST_PG_PASSWORD");
    c.physicalDatabase = physicalDatabase;
    return c;
}

std::unique_ptr<TestDatabase> TestDatabase::create(QString* skipReason)
{
    return createFor(testEngineName() == QLatin1String("postgres") ? db::Engine::PostgreSQL : db::Engine::SQLite,
                     skipReason);
}

std::unique_ptr<TestDatabase> TestDatabase::createFor(db::Engine engine, QString* skipReason)
{
    std::unique_ptr<TestDatabase> t(new TestDatabase());
    if (engine == db::Engine::PostgreSQL) {
        const QString host = qEnvironmentVariable("NUV_TEST_PG_HOST");
        if (host.isEmpty()) {
            *skipReason = QStringLiteral("PostgreSQL tests skipped: NUV_TEST_PG_HOST is not set (scripts/test.sh starts a server)");
            return nullptr;
        }
        t->m_settings = postgresTestSettings(QStringLiteral("nuvtest_") + QUuid::createUuid().toString(QUuid::Id128).left(16));
    } else {
        t->m_settings.engine = db::Engine::SQLite;
        t->m_settings.dataFolder = t->m_dir.path();
    }
    QString error;
    t->m_db = db::Db::open(t->m_settings, &error);
    if (!t->m_db) {
        *skipReason = QStringLiteral("cannot open the test database: ") + error;
        if (t->m_settings.engine == db::Engine::PostgreSQL)
            ADD_FAILURE() << skipReason->toStdString();
        return nullptr;
    }
    return t;
}

std::unique_ptr<db::Db> TestDatabase::openAnother()
{
    return db::Db::open(m_settings);
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    if (m_settings.engine != db::Engine::PostgreSQL)
        return;
    onServer(m_settings, {QStringLiteral("DROP DATABASE IF EXISTS ") + m_settings.physicalDatabase + QStringLiteral(" WITH (FORCE)")});
}

} // namespace nuv::test
