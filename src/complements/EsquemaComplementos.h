#pragma once
// Schema steps of the complements kept with the document: local taxes and INE
// (private education and used vehicles have theirs with their modules).
namespace nuv::shell {
class SchemaChain;
class SchemaContext;
} // namespace nuv::shell

namespace nuv::complements {

// IMPLOCALES and TEMP_IMPLOCALES, each created when missing; the withholding
// rate of an older table is widened to six decimals.
void CrearTablasImpLocales(shell::SchemaContext &ctx);
// REGINE and TEMP_REGINE, each created when missing.
void CrearTablasINE(shell::SchemaContext &ctx);

// Puts the complement steps into their slots of the main window's chain.
void registerComplementSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::complements
