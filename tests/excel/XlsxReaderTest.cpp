/*
 * Checks the workbook reader from two directions: files produced by writeXlsx, and packages whose
 * XML is written out by hand and zipped with writeZip. Each test makes a file in a temporary
 * directory, opens it with Workbook::open, reads a sheet and compares headers, row numbers and
 * typed cells with the source data. sampleSheets feeds the round-trip test and the lookup test, so
 * changing it moves the results expected in both. An ASSERT guards each book and sheet before it
 * is used, since a failed open or read leaves nothing to dereference.
 */
#include "ExcelFixtures.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace nuv::excel;
using namespace nuv::excel::test;

namespace {

// The parameter picks how strings are stored in the written file and goes straight into
// WriteOptions. GoogleTest builds a new fixture for each test instance, so the two variants write
// libro.xlsx into separate directories.
class ExcelXlsx : public ::testing::TestWithParam<bool> {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// An ñ takes two bytes in UTF-8, so these 5000 characters become 10,000 bytes; a reader that cut
// the text at a buffer boundary or took bytes for characters would be caught here.
const QString longText = QString(5000, QChar(u'ñ'));

// The first row of a sheet becomes its header and a nullptr stands for an empty cell. With the
// header as row 1, the keys 01 and 02 are on rows 2 and 3, the blank row is 4 and 99 is on row 5.
std::vector<SheetData> sampleSheets()
{
    return {
        {"c_FormaPago",
         {
             {"c_FormaPago", " Descripcion ", "Decimales", "Vigencia", "Bancarizado"},
             {"01", "Efectivo", 2, QDate(2022, 1, 1), true},
             {"02", "Cheque nominativo", nullptr, QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9)), false},
             {},                                             // blank row: left out, numbering kept
             {"99", "Por definir – señal ÁÉÍÓÚ ü €", 12.5, nullptr, nullptr},
             {5010101, " espacios ", 0.35, nullptr, "línea 1\nlínea 2"},
             {nullptr, nullptr, nullptr, nullptr, longText},
         }},
        {"Otra", {{"A"}, {1}}},
    };
}

} // namespace

// Shared strings (false) and inline strings (true) both read back the same.
TEST_P(ExcelXlsx, RoundTripKeepsTypesAndTexts)
{
    const QString file = path("libro.xlsx");
    QString error;
    ASSERT_TRUE(writeXlsx(file, sampleSheets(), &error, WriteOptions{GetParam()})) << error.toStdString();

    auto book = Workbook::open(file, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->format(), Format::Xlsx);
    EXPECT_EQ(book->sheetNames(), QStringList({"c_FormaPago", "Otra"}));

    auto sheet = book->readSheet("c_FormaPago$", &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->name(), "c_FormaPago");
    EXPECT_EQ(sheet->headers(), QStringList({"c_FormaPago", " Descripcion ", "Decimales", "Vigencia", "Bancarizado"}));
    // Six rows follow the header and the blank one is skipped, which leaves five. Index and sheet
    // number then part ways: row(2) is the third row kept but carries number 5.
    ASSERT_EQ(sheet->rowCount(), 5);
    EXPECT_EQ(sheet->row(0).number, 2);
    EXPECT_EQ(sheet->row(2).number, 5);

    // The names asked for differ in letter case from the stored headers. The indexes found here
    // serve the cell checks below.
    const int key = sheet->column("C_FORMAPAGO");
    const int desc = sheet->column("descripcion");
    const int dec = sheet->column("decimales");
    const int date = sheet->column("VIGENCIA");
    const int flag = sheet->column("bancarizado");

    EXPECT_TRUE(sheet->cell(0, key).isText());
    EXPECT_EQ(sheet->cell(0, key).toText(), "01");
    EXPECT_TRUE(sheet->cell(0, dec).isNumber());
    EXPECT_EQ(sheet->cell(0, dec).toText(), "2");
    EXPECT_TRUE(sheet->cell(0, date).isDate());
    EXPECT_EQ(sheet->cell(0, date).date(), QDate(2022, 1, 1));
    EXPECT_EQ(sheet->cell(0, date).toText(), "2022-01-01");
    EXPECT_TRUE(sheet->cell(0, flag).isBool());
    EXPECT_TRUE(sheet->cell(0, flag).boolean());

    EXPECT_TRUE(sheet->cell(1, dec).isNull());
    EXPECT_EQ(sheet->cell(1, date).toText(), "2023-05-06T07:08:09");
    EXPECT_EQ(sheet->cell(1, flag).toText(), "FALSE");

    EXPECT_EQ(sheet->cell(2, desc).text(), QStringLiteral("Por definir – señal ÁÉÍÓÚ ü €"));
    EXPECT_EQ(sheet->cell(2, dec).toText(), "12.5");
    EXPECT_TRUE(sheet->cell(2, date).isNull());

    EXPECT_TRUE(sheet->cell(3, key).isNumber());
    EXPECT_EQ(sheet->cell(3, key).toText(), "5010101");
    EXPECT_EQ(sheet->cell(3, desc).text(), " espacios ");
    EXPECT_EQ(sheet->cell(3, dec).toText(), "0.35");
    EXPECT_EQ(sheet->cell(3, flag).text(), QStringLiteral("línea 1\nlínea 2"));

    // Four empty cells come before the long text, so this row shows that a value keeps its own
    // column when the cells to its left are missing.
    EXPECT_TRUE(sheet->cell(4, key).isNull());
    EXPECT_EQ(sheet->cell(4, flag).text(), longText);
    EXPECT_TRUE(sheet->cell(4, 40).isNull()); // past the row's end
    EXPECT_TRUE(sheet->cell(99, 0).isNull());
}

INSTANTIATE_TEST_SUITE_P(Strings, ExcelXlsx, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Inline" : "Shared"; });

TEST(ExcelSheet, LookupOfSheetsAndHeaders)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("LIBRO.XLSX"); // extension in capitals
    ASSERT_TRUE(writeXlsx(file, sampleSheets()));
    QString error;
    auto book = Workbook::open(file, &error);
    ASSERT_TRUE(book) << error.toStdString();

    // One trailing $ is dropped and case is ignored; with two, one is left over and nothing
    // matches. A miss gives an empty name here, while readSheet reports it in a message that
    // quotes the name as asked for, $ included.
    EXPECT_EQ(book->findSheet("C_FORMAPAGO$"), "c_FormaPago");
    EXPECT_EQ(book->findSheet("c_formapago"), "c_FormaPago");
    EXPECT_TRUE(book->findSheet("c_FormaPago$$").isEmpty());
    EXPECT_FALSE(book->readSheet("c_Moneda$", &error));
    EXPECT_EQ(error, QStringLiteral("El libro no tiene la hoja \"c_Moneda$\"."));

    auto headers = book->readHeaders("c_formapago", &error);
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->size(), 5);

    auto sheet = book->readSheet("c_FormaPago");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->column("DESCRIPCION"), 1);              // blanks around the header ignored
    // Untrimmed still ignores case but compares the blanks: the stored header is " Descripcion ",
    // so the name without them misses and the one with them finds column 1.
    EXPECT_EQ(sheet->column("Descripcion", HeaderMatch::Untrimmed), -1);
    EXPECT_EQ(sheet->column(" descripcion ", HeaderMatch::Untrimmed), 1);
    EXPECT_EQ(sheet->column(""), -1);
    EXPECT_EQ(sheet->requireColumn("PORCENTAJEVARIACION", &error), -1);
    EXPECT_EQ(error, QStringLiteral("La hoja \"c_FormaPago\" no tiene la columna \"PORCENTAJEVARIACION\"."));
}

// Forms the writer never produces but other programs do.
TEST(ExcelXlsx, ReadsHandWrittenPackages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.xlsx");
    // Cells refer to these entries by position from 0. Entry 1 joins its two runs into "Descrip
    // ción" and leaves out the phonetic X. In entry 2, _x000D_ is a carriage return and _x005F_ an
    // underscore, so the x after it gives "_x".
    const QByteArray shared =
        "<si><t>Clave</t></si>"
        "<si><r><t>Des</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">crip ción</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></si>"
        "<si><t>a_x000D_b_x005F_x</t></si>";
    // A cell's s attribute counts from 0 within cellXfs: 1 and 3 are dates, 2 is a number.
    // Counting the xf of cellStyleXfs as well would shift each style by one. Format 165 has a d
    // inside [Red], which must not make it a date.
    const QByteArray styles =
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00;[Red]-#,##0.00\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs>";
    // Of the six data rows, number 10 holds just a styled empty cell and is dropped, so five
    // remain and index 4 is row 11.
    const QByteArray data =
        "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>Fecha</t></is></c></row>"
        // no r attributes: positions follow the previous cell and row
        "<row><c><v>1</v></c><c t=\"s\"><v>2</v></c><c s=\"1\"><v>44562</v></c></row>"
        "<row r=\"7\"><c r=\"A7\" t=\"b\"><v>1</v></c><c r=\"C7\" s=\"3\"><v>44562.5</v></c></row>"
        "<row r=\"8\"><c r=\"A8\" s=\"2\"><v>1234.5</v></c><c r=\"B8\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"C8\" t=\"d\"><v>2021-03-04T05:06:07</v></c></row>"
        "<row r=\"9\"><c r=\"a9\" t=\"str\"><f>A1</f><v>Clave</v></c><c r=\"B9\"><v>abc</v></c>"
        "<c r=\"C9\" s=\"1\"><v>-5</v></c></row>"
        "<row r=\"10\"><c r=\"B10\" s=\"1\"/></row>" // styled but empty
        "<row r=\"11\"><c r=\"A11\" t=\"inlineStr\"><is><t>_x0041_ñ_</t></is></c><c r=\"B11\" t=\"str\"><v>ñ_x0042_ a_b _</v></c></row>";
    ASSERT_TRUE(writeZip(file, minimalXlsx(data, shared, styles)));

    QString error;
    auto book = Workbook::open(file, &error);
    ASSERT_TRUE(book) << error.toStdString();
    auto sheet = book->readSheet("hoja1", &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->headers(), QStringList({"Clave", "Descrip ción", "Fecha"}));
    ASSERT_EQ(sheet->rowCount(), 5);
    EXPECT_EQ(sheet->cell(4, 0).text(), "Añ_");
    EXPECT_EQ(sheet->cell(4, 1).text(), "ñB a_b _");

    EXPECT_EQ(sheet->cell(0, 0).toText(), "1");
    EXPECT_EQ(sheet->cell(0, 1).text(), "a\rb_x");
    EXPECT_EQ(sheet->cell(0, 2).toText(), "2022-01-01");
    EXPECT_EQ(sheet->row(1).number, 7);
    EXPECT_TRUE(sheet->cell(1, 0).boolean());
    EXPECT_TRUE(sheet->cell(1, 1).isNull());
    // Serial 44562 is 2022-01-01 and the half day added to it is noon; without a fraction the text
    // is the date alone.
    EXPECT_EQ(sheet->cell(1, 2).toText(), "2022-01-01T12:00:00");
    EXPECT_TRUE(sheet->cell(2, 0).isNumber()); // a number format, not a date one
    EXPECT_TRUE(sheet->cell(2, 1).isNull());   // error cells carry no value
    EXPECT_EQ(sheet->cell(2, 2).toText(), "2021-03-04T05:06:07");
    EXPECT_EQ(sheet->cell(3, 0).text(), "Clave");
    EXPECT_EQ(sheet->cell(3, 1).text(), "abc"); // a malformed number is kept as text
    EXPECT_TRUE(sheet->cell(3, 2).isNumber());  // negative serial: no date
}

TEST(ExcelXlsx, Date1904Workbooks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("mac.xlsx");
    ASSERT_TRUE(writeZip(file, minimalXlsx("<row><c><v>1</v></c></row><row><c s=\"1\"><v>0</v></c></row>", {},
                                           "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>",
                                           "<workbookPr date1904=\"1\"/>")));
    auto book = Workbook::open(file);
    ASSERT_TRUE(book);
    auto sheet = book->readSheet("Hoja1");
    ASSERT_TRUE(sheet);
    // In the 1904 system serial 0 is this day. The 1 in the first row is taken as the header, so
    // the date is in data row 0.
    EXPECT_EQ(sheet->cell(0, 0).date(), QDate(1904, 1, 1));
}

// A catalogue sheet built from the SAT's own data reads back as the CSV says.
TEST(ExcelXlsx, SatCatalogueRoundTrip)
{
    NUV_REQUIRE_SAT();
    QFile csv(nuv::test::satDir() + "/catalogos/cfdi_40_formas_pago.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    std::vector<QStringList> lines;
    QTextStream in(&csv);
    while (!in.atEnd()) {
        // Fields may be quoted and hold commas.
        const QString line = in.readLine();
        QStringList fields;
        QString field;
        bool quoted = false;
        // A quote switches the state and is itself dropped, while a comma inside quotes is kept:
        // "a,b",c gives the fields a,b and c. The exchange hands over the field and empties it for
        // the next one.
        for (QChar ch : line) {
            if (ch == u'"')
                quoted = !quoted;
            else if (ch == u',' && !quoted)
                fields << std::exchange(field, QString());
            else
                field += ch;
        }
        // The last field has no comma after it, so it is added here; a line that ends in a comma
        // still gets its final empty field.
        lines.push_back(fields << field);
    }
    ASSERT_GT(lines.size(), 20u);

    SheetData data{"c_FormaPago", {}};
    for (size_t r = 0; r < lines.size(); ++r) {
        std::vector<Cell> row;
        for (int c = 0; c < lines[r].size(); ++c) {
            const QString& v = lines[r][c];
            const QDate date = QDate::fromString(v, Qt::ISODate);
            bool isNumber = false;
            const double n = v.toDouble(&isNumber);
            // The order of these tests decides the type: header, keys and blanks first, then
            // dates, then numbers, and the rest stays text. A key such as 01 in the number branch
            // would read back as 1.
            if (r == 0 || c == 0 || v.isEmpty())
                row.emplace_back(v.isEmpty() ? Cell() : Cell(v)); // keys stay text: "01"
            else if (date.isValid())
                row.emplace_back(date);
            else if (isNumber)
                row.emplace_back(n);
            else
                row.emplace_back(v);
        }
        data.rows.push_back(std::move(row));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("catalogos.xlsx");
    ASSERT_TRUE(writeXlsx(file, {data}));
    auto book = Workbook::open(file);
    ASSERT_TRUE(book);
    auto sheet = book->readSheet("c_FormaPago$");
    ASSERT_TRUE(sheet);
    ASSERT_EQ(size_t(sheet->rowCount()), lines.size() - 1);
    EXPECT_EQ(sheet->headers(), lines[0]);
    for (int r = 0; r < sheet->rowCount(); ++r)
        for (int c = 0; c < int(lines[0].size()); ++c)
            EXPECT_EQ(sheet->cell(r, c).toText(), lines[size_t(r) + 1][c]) << r << "," << c;
}
