// The customer's 3.3 invoice and its preview over stored documents: each
// layout loads over its base and prints a stamped invoice to a PDF; the
// totals block stacks to the customer's worked positions; every local tax
// prints; the customer's sub-reports list related CFDIs and per-line data;
// a preview leaves the database as it was.

#include "LocalesApoyo.h"
#include "Muestras33.h"
#include "addenda/AlmacenAddenda.h"
#include "complements/Complementos.h"
#include "complements/ImpLocales.h"
#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/Fonts.h"
#include "platform/report/LayoutLoader.h"
#include "printing/ConsultaImpresion.h"
#include "printing/VistaPrevia.h"
#include "printing/customer_variants/halvik/HalvikFactura.h"
#include "shell/common/AmountInWords.h"
#include "support/ConteoTablas.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::printing;
using test::EmpresaReal;
using text::Decimal;

namespace {

// Layout names as the loader and CrearFacturaHalvik take them. A test tells the preview from the
// print layout by comparing with kPreview, so the names written out again at
// INSTANTIATE_TEST_SUITE_P have to match these two.
const QString kFactura = QStringLiteral("ArFactura33Halvik");
const QString kPreview = QStringLiteral("ArFactura33PreviewHalvik");

// The engine name is part of the path, so runs against two database engines don't overwrite each
// other's PDFs. The returned path ends in a slash and callers rely on it: they append serie, folio
// and ".PDF" directly, and one test chops that last character off.
QString carpetaPdf(const QString& caso)
{
    const QString c = QDir(QCoreApplication::applicationDirPath())
                          .absoluteFilePath(QStringLiteral("../../test-output/pdf/halvik_%1/%2/").arg(test::testEngineName(), caso));
    QDir().mkpath(c);
    return c;
}

// Reads the laid-out pages in memory, so a test using it needs neither a written PDF nor
// pdftotext. The newline after each page keeps the last word of one page from joining the first
// word of the next.
QString textoDe(const report::Document& doc)
{
    QString s;
    for (int p = 0; p < doc.pageCount(); ++p)
        s += doc.pageText(p) + QLatin1Char('\n');
    return s;
}

// One database and one set of sample documents serve every test of the suite. Tests therefore
// change rows only by the serie and folio of documents they captured themselves, or inside a
// preview, which puts the tables back.
class HalvikFactura : public ::testing::Test {
protected:
    // Leaves one of three states for SetUp to read: s_m set (tests run), s_m empty with a reason
    // in s_skip (tests skip), or s_error set with s_skip empty (tests fail).
    static void SetUpTestSuite()
    {
        QString error;
        s_db = test::TestDatabase::create(&s_skip);
        if (!s_db)
            return;
        s_m = std::make_unique<test::Muestras33>();
        if (!s_m->preparar(s_db->db(), s_db->settings(), &error)) {
            // A failed preparation counts as a skip only when no SAT folder is configured. With
            // the folder present s_skip stays empty, and that is how SetUp knows to fail instead.
            s_skip = test::satDir().isEmpty() ? error : QString();
            s_error = error;
            s_m.reset();
        }
    }
    static void TearDownTestSuite()
    {
        // The samples were prepared on s_db's connection and settings, so they are released before
        // the database they use.
        s_m.reset();
        s_db.reset();
    }
    void SetUp() override
    {
        // This has to come before the s_m check: s_m is empty after a failed preparation too, and
        // testing it first would turn a real failure into a skip. A fatal failure or a skip here
        // also keeps the test body from running.
        if (!s_error.isEmpty() && s_skip.isEmpty())
            FAIL() << s_error.toStdString();
        if (!s_m)
            GTEST_SKIP() << s_skip.toStdString();
        complements::InstalaComplementos();
    }

    // Goes through s_m, so it can be used only once SetUp has let the test run.
    db::Db& db() { return s_m->db(); }

    // Captured, saved and sealed through the real path, kept as a document
    // issued as CFDI 3.3.
    EmpresaReal::Guardado documento33(const EmpresaReal::Captura& c)
    {
        QString e;
        const EmpresaReal::Guardado g = s_m->empresa().captura(c, &e);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // can't be used in a function that returns one. After a failure the remaining steps still
        // run, and the test goes on with whatever captura returned.
        EXPECT_GT(g.folio, 0) << e.toStdString();
        const cfdi40::ResultadoGeneracion r = s_m->empresa().genera(g);
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        // Done after genera, so that sealing sees the row as captura stored it. A NULL version is
        // what marks the row as a 3.3 document here.
        EXPECT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        EXPECT_TRUE(test::ImpuestosPorDescripcion(db(), g.serie, g.folio));
        return g;
    }

    // In each row the flag is true for a transferred tax and false for a withheld one, and the
    // last number is the amount: {true, "LOCAL 1", 3, 10} prints as $10.00. The returned temporary
    // folio must go into Captura::folioTempImpLocales before documento33 is called, since that is
    // how the taxes reach the invoice.
    qint64 locales(std::initializer_list<std::tuple<bool, const char*, int, int>> filas)
    {
        return test::CapturarLocales(db(), filas).folioTemp;
    }

    // The variant as the invoice driver prepares it for a stored 3.3
    // invoice, not yet run.
    std::shared_ptr<ArFactura33> preparar(const QString& variante, const QString& serie, qint64 folio, qint16 opcion = 0,
                                          const QString& ruta = {})
    {
        // Runs the real driver with two of its services replaced: one decides which layout is
        // built, the other catches the finished design instead of showing it. The result is null
        // if the driver showed nothing or the design is not an ArFactura33, so callers assert it
        // before use.
        ArgumentosImpresion a;
        a.serie = serie;
        a.folio = qint32(folio);
        a.desglose = 1;
        a.opcion = opcion;
        ServiciosImpresion s;
        // Ignores the layout name the driver asks for and builds the requested variant, so the
        // driver's own choice of layout plays no part in these tests.
        s.crearDiseno = [this, variante](const QString&) { return CrearFacturaHalvik(db(), variante); };
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = s_m->empresa().carpetaPrograma();
        std::shared_ptr<ReporteDocumento> hecho;
        // Captures a local by reference, which is sound because the services object lives no
        // longer than this call. The shared pointer keeps the design alive after the driver
        // returns.
        s.mostrar = [&hecho](const std::shared_ptr<ReporteDocumento>& d) { hecho = d; };
        const ResultadoImpresion r = ImprimirDocumento40(db(), QStringLiteral("FACTURAS"), a, ruta, s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return std::dynamic_pointer_cast<ArFactura33>(hecho);
    }

    static std::unique_ptr<test::TestDatabase> s_db;
    static std::unique_ptr<test::Muestras33> s_m;
    static QString s_skip, s_error;
};

std::unique_ptr<test::TestDatabase> HalvikFactura::s_db;
std::unique_ptr<test::Muestras33> HalvikFactura::s_m;
QString HalvikFactura::s_skip;
QString HalvikFactura::s_error;

// The parameter is the layout name. GoogleTest runs this as a suite of its own, so the inherited
// set-up and tear-down run again for it and it gets its own database.
class HalvikVariante : public HalvikFactura, public ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(HalvikVariante, LoadsOverItsBaseAndPrintsAStampedInvoiceToPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString variante = QLatin1String(GetParam());
    const bool vistaPrevia = variante == kPreview;
    report::Report cargado;
    QString error;
    ASSERT_TRUE(report::LayoutLoader().load(variante, cargado, &error)) << error.toStdString();

    const test::Doc33 g = s_m->docs().value(QStringLiteral("factura"));
    ASSERT_GT(g.folio, 0);
    const QString carpeta = carpetaPdf(variante);
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    // A PDF left by an earlier run would satisfy the existence checks below, or break the one that
    // expects the preview to write none.
    QFile::remove(pdf);
    auto d = preparar(variante, g.serie, g.folio, 1, carpeta);
    ASSERT_TRUE(d);
    const report::RunResult r = d->ejecutar();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Option 1 writes the print layout's file and closes it; a preview
    // writes nothing and stays open, its pages exported by hand.
    EXPECT_EQ(d->descargado(), !vistaPrevia);
    EXPECT_EQ(QFile::exists(pdf), !vistaPrevia);
    if (vistaPrevia)
        ASSERT_TRUE(d->esporto().ok);
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

    const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Extraction may put spaces or line breaks between serie and folio, so the pair is looked for
    // in a copy without whitespace. The UUID and the total are looked for in the raw text, which
    // also requires each of them to print unbroken.
    QString plano = texto;
    plano.remove(QRegularExpression(QStringLiteral("\\s")));
    const QString uuid = xml::Document::parse(g.timbre).root().attribute(QStringLiteral("UUID"));
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_TRUE(plano.contains(g.serie + QString::number(g.folio))) << "serie and folio";
    EXPECT_TRUE(texto.contains(uuid)) << uuid.toStdString();
    const QVariant total = db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
    // Goes through Decimal, so the expected text doesn't depend on the type the database driver
    // returns for TOTAL. The mask has no currency sign; since the check is a substring match, a
    // sign printed before the amount does no harm.
    const QString importe = report::formatValue(QVariant(Decimal::fromVariant(total).toString()), QStringLiteral("#,##0.00"));
    EXPECT_TRUE(texto.contains(importe)) << importe.toStdString();
    EXPECT_TRUE(texto.contains(vistaPrevia ? QStringLiteral("VISTA PREVIA") : QStringLiteral("FACTURA")));
    // The letterhead prints the issuer's RFC line once, over the store caption.
    const QString rfc = db().scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString().trimmed();
    // With an empty RFC the count below would look for the bare caption "RFC: " and say nothing
    // about the issuer.
    ASSERT_FALSE(rfc.isEmpty());
    EXPECT_EQ(texto.count(QStringLiteral("RFC: ") + rfc), 1) << texto.toStdString();
    EXPECT_EQ(d->at(QStringLiteral("Label33")).text, QStringLiteral("Almacén:"));
    // The place of issue is the branch's city and state, without its code.
    EXPECT_FALSE(d->at(QStringLiteral("txtExpedidoEn")).text.contains(QStringLiteral(" - ")))
        << d->at(QStringLiteral("txtExpedidoEn")).text.toStdString();
    // The preview prints the line's key captions on the line, never among
    // the column titles.
    if (vistaPrevia) {
        EXPECT_FALSE(d->at(QStringLiteral("lblClaveUnidad")).visible);
        EXPECT_TRUE(texto.contains(QStringLiteral("CLAVE PROD SERV")));
    }
}

INSTANTIATE_TEST_SUITE_P(Halvik, HalvikVariante, ::testing::Values("ArFactura33Halvik", "ArFactura33PreviewHalvik"));

// The folio fiscal box of the customer's layouts is narrow: the widest
// folio fiscal (all C and D) still prints on one line in each of them.
TEST(HalvikFolioFiscal, FitsOnOneLineInEveryLayout)
{
    // Uses no fixture, since measuring a layout's text box needs no database.
    const QString ancho = QStringLiteral("CDCDCDCD-CDCD-CDCD-CDCD-CDCDCDCDCDCD");
    for (const char* diseno : {"ArFactura33Halvik", "ArFactura33PreviewHalvik", "ArNotas33Halvik", "ArNotas33PreviewHalvik",
                               "ArPago33Halvik", "ArPago33PreviewHalvik"}) {
        SCOPED_TRACE(diseno);
        report::Report r;
        QString error;
        ASSERT_TRUE(report::LayoutLoader().load(QLatin1String(diseno), r, &error)) << error.toStdString();
        const report::Control& c = r.at(QStringLiteral("txtFolio"));
        // Two steps: fitText applies the control's own wrap, grow and shrink settings and gives
        // the font size it would print at, then measureText measures the same text at that size.
        // Checking the nominal size alone would miss a box that fits only by shrinking. The
        // comparisons allow half a unit of slack.
        const report::TextFit fit = report::fitText(ancho, c.font, c.rect.size(), c.wordWrap, c.canGrow, c.canShrink);
        report::FontSpec f = c.font;
        f.size = fit.size;
        const report::TextBlock b = report::measureText(ancho, f, c.rect.width(), fit.wordWrap);
        EXPECT_EQ(b.lines, 1) << "at " << fit.size << " pt";
        EXPECT_LE(b.width, c.width() + 0.5) << "at " << fit.size << " pt";
        EXPECT_LE(fit.height, c.height() + 0.5);
    }
}

TEST_F(HalvikFactura, TotalsBlockStacksToTheWorkedPositions)
{
    // An invoice of one taxed service; variants of it: stored without line
    // taxes, with one local transferred tax, with observations.
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
    // Each call stores a separate document, so the DELETE and UPDATE below, keyed by serie and
    // folio, change one variant and leave the others alone.
    const auto iva = documento33(c);
    const auto sinImpuestos = documento33(c);
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {sinImpuestos.serie, sinImpuestos.folio}));
    const auto observaciones = documento33(c);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET OBSERVACIONES = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {QStringLiteral("ENTREGA EN ALMACEN"), observaciones.serie, observaciones.folio}));
    // Has to be the last capture: the temporary folio stays in c, and any document captured from
    // it afterwards would ask for the local tax as well.
    c.folioTempImpLocales = locales({{true, "ISH", 3, 30}});
    const auto local = documento33(c);

    using Posiciones = QList<std::pair<const char*, double>>;
    // The positions follow from a few steps. The last tax row is followed by Label20 50 lower: 900
    // gives 950, 1110 gives 1160. The IVA row adds 210 to everything below it, so Label78 goes
    // from 1220 to 1430 and Shape6's height from 3430 to 3640. A local tax row adds 195: 1110 to
    // 1305, and Label20 to 1355. Unused local rows collapse onto the same top, which is why
    // several share 1305. GroupFooter2 is Shape6's height plus 105.
    const struct {
        const char* caso;
        EmpresaReal::Guardado doc;
        // The preview's three blocks from Field9 down are each 30 taller, 435 against 405, so the
        // difference adds up: LabelSelloSat is 30 lower, Label35 60 lower and Shape6 90 higher
        // than on the print layout. A change to one block therefore moves every later number.
        Posiciones factura, preview; // the preview's where they differ
    } casos[] = {
        {"no taxes", sinImpuestos,
         {{"lblImpuestosRetenidos", 900}, {"lblTituloIvaRet", 900}, {"Label20", 950}, {"Field28", 950}, {"Label78", 1220},
          {"txtMetodoPago", 1220}, {"Label30", 1475}, {"Field9", 1655}, {"LabelSelloSat", 2060}, {"FieldSelloSat", 2240},
          {"Label35", 2645}, {"Field16", 2825}, {"imgCBB", 1280}, {"Shape6.height", 3430}, {"GroupFooter2", 3535}},
         {{"LabelSelloSat", 2090}, {"FieldSelloSat", 2270}, {"Label35", 2705}, {"Field16", 2885}, {"Shape6.height", 3520},
          {"GroupFooter2", 3625}}},
        {"transferred IVA only", iva,
         {{"lblIvaExento", 840}, {"txtIvaExento", 825}, {"lblTituloIsrTras", 840}, {"txtIsrTras", 825},
          {"lblImpuestosRetenidos", 1110}, {"Label20", 1160}, {"Field28", 1160}, {"Field33.height", 0}, {"Label78", 1430},
          {"txtMetodoPago", 1430}, {"Label30", 1685}, {"Field9", 1865}, {"LabelSelloSat", 2270}, {"FieldSelloSat", 2450},
          {"Label35", 2855}, {"Field16", 3035}, {"imgCBB", 1490}, {"Shape6.height", 3640}, {"GroupFooter2", 3745}},
         {{"LabelSelloSat", 2300}, {"FieldSelloSat", 2480}, {"Label35", 2915}, {"Field16", 3095}, {"Shape6.height", 3730},
          {"GroupFooter2", 3835}}},
        {"one local transferred tax", local,
         {{"txtDescTraslados", 1110}, {"txtTotalTraslados", 1110}, {"txtDescTraslados2", 1305}, {"txtDescTraslados4", 1305},
          {"txtDescRetenciones", 1305}, {"txtDescRetenciones4", 1305}, {"Label20", 1355}, {"Field28", 1355}},
         {}},
        {"observations", observaciones, {{"Label78", 2100}, {"txtMetodoPago", 2100}}, {{"Label78", 2160}, {"txtMetodoPago", 2160}}},
    };
    for (const auto& caso : casos) {
        for (const QString& variante : {kFactura, kPreview}) {
            SCOPED_TRACE(std::string(caso.caso) + " on " + variante.toStdString());
            auto d = preparar(variante, caso.doc.serie, caso.doc.folio);
            ASSERT_TRUE(d);
            // Only lays the pages out; the positions read below are the ones the controls hold
            // once layout has finished.
            ASSERT_TRUE(report::layout(*d).ok);
            QMap<QString, double> esperado;
            for (const auto& [n, v] : caso.factura)
                esperado.insert(QLatin1String(n), v);
            // Inserting an existing key replaces its value, so the preview starts from the print
            // layout's positions and overrides those that differ: LabelSelloSat is first 2060,
            // then 2090. An empty preview list means both layouts share every position.
            if (variante == kPreview) {
                for (const auto& [n, v] : caso.preview)
                    esperado.insert(QLatin1String(n), v);
            }
            for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
                // A key can be of three kinds: the section name GroupFooter2 compares that
                // section's height, a key such as "Shape6.height" compares the height of the
                // control before the dot, and any other key is a control whose top is compared.
                double real = 0;
                if (it.key() == QLatin1String("GroupFooter2"))
                    real = d->sectionAt(it.key()).height;
                else if (it.key().endsWith(QLatin1String(".height")))
                    real = d->at(it.key().section(u'.', 0, 0)).height();
                else
                    real = d->at(it.key()).top();
                // An exact comparison of doubles, so a position even a fraction of a unit off
                // fails.
                EXPECT_EQ(real, it.value()) << it.key().toStdString();
            }
        }
    }
}

TEST_F(HalvikFactura, EveryLocalTaxPrintsUnderThePesoMaskOnAEuroInvoice)
{
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1234.5")}};
    // Five transferred taxes, one more than the txtDescTraslados4 row the positions test reaches.
    // The amounts are ten times the number in the name, which the loop below uses to work out each
    // expected text: LOCAL 3 prints $30.00.
    c.folioTempImpLocales = locales({{true, "LOCAL 1", 3, 10}, {true, "LOCAL 2", 3, 20}, {true, "LOCAL 3", 3, 30},
                                     {true, "LOCAL 4", 3, 40}, {true, "LOCAL 5", 3, 50}, {false, "RET LOCAL", 1, 7}});
    const auto g = documento33(c);
    // Stored under the currency's older name, which the euro test knows.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET MONEDA = 'Euro' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    auto d = preparar(kFactura, g.serie, g.folio);
    ASSERT_TRUE(d);
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(texto.contains(QStringLiteral("LOCAL %1").arg(i))) << i;
        EXPECT_TRUE(texto.contains(QStringLiteral("$%1.00").arg(10 * i))) << i;
    }
    EXPECT_TRUE(texto.contains(QStringLiteral("RET LOCAL")));
    // Two masks on one page: the invoice's own amounts follow its currency and print with the euro
    // sign, while local taxes keep the peso sign.
    EXPECT_EQ(d->at(QStringLiteral("txtRetenciones")).text, QStringLiteral("$7.00"));
    EXPECT_EQ(d->at(QStringLiteral("Field18")).text, QStringLiteral("€1,234.50"));
    EXPECT_TRUE(d->at(QStringLiteral("txtIvaTras")).text.startsWith(QStringLiteral("€")));
    // The fifth transferred tax stands under the fourth, the withheld one
    // under it, the total under that.
    const double t1 = d->at(QStringLiteral("txtDescTraslados")).top();
    EXPECT_EQ(d->at(QStringLiteral("txtDescTraslados5")).top(), t1 + 4 * 195);
    EXPECT_EQ(d->at(QStringLiteral("txtDescRetenciones")).top(), t1 + 5 * 195);
    EXPECT_EQ(d->at(QStringLiteral("Field28")).top(), t1 + 6 * 195 + 50);
}

TEST_F(HalvikFactura, CustomerSubReportsListRelatedCfdisAndEachLinesOwnData)
{
    // The related CFDI is one this company stamped; the first line has a
    // property-tax account and customs data as the 3.3 program stored them,
    // the second line no taxes of its own.
    const test::Doc33 relacionado = s_m->docs().value(QStringLiteral("factura"));
    const QString uuid = xml::Document::parse(relacionado.timbre).root().attribute(QStringLiteral("UUID"));
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("4"), {}}};
    c.relacionados = {{QStringLiteral("04"), uuid}};
    const auto g = documento33(c);
    // Ordered by PARTIDA, so controles[0] is the SERV-1 line and controles[1] the TOR-1 line. The
    // size check guards the indexing that follows.
    db::Query lineas = db().query(QStringLiteral("SELECT CONTROL FROM DETFAC WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), {g.serie, g.folio});
    QVariantList controles;
    while (lineas.next())
        controles << lineas.value(0);
    ASSERT_EQ(controles.size(), 2);
    // The double space is deliberate: the text is later looked for exactly so, and a report that
    // squeezed or reformatted the account would fail. The customs number below has double spaces
    // for the same reason.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DETFAC SET CLAVEPREDIAL = ? WHERE SERIE = ? AND FOLIO = ? AND CONTROL = ?"),
                          {QStringLiteral("0012  345-B"), g.serie, g.folio, controles[0]}));
    // Removes only the second line's taxes. The first line keeps its own, which gives the
    // sub-report something it could wrongly carry over.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND CONTROL = ?"),
                          {g.serie, g.folio, controles[1]}));
    test::Doc33 doc;
    doc.serie = g.serie;
    doc.folio = qint32(g.folio);
    QString error;
    ASSERT_TRUE(s_m->fila("DATOSADUANALES", doc,
                          {{"CONTROL", controles[0]}, {"ADUANA", QStringLiteral("NUEVO LAREDO")},
                           {"NOPEDIMENTOCONCATENADO", QStringLiteral("21  24  3807  1234567")}},
                          &error))
        << error.toStdString();

    auto d = preparar(kFactura, g.serie, g.folio);
    ASSERT_TRUE(d);
    // Both switches are set after preparar and before layout, because layout is the step that runs
    // the sub-reports.
    d->ReporteDetallado = 1;
    d->DAduanales = 1;
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);

    const report::Control& rel = d->at(QStringLiteral("SubRelacionados"));
    // Asserted before the name is read, since the pointer is empty when no sub-report was
    // attached.
    ASSERT_TRUE(rel.subreport);
    EXPECT_EQ(rel.subreport->name, QStringLiteral("ArDocRelacionadosHalvik"));
    EXPECT_TRUE(texto.contains(uuid));
    EXPECT_TRUE(texto.contains(QString::number(relacionado.folio))) << "the related CFDI's own serie and folio";
    // The account prints as stored, once; the taxes title only for the line
    // that has taxes, so the second line shows nothing of the first's.
    EXPECT_TRUE(texto.contains(QStringLiteral("0012  345-B")));
    // Counting the titles is what catches leftovers: a first line's sub-report still attached
    // while the second line prints would make the count 2.
    EXPECT_EQ(texto.count(QStringLiteral("Cuenta Predial")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("21  24  3807  1234567")));
    EXPECT_EQ(texto.count(QStringLiteral("Datos Aduanales")), 1);
    EXPECT_EQ(texto.count(QStringLiteral("Impuestos por Partida")), 1);
    // After layout these frames hold the state of the last line printed, TOR-1, which has no
    // taxes, customs data or account. Either no sub-report or a hidden frame counts as empty.
    for (const char* frame : {"SubImpuestos", "SubAduanales", "SubClavPredial"})
        EXPECT_FALSE(d->at(QLatin1String(frame)).subreport && d->at(QLatin1String(frame)).visible) << frame << ": the last line's frame is empty";
}

// The letterhead's spare line prints whatever the opener gives it, and
// stays in place when the opener gives it nothing.
TEST_F(HalvikFactura, SpareLetterheadLinePrintsWhatTheOpenerGivesIt)
{
    const test::Doc33 g = s_m->docs().value(QStringLiteral("factura"));
    // The second value is the control's own name: it must print like any other text and not be
    // taken for a caption nobody filled in.
    for (const QString& linea : {QString(), QStringLiteral("Label39"), QStringLiteral("DIVISION NORTE")}) {
        SCOPED_TRACE(linea.toStdString());
        auto d = preparar(kFactura, g.serie, g.folio);
        ASSERT_TRUE(d);
        d->at(QStringLiteral("Label39")).text = linea;
        ASSERT_TRUE(report::layout(*d).ok);
        EXPECT_TRUE(d->at(QStringLiteral("Label39")).visible);
        // Every string contains the empty one, so for the empty line only the visibility check
        // above means anything.
        if (!linea.isEmpty())
            EXPECT_TRUE(textoDe(*d->pages).contains(linea));
    }
}

// Transferred IVA groups of 100 and -100 print no IVA line; without the
// invoice's FACTURAS row the tax amounts print as plain numbers, with it
// under the peso mask.
TEST_F(HalvikFactura, TaxSummaryHidesANettedIvaAndStaysPlainWithoutTheHeaderRow)
{
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    // The two lines add up to 12,500, and IVA at 16% is 1,600 + 400 = 2,000, the amount expected
    // below in both its plain and its masked form.
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("10000")},
                {QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("2500")}};
    const auto g = documento33(c);
    const struct {
        bool neteado, sinEncabezado;
    } casos[] = {{false, false}, {false, true}, {true, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(std::to_string(k.neteado) + std::to_string(k.sinEncabezado));
        std::shared_ptr<ArFactura33> d;
        // The changes to the tables are made inside the callback so that the preview undoes them.
        // The cases share one invoice: the second deletes its FACTURAS row, and the third needs
        // that row again.
        const ResultadoVistaPrevia v = VistaPrevia(db(), [&](QString* e) -> std::shared_ptr<ReporteDocumento> {
            if (k.neteado) {
                // Run twice with a different comparison. With '=' the row with the lowest CONTROL
                // becomes Tasa 100, with '>' the other line's becomes Cuota -100. Different factor
                // types keep them as two groups, whose sum is 100 - 100 = 0.
                const QString sql = QStringLiteral("UPDATE IMPUESTOS SET TIPOFACTOR = ?, IMPORTE = ? WHERE SERIE = ? AND FOLIO = ? AND "
                                                   "RETENCIONOTRASLADO = 'Traslado' AND CONTROL %1 (SELECT MIN(CONTROL) FROM IMPUESTOS "
                                                   "WHERE SERIE = ? AND FOLIO = ?)");
                if (!db().exec(sql.arg(QLatin1Char('=')), {QStringLiteral("Tasa"), 100, g.serie, g.folio, g.serie, g.folio})
                    || !db().exec(sql.arg(QLatin1Char('>')), {QStringLiteral("Cuota"), -100, g.serie, g.folio, g.serie, g.folio})) {
                    *e = db().lastError();
                    return nullptr;
                }
            }
            d = preparar(kFactura, g.serie, g.folio);
            // Deleted only after preparar, which needs the stored invoice to build the design. The
            // layout run by the preview then finds no header row.
            if (d && k.sinEncabezado && !db().exec(QStringLiteral("DELETE FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})) {
                *e = db().lastError();
                return nullptr;
            }
            if (d) {
                d->MustStateOpen = true;
                // Gives each case its own folder (impuestos_00, impuestos_01 and impuestos_10), so
                // the PDFs don't overwrite each other. rutaPdf() is read from this design further
                // down.
                d->Ruta = carpetaPdf(QStringLiteral("impuestos_%1%2").arg(int(k.neteado)).arg(int(k.sinEncabezado)));
            }
            return d;
        });
        ASSERT_TRUE(v.ok) << v.error.toStdString();
        ASSERT_TRUE(d && d->pages);
        const report::Control& iva = d->at(QStringLiteral("txtIvaTras"));
        EXPECT_EQ(iva.visible, !k.neteado);
        EXPECT_EQ(d->at(QStringLiteral("lblTituloIvaTras")).visible, !k.neteado);
        // What the page shows, read back from the written PDF.
        const QString pdf = d->rutaPdf();
        // Removed first, so the text read back can only come from this export.
        QFile::remove(pdf);
        ASSERT_TRUE(d->esporto().ok) << pdf.toStdString();
        // The -layout option keeps columns apart as they stand on the page, which lets the pattern
        // below find 2000 as a word of its own.
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                                        QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // The tool is optional and the check is left out where there is none. It reports by
        // printing, so empty output means no overlap was found.
        if (!test::overprintsTool().isEmpty())
            EXPECT_EQ(test::salida(test::overprintsTool(), {pdf}), QString()) << "nothing prints over anything else";
        if (k.sinEncabezado) {
            EXPECT_EQ(iva.text, QStringLiteral("2000")) << iva.text.toStdString();
            EXPECT_EQ(d->at(QStringLiteral("txtIvaExento")).text, QStringLiteral("0"));
            // The amount has to stand between spaces or at an edge of the text, so 12000 or
            // 2000.00 would not match.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\s)2000(\\s|$)")).match(texto).hasMatch()) << texto.toStdString();
            EXPECT_FALSE(texto.contains(QStringLiteral("$2,000.00"))) << texto.toStdString();
        } else if (!k.neteado) {
            EXPECT_EQ(iva.text, QStringLiteral("$2,000.00"));
            EXPECT_TRUE(texto.contains(QStringLiteral("$2,000.00"))) << texto.toStdString();
        }
    }
}

// The addenda rows print in their line order, whichever addenda they
// belong to.
TEST_F(HalvikFactura, AddendaLinesPrintInTheirLineOrder)
{
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
    const auto g = documento33(c);
    const addenda::DocumentoEncontrado doc{g.serie, qint32(g.folio), QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")};
    const QStringList receptores = addenda::NombresAddenda();
    // The test needs two different addenda on one invoice to show how their rows are merged.
    ASSERT_GE(receptores.size(), 2);
    QString e;
    ASSERT_TRUE(addenda::GuardarAddenda(db(), doc, receptores[0], {QStringLiteral("<Uno>PRIMERA-A</Uno>"), QStringLiteral("<Dos>SEGUNDA-A</Dos>")}, &e))
        << e.toStdString();
    ASSERT_TRUE(addenda::GuardarAddenda(db(), doc, receptores[1], {QStringLiteral("<Uno>PRIMERA-B</Uno>"), QStringLiteral("<Dos>SEGUNDA-B</Dos>")}, &e))
        << e.toStdString();
    auto d = preparar(kFactura, g.serie, g.folio, 0, carpetaPdf(QStringLiteral("addenda")));
    ASSERT_TRUE(d);
    d->INCLUIRADDENDA = 1;
    ASSERT_TRUE(report::layout(*d).ok);
    const QString texto = textoDe(*d->pages);
    const qsizetype a1 = texto.indexOf(QStringLiteral("PRIMERA-A")), b1 = texto.indexOf(QStringLiteral("PRIMERA-B"));
    const qsizetype a2 = texto.indexOf(QStringLiteral("SEGUNDA-A")), b2 = texto.indexOf(QStringLiteral("SEGUNDA-B"));
    // indexOf gives -1 for a missing text, and a missing first line would then pass the order
    // check below, so all four must be found first.
    ASSERT_TRUE(a1 >= 0 && b1 >= 0 && a2 >= 0 && b2 >= 0) << texto.toStdString();
    // The two addenda may come in either order within a line number: A1 B1 A2 B2 and B1 A1 B2 A2
    // both pass. Printing one addenda after the other, A1 A2 B1 B2, fails because B1 comes after
    // A2.
    EXPECT_LT(std::max(a1, b1), std::min(a2, b2)) << "every first line before any second line";
}

TEST_F(HalvikFactura, PreviewLeavesEveryTableAsItWas)
{
    // A stored invoice's key reused by the preview keeps every row.
    const test::Doc33 g = s_m->docs().value(QStringLiteral("factura"));
    // Holds a row count per table, taken before the preview, so the final comparison shows whether
    // any table gained or lost rows.
    const QMap<QString, qint64> antes = test::FilasPorTabla(db());
    const ResultadoVistaPrevia r = VistaPrevia(db(), [&](QString*) {
        // Built without preparar, so the rows, serie, folio and switches the driver would supply
        // are set by hand.
        std::shared_ptr<ReporteDocumento> d = CrearFacturaHalvik(db(), kPreview);
        d->data = ConsultaFactura33(db(), g.serie, g.folio).filas;
        d->sSerie = g.serie;
        d->lFolio = g.folio;
        d->DRelacionados = 1;
        // Option 1 makes the print layout write its file and close; it is set here to show that
        // the preview layout stays open even so.
        d->opcion = 1;
        return d;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(r.diseno->pages);
    EXPECT_GT(r.diseno->pages->pageCount(), 0);
    EXPECT_FALSE(r.diseno->descargado()) << "a preview stays open";
    EXPECT_EQ(test::FilasPorTabla(db()), antes);
}

TEST_F(HalvikFactura, OnlyOptionOneWritesThePdfAtTheFolderAsGiven)
{
    const test::Doc33 g = s_m->docs().value(QStringLiteral("factura"));
    // A folder without its trailing separator: the serie joins its name.
    QString carpeta = carpetaPdf(QStringLiteral("opcion"));
    // With the slash gone the file lands beside the folder and not in it: for serie A and folio 12
    // the name becomes "opcionA12.PDF".
    carpeta.chop(1);
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    // The file is removed before each option, so its presence afterwards belongs to that option
    // alone.
    for (const qint16 opcion : {0, 2, 1}) {
        SCOPED_TRACE(opcion);
        QFile::remove(pdf);
        auto d = preparar(kFactura, g.serie, g.folio, opcion, carpeta);
        ASSERT_TRUE(d);
        // Set again on the design itself, so that ejecutar works with exactly this string, without
        // a trailing slash.
        d->Ruta = carpeta;
        ASSERT_TRUE(d->ejecutar().ok);
        EXPECT_EQ(d->descargado(), opcion == 1);
        EXPECT_EQ(QFile::exists(pdf), opcion == 1);
    }
}
