#include "support/TestDb.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Passwords.h"
#include "shell/main/EsquemaEmpresa.h"
#include "shell/main/FolioTemporal.h"
#include "shell/main/SchemaChain.h"
#include "shell/main/UsuariosLayout.h"

#include <QRegularExpression>
#include <QSet>

using namespace nuv;
using nuv::shell::SchemaChain;
using nuv::shell::SchemaContext;

namespace {

bool makeCompany(db::Db& db, const QString& name = QStringLiteral("EMPRESA1"))
{
    return db.createDatabase(name) && db.use(name);
}

SchemaContext contextFor(db::Db& db)
{
    SchemaContext ctx(db);
    ctx.baseDatosEmpresa = db.currentDatabase();
    ctx.adminPassword = QStringLiteral("INICIAL");
    return ctx;
}

qint64 count(db::Db& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

} // namespace

TEST(SchemaChain, SlotsKeepTheirOrderAndUnknownSlotsAreRefused)
{
    SchemaChain chain;
    QStringList ran;
    ASSERT_TRUE(chain.registerStep("INE", [&](SchemaContext&) { ran << "INE"; }));
    ASSERT_TRUE(chain.registerStep("catalogos33", [&](SchemaContext&) { ran << "catalogos33"; }));
    ASSERT_TRUE(chain.registerStep("mercanciaCE", [&](SchemaContext&) { throw std::runtime_error("boom"); }));
    ASSERT_TRUE(chain.registerStep("usuarios40", [&](SchemaContext&) { ran << "usuarios40"; }));
    EXPECT_FALSE(chain.registerStep("noSuchSlot", [](SchemaContext&) {}));
    EXPECT_FALSE(chain.hasStep("comercioExterior"));

    NUV_TEST_DATABASE(t);
    SchemaContext ctx(t->db());
    chain.run(ctx); // a throwing step ends only itself
    EXPECT_EQ(ran, (QStringList{"catalogos33", "INE", "usuarios40"}));
    EXPECT_EQ(chain.slotNames().first(), "actualizarBaseDatos");
    EXPECT_EQ(chain.slotNames().last(), "indices");
}

TEST(SchemaChain, CreatesTheBaseTablesOnAnEmptyCompanyAndIsIdleOnTheNextRun)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(makeCompany(db));
    ui::ScopedRecordingMessages messages;
    SchemaChain chain;
    shell::registerShellSchemaSteps(chain);

    SchemaContext first = contextFor(db);
    chain.run(first);
    // Without invoice tables there is nothing to copy: the copies fail, once
    // reported, and the new catalogues stay empty.
    ASSERT_EQ(messages.box.entries.size(), 1) << messages.box.texts().join("\n").toStdString();
    EXPECT_EQ(messages.box.entries[0].text, "Ha ocurrio un Error al procesar el Create Table");
    EXPECT_EQ(messages.box.entries[0].title, "NUVFACF");
    EXPECT_EQ(count(db, "CLIENTES"), 0);
    messages.box.clear();
    for (const char* table : {"ARTICULOS", "CLIENTES", "RETENCIONES", "DETRETENCIONES", "DIVIDENDOS", "TEMP_ADDENDA",
                              "CAT_PAISES", "CAT_TIPOCONTRIBUYENTE", "USUARIOS", "FOLIOS_TEMP"})
        EXPECT_TRUE(db.tableExists(table)) << table;
    // The upgrade's columns reach the tables created in the same load.
    EXPECT_TRUE(db.columnInfo("CLIENTES", "METODOPAGO").has_value());
    EXPECT_TRUE(db.columnInfo("CLIENTES", "NUMREGIDTRIB").has_value());
    EXPECT_TRUE(db.columnInfo("ARTICULOS", "DESCRIPDESCUENTO").has_value());
    EXPECT_EQ(count(db, "CAT_PAISES"), 247);
    EXPECT_EQ(count(db, "CAT_TIPOCONTRIBUYENTE"), 9);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS WHERE login = 'ADMIN' AND p_todo = 1 AND p_reportes = 1").toInt(), 1);
    EXPECT_GT(first.statements(), 0);

    SchemaContext second = contextFor(db);
    chain.run(second);
    EXPECT_EQ(second.statements(), 0) << second.statementLog().join("\n").toStdString();
    EXPECT_TRUE(messages.box.entries.isEmpty());
    EXPECT_EQ(count(db, "CAT_PAISES"), 247);
    EXPECT_EQ(count(db, "USUARIOS"), 1);
}

TEST(SchemaChain, CountryCataloguesHoldTheirKeysInOrder)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(makeCompany(db));
    ui::ScopedRecordingMessages messages;
    SchemaContext ctx = contextFor(db);
    shell::ActualizarBaseDatos(ctx);

    struct Row {
        int id;
        const char* clave;
        const char* descripcion;
    };
    const Row rows[] = {{1, "AF", "AFGANISTAN (EMIRATO ISLAMICO DE)"},
                        {37, "TD", "CHAD (REPUBLICA DEL)"},
                        {66, "ES", "ESPAÑA (REINO DE)"},
                        {148, "MX", "MEXICO (ESTADOS UNIDOS MEXICANOS)"},
                        {169, "PIK", "PACIFICO, ISLAS DEL (ADMON. E.U.A.)"},
                        {184, "GB", "REINO UNIDO DE LA GRAN BRETAÑA E IRLANDA DEL NORTE"},
                        {191, "CD", "REPUBLICA POPULAR DEL CONGO"},
                        {243, "VG", "VIRGENES. ISLAS (BRITANICAS)"},
                        {247, "ZW", "ZIMBABWE (REPUBLICA DE)"}};
    for (const Row& r : rows) {
        db::Query q = db.query("SELECT CLAVE, DESCRIPCION FROM CAT_PAISES WHERE ID = ?", {r.id});
        ASSERT_TRUE(q.next()) << r.id;
        EXPECT_EQ(q.text("CLAVE"), QString::fromUtf8(r.clave));
        EXPECT_EQ(q.text("DESCRIPCION"), QString::fromUtf8(r.descripcion));
    }
    // Every description distinct, short and of the allowed characters.
    QSet<QString> seen;
    db::Query all = db.query("SELECT DESCRIPCION FROM CAT_PAISES");
    static const QRegularExpression allowed(QString::fromUtf8("^[A-ZÑ ().,\\-]{1,58}$"));
    while (all.next()) {
        const QString d = all.text("DESCRIPCION");
        EXPECT_TRUE(allowed.match(d).hasMatch()) << d.toStdString();
        EXPECT_FALSE(seen.contains(d)) << d.toStdString();
        seen.insert(d);
    }
    EXPECT_EQ(seen.size(), 247);
    EXPECT_EQ(db.scalar("SELECT CLAVE FROM CAT_TIPOCONTRIBUYENTE WHERE DESCRIPCION = ?", {"Persona moral"}).toString(), "3");
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_TIPOCONTRIBUYENTE WHERE ID = 1").toString(),
              QString::fromUtf8("Artistas, deportistas y espectáculos públicos"));
}

TEST(SchemaChain, UpgradeConvertsOldColumnsOnceAndKeepsValues)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(makeCompany(db));
    ui::ScopedRecordingMessages messages;
    // An older generation: int quantities, money prices, int PLAZO, narrow METODOPAGO.
    for (const char* line : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"})
        ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [%1]([CANTIDAD] [decimal](12,4) NULL, [PRECIO] [money] NULL, "
                                              "[DESCUENTOART] [money] NULL, [IMPORTE] [money] NULL)")
                                   .arg(line)));
    for (const char* h : {"FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC", "PAGOS"})
        ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [%1]([FOLIO] [int] NULL, [PLAZO] [int] NULL)").arg(h)));
    ASSERT_TRUE(db.execDdl("CREATE TABLE CLIENTES (ID int IDENTITY(1,1) NOT NULL, CONTRIBUYENTE varchar(200) NULL, "
                           "PLAZO int NULL, NUMCTAPAG varchar(100) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE ARTICULOS (ID int IDENTITY(1,1) NOT NULL, ARTICULO varchar(25) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE SUCURSALES (SUCURSAL varchar(10) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE VARSIS (RFC varchar(13) NULL, CONTRIBUYENTE varchar(200) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE DATOS_RESPONSE (DETAIL varchar(8000) NULL, ENCABEZADO varchar(8000) NULL)"));
    ASSERT_TRUE(db.exec("INSERT INTO DETFAC (CANTIDAD, PRECIO) VALUES (?, ?)", {"2.5000", "10.1234"}));
    ASSERT_TRUE(db.exec("INSERT INTO CLIENTES (CONTRIBUYENTE, PLAZO, NUMCTAPAG) VALUES (?, ?, ?)", {"ACME", 30, "1234"}));
    ASSERT_TRUE(db.exec("INSERT INTO ARTICULOS (ARTICULO) VALUES (?)", {"A1"}));
    ASSERT_TRUE(db.exec("INSERT INTO VARSIS (RFC) VALUES (?)", {"AAA010101AAA"}));

    SchemaContext ctx = contextFor(db);
    shell::ActualizarBaseDatos(ctx);

    auto info = [&](const char* table, const char* col) { return db.columnInfo(table, col).value_or(db::ColumnInfo{}); };
    for (const char* line : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO"}) {
        for (const char* col : {"CANTIDAD", "PRECIO", "DESCUENTOART", "IMPORTE"}) {
            EXPECT_EQ(info(line, col).precision, 19) << line << "." << col;
            EXPECT_EQ(info(line, col).scale, 6) << line << "." << col;
        }
    }
    for (const char* h : {"CLIENTES", "FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC", "PAGOS"})
        EXPECT_EQ(info(h, "PLAZO").declaredType, "VARCHAR") << h;
    EXPECT_EQ(info("FACTURAS", "METODOPAGO").length, 200);
    EXPECT_EQ(info("NOTASDESC", "NUMCTAPAG").length, 100);
    EXPECT_TRUE(db.scalar("SELECT CANTIDAD FROM DETFAC").toString().startsWith("2.5"));
    EXPECT_EQ(db.scalar("SELECT PLAZO FROM CLIENTES").toString(), "30");
    EXPECT_EQ(db.scalar("SELECT DESCRIPDESCUENTO FROM ARTICULOS").toString(), "DESCUENTO");
    EXPECT_EQ(db.scalar("SELECT PROVEEDORCORREO FROM VARSIS").toString(), "Otro");
    EXPECT_EQ(db.scalar("SELECT ASUNTOCORREO FROM VARSIS").toString(), QString::fromUtf8("Envío del Comprobante Fiscal Digital:"));
    EXPECT_EQ(info("DATOS_RESPONSE", "DETAIL").length, -1); // unlimited text now
    // CLIENTES had NUMCTAPAG already: its add fails, its values stay, one message.
    EXPECT_EQ(db.scalar("SELECT NUMCTAPAG FROM CLIENTES").toString(), "1234");
    EXPECT_EQ(db.scalar("SELECT METODOPAGO FROM CLIENTES").toString(), "");
    ASSERT_EQ(messages.box.entries.size(), 1) << messages.box.texts().join("\n").toStdString();
    EXPECT_EQ(messages.box.entries[0].text, "Ha ocurrio un Error al procesar el Alter Table");
    EXPECT_EQ(messages.box.entries[0].title, "NUVCFDIR");
    EXPECT_EQ(messages.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);

    messages.box.clear();
    SchemaContext again = contextFor(db);
    shell::ActualizarBaseDatos(again);
    EXPECT_EQ(again.statements(), 0) << again.statementLog().join("\n").toStdString();
    EXPECT_TRUE(messages.box.entries.isEmpty());
}

TEST(SchemaChain, CompanyListColumnsOnlyInTheCentralDatabase)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    for (const char* name : {"QUARVELOR", "QUARVELOR2"}) {
        ASSERT_TRUE(makeCompany(db, name));
        ASSERT_TRUE(db.execDdl("CREATE TABLE EMPRESAS (NOMBRE varchar(100) NULL, DBASE varchar(10) NULL)"));
        ASSERT_TRUE(db.exec("INSERT INTO EMPRESAS (NOMBRE, DBASE) VALUES ('X', 'QUARVELOR')"));
        SchemaContext ctx(db);
        ctx.baseDatosEmpresa = QString::fromLatin1(name).toLower(); // letter case does not matter
        shell::ActualizarBaseDatos(ctx);
    }
    ASSERT_TRUE(db.use("QUARVELOR2"));
    EXPECT_FALSE(db.columnInfo("EMPRESAS", "CALLE").has_value());
    ASSERT_TRUE(db.use("QUARVELOR"));
    EXPECT_EQ(db.columnInfo("EMPRESAS", "CALLE")->length, 500);
    EXPECT_EQ(db.columnInfo("EMPRESAS", "CP")->length, 50);
    EXPECT_EQ(db.columnInfo("EMPRESAS", "PAIS")->length, 100);
    EXPECT_EQ(db.columnInfo("EMPRESAS", "DBASE")->length, 13);
    EXPECT_EQ(db.scalar("SELECT CALLE FROM EMPRESAS").toString(), "");
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();
}

TEST(SchemaChain, BaseTablesCopyCustomersAndArticlesFromInvoicesOnce)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(makeCompany(db));
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(db.execDdl("CREATE TABLE FACTURAS (NOMBRE varchar(200) NULL, RFC varchar(15) NULL, DIRECCION varchar(200) NULL, "
                           "COLONIA varchar(200) NULL, CIUDAD varchar(200) NULL, DELEGACION varchar(100) NULL, CP varchar(50) NULL, "
                           "ESTADO varchar(100) NULL, PAIS varchar(150) NULL, PLAZO varchar(200) NULL, CORREO varchar(500) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE DETFAC (ARTICULO varchar(25) NULL, DESCRIPCION varchar(1500) NULL, "
                           "UNIDAD varchar(10) NULL, PRECIO money NULL)"));
    const QString ins = "INSERT INTO FACTURAS (NOMBRE, RFC, DIRECCION) VALUES (?, ?, ?)";
    ASSERT_TRUE(db.exec(ins, {"ACME", "AAA010101AAA", "Calle 1"}));
    ASSERT_TRUE(db.exec(ins, {"ACME", "AAA010101AAA", "Calle 1"}));
    ASSERT_TRUE(db.exec(ins, {"ACME", "AAA010101AAA", "Calle 2"}));
    ASSERT_TRUE(db.exec("INSERT INTO DETFAC (ARTICULO, PRECIO) VALUES ('X', 1.5)"));
    // ARTICULOS exists already: its creation fails and its rows stay as they were.
    ASSERT_TRUE(db.execDdl("CREATE TABLE ARTICULOS (ID int IDENTITY(1,1) NOT NULL, ARTICULO varchar(25) NULL, "
                           "DESCRIPCION varchar(1500) NULL, UNIDAD varchar(10) NULL, PRECIO money NULL)"));
    ASSERT_TRUE(db.exec("INSERT INTO ARTICULOS (ARTICULO) VALUES ('Y')"));

    SchemaContext ctx = contextFor(db);
    EXPECT_TRUE(shell::CrearTablasBase(ctx));
    EXPECT_EQ(count(db, "CLIENTES"), 2);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CLIENTES WHERE CONTRIBUYENTE = 'ACME'").toInt(), 2);
    EXPECT_EQ(count(db, "ARTICULOS"), 1);
    EXPECT_EQ(messages.box.texts(), QStringList{"Ha ocurrio un Error al procesar el Create Table"});
    EXPECT_EQ(messages.box.entries[0].title, "NUVFACF");

    messages.box.clear();
    SchemaContext again = contextFor(db);
    EXPECT_FALSE(shell::CrearTablasBase(again));
    EXPECT_EQ(again.statements(), 0);
    EXPECT_EQ(count(db, "CLIENTES"), 2);
    EXPECT_TRUE(messages.box.entries.isEmpty());
}

// A probe that fails on a connection still open (the server gave up on the
// session) shows the test message, then the group message, for each group.
TEST(SchemaChain, BaseTablesProbeFailingOnAnOpenConnection)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "SQLite keeps answering a connection it has open";
    db::Db& db = t->db();
    ASSERT_TRUE(makeCompany(db));
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(db.begin());
    EXPECT_FALSE(db.exec("SELECT * FROM NO_SUCH_TABLE"));
    ASSERT_TRUE(db.handle().isOpen());
    SchemaContext ctx = contextFor(db);
    EXPECT_FALSE(shell::CrearTablasBase(ctx));
    db.rollback();
    const QString test = "Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table";
    const QString group = "Ha ocurrio un Error al procesar el Create Table";
    const QStringList texts{test, group, test, group, test, group, test, group};
    EXPECT_EQ(messages.box.texts(), texts);
    QStringList titles;
    for (const auto& e : messages.box.entries) {
        titles << e.title;
        EXPECT_EQ(e.kind, ui::RecordingMessageBox::Kind::Error);
    }
    EXPECT_EQ(titles, (QStringList{"NUVFACF", "NUVFACF", "NUV", "NUVCFDI", "NUV", "NUVCFDI", "NUV", "NUVCFDI"}));
    EXPECT_FALSE(db.tableExists("CLIENTES"));
}

TEST(SchemaChain, CaptureKeysAreDrawnPerStagingAreaAndUser)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(makeCompany(db));
    ui::ScopedRecordingMessages messages; // a bare company has no invoices to copy
    SchemaChain chain;
    shell::registerShellSchemaSteps(chain);
    SchemaContext ctx = contextFor(db);
    chain.run(ctx);

    QString error;
    const auto draw = [&](const char* area, const char* user) {
        return shell::NuevoFolioTemporal(db, QString::fromLatin1(area), QString::fromLatin1(user), &error);
    };
    EXPECT_EQ(draw("TEMP_IMPLOCALES", "ANA"), 1);
    EXPECT_EQ(draw("TEMP_IMPLOCALES", "ANA"), 2);
    EXPECT_EQ(draw("TEMP_IMPLOCALES", "LUIS"), 1);
    EXPECT_EQ(draw("TEMP_REGINE", "ANA"), 1);
    // A draw inside the caller's transaction is undone with it; the next
    // draw then repeats the key no row was staged under.
    ASSERT_TRUE(db.begin());
    EXPECT_EQ(draw("TEMP_IMPLOCALES", "ANA"), 3);
    db.rollback();
    EXPECT_EQ(draw("TEMP_IMPLOCALES", "ANA"), 3);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}
