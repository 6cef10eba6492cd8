#pragma once
// The list of lines an addenda window captures or loads, shown in a table
// view. It is the window's only copy of the lines: add, replace and remove
// act on a row of this list, so what the view shows is what is stored.

#include <QAbstractTableModel>
#include <QStringList>

namespace nuv::addenda {

class RejillaAddenda : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RejillaAddenda(QStringList titulos, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Cells beyond the titles are dropped, missing ones are blank.
    void agregar(QStringList celdas);
    // False when the row does not exist.
    bool reemplazar(int fila, QStringList celdas);
    bool quitar(int fila);
    void vaciar();

    int filas() const { return int(m_filas.size()); }
    const QStringList &fila(int i) const { return m_filas.at(i); }
    QString celda(int fila, int columna) const { return m_filas.at(fila).value(columna); }
    // No line, or a single line whose cells are all blank.
    bool sinLineas() const;

private:
    QStringList ajustar(QStringList celdas) const;
    QStringList m_titulos;
    QList<QStringList> m_filas;
};

} // namespace nuv::addenda
