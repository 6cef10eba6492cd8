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
#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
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
        if (!m_file) {
            m_error = QString::fromUtf8(zip_strerror(zip));
            return;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            m_declared = st.size;
    }
    ~PartStream()
    {
        halt();
        if (m_file)
            zip_fclose(m_file);
    }
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // A part declared large, once read past its first chunks (a read of the
    // first rows stops before), is inflated ahead on a thread of its own
    // until halt(). Nothing else may use the package meanwhile. The declared
    // size only chooses this: the bytes are still counted as they come.
    void readAhead() { m_mayReadAhead = m_declared >= kAheadFrom; }
    // Stops inflating ahead; the stream is not read after it.
    void halt()
    {
        m_mayReadAhead = false;
        m_ahead.reset();
    }

    // Bytes read into buffer, 0 at the end, -1 on an error.
    int read(char* buffer, int len)
    {
        if (!m_file || !m_error.isEmpty())
            return -1;
        if (m_mayReadAhead && !m_ahead && ++m_reads > kReadsBeforeAhead) {
            try {
                m_ahead = std::make_unique<Ahead>(m_file);
            } catch (const std::system_error&) {
                m_mayReadAhead = false; // no thread to be had: read on here
            }
        }
        const zip_int64_t n = m_ahead ? m_ahead->read(buffer, len, &m_error) : zip_fread(m_file, buffer, zip_uint64_t(len));
        if (n < 0) {
            if (m_error.isEmpty())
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
        if (joined.find(kDoctype) != std::string_view::npos || hasDoctype(std::string_view(buffer, size_t(n)))) {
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
    static constexpr zip_uint64_t kAheadFrom = 1024 * 1024;
    static constexpr int kReadsBeforeAhead = 2;

    // The inflating thread and the chunks it has ready, a few at most.
    class Ahead {
    public:
        explicit Ahead(zip_file_t* file) : m_thread([this, file] { run(file); }) {}
        ~Ahead()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
        Ahead(const Ahead&) = delete;
        Ahead& operator=(const Ahead&) = delete;

        // As zip_fread; on an error, *error gets libzip's text.
        zip_int64_t read(char* buffer, int len, QString* error)
        {
            if (m_offset == m_current.size()) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_ready.empty() || m_done; });
                if (m_ready.empty()) {
                    if (m_failed)
                        *error = m_error;
                    return m_failed ? -1 : 0;
                }
                m_spare = std::move(m_current);
                m_current = std::move(m_ready.front());
                m_ready.pop_front();
                m_offset = 0;
                lock.unlock();
                m_changed.notify_all();
            }
            const size_t n = std::min(size_t(len), m_current.size() - m_offset);
            std::memcpy(buffer, m_current.data() + m_offset, n);
            m_offset += n;
            return zip_int64_t(n);
        }

    private:
        static constexpr size_t kChunk = 256 * 1024;
        static constexpr size_t kDepth = 4;

        void run(zip_file_t* file)
        {
            for (;;) {
                std::vector<char> chunk;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_stop || m_ready.size() < kDepth; });
                    if (m_stop)
                        return;
                    chunk = std::move(m_spare);
                }
                chunk.resize(kChunk);
                const zip_int64_t n = zip_fread(file, chunk.data(), kChunk);
                const QString failure = n < 0 ? QString::fromUtf8(zip_error_strerror(zip_file_get_error(file))) : QString();
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (n <= 0) {
                        m_done = true;
                        m_failed = n < 0;
                        m_error = failure;
                    } else {
                        chunk.resize(size_t(n));
                        m_ready.push_back(std::move(chunk));
                    }
                }
                m_changed.notify_all();
                if (n <= 0)
                    return;
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::vector<char>> m_ready;
        std::vector<char> m_spare; // a used chunk's room, for the next one
        bool m_stop = false, m_done = false, m_failed = false;
        QString m_error;
        // The reader's side: the chunk being handed on.
        std::vector<char> m_current;
        size_t m_offset = 0;
        std::thread m_thread; // last: starts once the rest is set up
    };

    // Looks for the '!', rare in a workbook, rather than for every '<'.
    static bool hasDoctype(std::string_view bytes)
    {
        for (size_t i = bytes.find('!', 1); i != std::string_view::npos; i = bytes.find('!', i + 1))
            if (bytes[i - 1] == '<' && bytes.substr(i - 1, kDoctype.size()) == kDoctype)
                return true;
        return false;
    }

    zip_file_t* m_file = nullptr;
    zip_uint64_t m_declared = 0;
    std::unique_ptr<Ahead> m_ahead;
    bool m_mayReadAhead = false;
    int m_reads = 0;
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
class PlainScanner;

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

    // The quick path of run(): a forward scan of the inflated bytes that
    // hands the handler the same events, for the plain XML workbook writers
    // produce (elements, attributes, text with character references, the
    // XML declaration). Anything else (comments, CDATA, processing
    // instructions, other encodings, line breaks to normalise, any fault)
    // is left to libxml2: Unsupported, with no event of that construct
    // handed on, so the caller reads the part again through run().
    enum class Scan { Done, Failed, Unsupported };
    Scan scan(Handler& handler);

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
    friend class PlainScanner;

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

// Length of the well-formed UTF-8 sequence of one XML character at p, or 0.
int xmlCharLength(const unsigned char* p, const unsigned char* e)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D ? 1 : 0;
    const auto cont = [&](int i) { return p + i < e && (p[i] & 0xC0) == 0x80; };
    if (c < 0xC2)
        return 0;
    if (c < 0xE0)
        return cont(1) ? 2 : 0;
    if (c < 0xF0) {
        if (!cont(1) || !cont(2))
            return 0;
        const unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF ? 0 : 3;
    }
    if (c < 0xF5) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        const unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        return cp < 0x10000 || cp > 0x10FFFF ? 0 : 4;
    }
    return 0;
}

bool isXmlChar(unsigned cp)
{
    return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD)
        || (cp >= 0x10000 && cp <= 0x10FFFF);
}

void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The names the quick scan reads itself: ASCII letters, '_', then also
// digits, '-' and '.'.
constexpr bool plainNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr std::array<bool, 256> kPlainNameChars = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = plainNameStart(char(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    return t;
}();

// SaxPart::scan's reader: the part's bytes inflated into one buffer that
// keeps only what is not yet handed on, read on in the stream's chunks.
class PlainScanner {
public:
    explicit PlainScanner(SaxPart& part) : m_part(part) {}

    SaxPart::Scan run()
    {
        using Scan = SaxPart::Scan;
        // The prolog: a byte order mark and the XML declaration.
        while (m_end < 64 && read()) {
        }
        if (m_failed)
            return Scan::Failed;
        if (m_end >= 3 && std::memcmp(m_buf.data(), "\xEF\xBB\xBF", 3) == 0)
            m_begin = 3;
        if (m_end - m_begin >= 5 && std::memcmp(m_buf.data() + m_begin, "<?xml", 5) == 0) {
            const Step st = declaration();
            if (st != Step::Ok)
                return Scan::Unsupported;
        }
        // read() moves the bytes not yet handed on to the front of the
        // buffer and may move the buffer itself: no pointer into it is kept
        // across a read, only offsets.
        for (;;) {
            if (m_part.m_stopped)
                return m_part.m_error.isEmpty() ? Scan::Done : Scan::Failed;
            const char* base = m_buf.data();
            const char* lt = static_cast<const char*>(
                std::memchr(base + m_begin + m_scanned, '<', m_end - m_begin - m_scanned));
            if (!lt) {
                m_scanned = m_end - m_begin;
                if (m_scanned > kMaxText)
                    return Scan::Unsupported;
                if (read())
                    continue;
                if (m_failed)
                    return Scan::Failed;
                // The end of the part: only blanks after the root.
                if (!m_rootClosed || !blanks(m_buf.data() + m_begin, m_buf.data() + m_end))
                    return Scan::Unsupported;
                return Scan::Done;
            }
            m_scanned = 0;
            if (lt > base + m_begin) {
                if (text(base + m_begin, lt) != Step::Ok)
                    return Scan::Unsupported;
                m_begin = size_t(lt - m_buf.data());
                continue;
            }
            size_t used = 0;
            const Step st = m_rootClosed ? Step::No : markup(&used);
            if (st == Step::No)
                return Scan::Unsupported;
            if (st == Step::More) {
                if (read())
                    continue;
                return m_failed ? Scan::Failed : Scan::Unsupported;
            }
            m_begin += used;
        }
    }

private:
    enum class Step { Ok, More, No };
    static constexpr size_t kChunk = 256 * 1024;
    static constexpr size_t kMaxText = 1024 * 1024; // longer texts and values go to libxml2
    static constexpr int kMaxDepth = 200;

    // Appends the next chunk; false at the end of the part or on a failure.
    bool read()
    {
        if (m_eof || m_failed)
            return false;
        if (m_begin > 0) {
            std::memmove(m_buf.data(), m_buf.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_buf.size() < m_end + kChunk)
            m_buf.resize(std::max(m_buf.size() * 2, m_end + kChunk));
        const int n = m_part.m_stream.read(m_buf.data() + m_end, int(kChunk));
        if (n < 0) {
            m_failed = true;
            m_part.m_error = m_part.m_stream.error();
            return false;
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        m_end += size_t(n);
        return true;
    }

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool blanks(const char* p, const char* e)
    {
        for (; p < e; ++p)
            if (!isBlank(*p))
                return false;
        return true;
    }
    static bool isNameStart(char c) { return plainNameStart(c); }
    static bool isNameChar(char c) { return kPlainNameChars[static_cast<unsigned char>(c)]; }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, nothing else.
    Step declaration()
    {
        const char* p = m_buf.data() + m_begin;
        const std::string_view head(p, m_end - m_begin);
        const size_t close = head.find("?>");
        if (close == std::string_view::npos || close > 512)
            return Step::No;
        std::string_view rest = head.substr(5, close - 5);
        bool version = false;
        while (!rest.empty()) {
            if (!isBlank(rest.front()))
                return Step::No;
            while (!rest.empty() && isBlank(rest.front()))
                rest.remove_prefix(1);
            if (rest.empty())
                break;
            const size_t eq = rest.find('=');
            if (eq == std::string_view::npos || eq + 1 >= rest.size())
                return Step::No;
            const std::string_view name = rest.substr(0, eq);
            const char quote = rest[eq + 1];
            if (quote != '"' && quote != '\'')
                return Step::No;
            const size_t endQuote = rest.find(quote, eq + 2);
            if (endQuote == std::string_view::npos)
                return Step::No;
            const std::string_view value = rest.substr(eq + 2, endQuote - eq - 2);
            rest.remove_prefix(endQuote + 1);
            if (name == "version" && !version && value == "1.0")
                version = true;
            else if (name == "encoding" && version
                     && (value == "UTF-8" || value == "utf-8"))
                continue;
            else if (name == "standalone" && version && (value == "yes" || value == "no"))
                continue;
            else
                return Step::No;
        }
        if (!version)
            return Step::No;
        m_begin += close + 2;
        return Step::Ok;
    }

    // Character data between two tags, handed on with its references
    // replaced.
    Step text(const char* p, const char* e)
    {
        if (m_depth == 0)
            return blanks(p, e) ? Step::Ok : Step::No;
        if (size_t(e - p) > kMaxText)
            return Step::No;
        bool decoded = false;
        const char* plain = p; // start of the bytes not yet copied
        for (const char* q = p; q < e;) {
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c >= 0x20 && c < 0x80 && c != '&' && c != ']') {
                ++q;
                continue;
            }
            if (c == ']') {
                if (e - q >= 3 && q[1] == ']' && q[2] == '>')
                    return Step::No;
                ++q;
                continue;
            }
            if (c == '&') {
                const char* semi = static_cast<const char*>(std::memchr(q, ';', size_t(std::min<ptrdiff_t>(e - q, 12))));
                if (!semi)
                    return Step::No;
                const std::string_view ref(q + 1, size_t(semi - q - 1));
                if (!decoded) {
                    m_text.clear();
                    decoded = true;
                }
                m_text.append(plain, size_t(q - plain));
                if (ref == "amp")
                    m_text += '&';
                else if (ref == "lt")
                    m_text += '<';
                else if (ref == "gt")
                    m_text += '>';
                else if (ref == "quot")
                    m_text += '"';
                else if (ref == "apos")
                    m_text += '\'';
                else if (ref.size() >= 2 && ref[0] == '#') {
                    const bool hex = ref[1] == 'x';
                    const std::string_view digits = ref.substr(hex ? 2 : 1);
                    unsigned cp = 0;
                    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
                    if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size()
                        || !isXmlChar(cp))
                        return Step::No;
                    appendUtf8(m_text, cp);
                } else {
                    return Step::No;
                }
                q = plain = semi + 1;
                continue;
            }
            if (c == '\r')
                return Step::No; // line ends libxml2 normalises
            const int n = xmlCharLength(reinterpret_cast<const unsigned char*>(q), reinterpret_cast<const unsigned char*>(e));
            if (n == 0)
                return Step::No;
            q += n;
        }
        if (decoded) {
            m_text.append(plain, size_t(e - plain));
            if (!m_text.empty())
                m_part.m_handler->text(m_text.data(), int(m_text.size()));
        } else {
            m_part.m_handler->text(p, int(e - p));
        }
        return Step::Ok;
    }

    struct Name {
        size_t start = 0, colon = 0, end = 0; // offsets from the tag's '<'; colon == start: no prefix
        bool hasPrefix() const { return colon != start; }
    };

    struct Attribute {
        Name name;
        size_t value = 0, valueEnd = 0; // offsets from the tag's '<'
    };

    // A name with at most one prefix.
    Step name(const char* tag, const char*& q, const char* e, Name* out) const
    {
        out->start = out->colon = size_t(q - tag);
        if (q == e)
            return Step::More;
        if (!isNameStart(*q))
            return Step::No;
        ++q;
        for (;;) {
            while (q != e && isNameChar(*q))
                ++q;
            if (q == e)
                return Step::More;
            if (*q != ':')
                break;
            if (out->hasPrefix())
                return Step::No;
            out->colon = size_t(q - tag);
            if (q + 1 == e)
                return Step::More;
            if (!isNameStart(q[1]))
                return Step::No;
            ++q;
        }
        out->end = size_t(q - tag);
        return out->end - out->start > 1000 ? Step::No : Step::Ok;
    }

    std::string_view view(const char* tag, size_t from, size_t to) const { return {tag + from, to - from}; }
    std::string_view prefixOf(const char* tag, const Name& n) const { return view(tag, n.start, n.colon); }
    std::string_view localOf(const char* tag, const Name& n) const
    {
        return view(tag, n.hasPrefix() ? n.colon + 1 : n.start, n.end);
    }

    bool bound(std::string_view prefix) const
    {
        if (prefix == "xml")
            return true;
        for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it)
            if (it->first == prefix)
                return true;
        return false;
    }

    Step markup(size_t* used)
    {
        const char* tag = m_buf.data() + m_begin;
        const char* e = m_buf.data() + m_end;
        if (e - tag < 2)
            return Step::More;
        if (tag[1] == '!' || tag[1] == '?')
            return Step::No;
        if (tag[1] == '/')
            return endTag(tag, e, used);
        return startTag(tag, e, used);
    }

    Step endTag(const char* tag, const char* e, size_t* used)
    {
        const char* q = tag + 2;
        Name n;
        if (const Step st = name(tag, q, e, &n); st != Step::Ok)
            return st;
        while (q < e && isBlank(*q))
            ++q;
        if (q == e)
            return Step::More;
        if (*q != '>' || m_depth == 0)
            return Step::No;
        const size_t open = m_open.back();
        const size_t length = n.end - n.start;
        if (m_names.size() - open != length || std::memcmp(m_names.data() + open, tag + n.start, length) != 0)
            return Step::No;
        *used = size_t(q + 1 - tag);
        // The name ended by a NUL where the blank or '>' after it stood: the
        // tag is read and handed on.
        char* writable = m_buf.data() + m_begin;
        writable[n.end] = '\0';
        closeElement(writable + localStart(n));
        return Step::Ok;
    }

    static size_t localStart(const Name& n) { return n.hasPrefix() ? n.colon + 1 : n.start; }

    void closeElement(const char* local)
    {
        m_part.m_handler->end(local);
        while (!m_prefixes.empty() && m_prefixes.back().second == m_depth)
            m_prefixes.pop_back();
        m_names.resize(m_open.back());
        m_open.pop_back();
        if (--m_depth == 0)
            m_rootClosed = true;
    }

    Step startTag(const char* tag, const char* e, size_t* used)
    {
        const char* q = tag + 1;
        Name element;
        if (const Step st = name(tag, q, e, &element); st != Step::Ok)
            return st;
        m_attributes.clear();
        bool selfClosing = false;
        bool namespaced = element.hasPrefix(); // a prefix or a declaration to look at
        for (;;) {
            const char* blank = q;
            while (q < e && isBlank(*q))
                ++q;
            if (q == e)
                return Step::More;
            if (*q == '>') {
                ++q;
                break;
            }
            if (*q == '/') {
                if (q + 1 == e)
                    return Step::More;
                if (q[1] != '>')
                    return Step::No;
                q += 2;
                selfClosing = true;
                break;
            }
            if (q == blank)
                return Step::No; // attributes must be apart
            Attribute a;
            if (const Step st = name(tag, q, e, &a.name); st != Step::Ok)
                return st;
            while (q < e && isBlank(*q))
                ++q;
            if (q == e)
                return Step::More;
            if (*q != '=')
                return Step::No;
            ++q;
            while (q < e && isBlank(*q))
                ++q;
            if (q == e)
                return Step::More;
            const char quote = *q;
            if (quote != '"' && quote != '\'')
                return Step::No;
            ++q;
            const char* close = static_cast<const char*>(std::memchr(q, quote, size_t(e - q)));
            if (!close)
                return size_t(e - q) > kMaxText ? Step::No : Step::More;
            for (const char* v = q; v < close;) {
                const unsigned char c = static_cast<unsigned char>(*v);
                if (c >= 0x20 && c < 0x80) {
                    if (c == '<' || c == '&')
                        return Step::No;
                    ++v;
                    continue;
                }
                // Blanks other than spaces are normalised by libxml2.
                if (c < 0x80)
                    return Step::No;
                const int n = xmlCharLength(reinterpret_cast<const unsigned char*>(v),
                                            reinterpret_cast<const unsigned char*>(close));
                if (n == 0)
                    return Step::No;
                v += n;
            }
            a.value = size_t(q - tag);
            a.valueEnd = size_t(close - tag);
            q = close + 1;
            namespaced = namespaced || a.name.hasPrefix()
                || (a.name.end - a.name.start == 5 && std::memcmp(tag + a.name.start, "xmlns", 5) == 0);
            m_attributes.push_back(a);
        }
        if (m_depth >= kMaxDepth || (m_depth == 0 && m_rootSeen))
            return Step::No;

        m_values.clear();
        if (!namespaced) {
            // Plain names: only repeats to look for.
            for (size_t i = 0; i < m_attributes.size(); ++i) {
                const Name& a = m_attributes[i].name;
                for (size_t j = 0; j < i; ++j) {
                    const Name& b = m_attributes[j].name;
                    if (b.end - b.start == a.end - a.start
                        && std::memcmp(tag + a.start, tag + b.start, a.end - a.start) == 0)
                        return Step::No;
                }
                m_values.push_back(i);
            }
            return deliver(tag, element, q, selfClosing, used);
        }

        // Namespaces: the declarations of this element first, then every
        // prefix bound; repeated attributes are left to libxml2.
        const size_t declaredBefore = m_prefixes.size();
        const auto fail = [&] {
            m_prefixes.resize(declaredBefore);
            return Step::No;
        };
        int defaults = 0;
        for (const Attribute& a : m_attributes) {
            const std::string_view qname = view(tag, a.name.start, a.name.end);
            if (qname == "xmlns") {
                if (++defaults > 1)
                    return fail();
                continue;
            }
            if (a.name.hasPrefix() && prefixOf(tag, a.name) == "xmlns") {
                const std::string_view declared = localOf(tag, a.name);
                if (declared == "xml" || declared == "xmlns" || a.valueEnd == a.value)
                    return fail();
                for (size_t i = declaredBefore; i < m_prefixes.size(); ++i)
                    if (m_prefixes[i].first == declared)
                        return fail();
                m_prefixes.emplace_back(std::string(declared), m_depth + 1);
            }
        }
        const std::string_view elementPrefix = prefixOf(tag, element);
        if (element.hasPrefix() && (elementPrefix == "xmlns" || elementPrefix == "xml" || !bound(elementPrefix)))
            return fail();
        for (size_t i = 0; i < m_attributes.size(); ++i) {
            const Attribute& a = m_attributes[i];
            const std::string_view qname = view(tag, a.name.start, a.name.end);
            if (qname == "xmlns" || (a.name.hasPrefix() && prefixOf(tag, a.name) == "xmlns"))
                continue;
            if (a.name.hasPrefix() && !bound(prefixOf(tag, a.name)))
                return fail();
            const std::string_view local = localOf(tag, a.name);
            for (size_t j = 0; j < i; ++j) {
                const Attribute& b = m_attributes[j];
                const std::string_view other = view(tag, b.name.start, b.name.end);
                if (other != "xmlns" && !(b.name.hasPrefix() && prefixOf(tag, b.name) == "xmlns")
                    && localOf(tag, b.name) == local)
                    return fail();
            }
            m_values.push_back(i);
        }

        return deliver(tag, element, q, selfClosing, used);
    }

    // The start (and for <x/> the end) of a tag read whole, with the names
    // ended by NULs in place, as libxml2 hands them.
    Step deliver(const char* tag, const Name& element, const char* q, bool selfClosing, size_t* used)
    {
        char* writable = m_buf.data() + m_begin;
        if (m_pointers.size() < 5 * m_values.size())
            m_pointers.resize(5 * m_values.size());
        for (size_t k = 0; k < m_values.size(); ++k) {
            const Attribute& a = m_attributes[m_values[k]];
            writable[a.name.end] = '\0';
            const xmlChar** slot = m_pointers.data() + 5 * k;
            slot[0] = reinterpret_cast<const xmlChar*>(tag + localStart(a.name));
            slot[1] = slot[2] = nullptr;
            slot[3] = reinterpret_cast<const xmlChar*>(tag + a.value);
            slot[4] = reinterpret_cast<const xmlChar*>(tag + a.valueEnd);
        }
        *used = size_t(q - tag);
        ++m_depth;
        m_rootSeen = true;
        m_open.push_back(m_names.size());
        m_names.append(tag + element.start, element.end - element.start);
        writable[element.end] = '\0';
        const char* local = tag + localStart(element);
        m_part.m_handler->start(local, int(m_values.size()), m_pointers.data());
        if (selfClosing && !m_part.m_stopped)
            closeElement(local);
        return Step::Ok;
    }

    SaxPart& m_part;
    std::vector<char> m_buf;
    size_t m_begin = 0, m_end = 0;
    size_t m_scanned = 0; // bytes after m_begin already searched for '<'
    bool m_eof = false, m_failed = false;
    int m_depth = 0;
    bool m_rootSeen = false, m_rootClosed = false;
    std::string m_names;        // qualified names of the open elements, one after another
    std::vector<size_t> m_open; // where each open element's name starts in m_names
    std::vector<std::pair<std::string, int>> m_prefixes; // declared prefix, depth of its element
    std::string m_text;
    std::vector<Attribute> m_attributes;
    std::vector<size_t> m_values; // the attributes handed on
    std::vector<const xmlChar*> m_pointers;
};

SaxPart::Scan SaxPart::scan(Handler& handler)
{
    m_handler = &handler;
    if (!m_stream.error().isEmpty()) {
        m_error = m_stream.error();
        return Scan::Failed;
    }
    PlainScanner scanner(*this);
    m_stream.readAhead();
    const Scan result = scanner.run();
    m_stream.halt();
    return result;
}

// OOXML escapes characters XML cannot carry as _xHHHH_.
QString unescapeText(const QString& text)
{
    if (!text.contains(u"_x"))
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

// The text of UTF-8 bytes, unescaped. "_x" is the same in both forms, so a
// text without it is only converted.
QString unescapedText(QByteArrayView utf8)
{
    const QString text = QString::fromUtf8(utf8);
    const char* p = utf8.data();
    const char* e = p + utf8.size();
    for (const char* u = p; (u = static_cast<const char*>(std::memchr(u, '_', size_t(e - u)))) != nullptr; ++u)
        if (u + 1 < e && u[1] == 'x')
            return unescapeText(text);
    return text;
}

// A run of 1 to 9 decimal digits, which no int overflows, read without the
// general parser; false for anything else.
bool shortDigits(const char* p, const char* e, int* value)
{
    if (p == e || e - p > 9)
        return false;
    int v = 0;
    for (; p < e; ++p) {
        const unsigned d = unsigned(*p) - '0';
        if (d > 9)
            return false;
        v = v * 10 + int(d);
    }
    *value = v;
    return true;
}

// "B12" -> row 12, column 2.
bool parseCellReference(QByteArrayView ref, int* row, int* column)
{
    qsizetype i = 0;
    int col = 0;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    while (i < ref.size() && i < 3 && letter(ref[i])) {
        col = col * 26 + ((ref[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > maxSheetColumn)
        return false;
    int r = 0;
    if (!shortDigits(ref.data() + i, ref.data() + ref.size(), &r)) {
        const auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
        if (res.ec != std::errc() || res.ptr != ref.data() + ref.size())
            return false;
    }
    if (r < 1 || r > maxSheetRow)
        return false;
    *row = r;
    *column = col;
    return true;
}

QByteArrayView trimmed(QByteArrayView t)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.isEmpty() && blank(t.front()))
        t = t.sliced(1);
    while (!t.isEmpty() && blank(t.back()))
        t.chop(1);
    return t;
}

bool parseInt(QByteArrayView text, int* value)
{
    if (shortDigits(text.data(), text.data() + text.size(), value))
        return true;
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
    // Whole numbers of up to 9 digits are exact as doubles.
    if (int whole = 0; shortDigits(text.data(), text.data() + text.size(), &whole)) {
        *value = whole;
        return true;
    }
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
            const zip_int64_t index = locate(m_sharedStringsPart);
            SaxPart quick(m_zip, index, m_limits.maxPartBytes, m_sharedStringsPart);
            SharedStrings first(quick, m_strings, m_limits);
            const SaxPart::Scan scan = quick.scan(first);
            std::optional<SaxPart> again;
            std::optional<SharedStrings> replay;
            if (scan == SaxPart::Scan::Unsupported) {
                m_strings.clear();
                again.emplace(m_zip, index, m_limits.maxPartBytes, m_sharedStringsPart);
                replay.emplace(*again, m_strings, m_limits);
                again->run(*replay);
            }
            const SaxPart& xml = again ? *again : quick;
            const SharedStrings& reader = replay ? *replay : first;
            const bool ok = !xml.failed();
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
        // The usual types by their one letter, without a general comparison.
        const char kind = type.size() == 1 ? type[0] : type.isEmpty() ? 'n' : '\0';
        if (kind == 'n') {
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
        } else if (kind == 's') {
            int index = -1;
            if (!parseInt(value, &index) || index < 0 || size_t(index) >= m_strings.size()) {
                *error = QStringLiteral("referencia a un texto compartido inexistente (%1)").arg(QString::fromUtf8(value));
                return false;
            }
            *cell = Cell(m_strings[size_t(index)]);
        } else if (type == "inlineStr") {
            *cell = Cell(inlineText ? *inlineText : unescapedText(value));
        } else if (type == "str") {
            *cell = Cell(unescapedText(value));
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
        SaxPart quick(m_zip, index, m_limits.maxPartBytes, part);
        SheetCells first(*this, quick, builder);
        const SaxPart::Scan scan = quick.scan(first);
        // What the scan leaves is read whole again by libxml2, past the
        // cells the builder has already.
        std::optional<SaxPart> again;
        std::optional<SheetCells> replay;
        if (scan == SaxPart::Scan::Unsupported) {
            again.emplace(m_zip, index, m_limits.maxPartBytes, part);
            replay.emplace(*this, *again, builder);
            replay->skipCells = first.addedCells;
            again->run(*replay);
        }
        const SaxPart& xml = again ? *again : quick;
        const SheetCells& reader = replay ? *replay : first;
        const bool ok = !xml.failed();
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
        std::string item;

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
                strings.push_back(unescapedText(QByteArrayView(item.data(), qsizetype(item.size()))));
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
        std::string value, inlineText;

        qint64 addedCells = 0; // cells handed to the builder
        qint64 skipCells = 0;  // first cells not to hand on again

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
            // r, t and s in one pass; the first of each counts.
            QByteArrayView ref, t, s;
            bool hasRef = false, hasType = false, hasStyle = false;
            for (int i = 0; i < nb; ++i) {
                const xmlChar** a = attributes + 5 * i;
                const char* n = reinterpret_cast<const char*>(a[0]);
                if (n[0] == '\0' || n[1] != '\0')
                    continue;
                const QByteArrayView v(reinterpret_cast<const char*>(a[3]), a[4] - a[3]);
                if (n[0] == 'r' && !hasRef)
                    ref = v, hasRef = true;
                else if (n[0] == 't' && !hasType)
                    t = v, hasType = true;
                else if (n[0] == 's' && !hasStyle)
                    s = v, hasStyle = true;
            }
            if (!ref.isEmpty() && !parseCellReference(ref, &row, &column))
                return fail(QStringLiteral("referencia de celda no válida (%1)")
                                .arg(QString::fromLatin1(ref.first(std::min<qsizetype>(ref.size(), 20)))));
            if (column > maxSheetColumn)
                return fail(QStringLiteral("columna fuera de rango"));
            columnNumber = column;
            typeTooLong = t.size() > qsizetype(sizeof type);
            typeSize = typeTooLong ? 0 : t.size();
            if (typeSize > 0) // no type: no bytes to copy from
                std::memcpy(type, t.data(), size_t(typeSize));
            if (!parseInt(s, &style))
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
                inlineString = unescapedText(QByteArrayView(inlineText.data(), qsizetype(inlineText.size())));
            // A type name no reader knows is kept whole so the cell stays text.
            const QByteArray longType = typeTooLong ? QByteArray("?") : QByteArray();
            const QByteArrayView t = typeTooLong ? QByteArrayView(longType) : QByteArrayView(type, typeSize);
            QString e;
            if (!book.makeCell(t, QByteArrayView(value.data(), qsizetype(value.size())), hasInline ? &inlineString : nullptr,
                               style, &cell, &e))
                return fail(e);
            if (cell.isText() && (keptText += cellText) > book.m_limits.maxTextBytes) {
                overBudget = true;
                return part.stop();
            }
            if (skipCells > 0) {
                --skipCells; // handed on by the scan before it gave up
                return;
            }
            ++addedCells;
            if (!builder.add(cellRow, cellColumn, std::move(cell)))
                part.stop(builder.error());
        }

        void text(const char* bytes, int size) override
        {
            std::string* into = inValue > 0 && !inInline              ? &value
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
