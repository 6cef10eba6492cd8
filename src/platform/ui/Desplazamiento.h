#pragma once
// Scrolling inside windows. A page taller than the screen keeps its
// controls at their size and scrolls instead of pushing its window's
// buttons off the screen; the mouse wheel over a box that does not have
// the focus scrolls the area it lies in instead of changing the box's value.

#include <QObject>
#include <QScrollArea>

class QTabWidget;

class QWidget;

namespace nuv::ui {

// The page inside an area of its own that scrolls when its window has less
// room than the page asks for. The area asks for the page's whole size, so
// on a screen large enough nothing scrolls.
QScrollArea* paginaDesplazable(QWidget* pagina);
// The same for page i of a tab widget, in its place and with its caption.
void pestanaDesplazable(QTabWidget* pestanas, int i);

// The wheel over a number box, a date box or a drop-down list inside an
// area that scrolls scrolls that area (or the one around it that can),
// whether or not the box has the focus, and the wheel alone gives such a
// box no focus. The program installs one on the application.
class RuedaDesplaza : public QObject {
public:
    using QObject::QObject;
    static void instala();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

} // namespace nuv::ui
