#pragma once
// The related CFDI of a capture window: relation type and folio fiscal per
// row. "Modificar" puts the list in edit mode, in which the next addition
// overwrites the row selected at that moment instead of appending one.
// Nothing is staged: the save takes the rows from here.

#include "invoicing/Documento.h"

#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

// A 36-character folio fiscal (8-4-4-4-12 hexadecimal digits).
bool EsUUID(const QString &texto);

struct FilaRelacionado {
    QString tipoRelacion; // as the relation combo showed it ("04 - Sustitución ...")
    QString uuid;
};

class RelacionadosCaptura {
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

    // The rows as the document carries them: the type as shown.
    QList<Relacionado> comoSeMuestran() const;
    // The rows as the save writes them: the first two characters of the type.
    QList<Relacionado> paraGuardar() const;

private:
    QList<FilaRelacionado> m_filas;
    bool m_editando = false;
};

// The related-CFDI commands of a capture window over its relation box, the
// serie, folio and UUID boxes and the grid: Enter in the UUID box adds,
// Enter in the serie or folio box looks the document up, a double click or
// Enter in the grid modifies. The window wires its own buttons.
class ListaRelacionados : public QObject {
public:
    struct Cajas {
        QComboBox *tipo;
        QLineEdit *serie, *folio, *uuid;
        QTableWidget *grid;
    };
    ListaRelacionados(db::Db &db, const Cajas &cajas, QObject *parent);

    const RelacionadosCaptura &relacionados() const { return m_lista; }

    // The UUID typed (required, a folio fiscal) appended with the relation
    // shown, or written over the row being modified.
    void agregar();
    // The selected row into the boxes, to be written back by the next addition.
    void modificar();
    void eliminar();
    // The UUID of this system's document of that serie and folio, appended.
    void buscar();
    void limpiar();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    int seleccionada() const;
    void mostrar();

    db::Db &m_db;
    Cajas m_cajas;
    RelacionadosCaptura m_lista;
};

} // namespace nuv::invoicing
