#pragma once
// Rows of a layout's data as a caller's SELECT would give them.

#include "platform/report/RowSource.h"
#include "printing/ReporteDocumento.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace nuv::test {

// The layout's rows with one column set to `valor` on every row, or left
// out when there is no value, as a caller's SELECT would give them.
inline void CambiarColumna(printing::ReporteDocumento &r, const QString &columna, const std::optional<QVariant> &valor)
{
    QStringList columnas;
    QList<int> tomadas;
    for (int c = 0; c < r.data->columnCount(); ++c) {
        if (valor || r.data->columnName(c).compare(columna, Qt::CaseInsensitive) != 0) {
            columnas << r.data->columnName(c);
            tomadas << c;
        }
    }
    QList<QVariantList> filas;
    for (int f = 0; f < r.data->rowCount(); ++f) {
        QVariantList fila;
        for (int i = 0; i < tomadas.size(); ++i)
            fila << (columnas[i].compare(columna, Qt::CaseInsensitive) == 0 ? *valor : r.data->value(f, tomadas[i]));
        filas << fila;
    }
    r.data = std::make_shared<report::MemoryRowSource>(columnas, filas);
}

inline void ColumnaEnCadaFila(printing::ReporteDocumento &r, const QString &columna, const QVariant &valor)
{
    CambiarColumna(r, columna, valor);
}

} // namespace nuv::test
