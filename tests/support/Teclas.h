#pragma once
// A key typed as the window system delivers it: to the open drop-down list,
// if any, otherwise to the widget that has the keyboard.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace nuv::test {

inline void TeclaConLista(QWidget *conFoco, int key, const QString &texto = {})
{
    QWidget *destino = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : conFoco;
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(destino, &ev);
}

} // namespace nuv::test
