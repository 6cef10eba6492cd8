#pragma once
// The Carta Porte block printed under an invoice or transfer: a header with
// the Carta Porte QR, serie and folio, IdCCP and stamping date (3.0 and 3.1
// only), then general data, customs regimes (3.x), locations, goods, the
// means of transport and the transport figures, each a sub-report read from
// the document's Carta Porte tables. Lists print every row, ordered by their
// line numbers; rail containers print under their own car.

#include "platform/report/Model.h"
#include "printing/RegistroSubreportes.h"

#include <memory>

namespace nuv::db {
class Db;
}

namespace nuv::cartaporte {

inline const QString kBloqueCartaPorte3x = QStringLiteral("ArCartaPorteV30");
inline const QString kBloqueCartaPorte20 = QStringLiteral("ArCartaPorte");

// The block of one document, with its Carta Porte header row as data; null
// when the document has no such row. Throws std::runtime_error when a layout
// cannot be read or a query fails.
std::shared_ptr<report::Report> BloqueCartaPorte(db::Db &db, const printing::DocumentoImpreso &doc, bool version3x);

// Registers both blocks with the printouts (once, at start-up).
void InstalaImpresoCartaPorte();

} // namespace nuv::cartaporte
