#pragma once
// The design of a banded report: sections of controls positioned in twips
// (1/1440 inch), with C++ format hooks. Layout data comes from files (see
// LayoutLoader); a layout class derives from Report and attaches its hooks.

#include "platform/report/RowSource.h"
#include "platform/report/Toolbar.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nuv::report {

struct Document;
struct ControlIndex;
class Report;
class FormatContext;

enum class ControlKind { Label, Field, Picture, Line, Box, Frame, Subreport, PageBreak, PageNumber, PageCount };
enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };
enum class SizeMode { Clip, Stretch, Zoom };
enum class NewPage { None, Before, After, BeforeAfter };

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

struct Control {
    QString name;
    ControlKind kind = ControlKind::Label;
    // Position and size in twips, relative to the section (or to the frame
    // holding it). A line runs from topLeft() to bottomRight().
    QRectF rect;
    bool visible = true;

    // Caption of a label, text of a field; for page number/count controls an
    // optional template with {page} and {pages}.
    QString text;
    QString field;  // bound column of fields and pictures
    QString format; // VB-style output mask
    FontSpec font;
    // The font properties the layout gives the control itself (FontSpec's
    // members in order, one bit each); the others follow the report's default.
    quint8 fontOwn = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool canGrow = false;
    bool canShrink = false;
    QColor foreColor = Qt::black;
    QColor backColor; // invalid: transparent
    double lineWidth = 15;

    QByteArray picture; // encoded image (file contents or a BLOB)
    SizeMode sizeMode = SizeMode::Clip;

    std::vector<Control> children; // frame contents
    bool enabled = true;           // page break

    // Sub-report: the child layout and, optionally, a binder called for every
    // parent row before the section's format hook (it sets the child's data).
    std::shared_ptr<Report> subreport;
    std::function<void(Control& self, FormatContext& parent)> bind;

    // Value of the bound column for the current row (set by the engine).
    QVariant value;
    QString boundText;

    double left() const { return rect.left(); }
    double top() const { return rect.top(); }
    double width() const { return rect.width(); }
    double height() const { return rect.height(); }
    void setLeft(double v) { rect.moveLeft(v); }
    void setTop(double v) { rect.moveTop(v); }
    void setWidth(double v) { rect.setWidth(v); }
    void setHeight(double v) { rect.setHeight(v); }
    void setPictureFile(const QString& path);
};

struct Section {
    QString name;
    SectionKind kind = SectionKind::Detail;
    double height = 0;
    bool visible = true;
    bool canGrow = true;
    bool canShrink = false;
    NewPage newPage = NewPage::None;
    // A band that does not fit in what is left of the page prints there what
    // fits and goes on on the next page, cut only where no control runs
    // across; without it the band moves whole to the next page.
    bool continueOnNextPage = false;
    QString group;    // pairs a group header with its footer
    QString groupKey; // column whose change starts a new group; empty: one group
    QColor backColor;
    std::vector<Control> controls;

    Control* control(const QString& name);
};

struct PageSetup {
    double paperWidth = 12240;  // letter
    double paperHeight = 15840;
    double marginLeft = 720;
    double marginRight = 720;
    double marginTop = 720;
    double marginBottom = 720;
    double printWidth = 10800;
};

using FormatHook = std::function<void(FormatContext&)>;

class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;
    QString caption;
    // Name of the print job; the caption when empty.
    QString documentName;
    PageSetup page;
    FontSpec defaultFont;
    std::vector<Section> sections; // in band order
    QByteArray watermark;
    SizeMode watermarkSizeMode = SizeMode::Zoom;
    std::shared_ptr<RowSource> data;

    // Run the whole report twice so that hooks see the page count.
    bool twoPassPageCount = false;

    // Viewer settings.
    Toolbar toolbar;
    bool rulerVisible = false;
    int fromPage = -1; // printer range, -1: all
    int toPage = -1;

    // Hooks. Section hooks are keyed by section name (case-insensitive).
    void onFormat(const QString& section, FormatHook hook);
    const FormatHook* formatHook(const QString& section) const;
    std::function<void(Report&)> onReportStart;
    std::function<void(Report&)> onReportEnd;
    // Raised once the pages of a lay-out are final (after the page count's
    // second pass), before ReportEnd: what it changes on them is what every
    // viewer, printer and export gets.
    std::function<void(Report&, Document&)> onPagesLaidOut;
    // Viewer events. A key hook returns true when it handled the key; without
    // one, Esc closes the viewer.
    std::function<bool(Report&, int key, ViewerControl&)> onKeyPress;
    std::function<void(Report&, Tool& tool, ViewerControl&)> onToolbarClick;
    // Raised when the viewer showing the report closes.
    std::function<void(Report&)> onTerminate;

    Section* section(const QString& name);
    const Section* section(const QString& name) const;
    Control* control(const QString& name);
    // The same for a name written in the code: found without making a text
    // of it first.
    Control* control(QLatin1StringView name);
    // As control(), but throws std::runtime_error naming the missing control.
    Control& at(const QString& name);
    Control& at(QLatin1StringView name);
    Section& sectionAt(const QString& name);

    // Pages of the last run; null before the first run.
    std::shared_ptr<Document> pages;

    // Hooks change texts, visibility and geometry as they go. The engine keeps
    // the sections as they stand when a run starts and puts them back before
    // its second pass. With keepDesignAcrossRuns (layouts whose hooks rewrite
    // their controls) the state of the first run's start is kept and put back
    // before every later run too, so two lay-outs give the same pages.
    // Sub-reports start every run (one per parent row) from their design.
    bool keepDesignAcrossRuns = false;
    // A report laid out once and then dropped (a PDF written and closed)
    // keeps no copy of its design for runs that never come.
    bool layOutOnce = false;
    void keepDesign() { m_design = sections; m_hasDesign = true; }
    void restoreDesign()
    {
        if (m_hasDesign)
            sections = m_design;
    }
    bool hasDesign() const { return m_hasDesign; }

    // The index of where each control is (made from the sections on the
    // first look-up, or by indexControls()); another report with the same
    // sections (a copy of the same layout) may use it instead of making its
    // own.
    void indexControls();
    std::shared_ptr<const ControlIndex> controlIndex() const { return m_index; }
    void useControlIndex(std::shared_ptr<const ControlIndex> index) { m_index = std::move(index); }

private:
    std::map<QString, FormatHook> m_hooks;
    std::vector<Section> m_design;
    bool m_hasDesign = false;
    // Where each control name is found first, as a search from the start
    // finds it: the section and the positions down the frames, with the
    // lengths of the arrays on the way. A place is used only while every
    // array on its way is as long as it was and the control there keeps the
    // name; a name the index lacks is missing while the sections hold as
    // many controls as they did. Hooks change texts, places and what shows,
    // and give the controls they add names of their own, so the place is the
    // one a search from the start finds. The index holds no pointer: the
    // reports loaded from one layout, and their copies of the design, share
    // it as it was made once.
    std::shared_ptr<const ControlIndex> m_index;
    template <typename Name>
    Control* placed(const Name& name);
};

// What a format hook sees: the section being formatted, the current row and
// the page being filled.
class FormatContext {
public:
    FormatContext(Report& report, Section& section, const RowSource* data, int row, int pageNumber, int pageCount)
        : m_report(report), m_section(section), m_data(data), m_row(row), m_page(pageNumber), m_pages(pageCount)
    {
    }
    Report& report() const { return m_report; }
    Section& section() const { return m_section; }
    Control& control(const QString& name) const;
    // Value of a column in the current row (invalid when there is none).
    QVariant value(const QString& column) const;
    // Whether the rows carry that column (any letter case).
    bool hasColumn(const QString& column) const;
    int row() const { return m_row; }
    // Page number being filled (1-based); page count is 0 until known.
    int pageNumber() const { return m_page; }
    int pageCount() const { return m_pages; }

private:
    Report& m_report;
    Section& m_section;
    const RowSource* m_data;
    int m_row;
    int m_page;
    int m_pages;
};

} // namespace nuv::report
