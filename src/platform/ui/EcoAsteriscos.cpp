#include "platform/ui/EcoAsteriscos.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace nuv::ui {

namespace {

class EstiloAsteriscos : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ecoAsteriscos(QLineEdit* caja)
{
    auto* estilo = new EstiloAsteriscos;
    estilo->setParent(caja);
    caja->setStyle(estilo);
    caja->setEchoMode(QLineEdit::Password);
}

} // namespace nuv::ui
