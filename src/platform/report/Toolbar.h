#pragma once
// The preview window's toolbar as data, and the page-navigation state of the
// viewer, both kept apart from the widgets so they can be checked directly.

#include <QString>
#include <vector>

namespace nuv::report {

enum class ToolKind { Button, Separator, ZoomBox, PageBox };

// Identifiers of the viewer's own tools. Layouts insert tools of their own
// with small identifiers, so these stay clear of them.
namespace EngineTool {
constexpr int Separator = 0;
constexpr int TableOfContents = 101;
constexpr int Print = 102;
constexpr int Copy = 103;
constexpr int Find = 104;
constexpr int SinglePage = 105;
constexpr int MultiplePages = 106;
constexpr int ZoomOut = 107;
constexpr int ZoomIn = 108;
constexpr int Zoom = 109;
constexpr int PreviousPage = 110;
constexpr int NextPage = 111;
constexpr int PageNumber = 112;
constexpr int Back = 113;
constexpr int Forward = 114;
} // namespace EngineTool

struct Tool {
    int id = 0;
    ToolKind kind = ToolKind::Button;
    QString caption;
    QString tooltip;
    bool pressed = false;
    bool checkable = false;
};

class Toolbar {
public:
    // The viewer's standard tool set.
    static Toolbar standard();

    int count() const { return int(m_tools.size()); }
    // Tool at a zero-based position; throws std::out_of_range past the end.
    Tool& item(int position);
    const Tool& item(int position) const;
    // Inserts a button at a position; the tools behind it move one place on.
    Tool& insert(int position, int id, const QString& caption);
    Tool* byId(int id);
    const std::vector<Tool>& tools() const { return m_tools; }

private:
    std::vector<Tool> m_tools;
};

// What a layout's viewer events may ask of the window showing it.
class ViewerControl {
public:
    virtual ~ViewerControl() = default;
    virtual int pageCount() const = 0;
    virtual int currentPage() const = 0;
    virtual void showPage(int index) = 0;
    virtual void setRulerVisible(bool visible) = 0;
    // Unloads the layout: the window closes.
    virtual void closeViewer() = 0;
};

// Page navigation of the preview: current page, history for back/forward,
// zoom and view mode.
class ViewerState {
public:
    void setPageCount(int count);
    int pageCount() const { return m_count; }
    int current() const { return m_current; }
    // Moves to a page (clamped), remembering the page left for "back".
    void goTo(int page);
    void first() { goTo(0); }
    void last() { goTo(m_count - 1); }
    void next() { goTo(m_current + 1); }
    void previous() { goTo(m_current - 1); }
    bool canBack() const { return !m_back.empty(); }
    bool canForward() const { return !m_forward.empty(); }
    void back();
    void forward();

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    bool multiplePages() const { return m_multi; }
    void setMultiplePages(bool on) { m_multi = on; }

private:
    int m_count = 0;
    int m_current = 0;
    std::vector<int> m_back;
    std::vector<int> m_forward;
    double m_zoom = 1.0;
    bool m_multi = false;
};

} // namespace nuv::report
