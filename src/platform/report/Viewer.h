#pragma once
// Preview window of a laid-out report: the toolbar comes from the report's
// Toolbar model (the layouts' set-up fills its Spanish tooltips and adds
// their own tools), navigation state from ViewerState.

#include "platform/report/Document.h"
#include "platform/report/Model.h"
#include "platform/report/Toolbar.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace nuv::report {

class PageView;
class Ruler;

class ReportViewer : public QMainWindow, public ViewerControl {
    Q_OBJECT
public:
    // The viewer keeps the report alive while it is open. The report must
    // have been laid out (report->pages set).
    explicit ReportViewer(std::shared_ptr<Report> report, QWidget* parent = nullptr);
    ~ReportViewer() override;

    Report& report() { return *m_report; }
    const ViewerState& state() const { return m_state; }

    // ViewerControl
    int pageCount() const override { return m_state.pageCount(); }
    int currentPage() const override { return m_state.current(); }
    void showPage(int index) override;
    void setRulerVisible(bool visible) override;
    void closeViewer() override { close(); }

    bool rulerVisible() const;
    // Acts as a click on the tool with this identifier.
    void clickTool(int id);
    QAction* action(int id) const;
    QToolBar* toolBar() const { return m_toolbar; }
    // Rebuilds the tool buttons from the report's toolbar model.
    void rebuildToolbar();

    // Finds text from the page after the current match on; returns false when not found.
    bool find(const QString& text);
    bool print();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void syncTools();
    void updateView();
    void setZoom(double zoom);

    std::shared_ptr<Report> m_report;
    ViewerState m_state;
    QToolBar* m_toolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
    Ruler* m_ruler = nullptr;
    QListWidget* m_toc = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QSpinBox* m_pageBox = nullptr;
    std::map<int, QAction*> m_actions;
    int m_findPage = -1;
    int m_findItem = -1;
    bool m_syncing = false;
    bool m_terminated = false;
};

} // namespace nuv::report
