#pragma once
// A box the user is not typing in shows the beginning of its text: a
// catalogue entry ("03 - Transferencia electrónica de fondos") shows its
// key, not the end of its description, whether the window filled it or the
// user left it.

namespace nuv::ui {

// Installs the filter that does it on the running application (once).
void instalaPrincipioVisible();

} // namespace nuv::ui
