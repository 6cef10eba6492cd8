#pragma once
// Numeric boxes take the whole value on entry: whatever brings the focus in
// (Tab, code, a click, the window coming back) leaves the text selected, so
// the first key typed replaces the value instead of landing beside a mask
// character ("." + "2" read as 0.2).

class QAbstractSpinBox;
class QLineEdit;

namespace nuv::ui {

void seleccionAlEnfocar(QLineEdit* caja);
void seleccionAlEnfocar(QAbstractSpinBox* caja);

} // namespace nuv::ui
