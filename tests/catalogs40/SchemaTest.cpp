#include "Fixture40.h"

#include "catalogs40/EsquemaCatalogos40.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"

using namespace nuv;
using namespace nuv::catalogs40;
using nuv::shell::SchemaContext;

namespace {

QStringList run(db::Db& db, void (*step)(SchemaContext&))
{
    SchemaContext ctx(db);
    step(ctx);
    return ctx.statementLog();
}

QStringList columnNames(db::Db& db, const QString& table)
{
    QStringList out;
    for (const auto& c : db.columns(table))
        out << c.name.toUpper();
    return out;
}

} // namespace

TEST(Catalogs40Schema, NewCompanyGetsEveryTableAndTheNextLoadOnlyProbes)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    for (const auto& e : messages.box.entries)
        ADD_FAILURE() << e.title.toStdString() << ": " << e.text.toStdString();

    for (const auto* list : {&TablasCatalogos40(), &TablasCFDI40(), &TablasComercioExterior(), &TablasCatalogosCE()})
        for (const TablaNueva& tabla : *list)
            EXPECT_TRUE(db.tableExists(tabla.tabla)) << tabla.tabla.toStdString();
    EXPECT_EQ(columnNames(db, "CAT_MESES"), (QStringList{"C_MESES", "DESCRIPCION"}));
    EXPECT_EQ(db.columnInfo("CAT_OBJETOIMP", "C_OBJETOIMP")->length, 20);
    EXPECT_EQ(columnNames(db, "INFORMACIONGLOBAL"),
              (QStringList{"SUCURSAL", "SERIE", "FOLIO", "PERIODICIDAD", "MESES", "AÑO", "QUE", "QUIEN", "CUANDO", "DONDE"}));
    EXPECT_EQ(db.columns("Totales_pagos").size(), 17);
    EXPECT_EQ(db.columnInfo("Impuestos_trasladosp", "Impuestop")->length, 50);
    EXPECT_EQ(db.columnInfo("Impuestos_retencionesp", "Impuestop")->length, 10);
    EXPECT_EQ(db.columns("COMERCIOEXTERIOR").size(), 50);
    EXPECT_EQ(columnNames(db, "CAT_COLONIA"), (QStringList{"CLAVECOLONIA", "CLAVECP", "DESCOLONIA"}));
    EXPECT_EQ(db.columnInfo("CAT_FRACCIONARANCELARIA", "C_DESCRIPCION")->length, 5000);

    // The 4.0 columns reached the older tables.
    for (const char* header : {"FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC", "PAGOS"})
        for (const char* c : {"VersionCFDI", "RegimenFiscalReceptor", "Exportacion"})
            EXPECT_TRUE(db.columnInfo(header, c)) << header << "." << c;
    for (const char* line : {"DETFAC", "DETNCRED", "DETNDESC", "DETNCARGO", "DETPAGOS"})
        EXPECT_TRUE(db.columnInfo(line, "ObjetoImp")) << line;
    for (const char* header : {"FACTURAS", "NOTASCRED", "NOTASDESC", "NOTASCARGO"})
        EXPECT_TRUE(db.columnInfo(header, "COMPLEMENTO")) << header;
    for (const auto& [table, column] : {std::pair{"VARSIS", "Denominacion"}, {"VARSIS", "FacAtrAdquirente"},
                                        {"VARSIS", "CURP"}, {"VARSIS", "REFERENCIA"}, {"CLAFIEL", "CERTIFICADO"},
                                        {"CAT_USOCFDI", "C_REGIMENFISCALRECEPTOR"}, {"CLIENTES", "RegimenFiscalReceptor"},
                                        {"ARTICULOS", "ObjetoImp"}, {"PAGOS_DETDR", "OBJETO_IMP_DR"},
                                        {"TEMP_PAGOS_DETDR", "EQUIVALENCIA_DR"}})
        EXPECT_TRUE(db.columnInfo(table, column)) << table << "." << column;
    const auto equivalencia = db.columnInfo("PAGOS_DETDR", "EQUIVALENCIA_DR");
    ASSERT_TRUE(equivalencia);
    EXPECT_EQ(equivalencia->precision, 18);
    EXPECT_EQ(equivalencia->scale, 10);

    // The dated change: one row, the running version, today's server date.
    EXPECT_EQ(fixture::count(db, "CAMBIOS_SAT"), 1);
    EXPECT_EQ(db.scalar("SELECT VERSION FROM CAMBIOS_SAT WHERE CAMBIO = '10Digitos'").toString(), "4.0.33");
    const QString fecha = FechaCambiosSAT(db);
    EXPECT_EQ(fecha.left(10), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(fecha.size(), 19);

    // A second load only probes, on both engines.
    for (auto step : {&CrearTablasComercioExterior, &CrearTablasCatalogos40, &CrearTablasCFDI40, &AgregarColumnasCFDI40,
                      &AsignarTipoDocumentoSeries, &CopiarCertificadoAprobacion, &ConvertirRegimenSucursales,
                      &AmpliarEquivalenciaDR, &CrearTablaCambiosSAT, &AjustarColumnasMercanciaCE})
        EXPECT_EQ(run(db, step), QStringList());
    EXPECT_EQ(fixture::count(db, "CAMBIOS_SAT"), 1);
    EXPECT_TRUE(messages.box.entries.isEmpty());

    // The steps sit in their slots of the main window's chain.
    shell::SchemaChain chain;
    registerCatalogs40SchemaSteps(chain);
    for (const char* slot : {"comercioExterior", "catalogos40", "CFDI40", "columnasCFDI40", "tipoDocumentoSeries",
                             "certificadoAprobacion", "regimenSucursales", "equivalenciaDR", "cambiosSAT", "mercanciaCE"})
        EXPECT_TRUE(chain.hasStep(slot)) << slot;
}

TEST(Catalogs40Schema, ExistingTablesAreLeftAsTheyAre)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(db.createDatabase("EMPRESA2") && db.use("EMPRESA2"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE CAT_MESES (CLAVE varchar(5) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE COMERCIOEXTERIOR (SERIE varchar(10) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE CAMBIOS_SAT (Cambio varchar(50) NULL, Version varchar(20) NULL, Fecha datetime NULL)"));
    run(db, &CrearTablasCatalogos40);
    run(db, &CrearTablasComercioExterior);
    run(db, &CrearTablaCambiosSAT);
    EXPECT_EQ(columnNames(db, "CAT_MESES"), QStringList{"CLAVE"});
    EXPECT_TRUE(db.tableExists("CAT_EXPORTACION"));
    // Only the header table is probed: the goods tables are not made.
    EXPECT_FALSE(db.tableExists("COMERCIOEXTERIORMERCANCIA"));
    EXPECT_TRUE(db.tableExists("CAT_UNIDADADUANA"));
    // An existing change table is never filled.
    EXPECT_EQ(fixture::count(db, "CAMBIOS_SAT"), 0);
    EXPECT_EQ(FechaCambiosSAT(db), "");
    EXPECT_TRUE(messages.box.entries.isEmpty());
}

TEST(Catalogs40Schema, ChangeDateIsFormattedAndDecidesTheEquivalenceDecimals)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPRESA3") && db.use("EMPRESA3"));
    run(db, &CrearTablaCambiosSAT);
    ASSERT_TRUE(db.exec("UPDATE CAMBIOS_SAT SET FECHA = ?", {QDateTime(QDate(2022, 7, 5), QTime(13, 4, 9))}));
    const QString fecha = FechaCambiosSAT(db);
    EXPECT_EQ(fecha, "05/07/2022 13:04:09");
    EXPECT_EQ(DecimalesEquivalenciaDR(fecha, QDateTime(QDate(2022, 7, 5), QTime(23, 59))), 6);
    EXPECT_EQ(DecimalesEquivalenciaDR(fecha, QDateTime(QDate(2022, 7, 4), QTime(0, 0))), 6);
    EXPECT_EQ(DecimalesEquivalenciaDR(fecha, QDateTime(QDate(2022, 7, 6), QTime(0, 0))), 10);
}

TEST(Catalogs40Schema, ValueColumnsAreWidenedKeepingTheirValues)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(db.createDatabase("EMPRESA4") && db.use("EMPRESA4"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE COMERCIOEXTERIORMERCANCIA (SERIE varchar(10) NULL, VALORUNITARIOADUANA decimal(18,2) NULL, "
                           "VALORDOLARES int NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE PAGOS_DETDR (SERIE varchar(10) NULL, EQUIVALENCIA_DR decimal(18,6) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE TEMP_PAGOS_DETDR (SERIE varchar(10) NULL, EQUIVALENCIA_DR decimal(18,6) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE COMERCIOEXTERIOR (SERIE varchar(10) NULL, TIPOCAMBIOUSD decimal(18,2) NULL)"));
    ASSERT_TRUE(db.exec("INSERT INTO COMERCIOEXTERIORMERCANCIA VALUES ('A', 12.34, 7)"));
    ASSERT_TRUE(db.exec("INSERT INTO PAGOS_DETDR VALUES ('A', 19.123456)"));

    run(db, &AjustarColumnasMercanciaCE); // TEMP_CE_MERCANCIA is missing: left alone, silently
    run(db, &AmpliarEquivalenciaDR);
    run(db, &CrearTablasComercioExterior); // the staging twin is missing: its change fails silently
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();

    const auto check = [&](const char* table, const char* column, int precision, int scale) {
        const auto c = db.columnInfo(table, column);
        ASSERT_TRUE(c) << column;
        EXPECT_EQ(c->precision, precision) << column;
        EXPECT_EQ(c->scale, scale) << column;
    };
    check("COMERCIOEXTERIORMERCANCIA", "VALORUNITARIOADUANA", 19, 6);
    check("COMERCIOEXTERIORMERCANCIA", "VALORDOLARES", 19, 4);
    check("PAGOS_DETDR", "EQUIVALENCIA_DR", 18, 10);
    check("TEMP_PAGOS_DETDR", "EQUIVALENCIA_DR", 18, 10);
    check("COMERCIOEXTERIOR", "TIPOCAMBIOUSD", 18, 6);
    EXPECT_DOUBLE_EQ(db.scalar("SELECT VALORUNITARIOADUANA FROM COMERCIOEXTERIORMERCANCIA").toDouble(), 12.34);
    EXPECT_EQ(db.scalar("SELECT VALORDOLARES FROM COMERCIOEXTERIORMERCANCIA").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(db.scalar("SELECT EQUIVALENCIA_DR FROM PAGOS_DETDR").toDouble(), 19.123456);

    // A money or a wider decimal column is not a candidate.
    ASSERT_TRUE(db.execDdl("CREATE TABLE TEMP_CE_MERCANCIA (VALORUNITARIOADUANA decimal(28,6) NULL, VALORDOLARES decimal(9,2) NULL)"));
    EXPECT_EQ(run(db, &AjustarColumnasMercanciaCE), QStringList());
}

TEST(Catalogs40Schema, SeriesGetTheirTypeBranchAndOnlyTheirOwnCertificate)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    ASSERT_TRUE(db.exec("DELETE FROM SUCURSALES") && db.exec("DELETE FROM CLAFIEL"));
    const auto branch = [&](const char* key, const char* factura, const char* pago, const char* regimen) {
        ASSERT_TRUE(db.exec("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA, SERIEPAGO, REGIMEN) VALUES (?, ?, ?, ?)",
                            {key, factura, pago, regimen}))
            << db.lastError().toStdString();
    };
    branch("1", "A", "B", "601");
    branch("2", "C", "A", "general de ley personas MORALES");
    branch("3", "D", "D", "Régimen inventado");
    const auto serie = [&](const char* s, const char* cer, const QVariant& numero) {
        ASSERT_TRUE(db.exec("INSERT INTO CLAFIEL (SERIE, ARCHIVOCER, CERTIFICADO) VALUES (?, ?, ?)", {s, cer, numero}));
    };
    serie("A", "/certs/uno.cer", "00001000000500000001");
    serie("B", "/certs/uno.cer", QVariant());
    serie("C", "/certs/dos.cer", "");
    serie("D", "/certs/tres.cer", "00001000000500000003");
    serie("E", "/certs/cuatro.cer", QVariant());
    ASSERT_TRUE(db.exec("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Retenciones' WHERE SERIE = 'D'"));
    ASSERT_TRUE(db.exec("INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES "
                        "('601', 'General de Ley Personas Morales'), ('612', 'Personas Físicas con Actividades Empresariales')"));
    ASSERT_TRUE(db.exec("UPDATE SUCURSALES SET REGIMEN = 'PERSONAS FISICAS  con actividades empresariales' WHERE SUCURSAL = '3'"));

    run(db, &AsignarTipoDocumentoSeries);
    run(db, &CopiarCertificadoAprobacion);
    run(db, &ConvertirRegimenSucursales);
    EXPECT_TRUE(messages.box.entries.isEmpty());

    const auto row = [&](const char* s) {
        db::Query q = db.query("SELECT TIPO_DOCUMENTO, SUCURSAL, CERTIFICADO FROM CLAFIEL WHERE SERIE = ?", {s});
        EXPECT_TRUE(q.next());
        return QStringList{q.text("TIPO_DOCUMENTO"), q.text("SUCURSAL"), q.text("CERTIFICADO")};
    };
    // A is the invoice serie of branch 1 and the payment serie of branch 2: the later branch stays.
    EXPECT_EQ(row("A"), (QStringList{"Pagos", "2", "00001000000500000001"}));
    // B signs with A's certificate file and takes its number.
    EXPECT_EQ(row("B"), (QStringList{"Pagos", "1", "00001000000500000001"}));
    // C and E use certificates of their own whose number is unknown: nothing is copied.
    EXPECT_EQ(row("C"), (QStringList{"Facturas", "2", ""}));
    EXPECT_EQ(row("E"), (QStringList{"", "", ""}));
    // A serie that already has a type keeps it.
    EXPECT_EQ(row("D"), (QStringList{"Retenciones", "", "00001000000500000003"}));

    // Regimes given by description (any case, accents, blanks) become keys.
    EXPECT_EQ(fixture::column(db, "SELECT REGIMEN FROM SUCURSALES ORDER BY SUCURSAL"), (QStringList{"601", "601", "612"}));
    EXPECT_EQ(ClaveRegimenFiscal(db, "Régimen inventado"), "");
    EXPECT_EQ(ClaveRegimenFiscal(db, "GENERAL DE LEY PERSONAS MORALES"), "601");
}

TEST(Catalogs40Schema, OnlyTheProbedColumnDecidesAGroup)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMPRESA5") && db.use("EMPRESA5"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE FACTURAS (SERIE varchar(10) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE NOTASCRED (SERIE varchar(10) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE PAGOS (SERIE varchar(10) NULL, VersionCFDI varchar(20) NULL)"));
    ASSERT_TRUE(db.execDdl("CREATE TABLE NOTASCARGO (SERIE varchar(10) NULL, ADDENDA varchar(20) NULL)"));
    run(db, &AgregarColumnasCFDI40);
    for (const char* table : {"FACTURAS", "NOTASCRED", "PAGOS"})
        EXPECT_TRUE(db.columnInfo(table, "VersionCFDI")) << table;
    EXPECT_EQ(db.columns("PAGOS").size(), 4); // VersionCFDI once, plus the regime and export columns
    // FACTURAS already has ADDENDA: nothing is added elsewhere either.
    ASSERT_TRUE(db.addColumn("FACTURAS", "ADDENDA VARCHAR(20)"));
    run(db, &CrearTablasComercioExterior);
    EXPECT_FALSE(db.columnInfo("NOTASCRED", "ADDENDA"));
    EXPECT_TRUE(db.columnInfo("NOTASCRED", "COMPLEMENTO"));
}

TEST(Catalogs40Schema, ALostConnectionIsReportedPerStatementAndTheStepsEnd)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(db.createDatabase("EMPRESA6") && db.use("EMPRESA6"));
    db.handle().close();
    run(db, &CrearTablasCFDI40);
    QStringList expected;
    for (int i = 0; i < 6; ++i)
        expected << "Ha ocurrio un Error al procesar la conexion a Base de Datos para el Create Table"
                 << "Ha ocurrio un Error al procesar el Create Table";
    EXPECT_EQ(messages.box.texts(), expected);
    messages.box.clear();
    run(db, &AjustarColumnasMercanciaCE);
    expected.clear();
    for (int i = 0; i < 4; ++i)
        expected << "Ha ocurrio un Error al procesar la conexion a COMERCIOEXTERIORMERCANCIA para el Alter Table"
                 << "Ha ocurrio un Error al procesar el Alter Table";
    EXPECT_EQ(messages.box.texts(), expected);
    for (const auto& e : messages.box.entries) {
        EXPECT_EQ(e.kind, ui::RecordingMessageBox::Kind::Error);
        EXPECT_EQ(e.title, "NUVCFDIR");
    }
    // A probe that cannot answer still sends the dollar rate's change.
    EXPECT_TRUE(run(db, &CrearTablasComercioExterior)
                    .contains("ALTER TABLE COMERCIOEXTERIOR ALTER COLUMN TIPOCAMBIOUSD DECIMAL(18,6)"));
}
