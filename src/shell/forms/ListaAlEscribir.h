#pragma once
// The drop-down list of an editable look-up box that follows the typing:
// while the user types, the box's own list shows below it with the first
// entry that begins with the text highlighted, and the keys go on into the
// box. Picking an entry with the mouse is the box's own choice (activated).

class QComboBox;
class QCompleter;
class QObject;

namespace nuv::forms {

// Gives the box its list; filtro, when given, also receives the key events
// that reach the open list, so the box's key handling sees every key.
QCompleter *ListaAlEscribir(QComboBox *caja, QObject *filtro = nullptr);
// Opens the list (or moves it along) for the box's current text.
void AbreLista(QComboBox *caja);
void CierraLista(QComboBox *caja);
bool ListaAbierta(const QComboBox *caja);

} // namespace nuv::forms
