#pragma once
// First size of a window: large enough for what it shows (its size hint, or
// a size the window asks for), never beyond the screen's free area.

#include <QSize>

class QWidget;

namespace nuv::ui {

// Resizes the window (or an MDI frame) to the larger of its size hint and
// minimo, fitted to the available area of its screen (or of the MDI area
// when it has a parent).
void tamanoInicial(QWidget* ventana, QSize minimo = {});

} // namespace nuv::ui
