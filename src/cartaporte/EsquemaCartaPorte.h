#pragma once
// Schema steps of the Carta Porte tables: catalogues, the 1.0 tables, the
// 2.0 document tables and their staging twins, the 3.0 columns and the
// customs-document and trailer tables.
namespace nuv::shell {
class SchemaChain;
} // namespace nuv::shell

namespace nuv::cartaporte {

// Puts every Carta Porte step into its slot of the main window's chain.
void registerCartaPorteSchemaSteps(shell::SchemaChain &chain);

// One per file, called by registerCartaPorteSchemaSteps.
void registerCartaPorte10SchemaSteps(shell::SchemaChain &chain);
void registerCartaPorte20SchemaSteps(shell::SchemaChain &chain);
void registerCartaPorte30SchemaSteps(shell::SchemaChain &chain);
void registerCartaPorte31SchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::cartaporte
