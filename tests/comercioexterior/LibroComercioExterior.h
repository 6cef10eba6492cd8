#pragma once
// The SAT's foreign-trade catalogues as a workbook in the program's template
// layout, built out of the SAT's own CSV data, imported by the program's
// catalogue import as a user imports them. The tariff fractions are those
// of two chapters (screws and the like, and the special operations, whose
// descriptions are the longest the SAT publishes); the neighbourhoods are
// the few of the postal codes the documents use.

#include "catalogs/CatalogFixtures.h"
#include "catalogs40/ImportaCatalogoCE.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"

#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace nuv::test {

// One sheet from a SAT CSV: the chosen CSV fields under the template's
// headings, the fields in `numericos` as Excel keeps an all-digit key;
// `tomar` picks the rows.
inline excel::SheetData hojaCE(const char *hoja, const char *csv, const QStringList &encabezados, const QStringList &campos,
                               const QList<int> &numericos = {},
                               const std::function<bool(const QHash<QString, QString> &)> &tomar = {})
{
    namespace fx = nuv::catalogs::fixture;
    fx::Rows filas;
    for (const auto &r : fx::readCsv(fx::satCatalogue(QString::fromLatin1(csv)))) {
        if (tomar && !tomar(r))
            continue;
        std::vector<excel::Cell> fila;
        for (int i = 0; i < campos.size(); ++i) {
            const QString v = r.value(campos[i]);
            fila.push_back(numericos.contains(i) ? fx::numberCell(v) : v.isEmpty() ? excel::Cell() : excel::Cell(v));
        }
        filas.push_back(fila);
    }
    return fx::sheet(QString::fromLatin1(hoja), encabezados, std::move(filas));
}

inline std::vector<excel::SheetData> libroComercioExterior()
{
    using excel::Cell;
    std::vector<excel::SheetData> libro;
    libro.push_back(hojaCE("c_Estados", "cce_20_estados.csv", {"c_Estado", "c_Pais", "C_Descripcion"}, {"estado", "pais", "texto"}));
    libro.push_back(hojaCE("c_Localidad", "cce_20_localidades.csv", {"c_Localidad", "c_Estado", "c_Descripcion"},
                           {"localidad", "estado", "texto"}, {0}));
    libro.push_back(hojaCE("c_Municipio", "cce_20_municipios.csv", {"c_Municipio", "c_Estado", "c_Descripcion"},
                           {"municipio", "estado", "texto"}, {0}));
    libro.push_back(hojaCE("c_FraccionArancelaria", "cce_20_fracciones_arancelarias.csv",
                           {"c_FraccionArancelaria", "c_Descripcion", "c_Unidad"}, {"fraccion", "texto", "unidad"}, {0, 2},
                           [](const QHash<QString, QString> &r) {
                               const QString f = r.value(QStringLiteral("fraccion"));
                               return f.startsWith(QLatin1String("7318")) || f.startsWith(QLatin1String("9802"));
                           }));
    libro.push_back(hojaCE("c_INCOTERM", "cce_20_incoterms.csv", {"c_INCOTERM", "Descripcion"}, {"id", "texto"}));
    libro.push_back(hojaCE("c_MotivoTraslado", "cce_20_motivos_traslado.csv", {"c_MotivoTraslado", "c_Descripcion"},
                           {"id", "texto"}, {0}));
    libro.push_back(hojaCE("C_CLAVEPEDIMENTO", "cce_20_claves_pedimentos.csv", {"c_ClavePedimento", "c_Descripcion"},
                           {"id", "texto"}));
    libro.push_back(hojaCE("c_TipoOperacion", "cce_20_tipos_operacion.csv", {"c_TipoOperacion", "c_Descripcion"}, {"id", "texto"}));
    libro.push_back(hojaCE("c_UnidadAduana", "cce_20_unidades_medida.csv", {"c_UnidadMedida", "c_Descripcion"}, {"id", "texto"}));
    // The neighbourhoods of the issuer's and a customer's postal codes, over
    // the three parts the SAT splits them into.
    const QStringList colonias{"CLAVECOLONIA", "CLAVECP", "DESCOLONIA"};
    libro.push_back(catalogs::fixture::sheet(QStringLiteral("c_Colonia_Parte_1"), colonias,
                                             {{Cell(QStringLiteral("0001")), Cell(QStringLiteral("06300")), Cell(QStringLiteral("Centro"))},
                                              {Cell(QStringLiteral("0013")), Cell(QStringLiteral("06300")), Cell(QStringLiteral("Guerrero"))}}));
    libro.push_back(catalogs::fixture::sheet(
        QStringLiteral("c_Colonia_Parte_2"), colonias,
        {{Cell(QStringLiteral("1034")), Cell(QStringLiteral("64000")), Cell(QStringLiteral("Monterrey Centro"))}}));
    libro.push_back(catalogs::fixture::sheet(QStringLiteral("c_Colonia_Parte_3"), colonias,
                                             {{Cell(QStringLiteral("1040")), Cell(QStringLiteral("64000")), Cell(QStringLiteral("Obispado"))}}));
    return libro;
}

// The ten foreign-trade catalogues imported from that workbook. False with
// what the import said.
inline bool ImportaCatalogosComercioExterior(db::Db &db, QString *error)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("CatComercioExterior.xlsx"));
    if (!excel::writeXlsx(ruta, libroComercioExterior(), error))
        return false;
    ui::ScopedRecordingMessages mensajes;
    for (const catalogs40::CatalogoCE &c : catalogs40::CatalogosCE())
        if (!catalogs40::ImportaCatalogoCE(db, ruta, c.nombre)) {
            *error = c.nombre + QStringLiteral(": ") + mensajes.box.texts().join(u'\n');
            return false;
        }
    return true;
}

} // namespace nuv::test
