#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus) in Spanish.

namespace nuv::ui {

// Loads Qt's Spanish translation into the running application; false (and
// the English texts stay) when the translation files are not installed.
bool instalaTraduccionQt();

} // namespace nuv::ui
