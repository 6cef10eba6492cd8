#pragma once

#include "platform/text/Decimal.h"

#include <QString>

namespace nuv::shell {

// The amount in Spanish words with its currency tail, as every document
// shows and prints it: "( UN MIL PESOS 00/100 M.N.)" for the word "PESOS",
// " UN MIL 00/100 DOLARES" for any other word. The sign is ignored and the
// amount is taken to whole cents, halves away from zero. Amounts from one
// thousand million up to 999,999,999,999.99 are spelled with "MILLONES"
// after the thousands of millions; larger amounts give the empty text.
QString ImporteConLetra(const text::Decimal &importe, const QString &moneda);

// The currency word for a SAT currency key, letter case and blanks ignored:
// "MXN" -> "PESOS", "USD" -> "DOLARES", "EUR" -> "EUROS"; any other key gives
// the empty text, for which callers leave the amount in words alone.
QString PalabraMoneda(const QString &claveMoneda);

} // namespace nuv::shell
