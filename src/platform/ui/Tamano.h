#pragma once
// First size of a window: large enough for what it shows (its size hint, or
// a size the window asks for), never beyond the screen's free area.

#include <QSize>

#include <initializer_list>

class QTableView;
class QWidget;

namespace nuv::ui {

// Resizes the window (or an MDI frame) to the larger of its size hint and
// minimo, fitted to the available area of its screen (or of the MDI area
// when it has a parent).
void tamanoInicial(QWidget* ventana, QSize minimo = {});

// Boxes of amounts never shrink below a whole amount of hundreds of millions
// ("$999,999,999.99"), however little room their window has.
void anchoParaImportes(std::initializer_list<QWidget*> cajas);

// Each shown column of the grid at least as wide as its heading needs; a
// wider column keeps its width.
void encabezadosEnteros(QTableView* rejilla);

} // namespace nuv::ui
