#pragma once
// Puts the Prodigia clients, the configuration refresh and the PAC accounts
// window in their places.

namespace nuv::shell {
class SchemaChain;
}

namespace nuv::pacs {

// The Prodigia stamping and cancellation clients, the refresh the dispatcher
// runs before each stamping and the "frmGridUsuariosPac" window.
void InstalarPacs();

// At the main window's load: the PAC list and addresses fetched again, and
// the accounts when the registered RFC has none (in the background).
void registerPacsSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::pacs
