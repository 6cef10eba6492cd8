#pragma once
// Import of the Carta Porte catalogues from the SAT's catalogue workbook or
// the program's template: one sheet "c_" + name per catalogue (the
// neighbourhoods over three sheets, the second and third added to the
// first's), headed by the template's headings in the first row or by the
// SAT's captions under its title rows. Each catalogue replaces its table's
// rows in one transaction, so a sheet that cannot be read or loaded leaves
// the old rows.

#include "catalogs/ImportaCatalogo.h"

#include <QStringList>

namespace nuv::cartaporte {

// How one sheet heading reaches its table column.
struct CampoCatalogoCP {
    QString columna; // table column
    QString campo;   // the template's heading (letter case and blanks free)
    QString mascara; // zeros of an all-digit key ("00", "0000")
    QStringList sat; // the SAT's captions of the column
    bool requerido = true; // false: a sheet without it leaves the column empty
};

struct CatalogoCartaPorte {
    QString nombre; // list entry
    QString tabla;
    QString hoja;   // "c_" + nombre
    QList<CampoCatalogoCP> campos;
    bool vacia = true; // false: the rows are added to the table's
};

// The text without the spaces at its ends (tabs and line breaks stay).
QString SinEspaciosAlrededor(const QString &texto);

// The 35 entries of the import list, in order.
const QStringList &ListaCatalogosCartaPorte();
// The catalogue an entry loads (exact name), or nullptr.
const CatalogoCartaPorte *BuscaCatalogoCartaPorte(const QString &entrada);

// The empty template: one sheet per entry, headed by the template's headings.
bool EscribePlantillaCartaPorte(const QString &ruta, QString *error = nullptr);

inline const QString kMsgEstructuraCP =
    QStringLiteral("No se pudo cargar el catálogo, no existe o la estructura no es correcta");

// The rows of the catalogue's sheet as the table stores them: every value
// as text without the blanks around it (an empty cell as the empty text), a
// key the workbook holds as a number with its zeros. False with the reason
// when the sheet is missing, has no data row or lacks a heading.
struct LecturaCatalogoCP {
    bool exitosa = false;
    catalogs::FilasCatalogo filas;
    QString razon;
};
LecturaCatalogoCP LeeCatalogoCartaPorte(const excel::Workbook &libro, const CatalogoCartaPorte &catalogo);

// Reads and loads one entry's catalogue. False with the reason.
bool CargarCatalogoCartaPorte(db::Db &db, const excel::Workbook &libro, const QString &entrada, QString *razon,
                              catalogs::ProgresoImportacion *progreso = nullptr);

// An import of several entries, each in turn.
struct ResultadoImportacionCP {
    QStringList importados;
    QStringList errores; // " name: reason."
};
ResultadoImportacionCP ImportarCatalogosCartaPorte(db::Db &db, const QString &ruta, const QStringList &entradas,
                                                   const std::function<void(int hechos)> &avance = {});
// The two messages of a workbook that cannot be opened.
void AvisaLibroNoAbierto();
// The closing message of an import of all.
QString MensajeImportacionCartaPorte(const ResultadoImportacionCP &r);

} // namespace nuv::cartaporte
