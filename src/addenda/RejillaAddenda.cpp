#include "addenda/RejillaAddenda.h"

namespace nuv::addenda {

RejillaAddenda::RejillaAddenda(QStringList titulos, QObject *parent) : QAbstractTableModel(parent), m_titulos(std::move(titulos))
{
}

int RejillaAddenda::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : filas();
}

int RejillaAddenda::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titulos.size());
}

QVariant RejillaAddenda::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= filas() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return celda(index.row(), index.column());
}

QVariant RejillaAddenda::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_titulos.value(section);
    return section + 1;
}

QStringList RejillaAddenda::ajustar(QStringList celdas) const
{
    while (celdas.size() < m_titulos.size())
        celdas << QString();
    return celdas.mid(0, m_titulos.size());
}

void RejillaAddenda::agregar(QStringList celdas)
{
    beginInsertRows({}, filas(), filas());
    m_filas << ajustar(std::move(celdas));
    endInsertRows();
}

bool RejillaAddenda::reemplazar(int fila, QStringList celdas)
{
    if (fila < 0 || fila >= filas())
        return false;
    m_filas[fila] = ajustar(std::move(celdas));
    emit dataChanged(index(fila, 0), index(fila, columnCount() - 1));
    return true;
}

bool RejillaAddenda::quitar(int fila)
{
    if (fila < 0 || fila >= filas())
        return false;
    beginRemoveRows({}, fila, fila);
    m_filas.removeAt(fila);
    endRemoveRows();
    return true;
}

void RejillaAddenda::vaciar()
{
    beginResetModel();
    m_filas.clear();
    endResetModel();
}

bool RejillaAddenda::sinLineas() const
{
    if (filas() != 1)
        return filas() == 0;
    for (const QString &c : m_filas.first())
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace nuv::addenda
