// The transfer and notes layouts, variants of the invoice layout, on
// documents captured and sealed through the real path: what each one keeps,
// drops and places, checked on the laid-out model.

#include "Impresion40.h"
#include "platform/report/Document.h"
#include "platform/report/LayoutLoader.h"
#include "platform/report/Export.h"
#include "platform/report/Viewer.h"
#include "printing/DestinoExportar.h"
#include "printing/ImprimirNota.h"
#include "printing/VisorReporte.h"
#include "support/TestPaths.h"
#include "TextoPdf.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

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

// The laid-out pages as a PDF under test-output, for the page checks.
void guardarPdf(const report::Document& doc)
{
    const QString ruta = test::CarpetaTestOutput(QStringLiteral("pdf")) + u'/' + test::NombreDePrueba() + QStringLiteral(".pdf");
    EXPECT_TRUE(report::exportPdf(doc, ruta).ok) << ruta.toStdString();
}

QString textoDe(const report::Document& doc)
{
    QString s;
    for (int p = 0; p < doc.pageCount(); ++p)
        s += doc.pageText(p) + QLatin1Char('\n');
    return s;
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

// The 4.0 transfer reads the document's addenda text in its query's ADDENDA
// column: the line shows the text's field and breaks the page after the
// totals, and no page follows that would hold nothing of the document.
TEST(Variantes40, TransferReadsItsAddendaText)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(EmpresaReal::capturaTraslado());
    for (const auto& [partida, campo, valor] : {std::tuple{1, "PEDIDO", "OC-4471"}, std::tuple{2, "ALMACEN", "NORTE"}})
        ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                               "VALUES (?, ?, ?, 'ENTREGA', ?, ?)"),
                                {g.folio, g.serie, partida, QLatin1String(campo), QLatin1String(valor)}));
    auto d = f.traslado(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->data && d->data->rowCount() > 0);
    EXPECT_EQ(d->data->value(0, QStringLiteral("ADDENDA")).toString(),
              QStringLiteral("ADDENDA ENTREGA\rPEDIDO = OC-4471\rALMACEN = NORTE\r"));
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_TRUE(d->at(QStringLiteral("Field19")).visible);
    EXPECT_TRUE(d->at(QStringLiteral("PageBreak1")).enabled);
    EXPECT_EQ(d->pages->pageCount(), 1);
    guardarPdf(*d->pages);
}

// A generic receiver without break-down: the subtotal (and the transfer's
// IVA) print the bare "0.00". A transfer of 16 lines is estimated at one
// page but its totals land on the second, after the first page's footer
// showed the single-payment legend and the IVA row.
TEST(Variantes40, GenericReceiverZerosAndTheEstimatedLastPage)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    QString e;
    ASSERT_TRUE(f.empresa().agregaCliente(QStringLiteral("MOSTRADOR"), QStringLiteral("XAXX010101000"), EmpresaReal::kCpSucursal,
                                          QStringLiteral("616"), &e))
        << e.toStdString();

    EmpresaReal::Captura factura = EmpresaReal::capturaFactura();
    factura.rfcCliente = QStringLiteral("XAXX010101000");
    factura.usoCFDI = QStringLiteral("S01");
    const auto gf = f.documento(factura);
    for (const qint16 desglose : {0, 1}) {
        SCOPED_TRACE(desglose);
        auto d = f.factura(gf, desglose);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        if (desglose == 0) {
            EXPECT_EQ(d->at(QStringLiteral("Field18")).text, QStringLiteral("0.00"));
            EXPECT_EQ(d->at(QStringLiteral("Field21")).text, QStringLiteral("0.00"));
            // Totals that print before the estimated last page keep their amounts.
            d->registros = 40;
            ASSERT_TRUE(report::layout(*d).ok);
            ASSERT_EQ(d->paginas, 3);
            EXPECT_NE(d->at(QStringLiteral("Field18")).text, QStringLiteral("0.00"));
        } else {
            EXPECT_NE(d->at(QStringLiteral("Field18")).text, QStringLiteral("0.00"));
        }
    }

    EmpresaReal::Captura traslado = EmpresaReal::capturaTraslado();
    traslado.rfcCliente = QStringLiteral("XAXX010101000");
    for (int i = 1; i < 16; ++i)
        traslado.lineas.append(traslado.lineas.first());
    const auto gt = f.documento(traslado);
    for (const qint16 desglose : {0, 1}) {
        SCOPED_TRACE(desglose);
        auto d = f.traslado(gt, desglose);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        ASSERT_EQ(d->pages->pageCount(), 2);
        const QString ultima = d->pages->pageText(1);
        for (const char* n : {"Label23", "Label19", "Label5", "Field17", "Field18", "Label18", "Label20"}) {
            const auto& items = d->pages->pages[1].items;
            EXPECT_TRUE(std::any_of(items.begin(), items.end(), [n](const report::Item& it) { return it.name == QLatin1String(n); }))
                << n << " on the last page";
        }
        EXPECT_TRUE(ultima.contains(QStringLiteral("Pago en una sola exhibición"))) << ultima.toStdString();
        const QString subtotal = d->at(QStringLiteral("Field18")).text;
        if (desglose == 0) {
            EXPECT_EQ(subtotal, QStringLiteral("0.00"));
            EXPECT_EQ(d->at(QStringLiteral("Field17")).text, QStringLiteral("0.00"));
        } else {
            EXPECT_NE(subtotal, QStringLiteral("0.00"));
            EXPECT_TRUE(ultima.contains(QStringLiteral("$0.00"))) << ultima.toStdString();
        }
        EXPECT_TRUE(test::RayasSobreTexto(*d->pages).isEmpty()) << test::RayasSobreTexto(*d->pages).join(u'\n').toStdString();
        guardarPdf(*d->pages);
    }
}

// The transfer's global-information block stands loose under the receiver
// box, its rule line above it; the foreign-trade frame is not shown.
TEST(Variantes40, TransferGlobalInformationBlock)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(EmpresaReal::capturaTraslado());
    // The period a global invoice stored, moved onto the transfer.
    EmpresaReal::Captura global = EmpresaReal::capturaFactura();
    global.documento = invoicing::kFacturaGlobal;
    global.periodicidad = QStringLiteral("04");
    global.meses = QStringLiteral("02");
    global.anio = 2025;
    const auto gg = f.documento(global);
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE INFORMACIONGLOBAL SET SERIE = ?, FOLIO = ? WHERE SERIE = ? AND FOLIO = ?"),
                            {g.serie, g.folio, gg.serie, gg.folio}));
    auto d = f.traslado(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(d->control(QStringLiteral("frameGlobal")), nullptr);
    const report::Control& linea = d->at(QStringLiteral("Line12"));
    EXPECT_TRUE(linea.visible);
    EXPECT_EQ(linea.rect.top(), 4595);
    const struct {
        const char* control;
        double top;
        QString texto;
    } casos[] = {{"lblInformacionGlobal", 4605, QStringLiteral("Información Global")},
                 {"Label97", 4785, QStringLiteral("PERIOCIDAD")},
                 {"Label98", 4785, QStringLiteral("MESES")},
                 {"Label99", 4785, QStringLiteral("AÑO")},
                 {"txtPeriodicidad", 4965, QStringLiteral("04 - ")},
                 {"txtMeses", 4965, QStringLiteral("02 - ")},
                 {"txtAnio", 4965, QStringLiteral("2025")}};
    for (const auto& c : casos) {
        const report::Control& ctl = d->at(QLatin1String(c.control));
        EXPECT_TRUE(ctl.visible) << c.control;
        EXPECT_EQ(ctl.top(), c.top) << c.control;
        EXPECT_TRUE(ctl.text.startsWith(c.texto)) << c.control << " " << ctl.text.toStdString();
    }
    EXPECT_EQ(d->at(QStringLiteral("txtAnio")).top() + d->at(QStringLiteral("txtAnio")).height(), 5160);
    EXPECT_GE(d->sectionAt(QStringLiteral("ReportHeader")).height, 5160);
    EXPECT_FALSE(d->at(QStringLiteral("frameCE")).visible);
    // The footer has no account-number row: Label98 is the block's caption.
    EXPECT_FALSE(textoDe(*d->pages).contains(QStringLiteral("Num. Cta.")));
    EXPECT_TRUE(test::RayasSobreTexto(*d->pages).isEmpty()) << test::RayasSobreTexto(*d->pages).join(u'\n').toStdString();
    guardarPdf(*d->pages);
}

// The transfer's preview offers the export, ruler, first- and last-page
// tools, and none of them acts.
TEST(Variantes40, TransferPreviewToolsDoNothing)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    EmpresaReal::Captura c = EmpresaReal::capturaTraslado();
    for (int i = 1; i < 20; ++i)
        c.lineas.append(c.lineas.first());
    auto d = f.traslado(f.documento(c));
    ASSERT_TRUE(d);
    report::RunResult res;
    QPointer<report::ReportViewer> v = ReporteDocumento::Show(d, &res);
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    ASSERT_TRUE(v);
    ASSERT_GE(v->pageCount(), 2);
    for (int id : {HerramientaVisor::Exportar, HerramientaVisor::Regla, HerramientaVisor::Inicio, HerramientaVisor::Fin})
        EXPECT_TRUE(v->action(id)) << id;
    v->clickTool(HerramientaVisor::Fin);
    EXPECT_EQ(v->currentPage(), 0);
    v->showPage(1);
    v->clickTool(HerramientaVisor::Inicio);
    EXPECT_EQ(v->currentPage(), 1);
    const bool regla = v->rulerVisible();
    v->clickTool(HerramientaVisor::Regla);
    EXPECT_EQ(v->rulerVisible(), regla);
    v->clickTool(HerramientaVisor::Exportar);
    EXPECT_FALSE(FrmDestinoExportar::instancia()->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(v.data(), &esc);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(v);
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
    EXPECT_TRUE(texto.contains(printing::ReporteDocumento::kLeyendaSinTimbrar));
    EXPECT_FALSE(texto.contains(QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SELLO DIGITAL DEL SAT")));
    EXPECT_TRUE(texto.contains(QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"))) << "related CFDI";
    EXPECT_TRUE(texto.contains(QStringLiteral("IMPUESTOS TRASLADADOS")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Información Global")));

    // The lines' tax test reads the catalogue column alone, which the query
    // does not carry: no per-line taxes. The amount in words is the row's,
    // and a row without one prints none.
    EXPECT_FALSE(d->at(QStringLiteral("SubImpuestos")).subreport);
    const QString letra = f.db().scalar(QStringLiteral("SELECT LETRA FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"),
                                        {g.serie, g.folio}).toString();
    ASSERT_FALSE(letra.isEmpty());
    EXPECT_EQ(d->at(QStringLiteral("lblLetra")).text, letra);
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE NOTASCRED SET LETRA = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    auto sinLetra = notaEnDisenoNotas(f, g);
    ASSERT_TRUE(sinLetra);
    ASSERT_TRUE(report::layout(*sinLetra).ok);
    EXPECT_EQ(sinLetra->at(QStringLiteral("lblLetra")).text, QString());
}
