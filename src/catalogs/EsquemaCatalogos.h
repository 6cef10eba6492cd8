#pragma once
// Schema steps of the SAT catalogue module: the catalogue tables of the 3.3
// generation with the document, payment and PAC tables made with them, the
// CFDI 3.3 columns of the older tables and the widened column types.

#include "shell/main/SchemaChain.h"

#include <QStringList>

namespace nuv::catalogs {

// One table of the catalogue step: its name, the CREATE statement (SQL Server
// form, translated by the dialect) and the titles of its two messages.
struct TablaCatalogos33 {
    QString tabla;
    QString ddl;
    QString tituloPrueba; // empty: a failed probe shows nothing
    QString mensajePrueba;
    QString tituloCreate;
};

// The 34 tables in the order the step creates them.
const QList<TablaCatalogos33>& TablasCatalogos33();

// Creates whatever of the 34 tables is missing; reports failures and goes on.
void CrearTablasCatalogos33(shell::SchemaContext& ctx);
// Adds the CFDI 3.3 columns that are missing, group by group.
void AgregarColumnasCFDI33(shell::SchemaContext& ctx);
// Widens the columns still carrying their older types.
void AjustarTiposColumnasCFDI33(shell::SchemaContext& ctx);

// Puts the three steps into their slots of the main window's chain.
void registerCatalogSchemaSteps(shell::SchemaChain& chain);

} // namespace nuv::catalogs
