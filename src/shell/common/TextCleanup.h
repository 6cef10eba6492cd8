#pragma once

#include <QString>

namespace nuv::shell {

// Free text (names, descriptions, addresses) made fit for a CFDI attribute
// and the cadena original: control characters and a few stray symbols go,
// ñ and grave-accented vowels become capitals, typographic quotes and the
// en dash become plain ones, runs of spaces become one. XML escaping is the
// writer's job, after this.
QString LimpiarTextoXML(const QString &texto);
// The same clean-up for the older writers: keeps ñ small and the en dash.
QString LimpiarTextoCadena(const QString &texto);
// The digits and commas of the text in their order ("01 - Efectivo" -> "01"),
// or the text itself when it has none.
QString LimpiaNumero(const QString &texto);
// Every apostrophe written twice. For display and legacy stored texts only:
// values reach SQL exclusively as bound parameters, never through this.
QString DuplicaComillas(const QString &texto);

} // namespace nuv::shell
