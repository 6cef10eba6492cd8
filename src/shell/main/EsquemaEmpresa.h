#pragma once
// The shell's own schema steps of a company database.

#include "shell/main/SchemaChain.h"

namespace nuv::shell {

// Upgrade of the core tables of a company database made by an older
// generation: columns, column types and the two small catalogues.
void ActualizarBaseDatos(SchemaContext& ctx);

// Customer, article, withholding, dividends and addenda-staging tables.
// Returns true when it created a table (the chain then upgrades it at once).
bool CrearTablasBase(SchemaContext& ctx);

// Country and taxpayer-type catalogues; each inserts its rows into the table
// the caller has just created. False at the first failing row.
bool LlenarCatalogoPaises(db::Db& db);
bool LlenarCatalogoTipoContribuyente(db::Db& db);
int numeroPaises();

// USUARIOS in the current permission layout, keeping every existing row;
// PASSWORD wide enough for the hash; the default administrator present.
void RecrearTablaUsuarios(SchemaContext& ctx);

// An index of a company table (columns in index order) and its name.
struct IndiceEmpresa {
    QString tabla;
    QStringList columnas;
    QString nombre() const;
};
// The indexes the program's look-ups need.
const QList<IndiceEmpresa>& IndicesEmpresa();
// Creates each of them that is missing, on a table that has its columns.
void CrearIndicesEmpresa(SchemaContext& ctx);

// RFC and name of the issuer from VARSIS into the program-wide state.
void LeerEmisor(SchemaContext& ctx);

} // namespace nuv::shell
