#pragma once
// Totals of the document being captured and its amount in words. Amounts
// that the window shows through the money mask are rounded to the
// currency's decimals; the tax totals round each tax group before adding.

#include "invoicing/Documento.h"

#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

// Decimals of a currency key (CAT_MONEDA.DECIMALES); 2 when unknown.
int DecimalesMoneda(db::Db &db, const QString &claveMoneda);

// Decimals of the CAT_MONEDA row whose key is exactly claveMoneda (2 when
// its DECIMALES is empty or out of range); nothing when there is no row.
std::optional<int> DecimalesCatalogoMoneda(db::Db &db, const QString &claveMoneda);

// Sums the lines into subtotal, discount and tax; total from them and from
// the withholding and IEPS fields. Then the amount in words.
void CalculaTotalesDocumento(DocumentoCaptura &d, int decimales);

// Sums the staged taxes of this capture (FOLIO_TEMP and the user) into the
// transferred and withheld totals, each tax group rounded to the currency's
// decimals; total = subtotal - discount + transferred - withheld. Then the
// amount in words. False with *error when the query fails.
bool CalculaTotalesImpuestos(db::Db &db, DocumentoCaptura &d, const QString &usuario, int decimales,
                             QString *error = nullptr);

// The amount in words of d.total for the currency of d.moneda: empty above
// 999,999,999.99; left as it is for a currency other than MXN, USD, EUR.
void ActualizaImporteLetra(DocumentoCaptura &d);

} // namespace nuv::invoicing
