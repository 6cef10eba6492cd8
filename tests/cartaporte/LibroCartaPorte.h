#pragma once
// The SAT's Carta Porte catalogues as a workbook, built out of the SAT's own
// CSV data, for the tests that import them as a user does: in the program's
// template layout or as the SAT publishes it.

#include "cartaporte/ImportaCatalogosCartaPorte.h"
#include "catalogs/CatalogFixtures.h"
#include "platform/excel/WorkbookWriter.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

namespace nuv::test {

namespace fx = nuv::catalogs::fixture;

// Sheet, CSV file and the sheet heading of each CSV column used.
struct HojaCsv {
    const char *hoja, *csv;
    std::vector<std::pair<const char *, const char *>> columnas; // heading, CSV column
};

inline const std::vector<HojaCsv> &hojasCsv()
{
    static const std::vector<HojaCsv> h{
        {"c_ClaveTipoCarga", "tipos_carga", {{"C_TIPOCARGA", "id"}, {"Descripcion", "texto"}}},
        {"c_ClaveUnidadPeso", "claves_unidades",
         {{"C_UNIDAD", "id"}, {"Nombre", "texto"}, {"Descripcion", "descripcion"}, {"NOTA", "nota"}, {"SIMBOLO", "simbolo"},
          {"BANDERA", "bandera"}}},
        {"c_CodigoTransporteAereo", "codigos_transporte_aereo",
         {{"C_IDENTIFICACION", "id"}, {"Nacionalidad", "nacionalidad"}, {"NOMBRE_AEROLINEA", "texto"}, {"D_OACI", "designador_oaci"}}},
        {"c_CondicionesEspeciales", "condiciones_especiales", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_ConfigAutotransporte", "configuraciones_autotransporte",
         {{"C_NOMENCLATURA", "id"}, {"Descripcion", "texto"}, {"NUM_EJES", "numero_de_ejes"},
          {"NUM_LLANTAS", "numero_de_llantas"}, {"Remolque", "remolque"}}},
        {"c_ConfigMaritima", "configuraciones_maritimas", {{"C_CONFIGMARITIMA", "id"}, {"Descripcion", "texto"}}},
        {"c_Contenedor", "contenedores", {{"Clave", "id"}, {"TIPO_CONTENEDOR", "texto"}, {"Descripcion", "descripcion"}}},
        {"c_ContenedorMaritimo", "contenedores_maritimos", {{"C_CONTENEDORMARITIMO", "id"}, {"Descripcion", "texto"}}},
        {"c_CveTransporte", "transportes", {{"C_TRANSPORTE", "id"}, {"Descripcion", "texto"}}},
        {"c_DerechosDePaso", "derechos_de_paso",
         {{"C_DERECHOSDEPASO", "id"}, {"DERECHO_PASO", "texto"}, {"ENTRE", "entre"}, {"HASTA", "hasta"},
          {"OTORGA_RECIBE", "otorga_recibe"}, {"CONSECIONARIO", "concesionario"}}},
        {"c_DocumentoAduanero", "documentos_aduaneros", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_Estaciones", "estaciones",
         {{"C_TRANSPORTE", "clave_transporte"}, {"C_IDENTIFICACION", "id"}, {"Descripcion", "texto"},
          {"Nacionalidad", "nacionalidad"}, {"IATA", "designador_iata"}, {"LINEA_FERREA", "linea_ferrea"}}},
        {"c_FiguraTransporte", "figuras_transporte", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_FormaFarmaceutica", "formas_farmaceuticas", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_Localidad", "localidades", {{"C_LOCALIDAD", "localidad"}, {"C_ESTADO", "estado"}, {"C_DESCRIPCION", "texto"}}},
        {"c_NumAutorizacionNaviero", "autorizaciones_naviero", {{"C_NUMAUTORIZACIONNAVIERO", "id"}}},
        {"c_MaterialPeligroso", "materiales_peligrosos",
         {{"C_MATERIALPELIGROSO", "id"}, {"Descripcion", "texto"}, {"CLASE_DIV", "clase_o_div"},
          {"P_SECUNDARIO", "peligro_secundario"}, {"NOMBRE_TECNICO", "nombre_tecnico"}}},
        {"c_Municipio", "municipios", {{"C_MUNICIPIO", "municipio"}, {"C_ESTADO", "estado"}, {"C_DESCRIPCION", "texto"}}},
        {"c_ParteTransporte", "partes_transporte", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_RegimenAduanero", "regimenes_aduaneros", {{"Clave", "id"}, {"Descripcion", "texto"}, {"IMPOEXPO", "impoexpo"}}},
        {"c_RegistroISTMO", "registros_istmo", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_SectorCOFEPRIS", "sectores_cofepris", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_SubTipoRem", "tipos_remolque", {{"C_TIPOREMOLQUE", "id"}, {"Descripcion", "texto"}}},
        {"c_TipoCarro", "tipos_carro", {{"Clave", "id"}, {"TIPO_CARRO", "texto"}, {"CONTENEDOR", "contenedor"}}},
        {"c_TipoDeServicio", "tipos_servicio", {{"Clave", "id"}, {"Descripcion", "texto"}, {"CONTENEDOR", "contenedor"}}},
        {"c_TipoDeTrafico", "tipos_trafico", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_TipoEmbalaje", "tipos_embalaje", {{"C_DESIGNACION", "id"}, {"Descripcion", "texto"}}},
        {"c_TipoEstacion", "tipos_estacion",
         {{"C_ESTACION", "id"}, {"Descripcion", "texto"}, {"C_TRANSPORTE", "claves_transportes"}}},
        {"c_TipoMateria", "tipos_materia", {{"Clave", "id"}, {"Descripcion", "texto"}}},
        {"c_TipoPermiso", "tipos_permiso", {{"Clave", "id"}, {"Descripcion", "texto"}, {"C_TRANSPORTE", "clave_transporte"}}},
    };
    return h;
}

// The SAT's captions of each CSV column, in the SAT's column order (the
// CSV's), validity dates included.
inline QStringList captionsSat(const QString &csv)
{
    const QString desde = QStringLiteral("Fecha de inicio de vigencia"), hasta = QStringLiteral("Fecha de fin de vigencia");
    static const QHash<QString, QStringList> c{
        {"autorizaciones_naviero", {"Número de autorización", "Inicio de vigencia", "Fin de vigencia"}},
        {"claves_unidades", {"Clave unidad", "Nombre", "Descripción", "Nota", desde, hasta, "Símbolo", "Bandera"}},
        {"codigos_transporte_aereo",
         {"Clave identificación", "Nacionalidad", "Nombre de la aerolínea", "Designador OACI", desde, hasta}},
        {"condiciones_especiales", {"Clave", "Descripción", desde, hasta}},
        {"configuraciones_autotransporte",
         {"Clave nomenclatura", "Descripción", "Número de ejes", "Número de llantas", "Remolque", desde, hasta}},
        {"configuraciones_maritimas", {"Clave configuración marítima", "Descripción", desde, hasta}},
        {"contenedores", {"Clave", "Tipo de contenedor", "Descripción", desde, hasta}},
        {"contenedores_maritimos", {"Clave del contenedor marítimo", "Descripción", desde, hasta}},
        {"derechos_de_paso",
         {"Clave del derecho de paso", "Derecho de paso", "Entre", "Hasta", "Otorga/Recibe", "Concesionario", desde, hasta}},
        {"documentos_aduaneros", {"Clave", "Descripcion", desde, hasta}},
        {"estaciones",
         {"Clave identificación", "Descripción", "Clave transporte", "Nacionalidad", "Designador IATA", "Línea férrea", desde,
          hasta}},
        {"figuras_transporte", {"Clave figura transporte", "Descripción", desde, hasta}},
        {"formas_farmaceuticas", {"Clave", "Descripción", desde, hasta}},
        {"localidades", {"c_Localidad", "c_Estado", "Descripción", "Fecha inicio vigencia", "Fecha fin vigencia"}},
        {"materiales_peligrosos",
         {"Clave material peligroso", "Descripción", "Clase o div.", "Peligro \nsecundario", "Nombre técnico", desde, hasta}},
        {"municipios", {"c_Municipio", "c_Estado", "Descripción", "Fecha inicio vigencia", "Fecha fin vigencia"}},
        {"partes_transporte", {"Clave", "Descripción", desde, hasta}},
        {"regimenes_aduaneros", {"Clave", "Descripción", "ImpoExpo", desde, hasta}},
        {"registros_istmo", {"Clave", "Descripción", desde, hasta}},
        {"sectores_cofepris", {"Clave", "Descripción", desde, hasta}},
        {"tipos_carga", {"Clave tipo carga", "Descripción", desde, hasta}},
        {"tipos_carro", {"Clave", "Tipo de carro", "Contenedor", desde, hasta}},
        {"tipos_embalaje", {"Clave de designación ", "Descripción", desde, hasta}},
        {"tipos_estacion", {"Clave de estación", "Descripción del tipo de estación", "Clave transporte", desde, hasta}},
        {"tipos_materia", {"Clave", "Descripción", desde, hasta}},
        {"tipos_permiso", {"Clave", "Descripción", "Clave transporte", desde, hasta}},
        {"tipos_remolque", {" Clave tipo remolque", "Remolque o semirremolque", desde, hasta}},
        {"tipos_servicio", {"Clave", "Descripción", "Contenedor", desde, hasta}},
        {"tipos_trafico", {"Clave", "Descripción", desde, hasta}},
        {"transportes", {"Clave transporte", "Descripción del tipo de transporte", desde, hasta}},
    };
    return c.value(csv);
}

inline bool soloDigitos(const QString &t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

// The program's template, or the workbook as the SAT publishes it.
enum class Diseno { Plantilla, SAT };

// The workbook as Excel keeps it: an all-digit key of the first column is a
// number, its leading zeros lost. The SAT ships no CSV of the product keys,
// the STCC keys or the neighbourhoods: those rows follow the key patterns.
inline std::vector<excel::SheetData> libroCartaPorte(QHash<QString, qint64> *filasPorHoja, Diseno diseno = Diseno::Plantilla)
{
    const bool sat = diseno == Diseno::SAT;
    const auto hoja = [&](const QString &nombre, const QStringList &encabezados, fx::Rows filas, const QString &siguiente = {}) {
        return sat ? fx::satSheet(nombre, QStringLiteral("Catálogo ") + nombre, encabezados, std::move(filas), {}, siguiente)
                   : fx::sheet(nombre, encabezados, std::move(filas));
    };
    std::vector<excel::SheetData> libro;
    for (const HojaCsv &h : hojasCsv()) {
        const QString csv = QString::fromLatin1(h.csv);
        const auto registros = fx::readCsv(fx::satCatalogue(QStringLiteral("ccp_31_%1.csv").arg(csv)));
        fx::Rows filas;
        QStringList encabezados;
        if (sat) {
            // Every column of the SAT's data, in its order, under its captions.
            encabezados = captionsSat(csv);
            QFile f(fx::satCatalogue(QStringLiteral("ccp_31_%1.csv").arg(csv)));
            f.open(QIODevice::ReadOnly);
            const QStringList campos = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char(','));
            for (const auto &registro : registros) {
                std::vector<excel::Cell> fila;
                for (int i = 0; i < campos.size(); ++i) {
                    const QString v = registro.value(campos[i]);
                    fila.push_back(i == 0 && soloDigitos(v) ? fx::numberCell(v) : v.isEmpty() ? excel::Cell() : excel::Cell(v));
                }
                filas.push_back(fila);
            }
        } else {
            for (const auto &c : h.columnas)
                encabezados << QString::fromLatin1(c.first);
            for (const auto &registro : registros) {
                std::vector<excel::Cell> fila;
                for (size_t i = 0; i < h.columnas.size(); ++i) {
                    const QString v = registro.value(QString::fromLatin1(h.columnas[i].second));
                    fila.push_back(i == 0 && soloDigitos(v) ? fx::numberCell(v) : excel::Cell(v));
                }
                filas.push_back(fila);
            }
        }
        (*filasPorHoja)[QString::fromLatin1(h.hoja)] = qint64(filas.size());
        libro.push_back(hoja(QString::fromLatin1(h.hoja), encabezados, filas));
    }
    fx::Rows productos{{fx::numberCell(QStringLiteral("01010101")), excel::Cell(QStringLiteral("No existe en el catálogo")),
                        excel::Cell(QString()), excel::Cell(QStringLiteral("0"))},
                       {fx::numberCell(QStringLiteral("10101500")), excel::Cell(QStringLiteral("Animales vivos de granja")),
                        excel::Cell(QString()), excel::Cell(QStringLiteral("0"))},
                       {excel::Cell(QStringLiteral("12352104")), excel::Cell(QStringLiteral(" Nitrato de l'amonio ")),
                        excel::Cell(QString()), excel::Cell(QStringLiteral("0,1"))}};
    libro.push_back(hoja(QStringLiteral("c_ClaveProdServCP"),
                         sat ? QStringList{"c_ClaveProdServ", "Descripción", "Palabras similares", "Material Peligroso"}
                             : QStringList{"C_PRODUCTO", "Descripcion", "P_SIMILARES", "M_PELIGROSO"},
                         productos));
    libro.push_back(hoja(QStringLiteral("c_ClaveProdSTCC"),
                         sat ? QStringList{"c_ClaveProdSTCC", "Descripción"} : QStringList{"C_STCC", "Descripcion"},
                         {{excel::Cell(QStringLiteral("0112")), excel::Cell(QStringLiteral("Trigo"))},
                          {excel::Cell(QStringLiteral("2041130")), excel::Cell(QStringLiteral("Harina"))}}));
    for (int parte = 1; parte <= 3; ++parte) {
        fx::Rows colonias;
        for (int i = 1; i <= 4; ++i)
            colonias.push_back({fx::numberCell(QStringLiteral("%1").arg(parte * 10 + i, 4, 10, QLatin1Char('0'))),
                                fx::numberCell(QStringLiteral("0%1").arg(6300 + i)),
                                excel::Cell(QStringLiteral("Colonia %1-%2").arg(parte).arg(i))});
        const QString nombre = QStringLiteral("c_Colonia_%1").arg(parte);
        (*filasPorHoja)[nombre] = 4;
        libro.push_back(hoja(nombre,
                             sat ? QStringList{"c_Colonia", "c_CodigoPostal", "Nombre del asentamiento"}
                                 : QStringList{"Clave", "CLAVECP", "DESCOLONIA"},
                             colonias, parte < 3 ? QStringLiteral("c_Colonia_%1").arg(parte + 1) : QString()));
    }
    (*filasPorHoja)[QStringLiteral("c_ClaveProdServCP")] = 3;
    (*filasPorHoja)[QStringLiteral("c_ClaveProdSTCC")] = 2;
    return libro;
}

// Every Carta Porte catalogue imported by the program's import from that
// workbook (the template's layout). False with the import's errors.
inline bool ImportaCatalogosCartaPorte(db::Db &db, QString *error)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("CatCartaPorte.xlsx"));
    QHash<QString, qint64> filas;
    if (!excel::writeXlsx(ruta, libroCartaPorte(&filas), error))
        return false;
    const cartaporte::ResultadoImportacionCP r =
        cartaporte::ImportarCatalogosCartaPorte(db, ruta, cartaporte::ListaCatalogosCartaPorte());
    *error = r.errores.join(u'\n');
    return r.errores.isEmpty();
}

} // namespace nuv::test
