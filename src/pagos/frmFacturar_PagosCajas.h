#pragma once
// What the files of the payment window's handlers share: the name of its
// document and the filling of a grid row.

#include <QString>
#include <QStringList>
#include <QTableWidget>

namespace nuv::pagos {

inline const QString kRecibo = QStringLiteral("Recibo de Pago");

inline void celdas(QTableWidget *g, int fila, const QStringList &valores)
{
    for (int c = 0; c < valores.size() && c < g->columnCount(); ++c)
        g->setItem(fila, c, new QTableWidgetItem(valores[c]));
}

} // namespace nuv::pagos
