// The printed CFDI 4.0 invoice on documents captured and sealed through the
// real path: catalogue texts, the tax summary and the stamp block as laid
// out, local taxes, currency masks, and repeated lay-outs.

#include "Impresion40.h"
#include "complements/Complementos.h"
#include "cfdi40/LoteGeneracion40.h"
#include "complements/ImpLocales.h"
#include "platform/report/Document.h"
#include "platform/report/Export.h"
#include "printing/TextosCatalogo.h"
#include "TextoPdf.h"
#include "support/TestPaths.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::printing;
using test::EmpresaReal;

namespace {

QString textoDe(const report::Document& doc)
{
    QString s;
    for (int p = 0; p < doc.pageCount(); ++p)
        s += doc.pageText(p) + QLatin1Char('\n');
    return s;
}

EmpresaReal::Captura conLineas(QList<EmpresaReal::Linea> lineas)
{
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = std::move(lineas);
    return c;
}

} // namespace

TEST(Impresion40, CatalogueTextsOfTheSatKeys)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_FORMAPAGO SET DESCRIPCION = NULL WHERE C_FORMAPAGO = '99'")));
    const QString unidad = db.scalar(QStringLiteral("SELECT NOMBRE FROM CAT_CLAVEUNIDAD WHERE C_CLAVEUNIDAD = 'H87'")).toString();
    ASSERT_FALSE(unidad.isEmpty());
    const QByteArray unidadUtf8 = unidad.toUtf8();
    const struct {
        const char *catalogo, *titulo, *valor;
        QString esperado;
    } casos[] = {
        {"CAT_USOCFDI", "Clave", "G03", QStringLiteral("G03 - Gastos en general.")},
        {"CAT_USOCFDI", "Clave", "  G03 ", QStringLiteral("G03 - Gastos en general.")},
        // Only spaces go: a key carrying a tab or a no-break space is another key.
        {"CAT_USOCFDI", "Clave", "G03\t", QString()},
        {"CAT_USOCFDI", "Clave", "G03\u00a0", QString()},
        {"CAT_USOCFDI", "Clave", "ZZZ", QString()},
        {"CAT_USOCFDI", "Clave", "G0'3", QString()},
        {"CAT_CLAVEUNIDAD", "Descripcion", unidadUtf8.constData(), QStringLiteral("H87 - ") + unidad},
        {"CAT_FORMAPAGO", "Clave", "99", QStringLiteral("99 - ")},
        {"CAT_NO_EXISTE", "Clave", "1", QString()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DescripcionCatalogoPDF(db, QLatin1String(c.catalogo), QLatin1String(c.titulo), QString::fromUtf8(c.valor)),
                  c.esperado)
            << c.catalogo << " " << c.valor;
    EXPECT_TRUE(DescripcionCatalogoPDF(db, QStringLiteral("CAT_CODIGOPOSTAL"), QStringLiteral("Clave"), QStringLiteral("06300"))
                    .startsWith(QStringLiteral("06300 - ")));
    // A caption other than the key or the description searches nothing:
    // the catalogue's first row answers whatever the value.
    EXPECT_FALSE(DescripcionCatalogoPDF(db, QStringLiteral("CAT_CODIGOPOSTAL"), QStringLiteral("Estado"), QStringLiteral("no existe"))
                     .isEmpty());
}

// A text found during a generation batch serves the batch's later
// documents; once the batch ends, the catalogue is read again.
TEST(Impresion40, CatalogueTextsKeptForTheBatchOnly)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    const auto uso = [&db] { return DescripcionCatalogoPDF(db, QStringLiteral("CAT_USOCFDI"), QStringLiteral("Clave"), QStringLiteral("G03")); };
    const auto cambia = [&db](const char* texto) {
        return db.exec(QStringLiteral("UPDATE CAT_USOCFDI SET DESCRIPCION = ? WHERE C_USOCFDI = 'G03'"), {QString::fromUtf8(texto)});
    };
    {
        cfdi40::LoteGeneracion40 lote;
        EXPECT_EQ(uso(), QStringLiteral("G03 - Gastos en general."));
        ASSERT_TRUE(cambia("Otro texto"));
        EXPECT_EQ(uso(), QStringLiteral("G03 - Gastos en general."));
        // A key not found is asked again.
        EXPECT_EQ(DescripcionCatalogoPDF(db, QStringLiteral("CAT_USOCFDI"), QStringLiteral("Clave"), QStringLiteral("ZZZ")), QString());
    }
    EXPECT_EQ(uso(), QStringLiteral("G03 - Otro texto"));
    ASSERT_TRUE(cambia("Gastos en general."));
    EXPECT_EQ(uso(), QStringLiteral("G03 - Gastos en general."));
}

TEST(Impresion40, InvoiceStacksTaxesTotalsAndTheStampBlock)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    // IVA transferred and ISR withheld: the rows between them collapse.
    const auto g = f.documento(conLineas({{QStringLiteral("SERV-1"), QStringLiteral("2"), {}},
                                          {QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")}}));
    auto d = f.factura(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);

    EXPECT_EQ(d->at(QStringLiteral("lblFactura")).text, QStringLiteral("FACTURA"));
    for (const char* c : {"G03 - Gastos en general", "PUE - Pago en una sola exhibici", "03 - Transferencia electr",
                          "MXN - Peso Mexicano", "I - Ingreso", "02 - S", "IMPUESTOS TRASLADADOS", "IMPUESTOS RETENIDOS",
                          "Impuestos por Partida"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c))) << c;
    // Sealed, not stamped: the banner stands where a CFDI's legend would.
    EXPECT_TRUE(texto.contains(printing::ReporteDocumento::kLeyendaSinTimbrar));
    EXPECT_FALSE(texto.contains(QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI")));
    EXPECT_TRUE(d->at(QStringLiteral("txtRegimen")).text.startsWith(QStringLiteral("601 - "))) << d->at(QStringLiteral("txtRegimen")).text.toStdString();

    auto top = [&](const char* n) { return d->at(QLatin1String(n)).top(); };
    auto vis = [&](const char* n) { return d->at(QLatin1String(n)).visible; };
    EXPECT_TRUE(vis("lblTituloIvaTras"));
    EXPECT_FALSE(vis("lblIvaExento"));
    EXPECT_FALSE(vis("lblTituloIepsTras"));
    EXPECT_FALSE(vis("lblTituloIvaRet"));
    EXPECT_TRUE(vis("lblTituloIsrRet"));
    EXPECT_TRUE(vis("lblImpuestosRetenidos"));
    EXPECT_EQ(top("lblIsrExento"), 840);
    EXPECT_EQ(top("txtIsrExento"), 825);
    EXPECT_EQ(top("lblImpuestosRetenidos"), 1110);
    EXPECT_EQ(top("lblTituloIsrRet"), 1110);
    // No local taxes: every row sits under the ISR row, TOTAL 100 below.
    EXPECT_EQ(top("txtDescTraslados"), 1380);
    EXPECT_EQ(top("txtDescRetenciones4"), 1380);
    EXPECT_EQ(top("Label20"), 1480);
    // No observations: base line 100 under the total; the stamp block below.
    const double b = 1480 + 180 + 100;
    EXPECT_EQ(d->at(QStringLiteral("Field33")).height(), 0);
    EXPECT_EQ(top("Label78"), b + 90);
    EXPECT_EQ(top("imgCBB"), b + 150);
    EXPECT_EQ(top("Label30"), b + 345);
    EXPECT_EQ(top("Field16"), b + 1695);
    EXPECT_EQ(d->at(QStringLiteral("Shape6")).height(), b + 2300);
    EXPECT_EQ(d->sectionAt(QStringLiteral("GroupFooter2")).height, b + 2405);
    EXPECT_TRUE(d->at(QStringLiteral("txtIsrRet")).text.startsWith(QLatin1Char('$')));
    EXPECT_EQ(d->at(QStringLiteral("txtIvaExento")).visible, false);

    // The lines' heading band and its first caption lie inside the frames
    // of the receiver and of the totals, and no rule crosses a text.
    const report::Item* banda = d->pages->find(QStringLiteral("boxTitulos"));
    const report::Item* cantidad = d->pages->find(QStringLiteral("lblCantidad"));
    ASSERT_TRUE(banda && cantidad);
    for (const char* marco : {"Shape3", "Shape6"}) {
        const report::Item* m = d->pages->find(QLatin1String(marco));
        ASSERT_TRUE(m) << marco;
        EXPECT_GE(banda->rect.left(), m->rect.left()) << marco;
        EXPECT_LE(banda->rect.right(), m->rect.right()) << marco;
    }
    EXPECT_GT(cantidad->rect.left(), banda->rect.left());
    EXPECT_TRUE(test::RayasSobreTexto(*d->pages).isEmpty()) << test::RayasSobreTexto(*d->pages).join(u'\n').toStdString();
}

// Inside one transaction the lines and the tax summary share one read of
// the document's taxes; the page is the one each part's own read gives, a
// document whose lines' tax rows have no order of their own is read line
// by line, and a later run sees what changed meanwhile.
TEST(Impresion40, LineTaxesReadOnceInATransactionPrintTheSamePage)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    const auto g = f.documento(conLineas({{QStringLiteral("SERV-1"), QStringLiteral("2"), {}},
                                          {QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")},
                                          {QStringLiteral("HON-1"), QStringLiteral("3"), QStringLiteral("250")}}));
    const auto pagina = [&f, &g](bool enTransaccion) {
        db::Db& db = f.db();
        if (enTransaccion)
            EXPECT_TRUE(db.begin());
        auto d = f.factura(g);
        EXPECT_TRUE(d);
        QString texto;
        if (d) {
            EXPECT_TRUE(report::layout(*d).ok);
            texto = textoDe(*d->pages);
        }
        if (enTransaccion)
            EXPECT_TRUE(db.commit());
        return texto;
    };
    const QString suelta = pagina(false);
    ASSERT_TRUE(suelta.contains(QStringLiteral("Impuestos por Partida")));
    EXPECT_EQ(pagina(true), suelta);

    // Two tax rows of a line under one number: each line reads its own.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE IMPUESTOS SET PARTIDA = 1 WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    const QString empatada = pagina(false);
    EXPECT_EQ(pagina(true), empatada);

    // Changed between two runs: the second prints the new amount.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE IMPUESTOS SET IMPORTE = 77.77 WHERE SERIE = ? AND FOLIO = ? "
                                       "AND RETENCIONOTRASLADO = 'Retencion' AND IMPORTE = 100"),
                        {g.serie, g.folio}));
    ASSERT_EQ(db.rowsAffected(), 1);
    const QString cambiada = pagina(true);
    EXPECT_NE(cambiada, empatada);
    EXPECT_TRUE(cambiada.contains(QStringLiteral("77.77"))) << cambiada.toStdString();
    EXPECT_EQ(pagina(false), cambiada);
}

TEST(Impresion40, WithheldTaxUnderKeyAndDescriptionIsSummed)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(conLineas({{QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")},
                                          {QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("500")}}));
    // An older save stored one of the rows under the tax's description.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE IMPUESTOS SET IMPUESTO = 'ISR' WHERE SERIE = ? AND FOLIO = ? "
                                           "AND RETENCIONOTRASLADO = 'Retencion' AND IMPORTE = 50"),
                            {g.serie, g.folio}));
    EXPECT_EQ(f.db().rowsAffected(), 1);
    auto d = f.factura(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(d->at(QStringLiteral("txtIsrRet")).text, QStringLiteral("$150.00"));
    EXPECT_EQ(d->at(QStringLiteral("txtIvaTras")).text, QStringLiteral("$240.00"));
}

// The totals' discount caption and amount in words are the document's own,
// also when it stores none: the layout's "DESCUENTO:" and the driver's
// amount in words do not stand in for them.
TEST(Impresion40, DiscountCaptionAndAmountInWordsComeFromTheDocument)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(conLineas({{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}}));
    const struct {
        const char *descuento, *letra;
    } casos[] = {{"DESC. PRONTO PAGO:", "(MIL PESOS 00/100 M.N.)"}, {"", ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descuento);
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE FACTURAS SET DESCRIPDESCUENTO = ?, LETRA = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QString::fromUtf8(c.descuento), QString::fromUtf8(c.letra), g.serie, g.folio}));
        auto d = f.factura(g);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        EXPECT_EQ(d->at(QStringLiteral("Label40")).text, QString::fromUtf8(c.descuento));
        EXPECT_EQ(d->at(QStringLiteral("lblLetra")).text, QString::fromUtf8(c.letra));
    }
}

TEST(Impresion40, EuroMaskAndEveryLocalTax)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    if (!db.tableExists(QStringLiteral("TEMP_IMPLOCALES")))
        GTEST_SKIP() << "the local-taxes step did not run";
    // Five local taxes staged through the local-taxes window's model.
    complements::InstalaComplementos();
    complements::CapturaImpLocales locales;
    for (int i = 1; i <= 5; ++i)
        locales.agregar(complements::kTraslados, QStringLiteral("LOCAL %1").arg(i), text::Decimal(3), text::Decimal(10 * i));
    complements::LlaveCaptura llave{0, EmpresaReal::kUsuario};
    QString error;
    ASSERT_TRUE(locales.guardar(db, llave, QStringLiteral("1.0"), &error)) << error.toStdString();
    EmpresaReal::Captura c = conLineas({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1234.5")}});
    c.folioTempImpLocales = llave.folioTemp;
    c.moneda = QStringLiteral("EUR");
    c.tipoCambio = QStringLiteral("20");
    const auto g = f.documento(c);
    auto d = f.factura(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(d->at(QStringLiteral("Field18")).text, QStringLiteral("€1,234.50"));
    EXPECT_EQ(d->at(QStringLiteral("txtIvaTras")).text, QStringLiteral("€197.52"));
    const QString texto = textoDe(*d->pages);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(texto.contains(QStringLiteral("LOCAL %1").arg(i))) << i;
        EXPECT_TRUE(texto.contains(QStringLiteral("$%1.00").arg(10 * i))) << i;
    }
    // The rows follow one another; TOTAL goes under the fifth.
    const double primera = d->at(QStringLiteral("txtDescTraslados")).top();
    EXPECT_EQ(d->at(QStringLiteral("txtDescTraslados5")).top(), primera + 4 * 195);
    EXPECT_EQ(d->at(QStringLiteral("Label20")).top(), primera + 5 * 195 + 100);
}

TEST(Impresion40, IssuerFacAtrAndCurrencyAsStoredAndReadAgainOnALaterRun)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    const auto g = f.documento(conLineas({{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1234.5")}}));
    const QString sellado = db.scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                      {g.serie, g.folio})
                                .toString();
    ASSERT_TRUE(sellado.contains(QLatin1String("<cfdi:Emisor ")));
    const auto conFacAtr = [&sellado](const char* valor) {
        QString x = sellado;
        return x.replace(QLatin1String("<cfdi:Emisor "), QStringLiteral("<cfdi:Emisor FacAtrAdquirente=\"%1\" ").arg(QLatin1String(valor)));
    };
    // Only the sealed file kept: its issuer's value.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = ?, XMLTIMBRADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                        {conFacAtr("0123456789"), g.serie, g.folio}));
    auto d = f.factura(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(d->at(QStringLiteral("txtFacAtrAdquierente")).text, QStringLiteral("0123456789"));
    EXPECT_FALSE(d->at(QStringLiteral("Field18")).text.startsWith(QStringLiteral("€")));
    // Changed meanwhile: the next lay-out reads the document again, the
    // stamped file before the sealed one.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLTIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                        {conFacAtr("9876543210"), g.serie, g.folio}));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET MONEDA = 'EUR' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(d->at(QStringLiteral("txtFacAtrAdquierente")).text, QStringLiteral("9876543210"));
    EXPECT_EQ(d->at(QStringLiteral("Field18")).text, QStringLiteral("€1,234.50"));
    // A new printout reads them with its rows.
    auto otra = f.factura(g);
    ASSERT_TRUE(otra);
    ASSERT_TRUE(report::layout(*otra).ok);
    EXPECT_EQ(otra->at(QStringLiteral("txtFacAtrAdquierente")).text, QStringLiteral("9876543210"));
    EXPECT_EQ(otra->at(QStringLiteral("Field18")).text, QStringLiteral("€1,234.50"));
}

TEST(Impresion40, TwentyLinesTwoLayoutsSamePagesAndTheSealCaption)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    QList<EmpresaReal::Linea> lineas;
    for (int i = 0; i < 20; ++i)
        lineas.append({QStringLiteral("SERV-1"), QStringLiteral("1"), QString::number(100 + i)});
    const auto g = f.documento(conLineas(lineas));
    auto d = f.factura(g);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    const auto primera = d->pages;
    ASSERT_TRUE(report::layout(*d).ok);
    ASSERT_GE(d->pages->pageCount(), 2);
    ASSERT_EQ(primera->pageCount(), d->pages->pageCount());
    for (int p = 0; p < d->pages->pageCount(); ++p)
        EXPECT_EQ(primera->pageText(p), d->pages->pageText(p)) << "page " << p;
    EXPECT_EQ(d->lineasFormateadas(), 20);
    const QString ultima = d->pages->pageText(d->pages->pageCount() - 1);
    EXPECT_TRUE(ultima.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")));
    EXPECT_TRUE(ultima.contains(QStringLiteral("SUBTOTAL:")));

    // The lines' unit text, changed in its catalogue since, prints anew at
    // the next lay-out.
    db::Db& db = f.db();
    const QString unidad =
        db.scalar(QStringLiteral("SELECT CLAVEUNIDAD FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toString().trimmed();
    ASSERT_FALSE(unidad.isEmpty());
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_CLAVEUNIDAD SET NOMBRE = 'Pieza nueva' WHERE C_CLAVEUNIDAD = ?"), {unidad}));
    ASSERT_TRUE(report::layout(*d).ok);
    EXPECT_EQ(textoDe(*d->pages).count(unidad + QStringLiteral(" - Pieza nueva")), 20);
}

// "Pago en una sola exhibición" prints with totals that lay out after the
// footer of the estimated last page (14 lines: one page estimated, totals on
// the second; 20 lines: two estimated, totals on the third), whole and at
// its design size. A one-page invoice lays out its totals before that
// footer and keeps the legend hidden. A stamp block that reaches the
// legend's place (here the place raised into it) leaves it under the frame.
TEST(Impresion40, SinglePaymentLegendAfterTheEstimatedLastPage)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const struct {
        int lineas, paginas, hojas;
        bool conLeyenda;
        double arriba = 0; // the legend's place raised to this top
    } casos[] = {{1, 1, 1, false}, {14, 1, 2, true}, {20, 2, 3, true}, {14, 1, 2, true, 1500}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lineas);
        QList<EmpresaReal::Linea> lineas;
        for (int i = 0; i < c.lineas; ++i)
            lineas.append({QStringLiteral("SERV-1"), QStringLiteral("1"), QString::number(100 + i)});
        auto d = f.factura(f.documento(conLineas(lineas)));
        ASSERT_TRUE(d);
        if (c.arriba > 0)
            d->at(QStringLiteral("Label23")).setTop(c.arriba);
        ASSERT_TRUE(report::layout(*d).ok);
        EXPECT_EQ(d->paginas, c.paginas);
        ASSERT_EQ(d->pages->pageCount(), c.hojas);
        const std::vector<report::Item>& items = d->pages->pages.back().items;
        const auto leyenda = std::find_if(items.begin(), items.end(), [](const report::Item& it) { return it.name == u"Label23"; });
        ASSERT_EQ(leyenda != items.end(), c.conLeyenda);
        if (c.conLeyenda) {
            EXPECT_EQ(leyenda->text, QStringLiteral("Pago en una sola exhibición"));
            EXPECT_EQ(leyenda->font.size, 7);
            const auto marco = std::find_if(items.begin(), items.end(), [](const report::Item& it) { return it.name == u"Shape6"; });
            ASSERT_NE(marco, items.end());
            EXPECT_GE(leyenda->rect.top(), marco->rect.bottom());
        }
        EXPECT_TRUE(test::RayasSobreTexto(*d->pages).isEmpty()) << test::RayasSobreTexto(*d->pages).join(u'\n').toStdString();
        const QString pdf = test::CarpetaTestOutput(QStringLiteral("pdf")) + u'/' + test::NombreDePrueba()
            + QStringLiteral("_%1_%2.pdf").arg(c.lineas).arg(c.arriba);
        EXPECT_TRUE(report::exportPdf(*d->pages, pdf).ok) << pdf.toStdString();
    }
}
