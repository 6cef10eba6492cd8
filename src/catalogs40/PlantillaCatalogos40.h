#pragma once
// The empty catalogue workbook: one sheet per catalogue of the import list
// (or its parts), headed by the columns of the catalogue's table, so a
// filled copy passes the import's sheet and heading checks.

#include "platform/db/Db.h"

#include <functional>
#include <optional>

namespace nuv::catalogs40 {

// Writes the template as an .xlsx workbook at ruta (under a temporary name,
// then renamed); false and *error when the file cannot be written.
bool EscribePlantillaCatalogos40(db::Db& db, const QString& ruta, QString* error = nullptr);

// Base address of the template download server that every import window
// offers its template from: the one given (tests), else the installation's
// setting; trimmed, empty when none is set.
QString ServidorPlantillas(const std::optional<QString>& fijo = std::nullopt);
// Opens the template at ruta on that server through abrir (the browser when
// unset); false, with nothing opened, when no server is set.
bool AbrirPlantilla(const std::optional<QString>& servidor, const QString& ruta,
                    const std::function<void(const QString& url)>& abrir);

} // namespace nuv::catalogs40
