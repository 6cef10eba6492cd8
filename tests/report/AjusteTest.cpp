// Values that do not fit their boxes, and sections that do not fit their
// pages: nothing is cut and nothing prints over anything else.

#include "Fixture.h"
#include "platform/report/Export.h"
#include "platform/report/Fonts.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace nuv::report;
using nuv::test::field;
using nuv::test::label;
using nuv::test::rows;
using nuv::test::section;

namespace {

const QString kUuid = QStringLiteral("ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB"); // the widest folio fiscal
const QString kCertificado = QStringLiteral("30001000000500003456");

// Repeats a 16-letter word and a blank until there are at least n characters, then cuts. For n =
// 300 that is 306 characters cut to 300, so the text ends in the middle of a word. When the cut
// lands on the blank, trimming leaves one character less: n = 17 gives 16.
QString largo(int n)
{
    QString s;
    while (s.size() < n)
        s += QStringLiteral("COMERCIALIZADORA ");
    return s.left(n).trimmed();
}

// Sets the size alone; family and style stay at FontSpec's defaults.
FontSpec arial(double size)
{
    FontSpec f;
    f.size = size;
    return f;
}

// The folder is found from the executable and not from the working directory, so the files land in
// the same place wherever the tests are started. The engine name in the path keeps the PDFs of one
// engine apart from those of another. The path ends in a slash because the caller appends the file
// name directly.
QString carpetaPdf()
{
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/motor/").arg(nuv::test::testEngineName()));
    QDir().mkpath(carpeta);
    return carpeta;
}

} // namespace

// Fits each text starting from 8 points, then measures it again with the size and wrapping that
// came back, so the answer of fitText is checked against measureText and not just against itself.
TEST(TextFit, ValuesShrinkToTheirBoxThenWrapAtTheFloor)
{
    // The floor for text designed at 8 points. The 300-character name in a fixed one-line box
    // still does not fit when shrunk, so it has to wrap and grow as well.
    const double piso = minimumFontSize(8);
    struct Case {
        const char* what;
        QString text;
        QSizeF box;
        // wordWrap and canGrow are handed to fitText. The three flags after them are the expected
        // outcome: a size under 8, more lines than the text's own line breaks make, and a height
        // above that of the box.
        bool wordWrap, canGrow;
        bool shrinks, wraps, grows;
    } const cases[] = {
        {"short value", QStringLiteral("ABC"), {3270, 220}, true, false, false, false, false},
        {"folio fiscal in a narrow box", kUuid, {3270, 220}, true, false, true, false, false},
        {"certificate number on one line", kCertificado, {1300, 200}, false, false, true, false, false},
        {"folio fiscal in a growing box", kUuid, {3270, 220}, true, true, true, false, false},
        {"long name in a one-line box", largo(300), {5900, 220}, true, false, true, true, true},
        {"seal in a growing box keeps its size", QString(344, QLatin1Char('A')), {5000, 200}, true, true, false, true, true},
        {"growing description wraps at its size", largo(300), {5900, 220}, true, true, false, true, true},
        {"two lines in a two-line box", QStringLiteral("uno\ndos"), {1000, 440}, true, false, false, false, false},
        {"three lines in a two-line box", QStringLiteral("uno\ndos\ntres"), {1000, 440}, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextFit fit = fitText(c.text, arial(8), c.box, c.wordWrap, c.canGrow, false);
        EXPECT_EQ(fit.size < 8, c.shrinks) << fit.size;
        EXPECT_GE(fit.size, piso);
        EXPECT_EQ(fit.height > c.box.height() + 0.5, c.grows) << fit.height;
        FontSpec f = arial(fit.size);
        // Measured with fit.wordWrap and not c.wordWrap, because the fit says whether the text is
        // to be broken; the requested flag could give lines the fit did not count on.
        const TextBlock b = measureText(c.text, f, c.box.width(), fit.wordWrap);
        // A line break in the text is not a wrap: "uno\ndos\ntres" has two breaks, so three lines
        // are its own and a fourth would be the first one wrapped.
        const int explicitLines = int(c.text.count(QLatin1Char('\n'))) + 1;
        EXPECT_EQ(b.lines > explicitLines, c.wraps) << b.lines;
        EXPECT_LE(b.width, c.box.width() + 0.5) << "every line within the box";
        // The slack is 15% of the average line height plus half a twip: with lines of 200 twips
        // the block may pass the control by 30.5.
        EXPECT_LE(b.height, fit.height + b.height / b.lines * 0.15 + 0.5) << "every line within the control";
    }
}

// Workers laying out documents at once each keep what they worked out: a
// text measured in one box, font or alignment is never given the result of
// another, whichever thread met it first.
TEST(TextFit, EveryThreadGetsTheResultOfItsOwnBox)
{
    struct Case {
        const char* what;
        QString text;
        QRectF box;
        FontSpec font;
        Qt::Alignment alignment;
        bool wordWrap;
    };
    FontSpec negrita = arial(8);
    negrita.bold = true;
    const QString nombre = QStringLiteral("COMERCIALIZADORA DEL NORTE Y ASOCIADOS");
    // The checks at the end of the test pick cases by position, so the order matters. Nearly all
    // change one thing from the first case, and the one kept on one line changes only wrapping
    // from the case before it; a kept result that ignored that one thing would come back for the
    // wrong case.
    const std::vector<Case> cases{
        {"wide box", nombre, {0, 0, 9000, 220}, arial(8), Qt::AlignLeft, true},
        {"narrow box wraps", nombre, {0, 0, 1500, 220}, arial(8), Qt::AlignLeft, true},
        {"narrow box kept on one line", nombre, {0, 0, 1500, 220}, arial(8), Qt::AlignLeft, false},
        {"right aligned", nombre, {0, 0, 9000, 220}, arial(8), Qt::AlignRight, true},
        {"bold", nombre, {0, 0, 9000, 220}, negrita, Qt::AlignLeft, true},
        {"larger", nombre, {0, 0, 9000, 220}, arial(10), Qt::AlignLeft, true},
        {"moved box", nombre, {500, 700, 9000, 220}, arial(8), Qt::AlignLeft, true},
    };
    struct Result {
        PlacedText placed;
        TextFit fit;
    };
    // placeText needs the whole rectangle because its output depends on the position; fitText
    // takes just the size. With canGrow off, the narrow box that may not wrap has to shrink its
    // text.
    auto work = [&](const Case& c) {
        return Result{placeText(c.box, c.text, c.font, c.alignment, c.wordWrap),
                      fitText(c.text, c.font, c.box.size(), c.wordWrap, false, false)};
    };
    // Doubles are compared exactly, since equal input must give equal output and a tolerance could
    // hide the result of a similar case. The line counts are compared first because the loop
    // indexes both lists by the size of a's.
    auto same = [](const Result& a, const Result& b) {
        if (a.placed.text != b.placed.text || a.placed.lines.size() != b.placed.lines.size()
            || a.placed.underlineOffset != b.placed.underlineOffset || a.fit.size != b.fit.size
            || a.fit.height != b.fit.height || a.fit.wordWrap != b.fit.wordWrap)
            return false;
        for (std::size_t i = 0; i < a.placed.lines.size(); ++i) {
            const PlacedLine &x = a.placed.lines[i], &y = b.placed.lines[i];
            if (x.start != y.start || x.length != y.length || x.baseline != y.baseline || x.x != y.x)
                return false;
        }
        return true;
    };
    // Threads first, each in its own order and twice (the second time from
    // what it kept), then this thread.
    constexpr int kThreads = 4;
    // All slots exist before a thread starts, and each thread writes to its own inner vector, so
    // no lock is needed and nothing is reallocated under a writer.
    std::vector<std::vector<Result>> byThread(kThreads, std::vector<Result>(cases.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The second round overwrites the first, so the comparison below sees the repeated
            // results.
            for (int round = 0; round < 2; ++round)
                for (std::size_t k = 0; k < cases.size(); ++k) {
                    // Starts at t and steps by t + 1 modulo the 7 cases: thread 1 goes 1, 3, 5, 0,
                    // 2, 4, 6. All cases are covered because 7 shares no factor with the steps 1
                    // to 4. With 8 cases thread 1 would visit just the odd ones and leave the
                    // others at default results.
                    const std::size_t i = (k * std::size_t(t + 1) + std::size_t(t)) % cases.size();
                    byThread[std::size_t(t)][i] = work(cases[i]);
                }
        });
    // The join has to come before byThread is read, and before the locals that the threads hold by
    // reference go away.
    for (std::thread& t : threads)
        t.join();
    std::vector<Result> here;
    for (const Case& c : cases)
        here.push_back(work(c));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (int t = 0; t < kThreads; ++t)
            EXPECT_TRUE(same(byThread[std::size_t(t)][i], here[i])) << "thread " << t;
    }
    // The boxes do give different results, so a mix-up would show.
    EXPECT_EQ(here[0].placed.lines.size(), 1u);
    // In the same 1500-wide box the name takes several lines when it may wrap, and one line at a
    // smaller size when it may not.
    EXPECT_GT(here[1].placed.lines.size(), 1u);
    EXPECT_EQ(here[2].placed.lines.size(), 1u);
    EXPECT_LT(here[2].fit.size, 8);
    // x holds positions along the line. Right alignment shows in the first of them; bold or larger
    // glyphs, starting from the same left edge, show in the last.
    EXPECT_GT(here[3].placed.lines[0].x[0], here[0].placed.lines[0].x[0]);
    EXPECT_GT(here[4].placed.lines[0].x.back(), here[0].placed.lines[0].x.back());
    EXPECT_GT(here[5].placed.lines[0].x.back(), here[0].placed.lines[0].x.back());
    // Case 6 is the first box moved by (500, 700). Placed coordinates include the origin of the
    // box, so they shift by exactly that much.
    EXPECT_DOUBLE_EQ(here[6].placed.lines[0].x[0], here[0].placed.lines[0].x[0] + 500);
    EXPECT_DOUBLE_EQ(here[6].placed.lines[0].baseline, here[0].placed.lines[0].baseline + 700);
}

// Inside a scope a font made once is handed out again: every font asked
// for still gets what it gets outside one, whichever was asked for before
// it, and two that differ in any one thing get different fonts.
TEST(TextFit, FontsKeptInAScopeAreThoseOfTheirSpec)
{
    auto spec = [](const char* family, double size, bool bold, bool italic, bool underline) {
        FontSpec f;
        f.family = QString::fromLatin1(family);
        f.size = size;
        f.bold = bold;
        f.italic = italic;
        f.underline = underline;
        return f;
    };
    // The entries after the first change one field of it each. 8.05 stands beside 8 because a
    // lookup that rounded sizes to whole points would take the two for one font.
    const std::vector<FontSpec> specs{
        spec("Arial", 8, false, false, false),          spec("Times New Roman", 8, false, false, false),
        spec("Arial", 8.05, false, false, false),       spec("Arial", 8, true, false, false),
        spec("Arial", 8, false, true, false),           spec("Arial", 8, false, false, true),
    };
    // The reference fonts are made before this test opens a scope, so they cannot come from one.
    std::vector<QFont> outside;
    for (const FontSpec& f : specs)
        outside.push_back(makeFont(f));
    // Six specs make fifteen pairs. If two of these fonts were equal, handing out one for the
    // other would go unnoticed below.
    for (std::size_t i = 0; i < specs.size(); ++i)
        for (std::size_t j = i + 1; j < specs.size(); ++j)
            EXPECT_NE(outside[i], outside[j]) << i << " " << j;
    const QString sample = QStringLiteral("COMERCIALIZADORA 123");
    FontScope scope;
    for (int round = 0; round < 2; ++round) {
        FontScope nested; // the outer scope keeps the fonts
        for (std::size_t k = 0; k < specs.size(); ++k) {
            // Round 0 asks for fonts 0 to 5 and round 1 for 5 to 0, so the order of requests
            // differs when the fonts may already be kept.
            const std::size_t i = round ? specs.size() - 1 - k : k;
            const QFont f = makeFont(specs[i]);
            EXPECT_EQ(f, outside[i]) << i;
            // QFont equality compares the requested attributes; the advance width also compares
            // the glyphs the font resolves to.
            EXPECT_EQ(QFontMetricsF(f).horizontalAdvance(sample), QFontMetricsF(outside[i]).horizontalAdvance(sample)) << i;
        }
    }
    // "arial" and "Arial" are the same font.
    EXPECT_EQ(makeFont(spec("arial", 8, false, false, false)), outside[0]);
}

TEST(ReportEngine, ValuesPrintWholeAndWhatTheyGrowIntoMovesDown)
{
    Report r;
    r.page.marginLeft = 0;
    r.defaultFont = arial(8);
    auto f8 = [](Control c) {
        c.font = arial(8);
        return c;
    };
    // uuid, cert and lado lie to the right of the box, which ends at 6000, so the growth of the
    // name on the left must leave them where they are.
    Control uuid = f8(field("uuid", "UUID", QRectF(8250, 0, 3270, 220)));
    uuid.alignment = Qt::AlignHCenter | Qt::AlignTop;
    Control cert = f8(field("cert", "CERT", QRectF(9900, 240, 1300, 200)));
    cert.wordWrap = false;
    Control caja;
    caja.name = "caja";
    caja.kind = ControlKind::Box;
    // Encloses nombre (60 to 280) and debajo (300 to 520), so it has to stretch when the first
    // grows and pushes the second down.
    caja.rect = QRectF(0, 0, 6000, 600);
    r.sections.push_back(section("Detail", SectionKind::Detail, 700,
                                 {caja, f8(field("nombre", "NOMBRE", QRectF(60, 60, 5900, 220))),
                                  f8(label("debajo", "RFC: XAXX010101000", QRectF(60, 300, 5900, 220))),
                                  f8(label("lado", "SERIE CERT. SAT", QRectF(8250, 240, 1600, 200))), uuid, cert}));
    r.sections.push_back(section("ReportFooter", SectionKind::ReportFooter, 300, {f8(label("fin", "FIN", QRectF(0, 0, 1000, 220)))}));
    r.data = rows({"UUID", "CERT", "NOMBRE"}, {{kUuid, kCertificado, largo(300)}});
    ASSERT_TRUE(layout(r).ok);

    const Document& doc = *r.pages;
    const Item* nombre = doc.find("nombre");
    const Item* debajo = doc.find("debajo");
    ASSERT_TRUE(nombre && debajo);
    // How much the name grew beyond its designed 220. If it became 660 tall, crece would be 440:
    // debajo would start 680 below the top of nombre, the box would be 1040 tall and FIN would
    // start 1080 below.
    const double crece = nombre->rect.height() - 220;
    EXPECT_GT(crece, 200) << "the name wraps and its control grows";
    EXPECT_DOUBLE_EQ(debajo->rect.top() - nombre->rect.top(), 240 + crece) << "what is below moves down as much";
    EXPECT_DOUBLE_EQ(doc.find("caja")->rect.height(), 600 + crece) << "the box around them reaches as far";
    EXPECT_DOUBLE_EQ(doc.find("fin")->rect.top() - nombre->rect.top(), 700 - 60 + crece) << "the section grows";
    EXPECT_DOUBLE_EQ(doc.find("uuid")->rect.height(), 220) << "shrunk onto its one line";
    EXPECT_DOUBLE_EQ(doc.find("lado")->rect.top(), doc.find("cert")->rect.top()) << "nothing beside a value moves";

    const QString pdf = carpetaPdf() + QStringLiteral("valores_largos.pdf");
    ASSERT_TRUE(exportPdf(doc, pdf).ok);
    // Skipping ends the test here; the layout checks above have already run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // "-" sends the text to standard output. It is split at line breaks, so a value broken over
    // two lines is not found whole below.
    const QStringList lineas =
        nuv::test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).split(QLatin1Char('\n'));
    for (const QString& valor : {kUuid, kCertificado}) {
        EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [&](const QString& l) { return l.contains(valor); }))
            << valor.toStdString() << " whole on one line:\n" << lineas.join(QLatin1Char('\n')).toStdString();
    }
    const QString checker = nuv::test::overprintsTool();
    if (checker.isEmpty())
        GTEST_SKIP() << "../shared/pdf/overprints is not present";
    EXPECT_EQ(nuv::test::Sobreimpresiones(checker, pdf), QString());
}

namespace {

// A report whose one row holds a sub-report of `filas` rows of 300 twips,
// under a report header of `cabecera` twips, with a box drawn around it.
Report& conSubreporte(Report& r, int filas, double cabecera)
{
    auto hijo = std::make_shared<Report>();
    hijo->sections.push_back(section("Detail", SectionKind::Detail, 300, {field("fila", "N", QRectF(0, 0, 2000, 240))}));
    Control sub;
    sub.name = "sub";
    sub.kind = ControlKind::Subreport;
    // The designed height holds one row of 300. With canGrow the control stretches to all of them:
    // 100 rows need 30000 twips.
    sub.rect = QRectF(100, 100, 5000, 300);
    sub.canGrow = true;
    sub.subreport = hijo;
    // filas is captured by copy because bind runs during layout, after this function has returned.
    // The rows are numbered from 0, which the page test relies on to check their order.
    sub.bind = [filas](Control& self, FormatContext&) {
        QList<QVariantList> data;
        for (int i = 0; i < filas; ++i)
            data.append(QVariantList{i});
        self.subreport->data = rows({"N"}, data);
    };
    Control marco;
    marco.name = "marco";
    marco.kind = ControlKind::Box;
    marco.rect = QRectF(0, 0, 5200, 500);
    r.sections.push_back(section("ReportHeader", SectionKind::ReportHeader, cabecera, {label("titulo", "TITULO", QRectF(0, 0, 3000, 240))}));
    r.sections.push_back(section("PageHeader", SectionKind::PageHeader, 300, {label("columnas", "COLUMNAS", QRectF(0, 0, 3000, 240))}));
    // marco ends at 500 and despues starts at 520, so despues has to follow the last row down.
    r.sections.push_back(section("Detail", SectionKind::Detail, 600, {marco, sub, label("despues", "DESPUES", QRectF(0, 520, 2000, 240))}));
    r.data = rows({"X"}, {{1}});
    return r;
}

} // namespace

TEST(ReportEngine, SubreportRowsGoOnOnTheNextPage)
{
    Report r;
    conSubreporte(r, 100, 2000);
    ASSERT_TRUE(layout(r).ok);
    const Document& doc = *r.pages;
    // The lowest position an item may reach on a page, since this report has no page footer.
    const double fondo = r.page.paperHeight - r.page.marginBottom;
    ASSERT_EQ(doc.pageCount(), 3);
    // The rows start on the first page, right under the headers, and go on
    // in order on the next pages under the page header; none is cut.
    const Item* primera = doc.find("fila", 0);
    ASSERT_NE(primera, nullptr);
    EXPECT_EQ(primera->text, "0");
    // Top margin, report header of 2000, page header of 300, then the 100 by which the sub-report
    // sits inside its section: 2400 below the margin.
    EXPECT_DOUBLE_EQ(primera->rect.top(), r.page.marginTop + 2000 + 300 + 100);
    int siguiente = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        EXPECT_NE(doc.find("columnas", p), nullptr);
        for (const Item& it : doc.pages[std::size_t(p)].items) {
            EXPECT_LE(it.rect.bottom(), fondo + 0.5) << it.name.toStdString() << " on page " << p + 1;
            // The counter runs on across pages, so a row lost, repeated or out of order breaks the
            // match; the total after the loop catches rows lost at the end.
            if (it.name == QLatin1String("fila"))
                EXPECT_EQ(it.text.toInt(), siguiente++);
        }
    }
    EXPECT_EQ(siguiente, 100);
    // A continued page has neither the report header nor the 100 offset of the sub-report, so the
    // rows start right at 300.
    EXPECT_DOUBLE_EQ(doc.find("fila", 1)->rect.top(), r.page.marginTop + 300) << "page two goes on under its header";
    EXPECT_NE(doc.find("despues", 2), nullptr);
    // Tops are measured within a page, so the comparison holds because the last row shares the
    // third page with despues.
    EXPECT_GT(doc.find("despues", 2)->rect.top(), doc.findAll("fila").back()->rect.top());
    // The box around the rows prints its part on every page.
    for (int p = 0; p < 3; ++p)
        EXPECT_NE(doc.find("marco", p), nullptr) << "page " << p + 1;

    // A short band that does not fit the rest of a page moves whole.
    Report corto;
    // Four rows need 1200 twips, 900 more than the control's 300, so the section grows from 600 to
    // 1500. After a header of 13000 that is too much for the rest of the first page.
    conSubreporte(corto, 4, 13000);
    ASSERT_TRUE(layout(corto).ok);
    ASSERT_EQ(corto.pages->pageCount(), 2);
    EXPECT_EQ(corto.pages->find("fila", 0), nullptr);
    EXPECT_EQ(corto.pages->findAll("fila").size(), 4u);
}
