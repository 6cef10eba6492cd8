#pragma once
// The lines a buyer's addenda window collects in a grid: filled rows in the
// order they were entered, and the one row being edited. The grid on screen
// always shows at least one (blank) row; these are only the filled ones.

#include <QList>
#include <QStringList>

#include <optional>

class QTableWidget;

namespace nuv::addenda {

class RejillaAddenda {
public:
    explicit RejillaAddenda(int columnas) : m_columnas(columnas) {}

    int columnas() const { return m_columnas; }
    int cuenta() const { return int(m_filas.size()); }
    const QList<QStringList> &filas() const { return m_filas; }
    // Row being edited (0-based), -1 while adding.
    int editando() const { return m_editando; }

    // Writes the values into the row being edited (and stops editing), or
    // appends them as a new row.
    void guardar(QStringList valores);
    // The cells of a filled row, which becomes the row being edited; nothing
    // when the row is not a filled one.
    std::optional<QStringList> modificar(int fila);
    // Removes a filled row; editing ends, since the rows below move up.
    bool eliminar(int fila);
    void limpiar();
    // No filled row, or one whose cells are all empty.
    bool vacia() const;

private:
    int m_columnas;
    QList<QStringList> m_filas;
    int m_editando = -1;
};

// Shows the rows on a grid widget: titles, the filled rows and, while there
// is none, one blank row. The selection stays on its row when it still exists.
void PintarRejilla(QTableWidget *tabla, const RejillaAddenda &r);
// Grid widget with the titles and widths (in pixels) of its columns.
QTableWidget *NuevaRejilla(const char *nombre, const QStringList &titulos, const QList<int> &anchos);

} // namespace nuv::addenda
