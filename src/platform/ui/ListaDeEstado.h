#pragma once
// The status lists of the long runs (import, regeneration, migrations, mail)
// gain one line per document. A list that measures every line again each
// time one is added takes longer with each line, so a run of thousands of
// documents slows down as its list grows. A line added here keeps the size
// the list measured for it when it came, and the list lays its lines out
// without measuring their texts again.

class QListWidget;
class QString;

namespace nuv::ui {

// Adds the line at the end of the list and makes it the current one, so the
// list shows it.
void agregaAlFinal(QListWidget *lista, const QString &linea);

} // namespace nuv::ui
