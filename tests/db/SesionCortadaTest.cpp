// A PostgreSQL session the server ends (pg_terminate_backend, as an
// administrator, a restart or a cut would) under a connection: between two
// statements the next one runs on a session opened again; inside a
// transaction the transaction is told as not saved with the server's
// reason, nothing of it stays, and the connection goes on after it.

#include "support/TestDb.h"

#include <QThread>

using nuv::db::Db;

namespace {

// Ends the session of `db` from another connection and waits until it is gone.
void termina(Db& otra, qint64 pid)
{
    ASSERT_TRUE(otra.scalar("SELECT pg_terminate_backend(?)", {pid}).toBool()) << otra.lastError().toStdString();
    for (int i = 0; i < 200 && otra.scalar("SELECT 1 FROM pg_stat_activity WHERE pid = ?", {pid}).isValid(); ++i)
        QThread::msleep(10);
}

} // namespace

TEST(SesionCortada, TheNextStatementRunsOnANewSessionAndACutTransactionSaysWhy)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "an embedded database has no session to end";
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE DOCS (FOLIO int NOT NULL, TEXTO varchar(20) NULL)"));
    std::unique_ptr<Db> otra = t->openAnother();
    ASSERT_TRUE(otra);
    // A session the server keeps is kept, and what it holds with it.
    {
        const quint64 sesion = db.session();
        const qint64 pid = db.scalar("SELECT pg_backend_pid()").toLongLong();
        ASSERT_TRUE(db.scalar("SELECT pg_advisory_lock(7)").isValid());
        nuv::db::Transaction tx(db);
        EXPECT_TRUE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {0}) && tx.commit());
        EXPECT_TRUE(db.tableExists("DOCS"));
        EXPECT_EQ(db.scalar("SELECT pg_backend_pid()").toLongLong(), pid);
        EXPECT_EQ(db.session(), sesion);
        EXPECT_TRUE(db.scalar("SELECT pg_advisory_unlock(7)").toBool());
        ASSERT_TRUE(db.exec("DELETE FROM DOCS"));
    }

    // Between statements, whichever comes next: a write, a read, a
    // transaction, a probe of the schema. Each keeps the current database.
    const struct {
        const char* que;
        std::function<bool()> corre;
    } siguientes[] = {
        {"exec", [&] { return db.exec("INSERT INTO DOCS (FOLIO, TEXTO) VALUES (?, ?)", {1, "uno"}); }},
        {"query", [&] { return db.scalar("SELECT TEXTO FROM DOCS WHERE FOLIO = ?", {1}).toString() == "uno"; }},
        {"begin", [&] {
             nuv::db::Transaction tx(db);
             return tx.ok() && db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {2}) && tx.commit();
         }},
        {"probe", [&] { return db.tableExists("DOCS") && db.columnInfo("DOCS", "TEXTO").has_value(); }},
    };
    for (const auto& s : siguientes) {
        const quint64 sesion = db.session();
        const qint64 pid = db.scalar("SELECT pg_backend_pid()").toLongLong();
        termina(*otra, pid);
        EXPECT_TRUE(s.corre()) << s.que << ": " << db.lastError().toStdString();
        EXPECT_NE(db.scalar("SELECT pg_backend_pid()").toLongLong(), pid) << s.que;
        EXPECT_GT(db.session(), sesion) << s.que;
        EXPECT_EQ(db.currentDatabase(), "EMP");
        EXPECT_EQ(db.scalar("SELECT current_schema()").toString(), "emp") << s.que;
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM DOCS").toInt(), 2);

    // Inside a transaction: every statement after the cut fails with the
    // server's reason, the commit tells the transaction was undone, and
    // nothing of it is kept (the statement is never run again).
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {3}));
    termina(*otra, db.scalar("SELECT pg_backend_pid()").toLongLong());
    EXPECT_FALSE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {4}));
    const QString razon = db.lastError();
    EXPECT_TRUE(razon.contains("terminating connection due to administrator command") || razon.contains("closed the connection"))
        << razon.toStdString();
    EXPECT_FALSE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {5}));
    EXPECT_FALSE(db.lastError().trimmed().isEmpty());
    EXPECT_FALSE(db.commit());
    EXPECT_TRUE(db.lastError().startsWith(nuv::db::kMsgTransaccionDeshecha + " ")) << db.lastError().toStdString();
    EXPECT_TRUE(db.lastError().contains(razon)) << db.lastError().toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM DOCS WHERE FOLIO >= 3").toInt(), 0) << db.lastError().toStdString();
    EXPECT_TRUE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {6}));

    // The database unreachable a while: the failure says why, and the
    // connection is back once it can be had.
    nuv::db::ConnectionSettings mantenimiento = t->settings();
    mantenimiento.physicalDatabase = "postgres";
    std::unique_ptr<Db> admin = Db::open(mantenimiento);
    ASSERT_TRUE(admin);
    const qint64 pid = db.scalar("SELECT pg_backend_pid()").toLongLong();
    ASSERT_TRUE(admin->exec("ALTER DATABASE " + t->settings().physicalDatabase + " ALLOW_CONNECTIONS false"))
        << admin->lastError().toStdString();
    termina(*admin, pid);
    EXPECT_FALSE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {7}));
    EXPECT_TRUE(db.lastError().startsWith(nuv::db::kMsgConexionPerdida)) << db.lastError().toStdString();
    EXPECT_GT(db.lastError().size(), nuv::db::kMsgConexionPerdida.size() + 5) << db.lastError().toStdString();
    ASSERT_TRUE(admin->exec("ALTER DATABASE " + t->settings().physicalDatabase + " ALLOW_CONNECTIONS true"));
    EXPECT_TRUE(db.exec("INSERT INTO DOCS (FOLIO) VALUES (?)", {8})) << db.lastError().toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM DOCS WHERE FOLIO IN (6, 8)").toInt(), 2);
}
