#pragma once
// Rows of a layout's data as a caller's SELECT would give them.

#include "platform/report/RowSource.h"
#include "printing/ReporteDocumento.h"

#include <QStringList>
#include <memory>

namespace nuv::test {

// The layout's rows with one column set to `valor` on every row, as a
// caller's SELECT would give it.
inline void ColumnaEnCadaFila(printing::ReporteDocumento &r, const QString &columna, const QVariant &valor)
{
    QStringList columnas;
    for (int c = 0; c < r.data->columnCount(); ++c)
        columnas << r.data->columnName(c);
    QList<QVariantList> filas;
    for (int f = 0; f < r.data->rowCount(); ++f) {
        QVariantList fila;
        for (int c = 0; c < r.data->columnCount(); ++c)
            fila << (columnas[c].compare(columna, Qt::CaseInsensitive) == 0 ? valor : r.data->value(f, c));
        filas << fila;
    }
    r.data = std::make_shared<report::MemoryRowSource>(columnas, filas);
}

} // namespace nuv::test
