#pragma once
// Turning a shown catalogue entry ("key - description") back into its key,
// selecting a combo entry by key, and resolving a value that may be either a
// key or a description into the catalogue's own key.
//
// The text helpers work on ListaCombo (see ConsultaCatalogos40.h) so they run
// without widgets; the QComboBox overloads read and write the widget through
// the same code. None of them keeps state.

#include "catalogs40/ConsultaCatalogos40.h"

#include <QHash>
#include <QSet>

class QComboBox;

namespace nuv::catalogs40 {

// Split mode: kModoSeparador (VB's True) splits at the separator; a positive
// value N takes the first N characters.
inline constexpr short kModoSeparador = -1;
inline const QString kSeparadorClave = QStringLiteral("-");

// The key of a text: empty text gives empty; kModoSeparador gives the
// trimmed text before the first separator (the whole trimmed text when there
// is none); mode N the first N characters untouched, or empty when shorter.
QString ExtraeClaveTexto(const QString& texto, const QString& separador = kSeparadorClave,
                         short modo = kModoSeparador);
// The same on the combo's current text.
QString ExtraeClaveCombo(const ListaCombo& combo, const QString& separador = kSeparadorClave,
                         short modo = kModoSeparador);
QString ExtraeClaveCombo(const QComboBox* combo, const QString& separador = kSeparadorClave,
                         short modo = kModoSeparador);

// Selects the first entry whose key part (before the first separator) or
// description part (after the last one) equals the key exactly. Only
// kModoSeparador does anything; no match keeps the selection. True when an
// entry was selected.
bool SeleccionaClaveCombo(ListaCombo& combo, const QString& clave, const QString& separador = kSeparadorClave,
                          short modo = kModoSeparador);
bool SeleccionaClaveCombo(QComboBox* combo, const QString& clave, const QString& separador = kSeparadorClave,
                          short modo = kModoSeparador);

// Puts a text into a combo: nothing on an empty list; a drop-down list
// (soloLista, no typing) selects the first entry equal to the text or keeps
// its selection; an editable combo takes the text as typed.
void AsignaTextoCombo(ListaCombo& combo, const QString& texto, bool soloLista);
// The widget's own editability decides the style.
void AsignaTextoCombo(QComboBox* combo, const QString& texto);

// The SAT catalogues the look-ups know, by their fixed numbers.
enum CatalogoSat : int {
    kCatFormaPago = 0,
    kCatMetodoPago = 1,
    kCatMoneda = 2,
    kCatClaveProdServ = 3,
    kCatClaveUnidad = 4,
    kCatTipoDeComprobante = 5,
    kCatUsoCFDI = 6,
    kCatTipoRelacion = 7,
    kCatPais = 8,
    kCatCodigoPostal = 9, // matched by key only
    kCatRegimenFiscal = 10,
    kCatObjetoImp = 11,
    kCatPeriodicidad = 12,
    kCatMeses = 13,
    kCatImpuesto = 14,
};

// The catalogue key of a value given as its key or as its description. The
// key matches exactly or without regard to case; the description without
// regard to case or accents (Dialect::normalizedKey), the same on every
// engine. A number outside 0..14 gives the empty text without touching the
// database; no match gives the empty text. A failing query gives the empty
// text and the error in *error.
QString ObtenerClaveCatalogo(db::Db& db, const QString& valor, int catalogo, QString* error = nullptr);
// Whether ObtenerClaveCatalogo finds a key.
bool ExisteClaveCatalogo(db::Db& db, const QString& valor, int catalogo, QString* error = nullptr);

// ObtenerClaveCatalogo for many values of one catalogue (an export): the
// catalogue is read once, on the first look-up.
class BuscadorClaves {
public:
    BuscadorClaves(db::Db& db, int catalogo) : m_db(db), m_catalogo(catalogo) {}
    QString clave(const QString& valor, QString* error = nullptr);

private:
    db::Db& m_db;
    int m_catalogo;
    bool m_leido = false;
    QSet<QString> m_claves;
    QHash<QString, QString> m_normalizadas; // normalised key or description -> key
};

} // namespace nuv::catalogs40
