// Typing into numeric boxes with real key and mouse events (offscreen): the
// first key replaces the value whatever brought the focus in.
#include "LineasFixture.h"

#include "lines/CampoNumerico.h"
#include "lines/frmDetFactura.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SeleccionAlEnfocar.h"
#include "support/Teclas.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

using namespace nuv;
using namespace nuv::lines;
using nuv::lines::test::D;

namespace {

class Tecleo : public nuv::lines::test::LineasDb {};

enum class Entrada { Tab, Codigo, Clic };

struct Caso {
    const char* nombre;
    Entrada entrada;
    const char* previo; // value set before, "" for none
    const char* tecleado;
    const char* esperado;
};

void enfoca(QWidget* caja, QWidget* dentro, Entrada entrada)
{
    switch (entrada) {
    case Entrada::Tab:
        caja->setFocus(Qt::TabFocusReason);
        break;
    case Entrada::Codigo:
        caja->setFocus();
        break;
    case Entrada::Clic:
        QTest::mouseClick(dentro, Qt::LeftButton, {}, QPoint(dentro->width() - 4, dentro->height() / 2));
        break;
    }
}

const Caso kCasos[] = {
    {"vacío, código", Entrada::Codigo, "", "2", "2"},
    {"vacío, tab", Entrada::Tab, "", "10", "10"},
    {"vacío, clic", Entrada::Clic, "", "1.5", "1.5"},
    {"valor, código", Entrada::Codigo, "3", "10", "10"},
    {"valor, clic", Entrada::Clic, "3", "2", "2"},
    {"valor, tab", Entrada::Tab, "7.25", "1.5", "1.5"},
};

// The line window opened to add, in front.
void abreEnFrente(frmDetFactura& w)
{
    w.abrirAgregar();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST_F(Tecleo, TheLineQuantityTakesWhatIsTyped)
{
    ui::ScopedRecordingMessages mensajes;
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    ASSERT_NO_FATAL_FAILURE(abreEnFrente(w));
    // The dialog opens at a size that shows its controls (the picture is for a look).
    const QSize pedido = w.sizeHint().boundedTo(w.screen()->availableGeometry().size());
    EXPECT_GE(w.width(), pedido.width());
    EXPECT_GE(w.height(), pedido.height());
    const QString carpeta = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/ventanas");
    QDir().mkpath(carpeta);
    w.grab().save(carpeta + QStringLiteral("/frmDetFactura.png"));
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nombre);
        w.txtArticulo->setFocus();
        w.tdbCantidad->setValor(D(*c.previo ? c.previo : "0"));
        enfoca(w.tdbCantidad, w.tdbCantidad, c.entrada);
        ASSERT_TRUE(w.tdbCantidad->hasFocus());
        QTest::keyClicks(w.tdbCantidad, QString::fromUtf8(c.tecleado));
        QTest::keyClick(w.tdbCantidad, Qt::Key_Return);
        EXPECT_EQ(w.tdbCantidad->valor(), D(c.esperado));
    }
}

// The line window opened to add, in front, with `texto` typed into its search box.
void buscaEnVentana(frmDetFactura& w, const char* texto)
{
    ASSERT_NO_FATAL_FAILURE(abreEnFrente(w));
    w.TxtBusqueda->setFocus();
    QTest::keyClicks(w.TxtBusqueda, texto);
}

// An article is picked by a double click; the focus lands in the quantity,
// where the digit typed straight away is the quantity. Enter, in the list or
// in the search box, picks nothing.
TEST_F(Tecleo, AQuantityTypedRightAfterPickingAnArticleIsKept)
{
    ASSERT_TRUE(agregaComputadora());
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    ASSERT_NO_FATAL_FAILURE(buscaEnVentana(w, "PC"));
    ASSERT_EQ(w.DataGridPartidas->rowCount(), 1);
    QWidget* celdas = w.DataGridPartidas->viewport();
    const QPoint fila = w.DataGridPartidas->visualItemRect(w.DataGridPartidas->item(0, 1)).center();

    QTest::keyClick(w.TxtBusqueda, Qt::Key_Return);
    QTest::mouseClick(celdas, Qt::LeftButton, {}, fila);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.txtArticulo->text().isEmpty());

    QTest::mouseDClick(celdas, Qt::LeftButton, {}, fila);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.txtArticulo->text(), "PC-01");
    ASSERT_EQ(QApplication::focusWidget(), w.tdbCantidad);
    QTest::keyClicks(QApplication::focusWidget(), "2");
    EXPECT_EQ(w.tdbCantidad->text(), "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(w.tdbCantidad->valor(), D("2"));
    EXPECT_EQ(w.tdbImporte->valor(), D("2000"));
}

TEST_F(Tecleo, LeavingANumberPricesTheLineAndAnAddEmptiesTheBoxes)
{
    ui::ScopedRecordingMessages mensajes;
    ASSERT_TRUE(agregaComputadora());
    ASSERT_TRUE(db().exec("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO) VALUES ('MOUSE-1', 'MOUSE', 'PZA', 90)"));
    ASSERT_TRUE(db().exec("INSERT INTO DETFAC (SERIE, FOLIO, ARTICULO, DESCRIPCION, PRECIO, UNIDAD, OBJETOIMP) "
                          "VALUES ('A', 1, 'PC-01', 'COMPUTADORA USADA', 2000, 'PZA', '01')"));
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    buscaEnVentana(w, "PC");
    ASSERT_EQ(w.DataGridPartidas->rowCount(), 1);
    w.DataGridPartidas_DblClick(0);
    ASSERT_TRUE(w.tdbCantidad->hasFocus());
    QTest::keyClicks(w.tdbCantidad, "3");
    w.txtArticulo->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.tdbImporte->text(), "$3,000.00");
    // Leaving the article runs the history look-up, which sets the price;
    // the amount is not yet repriced.
    w.txtCuentaPredial->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.tdbPrecio->text(), "$2,000.00");
    EXPECT_EQ(w.tdbImporte->text(), "$3,000.00");
    // Passing through the quantity without typing prices the line.
    w.tdbCantidad->setFocus(Qt::TabFocusReason);
    w.txtDescripcion->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.tdbImporte->text(), "$6,000.00");
    // An amount typed in its own box stays when that box is left; leaving a
    // number of the line prices it again.
    w.tdbImporte->setFocus(Qt::TabFocusReason);
    w.tdbImporte->selectAll();
    QTest::keyClicks(w.tdbImporte, "150");
    w.txtDescripcion->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.tdbImporte->valor(), D("150"));
    w.tdbPrecio->setFocus(Qt::TabFocusReason);
    w.txtDescripcion->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.tdbImporte->text(), "$6,000.00");

    // Pressing the button (from code: the focus stays) leaves the focused
    // field first, so a stale amount never reaches the document.
    w.txtDescuento->setText("PROMO");
    w.txtNumPedimento->setText("4000123");
    w.tdbPorcentajeIva->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.tdbPorcentajeIva, "8");
    w.tdbCantidad->setFocus(Qt::TabFocusReason);
    w.tdbPrecio->setValor(D("2500"));
    w.cmdAceptar->click();
    ASSERT_EQ(doc.Partida(), 1) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(doc.partidas[0].cantidad, D("3"));
    EXPECT_EQ(doc.partidas[0].precio, D("2500"));
    EXPECT_EQ(doc.partidas[0].importe, D("7500"));

    // Every text box is emptied and every number zeroed except the IVA
    // percentage and the discount text; the emptied search lists again.
    EXPECT_EQ(w.TxtBusqueda->text(), "");
    EXPECT_EQ(w.DataGridPartidas->rowCount(), 2);
    EXPECT_EQ(w.txtNumPedimento->text(), "");
    EXPECT_EQ(w.txtArticulo->text(), "");
    EXPECT_EQ(w.tdbImporte->text(), "$0.00");
    EXPECT_EQ(w.tdbPorcentajeIva->text(), "8");
    EXPECT_EQ(w.txtDescuento->text(), "PROMO");
}

// Typed as the user types, into the box with the focus (the unit combo
// itself): the unit takes capitals of its own characters up to 10, no Ctrl
// shortcut and no completion from its list; Tab in the description moves on
// and types no tab.
TEST_F(Tecleo, TheUnitAndTheDescriptionFilterWhatIsTyped)
{
    PartidasDocumento doc;
    frmDetFactura w(db(), "ANA", doc);
    ASSERT_NO_FATAL_FAILURE(abreEnFrente(w));
    w.cmbUnidad->setEditText(QString());
    w.cmbUnidad->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.cmbUnidad);
    nuv::test::Teclea(&w, QStringLiteral("kg/ñ;"));
    EXPECT_EQ(w.cmbUnidad->currentText(), "KG");
    nuv::test::Tecla(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(w.cmbUnidad->lineEdit()->hasSelectedText());
    nuv::test::Teclea(&w, QStringLiteral("s. 1-23456789"));
    EXPECT_EQ(w.cmbUnidad->currentText(), "KGS. 1-234");
    nuv::test::Tecla(&w, Qt::Key_Backspace);
    EXPECT_EQ(w.cmbUnidad->currentText(), "KGS. 1-23");
    // "M" is not completed to the listed "MTS", not even on leaving.
    w.cmbUnidad->setEditText(QString());
    nuv::test::Teclea(&w, QStringLiteral("m"));
    nuv::test::Tecla(&w, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.cmbUnidad);
    EXPECT_EQ(w.cmbUnidad->currentText(), "M");

    w.txtDescripcion->setFocus();
    nuv::test::Teclea(&w, QStringLiteral("caja;"));
    nuv::test::Tecla(&w, Qt::Key_Tab);
    EXPECT_EQ(w.txtDescripcion->toPlainText(), "CAJA");
    EXPECT_NE(QApplication::focusWidget(), w.txtDescripcion);
}

TEST_F(Tecleo, SpinBoxesTakeWhatIsTyped)
{
    QWidget ventana;
    auto* otra = new QLineEdit(&ventana);
    auto* caja = new QDoubleSpinBox(&ventana);
    caja->setDecimals(2);
    caja->setRange(0, 1000);
    caja->move(0, 40);
    ui::seleccionAlEnfocar(caja);
    auto* dentro = caja->findChild<QLineEdit*>();
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nombre);
        otra->setFocus();
        caja->setValue(*c.previo ? QString::fromUtf8(c.previo).toDouble() : 0.0);
        enfoca(caja, dentro, c.entrada);
        QTest::keyClicks(caja, QString::fromUtf8(c.tecleado));
        QTest::keyClick(caja, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(caja->value(), QString::fromUtf8(c.esperado).toDouble());
    }
}

} // namespace
