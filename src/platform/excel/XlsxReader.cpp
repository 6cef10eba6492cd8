#include "platform/excel/XlsxReader.h"

#include "platform/excel/SheetBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace nuv::excel {

namespace {

constexpr int maxSheetRow = 1048576;
constexpr int maxSheetColumn = 16384;
// Days between the 1904 and the 1900 date systems.
constexpr double date1904Offset = 1462.0;

// One XML part of the package, streamed through libxml2's reader. The byte
// count is bounded as it is inflated, so a declared size is never trusted,
// and a document type declaration (never present in a workbook, and the
// only way to declare entities) stops the read.
class XmlPart {
public:
    XmlPart(zip_t* zip, zip_int64_t index, qint64 maxBytes, const QString& name)
        : m_maxBytes(maxBytes), m_name(name)
    {
        m_file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!m_file) {
            m_error = QString::fromUtf8(zip_strerror(zip));
            return;
        }
        const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
        m_reader = xmlReaderForIO(&XmlPart::read, &XmlPart::close, this, nullptr, nullptr, options);
        if (!m_reader) {
            m_error = QStringLiteral("no se pudo leer la parte %1").arg(name);
            return;
        }
        xmlTextReaderSetStructuredErrorHandler(m_reader, &XmlPart::onError, this);
    }
    ~XmlPart()
    {
        if (m_reader)
            xmlFreeTextReader(m_reader);
        if (m_file)
            zip_fclose(m_file);
    }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // Next node; false at the end of the part or on an error (see failed()).
    bool next()
    {
        if (!m_reader || !m_error.isEmpty())
            return false;
        const int rc = xmlTextReaderRead(m_reader);
        if (rc == 1)
            return true;
        if (rc < 0 && m_error.isEmpty())
            m_error = m_xmlError.isEmpty() ? QStringLiteral("XML no válido en %1").arg(m_name) : m_xmlError;
        return false;
    }
    bool failed() const { return !m_error.isEmpty(); }
    // Bytes of element text readText() may still gather; past it the read
    // stops with overBudget().
    void setTextBudget(qint64 bytes) { m_textBudget = bytes; }
    qint64 textBudget() const { return m_textBudget; }
    bool overBudget() const { return m_overBudget; }
    QString error() const { return m_error.isEmpty() ? QString() : m_name + QStringLiteral(": ") + m_error; }

    int type() const { return xmlTextReaderNodeType(m_reader); }
    int depth() const { return xmlTextReaderDepth(m_reader); }
    bool isEmptyElement() const { return xmlTextReaderIsEmptyElement(m_reader) == 1; }
    bool isStart(const char* localName) const
    {
        return type() == XML_READER_TYPE_ELEMENT && nameIs(localName);
    }
    bool isEnd(const char* localName) const
    {
        return type() == XML_READER_TYPE_END_ELEMENT && nameIs(localName);
    }
    // Attribute by local name, whatever its namespace prefix ("r:id").
    QByteArray attribute(const char* localName) const
    {
        QByteArray value;
        if (xmlTextReaderMoveToFirstAttribute(m_reader) != 1)
            return value;
        do {
            const xmlChar* name = xmlTextReaderConstLocalName(m_reader);
            if (name && std::strcmp(reinterpret_cast<const char*>(name), localName) == 0) {
                value = QByteArray(reinterpret_cast<const char*>(xmlTextReaderConstValue(m_reader)));
                break;
            }
        } while (xmlTextReaderMoveToNextAttribute(m_reader) == 1);
        xmlTextReaderMoveToElement(m_reader);
        return value;
    }
    // Text content of the current element, up to its end tag.
    QString readText()
    {
        QByteArray text;
        if (isEmptyElement())
            return {};
        const int d = depth();
        while (next()) {
            const int t = type();
            if (t == XML_READER_TYPE_END_ELEMENT && depth() == d)
                break;
            if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA || t == XML_READER_TYPE_WHITESPACE
                || t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
                const char* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(m_reader));
                const qint64 size = value ? qint64(std::strlen(value)) : 0;
                m_textBudget -= size;
                if (m_textBudget < 0) {
                    m_overBudget = true;
                    m_error = QStringLiteral("texto demasiado grande");
                    return {};
                }
                text.append(value, qsizetype(size));
            }
        }
        return QString::fromUtf8(text);
    }
    void skipElement()
    {
        if (isEmptyElement())
            return;
        const int d = depth();
        while (next())
            if (type() == XML_READER_TYPE_END_ELEMENT && depth() == d)
                return;
    }

private:
    bool nameIs(const char* localName) const
    {
        const xmlChar* name = xmlTextReaderConstLocalName(m_reader);
        return name && std::strcmp(reinterpret_cast<const char*>(name), localName) == 0;
    }

    static int read(void* context, char* buffer, int len)
    {
        auto* self = static_cast<XmlPart*>(context);
        const zip_int64_t n = zip_fread(self->m_file, buffer, zip_uint64_t(len));
        if (n < 0) {
            zip_error_t* err = zip_file_get_error(self->m_file);
            self->m_error = QString::fromUtf8(zip_error_strerror(err));
            return -1;
        }
        self->m_total += n;
        if (self->m_total > self->m_maxBytes) {
            self->m_error = tooLargeText(QStringLiteral("La parte"), self->m_maxBytes);
            return -1;
        }
        static constexpr std::string_view doctype("<!DOCTYPE");
        std::string window = self->m_tail;
        window.append(buffer, size_t(n));
        if (window.find(doctype) != std::string::npos) {
            self->m_error = QStringLiteral("contiene una declaración de tipo de documento");
            return -1;
        }
        self->m_tail = window.size() > doctype.size() ? window.substr(window.size() - doctype.size()) : window;
        return int(n);
    }
    static int close(void*) { return 0; }
    static void onError(void* context, xmlErrorPtr error)
    {
        auto* self = static_cast<XmlPart*>(context);
        if (self->m_xmlError.isEmpty() && error && error->message)
            self->m_xmlError = QStringLiteral("línea %1: %2")
                                   .arg(error->line)
                                   .arg(QString::fromUtf8(error->message).trimmed());
    }

    zip_file_t* m_file = nullptr;
    xmlTextReaderPtr m_reader = nullptr;
    qint64 m_maxBytes;
    qint64 m_total = 0;
    QString m_name;
    std::string m_tail;
    qint64 m_textBudget = std::numeric_limits<qint64>::max();
    bool m_overBudget = false;
    QString m_error;
    QString m_xmlError;
};

// OOXML escapes characters XML cannot carry as _xHHHH_.
QString unescapeText(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Text of an <si> or <is> item: its <t> runs joined, phonetic runs left out.
QString readStringItem(XmlPart& part)
{
    QString text;
    if (part.isEmptyElement())
        return text;
    const int d = part.depth();
    while (part.next()) {
        if (part.type() == XML_READER_TYPE_END_ELEMENT && part.depth() == d)
            break;
        if (part.isStart("t"))
            text += part.readText();
        else if (part.isStart("rPh"))
            part.skipElement();
    }
    return unescapeText(text);
}

// "B12" -> row 12, column 2.
bool parseCellReference(const QByteArray& ref, int* row, int* column)
{
    int i = 0;
    int col = 0;
    while (i < ref.size() && i < 3 && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > maxSheetColumn)
        return false;
    int r = 0;
    const auto res = std::from_chars(ref.constData() + i, ref.constData() + ref.size(), r);
    if (res.ec != std::errc() || res.ptr != ref.constData() + ref.size() || r < 1 || r > maxSheetRow)
        return false;
    *row = r;
    *column = col;
    return true;
}

bool parseInt(const QByteArray& text, int* value)
{
    const QByteArray t = text.trimmed();
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), *value);
    return res.ec == std::errc() && res.ptr == t.constData() + t.size();
}

bool parseCount(const QByteArray& text, qint64* value)
{
    const QByteArray t = text.trimmed();
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), *value);
    // A count past 64 bits is past any limit.
    if (res.ec == std::errc::result_out_of_range && res.ptr == t.constData() + t.size()) {
        *value = std::numeric_limits<qint64>::max();
        return true;
    }
    return res.ec == std::errc() && res.ptr == t.constData() + t.size();
}

bool parseNumber(const QString& text, double* value)
{
    const QByteArray t = text.trimmed().toLatin1();
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), *value);
    return res.ec == std::errc() && res.ptr == t.constData() + t.size() && std::isfinite(*value);
}

// Resolves a relationship target against the folder of the part holding it.
QString resolveTarget(const QString& sourcePart, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList segments;
    if (!decoded.startsWith(QLatin1Char('/'))) {
        segments = sourcePart.split(QLatin1Char('/'));
        segments.removeLast();
    }
    for (const QString& s : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (s == QLatin1String(".."))
            segments.isEmpty() ? void() : segments.removeLast();
        else if (s != QLatin1String("."))
            segments << s;
    }
    return segments.join(QLatin1Char('/'));
}

QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString id;
    QString type;
    QString target; // part name, resolved
};

class XlsxWorkbook final : public Workbook {
public:
    XlsxWorkbook(const QString& path, const Limits& limits) : Workbook(path, limits) {}
    ~XlsxWorkbook() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Format format() const override { return Format::Xlsx; }

    bool load(QString* error)
    {
        int zipError = 0;
        m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
        if (!m_zip) {
            zip_error_t err;
            zip_error_init_with_code(&err, zipError);
            *error = damagedText(m_path, Format::Xlsx, QString::fromUtf8(zip_error_strerror(&err)));
            zip_error_fini(&err);
            return false;
        }
        QString detail;
        if (!loadWorkbook(&detail)) {
            *error = m_limitError.isEmpty() ? damagedText(m_path, Format::Xlsx, detail) : m_limitError;
            return false;
        }
        return true;
    }

protected:
    bool readInto(int index, SheetBuilder& builder, QString* error) const override
    {
        QString detail;
        m_limitError.clear();
        if (!loadSharedParts(&detail) || !readSheetPart(m_sheetParts[size_t(index)], builder, &detail)) {
            *error = !builder.error().isEmpty() ? builder.error()
                : !m_limitError.isEmpty()        ? m_limitError
                                                 : damagedText(m_path, Format::Xlsx, detail);
            return false;
        }
        return true;
    }

private:
    zip_int64_t locate(const QString& part) const
    {
        return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    std::vector<Relationship> readRelationships(const QString& sourcePart, QString* error) const
    {
        std::vector<Relationship> rels;
        const QString relsPart = relsPartOf(sourcePart);
        const zip_int64_t index = locate(relsPart);
        if (index < 0)
            return rels;
        XmlPart xml(m_zip, index, m_limits.maxPartBytes, relsPart);
        while (xml.next()) {
            if (!xml.isStart("Relationship") || xml.attribute("TargetMode") == "External")
                continue;
            if (!withinEntries(rels.size(), relsPart, error))
                return {};
            rels.push_back({QString::fromUtf8(xml.attribute("Id")), QString::fromUtf8(xml.attribute("Type")),
                            resolveTarget(sourcePart, QString::fromUtf8(xml.attribute("Target")))});
        }
        if (xml.failed())
            *error = xml.error();
        return rels;
    }

    bool loadWorkbook(QString* error)
    {
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship& rel : readRelationships(QString(), error))
            if (rel.type.endsWith(QLatin1String("/officeDocument")))
                workbookPart = rel.target;
        if (!error->isEmpty())
            return false;
        const zip_int64_t index = locate(workbookPart);
        if (index < 0) {
            *error = QStringLiteral("falta la parte %1").arg(workbookPart);
            return false;
        }
        const std::vector<Relationship> rels = readRelationships(workbookPart, error);
        if (!error->isEmpty())
            return false;
        QHash<QString, Relationship> byId;
        for (const Relationship& rel : rels) {
            byId.insert(rel.id, rel);
            if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStringsPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/styles")))
                m_stylesPart = rel.target;
        }

        XmlPart xml(m_zip, index, m_limits.maxPartBytes, workbookPart);
        while (xml.next()) {
            if (xml.isStart("workbookPr")) {
                const QByteArray v = xml.attribute("date1904");
                m_date1904 = v == "1" || v == "true";
            } else if (xml.isStart("sheet")) {
                const Relationship rel = byId.value(QString::fromUtf8(xml.attribute("id")));
                if (rel.type.endsWith(QLatin1String("/chartsheet")))
                    continue; // a chart holds no cells
                if (m_sheetNames.size() >= m_limits.maxSheets) {
                    m_limitError = overLimitText(m_path, m_limits.maxSheets, QStringLiteral("hojas"));
                    *error = m_limitError;
                    return false;
                }
                m_sheetNames << QString::fromUtf8(xml.attribute("name"));
                m_sheetParts.push_back(rel.target);
            }
        }
        if (xml.failed()) {
            *error = xml.error();
            return false;
        }
        return true;
    }

    bool loadSharedParts(QString* error) const
    {
        if (m_sharedLoaded)
            return true;
        m_strings.clear();
        m_dateStyles.clear();
        if (!m_sharedStringsPart.isEmpty() && locate(m_sharedStringsPart) >= 0) {
            XmlPart xml(m_zip, locate(m_sharedStringsPart), m_limits.maxPartBytes, m_sharedStringsPart);
            xml.setTextBudget(m_limits.maxTextBytes);
            // The declared count is only checked, never used to reserve.
            bool tooMany = false;
            while (!tooMany && xml.next()) {
                qint64 declared = 0;
                if (xml.isStart("sst"))
                    tooMany = parseCount(xml.attribute("uniqueCount"), &declared) && declared > m_limits.maxStrings;
                else if (xml.isStart("si") && !(tooMany = qint64(m_strings.size()) >= m_limits.maxStrings))
                    m_strings.push_back(readStringItem(xml));
            }
            if (tooMany || xml.overBudget()) {
                m_strings = {};
                return tooMany ? tooManyStrings(error) : textTooLarge(error);
            }
            if (xml.failed()) {
                *error = xml.error();
                return false;
            }
        }
        if (!m_stylesPart.isEmpty() && locate(m_stylesPart) >= 0) {
            XmlPart xml(m_zip, locate(m_stylesPart), m_limits.maxPartBytes, m_stylesPart);
            QHash<int, QString> customFormats;
            bool inCellXfs = false;
            while (xml.next()) {
                int id = 0;
                if (xml.isStart("numFmt") && parseInt(xml.attribute("numFmtId"), &id)) {
                    if (!withinEntries(size_t(customFormats.size()), m_stylesPart, error))
                        return false;
                    customFormats.insert(id, QString::fromUtf8(xml.attribute("formatCode")));
                } else if (xml.isStart("cellXfs")) {
                    inCellXfs = !xml.isEmptyElement();
                } else if (xml.isEnd("cellXfs")) {
                    inCellXfs = false;
                } else if (inCellXfs && xml.isStart("xf")) {
                    if (!withinEntries(m_dateStyles.size(), m_stylesPart, error))
                        return false;
                    if (!parseInt(xml.attribute("numFmtId"), &id))
                        id = 0;
                    m_dateStyles.push_back(isDateFormatId(id, customFormats));
                }
            }
            if (xml.failed()) {
                *error = xml.error();
                return false;
            }
        }
        m_sharedLoaded = true;
        return true;
    }

    // False with the limit text once a part holds `count` entries already.
    bool withinEntries(size_t count, const QString& part, QString* error) const
    {
        if (count < size_t(std::max(0, m_limits.maxEntries)))
            return true;
        m_limitError = overLimitText(m_path, m_limits.maxEntries, QStringLiteral("entradas en la parte %1").arg(part));
        *error = m_limitError;
        return false;
    }
    bool tooManyStrings(QString* error) const
    {
        m_limitError = overLimitText(m_path, m_limits.maxStrings, QStringLiteral("textos compartidos"));
        *error = m_limitError;
        return false;
    }
    bool textTooLarge(QString* error) const
    {
        m_limitError =
            tooLargeText(QStringLiteral("El texto del libro \"%1\"").arg(QFileInfo(m_path).fileName()), m_limits.maxTextBytes);
        *error = m_limitError;
        return false;
    }

    static bool isDateFormatId(int id, const QHash<int, QString>& custom)
    {
        const auto it = custom.find(id);
        if (it != custom.end())
            return isDateFormatCode(*it);
        // Built-in date and time formats, the locale-specific ones included.
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
            || (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
    }

    bool makeCell(const QByteArray& type, const QString& value, const QString* inlineText, int style,
                  Cell* cell, QString* error) const
    {
        if (type.isEmpty() || type == "n") {
            double number = 0;
            if (value.isEmpty())
                *cell = Cell();
            else if (!parseNumber(value, &number))
                *cell = Cell(value);
            else {
                const double serial = m_date1904 ? number + date1904Offset : number;
                const bool dateStyle = style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
                *cell = dateStyle && serialToDateTime(serial).isValid() ? Cell::fromSerial(serial) : Cell(number);
            }
        } else if (type == "s") {
            int index = -1;
            if (!parseInt(value.toLatin1(), &index) || index < 0 || size_t(index) >= m_strings.size()) {
                *error = QStringLiteral("referencia a un texto compartido inexistente (%1)").arg(value);
                return false;
            }
            *cell = Cell(m_strings[size_t(index)]);
        } else if (type == "inlineStr") {
            *cell = Cell(inlineText ? *inlineText : unescapeText(value));
        } else if (type == "str") {
            *cell = Cell(unescapeText(value));
        } else if (type == "b") {
            const QString v = value.trimmed();
            if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                *cell = Cell(true);
            else if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                *cell = Cell(false);
            else
                *cell = Cell(value);
        } else if (type == "e") {
            *cell = Cell(); // #N/A and friends carry no value
        } else if (type == "d") {
            const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            *cell = dt.isValid() ? Cell(dt) : Cell(value);
        } else {
            *cell = Cell(value);
        }
        return true;
    }

    bool readSheetPart(const QString& part, SheetBuilder& builder, QString* error) const
    {
        const zip_int64_t index = part.isEmpty() ? -1 : locate(part);
        if (index < 0) {
            *error = QStringLiteral("falta la parte de la hoja %1").arg(part);
            return false;
        }
        XmlPart xml(m_zip, index, m_limits.maxPartBytes, part);
        qint64 keptText = 0; // bytes of the text cells so far
        bool inData = false;
        int rowNumber = 0;
        int columnNumber = 0;
        while (xml.next()) {
            if (xml.isStart("sheetData")) {
                inData = !xml.isEmptyElement();
                continue;
            }
            if (xml.isEnd("sheetData"))
                break;
            if (!inData)
                continue;
            if (xml.isStart("row")) {
                const QByteArray r = xml.attribute("r");
                int number = rowNumber + 1;
                if (!r.isEmpty() && (!parseInt(r, &number) || number < 1 || number > maxSheetRow)) {
                    *error = QStringLiteral("número de fila no válido (%1)").arg(QString::fromLatin1(r.left(20)));
                    return false;
                }
                rowNumber = number;
                columnNumber = 0;
                continue;
            }
            if (!xml.isStart("c"))
                continue;

            int row = rowNumber;
            int column = columnNumber + 1;
            const QByteArray ref = xml.attribute("r");
            if (!ref.isEmpty() && !parseCellReference(ref, &row, &column)) {
                *error = QStringLiteral("referencia de celda no válida (%1)").arg(QString::fromLatin1(ref.left(20)));
                return false;
            }
            if (column > maxSheetColumn) {
                *error = QStringLiteral("columna fuera de rango");
                return false;
            }
            columnNumber = column;
            const QByteArray type = xml.attribute("t");
            int style = 0;
            if (!parseInt(xml.attribute("s"), &style))
                style = 0;
            if (xml.isEmptyElement())
                continue;

            QString value;
            QString inlineText;
            bool hasInline = false;
            // One value may be as long as all kept texts together; only text cells add up.
            xml.setTextBudget(m_limits.maxTextBytes);
            const int d = xml.depth();
            while (xml.next()) {
                if (xml.type() == XML_READER_TYPE_END_ELEMENT && xml.depth() == d)
                    break;
                if (xml.isStart("v")) {
                    value = xml.readText();
                } else if (xml.isStart("is")) {
                    inlineText = readStringItem(xml);
                    hasInline = true;
                } else if (xml.type() == XML_READER_TYPE_ELEMENT) {
                    xml.skipElement(); // formulas and extensions
                }
            }
            if (xml.failed())
                break;
            Cell cell;
            if (!makeCell(type, value, hasInline ? &inlineText : nullptr, style, &cell, error))
                return false;
            if (cell.isText() && (keptText += m_limits.maxTextBytes - xml.textBudget()) > m_limits.maxTextBytes)
                return textTooLarge(error);
            if (!builder.add(row, column, std::move(cell)))
                return builder.error().isEmpty();
        }
        if (xml.overBudget())
            return textTooLarge(error);
        if (xml.failed()) {
            *error = xml.error();
            return false;
        }
        return true;
    }

    zip_t* m_zip = nullptr;
    bool m_date1904 = false;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    std::vector<QString> m_sheetParts;
    mutable bool m_sharedLoaded = false;
    mutable std::vector<QString> m_strings;
    mutable std::vector<bool> m_dateStyles;
    mutable QString m_limitError; // set with a limit text instead of the damaged-workbook one
};

} // namespace

bool isDateFormatCode(const QString& code)
{
    // Only the first section counts; quoted text, escaped characters, fills,
    // paddings and bracketed colours or conditions are not format letters.
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuote) {
            inQuote = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return false;
            i = end;
        } else if (c == QLatin1Char(';')) {
            return false;
        } else {
            switch (c.toLower().unicode()) {
            case 'd': case 'm': case 'y': case 'h': case 's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

std::unique_ptr<Workbook> openXlsx(const QString& path, const Limits& limits, QString* error)
{
    xmlInitParser();
    return openBackend<XlsxWorkbook>(path, limits, error);
}

} // namespace nuv::excel
