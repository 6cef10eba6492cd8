#pragma once
// Schema step of the payment receipt tables: every serie column is made as
// wide as CLAFIEL.SERIE, so a receipt of any configured series can be saved
// (PostgreSQL enforces the declared widths), and the amounts kept in a
// document's or payment's currency take that currency's decimals.

namespace nuv::shell {
class SchemaChain;
class SchemaContext;
} // namespace nuv::shell

namespace nuv::db {
class Db;
}

namespace nuv::pagos {

inline constexpr const char *kSlotSeriePagos = "seriePagos";

// Width of CLAFIEL.SERIE; -1 when it cannot be read.
int AnchoSerieSeries(db::Db &db);

// Probe, then widen; a database already widened runs the probes only.
void AmpliarSeriePagos(shell::SchemaContext &ctx);

bool registerPagosSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::pagos
