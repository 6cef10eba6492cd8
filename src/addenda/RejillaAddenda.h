#pragma once
// The line grid of the addenda windows that edit several lines: one list of
// rows of text cells, with the selected row as the only target of modify and
// delete. A pending modification is tied to its row and ends when that row
// goes away or the list is reloaded, so it can never land on another line.

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>

namespace nuv::addenda {

class RejillaAddenda : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RejillaAddenda(const QStringList &titulos, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<QStringList> &filas() const { return m_filas; }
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
    // Removes the row; true when it existed.
    bool eliminar(int fila);

private:
    QStringList m_titulos;
    QList<QStringList> m_filas;
    std::optional<int> m_modificando;
};

inline const QString kMsgSinPartidas = QStringLiteral("No existen partidas en la Addenda");
inline const QString kTituloPartidas = QStringLiteral("NUVCFDI (validando Partidas)");

} // namespace nuv::addenda
