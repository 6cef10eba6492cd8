#pragma once
// A window shown inside the main window's work area. Its frame holds it in
// an area that scrolls: when the work area is smaller than the window needs,
// its controls keep their size and the rest is reached by scrolling, instead
// of being squashed until they can be neither read nor clicked.

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace nuv::ui {

// Adds the window to the area in a frame sized to what it asks for (within
// the area) and shows it. Closing the frame closes the window first (its
// own close handling may refuse); the frame follows the window's title,
// hiding and destruction.
QMdiSubWindow* abreSubventana(QMdiArea* area, QWidget* ventana);

// The height of the frame the window opens in, title bar and borders
// included; a window on its own takes it as its own height.
void altoConMarco(QWidget* ventana, int alto);

// The window a frame of the area shows (nullptr for none).
QWidget* ventanaDe(const QMdiSubWindow* sub);

// A window holding a run the program must not end under (an import under
// way) says so while it runs; the main window then closes none of the
// area's windows and stays.
void marcaCorridaEnCurso(QWidget* ventana, bool enCurso);
bool hayCorridaEnCurso(const QMdiArea* area);

} // namespace nuv::ui
