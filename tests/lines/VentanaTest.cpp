// The line dialog driven as a user drives it (offscreen).
#include "LineasFixture.h"
#include "Teclado.h"

#include "lines/CampoNumerico.h"
#include "lines/EditorImpuestosWidget.h"
#include "lines/frmDetFactura.h"
#include "platform/ui/MessageBox.h"

#include <QHeaderView>
#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGroupBox>
#include <QTableWidget>

using namespace nuv;
using namespace nuv::lines;
using nuv::lines::test::D;

using nuv::lines::test::elige;
using nuv::lines::test::teclea;

namespace {

class Ventana : public nuv::lines::test::LineasDb {};

TEST_F(Ventana, ComposesPricesAndHandsOverALine)
{
    ASSERT_TRUE(agregaComputadora());
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    w.abrirAgregar();
    EXPECT_EQ(w.windowTitle(), "Partida del documento");
    EXPECT_EQ(w.txtObjetoImp->currentText(), "02 - Sí objeto de impuesto.");

    w.TxtBusqueda->setText("PC");
    ASSERT_EQ(w.DataGridPartidas->rowCount(), 1);
    EXPECT_EQ(w.DataGridPartidas->item(0, 3)->text(), "$1,000.0000");
    EXPECT_TRUE(w.DataGridPartidas->isColumnHidden(10));
    w.DataGridPartidas_DblClick(0);
    EXPECT_EQ(w.txtArticulo->text(), "PC-01");
    EXPECT_EQ(w.txtDescripcion->toPlainText(), "COMPUTADORA");

    teclea(w.tdbCantidad, "3");
    teclea(w.tdbPorcentajeDscto, "10");
    EXPECT_EQ(w.tdbImporte->valor(), D("3000"));
    EXPECT_EQ(w.tdbDescuentoArt->valor(), D("300"));
    EXPECT_EQ(w.tdbImpuesto->valor(), D("480"));
    EXPECT_EQ(w.tdbImporte->text(), "$3,000.00");

    // Taxes: IVA 16 % and a withheld ISR typed inside its range.
    EditorImpuestosWidget* imp = w.impuestos;
    EXPECT_EQ(imp->tdbBaseImpuesto->valor(), D("2700"));
    elige(imp->txtTipoImpuesto, "Traslado");
    elige(imp->txtImpuesto, "IVA");
    elige(imp->txtTipoFactor, "Tasa");
    elige(imp->txtTasaOCuota, "0.160000");
    EXPECT_EQ(imp->tdbImporteImpuesto->valor(), D("432"));
    imp->cmdAgregaImpuesto->click();
    elige(imp->txtTipoImpuesto, "Retencion");
    elige(imp->txtImpuesto, "ISR");
    elige(imp->txtTipoFactor, "Tasa");
    elige(imp->txtTasaOCuota, "Rango");
    EXPECT_TRUE(imp->tdbRangoTasaOCuota->isEnabled());
    EXPECT_EQ(imp->lblRangoTasaOCuota->text(), "0.000000 - 0.350000");
    teclea(imp->tdbRangoTasaOCuota, "0.1");
    imp->updRangoArriba->click();
    imp->cmdAgregaImpuesto->click();
    ASSERT_EQ(imp->MSFGDetImpuestos->rowCount(), 2);
    EXPECT_EQ(imp->MSFGDetImpuestos->item(0, 6)->text(), "$432.000000");
    EXPECT_EQ(imp->MSFGDetImpuestos->item(1, 5)->text(), "0.101000");
    EXPECT_EQ(imp->MSFGDetImpuestos->item(1, 6)->text(), "$272.700000");

    // Changing the quantity re-prices every tax row.
    teclea(w.tdbCantidad, "2");
    EXPECT_EQ(imp->modelo().filas[0].importe, D("288"));
    EXPECT_EQ(imp->modelo().filas[1].importe, D("181.8"));
    // ... and the grid shows the recalculated base and amount unformatted.
    const auto celda = [&](int r, int c) { return imp->MSFGDetImpuestos->item(r, c)->text(); };
    EXPECT_EQ(celda(0, 2), "1800");
    EXPECT_EQ(celda(0, 5), "0.160000");
    EXPECT_EQ(celda(0, 6), "288");
    EXPECT_EQ(celda(1, 6), "181.8");

    // A customs row: picking the office narrows the patents.
    elige(w.txtAduana, "NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS.");
    EXPECT_EQ(w.txtPatente->count(), 3);
    w.txtPatente->setEditText("3001");
    w.txtNumPedimento->setText("4000123");
    w.DTPFecha->setDate(QDate(2024, 3, 15));
    w.cmdAgregarAduana->click();
    ASSERT_EQ(w.MSFGAduana->rowCount(), 1);
    EXPECT_EQ(w.MSFGAduana->item(0, 3)->text(), "3001");
    const QString anio = w.MSFGAduana->item(0, 1)->text();

    w.cmdAceptar->click();
    ASSERT_EQ(doc.Partida(), 1) << mensajes.box.texts().join('\n').toStdString();
    const LineaDocumento& l = doc.partidas[0];
    EXPECT_EQ(l.importe, D("2000"));
    EXPECT_EQ(l.descripcion, QStringLiteral("COMPUTADORA\r - 10 % Desc $200.00"));
    ASSERT_EQ(l.impuestos.size(), 2);
    EXPECT_EQ(l.impuestos[1].tasaOCuota, D("0.101"));
    EXPECT_EQ(l.aduanas[0].pedimentoConcatenado(), "24  24  3001  4000123");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = 'ANA' AND CONTROL = 1"), 2);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TEMP_DATOSADUANALES WHERE QUIEN = 'ANA'"), 1);
    // The staged date is the text the grid showed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FECHAPEDIMENTO FROM TEMP_DATOSADUANALES WHERE QUIEN = 'ANA'")).toString(),
              anio);

    // Cleared for the next line.
    EXPECT_EQ(w.txtArticulo->text(), "");
    EXPECT_EQ(w.tdbCantidad->valor(), D("0"));
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
    EXPECT_EQ(imp->MSFGDetImpuestos->rowCount(), 1); // the blank row
    EXPECT_TRUE(w.isVisible());
}

TEST_F(Ventana, CaptionsFitTheGridsAndTheDiscountBoxIsOnlyAHint)
{
    ASSERT_TRUE(agregaComputadora(QStringLiteral("Descuento:")));
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    w.abrirAgregar();
    w.show();
    w.TxtBusqueda->setText("PC");
    ASSERT_EQ(w.DataGridPartidas->rowCount(), 1);
    // The article list's and the tax grid's own headings and widths
    // (twips), each caption wide enough to be read whole; 0: not in view.
    using Columnas = QList<std::pair<QString, int>>;
    const Columnas articulos{{"Articulo", 1215},     {"Descripcion", 4215}, {"Unidad", 750},  {"Precio", 1005},
                             {"Gravado", 705},       {"%Gravado", 405},     {"DescpDescuento ", 705},
                             {"%Descuento", 405},    {"ClaveProdServ", 750}, {"ClaveUnidad", 705},
                             {"ID", 0},              {"ObjetoImp", 0}};
    const Columnas impuestos{{"Artículo", 1100}, {"TipoImpuesto", 1100}, {"Base", 1000},   {"Impuesto", 800},
                             {"TipoFactor", 1200}, {"TasaOCuota", 1200}, {"Importe", 1200}, {"Control", 0},
                             {"Partida", 0}};
    for (const auto& [g, columnas] : {std::pair{w.DataGridPartidas, articulos},
                                      std::pair{w.impuestos->MSFGDetImpuestos, impuestos}}) {
        QCoreApplication::processEvents();
        ASSERT_EQ(g->columnCount(), columnas.size());
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString t = g->horizontalHeaderItem(c)->text();
            SCOPED_TRACE(g->objectName().toStdString() + " " + t.toStdString());
            EXPECT_EQ(t, columnas[c].first);
            EXPECT_EQ(g->isColumnHidden(c), columnas[c].second == 0);
            if (g->isColumnHidden(c))
                continue;
            const int cabe = g->horizontalHeader()->fontMetrics().horizontalAdvance(t);
            EXPECT_EQ(g->horizontalHeader()->sectionSize(c),
                      std::max(columnas[c].second / 15, g->horizontalHeader()->sectionSizeHint(c)));
            EXPECT_GE(g->horizontalHeader()->sectionSize(c), cabe);
        }
    }
    // The customs grid: its own headings and widths (twips), a staged row's
    // control and line number in view.
    const QList<std::pair<QString, int>> aduanas{{"Artículo", 1100}, {"Año", 800},          {"Aduana", 3500},
                                                 {"Patente", 1000},  {"NumPedimento", 1200}, {"Control", 300},
                                                 {"Partida", 300}};
    ASSERT_EQ(w.MSFGAduana->columnCount(), aduanas.size());
    for (int c = 0; c < aduanas.size(); ++c) {
        EXPECT_EQ(w.MSFGAduana->horizontalHeaderItem(c)->text(), aduanas[c].first);
        EXPECT_FALSE(w.MSFGAduana->isColumnHidden(c)) << c;
        EXPECT_EQ(w.MSFGAduana->columnWidth(c), aduanas[c].second / 15) << c;
    }

    // The property-tax account sits in its own frame.
    const auto* marco = qobject_cast<const QGroupBox*>(w.txtCuentaPredial->parentWidget());
    ASSERT_NE(marco, nullptr);
    EXPECT_EQ(marco->title(), "Cuenta Predial ");

    // "Descuento:" is the box's hint, not its text, also for an article
    // stored with it; a cleared line reads "DESCUENTO".
    EXPECT_EQ(w.txtDescuento->placeholderText(), "Descuento:");
    EXPECT_EQ(w.txtDescuento->text(), "DESCUENTO");
    w.DataGridPartidas_DblClick(0);
    EXPECT_EQ(w.txtDescuento->text(), "");
    EXPECT_EQ(w.DataGridPartidas->item(0, 6)->text(), "Descuento:"); // the list shows it as stored
}

TEST_F(Ventana, EachNumberBoxShowsItsMaskAndTakesOnlyItsRange)
{
    struct Caso {
        CampoNumerico* frmDetFactura::*campo;
        const char* muestra; // 1234.25 as the box shows it
        const char *minimo, *debajo, *maximo, *encima;
    };
    const Caso casos[] = {
        {&frmDetFactura::tdbCantidad, "1234.25", "0.000001", "0", "99999999.9999", "100000000"},
        {&frmDetFactura::tdbPrecio, "$1,234.25", "-999999999.999999", "-1000000000", "999999999.999999", "1000000000"},
        {&frmDetFactura::tdbPorcentajeIva, "1234", "0", "-1", "99", "100"},
        {&frmDetFactura::tdbImpuesto, "$1,234.25", "0", "-1", "99999", "100000"},
        {&frmDetFactura::tdbPorcentajeDscto, "1234.25", "0", "-1", "99", "99.01"},
        {&frmDetFactura::tdbDescuentoArt, "$1,234.25", "0", "-0.01", "999999999.999999", "1000000000"},
        {&frmDetFactura::tdbImporte, "$1,234.25", "0", "-0.01", "999999999.999999", "1000000000"},
    };
    ui::ScopedRecordingMessages mensajes;
    for (const Caso& c : casos) {
        PartidasDocumento doc;
        frmDetFactura w(db(), "ANA", doc);
        CampoNumerico* n = w.*c.campo;
        SCOPED_TRACE(n->objectName().toStdString());
        n->setValor(D("1234.25"));
        EXPECT_EQ(n->text(), c.muestra);
        for (const auto& [texto, toma] : {std::pair{c.minimo, true}, std::pair{c.debajo, false},
                                          std::pair{c.maximo, true}, std::pair{c.encima, false}}) {
            n->setText(QString::fromLatin1(texto));
            n->setModified(true);
            EXPECT_EQ(n->confirma(), toma) << texto;
        }
    }
}

TEST_F(Ventana, ALongDescriptionIsCutWithAWordByItsCaption)
{
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    w.abrirAgregar();
    w.txtDescripcion->setFocus();
    w.txtDescripcion->insertPlainText(QString(5000, QLatin1Char('A')));
    EXPECT_EQ(w.txtDescripcion->toPlainText().size(), 1000);
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{"El campo Descripción admite hasta 1000 caracteres; se quitaron los 4000 que sobraban."});
}

TEST_F(Ventana, RefusalColoursTheFieldAndKeepsTheLine)
{
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    w.abrirAgregar();
    const QColor aviso(255, 255, 128);
    const auto color = [](QWidget* c) { return c->palette().color(QPalette::Base); };
    // A field keeps the warning colour until its own check passes.
    w.txtDescripcion->setPlainText("SERVICIO");
    w.cmbUnidad->setEditText("SERV");
    w.cmdAceptar->click();
    EXPECT_EQ(color(w.tdbCantidad), aviso);
    w.txtDescripcion->setPlainText("");
    w.cmdAceptar->click();
    EXPECT_EQ(color(w.txtDescripcion), aviso);
    EXPECT_EQ(color(w.tdbCantidad), aviso); // its check was not reached
    w.txtDescripcion->setPlainText("SERVICIO");
    teclea(w.tdbCantidad, "1");
    w.cmdAceptar->click();
    EXPECT_EQ(color(w.txtDescripcion), QColor(Qt::white));
    EXPECT_EQ(color(w.tdbCantidad), QColor(Qt::white));
    EXPECT_EQ(color(w.tdbPrecio), aviso);
    mensajes.box.clear();
    teclea(w.tdbPrecio, "10");
    w.txtClaveProdServ->setText("99999999");
    w.txtClaveUnidad->setText("E48");
    w.cmdAceptar->click();
    EXPECT_TRUE(mensajes.box.contains("La Clave Producto/Servicio no es Válido."));
    EXPECT_EQ(color(w.txtClaveProdServ), aviso);
    EXPECT_EQ(color(w.tdbPrecio), QColor(Qt::white));
    EXPECT_EQ(w.txtDescripcion->toPlainText(), "SERVICIO");
    EXPECT_EQ(doc.Partida(), 0);

    // The key search window's answer reaches the line.
    w.txtClaveProdServ->setText("81112106");
    mensajes.box.clear();
    w.cmdAceptar->click();
    EXPECT_TRUE(mensajes.box.texts().join('\n').startsWith("Si el valor de Objeto De Imp es"));
    const int i = w.txtObjetoImp->findText("01 - No objeto de impuesto.");
    w.txtObjetoImp->setCurrentIndex(i);
    emit w.txtObjetoImp->activated(i);
    w.cmdAceptar->click();
    ASSERT_EQ(doc.Partida(), 1);
    EXPECT_EQ(doc.partidas[0].objetoImp, "01");

    // "Agregar Nuevo" opens the article list through the hook the program sets.
    QWidget* padre = nullptr;
    frmDetFactura::setAbrirListaArticulos([&](QWidget* p) { padre = p; });
    w.CmdNuevo->click();
    frmDetFactura::setAbrirListaArticulos({});
    EXPECT_EQ(padre, &w);
}

TEST_F(Ventana, OpenedThroughTheRegistryForAddAndModify)
{
    auto doc = std::make_unique<PartidasDocumento>();
    LineaDocumento l;
    l.articulo = "SERV-1";
    l.descripcion = "SOPORTE";
    l.cantidad = 1;
    l.precio = 500;
    l.unidad = "SERV";
    l.claveProdServ = "81112106";
    l.claveUnidad = "E48";
    l.objetoImp = "01";
    CalcularValores(l);
    ASSERT_EQ(AgregarPartidaDocumento({db(), "ANA", *doc}, l), ResultadoEntrada::Agregada);

    QPointer<frmDetFactura> w = AbrirDetFactura(db(), "ANA", *doc, 1, 0, nullptr);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->txtArticulo->text(), "");
    EXPECT_EQ(AbrirDetFactura(db(), "ANA", *doc, 2, 1, nullptr), w.data()); // the one instance
    EXPECT_EQ(w->txtArticulo->text(), "SERV-1");
    EXPECT_EQ(w->tdbImporte->valor(), D("500"));
    EXPECT_EQ(w->txtObjetoImp->currentText(), "01 - No objeto de impuesto.");
    w->txtDescripcion->setPlainText("SOPORTE ANUAL");
    w->cmdAceptar->click();
    EXPECT_EQ(doc->partidas[0].descripcion, "SOPORTE ANUAL") << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(doc->Partida(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w); // an accepted change closes the dialog

    // A dialog left open goes with its capture's document.
    w = AbrirDetFactura(db(), "ANA", *doc, 1, 0, nullptr);
    ASSERT_TRUE(w);
    doc.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(Ventana, AfterAnAddedOrRemovedTaxTheRateReadsByUse)
{
    // The line's rate shows "0" once cleared; the article's is emptied and
    // its new row shows the rate as typed.
    struct Caso {
        EditorImpuestos::Uso uso;
        int columnaTasa;
        const char *fila, *limpia;
    } casos[] = {{EditorImpuestos::Uso::Linea, 5, "0.160000", "0"}, {EditorImpuestos::Uso::Articulo, 3, "0.16", ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.columnaTasa);
        EditorImpuestosWidget w(db(), c.uso);
        ASSERT_TRUE(w.carga());
        elige(w.txtTipoImpuesto, "Traslado");
        elige(w.txtImpuesto, "IVA");
        elige(w.txtTipoFactor, "Tasa");
        w.txtTasaOCuota->setEditText("0.16");
        emit w.txtTasaOCuota->lineEdit()->textEdited("0.16");
        w.cmdAgregaImpuesto->click();
        ASSERT_EQ(w.filas().size(), 1) << mensajes.box.texts().join('|').toStdString();
        EXPECT_EQ(w.MSFGDetImpuestos->item(0, c.columnaTasa)->text(), c.fila);
        EXPECT_EQ(w.txtTasaOCuota->currentText(), c.limpia);
        EXPECT_EQ(w.txtImpuesto->currentText(), "");
        EXPECT_EQ(w.txtTipoImpuesto->currentText(), "Traslado"); // the kind stays
        elige(w.txtImpuesto, "IVA");
        elige(w.txtTipoFactor, "Tasa");
        elige(w.txtTasaOCuota, "0.160000");
        w.MSFGDetImpuestos->setCurrentCell(0, 0);
        w.cmdEliminaImpuesto->click();
        EXPECT_TRUE(w.filas().isEmpty());
        EXPECT_EQ(w.txtTasaOCuota->currentText(), c.limpia);
    }
}

TEST_F(Ventana, ArticleEditorUseOfTheTaxWidget)
{
    EditorImpuestosWidget w(db(), EditorImpuestos::Uso::Articulo);
    ASSERT_TRUE(w.carga());
    EXPECT_EQ(w.tdbBaseImpuesto, nullptr);
    w.ponFilas({{.retencionOTraslado = kTraslado, .impuesto = "IVA", .tipoFactor = "Tasa", .tasaOCuota = D("0.16"),
                 .partida = 1}});
    ASSERT_EQ(w.MSFGDetImpuestos->columnCount(), 5);
    EXPECT_EQ(w.MSFGDetImpuestos->item(0, 3)->text(), "0.160000");
    elige(w.txtTipoImpuesto, "Traslado");
    elige(w.txtImpuesto, "IEPS");
    elige(w.txtTipoFactor, "Exento");
    EXPECT_FALSE(w.txtTasaOCuota->isEnabled());
    w.cmdAgregaImpuesto->click();
    ASSERT_EQ(w.filas().size(), 2);
    EXPECT_EQ(w.filas()[1].tipoFactor, "Exento");
    w.MSFGDetImpuestos->setCurrentCell(0, 0);
    w.cmdEliminaImpuesto->click();
    EXPECT_EQ(w.eliminados(), QList<int>{1});
    EXPECT_EQ(w.filas().size(), 1);
}

} // namespace
