#pragma once
// Only the columns the CFDI 4.0 loader reads, in SQL Server form; the real
// schema steps replace this once they are in.
#include "platform/db/Db.h"

#include <QString>

namespace nuv::cfdi40::prueba {

bool crearTablasCfdi40(db::Db &db, QString *error);
// Series "A" (invoices) with the SAT test CSD, writing into `ruta`; catalogues,
// issuer, branch 1 (postal code 06300) and invoice A-15 with two lines.
bool sembrarFactura(db::Db &db, const QString &ruta, QString *error);

} // namespace nuv::cfdi40::prueba
