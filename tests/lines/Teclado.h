#pragma once
// Typing into the line dialog's fields and picking from its lists as a user
// does, for the offscreen window tests.

#include "lines/CampoNumerico.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace nuv::lines::test {

// Types the text and leaves the field, which runs its arithmetic.
inline void teclea(CampoNumerico* campo, const QString& texto)
{
    campo->setText(texto);
    campo->setModified(true);
    campo->confirma();
}

// Picks the entry with this text as a click on the list does.
inline void elige(QComboBox* combo, const QString& texto)
{
    const int i = combo->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

} // namespace nuv::lines::test
