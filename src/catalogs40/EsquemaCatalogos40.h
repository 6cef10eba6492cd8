#pragma once
// Schema and data steps of the CFDI 4.0 generation: the 4.0 catalogue,
// global-invoice and Pagos 2.0 tables, the 4.0 columns of the older tables,
// the series/branch/payment fix-ups, the dated SAT changes and the
// foreign-trade tables.

#include "shell/main/SchemaChain.h"

#include <QDateTime>
#include <QStringList>

namespace nuv::catalogs40 {

// One table a step creates when it is missing.
struct TablaNueva {
    QString tabla;
    QString ddl; // SQL Server form, translated by the dialect
};

const QList<TablaNueva>& TablasCatalogos40();     // CAT_EXPORTACION .. CAT_OBJETOIMP
const QList<TablaNueva>& TablasCFDI40();          // INFORMACIONGLOBAL .. Impuestos_trasladosp
const QList<TablaNueva>& TablasComercioExterior(); // the three complement tables
const QList<TablaNueva>& TablasCatalogosCE();     // the ten foreign-trade catalogues

void CrearTablasCatalogos40(shell::SchemaContext& ctx);
void CrearTablasCFDI40(shell::SchemaContext& ctx);
void AgregarColumnasCFDI40(shell::SchemaContext& ctx);
void AsignarTipoDocumentoSeries(shell::SchemaContext& ctx);
void CopiarCertificadoAprobacion(shell::SchemaContext& ctx);
void ConvertirRegimenSucursales(shell::SchemaContext& ctx);
void AmpliarEquivalenciaDR(shell::SchemaContext& ctx);
void CrearTablaCambiosSAT(shell::SchemaContext& ctx);
void CrearTablasComercioExterior(shell::SchemaContext& ctx);
void AjustarColumnasMercanciaCE(shell::SchemaContext& ctx);

// The key of the tax regime whose key equals the text, or whose description
// equals it regardless of letter case, accents and repeated blanks; empty
// when none does. The comparison is made on normalised keys in the program,
// so both engines answer alike.
QString ClaveRegimenFiscal(db::Db& db, const QString& texto, QString* error = nullptr);

// The date of the ten-digit equivalence change as "dd/MM/yyyy hh:mm:ss", or
// empty when CAMBIOS_SAT has no row. ok is false when the table cannot be read.
QString FechaCambiosSAT(db::Db& db, bool* ok = nullptr);
// Decimals of EquivalenciaDR for a receipt: 6 when the change's date is on
// or after the receipt's date (days only), 10 when the receipt is later.
int DecimalesEquivalenciaDR(const QString& fechaCambio, const QDateTime& fechaRecibo);

// Puts every step into its slot of the main window's chain.
void registerCatalogs40SchemaSteps(shell::SchemaChain& chain);

} // namespace nuv::catalogs40
