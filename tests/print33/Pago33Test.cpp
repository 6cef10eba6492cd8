// The 3.3 payment receipt on the laid-out model: one band per payment that
// collapses at its bank or SPEI block from its own data (never from the
// payment before it), the documents each payment settles, the amounts with
// their decimals.

#include "Impresion33.h"
#include "PagosReal.h"
#include "platform/report/Document.h"
#include "printing/Pago33.h"

#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;
using test::PagosReal;
using text::Decimal;

TEST(Pago33, EachPaymentBandFollowsItsOwnBankAndSpeiData)
{
    test::Impresion33 f;
    QString skip, e;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    PagosReal pagos(f.empresa());
    ASSERT_TRUE(pagos.preparar(&e)) << e.toStdString();
    EmpresaReal::Captura ppd = EmpresaReal::capturaFactura();
    ppd.metodoPago = QStringLiteral("PPD");
    ppd.formaPago = QStringLiteral("99");
    ppd.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
    const auto f1 = f.empresa().captura(ppd, &e);
    const auto f2 = f.empresa().captura(ppd, &e);
    ASSERT_GT(f2.folio, 0) << e.toStdString();

    // No bank data, then bank and SPEI data, then bank data alone.
    PagosReal::Pago p1, p2, p3;
    p1.doctos = {{f1, Decimal(50), {}}};
    p2.forma = QStringLiteral("03");
    p2.numOperacion = QStringLiteral("77");
    p2.ctaOrdenante = QStringLiteral("012345678901234567");
    p2.rfcEmisorCtaOrd = QStringLiteral("BSM970519DU8");
    p2.doctos = {{f1, Decimal(16), {}}, {f2, Decimal(116), {}}};
    p3 = p2;
    p3.doctos = {{f1, Decimal(34), {}}};
    const auto rp = pagos.recibo({p1, p2, p3}, &e);
    ASSERT_GT(rp.folio, 0) << e.toStdString();
    ASSERT_TRUE(pagos.genera(rp).ok);
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCADPAGO = '01', CERTPAGO = 'CERT', CADPAGO = '||cadena||', "
                                      "SELLOPAGO = 'SELLO' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2"),
                       {rp.serie, rp.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET TIPOCADPAGO = 'spei-only' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
                       {rp.serie, rp.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET MONEDAP = ' Euro ', MONTO = 1500 WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 3"),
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
        ASSERT_EQ(d->data->rowCount(), 3);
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
        EXPECT_EQ(bordes, (QList<double>{1230, 3120, 2085}));
        EXPECT_EQ(bancos, 2);
        EXPECT_EQ(speis, 1) << "SPEI rows print only with bank data";
        ASSERT_EQ(montos.size(), 3);
        EXPECT_EQ(montos[0], QStringLiteral("$50.00"));
        EXPECT_EQ(montos[1], QStringLiteral("$132.00"));
        EXPECT_EQ(montos[2], vista ? QStringLiteral("$1,500.00") : QStringLiteral("€1,500.00"));
        EXPECT_EQ(pagados, (QStringList{QStringLiteral("$50.00"), QStringLiteral("$16.00"), QStringLiteral("$116.00"),
                                        QStringLiteral("$34.00")}));
        const QString texto = d->pages->pageText(0);
        EXPECT_TRUE(texto.contains(vista ? QStringLiteral("VISTA PREVIA") : QStringLiteral("RECEPCION DE PAGO")));
        EXPECT_TRUE(texto.contains(QStringLiteral("DOCUMENTOS RELACIONADOS")));
    }
}
