/*
 * Shows a laid-out report in a window with toolbar, ruler, page list and scrolled pages. One
 * ViewerState, held by the window, carries the current page, the zoom and the one-page or
 * all-pages mode; PageView reads it by reference and the ruler takes its scale from PageView.
 * Clicks, keys, the page box and the page list change that state and then go through updateView,
 * which resizes the view, scrolls to the page and ends in syncTools. syncTools writes the state
 * back into the controls.
 */
#include "platform/report/Viewer.h"

#include "platform/report/Render.h"
#include "platform/ui/MemoriaLibre.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace nuv::report {

namespace {
// Screen pixels per twip at 100 %.
constexpr double ScreenScale = 96.0 / 1440.0;
constexpr int PageGap = 12;
} // namespace

// Widget as large as the pages it shows, drawn from the viewer's state at each repaint. After a
// change of page, zoom or mode relayout must run, or the widget keeps its old size and picture.
class PageView : public QWidget {
public:
    PageView(const ViewerState& state, QWidget* parent) : QWidget(parent), m_state(state) {}
    void setDocument(std::shared_ptr<Document> doc) { m_doc = std::move(doc); }
    void setHighlight(int page, QRectF rect)
    {
        m_hlPage = page;
        m_hl = rect;
    }
    // Pixels per twip. At zoom 1.0 this is 1/15, so paper of 12240 by 15840 twips takes 816 by
    // 1056 pixels.
    double scale() const { return m_state.zoom() * ScreenScale; }
    QSize pageSize() const
    {
        return m_doc ? QSize(qRound(m_doc->paperSize.width() * scale()), qRound(m_doc->paperSize.height() * scale())) : QSize();
    }
    // With all pages stacked, page 2 of 1056-pixel pages starts at 12 + 2 * 1068 = 2148. A single
    // page sits at the top whatever its index.
    int pageTop(int page) const { return m_state.multiplePages() ? PageGap + page * (pageSize().height() + PageGap) : PageGap; }
    void relayout()
    {
        const QSize ps = pageSize();
        const int pages = m_state.multiplePages() && m_doc ? m_doc->pageCount() : 1;
        setFixedSize(ps.width() + 2 * PageGap, pages * (ps.height() + PageGap) + PageGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!m_doc)
            return;
        int first = m_state.multiplePages() ? 0 : m_state.current();
        int last = m_state.multiplePages() ? m_doc->pageCount() - 1 : m_state.current();
        if (m_state.multiplePages()) {
            // Only the pages in sight are drawn (and read, for a long report).
            const int step = pageSize().height() + PageGap;
            // An exposed band from 1500 to 2300 with a step of 1068 gives pages (1500 - 12) / 1068
            // = 1 to 2300 / 1068 = 2.
            if (step > 0) {
                first = std::max(first, (event->rect().top() - PageGap) / step);
                last = std::min(last, event->rect().bottom() / step);
            }
        }
        for (int i = first; i <= last && i < m_doc->pageCount(); ++i) {
            const QRect pageRect(PageGap, pageTop(i), pageSize().width(), pageSize().height());
            p.fillRect(pageRect, Qt::white);
            p.save();
            // Up to restore, coordinates are twips from the page's corner, for the page items and
            // the highlight alike.
            p.translate(pageRect.topLeft());
            p.scale(scale(), scale());
            paintPage(p, *m_doc, i);
            if (i == m_hlPage && !m_hl.isNull())
                p.fillRect(m_hl, QColor(255, 255, 0, 90));
            p.restore();
        }
    }

private:
    const ViewerState& m_state;
    std::shared_ptr<Document> m_doc;
    int m_hlPage = -1;
    QRectF m_hl;
};

// Lies outside the scroll area, so it does not move with the pages: m_offset brings it the
// horizontal scroll position, which is subtracted from each tick.
class Ruler : public QWidget {
public:
    Ruler(const PageView* view, QWidget* parent) : QWidget(parent), m_view(view) { setFixedHeight(18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
        p.setPen(Qt::black);
        const double s = m_view->scale();
        // Ticks every eighth of an inch, numbers every inch.
        for (int i = 0; i * 180 * s < width(); ++i) {
            // At zoom 1.0 an eighth of an inch, 180 twips, is 12 pixels, so tick 8 stands at 12 +
            // 96 = 108 before the offset is taken off.
            const int x = PageGap + qRound(i * 180 * s) - m_offset;
            const int h = i % 8 == 0 ? 12 : i % 4 == 0 ? 8 : 4;
            p.drawLine(x, height() - h, x, height());
            if (i % 8 == 0 && i > 0)
                p.drawText(x + 2, 10, QString::number(i / 8));
        }
    }

public:
    int m_offset = 0;

private:
    const PageView* m_view;
};

ReportViewer::ReportViewer(std::shared_ptr<Report> report, QWidget* parent)
    : QMainWindow(parent), m_report(std::move(report))
{
    // Closing deletes the window, so it must be created with new, and pointers to it must not be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_report->caption);
    m_state.setPageCount(m_report->pages ? m_report->pages->pageCount() : 0);

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_scroll = new QScrollArea(central);
    m_view = new PageView(m_state, m_scroll);
    m_view->setDocument(m_report->pages);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_ruler = new Ruler(m_view, central);
    lay->addWidget(m_ruler);
    lay->addWidget(m_scroll);
    setCentralWidget(central);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        m_ruler->m_offset = v;
        m_ruler->update();
    });

    m_toc = new QListWidget(this);
    for (int i = 0; i < m_state.pageCount(); ++i)
        m_toc->addItem(QStringLiteral("Página %1").arg(i + 1));
    auto* dock = new QDockWidget(this);
    dock->setWidget(m_toc);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->hide();
    // The row is -1 when the list has no current item. syncTools also moves the row; without the
    // m_syncing test that would call showPage from inside the update.
    connect(m_toc, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_syncing && row >= 0)
            showPage(row);
    });

    m_toolbar = addToolBar(QString());
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    rebuildToolbar();
    setRulerVisible(m_report->rulerVisible);
    resize(900, 1000);
    updateView();
}

// Covers a window destroyed without a close event, for example along with its parent. After a
// normal close m_terminated is already set.
ReportViewer::~ReportViewer()
{
    if (!m_terminated && m_report->onTerminate) {
        m_terminated = true;
        m_report->onTerminate(*m_report);
    }
    // The pages of a long report are gone with the viewer.
    ui::devuelveMemoriaLibre();
}

// Builds the controls from the model. Both box pointers go back to null first, since the model may
// hold no such box and syncTools tests them.
void ReportViewer::rebuildToolbar()
{
    m_toolbar->clear();
    m_actions.clear();
    m_zoomBox = nullptr;
    m_pageBox = nullptr;
    for (const Tool& t : m_report->toolbar.tools()) {
        switch (t.kind) {
        case ToolKind::Separator: m_toolbar->addSeparator(); break;
        case ToolKind::ZoomBox: {
            m_zoomBox = new QComboBox(m_toolbar);
            m_zoomBox->setEditable(true);
            m_zoomBox->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                                 QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("400%")});
            m_zoomBox->setToolTip(t.tooltip);
            // textActivated comes from the user and not from setEditText, so no m_syncing test is
            // needed. "150%" becomes 150 and then a zoom of 1.5; text that is not a number above
            // zero changes nothing.
            connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString& text) {
                bool ok = false;
                const double pct = QString(text).remove(QLatin1Char('%')).trimmed().toDouble(&ok);
                if (ok && pct > 0)
                    setZoom(pct / 100.0);
            });
            m_actions[t.id] = m_toolbar->addWidget(m_zoomBox);
            break;
        }
        case ToolKind::PageBox: {
            m_pageBox = new QSpinBox(m_toolbar);
            m_pageBox->setRange(1, std::max(1, m_state.pageCount()));
            m_pageBox->setToolTip(t.tooltip);
            // The box counts pages from 1, the state from 0. valueChanged also fires when
            // syncTools sets the value, hence the test.
            connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
                if (!m_syncing)
                    showPage(v - 1);
            });
            m_actions[t.id] = m_toolbar->addWidget(m_pageBox);
            break;
        }
        case ToolKind::Button: {
            const int id = t.id;
            // Tools without a caption show their tooltip's first word as a hint.
            QAction* a = m_toolbar->addAction(t.caption.isEmpty() ? t.tooltip.section(QLatin1Char(' '), 0, 0) : t.caption);
            a->setToolTip(t.tooltip);
            a->setCheckable(t.checkable);
            connect(a, &QAction::triggered, this, [this, id] { clickTool(id); });
            m_actions[id] = a;
            break;
        }
        }
    }
    syncTools();
}

QAction* ReportViewer::action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Copies model and state into the controls. setChecked does not emit triggered, so it starts no
// click, but the page box and the list do signal changes made by code; m_syncing makes their
// handlers ignore them.
void ReportViewer::syncTools()
{
    m_syncing = true;
    for (const Tool& t : m_report->toolbar.tools()) {
        if (QAction* a = action(t.id); a && t.kind == ToolKind::Button) {
            if (a->isCheckable())
                a->setChecked(t.pressed);
        }
    }
    if (m_pageBox)
        m_pageBox->setValue(m_state.current() + 1);
    if (m_zoomBox)
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_state.zoom() * 100)));
    if (m_toc)
        m_toc->setCurrentRow(m_state.current());
    if (QAction* a = action(EngineTool::Back))
        a->setEnabled(m_state.canBack());
    if (QAction* a = action(EngineTool::Forward))
        a->setEnabled(m_state.canForward());
    m_syncing = false;
}

// Has to follow each change of page, zoom or mode. relayout goes first because the scroll bar
// limits a value to its range, which depends on the view's height. Taking PageGap off the top
// leaves the grey gap in sight.
void ReportViewer::updateView()
{
    m_view->relayout();
    if (m_state.multiplePages())
        m_scroll->verticalScrollBar()->setValue(m_view->pageTop(m_state.current()) - PageGap);
    syncTools();
}

void ReportViewer::showPage(int index)
{
    m_state.goTo(index);
    updateView();
}

// Takes a factor, 1.0 for 100 %. updateView does not repaint the ruler, whose ticks depend on the
// zoom.
void ReportViewer::setZoom(double zoom)
{
    m_state.setZoom(zoom);
    updateView();
    m_ruler->update();
}

void ReportViewer::setRulerVisible(bool visible)
{
    m_report->rulerVisible = visible;
    m_ruler->setVisible(visible);
}

bool ReportViewer::rulerVisible() const
{
    return m_report->rulerVisible;
}

// The window first does its own part for the tools it knows; then the report's handler hears of
// the click, for those tools too. An identifier missing from the model does nothing.
void ReportViewer::clickTool(int id)
{
    namespace T = EngineTool;
    Tool* tool = m_report->toolbar.byId(id);
    if (!tool)
        return;
    switch (id) {
    case T::TableOfContents:
        tool->pressed = !tool->pressed;
        // setWidget made the dock the parent of the list, so the dock is reached through it.
        if (auto* dock = qobject_cast<QDockWidget*>(m_toc->parentWidget()))
            dock->setVisible(tool->pressed);
        break;
    case T::Print: print(); break;
    case T::Copy:
        if (m_report->pages && m_state.pageCount() > 0)
            QApplication::clipboard()->setImage(pageImage(*m_report->pages, m_state.current(), 150));
        break;
    case T::Find: {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Buscar"), QStringLiteral("Texto:"), QLineEdit::Normal,
                                                   QString(), &ok);
        if (ok && !text.isEmpty())
            find(text);
        break;
    }
    case T::SinglePage: m_state.setMultiplePages(false); updateView(); break;
    case T::MultiplePages: m_state.setMultiplePages(true); updateView(); break;
    case T::ZoomOut: m_state.zoomOut(); setZoom(m_state.zoom()); break;
    case T::ZoomIn: m_state.zoomIn(); setZoom(m_state.zoom()); break;
    case T::PreviousPage: m_state.previous(); updateView(); break;
    case T::NextPage: m_state.next(); updateView(); break;
    case T::Back: m_state.back(); updateView(); break;
    case T::Forward: m_state.forward(); updateView(); break;
    default: break;
    }
    if (m_report->onToolbarClick)
        m_report->onToolbarClick(*m_report, *tool, *this);
    // The handler may have changed pressed flags in the model. If it closed the viewer, the window
    // still exists here, because deletion on close waits for the event loop.
    syncTools();
}

// The loop runs pageCount + 1 times, so the starting page comes up twice: first from the start
// item on, at the end from item 0. With 3 pages and the last match at page 1, item 4, the order is
// page 1 from item 5, page 2, page 0, then page 1 whole, so a lone match is found again.
bool ReportViewer::find(const QString& text)
{
    const Document* doc = m_report->pages.get();
    if (!doc)
        return false;
    // Search on from the last match, wrapping once around the document.
    int page = m_findPage < 0 ? m_state.current() : m_findPage;
    int start = m_findPage < 0 ? 0 : m_findItem + 1;
    for (int n = 0; n <= doc->pageCount(); ++n, page = (page + 1) % doc->pageCount(), start = 0) {
        // items refers into the page, so held must stay in scope while they are searched.
        const PageRef held = doc->page(page);
        const auto& items = held->items;
        for (int i = start; i < int(items.size()); ++i) {
            if (items[std::size_t(i)].text.contains(text, Qt::CaseInsensitive)) {
                m_findPage = page;
                m_findItem = i;
                // setHighlight asks for no repaint; showPage does, so it comes second.
                m_view->setHighlight(page, items[std::size_t(i)].rect);
                showPage(page);
                return true;
            }
        }
    }
    m_findPage = -1;
    return false;
}

bool ReportViewer::print()
{
    if (!m_report->pages)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report->documentName.isEmpty() ? m_report->caption : m_report->documentName);
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, std::max(1, m_state.pageCount()));
    // A report with its own range preselects it. An end of 0 means the last page: from 3 in a
    // report of 10 pages gives 3 to 10.
    if (m_report->fromPage > 0)
        dlg.setFromTo(m_report->fromPage, m_report->toPage > 0 ? m_report->toPage : m_state.pageCount());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const bool range = printer.printRange() == QPrinter::PageRange;
    return printDocument(*m_report->pages, printer, range ? printer.fromPage() : -1, range ? printer.toPage() : -1);
}

// The report's handler sees the key first and consumes it by returning true. Escape reaches it as
// 27, other keys as Qt's codes.
void ReportViewer::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key() == Qt::Key_Escape ? 27 : event->key();
    if (m_report->onKeyPress && m_report->onKeyPress(*m_report, key, *this))
        return;
    if (key == 27) {
        close();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown: m_state.next(); updateView(); return;
    case Qt::Key_PageUp: m_state.previous(); updateView(); return;
    case Qt::Key_Home: if (event->modifiers() & Qt::ControlModifier) { showPage(0); return; } break;
    case Qt::Key_End: if (event->modifiers() & Qt::ControlModifier) { showPage(m_state.pageCount() - 1); return; } break;
    default: break;
    }
    QMainWindow::keyPressEvent(event);
}

// The flag is set before the call, so a handler that closes the viewer itself is not called again.
void ReportViewer::closeEvent(QCloseEvent* event)
{
    if (!m_terminated && m_report->onTerminate) {
        m_terminated = true;
        m_report->onTerminate(*m_report);
    }
    QMainWindow::closeEvent(event);
}

} // namespace nuv::report
