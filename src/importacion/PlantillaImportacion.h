#pragma once
// The empty workbook of the document import: one sheet per sheet the run
// reads, headed by its columns, and a sheet of notes that says what each
// sheet holds and how the cells a user most often fills otherwise are
// written. A copy filled in passes the run's sheet and column checks.

#include <QString>

namespace nuv::importacion {

// Writes the template as an .xlsx workbook at ruta (under a temporary name,
// then renamed); false and *error when the file cannot be written.
bool EscribePlantillaImportacion(const QString &ruta, QString *error = nullptr);

// The notes' sheet; the run reads no sheet of that name.
inline const QString kHojaNotasPlantilla = QStringLiteral("LEEME");

} // namespace nuv::importacion
