#pragma once
// Accounting entries (pólizas) of stored documents, read from the current
// database: one list of lines per document or per month.

#include "platform/db/Db.h"
#include "platform/text/Decimal.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace nuv::shell {

struct LineaPoliza {
    QString serie;                      // polizaGENERAL only: serie followed by folio
    int tipo = 0;
    std::optional<QString> campo;       // nullopt where the source value is NULL
    std::optional<text::Decimal> cargo; // money, four decimals
    std::optional<text::Decimal> abono;
    QDateTime fecha;                    // polizaGENERAL only
};

// Every entry balances: the customer's side carries, besides the total, the
// discount granted and the taxes the customer withheld (local ones too); the
// taxes' side carries, besides the VAT, each other tax transferred (IEPS) and
// each local tax transferred, as the document's CFDI carries them.
// Entry of one invoice. Empty when it does not exist; nullopt when the read failed.
std::optional<QList<LineaPoliza>> poliza(db::Db& db, const QString& serie, int folio);
// Entry of one note: tipo 1 credit, 2 debit, 3 discount; any other tipo gives no lines.
// A credit or discount note credits the customer; a debit note is booked like a sale.
std::optional<QList<LineaPoliza>> polizaNC(db::Db& db, const QString& serie, int folio, int tipo);
// Entries of every invoice and note of a month ("1".."12") and year, ordered by serie and tipo.
std::optional<QList<LineaPoliza>> polizaGENERAL(db::Db& db, const QString& mes, int anio);

} // namespace nuv::shell
