#include "platform/ui/SeleccionAlEnfocar.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace nuv::ui {

namespace {

class Seleccion : public QObject {
public:
    Seleccion(QWidget* enfoque, QLineEdit* texto) : QObject(enfoque), m_enfoque(enfoque), m_texto(texto)
    {
        enfoque->installEventFilter(this);
        if (texto != enfoque)
            texto->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
            if (o == m_enfoque) {
                const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
                // A click places the cursor after this event; select when it is released.
                if (r == Qt::MouseFocusReason)
                    m_porClic = true;
                else if (r != Qt::PopupFocusReason)
                    m_texto->selectAll();
            }
            break;
        case QEvent::FocusOut:
            if (o == m_enfoque)
                m_porClic = false;
            break;
        case QEvent::MouseButtonRelease:
            // A drag that selected part of the text keeps that part.
            if (o == m_texto && m_porClic && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                m_porClic = false;
                if (!m_texto->hasSelectedText())
                    m_texto->selectAll();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_enfoque;
    QLineEdit* m_texto;
    bool m_porClic = false;
};

} // namespace

void seleccionAlEnfocar(QLineEdit* caja)
{
    new Seleccion(caja, caja);
}

void seleccionAlEnfocar(QAbstractSpinBox* caja)
{
    // The spin box holds the focus; its inner line edit gets the clicks.
    if (auto* texto = caja->findChild<QLineEdit*>())
        new Seleccion(caja, texto);
}

} // namespace nuv::ui
