/*
 * Holds the captured relations in memory, trimmed on entry; a single flag, raised by modificar and
 * consumed by the next agregar, decides between overwriting and appending.
 */
#include "pagos/RelacionadosPago.h"

namespace nuv::pagos {

int RelacionadosPago::agregar(const QString &tipoRelacion, const QString &uuid, int seleccionada)
{
    const FilaRelacionado f{tipoRelacion.trimmed(), uuid.trimmed()};
    if (m_editando) {
        m_editando = false;
        // The flag is already down, so a failed overwrite ends the edit too and the next call
        // appends.
        if (seleccionada < 0 || seleccionada >= m_filas.size())
            return -1;
        m_filas[seleccionada] = f;
        return seleccionada;
    }
    m_filas.append(f);
    return int(m_filas.size()) - 1;
}

bool RelacionadosPago::modificar(int fila)
{
    if (fila < 0 || fila >= m_filas.size())
        return false;
    m_editando = true;
    return true;
}

bool RelacionadosPago::eliminar(int fila)
{
    // Measured before the removal: with two rows the answer is true and one remains.
    const bool quedan = m_filas.size() > 1;
    if (fila >= 0 && fila < m_filas.size())
        m_filas.removeAt(fila);
    return quedan;
}

void RelacionadosPago::limpiar()
{
    m_filas.clear();
    m_editando = false;
}

QList<invoicing::Relacionado> RelacionadosPago::paraGuardar() const
{
    QList<invoicing::Relacionado> r;
    for (const FilaRelacionado &f : m_filas)
        r.append({f.tipoRelacion.left(2), f.uuid});
    return r;
}

} // namespace nuv::pagos
