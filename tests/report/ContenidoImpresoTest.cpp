// What the printed 4.0 documents say beside their layout: the place of issue
// is the city of the branch at its postal code (the document's own first),
// and the preview of a note being
// captured prints its exchange rate and the serie and folio of the CFDI it
// relates as the stored document will.

#include "Impresion40.h"
#include "ImpresoComplementoApoyo.h"

#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

// Two branches at one postal code: each document prints the city of its own;
// a branch that moved away gives way to the one at the document's postal code.
TEST(ContenidoImpreso, LugarDeExpedicionDeLaSucursalDelDocumento)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    // The second branch shares the first one's postal code; the documents
    // below are moved to it, as one issued there is stored.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, CP, CIUDAD, ESTADO, REGIMEN) "
                                       "SELECT '2', CP, 'ZAPOPAN', 'JALISCO', REGIMEN FROM SUCURSALES WHERE SUCURSAL = '1'")))
        << db.lastError().toStdString();
    const auto factura = f.documento(EmpresaReal::capturaFactura());
    const auto traslado = f.documento(EmpresaReal::capturaTraslado());
    const struct {
        const char* caso;
        const char* tabla;
        EmpresaReal::Guardado g;
    } casos[] = {{"factura", "FACTURAS", factura}, {"traslado", "TRASLADOS", traslado}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        auto imprime = [&] {
            auto d = QLatin1String(c.tabla) == QLatin1String("FACTURAS") ? f.factura(c.g) : f.traslado(c.g);
            EXPECT_TRUE(d && report::layout(*d).ok);
            return d ? test::TextoPaginas(*d) : QString();
        };
        EXPECT_TRUE(imprime().contains(EmpresaReal::kCpSucursal + QStringLiteral(" - CIUDAD DE MEXICO, CIUDAD DE MEXICO")));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE %1 SET SUCURSAL = '2' WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(c.tabla)),
                            {c.g.serie, c.g.folio}));
        const QString texto = imprime();
        EXPECT_TRUE(texto.contains(EmpresaReal::kCpSucursal + QStringLiteral(" - ZAPOPAN, JALISCO"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("CIUDAD DE MEXICO, CIUDAD DE MEXICO"))) << texto.toStdString();
        // Its own branch moved to another postal code: the branch at the
        // document's place of issue is the one printed.
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE %1 SET SUCURSAL = '1' WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(c.tabla)),
                            {c.g.serie, c.g.folio}));
        const QString cp = db.scalar(QStringLiteral("SELECT CP FROM SUCURSALES WHERE SUCURSAL = '1'")).toString();
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE SUCURSALES SET CP = '99999' WHERE SUCURSAL = '1'")));
        const QString movida = imprime();
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE SUCURSALES SET CP = ? WHERE SUCURSAL = '1'"), {cp}));
        EXPECT_TRUE(movida.contains(EmpresaReal::kCpSucursal + QStringLiteral(" - ZAPOPAN, JALISCO"))) << movida.toStdString();
    }
}

// The preview of a note in pesos, related to an invoice of this company:
// the rate of the peso and the related invoice's serie and folio print.
TEST(ContenidoImpreso, VistaPreviaDeNotaConTipoDeCambioYRelacionado)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    NUV_REQUIERE_IMPRESO();
    // The invoice, stamped by the local PAC.
    QString e;
    const auto factura = f.empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(factura.folio, 0) << e.toStdString();
    const test::ImpresoPdf impreso = test::TimbraEImprime(f.empresa(), factura, QStringLiteral("FACTURAS"), QStringLiteral("contenido"));
    ASSERT_TRUE(impreso.error.isEmpty()) << impreso.error.toStdString();
    const QString uuid = impreso.uuid;
    EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    nota.relacionados = {{QStringLiteral("01"), uuid}};
    // A note left in pesos without its rate typed.
    nota.tipoCambio = QStringLiteral("0");
    const printing::ResultadoVistaPrevia v = test::VistaPreviaDe(f.empresa(), nota);
    ASSERT_TRUE(v.ok) << v.error.toStdString();
    const QString texto = test::TextoPaginas(*v.diseno);
    EXPECT_FALSE(texto.contains(QStringLiteral("Tipo Cambio 0"))) << texto.toStdString();
    test::EnOrden(texto, {QStringLiteral("Tipo Cambio 1")});
    // Serie and folio first, then the relation and the UUID.
    test::EnOrden(texto, {QStringLiteral("CFDI Relacionados:"), QStringLiteral("Folio Fiscal"), factura.serie,
                          QString::number(factura.folio), uuid});
}
