/*
 * Compiles an XML Schema from documents held in memory and validates parsed documents against it.
 * compile() points a thread-local at the caller's file list and hands libxml2 a URL under a
 * private scheme; the main schema and whatever it includes by relative location are then read
 * through the input callbacks registered here. Compilation and validation both gather libxml2's
 * messages through collect().
 */
#include "platform/xml/Schema.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <QStringList>
#include <cstring>
#include <mutex>

namespace nuv::xml {

namespace {

// Schema documents are named by this scheme while a schema compiles, so that
// libxml2 resolves relative schemaLocations against it and asks us for them.
constexpr char kScheme[] = "nuvschema:///";

// The documents of the schema being compiled on this thread.
thread_local const SchemaFiles* t_files = nullptr;

struct OpenFile {
    QByteArray bytes;
    qsizetype pos = 0;
};

int matchScheme(const char* uri)
{
    // The callbacks are registered for the whole process, so a null t_files makes this handler
    // decline on threads that are not compiling.
    return uri && t_files && std::strncmp(uri, kScheme, sizeof kScheme - 1) == 0;
}

void* openFromMemory(const char* uri)
{
    if (!matchScheme(uri))
        return nullptr;
    const QString path = QString::fromUtf8(uri + sizeof kScheme - 1);
    for (const auto& [name, bytes] : *t_files)
        if (name == path)
            return new OpenFile{bytes, 0};
    return nullptr;
}

int readFromMemory(void* context, char* buffer, int len)
{
    auto* f = static_cast<OpenFile*>(context);
    // With 5000 bytes and a len of 4000, successive calls return 4000, 1000 and 0; the 0 tells
    // libxml2 the input has ended.
    const int n = int(qMin<qsizetype>(len, f->bytes.size() - f->pos));
    std::memcpy(buffer, f->bytes.constData() + f->pos, size_t(n));
    f->pos += n;
    return n;
}

int closeMemory(void* context)
{
    delete static_cast<OpenFile*>(context);
    return 0;
}

void registerCallbacks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlRegisterInputCallbacks(matchScheme, openFromMemory, readFromMemory, closeMemory);
    });
}

void collect(void* context, xmlErrorPtr e)
{
    auto* out = static_cast<QStringList*>(context);
    // Keeps the first ten messages and drops the rest.
    if (!e || out->size() >= 10)
        return;
    out->append(QString::fromUtf8(e->message ? e->message : "").trimmed());
}

} // namespace

void Schema::Free::operator()(_xmlSchema* s) const
{
    xmlSchemaFree(s);
}

Schema::Schema() = default;
Schema::~Schema() = default;
Schema::Schema(Schema&&) noexcept = default;
Schema& Schema::operator=(Schema&&) noexcept = default;

Schema Schema::compile(const SchemaFiles& files, const QString& mainPath, QString* error)
{
    registerCallbacks();
    Schema s;
    QStringList problems;
    // Borrowed, not copied: set before libxml2 opens anything and cleared once parsing is over, so
    // no pointer to the caller's list outlives the call.
    t_files = &files;
    const QByteArray url = QByteArray(kScheme) + mainPath.toUtf8();
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(url.constData());
    if (ctx) {
        xmlSchemaSetParserStructuredErrors(ctx, collect, &problems);
        // A failed parse gives null, which leaves m_schema empty.
        s.m_schema.reset(xmlSchemaParse(ctx));
        xmlSchemaFreeParserCtxt(ctx);
    }
    t_files = nullptr;
    if (!s.m_schema && error)
        *error = QStringLiteral("schema %1 does not compile: %2").arg(mainPath, problems.join(QLatin1Char('\n')));
    return s;
}

bool Schema::validate(const Document& doc, QString* error) const
{
    if (!m_schema || doc.isNull()) {
        if (error)
            *error = QStringLiteral("no schema or no document");
        return false;
    }
    QStringList problems;
    xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(m_schema.get());
    if (!ctx) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    xmlSchemaSetValidStructuredErrors(ctx, collect, &problems);
    // 0 means valid, a positive value is a validation error code and a negative one an internal
    // failure.
    const int rc = xmlSchemaValidateDoc(ctx, doc.raw());
    xmlSchemaFreeValidCtxt(ctx);
    if (rc != 0 && error)
        *error = problems.isEmpty() ? QStringLiteral("not valid (%1)").arg(rc) : problems.join(QLatin1Char('\n'));
    return rc == 0;
}

} // namespace nuv::xml
