// The transfer and notes layouts, variants of the invoice layout, on
// documents captured and sealed through the real path: what each one keeps,
// drops and places, checked on the laid-out model.

#include "Impresion40.h"
#include "platform/report/Document.h"
#include "platform/report/LayoutLoader.h"
#include "printing/ImprimirNota.h"
#include "TextoPdf.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::printing;
using test::EmpresaReal;

namespace {

// The credit note's driver with the notes layout in place of the invoice's.
std::shared_ptr<ArNotas40> notaEnDisenoNotas(test::Impresion40& f, const EmpresaReal::Guardado& g)
{
    ArgumentosImpresion a;
    a.version = QStringLiteral("4.0");
    a.serie = g.serie;
    a.folio = qint32(g.folio);
    a.permanecerAbierto = true;
    std::shared_ptr<ReporteDocumento> hecho;
    ServiciosImpresion s;
    auto crear = CrearDiseno40(f.db());
    s.crearDiseno = [crear](const QString&) { return crear(QStringLiteral("ArNotas40")); };
    s.mostrar = [&hecho](const std::shared_ptr<ReporteDocumento>& d) { hecho = d; };
    const ResultadoImpresion r = ImprimirNotaCredito(f.db(), a, QString(), s);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return std::dynamic_pointer_cast<ArNotas40>(hecho);
}

} // namespace

TEST(Variantes40, VariantDropsSectionsOfItsBase)
{
    report::Report r;
    QString error;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArNotas40"), r, &error)) << error.toStdString();
    for (const char* s : {"GroupFooter2", "GroupFooter3", "GroupFooter4", "GroupFooter8", "GroupHeader2"})
        EXPECT_EQ(r.section(QLatin1String(s)), nullptr) << s;
    for (const char* s : {"ReportHeader", "Detail", "GroupHeader1", "GroupFooter1", "PageFooter", "ReportFooter"})
        EXPECT_NE(r.section(QLatin1String(s)), nullptr) << s;
    // The totals, tax summary and stamp block stand in the report footer.
    const report::Section* pie = r.section(QStringLiteral("ReportFooter"));
    ASSERT_NE(pie, nullptr);
    EXPECT_TRUE(pie->visible);
    auto enPie = [pie](const char* n) {
        return std::any_of(pie->controls.begin(), pie->controls.end(),
                           [n](const report::Control& c) { return c.name == QLatin1String(n); });
    };
    for (const char* n : {"Field28", "txtIvaTras", "txtDescTraslados", "Field9", "imgCBB", "Shape6", "PageBreak1"})
        EXPECT_TRUE(enPie(n)) << n;
    // The 3.3 notes built on the same plan keep them in their group footer.
    report::Report r33;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArNotas33"), r33, &error)) << error.toStdString();
    ASSERT_NE(r33.section(QStringLiteral("GroupFooter2")), nullptr);
    EXPECT_FALSE(r33.section(QStringLiteral("ReportFooter"))->visible);
    EXPECT_EQ(r.control(QStringLiteral("frameGlobal")), nullptr);
    EXPECT_EQ(r.control(QStringLiteral("txtDescTraslados2")), nullptr);
    ASSERT_NE(r.control(QStringLiteral("txtDescTraslados")), nullptr);
    EXPECT_EQ(r.control(QStringLiteral("txtDescTraslados"))->field, QStringLiteral("DESCTRASLADADOS"));

    report::Report mal;
    EXPECT_FALSE(report::LayoutLoader().loadJson(R"({"name": "X", "base": "ArFactura40", "sections": {"NoExiste": null}})", mal, &error));
}

TEST(Variantes40, TransferFooterIsAFixedDesign)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    for (const char* moneda : {"MXN", "EUR"}) {
        SCOPED_TRACE(moneda);
        EmpresaReal::Captura c = EmpresaReal::capturaTraslado();
        c.moneda = QLatin1String(moneda);
        c.tipoCambio = QLatin1String(moneda) == QLatin1String("EUR") ? QStringLiteral("20.5") : QStringLiteral("1");
        const auto g = f.documento(c);
        auto d = f.traslado(g);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        // Twice: the design comes back for every lay-out.
        ASSERT_TRUE(report::layout(*d).ok);

        EXPECT_EQ(d->at(QStringLiteral("lblFactura")).text, QStringLiteral("TRASLADO"));
        // The transfer's own bands and receiver box, not the invoice's.
        EXPECT_EQ(d->sectionAt(QStringLiteral("PageHeader")).height, 435);
        EXPECT_EQ(d->sectionAt(QStringLiteral("PageFooter")).height, 390);
        EXPECT_EQ(d->at(QStringLiteral("Shape3")).rect, QRectF(60, 2805, 11550, 1725));
        EXPECT_EQ(d->at(QStringLiteral("txtTipoDeComprobante")).text, QStringLiteral("T - Traslado"));
        EXPECT_FALSE(d->at(QStringLiteral("lblFacAtrAdquierente")).visible) << "no FacAtrAdquirente on the document";
        for (const char* n : {"txtIvaTras", "lblImpuestosRetenidos", "Label40", "Field21", "txtDescTraslados", "SubImpuestos"})
            EXPECT_EQ(d->control(QLatin1String(n)), nullptr) << n;
        // The lines without other withholdings or IEPS put the total row at
        // 1270; the stamp block stays where it was designed.
        const report::Section& pie = d->sectionAt(QStringLiteral("GroupFooter2"));
        EXPECT_EQ(pie.height, 4575);
        EXPECT_EQ(d->at(QStringLiteral("Field18")).top(), 135);
        EXPECT_EQ(d->at(QStringLiteral("Field28")).top(), 1270);
        EXPECT_EQ(d->at(QStringLiteral("Label20")).top(), 1270);
        EXPECT_EQ(d->at(QStringLiteral("Label78")).top(), 2205);
        EXPECT_EQ(d->at(QStringLiteral("Field16")).top(), 3840);
        EXPECT_LE(d->at(QStringLiteral("Field16")).top() + d->at(QStringLiteral("Field16")).height(),
                  d->at(QStringLiteral("Shape6")).top() + d->at(QStringLiteral("Shape6")).height());

        const QString total = d->at(QStringLiteral("Field28")).text;
        if (QLatin1String(moneda) == QLatin1String("EUR")) {
            // Whole euros, as the transfer's footer prints them.
            EXPECT_EQ(total, QStringLiteral("€0")) << total.toStdString();
            EXPECT_EQ(d->at(QStringLiteral("Field18")).text, QStringLiteral("€0"));
        } else {
            EXPECT_FALSE(total.contains(QStringLiteral("€"))) << total.toStdString();
        }
    }
}

// A transfer line with a property account stays 915 twips high, the
// account printed beside the customs data; one without is the short line.
TEST(Variantes40, TransferLineWithPropertyAccount)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(EmpresaReal::capturaTraslado());
    for (const char* cuenta : {"12-345-678", ""}) {
        SCOPED_TRACE(cuenta);
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE DETTRASLADOS SET CLAVEPREDIAL = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QString::fromLatin1(cuenta), g.serie, g.folio}));
        auto d = f.traslado(g);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        const report::Control& predial = d->at(QStringLiteral("SubClavPredial"));
        if (*cuenta) {
            EXPECT_TRUE(predial.visible);
            EXPECT_EQ(predial.left(), 6165);
            EXPECT_EQ(predial.top(), d->at(QStringLiteral("SubAduanales")).top());
            EXPECT_EQ(d->at(QStringLiteral("SubAduanales")).left(), 255);
            EXPECT_EQ(d->sectionAt(QStringLiteral("Detail")).height, 915);
            ASSERT_TRUE(predial.subreport);
            EXPECT_EQ(predial.subreport->data->rowCount(), 1);
        } else {
            EXPECT_FALSE(predial.visible);
            EXPECT_EQ(d->sectionAt(QStringLiteral("Detail")).height, 720);
        }
        EXPECT_TRUE(test::RayasSobreTexto(*d->pages).isEmpty()) << test::RayasSobreTexto(*d->pages).join(u'\n').toStdString();
    }
}

TEST(Variantes40, NotesStackTheirSummaryRowsAndTotal)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(EmpresaReal::capturaNotaCredito());
    // The layout knows a tax by its catalogue description, never by its code.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE IMPUESTOS SET IMPUESTO = (SELECT MIN(DESCRIPCION) FROM CAT_IMPUESTO "
                                           "WHERE C_IMPUESTO = '002') WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO = '002'"),
                            {g.serie, g.folio}));
    auto d = notaEnDisenoNotas(f, g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);

    // IVA transferred only: the withheld rows collapse onto the exempt
    // block's bottom (IVA at 630 + 210 = 840, ISR exempt 840 + 270 = 1110).
    EXPECT_TRUE(d->at(QStringLiteral("lblTituloIvaTras")).visible);
    EXPECT_FALSE(d->at(QStringLiteral("lblTituloIsrRet")).visible);
    EXPECT_EQ(d->at(QStringLiteral("lblTituloIsrRet")).top(), 1110);
    // The summary rows on the hidden row above each, the total 50 under them.
    EXPECT_EQ(d->at(QStringLiteral("txtDescTraslados")).top(), 1110);
    EXPECT_EQ(d->at(QStringLiteral("txtTotalTraslados")).top(), 1110);
    EXPECT_EQ(d->at(QStringLiteral("txtDescRetenciones")).top(), 1110);
    EXPECT_EQ(d->at(QStringLiteral("Field28")).top(), 1160);
    EXPECT_EQ(d->at(QStringLiteral("Label20")).top(), 1160);
    // Without observations the payment line stands 90 under the total's
    // bottom (1160 + 180).
    ASSERT_TRUE(d->at(QStringLiteral("Field33")).text.isEmpty());
    EXPECT_EQ(d->at(QStringLiteral("Label78")).top(), 1430);
    EXPECT_EQ(d->at(QStringLiteral("txtMetodoPago")).top(), 1430);
    EXPECT_FALSE(d->at(QStringLiteral("Field29")).visible);

    // The place of issue is the branch's city and state alone.
    const QString lugar = d->at(QStringLiteral("txtExpedidoEn")).text;
    EXPECT_FALSE(lugar.contains(QRegularExpression(QStringLiteral("[0-9]")))) << lugar.toStdString();
    EXPECT_TRUE(lugar.contains(QStringLiteral(", "))) << lugar.toStdString();

    // One line, one page: the report footer closes it above the page footer.
    EXPECT_EQ(d->pages->pageCount(), 1);
    const QString texto = d->pages->pageText(0);
    EXPECT_TRUE(texto.contains(QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SELLO DIGITAL DEL SAT")));
    EXPECT_TRUE(texto.contains(QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"))) << "related CFDI";
    EXPECT_TRUE(texto.contains(QStringLiteral("IMPUESTOS TRASLADADOS")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Información Global")));
}
