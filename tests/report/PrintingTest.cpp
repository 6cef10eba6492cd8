/*
 * Tests the printing side: the viewer's toolbar and history, what a report does when it ends, the
 * export dialog with its model, and the drivers that fill invoice, transfer and payment layouts.
 * DisenoPrueba takes the place of a real layout; serviciosPrueba hands it to a driver, which
 * writes into its controls by name, and the test then reads those controls back. The export tests
 * go through DestinoExportar or its window FrmDestinoExportar and inspect the file that was
 * written. A driver result must be checked for ok before its diseno is used, because a failed run
 * returns none.
 */
#include "Fixture.h"
#include "cfdi40/ArchivoUTF8.h"
#include "excel/ExcelFixtures.h"
#include "platform/excel/Workbook.h"
#include "support/TestPaths.h"
#include "platform/report/Viewer.h"
#include "printing/DestinoExportar.h"
#include "printing/ImprimirFactura.h"
#include "printing/ReporteDocumento.h"
#include "printing/VisorReporte.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

using namespace nuv::printing;
using namespace nuv::report;
using nuv::test::label;
using nuv::test::rows;
using nuv::test::section;

namespace {

// A document layout with a few lines per page and the controls the invoice
// driver fills.
class DisenoPrueba : public ReporteDocumento {
public:
    // The Detail section is much taller than its single text, so a few rows are enough to spread
    // over pages: the viewer test passes 10 rows and counts on at least 3 pages.
    explicit DisenoPrueba(int lineas = 3)
    {
        name = QStringLiteral("ArFactura40");
        std::vector<Control> header;
        // The labels start with empty text, so any words a test finds in them were put there by
        // the driver. The names must match the ones the drivers look up.
        for (const char* c : {"lblLetra", "Image2", "Label15", "Label16", "Label17", "Label39", "Label33", "txtExpedidoEn"})
            header.push_back(label(QLatin1String(c), QString(), QRectF(0, 0, 100, 100)));
        sections.push_back(nuv::test::section("ReportHeader", SectionKind::ReportHeader, 500, header));
        sections.push_back(nuv::test::section("Detail", SectionKind::Detail, 4000, {nuv::test::field("linea", "L", QRectF(0, 0, 2000, 240))}));
        // Controls of the promissory note. They go together into GroupFooter4, which the driver
        // shows when the invoice carries a pagaré.
        const char* const pagare[] = {"ANIPAGA", "DIAPAGARE", "FECHAPAGA", "IMPPAGARE", "LBLPPLAZO", "IMPAGARE", "LBLPORINT",
                                      "Label46", "Label49", "Label42", "Label43", "Label44", "Label45", "Label47", "Label73",
                                      "Label72", "Label48", "Label50", "Label52", "Label53", "Label54", "Label55", "Label56",
                                      "Label57", "Label58", "Label59", "Shape4", "Shape5", "Line3", "Line4", "Label60",
                                      "Label61", "Label62", "Label51", "Label63"};
        std::vector<Control> gf4;
        for (const char* c : pagare)
            gf4.push_back(label(QLatin1String(c), QString(), QRectF(0, 0, 100, 100)));
        sections.push_back(nuv::test::section("GroupFooter4", SectionKind::GroupFooter, 300, gf4));
        // back() is still GroupFooter4 here, so this has to stay ahead of the next push_back.
        // Starting hidden lets a test prove that the driver turned the section on.
        sections.back().visible = false;
        // GroupFooter5 to 8 hold one optional extra apiece. lblgarantia sits at top 0, the design
        // place the payment test expects when the guarantee is not moved.
        sections.push_back(nuv::test::section("GroupFooter5", SectionKind::GroupFooter, 300, {label("lblgarantia", "", QRectF(0, 0, 100, 100))}));
        sections.push_back(nuv::test::section("GroupFooter6", SectionKind::GroupFooter, 300, {label("IMGCUPON", "", QRectF(0, 0, 100, 100))}));
        sections.push_back(nuv::test::section("GroupFooter7", SectionKind::GroupFooter, 300, {label("LBLSERVICIO", "", QRectF(0, 0, 100, 100))}));
        sections.push_back(nuv::test::section("GroupFooter8", SectionKind::GroupFooter, 300, {label("ImgPromocion", "", QRectF(0, 0, 100, 100))}));
        // 1000 is the design height that the payment test looks for wherever a driver must leave
        // the footer alone.
        sections.push_back(nuv::test::section("ReportFooter", SectionKind::ReportFooter, 1000, {}));
        // Not empty on purpose: a test can then tell a watermark the driver cleared (valid
        // invoice) from one it kept (cancelled invoice).
        watermark = QByteArray("design watermark");
        QList<QVariantList> data;
        for (int i = 0; i < lineas; ++i)
            data.append(QVariantList{QStringLiteral("línea %1").arg(i + 1)});
        // The local list hides the member of the same name, hence `this->`. Column L is the one
        // the Detail field is bound to.
        this->data = rows({"L"}, data);
    }
    // Clean-ups that went through. One made to fail throws before the increment and is not
    // counted.
    int limpiezas = 0;
    bool fallarLimpieza = false;

protected:
    // Replaces the layout's clean-up with a counter. The end-of-report tests expect it to run once
    // when IsPreview is set and not at all for a plain export.
    void limpiarVistaPrevia() override
    {
        if (fallarLimpieza)
            throw std::runtime_error("DELETE falló");
        ++limpiezas;
    }
};

} // namespace

TEST(ViewerToolbar, ConfiguraVisorReportePlacesTheSystemTools)
{
    // Both ruler states are tried because the ruler button, item 8, must start pressed exactly
    // when the report shows its ruler.
    for (bool ruler : {false, true}) {
        Report r;
        r.rulerVisible = ruler;
        ConfiguraVisorReporte(r);
        const Toolbar& tb = r.toolbar;
        // Stops here on a wrong count, since the checks below index up to item 24.
        ASSERT_EQ(tb.count(), 25);
        EXPECT_EQ(tb.item(0).tooltip, "Tabla de Contenido");
        EXPECT_EQ(tb.item(2).tooltip, "Imprimir el Reporte");
        EXPECT_TRUE(tb.item(2).caption.isEmpty());
        EXPECT_EQ(tb.item(5).id, 5);
        EXPECT_EQ(tb.item(5).caption, "Exportar");
        EXPECT_EQ(tb.item(5).tooltip, "Exportar a Excel, PDF, RTF, HTML, TIFF o Texto");
        EXPECT_EQ(tb.item(8).id, 8);
        EXPECT_TRUE(tb.item(8).caption.isEmpty());
        EXPECT_EQ(tb.item(8).pressed, ruler);
        EXPECT_EQ(tb.item(17).id, 17);
        EXPECT_EQ(tb.item(17).tooltip, "Ir al Inicio del Reporte");
        EXPECT_EQ(tb.item(20).id, 20);
        EXPECT_EQ(tb.item(20).tooltip, "Ir al Final del Reporte");
        EXPECT_EQ(tb.item(21).tooltip, "Ir a la página");
        EXPECT_EQ(tb.item(23).caption, "Atrás");
        EXPECT_EQ(tb.item(24).caption, "Adelante");
        EXPECT_EQ(tb.item(7).tooltip, "Buscar");
        EXPECT_EQ(tb.item(15).tooltip, "Tamaño");
        // Items 5, 8, 17 and 20 carry an id equal to their position, while this one keeps the
        // engine's own id, so the engine goes on handling it.
        EXPECT_EQ(tb.item(18).id, EngineTool::PreviousPage);
        EXPECT_EQ(r.fromPage, -1);
        EXPECT_EQ(r.toPage, -1);
    }
    // Configuring the same report again must not insert the tools a second time: the count stays
    // at 25 instead of growing.
    Report twice;
    ConfiguraVisorReporte(twice);
    ConfiguraVisorReporte(twice);
    EXPECT_EQ(twice.toolbar.count(), 25);
}

// Pages count from 0, so five pages end at 4. Going to 99 leaves the page at 4 and must add
// nothing to the history: after goTo(1), the first back() gives 4 and the second gives 0, with no
// extra stop at 4 between them.
TEST(ViewerToolbar, NavigationStateKeepsHistory)
{
    ViewerState s;
    s.setPageCount(5);
    s.last();
    EXPECT_EQ(s.current(), 4);
    s.goTo(99);
    EXPECT_EQ(s.current(), 4);
    s.goTo(1);
    s.back();
    EXPECT_EQ(s.current(), 4);
    s.back();
    EXPECT_EQ(s.current(), 0);
    EXPECT_FALSE(s.canBack());
    s.forward();
    EXPECT_EQ(s.current(), 4);
    // With one page left, last() must land on 0, although the history still held page 4.
    s.setPageCount(1);
    s.last();
    EXPECT_EQ(s.current(), 0);
}

TEST(ViewerToolbar, ShownLayoutHandlesItsToolsAndEsc)
{
    auto d = std::make_shared<DisenoPrueba>(10);
    // Without this flag the layout would export itself, close and return no viewer, as
    // ReportEndExportsOrStaysOpen shows.
    d->MustStateOpen = true;
    RunResult res;
    // A QPointer turns null when the viewer is deleted, which is what the check after Esc relies
    // on. The layout is held separately by d, so its state can still be read then.
    QPointer<ReportViewer> v = ReporteDocumento::Show(d, &res);
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    ASSERT_TRUE(v);
    // Several pages are needed for the end and start tools to land on different ones.
    ASSERT_GE(v->pageCount(), 3);
    v->clickTool(HerramientaVisor::Fin);
    EXPECT_EQ(v->currentPage(), v->pageCount() - 1);
    v->clickTool(HerramientaVisor::Inicio);
    EXPECT_EQ(v->currentPage(), 0);
    const bool ruler = v->rulerVisible();
    // The ruler tool is clicked twice: the first click must flip both the ruler and the button's
    // checked state, the second must bring the ruler back.
    v->clickTool(HerramientaVisor::Regla);
    EXPECT_NE(v->rulerVisible(), ruler);
    EXPECT_TRUE(v->action(HerramientaVisor::Regla)->isChecked() != ruler);
    v->clickTool(HerramientaVisor::Regla);
    EXPECT_EQ(v->rulerVisible(), ruler);
    v->clickTool(HerramientaVisor::Exportar);
    // The export tool opens the dialog that instancia() returns and must have given it the very
    // page document this layout holds.
    FrmDestinoExportar* dlg = FrmDestinoExportar::instancia();
    EXPECT_EQ(dlg->modelo().Reporte, d->pages);
    dlg->close();

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(v.data(), &esc);
    QApplication::processEvents();
    // processEvents() does not carry out deletions asked for with deleteLater(), so they are
    // flushed explicitly. Without this the viewer could still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(v);
    EXPECT_TRUE(d->descargado());
}

TEST(ReportInterface, ReportEndExportsOrStaysOpen)
{
    // One folder serves all the blocks below. They use different series letters, so a file left by
    // one cannot satisfy or spoil another's check.
    QTemporaryDir dir;
    {
        auto d = std::make_shared<DisenoPrueba>();
        d->Ruta = dir.path() + "/";
        d->sSerie = "A";
        d->lFolio = 15;
        // With MustStateOpen unset, showing the report writes Ruta + series + folio + ".PDF" (here
        // A15.PDF), unloads the layout and leaves no viewer to return.
        EXPECT_EQ(ReporteDocumento::Show(d), nullptr) << "closes itself";
        EXPECT_TRUE(QFile::exists(dir.filePath("A15.PDF")));
        EXPECT_TRUE(d->descargado());
        EXPECT_EQ(d->limpiezas, 0);
    }
    {
        // Ruta is joined as given: no separator is added.
        auto d = std::make_shared<DisenoPrueba>();
        d->Ruta = dir.filePath("sub");
        d->sSerie = "B";
        d->lFolio = 7;
        // A preview is cleaned up once and still exports: "sub", "B" and 7 join into subB7.PDF
        // beside the folder, not inside a folder named sub.
        d->IsPreview = true;
        ASSERT_TRUE(d->ejecutar().ok);
        EXPECT_TRUE(QFile::exists(dir.filePath("subB7.PDF")));
        EXPECT_EQ(d->limpiezas, 1);
    }
    {
        auto d = std::make_shared<DisenoPrueba>();
        d->Ruta = dir.path() + "/";
        d->sSerie = "C";
        d->lFolio = 1;
        // Staying open excludes the automatic export: no C1.PDF is written and the layout remains
        // loaded for its viewer.
        d->MustStateOpen = true;
        ASSERT_TRUE(d->ejecutar().ok);
        EXPECT_FALSE(QFile::exists(dir.filePath("C1.PDF")));
        EXPECT_FALSE(d->descargado());
    }
    {
        // A failing clean-up stops the end: no file, the layout stays loaded.
        auto d = std::make_shared<DisenoPrueba>();
        d->Ruta = dir.path() + "/";
        d->sSerie = "D";
        d->IsPreview = true;
        d->fallarLimpieza = true;
        // The exception thrown by the clean-up must come back as a failed result and not escape
        // from ejecutar(). The clean-up runs ahead of the export, which is why no file may exist.
        const RunResult r = d->ejecutar();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(QFile::exists(dir.filePath("D0.PDF")));
        EXPECT_FALSE(d->descargado());
    }
    for (const bool enLote : {false, true}) {
        // A link planted at the copy's name is replaced; the file it points
        // at stays as it was. Alone or among a batch's files.
        SCOPED_TRACE(enLote ? "en lote" : "sola");
        // The link's target lives in a folder of its own, away from the export folder, so a
        // changed target can only mean that the export wrote through the link.
        QTemporaryDir fuera;
        const QString ajeno = fuera.filePath("ajeno.txt");
        QFile f(ajeno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no es de la serie");
        f.close();
        // The two passes need different names: QFile::link does not replace an existing file, and
        // the first pass leaves E3.PDF behind.
        const int folio = enLote ? 4 : 3;
        const QString nombre = dir.filePath(QStringLiteral("E%1.PDF").arg(folio));
        ASSERT_TRUE(QFile::link(ajeno, nombre));
        auto d = std::make_shared<DisenoPrueba>();
        d->Ruta = dir.path() + "/";
        d->sSerie = "E";
        d->lFolio = folio;
        {
            // The batch is not passed to Show. It is opened before the export and finished with
            // terminar() before the files are inspected, so the checks below see the final state.
            std::optional<nuv::cfdi40::LoteArchivos> lote;
            if (enLote)
                lote.emplace();
            EXPECT_EQ(ReporteDocumento::Show(d), nullptr);
            if (lote)
                EXPECT_TRUE(lote->terminar());
        }
        // A real, non-empty file must have taken the link's place. Reading the target back
        // afterwards proves that its content was not overwritten.
        EXPECT_FALSE(QFileInfo(nombre).isSymLink());
        EXPECT_GT(QFileInfo(nombre).size(), 0);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "no es de la serie");
    }
    {
        auto d = std::make_shared<DisenoPrueba>();
        // A missing folder is not created: the export fails, and the layout stays loaded instead
        // of being unloaded as after a good export.
        d->Ruta = dir.filePath("no/existe/");
        const RunResult r = d->ejecutar();
        EXPECT_FALSE(r.ok) << "a failed export is not reported as success";
        EXPECT_FALSE(d->descargado());
    }
}

TEST(ExportDialog, ChangeFileExtension)
{
    // `add` decides whether a name without an extension gets one. Only what follows the last dot
    // is replaced, so a.b.c becomes a.b.txt, and a dot in a folder name does not count, with
    // either kind of slash: mis.docs stays whole.
    struct Case {
        const char* name;
        const char* ext;
        bool add;
        const char* expected;
    } const cases[] = {
        {"reporte", "pdf", true, "reporte.pdf"},
        {"reporte", "pdf", false, "reporte"},
        {"reporte.TXT", "xls", true, "reporte.xls"},
        {"reporte.", "rtf", true, "reporte.rtf"},
        {"C:\\mis.docs\\reporte", "pdf", true, "C:\\mis.docs\\reporte.pdf"},
        {"/home/u/mis.docs/reporte", "pdf", true, "/home/u/mis.docs/reporte.pdf"},
        {"a.b.c", "txt", true, "a.b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DestinoExportar::ChangeFileExtension(c.name, c.ext, c.add), c.expected) << c.name;
}

TEST(ExportDialog, OptionValues)
{
    // The number at the start is read and the rest ignored; text without one gives 0. Halves go to
    // the even neighbour: 58.5 gives 58, 59.5 gives 60 and -2.5 gives -2. An exponent is
    // understood, so 1e2 is 100.
    struct Case {
        const char* text;
        int expected;
    } const cases[] = {{"59", 59}, {"58.5", 58}, {"59.5", 60}, {"  12.7 Twips", 13}, {"", 0}, {"abc", 0}, {"-2.5", -2}, {"1e2", 100}};
    for (const Case& c : cases)
        EXPECT_EQ(DestinoExportar::numeroInicial(c.text), c.expected) << c.text;

    DestinoExportar d;
    EXPECT_EQ(d.calidadJpgValor(), 75);
    EXPECT_EQ(d.versionXlsValor(), 8);
    EXPECT_EQ(d.fuentesNoIncorporadasTexto(), "");
    d.fuentesNoIncorporadas = QStringList{"Arial", "Courier New"};
    // The semicolon closes each name and is not just a separator, so the last font has one too and
    // an empty list gives an empty text.
    EXPECT_EQ(d.fuentesNoIncorporadasTexto(), "Arial;Courier New;");
    // A number that is not negative gets a blank where the minus would stand. The dialog's error
    // tests rely on that leading blank.
    EXPECT_EQ(DestinoExportar::textoError(75, "Error de acceso"), " 75 - Error de acceso");
    EXPECT_EQ(DestinoExportar::textoError(-2, "x"), "-2 - x");
}

TEST(ExportDialog, AcceptExportsOnlyWhenEverythingIsGiven)
{
    QTemporaryDir dir;
    auto d = std::make_shared<DisenoPrueba>();
    // Kept open so that the run fills d->pages without ending in its own export.
    d->MustStateOpen = true;
    ASSERT_TRUE(d->ejecutar().ok);

    // Each step adds one missing piece, so the order matters. The PDF name is set first to show
    // that a file name alone does nothing while there are no pages and no format.
    DestinoExportar m;
    m.archivo[FormatoPDF] = dir.filePath("salida");
    EXPECT_EQ(m.aceptar(), DestinoExportar::Resultado::SinAccion) << "no pages";
    m.Reporte = d->pages;
    EXPECT_EQ(m.aceptar(), DestinoExportar::Resultado::SinAccion) << "no format";
    // File names are kept per format: the one given for PDF does not serve RTF, whose box is still
    // empty.
    m.formato = FormatoRTF;
    EXPECT_EQ(m.aceptar(), DestinoExportar::Resultado::SinAccion) << "empty file box";
    m.formato = FormatoPDF;
    EXPECT_EQ(m.aceptar(), DestinoExportar::Resultado::Exportado);
    // The name "salida" was given without an extension and gets the one of the chosen format.
    EXPECT_TRUE(QFile::exists(dir.filePath("salida.pdf")));
    m.formato = FormatoXLS;
    // A foreign extension is replaced, not extended: libro.txt is written as libro.xlsx.
    m.archivo[FormatoXLS] = dir.filePath("libro.txt");
    EXPECT_EQ(m.aceptar(), DestinoExportar::Resultado::Exportado);
    EXPECT_TRUE(QFile::exists(dir.filePath("libro.xlsx")));
    m.formato = FormatoTexto;
    // Everything is given this time but the folder does not exist, so the result is Error and not
    // SinAccion, with the number and description in textoError's form.
    m.archivo[FormatoTexto] = dir.filePath("no/existe/t");
    QString error;
    EXPECT_EQ(m.aceptar(&error), DestinoExportar::Resultado::Error);
    EXPECT_TRUE(error.startsWith(' ')) << error.toStdString();
    EXPECT_TRUE(error.contains(" - "));
}

TEST(ExportDialog, WindowStartsWithDefaultsAndShowsTheChosenPanel)
{
    FrmDestinoExportar w;
    EXPECT_EQ(w.windowTitle(), "Exportar");
    // The tests reach the window's controls by object name, so renaming one in the dialog breaks
    // the lookup and not the build.
    auto* format = w.findChild<QComboBox*>("cboExportFormat");
    ASSERT_TRUE(format);
    EXPECT_EQ(format->currentIndex(), -1);
    EXPECT_EQ(format->count(), 6);
    EXPECT_EQ(w.findChild<QComboBox*>("cboAcrobatVersion")->currentText(), "1 - Acrobat 3.x");
    EXPECT_EQ(w.findChild<QComboBox*>("cboPDFJPGQuality")->currentText(), "75");
    EXPECT_EQ(w.findChild<QComboBox*>("cboHTMLVersion")->currentText(), "1 - Dynamic HTML");
    EXPECT_EQ(w.findChild<QComboBox*>("cboTOCFormat")->currentText(), "0 - None");
    EXPECT_EQ(w.findChild<QComboBox*>("cboXLSVersion")->currentText(), "8.x");
    auto* panels = w.findChild<QStackedWidget*>("picOptions");
    EXPECT_EQ(panels->currentIndex(), 0) << "no panel before a format is chosen";
    // Choosing a format must switch the panel and update the model at once, without pressing OK.
    format->setCurrentIndex(FormatoXLS);
    EXPECT_EQ(panels->currentWidget()->objectName(), "picOptions_3");
    EXPECT_EQ(w.modelo().formato, FormatoXLS);
}

namespace {

// Two pages of a title, a line of two texts far below it, a photograph
// and a black and white code.
std::shared_ptr<Document> paginasParaExportar()
{
    auto d = std::make_shared<Document>();
    QImage foto(160, 80, QImage::Format_RGB32);
    // The products modulo 256 give a picture with many colours and little flat area, so its JPEG
    // size clearly changes with the quality.
    for (int y = 0; y < foto.height(); ++y)
        for (int x = 0; x < foto.width(); ++x)
            foto.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y) % 256));
    // Black and white, as a QR code: always lossless.
    QImage codigo(40, 40, QImage::Format_RGB32);
    // Squares of 4 pixels in a 10 by 10 chequerboard: x = 0 to 3 in the top row is white, 4 to 7
    // black.
    for (int y = 0; y < codigo.height(); ++y)
        for (int x = 0; x < codigo.width(); ++x)
            codigo.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (int p = 0; p < 2; ++p) {
        Page pagina;
        // Adds to `pagina` by reference, so all items must be in before the page is copied into
        // the document at the end of the loop.
        auto texto = [&](const QString& t, const QRectF& r) {
            Item it;
            it.text = t;
            it.rect = r;
            pagina.items.push_back(it);
        };
        // The Excel test depends on these positions. The title ends at 1680 and the next line
        // starts at 3600, which leaves the empty space that may become a row; the left edges 1440
        // and 4000 decide the columns.
        texto(QStringLiteral("Reporte %1").arg(p + 1), QRectF(1440, 1440, 3000, 240));
        texto(QStringLiteral("Concepto"), QRectF(1440, 3600, 2000, 240));
        texto(QStringLiteral("1,234.50"), QRectF(4000, 3600, 1500, 240));
        // Both pages carry the same two pictures, which lets the PDF test check that a repeated
        // photograph is stored once.
        for (const auto& [imagen, caja] : {std::pair{foto, QRectF(1440, 4200, 2400, 1200)}, std::pair{codigo, QRectF(4200, 4200, 1200, 1200)}}) {
            Item pic;
            pic.kind = Item::Kind::Picture;
            pic.image = imagen;
            pic.rect = caja;
            pagina.items.push_back(pic);
        }
        d->pages.push_back(pagina);
    }
    return d;
}

// The dialog with a format and a file chosen; `ajusta` sets the options.
QByteArray exporta(int formato, const QString& ruta, const std::function<void(FrmDestinoExportar&)>& ajusta)
{
    // Drives the real window: pages, format, the file box belonging to that format, then the
    // caller's options, and OK last because it exports with whatever is set at that moment.
    FrmDestinoExportar w;
    w.modelo().Reporte = paginasParaExportar();
    w.findChild<QComboBox*>("cboExportFormat")->setCurrentIndex(formato);
    w.findChild<QLineEdit*>(QStringLiteral("txtFilename_%1").arg(formato))->setText(ruta);
    ajusta(w);
    w.btnOK_Click();
    QFile f(ruta);
    // Reads the path exactly as given. If the export changed the extension the result is empty, so
    // the Excel test, which passes a bare name, ignores it and opens the .xlsx itself.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The PDF options reach the file: the version Acrobat reads (PDF 1.1 has
// no deflate), a photograph as JPEG of the chosen quality.
TEST(ExportDialog, PdfTakesTheAcrobatVersionAndJpegQuality)
{
    const QString carpeta = nuv::test::CarpetaTestOutput(QStringLiteral("pdf"));
    // `acrobat` and `calidad` are positions in the combo boxes, not a version or a percentage.
    const struct {
        int acrobat, calidad;
        const char* version;
        bool deflate;
    } casos[] = {{0, 2, "%PDF-1.1", false}, {1, 0, "%PDF-1.2", true}, {2, 3, "%PDF-1.3", true}};
    // JPEG sizes by quality position. The cases run in the order 2, 0, 3, so the sizes can be
    // compared only after the loop.
    std::map<int, qsizetype> tamanos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.version);
        const QString ruta = carpeta + QStringLiteral("/exportar_acrobat%1.pdf").arg(c.acrobat);
        const QByteArray pdf = exporta(FormatoPDF, ruta, [&](FrmDestinoExportar& w) {
            w.findChild<QComboBox*>("cboAcrobatVersion")->setCurrentIndex(c.acrobat);
            w.findChild<QComboBox*>("cboPDFJPGQuality")->setCurrentIndex(c.calidad);
        });
        ASSERT_TRUE(pdf.startsWith(c.version)) << pdf.left(10).toStdString();
        EXPECT_EQ(pdf.contains("/FlateDecode"), c.deflate);
        // One JPEG although there are two pages with two pictures apiece: the repeated photograph
        // is shared, and the black and white code must not be stored as JPEG.
        EXPECT_EQ(pdf.count("/DCTDecode"), 1);
        // The JPEG itself, from its start marker to its end.
        const qsizetype inicio = pdf.indexOf("\xFF\xD8\xFF"), fin = pdf.indexOf("\xFF\xD9", inicio);
        ASSERT_GT(inicio, 0);
        tamanos[c.calidad] = fin - inicio;
        QImage foto;
        // `fin` is where the two-byte end marker begins, so 2 is added to include it. The sizes
        // kept above leave it out for every case, which does not affect their comparison.
        EXPECT_TRUE(foto.loadFromData(pdf.mid(inicio, fin + 2 - inicio), "JPEG"));
        EXPECT_EQ(foto.size(), QSize(160, 80));
    }
    EXPECT_LT(tamanos[0], tamanos[2]);
    EXPECT_LT(tamanos[2], tamanos[3]);
}

// A failed export: the error box with the number and description, an OK
// button and no icon; the window stays open with its entries.
TEST(ExportDialog, FailedExportShowsItsBoxAndKeepsTheWindow)
{
    QTemporaryDir dir;
    FrmDestinoExportar w;
    w.modelo().Reporte = paginasParaExportar();
    // Shown first, since the test ends by checking that the window is still visible after the
    // failure.
    w.show();
    w.findChild<QComboBox*>("cboExportFormat")->setCurrentIndex(FormatoPDF);
    const QString ruta = dir.filePath("no/existe/r");
    w.findChild<QLineEdit*>("txtFilename_1")->setText(ruta);
    w.btnOK_Click();
    // The box is found as a child of the window after btnOK_Click() has returned, so it must be
    // opened without blocking. A box that waited for its answer would hang the test at the click.
    auto* box = w.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Error al Exportar el Documento");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_TRUE(box->text().startsWith(' ') && box->text().contains(" - ")) << box->text().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.findChild<QLineEdit*>("txtFilename_1")->text(), ruta);
    box->close();
}

// The Excel options reach the workbook: the border space joins edges into
// columns, the margin and the empty space between lines become rows,
// double boundaries span a text to its right edge, and on one sheet a page
// break starts each page.
TEST(ExportDialog, ExcelTakesItsOptions)
{
    QTemporaryDir dir;
    const struct {
        const char* nombre;
        const char* bordes;
        bool quitar, margen, hojas, saltos, dobles;
        int filaTitulo, filaImporte, columnaImporte;
        bool combinadas, salto;
    } casos[] = {
        {"todo", "59", true, true, true, true, true, 2, 3, 3, true, false},
        {"sin_margen", "59", true, false, true, false, false, 1, 2, 1, false, false},
        {"huecos", "59", false, false, true, false, false, 1, 3, 1, false, false},
        {"una_hoja", "59", true, false, false, true, false, 1, 2, 1, false, true},
        {"bordes_anchos", "3000", true, false, true, false, false, 1, 2, 0, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = dir.filePath(QString::fromLatin1(c.nombre));
        exporta(FormatoXLS, ruta, [&](FrmDestinoExportar& w) {
            w.findChild<QLineEdit*>("txtXLSBorderSpace")->setText(QString::fromLatin1(c.bordes));
            w.findChild<QCheckBox*>("chkXLSTrimEmptySpace")->setChecked(c.quitar);
            w.findChild<QCheckBox*>("chkXLSShowMarginSpace")->setChecked(c.margen);
            w.findChild<QCheckBox*>("chkXLSMultisheet")->setChecked(c.hojas);
            w.findChild<QCheckBox*>("chkXLSGenPageBreaks")->setChecked(c.saltos);
            w.findChild<QCheckBox*>("chkXLSDoubleBoundaries")->setChecked(c.dobles);
        });
        QString e;
        const auto libro = nuv::excel::Workbook::open(ruta + QStringLiteral(".xlsx"), &e);
        ASSERT_TRUE(libro) << e.toStdString();
        // The document has two pages: one sheet for each, or both on a single sheet.
        EXPECT_EQ(libro->sheetNames().size(), c.hojas ? 2 : 1);
        const auto hoja = libro->readSheet(QStringLiteral("Hoja1"), &e);
        ASSERT_TRUE(hoja) << e.toStdString();
        EXPECT_EQ(hoja->headerRowNumber(), c.filaTitulo);
        // `fila` at 0 means not found yet and ends the search at the first match. That matters on
        // a single sheet, where the amount of the second page appears again further down.
        int fila = 0, columna = -1;
        for (const auto& r : hoja->rows())
            for (std::size_t k = 0; k < r.cells.size() && !fila; ++k)
                if (r.cells[k].toText().contains(QStringLiteral("1,234.50")))
                    fila = r.number, columna = int(k);
        EXPECT_EQ(fila, c.filaImporte);
        EXPECT_EQ(columna, c.columnaImporte);
        QByteArray xml;
        // The sheet's XML is read straight from the archive because merged cells and row breaks
        // are checked by their elements.
        for (const auto& [nombre, datos] : nuv::excel::test::readZip(ruta + QStringLiteral(".xlsx")))
            if (nombre == QLatin1String("xl/worksheets/sheet1.xml"))
                xml = datos;
        EXPECT_EQ(xml.contains("<mergeCell "), c.combinadas);
        EXPECT_EQ(xml.contains("<rowBreaks"), c.salto);
    }
}

TEST(InvoiceDriver, TextPieces)
{
    using namespace impresion;
    // One space separates the series from the folio and a second stands in the place of the sign,
    // so -3 follows a single space.
    EXPECT_EQ(titulo("A", 15), "A  15");
    EXPECT_EQ(titulo("A", -3), "A -3");
    // The part before the first slash is the interest and gets a percent sign. The rest is the
    // term with any further slashes dropped: "1/2/3" gives "23".
    EXPECT_EQ(partirPagare("3/30 DIAS").interes, "3%");
    EXPECT_EQ(partirPagare("3/30 DIAS").plazo, "30 DIAS");
    EXPECT_EQ(partirPagare("2.5/60").interes, "2.5%");
    EXPECT_EQ(partirPagare("2.5/60").plazo, "60");
    EXPECT_EQ(partirPagare("5").interes, "5%");
    EXPECT_EQ(partirPagare("5").plazo, "");
    EXPECT_EQ(partirPagare("1/2/3").plazo, "23");
    EXPECT_EQ(fechaPagare(QDateTime(QDate(2024, 2, 7), QTime())), "07 de feb");
    // Blanks and case do not matter for a currency key, and an unknown one gives an empty text.
    EXPECT_EQ(monedaEnLetra(" usd "), "DOLARES");
    EXPECT_EQ(monedaEnLetra("MXN"), "PESOS");
    EXPECT_EQ(monedaEnLetra("eur"), "EUROS");
    EXPECT_EQ(monedaEnLetra("JPY"), "");
    // The old letter gives the key itself and not a currency name. The transfer driver prints it
    // this way, while the invoice driver gives no amount in words for "U".
    EXPECT_EQ(monedaEnLetra(" u"), "USD");

    EmisorImpresion e;
    e.direccion = "AV. UNO 1";
    e.colonia = "CENTRO";
    e.ciudad = "PUEBLA";
    e.estado = "PUEBLA";
    e.delegacion = "PUEBLA";
    e.rfc = "AAA010101AAA";
    e.cp = "72000";
    e.lada = "222";
    e.telefono = "5550000";
    EXPECT_EQ(lineaDireccion(e), "AV. UNO 1 COL. CENTRO");
    // The delegación is left out when it equals the city. Once it differs, below, it is added
    // after the state.
    EXPECT_EQ(lineaCiudad(e), "PUEBLA,PUEBLA");
    EXPECT_EQ(lineaRfc(e), "RFC: AAA010101AAA C.P. 72000 TEL:(222) 5550000");
    e.colonia = "COL. CENTRO";
    e.delegacion = "CHOLULA";
    e.rfc = "AAAA010101AAA9";
    EXPECT_EQ(lineaDireccion(e), "AV. UNO 1 COL. CENTRO");
    // With the second argument set, the prefix is added even when the colonia already has it; by
    // default it is not doubled.
    EXPECT_EQ(lineaDireccion(e, true), "AV. UNO 1 COL. COL. CENTRO");
    EXPECT_EQ(lineaCiudad(e), "PUEBLA,PUEBLA MPO. / ALCALD. CHOLULA");
    // This RFC has 14 characters and is cut to 13, the longest valid length. section() picks the
    // second word of the line, the RFC itself.
    EXPECT_EQ(lineaRfc(e).section(' ', 1, 1), "AAAA010101AAA");
}

namespace {

// Data complete enough for each driver to succeed. Tests change or reset single pieces of their
// own copy, so a failure comes from the piece they touched.
DatosImpresionFactura datosFactura()
{
    DatosImpresionFactura d;
    d.filas = rows({"L"}, {{"x"}});
    d.numeroPartidas = 1;
    d.rutaSerie = QStringLiteral("/salida/");
    EncabezadoImpresion enc;
    enc.fecha = QDateTime(QDate(2024, 1, 30), QTime(10, 0));
    enc.total = nuv::text::Decimal::fromString("1160.5");
    // Blanks and lower case are deliberate: the driver has to normalise the key before choosing
    // the word.
    enc.moneda = " usd ";
    enc.complemento = "CPorte3.1";
    enc.compRelacionados = 1;
    enc.nombre = "CLIENTE SA";
    d.encabezado = enc;
    EmisorImpresion em;
    // Denomination and company are equal so that the driver has to leave Label39 empty.
    em.empresa = em.denominacion = "EMPRESA SA";
    em.rfc = "AAA010101AAA";
    d.emisor = em;
    d.sucursal = SucursalImpresion{"PUEBLA", "PUE"};
    return d;
}

ServiciosImpresion serviciosPrueba(QStringList* creados)
{
    ServiciosImpresion s;
    // The same test layout is returned for every name, so the driver's choice can be seen only in
    // `creados`. The pointer is kept in the lambda, and the list must outlive the services.
    s.crearDiseno = [creados](const QString& name) {
        if (creados)
            *creados << name;
        return std::make_shared<DisenoPrueba>();
    };
    // Joins the amount and the currency word without spelling out the number, so the text in
    // lblLetra shows exactly which word the driver passed.
    s.importeConLetra = [](const nuv::text::Decimal& total, const QString& palabra) { return total.toString() + " " + palabra; };
    // Shows nothing, so no report is run or exported and the layout stays as the driver left it.
    s.mostrar = [](const std::shared_ptr<ReporteDocumento>&) {};
    return s;
}

ResultadoImpresion imprimir(const ArgumentosImpresion& a, const DatosImpresionFactura& d, QStringList* creados = nullptr)
{
    return ImprimirFactura(a, d, serviciosPrueba(creados));
}

} // namespace

TEST(InvoiceDriver, AmountInWordsFromTheCurrencyKeyOnly)
{
    // A stored description or an old letter is no key: no amount in words.
    const std::pair<const char*, const char*> casos[] = {{" usd ", "1160.5 DOLARES"}, {"mxn", "1160.5 PESOS"},
                                                         {"EUR", "1160.5 EUROS"},     {"Peso Mexicano", ""},
                                                         {"P", ""},                   {"U", ""},
                                                         {"JPY", ""}};
    // The empty version selects another layout name, so the rule is checked on both paths.
    for (const char* version : {"4.0", ""})
        for (const auto& [moneda, letra] : casos) {
            ArgumentosImpresion a;
            a.version = QLatin1String(version);
            a.serie = "A";
            a.folio = 15;
            DatosImpresionFactura datos = datosFactura();
            datos.encabezado->moneda = QLatin1String(moneda);
            const ResultadoImpresion r = imprimir(a, datos);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.diseno->at("lblLetra").text, QLatin1String(letra)) << moneda << " version " << version;
        }
}

TEST(InvoiceDriver, SetsTheReportInterface)
{
    ArgumentosImpresion a;
    a.version = "4.0";
    a.serie = "A";
    a.folio = 15;
    a.opcion = 1;
    a.desglose = 1;
    a.vistaPrevia = true;
    QStringList creados;
    ResultadoImpresion r = imprimir(a, datosFactura(), &creados);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(creados, QStringList{"ArFactura40"});
    // `d` refers to the layout owned by `r`. The second run below replaces `r`, so that part takes
    // a new reference and must not use this one.
    ReporteDocumento& d = *r.diseno;
    EXPECT_EQ(d.caption, "A  15");
    EXPECT_EQ(d.Ruta, "/salida/");
    EXPECT_EQ(d.rutaPdf(), "/salida/A15.PDF");
    EXPECT_EQ(d.at("lblLetra").text, "1160.5 DOLARES");
    EXPECT_EQ(d.Complemento, "CPorte3.1");
    EXPECT_EQ(d.DRelacionados, 1);
    EXPECT_TRUE(d.IsPreview);
    EXPECT_TRUE(d.watermark.isEmpty()) << "not cancelled";
    EXPECT_FALSE(d.at("Image2").visible) << "no logo file";
    EXPECT_EQ(d.at("Label39").text, "") << "denomination equal to the company";
    EXPECT_EQ(d.at("txtExpedidoEn").text, "PUEBLA, PUE");
    EXPECT_FALSE(d.at("Label63").visible) << "no pagaré";
    EXPECT_FALSE(d.sectionAt("GroupFooter5").visible);
    EXPECT_EQ(d.mostrarimg, 0);
    EXPECT_EQ(d.opcion, 1);
    EXPECT_TRUE(d.TipoDeComprobante.isEmpty());

    DatosImpresionFactura datos = datosFactura();
    datos.encabezado->cancelada = true;
    datos.encabezado->pagare = "3/30 DIAS";
    datos.encabezado->plazo = QStringLiteral("10");
    datos.encabezado->garantia = "Un año";
    datos.encabezado->moneda = "JPY";
    // The regeneration folder, when given, takes precedence over the folder of the series.
    datos.rutaRegeneracion = "/regenera/";
    a.version.clear();
    r = imprimir(a, datos, &creados);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(creados.last(), "ArFactura33");
    ReporteDocumento& p = *r.diseno;
    EXPECT_FALSE(p.watermark.isEmpty()) << "cancelled keeps the watermark";
    EXPECT_EQ(p.Ruta, "/regenera/");
    EXPECT_EQ(p.at("lblLetra").text, "");
    EXPECT_EQ(p.at("LBLPORINT").text, "3%");
    // The printed term comes from the pagaré text "3/30 DIAS", while the due date uses `plazo`: 30
    // January plus 10 days is 09/02/2024.
    EXPECT_EQ(p.at("LBLPPLAZO").text, "30 DIAS");
    EXPECT_EQ(p.at("FECHAPAGA").text, "30 de ene");
    EXPECT_EQ(p.at("DIAPAGARE").text, "09/02/2024");
    EXPECT_EQ(p.at("IMPAGARE").text, "$ 1,160.50");
    // The note's heading has one space more than the caption, which reads "A  15".
    EXPECT_EQ(p.at("Label55").text, "A   15");
    EXPECT_TRUE(p.sectionAt("GroupFooter4").visible);
    EXPECT_TRUE(p.sectionAt("GroupFooter5").visible);
    EXPECT_EQ(p.at("lblgarantia").text, "Un año");
    EXPECT_EQ(p.mostrarimg, 1);
}

TEST(TransferDriver, HeadsWithoutTheSignBlankAndAlwaysPrefixesTheColonia)
{
    QStringList creados;
    const ServiciosImpresion s = serviciosPrueba(&creados);
    DatosImpresionFactura datos = datosFactura();
    datos.encabezado->pagare = "5/30";
    datos.encabezado->plazo = QStringLiteral("30");
    datos.encabezado->fecha = QDateTime(QDate(2024, 3, 7), QTime(9, 0));
    datos.encabezado->moneda = " u";
    datos.emisor->direccion = "AV. UNO 1";
    datos.emisor->colonia = "COL. CENTRO";
    ArgumentosImpresion a;
    // The blanks around the series must survive in sSerie and in both headings.
    a.serie = " T ";
    a.folio = 15;
    for (const char* version : {"", "4.0"}) {
        a.version = QLatin1String(version);
        const ResultadoImpresion r = ImprimirTraslado(a, datos, s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ReporteDocumento& d = *r.diseno;
        EXPECT_EQ(creados.last(), a.version.isEmpty() ? "ArTraslado33" : "ArTraslado40");
        // One space is added between series and folio, where the invoice adds two. Label55 has one
        // more here as well.
        EXPECT_EQ(d.caption, " T  15");
        EXPECT_EQ(d.sSerie, " T ");
        const std::pair<const char*, const char*> textos[] = {
            {"Label55", " T   15"},  {"Label16", "AV. UNO 1 COL. COL. CENTRO"}, {"lblLetra", "1160.5 USD"},
            {"LBLPORINT", "5%"},     {"LBLPPLAZO", "30"},  {"FECHAPAGA", "07 de mar"}, {"DIAPAGARE", "06/04/2024"},
            {"ANIPAGA", "2024"}};
        // The due date follows `plazo`: 7 March plus 30 days is 06/04/2024. A control missing from
        // the layout would show up here by name.
        for (const auto& [control, texto] : textos)
            EXPECT_EQ(d.at(QLatin1String(control)).text, QString::fromUtf8(texto)) << control;
        EXPECT_EQ(d.mostrarimg, 1);
    }
}

TEST(InvoiceDriver, MissingDataEndsTheDriverBeforeShowing)
{
    ArgumentosImpresion a;
    a.version = "4.0";
    a.serie = "A";
    auto sinRuta = datosFactura();
    sinRuta.rutaSerie.reset();
    // The regeneration folder does not make up for a missing series folder.
    sinRuta.rutaRegeneracion = "/regenera/";
    auto sinEmisor = datosFactura();
    sinEmisor.emisor.reset();
    auto sinRfc = datosFactura();
    sinRfc.emisor->rfc.reset();
    auto sinSucursal = datosFactura();
    sinSucursal.sucursal.reset();
    auto sinCupon = datosFactura();
    // The image is only a bare name and none is set up here. An extra that was asked for but
    // cannot be loaded ends the run instead of being dropped.
    sinCupon.encabezado->cupon = "cupon.png";
    auto plazoMalo = datosFactura();
    // The pagaré is set too, because the term is needed for the note's due date. A term in words
    // cannot be counted in days.
    plazoMalo.encabezado->pagare = "1/2";
    plazoMalo.encabezado->plazo = QStringLiteral("treinta");
    auto sinPromocion = datosFactura();
    sinPromocion.encabezado->promocion = "promo.png";
    for (const auto& d : {sinRuta, sinEmisor, sinRfc, sinSucursal, plazoMalo, sinCupon, sinPromocion}) {
        const ResultadoImpresion r = imprimir(a, d);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        // No half-filled layout may leave the driver, even where the fault comes up after it was
        // created.
        EXPECT_FALSE(r.diseno);
    }
    // A receipt's promissory note without a term or a date is not shown either.
    auto sinPlazo = datosFactura();
    sinPlazo.encabezado->pagare = "3/30";
    // Copied from the case without a term, so it keeps the pagaré. Adding the term leaves the
    // invalid date as the only thing missing.
    auto sinFecha = sinPlazo;
    sinFecha.encabezado->plazo = QStringLiteral("30");
    sinFecha.encabezado->fecha = QDateTime();
    for (const auto& d : {sinPlazo, sinFecha, sinCupon}) {
        const ResultadoImpresion r = ImprimirPago(a, d, serviciosPrueba(nullptr));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.diseno);
    }
    // An invoice's null term counts no days.
    const ResultadoImpresion r = imprimir(a, sinPlazo);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Zero days after 30 January is the invoice date itself.
    EXPECT_EQ(r.diseno->at("DIAPAGARE").text, "30/01/2024");
}

// A receipt's report footer is as high as the extras it shows need; an
// invoice's keeps its design.
TEST(PaymentDriver, ReportFooterHeightFollowsTheExtras)
{
    ArgumentosImpresion a;
    a.version = "4.0";
    a.serie = "P";
    a.folio = 7;
    // The tallest extra sets the height and heights are not added up: note and guarantee together
    // need 7500, the same as the guarantee alone, and the service brings it to 9450.
    const struct {
        const char *pagare, *garantia, *servicio;
        double alto;
    } casos[] = {{"", "", "", 3570},          {"3/30", "", "", 6855},     {"", "Un año", "", 7500},
                 {"", "", "Instalación", 9450}, {"3/30", "Un año", "", 7500}, {"3/30", "Un año", "Instalación", 9450},
                 // Not in the table: the footer keeps what it had.
                 {"", "Un año", "Instalación", 1000}};
    for (const auto& c : casos) {
        DatosImpresionFactura datos = datosFactura();
        datos.encabezado->pagare = QString::fromUtf8(c.pagare);
        // Set in every case because a receipt with a pagaré fails without a term.
        datos.encabezado->plazo = QStringLiteral("30");
        datos.encabezado->garantia = QString::fromUtf8(c.garantia);
        datos.encabezado->servicio = QString::fromUtf8(c.servicio);
        const ResultadoImpresion r = ImprimirPago(a, datos, serviciosPrueba(nullptr));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.diseno->sectionAt("ReportFooter").height, c.alto) << c.pagare << "|" << c.garantia << "|" << c.servicio;
        // A guarantee without a promissory note takes the note's place; with
        // one it keeps its design place.
        const bool enLugarDelPagare = *c.garantia && !*c.pagare;
        // 5670 is the note's place; 0 is where DisenoPrueba puts the label. The move does not
        // depend on the height table: it also applies to the last case, whose footer stays at
        // 1000.
        EXPECT_EQ(r.diseno->at("lblgarantia").top(), enLugarDelPagare ? 5670 : 0) << c.pagare << "|" << c.garantia;
    }
    const ResultadoImpresion f = imprimir(a, datosFactura());
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(f.diseno->sectionAt("ReportFooter").height, 1000);
}

TEST(ViewerToolbar, AbrirArchivoShellOnAMissingFileReturnsTwo)
{
    QTemporaryDir dir;
    EXPECT_EQ(AbrirArchivoShell(dir.filePath("no-existe.pdf"), 1), 2);
    // The same file name given as a file URL must be turned into a local path before the existence
    // check, or the result would differ from that of the plain path.
    EXPECT_EQ(AbrirArchivoShell(QUrl::fromLocalFile(dir.filePath("tampoco.pdf")).toString(), 1), 2);
}
