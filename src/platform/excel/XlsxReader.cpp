#include "platform/excel/XlsxReader.h"

#include "platform/excel/SheetBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace nuv::excel {

namespace {

constexpr int maxSheetRow = 1048576;
constexpr int maxSheetColumn = 16384;
// Days between the 1904 and the 1900 date systems.
constexpr double date1904Offset = 1462.0;

// The inflated bytes of one part of the package. Their count is bounded as
// they are inflated, so a declared size is never trusted, and a document type
// declaration (never present in a workbook, and the only way to declare
// entities) stops the read, wherever the reads split it.
class PartStream {
public:
    PartStream(zip_t* zip, zip_int64_t index, qint64 maxBytes) : m_maxBytes(maxBytes)
    {
        m_file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!m_file)
            m_error = QString::fromUtf8(zip_strerror(zip));
    }
    ~PartStream()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // Bytes read into buffer, 0 at the end, -1 on an error.
    int read(char* buffer, int len)
    {
        if (!m_file || !m_error.isEmpty())
            return -1;
        const zip_int64_t n = zip_fread(m_file, buffer, zip_uint64_t(len));
        if (n < 0) {
            m_error = QString::fromUtf8(zip_error_strerror(zip_file_get_error(m_file)));
            return -1;
        }
        m_total += n;
        if (m_total > m_maxBytes) {
            m_error = tooLargeText(QStringLiteral("La parte"), m_maxBytes);
            return -1;
        }
        // A declaration cut between two reads: the last bytes of the previous
        // read joined with the first of this one.
        constexpr size_t kept = kDoctype.size() - 1;
        const size_t head = std::min(size_t(n), kept);
        char joint[2 * kept];
        std::memcpy(joint, m_tail, m_tailSize);
        std::memcpy(joint + m_tailSize, buffer, head);
        const std::string_view joined(joint, m_tailSize + head);
        if (joined.find(kDoctype) != std::string_view::npos
            || std::string_view(buffer, size_t(n)).find(kDoctype) != std::string_view::npos) {
            m_error = QStringLiteral("contiene una declaración de tipo de documento");
            return -1;
        }
        const std::string_view last = size_t(n) >= kept ? std::string_view(buffer + n - kept, kept) : joined;
        m_tailSize = std::min(last.size(), kept);
        std::memmove(m_tail, last.data() + last.size() - m_tailSize, m_tailSize);
        return int(n);
    }
    const QString& error() const { return m_error; }

private:
    static constexpr std::string_view kDoctype{"<!DOCTYPE"};

    zip_file_t* m_file = nullptr;
    qint64 m_maxBytes;
    qint64 m_total = 0;
    char m_tail[16] = {};
    size_t m_tailSize = 0;
    QString m_error;
};

// A small XML part (relationships, workbook, styles), walked node by node
// through libxml2's reader.
class XmlPart {
public:
    XmlPart(zip_t* zip, zip_int64_t index, qint64 maxBytes, const QString& name)
        : m_stream(zip, index, maxBytes), m_name(name)
    {
        if (!m_stream.error().isEmpty()) {
            m_error = m_stream.error();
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
private:
    bool nameIs(const char* localName) const
    {
        const xmlChar* name = xmlTextReaderConstLocalName(m_reader);
        return name && std::strcmp(reinterpret_cast<const char*>(name), localName) == 0;
    }

    static int read(void* context, char* buffer, int len)
    {
        auto* self = static_cast<XmlPart*>(context);
        const int n = self->m_stream.read(buffer, len);
        if (n < 0)
            self->m_error = self->m_stream.error();
        return n;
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

    PartStream m_stream;
    xmlTextReaderPtr m_reader = nullptr;
    QString m_name;
    QString m_error;
    QString m_xmlError;
};


// A large part (shared strings, a sheet) streamed through libxml2's SAX2 push
// parser: no node is built, names and values come as pointers into the
// parser's buffers.
class SaxPart {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // attributes: nb groups of (local name, prefix, URI, value, value end).
        virtual void start(const char* localName, int nb, const xmlChar** attributes) = 0;
        virtual void end(const char* localName) = 0;
        virtual void text(const char* bytes, int size) = 0;
    };

    SaxPart(zip_t* zip, zip_int64_t index, qint64 maxBytes, const QString& name)
        : m_stream(zip, index, maxBytes), m_name(name)
    {
    }

    // Parses the part to its end or until stop(); false on an error.
    bool run(Handler& handler)
    {
        m_handler = &handler;
        if (!m_stream.error().isEmpty()) {
            m_error = m_stream.error();
            return false;
        }
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &SaxPart::onStart;
        sax.endElementNs = &SaxPart::onEnd;
        sax.characters = &SaxPart::onText;
        sax.cdataBlock = &SaxPart::onText;
        sax.internalSubset = &SaxPart::onDoctype;
        sax.serror = &SaxPart::onError;
        xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!ctxt) {
            m_error = QStringLiteral("no se pudo leer la parte %1").arg(m_name);
            return false;
        }
        m_ctxt = ctxt;
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        std::vector<char> buffer(256 * 1024);
        while (!m_stopped && m_error.isEmpty()) {
            const int n = m_stream.read(buffer.data(), int(buffer.size()));
            if (n < 0) {
                m_error = m_stream.error();
                break;
            }
            const int rc = xmlParseChunk(ctxt, buffer.data(), n, n == 0 ? 1 : 0);
            if (!m_stopped && m_error.isEmpty() && (rc != 0 || !ctxt->wellFormed)) {
                m_error = m_xmlError.isEmpty() ? QStringLiteral("XML no válido en %1").arg(m_name) : m_xmlError;
                break;
            }
            if (n == 0)
                break;
        }
        m_ctxt = nullptr;
        xmlFreeParserCtxt(ctxt);
        return m_error.isEmpty();
    }

    // From a handler: no more events; with an error text, the read fails.
    void stop(const QString& error = QString())
    {
        if (m_error.isEmpty())
            m_error = error;
        m_stopped = true;
        if (m_ctxt)
            xmlStopParser(m_ctxt);
    }
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error.isEmpty() ? QString() : m_name + QStringLiteral(": ") + m_error; }

    // The value of an attribute by local name, whatever its prefix.
    static QByteArrayView attribute(int nb, const xmlChar** attributes, const char* localName)
    {
        for (int i = 0; i < nb; ++i) {
            const xmlChar** a = attributes + 5 * i;
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), localName) == 0)
                return QByteArrayView(reinterpret_cast<const char*>(a[3]), a[4] - a[3]);
        }
        return {};
    }

private:
    static void onStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int nb, int, const xmlChar** attributes)
    {
        auto* self = static_cast<SaxPart*>(ctx);
        if (!self->m_stopped)
            self->m_handler->start(reinterpret_cast<const char*>(localName), nb, attributes);
    }
    static void onEnd(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*)
    {
        auto* self = static_cast<SaxPart*>(ctx);
        if (!self->m_stopped)
            self->m_handler->end(reinterpret_cast<const char*>(localName));
    }
    static void onText(void* ctx, const xmlChar* bytes, int size)
    {
        auto* self = static_cast<SaxPart*>(ctx);
        if (!self->m_stopped)
            self->m_handler->text(reinterpret_cast<const char*>(bytes), size);
    }
    static void onDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        static_cast<SaxPart*>(ctx)->stop(QStringLiteral("contiene una declaración de tipo de documento"));
    }
    static void onError(void* context, xmlErrorPtr error)
    {
        auto* self = static_cast<SaxPart*>(context);
        if (self->m_xmlError.isEmpty() && error && error->message)
            self->m_xmlError = QStringLiteral("línea %1: %2")
                                   .arg(error->line)
                                   .arg(QString::fromUtf8(error->message).trimmed());
    }

    PartStream m_stream;
    QString m_name;
    Handler* m_handler = nullptr;
    xmlParserCtxtPtr m_ctxt = nullptr;
    bool m_stopped = false;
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

// "B12" -> row 12, column 2.
bool parseCellReference(QByteArrayView ref, int* row, int* column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && i < 3 && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > maxSheetColumn)
        return false;
    int r = 0;
    const auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    if (res.ec != std::errc() || res.ptr != ref.data() + ref.size() || r < 1 || r > maxSheetRow)
        return false;
    *row = r;
    *column = col;
    return true;
}

QByteArrayView trimmed(QByteArrayView t)
{
    while (!t.isEmpty() && std::isspace(static_cast<unsigned char>(t.front())))
        t = t.sliced(1);
    while (!t.isEmpty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.chop(1);
    return t;
}

bool parseInt(QByteArrayView text, int* value)
{
    const QByteArrayView t = trimmed(text);
    const auto res = std::from_chars(t.data(), t.data() + t.size(), *value);
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

bool parseCount(QByteArrayView text, qint64* value)
{
    const QByteArrayView t = trimmed(text);
    const auto res = std::from_chars(t.data(), t.data() + t.size(), *value);
    // A count past 64 bits is past any limit.
    if (res.ec == std::errc::result_out_of_range && res.ptr == t.data() + t.size()) {
        *value = std::numeric_limits<qint64>::max();
        return true;
    }
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

bool parseNumber(QByteArrayView text, double* value)
{
    const QByteArrayView t = trimmed(text);
    const auto res = std::from_chars(t.data(), t.data() + t.size(), *value);
    return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(*value);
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
            SaxPart xml(m_zip, locate(m_sharedStringsPart), m_limits.maxPartBytes, m_sharedStringsPart);
            SharedStrings reader(xml, m_strings, m_limits);
            const bool ok = xml.run(reader);
            if (reader.tooMany || reader.overBudget) {
                m_strings = {};
                return reader.tooMany ? tooManyStrings(error) : textTooLarge(error);
            }
            if (!ok) {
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

    bool makeCell(QByteArrayView type, QByteArrayView value, const QString* inlineText, int style, Cell* cell,
                  QString* error) const
    {
        if (type.isEmpty() || type == "n") {
            double number = 0;
            if (value.isEmpty())
                *cell = Cell();
            else if (!parseNumber(value, &number))
                *cell = Cell(QString::fromUtf8(value));
            else {
                const double serial = m_date1904 ? number + date1904Offset : number;
                const bool dateStyle = style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
                *cell = dateStyle && serialToDateTime(serial).isValid() ? Cell::fromSerial(serial) : Cell(number);
            }
        } else if (type == "s") {
            int index = -1;
            if (!parseInt(value, &index) || index < 0 || size_t(index) >= m_strings.size()) {
                *error = QStringLiteral("referencia a un texto compartido inexistente (%1)").arg(QString::fromUtf8(value));
                return false;
            }
            *cell = Cell(m_strings[size_t(index)]);
        } else if (type == "inlineStr") {
            *cell = Cell(inlineText ? *inlineText : unescapeText(QString::fromUtf8(value)));
        } else if (type == "str") {
            *cell = Cell(unescapeText(QString::fromUtf8(value)));
        } else if (type == "b") {
            const QString v = QString::fromUtf8(value).trimmed();
            if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                *cell = Cell(true);
            else if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                *cell = Cell(false);
            else
                *cell = Cell(QString::fromUtf8(value));
        } else if (type == "e") {
            *cell = Cell(); // #N/A and friends carry no value
        } else if (type == "d") {
            const QDateTime dt = QDateTime::fromString(QString::fromUtf8(value).trimmed(), Qt::ISODate);
            *cell = dt.isValid() ? Cell(dt) : Cell(QString::fromUtf8(value));
        } else {
            *cell = Cell(QString::fromUtf8(value));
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
        SaxPart xml(m_zip, index, m_limits.maxPartBytes, part);
        SheetCells reader(*this, xml, builder);
        const bool ok = xml.run(reader);
        if (!reader.error.isEmpty()) {
            *error = reader.error;
            return false;
        }
        if (reader.overBudget)
            return textTooLarge(error);
        if (!builder.error().isEmpty())
            return false;
        if (!ok) {
            *error = xml.error();
            return false;
        }
        return true;
    }

    // The shared texts, item by item.
    struct SharedStrings final : SaxPart::Handler {
        SaxPart& part;
        std::vector<QString>& strings;
        const Limits& limits;
        bool tooMany = false;
        bool overBudget = false;
        qint64 budget;
        int inItem = 0;   // inside <si>
        int inText = 0;   // inside a <t> of the item
        int inPhonetic = 0; // inside <rPh>, whose texts are left out
        QByteArray item;

        SharedStrings(SaxPart& p, std::vector<QString>& s, const Limits& l)
            : part(p), strings(s), limits(l), budget(l.maxTextBytes)
        {
        }
        void start(const char* name, int nb, const xmlChar** attributes) override
        {
            if (std::strcmp(name, "si") == 0) {
                // The declared count is only checked, never used to reserve.
                if (qint64(strings.size()) >= limits.maxStrings) {
                    tooMany = true;
                    return part.stop();
                }
                inItem = 1;
                item.resize(0); // keeps its room
            } else if (inItem && std::strcmp(name, "rPh") == 0) {
                ++inPhonetic;
            } else if (inItem && std::strcmp(name, "t") == 0) {
                ++inText;
            } else if (std::strcmp(name, "sst") == 0) {
                qint64 declared = 0;
                if (parseCount(SaxPart::attribute(nb, attributes, "uniqueCount"), &declared)
                    && declared > limits.maxStrings) {
                    tooMany = true;
                    part.stop();
                }
            }
        }
        void end(const char* name) override
        {
            if (!inItem)
                return;
            if (std::strcmp(name, "si") == 0) {
                strings.push_back(unescapeText(QString::fromUtf8(item)));
                inItem = inText = inPhonetic = 0;
            } else if (std::strcmp(name, "rPh") == 0) {
                --inPhonetic;
            } else if (std::strcmp(name, "t") == 0) {
                --inText;
            }
        }
        void text(const char* bytes, int size) override
        {
            if (!inItem || inText <= 0 || inPhonetic > 0)
                return;
            if ((budget -= size) < 0) {
                overBudget = true;
                return part.stop();
            }
            item.append(bytes, size);
        }
    };

    // The cells of a sheet, handed to the builder as each one ends.
    struct SheetCells final : SaxPart::Handler {
        const XlsxWorkbook& book;
        SaxPart& part;
        SheetBuilder& builder;
        QString error;
        bool overBudget = false;

        bool inData = false;
        int rowNumber = 0;
        int columnNumber = 0;
        qint64 keptText = 0; // bytes of the text cells so far

        // The cell being read.
        bool inCell = false;
        bool cellHasChild = false;
        int cellRow = 0, cellColumn = 0, style = 0;
        char type[16] = {};
        qsizetype typeSize = 0;
        bool typeTooLong = false;
        int inValue = 0, inInline = 0, inInlineText = 0, inPhonetic = 0;
        bool hasInline = false;
        qint64 cellText = 0; // bytes of text in this cell
        QByteArray value, inlineText;

        SheetCells(const XlsxWorkbook& b, SaxPart& p, SheetBuilder& s) : book(b), part(p), builder(s) {}

        void fail(const QString& text)
        {
            error = text;
            part.stop(text);
        }

        void start(const char* name, int nb, const xmlChar** attributes) override
        {
            if (!inData) {
                if (std::strcmp(name, "sheetData") == 0)
                    inData = true;
                return;
            }
            if (inCell) {
                cellHasChild = true;
                if (inInline) {
                    if (std::strcmp(name, "rPh") == 0)
                        ++inPhonetic;
                    else if (std::strcmp(name, "t") == 0)
                        ++inInlineText;
                } else if (std::strcmp(name, "v") == 0) {
                    ++inValue;
                } else if (std::strcmp(name, "is") == 0) {
                    ++inInline;
                    hasInline = true;
                    inlineText.resize(0);
                }
                return; // formulas and extensions add nothing
            }
            if (std::strcmp(name, "c") == 0)
                return startCell(nb, attributes);
            if (std::strcmp(name, "row") == 0) {
                const QByteArrayView r = SaxPart::attribute(nb, attributes, "r");
                int number = rowNumber + 1;
                if (!r.isEmpty() && (!parseInt(r, &number) || number < 1 || number > maxSheetRow))
                    return fail(QStringLiteral("número de fila no válido (%1)")
                                    .arg(QString::fromLatin1(r.first(std::min<qsizetype>(r.size(), 20)))));
                rowNumber = number;
                columnNumber = 0;
            }
        }

        void startCell(int nb, const xmlChar** attributes)
        {
            int row = rowNumber;
            int column = columnNumber + 1;
            const QByteArrayView ref = SaxPart::attribute(nb, attributes, "r");
            if (!ref.isEmpty() && !parseCellReference(ref, &row, &column))
                return fail(QStringLiteral("referencia de celda no válida (%1)")
                                .arg(QString::fromLatin1(ref.first(std::min<qsizetype>(ref.size(), 20)))));
            if (column > maxSheetColumn)
                return fail(QStringLiteral("columna fuera de rango"));
            columnNumber = column;
            const QByteArrayView t = SaxPart::attribute(nb, attributes, "t");
            typeTooLong = t.size() > qsizetype(sizeof type);
            typeSize = typeTooLong ? 0 : t.size();
            std::memcpy(type, t.data(), size_t(typeSize));
            if (!parseInt(SaxPart::attribute(nb, attributes, "s"), &style))
                style = 0;
            inCell = true;
            cellHasChild = false;
            cellRow = row;
            cellColumn = column;
            inValue = inInline = inInlineText = inPhonetic = 0;
            hasInline = false;
            cellText = 0;
            value.resize(0); // keeps its room
        }

        void end(const char* name) override
        {
            if (!inData)
                return;
            if (!inCell) {
                if (std::strcmp(name, "sheetData") == 0)
                    part.stop(); // nothing after it is read
                return;
            }
            if (inInline) {
                if (std::strcmp(name, "rPh") == 0)
                    --inPhonetic;
                else if (std::strcmp(name, "t") == 0)
                    --inInlineText;
                else if (std::strcmp(name, "is") == 0)
                    --inInline;
                return;
            }
            if (inValue && std::strcmp(name, "v") == 0) {
                --inValue;
                return;
            }
            if (std::strcmp(name, "c") == 0)
                endCell();
        }

        void endCell()
        {
            inCell = false;
            if (!cellHasChild)
                return; // <c/>: a styled cell without a value
            Cell cell;
            QString inlineString;
            if (hasInline)
                inlineString = unescapeText(QString::fromUtf8(inlineText));
            // A type name no reader knows is kept whole so the cell stays text.
            const QByteArray longType = typeTooLong ? QByteArray("?") : QByteArray();
            const QByteArrayView t = typeTooLong ? QByteArrayView(longType) : QByteArrayView(type, typeSize);
            QString e;
            if (!book.makeCell(t, value, hasInline ? &inlineString : nullptr, style, &cell, &e))
                return fail(e);
            if (cell.isText() && (keptText += cellText) > book.m_limits.maxTextBytes) {
                overBudget = true;
                return part.stop();
            }
            if (!builder.add(cellRow, cellColumn, std::move(cell)))
                part.stop(builder.error());
        }

        void text(const char* bytes, int size) override
        {
            QByteArray* into = inValue > 0 && !inInline              ? &value
                : inInline > 0 && inInlineText > 0 && inPhonetic == 0 ? &inlineText
                                                                       : nullptr;
            if (!into)
                return;
            // One value may be as long as all kept texts together; only text cells add up.
            cellText += size;
            if (cellText > book.m_limits.maxTextBytes) {
                overBudget = true;
                return part.stop();
            }
            into->append(bytes, size);
        }
    };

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
