/*
 * Checks the combo text helpers, the empty-grid test and the CSV export against fixed expected
 * results. Most combo cases run on ListaCombo, whose indice and texto can be read directly, and a
 * few on a real QComboBox. The export cases share the Csv fixture, which creates a table and a
 * temporary folder for each test, sends a query through ExportarCSV and compares the bytes of the
 * file. The sistema() object outlives a single test, so the test that sets RFCEmisor clears it at
 * the end.
 */
#include "shell/core/Sistema.h"
#include "shell/grids/AyudasCombo.h"
#include "shell/grids/ExportaCSV.h"
#include "BaseVacia.h"

#include <QComboBox>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::shell;

TEST(AyudasCombo, KeyAndDescriptionBySize)
{
    // A tamano of -1 splits at the first blank, and a text without one gives neither key nor
    // description. Zero or more is the length of the key: 3 turns "MEX Mexico  " into "MEX" and
    // "Mexico", while "MX" is too short and gives two empty strings.
    struct Caso {
        QString texto;
        short tamano;
        QString clave, descripcion;
    } casos[] = {
        {"", -1, "", ""},
        {"", 2, "", ""},
        {"01 Comprobante emitido con errores", -1, "01", "Comprobante emitido con errores"},
        {"SINBLANCO", -1, "", ""},
        {" empieza", -1, "", "empieza"},
        {"MEX Mexico  ", 3, "MEX", "Mexico"},
        {"MX", 3, "", ""},
        {"abc", 0, "", "abc"},
        // Only blanks are removed around the description: a tab or a line end stays.
        {"01 \tCon tabulador\r\n", 2, "01", "\tCon tabulador\r\n"},
        {"01   dos  blancos   ", 2, "01", "dos  blancos"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ClaveDeTexto(c.texto, c.tamano), c.clave) << c.texto.toStdString();
        EXPECT_EQ(DescripcionDeTexto(c.texto, c.tamano), c.descripcion) << c.texto.toStdString();
    }
}

TEST(AyudasCombo, SelectsByKeyAndByText)
{
    ListaCombo c;
    for (const char* e : {"", "TC01 Caja seca", "TC02 Plataforma"})
        c.agrega(QString::fromUtf8(e));
    c.selecciona(2);
    EXPECT_TRUE(SeleccionarClaveCombo(c, "TC01", -1, true));
    EXPECT_EQ(c.indice, 1);
    EXPECT_FALSE(SeleccionarClaveCombo(c, "tc02", -1, true)); // exact
    EXPECT_EQ(c.indice, 1);
    EXPECT_TRUE(SeleccionarClaveCombo(c, "", -1, true)); // back to the empty entry
    EXPECT_EQ(c.indice, 0);

    ListaCombo vacia;
    // The last argument decides what an empty list does with a key it cannot find: false puts "X"
    // in as free text, true leaves the text empty.
    SeleccionarClaveCombo(vacia, "X", -1, false);
    EXPECT_EQ(vacia.texto, "X");
    ListaCombo vaciaLista;
    SeleccionarClaveCombo(vaciaLista, "X", -1, true);
    EXPECT_TRUE(vaciaLista.texto.isEmpty());

    EXPECT_FALSE(SeleccionarTextoCombo(c, "TC02"));
    EXPECT_EQ(c.indice, 0);
    EXPECT_TRUE(SeleccionarTextoCombo(c, "TC02 Plataforma"));
    EXPECT_EQ(c.indice, 2);

    QComboBox box;
    box.setEditable(true);
    SeleccionarClaveCombo(&box, "TXT", -1);
    EXPECT_EQ(box.currentText(), "TXT");
    box.addItems({"01 Uno", "02 Dos"});
    SeleccionarClaveCombo(&box, "02", -1);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(ObtenerDescripcionCombo(&box, -1), "Dos");
}

TEST(AyudasCombo, CapitalsAndEmptyGrids)
{
    EXPECT_EQ(ConvertirMayusculaTecla('a'), 'A');
    EXPECT_EQ(ConvertirMayusculaTecla(0xF1), 0xD1); // ñ
    EXPECT_EQ(ConvertirMayusculaTecla(13), 13);
    EXPECT_EQ(ConvertirMayusculaTecla('7'), '7');

    QStandardItemModel m(1, 3);
    EXPECT_TRUE(GridVacio(&m));
    m.setItem(0, 2, new QStandardItem("  "));
    EXPECT_TRUE(GridVacio(&m));
    m.setItem(0, 1, new QStandardItem("\t"));
    EXPECT_FALSE(GridVacio(&m)) << "a tab is not a blank";
    m.setItem(0, 1, new QStandardItem("x"));
    EXPECT_FALSE(GridVacio(&m));
    QStandardItemModel dos(2, 3); // two blank data rows: more than two grid rows
    EXPECT_FALSE(GridVacio(&dos));
    // With a count of zero there is no cell to read, so the grid is empty although the reader
    // would return "x".
    EXPECT_TRUE(GridVacio(2, 0, [](int, int) { return QString("x"); }));
}

TEST(AyudasCombo, HalvikSwitch)
{
    // The comparison is case-sensitive, so the same text in lower case gives false.
    // VerificaClienteHalvik runs after each new value and before the answer is read.
    sistema().RFCEmisor = "TOXM790412H37";
    VerificaClienteHalvik();
    EXPECT_TRUE(EsClienteHalvik());
    sistema().RFCEmisor = "toxm790412h37";
    VerificaClienteHalvik();
    EXPECT_FALSE(EsClienteHalvik());
    sistema().RFCEmisor.clear();
}

namespace {

class Csv : public test::BaseVacia {
protected:
    void SetUp() override
    {
        BaseVacia::SetUp();
        // GTEST_SKIP and ASSERT_TRUE leave only the function they stand in, so control comes back
        // here even when the base SetUp gave up. After a skip t is null and db() would dereference
        // it.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().execDdl("CREATE TABLE T ([ID] [int] NULL, [TEXTO] [varchar](100) NULL, [PRECIO] [money] NULL, "
                                 "[TASA] [decimal](19,6) NULL)"));
    }
    // Uses EXPECT because ASSERT macros need a void function. The file is opened without
    // QIODevice::Text so that "\r\n" reaches the comparison unchanged.
    QByteArray exporta(const QString& sql, const QStringList& encabezados = {})
    {
        db::Query q = db().query(sql);
        QString error;
        EXPECT_TRUE(ExportarCSV(ruta(), q, encabezados, &error)) << error.toStdString();
        QFile f(ruta());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QString ruta() const { return dir.filePath("Clientes 2026-01-01.csv"); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Csv, EmptyQueryWritesTheHeaderOnly)
{
    EXPECT_EQ(exporta("SELECT ID, TEXTO FROM T", {"Id", "Texto"}), "Id,Texto\r\n");
}

TEST_F(Csv, QuotesNullsBreaksAndNumbers)
{
    ASSERT_TRUE(db().exec("INSERT INTO T VALUES (1, ?, 1234.5, 0.16)", {QString::fromUtf8("Dice \"hola\", señor")}));
    ASSERT_TRUE(db().exec("INSERT INTO T VALUES (2, NULL, 0, 0)"));
    ASSERT_TRUE(db().exec("INSERT INTO T VALUES (3, ?, NULL, NULL)", {QString("a\rb\r\nc\nd")}));
    const QByteArray csv = exporta("SELECT ID, TEXTO, PRECIO, TASA FROM T ORDER BY ID", {"Id", "Texto", "Precio", "Tasa"});
    // Data fields are quoted, numbers included, but header names are not. NULL becomes "" while
    // zero stays "0". In row 3 a lone \r, a \r\n and a lone \n each come out as \r\n.
    EXPECT_EQ(QString::fromUtf8(csv), QString::fromUtf8("Id,Texto,Precio,Tasa\r\n"
                                                        "\"1\",\"Dice \"\"hola\"\", señor\",\"1234.5\",\"0.16\"\r\n"
                                                        "\"2\",\"\",\"0\",\"0\"\r\n"
                                                        "\"3\",\"a\r\nb\r\nc\r\nd\",\"\",\"\"\r\n"));
    EXPECT_FALSE(csv.startsWith("\xEF\xBB\xBF"));
}

TEST_F(Csv, ReplacesAnExistingFileAndKeepsItOnFailure)
{
    {
        // The inner block closes the file, so "viejo" is on disk before the export replaces it.
        QFile f(ruta());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viejo");
    }
    EXPECT_EQ(exporta("SELECT ID FROM T", {"Id"}), "Id\r\n");
    // A failing query reports and leaves the file as it was.
    db::Query mala = db().query("SELECT NADA FROM NINGUNA");
    QString error;
    EXPECT_FALSE(ExportarCSV(ruta(), mala, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(ruta());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Id\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left beside it
}

TEST(CsvTexto, DoublesQuotesAndNamesFiles)
{
    // Three quotes go in and six come out; no enclosing quotes are added.
    EXPECT_EQ(DuplicarComillas("a\"b\"\""), "a\"\"b\"\"\"\"");
    EXPECT_TRUE(NombreExportacion("Clientes").startsWith("Clientes 20"));
    EXPECT_TRUE(NombreExportacion("Clientes").endsWith(".csv"));
}
