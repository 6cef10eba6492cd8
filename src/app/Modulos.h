#pragma once
// Where the program puts its modules together: every subsystem's schema step
// goes into its slot of the main window's chain, and the start-up hooks get
// the windows that live outside the shell.

#include "shell/main/SchemaChain.h"

namespace nuv::app {

// Fills the chain with the steps of every module linked into the program.
// A module with schema steps adds its registerXxxSchemaSteps(chain) call here.
void registerAllSchemaSteps(shell::SchemaChain& chain);

// Windows of other modules that the main window opens by name.
void registerAllWindows();

// Start-up hooks: the main window and the first-run registration.
void instalaGanchos();

} // namespace nuv::app
