// The Carta Porte catalogue import on a company database made by the
// program's chain, from a workbook built out of the SAT's own CSV data.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "cartaporte/ImportaCatalogosCartaPorte.h"
#include "cartaporte/frmCartaPorte.h"
#include "cartaporte/frmImportaCatalogosCartaPorte.h"
#include "catalogs40/PlantillaCatalogos40.h"
#include "catalogs/CatalogFixtures.h"
#include "LibroCartaPorte.h"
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
using test::Diseno;
using test::libroCartaPorte;

namespace {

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
