#pragma once
// A window's controls as stable text, one line per control, so that a window
// can be compared with itself after it was rebuilt (laid out by a Designer
// form instead of code, split into parts, moved to another module).
//
// Each control line gives where the control stands (the tab pages and stack
// pages that hold it), its name (or, when it has none, its class and text),
// its class, its place and size inside the window, its state (read-only,
// disabled, hidden), and what its kind has: text, tool tip, input mask,
// maximum length, validator, range, entries of a list, columns of a grid,
// and the properties a class of this program declares. Lines are sorted by
// place and name, so that the order in which the window made its controls
// does not count. The Tab order follows, as the Tab key would walk it.
//
// Take the dump in each state a user can bring the window to (each tab,
// each folding panel, each mode), once before and once after the change,
// and compare; arbolDiferencias says what changed.

#include <QString>
#include <QStringList>

class QWidget;

namespace nuv::test {

struct OpcionesArbol {
    // Place and size of each visible control (leave them out where a
    // comparison must not depend on fonts or on the display).
    bool geometria = true;
    // Every entry of a list and every cell of a grid (else only how many).
    bool contenido = true;
    // The Tab order lines.
    bool tabulacion = true;
    // Labels, group boxes and plain frames by their names where they have
    // one; false: always by their class and text (code often leaves them
    // unnamed, a form names every one).
    bool nombresDeEtiquetas = true;
};

// The window's header line, its controls' lines and the Tab order lines.
QStringList arbolControles(const QWidget* ventana, const OpcionesArbol& opciones = {});

// The names of the controls that Tab reaches from the window's first one, in
// that order: enabled, visible, taking focus by Tab. With todos, every
// control of the chain that takes focus by Tab, whatever its state. Each
// button of a group of exclusive ones is listed (Qt lets Tab stop at the one
// last checked or focused).
QStringList ordenTabulacion(const QWidget* ventana, bool todos = false);

// One control's line (without its place in the window's pages).
QString describeControl(const QWidget* control, const QWidget* ventana, const OpcionesArbol& opciones = {});

// Writes the dump to `ruta` (folders made as needed); false when it could not.
bool guardaArbol(const QWidget* ventana, const QString& ruta, const OpcionesArbol& opciones = {});

// The lines only one side has, "- " for antes and "+ " for despues, in the
// order of a line by line comparison; empty when both are the same.
QString arbolDiferencias(const QStringList& antes, const QStringList& despues);

} // namespace nuv::test
