#pragma once
// The line grid of the addenda windows that edit several lines: one list of
// rows of text cells, with the selected row as the only target of modify and
// delete. A pending modification is tied to its line: it follows the line
// when a row above goes, and ends when the line goes away or the list is
// reloaded, so it can never land on another line.

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>

class QAbstractItemView;
class QTableWidget;

namespace nuv::addenda {

class RejillaAddenda : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RejillaAddenda(const QStringList &titulos, QObject *parent = nullptr);

    // Rows shown: the lines, or one blank row while there is none (cuenta()
    // counts the lines).
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<QStringList> &filas() const { return m_filas; }
    int cuenta() const { return int(m_filas.size()); }
    const QStringList &titulos() const { return m_titulos; }
    QString celda(int fila, int columna) const { return m_filas.value(fila).value(columna); }
    void setCelda(int fila, int columna, const QString &texto);

    // Replaces every row (a new search) and ends any pending modification.
    void cargar(const QList<QStringList> &filas);
    void agregar(const QStringList &fila);
    // Starts modifying the row; false when it does not exist.
    bool modificar(int fila);
    std::optional<int> enModificacion() const { return m_modificando; }
    // Writes the given columns into the row under modification, or appends a
    // new row when none is pending. Returns the row written.
    int registrar(const QStringList &fila, int primeraColumna = 0);
    // Overwrites a given row; false when it does not exist.
    bool reemplazar(int fila, const QStringList &celdas);
    // Removes the row; true when it existed.
    bool eliminar(int fila);
    void vaciar() { cargar({}); }
    // No row, or a single row whose cells are all blank (a grid that was
    // never filled still shows one empty line).
    bool sinLineas() const;

private:
    QStringList ajustar(QStringList celdas) const;
    QStringList m_titulos;
    QList<QStringList> m_filas;
    std::optional<int> m_modificando;
};

// A form's grid given the titles and widths (in pixels) of its columns and
// its one empty row.
void PreparaRejilla(QTableWidget *t, const QStringList &titulos, const QList<int> &anchos);
// Shows the rows on a grid widget: the filled rows and, while there is none,
// one blank row. The selection stays on its row when it still exists.
void PintarRejilla(QTableWidget *tabla, const RejillaAddenda &r);

// The grid's current row; the first one until the user picks another.
int FilaActual(const QAbstractItemView *v);

inline const QString kMsgSinPartidas = QStringLiteral("No existen partidas en la Addenda");
inline const QString kTituloPartidas = QStringLiteral("NUVCFDI (validando Partidas)");

} // namespace nuv::addenda
