// Sheets are read by a quick scan of plain XML that leaves anything else to
// libxml2. A comment right after the XML declaration sends the whole part to
// libxml2, so each sheet read both ways must give the same cells, the same
// rows to a row sink, and the same error.

#include "ExcelFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace nuv::excel;
using namespace nuv::excel::test;

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Every kept cell as "row:column type value", or the error.
QStringList dump(const QString& path)
{
    QString error;
    auto book = Workbook::open(path, &error);
    if (!book)
        return {QStringLiteral("open: ") + error};
    QStringList out;
    auto sheet = book->readSheet(QStringLiteral("Hoja1"), &error);
    if (!sheet)
        return {QStringLiteral("read: ") + error};
    out << QStringLiteral("headers %1: ").arg(sheet->headerRowNumber()) + sheet->headers().join(u'|');
    for (const Row& row : sheet->rows())
        for (size_t c = 0; c < row.cells.size(); ++c)
            out << QStringLiteral("%1:%2 %3 %4").arg(row.number).arg(c + 1).arg(int(row.cells[c].type())).arg(row.cells[c].toText());
    // Row by row: each row handed on once.
    QStringList streamed;
    RowSink sink;
    sink.headers = [&](const QStringList& h) { streamed << h.join(u'|'); return true; };
    sink.row = [&](const Row& r) { streamed << QString::number(r.number); return true; };
    if (!book->readRows(QStringLiteral("Hoja1"), sink, &error))
        streamed << QStringLiteral("rows: ") + error;
    out << QStringLiteral("streamed: ") + streamed.join(u',');
    return out;
}

QStringList readBothWays(const QTemporaryDir& dir, const char* name, const QByteArray& sheetData,
                         const QByteArray& shared, QStringList* viaLibxml)
{
    Parts quick = minimalXlsx(sheetData, shared);
    Parts slow = quick;
    slow[4].second.replace(kDeclaration, kDeclaration + "<!-- to libxml2 -->");
    // One file name, so the errors can be compared.
    const QString file = QString::fromLatin1(name) + ".xlsx";
    const QString a = dir.filePath("a/" + file);
    const QString b = dir.filePath("b/" + file);
    if (!QDir().mkpath(dir.filePath("a")) || !QDir().mkpath(dir.filePath("b")) || !writeZip(a, quick)
        || !writeZip(b, slow))
        return {QStringLiteral("zip")};
    *viaLibxml = dump(b);
    return dump(a);
}

} // namespace

TEST(ExcelPlainXml, SameCellsAndErrorsAsLibxml)
{
    QTemporaryDir dir;
    const QByteArray shared = "<si><t>uno &amp; dos</t></si><si><r><t xml:space='preserve'> tres </t></r></si>";
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"plain", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>12.5</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>ñandú €</t></is></c></row>"},
        {"references", "<row><c t=\"inlineStr\"><is><t>&lt;a&gt; &quot;b&quot; &apos;c&apos; &#65;&#x42;&#x20AC;</t></is></c></row>"
                       "<row><c t=\"str\"><v>x&amp;y</v></c></row>"},
        {"blanks-and-quotes", "<row r = '1' ><c r='A1'  t = \"inlineStr\"\n><is><t>   </t></is></c ><c\tr=\"B1\"/></row>"
                              "<row r=\"2\"><c r=\"A2\"><v> 7 </v></c></row>"},
        {"prefixes", "<x:row xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"1\" "
                     "xmlns:y=\"urn:y\" y:dyDescent=\"0.25\"><x:c r=\"A1\"><x:v>3</x:v></x:c></x:row>"},
        // Each of these goes to libxml2 from where it stands, after cells already read.
        {"comment-midway", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                           "<row r=\"3\"><c r=\"A3\"><v>3</v></c><!-- x --><c r=\"B3\"><v>4</v></c></row>"},
        {"cdata", "<row><c><v>1</v></c></row><row><c t=\"inlineStr\"><is><t><![CDATA[<b>&]]></t></is></c></row>"},
        {"line-ends", "<row><c><v>1</v></c></row><row><c t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c></row>"},
        {"tab-in-value", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"\t2\"><c><v>2</v></c></row>"},
        {"entity-in-value", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"&#50;\"><c><v>2</v></c></row>"},
        {"unbound-prefix", "<row><c><v>1</v></c></row><row><z:c><v>2</v></z:c></row>"},
        {"repeated-attribute", "<row><c><v>1</v></c></row><row r=\"2\" r=\"3\"><c><v>2</v></c></row>"},
        {"bad-utf8", "<row><c><v>1</v></c></row><row><c t=\"inlineStr\"><is><t>\xC3\x28</t></is></c></row>"},
        {"control-char", "<row><c><v>1</v></c></row><row><c t=\"inlineStr\"><is><t>a\x01</t></is></c></row>"},
        {"mismatched", "<row><c><v>1</v></c></row><row><c><v>2</c></row>"},
        {"unknown-entity", "<row><c><v>1</v></c></row><row><c t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>"},
        {"cdata-end", "<row><c><v>1</v></c></row><row><c t=\"inlineStr\"><is><t>a]]>b</t></is></c></row>"},
        {"semantic-error", "<row><c><v>1</v></c></row><row><c t=\"s\"><v>9</v></c></row>"},
    };
    for (const auto& c : cases) {
        QStringList viaLibxml;
        const QStringList quick = readBothWays(dir, c.name, c.data, shared, &viaLibxml);
        EXPECT_EQ(quick.join(u'\n').toStdString(), viaLibxml.join(u'\n').toStdString()) << c.name;
        EXPECT_FALSE(quick.first().startsWith("open")) << c.name;
    }
}

// A part cut short, or with another encoding, is read by libxml2 alone.
TEST(ExcelPlainXml, TruncatedAndOtherEncodings)
{
    QTemporaryDir dir;
    Parts cut = minimalXlsx("<row><c><v>1</v></c></row>");
    cut[4].second.chop(20);
    Parts latin1 = minimalXlsx("<row><c t=\"inlineStr\"><is><t>ni\xF1o</t></is></c></row>");
    latin1[4].second.replace(kDeclaration, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    Parts bom = minimalXlsx("<row><c t=\"inlineStr\"><is><t>a</t></is></c></row>");
    bom[4].second.prepend("\xEF\xBB\xBF");
    for (const auto& [name, parts, expected] : {std::tuple{"cut", cut, QStringLiteral("read: ")},
                                                std::tuple{"latin1", latin1, QStringLiteral("headers 1: niño")},
                                                std::tuple{"bom", bom, QStringLiteral("headers 1: a")}}) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".xlsx");
        ASSERT_TRUE(writeZip(path, parts));
        const QStringList got = dump(path);
        ASSERT_FALSE(got.isEmpty());
        EXPECT_TRUE(got.first().startsWith(expected)) << name << ": " << got.join(u'\n').toStdString();
    }
}

// A sheet of a few megabytes is inflated ahead while it is scanned: the same
// cells and rows as libxml2 reading it alone, a read of its first rows stops
// early, and damage deep in its compressed bytes fails the read.
TEST(ExcelPlainXml, LargeSheetsReadAhead)
{
    QTemporaryDir dir;
    QByteArray rows;
    for (int r = 1; r <= 40000; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray::number(r * 7) + "</v></c><c r=\"B" + n
            + "\" t=\"s\"><v>" + QByteArray::number(r % 2) + "</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>fila "
            + n + " ñ</t></is></c></row>";
    }
    ASSERT_GT(rows.size(), 3 * 1024 * 1024);
    QStringList viaLibxml;
    const QStringList quick =
        readBothWays(dir, "grande", rows, "<si><t>par</t></si><si><t>non</t></si>", &viaLibxml);
    EXPECT_EQ(quick.size(), 39999 * 3 + 2); // the headers, every data cell, the rows streamed
    EXPECT_EQ(quick.join(u'\n').toStdString(), viaLibxml.join(u'\n').toStdString());

    const QString path = dir.filePath("a/grande.xlsx");
    auto book = Workbook::open(path);
    ASSERT_TRUE(book);
    for (int i = 0; i < 3; ++i) { // the inflating thread is stopped while it is ahead
        const auto top = book->readTop(QStringLiteral("Hoja1"), 5);
        ASSERT_TRUE(top);
        ASSERT_EQ(top->rowCount(), 4);
        EXPECT_EQ(top->cell(3, 2).toText(), QStringLiteral("fila 5 ñ"));
    }

    // Bytes changed halfway through the sheet's compressed data, where it is
    // being inflated ahead.
    QByteArray archive = readFile(path);
    const qsizetype name = archive.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GE(name, 30);
    const auto le16 = [&](qsizetype at) { return int(uchar(archive[at])) | int(uchar(archive[at + 1])) << 8; };
    const qsizetype data = name + le16(name - 30 + 26) + le16(name - 30 + 28);
    const qsizetype middle = data + (archive.size() - data) / 2;
    ASSERT_GT(middle, data + 100000);
    for (qsizetype k = middle; k < middle + 64; ++k)
        archive[k] = char(~archive[k]);
    const QString damaged = dir.filePath("dañado.xlsx");
    ASSERT_TRUE(writeFile(damaged, archive));
    auto broken = Workbook::open(damaged);
    ASSERT_TRUE(broken);
    QString error;
    EXPECT_FALSE(broken->readSheet(QStringLiteral("Hoja1"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Whatever follows the root element of the shared texts or of a sheet (a
// line end, as many writers leave, other bytes, bytes where the reads of the
// inflated part meet, in a small or a large book) is read as libxml2 reads
// the part: blanks and comments change nothing, anything else is refused with
// a message.
TEST(ExcelPlainXml, WhatFollowsTheRoot)
{
    QTemporaryDir dir;
    const QByteArray sstOpen = kDeclaration + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The headers are the first two texts, A2 the last one.
    const auto sheet = [](qsizetype last) {
        return "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
               "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>" + QByteArray::number(last) + "</v></c><c r=\"B2\"><v>5</v></c></row>";
    };
    constexpr qsizetype kRead = 256 * 1024; // the scan's reads of the inflated bytes
    // Shared texts whose "</sst>" ends `cut` bytes after `size` (the bytes
    // up to it fill `size` exactly when cut is 0), then the tail.
    const auto sst = [&](qsizetype size, qsizetype cut, const QByteArray& tail) {
        QByteArray body = sstOpen + "<si><t>uno</t></si><si><t>dos</t></si>";
        const QByteArray close = "<si><t>fin</t></si></sst>";
        const QByteArray item = "<si><t>relleno</t></si>";
        while (body.size() + item.size() + close.size() + 16 <= size + cut)
            body += item;
        const qsizetype pad = size + cut - body.size() - close.size() - qsizetype(std::strlen("<si><t></t></si>"));
        if (pad >= 0)
            body += "<si><t>" + QByteArray(pad, 'x') + "</t></si>";
        return body + close + tail;
    };
    const struct {
        const char* name;
        qsizetype size, cut;
        QByteArray tail;
        bool read;
    } cases[] = {
        {"newline", 0, 0, "\n", true},
        {"blanks", 0, 0, "\r\n\t  \r\n", true},
        {"comment", 0, 0, "\n<!-- x -->\n", true},
        {"letters", 0, 0, "\nbasura", false},
        {"nul", 0, 0, QByteArray("\0", 1), false},
        {"element", 0, 0, "<otro/>", false},
        {"bad-byte", 0, 0, "\xFF", false},
        {"newline-at-a-read", 2 * kRead, 0, "\n", true},
        {"letters-at-a-read", 2 * kRead, 0, "x", false},
        {"end-across-a-read", 2 * kRead, 3, "\n", true},
        {"tag-across-a-read", 2 * kRead - 1, 0, "<a", false},
        {"large-newline", 5 * kRead, 0, "\r\n", true},
        {"large-letters", 5 * kRead + 7, 0, "\nz", false},
    };
    for (const auto& c : cases) {
        const QByteArray texts = sst(c.size, c.cut, c.tail);
        Parts parts = minimalXlsx(sheet(texts.count("<si>") - 1), "<si/>");
        ASSERT_EQ(parts[5].first, "xl/sharedStrings.xml");
        parts[5].second = texts;
        if (c.size > 0)
            ASSERT_EQ(parts[5].second.indexOf("</sst>") + 6, c.size + c.cut) << c.name;
        // The sheet carries the same tail after its root.
        parts[4].second += c.tail;
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(writeZip(path, parts));
        const QStringList got = dump(path);
        ASSERT_FALSE(got.isEmpty()) << c.name;
        if (c.read) {
            EXPECT_EQ(got.first(), "headers 1: uno|dos") << c.name << ": " << got.join(u'\n').toStdString();
            EXPECT_TRUE(got.contains(QStringLiteral("2:1 %1 fin").arg(int(Cell::Type::Text)))) << c.name;
        } else {
            EXPECT_TRUE(got.first().startsWith("read: ")) << c.name << ": " << got.join(u'\n').toStdString();
            EXPECT_GT(got.first().size(), 10) << c.name;
        }
    }
}
