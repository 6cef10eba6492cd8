#include "platform/ui/Desplazamiento.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QWheelEvent>

namespace nuv::ui {

namespace {

class AreaDePagina : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QWidget* w = widget();
        if (!w)
            return QScrollArea::sizeHint();
        // The page's own size and room for a bar, as if nothing had to scroll.
        const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return w->sizeHint().expandedTo(w->minimumSizeHint()) + QSize(barra + 2 * frameWidth(), 2 * frameWidth());
    }
};

// The box the wheel turned, from the box or one of its parts (the text of a
// spin box, the line edit of an editable list).
QWidget* cajaDeValor(QObject* objeto)
{
    for (auto* w = qobject_cast<QWidget*>(objeto); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
            return w;
    return nullptr;
}

// The bar that scrolls the area that way: its own, else a bar of its own
// placed in it (a page that moves its frame by a bar); none when the area
// cannot scroll that way.
QScrollBar* barraQueDesplaza(QScrollArea* area, Qt::Orientation o)
{
    const bool vertical = o == Qt::Vertical;
    QScrollBar* suya = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    const Qt::ScrollBarPolicy politica = vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy();
    if (politica != Qt::ScrollBarAlwaysOff && suya->maximum() > suya->minimum())
        return suya;
    for (QScrollBar* b : area->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->orientation() == o && b->isVisible() && b->isEnabled() && b->maximum() > b->minimum())
            return b;
    return nullptr;
}

} // namespace

QScrollArea* paginaDesplazable(QWidget* pagina)
{
    auto* area = new AreaDePagina;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(pagina);
    return area;
}

void pestanaDesplazable(QTabWidget* pestanas, int i)
{
    QWidget* pagina = pestanas->widget(i);
    const QString titulo = pestanas->tabText(i);
    pestanas->removeTab(i);
    pestanas->insertTab(i, paginaDesplazable(pagina), titulo);
}

void RuedaDesplaza::instala()
{
    static RuedaDesplaza* filtro = nullptr;
    if (!filtro && qApp) {
        filtro = new RuedaDesplaza(qApp);
        qApp->installEventFilter(filtro);
    }
}

bool RuedaDesplaza::eventFilter(QObject* objeto, QEvent* evento)
{
    // The wheel alone never takes a box into the user's work: Qt gives the
    // focus to a box the wheel turns, and that focus would let it edit.
    if (evento->type() == QEvent::Polish) {
        auto* w = qobject_cast<QWidget*>(objeto);
        if (w && (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (evento->type() != QEvent::Wheel)
        return false;
    QWidget* caja = cajaDeValor(objeto);
    if (!caja)
        return false;
    // Inside a page that scrolls the wheel scrolls it, also over the box the
    // user is working in: turning the wheel to reach the next field never
    // changes this one. An open list is a window of its own and keeps it.
    auto* rueda = static_cast<QWheelEvent*>(evento);
    const bool horizontal = rueda->angleDelta().y() == 0 && rueda->angleDelta().x() != 0;
    bool enPagina = false;
    for (QWidget* w = caja->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            enPagina = true;
            if (QScrollBar* barra = barraQueDesplaza(area, horizontal ? Qt::Horizontal : Qt::Vertical)) {
                QApplication::sendEvent(barra, evento);
                return true;
            }
        }
    return enPagina;
}

} // namespace nuv::ui
