// The SAT's rules a PAC applies, checked on the document as it will be
// written: a sound invoice passes, and each fault the PAC would refuse is
// found with its code.

#include "Apoyo.h"

#include "cfdi40/CatalogosSat40.h"
#include "cfdi40/ReglasSat40.h"

#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace nuv::cfdi40;
using namespace nuv::cfdi40::prueba;
using nuv::text::Decimal;

namespace {

// Alters copies of the sound invoice facturaBase(), runs them through RevisarReglasSat40 and
// checks the findings by code, through codigos, or by their message text. The set made by codigos
// drops order and repetition, so a test can ask for one code while other rules also complain. The
// rules can be given a Comprobante40 or an ElementoDoc tree, and the tree form lets a test set the
// written text of a number. The catalogue argument is null throughout. One test registers a rule
// of its own for an invented complement, and the last asks TasaOCuotaEnCatalogo directly.
QSet<QString> codigos(const QList<Incumplimiento> &f)
{
    QSet<QString> c;
    for (const Incumplimiento &i : f)
        c.insert(i.regla);
    return c;
}

// Puts the findings one to a line for the output of a failed check.
std::string texto(const QList<Incumplimiento> &f) { return MensajesReglas(f).join(u'\n').toStdString(); }

// Reads the number from text and not from a double: 1.005 as a double lies just under its value
// and could round to 1.00 where the tree test expects 1.01.
Decimal d(const char *t) { return Decimal::fromString(QString::fromLatin1(t)); }

} // namespace

// The tree keeps elements, names and values in the order written; paths
// give their descendants in that order.
TEST(ReglasSat, ElArbolSigueElOrdenEscrito)
{
    // ArbolDeSalida hands the callback a Salida and returns what was written to it as a tree, so
    // the test needs no invoice.
    const ElementoDoc raiz = ArbolDeSalida([](Salida &s) {
        // Writes one element with a single attribute; the attribute has to come between opening
        // and closing.
        const auto hoja = [&s](QStringView nombre, const QString &n) {
            s.abrir(nombre);
            s.atributo(u"n", n);
            s.cerrar();
        };
        s.abrir(u"a:R");
        s.abrir(u"a:X");
        hoja(u"a:Y", QStringLiteral("1"));
        hoja(u"a:Z", QStringLiteral("z"));
        hoja(u"a:Y", QStringLiteral("2"));
        s.cerrar();
        s.abrir(u"a:X");
        // The attribute is written before the child is opened, while X is still the element being
        // filled. At two decimals 1.005 becomes 1.01.
        s.numero(u"Importe", d("1.005"), 2);
        hoja(u"a:Y", QStringLiteral("3"));
        s.cerrar();
        s.cerrar();
    });
    QStringList ns;
    // Steps of a path are names without prefix, so X finds a:X, although nombre keeps the prefix.
    // The first X gives 1 and 2, skipping Z, and the second gives 3.
    for (const ElementoDoc *y : raiz.ruta({u"X", u"Y"}))
        ns << y->valor(u"n");
    EXPECT_EQ(ns, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // An empty path yields the root itself, by address: the pointers lead into the tree, which
    // must outlive them.
    EXPECT_EQ(raiz.ruta({}), QList<const ElementoDoc *>{&raiz});
    // One step without a match empties the whole result.
    EXPECT_TRUE(raiz.ruta({u"X", u"Q"}).isEmpty());
    EXPECT_EQ(raiz.ruta({u"X"}).size(), 2);
    // QList::value gives a default element when the index is out of range, so a lost child fails
    // the comparison and does not crash the test.
    EXPECT_EQ(raiz.hijos.value(1).valor(u"Importe"), QStringLiteral("1.01"));
    EXPECT_EQ(raiz.hijos.value(0).hijos.value(1).nombre, QStringLiteral("a:Z"));
}

// The other tests start from this invoice, so when this one fails their findings may come from the
// base and not from their change.
TEST(ReglasSat, LaFacturaSanaPasa)
{
    const auto f = RevisarReglasSat40(facturaBase(), nullptr);
    EXPECT_TRUE(f.isEmpty()) << texto(f);
}

// A finding says where it lies: the line by its number, a summary tax by
// its group, a payment's document by both numbers.
TEST(ReglasSat, LaFallaDiceDondeEsta)
{
    Comprobante40 c = facturaBase();
    c.conceptos.append(c.conceptos[0]);
    c.conceptos[1].objetoImp = QStringLiteral("09");
    c.conceptos[1].traslados[0].importe = Decimal(150);
    c.subTotal = Decimal(2000);
    c.impuestos->traslados[0].base = Decimal(2000);
    c.impuestos->traslados[0].importe = Decimal(310);
    c.impuestos->totalTrasladados = Decimal(310);
    c.total = Decimal(2310);
    const QString t = MensajesReglas(RevisarReglasSat40(c, nullptr)).join(u'\n');
    EXPECT_TRUE(t.contains(u"concepto 2, ObjetoImp=09. [CFDI40170]")) << t.toStdString();
    // 1000 by 0.16 is 160, and the message gives the accepted range to a millionth on either side;
    // 150 falls far outside it.
    EXPECT_TRUE(t.contains(u"concepto 2, Importe=150.000000 para la base 1000.000000 por 0.160000 (entre 159.999999 y 160.000001). [CFDI40180]"))
        << t.toStdString();
    EXPECT_FALSE(t.contains(u"concepto 1")) << t.toStdString();

    c = facturaBase();
    // Only the summary's rate changes. The lines still say 0.16, so the summary group matches none
    // of them and gives a second finding besides the one for its amount.
    c.impuestos->traslados[0].tasaOCuota = Decimal::fromString(u"0.17");
    const QString g = MensajesReglas(RevisarReglasSat40(c, nullptr)).join(u'\n');
    EXPECT_TRUE(g.contains(u": 002 Tasa 0.170000. [CFDI40219]")) << g.toStdString();
    EXPECT_TRUE(g.contains(u"el traslado 002 Tasa 0.170000 no está en los conceptos. [CFDI40215]")) << g.toStdString();
}

TEST(ReglasSat, CadaFallaConSuCodigo)
{
    // A case is a change to a fresh base invoice and the code it must bring out; nombre is just
    // for the failure output.
    struct Caso {
        const char *nombre;
        std::function<void(Comprobante40 &)> cambiar;
        const char *codigo;
    };
    const Caso casos[] = {
        {"place of issue of four digits", [](Comprobante40 &c) { c.lugarExpedicion = QStringLiteral("6400"); }, "CFDI40126"},
        {"place of issue of six digits", [](Comprobante40 &c) { c.lugarExpedicion = QStringLiteral("640001"); }, "CFDI40126"},
        {"place of issue with a letter", [](Comprobante40 &c) { c.lugarExpedicion = QStringLiteral("64O00"); }, "CFDI40126"},
        {"place of issue in other digits", [](Comprobante40 &c) { c.lugarExpedicion = QString::fromUtf16(u"\u0666\u0664000"); }, "CFDI40126"},
        {"no date", [](Comprobante40 &c) { c.fecha = QDateTime(); }, "CFDI40101"},
        {"local taxes left out of the total",
         [](Comprobante40 &c) {
             // Adds 10 of local tax and leaves the header at 1160, ten short of what it should
             // then be.
             ImpuestosLocales l;
             l.traslados.append({QStringLiteral("ISH"), d("1"), Decimal(10)});
             l.totalTraslados = Decimal(10);
             c.impuestosLocales = l;
         },
         "CFDI40119"},
        {"transfer line object of tax without taxes",
         [](Comprobante40 &c) {
             // A transfer has no payment data, no tax summary and zero totals, so these are
             // cleared together. The line loses its taxes while its objetoImp is left as it was,
             // and that contradiction is what the code stands for.
             c.tipoDeComprobante = QStringLiteral("T");
             c.formaPago.clear();
             c.metodoPago.clear();
             c.impuestos.reset();
             c.subTotal = c.total = Decimal(0);
             c.conceptos[0].traslados.clear();
         },
         "CFDI40171"},
        {"one unit at the unit price, the old amount",
         [](Comprobante40 &c) {
             // 1 by 500 gives 500, but the line still carries its old amount of 1000.
             c.conceptos[0].cantidad = Decimal(1);
             c.conceptos[0].valorUnitario = Decimal(500);
         },
         "CFDI40167"},
        {"IEPS by quota: base times quota",
         [](Comprobante40 &c) {
             // 1000 by a quota of 0.5 is 500, not the 5 written. The summary and totals take the
             // same 5 (160 + 5 = 165, 1165 in all), so the sums still agree and the line amount is
             // the fault.
             c.conceptos[0].traslados.append({Decimal(1000), QStringLiteral("003"), QStringLiteral("Cuota"), d("0.5"), Decimal(5)});
             c.impuestos->traslados.append({Decimal(1000), QStringLiteral("003"), QStringLiteral("Cuota"), d("0.5"), Decimal(5)});
             c.impuestos->totalTrasladados = Decimal(165);
             c.total = Decimal(1165);
         },
         "CFDI40180"},
        {"bimonthly global invoice of a company",
         [](Comprobante40 &c) {
             // The generic receiver's fields are set as a group, with its postcode equal to the
             // place of issue, so that the receiver is consistent and the issuer's regime is left
             // to be found.
             c.receptor.rfc = QStringLiteral("XAXX010101000");
             c.receptor.nombre = QStringLiteral("PUBLICO EN GENERAL");
             c.receptor.domicilioFiscal = c.lugarExpedicion;
             c.receptor.regimenFiscal = QStringLiteral("616");
             c.receptor.usoCFDI = QStringLiteral("S01");
             c.informacionGlobal = InformacionGlobal{QStringLiteral("05"), QStringLiteral("13"), QStringLiteral("2024")};
             c.emisor.regimenFiscal = QStringLiteral("621");
         },
         "CFDI40141"},
        {"relation type of CFDI 3.3", [](Comprobante40 &c) { c.relacionados.append({QStringLiteral("08"), {QStringLiteral("41111111-2222-4333-8444-555555555555")}}); },
         "CFDI40137"},
        {"discount in a line, none in the header", [](Comprobante40 &c) { c.conceptos[0].descuento = Decimal(10); }, "CFDI40111"},
        {"generic receiver with a regime", [](Comprobante40 &c) { c.receptor.rfc = QStringLiteral("XEXX010101000"); c.receptor.domicilioFiscal = c.lugarExpedicion; }, "CFDI40159"},
        {"company receiver with a personal deduction", [](Comprobante40 &c) { c.receptor.usoCFDI = QStringLiteral("D01"); }, "CFDI40161"},
        {"summary a cent off its lines", [](Comprobante40 &c) { c.impuestos->traslados[0].importe = d("160.01"); c.impuestos->totalTrasladados = d("160.01"); c.total = d("1160.01"); }, "CFDI40221"},
        {"rate outside c_TasaOCuota",
         [](Comprobante40 &c) {
             // The amounts are worked out again for 0.15 (150 of tax, 1150 in all), which leaves
             // the arithmetic right and the rate itself as the thing to refuse.
             c.conceptos[0].traslados[0].tasaOCuota = d("0.15");
             c.conceptos[0].traslados[0].importe = Decimal(150);
             c.impuestos->traslados[0].tasaOCuota = d("0.15");
             c.impuestos->traslados[0].importe = Decimal(150);
             c.impuestos->totalTrasladados = Decimal(150);
             c.total = Decimal(1150);
         },
         "CFDI40179"},
        {"PPD paid in cash", [](Comprobante40 &c) { c.metodoPago = QStringLiteral("PPD"); }, "CFDI40105"},
    };
    for (const Caso &k : casos) {
        // A new copy for each case, so no change carries over into the next.
        Comprobante40 c = facturaBase();
        k.cambiar(c);
        const auto f = RevisarReglasSat40(c, nullptr);
        // Asks whether the code is among the findings, not whether it is alone, because one change
        // can break several rules.
        EXPECT_TRUE(codigos(f).contains(QString::fromLatin1(k.codigo))) << k.nombre << "\n" << texto(f);
        // The walk that also writes the texts (generation's) finds the same.
        TextosDocumento t;
        QString e;
        // Compares the message lists whole, so both ways of calling must agree on order and
        // wording as well as on codes.
        EXPECT_EQ(MensajesReglas(RevisarReglasSat40(c, nullptr, &t, &e)), MensajesReglas(f)) << k.nombre;
    }
}

TEST(ReglasSat, ElMensajeDiceQueYCuanto)
{
    Comprobante40 c = facturaBase();
    ImpuestosLocales l;
    l.traslados.append({QStringLiteral("ISH"), d("1"), Decimal(10)});
    l.totalTraslados = Decimal(10);
    c.impuestosLocales = l;
    // The whole list is compared, so this must also be the only finding: 1000 + 160 = 1160 as
    // written, 1170 with the 10 of local tax.
    EXPECT_EQ(MensajesReglas(RevisarReglasSat40(c, nullptr)),
              QStringList{QStringLiteral("El total no es el subtotal menos el descuento, más los impuestos trasladados y "
                                         "menos los retenidos (con los impuestos locales): Total=1160.00, esperado 1170.00 "
                                         "con los impuestos locales. [CFDI40119]")});
}

// The bounds are the SAT's: a quantity written without decimals allows half
// a unit, one written with six almost none.
TEST(ReglasSat, LimitesDelImporte)
{
    // Numbers are kept as text because their count of decimals sets the tolerance. In the third
    // row 3.000000 by 333.330000 is 999.99, a cent away from 1000, and six decimals leave far less
    // room than that. In the first, a plain 3 may stand for anything from about 2.5 to 3.5, so
    // 1000 fits.
    const struct {
        const char *cantidad, *valor, *importe;
        bool pasa;
    } casos[] = {
        {"3", "333.333333", "1000.000000", true},
        {"3", "333.333333", "999.999999", true},
        {"3.000000", "333.330000", "1000.000000", false},
        {"2", "1000", "2000.000000", true},
    };
    for (const auto &k : casos) {
        Comprobante40 c = facturaBase();
        // Written as given: the tree reads the text, so build it by hand.
        ElementoDoc raiz = ArbolComprobante40(c);
        // Finds the first line of the invoice and overwrites its three attributes. The bindings
        // are references, so the change lands in the tree.
        for (ElementoDoc &con : raiz.hijos)
            if (con.local() == u"Conceptos")
                for (auto &[n, v] : con.hijos[0].atributos) {
                    if (n == u"Cantidad")
                        v = QString::fromLatin1(k.cantidad);
                    if (n == u"ValorUnitario")
                        v = QString::fromLatin1(k.valor);
                    if (n == u"Importe")
                        v = QString::fromLatin1(k.importe);
                }
        // Looks at this one code: the new amounts no longer add up with the header, and findings
        // about that do not matter here.
        const bool falla = codigos(RevisarReglasSat40(raiz, nullptr)).contains(QStringLiteral("CFDI40167"));
        EXPECT_EQ(!falla, k.pasa) << k.cantidad << " x " << k.valor << " = " << k.importe;
    }
}

namespace {

// A complement that writes one number; its rule hands the number's text
// back as it found it in the tree.
class NodoConNumero final : public NodoComplemento {
public:
    explicit NodoConNumero(Decimal v) : m_v(v) {}
    // Prefix, namespace and schema location are invented, so that the node meets no real
    // complement.
    EspacioNombres espacio() const override
    {
        return {QStringLiteral("prueba"), QStringLiteral("urn:prueba"), QStringLiteral("urn:prueba.xsd")};
    }
    // Writes one element with its number at two decimals, so 12.5 becomes the text 12.50 that the
    // rule later reads.
    void emitir(Salida &s) const override
    {
        s.abrir(u"prueba:ConNumero");
        s.numero(u"Valor", m_v, 2);
        s.cerrar();
    }

private:
    // Kept as a Decimal; it becomes text when emitir runs, which is the text whose lifetime is
    // being tested.
    Decimal m_v;
};

} // namespace

// The texts of the numbers the rules read outlive the walk that wrote them
// when a rule gives one back, whatever walks come after.
TEST(ReglasSat, LoQueUnaReglaDevuelveSobreviveAlRecorrido)
{
    // The rule is registered under the element's name without its prefix, and it stays registered
    // after this test.
    RegistrarReglasComplemento40(QStringLiteral("ConNumero"),
                                 [](const ElementoDoc &, const ElementoDoc &x, const CatalogosReglas *, QList<Incumplimiento> &f) {
                                     // Passes the attribute value straight into the finding,
                                     // without building a new text, which is what makes its
                                     // lifetime matter.
                                     f.append({QStringLiteral("PRUEBA"), x.valor(u"Valor")});
                                 });
    const auto revisa = [](const char *valor) {
        Comprobante40 c = facturaBase();
        c.complementos.append(std::make_shared<NodoConNumero>(d(valor)));
        // Holder of the written texts, local on purpose: it is gone when the lambda returns, while
        // the findings live on.
        TextosDocumento t;
        QString e;
        return RevisarReglasSat40(c, nullptr, &t, &e);
    };
    // The four walks finish before a single message is read, so memory that was freed or used
    // again would show as wrong text.
    QList<QList<Incumplimiento>> vistas;
    for (const char *v : {"12.5", "98.76", "3", "44.44"})
        vistas.append(revisa(v));
    // Collects the test rule's messages and passes over other findings.
    QStringList dados;
    for (const auto &f : vistas)
        for (const Incumplimiento &i : f)
            if (i.regla == u"PRUEBA")
                dados << i.mensaje;
    EXPECT_EQ(dados, QStringList({QStringLiteral("12.50"), QStringLiteral("98.76"), QStringLiteral("3.00"),
                                  QStringLiteral("44.44")}));
}

// c_TasaOCuota by tax, factor and direction: fixed rates match exactly, a
// range takes both ends, and a row serves only the direction it allows.
TEST(ReglasSat, TasaOCuotaDelCatalogo)
{
    // traslado picks the direction asked for, transferred or withheld, and esta says whether the
    // catalogue must have the rate.
    struct Caso {
        const char *impuesto, *factor, *tasa;
        bool traslado, esta;
    };
    // 0.16 and 0.160000 both match, so rates compare by value. Withheld 002 takes 0.106667 and its
    // upper end 0.160000 but not 0.160001. The 003 rate of 0.03 exists as transferred and not as
    // withheld. Keys and factor names must match exactly: 02 and tasa in lower case find nothing.
    const Caso casos[] = {
        {"002", "Tasa", "0.160000", true, true},    {"002", "Tasa", "0.16", true, true},
        {"002", "Tasa", "0.080000", true, true},    {"002", "Tasa", "0.150000", true, false},
        {"002", "Tasa", "0.106667", false, true},   {"002", "Tasa", "0.160000", false, true},
        {"002", "Tasa", "0.160001", false, false},  {"002", "Cuota", "0.160000", true, false},
        {"003", "Tasa", "0.030000", true, true},    {"003", "Tasa", "0.030000", false, false},
        {"003", "Tasa", "0.265000", false, true},   {"003", "Cuota", "72.160500", true, true},
        {"003", "Cuota", "72.160501", false, false}, {"001", "Tasa", "0.100000", false, true},
        {"001", "Tasa", "0.100000", true, false},   {"004", "Tasa", "0.160000", true, false},
        {"002", "tasa", "0.160000", true, false},   {"02", "Tasa", "0.160000", true, false},
    };
    for (const Caso &k : casos)
        EXPECT_EQ(TasaOCuotaEnCatalogo(QString::fromLatin1(k.impuesto), QString::fromLatin1(k.factor), d(k.tasa), k.traslado),
                  k.esta)
            << k.impuesto << " " << k.factor << " " << k.tasa << (k.traslado ? " traslado" : " retencion");
}
