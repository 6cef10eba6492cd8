#pragma once
// The tables of the local-tax and INE complements, declared once: the schema
// step creates them from these lists and the staging twins are derived from
// the final tables, so a copy by position always lines up.

#include "shell/main/TablaDeclarada.h"

namespace nuv::complements {

// Every column nullable, no key.
using ColumnaComplemento = shell::ColumnaDeclarada;
using TablaComplemento = shell::TablaDeclarada;

// IMPLOCALES and its twin TEMP_IMPLOCALES, same columns in the same order.
const TablaComplemento& TablaImpLocales();
const TablaComplemento& TablaTempImpLocales();
// REGINE and TEMP_REGINE: the twin starts with FOLIO_TEMP, then REGINE's columns.
const TablaComplemento& TablaRegINE();
const TablaComplemento& TablaTempRegINE();

// Withholding rates keep six decimals; the table started with two.
inline const QString kTasaRetenciones = QStringLiteral("TASARETENCIONES");
inline const QString kTipoTasaRetenciones = QStringLiteral("decimal(19,6)");

} // namespace nuv::complements
