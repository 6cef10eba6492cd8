#include "addenda/RejillaAddenda.h"

namespace nuv::addenda {

RejillaAddenda::RejillaAddenda(const QStringList &titulos, QObject *parent)
    : QAbstractTableModel(parent), m_titulos(titulos)
{
}

int RejillaAddenda::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filas.size());
}

int RejillaAddenda::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titulos.size());
}

QVariant RejillaAddenda::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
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

void RejillaAddenda::setCelda(int fila, int columna, const QString &texto)
{
    if (fila < 0 || fila >= m_filas.size() || columna < 0 || columna >= m_titulos.size())
        return;
    m_filas[fila][columna] = texto;
    emit dataChanged(index(fila, columna), index(fila, columna));
}

void RejillaAddenda::cargar(const QList<QStringList> &filas)
{
    beginResetModel();
    m_filas.clear();
    m_modificando.reset();
    for (QStringList f : filas) {
        while (f.size() < m_titulos.size())
            f << QString();
        m_filas << f.mid(0, m_titulos.size());
    }
    endResetModel();
}

void RejillaAddenda::agregar(const QStringList &fila)
{
    QStringList f = fila.mid(0, m_titulos.size());
    while (f.size() < m_titulos.size())
        f << QString();
    beginInsertRows({}, int(m_filas.size()), int(m_filas.size()));
    m_filas << f;
    endInsertRows();
}

bool RejillaAddenda::modificar(int fila)
{
    if (fila < 0 || fila >= m_filas.size())
        return false;
    m_modificando = fila;
    return true;
}

int RejillaAddenda::registrar(const QStringList &fila, int primeraColumna)
{
    if (!m_modificando) {
        QStringList nueva(primeraColumna);
        agregar(nueva + fila);
        return int(m_filas.size()) - 1;
    }
    const int r = *m_modificando;
    m_modificando.reset();
    for (int i = 0; i < fila.size() && primeraColumna + i < m_titulos.size(); ++i)
        m_filas[r][primeraColumna + i] = fila[i];
    emit dataChanged(index(r, 0), index(r, int(m_titulos.size()) - 1));
    return r;
}

bool RejillaAddenda::eliminar(int fila)
{
    if (fila < 0 || fila >= m_filas.size())
        return false;
    // A pending modification names a row by number: after a delete that
    // number may point at another line, so it ends here.
    m_modificando.reset();
    beginRemoveRows({}, fila, fila);
    m_filas.removeAt(fila);
    endRemoveRows();
    return true;
}

} // namespace nuv::addenda
