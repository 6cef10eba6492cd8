#pragma once
// What the catalogue editors and lists (customers, articles) share besides
// their list window: the grid's column descriptions, the permission test
// with the catalogue's own title, and the required-field message.

#include "shell/main/Permisos.h"

#include <QString>

namespace nuv::shell {

struct ColumnaGrid {
    QString encabezado;
    int ancho; // twips; 0 hides the column (its values stay in the row)
};

// Reloads the flags and tests one; the refusal (login + " no tiene permisos
// para este modulo", information icon) carries the given title.
bool VerificaPermisoCatalogo(FuentePermisos& permisos, const QString& flag, const QString& titulo);
// The required-field message of the editors; true (shown) when the value is blank.
bool CampoRequeridoVacio(const QString& valor, const QString& nombre);

} // namespace nuv::shell
