/*
 * Builds small reports in memory, runs them through run() or layout() and compares the outcome
 * with orders and positions worked out by hand. Tests of order log the format hooks as they fire;
 * tests of geometry look placed items up by control name in r.pages, which is read only after the
 * result has been checked. Positions are twips measured from the page corner, so margins count in
 * them, while a control's own rect is relative to its section. Several tests change a report after
 * a layout and lay it out again. A few at the end of the list call the row source and the value
 * formatters directly, without a report.
 */
#include "Fixture.h"
#include "platform/report/FieldFormat.h"
#include "platform/report/Fonts.h"

#include <gtest/gtest.h>

using namespace nuv::report;
using nuv::test::field;
using nuv::test::label;
using nuv::test::rows;
using nuv::test::section;
using nuv::test::texts;

namespace {

// Records "section:row" for every section formatted.
QStringList recordFormats(Report& r)
{
    // The list is shared because the hooks stay in the report after this function returns; each
    // holds its own reference, so a later run of the same report still has somewhere to write.
    auto log = std::make_shared<QStringList>();
    for (Section& s : r.sections) {
        r.onFormat(s.name, [log](FormatContext& ctx) {
            *log << QStringLiteral("%1:%2").arg(ctx.section().name).arg(ctx.row());
        });
    }
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
    // returning QStringList can't do. A failed run therefore still hands back the part of the log
    // it reached.
    const RunResult res = run(r);
    EXPECT_TRUE(res.ok) << res.error.toStdString();
    return *log;
}

} // namespace

// The sections are listed in band order, and the log shows which row each one sees: a group header
// sees the first row of its group, a group footer the last. The report footer is formatted before
// the page footer that closes the page under it.
TEST(ReportEngine, SectionsAndKeyedGroupsFormatInBandOrder)
{
    Report r;
    r.sections.push_back(section("RH", SectionKind::ReportHeader, 100));
    r.sections.push_back(section("PH", SectionKind::PageHeader, 100));
    r.sections.push_back(section("GHo", SectionKind::GroupHeader, 100));
    r.sections.back().group = "o";
    // The keys are spelled "a" here and "B" below while the columns are "A" and "B", so a group
    // key also finds its column regardless of case.
    r.sections.back().groupKey = "a";
    r.sections.push_back(section("GHi", SectionKind::GroupHeader, 100));
    r.sections.back().group = "i";
    r.sections.back().groupKey = "B";
    r.sections.push_back(section("D", SectionKind::Detail, 100));
    r.sections.push_back(section("GFi", SectionKind::GroupFooter, 100));
    r.sections.back().group = "i";
    r.sections.push_back(section("GFo", SectionKind::GroupFooter, 100));
    r.sections.back().group = "o";
    r.sections.push_back(section("PF", SectionKind::PageFooter, 100));
    r.sections.push_back(section("RF", SectionKind::ReportFooter, 100));
    // Row 2 changes only B, so just the inner group closes and reopens (GFi:1, GHi:2). Row 3
    // changes A from 1 to 2 while B stays "y"; the outer change must still close and reopen the
    // inner group, giving GFi:2, GFo:2, GHo:3, GHi:3.
    r.data = rows({"A", "B"}, {{1, "x"}, {1, "x"}, {1, "y"}, {2, "y"}});

    EXPECT_EQ(recordFormats(r), QStringList({"RH:0", "PH:0", "GHo:0", "GHi:0", "D:0", "D:1", "GFi:1", "GHi:2", "D:2", "GFi:2",
                                             "GFo:2", "GHo:3", "GHi:3", "D:3", "GFi:3", "GFo:3", "RF:3", "PF:3"}));
}

// With no groupKey there is no value whose change could end a group, so the headers appear once at
// row 0 and the footers once at the last row, 2. Headers open in the order listed, 3 to 1, and
// footers close from 1 to 3.
TEST(ReportEngine, GroupsWithoutKeySpanTheDocumentAndFootersCloseInnermostFirst)
{
    Report r;
    // Height 0 takes no room but doesn't skip the section: its hook is still expected in the log.
    r.sections.push_back(section("ReportHeader", SectionKind::ReportHeader, 0));
    for (const char* h : {"GroupHeader3", "GroupHeader2", "GroupHeader1"})
        r.sections.push_back(section(h, SectionKind::GroupHeader, 0));
    r.sections.push_back(section("Detail", SectionKind::Detail, 100));
    for (const char* f : {"GroupFooter1", "GroupFooter2", "GroupFooter3"})
        r.sections.push_back(section(f, SectionKind::GroupFooter, 0));
    r.data = rows({"X"}, {{1}, {2}, {3}});

    EXPECT_EQ(recordFormats(r), QStringList({"ReportHeader:0", "GroupHeader3:0", "GroupHeader2:0", "GroupHeader1:0", "Detail:0",
                                             "Detail:1", "Detail:2", "GroupFooter1:2", "GroupFooter2:2", "GroupFooter3:2"}));
}

TEST(ReportEngine, CanGrowTextPushesControlsBelowAndGrowsTheSection)
{
    Report r;
    r.page.marginLeft = 0;
    // Only this control may grow. "below" starts at 300, under its foot at 240, and has to move;
    // "side" starts at the same top and has to stay.
    Control desc = field("desc", "DESCRIPCION", QRectF(0, 0, 1500, 240));
    desc.canGrow = true;
    r.sections.push_back(section("Detail", SectionKind::Detail, 600,
                                 {desc, label("below", "abajo", QRectF(0, 300, 1500, 240)),
                                  label("side", "lado", QRectF(3000, 0, 1000, 240))}));
    const QString longText = QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece catorce");
    // The first row wraps in the 1500-twip box and the second fits on one line, so one run covers
    // both growing and not growing.
    r.data = rows({"descripcion"}, {{longText}, {"corto"}});
    ASSERT_TRUE(layout(r).ok);

    const Document& doc = *r.pages;
    const auto descs = doc.findAll("desc");
    const auto belows = doc.findAll("below");
    const auto sides = doc.findAll("side");
    ASSERT_EQ(descs.size(), 2u);
    // The growth is measured and not written as a constant, since the wrapped height depends on
    // the metrics of the font in use. The later checks are relative to it.
    const double growth = descs[0]->rect.height() - 240;
    EXPECT_GT(growth, 400) << "several wrapped lines";
    EXPECT_DOUBLE_EQ(belows[0]->rect.top() - descs[0]->rect.top(), 300 + growth);
    EXPECT_DOUBLE_EQ(sides[0]->rect.top(), descs[0]->rect.top()) << "controls beside the growing one stay";
    // The next detail starts below the grown section; a short text does not grow.
    EXPECT_DOUBLE_EQ(descs[1]->rect.top() - descs[0]->rect.top(), 600 + growth);
    EXPECT_DOUBLE_EQ(descs[1]->rect.height(), 240);
    EXPECT_DOUBLE_EQ(belows[1]->rect.top() - descs[1]->rect.top(), 300);
}

// The child report is one shared object, refilled by bind for each parent row: row "a" asks for 5
// lines and row "b" for 1, which makes the 6 items found below.
TEST(ReportEngine, SubreportIsBoundPerParentRowAndItsHeightSizesTheFrame)
{
    auto child = std::make_shared<Report>();
    child->sections.push_back(section("Detail", SectionKind::Detail, 200, {field("linea", "L", QRectF(0, 0, 1000, 200))}));

    Report r;
    r.page.marginLeft = 0;
    Control sub;
    sub.name = "sub";
    sub.kind = ControlKind::Subreport;
    // The frame ends at 100 + 300 = 400, above "after" at 450, so growth of the frame has to push
    // that label down.
    sub.rect = QRectF(500, 100, 4000, 300);
    sub.canGrow = true;
    sub.subreport = child;
    // Runs with the parent's current row at hand and replaces the child's data outright, so lines
    // of the previous parent row can't carry over. Row "a" with N = 5 yields "a-0" to "a-4".
    sub.bind = [](Control& self, FormatContext& parent) {
        QList<QVariantList> lines;
        for (int i = 0; i < parent.value("N").toInt(); ++i)
            lines.append({QStringLiteral("%1-%2").arg(parent.value("ID").toString()).arg(i)});
        self.subreport->data = rows({"L"}, lines);
    };
    Control empty = sub;
    empty.name = "sinreporte";
    // Resets the copy's pointer only; "sub" still holds the child. A subreport control with
    // neither report nor bind must be tolerated by the layout and leave no item.
    empty.subreport.reset();
    empty.bind = nullptr;
    empty.rect = QRectF(6000, 100, 1000, 300);
    r.sections.push_back(section("Detail", SectionKind::Detail, 500, {sub, empty, label("after", "x", QRectF(0, 450, 500, 40))}));
    r.data = rows({"ID", "N"}, {{"a", 5}, {"b", 1}});
    ASSERT_TRUE(layout(r).ok);

    const Document& doc = *r.pages;
    const auto lines = doc.findAll("linea");
    ASSERT_EQ(lines.size(), 6u);
    // Works back from the pushed label: 450 is its place in the section and 700 the growth, 5 *
    // 200 - 300. If the frame grew by another amount, top0 would be off and the check on the fifth
    // line, at top0 + 100 + 800, would fail.
    const double top0 = doc.findAll("after")[0]->rect.top() - 450 - 700; // section top of row a
    EXPECT_EQ(lines[0]->text, "a-0");
    EXPECT_DOUBLE_EQ(lines[0]->rect.left(), 500);
    EXPECT_DOUBLE_EQ(lines[4]->rect.top(), top0 + 100 + 4 * 200);
    // Five lines make 1000 twips: the frame grows by 700 and pushes "after".
    const auto after = doc.findAll("after");
    EXPECT_DOUBLE_EQ(after[0]->rect.top(), top0 + 450 + 700);
    // Row b: one line (200) fits in the 300 frame; the section keeps 500.
    EXPECT_EQ(lines[5]->text, "b-0");
    // Row a's section takes its 500 plus the 700 of growth, so row b starts 1200 lower. If growth
    // leaked from one row into the next, "after" would miss its place at top1 + 450.
    const double top1 = top0 + 500 + 700;
    EXPECT_DOUBLE_EQ(after[1]->rect.top(), top1 + 450);
    EXPECT_DOUBLE_EQ(lines[5]->rect.top(), top1 + 100);
    EXPECT_EQ(doc.find("sinreporte"), nullptr);
}

// The hook edits the control and section copies or originals it is given through ctx, and the
// layout has to use the edited format, visibility, position, text and height for that row.
TEST(ReportEngine, FormatHookChangesAreApplied)
{
    Report r;
    r.page.marginLeft = 0;
    r.sections.push_back(section("Detail", SectionKind::Detail, 300,
                                 {field("importe", "IMPORTE", QRectF(0, 0, 2000, 240), "$#,##0.00"),
                                  label("oculto", "no se ve", QRectF(2000, 0, 1000, 240)),
                                  label("movido", "aqui", QRectF(3000, 0, 1000, 240)),
                                  field("texto", "T", QRectF(4000, 0, 1000, 240))}));
    r.sections.push_back(section("GroupFooter1", SectionKind::GroupFooter, 500, {label("nunca", "x", QRectF(0, 0, 10, 10))}));
    r.sections.push_back(section("ReportFooter", SectionKind::ReportFooter, 100, {label("fin", "fin", QRectF(0, 0, 500, 240))}));
    r.data = rows({"IMPORTE", "MONEDA", "T"}, {{"1234.5", "EUR", "abc"}, {"10", "MXN", "def"}});
    r.onFormat("Detail", [](FormatContext& ctx) {
        const bool euro = ctx.value("moneda").toString() == "EUR";
        // The mask set here formats the value of the current row, so masking has to come after the
        // hook. Both branches assign it, as they do the top and the height, so the second row
        // doesn't depend on what the first left behind.
        ctx.control("importe").format = euro ? QStringLiteral("€#,##0.00") : QStringLiteral("$#,##0.00");
        ctx.control("oculto").visible = false;
        ctx.control("movido").setTop(euro ? 100 : 0);
        // The bound value is already in text when the hook runs: "abc" from column T is read, and
        // "ABC" is what must print.
        ctx.control("texto").text = ctx.control("texto").text.toUpper();
        ctx.section().height = euro ? 800 : 300;
    });
    // Hides the whole section from its own hook, so its 500 twips must be given up after
    // formatting and not reserved beforehand.
    r.onFormat("GroupFooter1", [](FormatContext& ctx) { ctx.section().visible = false; });
    ASSERT_TRUE(layout(r).ok);

    const Document& doc = *r.pages;
    const auto importes = doc.findAll("importe");
    ASSERT_EQ(importes.size(), 2u);
    EXPECT_EQ(importes[0]->text, "€1,234.50");
    EXPECT_EQ(importes[1]->text, "$10.00");
    EXPECT_EQ(doc.find("oculto"), nullptr);
    EXPECT_EQ(doc.findAll("texto")[0]->text, "ABC");
    EXPECT_DOUBLE_EQ(doc.findAll("movido")[0]->rect.top() - importes[0]->rect.top(), 100);
    // The distance between the two rows is the height the hook gave the first one, 800, and not
    // the designed 300.
    EXPECT_DOUBLE_EQ(importes[1]->rect.top() - importes[0]->rect.top(), 800);
    EXPECT_EQ(doc.find("nunca"), nullptr);
    // The hidden footer takes no room: the report footer follows the last detail.
    EXPECT_DOUBLE_EQ(doc.find("fin")->rect.top() - importes[1]->rect.top(), 300);
}

namespace {

// Fills the caller's report with a layout whose page breaks can be computed: 600 for the report
// header and 300 for each other band, with one detail per row. It returns the same object, and
// appends sections, so it expects a report that has none yet.
Report& pagedReport(Report& r, int rowCount)
{
    r.sections.push_back(section("ReportHeader", SectionKind::ReportHeader, 600, {label("titulo", "TITULO", QRectF(0, 0, 3000, 300))}));
    r.sections.push_back(section("PageHeader", SectionKind::PageHeader, 300, {label("encabezado", "ENCABEZADO", QRectF(0, 0, 3000, 240))}));
    r.sections.push_back(section("Detail", SectionKind::Detail, 300, {field("n", "N", QRectF(0, 0, 1000, 240))}));
    Control pagina;
    pagina.name = "pagina";
    pagina.kind = ControlKind::PageNumber;
    // {page} and {pages} are replaced when the item is placed in the finished document; the paging
    // test expects "Página 1 de 2" on the first of two pages.
    pagina.text = "Página {page} de {pages}";
    pagina.rect = QRectF(5000, 0, 3000, 240);
    r.sections.push_back(section("PageFooter", SectionKind::PageFooter, 300, {pagina}));
    r.sections.push_back(section("ReportFooter", SectionKind::ReportFooter, 300, {label("fin", "FIN", QRectF(0, 0, 1000, 240))}));
    QList<QVariantList> data;
    for (int i = 1; i <= rowCount; ++i)
        data.append(QVariantList{i});
    r.data = rows({"N"}, data);
    return r;
}

} // namespace

// Of the 60 rows, 44 go on page one and 16 on page two, which leaves the report footer ample room
// there. The page footer must sit at the foot on both, even where the rows end early.
TEST(ReportEngine, PagesBreakBeforeTheFooterAndCountTheirPages)
{
    Report r;
    pagedReport(r, 60);
    ASSERT_TRUE(layout(r).ok);
    const Document& doc = *r.pages;
    ASSERT_EQ(doc.pageCount(), 2);
    const double bodyBottom = r.page.paperHeight - r.page.marginBottom;
    for (int p = 0; p < 2; ++p) {
        const Item* footer = doc.find("pagina", p);
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->text, QStringLiteral("Página %1 de 2").arg(p + 1));
        EXPECT_DOUBLE_EQ(footer->rect.top(), bodyBottom - 300);
        EXPECT_NE(doc.find("encabezado", p), nullptr) << "page header on every page";
        for (const Item& it : doc.pages[std::size_t(p)].items) {
            // The field starts at the top of its 300-twip section, so its top plus 300 is the foot
            // of the row. That may touch the page footer, which begins 300 above the body's end,
            // but not enter it; 0.5 absorbs rounding.
            if (it.name == "n")
                EXPECT_LE(it.rect.top() + 300, bodyBottom - 300 + 0.5);
        }
    }
    // Page one: report header, then the page header below it.
    EXPECT_DOUBLE_EQ(doc.find("titulo", 0)->rect.top(), r.page.marginTop);
    EXPECT_DOUBLE_EQ(doc.find("encabezado", 0)->rect.top(), r.page.marginTop + 600);
    // (14400 body - 300 footer - 600 - 300) / 300 = 44 rows on page one.
    int firstPageRows = 0;
    for (const Item& it : doc.pages[0].items)
        firstPageRows += it.name == "n";
    EXPECT_EQ(firstPageRows, 44);
    EXPECT_NE(doc.find("fin", 1), nullptr);
    EXPECT_EQ(doc.find("titulo", 1), nullptr);
}

// 100 rows need three pages: 44 on the first, then (14400 - 300 - 300) / 300 = 46 on the second,
// and 10 on the third.
TEST(ReportEngine, TwoPassRunShowsThePageCountToHooks)
{
    for (bool twoPass : {false, true}) {
        Report r;
        pagedReport(r, 100);
        r.twoPassPageCount = twoPass;
        auto seen = std::make_shared<QList<int>>();
        r.onFormat("PageFooter", [seen](FormatContext& ctx) { *seen << ctx.pageCount(); });
        ASSERT_TRUE(layout(r).ok);
        EXPECT_EQ(r.pages->pageCount(), 3);
        // Only the last call is compared, because earlier ones may belong to a pass that doesn't
        // know the total yet. In a single pass a hook reads 0, meaning unknown, even on the last
        // page.
        EXPECT_EQ(seen->last(), twoPass ? 3 : 0);
    }
}

// Combines a break inside a section with a page change after it. The two groups take two pages
// each, and the change requested after the last group must not add a fifth.
TEST(ReportEngine, NewPageAfterAndPageBreakControls)
{
    Report r;
    Section gh = section("GH", SectionKind::GroupHeader, 300, {field("g", "G", QRectF(0, 0, 1000, 240))});
    gh.groupKey = "G";
    gh.group = "g";
    Section gf = section("GF", SectionKind::GroupFooter, 600,
                         {label("antes", "antes", QRectF(0, 0, 1000, 240)), label("despues", "despues", QRectF(0, 400, 1000, 200))});
    gf.group = "g";
    gf.newPage = NewPage::After;
    Control brk;
    brk.name = "PageBreak1";
    brk.kind = ControlKind::PageBreak;
    brk.rect = QRectF(0, 300, 0, 0);
    // Appended after both labels although it lies between them at 300: a break divides the section
    // by its position, not by its place in the list. "antes" at 0 stays and "despues" at 400 moves
    // on.
    gf.controls.push_back(brk);
    r.sections = {gh, section("Detail", SectionKind::Detail, 300), gf};
    r.data = rows({"G"}, {{"a"}, {"b"}});

    ASSERT_TRUE(layout(r).ok);
    // Group a: header+detail+"antes" | "despues" | group b ... | "despues" (no blank page after).
    EXPECT_EQ(r.pages->pageCount(), 4);
    EXPECT_EQ(texts(*r.pages, 1), QStringList({"despues"}));
    // What follows the break keeps its distance from it: 400 - 300 = 100 below the top margin.
    EXPECT_DOUBLE_EQ(r.pages->find("despues", 1)->rect.top(), r.page.marginTop + 100);

    // The sections were copied into the report, so changes have to go through r; editing gf here
    // would do nothing. With both causes of a break off, everything fits on one page.
    r.sectionAt("GF").newPage = NewPage::None;
    r.at("PageBreak1").enabled = false;
    ASSERT_TRUE(layout(r).ok);
    EXPECT_EQ(r.pages->pageCount(), 1);
}

TEST(ReportEngine, PageBreakAtTheFootOfABandSendsWhatFollowsToANewPage)
{
    Report r;
    Control brk;
    brk.name = "PageBreak1";
    brk.kind = ControlKind::PageBreak;
    // The break lies exactly at the section's height, 600, so no control of this section follows
    // it. It has to act on the next section instead, and "extras" opens page two.
    brk.rect = QRectF(0, 600, 0, 0);
    Section gf = section("GF", SectionKind::GroupFooter, 600, {label("totales", "totales", QRectF(0, 0, 1000, 240))});
    gf.controls.push_back(brk);
    Section rf = section("RF", SectionKind::ReportFooter, 300, {label("extras", "extras", QRectF(0, 0, 1000, 240))});
    r.sections = {section("Detail", SectionKind::Detail, 300), gf, rf};
    r.data = rows({"G"}, {{"a"}});
    ASSERT_TRUE(layout(r).ok);
    EXPECT_EQ(r.pages->pageCount(), 2);
    EXPECT_EQ(texts(*r.pages, 1), QStringList({"extras"}));
    // Nothing after it: no blank page.
    r.sections.pop_back();
    ASSERT_TRUE(layout(r).ok);
    EXPECT_EQ(r.pages->pageCount(), 1);
    // Disabled, or beyond the band: what follows stays on the page.
    r.sections.push_back(rf);
    r.at("PageBreak1").enabled = false;
    ASSERT_TRUE(layout(r).ok);
    EXPECT_EQ(r.pages->pageCount(), 1);
    // Enabled again so that the next layout tests the position alone: at 900 the break lies past
    // the 600-twip section and must have no effect.
    r.at("PageBreak1").enabled = true;
    r.at("PageBreak1").rect.moveTop(900);
    ASSERT_TRUE(layout(r).ok);
    EXPECT_EQ(r.pages->pageCount(), 1);
}

// The body is 14400 twips, so 30000 need three pages. "l14" ends at 14240 and still fits on the
// first; "l15" starts at 15000 and moves to the second; "l29" at 29000 lies past 28800 and needs
// the third.
TEST(ReportEngine, SectionTallerThanAPageSplitsAcrossPages)
{
    Report r;
    std::vector<Control> controls;
    for (int i = 0; i < 30; ++i)
        controls.push_back(label(QStringLiteral("l%1").arg(i), QString::number(i), QRectF(0, i * 1000, 1000, 240)));
    r.sections.push_back(section("Detail", SectionKind::Detail, 30000, controls));
    r.data = rows({"X"}, {{1}});
    ASSERT_TRUE(layout(r).ok);
    EXPECT_EQ(r.pages->pageCount(), 3);
    EXPECT_NE(r.pages->find("l14", 0), nullptr);
    EXPECT_NE(r.pages->find("l15", 1), nullptr);
    // What did not fit keeps its distance from the page boundary.
    const double body = r.page.paperHeight - r.page.marginTop - r.page.marginBottom;
    // 15000 - 14400 = 600, so "l15" prints 600 below the top margin and isn't pulled up to it.
    EXPECT_DOUBLE_EQ(r.pages->find("l15", 1)->rect.top(), r.page.marginTop + 15000 - body);
}

// A report footer that does not fit under the lines moves whole to the next
// page; one that may go on prints there what fits and goes on on the next
// page, cut at the lowest line that no text and no box runs across, and what
// goes on keeps its distance from that line.
TEST(ReportEngine, FooterThatMayGoOnPrintsWhatFitsAndContinues)
{
    Control recuadro;
    recuadro.name = "recuadro";
    recuadro.kind = ControlKind::Box;
    recuadro.rect = QRectF(0, 1000, 4000, 2000);
    // The height, 5440, is the foot of "aval", so the footer fits whole only where at least that
    // much room is left. "dentro" lies inside the box and must go with it.
    const Section pie = section("RF", SectionKind::ReportFooter, 5440,
                                {label("totales", "totales", QRectF(0, 0, 1000, 240)), recuadro,
                                 label("dentro", "dentro", QRectF(100, 1200, 1000, 240)),
                                 label("firma", "firma", QRectF(0, 3500, 1000, 1200)), label("aval", "aval", QRectF(0, 5200, 1000, 240))});
    const struct {
        int lineas; // 1000 twips each, of a 14400-twip body
        bool sigue;
        QStringList primera; // the footer's items on the page of the last line
        // The room left is 14400 less 1000 per line. Ten lines leave 4400, inside "firma" (3500 to
        // 4700), so the cut goes back to the box's foot at 3000. Twelve leave 2400, inside the box
        // (1000 to 3000), so it goes back to 240, the foot of "totales". Eight leave 6400 and
        // nothing is cut.
        double corte;        // where the footer ends on it
    } casos[] = {
        {10, false, {}, 0},
        {10, true, {"totales", "recuadro", "dentro"}, 3000}, // the room ends inside "firma"
        {12, true, {"totales"}, 240},                         // the room ends inside the box
        {8, true, {"totales", "recuadro", "dentro", "firma", "aval"}, 5440},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.lineas << (c.sigue ? " may go on" : " moves whole"));
        Report r;
        r.sections = {section("Detail", SectionKind::Detail, 1000, {field("n", "N", QRectF(0, 0, 1000, 240))}), pie};
        r.sections.back().continueOnNextPage = c.sigue;
        QList<QVariantList> filas;
        for (int i = 0; i < c.lineas; ++i)
            filas << QVariantList{i};
        r.data = rows({"N"}, filas);
        ASSERT_TRUE(layout(r).ok);
        const Document& doc = *r.pages;
        // Even twelve lines fill just 12000 of the body, so the last line is on the first page in
        // each case.
        const int ultima = 0;
        QStringList aqui;
        for (const Item& it : doc.pages[ultima].items)
            if (it.section == "RF")
                aqui << it.name;
        EXPECT_EQ(aqui, c.primera);
        // Tells whether a second page is expected, which isn't the same as c.sigue: the footer
        // that moves whole also needs one, and the one that may go on doesn't when all five items
        // fit.
        const bool sigue = c.primera.size() < 5;
        ASSERT_EQ(doc.pageCount(), sigue ? 2 : 1);
        if (!sigue)
            continue;
        for (const char* n : {"totales", "recuadro", "dentro", "firma", "aval"}) {
            if (c.primera.contains(QLatin1String(n)))
                continue;
            const Item* it = doc.find(QLatin1String(n), 1);
            ASSERT_NE(it, nullptr) << n;
            // Uses the designed top less the cut. After ten lines "firma" prints 3500 - 3000 = 500
            // below the margin; a footer moved whole has a cut of 0 and keeps its designed
            // offsets.
            EXPECT_DOUBLE_EQ(it->rect.top(), r.page.marginTop + r.control(QLatin1String(n))->top() - c.corte) << n;
        }
    }
}

// A caption set from the left whose words reach the control that starts
// where its box ends keeps a word's space before it, printing smaller; one
// with room to spare, or with nothing beside it, keeps its size.
TEST(ReportEngine, CaptionsNeverTouchTheirNeighbour)
{
    const struct {
        const char* caso;
        // The caption's box ends at 570. A neighbour at 570 touches it, while one at 900 leaves
        // 330 twips free.
        double vecino; // left of the next caption; 0: none
        bool menor;
    } casos[] = {{"touching", 570, true}, {"room to spare", 900, false}, {"alone", 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Control unidad = label("unidad", "UNIDAD", QRectF(0, 0, 570, 180));
        unidad.font.size = 7;
        unidad.font.bold = true;
        std::vector<Control> controles{unidad};
        if (c.vecino > 0)
            controles.push_back(label("clave", "CLAVE", QRectF(c.vecino, 0, 855, 180)));
        Report r;
        r.sections = {section("Detail", SectionKind::Detail, 300, controles)};
        r.data = rows({"X"}, {{1}});
        ASSERT_TRUE(layout(r).ok);
        const Item* it = r.pages->find("unidad", 0);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->font.size < 7, c.menor) << it->font.size;
        // Places the text again with the font and box the item ended up with, so the check below
        // is on the printed extent of the words and not on the box.
        const PlacedText t = placeText(it->rect, it->text, it->font, it->alignment, it->wordWrap);
        ASSERT_EQ(t.lines.size(), 1u);
        // The text may reach at most 60 twips short of the neighbour, with 1 more allowed for
        // rounding: for a neighbour at 570 that is 511 from the item's left.
        if (c.vecino > 0)
            EXPECT_LE(t.lines[0].x.back(), it->rect.left() + c.vecino - 60 + 1);
    }
}

// A heading is never left alone at the foot of a page: when the room ends
// inside the block under it, the heading goes on with its block on the next
// page. A caption followed by more captions (a legend) is no heading and
// may stay.
TEST(ReportEngine, HeadingGoesOnWithItsBlock)
{
    for (const bool bloqueConValores : {true, false}) {
        SCOPED_TRACE(bloqueConValores ? "values under the heading" : "captions under the caption");
        // The two variants have the same box and differ in kind alone: a bound field makes the
        // caption above it a heading, a label makes it part of a legend.
        Control bloque = bloqueConValores ? field("bloque", "N", QRectF(0, 1240, 1000, 1200)) : label("bloque", "leyenda", QRectF(0, 1240, 1000, 1200));
        Section pie = section("RF", SectionKind::ReportFooter, 2440,
                              {field("valor", "N", QRectF(0, 0, 1000, 240)), label("titulo", "D A T O S", QRectF(0, 1000, 1000, 240)), bloque});
        pie.continueOnNextPage = true;
        Report r;
        r.sections = {section("Detail", SectionKind::Detail, 1000, {field("n", "N", QRectF(0, 0, 1000, 240))}), pie};
        QList<QVariantList> filas;
        // Twelve rows leave 2400 of the body for a footer of 2440, so the room ends inside the
        // block (1240 to 2440). The nearest clear line is 1240, right under the caption, which is
        // the cut that would leave a heading alone.
        for (int i = 0; i < 12; ++i)
            filas << QVariantList{i};
        r.data = rows({"N"}, filas);
        ASSERT_TRUE(layout(r).ok);
        const Document& doc = *r.pages;
        ASSERT_EQ(doc.pageCount(), 2);
        EXPECT_NE(doc.find("valor", 0), nullptr);
        // Compares both ways: the caption must be absent from page one above values and present
        // there above another caption.
        EXPECT_EQ(doc.find("titulo", 0) != nullptr, !bloqueConValores);
        EXPECT_NE(doc.find("bloque", 1), nullptr);
        if (bloqueConValores) {
            // The heading keeps its distance from the block.
            ASSERT_NE(doc.find("titulo", 1), nullptr);
            EXPECT_DOUBLE_EQ(doc.find("bloque", 1)->rect.top() - doc.find("titulo", 1)->rect.top(), 240);
        }
    }
}

TEST(ReportEngine, HookErrorStopsTheRunWithoutReportEnd)
{
    Report r;
    pagedReport(r, 3);
    bool ended = false;
    r.onReportEnd = [&](Report&) { ended = true; };
    // Asking for a control that doesn't exist must end the run with an error in the result and not
    // an exception in the caller. The message has to name the control, so that the faulty hook can
    // be found.
    r.onFormat("Detail", [](FormatContext& ctx) { ctx.control("noexiste").visible = false; });
    const RunResult res = run(r);
    EXPECT_FALSE(res.ok);
    EXPECT_TRUE(res.error.contains("noexiste"));
    // A failed run leaves no document at all, not even the pages begun before the error, so
    // callers must check the result before using r.pages.
    EXPECT_FALSE(r.pages);
    EXPECT_FALSE(ended);
}

TEST(ReportEngine, FieldsBindByNameIgnoringCaseFirstColumnWins)
{
    // The first and third column are the same name once case is ignored. A lookup under either
    // spelling answers from the first, although the third holds "stored".
    MemoryRowSource src({"ADDENDA", "x", "Addenda"}, {{"", 1, "stored"}});
    EXPECT_EQ(src.value(0, "addenda").toString(), "");
    EXPECT_EQ(src.value(0, "X").toInt(), 1);
    // An unknown column gives an invalid QVariant and no error, so a caller can tell a missing
    // column from one that holds a value.
    EXPECT_FALSE(src.value(0, "none").isValid());
    // Rows under the columns of another find them alike.
    const MemoryRowSource same(src, {{"a", 2, "b"}, {"c", 3, "d"}});
    EXPECT_EQ(same.rowCount(), 2);
    EXPECT_EQ(same.value(1, "addenda").toString(), "c");
    EXPECT_EQ(same.value(0, "Addenda").toString(), "a");
    EXPECT_EQ(same.value(1, "X").toInt(), 3);
    EXPECT_EQ(src.rowCount(), 1);
    // The columns are gathered over all maps, ignoring case: "a" and "A" become one and "b" the
    // second. Row 0 has no "b", so its cell stays invalid.
    const MemoryRowSource maps = MemoryRowSource::fromMaps({{{"a", 1}}, {{"b", 2}, {"A", 3}}});
    EXPECT_EQ(maps.columnCount(), 2);
    EXPECT_EQ(maps.value(1, "a").toInt(), 3);
    EXPECT_FALSE(maps.value(0, "B").isValid());
}

TEST(ReportEngine, FieldMasks)
{
    // Numbers may arrive as text. "2.675" must give 2.68, which needs rounding on the decimal
    // digits, since the nearest double is slightly below 2.675. Null prints as nothing, and text
    // that isn't a number passes through unchanged.
    struct Case {
        QVariant value;
        // The decimals under 0 are always printed and those under # only when present, so
        // "#,##0.00##" gives 1,234.50 but also 1,234.5678. One comma groups the whole number, and
        // the minus goes before the currency sign. In dates mm is the month, but the minutes after
        // hh; nn is the minutes too.
        const char* mask;
        const char* expected;
    } const cases[] = {
        {QVariant(1234.5), "#,##0.00", "1,234.50"},
        {QString("1234.5678"), "#,##0.00##", "1,234.5678"},
        {QString("1234.5"), "#,##0.00##", "1,234.50"},
        {QString("2.675"), "#,##0.00", "2.68"},
        {QString("0.5"), "#,##0.00", "0.50"},
        {QVariant(-3), "$#,##0.00", "-$3.00"},
        {QString("1234567.891"), "$ ###,##0.00", "$ 1,234,567.89"},
        {QVariant(12), "€###,###,##0.00", "€12.00"},
        {QString("2024-03-05T10:07:09"), "yyyy-mm-ddThh:mm:ss", "2024-03-05T10:07:09"},
        {QDateTime(QDate(2024, 12, 1), QTime(8, 5)), "dd/mm/yyyy hh:nn", "01/12/2024 08:05"},
        {QVariant(), "#,##0.00", ""},
        {QString("abc"), "#,##0.00", "abc"},
        {QString("texto"), "", "texto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.mask), QString::fromUtf8(c.expected)) << c.mask << " " << c.value.toString().toStdString();
}

// What a layout places past its print width is cut at it, as a sub-report is
// cut at what is left of its parent's width: a text there fits into what
// is left; a control that starts beyond the edge prints nothing.
TEST(ReportEngine, ControlsPastThePrintWidthAreCutAtIt)
{
    Report r;
    r.page.marginLeft = 300;
    // The edge is at 300 + 11640 = 11940 on the page. "tarde" would start at 12000, past it;
    // "corta" would run from 11100 to 12500 and has to be cut.
    r.page.printWidth = 11640;
    Control tarde = label("tarde", "I", QRectF(11700, 0, 300, 240));
    Control corta = label("corta", "IMPORTE TOTAL", QRectF(10800, 0, 1400, 240));
    auto hijo = std::make_shared<Report>();
    hijo->sections.push_back(section("Detail", SectionKind::Detail, 240, {label("dentro", "RENGLON LARGO DEL HIJO", QRectF(0, 0, 3000, 240))}));
    hijo->data = rows({"X"}, {{1}});
    Control sub;
    sub.name = "sub";
    sub.kind = ControlKind::Subreport;
    // The frame starts at 10440 on the page, which leaves 1500 of its 3000 twips. The child's text
    // is as wide as the whole frame, so the limit has to reach into the child's own layout.
    sub.rect = QRectF(10140, 300, 3000, 240);
    sub.subreport = hijo;
    r.sections.push_back(section("Detail", SectionKind::Detail, 600, {tarde, corta, sub}));
    r.data = rows({"X"}, {{1}});
    ASSERT_TRUE(layout(r).ok);
    EXPECT_FALSE(r.pages->find("tarde"));
    for (const char* n : {"corta", "dentro"}) {
        const Item* it = r.pages->find(QLatin1String(n));
        ASSERT_TRUE(it) << n;
        EXPECT_LE(it->rect.right(), 300 + 11640 + 0.5) << n;
    }
}

// An amount in a box too narrow for it shrinks on one line, never split at
// a thousands comma; a caption in a sliver of a box, too narrow for any of
// its words, prints nothing instead of standing letter by letter.
TEST(ReportEngine, AmountsNeverWrapAndSliversStaySlivers)
{
    Report r;
    r.page.marginLeft = 0;
    Control importe = field("importe", "IMPORTE", QRectF(0, 0, 900, 200), "#,##0.00");
    importe.font.size = 8;
    Control astilla = label("astilla", "Pago en una sola exhibición", QRectF(2000, 0, 120, 285));
    astilla.font.size = 7;
    r.sections.push_back(section("Detail", SectionKind::Detail, 300, {importe, astilla}));
    r.data = rows({"IMPORTE"}, {{QStringLiteral("1237037025.78")}});
    ASSERT_TRUE(layout(r).ok);
    const Item* it = r.pages->find("importe");
    ASSERT_TRUE(it);
    EXPECT_EQ(it->text, QStringLiteral("1,237,037,025.78"));
    // Measured with the item's final font, so this fails if the font wasn't reduced enough for 900
    // twips. The height check that follows makes sure the box didn't grow instead.
    EXPECT_EQ(measureText(it->text, it->font, it->rect.width(), it->wordWrap).lines, 1);
    EXPECT_EQ(it->rect.height(), 200);
    EXPECT_FALSE(r.pages->find("astilla"));
}

// A value prints alike whatever database holds it: PostgreSQL hands NUMERIC
// over as text padded to its scale and dates as dates; the embedded
// database, numbers as numbers and dates as their text.
TEST(ReportEngine, ValuesPrintAlikeOnEveryEngine)
{
    const struct {
        QVariant leido;
        // Says whether the column is a decimal one. The text alone can't tell: "0.160000" is
        // shortened to "0.16" when the flag is set and left as it is otherwise.
        bool decimal;
        // Only zeros after a decimal point are dropped, along with a point left bare: "2.000000"
        // becomes "2", while "120" keeps its zero. A date and time becomes text, and a value that
        // is already a number is returned unchanged.
        QVariant impreso;
    } casos[] = {
        {QStringLiteral("2.000000"), true, QStringLiteral("2")},
        {QStringLiteral("0.160000"), true, QStringLiteral("0.16")},
        {QStringLiteral("-1234.500"), true, QStringLiteral("-1234.5")},
        {QStringLiteral("120"), true, QStringLiteral("120")},
        {QStringLiteral("0.160000"), false, QStringLiteral("0.160000")},
        {QDateTime(QDate(2025, 3, 10), QTime(12, 0)), false, QStringLiteral("2025-03-10 12:00:00")},
        {QVariant(2.5), true, QVariant(2.5)},
    };
    for (const auto& c : casos)
        EXPECT_EQ(engineNeutral(c.leido, c.decimal), c.impreso) << c.leido.toString().toStdString();
}
