#pragma once
// The tables of the local-tax and INE complements, declared once: the schema
// step creates them from these lists and the staging twins are derived from
// the final tables, so a copy by position always lines up.

#include <QList>
#include <QString>
#include <QStringList>

namespace nuv::complements {

struct ColumnaComplemento {
    QString nombre;
    QString tipo; // SQL Server form, translated by the dialect
};

struct TablaComplemento {
    QString nombre;
    QList<ColumnaComplemento> columnas;

    QStringList nombresColumnas() const;
    // CREATE TABLE in SQL Server form, every column nullable.
    QString ddl() const;
};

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
