#pragma once
// The empty catalogue workbook: one sheet per catalogue of the import list
// (or its parts), headed by the columns of the catalogue's table, so a
// filled copy passes the import's sheet and heading checks.

#include "platform/db/Db.h"

namespace nuv::catalogs40 {

// Writes the template as an .xlsx workbook at ruta (under a temporary name,
// then renamed); false and *error when the file cannot be written.
bool EscribePlantillaCatalogos40(db::Db& db, const QString& ruta, QString* error = nullptr);

} // namespace nuv::catalogs40
