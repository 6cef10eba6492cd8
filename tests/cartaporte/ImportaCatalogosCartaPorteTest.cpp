// The Carta Porte catalogue import on a company database made by the
// program's chain, from a workbook built out of the SAT's own CSV data.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "cartaporte/ImportaCatalogosCartaPorte.h"
#include "cartaporte/frmCartaPorte.h"
#include "cartaporte/frmImportaCatalogosCartaPorte.h"
#include "catalogs40/PlantillaCatalogos40.h"
#include "catalogs/CatalogFixtures.h"
#include "empresa_real/CadenaEsquema.h"
#include "platform/excel/Workbook.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/Comandos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
namespace fx = nuv::catalogs::fixture;

namespace {

// Sheet, CSV file and the sheet heading of each CSV column used.
struct HojaCsv {
    const char *hoja, *csv;
    std::vector<std::pair<const char *, const char *>> columnas; // heading, CSV column
};

const std::vector<HojaCsv> &hojasCsv()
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
QStringList captionsSat(const QString &csv)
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

bool soloDigitos(const QString &t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

// The program's template, or the workbook as the SAT publishes it.
enum class Diseno { Plantilla, SAT };

// The workbook as Excel keeps it: an all-digit key of the first column is a
// number, its leading zeros lost. The SAT ships no CSV of the product keys,
// the STCC keys or the neighbourhoods: those rows follow the key patterns.
std::vector<excel::SheetData> libroCartaPorte(QHash<QString, qint64> *filasPorHoja, Diseno diseno = Diseno::Plantilla)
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

void nuevaEmpresa(test::TestDatabase &t)
{
    QString error;
    ASSERT_TRUE(test::CreaCentralYEmpresa(t.db(), t.settings(), 2, &error)) << error.toStdString();
    const test::CorridaCadena c = test::CorreCadena(t.db(), company::NombreBaseDatosEmpresa(2));
    ASSERT_TRUE(c.mensajes.isEmpty()) << c.mensajes.join(u'\n').toStdString();
}

// Every window (other than the one watched) built while it lives: a window
// gets its children while it is built.
struct VentanasNuevas : QObject {
    explicit VentanasNuevas(QWidget *propia) : m_propia(propia) { qApp->installEventFilter(this); }
    ~VentanasNuevas() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *v = qobject_cast<QWidget *>(o);
        if (e->type() == QEvent::ChildAdded && v && v->isWindow() && v != m_propia &&
            !nombres.contains(QString::fromLatin1(v->metaObject()->className())))
            nombres << QString::fromLatin1(v->metaObject()->className());
        return false;
    }
    QWidget *m_propia;
    QStringList nombres;
};

QString uno(db::Db &db, const QString &sql, const QVariantList &p = {})
{
    return db.scalar(sql, p).toString();
}

} // namespace

TEST(ImportaCatalogosCartaPorte, TodosLosCatalogosConSusClavesYElIndicadorDeContenedor)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t));
    db::Db &db = t->db();
    ASSERT_EQ(ListaCatalogosCartaPorte().size(), 35);
    // The template's layout, then the SAT's: titles, captions in its own
    // words and order, validity columns and the parts' notes.
    for (const Diseno diseno : {Diseno::Plantilla, Diseno::SAT}) {
        SCOPED_TRACE(diseno == Diseno::SAT ? "SAT" : "plantilla");
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("CatCartaPorte.xlsx"));
        QHash<QString, qint64> filas;
        ASSERT_TRUE(excel::writeXlsx(ruta, libroCartaPorte(&filas, diseno)));

        const ResultadoImportacionCP r = ImportarCatalogosCartaPorte(db, ruta, ListaCatalogosCartaPorte());
        EXPECT_TRUE(r.errores.isEmpty()) << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(r.importados, ListaCatalogosCartaPorte());
        EXPECT_EQ(MensajeImportacionCartaPorte(r),
                  QStringLiteral("Catálogos importados correctamente:\r\n") + ListaCatalogosCartaPorte().join(u','));

        // Every sheet row once, the three neighbourhood sheets in one table.
        QHash<QString, qint64> porTabla;
        for (const QString &entrada : ListaCatalogosCartaPorte()) {
            const CatalogoCartaPorte *c = BuscaCatalogoCartaPorte(entrada);
            ASSERT_TRUE(c) << entrada.toStdString();
            porTabla[c->tabla] += filas.value(c->hoja, -1);
        }
        EXPECT_EQ(porTabla.value(QStringLiteral("CAT_COLONIA")), 12);
        for (auto it = porTabla.cbegin(); it != porTabla.cend(); ++it)
            EXPECT_EQ(fx::count(db, it.key()), it.value()) << it.key().toStdString();

        struct Clave {
            const char *sql, *valor;
        } claves[] = {
            {"SELECT DESCRIPCION FROM CAT_TRANSPORTE_CP WHERE C_TRANSPORTE = '01'", "Autotransporte"},
            {"SELECT CLASE_DIV FROM CAT_MATERIALPELIGROSO_CP WHERE C_MATERIALPELIGROSO = '0004'", "1.1D"},
            {"SELECT C_DESCRIPCION FROM CAT_MUNICIPIO WHERE C_MUNICIPIO = '001' AND C_ESTADO = 'AGU'", "Aguascalientes"},
            {"SELECT C_DESCRIPCION FROM CAT_LOCALIDAD WHERE C_LOCALIDAD = '01' AND C_ESTADO = 'BCN'", "Ensenada"},
            {"SELECT DESCOLONIA FROM CAT_COLONIA WHERE CLAVECOLONIA = '0011' AND CLAVECP = '06301'", "Colonia 1-1"},
            {"SELECT DESCRIPCION FROM CAT_DOCUMENTOADUANERO_CP WHERE CLAVE = '01'", "Pedimento"},
            {"SELECT CONTENEDOR FROM CAT_TIPOSERVICIOS_CP WHERE CLAVE = 'TS02'", "1"},
            {"SELECT CONTENEDOR FROM CAT_TIPOSERVICIOS_CP WHERE CLAVE = 'TS01'", "0"},
            {"SELECT C_TRANSPORTE FROM CAT_ESTACIONES_CP WHERE C_IDENTIFICACION = 'PM001'", "02"},
            {"SELECT DESCRIPCION FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = '01010101'", "No existe en el catálogo"},
            {"SELECT DESCRIPCION FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = '12352104'", "Nitrato de l'amonio"},
            {"SELECT C_STCC FROM CAT_CLAVEPRODSTCC_CP WHERE DESCRIPCION = 'Trigo'", "0112"},
            {"SELECT P_SIMILARES FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = '10101500'", ""},
            {"SELECT COUNT(*) FROM CAT_COLONIA WHERE DESCOLONIA LIKE 'Contin%'", "0"},
        };
        for (const Clave &c : claves)
            EXPECT_EQ(uno(db, QString::fromLatin1(c.sql)), QString::fromUtf8(c.valor)) << c.sql;
        // An empty cell is stored as the empty text, never as NULL.
        EXPECT_EQ(uno(db, QStringLiteral("SELECT COUNT(*) FROM CAT_CLAVEPRODSERVCP_CP WHERE P_SIMILARES IS NULL")),
                  QStringLiteral("0"));
    }
}

TEST(ImportaCatalogosCartaPorte, UnaHojaQueNoSePuedeLeerConservaLasFilasYLasColoniasSeSuman)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t));
    db::Db &db = t->db();
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("bueno.xlsx"));
    QHash<QString, qint64> filas;
    std::vector<excel::SheetData> libro = libroCartaPorte(&filas);
    ASSERT_TRUE(excel::writeXlsx(ruta, libro));
    for (const char *c : {"CodigoTransporteAereo", "CveTransporte", "RegimenAduanero", "Colonia_1"})
        ASSERT_TRUE(ImportarCatalogosCartaPorte(db, ruta, {QString::fromLatin1(c)}).errores.isEmpty()) << c;
    const auto colonias = [&] {
        return fx::column(db, QStringLiteral("SELECT CLAVECOLONIA FROM CAT_COLONIA ORDER BY CLAVECOLONIA"));
    };
    const QStringList primera{"0011", "0012", "0013", "0014"}, segunda{"0021", "0022", "0023", "0024"};
    EXPECT_EQ(colonias(), primera);
    // The second sheet adds its rows, twice when imported twice; the first
    // sheet empties the table again.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ImportarCatalogosCartaPorte(db, ruta, {QStringLiteral("Colonia_2")}).errores.isEmpty());
    EXPECT_EQ(colonias(), (QStringList{"0011", "0012", "0013", "0014", "0021", "0021", "0022", "0022", "0023", "0023",
                                       "0024", "0024"}));
    ASSERT_TRUE(ImportarCatalogosCartaPorte(db, ruta, {QStringLiteral("Colonia_1")}).errores.isEmpty());
    EXPECT_EQ(colonias(), primera);

    // A sheet without the heading D_OACI, one with its heading row alone,
    // one missing, and the first neighbourhood sheet without data.
    for (excel::SheetData &h : libro) {
        if (h.name == QLatin1String("c_CodigoTransporteAereo"))
            for (auto &fila : h.rows)
                fila.pop_back();
        if (h.name == QLatin1String("c_CveTransporte") || h.name == QLatin1String("c_Colonia_1"))
            h.rows.resize(1);
        if (h.name == QLatin1String("c_RegimenAduanero"))
            h.name = QStringLiteral("c_Otro");
    }
    const QString malo = dir.filePath(QStringLiteral("malo.xlsx"));
    ASSERT_TRUE(excel::writeXlsx(malo, libro));
    const ResultadoImportacionCP r = ImportarCatalogosCartaPorte(
        db, malo,
        {QStringLiteral("CodigoTransporteAereo"), QStringLiteral("CveTransporte"), QStringLiteral("RegimenAduanero"),
         QStringLiteral("Colonia_1"), QStringLiteral("Colonia_2"), QStringLiteral("Colonia_3"), QStringLiteral("TipoCarro")});
    EXPECT_EQ(r.importados, (QStringList{"Colonia_2", "Colonia_3", "TipoCarro"}));
    const auto razon = [](const char *entrada) {
        return QStringLiteral(" %1: ").arg(QLatin1String(entrada)) + kMsgEstructuraCP + QLatin1Char('.');
    };
    EXPECT_EQ(r.errores,
              (QStringList{razon("CodigoTransporteAereo"), razon("CveTransporte"), razon("RegimenAduanero"), razon("Colonia_1")}));
    EXPECT_EQ(MensajeImportacionCartaPorte(r),
              QStringLiteral("Catálogos importados correctamente:\r\nColonia_2,Colonia_3,TipoCarro\r\nCatálogos con error: \r\n") +
                  r.errores.join(QStringLiteral("\r\n")));
    for (const char *tabla : {"CAT_CODIGOTRANSPORTEAEREO_CP", "CAT_TRANSPORTE_CP", "CAT_REGIMENADUANERO_CP"}) {
        const QString c = QString::fromLatin1(tabla);
        EXPECT_GT(fx::count(db, c), 0) << tabla;
    }
    // The first sheet without data empties nothing; the other two add theirs.
    EXPECT_EQ(colonias(), (QStringList{"0011", "0012", "0013", "0014", "0021", "0022", "0023", "0024", "0031", "0032", "0033",
                                       "0034"}));
}

TEST(ImportaCatalogosCartaPorte, CadaValorQuedaComoLoDaLaHojaYElTipoDeServicioSinContenedorLoDejaVacio)
{
    NUV_TEST_DATABASE(t);
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t));
    db::Db &db = t->db();
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("servicios.xlsx"));
    // A text key as typed, a number key with its zeros, spaces (not tabs or
    // line breaks) dropped at the ends, an empty cell as the empty text.
    struct Caso {
        excel::Cell clave, descripcion;
        const char *guardado; // CLAVE|DESCRIPCION
    } casos[] = {
        {excel::Cell(QStringLiteral("1")), excel::Cell(QStringLiteral("texto sin ceros")), "1|texto sin ceros"},
        {fx::numberCell(QStringLiteral("2")), excel::Cell(QStringLiteral(" l'Ocean ")), "02|l'Ocean"},
        {excel::Cell(QStringLiteral("  ")), excel::Cell(), "|"},
        {excel::Cell(), excel::Cell(), "|"}, // a blank row inside the data is a row too
        {excel::Cell(QStringLiteral("03 ")), excel::Cell(QStringLiteral("\tcon tabulador\n")), "03|\tcon tabulador\n"},
    };
    fx::Rows transportes;
    for (const Caso &c : casos)
        transportes.push_back({c.clave, c.descripcion});
    // In the SAT's layout a blank row between data rows too, but neither the
    // part's closing note nor the blank row above it.
    const auto colonia = [](const char *clave) {
        return std::vector<excel::Cell>{excel::Cell(QString::fromLatin1(clave)), excel::Cell(QStringLiteral("06300")),
                                        excel::Cell(QStringLiteral("Centro"))};
    };
    fx::Rows colonias{colonia("0001"), {}, {}, colonia("0002"), {}};
    ASSERT_TRUE(excel::writeXlsx(ruta, {fx::satSheet(QStringLiteral("c_Colonia_1"), QStringLiteral("Catálogo de colonias"),
                                                     {QStringLiteral("c_Colonia"), QStringLiteral("c_CodigoPostal"),
                                                      QStringLiteral("Nombre del asentamiento")},
                                                     colonias, {}, QStringLiteral("c_Colonia_2")),
                                        fx::sheet(QStringLiteral("c_TipoDeServicio"), {QStringLiteral("Clave"), QStringLiteral("Descripcion")},
                                                  {{excel::Cell(QStringLiteral("TS01")), excel::Cell(QStringLiteral("Carros Ferroviarios"))},
                                                   {excel::Cell(QStringLiteral("TS02")), excel::Cell(QStringLiteral(" Intermodal "))}}),
                                        fx::sheet(QStringLiteral("c_CveTransporte"),
                                                  {QStringLiteral("C_TRANSPORTE"), QStringLiteral("DESCRIPCION")}, transportes)}));
    // Twice: the second import replaces the first's rows.
    for (int i = 0; i < 2; ++i) {
        const ResultadoImportacionCP r =
            ImportarCatalogosCartaPorte(db, ruta, {QStringLiteral("TipoDeServicio"), QStringLiteral("CveTransporte"),
                                                   QStringLiteral("Colonia_1")});
        ASSERT_TRUE(r.errores.isEmpty()) << r.errores.join(u'\n').toStdString();
    }
    EXPECT_EQ(fx::column(db, QStringLiteral("SELECT CLAVE || '|' || DESCRIPCION || '|' || COALESCE(CONTENEDOR, 'NULL') "
                                            "FROM CAT_TIPOSERVICIOS_CP ORDER BY CLAVE")),
              (QStringList{QStringLiteral("TS01|Carros Ferroviarios|"), QStringLiteral("TS02|Intermodal|")}));
    QStringList esperado;
    for (const Caso &c : casos)
        esperado << QString::fromUtf8(c.guardado);
    esperado.sort();
    QStringList guardado = fx::column(db, QStringLiteral("SELECT C_TRANSPORTE || '|' || DESCRIPCION FROM CAT_TRANSPORTE_CP"));
    guardado.sort();
    EXPECT_EQ(guardado, esperado);
    EXPECT_EQ(fx::column(db, QStringLiteral("SELECT CLAVECOLONIA || '|' || CLAVECP || '|' || DESCOLONIA FROM CAT_COLONIA "
                                            "ORDER BY CLAVECOLONIA")),
              (QStringList{QStringLiteral("||"), QStringLiteral("||"), QStringLiteral("0001|06300|Centro"),
                           QStringLiteral("0002|06300|Centro")}));
}

TEST(frmImportaCatalogosCartaPorte, PideArchivoYCatalogoEImportaElElegido)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t));
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("CatCartaPorte.xlsx"));
    QHash<QString, qint64> filas;
    ASSERT_TRUE(excel::writeXlsx(ruta, libroCartaPorte(&filas)));

    frmImportaCatalogosCartaPorte w(t->db());
    // The list, the check box under it, then "Importar".
    w.show();
    const auto arriba = [&](QWidget *c) { return c->mapTo(&w, QPoint()).y(); };
    EXPECT_LT(arriba(w.cmbCatalogosCartaPorte) + w.cmbCatalogosCartaPorte->height(), arriba(w.chkTodos) + 1);
    EXPECT_LT(arriba(w.chkTodos) + w.chkTodos->height(), arriba(w.cmdImportar) + 1);
    // Each of the four buttons shows a picture beside its caption.
    for (QPushButton *b : {w.cmdDescargarPlantilla, w.cmdCargar, w.cmdImportar, w.cmdSalir}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    }
    // No frame around the controls; the progress bar is a bar, with no figure.
    EXPECT_TRUE(w.findChildren<QGroupBox *>().isEmpty());
    EXPECT_FALSE(w.PBStatus->isTextVisible());
    w.hide();
    ui::ScopedRecordingMessages rec;
    w.txtArchivoExcel->setText(QStringLiteral("   "));
    w.cmdImportar->click();
    w.txtArchivoExcel->setText(ruta);
    w.cmdImportar->click();
    w.txtArchivoExcel->setText(dir.path());
    w.chkTodos->click();
    EXPECT_FALSE(w.cmbCatalogosCartaPorte->isEnabled());
    w.cmdImportar->click();
    w.chkTodos->click();
    w.txtArchivoExcel->setText(ruta);
    w.cmbCatalogosCartaPorte->setCurrentText(QStringLiteral("TipoDeServicio"));
    {
        // One catalogue opens no window of its own while it is read and saved.
        VentanasNuevas nuevas(&w);
        w.cmdImportar->click();
        EXPECT_EQ(nuevas.nombres, QStringList());
    }
    EXPECT_EQ(rec.box.texts(),
              (QStringList{QStringLiteral("Se debe especificar el nombre del Archivo."),
                           QStringLiteral("Seleccione un catálogo de la lista o marque la casilla para importar todos."),
                           QStringLiteral("El archivo ") + dir.path() + QStringLiteral(" no existe."),
                           QStringLiteral("Catálogo TipoDeServicio importado correctamente.")}));
    EXPECT_EQ(fx::count(t->db(), QStringLiteral("CAT_TIPOSERVICIOS_CP")), filas.value(QStringLiteral("c_TipoDeServicio")));

    // A catalogue whose sheet the workbook lacks fails in a box without icon
    // or title of its own.
    std::vector<excel::SheetData> una;
    for (auto &h : libroCartaPorte(&filas))
        if (h.name == QLatin1String("c_TipoDeServicio"))
            una.push_back(std::move(h));
    const QString solo = dir.filePath(QStringLiteral("Solo.xlsx"));
    ASSERT_TRUE(excel::writeXlsx(solo, una));
    rec.box.clear();
    w.txtArchivoExcel->setText(solo);
    w.cmbCatalogosCartaPorte->setCurrentText(QStringLiteral("CveTransporte"));
    w.cmdImportar->click();
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries.front().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(rec.box.entries.front().title, ui::productTitle());
    EXPECT_EQ(rec.box.entries.front().text, QStringLiteral("No se pudo importar Catálogo CveTransporte: ") + kMsgEstructuraCP);

    // A file no provider opens: in a run of all, both workbook messages for
    // every catalogue, then the summary of the failures.
    const QString csv = dir.filePath(QStringLiteral("Catalogos.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("C_TRANSPORTE,Descripcion\n01,Autotransporte\n");
    f.close();
    rec.box.clear();
    w.txtArchivoExcel->setText(csv);
    w.chkTodos->click();
    w.cmdImportar->click();
    const QStringList &lista = ListaCatalogosCartaPorte();
    QStringList esperados, errores;
    for (const QString &c : lista) {
        esperados << QStringLiteral("Ocurrio un error, no cuenta con el proveedor especificado")
                  << QStringLiteral("No se encontró el proveedor de servicios");
        errores << QStringLiteral(" ") + c + QStringLiteral(": Catalogo no válido o con estructura incorrecta.");
    }
    esperados << QStringLiteral("Catálogos con error: \r\n") + errores.join(QStringLiteral("\r\n"));
    EXPECT_EQ(rec.box.texts(), esperados);
    ASSERT_EQ(rec.box.entries.size(), 71);
    EXPECT_EQ(rec.box.entries.at(0).title, QStringLiteral("Importaciòn de Documentos"));
    EXPECT_EQ(rec.box.entries.at(1).title, QStringLiteral("NUVCFDI"));
}

TEST(frmImportaCatalogosCartaPorte, SinServidorGuardaLaPlantillaYTodosEntranDelLibroDelSat)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t));
    QTemporaryDir dir;
    frmImportaCatalogosCartaPorte w(t->db());
    ui::ScopedRecordingMessages rec;

    // No template server: the template is written here, and shows the layout.
    w.servidorPlantillas = QString();
    QString abierta;
    w.abrirDireccion = [&](const QString &url) { abierta = url; };
    w.elegirDestino = [&](QWidget *, const QString &sugerido) {
        EXPECT_TRUE(sugerido.endsWith(QStringLiteral("Plantilla_CatCartaPorteSAT.xlsx"))) << sugerido.toStdString();
        return dir.filePath(QStringLiteral("plantilla"));
    };
    w.cmdDescargarPlantilla->click();
    const QString plantilla = dir.filePath(QStringLiteral("plantilla.xlsx"));
    EXPECT_TRUE(abierta.isEmpty());
    // It says where it went, that it holds headings only, and where the SAT publishes the catalogues.
    ASSERT_EQ(rec.box.texts().size(), 1);
    EXPECT_TRUE(rec.box.texts().at(0).startsWith(QStringLiteral("La plantilla de catálogos se guardó en ") + plantilla +
                                                 QStringLiteral(".\n\nLa plantilla solo trae los encabezados")))
        << rec.box.texts().at(0).toStdString();
    EXPECT_TRUE(rec.box.texts().at(0).contains(catalogs40::kPaginaCatalogosCartaPorte));
    {
        const auto libro = excel::Workbook::open(plantilla);
        ASSERT_TRUE(libro);
        EXPECT_EQ(libro->sheetNames().size(), ListaCatalogosCartaPorte().size());
        EXPECT_EQ(libro->readHeaders(QStringLiteral("c_TipoDeServicio")).value_or(QStringList()),
                  (QStringList{QStringLiteral("Clave"), QStringLiteral("Descripcion"), QStringLiteral("CONTENEDOR")}));
        EXPECT_EQ(libro->readHeaders(QStringLiteral("c_Colonia_3")).value_or(QStringList()),
                  (QStringList{QStringLiteral("Clave"), QStringLiteral("CLAVECP"), QStringLiteral("DESCOLONIA")}));
    }
    // With a server the template's address there opens instead.
    w.servidorPlantillas = QStringLiteral("https://plantillas.example");
    w.cmdDescargarPlantilla->click();
    EXPECT_EQ(abierta, QStringLiteral("https://plantillas.example/templates/Plantilla_CatCartaPorteSAT.xls"));

    // Every catalogue from the SAT's own workbook, through the window.
    const QString ruta = dir.filePath(QStringLiteral("CatalogosCartaPorte31.xlsx"));
    QHash<QString, qint64> filas;
    ASSERT_TRUE(excel::writeXlsx(ruta, libroCartaPorte(&filas, Diseno::SAT)));
    w.elegirArchivo = [&](QWidget *, const QString &) { return ruta; };
    w.cmdCargar->click();
    EXPECT_EQ(w.txtArchivoExcel->text(), ruta);
    w.chkTodos->click();
    rec.box.clear();
    w.cmdImportar->click();
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Catálogos importados correctamente:\r\n") +
                                           ListaCatalogosCartaPorte().join(u',')});
    EXPECT_EQ(fx::count(t->db(), QStringLiteral("CAT_ESTACIONES_CP")), filas.value(QStringLiteral("c_Estaciones")));
    EXPECT_EQ(uno(t->db(), QStringLiteral("SELECT CONTENEDOR FROM CAT_TIPOSERVICIOS_CP WHERE CLAVE = 'TS04'")),
              QStringLiteral("1"));
    EXPECT_FALSE(w.PBStatus->isVisible());
    EXPECT_TRUE(w.cmdImportar->isEnabled());
}

TEST(frmImportaCatalogosCartaPorte, LaVentanaDeCartaPorteAbiertaSinCatalogosSeAbreAlImportarlos)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t));
    ui::ScopedRecordingMessages rec;
    rec.box.answers = {false}; // no template download now
    // The window as its command opens it, before any catalogue is imported.
    const QString nombre = QStringLiteral("frmComplementoCartaPorte");
    shell::ventanas().registrar(nombre, [&](QWidget *) -> QWidget * {
        auto *w = new frmComplementoCartaPorte(t->db(), QStringLiteral("ADMIN"), QStringLiteral("PC"));
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w->Form_Load() ? w : (delete w, nullptr);
    });
    auto *cp = dynamic_cast<frmComplementoCartaPorte *>(shell::ventanas().abrir(nombre, nullptr));
    ASSERT_TRUE(cp);
    EXPECT_EQ(rec.box.texts().value(rec.box.texts().size() - 1),
              QStringLiteral("Para poder hacer uso del complemento de Carta Porte es necesario contar con la Importación de "
                             "los Catálogos del SAT Carta Porte"));
    EXPECT_FALSE(cp->SSCartaPorte->isEnabled());
    EXPECT_FALSE(cp->RevisarCatalogos());

    // The catalogues imported while it is open: it opens, its lists filled.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("CatCartaPorte.xlsx"));
    QHash<QString, qint64> filas;
    ASSERT_TRUE(excel::writeXlsx(ruta, libroCartaPorte(&filas)));
    frmImportaCatalogosCartaPorte w(t->db());
    w.txtArchivoExcel->setText(ruta);
    w.chkTodos->click();
    w.cmdImportar->click();
    EXPECT_TRUE(cp->SSCartaPorte->isEnabled());
    EXPECT_TRUE(cp->cmdGuardar->isEnabled());
    EXPECT_GT(cp->CmbUnidadPesoMercancias->count(), 1);
    EXPECT_TRUE(cp->RevisarCatalogos());
    cp->close();
}
