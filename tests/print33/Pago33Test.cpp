// The 3.3 payment receipt on the laid-out model: one band per payment that
// collapses at its bank or SPEI block from its own data (never from the
// payment before it), the documents each payment settles, the amounts with
// their decimals, and the report footer with its stamp block and extras.

#include "Impresion33.h"
#include "PagosReal.h"
#include "TextoPdf.h"
#include "platform/report/Export.h"
#include "platform/report/Document.h"
#include "printing/Pago33.h"
#include "support/SalidaProceso.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace nuv;
using test::EmpresaReal;
using test::PagosReal;
using text::Decimal;

namespace {

// A company ready to take payments, and the PPD invoices they pay.
class Pago33 : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString skip, e;
        if (!f.crear(&skip))
            GTEST_SKIP() << skip.toStdString();
        pagos = std::make_unique<PagosReal>(f.empresa());
        ASSERT_TRUE(pagos->preparar(&e)) << e.toStdString();
    }

    // A PPD invoice of 100, to be paid in parts.
    EmpresaReal::Guardado facturaPpd(QString* e)
    {
        EmpresaReal::Captura ppd = EmpresaReal::capturaFactura();
        ppd.metodoPago = QStringLiteral("PPD");
        ppd.formaPago = QStringLiteral("99");
        ppd.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
        return f.empresa().captura(ppd, e);
    }

    test::Impresion33 f;
    std::unique_ptr<PagosReal> pagos;
};

} // namespace

TEST_F(Pago33, EachPaymentBandFollowsItsOwnBankAndSpeiData)
{
    QString e;
    const auto f1 = facturaPpd(&e);
    const auto f2 = facturaPpd(&e);
    ASSERT_GT(f2.folio, 0) << e.toStdString();

    // No bank data, then bank and SPEI data, then bank data alone.
    // A fourth one with bank data and a SPEI field holding a tab: only
    // blanks make a field empty.
    PagosReal::Pago p1, p2, p3, p4;
    p1.doctos = {{f1, Decimal(50), {}}};
    p2.forma = QStringLiteral("03");
    p2.numOperacion = QStringLiteral("77");
    p2.ctaOrdenante = QStringLiteral("012345678901234567");
    p2.rfcEmisorCtaOrd = QStringLiteral("BSM970519DU8");
    p2.doctos = {{f1, Decimal(16), {}}, {f2, Decimal(116), {}}};
    p3 = p2;
    p3.doctos = {{f1, Decimal(34), {}}};
    p4 = p2;
    p4.doctos = {{f1, Decimal(16), {}}};
    const auto rp = pagos->recibo({p1, p2, p3, p4}, &e);
    ASSERT_GT(rp.folio, 0) << e.toStdString();
    ASSERT_TRUE(pagos->genera(rp).ok);
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCADPAGO = '01', CERTPAGO = 'CERT', CADPAGO = '||cadena||', "
                                      "SELLOPAGO = 'SELLO' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2"),
                       {rp.serie, rp.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCADPAGO = 'spei-only', NOMBANEXTORD = '   ' "
                                      "WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
                       {rp.serie, rp.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET MONEDAP = ' Euro ', MONTO = 1500 WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 3"),
                       {rp.serie, rp.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCADPAGO = ? WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 4"),
                       {QStringLiteral("\t"), rp.serie, rp.folio}));
    // The document the third payment settles was issued in euros.
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE PAGOS_DETDR SET MONEDADR = 'Euro' WHERE SERIE = ? AND FOLIO = ? AND CONTROL_RP = 3"),
                       {rp.serie, rp.folio}));

    for (const char* diseno : {"ArPago33", "ArPago33Preview"}) {
        SCOPED_TRACE(diseno);
        const bool vista = QLatin1String(diseno) == QLatin1String("ArPago33Preview");
        std::shared_ptr<printing::ReporteDocumento> d;
        if (vista) {
            // The preview twin takes the same rows.
            d = printing::CrearDiseno40(f.db())(QLatin1String(diseno));
            d->data = printing::ConsultaPago33(f.db(), rp.serie, qint32(rp.folio)).filas;
            d->sSerie = rp.serie;
            d->lFolio = qint32(rp.folio);
        } else {
            d = f.preparar(QStringLiteral("PAGOS"), rp.serie, rp.folio);
        }
        ASSERT_TRUE(d);
        ASSERT_EQ(d->data->rowCount(), 4);
        ASSERT_TRUE(report::layout(*d).ok);

        // Per payment, in order: the bands' left borders end where the band does.
        QList<double> bordes;
        QStringList montos, pagados;
        int bancos = 0, speis = 0;
        for (int p = 0; p < d->pages->pageCount(); ++p) {
            for (const report::Item& it : d->pages->pages[std::size_t(p)].items) {
                if (it.name == QLatin1String("Line22"))
                    bordes << it.rect.height();
                else if (it.name == QLatin1String("Field74"))
                    montos << it.text;
                else if (it.name == QLatin1String("Field51"))
                    pagados << it.text;
                else if (it.name == QLatin1String("Label108") && it.section == QLatin1String("GroupHeader1"))
                    ++bancos;
                else if (it.name == QLatin1String("Label119"))
                    ++speis;
            }
        }
        EXPECT_EQ(bordes, (QList<double>{1230, 3120, 2085, 3120}));
        EXPECT_EQ(bancos, 3);
        EXPECT_EQ(speis, 2) << "SPEI rows print only with bank data";
        ASSERT_EQ(montos.size(), 4);
        EXPECT_EQ(montos[0], QStringLiteral("$50.00"));
        EXPECT_EQ(montos[1], QStringLiteral("$132.00"));
        // The preview prints the payment's own amount in pesos, the paid
        // documents' amounts in their currency as the receipt does.
        EXPECT_EQ(montos[2], vista ? QStringLiteral("$1,500.00") : QStringLiteral("€1,500.00"));
        EXPECT_EQ(pagados, (QStringList{QStringLiteral("$50.00"), QStringLiteral("$16.00"), QStringLiteral("$116.00"),
                                        QStringLiteral("€34.00"), QStringLiteral("$16.00")}));
        const QString texto = d->pages->pageText(0);
        EXPECT_TRUE(texto.contains(vista ? QStringLiteral("VISTA PREVIA") : QStringLiteral("RECEPCION DE PAGO")));
        EXPECT_TRUE(texto.contains(QStringLiteral("DOCUMENTOS RELACIONADOS")));
    }
}

// The report footer prints the observations, a rule, the stamp block in its
// frame, then the extras below the stamp chain: a guarantee without a
// promissory note takes the note's place (5670), with one it stands under
// the note. Each receipt is written to a PDF for the page checks.
TEST_F(Pago33, ExtrasInTheReportFooterUnderTheStampBlock)
{
    QString e;
    const auto f1 = facturaPpd(&e);
    ASSERT_GT(f1.folio, 0) << e.toStdString();
    PagosReal::Pago p1;
    p1.doctos = {{f1, Decimal(50), {}}};
    const auto rp = pagos->recibo({p1}, &e);
    ASSERT_GT(rp.folio, 0) << e.toStdString();
    ASSERT_TRUE(pagos->genera(rp).ok);

    const QString carpeta = test::CarpetaTestOutput(QStringLiteral("pdf")) + u'/';
    const QString checker = test::overprintsTool();
    const QString garantia = QStringLiteral("Garantía de doce meses en mano de obra");
    const QString servicio = QStringLiteral("Servicio de instalación incluido");
    // The coupon is a picture in the program's images folder.
    const QString imagenes = f.empresa().carpetaPrograma() + QStringLiteral("/Imagenes");
    ASSERT_TRUE(QDir().mkpath(imagenes));
    QImage cupon(400, 100, QImage::Format_RGB32);
    cupon.fill(Qt::darkGreen);
    ASSERT_TRUE(cupon.save(imagenes + QStringLiteral("/cupon33.png")));
    // A receipt stored as 3.3 keeps its catalogue values as descriptions;
    // they print as stored.
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE PAGOS SET REGIMEN = ?, USOCFDI = ?, METODOPAGO = ?, DELEGACION = ?, FECHA = ? "
                                      "WHERE SERIE = ? AND FOLIO = ?"),
                       {QStringLiteral("General de Ley Personas Morales"), QStringLiteral("Por definir"),
                        QStringLiteral("Pago en una sola exhibición"), QStringLiteral("Cholula"),
                        QDateTime(QDate(2026, 3, 5), QTime(10, 0)), rp.serie, rp.folio}));
    const struct {
        const char *nombre, *observaciones, *pagare, *plazo;
        bool conGarantia, conServicio, conCupon;
        double topGarantia;
        const char* vence;
    } casos[] = {{"ninguno", "", "", "30", false, false, false, 0, ""},
                 {"garantia", "Entrega en almacén", "", "30", true, false, false, 5670, ""},
                 {"pagare_garantia", "", "2/30", "3", true, false, false, 6915, "08/03/2026"},
                 {"servicio", "Entrega en almacén", "", "30", false, true, false, 0, ""},
                 {"pagare_garantia_cupon", "", "2/30", "30", true, false, true, 6915, "04/04/2026"},
                 // Observations longer than their box still end above the rule.
                 {"observaciones_largas",
                  "Entrega en almacén central de lunes a viernes de nueve a dieciocho horas; el material se revisa a su "
                  "llegada y cualquier diferencia se anota en la remisión firmada por quien recibe. Las devoluciones se "
                  "aceptan dentro de los treinta días siguientes con la factura original y el empaque completo. Los pagos "
                  "por transferencia deben indicar la serie y el folio del documento que liquidan para aplicarse el mismo "
                  "día; los depósitos en efectivo se aplican al día hábil siguiente de su confirmación por el banco.",
                  "", "30", true, false, false, 5670, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(f.exec(QStringLiteral("UPDATE PAGOS SET OBSERVACIONES = ?, PAGARE = ?, PLAZO = ?, GARANTIA = ?, SERVICIO = ?, CUPON = ? "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {QString::fromUtf8(c.observaciones), QString::fromLatin1(c.pagare), QString::fromLatin1(c.plazo),
                            c.conGarantia ? garantia : QString(),
                            c.conServicio ? servicio : QString(), c.conCupon ? QStringLiteral("cupon33.png") : QString(), rp.serie,
                            rp.folio}));
        const auto d = f.preparar(QStringLiteral("PAGOS"), rp.serie, rp.folio);
        ASSERT_TRUE(d);
        ASSERT_TRUE(report::layout(*d).ok);
        const report::Control& g = d->at(QStringLiteral("lblgarantia"));
        EXPECT_EQ(g.visible, c.conGarantia);
        if (c.conGarantia)
            EXPECT_EQ(g.top(), c.topGarantia);

        // The whole block stands in the report footer of the last page.
        const std::vector<report::Item>& items = d->pages->pages.back().items;
        auto item = [&](auto&& cumple) { return std::find_if(items.begin(), items.end(), cumple); };
        auto llamado = [&](const char* n) { return item([n](const report::Item& it) { return it.name == QLatin1String(n); }); };
        const auto regla = llamado("Line5"), marco = llamado("Shape6"), cadena = llamado("Field16");
        ASSERT_NE(regla, items.end());
        ASSERT_NE(marco, items.end());
        ASSERT_NE(cadena, items.end());
        for (auto it : {regla, marco, cadena})
            EXPECT_EQ(it->section, QStringLiteral("ReportFooter")) << it->name.toStdString();
        // Observations above the rule, the stamp block's frame under it, both
        // where the design puts them unless long observations push them down.
        for (const char* n : {"lblObservaciones", "Field33"}) {
            const auto o = llamado(n);
            ASSERT_NE(o, items.end()) << n;
            EXPECT_LE(o->rect.bottom(), regla->rect.top()) << n;
        }
        EXPECT_EQ(llamado("Field33")->text, QString::fromUtf8(c.observaciones));
        const double titulo = llamado("lblObservaciones")->rect.top();
        if (std::strlen(c.observaciones) < 100) {
            EXPECT_DOUBLE_EQ(regla->rect.top() - titulo, 990 - 135);
            EXPECT_DOUBLE_EQ(marco->rect.top() - titulo, 1020 - 135);
            EXPECT_DOUBLE_EQ(llamado("Label30")->rect.top() - titulo, 1365 - 135);
        }
        EXPECT_EQ(llamado("txtMetodoPago")->text, QStringLiteral("PAGO EN UNA SOLA EXHIBICIÓN"));
        EXPECT_GE(marco->rect.top(), regla->rect.top());
        EXPECT_LE(cadena->rect.bottom(), marco->rect.bottom());
        for (const auto& [texto, mostrado] : {std::pair{garantia, c.conGarantia}, std::pair{servicio, c.conServicio}}) {
            const auto it = item([&texto](const report::Item& i) { return i.text == texto; });
            ASSERT_EQ(it != items.end(), mostrado) << texto.toStdString();
            if (mostrado) {
                EXPECT_EQ(it->section, QStringLiteral("ReportFooter"));
                EXPECT_GE(it->rect.top(), marco->rect.bottom());
            }
        }
        // The promissory note under the stamp block, the guarantee under it.
        const auto debo = item([](const report::Item& i) { return i.name == u"Label45"; });
        ASSERT_EQ(debo != items.end(), *c.pagare != 0);
        if (*c.pagare) {
            EXPECT_EQ(debo->text, QStringLiteral("DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE "));
            EXPECT_EQ(debo->section, QStringLiteral("ReportFooter"));
            EXPECT_GE(debo->rect.top(), marco->rect.bottom());
            EXPECT_EQ(llamado("LBLPORINT")->text, QStringLiteral("2%"));
            EXPECT_EQ(llamado("DIAPAGARE")->text, QLatin1String(c.vence));
            const auto firma = llamado("Label63");
            EXPECT_LE(firma->rect.bottom(), item([&garantia](const report::Item& i) { return i.text == garantia; })->rect.top());
        }
        // The coupon under the guarantee, above the page footer.
        const auto imagen = llamado("IMGCUPON");
        ASSERT_EQ(imagen != items.end(), c.conCupon);
        if (c.conCupon) {
            EXPECT_EQ(imagen->section, QStringLiteral("ReportFooter"));
            EXPECT_GE(imagen->rect.top(), item([&garantia](const report::Item& i) { return i.text == garantia; })->rect.bottom());
            const auto pie = item([](const report::Item& i) { return i.section == u"PageFooter"; });
            ASSERT_NE(pie, items.end());
            EXPECT_LE(imagen->rect.bottom(), pie->rect.top());
        }
        // The receiver block as stored, the municipality after "DELEG. ".
        const std::vector<report::Item>& primera = d->pages->pages.front().items;
        auto enPrimera = [&primera](const char* n) {
            const auto it = std::find_if(primera.begin(), primera.end(), [n](const report::Item& i) { return i.name == QLatin1String(n); });
            return it == primera.end() ? QString() : it->text;
        };
        EXPECT_EQ(enPrimera("txtRegimen"), QStringLiteral("General de Ley Personas Morales"));
        EXPECT_EQ(enPrimera("txtUsoCFDI"), QStringLiteral("Por definir"));
        EXPECT_EQ(enPrimera("Field22"), QStringLiteral("DELEG. Cholula"));
        EXPECT_TRUE(test::RayasSobreTexto(*d->pages).isEmpty()) << test::RayasSobreTexto(*d->pages).join(u'\n').toStdString();
        const QString pdf = carpeta + test::NombreDePrueba() + u'_' + QLatin1String(c.nombre) + QStringLiteral(".pdf");
        ASSERT_TRUE(report::exportPdf(*d->pages, pdf).ok) << pdf.toStdString();
        if (!checker.isEmpty())
            EXPECT_EQ(test::Sobreimpresiones(checker, pdf).toStdString(), "");
    }
}
