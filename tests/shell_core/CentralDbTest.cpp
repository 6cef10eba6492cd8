/*
 * Tests the central database from its creation to the accounting entries computed from its
 * documents. CrearBaseDatosCentral must build the tables and the administrator once, leave
 * existing data alone when called again, and report a server or folder it can't use. The later
 * tests insert rows directly with SQL and check what the keys accept and which lines poliza,
 * polizaNC and polizaGENERAL derive from the stored totals. Checks on contents go through a second
 * connection, so they see what is in the database and not the state of the connection that wrote
 * it.
 */
#include "Fixture.h"

#include "platform/crypto/PasswordHash.h"
#include "shell/core/LlaveDatos.h"
#include "shell/core/Passwords.h"
#include "shell/core/Polizas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace nuv;
using nuv::test::count;

TEST(CentralDb, CreatedOnceWithTablesAndAdministrator)
{
    NUV_CENTRAL_DATABASE(t, s);
    EXPECT_TRUE(s.ServidorDisponible);
    EXPECT_LE(s.NombrePC.size(), 15);

    auto db = t->openAnother();
    ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
    // The count is checked as well as the names, because the loop alone would still pass if a
    // table were dropped from the list.
    ASSERT_EQ(shell::TablasBaseDatosCentral().size(), 27);
    for (const auto& tabla : shell::TablasBaseDatosCentral())
        EXPECT_TRUE(db->tableExists(tabla.nombre)) << tabla.nombre.toStdString();
    EXPECT_EQ(count(*db, QStringLiteral("EMPRESAS")), 0);
    EXPECT_EQ(count(*db, QStringLiteral("VARSIS")), 0);
    ASSERT_EQ(count(*db, QStringLiteral("USUARIOS")), 1);
    {
        // The block ends the query before the same connection is used for other statements.
        db::Query q = db->query(QStringLiteral("SELECT * FROM USUARIOS"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(QStringLiteral("LOGIN")), QStringLiteral("ADMIN"));
        EXPECT_EQ(q.text(QStringLiteral("NOMBRE")), QStringLiteral("Administrador"));
        // PTODOS alone is set; the single permission columns checked below stay 0 for the
        // administrator.
        EXPECT_EQ(q.integer(QStringLiteral("PTODOS")), 1);
        EXPECT_EQ(q.integer(QStringLiteral("ACTIVADO")), 1);
        EXPECT_EQ(q.integer(QStringLiteral("PUSUARIOS")), 0);
        EXPECT_EQ(q.integer(QStringLiteral("PDOCUMENTOS")), 0);
        const QString stored = q.text(QStringLiteral("PASSWORD"));
        // The column holds a hash, so the password can only be checked through ValidaPassword. The
        // small letters show that case is ignored.
        EXPECT_TRUE(crypto::isPasswordHash(stored));
        EXPECT_FALSE(stored.contains(test::kAdminPassword, Qt::CaseInsensitive));
        EXPECT_TRUE(shell::ValidaPassword(test::kAdminPassword.toLower(), stored));
    }
    const auto password = db->columnInfo(QStringLiteral("USUARIOS"), QStringLiteral("PASSWORD"));
    ASSERT_TRUE(password);
    EXPECT_EQ(password->length, 200);
    EXPECT_EQ(db->columnInfo(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("SERIE"))->length, 10);

    // A second creation finds the database and changes nothing.
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                         {QStringLiteral("Uno"), QStringLiteral("AAA010101AAA"), QStringLiteral("QUARVELOR")}));
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM ARTICULOS")));
    ui::ScopedRecordingMessages rec;
    // A different password makes an unwanted second creation visible: if the administrator were
    // written again, the check with the first password below would fail.
    s.Instalacion.PasswordAdministrador = QStringLiteral("otra");
    ASSERT_TRUE(shell::CrearBaseDatosCentral(s, t->settings()));
    EXPECT_TRUE(rec.box.entries.isEmpty());
    EXPECT_EQ(count(*db, QStringLiteral("EMPRESAS")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("USUARIOS")), 1);
    EXPECT_TRUE(shell::ValidaPassword(test::kAdminPassword,
                                      db->scalar(QStringLiteral("SELECT PASSWORD FROM USUARIOS")).toString()));

    // The wrapped data key's table comes with a new database and is added to
    // one made before it.
    EXPECT_TRUE(db->tableExists(shell::kTablaLlaveDatos));
    ASSERT_TRUE(db->exec(QStringLiteral("DROP TABLE ") + shell::kTablaLlaveDatos));
    // With just this table missing, the call must add it and keep the rest; the company inserted
    // earlier is still counted at the end.
    ASSERT_TRUE(shell::CrearBaseDatosCentral(s, t->settings()));
    EXPECT_TRUE(rec.box.entries.isEmpty());
    EXPECT_TRUE(db->tableExists(shell::kTablaLlaveDatos));
    EXPECT_EQ(count(*db, QStringLiteral("EMPRESAS")), 1);
}

TEST(CentralDb, KeysAndIdentitiesOfTheTables)
{
    NUV_CENTRAL_DATABASE(t, s);
    auto db = t->openAnother();
    ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
    // The key spans the three columns: folio A 1 may exist in branch 1 and in branch 2, but not
    // twice in the same branch.
    const QString ins = QStringLiteral("INSERT INTO FACTURAS (SUCURSAL, SERIE, FOLIO) VALUES (?, ?, ?)");
    EXPECT_TRUE(db->exec(ins, {QStringLiteral("1"), QStringLiteral("A"), 1}));
    EXPECT_TRUE(db->exec(ins, {QStringLiteral("2"), QStringLiteral("A"), 1}));
    EXPECT_FALSE(db->exec(ins, {QStringLiteral("1"), QStringLiteral("A"), 1}));
    const QString de = QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE) VALUES (?, ?)");
    EXPECT_TRUE(db->exec(de, {1, QStringLiteral("ABCDEFGHIJ")}));
    // toUpper makes this the same ten letters as the row above, so it is a true duplicate of folio
    // and series and must be refused.
    EXPECT_FALSE(db->exec(de, {1, QStringLiteral("abcdefghij").toUpper()}));
    for (const char* art : {"A1", "A2"})
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, PRECIO) VALUES (?, ?)"),
                             {QString::fromLatin1(art), QStringLiteral("10.5")}));
    // The inserts name no ID; the database numbers the rows itself, from 1 on.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT MIN(ID) FROM ARTICULOS")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT MAX(ID) FROM ARTICULOS")).toInt(), 2);
}

TEST(CentralDb, UnreachableServerOrUnwritableFolderIsReported)
{
    // One way of failing, with the settings that cause it; what is streamed into the checks to
    // name the failing row.
    struct Case {
        const char* what;
        db::ConnectionSettings settings;
    };
    QTemporaryDir dir;
    // A plain file, used below as if it were a folder: nothing can be created beneath it, whoever
    // runs the test.
    QFile file(dir.filePath(QStringLiteral("archivo")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    db::ConnectionSettings pg;
    pg.engine = db::Engine::PostgreSQL;
    pg.host = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so the connection fails; the short timeout keeps the test from
    // hanging if the refusal is slow.
    pg.port = test::closedPort();
    pg.user = QStringLiteral("nadie");
    pg.connectTimeoutSeconds = 2;
    db::ConnectionSettings underFile;
    underFile.dataFolder = dir.filePath(QStringLiteral("archivo/datos"));
    QList<Case> cases{{"closed port", pg}, {"folder under a file", underFile}};
    if (geteuid() != 0) { // root writes into read-only folders anyway
        db::ConnectionSettings readOnly;
        readOnly.dataFolder = dir.filePath(QStringLiteral("solo-lectura"));
        ASSERT_TRUE(QDir().mkpath(readOnly.dataFolder));
        // Without the write permission the folder can be entered and read, but no database file
        // can be created in it.
        QFile::setPermissions(readOnly.dataFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        cases.append({"read-only folder", readOnly});
    }
    for (const Case& c : cases) {
        ui::ScopedRecordingMessages rec;
        shell::Sistema s;
        // Starts as true, so the false expected below must have been set by the failed call.
        s.ServidorDisponible = true;
        EXPECT_FALSE(shell::CrearBaseDatosCentral(s, c.settings)) << c.what;
        EXPECT_FALSE(s.ServidorDisponible) << c.what;
        // A failure is reported once. AbreConexionSQL fails on the same settings without a
        // message, which leaves the reporting to its caller; the count therefore stays at 1.
        ASSERT_EQ(rec.box.entries.size(), 1) << c.what;
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain); // OK only, application title
        EXPECT_FALSE(rec.box.entries[0].text.isEmpty());
        EXPECT_FALSE(shell::AbreConexionSQL(s, c.settings, shell::kBaseDatosCentral)) << c.what;
        EXPECT_EQ(rec.box.entries.size(), 1) << c.what; // the open itself shows nothing
        // A failed creation must leave no database file behind. This can be checked only for the
        // engine that keeps its data in a local file.
        if (c.settings.engine == db::Engine::SQLite)
            EXPECT_FALSE(QFile::exists(QDir(c.settings.dataFolder).filePath(QStringLiteral("QUARVELOR.db"))));
    }
}

TEST(CentralDb, AccountingEntries)
{
    NUV_CENTRAL_DATABASE(t, s);
    auto db = t->openAnother();
    ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
    // The document tables share these columns, so one statement serves for invoices, credit notes
    // and debit notes; %1 takes the table name.
    const QString fact = QStringLiteral(
        "INSERT INTO %1 (SUCURSAL, SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL, TOTALIMPUESTO, TOTAL) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDateTime marzo(QDate(2024, 3, 15), QTime(10, 0));
    ASSERT_TRUE(db->exec(fact.arg(QStringLiteral("FACTURAS")),
                         {QStringLiteral("1"), QStringLiteral("A"), 7, marzo, QStringLiteral("Cliente Uno"), QVariant(),
                          QStringLiteral("100.00"), QStringLiteral("16.00"), QStringLiteral("116.00")}));
    ASSERT_TRUE(db->exec(fact.arg(QStringLiteral("NOTASCRED")),
                         {QStringLiteral("1"), QStringLiteral("NC"), 2, marzo.addDays(1), QStringLiteral("Cliente Dos"),
                          QStringLiteral("DEVOLUCION"), QStringLiteral("10.5"), QStringLiteral("1.68"),
                          QStringLiteral("12.18")}));

    auto p = shell::poliza(*db, QStringLiteral("A"), 7);
    ASSERT_TRUE(p);
    // One line debits the customer with the total and two credit the income and the tax: 116.00 =
    // 100.00 + 16.00.
    ASSERT_EQ(p->size(), 3);
    EXPECT_EQ(p->at(0).campo.value(), QStringLiteral("Cliente Uno"));
    EXPECT_EQ(p->at(0).cargo->toString(2), QStringLiteral("116.00"));
    EXPECT_EQ(p->at(1).campo.value(), QStringLiteral("INGRESO POR VENTA"));
    EXPECT_EQ(p->at(1).abono->toString(2), QStringLiteral("100.00"));
    // The blank at the end belongs to the stored text and must match.
    EXPECT_EQ(p->at(2).campo.value(), QStringLiteral("IVA POR PAGAR "));
    EXPECT_FALSE(p->at(2).cargo);

    // The last argument selects the kind of note: 1 reads the credit notes and 2, further down,
    // the debit notes. The sides are reversed against an invoice: 10.50 + 1.68 is debited and the
    // customer is credited with 12.18.
    auto nc = shell::polizaNC(*db, QStringLiteral("NC"), 2, 1);
    ASSERT_TRUE(nc);
    ASSERT_EQ(nc->size(), 3);
    // The reason is appended directly after POR, without a blank.
    EXPECT_EQ(nc->at(0).campo.value(), QStringLiteral("EGRESO PORDEVOLUCION"));
    EXPECT_EQ(nc->at(0).cargo->toString(2), QStringLiteral("10.50"));
    EXPECT_EQ(nc->at(1).campo.value(), QStringLiteral("IVA"));
    EXPECT_EQ(nc->at(2).tipo, 2);
    EXPECT_EQ(nc->at(2).abono->toString(2), QStringLiteral("12.18"));

    // The month is given as text and the year as a number. Both documents fall in March, so the
    // general entry holds three lines for the invoice followed by three for the credit note.
    auto gen = shell::polizaGENERAL(*db, QStringLiteral("3"), 2024);
    ASSERT_TRUE(gen);
    ASSERT_EQ(gen->size(), 6);
    // Series and folio are joined into one text, A and 7.
    EXPECT_EQ(gen->at(0).serie, QStringLiteral("A7"));
    EXPECT_FALSE(gen->at(1).campo); // INGRESO POR + NULL
    EXPECT_EQ(gen->at(3).serie, QStringLiteral("NC2"));
    // A credit note is booked as in its own entry: the return debited, the customer credited.
    EXPECT_EQ(gen->at(3).cargo->toString(2), QStringLiteral("10.50"));
    EXPECT_EQ(gen->at(5).abono->toString(2), QStringLiteral("12.18"));
    EXPECT_EQ(gen->at(0).fecha, marzo);

    // A document stored with its discount, IEPS and withheld taxes in the
    // header columns only: the customer's side carries the discount and the
    // withheld taxes, the IEPS has its line beside the VAT, the entry balances.
    // A debit note is booked like a sale.
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO FACTURAS (SUCURSAL, SERIE, FOLIO, FECHA, NOMBRE, SUBTOTAL, DESCUENTO, "
                                        "TOTALIMPUESTO, IEPS, RETIVA, RETISR, TOTAL) VALUES ('1', 'A', 8, ?, 'Cliente Tres', 100, "
                                        "10, 14.40, 5, 9.60, 9, 90.80)"),
                         {marzo}));
    ASSERT_TRUE(db->exec(fact.arg(QStringLiteral("NOTASCARGO")),
                         {QStringLiteral("1"), QStringLiteral("ND"), 1, marzo, QStringLiteral("Cliente Uno"),
                          QStringLiteral("INTERESES"), QStringLiteral("50"), QStringLiteral("8"), QStringLiteral("58")}));
    // Turns a line into type, text, debit and credit, separated by blanks. A missing amount leaves
    // its place empty, so a debit line ends in a blank and a credit line has two blanks or more
    // before its amount; a text with its own final blank, like the VAT line of an invoice, gives
    // three.
    const auto lineas = [](const QList<shell::LineaPoliza> &ls) {
        QStringList out;
        for (const auto &l : ls)
            out << QStringLiteral("%1 %2 %3 %4").arg(l.tipo).arg(l.campo.value_or(QString()),
                                                        l.cargo ? l.cargo->toString(2) : QString(),
                                                        l.abono ? l.abono->toString(2) : QString());
        return out;
    };
    // Debits and credits both come to 119.40: 90.80 + 10.00 + 18.60 against 100.00 + 14.40 + 5.00.
    // The withheld 18.60 is the sum of RETIVA 9.60 and RETISR 9.
    EXPECT_EQ(lineas(*shell::poliza(*db, QStringLiteral("A"), 8)),
              (QStringList{"1 Cliente Tres 90.80 ", "1 DESCUENTO SOBRE VENTA 10.00 ", "1 IMPUESTOS RETENIDOS 18.60 ",
                           "2 INGRESO POR VENTA  100.00", "3 IVA POR PAGAR   14.40", "3 IEPS POR PAGAR  5.00"}));
    EXPECT_EQ(lineas(*shell::polizaNC(*db, QStringLiteral("ND"), 1, 2)),
              (QStringList{"1 Cliente Uno 58.00 ", "2 INGRESO PORINTERESES  50.00", "3 IVA POR PAGAR  8.00"}));

    // Nothing found is a valid result with an empty list, not a failure. That goes for an unknown
    // folio, an unknown kind of note, a month without documents and even month 13.
    EXPECT_TRUE(shell::poliza(*db, QStringLiteral("A"), 99)->isEmpty());
    EXPECT_TRUE(shell::polizaNC(*db, QStringLiteral("NC"), 2, 4)->isEmpty());
    EXPECT_TRUE(shell::polizaGENERAL(*db, QStringLiteral("4"), 2024)->isEmpty());
    EXPECT_TRUE(shell::polizaGENERAL(*db, QStringLiteral("13"), 2024)->isEmpty());
}
