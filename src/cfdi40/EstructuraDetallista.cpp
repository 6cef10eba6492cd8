/*
 * Checks a detallista element against a table of rules and gathers the faults as Spanish
 * sentences. detallista() holds the table as a tree of Elemento, built with the short helpers
 * above it, and RevisarEstructuraDetallista sends a Revision down the document and that tree side
 * by side. At each step the attributes are checked first, then either the text of a leaf or the
 * order and number of the children, each known child being checked in turn against its own rule. A
 * fault is recorded and the walk goes on with what can still be matched, so one call can report
 * several.
 */
#include "cfdi40/EstructuraDetallista.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace nuv::cfdi40 {

namespace {

constexpr int N = -1; // no upper limit

// What a text or attribute value must look like. A new kind needs a case in valorValido() and its
// wording in tipoValor(), or values of it pass unchecked.
enum class Valor { Libre, Decimal, Fecha, Gln };
// How the children of an element are arranged.
enum class Grupo {
    Secuencia, // in the listed order
    Todos,     // in any order, each within its limits
    Libre,     // any order, any number (a repeated sequence of optional elements)
};

// The helpers req() and opc() fill this by position, so the order of the fields is part of their
// contract.
struct Atributo {
    QString nombre;
    bool requerido = false;
    // An empty list leaves the value open. A listed value is compared exactly, blanks and case
    // included.
    QStringList valores = {}; // the allowed values; a fixed value is the only one
    Valor valor = Valor::Libre;
};

// One rule: how often the element may appear under its parent, and what it may hold. The helpers
// e() and v() fill it by position, so moving a field means changing both.
struct Elemento {
    QString nombre;
    // Read by the parent's rule while it counts its children, not by the element's own check. The
    // limits of the root are therefore not consulted.
    int minimo = 1;
    int maximo = 1;
    // An empty list marks a leaf: its text is then checked with valor and valores. With children,
    // those two fields are not read. Names must be unique within one list, because a child finds
    // its rule by name.
    std::vector<Elemento> hijos = {};
    std::vector<Atributo> atributos = {};
    Valor valor = Valor::Libre; // of the text, for an element without children
    // Compared after trimming the text, unlike the values listed for an attribute.
    QStringList valores = {};   // allowed texts, when listed
    Grupo grupo = Grupo::Secuencia;
};

// A required attribute. Its kind stays Libre, so the list is the sole limit on its value; without
// one, as for unitOfMeasure, just its presence is checked.
Atributo req(const char *n, QStringList valores = {})
{
    return {QString::fromLatin1(n), true, std::move(valores)};
}
// An optional attribute: its absence is no fault, but when present its value is held to the list
// and the kind.
Atributo opc(const char *n, QStringList valores = {}, Valor v = Valor::Libre)
{
    return {QString::fromLatin1(n), false, std::move(valores), v};
}
// An element with children.
Elemento e(const char *n, int minimo, int maximo, std::vector<Elemento> hijos, std::vector<Atributo> atributos = {},
           Grupo grupo = Grupo::Secuencia)
{
    return {QString::fromLatin1(n), minimo, maximo, std::move(hijos), std::move(atributos), Valor::Libre, {}, grupo};
}
// An element holding a value.
Elemento v(const char *n, int minimo, int maximo, Valor valor = Valor::Libre, std::vector<Atributo> atributos = {},
           QStringList valores = {})
{
    // The empty list of children is what sends Revision::elemento() to its text branch.
    return {QString::fromLatin1(n), minimo, maximo, {}, std::move(atributos), valor, std::move(valores)};
}

// The rule tree, built on the first call and shared, unchanged, by the later ones; the reference
// stays good for the rest of the program. The two numbers after a name are its minimum and
// maximum: specialInstruction (0, 4) may be left out or come up to four times, each time with 1 to
// 15 text elements. Unless another Grupo is given, the order in which children are listed here is
// the order demanded of the document, so moving an entry changes what is accepted.
const Elemento &detallista()
{
    // Shared by the charges of the document, those of a line and the totals. It must be declared
    // before raiz, whose construction copies it.
    static const QStringList servicios{
        QStringLiteral("AA"),  QStringLiteral("ADS"), QStringLiteral("ADO"), QStringLiteral("ABZ"), QStringLiteral("DA"),
        QStringLiteral("EAA"), QStringLiteral("PI"),  QStringLiteral("TAE"), QStringLiteral("SAB"), QStringLiteral("RAA"),
        QStringLiteral("PAD"), QStringLiteral("FG"),  QStringLiteral("FA"),  QStringLiteral("TD"),  QStringLiteral("TS"),
        QStringLiteral("TX"),  QStringLiteral("ZZZ"), QStringLiteral("VAB"), QStringLiteral("UM"),  QStringLiteral("DI"),
        QStringLiteral("ADT"), QStringLiteral("AJ"),  QStringLiteral("CAC"), QStringLiteral("COD"), QStringLiteral("EAB"),
        QStringLiteral("FC"),  QStringLiteral("FI"),  QStringLiteral("HD"),  QStringLiteral("QD")};
    // For allowanceChargeType, on the document and on its lines. The totals use another attribute,
    // allowanceOrChargeType, with values of its own.
    static const QStringList cargos{QStringLiteral("ALLOWANCE_GLOBAL"), QStringLiteral("CHARGE_GLOBAL")};
    static const Elemento raiz = e(
        "detallista", 1, 1,
        {
            e("requestForPaymentIdentification", 1, 1,
              {v("entityType", 1, 1, Valor::Libre, {},
                 {QStringLiteral("INVOICE"), QStringLiteral("DEBIT_NOTE"), QStringLiteral("CREDIT_NOTE"),
                  QStringLiteral("LEASE_RECEIPT"), QStringLiteral("HONORARY_RECEIPT"), QStringLiteral("PARTIAL_INVOICE"),
                  QStringLiteral("TRANSPORT_DOCUMENT"), QStringLiteral("AUTO_INVOICE")})}),
            e("specialInstruction", 0, 4, {v("text", 1, 15)},
              {req("code", {QStringLiteral("AAB"), QStringLiteral("DUT"), QStringLiteral("PUR"), QStringLiteral("ZZZ")})}),
            e("orderIdentification", 1, 1,
              {v("referenceIdentification", 1, 30, Valor::Libre, {req("type", {QStringLiteral("ON")})}),
               v("ReferenceDate", 0, 1, Valor::Fecha)}),
            e("AdditionalInformation", 1, 1,
              {v("referenceIdentification", 1, 99, Valor::Libre,
                 {req("type", {QStringLiteral("AAE"), QStringLiteral("CK"), QStringLiteral("ACE"), QStringLiteral("ATZ"),
                               QStringLiteral("DQ"), QStringLiteral("IV"), QStringLiteral("ON"), QStringLiteral("AWR")})})}),
            e("DeliveryNote", 0, 1, {v("referenceIdentification", 1, 30), v("ReferenceDate", 0, 1, Valor::Fecha)}),
            e("buyer", 1, 1,
              {v("gln", 1, 1, Valor::Gln),
               e("contactInformation", 0, 1, {e("personOrDepartmentName", 1, 1, {v("text", 1, 1)})})}),
            e("seller", 0, 1,
              {v("gln", 1, 1, Valor::Gln),
               v("alternatePartyIdentification", 1, 1, Valor::Libre,
                 {req("type", {QStringLiteral("SELLER_ASSIGNED_IDENTIFIER_FOR_A_PARTY"), QStringLiteral("IEPS_REFERENCE")})})}),
            e("shipTo", 0, 1,
              {v("gln", 0, 1, Valor::Gln),
               e("nameAndAddress", 0, 1, {v("name", 0, N), v("streetAddressOne", 0, N), v("city", 0, N), v("postalCode", 0, N)},
                 {}, Grupo::Libre)}),
            e("InvoiceCreator", 0, 1,
              {v("gln", 0, 1, Valor::Gln),
               v("alternatePartyIdentification", 0, 1, Valor::Libre, {req("type", {QStringLiteral("VA"), QStringLiteral("IA")})}),
               e("nameAndAddress", 0, 1, {v("name", 0, 1), v("streetAddressOne", 0, 1), v("city", 0, 1), v("postalCode", 0, 1)})}),
            e("Customs", 0, N, {v("gln", 0, 1, Valor::Gln)}),
            e("currency", 0, 3,
              {v("currencyFunction", 1, 3, Valor::Libre, {},
                 {QStringLiteral("BILLING_CURRENCY"), QStringLiteral("PRICE_CURRENCY"), QStringLiteral("PAYMENT_CURRENCY")}),
               v("rateOfChange", 0, 1, Valor::Decimal)},
              {req("currencyISOCode", {QStringLiteral("MXN"), QStringLiteral("XEU"), QStringLiteral("USD")})}),
            e("paymentTerms", 0, 1,
              {e("netPayment", 0, 1,
                 {e("paymentTimePeriod", 0, 1,
                    {e("timePeriodDue", 1, 1, {v("value", 1, 1)}, {req("timePeriod", {QStringLiteral("DAYS")})})})},
                 {req("netPaymentTermsType", {QStringLiteral("BASIC_NET"), QStringLiteral("END_OF_MONTH"),
                                              QStringLiteral("BASIC_DISCOUNT_OFFERED")})}),
               e("discountPayment", 0, 1, {v("percentage", 1, 1)},
                 {req("discountType", {QStringLiteral("ALLOWANCE_BY_PAYMENT_ON_TIME"), QStringLiteral("SANCTION")})})},
              {opc("paymentTermsEvent", {QStringLiteral("DATE_OF_INVOICE"), QStringLiteral("EFFECTIVE_DATE")}),
               opc("PaymentTermsRelationTime", {QStringLiteral("REFERENCE_AFTER")})}),
            e("shipmentDetail", 0, 1, {}),
            e("allowanceCharge", 0, 99,
              {v("specialServicesType", 0, 1, Valor::Libre, {}, servicios),
               e("monetaryAmountOrPercentage", 0, 1,
                 {e("rate", 0, 1, {v("percentage", 1, 1, Valor::Decimal)}, {req("base", {QStringLiteral("INVOICE_VALUE")})})})},
              {req("allowanceChargeType", cargos), req("settlementType", {QStringLiteral("BILL_BACK"), QStringLiteral("OFF_INVOICE")}),
               opc("sequenceNumber")}),
            e("lineItem", 0, N,
              {
                  e("tradeItemIdentification", 1, 1, {v("gtin", 1, 1)}),
                  v("alternateTradeItemIdentification", 0, N, Valor::Libre,
                    {req("type", {QStringLiteral("BUYER_ASSIGNED"), QStringLiteral("SUPPLIER_ASSIGNED"),
                                  QStringLiteral("SERIAL_NUMBER"), QStringLiteral("GLOBAL_TRADE_ITEM_IDENTIFICATION")})}),
                  e("tradeItemDescriptionInformation", 0, 1, {v("longText", 1, 1)},
                    {opc("language", {QStringLiteral("ES"), QStringLiteral("EN")})}),
                  v("invoicedQuantity", 1, 1, Valor::Libre, {req("unitOfMeasure")}),
                  v("aditionalQuantity", 0, N, Valor::Libre,
                    {req("QuantityType", {QStringLiteral("NUM_CONSUMER_UNITS"), QStringLiteral("FREE_GOODS")})}),
                  e("grossPrice", 0, 1, {v("Amount", 1, 1, Valor::Decimal)}),
                  e("netPrice", 0, 1, {v("Amount", 1, 1, Valor::Decimal)}),
                  e("AdditionalInformation", 0, 1,
                    {v("referenceIdentification", 0, 1, Valor::Libre, {req("type", {QStringLiteral("ON")})})}),
                  e("Customs", 0, N,
                    {v("gln", 0, 1, Valor::Gln),
                     v("alternatePartyIdentification", 1, 1, Valor::Libre, {req("type", {QStringLiteral("TN")})}),
                     v("ReferenceDate", 1, 1, Valor::Fecha), e("nameAndAddress", 1, 1, {v("name", 1, 1)})},
                    {}, Grupo::Todos),
                  e("LogisticUnits", 0, 1,
                    {v("serialShippingContainerCode", 1, 1, Valor::Libre,
                       {req("type", {QStringLiteral("BJ"), QStringLiteral("SRV")})})}),
                  e("palletInformation", 0, 1,
                    {v("palletQuantity", 1, 1),
                     v("description", 1, 1, Valor::Libre,
                       {req("type", {QStringLiteral("EXCHANGE_PALLETS"), QStringLiteral("RETURN_PALLETS"),
                                     QStringLiteral("PALLET_80x100"), QStringLiteral("CASE"), QStringLiteral("BOX")})}),
                     e("transport", 1, 1,
                       {v("methodOfPayment", 1, 1, Valor::Libre, {},
                          {QStringLiteral("PREPAID_BY_SELLER"), QStringLiteral("PAID_BY_BUYER")})})},
                    {}, Grupo::Todos),
                  e("extendedAttributes", 0, 1,
                    {v("lotNumber", 1, 10, Valor::Libre, {opc("productionDate", {}, Valor::Fecha)})}),
                  e("allowanceCharge", 0, 99,
                    {v("specialServicesType", 0, 1, Valor::Libre, {}, servicios),
                     e("monetaryAmountOrPercentage", 1, 1,
                       {v("percentagePerUnit", 1, 1), e("ratePerUnit", 0, 1, {v("amountPerUnit", 1, 1)})})},
                    {req("allowanceChargeType", cargos),
                     opc("settlementType", {QStringLiteral("OFF_INVOICE"), QStringLiteral("CHARGE_TO_BE_PAID_BY_VENDOR"),
                                            QStringLiteral("CHARGE_TO_BE_PAID_BY_CUSTOMER")}),
                     opc("sequenceNumber")}),
                  e("tradeItemTaxInformation", 0, 99,
                    {v("taxTypeDescription", 1, 1, Valor::Libre, {},
                       {QStringLiteral("GST"), QStringLiteral("VAT"), QStringLiteral("LAC"), QStringLiteral("AAA"),
                        QStringLiteral("ADD"), QStringLiteral("FRE"), QStringLiteral("LOC"), QStringLiteral("STT"),
                        QStringLiteral("OTH")}),
                     v("referenceNumber", 0, 1),
                     e("tradeItemTaxAmount", 0, 1,
                       {v("taxPercentage", 1, 1, Valor::Decimal), v("taxAmount", 1, 1, Valor::Decimal)}),
                     v("taxCategory", 0, 1, Valor::Libre, {}, {QStringLiteral("TRANSFERIDO"), QStringLiteral("RETENIDO")})},
                    {}, Grupo::Todos),
                  e("totalLineAmount", 1, 1,
                    {e("grossAmount", 0, 1, {v("Amount", 1, 1, Valor::Decimal)}),
                     e("netAmount", 1, 1, {v("Amount", 1, 1, Valor::Decimal)})}),
              },
              {opc("type"), opc("number")}),
            e("totalAmount", 0, 1, {v("Amount", 1, 1, Valor::Decimal)}),
            e("TotalAllowanceCharge", 0, N,
              {v("specialServicesType", 0, 1, Valor::Libre, {}, servicios), v("Amount", 0, 1, Valor::Decimal)},
              {req("allowanceOrChargeType", {QStringLiteral("ALLOWANCE"), QStringLiteral("CHARGE")})}),
        },
        {opc("type", {QStringLiteral("SimpleInvoiceType")}), opc("contentVersion", {QStringLiteral("1.3.1")}),
         req("documentStructureVersion", {QStringLiteral("AMC8.1")}),
         req("documentStatus", {QStringLiteral("ORIGINAL"), QStringLiteral("COPY"), QStringLiteral("REEMPLAZA"),
                                QStringLiteral("DELETE")})});
    return raiz;
}

// Elements are recognised by this namespace and their local name, so the prefix the document chose
// does not matter.
const QString kUri = QStringLiteral("http://www.sat.gob.mx/detallista");

// The name shown for an element known just from its rule, such as a missing one, which has no node
// to take a name from.
QString nombre(const QString &local)
{
    return QStringLiteral("detallista:") + local;
}

bool valorValido(Valor v, const QString &texto)
{
    // Accepts "12", "12.", ".5" and "-3.10"; refuses an empty text, "1,000" and "1e3".
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString t = texto.trimmed();
    switch (v) {
    case Valor::Libre:
        return true;
    case Valor::Decimal:
        return decimal.match(t).hasMatch();
    case Valor::Fecha:
        // The length refuses short forms such as "2024-2-5"; the conversion refuses days that do
        // not exist, such as "2024-02-30".
        return t.size() == 10 && QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid();
    case Valor::Gln:
        // Counted on the untrimmed text, so surrounding blanks add to the length. What the
        // characters are is not looked at.
        return texto.size() == 13;
    }
    return true;
}

// The end of the sentence "... no es ...". Libre has no wording because valorValido() accepts
// every such value, so no message asks for one.
QString tipoValor(Valor v)
{
    switch (v) {
    case Valor::Decimal:
        return QStringLiteral("un número");
    case Valor::Fecha:
        return QStringLiteral("una fecha aaaa-mm-dd");
    case Valor::Gln:
        return QStringLiteral("un GLN de 13 caracteres");
    case Valor::Libre:
        break;
    }
    return {};
}

// One check of one element. Use a fresh object for each, since the faults pile up in errores and
// are not cleared.
class Revision {
public:
    QStringList errores;

    // Checks n against r, which the caller has already matched to it by name, and calls itself for
    // the children. ruta is the path shown in messages, such as
    // "detallista:detallista/detallista:buyer". Children without a rule are not entered, so the
    // depth of the recursion is bounded by the rule tree.
    void elemento(const xml::Node &n, const Elemento &r, const QString &ruta)
    {
        // Comes before the branches below, which return early for a leaf, so that leaves have
        // their attributes checked too.
        atributos(n, r, ruta);
        const QList<xml::Node> hijos = n.childElements();
        if (r.hijos.empty()) {
            if (!hijos.isEmpty()) {
                errores << QStringLiteral("%1 no admite el elemento %2.").arg(ruta, hijos.first().name());
                // A leaf with children gets one message, naming the first; its text is not judged
                // as well.
                return;
            }
            const QString t = n.text();
            // The kind is tested before the list and at most one message is given per text. For
            // entityType, " INVOICE " passes because the list is compared with the trimmed text,
            // while "Invoice" is refused.
            if (!valorValido(r.valor, t))
                errores << QStringLiteral("el valor \"%1\" de %2 no es %3.").arg(t, ruta, tipoValor(r.valor));
            else if (!r.valores.isEmpty() && !r.valores.contains(t.trimmed()))
                errores << QStringLiteral("el valor \"%1\" de %2 no es uno de los permitidos (%3).")
                               .arg(t, ruta, r.valores.join(QStringLiteral(", ")));
            return;
        }
        // Runs parallel to r.hijos: cuenta[k] is how many accepted children matched rule k.
        std::vector<int> cuenta(r.hijos.size(), 0);
        size_t posicion = 0; // in a sequence, the rule the next child may start from
        for (const xml::Node &h : hijos) {
            const QString rutaHijo = ruta + u'/' + h.name();
            int i = -1;
            for (size_t k = 0; k < r.hijos.size(); ++k)
                if (r.hijos[k].nombre == h.localName() && h.namespaceUri() == kUri)
                    i = int(k);
            if (i < 0) {
                errores << QStringLiteral("%1 no admite el elemento %2.").arg(ruta, h.name());
                // Neither counted nor entered, and the place in the sequence stays where it was,
                // so one unknown element does not cause faults for its neighbours.
                continue;
            }
            if (r.grupo == Grupo::Secuencia) {
                // An index equal to posicion is a repetition and is allowed here; the maximum is
                // checked further down.
                if (size_t(i) < posicion) {
                    errores << QStringLiteral("el elemento %1 está fuera de orden en %2: va antes de %3.")
                                   .arg(h.name(), ruta, nombre(r.hijos[posicion].nombre));
                    // A late element is not counted or checked inside. Example: after
                    // requestForPaymentIdentification (rule 0) comes AdditionalInformation (rule
                    // 3), so orderIdentification (rule 2) is reported missing; if it then appears,
                    // it is reported out of order too.
                    continue;
                }
                // Moving on closes the rules passed over, as nothing later can be counted for
                // them. Their minimums are checked now, which puts the message where the gap is.
                for (size_t k = posicion; k < size_t(i); ++k)
                    falta(r.hijos[k], cuenta[k], ruta);
                posicion = size_t(i);
            }
            const Elemento &rh = r.hijos[size_t(i)];
            // Testing for exactly one over the limit gives a single message however many follow:
            // with a maximum of 15, the 16th is reported and the 17th is not. The extra ones are
            // still checked inside. In a Libre group the maximum is ignored.
            if (++cuenta[size_t(i)] == rh.maximo + 1 && rh.maximo != N && r.grupo != Grupo::Libre)
                errores << QStringLiteral("%1 admite %2 elemento(s) %3 como máximo.")
                               .arg(ruta, QString::number(rh.maximo), h.name());
            elemento(h, rh, rutaHijo);
        }
        // In a sequence the rules before posicion were settled on the way, and starting from 0
        // would report their absence twice. The other groups have settled nothing yet. With no
        // children at all, posicion is still 0 and every required one is reported.
        const size_t desde = r.grupo == Grupo::Secuencia ? posicion : 0;
        for (size_t k = desde; k < r.hijos.size(); ++k)
            falta(r.hijos[k], cuenta[k], ruta);
    }

private:
    // One message per rule, however many are lacking.
    void falta(const Elemento &r, int cuenta, const QString &ruta)
    {
        if (cuenta < r.minimo)
            errores << QStringLiteral("falta el elemento %1 en %2.").arg(nombre(r.nombre), ruta);
    }

    // Two passes: the attributes present are checked against the rules, then the rules are checked
    // for required attributes that are absent.
    void atributos(const xml::Node &n, const Elemento &r, const QString &ruta)
    {
        for (const auto &[clave, valor] : n.attributes()) {
            // The schema instance's own attributes (schemaLocation) go anywhere.
            if (clave.startsWith(QLatin1String("xsi:")))
                continue;
            // Compares the whole name as the node gives it, so an attribute with a prefix does not
            // match a rule such as "type".
            const auto it = std::find_if(r.atributos.begin(), r.atributos.end(),
                                         [&](const Atributo &a) { return a.nombre == clave; });
            if (it == r.atributos.end()) {
                errores << QStringLiteral("%1 no admite el atributo %2.").arg(ruta, clave);
                continue;
            }
            // The list goes first and a value gets at most one message. There is no trimming here:
            // "ON " is refused where "ON" is listed.
            if (!it->valores.isEmpty() && !it->valores.contains(valor))
                errores << QStringLiteral("el atributo %1 de %2 vale \"%3\"; se admite %4.")
                               .arg(clave, ruta, valor, it->valores.join(QStringLiteral(", ")));
            else if (!valorValido(it->valor, valor))
                errores << QStringLiteral("el atributo %1 de %2 (\"%3\") no es %4.").arg(clave, ruta, valor, tipoValor(it->valor));
        }
        // Asks just for presence; an empty value was already judged in the loop above.
        for (const Atributo &a : r.atributos)
            if (a.requerido && !n.hasAttribute(a.nombre))
                errores << QStringLiteral("falta el atributo %1 en %2.").arg(a.nombre, ruta);
    }
};

} // namespace

QStringList RevisarEstructuraDetallista(const xml::Node &d)
{
    Revision r;
    // The null test must come first, before the node is asked for its name. Any other element gets
    // this one text and no walk, since the rules would only yield misleading faults for it.
    if (!d || d.localName() != u"detallista" || d.namespaceUri() != kUri)
        return {QStringLiteral("no es un elemento detallista:detallista.")};
    // The element's own name starts the path that the messages show.
    r.elemento(d, detallista(), d.name());
    return r.errores;
}

} // namespace nuv::cfdi40
