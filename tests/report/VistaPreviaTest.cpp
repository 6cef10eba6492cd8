// The preview saves, seals and lays out the document inside one transaction
// that is rolled back: every table keeps its rows, the folio is free again,
// and the pages stay with the layout.

#include "Impresion40.h"
#include "printing/VistaPrevia.h"
#include "ImpresoComplementoApoyo.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

using test::FilasPorTabla;

TEST(VistaPrevia40, LeavesEveryTableAsItWasAndKeepsThePages)
{
    test::Impresion40 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    // A stored document the preview must not touch.
    const auto antes = f.documento(EmpresaReal::capturaFactura());
    const QMap<QString, qint64> cuenta = FilasPorTabla(db);
    ASSERT_FALSE(cuenta.isEmpty());

    qint64 folioPrevio = 0;
    const printing::ResultadoVistaPrevia r = printing::VistaPrevia(db, [&](QString* error) {
        std::shared_ptr<printing::ReporteDocumento> diseno;
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.ensayar = false;
        const EmpresaReal::Guardado g = f.empresa().captura(c, error);
        folioPrevio = g.folio;
        if (g.folio == 0)
            return diseno;
        cfdi40::GanchosGeneracion ganchos;
        ganchos.imprimir = [&](const cfdi40::TablasDocumento& tablas, const QString& serie, qint32 folio, const QString&,
                               cfdi40::ModoGeneracion) {
            diseno = printing::PrepararVistaPrevia40(db, tablas.encabezado, serie, folio, f.empresa().carpetaPrograma(), error);
        };
        const cfdi40::ResultadoGeneracion gen = f.empresa().genera(g, cfdi40::ModoGeneracion::VistaPrevia, ganchos);
        if (!gen.ok)
            *error = gen.errores.join(u'\n');
        return diseno;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(folioPrevio, antes.folio + 1);
    ASSERT_TRUE(r.diseno->pages);
    EXPECT_TRUE(r.diseno->pages->pageText(0).contains(QStringLiteral("FACTURA")));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(FilasPorTabla(db), cuenta);
    // No PDF was written and the folio is free for the next document.
    EXPECT_TRUE(QDir(f.empresa().salida()).entryList({QStringLiteral("*.PDF")}, QDir::Files).isEmpty());
    EXPECT_EQ(f.documento(EmpresaReal::capturaFactura()).folio, antes.folio + 1);

    // Inside another transaction the preview refuses to run.
    ASSERT_TRUE(db.begin());
    EXPECT_FALSE(printing::VistaPrevia(db, [](QString*) { return nullptr; }).ok);
    db.rollback();
}
