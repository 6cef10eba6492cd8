// Payment receipts from capture to sealed file, on both engines: each
// receipt is saved through the receipt's save, generated from its rows and
// checked by the SAT's own schemas and transform, and its arithmetic
// checked the way the SAT validates a Pagos 2.0 node.

#include "Apoyo.h"
#include "PagosReal.h"

#include "cfdi40/Render40.h"
#include "pagos/CargadorPago40.h"
#include "pagos/ImpuestosPagos20.h"
#include "platform/db/Db.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace nuv;
using nuv::text::Decimal;
using test::EmpresaReal;
using test::PagosReal;

namespace {

// Takes amounts as text so that a value such as 0.01 is held as an exact decimal and never passes
// through a double.
Decimal D(const char *s) { return Decimal::fromString(QString::fromLatin1(s)); }

// The Pagos 2.0 node of a written file, attribute by attribute.
struct NodoLeido {
    // Attributes are kept as the text written in the file, under their local names, so a test can
    // tell an absent attribute from a zero and "1" from "1.0000000000".
    QHash<QString, QString> totales;
    // Docto and Pago are filled by position in leerNodo, with the attributes first and empty lists
    // after them, so the order of their members matters.
    struct Docto {
        QHash<QString, QString> a;
        QList<QHash<QString, QString>> traslados, retenciones;
    };
    struct Pago {
        QHash<QString, QString> a;
        QList<Docto> doctos;
        QList<QHash<QString, QString>> trasladosP, retencionesP;
    };
    // Payments keep the order of the file, which lets the tests match pagos[0] and pagos[1] with
    // the payments as captured.
    QList<Pago> pagos;
    QHash<QString, QString> concepto;
};

// Reads the file in one forward pass. Nesting is rebuilt from document order: a child goes to the
// last payment, or to that payment's last document, so each parent must have been met before its
// children. Names are compared without their prefix, and "Pagos" does not match "Pago", so the
// wrapper adds no payment. With several concepts the last one would be kept.
NodoLeido leerNodo(const QByteArray &xml)
{
    NodoLeido n;
    QXmlStreamReader r(xml);
    // Copies the attributes of the element the reader stands on, so it has to be called before the
    // next readNext moves on.
    auto attrs = [&r] {
        QHash<QString, QString> h;
        for (const auto &a : r.attributes())
            h.insert(a.name().toString(), a.value().toString());
        return h;
    };
    while (!r.atEnd()) {
        // On malformed XML readNext returns Invalid, which is skipped here, and atEnd then ends
        // the loop; the error is reported after it.
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString e = r.name().toString();
        if (e == u"Concepto")
            n.concepto = attrs();
        else if (e == u"Totales")
            n.totales = attrs();
        else if (e == u"Pago")
            n.pagos.append({attrs(), {}, {}, {}});
        else if (e == u"DoctoRelacionado")
            n.pagos.last().doctos.append({attrs(), {}, {}});
        else if (e == u"TrasladoDR")
            n.pagos.last().doctos.last().traslados.append(attrs());
        else if (e == u"RetencionDR")
            n.pagos.last().doctos.last().retenciones.append(attrs());
        else if (e == u"TrasladoP")
            n.pagos.last().trasladosP.append(attrs());
        else if (e == u"RetencionP")
            n.pagos.last().retencionesP.append(attrs());
    }
    // A parse error marks the test as failed but does not stop it, so the caller gets whatever was
    // read up to that point.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return n;
}

// Reads an amount, with the default standing in for an absent attribute. The default is 0 for sums
// and is given as "1" for exchange rates and equivalences, where an absent value must leave the
// amount as it is and must not become a zero divisor.
Decimal num(const QHash<QString, QString> &h, const char *k, const char *falta = "0")
{
    return Decimal::fromString(h.value(QString::fromLatin1(k), QString::fromLatin1(falta)));
}

// What the SAT recomputes: the totals from each payment's ImpuestosP times
// its exchange rate, what the documents are paid against each payment's
// amount, and each balance.
void revisarAritmetica(const NodoLeido &n)
{
    // One cent is the slack allowed for totals, since the file writes rounded figures while the
    // sums below are kept unrounded.
    const Decimal centavo = D("0.01");
    // The sums in pesos over the whole receipt: base and tax at 16 %, at 8 %, the bases at 0 % and
    // exempt, the three withholdings and the payments' amount.
    Decimal b16, i16, b8, i8, b0, bEx, rIva, rIsr, rIeps, monto;
    for (const auto &p : n.pagos) {
        // The rate turns this payment's figures into pesos. A payment without TipoCambioP counts
        // at 1, so a payment in pesos adds its own amount.
        const Decimal tc = num(p.a, "TipoCambioP", "1");
        monto += num(p.a, "Monto") * tc;
        Decimal pagado;
        for (const auto &d : p.doctos) {
            // EquivalenciaDR is units of the document's currency per unit of the payment's, so the
            // conversion divides: 1160 pesos at 20 are 58 dollars. Ten decimals keep the
            // division's rounding far below the cent allowed further down.
            pagado += num(d.a, "ImpPagado").divide(num(d.a, "EquivalenciaDR", "1"), 10);
            // Balances are compared exactly, with no slack, because the three figures are in the
            // same currency and involve no conversion.
            EXPECT_EQ(num(d.a, "ImpSaldoInsoluto"), num(d.a, "ImpSaldoAnt") - num(d.a, "ImpPagado"));
            EXPECT_GE(num(d.a, "ImpSaldoInsoluto"), Decimal(0));
            // Base times rate may differ from the written amount by one unit in the sixth decimal.
            // A transfer without ImporteDR, as an exempt one is, has nothing to compare.
            for (const auto &t : d.traslados)
                if (t.contains(QStringLiteral("ImporteDR")))
                    EXPECT_LE((num(t, "BaseDR") * num(t, "TasaOCuotaDR") - num(t, "ImporteDR")).abs(), D("0.000001"));
        }
        // Checks an upper bound and no more: documents may be paid less than the payment's amount,
        // but not more than a cent above it.
        EXPECT_LE(pagado, num(p.a, "Monto") + centavo) << "the documents are paid more than the payment's amount";
        for (const auto &t : p.trasladosP) {
            // The totals compared below have transfer entries for IVA (002) alone, so a transfer
            // of another tax is left out of the sums.
            if (t.value(QStringLiteral("ImpuestoP")) != u"002")
                continue;
            // Converted payment by payment, before summing, because each payment may carry its own
            // rate: a base of 150 dollars at 20 adds 3000 pesos.
            const Decimal base = num(t, "BaseP") * tc, imp = num(t, "ImporteP") * tc;
            // The rate is matched as text with its six decimals. A rate written another way, such
            // as "0.16", would enter no sum, and the comparison with the totals would show it.
            const QString tasa = t.value(QStringLiteral("TasaOCuotaP"));
            if (t.value(QStringLiteral("TipoFactorP")) == u"Exento")
                bEx += base;
            else if (tasa == u"0.160000")
                b16 += base, i16 += imp;
            else if (tasa == u"0.080000")
                b8 += base, i8 += imp;
            else if (tasa == u"0.000000")
                b0 += base;
        }
        // Withholdings are told apart by tax alone, whatever their rate: 001 goes to ISR, 002 to
        // IVA and any other code to IEPS.
        for (const auto &r : p.retencionesP) {
            const Decimal imp = num(r, "ImporteP") * tc;
            const QString k = r.value(QStringLiteral("ImpuestoP"));
            (k == u"001" ? rIsr : k == u"002" ? rIva : rIeps) += imp;
        }
    }
    // Pairs each attribute of Totales with the sum it must declare, so a failure names the
    // attribute.
    const std::pair<const char *, Decimal> esperados[] = {
        {"TotalTrasladosBaseIVA16", b16}, {"TotalTrasladosImpuestoIVA16", i16}, {"TotalTrasladosBaseIVA8", b8},
        {"TotalTrasladosImpuestoIVA8", i8}, {"TotalTrasladosBaseIVA0", b0},     {"TotalTrasladosBaseIVAExento", bEx},
        {"TotalRetencionesIVA", rIva},      {"TotalRetencionesISR", rIsr},      {"TotalRetencionesIEPS", rIeps},
        {"MontoTotalPagos", monto}};
    // An absent total reads as 0. It therefore agrees with a sum of zero and fails against any sum
    // above a cent.
    for (const auto &[k, v] : esperados)
        EXPECT_LE((num(n.totales, k) - v).abs(), centavo) << k << ": " << num(n.totales, k) << " vs " << v;
}

// Fixture for the tests that need a database. The database, the company and the payments helper
// are created once and shared by the whole suite, so invoices and receipts saved by one test stay
// for the next. Tests look their rows up by serie and folio, compare row counts before and after,
// and make most of their edits of stored rows inside a transaction that is never committed.
class Recibos : public ::testing::Test {
protected:
    // Failures here are stored and not asserted, and SetUp turns them into a skip or a failure of
    // each test: s_skip when the environment lacks something, s_error when preparing the company
    // failed.
    static void SetUpTestSuite()
    {
        // A null result means there is no database to test on; the reason comes back in s_skip.
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        // Dropping the database here is what makes SetUp skip the tests, since it looks at s_base
        // and not at the text of the reason.
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
            s_base.reset();
            return;
        }
        // The company comes first because the payments helper is built on it.
        s_emp = std::make_unique<EmpresaReal>();
        s_pagos = std::make_unique<PagosReal>(*s_emp);
        QString e;
        // The company must exist before the payments are prepared; the short circuit also keeps
        // the first error, as preparar does not run after a failed crear.
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e) || !s_pagos->preparar(&e)) {
            s_error = e;
            return;
        }
        // The ten-digit equivalence change dated where the receipts below need it.
        s_base->db().exec(QStringLiteral("UPDATE CAMBIOS_SAT SET FECHA = ?"), {QDateTime(QDate(2025, 3, 20), QTime(9, 0))});
    }
    static void TearDownTestSuite()
    {
        // Released in the reverse order of creation, so the payments helper goes before the
        // company it was given, and both go before the database.
        s_pagos.reset();
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        // The skip is tested first: without a database there is nothing to run, whereas an error
        // with a database present is a real failure and must not pass as a skip.
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    // Valid only while s_base is set, which SetUp has made sure of before a test body runs.
    db::Db &db() { return s_base->db(); }

    // Saves an invoice payable later (PPD) with payment form 99, the kind of invoice a payment
    // receipt settles. A failed save is recorded without stopping the test, and the returned folio
    // is then not above zero.
    EmpresaReal::Guardado factura(const QList<EmpresaReal::Linea> &lineas, const QString &moneda = QStringLiteral("MXN"),
                                  const QString &tipoCambio = QStringLiteral("1"))
    {
        EmpresaReal::Captura c;
        c.lineas = lineas;
        c.moneda = moneda;
        c.tipoCambio = tipoCambio;
        c.metodoPago = QStringLiteral("PPD");
        c.formaPago = QStringLiteral("99");
        QString e;
        const auto g = s_emp->captura(c, &e);
        EXPECT_GT(g.folio, 0) << e.toStdString();
        return g;
    }

    // Captures and saves a receipt in one step. The check does not stop the test, which is why
    // callers assert the folio again before they use the receipt. A null date is passed on when
    // the caller gives none.
    EmpresaReal::Guardado recibo(const QList<PagosReal::Pago> &pagos, const QDateTime &ahora = {})
    {
        QString e;
        const auto g = s_pagos->recibo(pagos, &e, ahora);
        EXPECT_GT(g.folio, 0) << e.toStdString();
        return g;
    }

    // A receipt in pesos paying one invoice of 116.00 in full.
    EmpresaReal::Guardado reciboDeUnaFactura()
    {
        PagosReal::Pago p;
        // 100 plus 16 % IVA is 116, so the payment leaves a balance of zero. No equivalence is
        // given, as both sides are in pesos.
        p.doctos = {{factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}}), Decimal(116), {}}};
        return recibo({p});
    }

    // What generar returns: the bytes of the file, its original chain and its parsed payments
    // node. All three are empty when generation failed.
    struct Generado {
        QByteArray xml;
        QString cadena;
        NodoLeido nodo;
    };
    // Generates the receipt, checks its file with the SAT's tools and its arithmetic.
    Generado generar(const EmpresaReal::Guardado &g, const QString &nombre)
    {
        // Generation runs on the stored rows, so a test can change them after the save and see the
        // effect in the file.
        const cfdi40::ResultadoGeneracion r = s_pagos->genera(g);
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        Generado out;
        QFile f(r.rutaXml);
        // The empty result has no payments, so callers must assert the number of payments before
        // they index into the list.
        if (!r.ok || !f.open(QIODevice::ReadOnly))
            return out;
        out.xml = f.readAll();
        out.cadena = r.cadena;
        out.nodo = leerNodo(out.xml);
        revisarAritmetica(out.nodo);
        // The engine's name is part of the test file's name, which keeps the runs on the two
        // engines apart.
        const auto check = cfdi40::prueba::revisarConSat(nombre + u'_' + test::testEngineName(), out.xml, out.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        // The fixed concept with its end tag; the node after one tab in a
        // wrapper of none, with an empty line before its end.
        EXPECT_TRUE(out.xml.contains("ObjetoImp=\"01\">\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n<cfdi:Complemento>\r\n"
                                     "\t<pago20:Pagos Version=\"2.0\">\r\n"));
        // The ending is compared byte for byte, CRLF line ends included, so a change in the
        // writer's layout fails here even when the XML remains equivalent.
        EXPECT_TRUE(out.xml.endsWith("</pago20:Pagos>\r\n\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"));
        return out;
    }

    // Static because the suite's set-up and tear-down are static functions and every test gets a
    // new fixture object.
    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline std::unique_ptr<PagosReal> s_pagos;
    // s_skip explains why the tests cannot run; s_error holds a failed preparation and must be
    // empty for a test to go on.
    static inline QString s_skip, s_error;
};

TEST_F(Recibos, EjemploDelSegmentoDePagos)
{
    // One service of 100 pesos, 116 with IVA, paid in full by a payment that keeps the helper's
    // default date, form and currency.
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}});
    PagosReal::Pago p;
    p.doctos = {{f, Decimal(116), {}}};
    const auto g = recibo({p});
    ASSERT_GT(g.folio, 0);
    const Generado r = generar(g, QStringLiteral("pagos_ejemplo"));
    const QString u = PagosReal::uuidDe(f);
    // The expected tail of the chain, in order: the fixed concept, the node's version, the totals
    // (base 100.00, tax 16.00, amount 116.00), the payment, the related document with its balances
    // 116.00, 116.00 and 0.00, the document's tax and last the payment's tax. The fiscal UUID
    // fills the first placeholder and the invoice's folio the second.
    const QString segmento = QStringLiteral("|84111506|1|ACT|Pago|0|0|01|2.0|100.00|16.00|116.00|2025-03-10T12:00:00|03|MXN|1|"
                                            "116.00|%1|A|%2|MXN|1|1|116.00|116.00|0.00|02|100.000000|002|Tasa|0.160000|"
                                            "16.000000|100.000000|002|Tasa|0.160000|16.000000||")
                                 .arg(u)
                                 .arg(f.folio);
    EXPECT_TRUE(r.cadena.endsWith(segmento)) << r.cadena.toStdString();
    // The receipt's own header: nil amounts without decimals, no payment method.
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|0|XXX|0|P|01|06300|"))) << r.cadena.toStdString();
    // The equals sign keeps the search to whole attribute names: the payment's own FormaDePagoP
    // does not contain "FormaPago=".
    EXPECT_FALSE(r.xml.contains("MetodoPago=") || r.xml.contains("CondicionesDePago=") || r.xml.contains("FormaPago="));
    EXPECT_EQ(r.nodo.concepto.value(QStringLiteral("Cantidad")), QStringLiteral("1"));
    EXPECT_EQ(r.nodo.concepto.value(QStringLiteral("ValorUnitario")), QStringLiteral("0"));
}

// A receipt whose complement code is not the payments one (a row imported
// or edited by hand) states its terms, in its own currency, and carries no
// complement; a code with trailing blanks is still the payments one.
TEST_F(Recibos, SinElCodigoDePagosLlevaCondicionesYNingunComplemento)
{
    const auto g = reciboDeUnaFactura();
    ASSERT_GT(g.folio, 0);
    // The receipt's key, appended to the new values so that it fills the last two placeholders of
    // the update.
    const QVariantList clave{g.serie, g.folio};
    // Rewrites the three columns that decide the case. Every call sets all three, so a case starts
    // from known values without undoing the previous one. A null term is bound as a typed null and
    // not as an empty string.
    const auto guarda = [&](const char *complemento, const char *plazo, const char *moneda) {
        return db().exec(QStringLiteral("UPDATE PAGOS SET COMPLEMENTO = ?, PLAZO = ?, MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                         QVariantList{QString::fromLatin1(complemento),
                                      plazo ? QVariant(QString::fromLatin1(plazo)) : QVariant(QMetaType(QMetaType::QString)),
                                      QString::fromLatin1(moneda)}
                             + clave);
    };
    // A null in condiciones marks the case that must still carry the complement. The code is
    // compared with its version and its case: "CRPagos" and "crpagos2.0" are not the payments one,
    // while trailing blanks do not count. A term of "0" gives CONTADO; "30" or no term gives
    // CREDITO.
    const struct {
        const char *complemento, *plazo, *condiciones, *moneda;
    } casos[] = {
        {"", "0", "CONTADO", "XXX"},
        {"CRPagos", nullptr, "CREDITO", "MXN"},
        {"crpagos2.0", "30", "CREDITO", "XXX"},
        {"CRPagos2.0  ", "0", nullptr, "XXX"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.complemento);
        ASSERT_TRUE(guarda(c.complemento, c.plazo, c.moneda));
        const cfdi40::ResultadoGeneracion r = s_pagos->genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        QFile f(r.rutaXml);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        // The payments code: the node must be there and the terms must not. The checks after this
        // block are for receipts without the complement, hence the continue.
        if (!c.condiciones) {
            EXPECT_TRUE(xml.contains("<pago20:Pagos Version=\"2.0\">")) << xml.constData();
            EXPECT_FALSE(xml.contains("CondicionesDePago="));
            continue;
        }
        EXPECT_TRUE(xml.contains(" CondicionesDePago=\"" + QByteArray(c.condiciones) + "\" SubTotal=\"0\"")) << xml.constData();
        // With no complement the document closes right after the concepts, with nothing between
        // them.
        EXPECT_TRUE(xml.endsWith("ObjetoImp=\"01\">\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n</cfdi:Comprobante>\r\n"))
            << xml.constData();
        // The chain ends with the concept's ObjetoImp and the closing bars, so no field of a
        // payments node follows.
        EXPECT_TRUE(r.cadena.endsWith(QStringLiteral("|84111506|1|ACT|Pago|0|0|01||"))) << r.cadena.toStdString();
        EXPECT_TRUE(xml.contains(" Moneda=\"" + QByteArray(c.moneda) + "\" Total=\"0\"")) << xml.constData();
        EXPECT_TRUE(r.cadena.contains(QStringLiteral("|%1|0|%2|0|P|").arg(QString::fromLatin1(c.condiciones), QLatin1String(c.moneda))))
            << r.cadena.toStdString();
        // The case's index goes into the name because CREDITO appears in two cases, whose files
        // would otherwise share one name.
        const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("pagos_sin_complemento_%1_").arg(QString::fromLatin1(c.condiciones))
                                                             + QString::number(int(&c - casos)) + u'_' + test::testEngineName(),
                                                         xml, r.cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
    }
    // XXX is the payments complement's currency; without the complement a
    // foreign currency still needs the exchange rate the receipt never writes.
    const struct {
        const char *complemento, *moneda, *error;
    } rehusados[] = {
        {"CRPagos2.0", "MXN", "La moneda del recibo de pago %1 debe ser XXX (\"MXN\")."},
        {"", "USD", "Una moneda distinta de MXN y XXX requiere el tipo de cambio: Moneda=USD. [CFDI40115]"},
    };
    // The same receipt is now given combinations that must be refused: the payments code with a
    // currency other than XXX, and no code with dollars.
    for (const auto &c : rehusados) {
        SCOPED_TRACE(c.moneda);
        ASSERT_TRUE(guarda(c.complemento, "0", c.moneda));
        const cfdi40::ResultadoGeneracion r = s_pagos->genera(g);
        EXPECT_FALSE(r.ok);
        // Here contains looks for a whole message in the list and not for a fragment, so the full
        // wording has to match. The placeholder becomes the serie followed by the folio; the
        // second message has none and stays as it is.
        EXPECT_TRUE(r.errores.contains(QString::fromUtf8(c.error).replace(QStringLiteral("%1"), g.serie + QString::number(g.folio))))
            << r.errores.join(u'\n').toStdString();
    }
}

TEST_F(Recibos, PagoEnDolaresDeFacturasEnDolaresYPesosAntesYDespuesDelCambio)
{
    // Receipts dated before and after the ten-digit change (20 March 2025).
    // A payment mixing currencies writes the 1 of its own currency's
    // document with ten decimals either way (CRP20277).
    struct Caso {
        // For each receipt date, the equivalences expected in the file: uno for the document in
        // dollars and veinte for the one in pesos.
        QDate fecha;
        QString uno, veinte;
    } const casos[] = {{QDate(2025, 3, 12), QStringLiteral("1.0000000000"), QStringLiteral("20.000000")},
                       {QDate(2025, 3, 25), QStringLiteral("1.0000000000"), QStringLiteral("20.0000000000")}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fecha.toString(Qt::ISODate).toStdString());
        const auto dolares = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}}, QStringLiteral("USD"),
                                     QStringLiteral("20"));
        // The second invoice is 1000 pesos plus 160 of IVA, paid with dollars at 20 pesos each.
        const auto pesos = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}});
        PagosReal::Pago p;
        p.moneda = QStringLiteral("USD");
        p.tipoCambio = Decimal(20);
        // The ampersand must be escaped in the file; left raw, it would make the XML unreadable
        // for leerNodo.
        p.numOperacion = QStringLiteral("TRF-2025 & 01");
        // The payment comes to 116 / 1 + 1160 / 20 = 174 dollars.
        p.doctos = {{dolares, Decimal(116), Decimal(1)}, {pesos, Decimal(1160), Decimal(20)}};
        // 18:00 UTC falls on the same calendar day in Mexico, so the receipt stays on the intended
        // side of the change whichever zone is used.
        const auto g = recibo({p}, QDateTime(c.fecha, QTime(18, 0), Qt::UTC));
        ASSERT_GT(g.folio, 0);
        // In several currencies every document needs its equivalence, and
        // the one in the payment's currency that of 1.
        for (const auto &[equivalencia, folio, mensaje] :
             {std::tuple{QVariant(), pesos.folio, "Falta la equivalencia"}, std::tuple{QVariant(2), dolares.folio, "debe ser 1"}}) {
            // The transaction covers one altered equivalence and is not committed; the generation
            // after this loop needs the stored values back.
            db::Transaction tx(db());
            // The invoice's folio in the condition limits the change to one of the two documents:
            // the one in pesos loses its equivalence, the one in dollars gets 2 in place of 1.
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET EQUIVALENCIA_DR = ? WHERE SERIE = ? AND FOLIO = ? "
                                                 "AND FOLIOF = ?"),
                                  {equivalencia, g.serie, g.folio, folio}));
            const cfdi40::ResultadoGeneracion rechazo = s_pagos->genera(g);
            EXPECT_FALSE(rechazo.ok);
            EXPECT_TRUE(rechazo.errores.join(u'\n').contains(QString::fromLatin1(mensaje))) << rechazo.errores.join(u'\n').toStdString();
        }
        const Generado r = generar(g, QStringLiteral("pagos_usd_") + c.fecha.toString(QStringLiteral("MMdd")));
        ASSERT_EQ(r.nodo.pagos.size(), 1);
        const auto &pago = r.nodo.pagos[0];
        EXPECT_EQ(pago.a.value(QStringLiteral("TipoCambioP")), QStringLiteral("20.000000"));
        // The amount is in the payment's currency, 116 + 58 dollars, and takes two decimals while
        // the exchange rate takes six.
        EXPECT_EQ(pago.a.value(QStringLiteral("Monto")), QStringLiteral("174.00"));
        ASSERT_EQ(pago.doctos.size(), 2);
        // The dollar document's 1 has ten decimals on both dates, because the payment mixes
        // currencies; the 20 of the peso document goes from six decimals to ten with the change.
        EXPECT_EQ(pago.doctos[0].a.value(QStringLiteral("EquivalenciaDR")), c.uno);
        EXPECT_EQ(pago.doctos[1].a.value(QStringLiteral("EquivalenciaDR")), c.veinte);
        // Taxes in the payment's currency: 100 USD + 1000 MXN / 20.
        ASSERT_EQ(pago.trasladosP.size(), 1);
        EXPECT_EQ(pago.trasladosP[0].value(QStringLiteral("BaseP")), QStringLiteral("150.000000"));
        // 16 dollars plus 160 pesos / 20 make 24.
        EXPECT_EQ(pago.trasladosP[0].value(QStringLiteral("ImporteP")), QStringLiteral("24.000000"));
        // Totals are in pesos: 150 x 20 = 3000, 24 x 20 = 480 and 174 x 20 = 3480.
        EXPECT_EQ(r.nodo.totales.value(QStringLiteral("TotalTrasladosBaseIVA16")), QStringLiteral("3000.00"));
        EXPECT_EQ(r.nodo.totales.value(QStringLiteral("TotalTrasladosImpuestoIVA16")), QStringLiteral("480.00"));
        EXPECT_EQ(r.nodo.totales.value(QStringLiteral("MontoTotalPagos")), QStringLiteral("3480.00"));
    }
}

TEST_F(Recibos, IvaDieciseisCeroYExentoConIsrRetenido)
{
    // One invoice brings together the three treatments of IVA and a withholding, so that one
    // document lends several taxes to the payment.
    const auto f = factura({{QStringLiteral("HON-1"), QStringLiteral("1"), {}},
                            {QStringLiteral("IVA0-1"), QStringLiteral("5"), {}},
                            {QStringLiteral("EXE-1"), QStringLiteral("2"), {}}});
    // HON-1 1000 + 160 IVA - 100 ISR, 500 at 0 %, 200 exempt.
    PagosReal::Pago p;
    // 1000 + 160 - 100 + 500 + 200 = 1760, the whole of the invoice.
    p.doctos = {{f, Decimal(1760), {}}};
    QString e;
    // Capture and save are separate steps here, and not the recibo helper, because the list's
    // totals are computed from the staged rows under the temporary folio before the save.
    const auto c = s_pagos->capturar({p}, &e);
    ASSERT_TRUE(c) << e.toStdString();
    // The list of payments shows the totals the save will store.
    const auto enLista = pagos::TotalesEscalonados(db(), c->folioTemp, EmpresaReal::kUsuario,
                                                   {{1, QStringLiteral("MXN"), Decimal(1), Decimal(1760)}}, &e);
    ASSERT_TRUE(enLista) << e.toStdString();
    const auto s = s_pagos->guardar(*c, {}, true);
    ASSERT_GT(s.folio, 0) << s.mensaje.toStdString() << s.errorBase.toStdString() << s.reparos.join(u'\n').toStdString();
    const Generado r = generar({QStringLiteral("P"), s.folio}, QStringLiteral("pagos_iva_isr"));
    const auto &t = r.nodo.totales;
    EXPECT_EQ(t.value(QStringLiteral("TotalRetencionesISR")), QStringLiteral("100.00"));
    EXPECT_EQ(t.value(QStringLiteral("TotalTrasladosBaseIVA16")), QStringLiteral("1000.00"));
    EXPECT_EQ(t.value(QStringLiteral("TotalTrasladosImpuestoIVA16")), QStringLiteral("160.00"));
    EXPECT_EQ(t.value(QStringLiteral("TotalTrasladosBaseIVA0")), QStringLiteral("500.00"));
    // The tax at 0 % is declared as 0.00, since there are rows at that rate.
    EXPECT_EQ(t.value(QStringLiteral("TotalTrasladosImpuestoIVA0")), QStringLiteral("0.00"));
    EXPECT_EQ(t.value(QStringLiteral("TotalTrasladosBaseIVAExento")), QStringLiteral("200.00"));
    EXPECT_EQ(t.value(QStringLiteral("MontoTotalPagos")), QStringLiteral("1760.00"));
    // No IVA was withheld, so that total is left out and not written as zero.
    EXPECT_FALSE(t.contains(QStringLiteral("TotalRetencionesIVA")));
    // The list's totals, taken before the save, must agree with those of the file generated after
    // it.
    EXPECT_EQ(enLista->baseIVAExento, D("200.00"));
    EXPECT_EQ(enLista->retencionesISR, D("100.00"));
    EXPECT_EQ(enLista->baseIVA16, D("1000.00"));
    ASSERT_EQ(r.nodo.pagos.size(), 1);
    const auto &d = r.nodo.pagos[0].doctos[0];
    // IVA at 16 %, at 0 % and exempt; the ISR goes among the withholdings and is not counted here.
    ASSERT_EQ(d.traslados.size(), 3);
    // The exempt transfer carries no rate and no amount.
    int exentos = 0;
    for (const auto &x : d.traslados)
        if (x.value(QStringLiteral("TipoFactorDR")) == u"Exento") {
            ++exentos;
            EXPECT_FALSE(x.contains(QStringLiteral("TasaOCuotaDR")) || x.contains(QStringLiteral("ImporteDR")));
        }
    // Guards the loop above, which would check nothing if no transfer were marked as exempt.
    EXPECT_EQ(exentos, 1);
    ASSERT_EQ(r.nodo.pagos[0].retencionesP.size(), 1);
    EXPECT_EQ(r.nodo.pagos[0].retencionesP[0].value(QStringLiteral("ImporteP")), QStringLiteral("100.000000"));
    // Clears what the capture staged for this user under its temporary folio, so that it is not
    // left behind for other tests.
    pagos::BorrarEscalonadosPago(db(), c->folioTemp, EmpresaReal::kUsuario, &e);
}

TEST_F(Recibos, LaSegundaParcialidadDeclaraSoloSuParte)
{
    // The price is left out here and the invoice comes to 1000 plus 160 of IVA.
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}}); // 1160
    // The order matters: the second round pays the same invoice and depends on the receipt saved
    // in the first, which is why neither runs in a transaction to be undone.
    for (int parcialidad = 1; parcialidad <= 2; ++parcialidad) {
        SCOPED_TRACE(parcialidad);
        PagosReal::Pago p;
        // 580 of 1160 is half of the invoice in both rounds.
        p.doctos = {{f, Decimal(580), {}}};
        const auto g = recibo({p});
        ASSERT_GT(g.folio, 0);
        const Generado r = generar(g, QStringLiteral("pagos_parcialidad_%1").arg(parcialidad));
        ASSERT_EQ(r.nodo.pagos.size(), 1);
        const auto &d = r.nodo.pagos[0].doctos[0];
        EXPECT_EQ(d.a.value(QStringLiteral("NumParcialidad")), QString::number(parcialidad));
        // The second payment starts from the balance the first one left: 1160 - 580 = 580, then
        // 580 - 580 = 0.
        EXPECT_EQ(d.a.value(QStringLiteral("ImpSaldoAnt")), parcialidad == 1 ? QStringLiteral("1160.00") : QStringLiteral("580.00"));
        EXPECT_EQ(d.a.value(QStringLiteral("ImpSaldoInsoluto")), parcialidad == 1 ? QStringLiteral("580.00") : QStringLiteral("0.00"));
        ASSERT_EQ(d.traslados.size(), 1);
        // Half of the invoice's taxes: 1000 / 2 = 500 and 160 / 2 = 80. Declaring the invoice's
        // full base in each receipt would count the tax twice.
        EXPECT_EQ(d.traslados[0].value(QStringLiteral("BaseDR")), QStringLiteral("500.000000"));
        EXPECT_EQ(d.traslados[0].value(QStringLiteral("ImporteDR")), QStringLiteral("80.000000"));
        EXPECT_EQ(r.nodo.totales.value(QStringLiteral("TotalTrasladosImpuestoIVA16")), QStringLiteral("80.00"));
    }
}

TEST_F(Recibos, BorrarElPagoDosDeTresConservaLosImpuestosDeCadaPago)
{
    // Three invoices with different bases, 100, 200 and 300, so that taxes attached to the wrong
    // payment show up in the amounts.
    const auto f1 = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}});
    const auto f2 = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("200")}});
    const auto f3 = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("300")}});
    QList<PagosReal::Pago> lista(3);
    lista[0].doctos = {{f1, Decimal(116), {}}};
    lista[1].doctos = {{f2, Decimal(232), {}}};
    lista[2].doctos = {{f3, Decimal(348), {}}};
    QString e;
    auto c = s_pagos->capturar(lista, &e);
    ASSERT_TRUE(c) << e.toStdString();
    // Removes the second payment from the staged rows. Payments are numbered from 1 there, while
    // the list in memory counts from 0, hence index 1 below.
    ASSERT_TRUE(pagos::EliminarPagoEscalonado(db(), c->folioTemp, EmpresaReal::kUsuario, 2, &e)) << e.toStdString();
    // The capture in memory must lose the same payment as the staged rows, or the save would work
    // from two lists that disagree.
    c->pagos.removeAt(1);
    const auto s = s_pagos->guardar(*c, {}, true);
    ASSERT_GT(s.folio, 0) << s.mensaje.toStdString() << s.errorBase.toStdString() << s.reparos.join(u'\n').toStdString();
    const Generado r = generar({QStringLiteral("P"), s.folio}, QStringLiteral("pagos_borrado"));
    ASSERT_EQ(r.nodo.pagos.size(), 2);
    EXPECT_EQ(r.nodo.pagos[0].doctos[0].a.value(QStringLiteral("IdDocumento")), PagosReal::uuidDe(f1));
    // The payment that was third is now second and must still refer to its own invoice.
    EXPECT_EQ(r.nodo.pagos[1].doctos[0].a.value(QStringLiteral("IdDocumento")), PagosReal::uuidDe(f3));
    // Reading through value(0) gives an empty set of attributes when the list is empty, so a
    // missing tax fails the comparison and does not stop the run.
    EXPECT_EQ(r.nodo.pagos[0].trasladosP.value(0).value(QStringLiteral("BaseP")), QStringLiteral("100.000000"));
    EXPECT_EQ(r.nodo.pagos[1].trasladosP.value(0).value(QStringLiteral("BaseP")), QStringLiteral("300.000000"));
    // 100 + 300; a total of 600 would mean that the deleted payment's taxes were still counted.
    EXPECT_EQ(r.nodo.totales.value(QStringLiteral("TotalTrasladosBaseIVA16")), QStringLiteral("400.00"));
    pagos::BorrarEscalonadosPago(db(), c->folioTemp, EmpresaReal::kUsuario, &e);
}

TEST_F(Recibos, LosRechazosNoEscribenDatosElectronicos)
{
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}});
    PagosReal::Pago p;
    p.doctos = {{f, Decimal(116), {}}};
    // The receipt is correct as saved, so each refusal below comes from the one statement applied
    // to it.
    const auto g = recibo({p});
    ASSERT_GT(g.folio, 0);
    const QVariantList clave{g.serie, g.folio};
    // A statement that spoils one stored fact and a fragment of the message it must cause. Every
    // statement takes the serie and the folio as its two placeholders, in that order, so one list
    // of values serves them all.
    struct Caso {
        const char *sql;
        const char *mensaje;
    } const casos[] = {
        {"UPDATE IMPUESTOS_PAGOS_DR SET BASE = NULL WHERE SERIE = ? AND FOLIO = ?", "Falta la base (BaseDR)"},
        {"UPDATE PAGOS_DETDR SET NUMPARCIALIDAD = 0 WHERE SERIE = ? AND FOLIO = ?", "número de parcialidad"},
        {"DELETE FROM TOTALES_PAGOS WHERE SERIE = ? AND FOLIO = ?", "no tiene los totales"},
        {"DELETE FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ?", "no tiene pagos"},
        {"DELETE FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ?", "no tiene documentos relacionados"},
        {"DELETE FROM IMPUESTOS_PAGOS_DR WHERE SERIE = ? AND FOLIO = ?", "es objeto de impuesto (02) y no tiene impuestos"},
        {"UPDATE TOTALES_PAGOS SET TOTAL_TRASLADO_IVA16 = 1 WHERE SERIE = ? AND FOLIO = ?", "Los totales del recibo"},
        {"UPDATE IMPUESTOS_TRASLADOSP SET IMPORTEP = 15 WHERE SERIE = ? AND FOLIO = ?", "(ImpuestosP) no corresponden"},
        {"UPDATE RECEPCION_PAGOS SET CTAORDENANTE = '0121-800012' WHERE SERIE = ? AND FOLIO = ?", "no tiene el formato"},
        {"UPDATE RECEPCION_PAGOS SET RFCEMISORCTAORD = 'BANCO' WHERE SERIE = ? AND FOLIO = ?", "no tiene el formato"},
        {"UPDATE RECEPCION_PAGOS SET MONEDAP = 'USD', TIPOCAMBIOP = NULL WHERE SERIE = ? AND FOLIO = ?", "Falta el tipo de cambio"},
        {"UPDATE PAGOS_DETDR SET IMPPAGADO = 200 WHERE SERIE = ? AND FOLIO = ?", "saldo insoluto"},
        {"UPDATE PAGOS SET USOCFDI = 'G03' WHERE SERIE = ? AND FOLIO = ?", "CP01"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sql);
        // Each case needs the receipt whole again: a deleted total or payment that stayed deleted
        // would cause a different refusal in the cases after it. Nothing is committed, so the
        // change ends with the scope.
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QString::fromLatin1(c.sql), clave)) << db().lastError().toStdString();
        const cfdi40::ResultadoGeneracion r = s_pagos->genera(g);
        EXPECT_FALSE(r.ok);
        // The messages are read as UTF-8 because some have accents, and are searched as fragments
        // in the joined text.
        EXPECT_TRUE(r.errores.join(u'\n').contains(QString::fromUtf8(c.mensaje))) << r.errores.join(u'\n').toStdString();
        // Counted inside the same transaction, where a row written by the refused generation would
        // still be visible.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), clave).toLongLong(), 0);
    }
}

// A payment in pesos whose documents are all in pesos: the equivalence is 1
// whatever is stored, none included, and the rate 1 when one is stored, none
// when there is none.
TEST_F(Recibos, EquivalenciaYTipoDeCambioDeUnPagoEnPesos)
{
    const auto g = reciboDeUnaFactura();
    ASSERT_GT(g.folio, 0);
    // escrito is the TipoCambioP expected in the file, and nullopt means that the attribute must
    // be absent. A stored rate of 0 counts as no rate, and a stored equivalence of 2 is still
    // written as 1.
    const struct {
        const char *nombre;
        QVariant equivalencia, tipoCambio;
        std::optional<QString> escrito;
    } casos[] = {{"nula", QVariant(), QVariant(1), QStringLiteral("1")},
                 {"dos", QVariant(2), QVariant(), std::nullopt},
                 {"cero", QVariant(1), QVariant(0), std::nullopt}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both updates belong to the case and are dropped with it, so the next one starts from the
        // receipt as saved.
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET EQUIVALENCIA_DR = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {c.equivalencia, g.serie, g.folio}));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCAMBIOP = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {c.tipoCambio, g.serie, g.folio}));
        const Generado r = generar(g, QStringLiteral("pagos_pesos_") + QString::fromLatin1(c.nombre));
        ASSERT_EQ(r.nodo.pagos.size(), 1);
        ASSERT_EQ(r.nodo.pagos[0].doctos.size(), 1);
        EXPECT_EQ(r.nodo.pagos[0].doctos[0].a.value(QStringLiteral("EquivalenciaDR")), QStringLiteral("1"));
        const auto &a = r.nodo.pagos[0].a;
        // Compared as optionals, so that an absent attribute and an empty one are different
        // results.
        EXPECT_EQ(a.contains(QStringLiteral("TipoCambioP")) ? std::optional(a.value(QStringLiteral("TipoCambioP"))) : std::nullopt,
                  c.escrito);
    }
}

// Monto and the three balances go with two decimals; a currency with fewer
// (yen: none) takes no more than it admits, and an amount that needs the
// third decimal of a dinar keeps it. A stored amount with more decimals than
// its currency admits is refused, never rounded away.
TEST_F(Recibos, DecimalesDeLaMonedaDelPagoYDelDocumento)
{
    // Yen: 1000 x 1.16 = 1160, written without decimals. Dinar: 100.125 x 1.16 = 116.145 needs its
    // third decimal and keeps it, while 116 is written 116.00. The balance of zero shows the
    // minimum for each currency, "0" and "0.00".
    const struct {
        const char *moneda, *precio, *tipoCambio, *pagado, *escrito, *insoluto;
    } casos[] = {
        {"JPY", "1000", "0.130000", "1160", "1160", "0"},
        {"KWD", "100.125", "60.000000", "116.145", "116.145", "0.00"},
        {"KWD", "100", "60.000000", "116", "116.00", "0.00"},
    };
    for (const auto &k : casos) {
        // The price is part of the trace because the dinar appears twice and the currency alone
        // would not tell the cases apart.
        SCOPED_TRACE(std::string(k.moneda) + " " + k.precio);
        const QString moneda = QString::fromLatin1(k.moneda);
        const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QString::fromLatin1(k.precio)}}, moneda,
                               QString::fromLatin1(k.tipoCambio));
        PagosReal::Pago p;
        p.moneda = moneda;
        p.tipoCambio = D(k.tipoCambio);
        // Invoice and payment share the currency, so the equivalence is 1 even though neither is
        // in pesos.
        p.doctos = {{f, D(k.pagado), Decimal(1)}};
        const auto g = recibo({p});
        ASSERT_GT(g.folio, 0);
        const Generado r = generar(g, QStringLiteral("pagos_decimales_") + moneda + u'_' + QString::fromLatin1(k.precio));
        ASSERT_EQ(r.nodo.pagos.size(), 1);
        EXPECT_EQ(r.nodo.pagos[0].a.value(QStringLiteral("Monto")), QString::fromLatin1(k.escrito));
        ASSERT_EQ(r.nodo.pagos[0].doctos.size(), 1);
        const auto &d = r.nodo.pagos[0].doctos[0].a;
        // The three balances are joined into one text, so a failure shows them together.
        EXPECT_EQ(d.value(QStringLiteral("ImpSaldoAnt")) + u'|' + d.value(QStringLiteral("ImpPagado")) + u'|' +
                      d.value(QStringLiteral("ImpSaldoInsoluto")),
                  QString::fromLatin1(k.escrito) + u'|' + QString::fromLatin1(k.escrito) + u'|' + QString::fromLatin1(k.insoluto));
    }
    // A yen amount with cents: refused with its reason, nothing sealed.
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}}, QStringLiteral("JPY"),
                           QStringLiteral("0.130000"));
    // The receipt is saved with a valid 1160; the cents are put into the stored row afterwards, so
    // the refusal tested is the one made when the file is generated.
    PagosReal::Pago p;
    p.moneda = QStringLiteral("JPY");
    p.tipoCambio = D("0.13");
    p.doctos = {{f, D("1160"), Decimal(1)}};
    const auto g = recibo({p});
    ASSERT_GT(g.folio, 0);
    // Lasts until the end of the test, so the altered amount does not stay in the shared database.
    db::Transaction tx(db());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET MONTO = 1160.50 WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    const cfdi40::ResultadoGeneracion r = s_pagos->genera(g);
    EXPECT_FALSE(r.ok);
    // The message shows the amount as 1160.5, without the trailing zero of the update, and ends
    // with the number of decimals the yen admits.
    EXPECT_TRUE(r.errores.join(u'\n').contains(QStringLiteral("El monto del pago 1 (1160.5) lleva más decimales de los que "
                                                                "admite la moneda JPY (0).")))
        << r.errores.join(u'\n').toStdString();
}

// A stored account shorter than ten characters is left out of the receipt
// and a longer one than fifty goes with its first fifty.
TEST_F(Recibos, CuentaBancariaCortaSeOmiteYTextosLargosSeCortan)
{
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}});
    PagosReal::Pago p;
    p.forma = QStringLiteral("05"); // an e-wallet takes accounts of up to 50 characters
    p.doctos = {{f, Decimal(116), {}}};
    const auto g = recibo({p});
    ASSERT_GT(g.folio, 0);
    // Sixty characters, ten more than the receipt takes.
    const QString largo = QStringLiteral("ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789");
    // The two edges and the cut: nine characters are left out, ten go as stored and sixty become
    // the first fifty. A nullopt means that the attribute must not be written.
    const struct {
        QString guardada;
        std::optional<QString> escrita;
    } casos[] = {{QStringLiteral("123456789"), std::nullopt},
                 {QStringLiteral("1234567890"), QStringLiteral("1234567890")},
                 {largo, largo.left(50)}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.guardada.toStdString());
        db::Transaction tx(db());
        // Both accounts get the same value, so the rule is checked for the payer's and the
        // beneficiary's at once.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET CTAORDENANTE = ?, CTABENEFICIARIO = ? "
                                             "WHERE SERIE = ? AND FOLIO = ?"),
                              {c.guardada, c.guardada, g.serie, g.folio}));
        const Generado r = generar(g, QStringLiteral("pagos_cuenta_%1").arg(c.guardada.size()));
        ASSERT_EQ(r.nodo.pagos.size(), 1);
        for (const char *campo : {"CtaOrdenante", "CtaBeneficiario"}) {
            const QString nombre = QString::fromLatin1(campo);
            // Presence is checked apart from the value, because value() gives an empty text for an
            // absent attribute and would hide the difference.
            EXPECT_EQ(r.nodo.pagos[0].a.contains(nombre), c.escrita.has_value()) << campo;
            if (c.escrita)
                EXPECT_EQ(r.nodo.pagos[0].a.value(nombre), *c.escrita) << campo;
        }
    }
    // A foreign bank's name goes as stored, with its first 300 characters.
    const QString bancos[] = {QStringLiteral("BANCO ").append(QString(304, u'X')),
                              QStringLiteral("Banco Español & Cía \u201CÑandú\u201D")};
    // The first name has 6 + 304 = 310 characters and loses ten. The second is short and goes
    // whole, with its ampersand, accents and curly quotes unchanged once the XML is read back.
    for (const QString &banco : bancos) {
        SCOPED_TRACE(banco.left(40).toStdString());
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET NOMBANEXTORD = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {banco, g.serie, g.folio}));
        const Generado r = generar(g, QStringLiteral("pagos_banco_%1").arg(banco.size()));
        ASSERT_EQ(r.nodo.pagos.size(), 1);
        EXPECT_EQ(r.nodo.pagos[0].a.value(QStringLiteral("NomBancoOrdExt")), banco.left(300));
    }
}

// A transfer's chain goes as stored: the certificate's Base64 is that of
// its stored text, line ends and all.
TEST_F(Recibos, CadenaDeTransferenciaComoSeGuardo)
{
    const auto g = reciboDeUnaFactura();
    ASSERT_GT(g.folio, 0);
    // Double blanks, a line end and a trailing blank: trimming or tidying any of them before
    // encoding would change the Base64.
    const QString cert = QStringLiteral("MIIB  certificado\r\nde pago ");
    // Covers the catalogue row as well as the receipt's fields, so neither remains for the other
    // tests.
    db::Transaction tx(db());
    // The SAT's c_TipoCadenaPago, as its import leaves it.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_TIPOCADENAPAGO (C_TIPOCADENA, DESCRIPCION) VALUES ('01', 'SPEI')")));
    // The certificate is stored as plain text and encoded when the file is written, whereas the
    // seal is already Base64 and must not be encoded again.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCADPAGO = '01', CERTPAGO = ?, CADPAGO = 'cadena de pago', "
                                         "SELLOPAGO = 'c2VsbG8=' WHERE SERIE = ? AND FOLIO = ?"),
                          {cert, g.serie, g.folio}));
    const Generado r = generar(g, QStringLiteral("pagos_spei"));
    ASSERT_EQ(r.nodo.pagos.size(), 1);
    const auto &a = r.nodo.pagos[0].a;
    EXPECT_EQ(a.value(QStringLiteral("CertPago")), QString::fromLatin1(cert.toUtf8().toBase64()));
    EXPECT_EQ(a.value(QStringLiteral("TipoCadPago")), QStringLiteral("01"));
    EXPECT_EQ(a.value(QStringLiteral("SelloPago")), QStringLiteral("c2VsbG8="));
}

// Bank fields only where the payment form allows them (c_FormaPago), with
// its patterns: refused at the save's check, before a folio is taken.
TEST_F(Recibos, CamposBancariosSegunLaFormaDePago)
{
    // One invoice serves the three cases, since a refused save leaves its balance unpaid.
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}});
    // Each case breaks one rule; regla is the SAT's code that has to appear among the objections.
    const struct {
        const char *forma, *cuenta, *rfc, *regla;
    } casos[] = {
        {"01", "1234567890", "", "[CRP20224]"},   // cash carries no ordering account
        {"01", "", "BSM970519DU8", "[CRP20221]"}, // nor the ordering bank's RFC
        {"04", "1234567890", "", "[CRP20225]"},   // a credit card has 16 digits
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.forma);
        PagosReal::Pago p;
        p.forma = QString::fromLatin1(k.forma);
        p.ctaOrdenante = QString::fromLatin1(k.cuenta);
        p.rfcEmisorCtaOrd = QString::fromLatin1(k.rfc);
        p.doctos = {{f, Decimal(116), {}}};
        QString e;
        // The capture itself accepts these fields; the refusal belongs to guardar.
        const auto c = s_pagos->capturar({p}, &e);
        ASSERT_TRUE(c) << e.toStdString();
        // Taken just before the save, because receipts of earlier tests are already in the table.
        const qint64 antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong();
        const auto s = s_pagos->guardar(*c, {}, true);
        // A folio of 0 is how a refused save reports itself, with its reasons in reparos.
        EXPECT_EQ(s.folio, 0);
        EXPECT_TRUE(s.reparos.join(u'\n').contains(QString::fromLatin1(k.regla))) << s.reparos.join(u'\n').toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong(), antes);
        // A refused save still leaves the staged rows to be cleared, in every round.
        pagos::BorrarEscalonadosPago(db(), c->folioTemp, EmpresaReal::kUsuario, &e);
    }
}

TEST_F(Recibos, ElGuardadoRevisadoNoDejaNadaCuandoSeRechaza)
{
    const auto f = factura({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}});
    PagosReal::Pago p;
    // Twelve digits, which is none of the accepted lengths.
    p.ctaOrdenante = QStringLiteral("012180001234"); // a transfer's account has 10, 16 or 18 digits
    p.doctos = {{f, Decimal(116), {}}};
    QString e;
    const auto c = s_pagos->capturar({p}, &e);
    ASSERT_TRUE(c) << e.toStdString();
    const qint64 antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong();
    const auto s = s_pagos->guardar(*c, {}, true);
    EXPECT_EQ(s.folio, 0);
    EXPECT_TRUE(s.reparos.join(u'\n').contains(QStringLiteral("La cuenta ordenante"))) << s.reparos.join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong(), antes);
    // Longer than its column: refused on every engine, not cut.
    pagos::CapturaPago larga = *c;
    // Clears the account so that the length of the operation number is the objection under test.
    larga.pagos[0].ctaOrdenante.clear();
    // Sixty characters against a limit of fifty.
    larga.pagos[0].numOperacion = QString(60, u'7');
    // Called without the last argument the other saves pass as true: the limit on length applies
    // in this form of the call too.
    const auto l = s_pagos->guardar(larga);
    EXPECT_EQ(l.folio, 0);
    EXPECT_TRUE(l.reparos.join(u'\n').contains(QStringLiteral("más de 50 caracteres"))) << l.reparos.join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong(), antes);
    // A serie that is not one of payment receipts takes no folio.
    pagos::CapturaPago otra = *c;
    // This copy still has the twelve-digit account, yet the refusal expected is about the serie,
    // and it arrives in mensaje and not in reparos.
    otra.serie = QStringLiteral("A");
    const auto n = s_pagos->guardar(otra);
    EXPECT_EQ(n.folio, 0);
    EXPECT_TRUE(n.mensaje.contains(QStringLiteral("No existe la Serie"))) << n.mensaje.toStdString();
    pagos::BorrarEscalonadosPago(db(), c->folioTemp, EmpresaReal::kUsuario, &e);
}

} // namespace

namespace {

// ImpuestosP sums each document's share unrounded and rounds once; a
// document that is not an object of tax lends none of its rows.
TEST(ImpuestosP, SumaSinRedondearYDejaFueraLoQueNoEsObjetoDeImpuesto)
{
    using pagos::DoctoImpuestos;
    using pagos::FilaImpuestoDR;
    // A row is given as kind, tax, factor type, rate, base and amount, the last two in the
    // document's currency.
    const FilaImpuestoDR iva{pagos::kTraslado, QStringLiteral("002"), QStringLiteral("Tasa"), D("0.16"), Decimal(100), Decimal(16)};
    const FilaImpuestoDR isr{pagos::kRetencion, QStringLiteral("001"), QStringLiteral("Tasa"), D("0.10"), Decimal(100), Decimal(10)};
    // Equivalences of 3 give thirds, which no number of decimals holds exactly. The third document
    // has code 01, not an object of tax; if its row were counted, the base would be 166.666667.
    const QList<DoctoImpuestos> doctos{{Decimal(3), QStringLiteral("02"), {iva, isr}},
                                       {Decimal(3), QStringLiteral("02"), {iva, isr, isr}},
                                       {Decimal(1), QStringLiteral("01"), {iva}}};
    pagos::ImpuestosP20 p;
    QString e;
    ASSERT_TRUE(pagos::CalcularImpuestosP(doctos, &p, &e)) << e.toStdString();
    // Rows with the same tax, factor type and rate from different documents join in one.
    ASSERT_EQ(p.traslados.size(), 1);
    EXPECT_EQ(p.traslados[0].base, D("66.666667")); // not 2 x 33.333333
    // 16 / 3 + 16 / 3 = 10.666667 when rounded once; rounding each share first would give
    // 10.666666.
    EXPECT_EQ(p.traslados[0].importe, D("10.666667"));
    ASSERT_EQ(p.retenciones.size(), 1); // one per tax
    // Three rows of 10 / 3 make exactly 10, where three shares already rounded to 3.333333 would
    // make 9.999999.
    EXPECT_EQ(p.retenciones[0].importe, Decimal(10));
    // A document with taxes and no equivalence cannot be converted.
    EXPECT_FALSE(pagos::CalcularImpuestosP({{std::nullopt, QStringLiteral("02"), {iva}}}, &p, &e));
    // Totals in pesos: each payment with its own rate, rounded once.
    const auto t = pagos::CalcularTotalesPagos({{QStringLiteral("USD"), D("17.5"), Decimal(58), {{}, {{Decimal(50), QStringLiteral("002"), QStringLiteral("Tasa"), D("0.16"), Decimal(8)}}}},
                                                {QStringLiteral("MXN"), D("9"), Decimal(116), {{}, {{Decimal(100), QStringLiteral("002"), QStringLiteral("Tasa"), D("0.16"), Decimal(16)}}}}});
    // 50 x 17.5 = 875, plus 100 from the payment in pesos. The rate of 9 stored with that payment
    // is ignored, as a peso is always worth 1.
    EXPECT_EQ(t.baseIVA16, D("975.00"));
    // 8 x 17.5 = 140, plus 16.
    EXPECT_EQ(t.impuestoIVA16, D("156.00"));
    // 58 x 17.5 = 1015, plus 116.
    EXPECT_EQ(t.montoTotalPagos, D("1131.00"));
    // Totals with no row behind them stay unset, which is different from a total of zero.
    EXPECT_FALSE(t.baseIVA0 || t.impuestoIVA0 || t.retencionesISR);
}

} // namespace

// The list of payments' cut to two decimals: the third decimal decides
// between cutting and rounding; the whole part of a negative amount is
// rounded down.
TEST(TruncarDecimales, ElTercerDecimalDecideEntreCortarYRedondear)
{
    // A third decimal of 5 or less cuts and 6 or more rounds up: 1.235 gives 1.23 and 1.236 gives
    // 1.24. For -1.235 the whole part is -2 and the fraction 0.765, which is cut to 0.76, so the
    // result is -1.24.
    const std::pair<double, double> casos[] = {
        {1.235, 1.23}, {1.236, 1.24}, {1.239, 1.24}, {1.2301, 1.23}, {2.5, 2.5}, {7.0, 7.0},
        {-1.235, -1.24}, {0.005, 0.0}, {0.006, 0.01}, {1234567.895, 1234567.89},
    };
    // The comparison allows for the last bits of a double, since most of these values have no
    // exact binary form.
    for (const auto &[valor, esperado] : casos)
        EXPECT_DOUBLE_EQ(pagos::TruncarDecimales(valor), esperado) << valor;
}
