#pragma once

#include <QString>

namespace nuv::catalogs {

// Catalogue text as the catalogue tables keep it: one line, no control
// characters, no apostrophes or typographic quotes, capital vowels without
// accents (lower-case accents, Ñ and ñ stay), °/º as "o" and ª as "a",
// single spaces, no spaces at either end. Removed characters leave no space.
QString LimpiarTextoCatalogo(const QString& texto);

} // namespace nuv::catalogs
