#include "platform/report/Engine.h"

#include "platform/report/FieldFormat.h"
#include "platform/report/Fonts.h"

#include <QHash>
#include <QImage>
#include <QReadWriteLock>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace nuv::report {

namespace {

constexpr double Epsilon = 0.5;
constexpr int MaxSubreportDepth = 12;

std::atomic<int> g_pagesHeldInMemory{50};

struct Band {
    QString section;
    double height = 0;
    std::vector<Item> items; // rects relative to the band's top
    std::vector<double> breaks;
    // Where the band may go on on the next page: between the rows of the
    // sub-reports it holds.
    std::vector<double> cuts;
    NewPage newPage = NewPage::None;
    // It may print what fits and go on on the next page between its controls.
    bool continues = false;
};

class ImageCache {
public:
    QImage get(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return {};
        const auto key = std::make_pair(bytes.constData(), bytes.size());
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        QImage img = decoded(bytes);
        m_cache.emplace(key, img);
        return img;
    }

private:
    // Pictures already decoded, by content, for every report of the process:
    // a logo printed on every document is decoded once, and workers printing
    // at once do not wait for each other on the image readers' lock. Bounded;
    // when full it starts again.
    static QImage decoded(const QByteArray& bytes)
    {
        struct Entry {
            QByteArray bytes;
            QImage image;
        };
        static QReadWriteLock lock;
        static QHash<size_t, Entry> byContent;
        static qsizetype held = 0;
        constexpr qsizetype MaxEntries = 64;
        constexpr qsizetype MaxBytes = 32 * 1024 * 1024;
        const size_t key = qHash(bytes);
        std::optional<Entry> found;
        {
            QReadLocker read(&lock);
            const auto it = byContent.constFind(key);
            if (it != byContent.constEnd())
                found = *it;
        }
        if (found && found->bytes == bytes)
            return found->image;
        QImage img = QImage::fromData(bytes);
        const qsizetype cost = bytes.size() + img.sizeInBytes();
        if (cost > MaxBytes)
            return img;
        QHash<size_t, Entry> full; // let go of with no lock held
        QWriteLocker write(&lock);
        if (byContent.size() >= MaxEntries || held + cost > MaxBytes) {
            full.swap(byContent);
            held = 0;
        }
        const auto old = byContent.constFind(key);
        if (old != byContent.constEnd())
            held -= old->bytes.size() + old->image.sizeInBytes();
        byContent.insert(key, Entry{bytes, img});
        held += cost;
        return img;
    }

    std::map<std::pair<const char*, qsizetype>, QImage> m_cache;
};

class Engine {
public:
    // What a report prints is cut at its print width (a sub-report at what
    // is left of its parent's width where it stands): a control placed past
    // it prints only as far as that edge, and not at all when it starts
    // beyond.
    Engine(Report& report, int knownPageCount, ImageCache& images, int depth = 0, double clipRight = -1)
        : m_report(report), m_knownPages(knownPageCount), m_images(images), m_depth(depth),
          m_clipRight(clipRight >= 0 ? clipRight : report.page.printWidth)
    {
        if (m_depth > MaxSubreportDepth)
            throw std::runtime_error("sub-reports nested too deeply");
    }

    Document paginate();
    Band continuous(int pageNumber);

private:
    // Section iteration shared by pages and sub-reports.
    template <typename Emit>
    void walk(Emit&& visit);
    std::optional<Band> format(Section& section, int row);
    void bind(std::vector<Control>& controls, int row);
    struct Placed {
        Control* c = nullptr;
        double width = 0; // as far as the print width lets it reach
        double growth = 0;
        double shift = 0;
        std::optional<Band> child;  // a sub-report's rows
        std::optional<TextFit> fit; // how a text prints
        std::vector<Placed> inner;  // a frame's controls
    };
    struct Arranged {
        double extension = 0;    // how far controls moved or grew down
        double lowest = 0;       // lowest edge after that
        double designLowest = 0; // lowest edge as designed
    };
    Arranged arrange(std::vector<Control>& controls, std::vector<Placed>& placed, double right);
    static double grownBy(const Arranged& a, double height, bool canGrow, bool canShrink);
    void emitItems(std::vector<Placed>& placed, const QString& section, double dx, double dy, bool top, Band& band);
    void build(Section& section, Band& band);
    void addControlItem(const Control& c, const QString& section, double dx, double dy, double width, double height,
                        const std::optional<TextFit>& fit, Band& band);

    // Pages.
    void place(Band band);
    void placeSegment(Band seg);
    void putSegment(Band& seg);
    void ensurePage();
    void openPage(bool withHeader);
    void closePage();
    void breakPage();
    double limit() const { return m_bodyBottom - m_footerReserve; }
    void putItems(std::vector<Item>& items, double dy);
    void finishPage();
    void keep(Page page);

    Report& m_report;
    int m_knownPages;
    ImageCache& m_images;
    int m_depth;
    double m_clipRight;
    const RowSource* m_data = nullptr;
    int m_row = -1;
    int m_pageNumber = 1;

    Document m_doc;
    // The page being filled, and how many were opened.
    Page m_page;
    int m_opened = 0;
    bool m_pageOpen = false;
    bool m_pageHasBody = false;
    // Whether the open page's body printed a text or a picture of the
    // document, and whether any finished page did.
    bool m_pagePrinted = false;
    bool m_anyPrinted = false;
    // Finished pages that printed nothing, while no page has.
    std::vector<Page> m_blank;
    // Where the finished pages go once there are more than a short
    // document's; none while they stay in m_doc.pages.
    std::shared_ptr<PageStore> m_store;
    bool m_mayStore = true;
    bool m_pendingBreak = false;
    double m_y = 0;
    double m_bodyBottom = 0;
    double m_footerReserve = 0;
    double m_headerHeight = 0; // of the page header on the current page
};

template <typename Emit>
void Engine::walk(Emit&& visit)
{
    m_data = m_report.data.get();
    const int rows = m_data ? m_data->rowCount() : 0;

    std::vector<Section*> headers;
    std::vector<Section*> footers; // footers[i] closes headers[i]
    Section* detail = nullptr;
    Section* reportHeader = nullptr;
    Section* reportFooter = nullptr;
    std::vector<Section*> looseFooters;
    for (Section& s : m_report.sections) {
        switch (s.kind) {
        case SectionKind::ReportHeader: reportHeader = &s; break;
        case SectionKind::ReportFooter: reportFooter = &s; break;
        case SectionKind::GroupHeader: headers.push_back(&s); break;
        case SectionKind::GroupFooter: looseFooters.push_back(&s); break;
        case SectionKind::Detail: detail = &s; break;
        default: break;
        }
    }
    // Pair footers with headers by group name, else by nesting order.
    footers.assign(headers.size(), nullptr);
    std::vector<Section*> unpaired;
    for (Section* f : looseFooters) {
        auto it = std::find_if(headers.begin(), headers.end(), [f](Section* h) {
            return !h->group.isEmpty() && h->group.compare(f->group, Qt::CaseInsensitive) == 0;
        });
        if (it != headers.end())
            footers[std::size_t(it - headers.begin())] = f;
        else
            unpaired.push_back(f);
    }
    // Footers are stored innermost first: the first unpaired footer closes the
    // innermost unpaired header.
    for (std::size_t i = headers.size(); i-- > 0 && !unpaired.empty();) {
        if (!footers[i]) {
            footers[i] = unpaired.front();
            unpaired.erase(unpaired.begin());
        }
    }

    m_row = rows > 0 ? 0 : -1;
    if (reportHeader)
        visit(*reportHeader, m_row, true);
    const int groups = int(headers.size());
    for (int r = 0; r < rows; ++r) {
        int broken = r == 0 ? 0 : groups;
        if (r > 0) {
            for (int g = 0; g < groups; ++g) {
                const QString& key = headers[std::size_t(g)]->groupKey;
                if (!key.isEmpty() && m_data->value(r - 1, key) != m_data->value(r, key)) {
                    broken = g;
                    break;
                }
            }
            for (int g = groups - 1; g >= broken; --g) {
                if (Section* f = footers[std::size_t(g)]) {
                    m_row = r - 1;
                    visit(*f, r - 1, false);
                }
            }
        }
        m_row = r;
        for (int g = broken; g < groups; ++g)
            visit(*headers[std::size_t(g)], r, false);
        if (detail)
            visit(*detail, r, false);
    }
    if (rows > 0) {
        m_row = rows - 1;
        for (int g = groups - 1; g >= 0; --g) {
            if (Section* f = footers[std::size_t(g)])
                visit(*f, rows - 1, false);
        }
        for (Section* f : unpaired)
            visit(*f, rows - 1, false);
    }
    if (reportFooter)
        visit(*reportFooter, m_row, false);
}

void Engine::bind(std::vector<Control>& controls, int row)
{
    for (Control& c : controls) {
        if (!c.field.isEmpty()) {
            c.value = m_data ? m_data->value(row, c.field) : QVariant();
            if (c.kind == ControlKind::Picture) {
                c.picture = c.value.toByteArray();
            } else {
                c.boundText = c.value.isNull() ? QString() : c.value.toString();
                c.text = c.boundText;
            }
        }
        bind(c.children, row);
    }
}

std::optional<Band> Engine::format(Section& section, int row)
{
    bind(section.controls, row);
    FormatContext ctx(m_report, section, m_data, row, m_pageNumber, m_knownPages);
    std::function<void(std::vector<Control>&)> binders = [&](std::vector<Control>& controls) {
        for (Control& c : controls) {
            if (c.bind)
                c.bind(c, ctx);
            binders(c.children);
        }
    };
    binders(section.controls);
    if (const FormatHook* hook = m_report.formatHook(section.name))
        (*hook)(ctx);
    if (!section.visible)
        return std::nullopt;
    Band band;
    band.section = section.name;
    band.newPage = section.newPage;
    band.continues = section.continueOnNextPage;
    build(section, band);
    return band;
}

QString displayText(const Control& c)
{
    if (c.format.isEmpty())
        return c.text;
    // A text a hook left alone is formatted from the column's own value.
    const QVariant v = (!c.field.isEmpty() && c.text == c.boundText) ? c.value : QVariant(c.text);
    return formatValue(v, c.format);
}

void Engine::addControlItem(const Control& c, const QString& section, double dx, double dy, double width, double height,
                            const std::optional<TextFit>& fit, Band& band)
{
    Item it;
    it.name = c.name;
    it.section = section;
    it.rect = QRectF(c.rect.left() + dx, c.rect.top() + dy, width, height);
    it.font = c.font;
    it.alignment = c.alignment;
    it.wordWrap = c.wordWrap;
    it.foreColor = c.foreColor;
    it.backColor = c.backColor;
    it.lineWidth = c.lineWidth;
    switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::Field:
        it.kind = Item::Kind::Text;
        it.caption = c.kind == ControlKind::Label;
        it.text = displayText(c);
        if (fit) {
            it.font.size = fit->size;
            it.wordWrap = fit->wordWrap;
        }
        break;
    case ControlKind::PageNumber:
    case ControlKind::PageCount:
        it.kind = Item::Kind::Text;
        it.pageMask = c.format;
        it.pageTemplate = c.text;
        it.pageText = !c.text.isEmpty() ? Item::PageText::Template
            : c.kind == ControlKind::PageNumber ? Item::PageText::Number
                                                 : Item::PageText::Count;
        break;
    case ControlKind::Picture:
        it.kind = Item::Kind::Picture;
        it.image = m_images.get(c.picture);
        it.sizeMode = c.sizeMode;
        if (it.image.isNull() && !c.backColor.isValid())
            return;
        break;
    case ControlKind::Line:
        it.kind = Item::Kind::Line;
        it.rect = QRectF(QPointF(c.rect.left() + dx, c.rect.top() + dy), QSizeF(width, height));
        break;
    case ControlKind::Box:
        it.kind = Item::Kind::Box;
        break;
    case ControlKind::Frame:
        if (!c.backColor.isValid())
            return;
        it.kind = Item::Kind::Box;
        it.lineWidth = 0;
        break;
    default:
        return;
    }
    band.items.push_back(std::move(it));
}

namespace {

double upper(const QRectF& r)
{
    return std::min(r.top(), r.bottom());
}

double lower(const QRectF& r)
{
    return std::max(r.top(), r.bottom());
}

// A text keeps this much room before the control that starts where its box
// ends on its line, about a word's space at the layouts' sizes.
constexpr double TextGap = 60;

// The width a label's or a value's words may take: its box, less a word's
// space when a value or a caption set from the left starts at (or a little
// before) its right edge on the same line and the text is set from the left
// too, so that the two never read as one word. A caption that ends in its
// colon is told from its value by it and keeps its size.
double textRoom(const Control& c, const std::vector<Control>& controls, double width)
{
    const Qt::Alignment h = c.alignment & Qt::AlignHorizontal_Mask;
    const QString words = displayText(c).trimmed();
    if (h & (Qt::AlignRight | Qt::AlignHCenter) || words.isEmpty() || (c.kind == ControlKind::Label && words.endsWith(QLatin1Char(':'))))
        return width;
    const double right = c.rect.left() + width;
    double room = width;
    for (const Control& d : controls) {
        if (&d == &c || !d.visible || (d.kind != ControlKind::Label && d.kind != ControlKind::Field))
            continue;
        // Only a text set from its own left edge starts there.
        if (d.alignment & (Qt::AlignRight | Qt::AlignHCenter))
            continue;
        const double start = d.rect.left();
        if (start < right - TextGap || start > right + 15)
            continue;
        if (upper(d.rect) >= lower(c.rect) - Epsilon || lower(d.rect) <= upper(c.rect) + Epsilon)
            continue;
        room = std::min(room, start - c.rect.left() - TextGap);
    }
    return std::max(room, width / 2);
}

} // namespace

Engine::Arranged Engine::arrange(std::vector<Control>& controls, std::vector<Placed>& placed, double right)
{
    Arranged a;
    for (Control& c : controls) {
        if (!c.visible)
            continue;
        Placed p;
        p.c = &c;
        p.width = c.rect.width();
        // A control that reaches past the print width is cut at it; one
        // that starts there prints nothing. A rule drawn leftwards or down
        // a column keeps its ends.
        const double from = std::min(c.rect.left(), c.rect.right());
        if (from >= right - Epsilon && c.kind != ControlKind::PageBreak)
            continue;
        if (c.rect.right() > right + Epsilon && c.rect.width() > 0)
            p.width = right - c.rect.left();
        const double design = c.height();
        if (c.kind == ControlKind::Label || c.kind == ControlKind::Field) {
            // A value is never cut: it prints smaller or the control grows.
            const double room = textRoom(c, controls, p.width);
            p.fit = fitText(displayText(c), c.font, QSizeF(room, c.rect.height()), c.wordWrap, c.canGrow, c.canShrink);
            // A caption in a sliver of a box, too narrow for its words at
            // any size, stays a sliver: it is not stood up letter by letter.
            if (c.kind == ControlKind::Label && p.fit->wordsBroken)
                continue;
            const double delta = p.fit->height - design;
            if (std::abs(delta) > Epsilon)
                p.growth = delta;
        } else if (c.kind == ControlKind::Subreport && c.subreport) {
            Engine child(*c.subreport, m_knownPages, m_images, m_depth + 1, right - c.rect.left());
            p.child = child.continuous(m_pageNumber);
            const double delta = p.child->height - design;
            if ((delta > Epsilon && c.canGrow) || (delta < -Epsilon && c.canShrink))
                p.growth = delta;
        } else if (c.kind == ControlKind::Frame) {
            const Arranged inner = arrange(c.children, p.inner, right - c.rect.left());
            p.growth = grownBy(inner, design, c.canGrow, c.canShrink);
        }
        a.designLowest = std::max(a.designLowest, lower(c.rect));
        placed.push_back(std::move(p));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) { return x.c->top() < y.c->top(); });
    // A control moves down by as much as the controls above it moved or grew.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Placed& p = placed[i];
        const double top = upper(p.c->rect);
        std::optional<double> shift;
        for (std::size_t j = 0; j < i; ++j) {
            const Placed& q = placed[j];
            // Only a control that starts above this one pushes it: a control
            // of no height beside it (a sub-report frame at the same top) does
            // not. One that ends below this one's top pushes it only when it
            // stands over it.
            const QRectF& r = p.c->rect;
            const QRectF& o = q.c->rect;
            const bool over = std::min(o.left(), o.right()) < std::max(r.left(), r.right()) - Epsilon
                && std::max(o.left(), o.right()) > std::min(r.left(), r.right()) + Epsilon;
            const bool pushes = q.c->kind != ControlKind::Box && q.c->kind != ControlKind::Line && q.c->kind != ControlKind::Frame;
            if (upper(o) < top - Epsilon && (lower(o) <= top + Epsilon || (over && pushes && q.growth > Epsilon))) {
                const double moved = q.shift + q.growth;
                shift = shift ? std::max(*shift, moved) : moved;
            }
        }
        p.shift = shift.value_or(0);
    }
    // A box or a rule drawn around controls that moved or grew reaches down
    // as far as they do.
    for (Placed& p : placed) {
        const ControlKind k = p.c->kind;
        const QRectF r = p.c->rect;
        if (!(k == ControlKind::Box || (k == ControlKind::Line && r.height() != 0) || (k == ControlKind::Frame && p.inner.empty())))
            continue;
        double reach = 0;
        for (const Placed& q : placed) {
            if (&q == &p || q.c->kind == ControlKind::Box || q.c->kind == ControlKind::Line)
                continue;
            const QRectF o = q.c->rect;
            const bool inside = upper(o) >= upper(r) - Epsilon && lower(o) <= lower(r) + Epsilon;
            // A rule beside a row grows with it; a box only with what is in it.
            const bool across = k == ControlKind::Line
                || std::min(o.right(), std::max(r.left(), r.right())) >= std::max(o.left(), std::min(r.left(), r.right())) - Epsilon;
            if (inside && across)
                reach = std::max(reach, q.shift + q.growth - p.shift);
        }
        if (reach > Epsilon && r.height() >= 0)
            p.growth += reach;
    }
    for (const Placed& p : placed) {
        a.extension = std::max(a.extension, p.shift + p.growth);
        a.lowest = std::max(a.lowest, lower(p.c->rect) + p.shift + p.growth);
    }
    return a;
}

// How much a section or frame of the given height grows over what it holds.
// One that may grow follows every control that moved; one that may not
// still holds what its controls grew beyond its design, so that nothing
// prints over what follows it.
double Engine::grownBy(const Arranged& a, double height, bool canGrow, bool canShrink)
{
    double grown = height;
    if (canGrow && a.extension > 0)
        grown = height + a.extension;
    else if (!canGrow)
        grown = height + std::max(0.0, a.lowest - std::max(height, a.designLowest));
    if (canShrink)
        grown = std::min(grown, a.lowest);
    return grown - height;
}

void Engine::emitItems(std::vector<Placed>& placed, const QString& section, double dx, double dy, bool top, Band& band)
{
    for (Placed& p : placed) {
        const Control& c = *p.c;
        const double h = c.height() + p.growth;
        if (c.kind == ControlKind::PageBreak) {
            if (top && c.enabled)
                band.breaks.push_back(c.top() + p.shift);
            continue;
        }
        if (c.kind == ControlKind::Subreport) {
            if (p.child) {
                const double x = dx + c.left();
                const double y = dy + c.top() + p.shift;
                for (Item& it : p.child->items) {
                    it.rect.translate(x, y);
                    band.items.push_back(std::move(it));
                }
                // The sub-report may go on on the next page between its rows.
                band.cuts.push_back(y);
                for (double cut : p.child->cuts)
                    band.cuts.push_back(y + cut);
                band.cuts.push_back(y + p.child->height);
            }
            continue;
        }
        addControlItem(c, section, dx, dy + p.shift, p.width, h, p.fit, band);
        if (c.kind == ControlKind::Frame)
            emitItems(p.inner, section, dx + c.left(), dy + c.top() + p.shift, false, band);
    }
}

void Engine::build(Section& section, Band& band)
{
    std::vector<Placed> placed;
    const Arranged a = arrange(section.controls, placed, m_clipRight);
    band.height = section.height + grownBy(a, section.height, section.canGrow, section.canShrink);
    emitItems(placed, section.name, 0, 0, true, band);
    // A section that a hook made lower than what it prints still holds it:
    // what follows starts below.
    for (const Item& it : band.items) {
        if (it.kind != Item::Kind::Text || !it.text.trimmed().isEmpty() || it.pageText != Item::PageText::None)
            band.height = std::max(band.height, lower(it.rect));
    }
    std::sort(band.breaks.begin(), band.breaks.end());
    std::sort(band.cuts.begin(), band.cuts.end());
}

Band Engine::continuous(int pageNumber)
{
    // A sub-report runs once per parent row: each run starts from its design.
    if (m_report.hasDesign())
        m_report.restoreDesign();
    else
        m_report.keepDesign();
    m_pageNumber = pageNumber;
    if (m_report.onReportStart)
        m_report.onReportStart(m_report);
    Band out;
    // Its page header heads it once, above its first row (a sub-report has
    // no pages of its own); without rows it prints nothing at all.
    const bool conFilas = m_report.data && m_report.data->rowCount() > 0;
    if (conFilas) {
        m_data = m_report.data.get();
        m_row = 0;
        for (Section& s : m_report.sections) {
            if (s.kind != SectionKind::PageHeader)
                continue;
            if (auto b = format(s, 0)) {
                for (Item& it : b->items) {
                    it.rect.translate(0, out.height);
                    out.items.push_back(std::move(it));
                }
                out.height += b->height;
            }
        }
    }
    walk([&](Section& s, int row, bool) {
        if (auto b = format(s, row)) {
            if (!out.items.empty())
                out.cuts.push_back(out.height);
            for (Item& it : b->items) {
                it.rect.translate(0, out.height);
                out.items.push_back(std::move(it));
            }
            for (double cut : b->cuts)
                out.cuts.push_back(out.height + cut);
            out.height += b->height;
        }
    });
    if (m_report.onReportEnd)
        m_report.onReportEnd(m_report);
    return out;
}

void Engine::putItems(std::vector<Item>& items, double dy)
{
    Page& page = m_page;
    for (Item& it : items) {
        it.rect.translate(m_report.page.marginLeft, dy);
        page.items.push_back(std::move(it));
    }
}

void Engine::openPage(bool withHeader)
{
    m_page = Page();
    m_pagePrinted = false;
    m_pageNumber = ++m_opened;
    m_pageOpen = true;
    m_pageHasBody = false;
    m_pendingBreak = false;
    m_y = m_report.page.marginTop;
    m_bodyBottom = m_report.page.paperHeight - m_report.page.marginBottom;
    m_footerReserve = 0;
    m_headerHeight = 0;
    for (const Section& s : m_report.sections) {
        if (s.kind == SectionKind::PageFooter && s.visible)
            m_footerReserve += s.height;
    }
    if (!withHeader)
        return;
    for (Section& s : m_report.sections) {
        if (s.kind != SectionKind::PageHeader)
            continue;
        if (auto b = format(s, m_row)) {
            putItems(b->items, m_y);
            m_y += b->height;
            m_headerHeight += b->height;
        }
    }
}

void Engine::closePage()
{
    for (Section& s : m_report.sections) {
        if (s.kind != SectionKind::PageFooter)
            continue;
        if (auto b = format(s, m_row)) {
            putItems(b->items, m_bodyBottom - b->height);
        }
    }
    m_pageOpen = false;
    finishPage();
}

// A page whose body printed nothing of the document (only empty space
// after a page break, under its page header and footer) is left out,
// unless nothing at all is printed.
void Engine::finishPage()
{
    Page done = std::move(m_page);
    m_page = Page();
    if (m_pagePrinted) {
        if (!m_anyPrinted)
            m_blank.clear();
        m_anyPrinted = true;
        keep(std::move(done));
    } else if (!m_anyPrinted) {
        m_blank.push_back(std::move(done));
    }
}

void Engine::keep(Page page)
{
    if (m_store) {
        if (m_store->append(page))
            return;
        // The file failed: its pages come back and the rest stay in memory.
        for (int p = 0; p < m_store->count(); ++p)
            m_doc.pages.push_back(m_store->read(p, m_store->pictures()));
        m_store.reset();
        m_mayStore = false;
    }
    m_doc.pages.push_back(std::move(page));
    if (!m_mayStore || int(m_doc.pages.size()) <= pagesHeldInMemory())
        return;
    // A long report: its pages go to a page file from here on.
    auto store = std::make_shared<PageStore>();
    for (const Page& p : m_doc.pages) {
        if (!store->append(p)) {
            m_mayStore = false;
            return;
        }
    }
    m_store = std::move(store);
    m_doc.pages.clear();
}

void Engine::breakPage()
{
    if (m_pageOpen)
        closePage();
    m_pendingBreak = false;
}

void Engine::ensurePage()
{
    if (m_pendingBreak)
        breakPage();
    if (!m_pageOpen)
        openPage(true);
}

void Engine::place(Band band)
{
    if ((band.newPage == NewPage::Before || band.newPage == NewPage::BeforeAfter) && m_pageOpen && m_pageHasBody)
        m_pendingBreak = true;
    // Enabled page breaks cut the band into segments, each starting a page.
    std::vector<double> cuts{0};
    for (double b : band.breaks) {
        if (b > cuts.back() + Epsilon && b < band.height - Epsilon)
            cuts.push_back(b);
    }
    cuts.push_back(std::max(band.height, cuts.back()));
    std::vector<Band> segments(cuts.size() - 1);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        segments[k].section = band.section;
        segments[k].height = cuts[k + 1] - cuts[k];
        segments[k].continues = band.continues;
    }
    auto segmentOf = [&](double y) {
        for (std::size_t s = 0; s + 1 < cuts.size(); ++s) {
            if (y < cuts[s + 1] - Epsilon)
                return s;
        }
        return segments.size() - 1;
    };
    for (Item& it : band.items) {
        const std::size_t k = segmentOf(it.rect.top());
        it.rect.translate(0, -cuts[k]);
        segments[k].items.push_back(std::move(it));
    }
    for (double c : band.cuts) {
        const std::size_t k = segmentOf(c);
        segments[k].cuts.push_back(c - cuts[k]);
    }
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (k > 0)
            m_pendingBreak = true;
        placeSegment(std::move(segments[k]));
    }
    if (band.newPage == NewPage::After || band.newPage == NewPage::BeforeAfter)
        m_pendingBreak = true;
    // A break at the very foot of the band sends what follows to a new page.
    for (double b : band.breaks)
        if (std::abs(b - band.height) <= Epsilon && band.height > Epsilon)
            m_pendingBreak = true;
}

namespace {

// Texts and pictures are never cut in two by a page end.
bool solid(const Item& it)
{
    return it.kind == Item::Kind::Text || it.kind == Item::Kind::Picture;
}

bool straddles(const Item& it, double y)
{
    return upper(it.rect) < y - Epsilon && lower(it.rect) > y + Epsilon;
}

// What a reader sees of an item: a picture, or a text with something in it.
bool shown(const Item& it)
{
    return solid(it) && lower(it.rect) - upper(it.rect) > Epsilon
           && (it.kind == Item::Kind::Picture || !it.text.trimmed().isEmpty() || it.pageText != Item::PageText::None);
}

// How far under a heading its block starts: a line of column captions
// may stand between them.
constexpr double HeadingReach = 720;

// Whether a cut at y would leave a heading alone at the foot of the page:
// the last line above it holds captions only and a value or a picture, the
// block the heading belongs to, starts just under it. A heading goes with
// its block to the next page.
bool headingAbove(const Band& band, double y)
{
    double rowTop = -1;
    for (const Item& it : band.items) {
        if (shown(it) && lower(it.rect) <= y + Epsilon)
            rowTop = std::max(rowTop, upper(it.rect));
    }
    if (rowTop < 0)
        return false;
    // A value left empty beside a caption still makes its line a line of values.
    const bool captionsAbove = std::all_of(band.items.begin(), band.items.end(), [&](const Item& it) {
        return !solid(it) || lower(it.rect) > y + Epsilon || lower(it.rect) <= rowTop + Epsilon || it.caption;
    });
    return captionsAbove && std::any_of(band.items.begin(), band.items.end(), [&](const Item& it) {
        return shown(it) && !it.caption && upper(it.rect) >= y - Epsilon && upper(it.rect) < y + HeadingReach;
    });
}

// Where a band that does not fit in `room` goes on on the next page: the
// lowest boundary between sub-report rows that fits, cuts no text and
// leaves no heading behind.
std::optional<double> rowCut(const Band& band, double room)
{
    for (auto c = band.cuts.rbegin(); c != band.cuts.rend(); ++c) {
        if (*c > room + Epsilon || *c <= Epsilon || *c >= band.height - Epsilon)
            continue;
        if (std::none_of(band.items.begin(), band.items.end(), [&](const Item& it) { return solid(it) && straddles(it, *c); })
            && !headingAbove(band, *c))
            return *c;
    }
    return std::nullopt;
}

// Where a band that may go on on the next page ends on this one: the lowest
// line within `room` that no item runs across and that leaves no heading
// alone above it, with a text or a picture above it so that the page gets
// something of the band.
std::optional<double> gapCut(const Band& band, double room)
{
    std::vector<double> lines;
    for (const Item& it : band.items) {
        const double y = lower(it.rect);
        if (y > Epsilon && y <= room + Epsilon && y < band.height - Epsilon)
            lines.push_back(y);
    }
    std::sort(lines.begin(), lines.end(), std::greater<>());
    for (double y : lines) {
        if (std::any_of(band.items.begin(), band.items.end(), [&](const Item& it) { return straddles(it, y); }) || headingAbove(band, y))
            continue;
        if (std::any_of(band.items.begin(), band.items.end(), [&](const Item& it) { return solid(it) && lower(it.rect) <= y + Epsilon; }))
            return y;
    }
    return std::nullopt;
}

// Splits a band at y: what starts above stays, the rest moves up to start
// the next page. A box or rule across y prints in two parts.
Band splitBand(Band& band, double y)
{
    Band rest;
    rest.section = band.section;
    rest.height = std::max(0.0, band.height - y);
    std::vector<Item> stay;
    for (Item& it : band.items) {
        if (upper(it.rect) >= y - Epsilon) {
            it.rect.translate(0, -y);
            rest.items.push_back(std::move(it));
            continue;
        }
        if (!solid(it) && lower(it.rect) > y + Epsilon) {
            Item below = it;
            QRectF r = it.rect.normalized();
            below.rect = QRectF(r.left(), 0, r.width(), r.bottom() - y);
            it.rect = QRectF(r.left(), r.top(), r.width(), y - r.top());
            rest.items.push_back(std::move(below));
        }
        stay.push_back(std::move(it));
    }
    for (double c : band.cuts) {
        if (c > y + Epsilon)
            rest.cuts.push_back(c - y);
    }
    band.items = std::move(stay);
    band.height = y;
    band.cuts.clear();
    return rest;
}

// Bands up to this share of a page move whole to the next page rather than
// go on there between their sub-report rows.
constexpr double KeepTogetherShare = 1.0 / 3.0;

} // namespace

void Engine::putSegment(Band& seg)
{
    const bool printed = std::any_of(seg.items.begin(), seg.items.end(), [](const Item& it) {
        return it.kind == Item::Kind::Picture || (it.kind == Item::Kind::Text && !it.text.trimmed().isEmpty());
    });
    if (printed)
        m_pagePrinted = true;
    putItems(seg.items, m_y);
    m_y += seg.height;
    m_pageHasBody = m_pageHasBody || seg.height > 0 || !seg.items.empty();
}

void Engine::placeSegment(Band seg)
{
    for (;;) {
        ensurePage();
        const double avail = limit() - m_y;
        if (seg.height <= avail + Epsilon) {
            putSegment(seg);
            return;
        }
        // A band that may go on prints here what fits between its controls.
        // A band that fills a good part of a page starts here and goes on
        // on the next page between its sub-report rows, instead of leaving
        // this page empty.
        std::optional<double> goesOn = seg.continues ? gapCut(seg, avail) : std::nullopt;
        const double fresh = limit() - m_report.page.marginTop - m_headerHeight;
        if (!goesOn && (!m_pageHasBody || seg.height > fresh * KeepTogetherShare))
            goesOn = rowCut(seg, avail);
        if (goesOn) {
            Band rest = splitBand(seg, *goesOn);
            putSegment(seg);
            m_pendingBreak = true;
            seg = std::move(rest);
            continue;
        }
        if (m_pageHasBody) {
            m_pendingBreak = true;
            continue;
        }
        // Taller than a whole page with no row to go on from: it goes on
        // where the page ends, above any text that would be cut there.
        double cut = avail;
        for (bool moved = true; moved;) {
            moved = false;
            for (const Item& it : seg.items) {
                if (solid(it) && straddles(it, cut) && upper(it.rect) > Epsilon) {
                    cut = upper(it.rect);
                    moved = true;
                }
            }
        }
        if (cut <= Epsilon)
            cut = avail; // a single text taller than the page prints whole here
        Band rest = splitBand(seg, cut);
        putSegment(seg);
        m_y = std::max(m_y, limit());
        m_pendingBreak = true;
        seg = std::move(rest);
        if (seg.items.empty() && seg.height <= Epsilon)
            return;
    }
}

Document Engine::paginate()
{
    m_doc = Document();
    m_doc.title = m_report.caption;
    m_doc.paperSize = QSizeF(m_report.page.paperWidth, m_report.page.paperHeight);
    m_doc.watermark = m_images.get(m_report.watermark);
    m_doc.watermarkSizeMode = m_report.watermarkSizeMode;
    // Hooks that change the laid-out pages get them in memory.
    m_mayStore = !m_report.onPagesLaidOut;

    if (m_report.onReportStart)
        m_report.onReportStart(m_report);
    m_data = m_report.data.get();
    m_row = m_data && m_data->rowCount() > 0 ? 0 : -1;
    const bool hasReportHeader = std::any_of(m_report.sections.begin(), m_report.sections.end(),
                                             [](const Section& s) { return s.kind == SectionKind::ReportHeader; });
    openPage(!hasReportHeader);
    walk([&](Section& s, int row, bool isReportHeader) {
        if (auto b = format(s, row))
            place(std::move(*b));
        if (isReportHeader) {
            // The first page's header follows the report header.
            const bool pending = m_pendingBreak;
            m_pendingBreak = false;
            ensurePage();
            for (Section& ph : m_report.sections) {
                if (ph.kind == SectionKind::PageHeader && m_opened == 1) {
                    if (auto b = format(ph, m_row)) {
                        putItems(b->items, m_y);
                        m_y += b->height;
                        m_headerHeight += b->height;
                    }
                }
            }
            m_pendingBreak = pending;
        }
    });
    if (m_pageOpen)
        closePage();
    // Nothing printed at all: the pages stand as they are.
    for (Page& p : m_blank)
        keep(std::move(p));
    m_blank.clear();

    // Page numbers and the page count; a page file's pages get theirs as
    // they are read.
    if (m_store) {
        m_doc.keepPagesIn(std::move(m_store));
    } else {
        const int count = int(m_doc.pages.size());
        for (int p = 0; p < count; ++p)
            fillPageTexts(m_doc.pages[std::size_t(p)], p + 1, count);
    }
    return std::move(m_doc);
}

RunResult doLayout(Report& report)
{
    report.pages.reset();
    try {
        ImageCache images;
        if (report.keepDesignAcrossRuns && report.hasDesign())
            report.restoreDesign();
        else if (!report.layOutOnce || report.twoPassPageCount)
            report.keepDesign();
        auto doc = std::make_shared<Document>(Engine(report, 0, images).paginate());
        if (report.twoPassPageCount) {
            report.restoreDesign();
            const int count = doc->pageCount();
            doc = std::make_shared<Document>(Engine(report, count, images).paginate());
        }
        if (report.onPagesLaidOut)
            report.onPagesLaidOut(report, *doc);
        report.pages = std::move(doc);
        return {};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

} // namespace

void setPagesHeldInMemory(int pages)
{
    g_pagesHeldInMemory = std::max(0, pages);
}

int pagesHeldInMemory()
{
    return g_pagesHeldInMemory;
}

RunResult layout(Report& report)
{
    return doLayout(report);
}

RunResult run(Report& report)
{
    RunResult r = doLayout(report);
    if (!r.ok)
        return r;
    try {
        if (report.onReportEnd)
            report.onReportEnd(report);
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    return r;
}

} // namespace nuv::report
