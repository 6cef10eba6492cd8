#pragma once
// A throwaway database connection for tests on the engine chosen by the test
// runner (NUV_TEST_ENGINE=sqlite|postgres). SQLite lives in a temporary folder;
// PostgreSQL gets a fresh physical database on the server given by
// NUV_TEST_PG_HOST / NUV_TEST_PG_PORT / NUV_TEST_PG_USER, dropped afterwards.

#include "platform/db/Db.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace nuv::test {

class TestDatabase {
public:
    // Returns nullptr (and a reason) when the engine is not available here.
    static std::unique_ptr<TestDatabase> create(QString* skipReason);
    // The same on a given engine, whatever the runner chose.
    static std::unique_ptr<TestDatabase> createFor(db::Engine engine, QString* skipReason);
    ~TestDatabase();

    db::Db& db() { return *m_db; }
    const db::ConnectionSettings& settings() const { return m_settings; }
    // A second, independent connection to the same databases.
    std::unique_ptr<db::Db> openAnother();
    bool isPostgres() const { return m_settings.engine == db::Engine::PostgreSQL; }

private:
    TestDatabase() = default;
    QTemporaryDir m_dir;
    db::ConnectionSettings m_settings;
    std::unique_ptr<db::Db> m_db;
};

// Engine name for messages: "sqlite" or "postgres".
QString testEngineName();

// The test server's connection (NUV_TEST_PG_HOST, _PORT, _USER, _PASSWORD)
// to one physical database: how a test's child process reaches its parent's.
db::ConnectionSettings postgresTestSettings(const QString& physicalDatabase);

// What a test's databases hold at one moment, kept so later tests of the
// process start from a copy instead of making it all again. SQLite: the
// files of the data folder; PostgreSQL: a template database, dropped by
// dropKeptDatabases() when the tests end.
class KeptDatabases {
public:
    // Keeps what `db` holds now and makes `current` current again.
    static std::unique_ptr<KeptDatabases> keep(db::Db& db, const db::ConnectionSettings& settings,
                                               const QString& current, QString* error);
    // Replaces what `db` holds with a copy of the kept databases and makes
    // `current` current.
    bool copyTo(db::Db& db, const db::ConnectionSettings& settings, const QString& current, QString* error) const;
    KeptDatabases(const KeptDatabases&) = delete;
    KeptDatabases& operator=(const KeptDatabases&) = delete;

private:
    KeptDatabases() = default;
    db::Engine m_engine = db::Engine::SQLite;
    QTemporaryDir m_dir;   // SQLite: copies of the database files
    QString m_template;    // PostgreSQL
};

// Nothing made in the test database yet: no database file (SQLite), no
// schema (PostgreSQL).
bool isEmptyTestDatabase(db::Db& db);

// A fixture made once per process and copied: `make` runs on the first empty
// test database it is asked for and what it made is kept; each later empty
// database gets a copy of that instead, with the same database current. A
// database that already holds anything gets `make`, as does every call once
// `make` cleared *keep (what it made is not all in the databases).
class MadeOnce {
public:
    bool apply(db::Db& db, const std::function<bool(bool* keep)>& make, QString* error);

private:
    std::unique_ptr<KeptDatabases> m_kept[2]; // by engine
    QString m_current[2];
    bool m_never = false;
};

// Drops the template databases the process kept (called after the tests).
void dropKeptDatabases();

// Copies the files and folders inside `from` into `to` (made if missing),
// less SQLite's shared-memory index files.
bool copyFolder(const QString& from, const QString& to);

} // namespace nuv::test

// Declares `std::unique_ptr<nuv::test::TestDatabase> var` or skips the test.
#define NUV_TEST_DATABASE(var)                                              \
    QString var##_skip;                                                     \
    auto var = nuv::test::TestDatabase::create(&var##_skip);                \
    if (!var)                                                               \
    GTEST_SKIP() << var##_skip.toStdString()
