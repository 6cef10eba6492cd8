/*
 * Appends a row to a list widget, storing its measured size in the item.
 */
#include "platform/ui/ListaDeEstado.h"

#include <QListWidget>

namespace nuv::ui {

void agregaAlFinal(QListWidget *lista, const QString &linea)
{
    auto *renglon = new QListWidgetItem(linea);
    lista->addItem(renglon);
    const int fila = lista->count() - 1;
    // Needs the item already added: before that it has no model index to measure.
    renglon->setSizeHint(lista->sizeHintForIndex(lista->model()->index(fila, 0)));
    lista->setCurrentRow(fila);
}

} // namespace nuv::ui
