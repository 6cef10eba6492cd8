#pragma once
// What the Carta Porte capture dialogs share on screen: the highlight of a
// field a check refused, the message of a failed check, catalogue lists
// shown as "key description", numeric fields read as exact decimals, and
// the list grids (row 0 the headings; an empty list keeps one blank row).

#include "cartaporte/LineasCapturaCP.h"
#include "cartaporte/SelectorCatalogo.h"
#include "platform/text/Decimal.h"

#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace nuv::cartaporte {

// Pale yellow (red 255, green 255, blue 128) when on, white when off.
void Resaltar(QWidget *campo, bool si = true);
bool Resaltado(const QWidget *campo);

// Shows the failure through the message seam (warning, or a plain message).
void MostrarFalla(const FallaCaptura &f);

// The message of a statement the database refused.
void ErrorBaseDatos(const QString &error);
// The save button of a line dialog: "Agregar" for a new line, "Guardar"
// for a staged one.
void TextoGuardar(QPushButton *agregar, bool nuevo);
// The end of a dialog's save: a failed check is shown and nothing is
// written; otherwise the rows are saved, the opener's list refilled and the
// dialog accepted. A refused statement is reported and the dialog stays.
bool GuardarYCerrar(QDialog *d, const std::optional<FallaCaptura> &falla, const std::function<bool(QString *error)> &guardar,
                    const std::function<void()> &refrescar);
// A new line whose dialog closes without its save: what was staged under
// its number goes.
void DescartarSiNueva(int resultado, bool nueva, const std::function<bool(QString *error)> &descartar);

// Fills the combo with "key description" of every row of the query's two
// columns; with rows it starts with a blank item when asked. A query
// without rows leaves the combo as it was.
void LlenarComboCatalogo(db::Db &db, QComboBox *combo, const QString &sql, bool conBlanco);
// Selects the item whose key is `clave`; a combo without such an item that
// takes typing gets the key as its text.
void SeleccionarClave(QComboBox *combo, const QString &clave);
// For a row reopened in an editable combo filled from its catalogue: the
// item with the stored key is selected. A key the catalogue lacks shows as
// the text only when the catalogue has no rows, and is then returned so that
// an untouched save keeps it; a catalogue with rows leaves the combo empty.
QString ReabrirClave(QComboBox *combo, const QString &clave);
QString ClaveDe(const QComboBox *combo);
// The key of the combo's text: what stands before its first blank, nothing
// for a text without one. A text that is still the key read from the row
// (a key the catalogue no longer lists) keeps that key.
QString ClaveDeTexto(const QComboBox *combo, const QString &claveLeida = {});

// A form's field made numeric, of `decimales` decimals from 0 to
// 999999999999 and its decimals: only digits and one point can be typed,
// and the value shows in the format "###########0.00" (with as many
// decimals) once the field is left.
void CampoNumero(QLineEdit *campo, int decimales);
text::Decimal NumeroDe(const QLineEdit *campo);
void PonerNumero(QLineEdit *campo, const text::Decimal &valor, int decimales);

// Column widths given in twips (15 to a pixel).
void AnchosTwips(QTableWidget *grid, const QList<int> &twips);
void LlenarGrid(QTableWidget *grid, const QList<QStringList> &filas);
// The number in column `columna` of the selected data row; 0 when the list
// is empty or no data row is selected.
qint64 NumeroSeleccionado(const QTableWidget *grid, int columna = 0);

// A click on the field turns its background white again.
void BlanquearAlClic(QWidget *campo);
// `alDejar` runs each time the focus leaves the field for another control of
// the window, whether its text changed or not.
void AlDejar(QWidget *campo, std::function<void()> alDejar);

// A bare key typed or written into the field becomes "key description"
// when catalogue `catalogo` has it (the picker's look-up).
void CompletarClave(db::Db &db, QComboBox *campo, int catalogo, const FiltrosCatalogoCP &filtros = {});
// Opens the picker on the catalogue; the chosen key goes into the field.
void BuscarEnCatalogo(db::Db &db, int catalogo, QWidget *destino, const FiltrosCatalogoCP &filtros = {});

} // namespace nuv::cartaporte
