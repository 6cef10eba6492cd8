#pragma once
// The related CFDI of a payment receipt while it is captured: relation type
// and folio fiscal per row. "Modificar" puts the list in edit mode, in which
// the next addition overwrites the row selected at that moment instead of
// appending one. Nothing is staged: the save takes the rows from here.

#include "invoicing/Documento.h"

#include <QList>
#include <QString>

namespace nuv::pagos {

struct FilaRelacionado {
    QString tipoRelacion; // as the relation combo showed it ("04 - Sustitución ...")
    QString uuid;
};

class RelacionadosPago {
public:
    const QList<FilaRelacionado> &filas() const { return m_filas; }
    bool editando() const { return m_editando; }

    // Appends the row, or in edit mode overwrites row `seleccionada` and
    // ends the edit. Returns the row written; -1 when the edited row is gone.
    int agregar(const QString &tipoRelacion, const QString &uuid, int seleccionada);
    // Starts editing row `fila`; false (nothing changes) when there is no such row.
    bool modificar(int fila);
    void terminaEdicion() { m_editando = false; }
    // Removes row `fila`; false when the list held fewer than two rows
    // (the caller then says there is nothing left).
    bool eliminar(int fila);
    // Empties the list and ends any edit, so no later addition lands in a
    // row that is not counted.
    void limpiar();

    // The rows as the save writes them: the first two characters of the type.
    QList<invoicing::Relacionado> paraGuardar() const;

private:
    QList<FilaRelacionado> m_filas;
    bool m_editando = false;
};

} // namespace nuv::pagos
