#pragma once
// What the CFDI 3.2 printouts share: a 3.2 document was stamped with the
// Timbre Fiscal Digital 1.0, whose cadena original has no provider RFC or
// legend ("||1.0|UUID|FechaTimbrado|selloCFD|noCertificadoSAT||"), so the
// rows a driver hands over get that cadena whatever form they carried.

#include "platform/db/Db.h"
#include "platform/report/RowSource.h"
#include "printing/ReporteDocumento.h"

#include <memory>

namespace nuv::printing {

// The rows with CADENATIMBRE in the TFD 1.0 form of the document's stored
// stamp fields (added when the rows lack the column; NULL while the document
// is not stamped). Null with *error when the stamp row cannot be read.
std::shared_ptr<report::RowSource> ConCadenaTimbre10(db::Db& db, const QString& serie, qint32 folio,
                                                     const std::shared_ptr<report::RowSource>& filas, QString* error);

// The layout's own rows given the 1.0 cadena; throws std::runtime_error when
// the stamp row cannot be read.
void CadenaTimbre32(ReporteDocumento& r, db::Db& db);

} // namespace nuv::printing
