#pragma once
// What the files of the Carta Porte window share about its lists: the key
// of an entry ("key description") and the choice of an entry by its key.

#include "cartaporte/SelectorCatalogo.h"

#include <QComboBox>
#include <QString>

namespace nuv::cartaporte::listas {

inline const QString kSi = QStringLiteral("Sí");

inline QString clave(const QComboBox *c)
{
    return ClaveCatalogoCP(c->currentText());
}

// A catalogue combo may hold a bare key typed or written back by the picker.
inline QString claveEditable(const QComboBox *c)
{
    return c->currentText().section(u' ', 0, 0);
}

// Selects the entry of the key; an editable list without it shows the key.
inline void seleccionaClave(QComboBox *c, const QString &k)
{
    for (int i = 0; i < c->count(); ++i) {
        const QString t = c->itemText(i);
        if (t == k || t.startsWith(k + u' ')) {
            c->setCurrentIndex(i);
            return;
        }
    }
    if (k.isEmpty())
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    else if (c->isEditable())
        c->setEditText(k);
}

} // namespace nuv::cartaporte::listas
