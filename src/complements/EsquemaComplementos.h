#pragma once
// Schema steps of the complements kept with the document: local taxes and INE.
namespace nuv::shell {
class SchemaChain;
} // namespace nuv::shell

namespace nuv::complements {

// Puts the complement steps into their slots of the main window's chain.
void registerComplementSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::complements
