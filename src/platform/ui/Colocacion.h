#pragma once
// Where windows appear. Every window the program shows goes through one
// application-wide filter, so that each opens inside the screen's free area,
// in front of the window that opened it (which the window manager keeps
// behind it), and comes forward again when it is opened a second time; a
// child window of the main window's area opens inside that area.

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;
class QMdiSubWindow;

namespace nuv::ui {

// The window the user is working in: the modal one, else the active one,
// else the main window on screen; nullptr when there is none.
QWidget* ventanaEnUso();
// The window a new window belongs in front of: its parent's window, else
// the window in use (never the window itself nor a hidden one).
QWidget* ventanaAbridora(const QWidget* ventana);

// The rectangle a window with that frame takes inside `area`: moved (and,
// when it is larger, shrunk) so that frame and all lie inside. `cliente` is
// the client rectangle; the result is the client rectangle as well.
QRect ajustaDentro(const QRect& cliente, const QMargins& marco, const QRect& area);

// Places a top-level window as it is about to be shown: in front of its
// opener, centred on it when nothing placed it before, inside the screen.
void colocaVentana(QWidget* ventana);
// A window that opens at the top-left corner: of the main window's work
// area, where a child window of the area would open (of the screen when no
// main window is on screen). For a window of its own it takes effect when
// it is shown; a child window simply moves to 0, 0. `desde` moves it that
// far from the corner (a window placed at a given left or top).
void colocaEnEsquina(QWidget* ventana, QPoint desde = {});
// Whether colocaEnEsquina() marked the window.
bool abreEnEsquina(const QWidget* ventana);
// Whether the window, on screen, still waits to be put where it belongs
// once the window manager has framed it.
bool colocacionPendiente(const QWidget* ventana);
// Keeps a child window of an MDI area inside the area's visible part.
void colocaSubventana(QMdiSubWindow* sub);

// The filter itself; the program installs one on the application.
class ColocacionVentanas : public QObject {
public:
    using QObject::QObject;
    // Installs the filter on the running application (once).
    static void instala();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

} // namespace nuv::ui
