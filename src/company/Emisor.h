#pragma once
// The issuer record (VARSIS, one row) and the branches (SUCURSALES) of a
// company database: their column orders and the first issuer row of a new
// company.

#include "platform/db/Db.h"

#include <optional>

namespace nuv::company {

// Columns of VARSIS as created (44) and as every schema step leaves them (52).
const QStringList& ColumnasVARSISCreacion();
const QStringList& ColumnasVARSIS();
// Columns of SUCURSALES as created (25) and complete (28).
const QStringList& ColumnasSUCURSALESCreacion();
const QStringList& ColumnasSUCURSALES();

// Widths of the VARSIS columns the registration writes; texts longer than
// these are refused before anything is written.
int AnchoColumnaVARSIS(const QString& columna);

// The values of a new company's issuer row.
struct EmisorInicial {
    QString Empresa;
    QString Contribuyente;
    QString RFC;
    QString Direccion;
    QString Colonia;
    QString Ciudad;
    QString Delegacion;
    QString Estado;
    QString Pais;
    QString CP;
};

// Inserts the only row of VARSIS in the current database; every other column stays NULL.
bool InsertaEmisorInicial(db::Db& db, const EmisorInicial& e);
// The first row of VARSIS in the current database; nothing when there is none or the read failed.
std::optional<EmisorInicial> LeeEmisor(db::Db& db);

} // namespace nuv::company
