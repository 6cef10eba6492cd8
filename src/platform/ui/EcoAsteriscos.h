#pragma once
// Password boxes show "*" for each character, whatever the platform style
// would draw in its place.

class QLineEdit;

namespace nuv::ui {

void ecoAsteriscos(QLineEdit* caja);

} // namespace nuv::ui
