// The 3.3 transfer's footer on the laid-out model: the tax summary's lines
// collapse onto each other, the local taxes and the total follow them, the
// stamp block starts under the lower of the total and the observations, and
// every amount keeps its cents (with the euro sign for a euro transfer).

#include "Impresion33.h"
#include "platform/report/FieldFormat.h"

#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

double fondo(const report::Control& c)
{
    return c.top() + c.height();
}

// The text as printed: under its mask unless a hook wrote it masked.
QString mostrado(const report::Control& c)
{
    return c.format.isEmpty() ? c.text : report::formatValue(QVariant(c.text), c.format);
}

} // namespace

TEST(Traslado33, FooterStacksTaxesLocalTaxesTotalAndStamp)
{
    test::Impresion33 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const struct Caso {
        const char* nombre;
        const char* moneda;
        bool impuestos;      // exempt IVA, IEPS at two factors, IVA and ISR withheld, local taxes
        bool observaciones;
        double total;        // top of the total line
        double metodo;       // top of the payment-method line
        const char* subtotal;
        const char* ieps;
    } casos[] = {
        // Nothing to summarise: every line falls onto the IVA line's place
        // (630), the withheld block under the ISR exempt label (630 + 270),
        // the total 50 under that.
        {"sin impuestos", "XXX", false, false, 950, 950 + 180 + 90, "$1,234.56", ""},
        // Observations reaching lower than the total: the stamp block
        // starts 90 under them (1325 + 840).
        {"observaciones", "XXX", false, true, 950, 1325 + 840 + 90, "$1,234.56", ""},
        // IVA exempt at 630, IEPS under it (780), the hidden lines on that
        // line's bottom (1005), withheld IVA at 1005 + 270, withheld ISR right
        // under it (1485), one transferred local row (1755), one withheld
        // (1950), the total 50 under the hidden rows (2145).
        {"euro", "Euro", true, false, 2195, 2195 + 180 + 90, "€1,234.56", "€15.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto g = f.documento(EmpresaReal::capturaTraslado());
        ASSERT_GT(g.folio, 0);
        const QVariantList llave{g.serie, g.folio};
        ASSERT_TRUE(f.exec(QStringLiteral("UPDATE TRASLADOS SET VERSIONCFDI = NULL, MONEDA = ?, SUBTOTAL = 1234.56, TOTAL = 1000.5, "
                                          "OBSERVACIONES = ? WHERE SERIE = ? AND FOLIO = ?"),
                           {QLatin1String(c.moneda), c.observaciones ? QStringLiteral("Entregar en el andén 4") : QString(), g.serie,
                            g.folio}));
        if (c.impuestos) {
            const char* const filas[][4] = {{"Traslado", "IVA", "Exento", "0"}, {"Traslado", "IEPS", "Tasa", "10"},
                                            {"Traslado", "IEPS", "Cuota", "5"}, {"Retencion", "IVA", "Tasa", "16"},
                                            {"Retencion", "ISR", "Tasa", "10"}};
            for (const auto& r : filas)
                ASSERT_TRUE(f.exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, IMPUESTO, "
                                                  "TIPOFACTOR, IMPORTE) VALUES (?, ?, 1, 1, ?, ?, ?, ?)"),
                                   {g.serie, g.folio, QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3])}));
            // A transferred part whose total is 0 prints nothing.
            ASSERT_TRUE(f.exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, "
                                              "DESCTRASLADADOS, TOTALRETENCIONES, IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES) "
                                              "VALUES (?, ?, 1, 30, 3, 'ISH', 1, 12.34, 1.5, 'Cedular'), (?, ?, 0, 7, 1, 'NADA', 0, 0, 0, '')"),
                               {g.serie, g.folio, g.serie, g.folio}));
        }
        auto d = f.preparar(QStringLiteral("TRASLADOS"), g.serie, g.folio);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        // A second lay-out starts from the design again and gives the same model.
        ASSERT_TRUE(report::layout(*d).ok);

        auto at = [&](const char* n) -> report::Control& { return d->at(QLatin1String(n)); };
        EXPECT_EQ(at("lblFactura").text, QStringLiteral("TRASLADO"));
        EXPECT_TRUE(at("lblImpuestosTrasladados").visible);
        EXPECT_EQ(at("Label20").top(), c.total);
        EXPECT_EQ(at("Field28").top(), c.total);
        EXPECT_EQ(at("Label78").top(), c.metodo);
        EXPECT_EQ(at("imgCBB").top(), c.metodo + 60);
        EXPECT_EQ(at("Label30").top(), fondo(at("Label78")));
        EXPECT_EQ(at("Field16").top(), fondo(at("Label35")));
        EXPECT_EQ(mostrado(at("Field18")), QString::fromUtf8(c.subtotal));
        EXPECT_TRUE(mostrado(at("Field28")).endsWith(QStringLiteral("1,000.50"))) << mostrado(at("Field28")).toStdString();
        EXPECT_EQ(at("Field33").height(), c.observaciones ? 840 : 0);
        // Without a property-tax account the line band is the short one,
        // closed under the unit and product keys.
        EXPECT_EQ(d->sectionAt(QStringLiteral("Detail")).height, 585);
        EXPECT_LT(at("Line13").rect.top(), 585);

        if (!c.impuestos) {
            for (const char* n : {"lblTituloIvaTras", "lblIvaExento", "lblTituloIepsTras", "lblIepsExento", "lblTituloIsrTras",
                                  "lblIsrExento", "lblImpuestosRetenidos", "lblTituloIvaRet", "lblTituloIepsRet", "lblTituloIsrRet"}) {
                EXPECT_FALSE(at(n).visible) << n;
                if (QLatin1String(n) != QLatin1String("lblTituloIvaTras") && !QLatin1String(n).contains(QLatin1String("Ret")))
                    EXPECT_EQ(at(n).top(), 630) << n;
            }
            EXPECT_EQ(at("lblTituloIsrRet").top(), 900);
            EXPECT_FALSE(at("txtDescTraslados").visible);
            continue;
        }
        EXPECT_FALSE(at("lblTituloIvaTras").visible);
        EXPECT_TRUE(at("lblIvaExento").visible);
        EXPECT_EQ(at("lblIvaExento").top(), 630);
        EXPECT_EQ(at("txtIvaExento").text, QStringLiteral("€0.00"));
        EXPECT_EQ(at("lblTituloIepsTras").top(), 780);
        EXPECT_EQ(at("txtIepsTras").text, QString::fromUtf8(c.ieps)) << "IEPS at two factors is one line";
        EXPECT_FALSE(at("lblIepsExento").visible);
        EXPECT_TRUE(at("lblImpuestosRetenidos").visible);
        EXPECT_EQ(at("lblTituloIvaRet").top(), 1275);
        EXPECT_EQ(at("txtIvaRet").text, QStringLiteral("€16.00"));
        EXPECT_FALSE(at("lblTituloIepsRet").visible);
        EXPECT_EQ(at("lblTituloIsrRet").top(), 1485) << "ISR right under IVA";
        EXPECT_EQ(at("txtIsrRet").text, QStringLiteral("€10.00"));
        EXPECT_TRUE(at("txtDescTraslados").visible);
        EXPECT_EQ(at("txtDescTraslados").text, QStringLiteral("ISH"));
        EXPECT_EQ(at("txtDescTraslados").top(), 1755);
        EXPECT_EQ(at("txtTotalTraslados").text, QStringLiteral("$30.00")) << "local taxes keep the peso sign";
        EXPECT_FALSE(at("txtDescTraslados2").visible);
        EXPECT_TRUE(at("txtDescRetenciones").visible);
        EXPECT_EQ(at("txtDescRetenciones").top(), 1950);
        EXPECT_EQ(at("txtRetenciones").text, QStringLiteral("$12.34"));
        EXPECT_FALSE(at("txtDescRetenciones2").visible);
    }
}
