#pragma once
// The two catalogues of the notarios complement, imported from the SAT
// catalogue workbook, and the lists of descriptions its windows pick from.

#include <QString>
#include <QStringList>

namespace nuv::db {
class Db;
}
namespace nuv::catalogs {
class ProgresoImportacion;
}

namespace nuv::notarios {

// "TipoInmueble" or "EntidadesFederativas" (exact): replaces the table's rows
// with the sheet's in one transaction; numeric keys keep two digits, the
// first row of a repeated key wins. Shows its own messages; true when the
// table was refilled. Any other name imports nothing.
bool ImportarCatalogoNotarios(db::Db& db, const QString& ruta, const QString& catalogo,
                              catalogs::ProgresoImportacion* progreso = nullptr);

// Descriptions for the combos, in key order.
QStringList DescripcionesTipoInmueble(db::Db& db);
QStringList DescripcionesEntidadFederativa(db::Db& db);
// Countries in description order, and the entry preselected: Mexico (-1: none).
QStringList DescripcionesPaisNotarios(db::Db& db, int* preseleccion = nullptr);

// The catalogue's own spelling of a description typed by the user (letter
// case and accents free), or the null text when it is not there.
// tabla: CAT_TIPOINMUEBLE, CAT_ENTIDADESFEDERATIVAS or CAT_PAIS.
QString DescripcionEnCatalogo(db::Db& db, const QString& tabla, const QString& texto);

} // namespace nuv::notarios
