#pragma once
// The identifier of a Carta Porte 3.x complement: a random (version 4)
// UUID whose first three hexadecimal digits are replaced by "CCC".

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace nuv::cartaporte {

// A source of random bytes: the requested count, or nothing when it failed.
using FuenteAleatoria = std::function<std::optional<QByteArray>(int cuantos)>;
// The program's source (the crypto layer).
FuenteAleatoria fuenteAleatoriaSistema();

// xxxxxxxx-xxxx-4xxx-[89AB]xxx-xxxxxxxxxxxx in capitals; nothing when the
// source gave no 16 bytes.
std::optional<QString> GenerarUUID(const FuenteAleatoria &fuente = fuenteAleatoriaSistema());
// "CCC" and the UUID from its fourth character on.
QString IdCCPDeUUID(const QString &uuid);
// A new IdCCP; nothing, with the reason, when the random source failed.
std::optional<QString> GenerarIdCCP(QString *error = nullptr, const FuenteAleatoria &fuente = fuenteAleatoriaSistema());

} // namespace nuv::cartaporte
