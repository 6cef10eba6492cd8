#pragma once
// Small helpers the capture windows share: the key and description of a
// catalogue combo whose entries are "key description" (one blank between),
// selecting an entry by key or by whole text, the capital of a typed key,
// and whether a list grid shows any record.

#include "catalogs40/ConsultaCatalogos40.h"

#include <QtGlobal>
#include <functional>

class QAbstractItemModel;
class QComboBox;

namespace nuv::shell {

using catalogs40::ListaCombo;

// Key size: kClaveHastaBlanco ends the key at the first blank; N >= 0 takes
// the first N characters. A text without a key gives empty text.
inline constexpr short kClaveHastaBlanco = -1;

QString ClaveDeTexto(const QString& texto, short tamano);
QString DescripcionDeTexto(const QString& texto, short tamano);

QString ObtenerClaveCombo(const ListaCombo& combo, short tamano);
QString ObtenerClaveCombo(const QComboBox* combo, short tamano);
QString ObtenerDescripcionCombo(const ListaCombo& combo, short tamano);
QString ObtenerDescripcionCombo(const QComboBox* combo, short tamano);

// Selects the first entry whose key equals `clave` exactly; no match keeps
// the selection. An empty list takes the key as its text when it accepts
// typing (soloLista false). True when an entry was selected.
bool SeleccionarClaveCombo(ListaCombo& combo, const QString& clave, short tamano, bool soloLista);
bool SeleccionarClaveCombo(QComboBox* combo, const QString& clave, short tamano);
// Selects the first entry whose whole text equals `texto`; never writes the text.
bool SeleccionarTextoCombo(ListaCombo& combo, const QString& texto);
bool SeleccionarTextoCombo(QComboBox* combo, const QString& texto);

// The key code of the character's capital (Windows-1252 codes).
qint16 ConvertirMayusculaTecla(qint16 codigo);

// A list grid: row 0 the headings, row 1 the first data row; a grid without
// data keeps one blank data row. True when it shows no record.
bool GridVacio(int filas, int columnas, const std::function<QString(int fila, int columna)>& celda);
// The same on a model whose rows are the grid's data rows (headings apart).
bool GridVacio(const QAbstractItemModel* modelo);

// The issuer switch read by the main window's load.
bool& EsClienteHalvik();
void VerificaClienteHalvik();

} // namespace nuv::shell
