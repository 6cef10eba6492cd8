// PostgreSQL's driver asks the server to free each prepared statement it
// drops, and warns when the server cannot: a statement of a session that is
// gone or was opened again, or one dropped inside a failed transaction. The
// connection drops its statements where the server can free them, so
// nothing is warned, and none stays allocated past a failed transaction.

#include "support/TestDb.h"

#include <QThread>

#include <mutex>

using nuv::db::Db;

namespace {

// The warnings of the process while it lives.
class AvisosCapturados {
public:
    AvisosCapturados() { s_anterior = qInstallMessageHandler(&AvisosCapturados::guarda); }
    ~AvisosCapturados() { qInstallMessageHandler(s_anterior); }
    QStringList deLiberacion() const
    {
        std::lock_guard<std::mutex> l(s_mutex);
        return s_avisos.filter(QStringLiteral("Unable to free statement"));
    }

private:
    static void guarda(QtMsgType tipo, const QMessageLogContext &c, const QString &texto)
    {
        {
            std::lock_guard<std::mutex> l(s_mutex);
            s_avisos << texto;
        }
        if (s_anterior && tipo != QtWarningMsg)
            s_anterior(tipo, c, texto);
    }
    static inline QtMessageHandler s_anterior = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_avisos;
};

int preparadasDe(Db &db, const char *tabla)
{
    // Run without parameters, so not prepared itself.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE '%%1 %'")
                         .arg(QLatin1String(tabla)))
        .toInt();
}

} // namespace

TEST(SentenciasLiberadas, NothingIsWarnedWhenStatementsGoWithTheirSessionOrAFailedTransaction)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "the embedded engine's statements are freed by the program itself";
    AvisosCapturados avisos;
    {
        std::unique_ptr<Db> db = t->openAnother();
        ASSERT_TRUE(db && db->createDatabase("EMP") && db->use("EMP"));
        ASSERT_TRUE(db->execDdl("CREATE TABLE DOCS (FOLIO int NOT NULL PRIMARY KEY, TEXTO varchar(20) NULL)"));
        ASSERT_TRUE(db->exec("INSERT INTO DOCS (FOLIO, TEXTO) VALUES (?, ?)", {1, "uno"}));

        // A kept statement and a bulk load that fail inside a transaction:
        // freed once it is undone.
        {
            nuv::db::Transaction tx(*db);
            EXPECT_FALSE(db->exec("INSERT INTO DOCS (FOLIO, TEXTO) VALUES (?, ?)", {1, "otra vez"}));
            const std::vector<QVariant> filas = {2, QString("dos"), 2, QString("dos")};
            EXPECT_FALSE(db->execRows("INSERT INTO DOCS (FOLIO, TEXTO) VALUES (?, ?)", filas.data(), 2, 2));
        }
        EXPECT_EQ(preparadasDe(*db, "DOCS"), 0);
        EXPECT_EQ(db->scalar("SELECT TEXTO FROM DOCS WHERE FOLIO = ?", {1}).toString(), "uno");

        // The session ended by the server: the next statement runs on a new one.
        std::unique_ptr<Db> otra = t->openAnother();
        ASSERT_TRUE(otra);
        const qint64 pid = db->scalar("SELECT pg_backend_pid()").toLongLong();
        ASSERT_TRUE(otra->scalar("SELECT pg_terminate_backend(?)", {pid}).toBool());
        for (int i = 0; i < 200 && otra->scalar("SELECT 1 FROM pg_stat_activity WHERE pid = ?", {pid}).isValid(); ++i)
            QThread::msleep(10);
        EXPECT_EQ(db->scalar("SELECT TEXTO FROM DOCS WHERE FOLIO = ?", {1}).toString(), "uno") << db->lastError().toStdString();

        // The connection closed and opened again under the program's back,
        // then another database made current.
        ASSERT_TRUE(db->exec("UPDATE DOCS SET TEXTO = ? WHERE FOLIO = ?", {"uno", 1}));
        db->handle().close();
        ASSERT_TRUE(db->handle().open());
        ASSERT_TRUE(db->createDatabase("OTRA") && db->use("OTRA") && db->use("EMP"));
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM DOCS WHERE FOLIO = ?", {1}).toInt(), 1);
        // Closed with its statements kept.
    }
    const QStringList dichos = avisos.deLiberacion();
    EXPECT_TRUE(dichos.isEmpty()) << dichos.join(QLatin1Char('\n')).toStdString();
}
