#pragma once
// Small helpers of the line module: rows of a query into a list, and the
// removal of a row from a sub-grid.

#include "platform/db/Db.h"

#include <QList>

namespace nuv::lines {

template <typename T, typename Lector>
QList<T> leeFilas(db::Db& db, const QString& sql, const QVariantList& params, Lector&& lee, QString* error,
                  bool* ok = nullptr)
{
    QList<T> filas;
    db::Query q = db.query(sql, params);
    if (ok)
        *ok = q.ok();
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return filas;
    }
    while (q.next())
        filas.append(lee(q));
    return filas;
}

} // namespace nuv::lines

#include "platform/ui/MessageBox.h"

namespace nuv::lines {

// "Eliminar" in a sub-grid: removes row fila (0-based), records its PARTIDA
// when it was stored, and tells the user when no row is left (also when the
// grid was empty).
template <typename T>
void quitaFila(QList<T>& filas, QList<int>& eliminados, int fila, const QString& mensaje, const QString& titulo)
{
    const bool hayFila = fila >= 0 && fila < filas.size();
    if (hayFila && filas[fila].guardado())
        eliminados.append(filas[fila].partida);
    const bool ultima = filas.size() < 2;
    if (hayFila)
        filas.removeAt(fila);
    if (ultima)
        ui::messages().info(mensaje, titulo);
}

} // namespace nuv::lines
