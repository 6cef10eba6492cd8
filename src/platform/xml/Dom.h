#pragma once
// DOM document on libxml2: load, XPath with caller-registered prefixes, read
// and change nodes, serialise to UTF-8, canonicalise.
//
// Parsing never touches the network and never loads or expands a DTD: a
// document that carries a DOCTYPE is refused outright (CFDI, SOAP and the SAT
// answers never have one), which also shuts out entity expansion attacks.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct _xmlDoc;
struct _xmlNode;

namespace nuv::xml {

// Prefix → namespace URI, for XPath expressions.
using Namespaces = QList<QPair<QString, QString>>;

enum class C14N {
    Inclusive10,  // Canonical XML 1.0 (2001)
    Exclusive10,  // Exclusive XML Canonicalization 1.0
    Inclusive11,  // Canonical XML 1.1
};

// Non-owning handle on an element, attribute or other node. Valid while the
// Document that holds it lives and the node is not removed.
class Node {
public:
    Node() = default;
    explicit Node(_xmlNode* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const Node& o) const { return m_node == o.m_node; }

    bool isElement() const;
    QString name() const;          // as written: "cfdi:Emisor", "Rfc"
    QString localName() const;     // "Emisor"
    QString namespaceUri() const;  // empty when none

    // Text content of the node and its descendants (attribute: its value).
    QString text() const;
    // Replaces the children with one text node (attribute: its value).
    void setText(const QString& text);

    // Attributes are named as written, with their prefix if any
    // ("xsi:schemaLocation").
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name, const QString& fallback = {}) const;
    void setAttribute(const QString& name, const QString& value);
    bool removeAttribute(const QString& name);
    QList<QPair<QString, QString>> attributes() const;  // document order

    Node parent() const;
    Node firstChildElement(const QString& localName = {}) const;
    Node nextSiblingElement(const QString& localName = {}) const;
    QList<Node> childElements() const;

    // New last child element. With a namespace URI, the prefix of qualifiedName
    // is bound to it (reusing a declaration in scope when there is one).
    Node appendElement(const QString& qualifiedName, const QString& namespaceUri = {});
    // Deep copy of a node (from any document) appended as the last child.
    Node appendCopy(const Node& other);
    // Unlinks and frees the node; the handle becomes null.
    void remove();

    // XPath relative to this node. An invalid expression selects nothing and
    // is reported with qWarning (it is a programming error).
    Node selectNode(const QString& xpath, const Namespaces& ns = {}) const;
    QList<Node> selectNodes(const QString& xpath, const Namespaces& ns = {}) const;

    // The node's markup as UTF-8 (namespace declarations of ancestors are not
    // repeated).
    QByteArray toBytes() const;

    _xmlNode* raw() const { return m_node; }

private:
    _xmlNode* m_node = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // The parser's own account of a failed parse: its error number and text.
    struct ParseError {
        int code = 0;
        QString reason;
    };
    // On failure the result is null and *error holds a message with the line.
    static Document parse(const QByteArray& bytes, QString* error = nullptr);
    static Document parse(const QByteArray& bytes, QString* error, ParseError* detail);
    static Document load(const QString& path, QString* error = nullptr);
    // New document whose root element is qualifiedName in namespaceUri.
    static Document create(const QString& qualifiedName, const QString& namespaceUri = {});

    bool isNull() const { return !m_doc; }
    Node root() const;

    Node selectNode(const QString& xpath, const Namespaces& ns = {}) const;
    QList<Node> selectNodes(const QString& xpath, const Namespaces& ns = {}) const;

    // UTF-8 bytes; the layout of the document is kept as parsed.
    QByteArray toBytes(bool withDeclaration = true) const;
    // Written through a temporary file and renamed.
    bool save(const QString& path, QString* error = nullptr, bool withDeclaration = true) const;

    _xmlDoc* raw() const { return m_doc.get(); }

private:
    struct Free { void operator()(_xmlDoc* d) const; };
    explicit Document(_xmlDoc* doc);
    std::unique_ptr<_xmlDoc, Free> m_doc;
};

// Canonical form of the whole document (comments left out unless asked). A
// non-null excluded node is left out with its subtree.
QByteArray canonicalize(const Document& doc, C14N mode = C14N::Inclusive10, bool withComments = false,
                        const Node& excluded = {});

// Canonical form of the subtree rooted at apex, as a signed subset: namespace
// declarations in scope are written on the apex (inclusive modes). A non-null
// excluded node is left out with its subtree (the enveloped-signature
// transform). For Exclusive10, inclusivePrefixes lists the prefixes treated
// the inclusive way ("#default" for the default namespace).
QByteArray canonicalize(const Node& apex, C14N mode = C14N::Inclusive10, bool withComments = false,
                        const Node& excluded = {}, const QStringList& inclusivePrefixes = {});

// One element's start tag as scan() meets it.
class ScannedElement {
public:
    int depth() const { return m_depth; } // 0: the root
    QString localName() const;
    QString name() const; // with its prefix, as Node::name()
    QString namespaceUri() const;
    bool is(const char* localName, const QString& namespaceUri) const;
    // An attribute without namespace, fallback when there is none.
    QString attribute(const char* name, const QString& fallback = {}) const;
    // The byte offset right after its start tag ("/>" of an empty one).
    qsizetype after() const { return m_after; }

private:
    friend struct ScanState;
    int m_depth = 0;
    qsizetype m_after = 0;
    const unsigned char *m_local = nullptr, *m_prefix = nullptr, *m_uri = nullptr;
    int m_attributes = 0;
    const unsigned char** m_values = nullptr; // libxml2's five pointers an attribute
};

// Reads a document as Document::parse() does, without making its tree:
// each element's start is given to onStart as it comes. False, with *error
// in Document::parse()'s words, when it is not well-formed XML (a DOCTYPE
// included); onStart may have seen elements by then.
bool scan(const QByteArray& bytes, const std::function<void(const ScannedElement&)>& onStart, QString* error = nullptr);
// The same, telling also each element's end with its depth and the byte
// offset right after its end tag (after its start tag's "/>" when it is
// empty). utf8: the bytes are read as UTF-8 whatever encoding they declare.
bool scan(const QByteArray& bytes, const std::function<void(const ScannedElement&)>& onStart,
          const std::function<void(int depth, qsizetype after)>& onEnd, QString* error, bool utf8 = false);

} // namespace nuv::xml
