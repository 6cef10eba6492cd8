/*
 * Rewrites a CFDI's XML so that the namespace declarations and schema locations written on its
 * complements sit on the root. The routines that take bytes parse them with leer, which drops
 * layout blanks, and let subir hand each complement it finds to MoverNamespaceAlComprobante.
 * SubirNamespacesComplementos then serialises the tree, while TextoConNamespacesRestaurados
 * indents it first and adds the byte-order mark, the declaration and CR LF ends;
 * RestaurarNamespacesXML wraps that one for a file. The tree is edited in place through libxml2
 * pointers, so after a failed move it is dropped and not written out.
 */
#include "cfdi40/NamespacesComplementos.h"

#include "cfdi40/ArchivoUTF8.h"

#include <QFile>
#include <QVarLengthArray>

#include <libxml/tree.h>

namespace nuv::cfdi40 {

namespace {

const QString kUbicacion = QStringLiteral("xsi:schemaLocation");

// In handling order, which is the order their schema pairs reach the root.
const char *const kComplementos[] = {
    "pago10:Pagos",
    "implocal:ImpuestosLocales",
    "cce11:ComercioExterior",
    "detallista:detallista",
    "ine:INE",
    "nomina12:Nomina",
    "notariospublicos:NotariosPublicos",
    "servicioparcial:parcialesconstruccion",
    "vehiculousado:VehiculoUsado",
};
// Sits inside a concept's cfdi:ComplementoConcepto: looked for anywhere.
const char *const kIedu = "iedu:instEducativas";

const xmlChar *X(const QByteArray &b) { return reinterpret_cast<const xmlChar *>(b.constData()); }

bool esTexto(xmlNodePtr n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

bool soloBlancos(const xmlChar *s)
{
    for (; s && *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

// The input's layout is not carried over: whitespace-only text beside
// elements goes; whitespace that is an element's whole content stays.
void quitarBlancos(xmlNodePtr n)
{
    // This has to be known before anything is removed: a blank beside a child element goes, while
    // a blank that is the only content stays. CDATA sections are kept even when blank.
    bool conElementos = false;
    for (xmlNodePtr c = n->children; c; c = c->next)
        conElementos = conElementos || c->type == XML_ELEMENT_NODE;
    for (xmlNodePtr c = n->children; c;) {
        // Taken before the node may be freed, as its own next pointer is gone afterwards.
        xmlNodePtr sig = c->next;
        if (conElementos && c->type == XML_TEXT_NODE && soloBlancos(c->content)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            quitarBlancos(c);
        }
        c = sig;
    }
}

xml::Document leer(const QByteArray &bytes, QString *error)
{
    xml::Document d = xml::Document::parse(bytes, error);
    if (!d.isNull())
        quitarBlancos(d.root().raw());
    return d;
}

xml::Node hijoLlamado(const xml::Node &padre, const QString &nombre)
{
    for (xml::Node h = padre.firstChildElement(); h; h = h.nextSiblingElement())
        if (h.name() == nombre)
            return h;
    return {};
}

// Depth first, testing a child before its descendants, so the match is the first in document
// order. The starting element itself is not tested.
xml::Node primeroEnOrden(const xml::Node &desde, const QString &nombre)
{
    for (xml::Node h = desde.firstChildElement(); h; h = h.nextSiblingElement()) {
        if (h.name() == nombre)
            return h;
        if (xml::Node n = primeroEnOrden(h, nombre))
            return n;
    }
    return {};
}

QString prefijoDe(const QString &nombre) { return nombre.section(u':', 0, 0); }

xmlNsPtr declaracion(xmlNodePtr n, const QByteArray &prefijo)
{
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
        if (ns->prefix && xmlStrEqual(ns->prefix, X(prefijo)))
            return ns;
    return nullptr;
}

// The subtree's names bound to 'de' are bound to 'a' instead.
void reasignar(xmlNodePtr n, xmlNsPtr de, xmlNsPtr a)
{
    // Compares the address of the declaration, not its URI, so names bound to another declaration
    // with the same URI keep it.
    if (n->ns == de)
        n->ns = a;
    for (xmlAttrPtr at = n->properties; at; at = at->next)
        if (at->ns == de)
            at->ns = a;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            reasignar(c, de, a);
}

// Unlinks the declaration from the node's list and frees it; one that is not in the list is left
// alone. Names still bound to it would point to freed memory, so reasignar must have gone over the
// subtree first.
void quitarDeclaracion(xmlNodePtr n, xmlNsPtr ns)
{
    if (n->nsDef == ns) {
        n->nsDef = ns->next;
    } else {
        xmlNsPtr p = n->nsDef;
        while (p && p->next != ns)
            p = p->next;
        if (!p)
            return;
        p->next = ns->next;
    }
    ns->next = nullptr;
    xmlFreeNs(ns);
}

// An absent complement counts as moved. The first failure ends the walk, with earlier complements
// already moved in the tree.
bool subir(const xml::Document &doc, QString *error)
{
    const xml::Node raiz = doc.root();
    auto mover = [&](const xml::Node &el) { return !el || MoverNamespaceAlComprobante(doc, el, prefijoDe(el.name()), error); };
    if (const xml::Node complemento = hijoLlamado(raiz, QStringLiteral("cfdi:Complemento")))
        for (const char *nombre : kComplementos)
            if (!mover(hijoLlamado(complemento, QLatin1String(nombre))))
                return false;
    return mover(primeroEnOrden(raiz, QLatin1String(kIedu)));
}

void indentar(xmlNodePtr n, int nivel)
{
    if (!n || esTexto(n))
        return;
    // The children are noted down first because the calls below insert text among them, which must
    // not be visited in turn.
    QVarLengthArray<xmlNodePtr, 16> hijos;
    bool soloTexto = true;
    for (xmlNodePtr c = n->children; c; c = c->next) {
        hijos.append(c);
        soloTexto = soloTexto && esTexto(c);
    }
    if (!hijos.isEmpty()) {
        if (!soloTexto)
            xmlAddPrevSibling(n->children, xmlNewDocText(n->doc, X("\n")));
        for (xmlNodePtr h : hijos)
            indentar(h, nivel + 2);
    }
    // An element at level 2 gets two blanks before it and a line feed after it; if it holds more
    // than text, two more blanks go before its closing tag. Level 0 gets nothing around it.
    if (nivel > 0 && n->parent && n->parent->type == XML_ELEMENT_NODE) {
        const QByteArray blancos(nivel, ' ');
        xmlAddPrevSibling(n, xmlNewDocText(n->doc, X(blancos)));
        if (!soloTexto)
            xmlAddChild(n, xmlNewDocText(n->doc, X(blancos)));
        xmlAddNextSibling(n, xmlNewDocText(n->doc, X("\n")));
    }
}

} // namespace

bool MoverNamespaceAlComprobante(const xml::Document &doc, const xml::Node &complemento, const QString &prefijo,
                                 QString *error)
{
    xml::Node raiz = doc.root();
    if (!raiz || !complemento || complemento == raiz)
        return true;
    xml::Node el = complemento;
    const bool conUbicacion = el.hasAttribute(kUbicacion);
    // Tested before the first change, so this failure leaves the tree as this call found it.
    if (conUbicacion && !raiz.hasAttribute(kUbicacion)) {
        if (error)
            *error = QStringLiteral("El elemento %1 trae su ubicación de esquema y el comprobante no tiene xsi:schemaLocation.")
                         .arg(el.name());
        return false;
    }
    if (!prefijo.isEmpty()) {
        const QByteArray p = prefijo.toUtf8();
        if (xmlNsPtr propia = declaracion(el.raw(), p)) {
            xmlNsPtr enRaiz = declaracion(raiz.raw(), p);
            if (!enRaiz) {
                enRaiz = xmlNewNs(raiz.raw(), propia->href, propia->prefix);
            } else if (!xmlStrEqual(enRaiz->href, propia->href)) {
                // The declaration is changed in place, so names elsewhere in the document bound to
                // it follow to the new URI.
                xmlFree(const_cast<xmlChar *>(enRaiz->href));
                enRaiz->href = xmlStrdup(propia->href);
            }
            if (enRaiz) {
                reasignar(el.raw(), propia, enRaiz);
                quitarDeclaracion(el.raw(), propia);
            }
        }
    }
    if (conUbicacion) {
        raiz.setAttribute(kUbicacion, raiz.attribute(kUbicacion) + u' ' + el.attribute(kUbicacion));
        el.removeAttribute(kUbicacion);
    }
    return true;
}

QByteArray SubirNamespacesComplementos(const QByteArray &xml, QString *error)
{
    const xml::Document doc = leer(xml, nullptr);
    if (doc.isNull())
        return xml;
    if (!subir(doc, error))
        return {};
    // Steps over a byte-order mark and blanks to see whether the input opened with an XML
    // declaration, which decides the flag passed on.
    qsizetype i = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n'))
        ++i;
    return doc.toBytes(QByteArrayView(xml).sliced(i).startsWith("<?xml"));
}

QByteArray TextoConNamespacesRestaurados(const QByteArray &xml, QString *error)
{
    const xml::Document doc = leer(xml, error);
    if (doc.isNull() || !subir(doc, error))
        return {};
    IndentarNodoXML(doc.root(), 0);
    return QByteArray("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n") + TextoXmlCRLF(doc.root()) + QByteArray("\r\n");
}

bool RestaurarNamespacesXML(const QString &ruta, QString *error)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se pudo leer el archivo %1: %2").arg(ruta, f.errorString());
        return false;
    }
    const QByteArray bytes = TextoConNamespacesRestaurados(f.readAll(), error);
    // Closed before the same path is saved. Empty bytes mean failure and do not reach the file.
    f.close();
    return !bytes.isEmpty() && GuardarArchivo(ruta, bytes, error);
}

void IndentarNodoXML(const xml::Node &nodo, qint16 nivel)
{
    indentar(nodo.raw(), nivel);
}

QByteArray TextoXmlCRLF(const xml::Node &nodo)
{
    // The serialiser writes a carriage return in content as a character
    // reference, so every raw LF left is a line break (or content that a
    // parser reads back the same from CR LF).
    QByteArray b = nodo.toBytes();
    return b.replace("\n", "\r\n");
}

} // namespace nuv::cfdi40
