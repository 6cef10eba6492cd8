// The 3.3 transfer's footer on the laid-out model: the tax summary's lines
// collapse onto each other, the local taxes and the total follow them, the
// stamp block starts under the lower of the total and the observations, the
// totals keep their cents without a sign (the euro sign for a euro
// transfer) and the tax amounts carry the currency's sign.

#include "Impresion33.h"
#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/LayoutLoader.h"
#include "shell/common/AmountInWords.h"
#include "support/SalidaProceso.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;
using text::Decimal;

namespace {

double fondo(const report::Control& c)
{
    return c.top() + c.height();
}

// Whether a control of the footer printed on some page.
bool impreso(const report::Document& doc, const char* nombre)
{
    for (const report::Page& p : doc.pages) {
        for (const report::Item& it : p.items) {
            if (it.name == QLatin1String(nombre))
                return true;
        }
    }
    return false;
}

// The text as printed: under its mask unless a hook wrote it masked.
QString mostrado(const report::Control& c)
{
    return c.format.isEmpty() ? c.text : report::formatValue(QVariant(c.text), c.format);
}

} // namespace

// The totals of the footer, each bound with its design mask beside its
// caption, the hidden ones included; the report footer holds nothing.
TEST(Traslado33, FooterHoldsEveryTotalWithItsCaption)
{
    report::Report r;
    QString error;
    ASSERT_TRUE(report::LayoutLoader().load(QStringLiteral("ArTraslado33"), r, &error)) << error.toStdString();
    const struct {
        const char* campo;
        const char* columna;
        const char* mascara;
        bool mostrado;
        const char* etiqueta;
        const char* texto;
    } totales[] = {
        {"Field18", "subtotal", "$#,##0.00", true, "Label18", "SUBTOTAL:"},
        {"Field21", "descuento", "$ #,##0.00", true, "Label40", "DESCUENTO:"},
        {"Field17", "totalimpuesto", "$#,##0.00", false, "Label19", "IVA"},
        {"txtIva", "porcentajeiva", "##0", false, "Label5", "%:"},
        {"Field29", "RETISR", "$#,##0.00", false, "Label67", "RET. ISR:"},
        {"Field30", "RETENCION1", "$#,##0.00", false, "Label68", ""},
        {"Field31", "RETENCION2", "$#,##0.00", false, "Label69", ""},
        {"Field32", "IEPS", "$#,##0.00", false, "Label70", "IEPS:"},
        {"Field28", "total", "$#,##0.00", true, "Label20", "TOTAL:"},
        {"txtTotalImpuestosRetenidos", "TotalImpuestosRetenidos", "$#,##0.00", false, "Label82", "TOTAL IMPUESTOS RETENIDOS"},
        {"txtTotalImpuestosTrasladados", "TotalImpuestosTrasladados", "$#,##0.00", false, "Label81", "TOTAL IMPUESTOS TRASLADADOS:"},
    };
    report::Section& pie = r.sectionAt(QStringLiteral("GroupFooter2"));
    for (const auto& t : totales) {
        SCOPED_TRACE(t.campo);
        const report::Control* c = pie.control(QLatin1String(t.campo));
        const report::Control* e = pie.control(QLatin1String(t.etiqueta));
        ASSERT_TRUE(c && e);
        EXPECT_EQ(c->field.compare(QLatin1String(t.columna), Qt::CaseInsensitive), 0) << c->field.toStdString();
        EXPECT_EQ(c->format, QLatin1String(t.mascara));
        EXPECT_EQ(c->visible, t.mostrado);
        EXPECT_EQ(e->text, QString::fromUtf8(t.texto));
        EXPECT_EQ(e->visible, t.mostrado);
    }
    // The payment method's and form's boxes, bound to columns the
    // transfer's rows lack, and the document's type and currency.
    const std::pair<const char*, const char*> campos[] = {
        {"Field54", "MetodoPago"}, {"txtMetodoPago", "FormaPago"}, {"Field37", "TipodeComprobante"}, {"Field36", "MONEDA"}};
    for (const auto& [campo, columna] : campos)
        EXPECT_EQ(pie.control(QLatin1String(campo)) ? pie.control(QLatin1String(campo))->field : QString(), QLatin1String(columna));
    // A free local-tax row keeps its design texts; its rate has no mask.
    EXPECT_EQ(pie.control(QStringLiteral("txtDescTraslados4"))->text, QStringLiteral("DESCTRASLADADOS"));
    EXPECT_EQ(pie.control(QStringLiteral("txtDescRetenciones"))->text, QStringLiteral("DESCRETENCIONES"));
    EXPECT_EQ(pie.control(QStringLiteral("txtTasaRetenciones3"))->text, QStringLiteral("Tasa"));
    EXPECT_TRUE(pie.control(QStringLiteral("txtTasaTraslado"))->format.isEmpty());
    EXPECT_FALSE(r.sectionAt(QStringLiteral("GroupFooter4")).control(QStringLiteral("Field19"))->visible);
    EXPECT_TRUE(r.sectionAt(QStringLiteral("ReportFooter")).controls.empty());
    EXPECT_EQ(r.sectionAt(QStringLiteral("ReportHeader")).control(QStringLiteral("Field52"))->field, QStringLiteral("RESIDENCIAFISCAL"));
    EXPECT_EQ(r.sectionAt(QStringLiteral("ReportHeader")).control(QStringLiteral("Field53"))->field, QStringLiteral("USOCFDI"));
}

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
        // (840), the withheld block under the ISR exempt label (840 + 270),
        // the total 50 under that.
        {"sin impuestos", "XXX", false, false, 1160, 1160 + 180 + 90, "1,234.56", ""},
        // Observations reaching lower than the total: the stamp block
        // starts 90 under them (1325 + 840).
        {"observaciones", "XXX", false, true, 1160, 1325 + 840 + 90, "1,234.56", ""},
        // IVA exempt at 840, IEPS under it (990), the hidden lines on that
        // line's bottom (1215), withheld IVA at 1215 + 270, withheld ISR right
        // under it (1695), one transferred local row (1965), one withheld
        // (2160), the total 50 under the hidden rows (2355).
        {"euro", "Euro", true, false, 2405, 2405 + 180 + 90, "€1,234.56", "€15.00"},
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
                    EXPECT_EQ(at(n).top(), 840) << n;
            }
            EXPECT_EQ(at("lblTituloIsrRet").top(), 1110);
            EXPECT_FALSE(at("txtDescTraslados").visible);
            continue;
        }
        EXPECT_FALSE(at("lblTituloIvaTras").visible);
        EXPECT_TRUE(at("lblIvaExento").visible);
        EXPECT_EQ(at("lblIvaExento").top(), 840);
        EXPECT_EQ(at("txtIvaExento").text, QStringLiteral("€0.00"));
        EXPECT_EQ(at("lblTituloIepsTras").top(), 990);
        EXPECT_EQ(at("txtIepsTras").text, QString::fromUtf8(c.ieps)) << "IEPS at two factors is one line";
        EXPECT_FALSE(at("lblIepsExento").visible);
        EXPECT_TRUE(at("lblImpuestosRetenidos").visible);
        EXPECT_EQ(at("lblTituloIvaRet").top(), 1485);
        EXPECT_EQ(at("txtIvaRet").text, QStringLiteral("€16.00"));
        EXPECT_FALSE(at("lblTituloIepsRet").visible);
        EXPECT_EQ(at("lblTituloIsrRet").top(), 1695) << "ISR right under IVA";
        EXPECT_EQ(at("txtIsrRet").text, QStringLiteral("€10.00"));
        EXPECT_TRUE(at("txtDescTraslados").visible);
        EXPECT_EQ(at("txtDescTraslados").text, QStringLiteral("ISH"));
        EXPECT_EQ(at("txtDescTraslados").top(), 1965);
        EXPECT_EQ(at("txtTotalTraslados").text, QStringLiteral("$30.00")) << "local taxes keep the peso sign";
        EXPECT_FALSE(at("txtDescTraslados2").visible);
        EXPECT_TRUE(at("txtDescRetenciones").visible);
        EXPECT_EQ(at("txtDescRetenciones").top(), 2160);
        EXPECT_EQ(at("txtRetenciones").text, QStringLiteral("$12.34"));
        EXPECT_FALSE(at("txtDescRetenciones2").visible);
    }
}

// The transfer's driver on a stored 3.3 transfer: the issuer's taxpayer name
// under the company, " COL. " before any colonia, the amount in words only
// for the one-letter currencies, the rows selected by the serie as given,
// no payment method or form among them; neither an issuer without RFC nor a
// pagaré without its term prints.
TEST(Traslado33, DriverHeaderCurrencyAndRowsAsTheTransferHasThem)
{
    test::Impresion33 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(EmpresaReal::capturaTraslado());
    ASSERT_GT(g.folio, 0);
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE TRASLADOS SET VERSIONCFDI = NULL, TOTAL = 1160.5 WHERE SERIE = ? AND FOLIO = ?"),
                       {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = 'CONTRIBUYENTE DEL EMISOR', DENOMINACION = 'OTRA DENOMINACION', "
                                      "DIRECCION = 'AV. UNO 1', COLONIA = 'COL CENTRO'")));
    const QString rfc = f.db().scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString();
    const QString empresa = f.db().scalar(QStringLiteral("SELECT EMPRESA FROM VARSIS")).toString();
    const QString pdfs = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("../../test-output/pdf/print33_traslado_%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(pdfs));

    auto imprime = [&](const QString& serie, qint16 opcion, std::shared_ptr<printing::ReporteDocumento>* hecho) {
        printing::ArgumentosImpresion a;
        a.serie = serie;
        a.folio = qint32(g.folio);
        a.desglose = 1;
        a.opcion = opcion;
        a.permanecerAbierto = opcion != 1;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(f.db());
        s.carpetaPrograma = f.empresa().carpetaPrograma();
        s.importeConLetra = &shell::ImporteConLetra;
        if (hecho)
            s.mostrar = [hecho](const std::shared_ptr<printing::ReporteDocumento>& d) { *hecho = d; };
        return printing::ImprimirDocumento40(f.db(), QStringLiteral("TRASLADOS"), a, opcion == 1 ? pdfs : QString(), s);
    };

    const Decimal total = Decimal::fromString(QStringLiteral("1160.5"));
    const struct {
        const char* moneda;
        const char* palabra; // empty: no amount in words
    } monedas[] = {{"P", "PESOS"}, {" d ", "DOLARES"}, {"U", "USD"}, {"e", "EUROS"}, {"MXN", ""}, {"Peso Mexicano", ""}, {"USD", ""}};
    for (const auto& m : monedas) {
        SCOPED_TRACE(m.moneda);
        ASSERT_TRUE(f.exec(QStringLiteral("UPDATE TRASLADOS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"),
                           {QLatin1String(m.moneda), g.serie, g.folio}));
        std::shared_ptr<printing::ReporteDocumento> d;
        const printing::ResultadoImpresion r = imprime(g.serie + QStringLiteral(" "), 0, &d);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->at(QStringLiteral("lblLetra")).text,
                  *m.palabra ? shell::ImporteConLetra(total, QLatin1String(m.palabra)) : QString());
        EXPECT_EQ(d->at(QStringLiteral("Label39")).text, QStringLiteral("CONTRIBUYENTE DEL EMISOR"));
        EXPECT_EQ(d->at(QStringLiteral("Label16")).text, QStringLiteral("AV. UNO 1 COL. COL CENTRO"));
        EXPECT_TRUE(d->at(QStringLiteral("Label33")).text.startsWith(QStringLiteral("RFC: ") + rfc + QStringLiteral(" C.P. ")));
        // A trailing blank of the serie still finds the rows.
        ASSERT_TRUE(d->data);
        EXPECT_GT(d->data->rowCount(), 0);
        EXPECT_LT(d->data->columnIndex(QStringLiteral("METODOPAGO")), 0);
        EXPECT_LT(d->data->columnIndex(QStringLiteral("FORMAPAGO")), 0);
        EXPECT_GE(d->data->columnIndex(QStringLiteral("USOCFDI")), 0);
    }

    // A leading blank is part of the serie the rows are selected by.
    std::shared_ptr<printing::ReporteDocumento> d;
    printing::ResultadoImpresion r = imprime(QStringLiteral(" ") + g.serie, 0, &d);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption, QStringLiteral(" %1 %2").arg(g.serie).arg(g.folio));
    EXPECT_TRUE(!d->data || d->data->rowCount() == 0);

    // Without the issuer's RFC nothing is shown.
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE VARSIS SET RFC = NULL")));
    r = imprime(g.serie, 0, &d);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("El emisor no tiene RFC"));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {rfc}));

    // The taxpayer equal to the company is not repeated.
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = EMPRESA")));
    ASSERT_TRUE(imprime(g.serie, 0, &d).ok);
    EXPECT_EQ(d->at(QStringLiteral("Label39")).text, QString()) << empresa.toStdString();

    // A pagaré needs its term; with it the transfer prints its PDF.
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE TRASLADOS SET PAGARE = '5/30', PLAZO = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    r = imprime(g.serie, 1, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    const QString pdf = pdfs + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    QFile::remove(pdf);
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE TRASLADOS SET PLAZO = 30 WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    r = imprime(g.serie, 1, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(test::Sobreimpresiones(test::overprintsTool(), pdf).toStdString(), "");
}

// The printed transfer as its rows store it: a cancelled one without a
// watermark, "EUR" without the euro sign, a local tax's rate as stored, an
// IVA row with an empty factor type summed, the stamp date and a zero
// exchange rate unmasked, no payment form, method or account, city and
// state on one row, the stamp frame at its design height. What the page
// footer of the estimated last page (16 lines a page) changes shows only in
// a totals footer that starts after it: the captions of the tax line and
// the single-payment legend, and the general public's amounts as bare
// zeros; a page footer before that page hides the issuer's seal caption.
// Each printout goes to a PDF without overprints.
TEST(Traslado33, PrintedAsTheTransferStoresIt)
{
    test::Impresion33 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const QString pdfs = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("../../test-output/pdf/print33_traslado_impreso_%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(pdfs));
    const struct {
        const char* nombre;
        int lineas;
        bool generico;
        bool predial;       // every line with a property account (taller lines)
        bool trasEstimada;  // the totals footer starts after the estimated last page
        bool selloOculto;   // a page before the estimated last one hid the seal caption
    } casos[] = {
        {"una linea", 1, false, false, false, false},
        {"publico en general en la pagina estimada", 1, true, false, false, false},
        // Lines with a property account are taller: sixteen of them reach
        // the second page, after the one page they are estimated to fill.
        {"publico en general tras la pagina estimada", 16, true, true, true, false},
        // Forty lines are estimated at three pages and end before the third.
        {"cuarenta lineas", 40, true, false, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EmpresaReal::Captura cap = EmpresaReal::capturaTraslado();
        const EmpresaReal::Linea linea = cap.lineas.value(0);
        cap.lineas.clear();
        for (int i = 0; i < c.lineas; ++i)
            cap.lineas << linea;
        const auto g = f.documento(cap);
        ASSERT_GT(g.folio, 0);
        ASSERT_TRUE(f.exec(QStringLiteral("UPDATE TRASLADOS SET VERSIONCFDI = NULL, MONEDA = 'EUR', TIPOCAMBIO = 0, CANCELADA = 1, "
                                          "SUBTOTAL = 1234.5, DESCRIPDESCUENTO = %1%2 WHERE SERIE = ? AND FOLIO = ?")
                               .arg(c.lineas == 1 && !c.generico ? QStringLiteral("NULL") : QStringLiteral("''"))
                               .arg(c.generico ? QStringLiteral(", RFC = 'XAXX010101000'") : QString()),
                           {g.serie, g.folio}));
        if (c.predial)
            ASSERT_TRUE(f.exec(QStringLiteral("UPDATE DETTRASLADOS SET CLAVEPREDIAL = '0010203' WHERE SERIE = ? AND FOLIO = ?"),
                               {g.serie, g.folio}));
        else if (c.lineas > 1)
            // Only the last line has one: it keeps the short band of the lines before it.
            ASSERT_TRUE(f.exec(QStringLiteral("UPDATE DETTRASLADOS SET CLAVEPREDIAL = '0010203' WHERE SERIE = ? AND FOLIO = ? AND CONTROL = "
                                              "(SELECT MAX(CONTROL) FROM DETTRASLADOS WHERE SERIE = ? AND FOLIO = ?)"),
                               {g.serie, g.folio, g.serie, g.folio}));
        ASSERT_TRUE(f.exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        ASSERT_TRUE(f.exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, "
                                          "IMPORTE) VALUES (?, ?, 1, 1, 'Traslado', 'IVA', '', 10)"),
                           {g.serie, g.folio}));
        ASSERT_TRUE(f.exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, "
                                          "DESCTRASLADADOS, TOTALRETENCIONES, IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES) "
                                          "VALUES (?, ?, 1, 30, 16, 'ISH', 0, 0, 0, '')"),
                           {g.serie, g.folio}));
        auto d = f.preparar(QStringLiteral("TRASLADOS"), g.serie, g.folio, 0);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        auto at = [&](const char* n) -> report::Control& { return d->at(QLatin1String(n)); };

        EXPECT_TRUE(d->watermark.isEmpty());
        const bool ceros = c.generico && c.trasEstimada;
        EXPECT_EQ(mostrado(at("Field18")), ceros ? QStringLiteral("0.00") : QStringLiteral("1,234.50"));
        if (ceros) {
            EXPECT_EQ(mostrado(at("Field21")), QStringLiteral("0.00"));
            EXPECT_EQ(mostrado(at("Field17")), QStringLiteral("0.00"));
        }
        EXPECT_FALSE(mostrado(at("Field28")).contains(u'€')) << "EUR is not one of the euro's names";
        for (const char* n : {"Label19", "txtIva", "Label5", "Field17", "Label23"})
            EXPECT_EQ(impreso(*d->pages, n), c.trasEstimada) << n;
        EXPECT_EQ(at("Label19").text, QStringLiteral("IVA"));
        EXPECT_EQ(at("Label5").text, QStringLiteral("%:"));
        EXPECT_EQ(impreso(*d->pages, "Label30"), !c.selloOculto);
        EXPECT_EQ(at("Field9").top(), fondo(at("Label30"))) << "the seal keeps its place under its caption";
        // A NULL discount caption leaves the design's; a stored one replaces it.
        EXPECT_EQ(at("Label40").text, c.lineas == 1 && !c.generico ? QStringLiteral("DESCUENTO:") : QString());
        EXPECT_EQ(d->sectionAt(QStringLiteral("Detail")).height, c.predial ? 1185 : 585);
        EXPECT_EQ(mostrado(at("txtTasaTraslado")), QStringLiteral("16"));
        EXPECT_EQ(at("txtTotalTraslados").text, QStringLiteral("$30.00"));
        EXPECT_TRUE(at("lblTituloIvaTras").visible);
        EXPECT_EQ(at("txtIvaTras").text, QStringLiteral("$10.00"));
        EXPECT_TRUE(at("Field38").format.isEmpty());
        EXPECT_TRUE(Decimal::fromString(mostrado(at("Field35"))).isZero()) << mostrado(at("Field35")).toStdString();
        EXPECT_FALSE(d->control(QStringLiteral("Label98")));
        EXPECT_FALSE(d->control(QStringLiteral("Field56")));
        EXPECT_EQ(at("txtMetodoPago").text, QString());
        EXPECT_EQ(at("Field54").text, QString());
        EXPECT_FALSE(d->control(QStringLiteral("lblEstado")));
        EXPECT_EQ(at("txtEstado").top(), at("txtCiudad").top());
        EXPECT_EQ(at("Shape7").height(), 6915);
        EXPECT_EQ(d->pages->pageCount() > 1, c.lineas > 1);
        const QString ultima = d->pages->pageText(d->pages->pageCount() - 1);
        EXPECT_EQ(ultima.contains(QStringLiteral("Pago en una sola exhibición")), c.trasEstimada);
        EXPECT_EQ(ultima.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")), !c.selloOculto);

        d->Ruta = pdfs;
        const report::ExportResult r = d->esporto();
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        const QString pdf = pdfs + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
        ASSERT_TRUE(QFile::exists(pdf));
        EXPECT_EQ(test::Sobreimpresiones(test::overprintsTool(), pdf).toStdString(), "");

        // A local tax that prints without its description stops the footer.
        if (c.lineas == 1 && !c.generico) {
            ASSERT_TRUE(f.exec(QStringLiteral("UPDATE IMPLOCALES SET DESCTRASLADADOS = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
            auto sinNombre = f.preparar(QStringLiteral("TRASLADOS"), g.serie, g.folio, 0);
            ASSERT_TRUE(sinNombre);
            EXPECT_FALSE(report::layout(*sinNombre).ok);
        }
    }
}
