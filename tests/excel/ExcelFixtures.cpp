#include "ExcelFixtures.h"

#include <QFile>

#include <zip.h>

namespace nuv::excel::test {

bool writeZip(const QString& path, const Parts& parts)
{
    QFile::remove(path);
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        return false;
    // Buffers must live until zip_close.
    std::vector<QByteArray> keep;
    keep.reserve(parts.size());
    for (const auto& [name, data] : parts) {
        keep.push_back(data);
        zip_source_t* src = zip_source_buffer(zip, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!src || zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

Parts readZip(const QString& path)
{
    Parts parts;
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return parts;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        parts.emplace_back(QString::fromUtf8(st.name), data);
    }
    zip_discard(zip);
    return parts;
}

Parts minimalXlsx(const QByteArray& sheetData, const QByteArray& sharedItems, const QByteArray& stylesBody,
                  const QByteArray& workbookPr)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    Parts parts;
    parts.emplace_back("[Content_Types].xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    parts.emplace_back("_rels/.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>");
    parts.emplace_back("xl/workbook.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"" + rel + "\">" + workbookPr
                       + "<sheets><sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    QByteArray wbRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>";
    if (!sharedItems.isEmpty())
        wbRels += "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!stylesBody.isEmpty())
        wbRels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    parts.emplace_back("xl/_rels/workbook.xml.rels", wbRels + "</Relationships>");
    parts.emplace_back("xl/worksheets/sheet1.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>" + sheetData + "</sheetData></worksheet>");
    if (!sharedItems.isEmpty())
        parts.emplace_back("xl/sharedStrings.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           + sharedItems + "</sst>");
    if (!stylesBody.isEmpty())
        parts.emplace_back("xl/styles.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           + stylesBody + "</styleSheet>");
    return parts;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace nuv::excel::test
