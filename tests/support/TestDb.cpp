#include "support/TestDb.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace nuv::test {

QString testEngineName()
{
    const QString e = qEnvironmentVariable("NUV_TEST_ENGINE", QStringLiteral("sqlite")).toLower();
    return e == QLatin1String("postgres") ? e : QStringLiteral("sqlite");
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
        t->m_settings.engine = db::Engine::PostgreSQL;
        t->m_settings.host = host;
        t->m_settings.port = qEnvironmentVariable("NUV_TEST_PG_PORT", QStringLiteral("5432")).toInt();
        t->m_settings.user = qEnvironmentVariable("NUV_TEST_PG_USER", QStringLiteral("postgres"));
        t->m_settings.password = qEnvironmentVariable("NUV_TEST_PG_PASSWORD");
        t->m_settings.physicalDatabase = QStringLiteral("nuvtest_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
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
    const QString conn = QStringLiteral("nuvtest-drop-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        admin.setHostName(m_settings.host);
        admin.setPort(m_settings.port);
        admin.setUserName(m_settings.user);
        admin.setPassword(m_settings.password);
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery q(admin);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_settings.physicalDatabase + QStringLiteral(" WITH (FORCE)"));
        }
    }
    QSqlDatabase::removeDatabase(conn);
}

} // namespace nuv::test
