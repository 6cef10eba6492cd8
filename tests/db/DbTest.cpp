/*
 * Checks the database layer against a real engine, SQLite or PostgreSQL, whichever the test
 * database offers. Most tests open that database, create and select a company database, build
 * small tables through the layer and compare what is read back with known values. Together they
 * cover translated DDL, transactions, locks between connections, statements and schema answers
 * that may be kept between runs, value binding, batches and bulk loads. Where the engines differ,
 * a test branches on the engine or skips.
 */
#include "support/TestDb.h"

#include <QSet>
#include <chrono>
#include <limits>
#include <sqlite3.h>
#include <thread>

using nuv::db::Db;
using nuv::db::Engine;
using nuv::db::Transaction;

namespace {

// Creates the central database and one company database, and leaves the central one current, with
// one row in EMPRESAS that points to the company. The chain stops at the first failure, so
// lastError tells of that step.
bool makeCentralAndCompany(Db& db)
{
    return db.createDatabase("QUARVELOR") && db.createDatabase("QUARVELOR1") && db.use("QUARVELOR")
        && db.execDdl("CREATE TABLE [dbo].[EMPRESAS] ([ID] [int] IDENTITY(1,1) NOT NULL, [NOMBRE] [varchar](100) NULL, "
                      "[DBASE] [varchar](50) NULL) ON [PRIMARY]")
        && db.exec("INSERT INTO EMPRESAS (NOMBRE, DBASE) VALUES (?, ?)", {"Mi Empresa", "QUARVELOR1"});
}

} // namespace

// The central table is read first from its own database and then from the company's, through the
// name that centralTable builds.
TEST(Db, CentralTablesAreReachedFromEveryCompanyDatabase)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(makeCentralAndCompany(db)) << db.lastError().toStdString();
    EXPECT_EQ(db.scalar("SELECT DBASE FROM " + db.centralTable("EMPRESAS")).toString(), "QUARVELOR1");

    ASSERT_TRUE(db.use("QUARVELOR1")) << db.lastError().toStdString();
    EXPECT_EQ(db.currentDatabase(), "QUARVELOR1");
    // A bare name is looked up in the current database only; the central table needs its prefix.
    EXPECT_FALSE(db.tableExists("EMPRESAS"));
    EXPECT_TRUE(db.tableExists("quarvelor.EMPRESAS"));
    EXPECT_TRUE(db.tableExists("quarvelor.empresas")) << "names match without regard to case";
    ASSERT_TRUE(db.execDdl("CREATE TABLE PROPIA (K int)") && db.execDdl("CREATE VIEW VISTA AS SELECT K FROM PROPIA"));
    EXPECT_TRUE(db.tableExists("Vista"));
    // The prefix limits the search as well: a view of the company database is not found in the
    // central one.
    EXPECT_FALSE(db.tableExists("quarvelor.VISTA"));
    EXPECT_EQ(db.scalar("SELECT NOMBRE FROM " + db.centralTable("EMPRESAS") + " WHERE DBASE = ?", {"QUARVELOR1"}).toString(),
              "Mi Empresa");
}

// A refused use must leave an error text, and createDatabase must refuse each name that
// isValidDatabaseName rejects.
TEST(Db, UnknownOrInvalidDatabasesAreRefused)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    EXPECT_FALSE(db.use("NOEXISTE"));
    EXPECT_FALSE(db.lastError().isEmpty());
    // One name for each way to be wrong: empty, a statement separator, a path, a digit in front, a
    // space inside.
    for (const char* bad : {"", "a;DROP", "../etc", "1ABC", "x y"}) {
        EXPECT_FALSE(Db::isValidDatabaseName(bad)) << bad;
        EXPECT_FALSE(db.createDatabase(bad)) << bad;
    }
}

// The table is written in SQL Server's dialect, with brackets, IDENTITY, money, bit and getdate(),
// and has to work on the engine in use.
TEST(Db, TranslatedDdlCreatesTablesThatKeepTypesAndDefaults)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE [dbo].[DOCS]([ID] [int] IDENTITY(1,1) NOT NULL, [SERIE] [varchar](25) NOT NULL, "
                           "[FOLIO] [int] NOT NULL, [TOTAL] [numeric](18, 6) NULL, [PAGADO] [money] NULL, [ACTIVO] [bit] NULL "
                           "CONSTRAINT [DF_DOCS_ACTIVO] DEFAULT ((1)), [NOTAS] [nvarchar](max) NULL, [FECHA] [datetime] NULL "
                           "DEFAULT (getdate()), [IMG] [image] NULL, "
                           "CONSTRAINT [PK_DOCS] PRIMARY KEY CLUSTERED ([ID] ASC)) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]"))
        << db.lastError().toStdString();

    // The length is given because the first byte is zero, and a plain C string would end there.
    // The byte 0xff is not valid UTF-8, so the value survives only if it is handled as binary.
    const QByteArray blob("\x00\x01\xffQR", 5);
    // ID, ACTIVO and FECHA are left out so that the identity and the two defaults fill them. TOTAL
    // goes in as text, which keeps its six decimals out of a double.
    ASSERT_TRUE(db.exec("INSERT INTO DOCS (SERIE, FOLIO, TOTAL, PAGADO, NOTAS, IMG) VALUES (?, ?, ?, ?, ?, ?)",
                        {"A", 7, "12345.678901", "0.1", QString::fromUtf8("Señal ü"), blob}))
        << db.lastError().toStdString();
    auto q = db.query("SELECT ID, TOTAL, PAGADO, ACTIVO, NOTAS, FECHA, IMG FROM DOCS");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("id"), 1);
    EXPECT_EQ(q.text("TOTAL").toDouble(), 12345.678901);
    // The text form is checked too, as a comparison of doubles alone could hide a lost digit;
    // digits after the sixth decimal are allowed.
    EXPECT_TRUE(q.text("TOTAL").startsWith("12345.678901"));
    EXPECT_EQ(q.text("PAGADO").toDouble(), 0.1);
    EXPECT_EQ(q.integer("ACTIVO"), 1);
    EXPECT_EQ(q.text("NOTAS"), QString::fromUtf8("Señal ü"));
    EXPECT_TRUE(q.dateTime("FECHA").isValid());
    // Two minutes leave room for a slow run, while a default in UTC would be off by the whole zone
    // offset wherever local time is not UTC.
    EXPECT_LT(qAbs(q.dateTime("FECHA").secsTo(QDateTime::currentDateTime())), 120) << "defaults to local time";
    EXPECT_EQ(q.value("IMG").toByteArray(), blob);

    // The column was declared in upper case and is asked for in lower case.
    auto serie = db.columnInfo("docs", "serie");
    ASSERT_TRUE(serie.has_value());
    EXPECT_EQ(serie->declaredType, "VARCHAR");
    EXPECT_EQ(serie->length, 25);
    EXPECT_FALSE(serie->nullable);
    auto total = db.columnInfo("DOCS", "TOTAL");
    ASSERT_TRUE(total.has_value());
    EXPECT_EQ(total->precision, 18);
    EXPECT_EQ(total->scale, 6);
    EXPECT_FALSE(db.columnInfo("DOCS", "NOPE").has_value());
}

// The table starts with an identity key, an index and one row, and all three must outlive both an
// added and a widened column.
TEST(Db, ColumnsAreAddedAndWidenedKeepingRows)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE CLAFIEL (ID int IDENTITY(1,1) PRIMARY KEY, SERIE varchar(10) NOT NULL, RUTA varchar(50))"));
    ASSERT_TRUE(db.execDdl("CREATE INDEX IX_CLAFIEL_SERIE ON CLAFIEL (SERIE)"));
    ASSERT_TRUE(db.exec("INSERT INTO CLAFIEL (SERIE, RUTA) VALUES (?, ?)", {"AB", "/x"}));

    // One call adds two columns, and the existing row takes the default of the second, which is
    // read back below as 0.
    ASSERT_TRUE(db.addColumn("CLAFIEL", "NOCERTIFICADO varchar(20) NULL, ACTIVA bit DEFAULT 0")) << db.lastError().toStdString();
    ASSERT_TRUE(db.alterColumn("CLAFIEL", "SERIE varchar(25) NOT NULL")) << db.lastError().toStdString();
    EXPECT_EQ(db.columnInfo("CLAFIEL", "SERIE")->length, 25);
    EXPECT_EQ(db.scalar("SELECT SERIE FROM CLAFIEL WHERE ID = 1").toString(), "AB");
    EXPECT_EQ(db.scalar("SELECT ACTIVA FROM CLAFIEL").toInt(), 0);
    EXPECT_TRUE(db.indexExists("CLAFIEL", "IX_CLAFIEL_SERIE"));
    // Identity keeps counting after the rebuild.
    ASSERT_TRUE(db.exec("INSERT INTO CLAFIEL (SERIE) VALUES (?)", {"C"}));
    // The first row had ID 1, so the next must get 2; a counter that was lost would collide with
    // it or start elsewhere.
    EXPECT_EQ(db.scalar("SELECT MAX(ID) FROM CLAFIEL").toInt(), 2);
}

// A bound value reaches the engine apart from the statement, whatever characters it holds.
TEST(Db, ValuesNeverBecomeSql)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE CLIENTES (NOMBRE varchar(100))"));
    // Pasted into the statement, the quote would end the literal, the DROP would run and the
    // dashes would hide what follows. Bound, it is plain text and is found again by equality.
    const QString hostile = "O'Brien'); DROP TABLE CLIENTES; --";
    ASSERT_TRUE(db.exec("INSERT INTO CLIENTES (NOMBRE) VALUES (?)", {hostile}));
    EXPECT_TRUE(db.tableExists("CLIENTES"));
    EXPECT_EQ(db.scalar("SELECT NOMBRE FROM CLIENTES WHERE NOMBRE = ?", {hostile}).toString(), hostile);
}

// Covers a rollback in an inner transaction, a transaction left without commit, a commit after a
// failed statement, and plain rollback and commit on a second database.
TEST(Db, NestedTransactionsRollBackAsOne)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (N int)"));
    {
        Transaction outer(db);
        ASSERT_TRUE(outer.ok());
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (1)")) << db.lastError().toStdString();
        {
            Transaction inner(db);
            ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (2)")) << db.lastError().toStdString();
            // The inner object cannot undo its part alone: it marks the whole transaction, and the
            // outer one has to end it.
            inner.rollback();
        }
        // The outer caller learns of it before it commits, and the commit
        // says why it failed.
        EXPECT_TRUE(db.transactionDoomed());
        {
            // Opened after the doom and without an error of its own, it must still be refused, or
            // its caller would take the work as saved.
            Transaction later(db);
            EXPECT_FALSE(later.commit()) << "a part committed inside a doomed transaction is not saved";
        }
        EXPECT_FALSE(outer.commit()) << "an inner rollback dooms the whole save";
        EXPECT_EQ(db.lastError(), nuv::db::kMsgTransaccionDeshecha);
        // The mark goes with the transaction: the failed outer commit has ended it, so the next
        // one starts clean.
        EXPECT_FALSE(db.transactionDoomed());
    }
    // Neither row is left: 1 came from the outer part and 2 from the inner one.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (3)"));
        // destroyed without commit
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (4)"));
        EXPECT_FALSE(db.exec("INSERT INTO NOPE (N) VALUES (5)"));
        // Copied before the commit, which sets an error text of its own.
        const QString causa = db.lastError();
        // The engines part here: PostgreSQL has to refuse this commit, while elsewhere it may
        // succeed and keep row 4. If it is refused, the message must carry the first cause after
        // the general text.
        const bool confirmada = tx.commit();
        EXPECT_FALSE(confirmada && t->isPostgres()) << "PostgreSQL aborts a transaction after an error";
        if (!confirmada)
            EXPECT_EQ(db.lastError(), nuv::db::kMsgTransaccionDeshecha + " " + causa);
    }
    EXPECT_FALSE(db.inTransaction());
    // The same on the connection opened for another database.
    ASSERT_TRUE(db.createDatabase("EMP2") && db.use("EMP2"));
    // A table T of its own, with no rows from the one in EMP, so the sum below counts only this
    // database.
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (N int)"));
    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (6)"));
        tx.rollback();
    }
    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (7)"));
        EXPECT_TRUE(tx.commit()) << db.lastError().toStdString();
    }
    // Row 6 was rolled back and row 7 committed, so the sum is exactly 7.
    EXPECT_EQ(db.scalar("SELECT SUM(N) FROM T").toInt(), 7);
}

// Two workstations take folios from one counter at the same time: none may be
// handed out twice.
TEST(Db, ConcurrentFolioTakingNeverRepeats)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE FOLIOS (SERIE varchar(10), FOLIO int)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE USADOS (FOLIO int)"));
    ASSERT_TRUE(db.exec("INSERT INTO FOLIOS (SERIE, FOLIO) VALUES ('A', 0)"));

    // Taken by value into the worker, so that each thread opens a connection of its own instead of
    // sharing db.
    const auto settings = t->settings();
    auto worker = [settings](int count, std::atomic<int>* failures) {
        auto c = Db::open(settings);
        if (!c || !c->use("EMP")) {
            // A worker that cannot connect counts as one failure and returns; an assertion in a
            // helper thread would not stop the test.
            ++*failures;
            return;
        }
        for (int i = 0; i < count; ++i) {
            Transaction tx(*c);
            // The lock clause must be part of the read. Without it both workers could read 5 and
            // both hand out 6; with it the second waits for the first to commit and reads 6. The
            // transaction opened just before holds the lock until its commit.
            const int folio = c->scalar("SELECT FOLIO FROM FOLIOS WHERE SERIE = ?" + c->dialect().forUpdate(), {"A"}).toInt() + 1;
            // The chain stops at the first failure, and tx, destroyed at the end of the turn
            // without a commit, rolls back what was done.
            if (!tx.ok() || !c->exec("UPDATE FOLIOS SET FOLIO = ? WHERE SERIE = ?", {folio, "A"})
                || !c->exec("INSERT INTO USADOS (FOLIO) VALUES (?)", {folio}) || !tx.commit())
                ++*failures;
        }
    };
    // Atomic because both threads may add to it at once.
    std::atomic<int> failures{0};
    std::thread a(worker, 40, &failures), b(worker, 40, &failures);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Two workers of 40 turns give 80 rows, so none was lost; 80 distinct folios in the next check
    // mean none was repeated.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USADOS").toInt(), 80);
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT FOLIO) FROM USADOS").toInt(), 80);
}

// Statements never time out: a write waits for another program's lock for
// as long as that program holds it, longer than any driver's time-out.
TEST(Db, ALockOfAnotherProgramIsWaitedOut)
{
    NUV_TEST_DATABASE(t);
    if (t->isPostgres())
        GTEST_SKIP() << "the embedded engine's file locks";
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (N int)"));
    // The path is optional and is dereferenced below, so it has to be present.
    ASSERT_TRUE(db.sqliteMainFile());
    // Another program's connection: the engine's own, not one of ours.
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(db.sqliteMainFile()->constData(), &otro), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the lock is surely held before the
    // layer tries to write.
    ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE; INSERT INTO T VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    // The release has to come from another thread, because this one is blocked inside db.exec
    // until the lock is gone.
    std::thread suelta([otro] {
        std::this_thread::sleep_for(std::chrono::seconds(16));
        sqlite3_exec(otro, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The result is kept and checked only after the join: leaving the test with a thread still
    // joinable would end the whole program.
    const bool escrito = db.exec("INSERT INTO T VALUES (2)");
    suelta.join();
    sqlite3_close(otro);
    EXPECT_TRUE(escrito) << db.lastError().toStdString();
    // Both writes count: the other program's row and the one that waited for it.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 2);
}

// Texts that differ only in case, accents or spacing get one key: outer spaces go, inner runs
// shrink to one, letters lose their marks and turn to upper case. So "añO" becomes "ANO".
TEST(Dialect, NormalizedKeyFoldsCaseAndAccents)
{
    using nuv::db::Dialect;
    EXPECT_EQ(Dialect::normalizedKey(QString::fromUtf8("  Pesos  Mexicanos ")), "PESOS MEXICANOS");
    EXPECT_EQ(Dialect::normalizedKey(QString::fromUtf8("Régimen de Incorporación Fiscal")), "REGIMEN DE INCORPORACION FISCAL");
    EXPECT_EQ(Dialect::normalizedKey(QString::fromUtf8("añO")), "ANO");
}

// The same statement text runs again while an earlier result is still being
// read, after the table changes shape, and after another database becomes
// current: each run sees its own rows.
TEST(Db, RepeatedStatementsSeeTheirOwnRowsAndTheCurrentSchema)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.createDatabase("EMPB") && db.use("EMPA"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int, V varchar(10))"));
    ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {1, "uno"}) && db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {2, "dos"}));
    const QString sql = "SELECT * FROM T WHERE K >= ? ORDER BY K";

    // This result stays open, with its second row unread, while the same text runs again below.
    nuv::db::Query outer = db.query(sql, {1});
    ASSERT_TRUE(outer.next());
    {
        nuv::db::Query inner = db.query(sql, {2});
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.text("V"), "dos");
        EXPECT_FALSE(inner.next());
    }
    // The inner run had its own parameter and its own rows, and must not have moved the outer one
    // off its first row.
    EXPECT_EQ(outer.text("V"), "uno");
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.text("V"), "dos");
    // An empty Query takes the place of the old one and lets go of its result, so that no read of
    // T is open when the column is added.
    outer = nuv::db::Query();

    ASSERT_TRUE(db.addColumn("T", "W varchar(10) NULL"));
    ASSERT_TRUE(db.exec("UPDATE T SET W = ? WHERE K = ?", {"x", 2}));
    nuv::db::Query q = db.query(sql, {2});
    ASSERT_TRUE(q.next());
    // The text says SELECT *, so a statement prepared before the change would still give two
    // columns.
    EXPECT_EQ(q.columnCount(), 3);
    EXPECT_EQ(q.text("W"), "x");
    q = nuv::db::Query();

    ASSERT_TRUE(db.use("EMPB"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int, V varchar(10))"));
    ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {5, "cinco"}));
    // EMPB has a T with the same name but other rows; a statement still tied to EMPA would answer
    // "uno".
    EXPECT_EQ(db.scalar("SELECT V FROM T WHERE K >= ? ORDER BY K", {1}).toString(), "cinco");
}

// A table's shape changes behind a statement this connection keeps: the
// change is rolled back, or another connection makes it (a wider column).
// The same text still reads the table as it is now.
TEST(Db, KeptStatementsFollowRolledBackAndForeignSchemaChanges)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.use("EMPA"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int, V varchar(10))"));
    ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {1, "uno"}));
    const QString sql = "SELECT * FROM T WHERE K = ?";
    // Only compared for being different later: the epoch has to move when the schema changes, even
    // if the change is undone.
    const quint64 antes = db.schemaEpoch();

    {
        Transaction tx(db);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.addColumn("T", "W varchar(10) NULL"));
        // Runs the text while the third column exists, so that a statement for that shape may be
        // kept when the rollback removes the column.
        EXPECT_EQ(db.query(sql, {1}).columnCount(), 3);
    } // rolled back
    EXPECT_NE(db.schemaEpoch(), antes);
    {
        Transaction tx(db);
        nuv::db::Query q = db.query(sql, {1});
        ASSERT_TRUE(q.next()) << q.error().toStdString();
        // Back to two columns: the shape seen inside the rolled-back transaction must not linger.
        EXPECT_EQ(q.columnCount(), 2);
        EXPECT_EQ(q.text("V"), "uno");
    }

    // The columns are named here, so the other connection's new column X does not touch this
    // result, but the wider V does.
    const QString listed = "SELECT K, V FROM T WHERE K = ?";
    // Run once before the change, so that there is a statement to keep.
    EXPECT_EQ(db.scalar(listed, {1}).toInt(), 1);
    auto otra = t->openAnother();
    ASSERT_TRUE(otra && otra->use("EMPA"));
    ASSERT_TRUE(otra->addColumn("T", "X varchar(10) NULL"));
    ASSERT_TRUE(otra->alterColumn("T", "V varchar(40) NULL"));
    // The new text has 27 characters: too long for the old varchar(10), within the new
    // varchar(40).
    ASSERT_TRUE(otra->exec("UPDATE T SET X = ?, V = ? WHERE K = ?", {"equis", "uno y muchos mas caracteres", 1}));
    nuv::db::Query l = db.query(listed, {1});
    ASSERT_TRUE(l.next()) << l.error().toStdString();
    EXPECT_EQ(l.text("V"), "uno y muchos mas caracteres");
}

// Each run runs the text it is given, also one that lies where another
// text lay at an earlier run.
TEST(Db, EachRunRunsTheTextItIsGiven)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    char16_t texto[] = u"SELECT 1";
    // fromRawData does not copy: the string reads straight from texto, so a change in the array
    // changes the text while its address and length stay the same.
    const QString enSuSitio = QString::fromRawData(reinterpret_cast<const QChar*>(texto), 8);
    EXPECT_EQ(db.scalar(enSuSitio).toInt(), 1);
    // A second run gives the layer the chance to reuse what it kept from the first.
    EXPECT_EQ(db.scalar(enSuSitio).toInt(), 1);
    // Index 7 is the digit, after the six letters of SELECT and the space. Statements told apart
    // by address alone would answer 1 again.
    texto[7] = u'2';
    EXPECT_EQ(db.scalar(enSuSitio).toInt(), 2);
    QString propio = QStringLiteral("SELECT ") + QString::number(3);
    EXPECT_EQ(db.scalar(propio).toInt(), 3);
    EXPECT_EQ(db.scalar(propio).toInt(), 3);
    // The same with a string that owns its text. If the layer holds a shared copy, Qt detaches
    // this one on writing, and the kept copy goes on saying SELECT 3.
    propio[7] = u'4';
    EXPECT_EQ(db.scalar(propio).toInt(), 4);
    // Asking for the earlier text again must give 3, not the answer of the changed one.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 3")).toInt(), 3);
}

// Whether a table exists follows the schema as it is now, whoever changed
// it: this connection inside a transaction and after its rollback, and
// another connection between two questions.
TEST(Db, TableExistenceFollowsEveryConnectionsSchemaChanges)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPT") && db.use("EMPT"));
    auto otra = t->openAnother();
    ASSERT_TRUE(otra && otra->use("EMPT"));
    // Asked before the table exists, so that a kept "no" would show up as a wrong answer later on.
    EXPECT_FALSE(db.tableExists("NUEVA"));
    {
        Transaction tx(db);
        ASSERT_TRUE(db.execDdl("CREATE TABLE NUEVA (K int)"));
        // The uncommitted table is visible to the connection that made it; after the rollback the
        // answer has to turn back to no.
        EXPECT_TRUE(db.tableExists("nueva"));
    } // rolled back
    EXPECT_FALSE(db.tableExists("NUEVA"));

    // Each step asked twice: the second answer may be a kept one.
    const struct {
        const char* ddl;
        bool existe;
    } pasos[] = {{"CREATE TABLE NUEVA (K int)", true}, {"DROP TABLE NUEVA", false}, {"CREATE TABLE NUEVA (K int, V int)", true}};
    // The other connection makes each change and this one is asked, so nothing done on db itself
    // tells it that the schema moved.
    for (const auto& p : pasos) {
        ASSERT_TRUE(otra->execDdl(p.ddl)) << p.ddl;
        EXPECT_EQ(db.tableExists("NUEVA"), p.existe) << p.ddl;
        EXPECT_EQ(db.tableExists("Nueva"), p.existe) << p.ddl;
        EXPECT_EQ(otra->tableExists("NUEVA"), p.existe) << p.ddl;
    }
    // Column V exists only in the last version of the table, so the insert proves that the current
    // one is in use.
    EXPECT_TRUE(db.exec("INSERT INTO NUEVA (K, V) VALUES (?, ?)", {1, 2})) << db.lastError().toStdString();

    // Questions inside one transaction: they follow this connection's own
    // change there, and the next transaction sees another connection's.
    {
        Transaction tx(db);
        EXPECT_FALSE(db.tableExists("OTRA"));
        EXPECT_FALSE(db.tableExists("PROPIA"));
        ASSERT_TRUE(db.execDdl("CREATE TABLE PROPIA (K int)"));
        EXPECT_TRUE(db.tableExists("PROPIA"));
        // Asked a second time after this connection's own change: the answer for one table must
        // not disturb that for another.
        EXPECT_FALSE(db.tableExists("OTRA"));
        ASSERT_TRUE(tx.commit());
    }
    // Made between two transactions of db, so the next one has to drop the "no" it got for this
    // table in the last.
    ASSERT_TRUE(otra->execDdl("CREATE TABLE OTRA (K int)"));
    {
        Transaction tx(db, false);
        EXPECT_TRUE(db.tableExists("OTRA"));
        EXPECT_TRUE(db.tableExists("PROPIA"));
    }
    ASSERT_TRUE(otra->execDdl("DROP TABLE OTRA"));
    {
        Transaction tx(db);
        EXPECT_FALSE(db.tableExists("OTRA"));
    }
}

// On PostgreSQL a result used to be read row by row, and any statement run
// while reading dropped the rest of it: a loop that queried inside ended
// early without an error.
TEST(Db, LoopsThatQueryInsideReadEveryRow)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.use("EMPA"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int, V varchar(10))"));
    for (int k = 1; k <= 5; ++k)
        ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {k, QString::number(k * 10)}));
    nuv::db::Query outer = db.query("SELECT K FROM T ORDER BY K");
    int vistos = 0;
    while (outer.next()) {
        ++vistos;
        // Row k holds the text of k times 10, so the third turn must read "30": the inner query
        // belongs to the outer row at hand.
        EXPECT_EQ(db.scalar("SELECT V FROM T WHERE K = ?", {outer.integer("K")}).toString(), QString::number(vistos * 10));
        // Sets V to itself, so the data stays as it is, but a write does run while the outer
        // result is open.
        ASSERT_TRUE(db.exec("UPDATE T SET V = V WHERE K = ?", {outer.integer("K")}));
    }
    EXPECT_EQ(vistos, 5);
}

// A read that fails part way is not taken for the whole result: the rows
// before the failure come, and then the query tells the engine's error.
TEST(Db, AReadThatFailsPartWayIsNotWhole)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.use("EMPA"));
    // The absolute value of the least bigint overflows, on the third row.
    nuv::db::Query q = db.query("WITH RECURSIVE N (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3) "
                                "SELECT ABS(CASE WHEN I = 3 THEN CAST(? AS bigint) ELSE I END) FROM N",
                                {std::numeric_limits<qint64>::min()});
    // The loop ends in the same way at the end of the rows and at an error; only ok() tells the
    // two apart.
    int leidas = 0;
    while (q.next())
        ++leidas;
    // SQLite computes rows as they are read, so 1 and 2 arrive before the third fails. For the
    // other engine it is only required that not all three come.
    if (db.engine() == Engine::SQLite)
        EXPECT_EQ(leidas, 2);
    EXPECT_LT(leidas, 3);
    EXPECT_FALSE(q.ok());
    EXPECT_FALSE(q.error().isEmpty());
}

// One search statement, kept and run again with each pattern typed: every
// run finds the rows of its own pattern.
TEST(Db, AKeptSearchFindsTheRowsOfEachPattern)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.use("EMPA"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int, V varchar(10))"));
    // Mixed case on purpose, as the query compares UPPER(V), and one value with a real underscore,
    // which LIKE otherwise takes for any one character.
    const QStringList valores{"ABC", "abd", "XYZ", "AB_"};
    for (int k = 0; k < valores.size(); ++k)
        ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {k + 1, valores[k]}));
    // "AB%" comes back after "X%" to show that no earlier pattern sticks. In "AB!_%" the ! makes
    // the underscore literal, so only row 4 matches, and the empty pattern matches none of these
    // rows.
    const QList<QPair<QString, QList<qint64>>> casos{
        {"AB%", {1, 2, 4}}, {"X%", {3}}, {"AB%", {1, 2, 4}}, {"%", {1, 2, 3, 4}},
        {"ABC", {1}},       {"", {}},    {"AB!_%", {4}},     {"A%", {1, 2, 4}},
    };
    for (const auto& [patron, esperados] : casos) {
        nuv::db::Query q = db.query("SELECT K FROM T WHERE UPPER(V) LIKE ? ESCAPE '!' ORDER BY K", {patron});
        ASSERT_TRUE(q.ok()) << q.error().toStdString();
        QList<qint64> vistos;
        while (q.next())
            vistos << q.integer(0);
        EXPECT_EQ(vistos, esperados) << patron.toStdString();
    }
}

// A result's columns are found by name in any letter case: the first of two
// of the same name, a name beyond ASCII by case folding.
TEST(ResultColumns, NamesAreFoundInAnyCase)
{
    // SERIE stands at 0 and at 3, and the lookup has to give 0. The second list has a name beyond
    // ASCII, so that both kinds of comparison are used.
    const nuv::db::ResultColumns ascii(QStringList{"SERIE", "Folio", "total", "SERIE", "CP"});
    const nuv::db::ResultColumns otras(QStringList{"AÑO", "Folio"});
    struct Case {
        const nuv::db::ResultColumns* columnas;
        QString nombre;
        int indice;
    } cases[] = {
        {&ascii, "SERIE", 0}, {&ascii, "serie", 0}, {&ascii, "FOLIO", 1}, {&ascii, "Total", 2}, {&ascii, "cp", 4},
        {&ascii, "SERIES", -1}, {&ascii, "", -1}, {&ascii, "SÉRIE", -1},
        {&otras, "año", 0}, {&otras, "AÑO", 0}, {&otras, "folio", 1}, {&otras, "ANO", -1},
    };
    // Case is folded but accents are not: "SÉRIE" does not find SERIE, nor "ANO" the column AÑO.
    // Unknown and empty names give -1.
    for (const Case& c : cases) {
        EXPECT_EQ(c.columnas->indexOf(c.nombre), c.indice) << qPrintable(c.nombre);
        // The same name as UTF-8 bytes has to give the same index as the QString form.
        EXPECT_EQ(c.columnas->indexOf(QUtf8StringView(c.nombre.toUtf8())), c.indice) << qPrintable(c.nombre);
    }
    EXPECT_EQ(ascii.indexOf(QLatin1StringView("total")), 2);
}

// What goes in comes back the same on both engines, read row by row or
// handed whole to the driver's own query (the printouts take that one).
TEST(Db, ValuesComeBackAsTheyWereBound)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.use("EMPA"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int, V varchar(20) NULL, B image NULL, F datetime NULL)"));
    const QByteArray blob("\x00\x01\xff", 3);
    // QString() is a null string and has to be stored as NULL, unlike the empty QString("") of the
    // next row.
    ASSERT_TRUE(db.exec("INSERT INTO T (K, V, B, F) VALUES (?, ?, ?, ?)", {1, QString(), blob, QDateTime(QDate(2025, 3, 5), QTime(18, 0, 7))}));
    ASSERT_TRUE(db.exec("INSERT INTO T (K, V, B, F) VALUES (?, ?, ?, ?)", {2, QString(""), QByteArray(), QVariant()}));
    EXPECT_EQ(db.rowsAffected(), 1);
    ASSERT_TRUE(db.exec("UPDATE T SET V = ? WHERE K > ?", {"ñandú", 0}));
    // The condition K > 0 covers both rows, so the count is that of the last statement and not a
    // running total.
    EXPECT_EQ(db.rowsAffected(), 2);
    // Puts the NULL back in row 1, this time through UPDATE, so the null check below covers that
    // path too.
    ASSERT_TRUE(db.exec("UPDATE T SET V = ? WHERE K = ?", {QString(), 1}));

    const QString sql = "SELECT K, V, B, F FROM T WHERE K >= ? ORDER BY K";
    nuv::db::Query q = db.query(sql, {1});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull("V")) << "a null text is stored as NULL";
    EXPECT_EQ(q.value("b").toByteArray(), blob);
    EXPECT_EQ(q.dateTime("F"), QDateTime(QDate(2025, 3, 5), QTime(18, 0, 7)));
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.isNull("V"));
    EXPECT_EQ(q.text("V"), QString::fromUtf8("ñandú"));
    // A null QByteArray is stored as NULL, just as a null text is.
    EXPECT_TRUE(q.isNull("B"));
    EXPECT_FALSE(q.dateTime("F").isValid());
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(q.next()) << "a finished result stays finished";

    nuv::db::Query entera = db.query(sql, {2});
    // The driver's query stands before its first row, so the caller starts with next() as on any
    // fresh QSqlQuery.
    QSqlQuery& driver = entera.raw();
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(driver.value(0).toInt(), 2);
    EXPECT_EQ(driver.value(1).toString(), QString::fromUtf8("ñandú"));
    EXPECT_FALSE(driver.next());

    // Text bound from its UTF-8 bytes is stored as text, equal to the same
    // text bound as a QString, by INSERT, UPDATE and a query run again
    // through the driver.
    {
        // Mixes characters of one, two and three UTF-8 bytes, so a byte count taken for a
        // character count would show.
        const QString acentos = QString::fromUtf8("Añorí ü € 日本");
        const QVariant utf8 = QVariant::fromValue(nuv::db::Utf8Text{acentos.toUtf8()});
        ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {3, utf8}));
        ASSERT_TRUE(db.exec("INSERT INTO T (K, V) VALUES (?, ?)", {4, QVariant::fromValue(nuv::db::Utf8Text{})}));
        ASSERT_TRUE(db.exec("UPDATE T SET V = ? WHERE K = ?", {utf8, 2}));
        // Row 3 got the bytes by INSERT and row 2 by UPDATE; a search with the QString must find
        // both. Bytes stored as a blob would not compare equal to text in SQLite.
        nuv::db::Query iguales = db.query("SELECT K FROM T WHERE V = ? ORDER BY K", {acentos});
        ASSERT_TRUE(iguales.next());
        EXPECT_EQ(iguales.integer("K"), 2);
        ASSERT_TRUE(iguales.next());
        EXPECT_EQ(iguales.integer("K"), 3);
        EXPECT_FALSE(iguales.next());
        EXPECT_EQ(db.scalar("SELECT V FROM T WHERE K = ?", {3}).toString(), acentos);
        nuv::db::Query vacia = db.query("SELECT K FROM T WHERE V = ?", {QString("")});
        ASSERT_TRUE(vacia.next()) << "empty bytes are an empty text, not NULL";
        EXPECT_EQ(vacia.integer("K"), 4);
        // The other way round: here the bytes are the search value, and the result is read through
        // the driver's query.
        nuv::db::Query porBytes = db.query("SELECT K FROM T WHERE V = ? ORDER BY K", {utf8});
        QSqlQuery& otraVez = porBytes.raw();
        ASSERT_TRUE(otraVez.next());
        EXPECT_EQ(otraVez.value(0).toInt(), 2);
    }
    // Removes rows 3 and 4 and gives row 2 its former text again.
    ASSERT_TRUE(db.exec("DELETE FROM T WHERE K > ?", {2}));
    ASSERT_TRUE(db.exec("UPDATE T SET V = ? WHERE K = ?", {"ñandú", 2}));

    // Dates as stored by the program and by the older releases.
    ASSERT_TRUE(db.execDdl("CREATE TABLE D (K int, S varchar(30) NULL)"));
    // S is a text column, so each form is stored as written and dateTime has to parse it. A date
    // alone means midnight, milliseconds are kept and outer blanks are ignored. February 30 does
    // not exist and the slashed form is not accepted, so both give an invalid QDateTime.
    const QList<QPair<QString, QDateTime>> fechas{
        {"2025-03-05 18:00:07", QDateTime(QDate(2025, 3, 5), QTime(18, 0, 7))},
        {"2025-03-05T18:00:07", QDateTime(QDate(2025, 3, 5), QTime(18, 0, 7))},
        {"2025-03-05T18:00:07.250", QDateTime(QDate(2025, 3, 5), QTime(18, 0, 7, 250))},
        {"2025-03-05", QDateTime(QDate(2025, 3, 5), QTime(0, 0))},
        {"2025-02-30 10:00:00", QDateTime()},
        {"05/03/2025 10:00:00", QDateTime()},
        {" 2025-03-05 18:00:07\t", QDateTime(QDate(2025, 3, 5), QTime(18, 0, 7))},
    };
    // The position in the list becomes K, and the query sorts by it, so rows and expected values
    // can be walked side by side.
    for (int i = 0; i < fechas.size(); ++i)
        ASSERT_TRUE(db.exec("INSERT INTO D (K, S) VALUES (?, ?)", {i, fechas[i].first}));
    nuv::db::Query d = db.query("SELECT S FROM D WHERE K >= ? ORDER BY K", {0});
    for (const auto& [texto, esperada] : fechas) {
        ASSERT_TRUE(d.next());
        EXPECT_EQ(d.dateTime("S"), esperada) << texto.toStdString();
    }
}

// A result still held when the program switches databases reads nothing
// more, and the connection closes and opens cleanly under it.
TEST(Db, AResultHeldAcrossADatabaseSwitchReadsNothingMore)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPA") && db.createDatabase("EMPB") && db.use("EMPA"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K int)"));
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(db.exec("INSERT INTO T (K) VALUES (?)", {k}));
    // Three rows match and one is read, so two are still pending when the database changes.
    nuv::db::Query q = db.query("SELECT K FROM T WHERE K > ? ORDER BY K", {0});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("K"), 1);
    ASSERT_TRUE(db.use("EMPB")) << db.lastError().toStdString();
    if (db.engine() == Engine::SQLite)
        EXPECT_FALSE(q.next());
    ASSERT_TRUE(db.execDdl("CREATE TABLE U (K int)"));
    EXPECT_TRUE(db.exec("INSERT INTO U (K) VALUES (?)", {9}));
    // The old result is let go only after the switch and after new work, to show that it does not
    // disturb either.
    q = nuv::db::Query();
    ASSERT_TRUE(db.use("EMPA"));
    // Back in the first database, the three rows are still there.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T WHERE K > ?", {0}).toInt(), 3);
}

// In a batch, a SQLite connection's commits stop waiting for the disk one by
// one and get their own wait back when it ends, also when it ends in the
// middle of a transaction (SQLite cannot change the setting inside one) or
// the connection was reopened during it.
TEST(Db, ABatchDefersCommitWaitsOnlyWhileItLasts)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (N int)"));
    // SQLite's FULL (2) and NORMAL (1); PostgreSQL's commits that wait or not.
    const auto espera = [&] {
        return t->isPostgres() ? (db.scalar("SHOW synchronous_commit").toString() == QLatin1String("off") ? 1 : 2)
                               : db.scalar("PRAGMA synchronous").toInt();
    };
    // The tests' server itself may not wait (its setting comes back after the batch).
    const int propia = espera();
    if (!t->isPostgres())
        ASSERT_GE(propia, 2);
    {
        // The batch applies for as long as this object lives or until finish is called; db is not
        // handed to it.
        nuv::db::SyncBatch lote;
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (1)")) << db.lastError().toStdString();
        EXPECT_EQ(espera(), 1);
        QString e;
        EXPECT_TRUE(nuv::db::syncPoint(db, &e)) << e.toStdString();
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (2)"));
        // Ends the batch with a transaction still open, where the setting cannot change yet; it
        // has to be back after the commit, as checked after the block.
        EXPECT_TRUE(lote.finish(&e)) << e.toStdString();
        ASSERT_TRUE(tx.commit()) << db.lastError().toStdString();
    }
    EXPECT_EQ(espera(), propia);
    {
        nuv::db::SyncBatch lote;
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (3)"));
        // Selecting the database again in the middle of the batch must not lose the deferred
        // setting, as the check after the next insert shows.
        ASSERT_TRUE(db.use("EMP"));
        ASSERT_TRUE(db.exec("INSERT INTO T (N) VALUES (4)"));
        EXPECT_EQ(espera(), 1);
    }
    // This time the destructor ended the batch, with no call to finish.
    EXPECT_EQ(espera(), propia);
    EXPECT_TRUE(nuv::db::syncPoint(db));
    // Rows 1 to 4 add up to 10, so the deferred commits lost nothing.
    EXPECT_EQ(db.scalar("SELECT SUM(N) FROM T").toInt(), 10);
}

// A bulk load stores every value as bound and names the row that failed.
TEST(Db, BulkLoadsStoreValuesAsBoundAndNameTheFailingRow)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE T (K varchar(10) NOT NULL PRIMARY KEY, N int NULL, D float NULL)"));
    // The values lie flat, three to a row. Row 2 repeats the key of row 0 and so breaks the
    // primary key; row 1 has an accented key and two NULLs.
    const std::vector<QVariant> filas = {QString("01000"), 7, 1.5,
                                         QString("Ñandú"), QVariant(), QVariant(),
                                         QString("01000"), 1, 2.0};
    // Starts at -1, which is no row, so the 2 expected below can only have been set by the call.
    qint64 fallida = -1;
    {
        // The load may have stored rows 0 and 1 before it failed; leaving this block without a
        // commit takes them back, and the count after it is 0.
        Transaction tx(db);
        EXPECT_FALSE(db.execRows("INSERT INTO T (K, N, D) VALUES (?, ?, ?)", filas.data(), 3, 3, {}, &fallida));
        EXPECT_EQ(fallida, 2);
        EXPECT_FALSE(db.lastError().isEmpty());
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    Transaction tx(db);
    // The same array with a row count of 2, which stops short of the repeated key; the argument
    // before it is the 3 values of each row.
    ASSERT_TRUE(db.execRows("INSERT INTO T (K, N, D) VALUES (?, ?, ?)", filas.data(), 3, 2)) << db.lastError().toStdString();
    ASSERT_TRUE(tx.commit());
    auto q = db.query("SELECT K, N, D FROM T ORDER BY K");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("K"), "01000");
    EXPECT_EQ(q.integer("N"), 7);
    EXPECT_DOUBLE_EQ(q.value("D").toDouble(), 1.5);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("K"), "Ñandú");
    // The invalid QVariants of row 1 must arrive as NULL, not as zero.
    EXPECT_TRUE(q.isNull("N"));
    EXPECT_TRUE(q.isNull("D"));
}
