#pragma once
// Loading phase of a run: opens the workbook (.xls or .xlsx by extension),
// checks each sheet's own header row for the profile's columns and reads the
// document sheet and the satellite sheets into a Lote with their load-time
// checks. Nothing touches the database.

#include "importacion/LoteImportacion.h"

namespace nuv::excel {
class Sheet;
}

namespace nuv::importacion {

// The required columns missing from a sheet's own header row (exact names,
// blanks around a header ignored). Another sheet's columns never count.
QStringList ColumnasFaltantes(const QStringList &encabezados, const QStringList &requeridas);

// The loading phase. tipo names the document sheet; sucursal is the branch
// chosen for the run (the default of an empty SUCURSAL cell).
Lote CargarLibro(const QString &ruta, const PerfilImportacion &perfil, const QString &tipo, const QString &sucursal);

} // namespace nuv::importacion
