/*
 * Lays out one generated list report under different limits on pages kept in memory, and checks
 * that pages read back from a file match those held in memory. The usual path is to set the limit
 * with PaginasEnMemoria, build the report with lista, call layout and read the resulting document.
 * The limit is global state, so it has to be set before layout runs and is put back when the guard
 * leaves its scope. The last test does the same for data rows, whose limit belongs to each row
 * source.
 */
#include "Fixture.h"
#include "support/TestPaths.h"
#include "platform/report/Export.h"
#include "platform/report/Render.h"
#include "platform/report/Viewer.h"
#include "platform/text/Decimal.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::report;
using nuv::test::field;
using nuv::test::label;
using nuv::test::rows;
using nuv::test::section;

namespace {

// Pages kept in memory up to `pages` for the life of one test.
struct PaginasEnMemoria {
    // The old limit is read in the initializer list, before the body overwrites it. Guards must
    // therefore end in reverse order of creation, as block scopes ensure.
    explicit PaginasEnMemoria(int pages) : antes(pagesHeldInMemory()) { setPagesHeldInMemory(pages); }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early
    // and would otherwise leave the small limit to later tests.
    ~PaginasEnMemoria() { setPagesHeldInMemory(antes); }
    int antes;
};

// A single flat colour stored as PNG, which is lossless, so the viewer test can look for exactly
// (200, 30, 30) in the grabbed window.
QByteArray logo()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// A list of `rowCount` rows: a logo and a heading on every page, a group
// per ten rows with its total, masks, colours and "page N of M" texts.
std::shared_ptr<Report> lista(int rowCount, int rowsInMemory = -1)
{
    auto r = std::make_shared<Report>();
    r->caption = QStringLiteral("Lista");
    Control imagen;
    imagen.name = "logo";
    imagen.kind = ControlKind::Picture;
    imagen.picture = logo();
    imagen.rect = QRectF(0, 0, 600, 300);
    Control linea;
    linea.name = "raya";
    linea.kind = ControlKind::Line;
    linea.rect = QRectF(0, 330, 10000, 0);
    r->sections.push_back(section("PageHeader", SectionKind::PageHeader, 360,
                                  {imagen, label("titulo", "Documentos Emitidos", QRectF(1000, 0, 4000, 240)), linea}));
    auto grupo = section("GroupHeader1", SectionKind::GroupHeader, 300, {field("g", "G", QRectF(0, 0, 2000, 240))});
    grupo.groupKey = "G";
    r->sections.push_back(grupo);
    Control importe = field("importe", "IMPORTE", QRectF(6000, 0, 2000, 240), "#,##0.00");
    importe.alignment = Qt::AlignRight | Qt::AlignTop;
    Control nombre = field("nombre", "NOMBRE", QRectF(1500, 0, 4000, 240));
    nombre.font.bold = true;
    nombre.foreColor = QColor(0, 0, 128);
    r->sections.push_back(section("Detail", SectionKind::Detail, 260, {field("n", "N", QRectF(0, 0, 1200, 240)), nombre, importe}));
    Control caja;
    caja.name = "caja";
    caja.kind = ControlKind::Box;
    caja.backColor = QColor(230, 230, 230);
    caja.rect = QRectF(0, 0, 10000, 280);
    r->sections.push_back(section("GroupFooter1", SectionKind::GroupFooter, 300, {caja, label("suma", "Suma del grupo", QRectF(100, 20, 3000, 240))}));
    Control pagina;
    pagina.name = "pagina";
    pagina.kind = ControlKind::PageNumber;
    pagina.text = "Página {page} de {pages}";
    pagina.rect = QRectF(5000, 0, 3000, 240);
    Control cuenta;
    cuenta.name = "cuenta";
    cuenta.kind = ControlKind::PageCount;
    // Pads the page count to three digits: 47 pages print as 047.
    cuenta.format = "000";
    cuenta.rect = QRectF(9000, 0, 1000, 240);
    r->sections.push_back(section("PageFooter", SectionKind::PageFooter, 300, {pagina, cuenta}));
    r->sections.push_back(section("ReportFooter", SectionKind::ReportFooter, 300, {label("fin", "FIN", QRectF(0, 0, 1000, 240))}));
    auto data = rows({"N", "G", "NOMBRE", "IMPORTE"}, {});
    // Set while the source is still empty, so the limit is in force as the rows are added.
    data->setRowsHeldInMemory(rowsInMemory);
    // Integer division makes the group key: rows 1 to 10 give 0, rows 11 to 20 give 1, and 1500
    // rows end in group 149.
    for (int i = 1; i <= rowCount; ++i)
        data->addRow(QVariantList{i, (i - 1) / 10, QStringLiteral("Cliente número %1 — ñandú").arg(i), i * 12.5});
    r->data = data;
    return r;
}

// An ASSERT here leaves only this helper, not the test that called it. Comparison is exact,
// rectangles included, so page storage must not round coordinates.
void mismasPaginas(const Document& a, const Document& b)
{
    ASSERT_EQ(a.pageCount(), b.pageCount());
    for (int p = 0; p < a.pageCount(); ++p) {
        // x and y below refer into these two pages, so both are held in locals while their items
        // are compared.
        const PageRef pa = a.page(p), pb = b.page(p);
        ASSERT_EQ(pa->items.size(), pb->items.size()) << "page " << p;
        for (std::size_t i = 0; i < pa->items.size(); ++i) {
            const Item& x = pa->items[i];
            const Item& y = pb->items[i];
            SCOPED_TRACE(QStringLiteral("page %1 item %2 %3").arg(p).arg(i).arg(x.name).toStdString());
            EXPECT_EQ(x.kind, y.kind);
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.section, y.section);
            EXPECT_EQ(x.rect, y.rect);
            EXPECT_EQ(x.text, y.text);
            EXPECT_EQ(x.font, y.font);
            EXPECT_EQ(x.alignment, y.alignment);
            EXPECT_EQ(x.wordWrap, y.wordWrap);
            EXPECT_EQ(x.foreColor, y.foreColor);
            EXPECT_EQ(x.backColor, y.backColor);
            EXPECT_EQ(x.lineWidth, y.lineWidth);
            EXPECT_EQ(x.image, y.image);
            EXPECT_EQ(x.sizeMode, y.sizeMode);
            EXPECT_EQ(x.caption, y.caption);
            EXPECT_EQ(x.pageText, y.pageText);
        }
    }
}

} // namespace

TEST(PaginasEnArchivo, LongReportReadsBackTheSamePagesAsInMemory)
{
    std::shared_ptr<Report> enMemoria;
    {
        // The high limit covers only this layout. It is restored at the closing brace, before the
        // next guard records the value it will put back; the report itself outlives the block.
        PaginasEnMemoria todas(100000);
        enMemoria = lista(1500);
        ASSERT_TRUE(layout(*enMemoria).ok);
    }
    const Document& a = *enMemoria->pages;
    ASSERT_FALSE(a.stored());
    ASSERT_GT(a.pageCount(), 30);

    // Pages and rows both in files.
    PaginasEnMemoria pocas(5);
    auto guardado = lista(1500, 100);
    ASSERT_TRUE(static_cast<const MemoryRowSource&>(*guardado->data).rowsInFile());
    ASSERT_TRUE(layout(*guardado).ok);
    const Document& b = *guardado->pages;
    ASSERT_TRUE(b.stored());
    // A stored document leaves its pages list empty, so code that reads pages has to go through
    // pageCount() and page().
    EXPECT_TRUE(b.pages.empty());
    mismasPaginas(a, b);

    // Page texts are those of the whole count, and the logo is one picture.
    const int n = b.pageCount();
    EXPECT_EQ(b.find("pagina", n - 1)->text, QStringLiteral("Página %1 de %1").arg(n));
    EXPECT_EQ(b.find("cuenta", 7)->text, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
    // Equal cache keys mean both pages share one image rather than each holding its own decoded
    // copy. The logo is the first control of the page header, hence front().
    EXPECT_EQ(b.page(3)->items.front().image.cacheKey(), b.page(n - 2)->items.front().image.cacheKey());
    EXPECT_EQ(b.pageText(12), a.pageText(12));
    EXPECT_EQ(b.findAll("fin").size(), 1u);

    // Every export writes the same bytes from either.
    QTemporaryDir dir;
    const QString html1 = dir.filePath("a.html"), html2 = dir.filePath("b.html");
    ASSERT_TRUE(exportHtml(a, html1).ok);
    ASSERT_TRUE(exportHtml(b, html2).ok);
    EXPECT_EQ(nuv::test::lee(html1), nuv::test::lee(html2));
    const QString txt1 = dir.filePath("a.txt"), txt2 = dir.filePath("b.txt");
    ASSERT_TRUE(exportText(a, txt1).ok);
    ASSERT_TRUE(exportText(b, txt2).ok);
    EXPECT_EQ(nuv::test::lee(txt1), nuv::test::lee(txt2));
    // The two PDFs may be written in different seconds, so their creation dates are cut out before
    // comparing.
    const QRegularExpression fecha(QStringLiteral("/CreationDate \\(D:[0-9]+Z\\)"));
    QByteArray pa, pb;
    {
        QBuffer buf(&pa);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writePdf(a, buf, QStringLiteral("Lista")));
    }
    {
        QBuffer buf(&pb);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writePdf(b, buf, QStringLiteral("Lista")));
    }
    // Latin-1 maps each byte to one character, so the binary parts of the PDF are compared without
    // loss.
    EXPECT_EQ(QString::fromLatin1(pa).remove(fecha), QString::fromLatin1(pb).remove(fecha));
    // Written outside the temporary folder, which is deleted when the test ends, so this PDF
    // remains afterwards.
    const QString salida = nuv::test::CarpetaTestOutput(QStringLiteral("pdf")) + QStringLiteral("/lista_larga.pdf");
    ASSERT_TRUE(exportPdf(b, salida).ok);

    // The page file goes with the last document that holds it.
    const QString archivo = b.pageFile();
    ASSERT_FALSE(archivo.isEmpty());
    EXPECT_TRUE(QFile::exists(archivo));
    auto copia = std::make_shared<Document>(b);
    // b refers to the document released here; from now on only copia, archivo and n may be used.
    guardado->pages.reset();
    EXPECT_TRUE(QFile::exists(archivo));
    EXPECT_EQ(copia->pageText(n - 1), a.pageText(n - 1));
    copia.reset();
    EXPECT_FALSE(QFile::exists(archivo));
}

TEST(PaginasEnArchivo, TwoPassesAndPageHooks)
{
    PaginasEnMemoria pocas(2);
    // The second pass sees the count the first laid out through the file.
    auto r = lista(400);
    r->twoPassPageCount = true;
    // Shared because the hook is stored in the report and fills the list later, during layout.
    auto vistas = std::make_shared<QList<int>>();
    r->onFormat("PageFooter", [vistas](FormatContext& ctx) { *vistas << ctx.pageCount(); });
    ASSERT_TRUE(layout(*r).ok);
    ASSERT_TRUE(r->pages->stored());
    // The hook runs in both passes, so only the last entry is sure to come from the second, when
    // the total is known.
    EXPECT_EQ(vistas->last(), r->pages->pageCount());
    // A report that changes its laid-out pages gets them in memory.
    auto h = lista(400);
    // The hook edits d.pages directly, which would be empty in a stored document; that is why
    // setting it overrides the limit of 2.
    h->onPagesLaidOut = [](Report&, Document& d) {
        for (Page& p : d.pages)
            p.items.front().text = QStringLiteral("cambiado");
    };
    ASSERT_TRUE(layout(*h).ok);
    EXPECT_FALSE(h->pages->stored());
    EXPECT_EQ(h->pages->pageCount(), r->pages->pageCount());
}

TEST(PaginasEnArchivo, ViewerShowsAndSearchesALongReport)
{
    PaginasEnMemoria pocas(3);
    auto r = lista(2000);
    ASSERT_TRUE(layout(*r).ok);
    ASSERT_TRUE(r->pages->stored());
    const int n = r->pages->pageCount();
    auto* v = new ReportViewer(r);
    v->show();
    EXPECT_EQ(v->pageCount(), n);
    v->showPage(n - 5);
    EXPECT_EQ(v->currentPage(), n - 5);
    const QImage visto = v->grab().toImage();
    // The logo's red shows on the page on screen.
    bool rojo = false;
    for (int y = 0; y < visto.height() && !rojo; ++y)
        for (int x = 0; x < visto.width() && !rojo; ++x)
            rojo = visto.pixelColor(x, y) == QColor(200, 30, 30);
    EXPECT_TRUE(rojo);
    // A text far on is found on its page.
    v->showPage(0);
    // Only the start of the name is given, so the search has to match part of a text and then move
    // the viewer to that page.
    ASSERT_TRUE(v->find(QStringLiteral("Cliente número 1900 ")));
    const Item* hallado = nullptr;
    for (const Item& it : r->pages->page(v->currentPage())->items)
        if (it.text == QStringLiteral("Cliente número 1900 — ñandú"))
            hallado = &it;
    EXPECT_NE(hallado, nullptr);
    v->close();
    delete v;
}

TEST(PaginasEnArchivo, RowsInAFileReadBackAsTheyWere)
{
    // One value per storage case: a null, non-ASCII text, an integer beyond 32 bits, and 0.1 +
    // 0.2, which differs from 0.3 in its last digits and would expose rounding. The byte array
    // starts with a zero, so its length is passed explicitly.
    const QVariantList fila{QVariant(),
                            QStringLiteral("Razón social ñ €"),
                            42,
                            qlonglong(9000000000LL),
                            0.1 + 0.2,
                            nuv::text::Decimal::fromString(QStringLiteral("1234.567891")).toVariant(),
                            QDateTime(QDate(2025, 3, 10), QTime(12, 0, 5)),
                            QDate(2025, 3, 31),
                            true,
                            QByteArray("\x00\x01bytes", 7)};
    QStringList columnas;
    for (int c = 0; c < fila.size(); ++c)
        columnas << QStringLiteral("C%1").arg(c);
    MemoryRowSource filas(columnas, {});
    // With ten rows against a limit of three, the source has to move to a file.
    filas.setRowsHeldInMemory(3);
    for (int r = 0; r < 10; ++r)
        filas.addRow(fila);
    ASSERT_TRUE(filas.rowsInFile());
    ASSERT_EQ(filas.rowCount(), 10);
    // The copy is read in turn with the original below, so neither may disturb the other's
    // reading.
    const MemoryRowSource copia = filas;
    // Jumps backwards and repeats a row, so reading cannot depend on going forward through the
    // file.
    for (int r : {0, 9, 2, 5, 5, 0}) {
        for (int c = 0; c < fila.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            // Checked apart from the value because QVariant can treat numbers of different types
            // as equal, such as an int 42 and a 64-bit 42.
            EXPECT_EQ(filas.value(r, c).typeId(), fila[c].typeId());
            EXPECT_EQ(filas.value(r, c), fila[c]);
            // Looks the column up by name in lower case, c3 for C3, so names must match regardless
            // of case.
            EXPECT_EQ(copia.value(r, columnas[c].toLower()), fila[c]);
        }
    }
    // Row 10 is one past the end of ten rows and gives an invalid value.
    EXPECT_FALSE(filas.value(10, 0).isValid());
}
