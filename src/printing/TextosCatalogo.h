#pragma once
// SAT catalogue keys as the printouts show them: the key, " - " and the
// description, read from the company's catalogue tables.

#include "platform/db/Db.h"
#include "platform/text/Decimal.h"

#include <QString>

namespace nuv::printing {

// The text of a catalogue row found by the column captioned `titulo`
// ("Clave" or "Descripcion") equal to the trimmed value: its first two
// columns joined by " - " (a NULL gives empty text); empty when no row
// matches, the catalogue is unknown or the caption is not one of its columns.
// A failing query throws std::runtime_error with the engine's message.
QString DescripcionCatalogoPDF(db::Db& db, const QString& catalogo, const QString& titulo, const QString& valor);

// A euro document: MONEDA, trimmed, is exactly "EUR", "Euro", "EUROS" or "E".
bool EsMonedaEuro(const QString& moneda);
// The same by the currency's older names only: "Euro", "EUROS" or "E" (the
// key "EUR" is not one of them).
bool EsMonedaEuroAntigua(const QString& moneda);
// The amount mask of a document's currency: euro sign or dollar sign, with cents.
QString MascaraMoneda(bool euro);
// An amount under the currency mask; an empty or non-numeric text stays as it is.
QString FormatoMoneda(const QString& importe, bool euro);

// The FROM clause of a document's line taxes (A) with their catalogue row
// (B), found by the description an older program stored or by the SAT key
// the capture stores: B.DESCRIPCION names the tax ("IVA", "IEPS", "ISR")
// either way, and a tax the catalogue does not know is left out.
QString ImpuestosConCatalogo();

} // namespace nuv::printing
