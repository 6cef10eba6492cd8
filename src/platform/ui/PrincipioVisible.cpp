#include "platform/ui/PrincipioVisible.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace nuv::ui {

namespace {

const char* const kVigilada = "nuvPrincipioVisible";

void alPrincipio(QLineEdit* caja)
{
    if (!caja->hasFocus() && caja->cursorPosition() != 0)
        caja->setCursorPosition(0);
}

class PrincipioVisible : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

bool PrincipioVisible::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Polish) {
        // Text set by code (a list's choice, a fill, the same text again)
        // puts the cursor at its end.
        if (auto* caja = qobject_cast<QLineEdit*>(objeto); caja && !caja->property(kVigilada).toBool()) {
            caja->setProperty(kVigilada, true);
            connect(caja, &QLineEdit::cursorPositionChanged, caja, [caja] { alPrincipio(caja); });
            alPrincipio(caja);
        }
    } else if (evento->type() == QEvent::FocusOut) {
        // Leaving the box for another control; not for its own drop-down
        // list. A list box takes the focus for the box inside it.
        auto* caja = qobject_cast<QLineEdit*>(objeto);
        if (auto* lista = qobject_cast<QComboBox*>(objeto))
            caja = lista->lineEdit();
        if (caja && static_cast<QFocusEvent*>(evento)->reason() != Qt::PopupFocusReason)
            caja->setCursorPosition(0);
    }
    return QObject::eventFilter(objeto, evento);
}

} // namespace

void instalaPrincipioVisible()
{
    static QPointer<PrincipioVisible> filtro;
    if (!filtro && qApp)
        qApp->installEventFilter(filtro = new PrincipioVisible(qApp));
}

} // namespace nuv::ui
