#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"

#include <QFile>
#include <QSaveFile>
#include <QtDebug>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstring>

namespace nuv::xml {

namespace {

const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }

QString fromX(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// Takes ownership of a string libxml2 allocated.
QString takeX(xmlChar* s)
{
    QString r = fromX(s);
    if (s)
        xmlFree(s);
    return r;
}

QByteArray clean(const QString& s) { return removeInvalidXmlChars(s).toUtf8(); }

// libxml2's global set-up is not safe to run from two threads at once; web
// service answers are parsed off the UI thread, so it is done exactly once.
void ensureInitialised()
{
    static const bool done = (xmlInitParser(), true);
    Q_UNUSED(done);
}

struct ParseState {
    bool doctype = false;
};

// A DOCTYPE stops the parse before any declaration inside it is read, so no
// entity is ever defined, expanded or fetched.
void stopOnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState*>(c->_private)->doctype = true;
    xmlStopParser(c);
}

void silent(void*, xmlErrorPtr) {}

// Splits "p:local" into its prefix (empty when none) and local part.
QPair<QByteArray, QByteArray> splitName(const QString& qname)
{
    const QByteArray b = qname.toUtf8();
    const int colon = b.indexOf(':');
    if (colon < 0)
        return {QByteArray(), b};
    return {b.left(colon), b.mid(colon + 1)};
}

xmlNsPtr lookupPrefix(xmlNodePtr node, const QByteArray& prefix)
{
    return xmlSearchNs(node->doc, node, prefix.isEmpty() ? nullptr : X(prefix));
}

xmlAttrPtr findAttribute(xmlNodePtr node, const QString& name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    const auto [prefix, local] = splitName(name);
    if (prefix.isEmpty())
        return xmlHasNsProp(node, X(local), nullptr);
    xmlNsPtr ns = lookupPrefix(node, prefix);
    return ns ? xmlHasNsProp(node, X(local), ns->href) : nullptr;
}

QList<Node> evaluate(xmlDocPtr doc, xmlNodePtr context, const QString& expr, const Namespaces& ns)
{
    QList<Node> result;
    if (!doc)
        return result;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx)
        return result;
    ctx->node = context;
    ctx->error = &silent;
    for (const auto& [prefix, uri] : ns)
        xmlXPathRegisterNs(ctx, X(prefix.toUtf8()), X(uri.toUtf8()));
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(expr.toUtf8()), ctx);
    if (!obj)
        qWarning("nuv::xml: invalid XPath expression: %s", qPrintable(expr));
    else if (obj->type == XPATH_NODESET && obj->nodesetval) {
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = obj->nodesetval->nodeTab[i];
            // Namespace nodes are copies owned by the result: not handed out.
            if (n && n->type != XML_NAMESPACE_DECL)
                result.append(Node(n));
        }
    }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    return result;
}

QByteArray saveNode(xmlDocPtr doc, xmlNodePtr node, bool withDeclaration)
{
    QByteArray out;
    xmlBufferPtr buf = xmlBufferCreate();
    int options = XML_SAVE_AS_XML;
    if (!withDeclaration)
        options |= XML_SAVE_NO_DECL;
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", options);
    if (save) {
        const long rc = node ? xmlSaveTree(save, node) : xmlSaveDoc(save, doc);
        xmlSaveClose(save);
        if (rc >= 0)
            out = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    }
    xmlBufferFree(buf);
    return out;
}

struct Visibility {
    xmlNodePtr apex = nullptr;
    xmlNodePtr excluded = nullptr;
};

bool within(xmlNodePtr n, xmlNodePtr top)
{
    for (; n; n = n->parent)
        if (n == top)
            return true;
    return false;
}

int isVisible(void* data, xmlNodePtr node, xmlNodePtr parent)
{
    const auto* v = static_cast<const Visibility*>(data);
    // Namespace nodes come as xmlNs; their element is the parent argument.
    xmlNodePtr n = (node && node->type != XML_NAMESPACE_DECL) ? node : parent;
    if (!n)
        return 1;
    if (v->apex && !within(n, v->apex))
        return 0;
    if (v->excluded && within(n, v->excluded))
        return 0;
    return 1;
}

QByteArray c14n(xmlDocPtr doc, const Visibility& v, C14N mode, bool withComments, const QStringList& prefixes)
{
    if (!doc)
        return {};
    int m = XML_C14N_1_0;
    if (mode == C14N::Exclusive10)
        m = XML_C14N_EXCLUSIVE_1_0;
    else if (mode == C14N::Inclusive11)
        m = XML_C14N_1_1;

    QList<QByteArray> prefixBytes;
    std::vector<xmlChar*> prefixList;
    for (const QString& p : prefixes)
        prefixBytes.append(p.toUtf8());
    for (QByteArray& p : prefixBytes)
        prefixList.push_back(reinterpret_cast<xmlChar*>(p.data()));
    prefixList.push_back(nullptr);

    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        return {};
    const bool filtered = v.apex || v.excluded;
    const int rc = xmlC14NExecute(doc, filtered ? &isVisible : nullptr, const_cast<Visibility*>(&v), m,
                                  prefixes.isEmpty() ? nullptr : prefixList.data(), withComments ? 1 : 0, buf);
    QByteArray out;
    if (rc >= 0)
        out = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)),
                         static_cast<qsizetype>(xmlOutputBufferGetSize(buf)));
    xmlOutputBufferClose(buf);
    if (rc >= 0 && out.isNull())
        out = QByteArray("");
    return out;
}

} // namespace

// ---- Node ----

bool Node::isElement() const { return m_node && m_node->type == XML_ELEMENT_NODE; }

QString Node::name() const
{
    if (!m_node)
        return {};
    if ((m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE) && m_node->ns && m_node->ns->prefix)
        return fromX(m_node->ns->prefix) + u':' + fromX(m_node->name);
    return fromX(m_node->name);
}

QString Node::localName() const { return m_node ? fromX(m_node->name) : QString(); }

QString Node::namespaceUri() const
{
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE) || !m_node->ns)
        return {};
    return fromX(m_node->ns->href);
}

QString Node::text() const { return m_node ? takeX(xmlNodeGetContent(m_node)) : QString(); }

void Node::setText(const QString& text)
{
    if (!m_node)
        return;
    if (m_node->type == XML_ATTRIBUTE_NODE) {
        auto* attr = reinterpret_cast<xmlAttrPtr>(m_node);
        xmlSetNsProp(m_node->parent, attr->ns, attr->name, X(clean(text)));
        return;
    }
    if (m_node->type != XML_ELEMENT_NODE) {
        // Text, comment, CDATA: their content is taken literally.
        xmlNodeSetContent(m_node, nullptr);
        xmlNodeAddContent(m_node, X(clean(text)));
        return;
    }
    while (xmlNodePtr child = m_node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    if (!text.isEmpty())
        xmlAddChild(m_node, xmlNewDocText(m_node->doc, X(clean(text))));
}

bool Node::hasAttribute(const QString& name) const { return findAttribute(m_node, name) != nullptr; }

QString Node::attribute(const QString& name, const QString& fallback) const
{
    xmlAttrPtr a = findAttribute(m_node, name);
    if (!a)
        return fallback;
    return takeX(xmlNodeListGetString(m_node->doc, a->children, 1));
}

void Node::setAttribute(const QString& name, const QString& value)
{
    if (!isElement())
        return;
    const auto [prefix, local] = splitName(name);
    const QByteArray v = clean(value);
    // Namespace declarations are not attributes in libxml2's tree.
    if (prefix == "xmlns" || (prefix.isEmpty() && local == "xmlns")) {
        xmlNewNs(m_node, X(v), prefix.isEmpty() ? nullptr : X(local));
        return;
    }
    if (prefix.isEmpty()) {
        xmlSetNsProp(m_node, nullptr, X(local), X(v));
        return;
    }
    xmlNsPtr ns = lookupPrefix(m_node, prefix);
    if (!ns) {
        qWarning("nuv::xml: prefix of attribute %s is not declared", qPrintable(name));
        return;
    }
    xmlSetNsProp(m_node, ns, X(local), X(v));
}

bool Node::removeAttribute(const QString& name)
{
    xmlAttrPtr a = findAttribute(m_node, name);
    return a && xmlRemoveProp(a) == 0;
}

QList<QPair<QString, QString>> Node::attributes() const
{
    QList<QPair<QString, QString>> out;
    if (!isElement())
        return out;
    for (xmlAttrPtr a = m_node->properties; a; a = a->next)
        out.append({Node(reinterpret_cast<xmlNodePtr>(a)).name(), takeX(xmlNodeListGetString(m_node->doc, a->children, 1))});
    return out;
}

Node Node::parent() const
{
    if (!m_node || !m_node->parent || m_node->parent->type == XML_DOCUMENT_NODE)
        return {};
    return Node(m_node->parent);
}

namespace {
xmlNodePtr nextElement(xmlNodePtr n, const QString& localName)
{
    const QByteArray want = localName.toUtf8();
    for (; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && (want.isEmpty() || xmlStrEqual(n->name, X(want))))
            return n;
    return nullptr;
}
} // namespace

Node Node::firstChildElement(const QString& localName) const
{
    return m_node ? Node(nextElement(m_node->children, localName)) : Node();
}

Node Node::nextSiblingElement(const QString& localName) const
{
    return m_node ? Node(nextElement(m_node->next, localName)) : Node();
}

QList<Node> Node::childElements() const
{
    QList<Node> out;
    for (Node n = firstChildElement(); n; n = n.nextSiblingElement())
        out.append(n);
    return out;
}

Node Node::appendElement(const QString& qualifiedName, const QString& namespaceUri)
{
    if (!isElement())
        return {};
    const auto [prefix, local] = splitName(qualifiedName);
    xmlNodePtr el = xmlNewDocNode(m_node->doc, nullptr, X(local), nullptr);
    if (!el)
        return {};
    xmlAddChild(m_node, el);
    xmlNsPtr ns = lookupPrefix(el, prefix);
    if (!namespaceUri.isEmpty()) {
        const QByteArray uri = namespaceUri.toUtf8();
        if (!ns || !xmlStrEqual(ns->href, X(uri)))
            ns = xmlNewNs(el, X(uri), prefix.isEmpty() ? nullptr : X(prefix));
    } else if (!prefix.isEmpty() && !ns) {
        qWarning("nuv::xml: prefix of element %s is not declared", qPrintable(qualifiedName));
    }
    xmlSetNs(el, ns);
    return Node(el);
}

Node Node::appendCopy(const Node& other)
{
    if (!isElement() || !other.m_node)
        return {};
    xmlNodePtr copy = xmlDocCopyNode(other.m_node, m_node->doc, 1);
    if (!copy)
        return {};
    xmlAddChild(m_node, copy);
    return Node(copy);
}

void Node::remove()
{
    if (!m_node)
        return;
    if (m_node->type == XML_ATTRIBUTE_NODE) {
        xmlRemoveProp(reinterpret_cast<xmlAttrPtr>(m_node));
    } else {
        xmlUnlinkNode(m_node);
        xmlFreeNode(m_node);
    }
    m_node = nullptr;
}

Node Node::selectNode(const QString& xpath, const Namespaces& ns) const
{
    const QList<Node> all = selectNodes(xpath, ns);
    return all.isEmpty() ? Node() : all.first();
}

QList<Node> Node::selectNodes(const QString& xpath, const Namespaces& ns) const
{
    return m_node ? evaluate(m_node->doc, m_node, xpath, ns) : QList<Node>();
}

QByteArray Node::toBytes() const { return m_node ? saveNode(m_node->doc, m_node, false) : QByteArray(); }

// ---- Document ----

void Document::Free::operator()(_xmlDoc* d) const { xmlFreeDoc(d); }

Document::Document() = default;
Document::Document(_xmlDoc* doc) : m_doc(doc) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Document Document::parse(const QByteArray& bytes, QString* error)
{
    return parse(bytes, error, nullptr);
}

Document Document::parse(const QByteArray& bytes, QString* error, ParseError* detail)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        if (detail && detail->reason.isEmpty())
            detail->reason = message;
        return Document();
    };
    if (detail)
        *detail = {};
    if (bytes.size() > INT_MAX)
        return fail(QStringLiteral("El documento XML es demasiado grande"));

    ensureInitialised();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return fail(QStringLiteral("No hay memoria para leer el documento XML"));
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = &stopOnDoctype;
    ctxt->sax->externalSubset = nullptr;
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, options);

    QString message;
    if (state.doctype) {
        message = QStringLiteral("El documento XML contiene una declaración DOCTYPE, que no se admite");
    } else if (!doc || !xmlDocGetRootElement(doc)) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        message = QStringLiteral("El documento XML no es válido");
        if (e && e->message)
            message += QStringLiteral(" (línea %1): %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed());
        if (detail && e) {
            detail->code = e->code;
            detail->reason = e->message ? QString::fromUtf8(e->message).trimmed() : QString();
        }
    }
    xmlFreeParserCtxt(ctxt);
    if (!message.isEmpty()) {
        if (doc)
            xmlFreeDoc(doc);
        return fail(message);
    }
    return Document(doc);
}

struct ScanState {
    ParseState parse; // first: stopOnDoctype reads it
    const std::function<void(const ScannedElement&)>* onStart = nullptr;
    const std::function<void(int, qsizetype)>* onEnd = nullptr;
    const QByteArray* bytes = nullptr;
    int depth = 0;

    static void start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int,
                      const xmlChar**, int nbAttributes, int, const xmlChar** attributes)
    {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* state = static_cast<ScanState*>(c->_private);
        ScannedElement e;
        // Told with the start tag's ">" or "/>" next.
        const qsizetype at = xmlByteConsumed(c);
        e.m_after = at + (at < state->bytes->size() && state->bytes->at(at) == '/' ? 2 : 1);
        e.m_depth = state->depth++;
        e.m_local = localname;
        e.m_prefix = prefix;
        e.m_uri = uri;
        e.m_attributes = nbAttributes;
        e.m_values = attributes;
        (*state->onStart)(e);
    }
    static void end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* state = static_cast<ScanState*>(c->_private);
        --state->depth;
        // Told with the end tag read.
        if (state->onEnd && *state->onEnd)
            (*state->onEnd)(state->depth, xmlByteConsumed(c));
    }
};

QString ScannedElement::localName() const { return fromX(m_local); }

QString ScannedElement::name() const { return m_prefix ? fromX(m_prefix) + u':' + fromX(m_local) : fromX(m_local); }

QString ScannedElement::namespaceUri() const { return fromX(m_uri); }

bool ScannedElement::is(const char* localName, const QString& namespaceUri) const
{
    return xmlStrEqual(m_local, reinterpret_cast<const xmlChar*>(localName)) &&
           (m_uri ? namespaceUri == QString::fromUtf8(reinterpret_cast<const char*>(m_uri)) : namespaceUri.isEmpty());
}

QString ScannedElement::attribute(const char* name, const QString& fallback) const
{
    for (int i = 0; i < m_attributes; ++i) {
        const xmlChar* const* a = m_values + 5 * i; // local name, prefix, URI, value, end of value
        if (!a[2] && xmlStrEqual(a[0], reinterpret_cast<const xmlChar*>(name))) {
            // Entities come decoded but for an ampersand, which the parser
            // hands over as its character reference.
            QString v = QString::fromUtf8(reinterpret_cast<const char*>(a[3]), a[4] - a[3]);
            return v.contains(u'&') ? v.replace(QStringLiteral("&#38;"), QStringLiteral("&")) : v;
        }
    }
    return fallback;
}

bool scan(const QByteArray& bytes, const std::function<void(const ScannedElement&)>& onStart, QString* error)
{
    return scan(bytes, onStart, {}, error);
}

bool scan(const QByteArray& bytes, const std::function<void(const ScannedElement&)>& onStart,
          const std::function<void(int, qsizetype)>& onEnd, QString* error, bool utf8)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (bytes.size() > INT_MAX)
        return fail(QStringLiteral("El documento XML es demasiado grande"));
    // Nothing to read: what the tree's reading says of it.
    if (bytes.isEmpty()) {
        QString message;
        Document::parse(bytes, &message);
        return fail(message);
    }
    ensureInitialised();
    xmlSAXHandler sax;
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &ScanState::start;
    sax.endElementNs = &ScanState::end;
    sax.internalSubset = &stopOnDoctype;
    ScanState state;
    state.onStart = &onStart;
    state.onEnd = &onEnd;
    state.bytes = &bytes;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
    if (!ctxt)
        return fail(QStringLiteral("No hay memoria para leer el documento XML"));
    // The handler of the context is replaced by ours (freed with it).
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (utf8 ? XML_PARSE_IGNORE_ENC : 0));
    xmlParseDocument(ctxt);
    QString message;
    if (state.parse.doctype) {
        message = QStringLiteral("El documento XML contiene una declaración DOCTYPE, que no se admite");
    } else if (!ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        message = QStringLiteral("El documento XML no es válido");
        if (e && e->message)
            message += QStringLiteral(" (línea %1): %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed());
    }
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    return message.isEmpty() || fail(message);
}

Document Document::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se pudo abrir el archivo %1: %2").arg(path, f.errorString());
        return Document();
    }
    return parse(f.readAll(), error);
}

Document Document::create(const QString& qualifiedName, const QString& namespaceUri)
{
    ensureInitialised();
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    const auto [prefix, local] = splitName(qualifiedName);
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(local), nullptr);
    xmlDocSetRootElement(doc, root);
    if (!namespaceUri.isEmpty())
        xmlSetNs(root, xmlNewNs(root, X(namespaceUri.toUtf8()), prefix.isEmpty() ? nullptr : X(prefix)));
    return Document(doc);
}

Node Document::root() const { return m_doc ? Node(xmlDocGetRootElement(m_doc.get())) : Node(); }

Node Document::selectNode(const QString& xpath, const Namespaces& ns) const
{
    const QList<Node> all = selectNodes(xpath, ns);
    return all.isEmpty() ? Node() : all.first();
}

QList<Node> Document::selectNodes(const QString& xpath, const Namespaces& ns) const
{
    return evaluate(m_doc.get(), reinterpret_cast<xmlNodePtr>(m_doc.get()), xpath, ns);
}

QByteArray Document::toBytes(bool withDeclaration) const
{
    return m_doc ? saveNode(m_doc.get(), nullptr, withDeclaration) : QByteArray();
}

bool Document::save(const QString& path, QString* error, bool withDeclaration) const
{
    const QByteArray bytes = toBytes(withDeclaration);
    QSaveFile f(path);
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// ---- canonical forms ----

QByteArray canonicalize(const Document& doc, C14N mode, bool withComments, const Node& excluded)
{
    Visibility v;
    v.excluded = excluded.raw();
    return c14n(doc.raw(), v, mode, withComments, {});
}

QByteArray canonicalize(const Node& apex, C14N mode, bool withComments, const Node& excluded,
                        const QStringList& inclusivePrefixes)
{
    if (apex.isNull())
        return {};
    Visibility v;
    v.apex = apex.raw();
    v.excluded = excluded.raw();
    return c14n(apex.raw()->doc, v, mode, withComments, inclusivePrefixes);
}

} // namespace nuv::xml
