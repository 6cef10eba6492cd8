#include "ExcelFixtures.h"

#include "platform/excel/XlsReader.h"
#include "platform/excel/XlsStream.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace nuv::excel;
using namespace nuv::excel::test;

namespace {

// The reader program is built beside nuvcfdi, not beside the tests.
const bool readerProgramSet = (setXlsReaderProgram(QStringLiteral(NUV_XLS_READER)), true);

// A minimal Excel 97-2003 file built by hand: a compound file holding one
// "Workbook" stream of BIFF8 records. Nothing else on this system writes .xls.
class BiffBuilder {
public:
    void record(quint16 type, const QByteArray& body)
    {
        put16(m_stream, type);
        put16(m_stream, quint16(body.size()));
        m_stream += body;
    }
    int offset() const { return int(m_stream.size()); }
    QByteArray& stream() { return m_stream; }

    static void put16(QByteArray& out, quint16 v) { out += char(v & 0xFF), out += char(v >> 8); }
    static void put32(QByteArray& out, quint32 v) { put16(out, quint16(v & 0xFFFF)), put16(out, quint16(v >> 16)); }
    static QByteArray cellHead(quint16 row, quint16 col, quint16 xf)
    {
        QByteArray b;
        put16(b, row), put16(b, col), put16(b, xf);
        return b;
    }

private:
    QByteArray m_stream;
};

QByteArray utf16String(const QString& s, bool shortLength)
{
    QByteArray b;
    if (shortLength)
        b += char(s.size());
    else
        BiffBuilder::put16(b, quint16(s.size()));
    b += char(1); // UTF-16LE characters
    for (QChar c : s)
        BiffBuilder::put16(b, c.unicode());
    return b;
}

QByteArray buildXls(const QString& sheetName, const QStringList& strings, int numberRows)
{
    using B = BiffBuilder;
    B biff;
    QByteArray bof;
    B::put16(bof, 0x0600), B::put16(bof, 0x0005), B::put16(bof, 0x0DBB), B::put16(bof, 0x07CC);
    B::put32(bof, 0), B::put32(bof, 0x0006);
    biff.record(0x0809, bof);
    QByteArray codepage;
    B::put16(codepage, 1200);
    biff.record(0x0042, codepage);
    // Cell formats: 0 General, 1 a built-in date format.
    for (quint16 fmt : {quint16(0), quint16(14)}) {
        QByteArray xf(20, '\0');
        xf[2] = char(fmt & 0xFF);
        biff.record(0x00E0, xf);
    }
    const int boundSheetAt = biff.offset() + 4;
    QByteArray boundSheet(6, '\0');
    boundSheet += utf16String(sheetName, true);
    biff.record(0x0085, boundSheet);
    QByteArray sst;
    B::put32(sst, quint32(strings.size())), B::put32(sst, quint32(strings.size()));
    for (const QString& s : strings)
        sst += utf16String(s, false);
    biff.record(0x00FC, sst);
    biff.record(0x000A, {});

    const quint32 sheetOffset = quint32(biff.offset());
    qToLittleEndian(sheetOffset, biff.stream().data() + boundSheetAt);
    QByteArray sheetBof = bof;
    sheetBof[2] = 0x10;
    biff.record(0x0809, sheetBof);
    QByteArray dims;
    B::put32(dims, 0), B::put32(dims, quint32(numberRows + 1)), B::put16(dims, 0), B::put16(dims, 3), B::put16(dims, 0);
    biff.record(0x0200, dims);
    for (int c = 0; c < 3 && c < strings.size(); ++c) {
        QByteArray label = B::cellHead(0, quint16(c), 0);
        B::put32(label, quint32(c));
        biff.record(0x00FD, label);
    }
    for (int r = 1; r <= numberRows; ++r) {
        QByteArray number = B::cellHead(quint16(r), 0, 0);
        const double key = r;
        number.append(reinterpret_cast<const char*>(&key), 8);
        biff.record(0x0203, number);
        if (r == 1) {
            QByteArray label = B::cellHead(1, 1, 0);
            B::put32(label, 3);
            biff.record(0x00FD, label);
            QByteArray date = B::cellHead(1, 2, 1);
            const double serial = 44562.0; // 2022-01-01
            date.append(reinterpret_cast<const char*>(&serial), 8);
            biff.record(0x0203, date);
        }
    }
    biff.record(0x000A, {});

    // Compound file: header, one FAT sector, one directory sector, then the
    // stream (at least 4096 bytes so it lives outside the mini stream).
    QByteArray stream = biff.stream();
    const quint32 streamSize = quint32(stream.size());
    Q_ASSERT(streamSize >= 4096);
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 streamSectors = quint32(stream.size() / 512);

    QByteArray header;
    header += QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0');
    B::put16(header, 0x003E), B::put16(header, 0x0003), B::put16(header, 0xFFFE), B::put16(header, 9),
        B::put16(header, 6);
    header += QByteArray(6, '\0');
    B::put32(header, 0), B::put32(header, 1), B::put32(header, 1), B::put32(header, 0), B::put32(header, 4096);
    B::put32(header, 0xFFFFFFFE), B::put32(header, 0), B::put32(header, 0xFFFFFFFE), B::put32(header, 0);
    B::put32(header, 0);
    for (int i = 1; i < 109; ++i)
        B::put32(header, 0xFFFFFFFF);

    QByteArray fat;
    B::put32(fat, 0xFFFFFFFD), B::put32(fat, 0xFFFFFFFE);
    for (quint32 i = 0; i < streamSectors; ++i)
        B::put32(fat, i + 1 < streamSectors ? 3 + i : 0xFFFFFFFE);
    while (fat.size() < 512)
        B::put32(fat, 0xFFFFFFFF);

    auto entry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i)
            qToLittleEndian(quint16(name[i].unicode()), e.data() + 2 * i);
        qToLittleEndian(quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)), e.data() + 64);
        e[66] = char(type);
        e[67] = 1; // black
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 68);
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 72);
        qToLittleEndian(child, e.data() + 76);
        qToLittleEndian(start, e.data() + 116);
        qToLittleEndian(size, e.data() + 120);
        return e;
    };
    QByteArray dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 2, streamSize)
        + entry({}, 0, 0xFFFFFFFF, 0, 0) + entry({}, 0, 0xFFFFFFFF, 0, 0);
    return header + fat + dir + stream;
}

} // namespace

TEST(ExcelXls, ReadsBiff8Workbooks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("catalogo.XLS");
    ASSERT_TRUE(writeFile(file, buildXls("c_Aduana", {"C_ADUANA", " Descripción ", "Fecha", "AÉREO 'Internacional'"}, 300)));

    QString error;
    auto book = Workbook::open(file, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->format(), Format::Xls);
    EXPECT_EQ(book->sheetNames(), QStringList({"c_Aduana"}));
    auto sheet = book->readSheet("C_ADUANA$", &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->headers(), QStringList({"C_ADUANA", " Descripción ", "Fecha"}));
    ASSERT_EQ(sheet->rowCount(), 300);
    const int key = sheet->column("c_aduana");
    const int desc = sheet->column("DESCRIPCIÓN");
    EXPECT_TRUE(sheet->cell(0, key).isNumber());
    EXPECT_EQ(sheet->cell(0, key).toText(), "1");
    EXPECT_EQ(sheet->cell(0, desc).text(), "AÉREO 'Internacional'");
    EXPECT_EQ(sheet->cell(0, sheet->column("fecha")).toText(), "2022-01-01");
    EXPECT_EQ(sheet->cell(299, key).toText(), "300");
    EXPECT_TRUE(sheet->cell(299, desc).isNull());

    Limits fewRows;
    fewRows.maxRows = 100;
    book = Workbook::open(file, &error, fewRows);
    ASSERT_TRUE(book);
    EXPECT_FALSE(book->readSheet("c_Aduana", &error));
    EXPECT_TRUE(error.contains("tiene más de 100 filas"));
}

// Damaged .xls files give an error text or a workbook, never a crash.
TEST(ExcelXls, MutatedFilesNeverCrash)
{
    QTemporaryDir dir;
    const QByteArray valid = buildXls("Hoja", {"A", "B", "C", "d"}, 300);
    const QString file = dir.filePath("mutado.xls");
    std::mt19937 rng(7u);
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes = valid;
        for (int e = 0; e < 4; ++e) {
            const qsizetype at = qsizetype(rng() % quint32(bytes.size()));
            if (i % 10 == 9)
                bytes.truncate(at);
            else
                bytes[at] = char(rng());
        }
        ASSERT_TRUE(writeFile(file, bytes));
        QString error;
        auto book = Workbook::open(file, &error);
        if (book) {
            for (const QString& name : book->sheetNames())
                if (!book->readSheet(name, &error))
                    ++failures;
        } else {
            ++failures;
            EXPECT_FALSE(error.isEmpty());
        }
    }
    EXPECT_GT(failures, 0);
}

// Files that crash or overrun freexl: each one is a damaged workbook, and the
// tests keep running.
TEST(ExcelXls, DamagedFixturesEndInTheDamagedMessage)
{
    QString shared = qEnvironmentVariable("NUV_SHARED_DIR");
    if (shared.isEmpty())
        shared = nuv::test::sourceDir() + "/../shared";
    const QDir fixtures(shared + "/fixtures/damaged-xls");
    const QStringList files = fixtures.entryList({"*.xls"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "../shared/fixtures/damaged-xls is not present; damaged .xls fixtures skipped";
    for (const QString& name : files) {
        QString error;
        auto book = Workbook::open(fixtures.filePath(name), &error);
        for (int i = 0; book && i < book->sheetNames().size(); ++i)
            if (!book->readSheet(book->sheetNames()[i], &error))
                book.reset();
        EXPECT_FALSE(book) << name.toStdString() << " read as a workbook";
        EXPECT_TRUE(error.startsWith(QString("El libro \"%1\" está dañado o no es un libro de Excel 97-2003 (.xls)").arg(name)))
            << name.toStdString() << ": " << error.toStdString();
    }
}

namespace {

namespace xs = nuv::excel::xlsstream;

// Records of the reader's output stream, for stand-in readers.
struct Stream {
    QByteArray bytes = QByteArray(xs::magic, xs::magicSize);
    Stream& tag(char t) { return bytes += t, *this; }
    Stream& u16(quint16 v) { return BiffBuilder::put16(bytes, v), *this; }
    Stream& u32(quint32 v) { return BiffBuilder::put32(bytes, v), *this; }
    Stream& text(const QByteArray& t) { return u32(quint32(t.size())), bytes += t, *this; }
    Stream& sheet(const QByteArray& name) { return tag(xs::TagSheet).text(name); }
    Stream& string(const QByteArray& t) { return tag(xs::TagString).text(t); }
    Stream& cell(quint32 row, quint16 column, quint8 kind) { return tag(xs::TagCell).u32(row).u16(column).tag(char(kind)); }
    Stream& end() { return tag(xs::TagEnd); }
};

// A stand-in reader that writes the given bytes and then runs tail (a shell line).
QString fakeReader(const QString& dir, const QString& name, const QByteArray& output, const QByteArray& tail = {})
{
    const QString data = dir + "/" + name + ".out";
    const QString program = dir + "/" + name;
    writeFile(data, output);
    writeFile(program, "#!/bin/sh\ncat '" + data.toUtf8() + "'\n" + tail + "\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return program;
}

struct ReaderGuard {
    ~ReaderGuard() { setXlsReaderProgram(QStringLiteral(NUV_XLS_READER)); }
};

} // namespace

// Whatever the reader process does, the result is a workbook or an error text:
// crashes, hangs, non-zero exits, cut or malformed streams and output past the
// limits all end in a message.
TEST(ExcelXls, ReaderProcessFailures)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString file = d + "/libro.xls";
    ASSERT_TRUE(writeFile(file, QByteArray(600, '\0')));
    ReaderGuard restore;

    Stream cells;
    cells.sheet("Hoja")
        .string("Clave")
        .cell(0, 0, xs::KindShared).u32(0)
        .cell(1, 0, xs::KindInt).u32(quint32(-7))
        .cell(1, 1, xs::KindText).text("Aé");
    const QByteArray cut = Stream(cells).cell(1, 2, xs::KindDate).tag(10).tag('2').bytes;
    const QByteArray complete = Stream(cells).sheet("Mala").tag(xs::TagError).u32(quint32(-9)).end().bytes;
    setXlsReaderProgram(fakeReader(d, "valido", complete));
    QString error;
    auto book = Workbook::open(file, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->sheetNames(), QStringList({"Hoja", "Mala"}));
    auto sheet = book->readSheet("Hoja", &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->headers(), QStringList({"Clave", ""}));
    ASSERT_EQ(sheet->rowCount(), 1);
    EXPECT_EQ(sheet->cell(0, 0).toText(), "-7");
    EXPECT_EQ(sheet->cell(0, 1).text(), "Aé");
    EXPECT_FALSE(book->readSheet("Mala", &error));
    EXPECT_TRUE(error.contains("está dañado")) << error.toStdString();

    const QString damaged = "El libro \"libro.xls\" está dañado o no es un libro de Excel 97-2003 (.xls)";
    const struct {
        const char* name;
        QByteArray output;
        QByteArray tail;
        Limits limits;
        QString message;
    } cases[] = {
        {"falla", complete, "kill -SEGV $$", {}, damaged},
        {"codigo", complete, "exit 1", {}, damaged},
        {"colgado", {}, "exec sleep 30", Limits{.maxReadSeconds = 1}, damaged + ": su lectura excedió el tiempo máximo (1 s)."},
        {"sin-fin", complete.chopped(1), {}, {}, damaged},
        {"cortado", cut, {}, {}, damaged},
        {"vacio", {}, {}, {}, damaged},
        {"basura", QByteArray(64, '\x07'), {}, {}, damaged},
        {"sobrante", complete + "x", {}, {}, damaged},
        {"etiqueta", Stream().tag('?').end().bytes, {}, {}, damaged},
        {"sin-hoja", Stream().cell(0, 0, xs::KindInt).u32(1).end().bytes, {}, {}, damaged},
        {"texto-inexistente", Stream().sheet("H").cell(0, 0, xs::KindShared).u32(0).end().bytes, {}, {}, damaged},
        {"fila-enorme", Stream().sheet("H").cell(0xFFFFFFFF, 0, xs::KindInt).u32(1).end().bytes, {}, {}, damaged},
        {"tipo", Stream().sheet("H").cell(0, 0, 99).u32(1).end().bytes, {}, {}, damaged},
        {"libro-ilegible", Stream().tag(xs::TagError).u32(quint32(-20)).end().bytes, {}, {}, damaged},
        {"protegido", Stream().tag(xs::TagLocked).end().bytes, {}, {},
         "El libro \"libro.xls\" está protegido con contraseña."},
        {"interminable", {}, "exec yes", Limits{.maxPartBytes = 1024 * 1024},
         "El contenido del libro \"libro.xls\" excede el tamaño máximo de lectura (1 MB)."},
        {"hojas", Stream().sheet("A").sheet("B").end().bytes, {}, Limits{.maxSheets = 1},
         "El libro \"libro.xls\" tiene más de 1 hojas."},
        {"textos", Stream().string("a").string("b").end().bytes, {}, Limits{.maxStrings = 1},
         "El libro \"libro.xls\" tiene más de 1 textos compartidos."},
        {"texto-largo", Stream().string("abc").string("de").end().bytes, {}, Limits{.maxTextBytes = 4},
         "El texto del libro \"libro.xls\" excede el tamaño máximo de lectura (0 MB)."},
    };
    for (const auto& c : cases) {
        setXlsReaderProgram(fakeReader(d, c.name, c.output, c.tail));
        error.clear();
        EXPECT_FALSE(Workbook::open(file, &error, c.limits)) << c.name;
        EXPECT_TRUE(error.startsWith(c.message)) << c.name << ": " << error.toStdString();
    }

    setXlsReaderProgram(d + "/no-existe");
    EXPECT_FALSE(Workbook::open(file, &error));
    EXPECT_TRUE(error.startsWith("No se pudo iniciar el lector de libros de Excel 97-2003")) << error.toStdString();
}
