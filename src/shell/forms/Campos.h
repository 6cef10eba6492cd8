#pragma once

#include <functional>
#include <initializer_list>
// Form helpers shared by the capture windows: key filters installed on
// fields, the required-field check, colours of checked fields, the reset of
// a capture window and the disabling of a tab-order range.
//
// Events: VB raised Change and Click when code set a value. Here the key
// filter sees only what the user types (KeyPress and input-method commits),
// never setText(); windows that must react to programmatic changes connect to
// textChanged/toggled, those that must not to textEdited/clicked/activated,
// and guard re-entry with GuardaReentrada.

#include "shell/forms/FiltrosTeclado.h"

#include <QColor>
#include <QObject>
#include <QString>

class QKeyEvent;
class QWidget;
class QPlainTextEdit;
class QTableView;

namespace nuv::forms {

// Background of a field that failed a check (light yellow) and of one that passed.
inline const QColor kColorAviso{255, 255, 128};
inline const QColor kColorNormal{255, 255, 255};
// Background of a disabled text box or combo (the window system's inactive colour).
QColor colorInactivo();

void pintaFondo(QWidget* campo, const QColor& color);
QColor fondo(const QWidget* campo);

// Text of a line edit, plain/rich text edit or combo box ("" for other widgets).
QString textoCampo(const QWidget* campo);
void ponTextoCampo(QWidget* campo, const QString& texto);
// The control's name without its three-letter type prefix ("txtRFC" gives "RFC").
QString nombreCampo(const QWidget* campo);
// The field's caption as the user reads it: its label in a form layout or
// the label it is the buddy of, without "&", "*" and the final ":"; the
// control's name (nombreCampo) when it has none.
QString tituloCampo(const QWidget* campo);
// Brings the tab (or stacked page) holding the field to the front, at every level.
void muestraCampo(QWidget* campo);
// Shows the field's tab and moves the focus to the field when it can take
// it (enabled and shown).
void enfocaSiPuede(QWidget* campo);

// A grid's columns fit their captions and values (up to a width that keeps
// a long description from pushing the rest away); the last takes what is left.
void ajustaColumnas(QTableView* rejilla);
// Fixed column sizes given in twips (15 to a pixel); 0 hides the column,
// whose values stay in the row. The user may still widen them.
void anchosTwips(QTableView* rejilla, std::initializer_list<int> twips);
// The same, each shown column at least as wide as its caption.
void anchosTwipsLegibles(QTableView* rejilla, std::initializer_list<int> twips);

// A key filter that may read more than the key (the field's text, say).
using FiltroCampo = std::function<qint16(qint16)>;

// Filters the keys typed into a field: upper-cases them first when asked,
// then passes them through the filter (none: upper-casing only). A refused
// key is dropped; a replaced one is inserted in its place. Ctrl+letter
// shortcuts (select all, copy, cut, paste, undo, redo...) arrive as their
// control codes, which no filter accepts: a filtered field refuses them, a
// field that is only upper-cased lets them pass. Navigation keys, Delete,
// Tab and Escape are not characters and pass.
class FiltroTeclado : public QObject {
    Q_OBJECT
public:
    FiltroTeclado(QObject* parent, FiltroCampo filtro, bool mayusculas);
    // Code the field receives for a typed code (0: dropped).
    qint16 aplica(qint16 codigo) const;
    // Another filter from now on (nullptr: every key passes).
    void ponFiltro(FiltroCampo filtro) { m_filtro = std::move(filtro); }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    FiltroCampo m_filtro;
    bool m_mayusculas;
    bool m_reenviando = false;
};

// Ctrl and a letter (without Alt): a control code as a key press, which no
// filter accepts; boxes that filter keys of their own cancel it.
bool EsTeclaDeControl(const QKeyEvent* e);

// Installs an event filter where the keys typed into a field and its focus
// changes arrive. An editable combo box keeps the focus itself and hands its
// keys and focus changes to its line edit by direct calls, which pass no
// filter of the line edit: for a combo box, or its line edit, the filter goes
// on the box, and on its completer's drop-down list, which takes the keys
// while it is open (and hands them to the box past the box's filters too).
void instalaFiltroEventos(QWidget* campo, QObject* filtro);

// Installs a key filter on a line edit, text edit or (editable) combo box,
// where instalaFiltroEventos says; the filter lives as long as the field. A
// multi-line box then moves the focus on Tab, as every box does, instead of
// taking a tab character that no filter lets in.
FiltroTeclado* instalaFiltro(QWidget* campo, FiltroCampo filtro, bool mayusculas = false);
// A plain-text box has no maximum length of its own: this keeps its text to
// n characters, and says so by the field's caption when it cuts a text.
void limitaLongitud(QPlainTextEdit* campo, int maximo);

// Required-field check of the capture windows: true (the field is wrong)
// when its trimmed text is empty, after painting it yellow, telling the user
// (by the field's caption) and bringing its tab forward with the focus on
// it; false after painting it white.
bool ValidaCampoRequerido(QWidget* campo);

// Empties the text boxes and zeroes the numeric boxes of a window, except
// those whose "tag" property names them as kept ("Ingresopor", "Descuento",
// "DescripRet1", "DescripRet2"; numeric "Impuesto"), letter case ignored.
void LimpiaControles(QWidget* ventana);

// Tab-order position of a control: its "tabIndex" property when the window
// sets one, otherwise its place in the window's focus chain; -1 when it
// takes no focus.
int indiceTabulacion(QWidget* ventana, QWidget* control);
// Disables the controls whose tab-order position lies in [menor, mayor];
// labels, pictures and lines are skipped, nothing is re-enabled.
void DeshabilitaControles(QWidget* ventana, int menor, int mayor);

// Marks a handler as running for its lifetime; activo() tells a nested
// call (a change the handler itself caused) to do nothing.
class GuardaReentrada {
public:
    explicit GuardaReentrada(bool& bandera) : m_bandera(bandera), m_anterior(bandera) { m_bandera = true; }
    ~GuardaReentrada() { m_bandera = m_anterior; }
    bool activo() const { return m_anterior; }
    GuardaReentrada(const GuardaReentrada&) = delete;
    GuardaReentrada& operator=(const GuardaReentrada&) = delete;

private:
    bool& m_bandera;
    bool m_anterior;
};

} // namespace nuv::forms
