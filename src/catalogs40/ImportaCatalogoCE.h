#pragma once
// Import of the foreign-trade catalogues and of the payment-chain types from
// their sheets of the catalogue workbook: check (file, workbook, sheet, table,
// the workbook's headings), read the whole sheet, then replace the table's
// rows in one transaction, so a failure leaves the old rows in place.

#include "catalogs/ImportaCatalogo.h"

namespace nuv::catalogs40 {

// Foreign-trade description clean-up: one line, no control characters, no
// parentheses or backquotes, capital accented vowels as lower-case accented
// vowels, °/º as "o" and ª as "a", acute accents and right single quotes as
// the apostrophe, typographic double quotes as '"', single spaces, trimmed.
// The text is stored as it comes out: values reach the database bound, so
// apostrophes are not doubled.
QString LimpiarTextoCatalogoCE(const QString& texto);

// How a column of a sheet reaches its table column.
struct ColumnaCE {
    QString columna;     // table column and the template's heading
    QString mascara;     // zeros mask of a numeric key ("00", "0000000000")
    bool descripcion = false; // cleaned
    int corte = 0;       // description cut to this many characters before and after cleaning
    QStringList sat;     // the SAT's captions of the column where they are not its name
    bool faltaVacia = false; // a sheet without the column gives empty values
};

struct CatalogoCE {
    QString nombre;      // "ClavePedimento", matched exactly
    QString tabla;
    QStringList hojas;   // without '$'
    QList<ColumnaCE> columnas;
    bool unicaClave = false; // only the first row of each key is kept
    enum class Limpieza { ComercioExterior, Catalogo } limpieza = Limpieza::ComercioExterior;
};

// The ten foreign-trade catalogues.
const QList<CatalogoCE>& CatalogosCE();
const CatalogoCE* BuscaCatalogoCE(const QString& nombre);
// The payment-chain type catalogue (sheet "c_TipoCadenaPago").
const CatalogoCE& CatalogoTipoCadenaPago();

// The sheet fields the catalogue's columns are read from.
QList<catalogs::CampoHoja> CamposCE(const CatalogoCE& catalogo);

// Rows of a read sheet as the table stores them. False with the messages
// of the reading (sheet without rows, a heading missing in the sheet).
using LecturaCE = catalogs::LecturaLista;
LecturaCE LeeHojaCatalogoCE(const excel::Workbook& libro, const CatalogoCE& catalogo);

// Imports one foreign-trade catalogue; shows its own messages; true when the
// table was refilled. The name must be one of the ten, spelled exactly.
bool ImportaCatalogoCE(db::Db& db, const QString& ruta, const QString& catalogo,
                       catalogs::ProgresoImportacion* progreso = nullptr);
// Imports the payment-chain types; the name gives the table of the heading
// check ("CAT_" + name in capitals); the sheet is always c_TipoCadenaPago.
bool ImportaCatalogoTipoCadenaPago(db::Db& db, const QString& ruta, const QString& catalogo,
                                   catalogs::ProgresoImportacion* progreso = nullptr);

} // namespace nuv::catalogs40
