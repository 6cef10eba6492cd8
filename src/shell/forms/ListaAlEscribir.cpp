#include "shell/forms/ListaAlEscribir.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace nuv::forms {

QCompleter *ListaAlEscribir(QComboBox *caja, QObject *filtro)
{
    caja->setEditable(true);
    caja->setInsertPolicy(QComboBox::NoInsert);
    // A popup completer over the box's own entries: unlike the box's list,
    // it leaves the keyboard with the box.
    auto *lista = new QCompleter(caja->model(), caja);
    lista->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    lista->setCaseSensitivity(Qt::CaseInsensitive);
    lista->setCompletionColumn(caja->modelColumn());
    caja->setCompleter(lista);
    if (filtro)
        lista->popup()->installEventFilter(filtro);
    return lista;
}

void AbreLista(QComboBox *caja)
{
    QCompleter *lista = caja->completer();
    if (!lista || caja->count() == 0 || !caja->isVisible())
        return;
    lista->setCompletionPrefix(caja->currentText());
    // As wide as its longest entry (within the screen), not as the box:
    // a long customer name reads whole.
    QAbstractItemView *vista = lista->popup();
    int ancho = vista->sizeHintForColumn(0) + 2 * vista->frameWidth();
    if (lista->completionCount() > lista->maxVisibleItems())
        ancho += vista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vista);
    if (const QScreen *pantalla = caja->screen())
        ancho = std::min(ancho, pantalla->availableGeometry().width());
    QRect r = caja->rect();
    r.setWidth(std::max(r.width(), ancho));
    lista->complete(r);
}

void CierraLista(QComboBox *caja)
{
    if (QCompleter *lista = caja->completer())
        lista->popup()->hide();
    caja->hidePopup();
}

bool ListaAbierta(const QComboBox *caja)
{
    const QCompleter *lista = caja->completer();
    return lista && lista->popup()->isVisible();
}

} // namespace nuv::forms
