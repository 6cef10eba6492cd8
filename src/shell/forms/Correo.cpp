#include "shell/forms/Correo.h"

#include <QRegularExpression>

namespace nuv::forms {

bool ContieneCorreo(const QString& texto)
{
    if (texto.size() > kLongitudMaximaCorreo)
        return false;
    // \w+([.-]?\w+)* written without its nested repetition: the same words
    // (word runs joined by single dots or hyphens) without the backtracking.
    // \w is ASCII here, as in the original pattern.
    static const QRegularExpression patron(QStringLiteral(
        "[A-Za-z0-9_]++(?:[.-][A-Za-z0-9_]++)*+@[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*(?:\\.[A-Za-z0-9_]{2,3})+"));
    return patron.match(texto).hasMatch();
}

} // namespace nuv::forms
