// The 3.3 charge note printed through the note driver: the note's own layout and
// table, its totals with their cents (euro sign for a euro note), the legend
// on the first page only, and a footer that keeps its amount in words and
// seal captions on a note longer than one page.

#include "Impresion33.h"
#include "platform/report/Document.h"
#include "printing/Nota33.h"

#include "support/SalidaProceso.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

TEST(Nota33, EuroNoteOverSeveralPages)
{
    test::Impresion33 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    EmpresaReal::Captura c = EmpresaReal::capturaNotaCredito();
    c.moneda = QStringLiteral("EUR");
    c.tipoCambio = QStringLiteral("20.5");
    c.lineas.clear();
    for (int i = 0; i < 30; ++i)
        c.lineas << EmpresaReal::Linea{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("10.25")};
    const auto g = f.documento(c);
    ASSERT_GT(g.folio, 0);
    // As a 3.3 note stored its currency: the description.
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE NOTASCRED SET MONEDA = 'Euro', LETRA = 'TRESCIENTOS EUROS' WHERE SERIE = ? AND FOLIO = ?"),
                       {g.serie, g.folio}));
    // A credit note prints on the invoice layout; the same note kept as a
    // charge note (its rows in the charge tables, its serie of that type) on
    // the note layout.
    ASSERT_FALSE(std::dynamic_pointer_cast<printing::ArNotas33>(f.preparar(QStringLiteral("NOTASCRED"), g.serie, g.folio)));
    const auto copia = [&](const QString& origen, const QString& destino) {
        const bool ok = f.copiaFilas(origen, destino, g.serie, g.folio);
        EXPECT_TRUE(ok) << f.db().lastError().toStdString();
        return ok;
    };
    ASSERT_TRUE(copia(QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO")));
    ASSERT_TRUE(copia(QStringLiteral("DETNCRED"), QStringLiteral("DETNCARGO")));
    ASSERT_TRUE(f.exec(QStringLiteral("DELETE FROM DETNCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("DELETE FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'NotasCargo' WHERE SERIE = ?"), {g.serie}));

    auto d = std::dynamic_pointer_cast<printing::ArNotas33>(f.preparar(QStringLiteral("NOTASCARGO"), g.serie, g.folio));
    ASSERT_TRUE(d) << "a 3.3 charge note prints on the 3.3 note layout";
    EXPECT_EQ(d->Tabla, 2);
    ASSERT_TRUE(report::layout(*d).ok);
    const int paginas = d->pages->pageCount();
    ASSERT_GE(paginas, 2);

    auto at = [&](const char* n) -> report::Control& { return d->at(QLatin1String(n)); };
    EXPECT_EQ(at("lblFactura").text, QStringLiteral("NOTA CARGO"));
    EXPECT_TRUE(at("Field18").text.startsWith(QStringLiteral("€"))) << at("Field18").text.toStdString();
    EXPECT_TRUE(at("Field28").text.contains(QRegularExpression(QStringLiteral("^€[\\d,]+\\.\\d\\d$")))) << at("Field28").text.toStdString();
    EXPECT_TRUE(at("txtIvaTras").text.startsWith(QStringLiteral("€"))) << at("txtIvaTras").text.toStdString();
    // The total 50 under the hidden local rows; the frame and the section close on the stamp.
    EXPECT_EQ(at("Field28").top(), at("txtDescRetenciones").top() + 50);
    const report::Control& marco = at("Shape6");
    EXPECT_EQ(marco.height(), at("Field16").top() + at("Field16").height() + 200);
    EXPECT_EQ(d->sectionAt(QStringLiteral("GroupFooter2")).height, marco.top() + marco.height() + 30);

    // Not stamped: every page says so, and none calls itself a CFDI.
    const QString legend = QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI");
    for (int p = 0; p < paginas; ++p) {
        EXPECT_TRUE(d->pages->pageText(p).contains(printing::ReporteDocumento::kLeyendaSinTimbrar)) << p;
        EXPECT_FALSE(d->pages->pageText(p).contains(legend)) << p;
    }
    const QString ultima = d->pages->pageText(paginas - 1);
    EXPECT_TRUE(ultima.contains(QStringLiteral("TRESCIENTOS EUROS"))) << "amount in words on the last page";
    EXPECT_TRUE(ultima.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")));
    EXPECT_TRUE(ultima.contains(QStringLiteral("IMPORTE CON LETRA")));
}

// A stored 3.3 discount note as its driver prints it: the amount in words
// of its rows even when they have none, each line's taxes only in the
// detailed printout, "EUR" with the peso sign, an empty factor type summed,
// no watermark on a cancelled note, the stamp date unmasked, no account
// row; the PDF is written only with opcion 1, and a note table outside 1
// to 3 stops the footer.
TEST(Nota33, DiscountNoteAsItsRowsStoreIt)
{
    test::Impresion33 f;
    QString skip;
    if (!f.crear(&skip))
        GTEST_SKIP() << skip.toStdString();
    const auto g = f.documento(EmpresaReal::capturaNotaCredito());
    ASSERT_GT(g.folio, 0);
    for (const auto& [origen, destino] : {std::pair{"NOTASCRED", "NOTASDESC"}, std::pair{"DETNCRED", "DETNDESC"}})
        ASSERT_TRUE(f.copiaFilas(QLatin1String(origen), QLatin1String(destino), g.serie, g.folio)) << f.db().lastError().toStdString();
    ASSERT_TRUE(f.exec(QStringLiteral("DELETE FROM DETNCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("DELETE FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'NotasDesc' WHERE SERIE = ?"), {g.serie}));
    ASSERT_TRUE(f.exec(QStringLiteral("UPDATE NOTASDESC SET MONEDA = 'EUR', LETRA = NULL, CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                       {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    ASSERT_TRUE(f.exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, "
                                      "IMPORTE) SELECT SERIE, FOLIO, CONTROL, 1, 'Traslado', 'IVA', '', 10 FROM DETNDESC "
                                      "WHERE SERIE = ? AND FOLIO = ?"),
                       {g.serie, g.folio}));
    const QString pdfs = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("../../test-output/pdf/print33_nota_desc_%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(pdfs));
    const QString pdf = pdfs + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");

    const struct {
        const char* nombre;
        qint16 detallado, opcion;
        bool pdf;
    } casos[] = {{"resumido, sin PDF aunque no quede abierto", 0, 0, false}, {"detallado, con PDF", 1, 1, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(pdf);
        printing::ArgumentosImpresion a;
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.desglose = 1;
        a.opcion = c.opcion;
        a.permanecerAbierto = false;
        std::shared_ptr<printing::ReporteDocumento> hecho;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(f.db());
        s.carpetaPrograma = f.empresa().carpetaPrograma();
        s.reporteDetallado = c.detallado;
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& d) { hecho = d; };
        const printing::ResultadoImpresion r = printing::ImprimirDocumento40(f.db(), QStringLiteral("NOTASDESC"), a, pdfs, s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        auto d = std::dynamic_pointer_cast<printing::ArNotas33>(hecho);
        ASSERT_TRUE(d);
        // Laid out and ended as the viewer does.
        const report::RunResult corrida = report::run(*d);
        ASSERT_TRUE(corrida.ok) << corrida.error.toStdString();
        auto at = [&](const char* n) -> report::Control& { return d->at(QLatin1String(n)); };
        EXPECT_EQ(at("lblFactura").text, QStringLiteral("NOTA DESCTO"));
        EXPECT_TRUE(d->watermark.isEmpty());
        EXPECT_EQ(at("lblLetra").text, QString());
        EXPECT_EQ(at("SubImpuestos").subreport != nullptr, c.detallado == 1);
        EXPECT_TRUE(at("Field28").format.startsWith(u'$')) << "EUR is not one of the euro's names";
        EXPECT_EQ(at("txtIvaTras").text, QStringLiteral("$%1.00").arg(10 * d->lineasFormateadas()));
        EXPECT_TRUE(at("Field38").format.isEmpty());
        EXPECT_FALSE(at("Label98").visible);
        EXPECT_FALSE(at("Field56").visible);
        EXPECT_EQ(QFile::exists(pdf), c.pdf);
        if (c.pdf)
            EXPECT_EQ(test::Sobreimpresiones(test::overprintsTool(), pdf).toStdString(), "");
    }

    // Without a note table there is no currency query: the footer stops.
    auto d = std::dynamic_pointer_cast<printing::ArNotas33>(f.preparar(QStringLiteral("NOTASDESC"), g.serie, g.folio));
    ASSERT_TRUE(d);
    d->Tabla = 0;
    EXPECT_FALSE(report::layout(*d).ok);
}
