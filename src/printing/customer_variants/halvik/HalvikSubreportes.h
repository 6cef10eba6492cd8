#pragma once
// The customer's sub-report designs take the place of the standard ones that
// the base layouts attach: same rows, the customer's design.

#include "platform/db/Db.h"
#include "platform/report/Model.h"

#include <functional>
#include <memory>

namespace nuv::printing::halvik {

// The customer's design for a standard sub-report name ("ArImpuestosPartida",
// "ArDatosAduanales", "ArDocRelacionados", "ArDocRelPagos33"); empty for
// another one.
QString DisenoCliente(const QString& estandar);

// When the block has a sub-report, hands its rows to `propio` (the customer's
// design, null while its layout is missing) and attaches it instead. A block
// without rows stays empty.
void Sustituir(report::Control& bloque, const std::shared_ptr<report::Report>& propio);

// The related-CFDI design with its rows' serie and folio looked up in this
// company (hooked once); null stays null.
std::shared_ptr<report::Report> Relacionados(const std::shared_ptr<report::Report>& r, db::Db& db);

} // namespace nuv::printing::halvik
