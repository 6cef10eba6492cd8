// The demonstration layout: every feature of the engine in one report, laid
// out, checked by geometry, then written to PDF (read back with pdftotext),
// shown in the preview and exported to every format.

#include "Fixture.h"
#include "platform/qr/Qr.h"
#include "platform/report/Export.h"
#include "platform/report/LayoutLoader.h"
#include "platform/report/Render.h"
#include "platform/report/Viewer.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::report;

namespace {

QString layoutDir()
{
    return nuv::test::sourceDir() + QStringLiteral("/resources/layouts");
}

QByteArray png(const QImage& img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

constexpr double Left = 360; // left margin of the layout

// Two groups of lines; every third line is expensive and gets a mark moved
// next to its amount by the detail's hook; each line has 1 or 2 taxes.
std::shared_ptr<Report> demo(int linesPerGroup)
{
    auto r = std::make_shared<Report>();
    QString error;
    EXPECT_TRUE(LayoutLoader(layoutDir()).load(QStringLiteral("demostracion"), *r, &error)) << error.toStdString();
    if (!error.isEmpty())
        return r;

    const QByteArray qr = png(nuv::qr::render(nuv::qr::encode("https://verificacfdi.facturaelectronica.sat.gob.mx/?id=1")));
    QList<QVariantList> data;
    int id = 0;
    for (const char* g : {"Grupo A", "Grupo B"}) {
        for (int i = 0; i < linesPerGroup; ++i, ++id) {
            const QString desc = id == 0 ? QStringLiteral("Servicio de mantenimiento preventivo y correctivo de equipo de "
                                                          "cómputo con reemplazo de piezas y limpieza general")
                                         : QStringLiteral("Artículo %1").arg(id + 1);
            data.append({QString::fromLatin1(g), id, desc, id % 3 == 0 ? 1500.5 : 99.0, QStringLiteral("Cliente Demo SA de CV"),
                         qr, 12345.67});
        }
    }
    r->data = nuv::test::rows({"GRUPO", "ID", "DESCRIPCION", "IMPORTE", "CLIENTE", "QR", "TOTAL"}, data);

    r->at("subImpuestos").bind = [](Control& self, FormatContext& parent) {
        const int id = parent.value("ID").toInt();
        QList<QVariantList> taxes{{QStringLiteral("IVA 16%"), parent.value("IMPORTE").toDouble() * 0.16}};
        if (id % 2)
            taxes.append({QStringLiteral("IEPS 8%"), parent.value("IMPORTE").toDouble() * 0.08});
        self.subreport->data = nuv::test::rows({"IMPUESTO", "IMPORTE"}, taxes);
    };
    r->onFormat("Detail", [](FormatContext& ctx) {
        Control& mark = ctx.control("lblMarca");
        mark.visible = ctx.value("IMPORTE").toDouble() > 1000;
        mark.setLeft(9300);
    });
    QImage wm(400, 100, QImage::Format_ARGB32);
    wm.fill(Qt::transparent);
    QPainter p(&wm);
    p.setPen(QColor(255, 0, 0, 80));
    p.drawText(wm.rect(), Qt::AlignCenter, QStringLiteral("CANCELADA"));
    p.end();
    r->watermark = png(wm);
    return r;
}

// Output of pdftotext with the given options; empty (and a test failure) when
// poppler-utils are missing.
QString pdfText(const QString& pdf, QStringList options)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext (poppler-utils) not found";
        return {};
    }
    QProcess p;
    p.start(tool, options << pdf << "-");
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportDemo, LaysOutEveryFeature)
{
    auto r = demo(12);
    ASSERT_TRUE(run(*r).ok);
    const Document& doc = *r->pages;
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_FALSE(doc.watermark.isNull());

    // Keyed inner group: a header per value, a footer after each group's lines.
    const auto groups = doc.findAll("txtGrupo");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->text, "Grupo A");
    EXPECT_EQ(groups[1]->text, "Grupo B");
    EXPECT_EQ(doc.findAll("lblFinGrupo").size(), 2u);

    // The BLOB picture (QR) at its place in the report header.
    const Item* qr = doc.find("imgQr", 0);
    ASSERT_NE(qr, nullptr);
    EXPECT_FALSE(qr->image.isNull());
    EXPECT_EQ(qr->rect, QRectF(Left + 10000, 720, 1440, 1440));

    // Can-grow: the long first description grows; the next control moves
    // down and the detail band is taller than its design.
    const auto descs = doc.findAll("txtDescripcion");
    ASSERT_EQ(descs.size(), 24u);
    EXPECT_GT(descs[0]->rect.height(), 240);
    EXPECT_GT(descs[1]->rect.top() - descs[0]->rect.top(), 300);

    // Sub-reports: bound per line, placed in their frame, sized by their lines.
    const auto taxes = doc.findAll("txtImpuesto");
    ASSERT_EQ(taxes.size(), 24u + 12u);
    EXPECT_EQ(taxes[1]->text, "IVA 16%");
    EXPECT_EQ(taxes[2]->text, "IEPS 8%");
    EXPECT_DOUBLE_EQ(taxes[1]->rect.left(), Left + 4200);
    EXPECT_DOUBLE_EQ(taxes[1]->rect.top(), descs[1]->rect.top());
    EXPECT_DOUBLE_EQ(taxes[2]->rect.top(), descs[1]->rect.top() + 200);
    // Two tax lines grow the empty frame by 400: the line's band is 300 + 400.
    EXPECT_DOUBLE_EQ(descs[2]->rect.top() - descs[1]->rect.top(), 700);
    EXPECT_EQ(doc.find("txtImporteImpuesto")->text, "240.08");

    // The hook shows the mark only on expensive lines and moves it.
    const auto marks = doc.findAll("lblMarca");
    ASSERT_EQ(marks.size(), 8u);
    for (const Item* m : marks)
        EXPECT_DOUBLE_EQ(m->rect.left(), Left + 9300);
    // Controls beside the sub-report's empty frame stay on the line's top.
    EXPECT_DOUBLE_EQ(marks[1]->rect.top(), descs[3]->rect.top());
    EXPECT_DOUBLE_EQ(doc.findAll("txtImporte")[3]->rect.top(), descs[3]->rect.top());

    // The totals component, placed twice with different parameters.
    const Item* total = doc.find("lblTotal");
    const Item* grand = doc.find("RF_lblTotal");
    ASSERT_TRUE(total && grand);
    EXPECT_EQ(total->text, "TOTAL");
    EXPECT_TRUE(total->font.bold);
    EXPECT_EQ(grand->text, "GRAN TOTAL");
    EXPECT_FALSE(grand->font.bold);
    EXPECT_DOUBLE_EQ(total->rect.left(), Left + 7320);
    EXPECT_DOUBLE_EQ(grand->rect.left(), Left);
    EXPECT_DOUBLE_EQ(doc.find("RF_txtTotal")->rect.left(), Left + 2200);
    EXPECT_DOUBLE_EQ(doc.find("RF_txtTotal")->rect.top(), grand->rect.top());
    EXPECT_EQ(doc.find("RF_txtTotal")->text, "12,345.67");
    // The document-wide group's footer comes after the last keyed footer.
    EXPECT_GT(total->rect.top(), doc.findAll("lblFinGrupo")[1]->rect.top());

    // Page x of y on both pages, at the bottom margin.
    EXPECT_EQ(nuv::test::texts(doc, 0).filter("Página").value(0), "Página 1 de 2");
    EXPECT_EQ(nuv::test::texts(doc, 1).filter("Página").value(0), "Página 2 de 2");
    for (const Item* p : doc.findAll("txtPagina"))
        EXPECT_DOUBLE_EQ(p->rect.top(), 15840 - 720 - 300);
}

TEST(ReportDemo, LoaderRejectsBadComponentsAndNames)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("components");
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("components/c.json", R"({"width": 100, "height": 100, "controls": [
        {"name": "x", "type": "label", "caption": "${falta}", "width": 10, "height": 10}]})");
    write("components/rec.json", R"({"controls": [{"name": "r", "type": "component", "use": "rec"}]})");
    const QByteArray head = R"({"name": "t", "sections": [{"name": "D", "kind": "detail", "controls": [)";
    write("sinparam.json", head + R"({"name": "P", "type": "component", "use": "c"}]}]})");
    write("ciclo.json", head + R"({"name": "P", "type": "component", "use": "rec"}]}]})");
    write("ruta.json", head + R"({"name": "P", "type": "component", "use": "../c"}]}]})");
    write("base.json", R"({"name": "b", "base": "/etc/passwd"})");
    write("sub.json", head + R"({"name": "S", "type": "subreport", "layout": "sub"}]}]})");
    const LayoutLoader loader(dir.path());
    const std::pair<const char*, const char*> cases[] = {
        {"sinparam", "parámetro sin valor: falta"}, {"ciclo", "demasiado hondo"}, {"ruta", "nombre no válido"},
        {"base", "nombre no válido"},               {"sub", "demasiado hondo"},  {"../sinparam", "nombre no válido"}};
    for (const auto& [name, message] : cases) {
        Report r;
        QString error;
        EXPECT_FALSE(loader.load(name, r, &error)) << name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(message))) << name << ": " << error.toStdString();
    }
}

TEST(ReportDemo, RendersToPdfPreviewAndEveryExport)
{
    auto r = demo(12);
    ASSERT_TRUE(run(*r).ok);
    const Document& doc = *r->pages;
    QTemporaryDir dir;

    // PDF: one device unit is a twip, so pdftotext's points are twips / 20.
    const QString pdf = dir.filePath("demo.pdf");
    ASSERT_TRUE(exportPdf(doc, pdf).ok);
    const QString html = pdfText(pdf, {"-bbox"});
    if (!html.isEmpty()) {
        auto word = [&](const QString& w) {
            const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                            .arg(QRegularExpression::escape(w)));
            const auto m = re.match(html);
            return m.hasMatch() ? QPointF(m.captured(1).toDouble() * 20, m.captured(2).toDouble() * 20) : QPointF(-1, -1);
        };
        EXPECT_EQ(html.count("<page "), 2);
        const QPointF title = word("DEMOSTRACION");
        EXPECT_NEAR(title.x(), Left, 40);
        EXPECT_NEAR(title.y(), 720, 120);
        const QPointF grand = word("GRAN");
        const Item* g = doc.find("RF_lblTotal");
        EXPECT_NEAR(grand.x(), g->rect.left(), 40);
        EXPECT_NEAR(grand.y(), g->rect.top(), 120);
        EXPECT_GT(word("12,345.67").x(), g->rect.left() + 2200);
        EXPECT_GE(word("IEPS").x(), Left + 4200 - 40);
        EXPECT_TRUE(html.contains(">2</word>")) << "page x of y";
    }
    // Arial of the layouts prints in the standard Helvetica, whose widths
    // are those of the Liberation Sans it was measured with.
    const QString fonts = QStandardPaths::findExecutable("pdffonts");
    if (!fonts.isEmpty()) {
        QProcess p;
        p.start(fonts, {pdf});
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString list = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(list.contains("Helvetica-Bold")) << list.toStdString();
        EXPECT_TRUE(list.contains("Helvetica-Oblique")) << list.toStdString();
    }

    // Preview: the pages open in the viewer, which moves to the last page.
    {
        ReportViewer viewer(r);
        EXPECT_EQ(viewer.pageCount(), 2);
        viewer.showPage(1);
        EXPECT_EQ(viewer.currentPage(), 1);
        EXPECT_TRUE(viewer.find(QStringLiteral("GRAN TOTAL")));
    }

    // Every export, each written in full under its final name.
    const QList<QPair<QString, ExportResult>> exports{
        {"demo.tif", exportTiff(doc, dir.filePath("demo.tif"), TiffOptions{40})},
        {"demo.txt", exportText(doc, dir.filePath("demo.txt"))},
        {"demo.html", exportHtml(doc, dir.filePath("demo.html"))},
        {"demo.rtf", exportRtf(doc, dir.filePath("demo.rtf"))},
        {"demo.xlsx", exportXlsx(doc, dir.filePath("demo.xlsx"))},
    };
    for (const auto& [name, res] : exports) {
        EXPECT_TRUE(res.ok) << name.toStdString() << ": " << res.message.toStdString();
        EXPECT_GT(QFileInfo(dir.filePath(name)).size(), 0) << name.toStdString();
    }
    QFile txt(dir.filePath("demo.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());
    for (const char* s : {"GRAN TOTAL", "IEPS 8%", "Página 2 de 2", "Grupo B"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6) << "no temporary files left behind";
}

TEST(ReportDemo, PrintsThePageRangeOnTheLayoutsPaper)
{
    auto r = demo(12);
    ASSERT_TRUE(run(*r).ok);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath("impreso.pdf"));
    ASSERT_TRUE(printDocument(*r->pages, printer, 2, 2));
    const QString text = pdfText(dir.filePath("impreso.pdf"), {"-bbox"});
    EXPECT_EQ(text.count("<page "), 1);
    EXPECT_TRUE(text.contains("<page width=\"612.000000\" height=\"792.000000\">")) << "letter, not the printer's A4";
    EXPECT_TRUE(pdfText(dir.filePath("impreso.pdf"), {}).contains("Página 2 de 2"));

    // A range past the last page prints nothing and says so.
    printer.setOutputFileName(dir.filePath("nada.pdf"));
    EXPECT_FALSE(printDocument(*r->pages, printer, 3, 4));
    EXPECT_FALSE(QFile::exists(dir.filePath("nada.pdf")));
}
