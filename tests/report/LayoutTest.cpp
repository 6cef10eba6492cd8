/*
 * Tests the report library from the layout files to the exported documents: layouts are loaded
 * from JSON, alone or over a base layout, filled with rows, run into pages and written to disk in
 * several formats. sample() gives the export tests that print a report their data, and run() must
 * come before an export, because it produces the pages the exporters read. Several loader tests
 * write small layouts to a temporary folder and keep one loader through many loads, so that
 * anything it remembers between them is put to the test. The lookup tests go through busca(),
 * which checks both ways of naming a control at once.
 */
#include "Fixture.h"
#include "platform/report/Export.h"
#include "platform/report/LayoutLoader.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace nuv::report;

namespace {

QString layoutDir()
{
    return nuv::test::sourceDir() + QStringLiteral("/resources/layouts");
}

// The sample layout with two groups of lines.
std::shared_ptr<Report> sample(const QString& name = QStringLiteral("muestra"), int rowsPerGroup = 2)
{
    auto r = std::make_shared<Report>();
    QString error;
    EXPECT_TRUE(LayoutLoader(layoutDir()).load(name, *r, &error)) << error.toStdString();
    // Rows of one group stand together, so the group changes once: with two rows each, Grupo A has
    // Artículo 1 and 2, then Grupo B has the same. The amount is the text 1234.5, which the
    // layout's format turns into 1,234.50.
    QList<QVariantList> data;
    for (const char* g : {"Grupo A", "Grupo B"})
        for (int i = 0; i < rowsPerGroup; ++i)
            data.append({QString::fromLatin1(g), QStringLiteral("Artículo %1").arg(i + 1), QStringLiteral("1234.5")});
    r->data = nuv::test::rows({"GRUPO", "DESCRIPCION", "IMPORTE"}, data);
    return r;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A failed ASSERT leaves this function but not the calling test. The file is closed when f
    // goes out of scope, so the bytes are written out before the loader looks for them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ReportLayouts, SampleLoadsAndVariantAppliesItsDifferences)
{
    auto base = sample();
    ASSERT_EQ(base->sections.size(), 7u);
    EXPECT_EQ(base->caption, "Reporte de muestra");
    EXPECT_DOUBLE_EQ(base->page.printWidth, 11520);
    EXPECT_EQ(base->at("txtImporte").format, "#,##0.00");
    EXPECT_EQ(base->at("txtImporte").alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(base->at("lblTitulo").font.bold);
    EXPECT_DOUBLE_EQ(base->at("lblTitulo").font.size, 14);
    EXPECT_DOUBLE_EQ(base->at("txtImporte").font.size, 10) << "controls take the layout's font";

    auto variant = sample(QStringLiteral("muestra_cliente"));
    EXPECT_EQ(variant->caption, "Reporte de muestra del cliente");
    EXPECT_EQ(variant->at("lblTitulo").text, "REPORTE DEL CLIENTE");
    EXPECT_DOUBLE_EQ(variant->at("lblTitulo").top(), 0);
    EXPECT_DOUBLE_EQ(variant->at("lblTitulo").width(), 11520) << "unchanged properties come from the base";
    // control() returns null for a name that isn't there, so it can check an absence; at() is used
    // for controls that must exist.
    EXPECT_EQ(variant->control("lblFinGrupo"), nullptr);
    EXPECT_NE(variant->control("lblLeyenda"), nullptr);
    EXPECT_DOUBLE_EQ(variant->sectionAt("Detail").height, 360);
    EXPECT_EQ(variant->at("txtImporte").format, "#,##0.00");
}

TEST(ReportLayouts, InvoiceOf33PrintsInItsOwnStyleAndReceiverRow)
{
    auto r = std::make_shared<Report>();
    QString error;
    ASSERT_TRUE(LayoutLoader(layoutDir()).load(QStringLiteral("ArFactura33"), *r, &error)) << error.toStdString();
    // Its default style reaches what the base layout gave no font of its own;
    // what a control sets itself stays.
    EXPECT_EQ(r->defaultFont.size, 10);
    EXPECT_EQ(r->at("txtNombre").font.size, 10);
    EXPECT_EQ(r->at("txtNombre").font.family, "Arial");
    EXPECT_TRUE(r->at("lblNombre").font.bold);
    EXPECT_EQ(r->at("Field9").font.size, 5.5);
    for (const char* n : {"Field18", "Field21", "Field28", "txtIvaTras", "txtIepsTras", "txtIsrTras", "txtIvaRet", "txtIepsRet",
                          "txtIsrRet", "txtIvaExento", "txtIepsExento", "txtIsrExento"})
        EXPECT_EQ(r->at(QLatin1String(n)).font.size, 9) << n;
    EXPECT_TRUE(r->at("Field28").font.bold);
    // City, state and municipality on the CIUDAD line, with no caption of
    // their own, and the separator under the receiver block.
    EXPECT_EQ(r->control(QStringLiteral("lblEstado")), nullptr);
    // Equal tops put the three on one line, and the right edge of each may touch but not pass the
    // left edge of the next.
    for (const char* n : {"txtEstado", "Field22"})
        EXPECT_EQ(r->at(QLatin1String(n)).top(), r->at("txtCiudad").top()) << n;
    EXPECT_LE(r->at("txtCiudad").rect.right(), r->at("txtEstado").left());
    EXPECT_LE(r->at("txtEstado").rect.right(), r->at("Field22").left());
    EXPECT_NE(r->control(QStringLiteral("Line12")), nullptr);
    EXPECT_EQ(r->control(QStringLiteral("Shape1")), nullptr);
    // The promissory note in the invoice's own words, and the extras' heights.
    const std::pair<const char*, const char*> pagare[] = {
        {"Label42", "BUENO POR"},
        {"Label47", "EN LA CIUDAD DE"},
        {"Label44", "DE"},
        {"Label45", "DEBO (EMOS) Y PAGARE (MOS) INCONDICIONALMENTE A LA ORDEN DE "},
        {"Label72", "O EN CUALQUIER OTRA QUE SE ME (NOS) REQUIERA EL PAGO, EL DIA"},
        {"Label48", "LA CANTIDAD DE:"},
        {"Label50", ""},
        {"Label52", "TITULO DE CREDITO CAUSARA INTERESES MORATORIOS A RAZON DEL "},
        {"Label53", "NOMBRE:"},
        {"Label56", "DOMICILIO:"},
        {"Label58", "COLONIA:"},
        {"Label60", "ACEPTO (AMOS)"},
        {"Label62", "ACEPTO (AMOS)"},
        {"Label63", "F I R M A   A V A L"}};
    for (const auto& [n, texto] : pagare)
        EXPECT_EQ(r->at(QLatin1String(n)).text, QString::fromUtf8(texto)) << n;
    const Section& pie4 = r->sectionAt("GroupFooter4");
    EXPECT_EQ(pie4.height, 3135);
    for (const Control& c : pie4.controls)
        EXPECT_LE(c.rect.bottom(), pie4.height) << c.name.toStdString();
    EXPECT_FALSE(r->at("Field34").visible);
    for (const char* n : {"LBLGARANTIA", "LBLSERVICIO"})
        EXPECT_EQ(r->at(QLatin1String(n)).height(), 540) << n;
    for (const char* n : {"IMGCUPON", "ImgPromocion"})
        EXPECT_EQ(r->at(QLatin1String(n)).height(), 1440) << n;
    EXPECT_EQ(r->at("LBLGARANTIA").text, "GARANTIA");
    EXPECT_EQ(r->at("SubAddenda").left(), 150);
    EXPECT_EQ(r->at("SubAddenda").width(), 11430);
    // The preview keeps its own sizes.
    auto p = std::make_shared<Report>();
    ASSERT_TRUE(LayoutLoader(layoutDir()).load(QStringLiteral("ArFactura33Preview"), *p, &error)) << error.toStdString();
    // The same two controls measure 9 and 5.5 in ArFactura33, so the preview must not take its
    // sizes from there.
    EXPECT_EQ(p->at("Field18").font.size, 8.5);
    EXPECT_EQ(p->at("Field9").font.size, 6);
}

TEST(ReportLayouts, LoaderRejectsBrokenLayouts)
{
    QTemporaryDir dir;
    // a and b name each other as base; a loader that followed them without a check would never
    // end.
    writeFile(dir.filePath("a.json"), R"({"name": "a", "base": "b"})");
    writeFile(dir.filePath("b.json"), R"({"name": "b", "base": "a"})");
    writeFile(dir.filePath("c.json"), R"({"name": "c", "sections": [{"name": "D", "kind": "detail", "colour": 1}]})");
    writeFile(dir.filePath("d.json"), R"({"name": "d", "base": "muestra_no_existe"})");
    // The base f loads on its own at the end of the test, so the refusal of e comes from nada, a
    // control that f doesn't have.
    writeFile(dir.filePath("e.json"), R"({"name": "e", "base": "f", "controls": {"nada": {"left": 1}}})");
    writeFile(dir.filePath("f.json"), R"({"name": "f", "sections": [{"name": "Detail", "kind": "detail", "height": 10}]})");
    writeFile(dir.filePath("g.json"), R"({"name": "g", "sections": [)");
    const LayoutLoader loader(dir.path());
    for (const char* name : {"a", "c", "d", "e", "g", "missing"}) {
        Report r;
        QString error;
        EXPECT_FALSE(loader.load(name, r, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    Report ok;
    EXPECT_TRUE(loader.load("f", ok));
}

// Layouts are parsed once for many documents, but a layout edited between
// two prints (its base too) prints as it now is.
TEST(ReportLayouts, AnEditedLayoutIsReadAgain)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("base.json"), R"({"name": "base", "sections": [{"name": "Detail", "kind": "detail", "height": 10}]})");
    writeFile(dir.filePath("v.json"), R"({"name": "v", "base": "base"})");
    const LayoutLoader loader(dir.path());
    // Each call loads into a new Report, so the height can't be left over from the call before; -1
    // stands for a layout with no sections and keeps front() off an empty list.
    auto height = [&] {
        Report r;
        QString error;
        EXPECT_TRUE(loader.load("v", r, &error)) << error.toStdString();
        return r.sections.empty() ? -1.0 : r.sections.front().height;
    };
    EXPECT_EQ(height(), 10);
    EXPECT_EQ(height(), 10);
    // v.json isn't touched here: the change in its base alone must be noticed.
    writeFile(dir.filePath("base.json"), R"({"name": "base", "sections": [{"name": "Detail", "kind": "detail", "height": 250}]})");
    EXPECT_EQ(height(), 250);
    // 250 and 260 take the same number of bytes, so comparing file sizes isn't enough to notice
    // this edit.
    writeFile(dir.filePath("base.json"), R"({"name": "base", "sections": [{"name": "Detail", "kind": "detail", "height": 260}]})");
    EXPECT_EQ(height(), 260) << "an edit that keeps the file's size";
    writeFile(dir.filePath("v.json"), R"({"name": "v", "base": "base", "sections": {"Detail": {"height": 7}}})");
    EXPECT_EQ(height(), 7);
    writeFile(dir.filePath("v.json"), R"({"name": "v", "sections": [)");
    Report roto;
    EXPECT_FALSE(loader.load("v", roto)) << "a layout broken since is refused";
}

// A layout built once serves every load: each report gets sections and
// sub-reports of its own, and one already set up gets the layout as on a
// new report applied over what it had.
TEST(ReportLayouts, ReportsLoadedFromOneLayoutShareNothing)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("hijo.json"), R"({"name": "hijo", "sections": [{"name": "Detail", "kind": "detail", "height": 20}]})");
    // The parent names the child by its layout, so loading padre also loads hijo from the same
    // folder into the control's subreport.
    writeFile(dir.filePath("padre.json"),
              R"({"name": "padre", "sections": [{"name": "Detail", "kind": "detail", "height": 10, "controls": [)"
              R"({"name": "Sub", "type": "subreport", "layout": "hijo", "left": 0, "top": 0, "width": 100, "height": 0}]}]})");
    const LayoutLoader loader(dir.path());
    Report a, b;
    ASSERT_TRUE(loader.load("padre", a));
    ASSERT_TRUE(loader.load("padre", b));
    ASSERT_TRUE(a.control("Sub") && a.control("Sub")->subreport && b.control("Sub")->subreport);
    EXPECT_NE(a.control("Sub")->subreport, b.control("Sub")->subreport);
    // a is changed after b was loaded and before c is: b would show a part shared between two
    // reports, and c a change that had reached what the loader keeps.
    a.control("Sub")->subreport->sections.front().height = 99;
    a.sections.front().height = 55;
    Report c;
    ASSERT_TRUE(loader.load("padre", c));
    EXPECT_EQ(c.sections.front().height, 10);
    EXPECT_EQ(c.control("Sub")->subreport->sections.front().height, 20);
    EXPECT_EQ(b.control("Sub")->subreport->sections.front().height, 20);

    Report preparado;
    preparado.twoPassPageCount = true;
    ASSERT_TRUE(loader.load("padre", preparado));
    EXPECT_TRUE(preparado.twoPassPageCount);
    EXPECT_EQ(preparado.sections.front().height, 10);
}

// Reports loaded from one layout each find their own controls, where they
// are now in that report; a layout edited since is looked up as it is.
// A control looked up by its name as a text and as written in the code
// (Latin-1): both find the same one, or neither does.
static Control* busca(Report& r, const char* nombre)
{
    // Both overloads of control() run on each lookup and must agree. Null means that no control
    // has that name, so a caller that dereferences the result must know that the control exists.
    Control* comoEnElCodigo = r.control(QLatin1StringView(nombre));
    EXPECT_EQ(r.control(QString::fromLatin1(nombre)), comoEnElCodigo) << nombre;
    return comoEnElCodigo;
}

TEST(ReportLayouts, CopiesOfOneLayoutFindTheirOwnControls)
{
    QTemporaryDir dir;
    const auto escribe = [&](const char* detalle) {
        writeFile(dir.filePath("doc.json"),
                  QStringLiteral(R"({"name": "doc", "sections": [{"name": "Detail", "kind": "detail", "height": 10, "controls": [%1]},)"
                                 R"({"name": "PageFooter", "kind": "pageFooter", "height": 10, "controls": [{"name": "Tres"}]}]})")
                      .arg(QLatin1String(detalle))
                      .toUtf8());
    };
    escribe(R"({"name": "Uno"}, {"name": "Marco", "type": "frame", "children": [{"name": "Dentro"}]}, {"name": "Dos"})");
    const LayoutLoader loader(dir.path());
    Report a, b;
    ASSERT_TRUE(loader.load("doc", a));
    ASSERT_TRUE(loader.load("doc", b));
    for (Report* r : {&a, &b}) {
        // Addresses are compared, not names: a control found in the other report would have the
        // right name and still be wrong. Dentro is inside a frame, so the search has to go down
        // into children.
        EXPECT_EQ(busca(*r, "dentro"), &r->sections[0].controls[1].children[0]);
        EXPECT_EQ(busca(*r, "TRES"), &r->sections[1].controls[0]);
    }
    Control nuevo;
    nuevo.name = QStringLiteral("Nuevo");
    // The insertion moves the rest one place on, so Dos goes from index 2 to 3 in a, while b keeps
    // it at 2. A position remembered for the layout as a whole would now be wrong for a.
    a.sections[0].controls.insert(a.sections[0].controls.begin(), nuevo);
    a.at("Tres").name = QStringLiteral("Cuatro");
    EXPECT_EQ(busca(a, "dos"), &a.sections[0].controls[3]);
    EXPECT_EQ(busca(a, "nuevo"), &a.sections[0].controls[0]);
    EXPECT_FALSE(busca(a, "tres"));
    EXPECT_EQ(busca(b, "dos"), &b.sections[0].controls[2]);
    EXPECT_EQ(busca(b, "Tres"), &b.sections[1].controls[0]);
    EXPECT_FALSE(busca(b, "nuevo"));
    EXPECT_FALSE(busca(b, "cuatro"));

    // The edited file has no frame and puts Uno at index 1. c, loaded now, follows it; b, loaded
    // before, still has its old controls.
    escribe(R"({"name": "Dos"}, {"name": "Uno"})");
    Report c;
    ASSERT_TRUE(loader.load("doc", c));
    EXPECT_EQ(busca(c, "uno"), &c.sections[0].controls[1]);
    EXPECT_FALSE(busca(c, "dentro"));
    EXPECT_EQ(busca(b, "dentro"), &b.sections[0].controls[1].children[0]);
}

// A control is found by its name in any case, where it is now, while the
// hooks add controls, rename them and put the design back.
TEST(ReportLayouts, ControlsAreFoundWhereTheyAreNow)
{
    Report r;
    Section s;
    s.name = QStringLiteral("Detail");
    for (const char* n : {"uno", "dos", "tres"}) {
        Control c;
        c.name = QString::fromLatin1(n);
        s.controls.push_back(c);
    }
    Control marco;
    marco.name = QStringLiteral("Marco");
    marco.kind = ControlKind::Frame;
    Control dentro;
    dentro.name = QStringLiteral("Dentro");
    // push_back copies what it is given, so the inner control goes into the frame before the frame
    // goes into the section, and the section is complete before it joins the report.
    marco.children.push_back(dentro);
    s.controls.push_back(marco);
    r.sections.push_back(s);
    // keepDesign() marks the state that restoreDesign() goes back to below, so it comes after the
    // last control of the design.
    r.keepDesign();
    ASSERT_TRUE(busca(r, "DOS"));
    EXPECT_EQ(busca(r, "dos")->name, QStringLiteral("dos"));
    EXPECT_EQ(busca(r, "dentro")->name, QStringLiteral("Dentro"));
    EXPECT_FALSE(busca(r, "cuatro"));
    // A hundred additions make the vector grow and move its elements; an address remembered from
    // the lookups above would no longer be valid.
    for (int i = 0; i < 100; ++i) {
        Control c;
        c.name = QStringLiteral("nuevo%1").arg(i);
        r.sections.front().controls.push_back(c);
    }
    EXPECT_EQ(busca(r, "nuevo77")->name, QStringLiteral("nuevo77"));
    EXPECT_EQ(busca(r, "tres"), &r.sections.front().controls[2]);
    // The rename goes straight to the field, with no call that tells the report, so the next
    // lookup has to notice it by itself.
    busca(r, "dos")->name = QStringLiteral("cuatro");
    EXPECT_FALSE(busca(r, "dos"));
    EXPECT_EQ(busca(r, "cuatro"), &r.sections.front().controls[1]);
    r.sections.front().controls.erase(r.sections.front().controls.begin());
    EXPECT_EQ(busca(r, "tres"), &r.sections.front().controls[1]);
    // The design comes back whole: uno, dos and tres at 0 to 2 and the frame at 3, without the
    // additions or the rename.
    r.restoreDesign();
    EXPECT_EQ(busca(r, "dos"), &r.sections.front().controls[1]);
    EXPECT_FALSE(busca(r, "nuevo77"));
    EXPECT_EQ(busca(r, "Dentro"), &r.sections.front().controls[3].children[0]);
    // Names beyond ASCII fold their case the same way.
    r.sections.front().controls.push_back(Control{});
    r.sections.front().controls.back().name = QStringLiteral("A\u00f1o");
    // F1 and D1 are the small and the capital ñ in Latin-1, and both find the control; the plain n
    // of Ano is another letter and doesn't.
    EXPECT_EQ(busca(r, "A\xf1o"), &r.sections.front().controls.back());
    EXPECT_EQ(busca(r, "A\xd1O"), &r.sections.front().controls.back());
    EXPECT_FALSE(busca(r, "Ano"));
}

TEST(ReportLayouts, PicturesAndWatermarkStayInsideTheLayoutFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("layouts/images"));
    const QString dir = root.filePath("layouts");
    // The file outside does exist, so a refusal below can't be put down to a missing file.
    writeFile(root.filePath("fuera.png"), "outside");
    writeFile(dir + "/logo.png", "logo");
    writeFile(dir + "/images/sello.png", "sello");
    auto layout = [](const QString& picture, const QString& watermark) {
        return QStringLiteral(R"({"name": "x", "watermark": "%2", "sections": [{"name": "Detail", "kind": "detail",
            "height": 10, "controls": [{"name": "Img", "type": "picture", "picture": "%1"}]}]})")
            .arg(picture, watermark)
            .toUtf8();
    };
    const LayoutLoader loader(dir);
    Report r;
    QString error;
    ASSERT_TRUE(loader.loadJson(layout("logo.png", "images/sello.png"), r, &error)) << error.toStdString();
    EXPECT_EQ(r.at("Img").picture, "logo");
    EXPECT_EQ(r.watermark, "sello");

    const QString outside = root.filePath("fuera.png");
    // The first three cases put the bad path in the picture and leave the watermark empty; the
    // rest pair a good picture with a bad watermark. images/../../fuera.png starts in a real
    // subfolder and still ends outside.
    for (const auto& [picture, watermark] : {std::pair{QString("../fuera.png"), QString()},
                                             {QString("images/../../fuera.png"), QString()},
                                             {outside, QString()},
                                             {QString("logo.png"), QString("../fuera.png")},
                                             {QString("logo.png"), QString("images/sub/../../../fuera.png")},
                                             {QString("logo.png"), outside}}) {
        Report refused;
        EXPECT_FALSE(loader.loadJson(layout(picture, watermark), refused, &error)) << picture.toStdString() << ' '
                                                                                  << watermark.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("nombre no válido"))) << error.toStdString();
    }
}

// Layouts are named by plain names: ASCII letters, digits and "_", then
// also "." and "-", never "..", never a path or a line's end.
TEST(ReportLayout, LayoutNamesArePlainNames)
{
    QTemporaryDir dir;
    const LayoutLoader loader(dir.path());
    for (const char* nombre : {"", ".oculto", "-x", "a..b", "a/b", "..", "a b", "a\n", "\na", "diseño", "a\\b"}) {
        Report r;
        QString error;
        EXPECT_FALSE(loader.load(QString::fromUtf8(nombre), r, &error)) << nombre;
        EXPECT_TRUE(error.contains(QStringLiteral("nombre no válido"))) << nombre << ": " << error.toStdString();
    }
    // These names are allowed but load() fails all the same, so the text of the error is what
    // tells the two refusals apart. A dot next to a hyphen, as in a-.b, is accepted, unlike two
    // dots.
    for (const char* nombre : {"A", "_x", "0", "Ar.Factura-40_b", "a.b.c", "a-.b"}) {
        Report r;
        QString error;
        EXPECT_FALSE(loader.load(QString::fromUtf8(nombre), r, &error)) << nombre; // no such file here
        EXPECT_FALSE(error.contains(QStringLiteral("nombre no válido"))) << nombre << ": " << error.toStdString();
    }
}

TEST(ReportExports, PdfTextIsReadable)
{
    auto r = sample();
    ASSERT_TRUE(run(*r).ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("muestra.pdf");
    ASSERT_TRUE(exportPdf(*r->pages, pdf).ok);
    const QByteArray bytes = readAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF-"));

    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext not found";
    QProcess p;
    p.start(tool, {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* expected : {"REPORTE DE MUESTRA", "DESCRIPCION", "Grupo A", "Artículo 2", "1,234.50", "Página 1 de 1",
                                 "FIN DEL REPORTE"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST(ReportExports, EveryFormatWritesItsFile)
{
    auto r = sample(QStringLiteral("muestra"), 40); // two pages
    ASSERT_TRUE(run(*r).ok);
    const Document& doc = *r->pages;
    ASSERT_EQ(doc.pageCount(), 2);
    QTemporaryDir dir;

    ASSERT_TRUE(exportText(doc, dir.filePath("r.txt")).ok);
    const QString txt = QString::fromUtf8(readAll(dir.filePath("r.txt")));
    EXPECT_TRUE(txt.contains("Artículo 1 1,234.50"));
    // The form feed stands between pages and not after the last, so two pages have one; the RTF
    // page break below is counted the same way.
    EXPECT_EQ(txt.count('\f'), 1);
    TextOptions opt;
    opt.delimiter = ";";
    opt.unicode = true;
    ASSERT_TRUE(exportText(doc, dir.filePath("u.txt"), opt).ok);
    const QByteArray u = readAll(dir.filePath("u.txt"));
    ASSERT_TRUE(u.startsWith("\xFF\xFE"));
    // Skips the two bytes of the order mark and halves the rest, since fromUtf16() takes a length
    // in 16-bit units and not in bytes.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(u.constData() + 2), (u.size() - 2) / 2)
                    .contains("Artículo 1;1,234.50"));

    ASSERT_TRUE(exportHtml(doc, dir.filePath("r.html")).ok);
    const QString html = QString::fromUtf8(readAll(dir.filePath("r.html")));
    EXPECT_EQ(html.count("class=\"page\""), 2);
    EXPECT_TRUE(html.contains("Página 2 de 2"));

    ASSERT_TRUE(exportRtf(doc, dir.filePath("r.rtf")).ok);
    const QByteArray rtf = readAll(dir.filePath("r.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // RTF writes a character beyond ASCII as its decimal code and a substitute for readers without
    // Unicode: í is 237, followed by a question mark.
    EXPECT_TRUE(rtf.contains("Art\\u237?culo 1\\tab 1,234.50"));
    EXPECT_EQ(rtf.count("\\page"), 1);

    ASSERT_TRUE(exportXlsx(doc, dir.filePath("r.xlsx")).ok);
    EXPECT_TRUE(readAll(dir.filePath("r.xlsx")).startsWith("PK"));

    ASSERT_TRUE(exportTiff(doc, dir.filePath("r.tif"), TiffOptions{50}).ok);
    const QByteArray tif = readAll(dir.filePath("r.tif"));
    // The length is given because the signature ends in a zero byte, where a plain literal would
    // be cut.
    ASSERT_TRUE(tif.startsWith(QByteArray("II*\0", 4)));
    // Walk the IFD chain: one image per page, letter size at 50 dpi.
    int pages = 0;
    // Bytes 4 to 7 hold the offset of the first directory, and an offset of 0 ends the chain.
    for (quint32 ifd = qFromLittleEndian<quint32>(tif.constData() + 4); ifd; ++pages) {
        const quint16 n = qFromLittleEndian<quint16>(tif.constData() + ifd);
        // A directory is a two-byte count, entries of 12 bytes and the offset of the next
        // directory. An entry's value lies 8 bytes in, and the width is taken from the first
        // entry: 8.5 inches at 50 dots make 425. With n = 10 the next offset is read at ifd + 122.
        const quint32 width = qFromLittleEndian<quint32>(tif.constData() + ifd + 2 + 8);
        EXPECT_EQ(width, 425u);
        ifd = qFromLittleEndian<quint32>(tif.constData() + ifd + 2 + n * 12);
    }
    EXPECT_EQ(pages, 2);

    // Only the finished files are left: no temporary names behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST(ReportExports, FailedExportReportsAndLeavesNoFile)
{
    auto r = sample();
    ASSERT_TRUE(run(*r).ok);
    QTemporaryDir dir;
    const QString missing = dir.filePath("no/existe/r");
    // The three exports run before the loop body starts, and their results live until the loop
    // ends. The first two aim at a folder that doesn't exist, the third has no file name at all.
    for (const ExportResult& res : {exportPdf(*r->pages, missing + ".pdf"), exportXlsx(*r->pages, missing + ".xlsx"),
                                    exportText(*r->pages, QString())}) {
        EXPECT_FALSE(res.ok);
        EXPECT_NE(res.code, 0);
        EXPECT_FALSE(res.message.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missing + ".pdf"));
}

TEST(ReportExports, TiffDecodesBackToThePixels)
{
    // A row takes 7 * 3 = 21 bytes, while QImage pads its lines to a multiple of four, here 24.
    // Padding carried into the file would make 72 bytes in place of 63.
    QImage img(7, 3, QImage::Format_RGB888);
    img.fill(Qt::white);
    img.setPixelColor(2, 1, QColor(10, 20, 30));
    const QByteArray tif = encodeTiff({img});
    // Unpack the single strip (PackBits) and compare.
    const quint32 ifd = qFromLittleEndian<quint32>(tif.constData() + 4);
    quint32 offset = 0;
    quint32 size = 0;
    const quint16 n = qFromLittleEndian<quint16>(tif.constData() + ifd);
    for (int i = 0; i < n; ++i) {
        const char* e = tif.constData() + ifd + 2 + i * 12;
        const quint16 tag = qFromLittleEndian<quint16>(e);
        // Tag 273 is the offset of the strip and 279 its length in bytes; with a single strip both
        // values are in the entry itself.
        if (tag == 273)
            offset = qFromLittleEndian<quint32>(e + 8);
        if (tag == 279)
            size = qFromLittleEndian<quint32>(e + 8);
    }
    QByteArray raw;
    for (quint32 i = offset; i < offset + size;) {
        const qint8 c = qint8(tif[i++]);
        // A value from 0 to 127 announces c + 1 bytes to copy as they are: 2 is followed by three.
        if (c >= 0) {
            raw.append(tif.mid(i, c + 1));
            i += quint32(c) + 1;
        } else if (c != -128) {
            // A negative c repeats the next byte 1 - c times: -20 gives 21, as long as a whole row
            // here. -128 stands for nothing and is passed over.
            raw.append(QByteArray(1 - c, tif[i++]));
        }
    }
    ASSERT_EQ(raw.size(), 7 * 3 * 3);
    // Pixel (2, 1) starts at byte (1 * 7 + 2) * 3 = 27, and 0A 14 1E are 10, 20 and 30, which
    // checks the order of the channels too.
    EXPECT_EQ(QByteArray(raw.constData() + (1 * 7 + 2) * 3, 3), QByteArray("\x0a\x14\x1e"));
    EXPECT_EQ(uchar(raw[0]), 255);
}
