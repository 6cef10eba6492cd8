/*
 * Tests the catalogue import by writing workbooks to a temporary directory, importing them into a
 * newly made company database and comparing the table contents and the recorded messages. Two
 * tests import whole workbooks, one for each layout that the fixtures build, against a shared list
 * of expected row counts. Others make an import fail at different points and check that the
 * earlier rows survive. The remaining ones call the table load, the heading check or the sheet
 * reader directly. Recorders are installed after makeCompany, which swaps the message box itself,
 * so they hold import messages alone.
 */
#include "CatalogFixtures.h"

#include "catalogs/ImportaCatalogo.h"
#include "platform/excel/Workbook.h"
#include "platform/text/Decimal.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::catalogs;
using excel::Cell;
using fixture::Rows;

namespace {

// Compared character by character with what the import shows, unaccented spelling included.
// Depending on the failure it follows a more specific message or begins the one that carries the
// database's reason.
const QString kError = "Ocurrio un error intentelo mas tarde";

QString noRegistros(const QString& sheet)
{
    return "No Existen registros en la hoja " + sheet + ".";
}

// Uses EXPECT and not ASSERT because a fatal assertion cannot be used in a function that returns a
// value. A failed write is recorded and the path is returned all the same.
QString write(const QTemporaryDir& dir, const QString& name, const std::vector<excel::SheetData>& sheets)
{
    const QString path = dir.filePath(name);
    QString error;
    EXPECT_TRUE(excel::writeXlsx(path, sheets, &error)) << error.toStdString();
    return path;
}

// The key heading is in lower case while the table's column is C_ADUANA, so tests built on this
// sheet also cover matching without regard to case.
excel::SheetData aduanas(Rows rows, const QString& name = "c_Aduana")
{
    return fixture::sheet(name, {"c_aduana", "Descripcion"}, std::move(rows));
}

// Counts the rows that one recorded progress saw.
struct Counting : ProgresoImportacion {
    // Both figures start at -1, so an import that never reports progress differs from one that
    // reports zero rows.
    int runs = 0;
    qint64 last = -1, total = -1;
    void ejecuta(const std::function<void()>& work) override
    {
        ++runs;
        // The import's work is inside this function object; without the call nothing would be
        // imported.
        work();
    }
    void avance(qint64 done, qint64 all) override
    {
        // Keeps the latest report alone, so after an import it shows the final state.
        last = done;
        total = all;
    }
};

// The rows each catalogue of the list holds after an import of a workbook
// with the given numbers of product keys and postal codes.
struct ExpectedRows {
    // The catalogue's name without a prefix. The tests put CAT_ in front and change it to upper
    // case to get the table.
    const char* name;
    qint64 rows;
};
// Longer lists are counted from the CSV files, so new SAT data moves the expectation with it; some
// short lists have fixed counts and would need an edit. The two arguments must equal those given
// to the sheet builder.
std::vector<ExpectedRows> expectedRows(int products, int postal)
{
    const auto csvCount = [](const char* file) { return qint64(fixture::readCsv(fixture::satCatalogue(file)).size()); };
    return {
        {"Aduana", csvCount("cfdi_40_aduanas.csv")},
        {"ClaveProdServ", products},
        {"ClaveUnidad", csvCount("cfdi_40_claves_unidades.csv")},
        {"CodigoPostal", postal},
        {"FormaPago", csvCount("cfdi_40_formas_pago.csv")},
        {"Impuesto", 3},
        {"MetodoPago", 2},
        {"Moneda", csvCount("cfdi_40_monedas.csv")},
        {"NumPedimentoAduana", 300},
        {"Pais", csvCount("cfdi_40_paises.csv")},
        {"PatenteAduanal", csvCount("cfdi_40_patentes_aduanales.csv")},
        {"RegimenFiscal", csvCount("cfdi_40_regimenes_fiscales.csv")},
        {"TasaOCuota", csvCount("cfdi_40_reglas_tasa_cuota.csv")},
        {"TipoDeComprobante", 5},
        {"TipoFactor", 3},
        {"TipoRelacion", csvCount("cfdi_40_tipos_relaciones.csv")},
        {"UsoCFDI", csvCount("cfdi_40_usos_cfdi.csv")},
        {"Exportacion", 4},
        {"Periodicidad", 5},
        {"Meses", 18},
        {"ObjetoImp", csvCount("cfdi_40_objetos_impuestos.csv")},
    };
}

} // namespace

TEST(ImportaCatalogoSAT, EveryCatalogueOfTheTemplateImportsWithTheSatKeys)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    QTemporaryDir dir;
    // The 95000 postal codes run from 01000 to 95999 and fill two sheets of 47500 rows.
    const int products = 52000, postal = 95000;
    const QString path = write(dir, "PlantillaCatalogos.xlsx", fixture::templateSheets(products, postal));
    ui::ScopedRecordingMessages messages;

    const auto expected = expectedRows(products, postal);
    for (const auto& e : expected) {
        Counting progress;
        // One workbook serves the whole loop, so each import has to find its own sheet or sheets
        // among all the others.
        EXPECT_TRUE(ImportaCatalogoSAT(db, path, e.name, &progress)) << e.name;
        EXPECT_EQ(fixture::count(db, QStringLiteral("CAT_") + QString(e.name).toUpper()), e.rows) << e.name;
        // The whole import runs inside one ejecuta call, and its last progress report has to equal
        // the number of rows stored.
        EXPECT_EQ(progress.runs, 1);
        EXPECT_EQ(progress.last, e.rows);
    }
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();

    // Keys come back as the SAT writes them, leading zeros included.
    QStringList aduanaKeys;
    // The CSV order is compared with a sorted query, so this relies on the file being in key
    // order.
    for (const auto& r : fixture::readCsv(fixture::satCatalogue("cfdi_40_aduanas.csv")))
        aduanaKeys << r["id"];
    EXPECT_EQ(fixture::column(db, "SELECT C_ADUANA FROM CAT_ADUANA ORDER BY C_ADUANA"), aduanaKeys);
    // The sheet holds the number 1010101, so finding this row shows that the key was padded back
    // to eight digits.
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_CLAVEPRODSERV WHERE C_CLAVEPRODSERV = '01010101'").toString(),
              "No existe en el catálogo");
    // (52000 - 1) / 500 is 103. Rows that share a description under different keys must all be
    // kept.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_CLAVEPRODSERV WHERE DESCRIPCION = 'Accesorios'").toInt(), (products - 1) / 500);
    // Text comparison gives numeric order here because the stored codes all have five digits.
    EXPECT_EQ(fixture::column(db, "SELECT C_CODIGOPOSTAL FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL < '01003' ORDER BY 1"),
              (QStringList{"01000", "01001", "01002"}));
    // Code 01000 comes from row i = 0, one of the fourth rows that have no locality.
    EXPECT_EQ(db.scalar("SELECT C_LOCALIDAD FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = '01000'").toString(), "");
    EXPECT_EQ(fixture::column(db, "SELECT C_FORMAPAGO FROM CAT_FORMAPAGO ORDER BY 1").first(), "01");
    EXPECT_EQ(fixture::column(db, "SELECT C_IMPUESTO FROM CAT_IMPUESTO ORDER BY 1"), (QStringList{"001", "002", "003"}));
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_METODOPAGO WHERE C_METODOPAGO = 'PUE'").toString(),
              "Pago en una sola exhibición");
    EXPECT_EQ(db.scalar("SELECT DECIMALES FROM CAT_MONEDA WHERE C_MONEDA = 'MXN'").toInt(), 2);
    EXPECT_EQ(db.scalar("SELECT PORCENTAJEVARIACION FROM CAT_MONEDA WHERE C_MONEDA = 'USD'").toInt(), 5);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_PATENTEADUANAL WHERE C_PATENTEADUANAL = '0074'").toInt(), 1);
    // The first generated row holds the numbers 1, 0, 2020 and 100. Each column is padded to its
    // own width: two, four, four and six digits.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_NUMPEDIMENTOADUANA WHERE C_ADUANA = '01' AND PATENTE = '0000' "
                        "AND EJERCICIO = '2020' AND CANTIDAD = '000100'")
                  .toInt(),
              1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_TASAOCUOTA WHERE IMPUESTO = 'IVA' AND TRASLADO = 'Sí'").toInt(), 2);
    // Compared as decimal text, which avoids the rounding of a floating point comparison.
    EXPECT_EQ(text::Decimal::fromVariant(db.scalar("SELECT MAX(C_TASAOCUOTA_VALORMAXIMO) FROM CAT_TASAOCUOTA")).toString(),
              "72.1605");
    // The missing space before 626 is in the expected text on purpose: the list is stored as the
    // CSV has it, with no tidying.
    EXPECT_EQ(db.scalar("SELECT C_REGIMENFISCALRECEPTOR FROM CAT_USOCFDI WHERE C_USOCFDI = 'G01'").toString(),
              "601, 603, 606, 612, 620, 621, 622, 623, 624, 625,626");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_TIPODECOMPROBANTE WHERE VALORMAXIMO > 999999999999").toInt(), 4);
    EXPECT_EQ(fixture::column(db, "SELECT C_MESES FROM CAT_MESES ORDER BY 1").last(), "18");

    // Every unit key the SAT publishes is kept, even where names repeat.
    QSet<QString> unitNames;
    for (const auto& r : fixture::readCsv(fixture::satCatalogue("cfdi_40_claves_unidades.csv")))
        unitNames.insert(r["texto"]);
    // Fewer distinct names than rows proves that some names repeat and that rows were told apart
    // by key.
    EXPECT_LT(unitNames.size(), fixture::count(db, "CAT_CLAVEUNIDAD"));

    // A second import of the same sheet leaves the same rows.
    EXPECT_TRUE(ImportaCatalogoSAT(db, path, "Aduana"));
    EXPECT_EQ(fixture::count(db, "CAT_ADUANA"), aduanaKeys.size());
}

TEST(ImportaCatalogoSAT, TheSatsOwnWorkbookImportsAsPublished)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    QTemporaryDir dir;
    // 2400 codes run from 01000 to 03399, so all of them begin with 0, and a check below depends
    // on that. A larger number could break it.
    const int products = 1200, postal = 2400;
    const QString path = write(dir, "catCFDI.xlsx", fixture::satWorkbookSheets(products, postal));
    ui::ScopedRecordingMessages messages;

    const auto expected = expectedRows(products, postal);
    for (const auto& e : expected) {
        EXPECT_TRUE(ImportaCatalogoSAT(db, path, e.name)) << e.name;
        EXPECT_EQ(fixture::count(db, QStringLiteral("CAT_") + QString(e.name).toUpper()), e.rows) << e.name;
    }
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();

    // Titles, captions, second caption rows and the parts' closing notes are
    // no rows; text keys keep their zeros.
    EXPECT_EQ(fixture::column(db, "SELECT C_CODIGOPOSTAL FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL < '01002' ORDER BY 1"),
              (QStringList{"01000", "01001"}));
    // A title, a caption or the closing note "Continúa en ..." stored as a postal code would not
    // start with 0 and would be counted here.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL NOT LIKE '0%'").toInt(), 0);
    EXPECT_EQ(fixture::column(db, "SELECT C_ADUANA FROM CAT_ADUANA ORDER BY 1").first(), "01");
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_CLAVEPRODSERV WHERE C_CLAVEPRODSERV = '01010101'").toString(),
              "No existe en el catálogo");
    EXPECT_EQ(text::Decimal::fromVariant(db.scalar("SELECT MAX(C_TASAOCUOTA_VALORMAXIMO) FROM CAT_TASAOCUOTA")).toString(),
              "72.1605");
    // The second caption row of this sheet has an empty first cell, so it would show up here if it
    // were taken for data.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_TASAOCUOTA WHERE RANGOOFIJO NOT IN ('Rango', 'Fijo')").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT C_REGIMENFISCALRECEPTOR FROM CAT_USOCFDI WHERE C_USOCFDI = 'G01'").toString(),
              "601, 603, 606, 612, 620, 621, 622, 623, 624, 625,626");
    // The second caption row of c_UsoCFDI would likewise arrive as a row with an empty key.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_USOCFDI WHERE C_USOCFDI = ''").toInt(), 0);
    // The published layout has no column for this field, so all five rows are left NULL; the
    // template supplies it.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_TIPODECOMPROBANTE WHERE VALORMAXIMONDS IS NULL").toInt(), 5);
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_REGIMENFISCAL WHERE C_REGIMENFISCAL = '601'").toString(),
              "General de Ley Personas Morales");
}

TEST(ImportaCatalogoSAT, RefusalsLeaveTheTableAsItWas)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    // Marker rows whose keys occur in none of the workbooks below, so a replaced or emptied table
    // is noticed at the end.
    ASSERT_TRUE(db.exec("INSERT INTO CAT_ADUANA (C_ADUANA, DESCRIPCION) VALUES ('99', 'ANTERIOR')"));
    ASSERT_TRUE(db.exec("INSERT INTO CAT_MONEDA (C_MONEDA, DESCRIPCION, DECIMALES, PORCENTAJEVARIACION) VALUES ('OLD', 'x', 2, 5)"));
    QTemporaryDir dir;
    const Rows two = {{Cell(1), Cell("ACAPULCO")}, {Cell(2), Cell("AGUA PRIETA")}};
    const QString good = write(dir, "bueno.xlsx", {aduanas(two)});
    // A heading row with no data, which has a message of its own.
    const QString empty = write(dir, "vacio.xlsx", {aduanas({})});
    // The customs sheet lacks DESCRIPCION, which another sheet carries.
    const QString wrongSheet = write(dir, "columnas.xlsx",
                                     {fixture::sheet("c_Aduana", {"c_aduana"}, {{Cell(1)}}),
                                      fixture::sheet("otra", {"DESCRIPCION"}, {{Cell("x")}})});
    // The second data row has no decimals. The message expected below calls it "Fila 2", so rows
    // are counted from the first data row and not from the heading.
    const QString noDecimals = write(dir, "moneda.xlsx",
                                     {fixture::sheet("c_Moneda", {"C_MONEDA", "Descripcion", "Decimales", "PORCENTAJEVARIACION"},
                                                  {{Cell("MXN"), Cell("Peso"), Cell(2), Cell(0.35)},
                                                   {Cell("USD"), Cell("Dolar"), Cell(), Cell(5)}})});
    // The first of the two postal sheets alone is not enough: the catalogue is reported as not
    // found.
    const QString onlyPart1 = write(dir, "cp.xlsx",
                                    {fixture::sheet("c_CodigoPostal_Parte_1", {"C_CODIGOPOSTAL", "C_ESTADO", "C_MUNICIPIO", "C_LOCALIDAD"},
                                                 {{Cell(1000), Cell("DIF"), Cell("010"), Cell("01")}})});
    // A valid workbook under another extension, so it is the name that gets it refused and not its
    // content.
    QFile::copy(good, dir.filePath("libro.csv"));
    const QString corrupt = dir.filePath("roto.xlsx");
    {
        // The inner block closes the file, and so flushes it, before the import opens it.
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no es un libro");
    }

    const QString provider = "Ocurrio un error, no cuenta con el proveedor especificado";
    const QString noProvider = "No se encontro el proveedor de servicios";
    // Each case gives the exact messages in order. An empty list demands a refusal without any
    // message, which is a different result from a refusal with one.
    const struct {
        QString path, catalogue;
        QStringList messages;
    } cases[] = {
        // No file, a folder, or a name outside the list in another case: false and nothing said.
        {dir.filePath("no-existe.xlsx"), "Aduana", {}},
        {dir.path(), "Aduana", {}},
        {dir.filePath("libro.csv"), "Aduana", {provider, noProvider}},
        // A workbook that does not open says the same two messages, no more.
        {corrupt, "Aduana", {provider, noProvider}},
        {good, "Pais", {"No se encontró el Catalogo Pais en el archivo Excel."}},
        {good, "aduana", {}},
        {write(dir, "sinTabla.xlsx", {fixture::sheet("c_Inventado", {"C_INVENTADO"}, {{Cell("1")}})}), "Inventado",
         {"No se encontró el Catálogo en la Base de Datos."}},
        {empty, "Aduana", {noRegistros("c_Aduana")}},
        {wrongSheet, "Aduana", {"La hoja c_Aduana no tiene la columna DESCRIPCION."}},
        {noDecimals, "Moneda", {"Fila 2: el valor \"\" de DECIMALES no es un número.", kError}},
        {onlyPart1, "CodigoPostal", {"No se encontró el Catalogo CodigoPostal en el archivo Excel."}},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the messages of one refusal out of the next
        // comparison.
        ui::ScopedRecordingMessages messages;
        EXPECT_FALSE(ImportaCatalogoSAT(db, c.path, c.catalogue)) << c.path.toStdString() << " " << c.catalogue.toStdString();
        EXPECT_EQ(messages.box.texts(), c.messages) << c.path.toStdString() << " " << c.catalogue.toStdString();
    }
    // Checked once after all the cases: if any of them had changed a table, the marker row would
    // be gone or have company.
    EXPECT_EQ(fixture::column(db, "SELECT C_ADUANA FROM CAT_ADUANA"), QStringList{"99"});
    EXPECT_EQ(fixture::column(db, "SELECT C_MONEDA FROM CAT_MONEDA"), QStringList{"OLD"});

    ui::ScopedRecordingMessages messages;
    // The same file was refused above under the names Pais and aduana. Importing it now shows that
    // the file itself is sound and that the earlier refusals left the database usable.
    EXPECT_TRUE(ImportaCatalogoSAT(db, good, "Aduana"));
    EXPECT_EQ(fixture::column(db, "SELECT C_ADUANA FROM CAT_ADUANA ORDER BY 1"), (QStringList{"01", "02"}));
}

TEST(ImportaCatalogoSAT, ALoadTheDatabaseRefusesKeepsTheOldRows)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    // This row must survive the failed load below.
    ASSERT_TRUE(db.exec("INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES ('01', 'Efectivo')"));
    // A table that refuses the second row: the key column takes one value only.
    ASSERT_TRUE(db.execDdl("CREATE UNIQUE INDEX IX_PRUEBA ON CAT_FORMAPAGO (DESCRIPCION)"));
    QTemporaryDir dir;
    // The keys 2 and 3 differ and the descriptions repeat, so it is the unique index that refuses
    // the second row, after the first one was accepted.
    const QString path = write(dir, "f.xlsx",
                               {fixture::sheet("c_FormaPago", {"C_FORMAPAGO", "Descripcion"},
                                            {{Cell(2), Cell("Cheque")}, {Cell(3), Cell("Cheque")}})});
    ui::ScopedRecordingMessages messages;
    EXPECT_FALSE(ImportaCatalogoSAT(db, path, "FormaPago"));
    // The database's reason follows the message.
    ASSERT_EQ(messages.box.entries.size(), 1);
    // The size assertion above has to be fatal, because first() needs a list that is not empty.
    EXPECT_TRUE(messages.box.texts().first().startsWith(kError + "\n"));
    // Checks just that some text follows the line feed; its wording belongs to the database and is
    // not compared.
    EXPECT_GT(messages.box.texts().first().size(), kError.size() + 1);
    EXPECT_EQ(messages.box.entries.first().title, "Importaciòn de Catálogo");
    // Neither the old row's removal nor the first new row may remain after the failure.
    EXPECT_EQ(fixture::column(db, "SELECT C_FORMAPAGO FROM CAT_FORMAPAGO"), QStringList{"01"});
}

// An empty cell is stored as an empty text, not NULL, with no mask applied;
// a second empty key in a catalogue tested by key is a repeat.
TEST(ImportaCatalogoSAT, AnEmptyCellIsAnEmptyText)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    QTemporaryDir dir;
    const QString path = write(dir, "vacias.xlsx",
                               {fixture::sheet("c_FormaPago", {"C_FORMAPAGO", "Descripcion"},
                                               {{Cell(), Cell("Sin clave")}, {Cell(), Cell("Otra")}, {Cell(3), Cell()}})});
    ui::ScopedRecordingMessages messages;
    // The repeated empty key is not an error: the import succeeds and the later row is left out.
    EXPECT_TRUE(ImportaCatalogoSAT(db, path, "FormaPago"));
    EXPECT_EQ(fixture::column(db, "SELECT C_FORMAPAGO FROM CAT_FORMAPAGO WHERE C_FORMAPAGO = '' ORDER BY 1"), QStringList{""});
    // Of the two rows with an empty key the first is kept, not the last.
    EXPECT_EQ(db.scalar("SELECT DESCRIPCION FROM CAT_FORMAPAGO WHERE C_FORMAPAGO = ''").toString(), "Sin clave");
    // The number 3 is padded to '03', whereas an empty key above stays empty and does not become
    // '00'.
    EXPECT_EQ(fixture::column(db, "SELECT DESCRIPCION FROM CAT_FORMAPAGO WHERE C_FORMAPAGO = '03' AND DESCRIPCION = ''"),
              QStringList{""});
    // Needed as well as the comparisons above, because a null QString equals an empty one and
    // those would pass for NULL too.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CAT_FORMAPAGO WHERE C_FORMAPAGO IS NULL OR DESCRIPCION IS NULL").toInt(), 0);
}

// A catalogue's texts are stored as QString::toUtf8 writes them, at every
// UTF-8 length and with unpaired surrogates; a null text is NULL, an empty
// one is not.
TEST(CargaTablaCatalogo, StoresEachTextAsItCame)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    // In order: one-byte text, two-byte and three-byte characters, a four-byte one, a lone high
    // surrogate before a letter, a lone low one after a letter, a lone high one at the end, then
    // empty and null.
    const QList<QString> textos = {QStringLiteral("plain"), QStringLiteral("Año €uro"), QString::fromUtf8("clave \xF0\x9D\x84\x9E fin"),
                                   QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("x") + QChar(0xDC00),
                                   QStringLiteral("a") + QChar(0xDBFF), QString(""), QString()};
    FilasCatalogo filas;
    filas.columnas = {"C_FORMAPAGO", "DESCRIPCION"};
    // valores is one flat list, filled row by row in the order of columnas. The index serves as
    // the key, and sorting by it as text restores the order of textos only up to ten entries,
    // since "10" sorts before "2".
    for (int i = 0; i < textos.size(); ++i)
        filas.valores.insert(filas.valores.end(), {QString::number(i), textos[i]});
    QString error;
    // Calls the load step itself, so no workbook and no reading of cells can alter the texts
    // first.
    ASSERT_TRUE(CargaTablaCatalogo(db, "CAT_FORMAPAGO", filas, nullptr, &error)) << error.toStdString();
    auto r = db.query("SELECT C_FORMAPAGO, DESCRIPCION FROM CAT_FORMAPAGO ORDER BY C_FORMAPAGO");
    for (const QString& texto : textos) {
        ASSERT_TRUE(r.next());
        // Tested apart from the text, because a null and an empty QString compare as equal in the
        // next check.
        EXPECT_EQ(r.isNull("DESCRIPCION"), texto.isNull()) << r.text("C_FORMAPAGO").toStdString();
        // A lone surrogate has no UTF-8 form and toUtf8 replaces it, so the expected value is the
        // text after a round trip and not the original.
        EXPECT_EQ(r.text("DESCRIPCION"), QString::fromUtf8(texto.toUtf8())) << r.text("C_FORMAPAGO").toStdString();
    }
    EXPECT_FALSE(r.next());
}

// Rows are written while the rest of the workbook is read: a failure found
// after thousands of rows went in still leaves the table as it was, with
// the messages of a read made whole first.
TEST(ImportaCatalogoSAT, AFailureAfterRowsWereWrittenKeepsTheOldRows)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    // Marker rows in both tables; every failing case below has to leave them as the sole content.
    ASSERT_TRUE(db.exec("INSERT INTO CAT_MONEDA (C_MONEDA, DESCRIPCION, DECIMALES, PORCENTAJEVARIACION) VALUES ('OLD', 'x', 2, 5)"));
    ASSERT_TRUE(db.exec("INSERT INTO CAT_CODIGOPOSTAL (C_CODIGOPOSTAL, C_ESTADO, C_MUNICIPIO, C_LOCALIDAD) VALUES ('99999', 'X', '1', '')"));
    // The table refuses a repeated description: a load that fails halfway.
    ASSERT_TRUE(db.execDdl("CREATE UNIQUE INDEX IX_PRUEBA ON CAT_MONEDA (DESCRIPCION)"));
    QTemporaryDir dir;
    const auto monedas = [&](const char* name, int rows, int repeatedAt, bool badLast) {
        return write(dir, name, {fixture::monedas(rows, repeatedAt, badLast)});
    };
    const QStringList cp = {"C_CODIGOPOSTAL", "C_ESTADO", "C_MUNICIPIO", "C_LOCALIDAD"};
    Rows postal;
    for (int i = 0; i < 20000; ++i)
        postal.push_back({Cell(1000 + i), Cell("JAL"), Cell("1"), Cell("01")});
    // Part one has 20000 good rows and part two has headings alone, so the fault comes to light
    // after the whole first part.
    const QString secondPartEmpty = write(dir, "cp.xlsx", {fixture::sheet("c_CodigoPostal_Parte_1", cp, postal),
                                                           fixture::sheet("c_CodigoPostal_Parte_2", cp, {})});
    const QString badLast = "Fila 20000: el valor \"\" de DECIMALES no es un número.";
    // An empty rowFailed asks for an exact match of the messages. Otherwise only the start of a
    // single message is compared, since the database's own words follow it; the row number in
    // rowFailed serves just as that switch.
    const struct {
        const char* name;
        QString path, catalogue;
        QStringList messages; // a load error: its start, then "Fila n:"
        QString rowFailed;
    } cases[] = {
        {"read fails at the end", monedas("a.xlsx", 20000, 0, true), "Moneda", {badLast, kError}, {}},
        {"load fails late", monedas("b.xlsx", 20000, 15000, false), "Moneda", {kError + "\nFila 15000: "}, "15000"},
        {"both: the read says so", monedas("c.xlsx", 20000, 9000, true), "Moneda", {badLast, kError}, {}},
        {"empty second part", secondPartEmpty, "CodigoPostal", {noRegistros("c_CodigoPostal_Parte_2")}, {}},
        // The table is emptied while the workbook is checked: a check that fails undoes it.
        {"no sheet", secondPartEmpty, "Moneda", {"No se encontró el Catalogo Moneda en el archivo Excel."}, {}},
    };
    // In the second case row 15000 repeats "Moneda 1" and breaks the unique index. In the third
    // the index is broken at row 9000 and the read fails at row 20000, yet the message of the read
    // is the one expected, so a load error must wait for the read to finish.
    for (const auto& c : cases) {
        ui::ScopedRecordingMessages messages;
        Counting progress;
        EXPECT_FALSE(ImportaCatalogoSAT(db, c.path, c.catalogue, &progress)) << c.name;
        // The work is started once even when it fails, so there is no second attempt.
        EXPECT_EQ(progress.runs, 1) << c.name;
        const QStringList texts = messages.box.texts();
        if (c.rowFailed.isEmpty()) {
            EXPECT_EQ(texts, c.messages) << c.name;
        } else {
            ASSERT_EQ(texts.size(), 1) << c.name;
            EXPECT_TRUE(texts.first().startsWith(c.messages.first())) << c.name << ": " << texts.first().toStdString();
        }
    }
    // One check after all the cases, as each of them had to restore the same rows.
    EXPECT_EQ(fixture::column(db, "SELECT C_MONEDA FROM CAT_MONEDA"), QStringList{"OLD"});
    EXPECT_EQ(fixture::column(db, "SELECT C_CODIGOPOSTAL FROM CAT_CODIGOPOSTAL"), QStringList{"99999"});

    // The same workbook without the fault replaces the rows, every one of them.
    ui::ScopedRecordingMessages messages;
    Counting progress;
    // Without a repeated row or a missing value the unique index is satisfied and the marker row
    // gives way to the new ones.
    EXPECT_TRUE(ImportaCatalogoSAT(db, monedas("d.xlsx", 20000, 0, false), "Moneda", &progress));
    EXPECT_EQ(fixture::count(db, "CAT_MONEDA"), 20000);
    EXPECT_EQ(progress.last, 20000);
    // The total must be known by the last report, even though rows are written while the workbook
    // is still being read.
    EXPECT_EQ(progress.total, 20000);
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();
}

TEST(ImportaCatalogo, TheHeadingCheckLooksWhereItIsTold)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    ASSERT_TRUE(db.exec("INSERT INTO CAT_ADUANA (C_ADUANA, DESCRIPCION) VALUES ('99', 'ANTERIOR')"));
    QTemporaryDir dir;
    // The customs sheet lacks DESCRIPCION, which another sheet carries.
    const QString path = write(dir, "repartido.xlsx",
                               {fixture::sheet("c_Aduana", {"c_aduana"}, {{Cell(1)}}),
                                fixture::sheet("otra", {" descripcion "}, {})});
    // Filled by the lee callback, so an empty list afterwards means that the callback was never
    // run.
    QStringList columnsSeen;
    ImportacionCatalogo importacion;
    importacion.tablaPrueba = "CAT_ADUANA";
    importacion.hojas = HojasCatalogo("Aduana");
    importacion.tabla = "CAT_ADUANA";
    importacion.tituloError = "Importaciòn de Catálogo";
    // Ignores the workbook and returns one fixed row, so the two runs below differ in the heading
    // check alone.
    importacion.lee = [&](const excel::Workbook&, const QStringList& columnasTabla) {
        columnsSeen = columnasTabla;
        LecturaLista r;
        r.filas.columnas = {"C_ADUANA", "DESCRIPCION"};
        r.filas.valores = {QString("01"), QString("ACAPULCO")};
        r.exitosa = true;
        return r;
    };
    ui::ScopedRecordingMessages messages;

    // Looks in the catalogue's own sheets. DESCRIPCION is missing from c_Aduana, so the import
    // stops before lee is called and the old row stays.
    importacion.encabezados = PruebaEncabezados::HojasPropias;
    EXPECT_FALSE(ImportaCatalogo(db, path, importacion));
    EXPECT_TRUE(columnsSeen.isEmpty());
    EXPECT_EQ(fixture::column(db, "SELECT C_ADUANA FROM CAT_ADUANA"), QStringList{"99"});

    // Looks through the whole workbook. The heading " descripcion " of the other sheet now counts,
    // in spite of its blanks and lower case.
    importacion.encabezados = PruebaEncabezados::TodoElLibro;
    EXPECT_TRUE(ImportaCatalogo(db, path, importacion));
    EXPECT_EQ(columnsSeen, (QStringList{"C_ADUANA", "DESCRIPCION"}));
    // Joining key and description lets one comparison cover both columns, and a single entry shows
    // that the old row was replaced.
    EXPECT_EQ(fixture::column(db, "SELECT C_ADUANA || '|' || DESCRIPCION FROM CAT_ADUANA"), QStringList{"01|ACAPULCO"});
    // The recorder spans both runs, so this also says that the refused run showed no message.
    EXPECT_TRUE(messages.box.entries.isEmpty()) << messages.box.texts().join("\n").toStdString();
}

TEST(LeeHojaCatalogo, ReadsCellsAsEachColumnAsks)
{
    QTemporaryDir dir;
    const auto h = QStringList{"C_CODIGOPOSTAL", "C_ESTADO", "C_MUNICIPIO", "C_LOCALIDAD"};
    // Makes a postal row whose key is n and whose locality is empty, so the order of the rows can
    // be followed by number.
    auto cp = [](int n) { return std::vector<Cell>{Cell(n), Cell("DIF"), Cell("010"), Cell()}; };
    const QString path = write(
        dir, "lectura.xlsx",
        {fixture::sheet("c_CodigoPostal_Parte_1", h, {cp(1), cp(2), cp(3)}),
         fixture::sheet("c_CodigoPostal_Parte_2", h, {cp(4), cp(5)}),
         fixture::sheet("c_Moneda", {"C_MONEDA", " descripcion ", "Decimales", "PORCENTAJEVARIACION"},
                     {{Cell("A"), Cell("AÉREO  'Internacional' "), Cell(2), Cell(0.35)},
                      {Cell("B"), Cell("dólar"), Cell(2), Cell(35)},
                      {Cell("C"), Cell(), Cell(2), Cell()},
                      {Cell("D"), Cell("x"), Cell(2), Cell(0.5)},
                      {Cell("E"), Cell("x"), Cell(2), Cell(36.5)}}),
         fixture::sheet("c_TasaOCuota", {"RANGOOFIJO", "C_TASAOCUOTA_VALORMINIMO", "C_TASAOCUOTA_VALORMAXIMO", "IMPUESTO", "FACTOR",
                                      "TRASLADO", "RETENCION"},
                     {{Cell("Fijo"), Cell(), Cell(0.16), Cell("IVA"), Cell("Tasa"), Cell("Sí"), Cell("No")}}),
         fixture::sheet("c_Moneda2", {"C_MONEDA", "Descripcion", "Decimales", "PORCENTAJEVARIACION"},
                     {{Cell("X"), Cell("x"), Cell(2), Cell(40000)}})});
    const auto book = excel::Workbook::open(path);
    ASSERT_TRUE(book);

    const auto postal = LeeHojaCatalogo(*book, *BuscaCatalogoSAT("CodigoPostal"), h);
    ASSERT_TRUE(postal.exitosa);
    ASSERT_EQ(postal.arreglo.filas.size(), 5u);
    // The keys 1 to 5 in order show that the second part is appended to the first. They are still
    // numbers here: reading does not add the leading zeros.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(postal.arreglo.filas[size_t(i)][0].number(), i + 1);
    EXPECT_TRUE(postal.arreglo.filas[0][3].isText()); // an empty cell becomes the empty text

    const auto moneda = LeeHojaCatalogo(*book, *BuscaCatalogoSAT("Moneda"), {});
    ASSERT_TRUE(moneda.exitosa);
    QStringList descriptions, percentages;
    for (const auto& row : moneda.arreglo.filas) {
        descriptions << row[1].toText();
        percentages << row[3].toText();
    }
    // The first text loses its apostrophes, its extra blanks and the accent of the capital É,
    // while "dólar" keeps its small accented letter. An empty cell gives an empty text.
    EXPECT_EQ(descriptions, (QStringList{"AEREO Internacional", "dólar", "", "x", "x"}));
    // 0.35 and 0.5 are taken as fractions and become 35 and 50, whereas 35 stays as it is. An
    // empty cell gives 0, and 36.5 comes out as 36, not 37.
    EXPECT_EQ(percentages, (QStringList{"35", "35", "0", "50", "36"}));

    const auto tasa = LeeHojaCatalogo(*book, *BuscaCatalogoSAT("TasaOCuota"), {});
    ASSERT_TRUE(tasa.exitosa);
    EXPECT_EQ(tasa.arreglo.filas[0][3].text(), "IVA");

    // A copy of the catalogue's definition, pointed at another sheet, so the definition that
    // BuscaCatalogoSAT returns is not changed.
    CatalogoSAT fueraDeRango = *BuscaCatalogoSAT("Moneda");
    fueraDeRango.hojas = {"c_Moneda2"};
    const auto overflow = LeeHojaCatalogo(*book, fueraDeRango, {});
    EXPECT_FALSE(overflow.exitosa);
    // The messages come back in the result, text and title together: first the one that names
    // sheet, row and value, then the general one under a different title.
    EXPECT_EQ(overflow.mensajes,
              (QList<Mensaje>{{"Hoja c_Moneda2, fila 2: el valor \"40000\" de PORCENTAJEVARIACION no es un porcentaje válido.",
                               "NUVCFDI"},
                              {kError, "Importaciòn de Catálogo"}}));
}

TEST(LeeHojaCatalogo, AnEmptyPostalPartIsReportedAndTheLastPartDecides)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany(db));
    QTemporaryDir dir;
    const auto h = QStringList{"C_CODIGOPOSTAL", "C_ESTADO", "C_MUNICIPIO", "C_LOCALIDAD"};
    const Rows rows = {{Cell(20000), Cell("AGU"), Cell("001"), Cell("01")}};
    // The same single row stands in the second part of one workbook and in the first part of the
    // other, so the position of the empty part is all that differs.
    const QString firstEmpty = write(dir, "a.xlsx", {fixture::sheet("c_CodigoPostal_Parte_1", h, {}),
                                                     fixture::sheet("c_CodigoPostal_Parte_2", h, rows)});
    const QString secondEmpty = write(dir, "b.xlsx", {fixture::sheet("c_CodigoPostal_Parte_1", h, rows),
                                                      fixture::sheet("c_CodigoPostal_Parte_2", h, {})});
    ui::ScopedRecordingMessages messages;
    // An empty first part is reported, but the import goes on and succeeds with the rows of the
    // second.
    EXPECT_TRUE(ImportaCatalogoSAT(db, firstEmpty, "CodigoPostal"));
    EXPECT_EQ(fixture::column(db, "SELECT C_CODIGOPOSTAL FROM CAT_CODIGOPOSTAL"), QStringList{"20000"});
    // An empty last part makes the import fail, even though the first part had a row.
    EXPECT_FALSE(ImportaCatalogoSAT(db, secondEmpty, "CodigoPostal"));
    // One recorder covers both imports, so the two messages appear in the order of the calls.
    EXPECT_EQ(messages.box.texts(),
              (QStringList{noRegistros("c_CodigoPostal_Parte_1"), noRegistros("c_CodigoPostal_Parte_2")}));
    // The one row left is that of the successful import; the failed one after it neither removed
    // nor doubled it.
    EXPECT_EQ(fixture::count(db, "CAT_CODIGOPOSTAL"), 1);
}
