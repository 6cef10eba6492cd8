// Workbooks (.xlsx) of any content through the reader, as every import opens
// them: open, list the sheets, read each one whole, row by row and its first
// rows. The reader must refuse what it cannot read with a message and never
// fault, hang or run out of memory (its limits are lowered so that a case
// stays quick).
//
// An input whose first byte is even is a package of parts: the bytes after
// it split at each "\n@@\n" into the sheet, the shared texts, the styles,
// the workbook and its relationships (missing ones keep a plain default),
// stored as they are; with its second bit set, what the sheet and the shared
// texts hold inside their root's first child ("<sheetData>", the first
// "<si>" on) is repeated until each part passes a megabyte, so that the
// reads of a large part (read ahead on a thread, in chunks whose ends fall
// anywhere) are fuzzed too. An odd first byte: the rest is the .xlsx file
// itself.

#include "platform/excel/Workbook.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>

#include <zip.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

using namespace nuv::excel;

namespace {

const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QList<QByteArray> defaults()
{
    return {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" "
        "t=\"s\"><v>0</v></c></row></sheetData></worksheet>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si></sst>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs><xf numFmtId=\"14\"/></cellXfs>"
        "</styleSheet>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + kRel
            + "\"><sheets><sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + kRel
            + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + kRel
            + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + kRel
            + "/styles\" Target=\"styles.xml\"/></Relationships>",
    };
}

// The part with its middle (from after `open` to the last `close`)
// repeated until the part passes a megabyte; as it is without both.
QByteArray enlarged(const QByteArray& part, const QByteArray& open, const QByteArray& close)
{
    const qsizetype a = part.indexOf(open);
    const qsizetype b = part.lastIndexOf(close);
    if (a < 0 || b < a + open.size())
        return part;
    const QByteArray middle = part.mid(a + open.size(), b - a - open.size());
    if (middle.isEmpty())
        return part;
    QByteArray out = part.left(a + open.size());
    while (out.size() < 1100 * 1024)
        out += middle;
    return out + part.mid(b);
}

const char* const kNames[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml",
                              "xl/_rels/workbook.xml.rels"};

bool writePackage(const QString& path, const QList<QByteArray>& parts)
{
    QFile::remove(path);
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        return false;
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                            "Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    QList<std::pair<const char*, QByteArray>> all{{"_rels/.rels", rels}};
    for (int i = 0; i < parts.size(); ++i)
        all.append({kNames[i], parts[i]});
    for (const auto& [name, bytes] : all) {
        zip_source_t* src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = src ? zip_file_add(zip, name, src, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(zip) == 0; // reads the buffers, which live until here
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_xlsx";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static const QString path =
        QDir(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QDir::tempPath())
            .filePath(QStringLiteral("fuzz-xlsx-%1.xlsx").arg(::getpid()));
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(rest) != rest.size())
            std::abort();
    } else {
        QList<QByteArray> parts = rest.split('\n');
        // Split at "\n@@\n": rejoin what split at a line end alone.
        QList<QByteArray> given;
        QByteArray current;
        bool first = true;
        for (const QByteArray& line : parts) {
            if (line == "@@") {
                given.append(current);
                current.clear();
                first = true;
                continue;
            }
            if (!first)
                current += '\n';
            current += line;
            first = false;
        }
        given.append(current);
        QList<QByteArray> all = defaults();
        for (int i = 0; i < given.size() && i < all.size(); ++i)
            all[i] = given[i];
        if (data[0] & 2) {
            all[0] = enlarged(all[0], "<sheetData>", "</sheetData>");
            all[1] = enlarged(all[1], "<si>", "</sst>");
        }
        if (!writePackage(path, all))
            return 0;
    }

    Limits limits;
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.maxRows = 20000;
    limits.maxCells = 200000;
    limits.maxSheets = 50;
    limits.maxStrings = 50000;
    limits.maxTextBytes = 4 * 1024 * 1024;
    limits.maxEntries = 5000;
    QString error;
    const std::unique_ptr<Workbook> book = Workbook::open(path, &error, limits);
    if (!book) {
        if (error.isEmpty())
            std::abort(); // a refusal says why
        return 0;
    }
    for (const QString& sheet : book->sheetNames()) {
        error.clear();
        if (!book->readSheet(sheet, &error) && error.isEmpty())
            std::abort();
        RowSink sink;
        qint64 cells = 0;
        sink.headers = [](const QStringList&) { return true; };
        sink.row = [&cells](Row& row) {
            cells += qint64(row.cells.size());
            return true;
        };
        error.clear();
        if (!book->readRows(sheet, sink, &error) && error.isEmpty())
            std::abort();
        error.clear();
        if (!book->readTop(sheet, 3, &error) && error.isEmpty())
            std::abort();
    }
    return 0;
}
