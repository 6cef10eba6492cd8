#include "Fixture40.h"

#include "catalogs/ImportaCatalogo.h"
#include "catalogs40/frmImportaCatalogos40.h"
#include "catalogs40/PlantillaCatalogos40.h"
#include "platform/excel/Workbook.h"
#include "platform/ui/MessageBox.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace nuv;
using namespace nuv::catalogs40;
using catalogs::FamiliaCatalogo;

TEST(Catalogs40Window, EveryNameGoesToItsImporter)
{
    ASSERT_EQ(ListaCatalogos40().size(), 34);
    QMap<FamiliaCatalogo, int> count;
    for (const QString& n : ListaCatalogos40())
        ++count[FamiliaDeCatalogo40(n)];
    EXPECT_EQ(count[FamiliaCatalogo::SAT], 21);
    EXPECT_EQ(count[FamiliaCatalogo::TipoCadenaPago], 1);
    EXPECT_EQ(count[FamiliaCatalogo::Notarios], 2);
    EXPECT_EQ(count[FamiliaCatalogo::ComercioExterior], 10);
    EXPECT_EQ(FamiliaDeCatalogo40("usocfdi"), FamiliaCatalogo::ComercioExterior); // exact names only
}

TEST(Catalogs40Window, ControlsAtTheirPlacesInTheFrame)
{
    NUV_TEST_DATABASE(t);
    frmImportaCatalogos40 w(t->db());
    EXPECT_EQ(w.width(), 5865 / 15);
    EXPECT_GE(w.height(), 3720 / 15);
    // Twips of the design, 15 to a pixel; the frame's controls relative to it.
    // Sizes only grow where a caption needs it.
    const struct {
        QWidget* control;
        QRect twips;
    } cases[] = {
        {w.cmdDescargarPlantilla, {3300, 0, 2535, 615}}, {w.txtArchivoExcel, {120, 480, 4575, 285}},
        {w.cmdCargar, {4800, 435, 800, 600}},            {w.cmbCatalogos40, {120, 1320, 4575, 315}},
        {w.cmdImportar, {4800, 1320, 800, 600}},         {w.chkTodos, {120, 1680, 1455, 255}},
        {w.cmdSalir, {4920, 2880, 800, 600}},
    };
    for (const auto& c : cases) {
        const QRect& r = c.twips;
        const QRect g = c.control->geometry();
        const std::string name = c.control->objectName().toStdString();
        EXPECT_EQ(g.topLeft(), QPoint(r.x() / 15, r.y() / 15)) << name;
        EXPECT_GE(g.width(), r.width() / 15) << name;
        EXPECT_EQ(g.height(), r.height() / 15) << name;
    }
    EXPECT_EQ(w.txtArchivoExcel->parentWidget()->geometry(), QRect(70 / 15, 600 / 15, 5775 / 15, 2055 / 15));
    EXPECT_EQ(w.cmdSalir->parentWidget(), &w);
    EXPECT_EQ(w.PBStatus->x(), 240 / 15);
    EXPECT_GE(w.PBStatus->y(), 3360 / 15);

    // Every caption shows whole; the notice keeps clear of the progress bar.
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (c->parentWidget() != &w && c->parentWidget() != w.txtArchivoExcel->parentWidget())
            continue;
        const std::string name = c->objectName().toStdString();
        if (auto* l = qobject_cast<QLabel*>(c)) {
            if (l->wordWrap()) {
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
                EXPECT_FALSE(l->geometry().intersects(w.PBStatus->geometry()));
                EXPECT_FALSE(l->geometry().intersects(w.cmdSalir->geometry()));
            } else {
                EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
            }
        } else if (auto* k = qobject_cast<QCheckBox*>(c)) {
            EXPECT_LE(k->sizeHint().width(), k->width()) << name;
        } else if (auto* b = qobject_cast<QPushButton*>(c)) {
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << name;
        }
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << name;
    }
    if (!qEnvironmentVariableIsEmpty("NUV_GRAB"))
        w.grab().save(qEnvironmentVariable("NUV_GRAB"));
}

TEST(Catalogs40Window, ImportOneOrAll)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages messages;
    frmImportaCatalogos40 w(t->db());
    QStringList calls;
    bool result = false;
    const auto importer = [&](const QString& ruta, const QString& catalogo, catalogs::ProgresoImportacion*) {
        calls << ruta + "|" + catalogo;
        EXPECT_TRUE(w.PBStatus->isVisibleTo(&w) == w.chkTodos->isChecked());
        return result;
    };
    w.importadores = catalogs::ImportadoresCatalogos{importer, importer, importer, importer};

    w.txtArchivoExcel->setText("   ");
    w.chkTodos->setChecked(true);
    w.cmdImportar_Click();
    EXPECT_EQ(w.txtArchivoExcel->text(), "");
    EXPECT_EQ(messages.box.texts(), QStringList{"Se debe especificar el nombre del Archivo."});

    w.txtArchivoExcel->setText(" /tmp/libro.xlsx ");
    messages.box.clear();
    w.cmdImportar_Click();
    ASSERT_EQ(calls.size(), 34);
    EXPECT_EQ(calls.first(), "/tmp/libro.xlsx|Aduana");
    EXPECT_EQ(messages.box.texts(),
              QStringList{"Cátalogos importados correctamente: 0. \r\nCatálogos erroneos: " + ListaCatalogos40().join(", ") + ". "});
    EXPECT_EQ(w.cmbCatalogos40->currentText(), "UsoCFDI");
    EXPECT_FALSE(w.PBStatus->isVisibleTo(&w));

    result = true;
    messages.box.clear();
    w.cmdImportar_Click();
    EXPECT_EQ(messages.box.texts(),
              QStringList{"Cátalogos importados correctamente: " + ListaCatalogos40().join(", ") + ". \r\nCatálogos erroneos: 0. "});

    w.chkTodos->setChecked(false);
    w.cmbCatalogos40->setEditText("  ");
    messages.box.clear();
    w.cmdImportar_Click();
    EXPECT_EQ(messages.box.texts(), QStringList{"Se debe especificar el Catálogo a importar."});
    w.cmbCatalogos40->setEditText("Meses");
    calls.clear();
    messages.box.clear();
    w.cmdImportar_Click();
    EXPECT_EQ(calls, QStringList{"/tmp/libro.xlsx|Meses"});
    EXPECT_EQ(messages.box.texts(), QStringList{"Catálogo Importado Exitosamente."});
    result = false;
    messages.box.clear();
    w.cmdImportar_Click();
    EXPECT_EQ(messages.box.texts(), QStringList{"No se pudo realizar la importación del Catálogo."});

    // The template address and the chosen workbook.
    QString opened;
    w.abrirDireccion = [&](const QString& url) { opened = url; };
    w.servidorPlantillas = QStringLiteral("https://plantillas.example");
    w.cmdDescargarPlantilla_Click();
    EXPECT_EQ(opened, "https://plantillas.example/templates/PlantillaCatalogosCFDI4.0.xls");
    // A cancelled dialog reports the file last chosen in it, or nothing.
    QString elegido;
    w.elegirArchivo = [&](QWidget*, const QString&) { return elegido; };
    w.cmdCargar_Click();
    EXPECT_EQ(w.txtArchivoExcel->text(), "");
    elegido = QStringLiteral("/tmp/catalogos.xlsx");
    w.cmdCargar_Click();
    elegido.clear();
    w.txtArchivoExcel->setText(QStringLiteral("/tmp/otro.xlsx"));
    w.cmdCargar_Click();
    EXPECT_EQ(w.txtArchivoExcel->text(), "/tmp/catalogos.xlsx");
}

TEST(Catalogs40Window, RealImportersFillTheTables)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    QTemporaryDir dir;
    using excel::Cell;
    const QString book = fixture::writeBook(
        dir, {fixture::sheet("c_Meses", {"c_Meses", "Descripcion"}, {{Cell(1), Cell("Enero")}, {Cell(13), Cell("Enero-Febrero")}}),
              fixture::sheet("c_TipoCadenaPago", {"C_TIPOCADENA", "DESCRIPCION"}, {{Cell(1), Cell("SPEI")}}),
              fixture::sheet("c_INCOTERM", {"C_INCOTERM", "DESCRIPCION"}, {{Cell("FOB"), Cell("Libre a bordo")}})});
    frmImportaCatalogos40 w(db);
    w.txtArchivoExcel->setText(book);
    for (const char* name : {"Meses", "TipoCadenaPago", "INCOTERM"}) {
        w.cmbCatalogos40->setEditText(name);
        messages.box.clear();
        w.cmdImportar_Click();
        EXPECT_EQ(messages.box.texts(), QStringList{"Catálogo Importado Exitosamente."}) << name;
    }
    EXPECT_EQ(fixture::column(db, "SELECT C_MESES FROM CAT_MESES ORDER BY C_MESES"), (QStringList{"01", "13"}));
    EXPECT_EQ(fixture::column(db, "SELECT C_TIPOCADENA FROM CAT_TIPOCADENAPAGO"), QStringList{"01"});
    EXPECT_EQ(fixture::column(db, "SELECT DESCRIPCION FROM CAT_INCOTERM"), QStringList{"Libre a bordo"});
}

TEST(Catalogs40Window, TheSatsWorkbookThroughTheWindowAndEveryFailureSaysWhy)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ui::ScopedRecordingMessages messages;
    ASSERT_TRUE(fixture::makeCompany40(db));
    QTemporaryDir dir;
    // Postal codes as the SAT keeps them: text cells ("03100").
    const QString book = fixture::writeBook(dir, fixture::satWorkbookSheets(50, 400), "catCFDI.xlsx");
    frmImportaCatalogos40 w(db);
    w.elegirArchivo = [&](QWidget*, const QString&) { return book; };
    w.cmdCargar->click();
    for (const char* name : {"CodigoPostal", "TasaOCuota", "RegimenFiscal"}) {
        w.cmbCatalogos40->setEditText(name);
        messages.box.clear();
        w.cmdImportar->click();
        EXPECT_EQ(messages.box.texts(), QStringList{"Catálogo Importado Exitosamente."}) << name;
    }
    EXPECT_EQ(fixture::count(db, "CAT_CODIGOPOSTAL"), 400);
    EXPECT_EQ(fixture::column(db, "SELECT C_CODIGOPOSTAL FROM CAT_CODIGOPOSTAL ORDER BY 1").first(), "01000");

    // A sheet without a column, and one without rows: each says which.
    using excel::Cell;
    const QString malo = fixture::writeBook(
        dir,
        {fixture::satSheet("c_Aduana", "Catálogo de aduanas.", {"c_Aduana", "Fecha inicio de vigencia"}, {{Cell("01"), Cell()}}),
         fixture::satSheet("c_Moneda", "Catálogo de monedas.", {"c_Moneda", "Descripción", "Decimales", "Porcentaje variación"}, {})},
        "malo.xlsx");
    w.txtArchivoExcel->setText(malo);
    const struct {
        const char* name;
        QString reason;
    } cases[] = {{"Aduana", "La hoja c_Aduana no tiene la columna DESCRIPCION."},
                 {"Moneda", "No Existen registros en la hoja c_Moneda."},
                 {"Pais", "No se encontró el Catalogo Pais en el archivo Excel."}};
    for (const auto& c : cases) {
        w.cmbCatalogos40->setEditText(c.name);
        messages.box.clear();
        w.cmdImportar->click();
        EXPECT_EQ(messages.box.texts(), (QStringList{c.reason, "No se pudo realizar la importación del Catálogo."})) << c.name;
    }
}

namespace {

bool progresoVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
            return true;
    return false;
}

// Records the messages and each one shown while a progress window is up.
class MensajesSinProgreso : public ui::RecordingMessageBox {
public:
    MensajesSinProgreso() { ui::setMessages(this); }
    ~MensajesSinProgreso() override { ui::setMessages(nullptr); }
    void info(const QString& text, const QString& title) override
    {
        if (progresoVisible())
            bajoProgreso << text;
        RecordingMessageBox::info(text, title);
    }
    QStringList bajoProgreso;
};

} // namespace

TEST(Catalogs40Window, NoMessageUnderTheProgressWindow)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany40(db));
    MensajesSinProgreso messages;
    frmImportaCatalogos40 w(db);
    w.show();

    // A read long enough for the progress window to come up, then a message.
    bool visibleAntes = false;
    const auto lento = [&](const QString&, const QString& catalogo, catalogs::ProgresoImportacion* p) {
        p->ejecuta([] { QThread::msleep(700); });
        visibleAntes = progresoVisible();
        ui::messages().info("Sin hoja " + catalogo);
        return false;
    };
    w.importadores = catalogs::ImportadoresCatalogos{lento, lento, lento, lento};
    w.txtArchivoExcel->setText("/tmp/libro.xlsx");
    w.cmbCatalogos40->setEditText("Meses");
    w.cmdImportar_Click();
    EXPECT_TRUE(visibleAntes);
    EXPECT_EQ(messages.texts(), (QStringList{"Sin hoja Meses", "No se pudo realizar la importación del Catálogo."}));
    EXPECT_EQ(messages.bajoProgreso, QStringList{});
    EXPECT_FALSE(progresoVisible());

    // The real importers over a workbook without the catalogues name each one.
    QTemporaryDir dir;
    const QString book = fixture::writeBook(dir, {fixture::sheet("Hoja1", {"A"}, {})});
    w.importadores.reset();
    w.txtArchivoExcel->setText(book);
    w.chkTodos->setChecked(true);
    messages.clear();
    w.cmdImportar_Click();
    EXPECT_TRUE(messages.contains("No se encontró el Catalogo Aduana en el archivo Excel."));
    EXPECT_TRUE(messages.contains("No se encontró el Catalogo UsoCFDI en el archivo Excel."));
    EXPECT_EQ(messages.bajoProgreso, QStringList{});
}

TEST(Catalogs40Window, TemplateWithoutServerIsWrittenFromTheTables)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(fixture::makeCompany40(db));
    ui::ScopedRecordingMessages messages;
    QTemporaryDir dir;
    frmImportaCatalogos40 w(db);
    w.servidorPlantillas = QString();
    QString sugerido;
    w.elegirDestino = [&](QWidget*, const QString& s) {
        sugerido = s;
        return dir.filePath("plantilla");
    };
    w.cmdDescargarPlantilla_Click();
    const QString ruta = dir.filePath("plantilla.xlsx");
    EXPECT_TRUE(sugerido.endsWith("PlantillaCatalogosCFDI4.0.xlsx"));
    ASSERT_EQ(messages.box.texts().size(), 1);
    EXPECT_TRUE(messages.box.texts().at(0).startsWith("La plantilla de catálogos se guardó en " + ruta +
                                                      ".\n\nLa plantilla solo trae los encabezados"))
        << messages.box.texts().at(0).toStdString();
    EXPECT_TRUE(messages.box.texts().at(0).contains(kPaginaCatalogosCfdi));

    const auto libro = excel::Workbook::open(ruta);
    ASSERT_TRUE(libro);
    for (const QString& catalogo : ListaCatalogos40()) {
        QStringList columnas;
        for (const db::ColumnInfo& c : db.columns("CAT_" + catalogo.toUpper()))
            columnas << c.name.toUpper();
        for (const QString& hoja : catalogs::HojasCatalogo(catalogo)) {
            ASSERT_TRUE(libro->hasSheet(hoja)) << hoja.toStdString();
            if (!columnas.isEmpty())
                EXPECT_EQ(libro->readHeaders(hoja).value_or(QStringList{}), columnas) << hoja.toStdString();
        }
    }
    EXPECT_TRUE(libro->hasSheet("c_CodigoPostal_Parte_2"));
    EXPECT_TRUE(libro->hasSheet("c_Colonia_Parte_3"));

    // The import's own checks take it: what stops them is the empty sheets.
    w.txtArchivoExcel->setText(ruta);
    w.chkTodos->setChecked(true);
    messages.box.clear();
    w.cmdImportar_Click();
    // Each empty sheet is named.
    EXPECT_TRUE(messages.box.contains("No Existen registros en la hoja c_Aduana."));
    for (const QString& m : messages.box.texts())
        EXPECT_FALSE(m.startsWith("No se encontró el Cat")) << m.toStdString();
}

// The Enter that closes the import's message reaches the window with the
// focus on "Importar": no button is the window's default, so nothing is
// imported again; only a click imports.
TEST(Catalogs40Window, EnterAfterTheMessageImportsNothingAgain)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages messages;
    frmImportaCatalogos40 w(t->db());
    int calls = 0;
    const auto importer = [&](const QString&, const QString&, catalogs::ProgresoImportacion*) {
        ++calls;
        return true;
    };
    w.importadores = catalogs::ImportadoresCatalogos{importer, importer, importer, importer};
    w.show();
    w.txtArchivoExcel->setText("/tmp/libro.xlsx");
    w.cmbCatalogos40->setEditText("Meses");
    w.cmdImportar->setFocus();
    QTest::mouseClick(w.cmdImportar, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    for (QWidget* destino : {static_cast<QWidget*>(w.cmdImportar), static_cast<QWidget*>(w.txtArchivoExcel)}) {
        destino->setFocus();
        QTest::keyClick(destino, Qt::Key_Return);
        QTest::keyClick(destino, Qt::Key_Enter);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(messages.box.texts(), QStringList{"Catálogo Importado Exitosamente."});
}
