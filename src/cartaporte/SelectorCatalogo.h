#pragma once
// The catalogue picker of the Carta Porte windows: 23 SAT catalogues, each
// with its key column first, some narrowed by a fixed value (transport kind,
// country, state, postal code). The model builds the look-ups; the window
// (frmSeleccionCatalogoCP) only lists them and writes the chosen key back.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class QComboBox;
class QWidget;

namespace nuv::cartaporte {

struct ColumnaCatalogoCP {
    QString titulo;  // heading and "Buscar Por:" item
    QString columna; // from the fixed list below only
};

// What narrows a catalogue; which one applies depends on the catalogue.
enum class FiltroCatalogoCP { Ninguno, TipoTransporte, Pais, Estado, CodigoPostal };

struct CatalogoCP {
    QString titulo;
    QString tabla;
    QList<ColumnaCatalogoCP> columnas; // the key first
    FiltroCatalogoCP filtro = FiltroCatalogoCP::Ninguno;
    QString columnaFiltro;
};

// Catalogue numbers the windows open.
enum NumeroCatalogoCP {
    kCatUnidadPeso = 0,
    kCatProdServCP = 1,
    kCatEstaciones = 2,
    kCatMaterialPeligroso = 3,
    kCatTipoEmbalaje = 4,
    kCatConfigAutotransporte = 5,
    kCatNumAutorizacionNaviero = 6,
    kCatCodigoTransporteAereo = 7,
    kCatProdSTCC = 8,
    kCatDerechosDePaso = 9,
    kCatPais = 10,
    kCatMoneda = 11,
    kCatFraccionArancelaria = 12,
    kCatEstado = 13,
    kCatCodigoPostal = 14,
    kCatMunicipio = 15,
    kCatLocalidad = 16,
    kCatColonia = 17,
    kCatClaveUnidad = 18,
    kCatSectorCofepris = 19,
    kCatFormaFarmaceutica = 20,
    kCatCondicionesEspeciales = 21,
    kCatTipoMateria = 22,
};

// The 23 catalogues by number; nullptr outside 0..22.
const CatalogoCP *CatalogoCartaPorte(int numero);
int CantidadCatalogosCartaPorte();

// The values of the fixed filters for one opening.
struct FiltrosCatalogoCP {
    QString tipoTransporte;
    QString pais;
    QString estado;
    QString codigoPostal;
    QString valor(FiltroCatalogoCP f) const;
};

enum class CondicionBusqueda { IniciaCon, TerminaCon, Contiene };
// "Que Inicie Con..", "Que Termine Con...", "Que Contenga...".
const QStringList &TextosCondicionBusqueda();

struct ConsultaCatalogoCP {
    QString sql;
    QVariantList parametros;
};

// The listing of a catalogue: its fixed filter (an unset value lists
// nothing), and, when the trimmed text is not empty, the searched column
// compared with the text by the condition, ignoring letter case. % and _
// typed by the user keep their wildcard meaning. Rows in key order.
// An empty sql for an unknown catalogue or column.
ConsultaCatalogoCP ConsultaCatalogo(int numero, const FiltrosCatalogoCP &filtros, int columnaBusqueda = 0,
                                    CondicionBusqueda condicion = CondicionBusqueda::IniciaCon,
                                    const QString &texto = {});

// "key description" of the catalogue's row whose key equals `clave`
// exactly, within the fixed filter; nullopt when there is none, for a
// catalogue without a description column, or when the query fails
// (*error then says why).
std::optional<QString> TextoClaveDescripcion(db::Db &db, int numero, const FiltrosCatalogoCP &filtros,
                                             const QString &clave, QString *error = nullptr);

// Shows a typed or written-back key with its description in an editable
// combo; a pick-only combo, catalogue 6 or a key not found leave it as it
// is. True when the text changed.
bool SetComboDisplayValue(db::Db &db, QComboBox *combo, int numero, const FiltrosCatalogoCP &filtros = {});

// The key of a "key description" entry: the text before its first blank;
// a text without a blank has none.
QString ClaveCatalogoCP(const QString &texto);

// The pale yellow of a field that failed a check, or white again.
void MarcaCampoCP(QWidget *campo, bool invalido);

} // namespace nuv::cartaporte
