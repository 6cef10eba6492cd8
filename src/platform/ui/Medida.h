#pragma once
// Whether a window can be read and used at the size it has: every control
// on screen is at least as large as the text it shows (a caption, a date, a
// short value) and lies inside the parts of the window that show it, or
// inside an area that scrolls to it.

#include <QList>
#include <QSize>
#include <QString>

class QWidget;

namespace nuv::ui {

struct ControlEstrecho {
    QString nombre;    // object name, else class and text
    QSize tiene;       // the room its text has
    QSize necesita;    // the room its text needs
    bool fuera = false; // cut off by the window or a frame around it
};

// The visible controls of `ventana` (a window, or the widget of an MDI
// frame) that are smaller than their text or cut off.
QList<ControlEstrecho> controlesEstrechos(const QWidget* ventana);

// "name tiene=WxH necesita=WxH" or "name fuera".
QString describe(const ControlEstrecho& c);

} // namespace nuv::ui
