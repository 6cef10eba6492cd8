#pragma once
// Whether a window can be read and used at the size it has: every control
// on screen is at least as large as the text it shows (a caption, a date, a
// short value) and can be brought whole into view inside the screen, by
// scrolling the areas it lies in as a user would (their own bars, or a bar
// of its own that the area carries); no scrolling area is kept shorter or
// narrower than what it holds while the window leaves it room; a box shows
// the beginning of its text, not its end; a grid's column shows its heading
// whole, unless the column keeps the width the window's design gives it.

#include <QList>
#include <QSize>
#include <QString>

class QHeaderView;
class QWidget;

namespace nuv::ui {

struct ControlEstrecho {
    QString nombre;      // object name, else class and text
    QSize tiene;         // the room its text has (or the area's viewport)
    QSize necesita;      // the room its text needs (or what the area holds)
    bool fuera = false;  // out of reach: no scrolling brings it whole into view
    int libre = 0;       // for a squeezed area: the room the window leaves it
    QString motivo;      // another fault: "apretada", "muestra el final"
};

// The visible controls of `ventana` (a window, an MDI frame, the widget of
// an MDI frame or a part of a window) that are smaller than their text, out
// of reach or squeezed. Scrolled areas are put back where they were.
QList<ControlEstrecho> controlesEstrechos(const QWidget* ventana);

// The same for every page of every tab of the window, each brought to the
// front in turn as a user would (the pages shown at the start are shown
// again at the end); a fault seen on several pages is listed once.
// `delDiseno` gets the headings that the width their design gives their
// column cuts ("grid columna \"heading\"").
QList<ControlEstrecho> recorreVentana(QWidget* ventana, QList<ControlEstrecho>* delDiseno = nullptr);

// Scrolls every area that holds the control (its own bars, then a bar of
// its own placed in the area, step by step as its arrows move) until the
// control is whole in view, or as far as scrolling goes; true when it is
// then whole inside its window and the screen.
bool traeALaVista(QWidget* control);

// The column's present width is the one the window's design gives it: a
// heading cut by it is the design's, not a fault: recorreVentana() lists it
// apart. A width changed later (by the window or the user) is
// measured again.
void anchoDelDiseno(QHeaderView* encabezado, int columna);
// "name tiene=WxH necesita=WxH", "name fuera", "name apretada tiene=WxH
// necesita=WxH libre=N" or "name <motivo>".
QString describe(const ControlEstrecho& c);

} // namespace nuv::ui
