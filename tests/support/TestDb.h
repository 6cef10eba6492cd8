#pragma once
// A throwaway database connection for tests on the engine chosen by the test
// runner (NUV_TEST_ENGINE=sqlite|postgres). SQLite lives in a temporary folder;
// PostgreSQL gets a fresh physical database on the server given by
// NUV_TEST_PG_HOST / NUV_TEST_PG_PORT / NUV_TEST_PG_USER, dropped afterwards.

#include "platform/db/Db.h"

#include <QTemporaryDir>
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

} // namespace nuv::test

// Declares `std::unique_ptr<nuv::test::TestDatabase> var` or skips the test.
#define NUV_TEST_DATABASE(var)                                              \
    QString var##_skip;                                                     \
    auto var = nuv::test::TestDatabase::create(&var##_skip);                \
    if (!var)                                                               \
    GTEST_SKIP() << var##_skip.toStdString()
