/*
 * Checks CFDI 4.0 and withholding documents against the SAT's rules and returns the broken ones
 * with a message each. The rules read a tree of elements and attributes, which SalidaArbol can
 * gather from the walk that renders a document. RevisarReglasSat40 passes one Revision through
 * header, parties, concepts, summary and total, then through the complements, and the checks
 * append their findings to it. Numbers are judged with the decimals they were written with,
 * against ranges or sums. Extra complement rules live in a registry behind a mutex; the table of
 * numbers already parsed belongs to the thread.
 */
#include "cfdi40/ReglasSat40.h"

#include "cfdi40/CatalogosSat40.h"
#include "cfdi40/Render40.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace nuv::cfdi40 {

using text::Decimal;

// ---------------------------------------------------------------------------
// The tree of a document
// ---------------------------------------------------------------------------

QStringView ElementoDoc::local() const
{
    // Splits at the first colon: cfdi:Concepto gives Concepto, and a name without a colon comes
    // back whole. The view points into nombre, so it must not outlive the element.
    const qsizetype i = nombre.indexOf(u':');
    return i < 0 ? QStringView(nombre) : QStringView(nombre).mid(i + 1);
}

QStringView ElementoDoc::prefijo() const
{
    // The complement checks compare this with pago20, cce20 or cce11 to tell versions apart, so
    // they depend on the prefix as written and not on the namespace URI. A name without a prefix
    // gives a null view.
    const qsizetype i = nombre.indexOf(u':');
    return i < 0 ? QStringView() : QStringView(nombre).left(i);
}

// Null means that the attribute is absent, which many rules tell apart from one that is there with
// a wrong value. The pointer leads into the attribute list and is lost if that list grows.
const QString *ElementoDoc::atributo(QStringView n) const
{
    for (const auto &[k, v] : atributos)
        if (k == n)
            return &v;
    return nullptr;
}

QList<const ElementoDoc *> ElementoDoc::hijosLlamados(QStringView l) const
{
    // Looks at direct children and compares local names, whatever the prefix. Room is taken at the
    // first match, so a parent without matches allocates nothing. The pointers hold while the tree
    // is unchanged.
    QList<const ElementoDoc *> out;
    for (const ElementoDoc &h : hijos) {
        if (h.local() != l)
            continue;
        if (out.isEmpty())
            out.reserve(hijos.size());
        out.append(&h);
    }
    return out;
}

const ElementoDoc *ElementoDoc::hijo(QStringView l) const
{
    for (const ElementoDoc &h : hijos)
        if (h.local() == l)
            return &h;
    return nullptr;
}

// Follows one local name per level: Traslados, Traslado gives the Traslado children of each
// Traslados child, even if that parent is repeated. An empty path gives the element itself.
QList<const ElementoDoc *> ElementoDoc::ruta(std::initializer_list<QStringView> locales) const
{
    // Depth first, children in order: the same order as level by level.
    QList<const ElementoDoc *> out;
    // The lambda receives itself as an argument, because one held in auto cannot name itself in
    // its own body. l advances one name per level, and reaching fin means that the whole path
    // matched.
    const auto baja = [&out, fin = locales.end()](const auto &self, const ElementoDoc &e, const QStringView *l) -> void {
        if (l == fin) {
            if (out.isEmpty())
                out.reserve(4);
            out.append(&e);
            return;
        }
        for (const ElementoDoc &h : e.hijos)
            if (h.local() == *l)
                self(self, h, l + 1);
    };
    baja(baja, *this, locales.begin());
    return out;
}

namespace {

// The numbers a walk wrote: each one's value, found by where its text's
// characters lie in the tree.
class NumerosEscritos {
public:
    NumerosEscritos() { m_v.reserve(64); } // a document's numbers, taken at once
    // The key is the address of the characters, not of the QString: the string object may move
    // when its list grows, but its characters stay where they are. An equal text held in another
    // buffer is not found.
    void poner(const QChar *texto, const Decimal &valor) { m_v.push_back({texto, valor}); }
    // Once the walk is over, before anything is looked up.
    void ordenar()
    {
        // std::less puts pointers from unrelated allocations in a total order, which the plain
        // operator does not promise. valor() searches by the same order, so the two have to change
        // together.
        std::sort(m_v.begin(), m_v.end(), [](const Numero &a, const Numero &b) { return std::less<>()(a.texto, b.texto); });
    }
    const Decimal *valor(const QChar *texto) const
    {
        // A binary search, right only once ordenar() has run. An address that is not in the table
        // gives null, and num() then parses the text.
        const auto it = std::lower_bound(m_v.begin(), m_v.end(), texto,
                                         [](const Numero &a, const QChar *t) { return std::less<>()(a.texto, t); });
        return it != m_v.end() && it->texto == texto ? &it->valor : nullptr;
    }

private:
    struct Numero {
        const QChar *texto;
        Decimal valor;
    };
    std::vector<Numero> m_v;
};
// While the rules read a tree the walk just built, the numbers it wrote:
// a rule reading one takes its value instead of parsing the text again.
thread_local const NumerosEscritos *t_numerosEscritos = nullptr;

// Room for the numbers' texts of a tree that is read only while this
// lives (the rules' own walk): kept in a few blocks, no allocation per
// number. Whatever the rules hand back is let go of it first (suelta());
// nothing else keeps a number's text past the run (the catalogues the rules
// ask are looked up by codes and currencies, never by a number).
class TextosPropios {
public:
    // n units (a number's text: at most Decimal::MaxChars) that stay where
    // they are while this lives.
    char16_t *sitio(qsizetype n)
    {
        // A text is not split between blocks: with 1020 units used, one of 8 does not fit in 1024,
        // so the last 4 stay unused and a new block begins. Blocks are separate allocations, so
        // when m_bloques grows the characters do not move.
        if (m_bloques.empty() || m_usado + n > kBloque) {
            m_bloques.emplace_back(new char16_t[size_t(kBloque)]);
            m_usado = 0;
        }
        char16_t *p = m_bloques.back().get() + m_usado;
        m_usado += n;
        return p;
    }
    // Texts that may share these blocks' characters get their own.
    void suelta(QList<Incumplimiento> &fallas) const
    {
        for (Incumplimiento &f : fallas) {
            propio(f.regla);
            propio(f.mensaje);
        }
    }

private:
    void propio(QString &t) const
    {
        // Whether a text borrows from here is told by its address. One that lies inside a block is
        // copied into storage of its own; others are left as they are. Without the copy, a finding
        // would point into freed memory once this object is gone.
        const auto *d = reinterpret_cast<const char16_t *>(t.constData());
        for (const auto &b : m_bloques)
            if (d >= b.get() && d < b.get() + kBloque) {
                t = QString(t.constData(), t.size());
                return;
            }
    }
    static constexpr qsizetype kBloque = 1024; // units: a document's numbers fit in one or two
    // sitio() relies on this: it does not test n against the block, so a fresh block must hold the
    // longest number.
    static_assert(Decimal::MaxChars <= kBloque);
    std::vector<std::unique_ptr<char16_t[]>> m_bloques;
    qsizetype m_usado = 0;
};

// Writes nothing: keeps the elements and values the file would carry.
class SalidaArbol final : public Salida {
public:
    SalidaArbol() = default;
    // The numbers' texts in `propios`, which outlives the tree.
    explicit SalidaArbol(TextosPropios *propios) : m_propios(propios) {}

    // Has no name until the first abrir(), which is how that call knows that it is opening the
    // root.
    ElementoDoc raiz;

    void abrir(QStringView e) override
    {
        // m_omitir counts the levels open inside the Addenda, itself included, so skipping ends at
        // the cerrar() that matches it. While the count is above 0, attributes, numbers and stored
        // markup are dropped as well.
        if (m_omitir > 0 || e == u"cfdi:Addenda") {
            ++m_omitir;
            return;
        }
        if (m_pila.isEmpty() && raiz.nombre.isEmpty()) {
            raiz.nombre = nombreEscrito(e);
            m_pila.append(&raiz);
            return;
        }
        // Reached when the root has already been closed: a second top-level element is left out of
        // the tree.
        if (m_pila.isEmpty())
            return;
        ElementoDoc *padre = m_pila.last();
        // Room for a few children at once, as for the attributes: most
        // parents written have several.
        if (padre->hijos.capacity() == 0)
            padre->hijos.reserve(4);
        padre->hijos.append(ElementoDoc{nombreEscrito(e), {}, {}});
        // The pointer into the parent's list holds while the child is open: a sibling is appended,
        // which may move the list, only after cerrar() has taken this child off the stack.
        m_pila.append(&padre->hijos.last());
    }
    void cerrar() override
    {
        // Inside the Addenda a close lowers the count and must leave the stack alone, since
        // abrir() pushed nothing there.
        if (m_omitir > 0) {
            --m_omitir;
            return;
        }
        if (!m_pila.isEmpty())
            m_pila.removeLast();
    }
    void atributo(QStringView n, const QString &v) override { poner(n, v); }
    void atributoXml(QStringView n, const QString &v) override
    {
        // Namespace declarations and xsi: attributes stay out of the tree, here as in numeroXml()
        // and marcado(), so elements look alike whether they were rendered or read back from
        // stored markup.
        if (!n.startsWith(u"xmlns") && !n.startsWith(u"xsi:"))
            poner(n, v);
    }
    // What is sent through this call, sello() or numeroCadena() does not become an attribute of
    // the tree.
    void campoCadena(const QString &) override {}
    void sello(QStringView, const QString &) override {}
    void numero(QStringView n, const Decimal &v, int decimales) override
    {
        // Tested before the number is formatted, so a skipped one costs nothing. ponerNumero()
        // needs an open element and does not test for it.
        if (m_omitir > 0 || m_pila.isEmpty())
            return;
        char texto[Decimal::MaxChars];
        ponerNumero(n, v, decimales, QByteArrayView(texto, v.toChars(texto, decimales)));
    }
    // The caller already has the text, so it is not formatted again. It must be what v gives with
    // these decimals, because the value kept beside it is worked out from v and not from the text.
    void numeroEscrito(QStringView n, const Decimal &v, int decimales, QByteArrayView texto) override
    {
        if (m_omitir == 0 && !m_pila.isEmpty())
            ponerNumero(n, v, decimales, texto);
    }
    void numeroXml(QStringView n, const Decimal &v, int decimales) override
    {
        if (!n.startsWith(u"xmlns") && !n.startsWith(u"xsi:"))
            numero(n, v, decimales);
    }
    void numeroCadena(const Decimal &, int) override {}
    void marcado(const QByteArray &xml) override
    {
        if (m_omitir > 0 || m_pila.isEmpty())
            return;
        // Markup stored as captured: read back into the tree.
        QXmlStreamReader r(xml);
        // A stack of its own that starts at the open element, so m_pila is the same before and
        // after. nivel keeps that first entry from being popped. Reading stops at the first error
        // in the markup, and the elements read until then stay. These numbers do not enter the
        // table, so num() parses them when a rule asks.
        QList<ElementoDoc *> pila{m_pila.last()};
        int nivel = 0;
        while (!r.atEnd()) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::StartElement) {
                ++nivel;
                ElementoDoc *padre = pila.last();
                padre->hijos.append(ElementoDoc{r.qualifiedName().toString(), {}, {}});
                ElementoDoc *e = &padre->hijos.last();
                for (const QXmlStreamAttribute &a : r.attributes())
                    if (!a.qualifiedName().startsWith(u"xmlns") && !a.qualifiedName().startsWith(u"xsi:"))
                        e->atributos.append({a.qualifiedName().toString(), a.value().toString()});
                pila.append(e);
            } else if (t == QXmlStreamReader::EndElement && nivel > 0) {
                --nivel;
                pila.removeLast();
            }
        }
    }

    // The numbers written, in order.
    NumerosEscritos numeros;

private:
    void poner(QStringView n, const QString &v)
    {
        if (m_omitir == 0 && !m_pila.isEmpty())
            conSitio(*m_pila.last()).append({nombreEscrito(n), v});
    }
    // Room for the attributes most elements carry, taken at once by the
    // first one (many elements carry none): a concept's dozen, and more for
    // the document's root.
    QList<std::pair<QString, QString>> &conSitio(ElementoDoc &e) const
    {
        if (e.atributos.capacity() == 0)
            e.atributos.reserve(m_pila.size() == 1 ? 20 : 12);
        return e.atributos;
    }
    // texto: the number as written (v.toChars(…, decimales)).
    void ponerNumero(QStringView n, const Decimal &v, int decimales, QByteArrayView texto)
    {
        // The text as written and the value it reads back as: the number
        // rounded to the decimals shown.
        QString t;
        // With blocks, the string only refers to characters in them, so the tree must not outlive
        // them. Without blocks the string owns its text, as a tree handed to a caller needs.
        if (m_propios) {
            char16_t *d = m_propios->sitio(texto.size());
            std::copy(texto.begin(), texto.end(), d); // ASCII
            t = QString::fromRawData(reinterpret_cast<const QChar *>(d), texto.size());
        } else {
            t = QString::fromLatin1(texto);
        }
        // Done before the string is moved below: the string in the tree keeps this address, and
        // num() finds the value by it. With 2 decimals, 1.234 is written 1.23 and the value kept
        // is 1.23 as well, the same as parsing the text would give.
        numeros.poner(t.constData(), v.round(std::clamp(decimales, 0, Decimal::MaxScale)));
        conSitio(*m_pila.last()).append({nombreEscrito(n), std::move(t)});
    }

    QList<ElementoDoc *> m_pila;
    int m_omitir = 0;
    TextosPropios *m_propios = nullptr;
};

} // namespace

ElementoDoc ArbolDeSalida(const std::function<void(Salida &)> &renderizar)
{
    // No blocks are lent here, so the returned tree owns its texts and may be kept. The table of
    // numbers goes away with s, and rules that read such a tree parse the texts.
    SalidaArbol s;
    renderizar(s);
    return std::move(s.raiz);
}

ElementoDoc ArbolComprobante40(const Comprobante40 &c)
{
    return ArbolDeSalida([&c](Salida &s) { RenderizarComprobante40(c, s); });
}

// ---------------------------------------------------------------------------
// The rule table
// ---------------------------------------------------------------------------

const QList<ReglaSat> &TablaReglasSat()
{
    // Built at the first call. The texts have no final period because Revision::falla() adds it,
    // with or without a detail. A code raised by a check but not listed here would be shown with
    // the code as its text.
    static const QList<ReglaSat> t{
        {"CFDI40101", "La fecha del documento no tiene la forma AAAA-MM-DDThh:mm:ss"},
        {"CFDI40103", "Un traslado, una nómina o un recibo de pago no llevan forma de pago"},
        {"CFDI40104", "Un ingreso o un egreso llevan una forma de pago del catálogo c_FormaPago"},
        {"CFDI40105", "Con método de pago PPD la forma de pago debe ser 99 (Por definir)"},
        {"CFDI40107", "El subtotal lleva más decimales de los que admite la moneda"},
        {"CFDI40108", "El subtotal no es la suma de los importes de los conceptos"},
        {"CFDI40109", "El subtotal de un traslado o de un recibo de pago debe ser cero"},
        {"CFDI40110", "El descuento no puede ser mayor que el subtotal"},
        {"CFDI40111", "El descuento del documento debe ser la suma de los descuentos de los conceptos"},
        {"CFDI40112", "El descuento lleva más decimales de los que admite la moneda"},
        {"CFDI40113", "La moneda no está en el catálogo c_Moneda"},
        {"CFDI40114", "En pesos (MXN) el tipo de cambio se omite o es 1"},
        {"CFDI40115", "Una moneda distinta de MXN y XXX requiere el tipo de cambio"},
        {"CFDI40116", "Con moneda XXX no se escribe tipo de cambio"},
        {"CFDI40117", "El tipo de cambio admite hasta seis decimales"},
        {"CFDI40119",
         "El total no es el subtotal menos el descuento, más los impuestos trasladados y menos los retenidos (con los "
         "impuestos locales)"},
        {"CFDI40120", "El total pasa del máximo que admite el tipo de comprobante"},
        {"CFDI40122", "Una exportación definitiva (02) requiere el complemento de comercio exterior"},
        {"CFDI40123", "La clave de exportación no está en el catálogo c_Exportacion"},
        {"CFDI40124", "El método de pago no está en el catálogo c_MetodoPago"},
        {"CFDI40125", "Un traslado o un recibo de pago no llevan método de pago"},
        {"CFDI40126", "El lugar de expedición debe ser un código postal"},
        {"CFDI40130", "La información global va solo, y siempre, con el RFC XAXX010101000 y el nombre PUBLICO EN GENERAL"},
        {"CFDI40131", "La periodicidad no está en el catálogo c_Periodicidad"},
        {"CFDI40132",
         "La periodicidad bimestral (05) es solo para el Régimen de Incorporación Fiscal (621), que es de personas "
         "físicas"},
        {"CFDI40133", "Los meses no están en el catálogo c_Meses"},
        {"CFDI40134", "Una periodicidad distinta de la bimestral lleva un mes del 01 al 12"},
        {"CFDI40135", "La periodicidad bimestral lleva un bimestre del 13 al 18"},
        {"CFDI40136", "El año de la información global debe ser el de la fecha del documento o el anterior"},
        {"CFDI40137", "El tipo de relación no está en el catálogo c_TipoRelacion de CFDI 4.0"},
        {"CFDI40140", "El régimen fiscal del emisor no está en el catálogo c_RegimenFiscal"},
        {"CFDI40141", "El régimen fiscal del emisor no corresponde a su tipo de persona (RFC de 12: moral, de 13: física)"},
        {"CFDI40149", "Con RFC genérico el domicilio fiscal del receptor debe ser el lugar de expedición"},
        {"CFDI40151", "La residencia fiscal va solo con el RFC XEXX010101000"},
        {"CFDI40152", "La residencia fiscal no puede ser MEX"},
        {"CFDI40153", "Falta la residencia fiscal del receptor"},
        {"CFDI40154", "El número de registro tributario va solo con el RFC XEXX010101000"},
        {"CFDI40155", "Falta el número de registro tributario del receptor"},
        {"CFDI40157", "El régimen fiscal del receptor no está en el catálogo c_RegimenFiscal"},
        {"CFDI40158", "El régimen fiscal del receptor no corresponde a su tipo de persona"},
        {"CFDI40159", "Con RFC genérico el régimen fiscal del receptor debe ser 616"},
        {"CFDI40160", "El uso del CFDI no está en el catálogo c_UsoCFDI"},
        {"CFDI40161", "El uso del CFDI no corresponde al tipo de persona o al régimen fiscal del receptor"},
        {"USOCFDI-TIPO", "Un recibo de pago usa CP01 y una nómina CN01; esos usos no van en otros comprobantes"},
        {"CFDI40166", "El valor unitario de un concepto debe ser mayor que cero"},
        {"CFDI40167", "El importe de un concepto no es la cantidad por el valor unitario"},
        {"CFDI40168", "El descuento de un concepto lleva más decimales que su importe"},
        {"CFDI40169", "El descuento de un concepto no puede ser mayor que su importe"},
        {"CFDI40170", "El objeto de impuesto no está en el catálogo c_ObjetoImp"},
        {"CFDI40171", "Un concepto objeto de impuesto (02) debe llevar sus impuestos"},
        {"CFDI40172", "Un concepto que no es objeto de impuesto (01, 03, 04, 05) no lleva impuestos"},
        {"CFDI40173", "Los impuestos de un concepto llevan traslados o retenciones"},
        {"CFDI40174", "La base de un traslado debe ser mayor que cero"},
        {"CFDI40177", "Un traslado exento no lleva tasa o cuota ni importe"},
        {"CFDI40178", "Un traslado con tasa o cuota lleva la tasa o cuota y el importe"},
        {"CFDI40179", "La tasa o cuota del traslado no está en el catálogo c_TasaOCuota para ese impuesto y factor"},
        {"CFDI40180", "El importe de un traslado no es la base por la tasa o cuota"},
        {"CFDI40181", "La base de una retención debe ser mayor que cero"},
        {"CFDI40184", "Una retención no puede ser exenta"},
        {"CFDI40185", "La tasa o cuota de la retención no está en el catálogo c_TasaOCuota para ese impuesto y factor"},
        {"CFDI40186", "El importe de una retención no es la base por la tasa o cuota"},
        {"CFDI40195", "Con comercio exterior los conceptos no llevan información aduanera"},
        {"CFDI40201", "Un traslado o un recibo de pago no llevan el resumen de impuestos"},
        {"CFDI40202", "El total de impuestos retenidos lleva más decimales de los que admite la moneda"},
        {"CFDI40203", "El total de impuestos retenidos no es la suma de las retenciones del resumen"},
        {"CFDI40204", "El total de impuestos trasladados lleva más decimales de los que admite la moneda"},
        {"CFDI40205", "El total de impuestos trasladados no es la suma de los traslados del resumen"},
        {"CFDI40206", "Las retenciones del resumen no corresponden a las de los conceptos"},
        {"CFDI40208", "El resumen lleva una sola retención por impuesto"},
        {"CFDI40210", "Una retención del resumen lleva más decimales de los que admite la moneda"},
        {"CFDI40211", "Una retención del resumen no es la suma de las retenciones de los conceptos"},
        {"CFDI40212", "Los traslados del resumen no corresponden a los de los conceptos"},
        {"CFDI40214", "La base de un traslado del resumen lleva más decimales de los que admite la moneda"},
        {"CFDI40215", "La base de un traslado del resumen no es la suma de las bases de los conceptos"},
        {"CFDI40218", "El resumen lleva un solo traslado por impuesto, factor y tasa o cuota"},
        {"CFDI40219", "La tasa o cuota de un traslado del resumen no está en el catálogo c_TasaOCuota"},
        {"CFDI40220", "El importe de un traslado del resumen lleva más decimales de los que admite la moneda"},
        {"CFDI40221", "El importe de un traslado del resumen no es la suma de los importes de los conceptos"},
        {"IMPLOCAL-RET", "El total de retenciones locales no es la suma de sus importes"},
        {"IMPLOCAL-TRAS", "El total de traslados locales no es la suma de sus importes"},
        {"CRP20101", "El complemento de pagos va solo en un recibo de pago (P)"},
        {"CRP20102", "Un recibo de pago lleva la exportación 01"},
        {"CRP20103", "Un recibo de pago lleva subtotal 0"},
        {"CRP20104", "Un recibo de pago lleva la moneda XXX"},
        {"CRP20105", "Un recibo de pago no lleva forma de pago"},
        {"CRP20106", "Un recibo de pago no lleva método de pago"},
        {"CRP20107", "Un recibo de pago no lleva condiciones de pago"},
        {"CRP20108", "Un recibo de pago no lleva descuento"},
        {"CRP20109", "Un recibo de pago no lleva tipo de cambio"},
        {"CRP20110", "Un recibo de pago lleva total 0"},
        {"CRP20111", "Un recibo de pago lleva un solo concepto"},
        {"CRP20113", "El concepto de un recibo de pago lleva la clave 84111506"},
        {"CRP20115", "El concepto de un recibo de pago lleva la cantidad 1"},
        {"CRP20116", "El concepto de un recibo de pago lleva la unidad ACT"},
        {"CRP20118", "El concepto de un recibo de pago lleva la descripción Pago"},
        {"CRP20119", "El concepto de un recibo de pago lleva valor unitario 0"},
        {"CRP20120", "El concepto de un recibo de pago lleva importe 0"},
        {"CRP20122", "El concepto de un recibo de pago lleva el objeto de impuesto 01"},
        {"CRP20123", "Un recibo de pago no lleva el resumen de impuestos"},
        {"CRP20201", "El total de IVA retenido no es la suma de las retenciones de IVA de los pagos en pesos"},
        {"CRP20202", "El total de ISR retenido no es la suma de las retenciones de ISR de los pagos en pesos"},
        {"CRP20203", "El total de IEPS retenido no es la suma de las retenciones de IEPS de los pagos en pesos"},
        {"CRP20204", "La base total de IVA 16 % no es la suma de las bases de los pagos en pesos"},
        {"CRP20205", "El total de IVA 16 % no es la suma de los traslados de los pagos en pesos"},
        {"CRP20206", "La base total de IVA 8 % no es la suma de las bases de los pagos en pesos"},
        {"CRP20207", "El total de IVA 8 % no es la suma de los traslados de los pagos en pesos"},
        {"CRP20208", "La base total de IVA 0 % no es la suma de las bases de los pagos en pesos"},
        {"CRP20209", "El total de IVA 0 % no es la suma de los traslados de los pagos en pesos"},
        {"CRP20210", "La base total de IVA exento no es la suma de las bases de los pagos en pesos"},
        {"CRP20211", "El monto total de los pagos no es la suma de sus montos en pesos"},
        {"CRP20212", "La forma de pago de un pago no puede ser 99 (Por definir)"},
        {"CRP20213", "La moneda de un pago no puede ser XXX"},
        {"CRP20214", "Un pago en moneda distinta de MXN requiere el tipo de cambio"},
        {"CRP20215", "Un pago en pesos lleva el tipo de cambio 1"},
        {"CRP20217", "Lo pagado a los documentos relacionados pasa del monto del pago"},
        {"CRP20218", "El monto de un pago debe ser mayor que cero"},
        {"CRP20219", "El monto de un pago lleva más decimales de los que admite su moneda"},
        {"CRP20221", "La forma de pago no admite el RFC del banco ordenante"},
        {"CRP20223", "Con el RFC XEXX010101000 del banco ordenante se requiere el nombre del banco extranjero"},
        {"CRP20224", "La forma de pago no admite la cuenta ordenante"},
        {"CRP20225", "La cuenta ordenante no tiene la forma que pide la forma de pago"},
        {"CRP20226", "La cuenta beneficiaria no tiene la forma que pide la forma de pago"},
        {"CRP20227", "La forma de pago no admite el RFC del banco beneficiario"},
        {"CRP20228", "La forma de pago no admite la cuenta beneficiaria"},
        {"CRP20229", "La forma de pago no admite el tipo de cadena de pago"},
        {"CRP20230", "Con tipo de cadena de pago se requiere el certificado del pago"},
        {"CRP20231", "Sin tipo de cadena de pago no se escribe el certificado del pago"},
        {"CRP20232", "Con tipo de cadena de pago se requiere la cadena del pago"},
        {"CRP20233", "Sin tipo de cadena de pago no se escribe la cadena del pago"},
        {"CRP20234", "Con tipo de cadena de pago se requiere el sello del pago"},
        {"CRP20235", "Sin tipo de cadena de pago no se escribe el sello del pago"},
        {"CRP20236", "La moneda de un documento relacionado no puede ser XXX"},
        {"CRP20237", "Un documento en moneda distinta de la del pago requiere la equivalencia"},
        {"CRP20238", "Un documento en la moneda del pago lleva la equivalencia 1"},
        {"CRP20239", "El saldo anterior de un documento relacionado debe ser mayor que cero"},
        {"CRP20240", "El saldo anterior lleva más decimales de los que admite la moneda del documento"},
        {"CRP20241", "El importe pagado de un documento relacionado debe ser mayor que cero"},
        {"CRP20242", "El importe pagado lleva más decimales de los que admite la moneda del documento"},
        {"CRP20243", "El saldo insoluto lleva más decimales de los que admite la moneda del documento"},
        {"CRP20244", "El saldo insoluto debe ser el saldo anterior menos lo pagado, sin ser negativo"},
        {"CRP20245", "El objeto de impuesto de un documento relacionado no está en el catálogo c_ObjetoImp"},
        {"CRP20246", "Un documento relacionado objeto de impuesto (02) lleva sus impuestos"},
        {"CRP20247", "Un documento relacionado que no es objeto de impuesto no lleva impuestos"},
        {"CRP20248", "Los impuestos de un documento relacionado llevan traslados o retenciones"},
        {"CRP20249", "La base de una retención de un documento relacionado debe ser mayor que cero"},
        {"CRP20252", "Una retención de un documento relacionado no puede ser exenta"},
        {"CRP20253", "La tasa o cuota de una retención de un documento relacionado no está en c_TasaOCuota"},
        {"CRP20254", "El importe de una retención de un documento relacionado no es la base por la tasa"},
        {"CRP20255", "La base de un traslado de un documento relacionado debe ser mayor que cero"},
        {"CRP20258", "Un traslado exento de un documento relacionado no lleva tasa ni importe"},
        {"CRP20259", "Un traslado con tasa o cuota de un documento relacionado lleva la tasa y el importe"},
        {"CRP20260", "La tasa o cuota de un traslado de un documento relacionado no está en c_TasaOCuota"},
        {"CRP20261", "El importe de un traslado de un documento relacionado no es la base por la tasa"},
        {"CRP20263", "Un pago lleva una sola retención por impuesto"},
        {"CRP20264", "Falta el total de retenciones del impuesto retenido en los pagos"},
        {"CRP20265", "La retención del pago no es la suma de las de sus documentos entre su equivalencia"},
        {"CRP20266", "Un traslado exento del pago lleva solo base, impuesto y factor"},
        {"CRP20267", "Falta la base total del IVA trasladado en los pagos"},
        {"CRP20268", "La base de un traslado del pago no es la suma de las de sus documentos entre su equivalencia"},
        {"CRP20271", "Un pago lleva un solo traslado por impuesto, factor y tasa"},
        {"CRP20272", "La tasa o cuota de un traslado del pago no está en c_TasaOCuota"},
        {"CRP20273", "Falta el total del IVA trasladado en los pagos"},
        {"CRP20274", "El importe de un traslado del pago no es la suma de los de sus documentos entre su equivalencia"},
        {"CRP20277",
         "En un pago con documentos en varias monedas, la equivalencia 1 de un documento en la moneda del pago se "
         "escribe 1.0000000000"},
        {"CCE-EXPORTACION", "Con comercio exterior la clave de exportación debe ser 02"},
        {"CCE-TIPO", "El comercio exterior va solo en ingresos, egresos o traslados"},
        {"CCE-RECEPTOR", "Con comercio exterior el receptor lleva el RFC XEXX010101000 (salvo un traslado con motivo 02)"},
        {"CCE-CURP", "La CURP del emisor va solo, y siempre, cuando el emisor es persona física"},
        {"CCE-MOTIVO", "El motivo de traslado va solo, y siempre, en un traslado; el propietario solo con el motivo 05"},
        {"CCE-CERTORIGEN", "Sin certificado de origen no se escribe su número"},
        {"CCE-TOTALUSD", "El total en dólares no es la suma de los valores en dólares de las mercancías"},
        {"CCE-NOIDENT", "Cada concepto lleva su número de identificación y cada mercancía el de un concepto"},
        {"CCE-DUPLICADO", "Una mercancía está repetida (número de identificación y fracción arancelaria)"},
        {"CCE-ADUANA",
         "La cantidad, la unidad y el valor unitario en aduana van juntos, en todas las mercancías o en ninguna"},
        {"CCE-FRACCION",
         "La fracción arancelaria es obligatoria salvo con la unidad 99, debe estar en el catálogo y la unidad de aduana "
         "debe ser la de la fracción"},
        {"CCE-VUADUANA", "El valor unitario en aduana debe ser mayor que cero salvo con la unidad 99"},
        {"CCE-VALORDOLARES",
         "El valor en dólares de una mercancía no es la cantidad en aduana por su valor unitario (o cero con la unidad "
         "99)"},
        {"VIG-CCE11", "El comercio exterior 1.1 ya no se acepta en CFDI 4.0"},
        {"Reten20104", "El lugar de expedición de la retención debe ser un código postal"},
        {"Reten20105", "La clave de retención no está en el catálogo c_CveRetenc"},
        {"Reten20106", "Con la clave de retención 25 se requiere la descripción de la retención"},
        {"Reten20108", "Con la clave de retención 28 el monto gravado y el exento deben ser cero"},
        {"Reten20111", "El régimen fiscal del emisor no está en el catálogo c_RegimenFiscal"},
        {"Reten20112", "El régimen fiscal del emisor no corresponde a su tipo de persona"},
        {"Reten20117", "La CURP del receptor va solo con un RFC de persona física (13 caracteres)"},
        {"Reten20121", "El mes inicial no está en el catálogo c_Periodo"},
        {"Reten20122", "El mes inicial no puede ser posterior al mes final"},
        {"Reten20123", "El mes final no está en el catálogo c_Periodo"},
        {"Reten20125", "El ejercicio no está en el catálogo c_Ejercicio o es posterior a la fecha de expedición"},
        {"Reten20127", "El monto total de la operación debe ser el gravado más el exento"},
        {"Reten20128", "El monto gravado no puede ser mayor que el de la operación"},
        {"Reten20129", "El monto exento no puede ser mayor que el de la operación"},
        {"Reten20130", "Un monto total retenido mayor que cero requiere las partidas de los impuestos retenidos"},
        {"Reten20131", "El monto total retenido no es la suma de los montos retenidos de las partidas"},
        {"Reten20132", "La utilidad bimestral debe ser mayor que cero"},
        {"Reten20133", "El ISR correspondiente debe ser mayor que cero"},
        {"RET-TIPOPAGO", "El tipo de pago de una partida no corresponde a su impuesto retenido (c_TipoPagoRet)"},
    };
    return t;
}

QStringList MensajesReglas(const QList<Incumplimiento> &fallas)
{
    // Findings with the same text and code become one line, at the place of the first, so the
    // result may be shorter than the list of findings.
    QStringList out;
    for (const Incumplimiento &f : fallas)
        out << QStringLiteral("%1 [%2]").arg(f.mensaje, f.regla);
    // Most documents break none: no set of the messages is made for them.
    if (out.size() > 1)
        out.removeDuplicates();
    return out;
}

namespace {

// ---------------------------------------------------------------------------
// Numbers as written
// ---------------------------------------------------------------------------

// A plain number of ASCII digits with an optional sign and point, the form
// the writers give every number.
bool numeroSimple(QStringView s)
{
    // Takes 12, -0.5, .5 and 5. but not an empty text, a sign or point alone, a second point or
    // blanks. It spares num() the regular expression, which also allows blanks around the number.
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    int enteros = 0, decimales = 0;
    bool punto = false;
    for (; i < s.size(); ++i) {
        if (s[i] == u'.' && !punto)
            punto = true;
        else if (s[i] >= u'0' && s[i] <= u'9')
            ++(punto ? decimales : enteros);
        else
            return false;
    }
    return enteros > 0 || decimales > 0;
}

// Gives no value for an absent attribute, for a text that is not a plain decimal, such as 1e3, and
// for one that Decimal::fromString refuses. The cheapest way is tried first: the value noted by
// the walk, then the plain form, then the regular expression. Callers choose whether no value
// means 0 or skips the check.
std::optional<Decimal> num(const QString *s)
{
    // The tree's own texts are found by their characters: no other text
    // holds them.
    if (s && t_numerosEscritos)
        if (const Decimal *v = t_numerosEscritos->valor(s->constData()))
            return *v;
    static const QRegularExpression forma(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!s || (!numeroSimple(*s) && !forma.match(*s).hasMatch()))
        return std::nullopt;
    bool ok = false;
    const Decimal d = Decimal::fromString(*s, &ok);
    return ok ? std::optional<Decimal>(d) : std::nullopt;
}

// Counts decimals as written: 10.50 has 2 and 10.5 has 1, although the values are equal. The
// tolerance ranges and the limits by currency depend on this, so they need the attribute's text
// and not its number. An absent text counts as 0.
int ndec(const QString *s)
{
    if (!s)
        return 0;
    const QStringView t = QStringView(*s).trimmed();
    const qsizetype p = t.indexOf(u'.');
    return p < 0 ? 0 : int(t.size() - p - 1);
}

// One unit in the last of n decimals: unidad(2) is 0.01.
Decimal unidad(int n) { return Decimal::fromParts(1, n); }
// Half of that unit, the most that rounding to n decimals shifts a value: media(2) is 0.005 and
// media(0) is 0.5.
Decimal media(int n) { return Decimal::fromParts(5, n + 1); }
// Taken off the upper ends of the ranges: a factor exactly half a unit higher would have been
// written one unit up. It has to stay far below the decimals that documents carry.
const Decimal kMinimo = Decimal::fromParts(1, 12);

Decimal redondeo(const Decimal &x, int n) { return x.round(n); }
Decimal truncado(const Decimal &x, int n) { return x.truncate(n); }
// Raises to n decimals: 1.231 at 2 is cut to 1.23, which is less, so the result is 1.24, while
// 1.23 stays. With truncado() for the lower end, a range widens outwards to the decimals of the
// amount under test.
Decimal techo(const Decimal &x, int n)
{
    const Decimal t = x.truncate(n);
    return t < x ? t + unidad(n) : t;
}

QString txt(const Decimal &d) { return d.toString(); }
// Lets a message say that the attribute is absent instead of leaving a gap.
QString txt(const QString *s) { return s ? *s : QStringLiteral("(sin valor)"); }

// Importe = a x b, both factors rounded where written.
std::pair<Decimal, Decimal> limitesProducto(const QString *a, const QString *b, int decimales)
{
    // Both texts must have parsed already, since the values are taken here unchecked. Cantidad 3
    // and ValorUnitario 33.33 stand for 2.5 up to almost 3.5 and 33.325 up to almost 33.335, so
    // with 2 decimals the amount may lie between 83.31 and 116.68.
    const Decimal x = *num(a), y = *num(b);
    const Decimal ha = media(ndec(a)), hb = media(ndec(b));
    return {truncado((x - ha) * (y - hb), decimales), techo((x + ha - kMinimo) * (y + hb - kMinimo), decimales)};
}

// Tax Importe = Base x TasaOCuota: only the base carries rounding.
std::pair<Decimal, Decimal> limitesImpuesto(const QString *base, const QString *tasa, int decimales)
{
    // A base of 100.00 at 0.160000 gives 99.995 x 0.16 = 15.9992, cut to 15.99, and almost 100.005
    // x 0.16 = 16.0008, raised to 16.01. Here too both texts must have parsed.
    const Decimal b = *num(base), t = *num(tasa);
    const Decimal hb = media(ndec(base));
    return {truncado((b - hb) * t, decimales), techo((b + hb - kMinimo) * t, decimales)};
}

// Writes a rate with six decimals, so that 0.16 and 0.160000 fall into one group and compare equal
// as text. An absent or unreadable rate gives an empty key.
QString claveTasa(const QString *s)
{
    const auto n = num(s);
    return n ? n->toString(6) : QString();
}

// The pattern has to cover the whole value, and the group around it makes the anchors apply to
// both sides of an alternation such as a|b. A blank pattern sets no condition. Compiled patterns
// stay for the life of the process; the mutex is held through the match because the iterator
// points into the shared table.
bool patronCompleto(const QString &patron, const QString &valor)
{
    if (patron.trimmed().isEmpty())
        return true;
    static QMutex m;
    static QHash<QString, QRegularExpression> cache;
    QMutexLocker l(&m);
    auto it = cache.find(patron);
    if (it == cache.end())
        it = cache.insert(patron, QRegularExpression(QStringLiteral("^(?:") + patron + QStringLiteral(")$")));
    return it->match(valor).hasMatch();
}

// What a pattern anchored with "$" accepts: the text, or the text and one
// final line feed.
QStringView sinSaltoFinal(const QString &s)
{
    return s.endsWith(u'\n') ? QStringView(s).chopped(1) : QStringView(s);
}

bool cifra(QChar c) { return c >= u'0' && c <= u'9'; }

// Two digits from `desde` between `menor` and `mayor`.
bool dosCifras(QStringView s, qsizetype desde, int menor, int mayor)
{
    // Reads two positions without testing the length, so the caller must know that both are inside
    // the text.
    if (!cifra(s[desde]) || !cifra(s[desde + 1]))
        return false;
    const int v = (s[desde].unicode() - u'0') * 10 + (s[desde + 1].unicode() - u'0');
    return v >= menor && v <= mayor;
}

// yyyy-mm-ddThh:mm:ss, each field within its range (the day up to 31).
bool esFecha(const QString &f)
{
    const QStringView s = sinSaltoFinal(f);
    // The length is tested first because the positions are then read unchecked. The year is read
    // as two pairs from 00 to 99, so four digits of whatever value pass.
    if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':')
        return false;
    return dosCifras(s, 0, 0, 99) && dosCifras(s, 2, 0, 99) && dosCifras(s, 5, 1, 12) && dosCifras(s, 8, 1, 31)
           && dosCifras(s, 11, 0, 23) && dosCifras(s, 14, 0, 59) && dosCifras(s, 17, 0, 59);
}

bool esCodigoPostal(const QString &c) { return soloCifras(c, 5); }

const QString kXaxx = QStringLiteral("XAXX010101000");
const QString kXexx = QStringLiteral("XEXX010101000");
// The generic RFCs, for the general public and for foreign parties. With either one, revisarPartes
// ties the recipient's postal code to the place of issue and asks for régimen 616.
bool generico(const QString &rfc) { return rfc == kXaxx || rfc == kXexx; }

QString nombrePersona(Persona p) { return p == Persona::Moral ? QStringLiteral("moral") : QStringLiteral("física"); }

// ---------------------------------------------------------------------------
// Findings
// ---------------------------------------------------------------------------

class Revision {
public:
    explicit Revision(const CatalogosReglas *cat) : cat(cat) {}

    // Not owned, and it may be null: then no currency has known decimals, and the checks that
    // depend on them are skipped or fall back on a default.
    const CatalogosReglas *cat;
    QList<Incumplimiento> fallas;

    // Joins the text of the rule, a colon, the detail and a period; an empty detail leaves the
    // text and the period. arg() with two arguments fills both places in one pass, so a percent
    // sign with a digit that comes from the document's own values is not taken for another place.
    void falla(const char *codigo, const QString &detalle)
    {
        static const QHash<QString, QString> textos = [] {
            QHash<QString, QString> h;
            for (const ReglaSat &r : TablaReglasSat())
                h.insert(QString::fromLatin1(r.codigo), QString::fromUtf8(r.texto));
            return h;
        }();
        const QString c = QString::fromLatin1(codigo);
        const QString t = textos.value(c, c);
        fallas.append({c, detalle.isEmpty() ? t + u'.' : QStringLiteral("%1: %2.").arg(t, detalle)});
    }

    // No value stands both for a currency that the catalogue does not know and for having no
    // catalogue. RevisarReglasSat40 tests the catalogue itself to tell them apart before raising
    // CFDI40113.
    std::optional<int> decimales(const QString &moneda) const
    {
        return cat ? cat->decimalesMoneda(moneda) : std::nullopt;
    }
};

// ---------------------------------------------------------------------------
// CFDI 4.0
// ---------------------------------------------------------------------------

struct Agregados {
    // Starts at 0 and loses its value for good when a concept's Importe cannot be read, so
    // SubTotal is not compared with an incomplete sum.
    std::optional<Decimal> importe = Decimal(0);
    Decimal descuento;
    bool hayDescuento = false, hayTraslados = false, hayRetenciones = false;
    // (impuesto, factor, tasa) -> base, importe
    std::map<std::tuple<QString, QString, QString>, std::pair<Decimal, Decimal>> traslados;
    // By tax alone, without factor or rate, because the summary is checked for one withholding per
    // tax.
    std::map<QString, Decimal> retenciones;
};

struct CodigosImpuesto {
    // The codes that the checks of one tax line raise, so that revisarLineaImpuesto serves
    // transfers and withholdings, both in concepts and in the documents of a payment. sinFactor is
    // null for withholdings, whose branch does not use it.
    const char *base, *exento, *sinFactor, *tasa, *importe;
    // Goes after the attribute names: with DR, Base is looked up as BaseDR.
    QString sufijo;
};

struct LineaImpuesto {
    // tasa is the six-decimal key from claveTasa(), empty for an exempt line, so lines can be
    // grouped by it.
    QString impuesto, factor, tasa;
    Decimal base, importe;
};

// `donde()` tells where the line lies; it is formed only for a finding.
template <typename Donde>
LineaImpuesto revisarLineaImpuesto(Revision &r, const ElementoDoc &t, bool traslado, const CodigosImpuesto &c,
                                   const Donde &donde)
{
    // A finding does not end the check, and the line still returns what it adds to its group, with
    // 0 for a base or amount that is absent or unreadable. The sums thus follow what the document
    // says, even where a line is wrong.
    const QString &sx = c.sufijo;
    // The attribute `nombre` with the node's suffix, its name never formed.
    const auto con = [&t, &sx](QStringView nombre) -> const QString * {
        if (sx.isEmpty())
            return t.atributo(nombre);
        // BaseDR is as long as Base and DR together, begins with one and ends with the other, so
        // the three tests accept that name alone and no joined string is made.
        for (const auto &[k, v] : t.atributos)
            if (k.size() == nombre.size() + sx.size() && QStringView(k).startsWith(nombre) && QStringView(k).endsWith(sx))
                return &v;
        return nullptr;
    };
    const QString *base = con(u"Base");
    const QString *impuesto = con(u"Impuesto");
    const QString imp = impuesto ? *impuesto : QString();
    const QString *tipoFactor = con(u"TipoFactor");
    const QString factor = tipoFactor ? *tipoFactor : QString();
    const QString *tasa = con(u"TasaOCuota");
    const QString *importe = con(u"Importe");
    const auto b = num(base);
    // An absent or unreadable base is not judged by this rule; 0 and negative ones are reported.
    if (b && *b <= Decimal(0))
        r.falla(c.base, QStringLiteral("%1, Base%2=%3").arg(donde(), sx, txt(base)));
    // An exempt transfer may have neither rate nor amount, and one with another factor needs both.
    // A withholding is reported for being exempt at all, whatever else it carries.
    if (traslado) {
        if (factor == u"Exento") {
            if (tasa || importe)
                r.falla(c.exento, donde());
        } else if (!tasa || !importe) {
            r.falla(c.sinFactor, donde());
        }
    } else if (factor == u"Exento") {
        r.falla(c.exento, donde());
    }
    const auto t_ = num(tasa);
    // Tax, factor and side all go into the question, since a rate admitted for a transfer need not
    // be admitted for a withholding.
    if ((factor == u"Tasa" || factor == u"Cuota") && t_ && !TasaOCuotaEnCatalogo(imp, factor, *t_, traslado))
        r.falla(c.tasa, QStringLiteral("%1, impuesto %2, %3 %4").arg(donde(), imp, factor, txt(tasa)));
    const auto m = num(importe);
    if ((factor == u"Tasa" || factor == u"Cuota") && b && t_ && m) {
        // The range takes the decimals of the amount itself, so more decimals mean a narrower one:
        // for 100.00 at 0.160000 it is 15.99 to 16.01 with two, and 15.9992 to 16.0008 with four.
        const auto [lo, hi] = limitesImpuesto(base, tasa, ndec(importe));
        if (*m < lo || *m > hi)
            r.falla(c.importe, QStringLiteral("%1, Importe%2=%3 para la base %4 por %5 (entre %6 y %7)")
                                   .arg(donde(), sx, txt(importe), txt(base), txt(tasa), txt(lo), txt(hi)));
    }
    return {imp, factor, factor != u"Exento" ? claveTasa(tasa) : QString(), b.value_or(Decimal(0)), m.value_or(Decimal(0))};
}

Agregados revisarConceptos(Revision &r, const QList<const ElementoDoc *> &conceptos, const QString &tipo, bool conCce)
{
    // One pass reports what is wrong in each concept and adds up what the checks of subtotal,
    // discount and summary compare later. Nothing is rounded while adding; that happens once, at
    // the comparison.
    Agregados a;
    const CodigosImpuesto ct{"CFDI40174", "CFDI40177", "CFDI40178", "CFDI40179", "CFDI40180", QString()};
    const CodigosImpuesto cr{"CFDI40181", "CFDI40184", nullptr, "CFDI40185", "CFDI40186", QString()};
    int i = 0;
    for (const ElementoDoc *k : conceptos) {
        // ++i runs when the lambda is made, once per concept, so the number is right whether or
        // not a finding asks for the text.
        const auto donde = [n = ++i] { return QStringLiteral("concepto %1").arg(n); };
        const QString *imp = k->atributo(u"Importe");
        const QString *vu = k->atributo(u"ValorUnitario");
        const QString *cant = k->atributo(u"Cantidad");
        const QString *desc = k->atributo(u"Descuento");
        const auto nImp = num(imp), nVu = num(vu);
        // One unreadable amount voids the sum, and it stays void because later amounts are added
        // only while it has a value.
        if (!nImp)
            a.importe.reset();
        else if (a.importe)
            *a.importe += *nImp;
        if (desc) {
            // Set by the presence of the attribute, even when it says 0: an I, E or N must then
            // carry a Descuento of its own.
            a.hayDescuento = true;
            a.descuento += num(desc).value_or(Decimal(0));
        }
        // Types T and P are left out, so a unit value of 0 is no finding there. For P,
        // revisarComprobantePago20 asks for that very 0.
        if ((tipo == u"I" || tipo == u"E" || tipo == u"N") && nVu && *nVu <= Decimal(0))
            r.falla("CFDI40166", QStringLiteral("%1, ValorUnitario=%2").arg(donde(), txt(vu)));
        // limitesProducto() takes both factors unchecked, so they have to be readable before it is
        // called.
        if (nImp && nVu && num(cant)) {
            const auto [lo, hi] = limitesProducto(cant, vu, ndec(imp));
            if (*nImp < lo || *nImp > hi)
                r.falla("CFDI40167", QStringLiteral("%1, Importe=%2 para la cantidad %3 por %4 (entre %5 y %6)")
                                         .arg(donde(), txt(imp), txt(cant), txt(vu), txt(lo), txt(hi)));
        }
        if (desc && imp) {
            // Compares decimals as written, apart from the values: a discount of 1.505 on an
            // amount of 10.00 is reported though it is smaller.
            if (ndec(desc) > ndec(imp))
                r.falla("CFDI40168", QStringLiteral("%1, Descuento=%2, Importe=%3").arg(donde(), txt(desc), txt(imp)));
            if (num(desc) && nImp && *num(desc) > *nImp)
                r.falla("CFDI40169", QStringLiteral("%1, Descuento=%2, Importe=%3").arg(donde(), txt(desc), txt(imp)));
        }
        const QString obj = k->valor(u"ObjetoImp");
        if (!ObjetoImp40(obj))
            r.falla("CFDI40170", QStringLiteral("%1, ObjetoImp=%2").arg(donde(), obj));
        const ElementoDoc *impuestos = k->hijo(u"Impuestos");
        // Key 02 demands the node of taxes, and the four keys in the next test rule it out. A key
        // outside those five gets neither check.
        if (obj == u"02" && !impuestos)
            r.falla("CFDI40171", donde());
        if ((obj == u"01" || obj == u"03" || obj == u"04" || obj == u"05") && impuestos)
            r.falla("CFDI40172", QStringLiteral("%1, ObjetoImp=%2").arg(donde(), obj));
        if (impuestos) {
            const auto tras = impuestos->ruta({u"Traslados", u"Traslado"});
            const auto rets = impuestos->ruta({u"Retenciones", u"Retencion"});
            if (tras.isEmpty() && rets.isEmpty())
                r.falla("CFDI40173", donde());
            for (const ElementoDoc *t : tras) {
                a.hayTraslados = true;
                const LineaImpuesto l = revisarLineaImpuesto(r, *t, true, ct, donde);
                // A new group starts at zero, so lines of the same tax, factor and rate add up
                // across concepts. Base and amount are kept apart because the summary states both.
                auto &g = a.traslados[{l.impuesto, l.factor, l.tasa}];
                g.first += l.base;
                g.second += l.importe;
            }
            for (const ElementoDoc *t : rets) {
                a.hayRetenciones = true;
                const LineaImpuesto l = revisarLineaImpuesto(r, *t, false, cr, donde);
                a.retenciones[l.impuesto] += l.importe;
            }
        }
        // Looks for the node directly under the concept, and only when the document has the
        // foreign trade complement.
        if (conCce && !k->hijosLlamados(u"InformacionAduanera").isEmpty())
            r.falla("CFDI40195", donde());
    }
    return a;
}

QString etiquetaGrupo(const std::tuple<QString, QString, QString> &k)
{
    // An exempt group has an empty rate, which would leave a blank at the end of the label;
    // trimming gives 002 Exento, beside 002 Tasa 0.160000.
    return QStringList{std::get<0>(k), std::get<1>(k), std::get<2>(k)}.join(u' ').trimmed();
}

// The summary; returns the transferred and withheld totals written.
std::pair<std::optional<Decimal>, std::optional<Decimal>> revisarResumen(Revision &r, const ElementoDoc *imp,
                                                                        const Agregados &a, std::optional<int> cdec,
                                                                        const QString &moneda)
{
    // Exempt transfers alone do not demand a summary; one group with another factor is enough to
    // do so.
    bool gravados = false;
    for (const auto &[k, g] : a.traslados)
        gravados = gravados || std::get<1>(k) != u"Exento";
    if (!imp) {
        if (gravados)
            r.falla("CFDI40212", QStringLiteral("hay traslados en los conceptos y el documento no tiene resumen"));
        if (a.hayRetenciones)
            r.falla("CFDI40206", QStringLiteral("hay retenciones en los conceptos y el documento no tiene resumen"));
        // Both totals come back without a value, and the check of Total counts them as 0.
        return {};
    }
    const QString *tt = imp->atributo(u"TotalImpuestosTrasladados");
    const QString *tr = imp->atributo(u"TotalImpuestosRetenidos");
    const auto tras = imp->ruta({u"Traslados", u"Traslado"});
    const auto rets = imp->ruta({u"Retenciones", u"Retencion"});
    // False when the currency's decimals are unknown, so the rules about decimals stay quiet.
    // admite() is used in their messages, where the number is known to be there.
    const auto decimalesDe = [&](const QString *s) { return cdec && s && ndec(s) > *cdec; };
    const auto admite = [&] { return cdec ? QStringLiteral("%1 admite %2").arg(moneda).arg(*cdec) : QString(); };

    // Judged both ways: withholdings in the concepts need the total and the lines, and without
    // them neither may appear.
    if (a.hayRetenciones && (!tr || rets.isEmpty()))
        r.falla("CFDI40206", QStringLiteral("los conceptos llevan retenciones"));
    if (!a.hayRetenciones && (tr || !rets.isEmpty()))
        r.falla("CFDI40206", QStringLiteral("ningún concepto lleva retenciones"));
    if (decimalesDe(tr))
        r.falla("CFDI40202", QStringLiteral("TotalImpuestosRetenidos=%1, %2").arg(txt(tr), admite()));
    std::map<QString, int> vistos;
    Decimal sumaRet;
    for (const ElementoDoc *x : rets) {
        const QString i = x->valor(u"Impuesto");
        const QString *m = x->atributo(u"Importe");
        ++vistos[i];
        sumaRet += num(m).value_or(Decimal(0));
        if (decimalesDe(m))
            r.falla("CFDI40210", QStringLiteral("retención %1, Importe=%2, %3").arg(i, txt(m), admite()));
        if (cdec && num(m)) {
            // The concepts' sum is rounded once: 1.004 and 1.004 make 2.008 and ask for 2.01,
            // whereas rounding each one first would ask for 2.00. A tax that no concept withholds
            // asks for 0.
            const Decimal esperado = redondeo(a.retenciones.count(i) ? a.retenciones.at(i) : Decimal(0), *cdec);
            if (*num(m) != esperado)
                r.falla("CFDI40211", QStringLiteral("retención %1, Importe=%2, esperado %3").arg(i, txt(m), txt(esperado)));
        }
    }
    for (const auto &[i, n] : vistos)
        if (n > 1)
            r.falla("CFDI40208", QStringLiteral("impuesto %1").arg(i));
    // The loop above goes by the lines of the summary, so a tax withheld in the concepts without a
    // line there has to be looked for from this side.
    for (const auto &[i, s] : a.retenciones)
        if (!vistos.count(i))
            r.falla("CFDI40211", QStringLiteral("la retención de %1 de los conceptos (%2) no está en el resumen").arg(i, txt(s)));
    // The total is compared with the lines as written beside it, not with the concepts. A wrong
    // line is reported by its own rule and does not by itself break this one.
    if (tr && num(tr) && *num(tr) != sumaRet)
        r.falla("CFDI40203", QStringLiteral("TotalImpuestosRetenidos=%1, suma %2").arg(txt(tr), txt(sumaRet)));

    if (gravados && (!tt || tras.isEmpty()))
        r.falla("CFDI40212", QStringLiteral("los conceptos llevan traslados"));
    if (!a.hayTraslados && (tt || !tras.isEmpty()))
        r.falla("CFDI40212", QStringLiteral("ningún concepto lleva traslados"));
    if (decimalesDe(tt))
        r.falla("CFDI40204", QStringLiteral("TotalImpuestosTrasladados=%1, %2").arg(txt(tt), admite()));
    std::map<std::tuple<QString, QString, QString>, int> claves;
    Decimal sumaTras;
    for (const ElementoDoc *x : tras) {
        const QString i = x->valor(u"Impuesto"), f = x->valor(u"TipoFactor");
        const QString *ts = x->atributo(u"TasaOCuota");
        const QString *b = x->atributo(u"Base");
        const QString *m = x->atributo(u"Importe");
        // Formed as in revisarLineaImpuesto; with a different key, the search in a.traslados below
        // would miss the group.
        const auto clave = std::make_tuple(i, f, f != u"Exento" ? claveTasa(ts) : QString());
        ++claves[clave];
        const auto etiqueta = [&clave] { return etiquetaGrupo(clave); };
        if ((f == u"Tasa" || f == u"Cuota") && num(ts) && !TasaOCuotaEnCatalogo(i, f, *num(ts), true))
            r.falla("CFDI40219", etiqueta());
        // Exempt lines stay out of the transferred total, whatever they carry.
        if (f != u"Exento")
            sumaTras += num(m).value_or(Decimal(0));
        if (decimalesDe(b))
            r.falla("CFDI40214", QStringLiteral("traslado %1, Base=%2, %3").arg(etiqueta(), txt(b), admite()));
        if (decimalesDe(m))
            r.falla("CFDI40220", QStringLiteral("traslado %1, Importe=%2, %3").arg(etiqueta(), txt(m), admite()));
        // The comparisons that follow round to the currency's decimals, so without them this line
        // is done.
        if (!cdec)
            continue;
        const auto g = a.traslados.find(clave);
        // A line that no concept supports is reported once, and its base and amount are not
        // compared with anything.
        if (g == a.traslados.end()) {
            r.falla("CFDI40215", QStringLiteral("el traslado %1 no está en los conceptos").arg(etiqueta()));
            continue;
        }
        if (num(b) && *num(b) != redondeo(g->second.first, *cdec))
            r.falla("CFDI40215", QStringLiteral("traslado %1, Base=%2, esperado %3")
                                     .arg(etiqueta(), txt(b), txt(redondeo(g->second.first, *cdec))));
        if (f != u"Exento" && num(m) && *num(m) != redondeo(g->second.second, *cdec))
            r.falla("CFDI40221", QStringLiteral("traslado %1, Importe=%2, esperado %3")
                                     .arg(etiqueta(), txt(m), txt(redondeo(g->second.second, *cdec))));
    }
    for (const auto &[k, n] : claves)
        if (n > 1)
            r.falla("CFDI40218", etiquetaGrupo(k));
    // When the summary has no transfer lines, CFDI40212 has already told of the taxed groups
    // together, and exempt groups alone need no line. Otherwise each group without a line is
    // named.
    for (const auto &[k, g] : a.traslados)
        if (!claves.count(k) && !tras.isEmpty())
            r.falla("CFDI40215", QStringLiteral("el traslado %1 de los conceptos no está en el resumen").arg(etiquetaGrupo(k)));
    if (tt && num(tt) && *num(tt) != sumaTras)
        r.falla("CFDI40205", QStringLiteral("TotalImpuestosTrasladados=%1, suma %2").arg(txt(tt), txt(sumaTras)));
    // The totals as written, not the sums found, because Total has to agree with the figures that
    // the document shows.
    return {num(tt), num(tr)};
}

std::pair<Decimal, Decimal> revisarLocales(Revision &r, const ElementoDoc &l)
{
    // Amounts that cannot be read count as 0 in the sums, and a written total has to equal its sum
    // exactly. What goes back to the document's Total is the written figure, or the sum when there
    // is none.
    Decimal tras, rets;
    for (const ElementoDoc *t : l.hijosLlamados(u"TrasladosLocales"))
        tras += num(t->atributo(u"Importe")).value_or(Decimal(0));
    for (const ElementoDoc *t : l.hijosLlamados(u"RetencionesLocales"))
        rets += num(t->atributo(u"Importe")).value_or(Decimal(0));
    const auto tt = num(l.atributo(u"TotaldeTraslados")), tr = num(l.atributo(u"TotaldeRetenciones"));
    if (tt && *tt != tras)
        r.falla("IMPLOCAL-TRAS", QStringLiteral("TotaldeTraslados=%1, suma %2").arg(txt(*tt), txt(tras)));
    if (tr && *tr != rets)
        r.falla("IMPLOCAL-RET", QStringLiteral("TotaldeRetenciones=%1, suma %2").arg(txt(*tr), txt(rets)));
    return {tt.value_or(tras), tr.value_or(rets)};
}

void revisarPartes(Revision &r, const ElementoDoc &raiz, const QString &tipo, bool conCce)
{
    // When the issuer or the recipient is missing, its own checks are skipped; the pointers are
    // tested again further down.
    const ElementoDoc *emisor = raiz.hijo(u"Emisor");
    const ElementoDoc *receptor = raiz.hijo(u"Receptor");
    if (emisor) {
        const QString reg = emisor->valor(u"RegimenFiscal");
        // The person type is looked at once the key is known to the catalogue, so a wrong régimen
        // gives one finding and not two.
        if (!RegimenFiscalSat40(reg))
            r.falla("CFDI40140", QStringLiteral("RegimenFiscal=%1").arg(reg));
        else if (!RegimenAplicaARfc(reg, emisor->valor(u"Rfc")))
            r.falla("CFDI40141", QStringLiteral("RFC %1 (persona %2), régimen %3")
                                     .arg(emisor->valor(u"Rfc"), nombrePersona(PersonaDeRfc(emisor->valor(u"Rfc"))), reg));
    }
    if (receptor) {
        const QString rfc = receptor->valor(u"Rfc");
        const Persona per = PersonaDeRfc(rfc);
        // A generic RFC stands for no particular taxpayer, so the postal code repeats the place of
        // issue instead of being the recipient's own.
        if (generico(rfc) && receptor->valor(u"DomicilioFiscalReceptor") != raiz.valor(u"LugarExpedicion"))
            r.falla("CFDI40149", QStringLiteral("DomicilioFiscalReceptor=%1, LugarExpedicion=%2")
                                     .arg(receptor->valor(u"DomicilioFiscalReceptor"), raiz.valor(u"LugarExpedicion")));
        const QString *res = receptor->atributo(u"ResidenciaFiscal");
        const QString *nrit = receptor->atributo(u"NumRegIdTrib");
        // A registration number calls for a residence in whatever document, but a residence calls
        // for a number only with foreign trade and the foreign RFC. With another RFC, each of the
        // two is reported for being there.
        if (res) {
            if (rfc != kXexx)
                r.falla("CFDI40151", QStringLiteral("RFC %1").arg(rfc));
            if (*res == u"MEX")
                r.falla("CFDI40152", QString());
        } else if (nrit || (conCce && rfc == kXexx)) {
            // Foreign trade asks a residence of the foreign generic RFC only:
            // a transfer of own goods (motive 02) names the issuer itself.
            r.falla("CFDI40153", QString());
        }
        if (nrit) {
            if (rfc != kXexx)
                r.falla("CFDI40154", QStringLiteral("RFC %1").arg(rfc));
        } else if (conCce && rfc == kXexx) {
            r.falla("CFDI40155", QString());
        }
        const QString reg = receptor->valor(u"RegimenFiscalReceptor");
        if (!RegimenFiscalSat40(reg))
            r.falla("CFDI40157", QStringLiteral("RegimenFiscalReceptor=%1").arg(reg));
        else if (!RegimenAplicaARfc(reg, rfc))
            r.falla("CFDI40158", QStringLiteral("RFC %1 (persona %2), régimen %3").arg(rfc, nombrePersona(per), reg));
        if (generico(rfc) && reg != u"616")
            r.falla("CFDI40159", QStringLiteral("RFC %1, régimen %2").arg(rfc, reg));
        const QString uso = receptor->valor(u"UsoCFDI");
        // At most one finding comes out of this chain: an unknown key, else a use not meant for
        // the person type, else one not meant for the régimen. An empty list of régimenes sets no
        // limit.
        const UsoCfdiSat *u = UsoCfdiSat40(uso);
        if (!u) {
            r.falla("CFDI40160", QStringLiteral("UsoCFDI=%1").arg(uso));
        } else if ((per == Persona::Fisica && !u->fisica) || (per == Persona::Moral && !u->moral)) {
            r.falla("CFDI40161", QStringLiteral("el uso %1 no es para persona %2 (RFC %3)").arg(uso, nombrePersona(per), rfc));
        } else if (!u->regimenes.isEmpty() && !u->regimenes.contains(reg)) {
            r.falla("CFDI40161", QStringLiteral("el uso %1 no admite el régimen %2").arg(uso, reg));
        }
        if ((tipo == u"P" && uso != u"CP01") || (tipo == u"N" && uso != u"CN01") ||
            (tipo != u"P" && tipo != u"N" && (uso == u"CP01" || uso == u"CN01")))
            r.falla("USOCFDI-TIPO", QStringLiteral("tipo %1, uso %2").arg(tipo, uso));
    }

    // Global information.
    const ElementoDoc *ig = raiz.hijo(u"InformacionGlobal");
    // Both the generic RFC and this exact name are needed. With the RFC and another name the
    // document does not count as one to the general public, and carrying the node is then the
    // finding.
    const bool publico = receptor && receptor->valor(u"Rfc") == kXaxx && receptor->valor(u"Nombre") == u"PUBLICO EN GENERAL";
    if (!ig) {
        if (publico && (tipo == u"I" || tipo == u"E"))
            r.falla("CFDI40130", QStringLiteral("falta la información global"));
        return;
    }
    if (!publico)
        r.falla("CFDI40130", QStringLiteral("receptor %1").arg(receptor ? receptor->valor(u"Rfc") : QString()));
    const QString per = ig->valor(u"Periodicidad"), meses = ig->valor(u"Meses"), anio = ig->valor(u"Año");
    if (!Periodicidad40(per))
        r.falla("CFDI40131", QStringLiteral("Periodicidad=%1").arg(per));
    const QString regE = emisor ? emisor->valor(u"RegimenFiscal") : QString();
    if (per == u"05" && regE != u"621")
        r.falla("CFDI40132", QStringLiteral("régimen del emisor %1").arg(regE));
    if (!Meses40(meses)) {
        r.falla("CFDI40133", QStringLiteral("Meses=%1").arg(meses));
    } else {
        const int m = meses.toInt();
        // Periodicity 05 goes with the keys 13 to 18 and the others with 01 to 12: 05 with 03
        // gives CFDI40135, and 04 with 13 gives CFDI40134.
        if (per == u"05" && (m < 13 || m > 18))
            r.falla("CFDI40135", QStringLiteral("Meses=%1").arg(meses));
        if (per != u"05" && (m < 1 || m > 12))
            r.falla("CFDI40134", QStringLiteral("periodicidad %1, Meses=%2").arg(per, meses));
    }
    const QString fecha = raiz.valor(u"Fecha");
    bool ok = false;
    const int a = anio.toInt(&ok);
    const int anioFecha = fecha.left(4).toInt();
    // The year of the document's date and the one before it both pass, since a period may be
    // invoiced after its year has ended. A year that is not a number is not judged by this rule.
    if (ok && fecha.size() >= 4 && a != anioFecha && a != anioFecha - 1)
        r.falla("CFDI40136", QStringLiteral("Año=%1, fecha %2").arg(anio, fecha.left(10)));
}

// ---------------------------------------------------------------------------
// Pagos 2.0
// ---------------------------------------------------------------------------

bool cercano(const QString *valor, const Decimal &exacto, int minimo)
{
    // Accepts the exact figure either rounded or cut, at the decimals written but at no fewer than
    // minimo. For 33.3366 with a minimum of 2, 33.34 and 33.33 pass, while 33.3 fails because it
    // is still compared at two decimals. An absent or unreadable value passes, as there is nothing
    // to compare.
    const auto v = num(valor);
    if (!v)
        return true;
    const int d = std::max(ndec(valor), minimo);
    return *v == redondeo(exacto, d) || *v == truncado(exacto, d);
}

void revisarCuentas(Revision &r, const ElementoDoc &p, const QString &forma, const QString &donde)
{
    // What a payment may say about its accounts is laid down in the catalogue entry of its payment
    // form. With an unknown form there is nothing to judge it by.
    const FormaPagoSat *f = FormaPagoSat40(forma);
    if (!f)
        return;
    const QString *rfcOrd = p.atributo(u"RfcEmisorCtaOrd");
    const QString *ctaOrd = p.atributo(u"CtaOrdenante");
    const QString *rfcBen = p.atributo(u"RfcEmisorCtaBen");
    const QString *ctaBen = p.atributo(u"CtaBeneficiario");
    const QString *tipoCad = p.atributo(u"TipoCadPago");
    if (rfcOrd && !f->rfcOrdenante)
        r.falla("CRP20221", QStringLiteral("%1, forma de pago %2, RfcEmisorCtaOrd=%3").arg(donde, forma, *rfcOrd));
    // The foreign generic RFC does not tell which bank it is, so the name has to be given beside
    // it.
    if (rfcOrd && *rfcOrd == kXexx && !p.tiene(u"NomBancoOrdExt"))
        r.falla("CRP20223", donde);
    if (ctaOrd) {
        // The pattern is tried only when the payment form admits the account, so an account gets
        // one finding at most. The beneficiary's account below follows the same order.
        if (!f->cuentaOrdenante)
            r.falla("CRP20224", QStringLiteral("%1, forma de pago %2, CtaOrdenante=%3").arg(donde, forma, *ctaOrd));
        else if (!patronCompleto(f->patronOrdenante, *ctaOrd))
            r.falla("CRP20225", QStringLiteral("%1, forma de pago %2, CtaOrdenante=%3 (%4)")
                                    .arg(donde, forma, *ctaOrd, f->patronOrdenante));
    }
    if (rfcBen && !f->rfcBeneficiario)
        r.falla("CRP20227", QStringLiteral("%1, forma de pago %2, RfcEmisorCtaBen=%3").arg(donde, forma, *rfcBen));
    if (ctaBen) {
        if (!f->cuentaBeneficiario)
            r.falla("CRP20228", QStringLiteral("%1, forma de pago %2, CtaBeneficiario=%3").arg(donde, forma, *ctaBen));
        else if (!patronCompleto(f->patronBeneficiario, *ctaBen))
            r.falla("CRP20226", QStringLiteral("%1, forma de pago %2, CtaBeneficiario=%3 (%4)")
                                    .arg(donde, forma, *ctaBen, f->patronBeneficiario));
    }
    if (tipoCad && !f->tipoCadena)
        r.falla("CRP20229", QStringLiteral("%1, forma de pago %2").arg(donde, forma));
    // Each row has the code for a field that is missing although TipoCadPago is there, the code
    // for one that is there without it, and the field. Certificate, chain and seal are thus asked
    // for with the chain type and refused without it.
    const std::tuple<const char *, const char *, QStringView> cadena[] = {
        {"CRP20230", "CRP20231", u"CertPago"}, {"CRP20232", "CRP20233", u"CadPago"}, {"CRP20234", "CRP20235", u"SelloPago"}};
    for (const auto &[requerido, sobra, att] : cadena) {
        if (tipoCad && !p.tiene(att))
            r.falla(requerido, donde);
        if (!tipoCad && p.tiene(att))
            r.falla(sobra, donde);
    }
}

// The payment receipt's own header and its one concept.
void revisarComprobantePago20(Revision &r, const ElementoDoc &raiz)
{
    const QString tipo = raiz.valor(u"TipoDeComprobante");
    if (tipo != u"P")
        r.falla("CRP20101", QStringLiteral("tipo %1").arg(tipo));
    if (raiz.valor(u"Exportacion") != u"01")
        r.falla("CRP20102", QStringLiteral("Exportacion=%1").arg(raiz.valor(u"Exportacion")));
    // num() returns an optional, and an empty one differs from 0, so an absent or unreadable
    // SubTotal is reported too. Total and the concept's numbers below work the same way.
    if (num(raiz.atributo(u"SubTotal")) != Decimal(0))
        r.falla("CRP20103", QStringLiteral("SubTotal=%1").arg(raiz.valor(u"SubTotal")));
    if (raiz.valor(u"Moneda") != u"XXX")
        r.falla("CRP20104", QStringLiteral("Moneda=%1").arg(raiz.valor(u"Moneda")));
    const std::pair<const char *, QStringView> ausentes[] = {{"CRP20105", u"FormaPago"},
                                                             {"CRP20106", u"MetodoPago"},
                                                             {"CRP20107", u"CondicionesDePago"},
                                                             {"CRP20108", u"Descuento"},
                                                             {"CRP20109", u"TipoCambio"}};
    for (const auto &[codigo, att] : ausentes)
        if (raiz.tiene(att))
            r.falla(codigo, QStringLiteral("%1=%2").arg(att, raiz.valor(att)));
    if (num(raiz.atributo(u"Total")) != Decimal(0))
        r.falla("CRP20110", QStringLiteral("Total=%1").arg(raiz.valor(u"Total")));
    const auto conceptos = raiz.ruta({u"Conceptos", u"Concepto"});
    if (conceptos.size() != 1)
        r.falla("CRP20111", QStringLiteral("%1 conceptos").arg(conceptos.size()));
    // With several concepts the first is still checked, in addition to the finding about how many
    // there are.
    if (!conceptos.isEmpty()) {
        const ElementoDoc *k = conceptos.first();
        const std::tuple<const char *, QStringView, QStringView> fijos[] = {{"CRP20113", u"ClaveProdServ", u"84111506"},
                                                                            {"CRP20116", u"ClaveUnidad", u"ACT"},
                                                                            {"CRP20118", u"Descripcion", u"Pago"},
                                                                            {"CRP20122", u"ObjetoImp", u"01"}};
        for (const auto &[codigo, att, valor] : fijos)
            if (k->valor(att) != valor)
                r.falla(codigo, QStringLiteral("%1=%2").arg(att, k->valor(att)));
        const std::tuple<const char *, QStringView, int> enteros[] = {
            {"CRP20115", u"Cantidad", 1}, {"CRP20119", u"ValorUnitario", 0}, {"CRP20120", u"Importe", 0}};
        // Both the value and the way it is written count: a Cantidad of 1 passes, while 1.00 is
        // reported for its decimals.
        for (const auto &[codigo, att, valor] : enteros)
            if (num(k->atributo(att)) != Decimal(valor) || ndec(k->atributo(att)) != 0)
                r.falla(codigo, QStringLiteral("%1=%2").arg(att, k->valor(att)));
    }
    if (raiz.hijo(u"Impuestos"))
        r.falla("CRP20123", QString());
}

// The receipt's sums in pesos, by total, and the totals some payment
// carries a line for.
struct SumasPagos {
    // The keys are ret plus the tax (ret002), base or imp plus the kind of VAT (baseIVA16,
    // impIVA0), and MontoTotalPagos. revisarTotalesPagos20 looks them up under the same names, so
    // a new key has to be added in both places.
    std::map<QString, Decimal> tot;
    // Kept apart from the sums because a line can add up to 0, as VAT at 0 % does, and still
    // require its total.
    std::set<QString> presentes;
};

// A payment's own values the checks of its parts share.
struct PagoRevisado {
    QString donde;
    QString monp;
    // The decimals of the payment's currency, without a value when they are unknown. The checks of
    // the parts then use a default, and the one on Monto's decimals is skipped.
    std::optional<int> pdec;
    // Pesos for one unit of the payment's currency. Without a value the payment adds nothing to
    // the receipt's totals.
    std::optional<Decimal> tcp;
    // Points into the tree; kept beside the number because messages and the decimals check need
    // the text as written.
    const QString *monto_s = nullptr;
    std::optional<Decimal> monto;
};

// What a payment's related documents add up to, in the payment's currency.
struct GruposPago {
    // The least that the related documents can add up to, allowing for the rounding of what they
    // state. It is held against the payment's Monto.
    Decimal sumaMinima;
    // Base and amount by tax, factor and rate, each document's figures divided by its equivalence
    // and left unrounded.
    std::map<std::tuple<QString, QString, QString>, std::pair<Decimal, Decimal>> grupoT;
    std::map<QString, Decimal> grupoR;
};

PagoRevisado revisarEncabezadoPago(Revision &r, const ElementoDoc &p, int n, SumasPagos &sumas)
{
    PagoRevisado v;
    v.donde = QStringLiteral("pago %1").arg(n);
    const QString &donde = v.donde;
    v.monp = p.valor(u"MonedaP");
    const QString &monp = v.monp;
    v.pdec = r.decimales(monp);
    const QString *tcp_s = p.atributo(u"TipoCambioP");
    // In pesos an absent rate means 1. In another currency it leaves no value and CRP20214 is
    // raised below; an unreadable rate leaves none either.
    v.tcp = tcp_s ? num(tcp_s) : (monp == u"MXN" ? std::optional<Decimal>(Decimal(1)) : std::nullopt);
    const QString forma = p.valor(u"FormaDePagoP");
    if (forma == u"99")
        r.falla("CRP20212", donde);
    if (monp == u"XXX")
        r.falla("CRP20213", donde);
    if (monp != u"MXN" && !tcp_s)
        r.falla("CRP20214", QStringLiteral("%1, moneda %2").arg(donde, monp));
    // Compares the value, so 1.000000 passes, and an unreadable rate differs from 1 and is
    // reported.
    if (monp == u"MXN" && tcp_s && num(tcp_s) != Decimal(1))
        r.falla("CRP20215", QStringLiteral("%1, TipoCambioP=%2").arg(donde, *tcp_s));
    v.monto_s = p.atributo(u"Monto");
    v.monto = num(v.monto_s);
    if (v.monto && *v.monto <= Decimal(0))
        r.falla("CRP20218", QStringLiteral("%1, Monto=%2").arg(donde, txt(v.monto_s)));
    if (v.pdec && v.monto_s && ndec(v.monto_s) > *v.pdec)
        r.falla("CRP20219", QStringLiteral("%1, Monto=%2, %3 admite %4").arg(donde, txt(v.monto_s), monp).arg(*v.pdec));
    // Adds the full product. Rounding waits for revisarTotalesPagos20, when all payments are in.
    if (v.monto && v.tcp)
        sumas.tot[QStringLiteral("MontoTotalPagos")] += *v.monto * *v.tcp;
    revisarCuentas(r, p, forma, donde);
    return v;
}

// A related document's currency, balances and taxes; what it adds to its
// payment goes to the groups.
void revisarDoctoRelacionado(Revision &r, const ElementoDoc &d, const QString &dw, const QString &monp, bool mezcla,
                             GruposPago &g)
{
    const QString mdr = d.valor(u"MonedaDR");
    const auto ddec = r.decimales(mdr);
    // Units of the document's currency for one unit of the payment's, which is why the amounts
    // below are divided by it.
    const QString *eq_s = d.atributo(u"EquivalenciaDR");
    if (mdr == u"XXX")
        r.falla("CRP20236", dw);
    if (mdr != monp && !eq_s)
        r.falla("CRP20237", QStringLiteral("%1, moneda %2").arg(dw, mdr));
    if (mdr == monp && eq_s && num(eq_s) != Decimal(1))
        r.falla("CRP20238", QStringLiteral("%1, EquivalenciaDR=%2").arg(dw, *eq_s));
    // Applies when the payment has documents both in its own currency and in another. There the 1
    // is written with ten decimals: 1 and 1.000000 are reported, and 1.0000000000 passes.
    if (mezcla && mdr == monp && eq_s && num(eq_s) == Decimal(1) && ndec(eq_s) < 10)
        r.falla("CRP20277", QStringLiteral("%1, EquivalenciaDR=%2").arg(dw, *eq_s));
    const QString *sa_s = d.atributo(u"ImpSaldoAnt");
    const QString *ip_s = d.atributo(u"ImpPagado");
    const QString *si_s = d.atributo(u"ImpSaldoInsoluto");
    const auto sa = num(sa_s), ip = num(ip_s), si = num(si_s);
    if (sa && *sa <= Decimal(0))
        r.falla("CRP20239", QStringLiteral("%1, ImpSaldoAnt=%2").arg(dw, txt(sa_s)));
    if (ip && *ip <= Decimal(0))
        r.falla("CRP20241", QStringLiteral("%1, ImpPagado=%2").arg(dw, txt(ip_s)));
    // Decimals are judged by the document's currency, which may differ from the payment's.
    const std::tuple<const char *, QStringView, const QString *> dec[] = {
        {"CRP20240", u"ImpSaldoAnt", sa_s}, {"CRP20242", u"ImpPagado", ip_s}, {"CRP20243", u"ImpSaldoInsoluto", si_s}};
    for (const auto &[codigo, att, s] : dec)
        if (ddec && s && ndec(s) > *ddec)
            r.falla(codigo, QStringLiteral("%1, %2=%3, %4 admite %5").arg(dw, att, *s, mdr).arg(*ddec));
    // The balance has to be exact, without tolerance, and is judged when the three amounts can be
    // read. 500.00 less 200.00 asks for 300.00; paying 600.00 out of 500.00 leaves -100.00, which
    // is reported even when written so.
    if (sa && ip && si && (*si != *sa - *ip || *si < Decimal(0)))
        r.falla("CRP20244", QStringLiteral("%1, %2 - %3 = %4, ImpSaldoInsoluto=%5")
                                .arg(dw, txt(sa_s), txt(ip_s), txt(*sa - *ip), txt(si_s)));
    // In the payment's own currency an absent equivalence means 1. A zero one counts as unusable
    // because the sums divide by it, and such a document adds nothing to the payment's groups.
    const std::optional<Decimal> eq = eq_s ? num(eq_s) : (mdr == monp ? std::optional<Decimal>(Decimal(1)) : std::nullopt);
    const bool eqValida = eq && !eq->isZero();
    if (ip && eqValida) {
        // In another currency the lowest amount that fits is taken: half a unit less than
        // ImpPagado, over about the highest equivalence that would be written the same. 100.00 at
        // 20.0000 becomes 99.995 over almost 20.00005, about 4.99974, so rounding alone does not
        // raise CRP20217.
        if (mdr == monp)
            g.sumaMinima += *ip;
        else
            g.sumaMinima += (*ip - media(ndec(ip_s))).divide(*eq + media(ndec(eq_s)) - Decimal::fromParts(1, 10), 20);
    }
    const QString obj = d.valor(u"ObjetoImpDR");
    if (!ObjetoImp40(obj))
        r.falla("CRP20245", QStringLiteral("%1, ObjetoImpDR=%2").arg(dw, obj));
    const ElementoDoc *idr = d.hijo(u"ImpuestosDR");
    if (obj == u"02" && !idr)
        r.falla("CRP20246", dw);
    // Whatever key other than 02 rules out the taxes here, while revisarConceptos names the keys
    // that do.
    if (obj != u"02" && idr)
        r.falla("CRP20247", QStringLiteral("%1, ObjetoImpDR=%2").arg(dw, obj));
    if (!idr)
        return;
    const auto tr = idr->ruta({u"TrasladosDR", u"TrasladoDR"});
    const auto rt = idr->ruta({u"RetencionesDR", u"RetencionDR"});
    if (tr.isEmpty() && rt.isEmpty())
        r.falla("CRP20248", dw);
    const CodigosImpuesto ct{"CRP20255", "CRP20258", "CRP20259", "CRP20260", "CRP20261", QStringLiteral("DR")};
    const CodigosImpuesto cr{"CRP20249", "CRP20252", nullptr, "CRP20253", "CRP20254", QStringLiteral("DR")};
    for (const ElementoDoc *t : tr) {
        // The line is checked even when the equivalence cannot be used; what it would add to the
        // group is then left out.
        const LineaImpuesto l = revisarLineaImpuesto(r, *t, true, ct, [&dw] { return dw; });
        if (eqValida) {
            auto &gt = g.grupoT[{l.impuesto, l.factor, l.tasa}];
            // Takes the document's figures to the payment's currency: a base of 320.00 at an
            // equivalence of 20 adds 16. The result stays unrounded, because cercano() rounds when
            // it compares.
            gt.first += l.base.divide(*eq, 20);
            gt.second += l.importe.divide(*eq, 20);
        }
    }
    for (const ElementoDoc *t : rt) {
        const LineaImpuesto l = revisarLineaImpuesto(r, *t, false, cr, [&dw] { return dw; });
        if (eqValida)
            g.grupoR[l.impuesto] += l.importe.divide(*eq, 20);
    }
}

GruposPago revisarDoctosRelacionados(Revision &r, const ElementoDoc &p, const PagoRevisado &v)
{
    const auto doctos = p.hijosLlamados(u"DoctoRelacionado");
    // Found out before the first document is checked, since the rule on writing 1.0000000000 in
    // one document depends on the currencies of the others.
    bool enMonedaP = false, enOtra = false;
    for (const ElementoDoc *d : doctos)
        (d->valor(u"MonedaDR") == v.monp ? enMonedaP : enOtra) = true;
    const bool mezcla = enMonedaP && enOtra;
    GruposPago g;
    int j = 0;
    for (const ElementoDoc *d : doctos) {
        const QString dw = QStringLiteral("%1, documento %2").arg(v.donde).arg(++j);
        revisarDoctoRelacionado(r, *d, dw, v.monp, mezcla, g);
    }
    // The sum is the lowest one possible, so a difference that the rounding of equivalences
    // explains is not reported. The rounding in the message is for display and plays no part in
    // the test.
    if (v.monto && g.sumaMinima > *v.monto)
        r.falla("CRP20217", QStringLiteral("%1, Monto=%2, lo pagado en %3 es al menos %4")
                                .arg(v.donde, txt(v.monto_s), v.monp, txt(redondeo(g.sumaMinima, v.pdec.value_or(2)))));
    return g;
}

// The payment's withholdings against its documents'.
void revisarRetencionesP(Revision &r, const QList<const ElementoDoc *> &rps, const PagoRevisado &v,
                         const std::map<QString, Decimal> &grupoR, SumasPagos &sumas)
{
    const QString &donde = v.donde;
    // With unknown decimals, the amounts are compared at the ones they were written with.
    const int minimo = v.pdec.value_or(0);
    std::map<QString, int> cuenta;
    for (const ElementoDoc *x : rps) {
        const QString i = x->valor(u"ImpuestoP");
        const QString *m = x->atributo(u"ImporteP");
        ++cuenta[i];
        // A tax that no document withholds asks for 0, so a line with an amount of its own is
        // reported.
        const Decimal exacto = grupoR.count(i) ? grupoR.at(i) : Decimal(0);
        if (!cercano(m, exacto, minimo))
            r.falla("CRP20265", QStringLiteral("%1, retención %2, ImporteP=%3, esperado %4")
                                    .arg(donde, i, txt(m), txt(redondeo(exacto, std::max(minimo, ndec(m))))));
        // The totals in pesos add up what the payment states, not the exact figure from its
        // documents: the receipt's totals are checked against its payments, and each payment
        // against its documents.
        if (v.tcp && num(m)) {
            sumas.tot[QStringLiteral("ret") + i] += *num(m) * *v.tcp;
            sumas.presentes.insert(QStringLiteral("ret") + i);
        }
    }
    for (const auto &[i, c] : cuenta)
        if (c > 1)
            r.falla("CRP20263", QStringLiteral("%1, impuesto %2").arg(donde, i));
    // Taxes that the documents withhold and the payment does not list. When the payment has no
    // node of taxes the list of lines is empty, and the taxes in the group all come out here.
    for (const auto &[i, s] : grupoR)
        if (!cuenta.count(i))
            r.falla("CRP20265", QStringLiteral("%1, falta la retención de %2 (%3)").arg(donde, i, txt(s)));
}

// A VAT transfer's base and amount in pesos, for the receipt's totals.
void sumarTrasladoIva(const ElementoDoc &t, const QString &f, const QString &tasa, const Decimal &tcp, SumasPagos &sumas)
{
    QString k;
    if (f == u"Tasa") {
        // Rates are compared as claveTasa() writes them, so 0.16 arrives as 0.160000. Another
        // rate, or the factor Cuota, leaves the key empty and adds to no total.
        k = tasa == u"0.160000" ? QStringLiteral("IVA16") : tasa == u"0.080000" ? QStringLiteral("IVA8")
            : tasa == u"0.000000"                          ? QStringLiteral("IVA0")
                                                           : QString();
    } else if (f == u"Exento") {
        k = QStringLiteral("IVAExento");
    }
    if (k.isEmpty())
        return;
    if (const auto b = num(t.atributo(u"BaseP")))
        sumas.tot[QStringLiteral("base") + k] += *b * tcp;
    if (f != u"Exento")
        if (const auto m = num(t.atributo(u"ImporteP")))
            sumas.tot[QStringLiteral("imp") + k] += *m * tcp;
    // Marked even when a number could not be read: the line is there, so its total is due. An
    // exempt line calls for a total of its base and none of an amount.
    sumas.presentes.insert(QStringLiteral("base") + k);
    if (f != u"Exento")
        sumas.presentes.insert(QStringLiteral("imp") + k);
}

// The payment's transfers against its documents'.
void revisarTrasladosP(Revision &r, const QList<const ElementoDoc *> &tps, const PagoRevisado &v,
                       const std::map<std::tuple<QString, QString, QString>, std::pair<Decimal, Decimal>> &grupoT,
                       SumasPagos &sumas)
{
    const QString &donde = v.donde;
    const int minimo = v.pdec.value_or(0);
    std::map<std::tuple<QString, QString, QString>, int> claves;
    for (const ElementoDoc *t : tps) {
        const QString i = t->valor(u"ImpuestoP"), f = t->valor(u"TipoFactorP");
        const QString *ts = t->atributo(u"TasaOCuotaP");
        const auto clave = std::make_tuple(i, f, f != u"Exento" ? claveTasa(ts) : QString());
        ++claves[clave];
        const QString etiqueta = etiquetaGrupo(clave);
        if (f == u"Exento" && (ts || t->tiene(u"ImporteP")))
            r.falla("CRP20266", QStringLiteral("%1, traslado %2").arg(donde, etiqueta));
        if ((f == u"Tasa" || f == u"Cuota") && num(ts) && !TasaOCuotaEnCatalogo(i, f, *num(ts), true))
            r.falla("CRP20272", QStringLiteral("%1, traslado %2").arg(donde, etiqueta));
        // A group that no document has is compared with zeros, so a transfer without support is
        // reported through its base and, unless exempt, through its amount.
        const auto gi = grupoT.find(clave);
        const std::pair<Decimal, Decimal> g = gi == grupoT.end() ? std::pair<Decimal, Decimal>() : gi->second;
        if (!cercano(t->atributo(u"BaseP"), g.first, minimo))
            r.falla("CRP20268", QStringLiteral("%1, traslado %2, BaseP=%3, esperado %4")
                                    .arg(donde, etiqueta, t->valor(u"BaseP"), txt(g.first)));
        if (f != u"Exento" && !cercano(t->atributo(u"ImporteP"), g.second, minimo))
            r.falla("CRP20274", QStringLiteral("%1, traslado %2, ImporteP=%3, esperado %4")
                                    .arg(donde, etiqueta, t->valor(u"ImporteP"), txt(g.second)));
        // 002 is VAT, the one transferred tax for which the table of totals has entries. Without
        // an exchange rate the figures cannot be taken to pesos and are left out.
        if (i == u"002" && v.tcp)
            sumarTrasladoIva(*t, f, std::get<2>(clave), *v.tcp, sumas);
    }
    for (const auto &[k, c] : claves)
        if (c > 1)
            r.falla("CRP20271", QStringLiteral("%1, traslado %2").arg(donde, etiquetaGrupo(k)));
    for (const auto &[k, g] : grupoT)
        if (!claves.count(k))
            r.falla("CRP20268", QStringLiteral("%1, falta el traslado %2 (base %3)").arg(donde, etiquetaGrupo(k), txt(g.first)));
}

// The receipt's totals against the sums of its payments.
void revisarTotalesPagos20(Revision &r, const ElementoDoc &pagos, const SumasPagos &sumas)
{
    const ElementoDoc *totales = pagos.hijo(u"Totales");
    if (!totales)
        return;
    // Each row has the code for a wrong total, its attribute, the key of its sum in SumasPagos and
    // the code for a missing total. MontoTotalPagos has no code for the last case, so its absence
    // raises nothing here.
    const std::tuple<const char *, QStringView, const char *, const char *> spec[] = {
        {"CRP20201", u"TotalRetencionesIVA", "ret002", "CRP20264"},
        {"CRP20202", u"TotalRetencionesISR", "ret001", "CRP20264"},
        {"CRP20203", u"TotalRetencionesIEPS", "ret003", "CRP20264"},
        {"CRP20204", u"TotalTrasladosBaseIVA16", "baseIVA16", "CRP20267"},
        {"CRP20205", u"TotalTrasladosImpuestoIVA16", "impIVA16", "CRP20273"},
        {"CRP20206", u"TotalTrasladosBaseIVA8", "baseIVA8", "CRP20267"},
        {"CRP20207", u"TotalTrasladosImpuestoIVA8", "impIVA8", "CRP20273"},
        {"CRP20208", u"TotalTrasladosBaseIVA0", "baseIVA0", "CRP20267"},
        {"CRP20209", u"TotalTrasladosImpuestoIVA0", "impIVA0", "CRP20273"},
        {"CRP20210", u"TotalTrasladosBaseIVAExento", "baseIVAExento", "CRP20267"},
        {"CRP20211", u"MontoTotalPagos", "MontoTotalPagos", nullptr},
    };
    for (const auto &[codigo, att, clave, codigoFalta] : spec) {
        const QString k = QString::fromLatin1(clave);
        const QString *v = totales->atributo(att);
        const Decimal exacto = sumas.tot.count(k) ? sumas.tot.at(k) : Decimal(0);
        // A missing total is reported when some payment has a line for it, even if the sum is 0.
        // Without such a line its absence is right.
        if (!v) {
            if (codigoFalta && sumas.presentes.count(k))
                r.falla(codigoFalta, QStringLiteral("%1, esperado %2").arg(att).arg(txt(redondeo(exacto, 2))));
            continue;
        }
        // Both ways of shortening to 2 decimals pass: for a sum of 1234.567, 1234.57 and 1234.56.
        // A total that cannot be read is not compared.
        if (num(v) && *num(v) != redondeo(exacto, 2) && *num(v) != truncado(exacto, 2))
            r.falla(codigo, QStringLiteral("%1=%2, esperado %3").arg(att, *v, txt(redondeo(exacto, 2))));
    }
}

void revisarPagos20(Revision &r, const ElementoDoc &raiz, const ElementoDoc &pagos)
{
    revisarComprobantePago20(r, raiz);
    // One set of sums for the whole receipt, filled by the payments and read at the end. The
    // groups of related documents, in contrast, start anew with each payment.
    SumasPagos sumas;
    int n = 0;
    for (const ElementoDoc *p : pagos.hijosLlamados(u"Pago")) {
        // The header goes first because it gives the currency, decimals and exchange rate that the
        // other checks use. The documents go before the payment's tax lines, which are compared
        // with the documents' groups.
        const PagoRevisado v = revisarEncabezadoPago(r, *p, ++n, sumas);
        const GruposPago g = revisarDoctosRelacionados(r, *p, v);
        const ElementoDoc *ipn = p->hijo(u"ImpuestosP");
        // A payment without taxes gives empty lists and the two checks still run, since they also
        // report what the documents carry and the payment lacks.
        const auto rps = ipn ? ipn->ruta({u"RetencionesP", u"RetencionP"}) : QList<const ElementoDoc *>();
        const auto tps = ipn ? ipn->ruta({u"TrasladosP", u"TrasladoP"}) : QList<const ElementoDoc *>();
        revisarRetencionesP(r, rps, v, g.grupoR, sumas);
        revisarTrasladosP(r, tps, v, g.grupoT, sumas);
    }
    revisarTotalesPagos20(r, pagos, sumas);
}

// ---------------------------------------------------------------------------
// Comercio Exterior
// ---------------------------------------------------------------------------

void revisarComercioExterior(Revision &r, const ElementoDoc &raiz, const ElementoDoc &x)
{
    const QString tipo = raiz.valor(u"TipoDeComprobante");
    if (raiz.valor(u"Exportacion") != u"02")
        r.falla("CCE-EXPORTACION", QStringLiteral("Exportacion=%1").arg(raiz.valor(u"Exportacion")));
    if (tipo != u"I" && tipo != u"E" && tipo != u"T")
        r.falla("CCE-TIPO", QStringLiteral("tipo %1").arg(tipo));
    const QString *motivo = x.atributo(u"MotivoTraslado");
    const ElementoDoc *receptor = raiz.hijo(u"Receptor");
    const QString rfcR = receptor ? receptor->valor(u"Rfc") : QString();
    // A transfer with motive 02 may name another recipient. Other documents with this complement
    // need the foreign generic RFC, and a missing recipient fails as well.
    if (!(tipo == u"T" && motivo && *motivo == u"02") && rfcR != kXexx)
        r.falla("CCE-RECEPTOR", QStringLiteral("RFC %1").arg(rfcR));
    const ElementoDoc *emisor = raiz.hijo(u"Emisor");
    const ElementoDoc *eCce = x.hijo(u"Emisor");
    const QString rfcE = emisor ? emisor->valor(u"Rfc") : QString();
    const bool curp = eCce && eCce->tiene(u"Curp");
    // A CURP identifies a natural person, so the issuer's RFC decides in both directions: a
    // company must not carry one, and a person must.
    if ((PersonaDeRfc(rfcE) == Persona::Moral && curp) || (PersonaDeRfc(rfcE) == Persona::Fisica && !curp))
        r.falla("CCE-CURP", QStringLiteral("RFC %1").arg(rfcE));
    if (tipo == u"T" && !motivo)
        r.falla("CCE-MOTIVO", QStringLiteral("el traslado no lleva motivo"));
    if (tipo != u"T" && motivo)
        r.falla("CCE-MOTIVO", QStringLiteral("tipo %1 con motivo %2").arg(tipo, *motivo));
    // The owner and motive 05 require each other; the two tests below cover one direction each.
    const bool propietario = !x.hijosLlamados(u"Propietario").isEmpty();
    if (motivo && *motivo == u"05" && !propietario)
        r.falla("CCE-MOTIVO", QStringLiteral("el motivo 05 requiere el propietario"));
    if ((!motivo || *motivo != u"05") && propietario)
        r.falla("CCE-MOTIVO", QStringLiteral("propietario sin el motivo 05"));
    if (x.valor(u"CertificadoOrigen") == u"0" && x.tiene(u"NumCertificadoOrigen"))
        r.falla("CCE-CERTORIGEN", x.valor(u"NumCertificadoOrigen"));

    const auto merc = x.ruta({u"Mercancias", u"Mercancia"});
    Decimal suma;
    for (const ElementoDoc *m : merc)
        suma += num(m->atributo(u"ValorDolares")).value_or(Decimal(0));
    const QString *tusd = x.atributo(u"TotalUSD");
    // Asks for the rounded sum and for exactly two decimals: with a sum of 150, 150.00 passes and
    // 150 or 150.0 is reported. An unreadable total differs from the sum and is reported too.
    if (tusd && (num(tusd) != redondeo(suma, 2) || ndec(tusd) != 2))
        r.falla("CCE-TOTALUSD", QStringLiteral("TotalUSD=%1, suma %2").arg(*tusd, txt(suma)));

    const auto conceptos = raiz.ruta({u"Conceptos", u"Concepto"});
    // Several concepts may share an identification number, so each key holds a list. The units and
    // amounts needed later are taken from all of its concepts.
    QHash<QString, QList<const ElementoDoc *>> porId;
    int i = 0;
    for (const ElementoDoc *k : conceptos) {
        ++i;
        if (const QString *ni = k->atributo(u"NoIdentificacion"))
            porId[*ni].append(k);
        else
            r.falla("CCE-NOIDENT", QStringLiteral("el concepto %1 no lleva número de identificación").arg(i));
    }
    QSet<QString> idsMerc;
    for (const ElementoDoc *m : merc) {
        idsMerc.insert(m->valor(u"NoIdentificacion"));
        if (!porId.contains(m->valor(u"NoIdentificacion")))
            r.falla("CCE-NOIDENT", QStringLiteral("la mercancía %1 no tiene concepto").arg(m->valor(u"NoIdentificacion")));
    }
    // The other direction: concepts that no good refers to. These findings come out in the order
    // of the hash, which is not that of the document.
    for (auto it = porId.cbegin(); it != porId.cend(); ++it)
        if (!idsMerc.contains(it.key()))
            r.falla("CCE-NOIDENT", QStringLiteral("el concepto %1 no tiene mercancía").arg(it.key()));
    // The same number may appear again with another fraction; what is reported is the repeated
    // pair.
    std::map<std::pair<QString, QString>, int> dup;
    for (const ElementoDoc *m : merc)
        ++dup[{m->valor(u"NoIdentificacion"), m->valor(u"FraccionArancelaria")}];
    for (const auto &[k, n] : dup)
        if (n > 1)
            r.falla("CCE-DUPLICADO", QStringLiteral("%1 / %2").arg(k.first, k.second));

    const QStringView aduana[] = {u"CantidadAduana", u"UnidadAduana", u"ValorUnitarioAduana"};
    // Counts how many of the three customs fields a good carries: 0 and 3 are consistent, 1 and 2
    // are not.
    auto cuantos = [&](const ElementoDoc *m) {
        int c = 0;
        for (QStringView a : aduana)
            c += m->tiene(a) ? 1 : 0;
        return c;
    };
    int completas = 0, vacias = 0;
    for (const ElementoDoc *m : merc) {
        const int c = cuantos(m);
        completas += c == 3;
        vacias += c == 0;
        if (c != 0 && c != 3)
            r.falla("CCE-ADUANA", QStringLiteral("mercancía %1").arg(m->valor(u"NoIdentificacion")));
    }
    // Goods with some of the fields were reported one by one above. This is about complete goods
    // beside others that have none.
    if (completas > 0 && vacias > 0)
        r.falla("CCE-ADUANA", QStringLiteral("%1 mercancías con datos de aduana y %2 sin ellos").arg(completas).arg(vacias));

    const bool version20 = x.prefijo() == u"cce20";
    const QString *tc_s = raiz.atributo(u"TipoCambio");
    // Has to live until the comparison at the end, since tc_s may point to it. A document without
    // an exchange rate is taken at 1.
    const QString uno = QStringLiteral("1");
    if (!tc_s)
        tc_s = &uno;
    const QString *tcusd_s = x.atributo(u"TipoCambioUSD");
    // Sets the rounding allowed for the concepts' amounts at the end; 2 when the decimals of the
    // currency are unknown.
    const int cdec = r.decimales(raiz.valor(u"Moneda")).value_or(2);
    std::map<QString, Decimal> sinAduana;
    for (const ElementoDoc *m : merc) {
        const QString ni = m->valor(u"NoIdentificacion");
        const QString *ua = m->atributo(u"UnidadAduana");
        const QString *fr = m->atributo(u"FraccionArancelaria");
        // Without a customs unit, the Unidad of the concepts with the same number decides, and one
        // of them with 99 is enough.
        bool unidad99 = ua && *ua == u"99";
        if (!ua)
            for (const ElementoDoc *k : porId.value(ni))
                unidad99 = unidad99 || k->valor(u"Unidad") == u"99";
        if (!unidad99 && !fr && ua)
            r.falla("CCE-FRACCION", QStringLiteral("la mercancía %1 no lleva fracción arancelaria").arg(ni));
        if (unidad99 && fr)
            r.falla("CCE-FRACCION", QStringLiteral("la mercancía %1 con unidad 99 lleva la fracción %2").arg(ni, *fr));
        // The catalogue is asked for complements with the cce20 prefix. An empty unit in the
        // answer means that the fraction is accepted but its unit is not known, so there is no
        // comparison with the one written.
        if (fr && version20 && r.cat) {
            const auto umt = r.cat->unidadFraccion(*fr);
            if (!umt)
                r.falla("CCE-FRACCION", QStringLiteral("la fracción %1 de la mercancía %2 no está en el catálogo").arg(*fr, ni));
            else if (ua && !umt->isEmpty() && *umt != *ua)
                r.falla("CCE-FRACCION", QStringLiteral("la mercancía %1 lleva la unidad de aduana %2 y su fracción %3 la %4")
                                            .arg(ni, *ua, *fr, *umt));
        }
        const QString *vua = m->atributo(u"ValorUnitarioAduana");
        if (ua && *ua != u"99" && num(vua) && *num(vua) <= Decimal(0))
            r.falla("CCE-VUADUANA", QStringLiteral("mercancía %1, ValorUnitarioAduana=%2").arg(ni, *vua));
        const QString *vd_s = m->atributo(u"ValorDolares");
        const auto vd = num(vd_s);
        if (!vd)
            continue;
        // With the three customs fields the value has to fit quantity by unit value, or be exactly
        // 1. Without them, unit 99 admits 0 or 1, and the other goods wait in sinAduana to be
        // compared with their concepts, except those of 0 or 1.
        if (cuantos(m) == 3 && num(m->atributo(u"CantidadAduana")) && num(vua)) {
            // A quantity of 10.000 at 2.50 ranges from 9.9995 x 2.495 = 24.94875 to almost 10.0005
            // x 2.505 = 25.05125, so values from 24.94 to 25.06 pass.
            const auto [lo, hi] = limitesProducto(m->atributo(u"CantidadAduana"), vua, 2);
            if (!((*vd >= lo && *vd <= hi) || *vd == Decimal(1)))
                r.falla("CCE-VALORDOLARES", QStringLiteral("mercancía %1, ValorDolares=%2 para %3 por %4 (entre %5 y %6)")
                                                .arg(ni, *vd_s, m->valor(u"CantidadAduana"), *vua, txt(lo), txt(hi)));
        } else if (cuantos(m) != 3) {
            if (unidad99 && *vd != Decimal(0) && *vd != Decimal(1))
                r.falla("CCE-VALORDOLARES", QStringLiteral("mercancía %1 con unidad 99, ValorDolares=%2").arg(ni, *vd_s));
            else if (*vd != Decimal(0) && *vd != Decimal(1))
                sinAduana[ni] += *vd;
        }
    }
    const auto tc = num(tc_s), tcusd = num(tcusd_s);
    // Goods without customs data are added up by identification number and compared with the
    // amounts of those concepts taken to dollars. Both rates must be readable, and the dollar's
    // must not be zero because it divides.
    if (tc && tcusd && !tcusd->isZero()) {
        for (const auto &[ni, vd] : sinAduana) {
            Decimal imp;
            for (const ElementoDoc *k : porId.value(ni))
                imp += num(k->atributo(u"Importe")).value_or(Decimal(0));
            const Decimal hTc = media(ndec(tc_s)), hUsd = media(ndec(tcusd_s)), hImp = media(cdec);
            // The lowest amount and rate over the highest dollar rate, and then the reverse. An
            // amount of 1000.00 with both rates at 20.0000 gives a hair over 999.99, cut to
            // 999.99, and a hair over 1000.01, raised to 1000.02.
            const Decimal lo = truncado(((imp - hImp) * (*tc - hTc)).divide(*tcusd + hUsd - kMinimo, 20), 2);
            const Decimal hi = techo(((imp + hImp - kMinimo) * (*tc + hTc - kMinimo)).divide(*tcusd - hUsd, 20), 2);
            if (vd < lo || vd > hi)
                r.falla("CCE-VALORDOLARES", QStringLiteral("mercancías %1, ValorDolares=%2 (entre %3 y %4)")
                                                .arg(ni, txt(vd), txt(lo), txt(hi)));
        }
    }
}

// ---------------------------------------------------------------------------
// Registered complement rules
// ---------------------------------------------------------------------------

QMutex &mutexRegistro()
{
    // A local static is made at first use, so rules can be registered even from the static
    // initialisers of other files.
    static QMutex m;
    return m;
}

QHash<QString, QList<ReglasComplemento40>> &registro()
{
    // Reached with mutexRegistro() held, both when adding and when reading; a new use has to take
    // it as well.
    static QHash<QString, QList<ReglasComplemento40>> r;
    return r;
}

// Answers the document's own currency when nothing else is known.
class CatalogosDelModelo final : public CatalogosReglas {
public:
    // Keeps a reference and a bare pointer, so the document and the catalogue behind it must
    // outlive this object.
    CatalogosDelModelo(const Comprobante40 &c, const CatalogosReglas *base) : m_c(c), m_base(base) {}
    std::optional<int> decimalesMoneda(const QString &moneda) const override
    {
        // The loader read the document's own currency from the catalogue.
        if (moneda == m_c.moneda && !moneda.isEmpty())
            return m_c.decimales;
        return m_base ? m_base->decimalesMoneda(moneda) : conocida(moneda);
    }
    std::optional<QString> unidadFraccion(const QString &f) const override
    {
        // Without a catalogue behind it, a fraction is answered with an empty unit and not with no
        // value, which would be reported as an unknown fraction.
        return m_base ? m_base->unidadFraccion(f) : std::optional<QString>(QString());
    }

private:
    // Without the catalogue: the currencies every company holds.
    static std::optional<int> conocida(const QString &m)
    {
        if (m == u"MXN" || m == u"USD" || m == u"EUR")
            return 2;
        if (m == u"XXX")
            return 0;
        return std::nullopt;
    }
    const Comprobante40 &m_c;
    const CatalogosReglas *m_base;
};

} // namespace

void RegistrarReglasComplemento40(const QString &local, ReglasComplemento40 reglas)
{
    // Several sets may be added for one name, and they run in the order they were added. The name
    // goes without its prefix, so a set also receives other versions of its complement and has to
    // tell them apart itself.
    QMutexLocker l(&mutexRegistro());
    registro()[local].append(std::move(reglas));
}

QList<Incumplimiento> RevisarReglasSat40(const ElementoDoc &raiz, const CatalogosReglas *catalogos)
{
    // A finding does not stop the checks that follow, so the list holds what is wrong throughout
    // the document, in the order of the checks.
    Revision r(catalogos);
    const QString tipo = raiz.valor(u"TipoDeComprobante");
    const QString moneda = raiz.valor(u"Moneda");
    const QString fecha = raiz.valor(u"Fecha");
    const auto cdec = r.decimales(moneda);
    // A document may have more than one Complemento node, so their children are gathered into one
    // list. The pointers lead into the tree, which must not change meanwhile.
    QList<const ElementoDoc *> comps;
    for (const ElementoDoc *c : raiz.hijosLlamados(u"Complemento"))
        for (const ElementoDoc &x : c->hijos)
            comps.append(&x);
    // Found before the other checks because rules on the header, the parties and the concepts
    // depend on whether it is there.
    const ElementoDoc *cce = nullptr;
    for (const ElementoDoc *x : comps)
        if (x->local() == u"ComercioExterior")
            cce = x;

    if (!esFecha(fecha))
        r.falla("CFDI40101", QStringLiteral("Fecha=%1").arg(fecha));
    const QString *forma = raiz.atributo(u"FormaPago");
    const QString *metodo = raiz.atributo(u"MetodoPago");
    if (tipo == u"T" || tipo == u"N" || tipo == u"P") {
        if (forma)
            r.falla("CFDI40103", QStringLiteral("tipo %1, FormaPago=%2").arg(tipo, *forma));
        if (tipo != u"N" && metodo)
            r.falla("CFDI40125", QStringLiteral("tipo %1, MetodoPago=%2").arg(tipo, *metodo));
    } else if (tipo == u"I" || tipo == u"E") {
        if (!forma || !FormaPagoSat40(*forma))
            r.falla("CFDI40104", QStringLiteral("FormaPago=%1").arg(txt(forma)));
    }
    if (metodo && !MetodoPago40(*metodo))
        r.falla("CFDI40124", QStringLiteral("MetodoPago=%1").arg(*metodo));
    if (metodo && *metodo == u"PPD" && forma && *forma != u"99")
        r.falla("CFDI40105", QStringLiteral("FormaPago=%1").arg(*forma));

    // Without a catalogue an unknown currency cannot be told from a known one, so nothing is said.
    if (catalogos && !cdec)
        r.falla("CFDI40113", QStringLiteral("Moneda=%1").arg(moneda));
    const QString *tc = raiz.atributo(u"TipoCambio");
    // Compares the value, so 1 and 1.000000 both pass in pesos, and a text that is not a number is
    // reported.
    if (moneda == u"MXN" && tc && num(tc) != Decimal(1))
        r.falla("CFDI40114", QStringLiteral("TipoCambio=%1").arg(*tc));
    if (moneda != u"MXN" && moneda != u"XXX" && !tc)
        r.falla("CFDI40115", QStringLiteral("Moneda=%1").arg(moneda));
    if (moneda == u"XXX" && tc)
        r.falla("CFDI40116", QStringLiteral("TipoCambio=%1").arg(*tc));
    // Judged on the text and not on the number: a sign, a point without digits after it or a
    // seventh decimal fails, even where num() would read the value.
    static const QRegularExpression formaTc(QStringLiteral("^[0-9]{1,18}(\\.[0-9]{1,6})?$"));
    if (tc && !formaTc.match(*tc).hasMatch())
        r.falla("CFDI40117", QStringLiteral("TipoCambio=%1").arg(*tc));
    const QString exportacion = raiz.valor(u"Exportacion");
    if (raiz.tiene(u"Exportacion") && !Exportacion40(exportacion))
        r.falla("CFDI40123", QStringLiteral("Exportacion=%1").arg(exportacion));
    if (exportacion == u"02" && !cce)
        r.falla("CFDI40122", QString());
    if (!esCodigoPostal(raiz.valor(u"LugarExpedicion")))
        r.falla("CFDI40126", QStringLiteral("LugarExpedicion=%1").arg(raiz.valor(u"LugarExpedicion")));
    for (const ElementoDoc *rel : raiz.hijosLlamados(u"CfdiRelacionados"))
        if (!TipoRelacion40(rel->valor(u"TipoRelacion")))
            r.falla("CFDI40137", QStringLiteral("TipoRelacion=%1").arg(rel->valor(u"TipoRelacion")));

    // The concepts go before the totals because their sums are what SubTotal, Descuento and the
    // summary are compared with.
    revisarPartes(r, raiz, tipo, cce != nullptr);
    const Agregados a = revisarConceptos(r, raiz.ruta({u"Conceptos", u"Concepto"}), tipo, cce != nullptr);

    const QString *st_s = raiz.atributo(u"SubTotal");
    const QString *desc_s = raiz.atributo(u"Descuento");
    const auto st = num(st_s), desc = num(desc_s);
    const auto admite = [&] { return cdec ? QStringLiteral("%1 admite %2").arg(moneda).arg(*cdec) : QString(); };
    if (cdec && st_s && ndec(st_s) > *cdec)
        r.falla("CFDI40107", QStringLiteral("SubTotal=%1, %2").arg(*st_s, admite()));
    if (st) {
        // Needs a complete sum and known decimals. The sum is rounded once: amounts of 10.004 and
        // 10.004 add up to 20.008 and ask for 20.01.
        if ((tipo == u"I" || tipo == u"E" || tipo == u"N") && a.importe && cdec && *st != redondeo(*a.importe, *cdec))
            r.falla("CFDI40108", QStringLiteral("SubTotal=%1, esperado %2").arg(*st_s, txt(redondeo(*a.importe, *cdec))));
        if ((tipo == u"T" || tipo == u"P") && !st->isZero())
            r.falla("CFDI40109", QStringLiteral("SubTotal=%1").arg(*st_s));
    }
    if (desc && st && *desc > *st)
        r.falla("CFDI40110", QStringLiteral("Descuento=%1, SubTotal=%2").arg(*desc_s, *st_s));
    if (cdec && desc_s && ndec(desc_s) > *cdec)
        r.falla("CFDI40112", QStringLiteral("Descuento=%1, %2").arg(*desc_s, admite()));
    // The cases exclude each other: a type that takes no discount, a discount in the concepts that
    // the document lacks or states wrongly, and one in the document that no concept has. When the
    // decimals are unknown, the second case is not judged.
    if (a.hayDescuento && tipo != u"I" && tipo != u"E" && tipo != u"N")
        r.falla("CFDI40111", QStringLiteral("tipo %1 con descuento en los conceptos").arg(tipo));
    else if (a.hayDescuento && cdec && (!desc || *desc != redondeo(a.descuento, *cdec)))
        r.falla("CFDI40111", QStringLiteral("Descuento=%1, esperado %2").arg(txt(desc_s), txt(redondeo(a.descuento, *cdec))));
    else if (!a.hayDescuento && desc_s)
        r.falla("CFDI40111", QStringLiteral("Descuento=%1 sin descuentos en los conceptos").arg(*desc_s));

    const ElementoDoc *imp = raiz.hijo(u"Impuestos");
    // The node is reported for being there, and revisarResumen still goes through its contents
    // afterwards.
    if ((tipo == u"T" || tipo == u"P") && imp)
        r.falla("CFDI40201", QStringLiteral("tipo %1").arg(tipo));
    const auto [totTras, totRet] = revisarResumen(r, imp, a, cdec, moneda);

    // Local taxes are not part of the summary. They are added up over the complements that carry
    // them and enter Total apart.
    Decimal locTras, locRet;
    bool hayLocales = false;
    for (const ElementoDoc *x : comps)
        if (x->local() == u"ImpuestosLocales") {
            const auto [t, rr] = revisarLocales(r, *x);
            locTras += t;
            locRet += rr;
            hayLocales = true;
        }

    const QString *total_s = raiz.atributo(u"Total");
    const auto total = num(total_s);
    if (total && st && cdec) {
        // Works with the figures as written, absent ones as 0: SubTotal 1000.00, Descuento 100.00
        // and transferred taxes of 144.00 ask for 1044.00, and a local withholding of 9.00 lowers
        // that to 1035.00. A Total with too many decimals raises the same code.
        const Decimal esperado = redondeo(*st - desc.value_or(Decimal(0)) + totTras.value_or(Decimal(0)) -
                                              totRet.value_or(Decimal(0)) + locTras - locRet,
                                          *cdec);
        if (*total != esperado || ndec(total_s) > *cdec)
            r.falla("CFDI40119", QStringLiteral("Total=%1, esperado %2%3")
                                     .arg(*total_s, esperado.toString(*cdec),
                                          hayLocales ? QStringLiteral(" con los impuestos locales") : QString()));
    }
    // Looks at transfers alone: a total above 0 passes there when the document carries a
    // Confirmacion.
    if (total && tipo == u"T" && *total > Decimal(0) && !raiz.tiene(u"Confirmacion"))
        r.falla("CFDI40120", QStringLiteral("tipo T, Total=%1").arg(*total_s));

    for (const ElementoDoc *x : comps) {
        // Name and prefix both count. A Pagos node with another prefix skips these checks, though
        // rules registered for that name still run on it.
        if (x->local() == u"Pagos" && x->prefijo() == u"pago20")
            revisarPagos20(r, raiz, *x);
        if (x->local() == u"ComercioExterior") {
            revisarComercioExterior(r, raiz, *x);
            // Comparing as text puts the dates in order of time because they are written year,
            // month, day with leading zeros.
            if (x->prefijo() == u"cce11" && fecha.left(10) >= u"2024-01-18")
                r.falla("VIG-CCE11", QStringLiteral("fecha %1").arg(fecha.left(10)));
        }
        QList<ReglasComplemento40> extra;
        {
            // The list is copied under the lock and run after letting go of it. The mutex is not
            // recursive, so a rule that registered another one or checked another document would
            // otherwise wait for itself.
            QMutexLocker l(&mutexRegistro());
            extra = registro().value(x->local().toString());
        }
        // A registered set appends to the same list of findings. It may receive a null catalogue,
        // when the caller gave none.
        for (const ReglasComplemento40 &f : extra)
            f(raiz, *x, catalogos, r.fallas);
    }
    return r.fallas;
}

QList<Incumplimiento> RevisarReglasSat40(const Comprobante40 &c, const CatalogosReglas *catalogos)
{
    // Even without a catalogue from the caller, cat answers for the document's own currency and a
    // few common ones, so the rules that need decimals still run.
    const CatalogosDelModelo cat(c, catalogos);
    return RevisarReglasSat40(ArbolComprobante40(c), &cat);
}

QList<Incumplimiento> RevisarReglasSat40(const Comprobante40 &c, const CatalogosReglas *catalogos, TextosDocumento *textos,
                                         QString *error, Salida *tambien)
{
    // Declared before the tree so that it is destroyed after it: the texts of the tree's numbers
    // lie in these blocks.
    TextosPropios propios;
    SalidaArbol arbol(&propios);
    if (tambien) {
        // The walk that writes the document's texts also feeds the tree and, through dos, the
        // caller's output, so the document is not rendered a second time for the rules. textos
        // must not be null; tambien may be.
        SalidaEnDos dos(arbol, *tambien);
        *textos = GenerarTextos40(c, error, &dos);
    } else {
        *textos = GenerarTextos40(c, error, &arbol);
    }
    const CatalogosDelModelo cat(c, catalogos);
    // Sets the table of numbers for this thread and puts the earlier one back on leaving, after an
    // exception too. Its keys are addresses inside this tree, so it must not stay set when the
    // tree is gone.
    struct Leyendo {
        const NumerosEscritos *antes;
        explicit Leyendo(const NumerosEscritos *n) : antes(std::exchange(t_numerosEscritos, n)) {}
        ~Leyendo() { t_numerosEscritos = antes; }
    } leyendo(&arbol.numeros);
    arbol.numeros.ordenar();
    QList<Incumplimiento> fallas = RevisarReglasSat40(arbol.raiz, &cat);
    // The blocks are freed when this function returns, so texts in the findings that borrow from
    // them need their own copy first.
    propios.suelta(fallas);
    return fallas;
}

// ---------------------------------------------------------------------------
// Retenciones 2.0
// ---------------------------------------------------------------------------

QList<Incumplimiento> RevisarReglasRetenciones20(const ElementoDoc &raiz)
{
    // No catalogue is passed because nothing here asks for the decimals of a currency: amounts are
    // compared by value, without tolerance.
    Revision r(nullptr);
    const QString lugar = raiz.valor(u"LugarExpRetenc");
    if (!esCodigoPostal(lugar))
        r.falla("Reten20104", QStringLiteral("LugarExpRetenc=%1").arg(lugar));
    const QString cve = raiz.valor(u"CveRetenc");
    if (!ClaveRetencion20(cve))
        r.falla("Reten20105", QStringLiteral("CveRetenc=%1").arg(cve));
    // A description made of blanks counts as missing.
    if (cve == u"25" && raiz.valor(u"DescRetenc").trimmed().isEmpty())
        r.falla("Reten20106", QString());
    if (const ElementoDoc *em = raiz.hijo(u"Emisor")) {
        const QString reg = em->valor(u"RegimenFiscalE");
        if (!RegimenFiscalSat40(reg))
            r.falla("Reten20111", QStringLiteral("RegimenFiscalE=%1").arg(reg));
        else if (!RegimenAplicaARfc(reg, em->valor(u"RfcE")))
            r.falla("Reten20112", QStringLiteral("RFC %1, régimen %2").arg(em->valor(u"RfcE"), reg));
    }
    for (const ElementoDoc *n : raiz.ruta({u"Receptor", u"Nacional"}))
        if (n->tiene(u"CurpR") && PersonaDeRfc(n->valor(u"RfcR")) != Persona::Fisica)
            r.falla("Reten20117", QStringLiteral("RFC %1, CURP %2").arg(n->valor(u"RfcR"), n->valor(u"CurpR")));
    if (const ElementoDoc *p = raiz.hijo(u"Periodo")) {
        const QString mi = p->valor(u"MesIni"), mf = p->valor(u"MesFin"), ej = p->valor(u"Ejercicio");
        if (!Periodo20(mi))
            r.falla("Reten20121", QStringLiteral("MesIni=%1").arg(mi));
        if (!Periodo20(mf))
            r.falla("Reten20123", QStringLiteral("MesFin=%1").arg(mf));
        // The order is judged between two months that are both in the catalogue, so a wrong key is
        // reported for itself and not also for its order.
        if (Periodo20(mi) && Periodo20(mf) && mi.toInt() > mf.toInt())
            r.falla("Reten20122", QStringLiteral("MesIni=%1, MesFin=%2").arg(mi, mf));
        const QString fecha = raiz.valor(u"FechaExp");
        const QDate dia = QDate::fromString(fecha.left(10), Qt::ISODate);
        // The year has to be a number, valid in the catalogue on the day of issue and not later
        // than the year of issue. When the date cannot be read there is no day to ask about, and
        // the rule is reported as well.
        bool ok = false;
        const int anio = ej.toInt(&ok);
        // The catalogue's validity on the day of issue decides.
        if (!ok || !dia.isValid() || !EjerciciosVigentes20(dia).contains(anio) || anio > dia.year())
            r.falla("Reten20125", QStringLiteral("Ejercicio=%1, fecha %2").arg(ej, fecha.left(10)));
    }
    const ElementoDoc *tot = raiz.hijo(u"Totales");
    // The checks that remain read this node, so without it the findings so far are the result.
    if (!tot)
        return r.fallas;
    const auto op = num(tot->atributo(u"MontoTotOperacion")), gr = num(tot->atributo(u"MontoTotGrav")),
               ex = num(tot->atributo(u"MontoTotExent")), rt = num(tot->atributo(u"MontoTotRet"));
    // For key 28 both amounts have to be 0, absent ones counting as 0, and this takes the place of
    // comparing the operation with their sum. The two limits below apply to this key too.
    if (cve == u"28") {
        if (gr.value_or(Decimal(0)) != Decimal(0) || ex.value_or(Decimal(0)) != Decimal(0))
            r.falla("Reten20108", QStringLiteral("gravado %1, exento %2").arg(tot->valor(u"MontoTotGrav"), tot->valor(u"MontoTotExent")));
    } else if (op && gr && ex && *op != *gr + *ex) {
        // The sum is exact: 1000.00 with 800.00 taxed and 200.00 exempt passes, and one cent of
        // difference is reported. It is judged when the three amounts can be read.
        r.falla("Reten20127", QStringLiteral("operación %1, gravado %2 más exento %3 = %4")
                                  .arg(tot->valor(u"MontoTotOperacion"), tot->valor(u"MontoTotGrav"),
                                       tot->valor(u"MontoTotExent"), txt(*gr + *ex)));
    }
    if (op && gr && *gr > *op)
        r.falla("Reten20128", QStringLiteral("gravado %1, operación %2").arg(tot->valor(u"MontoTotGrav"), tot->valor(u"MontoTotOperacion")));
    if (op && ex && *ex > *op)
        r.falla("Reten20129", QStringLiteral("exento %1, operación %2").arg(tot->valor(u"MontoTotExent"), tot->valor(u"MontoTotOperacion")));
    const auto imps = tot->hijosLlamados(u"ImpRetenidos");
    // A withheld total above 0 needs lines, and once there are lines their sum must equal it, so
    // one of the two rules at most is raised. A total of 0 without lines breaks neither.
    if (rt && *rt > Decimal(0) && imps.isEmpty())
        r.falla("Reten20130", QStringLiteral("MontoTotRet=%1").arg(tot->valor(u"MontoTotRet")));
    Decimal s;
    for (const ElementoDoc *i : imps)
        s += num(i->atributo(u"MontoRet")).value_or(Decimal(0));
    if (rt && !imps.isEmpty() && *rt != s)
        r.falla("Reten20131", QStringLiteral("MontoTotRet=%1, suma %2").arg(tot->valor(u"MontoTotRet"), txt(s)));
    const std::pair<QStringView, const char *> positivos[] = {{u"UtilidadBimestral", "Reten20132"},
                                                              {u"ISRCorrespondiente", "Reten20133"}};
    // Absent amounts pass; one that is there has to be above 0.
    for (const auto &[att, codigo] : positivos)
        if (const auto v = num(tot->atributo(att)); v && *v <= Decimal(0))
            r.falla(codigo, QStringLiteral("%1=%2").arg(att, tot->valor(att)));
    int n = 0;
    for (const ElementoDoc *i : imps) {
        ++n;
        const QString tp = i->valor(u"TipoPagoRet");
        const QString *ir = i->atributo(u"ImpuestoRet");
        const QString debe = ImpuestoDeTipoPagoRet(tp);
        // A payment type that the catalogue ties to no tax gives an empty answer and is not
        // judged, and neither is a line without its tax.
        if (ir && !debe.isEmpty() && debe != *ir)
            r.falla("RET-TIPOPAGO", QStringLiteral("partida %1, impuesto %2, tipo de pago %3 (es de %4)").arg(n).arg(*ir, tp, debe));
    }
    return r.fallas;
}

} // namespace nuv::cfdi40
