#include "addenda/RejillaAddenda.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace nuv::addenda {

RejillaAddenda::RejillaAddenda(const QStringList &titulos, QObject *parent)
    : QAbstractTableModel(parent), m_titulos(titulos)
{
}

int RejillaAddenda::rowCount(const QModelIndex &parent) const
{
    // A grid always shows one data row, blank while it holds no line.
    return parent.isValid() ? 0 : std::max(1, cuenta());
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

QStringList RejillaAddenda::ajustar(QStringList celdas) const
{
    while (celdas.size() < m_titulos.size())
        celdas << QString();
    return celdas.mid(0, m_titulos.size());
}

void RejillaAddenda::cargar(const QList<QStringList> &filas)
{
    beginResetModel();
    m_filas.clear();
    m_modificando.reset();
    for (const QStringList &f : filas)
        m_filas << ajustar(f);
    endResetModel();
}

void RejillaAddenda::agregar(const QStringList &fila)
{
    if (m_filas.isEmpty()) { // the first line fills the blank row
        m_filas << ajustar(fila);
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return;
    }
    beginInsertRows({}, cuenta(), cuenta());
    m_filas << ajustar(fila);
    endInsertRows();
}

bool RejillaAddenda::reemplazar(int fila, const QStringList &celdas)
{
    if (fila < 0 || fila >= cuenta())
        return false;
    m_filas[fila] = ajustar(celdas);
    emit dataChanged(index(fila, 0), index(fila, columnCount() - 1));
    return true;
}

bool RejillaAddenda::sinLineas() const
{
    if (cuenta() != 1)
        return cuenta() == 0;
    for (const QString &c : m_filas.first())
        if (!c.trimmed().isEmpty())
            return false;
    return true;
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
    // A pending modification follows its line: it moves up with it, and
    // ends only when its own line goes (it could land on another one).
    if (m_modificando) {
        if (*m_modificando == fila)
            m_modificando.reset();
        else if (*m_modificando > fila)
            --*m_modificando;
    }
    if (m_filas.size() == 1) { // the last line leaves the blank row
        m_filas.clear();
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return true;
    }
    beginRemoveRows({}, fila, fila);
    m_filas.removeAt(fila);
    endRemoveRows();
    return true;
}

void PreparaRejilla(QTableWidget *t, const QStringList &titulos, const QList<int> &anchos)
{
    t->setColumnCount(int(titulos.size()));
    t->setRowCount(1);
    t->setHorizontalHeaderLabels(titulos);
    for (int i = 0; i < anchos.size(); ++i)
        t->setColumnWidth(i, anchos[i]);
}

void PintarRejilla(QTableWidget *tabla, const RejillaAddenda &r)
{
    const int actual = tabla->currentRow();
    tabla->setRowCount(std::max(1, r.cuenta()));
    for (int f = 0; f < tabla->rowCount(); ++f)
        for (int c = 0; c < r.columnCount(); ++c) {
            auto *celda = new QTableWidgetItem(r.celda(f, c));
            celda->setFlags(celda->flags() & ~Qt::ItemIsEditable);
            tabla->setItem(f, c, celda);
        }
    if (actual >= 0 && actual < tabla->rowCount())
        tabla->setCurrentCell(actual, 0);
}

} // namespace nuv::addenda

namespace nuv::addenda {

int FilaActual(const QAbstractItemView *v)
{
    const QModelIndex i = v->currentIndex();
    return i.isValid() ? i.row() : 0;
}

} // namespace nuv::addenda
