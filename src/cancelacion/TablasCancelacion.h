#pragma once
// The company-database tables of cancellation: the request with its motive
// (CANCELACION) and the receiver-side tables (PPENDIENTES, ARECHAZO,
// CRELACIONADO).

#include <QStringList>

namespace nuv::shell {
class SchemaContext;
class SchemaChain;
struct TablaDeclarada;
} // namespace nuv::shell

namespace nuv::cancelacion {

const shell::TablaDeclarada &TablaCancelacion();
// PPENDIENTES, ARECHAZO, CRELACIONADO in their order of creation.
QList<const shell::TablaDeclarada *> TablasCancelacionReceptor();

// Creates each receiver-side table that is missing.
void CrearTablasCancelacionReceptor(shell::SchemaContext &ctx);
// Brings a receiver-side table of the earlier layout (with RSOCIAL or
// RSOCIALREC) to the current one, keeping its rows.
void ActualizarTablasCancelacionReceptor(shell::SchemaContext &ctx);
// Creates CANCELACION when it is missing; an existing table is left as it is.
void CrearTablaCancelacion(shell::SchemaContext &ctx);
// The width of CANCELACION's acknowledgement column.
inline constexpr int kAnchoAcuseCancelacion = 8000;
// An AcuseCancelacion of no fixed width (as earlier releases made it)
// becomes VARCHAR(8000), unless a stored acknowledgement is longer.
void AcotarAcuseCancelacion(shell::SchemaContext &ctx);

void registerCancelacionSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::cancelacion
