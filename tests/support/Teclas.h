#pragma once
// Keys typed as a user types them: through the window system into the window
// that holds `en`, which hands them to its open drop-down list, if any,
// otherwise to its focused widget (for an editable combo box, the box itself,
// which passes them on to its line edit).

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace nuv::test {

inline QWindow *VentanaDe(QWidget *en)
{
    QWidget *w = en->window();
    return w->windowHandle();
}

// One key, with its text (empty: the key's own, as QTest gives it).
inline void Tecla(QWidget *en, Qt::Key key, Qt::KeyboardModifiers modificadores = Qt::NoModifier,
                  const QString &texto = {})
{
    if (texto.isEmpty())
        QTest::keyClick(VentanaDe(en), key, modificadores);
    else
        QTest::sendKeyEvent(QTest::Click, VentanaDe(en), key, texto, modificadores);
}

// Each character as the key that types it (a Latin-1 key code is its
// character in capitals).
inline void Teclea(QWidget *en, const QString &texto)
{
    for (const QChar c : texto) {
        const char16_t u = c.toUpper().unicode();
        const Qt::Key key = u >= 0x20 && u <= 0xFF ? Qt::Key(u) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, VentanaDe(en), key, QString(c), Qt::NoModifier);
    }
}

} // namespace nuv::test
