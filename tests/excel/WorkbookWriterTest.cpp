#include "ExcelFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nuv::excel;
using namespace nuv::excel::test;

TEST(ExcelWriter, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("export.xlsx");
    ASSERT_TRUE(writeXlsx(file, {{"Datos", {{"A"}, {1}}}}));
    const QByteArray before = readFile(file);

    const struct {
        const char* what;
        std::vector<SheetData> sheets;
        const char* message;
    } cases[] = {
        {"bad sheet name", {{"a/b", {{1}}}}, "nombre de hoja \"a/b\" no válido"},
        {"duplicate sheet", {{"Datos", {{1}}}, {"DATOS", {{2}}}}, "nombre de hoja \"DATOS\" no válido"},
        {"text too long", {{"Datos", {{QString(40000, 'x')}}}}, "excede 32767 caracteres"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(writeXlsx(file, c.sheets, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(readFile(file), before) << c.what;
    }
    // No temporary files left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"export.xlsx"}));

    QString error;
    EXPECT_FALSE(writeXlsx(dir.filePath("no/such/folder/x.xlsx"), {{"A", {{1}}}}, &error));
    EXPECT_TRUE(error.startsWith("No se pudo escribir el libro \"x.xlsx\"")) << error.toStdString();
}

TEST(ExcelWriter, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("export.xlsx");
    ASSERT_TRUE(writeXlsx(file, {{"Uno", {{"A"}, {1}}}}));
    ASSERT_TRUE(writeXlsx(file, {{"Dos", {{"B"}, {2}}}}));
    auto book = Workbook::open(file);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheetNames(), QStringList({"Dos"}));
}
