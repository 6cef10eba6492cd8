#pragma once
#include <QList>
#include <QString>

namespace nuv::signing {

// A message for the user, shown by the calling window in list order.
struct Aviso {
    enum class Icono { Ninguno, Informacion, Critico };
    QString texto;
    QString titulo; // empty: the application's title
    Icono icono = Icono::Ninguno;

    bool operator==(const Aviso &) const = default;
};

using Avisos = QList<Aviso>;

} // namespace nuv::signing
