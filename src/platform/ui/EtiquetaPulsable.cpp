#include "platform/ui/EtiquetaPulsable.h"

#include <QMouseEvent>

namespace nuv::ui {

EtiquetaPulsable::EtiquetaPulsable(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void EtiquetaPulsable::click()
{
    if (isEnabled())
        emit clicked();
}

void EtiquetaPulsable::mousePressEvent(QMouseEvent* event)
{
    m_pulsada = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void EtiquetaPulsable::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release of the left button over the label.
    const bool clic = m_pulsada && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pulsada = false;
    QLabel::mouseReleaseEvent(event);
    if (clic)
        click();
}

} // namespace nuv::ui
