/*
 * Runs the catalog schema steps against a test database and checks both what they leave in it and
 * what they report. The tests either build a full company through the fixture or create a bare
 * EMPRESA1 with hand-made older tables, then call the steps through a SchemaContext. Results are
 * read from three places: the column metadata, the context's statement log, and the message boxes
 * recorded while a ScopedRecordingMessages is alive. The recorder therefore has to exist before
 * the step whose messages are being checked.
 */
#include "CatalogFixtures.h"

#include "catalogs/EsquemaCatalogos.h"
#include "platform/text/Decimal.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"

using namespace nuv;
using namespace nuv::catalogs;
using nuv::shell::SchemaContext;

namespace {

// Uses a fresh context for each call, so the returned log holds this step's statements alone. An
// empty list means the step found nothing to change.
QStringList stepStatements(db::Db& db, void (*step)(SchemaContext&))
{
    SchemaContext ctx(db);
    step(ctx);
    return ctx.statementLog();
}

} // namespace

TEST(CatalogSchema, NewCompanyGetsEveryTableAndColumnAndTheNextLoadOnlyProbes)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    // Declared before makeCompany so that errors raised while the company is created are recorded
    // too; the same list must still be empty after the repeated steps below.
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany(db));
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();

    // Other expectations depend on this count: 33 statements when one table already exists, and 32
    // * 2 + 2 messages when the connection is lost. Adding a catalog table means revisiting all
    // three.
    ASSERT_EQ(TablasCatalogos33().size(), 34);
    for (const TablaCatalogos33& table : TablasCatalogos33())
        EXPECT_TRUE(db.tableExists(table.tabla)) << table.tabla.toStdString();
    EXPECT_EQ(db.columns("CAT_MONEDA").size(), 4);
    EXPECT_EQ(db.columns("PAGOS").size(), 70);
    EXPECT_FALSE(db.columnInfo("TEMP_IMPUESTOS", "SERIE"));
    EXPECT_TRUE(db.columnInfo("TEMP_IMPUESTOS", "FOLIO_Temp"));

    // The 3.3 columns reached the older tables.
    for (const char* header : {"FACTURAS", "NOTASCRED", "NOTASDESC", "NOTASCARGO"})
        for (const char* c : {"FORMAPAGO", "USOCFDI", "TOTALIMPUESTOSRETENIDOS", "FOLIODOC_SUSTITUCION"})
            EXPECT_TRUE(db.columnInfo(header, c)) << header << "." << c;
    for (const char* line : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"})
        EXPECT_TRUE(db.columnInfo(line, "CLAVEPREDIAL")) << line;
    EXPECT_TRUE(db.columnInfo("USUARIOS", "PIMPORTACAT"));
    EXPECT_TRUE(db.columnInfo("DATOSADUANALES", "NOPEDIMENTOCONCATENADO"));
    EXPECT_TRUE(db.columnInfo("RECEPCION_PAGOS", "CONTROL_RP"));
    // The old line types were widened.
    const auto cantidad = db.columnInfo("DETNDESC", "CANTIDAD");
    // Stops the test here if the column is absent, because the next lines dereference the result.
    ASSERT_TRUE(cantidad);
    EXPECT_EQ(cantidad->precision, 19);
    EXPECT_EQ(cantidad->scale, 6);
    EXPECT_EQ(db.columnInfo("CAT_TASAOCUOTA", "IMPUESTO")->length, 50);
    EXPECT_EQ(db.columnInfo("CAT_IMPUESTO", "DESCRIPCION")->length, 50);

    // makeCompany has already applied all three steps, so repeating them must log no statement.
    EXPECT_TRUE(stepStatements(db, &CrearTablasCatalogos33).isEmpty());
    EXPECT_TRUE(stepStatements(db, &AgregarColumnasCFDI33).isEmpty());
    EXPECT_TRUE(stepStatements(db, &AjustarTiposColumnasCFDI33).isEmpty());
    EXPECT_TRUE(messages.box.entries.isEmpty());

    // The receipts' key refuses a repeat and a missing part.
    ASSERT_TRUE(db.exec("INSERT INTO PAGOS (SUCURSAL, SERIE, FOLIO) VALUES ('1', 'P', 1)"));
    // The refusal arrives as a false return value. The insert of folio 2 further down shows that
    // the same SUCURSAL and SERIE may repeat as long as FOLIO differs.
    EXPECT_FALSE(db.exec("INSERT INTO PAGOS (SUCURSAL, SERIE, FOLIO) VALUES ('1', 'P', 1)"));
    EXPECT_FALSE(db.exec("INSERT INTO PAGOS (SUCURSAL, FOLIO) VALUES ('1', 2)"));
    EXPECT_TRUE(db.exec("INSERT INTO PAGOS (SUCURSAL, SERIE, FOLIO) VALUES ('1', 'P', 2)"));
}

TEST(CatalogSchema, ExistingTablesKeepTheirLayout)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    // Starts from a bare database because makeCompany would already have created CAT_ADUANA in its
    // full layout.
    ASSERT_TRUE(db.createDatabase("EMPRESA1") && db.use("EMPRESA1"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE CAT_ADUANA (C_ADUANA varchar(2) NULL)"));
    ASSERT_TRUE(db.exec("INSERT INTO CAT_ADUANA (C_ADUANA) VALUES ('01')"));
    ui::ScopedRecordingMessages messages;
    const QStringList ran = stepStatements(db, &CrearTablasCatalogos33);
    // One statement for each of the 34 tables except CAT_ADUANA, which exists already: 34 - 1 =
    // 33.
    EXPECT_EQ(ran.size(), 33);
    // The narrow one-column table is left as it was: the step goes by the table's existence and
    // does not add missing columns.
    EXPECT_EQ(db.columns("CAT_ADUANA").size(), 1);
    EXPECT_EQ(fixture::count(db, "CAT_ADUANA"), 1);
    EXPECT_TRUE(messages.box.entries.isEmpty());
}

TEST(CatalogSchema, LostConnectionShowsEachTablesMessagesUnderItsTitles)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPRESA1") && db.use("EMPRESA1"));
    // Closes the handle underneath the Db after the database has been selected, so the setup
    // succeeds and the step then runs without a connection.
    db.handle().close();
    ui::ScopedRecordingMessages messages;
    SchemaContext ctx(db);
    CrearTablasCatalogos33(ctx);

    const auto& e = messages.box.entries;
    // 32 tables give a connection message followed by a create message, and the last two give only
    // the create message: 66 entries. The assertion also guards the fixed indexes below, which go
    // up to 65.
    ASSERT_EQ(e.size(), 32 * 2 + 2);
    const QString create = "Ha ocurrio un Error al procesar el Create Table";
    const QString molveda = "Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table";
    const QString quarvelof = "Ha ocurrio un Error al procesar la conexion a QUARVELOF para el Create Table";
    struct Expected {
        int index;
        QString text, title;
    };
    // CAT_ADUANA first; TEMP_DATOSADUANALES (#21); PAGOS_DETDR (#25);
    // COMP_INTERESES (#30); PACS and USUARIOSPACS last with one message each.
    const Expected cases[] = {
        {0, molveda, "NUVFACF"},    {1, create, "NUVFACF"},    {40, molveda, "NUVFACF"},   {41, create, "NUVCFDI"},
        {48, quarvelof, "NUVCFDI"}, {49, create, "NUVCFDI"},   {58, molveda, "NUV"},       {59, create, "NUVCFDI"},
        {64, create, "NUVCFDI"},    {65, create, "NUVCFDI"},
    };
    for (const Expected& c : cases) {
        EXPECT_EQ(e[c.index].kind, ui::RecordingMessageBox::Kind::Error) << c.index;
        EXPECT_EQ(e[c.index].text, c.text) << c.index;
        EXPECT_EQ(e[c.index].title, c.title) << c.index;
    }
}

TEST(CatalogSchema, ColumnGroupsAreDecidedByTheirProbedColumnAndReportOnlyTheirOwnFailures)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPRESA1") && db.use("EMPRESA1"));
    // Older payment tables with rows, one already carrying PARTIDA.
    ASSERT_TRUE(db.execDdl("CREATE TABLE RECEPCION_PAGOS (SERIE varchar(50) NULL, FOLIO int NULL, PARTIDA int NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE PAGOS_DETDR (SERIE varchar(5) NULL, FOLIO int NULL)"));
    ASSERT_TRUE(db.exec("INSERT INTO RECEPCION_PAGOS (SERIE, FOLIO, PARTIDA) VALUES ('P', 1, NULL)"));
    ASSERT_TRUE(db.exec("INSERT INTO RECEPCION_PAGOS (SERIE, FOLIO, PARTIDA) VALUES ('P', 2, 7)"));
    // These rows have no PARTIDA column at all, unlike those in RECEPCION_PAGOS, and all five must
    // end up with CONTROL_RP = 1.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(db.exec("INSERT INTO PAGOS_DETDR (SERIE, FOLIO) VALUES ('P', ?)", {i}));
    // FACTURAS lacks USOCFDI while NOTASCRED already has it.
    ASSERT_TRUE(db.execDdl("CREATE TABLE FACTURAS (FOLIO int NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE NOTASCRED (FOLIO int NULL, USOCFDI varchar(500) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE NOTASDESC (FOLIO int NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE NOTASCARGO (FOLIO int NULL, FORMAPAGO varchar(200) NULL)"));

    ui::ScopedRecordingMessages messages;
    SchemaContext ctx(db);
    AgregarColumnasCFDI33(ctx);

    // USUARIOS and ARTICULOS are missing: their groups wait for the tables'
    // creation; the PARTIDA addition failed in group 21; group 22 went through.
    EXPECT_EQ(messages.box.texts(),
              (QStringList{"Ha ocurrio un Error al procesar el Alter Table para RECEPCION_PAGOS"}));
    // Ordering by FOLIO ties each value to its row: folio 1, with a null PARTIDA, gets 1, while
    // folio 2, with PARTIDA 7, does not. COALESCE makes an unset CONTROL_RP read as 0, so null and
    // zero both pass for the second row.
    EXPECT_EQ(fixture::column(db, "SELECT COALESCE(CONTROL_RP, 0) FROM RECEPCION_PAGOS ORDER BY FOLIO"),
              (QStringList{"1", "0"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM PAGOS_DETDR WHERE CONTROL_RP = 1").toInt(), 5);
    EXPECT_TRUE(db.columnInfo("FACTURAS", "USOCFDI"));
    // The column NOTASCRED already had does not keep NOTASDESC from getting its own, and the
    // single message expected above shows that nothing was reported about it.
    EXPECT_TRUE(db.columnInfo("NOTASDESC", "USOCFDI"));
    // FORMAPAGO is decided by FACTURAS alone: NOTASCARGO's own column made that addition fail silently.
    EXPECT_TRUE(db.columnInfo("NOTASDESC", "FORMAPAGO"));
}

TEST(CatalogSchema, TypeGroupsWidenOldTypesOnce)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPRESA1") && db.use("EMPRESA1"));
    for (const char* h : {"FACTURAS", "NOTASCRED", "NOTASDESC", "NOTASCARGO"})
        ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE %1 (MONEDA char(4) NULL, TOTALIMPUESTOSTRASLADADOS decimal(19,6) NULL)").arg(h)));
    for (const char* l : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"})
        ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE %1 (CANTIDAD int NULL, PRECIO money NULL)").arg(l)));
    // Rows go in before the types change, so the step has to convert stored values and not just
    // empty columns.
    ASSERT_TRUE(db.exec("INSERT INTO DETFAC (CANTIDAD, PRECIO) VALUES (3, 12.5)"));
    ASSERT_TRUE(db.exec("INSERT INTO FACTURAS (MONEDA) VALUES ('MXN')"));
    {
        // The catalog tables must exist before the type step, since TEMP_IMPUESTOS is checked at
        // the end. This context ends with its block, and the recorder starts after it, so only
        // messages from the type step count.
        SchemaContext ctx(db);
        CrearTablasCatalogos33(ctx);
    }
    ui::ScopedRecordingMessages messages;
    SchemaContext ctx(db);
    AjustarTiposColumnasCFDI33(ctx);
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();
    for (const char* h : {"FACTURAS", "NOTASCRED", "NOTASDESC", "NOTASCARGO"})
        EXPECT_EQ(db.columnInfo(h, "MONEDA")->length, 200) << h;
    for (const char* l : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"}) {
        EXPECT_EQ(db.columnInfo(l, "CANTIDAD")->precision, 19) << l;
        EXPECT_EQ(db.columnInfo(l, "PRECIO")->scale, 6) << l;
    }
    // A char(4) value is normally padded with blanks, so this exact comparison also requires that
    // no trailing blank comes back after the widening.
    EXPECT_EQ(db.scalar("SELECT MONEDA FROM FACTURAS").toString(), "MXN");
    // Compared through Decimal so that the new scale of 6 does not affect the text: 12.500000 must
    // read as 12.5.
    EXPECT_EQ(text::Decimal::fromVariant(db.scalar("SELECT PRECIO FROM DETFAC")).toString(), "12.5");
    EXPECT_EQ(db.columnInfo("TEMP_IMPUESTOS", "IMPUESTO")->length, 50);
    // Idle from now on.
    EXPECT_TRUE(stepStatements(db, &AjustarTiposColumnasCFDI33).isEmpty());
}
