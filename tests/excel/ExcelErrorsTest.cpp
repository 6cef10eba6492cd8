/*
 * Feeds the workbook reader wrong, damaged and oversized files and checks that each is refused
 * with the expected Spanish message. Most tests build packages from parts with the fixtures,
 * change a part, zip them into a temporary folder and pass them to readAll, which opens the book
 * and reads each sheet. Limits are tested both with small custom values and with the defaults. One
 * test damages a valid workbook at random and accepts either a readable book or an error text.
 */
#include "ExcelFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace nuv::excel;
using namespace nuv::excel::test;

namespace {

// Opens and reads every sheet; the first error text, or empty when all read.
QString readAll(const QString& path, const Limits& limits = Limits())
{
    QString error;
    auto book = Workbook::open(path, &error, limits);
    if (!book)
        return error.isEmpty() ? QStringLiteral("<open failed without a message>") : error;
    for (const QString& name : book->sheetNames()) {
        auto sheet = book->readSheet(name, &error);
        if (!sheet)
            return error.isEmpty() ? QStringLiteral("<read failed without a message>") : error;
        // Converts each cell and drops the result: the point is to run the conversion on whatever
        // was read.
        for (int r = 0; r < sheet->rowCount(); ++r)
            for (const Cell& cell : sheet->row(r).cells)
                (void)cell.toText();
    }
    return {};
}

// Writes a small good workbook and hands back its bytes, for tests that cut it or save it under
// another name.
QByteArray validXlsx(const QString& dir)
{
    const QString file = dir + "/valid.xlsx";
    writeXlsx(file, {{"c_Pais", {{"c_Pais", "Descripcion"}, {"MEX", "México"}, {"USA", "Estados Unidos"}}}});
    return readFile(file);
}

// An entity bomb: never expanded, the document type stops the read.
const QByteArray entityBomb =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>";

} // namespace

TEST(ExcelErrors, FilesThatAreNotWorkbooks)
{
    // The same valid bytes appear under .xlsm and .xls: the first is refused for its extension,
    // the second because its content does not match it.
    QTemporaryDir dir;
    const QString d = dir.path();
    const QByteArray valid = validXlsx(d);
    ASSERT_FALSE(valid.isEmpty());
    writeFile(d + "/datos.csv", "a,b\n1,2\n");
    writeFile(d + "/macros.xlsm", valid);
    writeFile(d + "/basura.xlsx", QByteArray(3000, 'x'));
    writeFile(d + "/vacio.xlsx", {});
    // A zip archive keeps its directory at the end, so half a file has lost it.
    writeFile(d + "/cortado.xlsx", valid.left(valid.size() / 2));
    writeFile(d + "/renombrado.xls", valid);
    writeFile(d + "/basura.xls", QByteArray(5000, '\x01'));
    writeFile(d + "/ole.xlsx", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'));
    // A folder whose name ends in .xlsx: the extension alone must not get it treated as a file.
    QDir(d).mkdir("carpeta.xlsx");

    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"no-existe.xlsx", "No existe el archivo"},
        {"no-existe.xls", "No existe el archivo"},
        {"carpeta.xlsx", "es una carpeta"},
        {"datos.csv", "no es un libro de Excel (.xls o .xlsx)"},
        {"macros.xlsm", "no es un libro de Excel (.xls o .xlsx)"},
        {"basura.xlsx", "está dañado o no es un libro de Excel 2007"},
        {"vacio.xlsx", "está dañado o no es un libro de Excel 2007"},
        {"cortado.xlsx", "está dañado o no es un libro de Excel 2007"},
        {"renombrado.xls", "su contenido es de un libro .xlsx"},
        {"basura.xls", "está dañado o no es un libro de Excel 97-2003"},
        {"ole.xlsx", "su contenido es de un libro .xls o está protegido con contraseña"},
    };
    for (const auto& c : cases) {
        QString error;
        // Opening must already fail here; no sheet is read.
        EXPECT_FALSE(Workbook::open(d + "/" + c.file, &error)) << c.file;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.file << ": " << error.toStdString();
    }
}

TEST(ExcelErrors, DamagedOrHostilePackages)
{
    QTemporaryDir dir;
    const QByteArray row = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>";
    Parts noWorkbook = minimalXlsx(row);
    // Parts are picked by position: index 2 is the workbook and index 4 the sheet. If minimalXlsx
    // changes its order, these cases damage the wrong part.
    noWorkbook.erase(noWorkbook.begin() + 2);
    Parts bombInWorkbook = minimalXlsx(row);
    // The declaration must match the fixture's text exactly. Otherwise replace changes nothing,
    // the book carries no document type and the expected message does not appear.
    bombInWorkbook[2].second.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", entityBomb);
    // The cell refers to lol3, which would expand to 10 * 10 copies of "lol", 300 characters. The
    // workbook case above has no such reference: declaring the document type is enough to be
    // refused.
    Parts bombInSheet = minimalXlsx("<row><c t=\"inlineStr\"><is><t>&lol3;</t></is></c></row>");
    bombInSheet[4].second.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", entityBomb);
    // Here the entity names a local file, whose content would end up in the cell if it were
    // resolved. The document type stops it with the same message.
    Parts externalEntity = minimalXlsx("<row><c t=\"inlineStr\"><is><t>&xxe;</t></is></c></row>");
    externalEntity[4].second.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                     "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>");
    Parts missingSheetPart = minimalXlsx(row);
    // The workbook part still lists the sheet, so what is missing is the part it leads to.
    missingSheetPart.erase(missingSheetPart.begin() + 4);

    // The shared text cases cover both ends: index 7 in a book with no texts, and -1 in a book
    // with one. The bad row number is too large for a 32-bit integer, and row 2 after row 5 breaks
    // the ascending order the reader asks for.
    const struct {
        const char* name;
        Parts parts;
        const char* message;
    } cases[] = {
        {"sin-workbook", noWorkbook, "falta la parte xl/workbook.xml"},
        {"bomba-workbook", bombInWorkbook, "declaración de tipo de documento"},
        {"bomba-hoja", bombInSheet, "declaración de tipo de documento"},
        {"entidad-externa", externalEntity, "declaración de tipo de documento"},
        {"sin-hoja", missingSheetPart, "falta la parte de la hoja"},
        {"xml-roto", minimalXlsx("<row><c><v>1</c></row>"), "xl/worksheets/sheet1.xml: línea"},
        {"texto-inexistente", minimalXlsx("<row><c t=\"s\"><v>7</v></c></row>"), "texto compartido inexistente"},
        {"indice-negativo", minimalXlsx("<row><c t=\"s\"><v>-1</v></c></row>", "<si><t>a</t></si>"),
         "texto compartido inexistente"},
        {"celda-invalida", minimalXlsx("<row><c r=\"ZZZZ1\"><v>1</v></c></row>"), "referencia de celda no válida"},
        {"fila-invalida", minimalXlsx("<row r=\"99999999999\"><c><v>1</v></c></row>"), "número de fila no válido"},
        {"desordenadas", minimalXlsx("<row r=\"5\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>"),
         "filas desordenadas"},
    };
    // The whole path through readAll is used, so the case passes whether the fault shows on
    // opening or on reading the sheet.
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeZip(file, c.parts)) << c.name;
        const QString error = readAll(file);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
    }
}

TEST(ExcelErrors, LimitsStopOversizedSheets)
{
    QTemporaryDir dir;
    // A small archive that inflates well past the part limit.
    const QString bomb = dir.filePath("bomba.xlsx");
    // The 8 MiB of spaces compress to less than 100 KiB, as the next check confirms, so the size
    // on disk gives no warning. The limit has to act on the inflated part, here at 1 MiB.
    ASSERT_TRUE(writeZip(bomb, minimalXlsx("<row><c><v>1</v></c></row>" + QByteArray(8 * 1024 * 1024, ' '))));
    ASSERT_LT(QFileInfo(bomb).size(), 100 * 1024);
    Limits small;
    small.maxPartBytes = 1024 * 1024;
    EXPECT_TRUE(readAll(bomb, small).contains("excede el tamaño máximo de lectura (1 MB)")) << readAll(bomb, small).toStdString();

    QByteArray rows;
    // Each row has a single cell in XFD, column 16384, so few bytes of XML stand for a very wide
    // sheet.
    for (int r = 1; r <= 50; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    const QString wide = dir.filePath("ancho.xlsx");
    ASSERT_TRUE(writeZip(wide, minimalXlsx(rows)));
    Limits fewRows;
    // Ten rows are allowed and the sheet has 50. The other limits keep their defaults, so the
    // message can be matched to this one.
    fewRows.maxRows = 10;
    EXPECT_TRUE(readAll(wide, fewRows).contains("tiene más de 10 filas"));
    Limits fewCells;
    fewCells.maxCells = 100000; // 50 rows padded to column XFD need 819,200
    EXPECT_TRUE(readAll(wide, fewCells).contains("tiene más de 100000 celdas"));
    // The same file reads with the defaults, which shows that the two refusals came from the
    // lowered limits and not from the file.
    EXPECT_EQ(readAll(wide), QString()); // within the default limits
}

// Random damage to a valid workbook, to the archive bytes and to its XML parts
// before zipping: every outcome is a workbook or an error text, never a crash.
TEST(ExcelErrors, MutatedWorkbooksNeverCrash)
{
    QTemporaryDir dir;
    const QString sourceFile = dir.filePath("fuente.xlsx");
    ASSERT_TRUE(writeXlsx(sourceFile, {{"c_Moneda",
                                        {{"c_Moneda", "Descripcion", "Decimales", "Fecha"},
                                         {"MXN", "Peso Mexicano", 2, QDate(2022, 1, 1)},
                                         {"USD", "Dólar", 2.5, true}}}}));
    const QByteArray archive = readFile(sourceFile);
    const Parts parts = readZip(sourceFile);
    ASSERT_FALSE(parts.empty());

    // The fixed seed repeats the same damage on each run with the same standard library, so the
    // iteration number in a failure is enough to reproduce it.
    std::mt19937 rng(20240517u);
    // Gives 0 to n - 1. n must not be 0, because n - 1 would wrap around; the emptiness checks in
    // mutate and on parts keep that from happening.
    auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    // Works on its own copy, so archive and parts stay whole for the next round.
    auto mutate = [&](QByteArray bytes) {
        // One to four edits, fewer if the bytes run out: a cut at position 0 leaves nothing to
        // pick from and ends the loop.
        const int edits = 1 + int(pick(4));
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const size_t at = pick(size_t(bytes.size()));
            // The edits are: overwrite a byte, flip one bit, remove up to 16 bytes, insert a copy
            // of up to 8 bytes from elsewhere in the data, or cut off the rest.
            switch (pick(5)) {
            case 0: bytes[qsizetype(at)] = char(pick(256)); break;
            case 1: bytes[qsizetype(at)] = char(bytes[qsizetype(at)] ^ (1 << pick(8))); break;
            case 2: bytes.remove(qsizetype(at), qsizetype(1 + pick(16))); break;
            case 3: bytes.insert(qsizetype(at), bytes.mid(qsizetype(pick(size_t(bytes.size()))), 8)); break;
            default: bytes.truncate(qsizetype(at)); break;
            }
        }
        return bytes;
    };

    const QString file = dir.filePath("mutado.xlsx");
    int opened = 0;
    for (int i = 0; i < 300; ++i) {
        // Even rounds damage the zip itself. Odd rounds damage one part and zip it again, so the
        // archive is well formed and the damage reaches the code that reads the part.
        if (i % 2 == 0) {
            ASSERT_TRUE(writeFile(file, mutate(archive)));
        } else {
            Parts damaged = parts;
            auto& part = damaged[pick(damaged.size())].second;
            part = mutate(part);
            ASSERT_TRUE(writeZip(file, damaged));
        }
        const QString error = readAll(file);
        // A leading '<' is the mark of readAll for a failure without a message. An empty text
        // passes too and counts as an opened workbook.
        EXPECT_FALSE(error.startsWith('<')) << "iteration " << i << ": " << error.toStdString();
        opened += error.isEmpty();
    }
    // Some mutations must leave a readable workbook, or the loop tests little.
    EXPECT_GT(opened, 0);
}

// Small packages that would inflate into huge lists of texts or cells: the
// default limits stop them before anything that size is kept.
TEST(ExcelErrors, AbsurdCountsStopAtTheDefaultLimits)
{
    QTemporaryDir dir;
    const QByteArray oneText = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    // One item more than the default limit of 2,000,000. The items are empty, so it is their
    // number and not their text that must stop the read.
    const QByteArray manyItems = QByteArray("<si/>").repeated(2'000'001);
    // 65 * 64 = 4160 texts of 16 KiB make 65 MiB, just over the 64 MB allowed, while their number
    // stays far below the limit on texts.
    const QByteArray bigTexts = ("<si><t>" + QByteArray(16 * 1024, 'x') + "</t></si>").repeated(65 * 64);
    Parts declared = minimalXlsx(oneText, "<si><t>a</t></si>");
    // The part holds one text but claims billions, with a unique count too large even for 64 bits.
    // The claim alone must be refused. The shared texts have to be the last part for back() to
    // reach them.
    declared.back().second.replace("<sst ", "<sst count=\"4294967296\" uniqueCount=\"99999999999999999999999\" ");

    QByteArray farCells = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // Padded to column XFD, rows 2 to 700 take 699 * 16384 = 11,452,416 cells, over the default of
    // 10,000,000, though the file has just 700 real ones.
    for (int r = 2; r <= 700; ++r)
        farCells += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    Parts hugeDimension = minimalXlsx(farCells);
    // The declared range covers the largest sheet possible, far more than the rows below it hold.
    hugeDimension[4].second.replace("<sheetData>", "<dimension ref=\"A1:XFD1048576\"/><sheetData>");

    const struct {
        const char* name;
        Parts parts;
        const char* message;
    } cases[] = {
        {"textos-declarados", declared, "\"textos-declarados.xlsx\" tiene más de 2000000 textos compartidos."},
        {"textos", minimalXlsx(oneText, manyItems), "\"textos.xlsx\" tiene más de 2000000 textos compartidos."},
        {"texto-enorme", minimalXlsx(oneText, bigTexts),
         "El texto del libro \"texto-enorme.xlsx\" excede el tamaño máximo de lectura (64 MB)."},
        {"dimension", hugeDimension, "La hoja \"Hoja1\" tiene más de 10000000 celdas."},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeZip(file, c.parts)) << c.name;
        // Proves that the packages are small on disk, so a check of the file size could not
        // replace the limits.
        ASSERT_LT(QFileInfo(file).size(), 300 * 1024) << c.name;
        const QString error = readAll(file);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
    }
}

// Every list the reader keeps is bounded by its own limit; a list exactly at
// its limit still reads.
TEST(ExcelErrors, ListsBoundedByTheirLimits)
{
    QTemporaryDir dir;
    // Two cells that use texts 0 and 1, so a list of two texts is read in full.
    const QByteArray twoTexts = "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>";
    // Three styles. Passing them also adds a styles part to the package, with its own entry in the
    // workbook's relationships.
    const QByteArray threeStyles = "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"0\"/></cellXfs>";

    // Each case sets one limit and leaves the rest at their defaults. "abc" and "def" make 6 bytes
    // against a limit of 5, whether shared or written in the cells, while three numbers of four
    // digits pass because they don't count as text. In "estilos" the list of three appears twice:
    // each alone would fit the limit of 3, so the entries must be counted over the whole part.
    const struct {
        const char* name;
        Parts parts;
        Limits limits;
        const char* message; // empty: reads
    } cases[] = {
        {"textos-al-limite", minimalXlsx(twoTexts, "<si><t>a</t></si><si><t>b</t></si>"), Limits{.maxStrings = 2}, ""},
        {"textos", minimalXlsx(twoTexts, "<si><t>a</t></si><si><t>b</t></si>"), Limits{.maxStrings = 1},
         "tiene más de 1 textos compartidos"},
        {"texto-compartido", minimalXlsx(twoTexts, "<si><t>abc</t></si><si><t>def</t></si>"), Limits{.maxTextBytes = 5},
         "El texto del libro \"texto-compartido.xlsx\" excede"},
        {"texto-en-linea",
         minimalXlsx("<row><c t=\"inlineStr\"><is><t>abc</t></is></c><c t=\"str\"><v>def</v></c></row>"), Limits{.maxTextBytes = 5},
         "El texto del libro \"texto-en-linea.xlsx\" excede"},
        {"numeros-no-cuentan", minimalXlsx("<row><c><v>1234</v></c><c><v>1234</v></c><c><v>1234</v></c></row>"),
         Limits{.maxTextBytes = 5}, ""},
        {"hojas", minimalXlsx(twoTexts), Limits{.maxSheets = 0}, "tiene más de 0 hojas"},
        {"relaciones", minimalXlsx(twoTexts, "<si><t>a</t></si><si><t>b</t></si>", threeStyles), Limits{.maxEntries = 2},
         "tiene más de 2 entradas en la parte xl/_rels/workbook.xml.rels"},
        {"estilos", minimalXlsx(twoTexts, "<si><t>a</t></si><si><t>b</t></si>", threeStyles + threeStyles),
         Limits{.maxEntries = 3}, "tiene más de 3 entradas en la parte xl/styles.xml"},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeZip(file, c.parts)) << c.name;
        const QString error = readAll(file, c.limits);
        // An empty message means the file must read without error, which covers the lists that are
        // exactly at their limit.
        if (*c.message)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
        else
            EXPECT_EQ(error, QString()) << c.name;
    }
}
