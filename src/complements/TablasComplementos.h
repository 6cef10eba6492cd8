#pragma once
// The tables of the local-tax and INE complements, declared once: the schema
// step creates them from these lists and the staging twins are derived from
// the final tables, so a copy by position always lines up.

#include "shell/main/TablaDeclarada.h"

namespace nuv::complements {

// Every column nullable, no key.
using ColumnaComplemento = shell::ColumnaDeclarada;
using TablaComplemento = shell::TablaDeclarada;

// IMPLOCALES and REGINE; each staging twin (TEMP_IMPLOCALES, TEMP_REGINE)
// starts with the capture's key, FOLIO_TEMP and QUIEN, then the final
// table's columns in the same order.
const TablaComplemento& TablaImpLocales();
const TablaComplemento& TablaTempImpLocales();
const TablaComplemento& TablaRegINE();
const TablaComplemento& TablaTempRegINE();

// Withholding rates keep six decimals; the table started with two.
inline const QString kTasaRetenciones = QStringLiteral("TASARETENCIONES");
inline const QString kTipoTasaRetenciones = QStringLiteral("decimal(19,6)");

} // namespace nuv::complements
