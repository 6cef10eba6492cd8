/*
 * Imports two catalogues from a workbook into their CAT_ tables and reads descriptions back for
 * lists and for checking typed text. An import looks its name up in catalogoNotarios, whose entry
 * gives the sheet, the table and the columns, and ImportaCatalogo does the work. Nothing read from
 * the tables is kept between calls, so a list asked for after an import shows the new rows.
 */
#include "notarios/CatalogosNotarios.h"

#include "catalogs/ImportaCatalogo.h"
#include "catalogs40/ImportaCatalogoCE.h"
#include "platform/db/Db.h"

namespace nuv::notarios {

namespace {

// The list is built once and not changed afterwards, so the pointer stays good for the life of the
// program; the reader lambda of the import relies on that. The name must match exactly, otherwise
// nullptr.
const catalogs40::CatalogoCE* catalogoNotarios(const QString& nombre)
{
    static const QList<catalogs40::CatalogoCE> l = [] {
        QList<catalogs40::CatalogoCE> out;
        // Table and sheet are derived from the name: "TipoInmueble" gives the table
        // CAT_TIPOINMUEBLE and the sheet c_TipoInmueble.
        for (const char* n : {"TipoInmueble", "EntidadesFederativas"}) {
            const QString nombre = QString::fromLatin1(n);
            out.append({nombre,
                        QStringLiteral("CAT_") + nombre.toUpper(),
                        {QStringLiteral("c_") + nombre},
                        {{QStringLiteral("Clave"), QStringLiteral("00"), false, 0}, {QStringLiteral("Descripcion"), {}, true, 0}},
                        true,
                        catalogs40::CatalogoCE::Limpieza::Catalogo});
        }
        return out;
    }();
    // Must loop by reference: the address of a copy would be dead on return.
    for (const auto& c : l)
        if (c.nombre == nombre)
            return &c;
    return nullptr;
}

QStringList columna(db::Db& db, const QString& sql)
{
    QStringList out;
    db::Query q = db.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Upper case without accents: the comparison the users' typing expects.
QString plegado(const QString& t)
{
    QString out;
    // Decomposition splits an accented letter into the letter and a mark, and the mark is dropped:
    // "México" becomes "MEXICO". The tilde of "ñ" goes too, so it compares equal to "n".
    for (const QChar c : t.trimmed().toUpper().normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

} // namespace

bool ImportarCatalogoNotarios(db::Db& db, const QString& ruta, const QString& catalogo,
                              catalogs::ProgresoImportacion* progreso)
{
    const catalogs40::CatalogoCE* cat = catalogoNotarios(catalogo);
    catalogs::ImportacionCatalogo importacion;
    importacion.catalogo = catalogo;
    importacion.tablaPrueba = QStringLiteral("CAT_") + catalogo.toUpper();
    importacion.hojas = {QStringLiteral("c_") + catalogo};
    // The heading check looks at every sheet of the workbook.
    importacion.encabezados = catalogs::PruebaEncabezados::TodoElLibro;
    // An unknown name still reaches ImportaCatalogo, but with no reader and no target table set.
    if (cat) {
        importacion.lee = [cat](const excel::Workbook& libro, const QStringList&) {
            return catalogs40::LeeHojaCatalogoCE(libro, *cat);
        };
        importacion.tabla = cat->tabla;
        importacion.tituloError = QStringLiteral("Importaciòn de Catálogo");
    }
    return catalogs::ImportaCatalogo(db, ruta, importacion, progreso);
}

// Both lists come in the order the rows are stored: the catalogue's import
// writes them in its sheet's order.
QStringList DescripcionesTipoInmueble(db::Db& db)
{
    return columna(db, QStringLiteral("SELECT DESCRIPCION FROM CAT_TIPOINMUEBLE"));
}

QStringList DescripcionesEntidadFederativa(db::Db& db)
{
    return columna(db, QStringLiteral("SELECT DESCRIPCION FROM CAT_ENTIDADESFEDERATIVAS"));
}

QStringList DescripcionesPaisNotarios(db::Db& db, int* preseleccion)
{
    QStringList l;
    // The position is the list's size before the entry is added, so a match in the third row gives
    // 2. It stays at -1 without a MEX row.
    int mexico = -1;
    db::Query q = db.query(QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY DESCRIPCION ASC"));
    while (q.next()) {
        // Properties are mostly in Mexico: its entry comes preselected.
        if (q.text(QStringLiteral("C_PAIS")).trimmed() == u"MEX")
            mexico = int(l.size());
        l << q.text(QStringLiteral("DESCRIPCION"));
    }
    if (preseleccion)
        *preseleccion = mexico;
    return l;
}

QString DescripcionEnCatalogo(db::Db& db, const QString& tabla, const QString& texto)
{
    // The name is placed in the SQL text and cannot be a bound value, so only these three are let
    // through.
    static const QStringList tablas{QStringLiteral("CAT_TIPOINMUEBLE"), QStringLiteral("CAT_ENTIDADESFEDERATIVAS"),
                                    QStringLiteral("CAT_PAIS")};
    if (!tablas.contains(tabla) || texto.trimmed().isEmpty())
        return {};
    const QString buscado = plegado(texto);
    // The folding is done here and not in SQL. If two entries fold alike, the first in description
    // order is returned, just as it is stored.
    for (const QString& d : columna(db, QStringLiteral("SELECT DESCRIPCION FROM %1 ORDER BY DESCRIPCION").arg(tabla)))
        if (plegado(d) == buscado)
            return d;
    return {};
}

} // namespace nuv::notarios
