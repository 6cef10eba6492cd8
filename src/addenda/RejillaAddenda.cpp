#include "addenda/RejillaAddenda.h"

#include <QHeaderView>
#include <QTableWidget>

namespace nuv::addenda {

void RejillaAddenda::guardar(QStringList valores)
{
    while (valores.size() < m_columnas)
        valores << QString();
    valores = valores.mid(0, m_columnas);
    if (m_editando >= 0 && m_editando < cuenta())
        m_filas[m_editando] = valores;
    else
        m_filas << valores;
    m_editando = -1;
}

std::optional<QStringList> RejillaAddenda::modificar(int fila)
{
    if (fila < 0 || fila >= cuenta())
        return std::nullopt;
    m_editando = fila;
    return m_filas[fila];
}

bool RejillaAddenda::eliminar(int fila)
{
    if (fila < 0 || fila >= cuenta())
        return false;
    m_filas.removeAt(fila);
    m_editando = -1;
    return true;
}

void RejillaAddenda::limpiar()
{
    m_filas.clear();
    m_editando = -1;
}

bool RejillaAddenda::vacia() const
{
    if (cuenta() == 0)
        return true;
    if (cuenta() > 1)
        return false;
    for (const QString &c : m_filas[0])
        if (!c.isEmpty())
            return false;
    return true;
}

void PintarRejilla(QTableWidget *tabla, const RejillaAddenda &r)
{
    const int actual = tabla->currentRow();
    tabla->setRowCount(std::max(1, r.cuenta()));
    for (int f = 0; f < tabla->rowCount(); ++f)
        for (int c = 0; c < r.columnas(); ++c) {
            auto *celda = new QTableWidgetItem(f < r.cuenta() ? r.filas()[f].value(c) : QString());
            celda->setFlags(celda->flags() & ~Qt::ItemIsEditable);
            tabla->setItem(f, c, celda);
        }
    if (actual >= 0 && actual < tabla->rowCount())
        tabla->setCurrentCell(actual, 0);
}

QTableWidget *NuevaRejilla(const char *nombre, const QStringList &titulos, const QList<int> &anchos)
{
    auto *t = new QTableWidget(1, int(titulos.size()));
    t->setObjectName(QLatin1String(nombre));
    t->setHorizontalHeaderLabels(titulos);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < anchos.size(); ++i)
        t->setColumnWidth(i, anchos[i]);
    return t;
}

} // namespace nuv::addenda
