// The 3.3 preview layouts run inside the preview's rolled-back transaction
// and delete nothing themselves: a stored credit note that shares the
// previewed serie and folio keeps every row.

#include "Impresion33.h"
#include "printing/ConsultaImpresion.h"
#include "printing/Nota33.h"
#include "support/ConteoTablas.h"

#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

TEST(VistaPrevia33, PreviewBesideAStoredNoteLeavesTheDatabaseAsItWas)
{
    test::Impresion33 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    db::Db& db = f.db();
    const auto nota = f.documento(EmpresaReal::capturaNotaCredito());
    ASSERT_GT(nota.folio, 0);
    const QMap<QString, qint64> antes = test::FilasPorTabla(db);

    // Each preview twin (and the transfer layout asked for a preview) over
    // the stored note's serie and folio: a debit-note preview, a receipt
    // preview, a transfer preview.
    for (const char* diseno : {"ArNotas33Preview", "ArPago33Preview", "ArTraslado33"}) {
        SCOPED_TRACE(diseno);
        const printing::ResultadoVistaPrevia r = printing::VistaPrevia(db, [&](QString*) {
            std::shared_ptr<printing::ReporteDocumento> d = printing::CrearDiseno40(db)(QLatin1String(diseno));
            d->data = printing::ConsultaDocumento33(db, nota.serie, qint32(nota.folio), QStringLiteral("NOTASCRED"),
                                                    QStringLiteral("DETNCRED"))
                          .filas;
            d->sSerie = nota.serie;
            d->lFolio = qint32(nota.folio);
            d->IsPreview = true;
            d->MustStateOpen = true;
            if (auto* n = dynamic_cast<printing::ArNotas33*>(d.get()))
                n->Tabla = 2;
            return d;
        });
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_TRUE(r.diseno->pages);
        EXPECT_GT(r.diseno->pages->pageCount(), 0);
        EXPECT_FALSE(r.diseno->descargado()) << "a preview stays open";
        EXPECT_EQ(test::FilasPorTabla(db), antes);
        if (QLatin1String(diseno) == QLatin1String("ArNotas33Preview")) {
            const report::Control& marco = r.diseno->at(QStringLiteral("Shape6"));
            EXPECT_EQ(r.diseno->sectionAt(QStringLiteral("GroupFooter2")).height, marco.top() + marco.height() + 20)
                << "the preview's footer closes 20 twips under its frame";
        }
    }
    EXPECT_TRUE(db.query(QStringLiteral("SELECT 1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {nota.serie, nota.folio}).next());
}
