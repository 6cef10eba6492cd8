// The payment receipt window driven as a user drives it: typing, Enter,
// clicks and the dialogs' Accept. The receipt's totals follow every change,
// the related-document dialog refuses what cannot be paid before anything
// is staged, the search says when nothing is marked, the checks of the list
// name their payment and a payment date ahead is told at once; the project
// number shows for the one installation that uses it. Both engines.

#include "Apoyo.h"
#include "ReciboVentana.h"

#include "catalogs40/ClavesCatalogo.h"
#include "lines/EditorImpuestosWidget.h"
#include "pagos/DialogosPago.h"
#include "pagos/ReciboPago.h"
#include "pagos/frmFacturar_Pagos.h"
#include "platform/ui/Medida.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "support/RelojMexico.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace nuv;
using nuv::text::Decimal;
using test::D;
using test::EmpresaReal;
using test::ReciboVentana;

namespace {

// The open top-level window of a kind (the dialogs open without a parent).
template <typename T>
T *abierta()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

void escribe(QLineEdit *e, const QString &texto)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
}

void elige(QComboBox *c, const QString &clave)
{
    const int i = c->findText(clave, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << clave.toStdString();
    c->setCurrentIndex(i);
}

// An entry of the list picked by the user (its exact text).
void escoge(QComboBox *c, const QString &t)
{
    const int i = c->findText(t);
    ASSERT_GE(i, 0) << t.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

QString ultimo(const ui::ScopedRecordingMessages &rec)
{
    return rec.box.entries.isEmpty() ? QString() : rec.box.entries.last().text;
}

} // namespace

class VentanaPago : public ReciboVentana {
protected:
    // A receipt window shown, its payment a transfer in pesos.
    std::unique_ptr<pagos::frmFacturar_Pagos> abre()
    {
        auto v = ventana();
        v->show();
        elige(v->txtFormaDePagoP, QStringLiteral("03"));
        elige(v->txtMonedaP, QStringLiteral("MXN"));
        return v;
    }
    // An invoice added to the payment shown, by serie, folio and Enter.
    void agrega(pagos::frmFacturar_Pagos &v, const EmpresaReal::Guardado &f)
    {
        v.optBuscaPagoFolio->click();
        escribe(v.txtSerieDR, f.serie);
        escribe(v.txtFolioDR, QString::number(f.folio));
        QTest::keyClick(v.txtFolioDR, Qt::Key_Return);
    }
    // The detail dialog of row fila, opened with Enter on the grid.
    pagos::frmDetPago *detalle(pagos::frmFacturar_Pagos &v, int fila)
    {
        v.MSFGDR->setCurrentCell(fila, 0);
        QTest::keyClick(v.MSFGDR, Qt::Key_Return);
        return abierta<pagos::frmDetPago>();
    }
    // A window paying an invoice of 1000 + IVA 160, the detail of its row open.
    pagos::frmDetPago *detalleDeFactura(std::unique_ptr<pagos::frmFacturar_Pagos> &v)
    {
        const auto a = facturaPPD(QStringLiteral("1000"));
        v = abre();
        agrega(*v, a);
        return detalle(*v, 0);
    }
    // The receiver confirmed by name, which brings its regime.
    void receptor(pagos::frmFacturar_Pagos &v)
    {
        v.txtRFC->setEditText(EmpresaReal::kRfcCliente);
        QTest::keyClick(v.txtRFC->lineEdit(), Qt::Key_Return);
        QTest::keyClick(v.txtNombreCliente->lineEdit(), Qt::Key_Return);
    }
    QStringList totales(const pagos::frmFacturar_Pagos &v)
    {
        return {v.TDBNTotalTrasBaseIVA16->text(), v.TDBNTotalTrasladosImpIVA16->text(), v.TDBNMontoTotalPagos->text()};
    }
};

// The window opens at the corner of the work area, whatever window the
// user left there.
TEST_F(VentanaPago, AbreEnLaEsquinaDelAreaDeTrabajo)
{
    QMainWindow principal;
    auto *area = new QMdiArea(&principal);
    principal.setCentralWidget(area);
    principal.resize(1000, 700);
    principal.show();
    ui::abreSubventana(area, new QWidget)->move(0, 0);
    EXPECT_EQ(ui::abreSubventana(area, ventana().release())->pos(), QPoint(0, 0));
}

// The detail dialog shows its numbers with their masks and keeps each
// within its range.
TEST_F(VentanaPago, ElDetalleMuestraSusMascarasYRangos)
{
    const auto a = facturaPPD(QStringLiteral("1000")); // 1160.00
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    agrega(*v, a);
    ASSERT_EQ(v->MSFGDR->rowCount(), 1) << rec.box.texts().join(u'\n').toStdString();
    auto *det = detalle(*v, 0);
    ASSERT_TRUE(det);
    EXPECT_EQ(det->tdbFolioDR->text(), QString::number(a.folio));
    EXPECT_EQ(det->TDBImpSaldoAnt->text(), u"$1,160.00");
    EXPECT_EQ(det->TDBImpPagado->text(), u"$1,160.00");
    EXPECT_EQ(det->TDBImpSaldoInsoluto->text(), u"$0.00");
    EXPECT_EQ(det->TDBEquivalenciaDR->text(), u"$1.0000000000");
    EXPECT_TRUE(det->TDBTCambioDR->text().startsWith(u'$') && det->TDBTCambioDR->text().endsWith(u".000000"))
        << det->TDBTCambioDR->text().toStdString();
    // Beyond its range a typed number is not taken.
    escribe(det->TDBEquivalenciaDR, QStringLiteral("100000"));
    QTest::keyClick(det->TDBEquivalenciaDR, Qt::Key_Return);
    EXPECT_EQ(det->TDBEquivalenciaDR->text(), u"$1.0000000000");
    escribe(det->TDBImpPagado, QStringLiteral("580"));
    QTest::keyClick(det->TDBImpPagado, Qt::Key_Return);
    EXPECT_EQ(det->TDBImpPagado->text(), u"$580.00");
    EXPECT_EQ(det->TDBImpSaldoInsoluto->text(), u"$580.00");
    det->close();
    v->close();
}

// The eleven boxes start at zero and follow adding, the detail's Accept,
// a second payment in dollars and its rate, and the removals.
TEST_F(VentanaPago, LosTotalesSiguenALaCaptura)
{
    const auto a = facturaPPD(QStringLiteral("1000")); // 1160.00, IVA 160
    const auto b = facturaPPD(QStringLiteral("2000")); // 2320.00, IVA 320
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    for (QLineEdit *e : {v->TDBNTotalRetencionesIVA, v->TDBNTotalRetencionesISR, v->TDBNTotalRetencionesIEPS,
                         v->TDBNTotalTrasBaseIVA16, v->TDBNTotalTrasladosImpIVA16, v->TDBNTotalTrasBaseIVA8,
                         v->TDBNTotalTrasImpIVA8, v->TDBNTotalTrasBaseIVA0, v->TDBNTotalTrasImpIVA0, v->TDBNTotalTrasBaseIVAEx,
                         v->TDBNMontoTotalPagos, v->tdbTotal})
        EXPECT_EQ(e->text(), u"$0.00") << e->objectName().toStdString();
    // "Total:" stands among the totals, its caption the key to its box.
    QLabel *tituloTotal = nullptr;
    for (QLabel *l : v->findChildren<QLabel *>())
        if (l->buddy() == v->tdbTotal)
            tituloTotal = l;
    ASSERT_TRUE(tituloTotal);
    EXPECT_EQ(tituloTotal->text(), u"&Total:");
    EXPECT_EQ(tituloTotal->parentWidget(), v->TDBNMontoTotalPagos->parentWidget());
    EXPECT_EQ(v->tdbTotal->parentWidget(), v->TDBNMontoTotalPagos->parentWidget());

    agrega(*v, a);
    ASSERT_EQ(v->MSFGDR->rowCount(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(totales(*v), (QStringList{"$1,000.00", "$160.00", "$1,160.00"}));
    // The list shows the amount as its box's value.
    EXPECT_EQ(v->MSFGPagos->item(0, 2)->text(), u"1160.00");

    // Half of it paid: the taxes and the total follow the dialog's Accept.
    // Letters typed among the digits of the amount never enter it.
    auto *det = detalle(*v, 0);
    ASSERT_TRUE(det);
    escribe(det->TDBImpPagado, QStringLiteral("5x8o0"));
    EXPECT_EQ(det->TDBImpPagado->text(), u"580");
    QTest::mouseClick(det->cmdAgregarPartidaDR, Qt::LeftButton);
    ASSERT_FALSE(abierta<pagos::frmDetPago>()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(totales(*v), (QStringList{"$500.00", "$80.00", "$580.00"}));

    // A second payment in dollars at 20 pays the other invoice in full.
    QTest::mouseClick(v->cmdNuevoPago, Qt::LeftButton);
    ASSERT_EQ(v->MSFGPagos->rowCount(), 2) << rec.box.texts().join(u'\n').toStdString();
    elige(v->txtFormaDePagoP, QStringLiteral("03"));
    elige(v->txtMonedaP, QStringLiteral("USD"));
    escribe(v->TDBTipoCambioP, QStringLiteral("20"));
    // The peso invoice's equivalence is the payment's rate from the start.
    agrega(*v, b);
    ASSERT_EQ(v->MSFGDR->rowCount(), 1);
    EXPECT_EQ(v->MSFGDR->item(0, 11)->text(), u"20");
    EXPECT_EQ(v->TDBMontoP->text(), u"$116.00");
    EXPECT_EQ(totales(*v), (QStringList{"$2,500.00", "$400.00", "$2,900.00"}));
    // Typed in the detail dialog, it is the user's.
    det = detalle(*v, 0);
    ASSERT_TRUE(det);
    escribe(det->TDBEquivalenciaDR, QStringLiteral("40"));
    QTest::mouseClick(det->cmdAgregarPartidaDR, Qt::LeftButton);
    EXPECT_EQ(v->TDBMontoP->text(), u"$58.00");
    // Another rate: the equivalence and the dollars paid follow it, the
    // pesos paid stay; each payment with its own rate, whichever is on screen.
    escribe(v->TDBTipoCambioP, QStringLiteral("19.5"));
    EXPECT_EQ(v->MSFGDR->item(0, 11)->text(), u"19.5");
    EXPECT_EQ(v->TDBMontoP->text(), u"$118.98");
    EXPECT_EQ(totales(*v), (QStringList{"$2,500.00", "$400.00", "$2,900.11"}));
    v->MSFGPagos->setCurrentCell(0, 0);
    emit v->MSFGPagos->cellClicked(0, 0);
    EXPECT_EQ(totales(*v), (QStringList{"$2,500.00", "$400.00", "$2,900.11"}));
    // A payment chosen again shows its documents read back, without "$".
    ASSERT_EQ(v->MSFGDR->rowCount(), 1);
    EXPECT_EQ(v->MSFGDR->item(0, 4)->text(), u"1,160.00");
    EXPECT_EQ(v->MSFGDR->item(0, 5)->text(), u"580.00");

    // Removing the second payment and then the first one's document.
    v->MSFGPagos->setCurrentCell(1, 0);
    QTest::mouseClick(v->cmdEliminarPago, Qt::LeftButton);
    EXPECT_EQ(totales(*v), (QStringList{"$500.00", "$80.00", "$580.00"}));
    v->MSFGDR->setCurrentCell(0, 0);
    QTest::mouseClick(v->cmdEliminarPartidaDR, Qt::LeftButton);
    EXPECT_EQ(ultimo(rec), u"No existen partidas de Parcialidades");
    // Without documents the payment keeps the amount it had.
    EXPECT_EQ(totales(*v), (QStringList{"$0.00", "$0.00", "$580.00"}));
    EXPECT_EQ(v->tdbTotal->text(), u"$0.00") << "no total of the receipt fills it";
    v->close();
}

// Every case the dialog refuses, with its message and the box it points
// at; nothing of a refused Accept reaches the staged row. A half-cent
// difference and a document that is no object of tax are accepted.
TEST_F(VentanaPago, ElDetalleRehusaAntesDeEscalonar)
{
    const auto a = facturaPPD(QStringLiteral("1000")); // 1160.00
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    agrega(*v, a);
    auto *det = detalle(*v, 0);
    ASSERT_TRUE(det);
    EXPECT_EQ(det->windowTitle(), u"Detalle de Documento");
    EXPECT_TRUE(det->txtMetodoPagoDR->currentText().startsWith(QStringLiteral("PPD")));
    auto escalonado = [&] {
        db::Query q = db().query(QStringLiteral("SELECT NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINSOLUTO, OBJETO_IMP_DR "
                                                "FROM TEMP_PAGOS_DETDR WHERE QUIEN = ?"),
                                 {EmpresaReal::kUsuario});
        EXPECT_TRUE(q.next());
        return QStringList{q.text(QStringLiteral("NUMPARCIALIDAD")), Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOANT"))).toString(2),
                           Decimal::fromVariant(q.value(QStringLiteral("IMPPAGADO"))).toString(2),
                           Decimal::fromVariant(q.value(QStringLiteral("IMPSALDOINSOLUTO"))).toString(2),
                           q.text(QStringLiteral("OBJETO_IMP_DR"))};
    };
    const QStringList antes = escalonado();
    ASSERT_EQ(antes, (QStringList{"1", "1160.00", "1160.00", "0.00", "02"}));
    const QString objeto = det->txtObjetoImp->currentText();
    ASSERT_TRUE(objeto.startsWith(QStringLiteral("02 - ")));

    const QString titulo = ui::productTitle();
    const struct {
        const char *caso;
        const char *parcialidad, *anterior, *pagado, *insoluto; // nullptr: as computed from the two amounts
        bool sinObjeto, sinImpuestos;
        QString mensaje, tituloMensaje;
        const char *campo;
    } casos[] = {
        {"no instalment", "", "1160", "1160", nullptr, false, false, QStringLiteral("La Parcialidad debe ser diferente a Cero,"),
         QStringLiteral("NuvCFDi"), "txtNumParcialidad"},
        {"instalment 0", "0", "1160", "1160", nullptr, false, false, QStringLiteral("La Parcialidad debe ser diferente a Cero,"),
         QStringLiteral("NuvCFDi"), "txtNumParcialidad"},
        {"instalment not a number", "1a", "1160", "1160", nullptr, false, false,
         QStringLiteral("La Parcialidad debe ser un número entero de 1 a 999."), QStringLiteral("NuvCFDi"), "txtNumParcialidad"},
        {"no previous balance", "1", "0", "100", nullptr, false, false,
         QStringLiteral("El Importe Saldo Anterior debe ser mayor a cero."), titulo, "TDBImpSaldoAnt"},
        {"nothing paid", "1", "1160", "0", nullptr, false, false, QStringLiteral("El Importe Pagado debe ser mayor a cero."), titulo,
         "TDBImpPagado"},
        {"paid more than owed", "1", "1000", "1200", nullptr, false, false,
         QStringLiteral("El Importe Saldo Insoluto debe ser mayor o igual a cero."), titulo, "TDBImpSaldoInsoluto"},
        {"remaining balance off by a cent", "1", "1000", "400", "600.01", false, false,
         QStringLiteral("El Importe Saldo Insoluto debe igual al Importe Saldo Anterior menos el Importe Pagado."), titulo,
         "TDBImpSaldoInsoluto"},
        {"no tax object", "1", "1160", "1160", nullptr, true, false, QStringLiteral("El campo Objeto Imp es requerido."), titulo,
         "txtObjetoImp"},
        {"object of tax without taxes", "1", "1160", "1160", nullptr, false, true,
         QStringLiteral("El Campo Objeto Imp es ") + objeto +
             QStringLiteral(" y no se indicaron Impuestos, agregue impuestos o seleccione otra clave."),
         titulo, "txtObjetoImp"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        escribe(det->txtNumParcialidad, QString::fromLatin1(c.parcialidad));
        escribe(det->TDBImpSaldoAnt, QString::fromLatin1(c.anterior));
        escribe(det->TDBImpPagado, QString::fromLatin1(c.pagado));
        if (c.insoluto)
            escribe(det->TDBImpSaldoInsoluto, QString::fromLatin1(c.insoluto));
        if (c.sinObjeto)
            det->txtObjetoImp->setEditText(QString());
        else
            elige(det->txtObjetoImp, QStringLiteral("02"));
        if (c.sinImpuestos) {
            while (det->impuestos->MSFGDetImpuestos->rowCount() > 0 && !det->impuestos->filas().isEmpty()) {
                det->impuestos->MSFGDetImpuestos->setCurrentCell(0, 0);
                QTest::mouseClick(det->impuestos->cmdEliminaImpuesto, Qt::LeftButton);
            }
            ASSERT_TRUE(det->impuestos->filas().isEmpty());
        }
        rec.box.clear();
        QTest::mouseClick(det->cmdAgregarPartidaDR, Qt::LeftButton);
        ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(rec.box.entries[0].text, c.mensaje);
        EXPECT_EQ(rec.box.entries[0].title, c.tituloMensaje);
        EXPECT_TRUE(det->isVisible()) << "a refusal keeps the dialog and what was typed";
        EXPECT_EQ(det->focusWidget(), det->findChild<QWidget *>(QLatin1String(c.campo)))
            << (det->focusWidget() ? det->focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(det->txtNumParcialidad->palette().color(QPalette::Base) == QColor(255, 255, 128),
                  QLatin1String(c.campo) == u"txtNumParcialidad");
        EXPECT_EQ(escalonado(), antes);
    }

    // Half a cent off after rounding both sides is no difference; a document
    // that is no object of tax needs no taxes.
    escribe(det->txtNumParcialidad, QStringLiteral("1"));
    escribe(det->TDBImpSaldoAnt, QStringLiteral("1000"));
    escribe(det->TDBImpPagado, QStringLiteral("400"));
    escribe(det->TDBImpSaldoInsoluto, QStringLiteral("600.004"));
    elige(det->txtObjetoImp, QStringLiteral("01"));
    rec.box.clear();
    QTest::mouseClick(det->cmdAgregarPartidaDR, Qt::LeftButton);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_FALSE(abierta<pagos::frmDetPago>());
    EXPECT_EQ(escalonado(), (QStringList{"1", "1000.00", "400.00", "600.00", "01"}));
    EXPECT_EQ(v->MSFGDR->item(0, 5)->text(), u"400.00");
    EXPECT_EQ(v->TDBMontoP->text(), u"$400.00");
    v->close();
}

// The taxes of the part paid: the base box shows six decimals; each tax
// added shows its rate as it was chosen or typed (a range as its value),
// every row follows the amount paid and the base box is left at 0.
// "Eliminar" tells when it removed the last tax, and on an empty grid does
// nothing.
TEST_F(VentanaPago, ImpuestosDelDetalleComoSeEligieron)
{
    ui::ScopedRecordingMessages rec;
    std::unique_ptr<pagos::frmFacturar_Pagos> v;
    auto *det = detalleDeFactura(v);
    ASSERT_TRUE(det);
    escribe(det->TDBImpPagado, QStringLiteral("580"));
    QTest::keyClick(det->TDBImpPagado, Qt::Key_Return);
    lines::EditorImpuestosWidget *ed = det->impuestos;
    QTableWidget *g = ed->MSFGDetImpuestos;
    const auto celdas = [g](int r) {
        QStringList t;
        for (int c : {0, 1, 2, 3, 4, 5})
            t << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return t.join(u',');
    };
    const QString invoice = QStringLiteral("Traslado,$500.000000,002,Tasa,0.160000,$80.000000");
    ASSERT_EQ(celdas(0), invoice);
    const struct {
        const char *tipo, *impuesto, *factor;
        const char *tasa;  // typed (none when empty); nullptr: "Rango" chosen
        const char *rango; // the range value typed
        const char *fila;
    } casos[] = {
        {"Traslado", "IVA", "Tasa", "0.16", nullptr, "Traslado,$1,000.000000,IVA,Tasa,0.16,$160.000000"},
        {"Retencion", "IVA", "Tasa", nullptr, "0.0265", "Retencion,$1,000.000000,IVA,Tasa,0.026500,$26.500000"},
        {"Traslado", "IVA", "Exento", "", nullptr, "Traslado,$1,000.000000,IVA,Exento,0,$0.000000"},
    };
    int filas = 1;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.fila);
        escoge(ed->txtTipoImpuesto, QString::fromLatin1(c.tipo));
        escoge(ed->txtImpuesto, QString::fromLatin1(c.impuesto));
        escoge(ed->txtTipoFactor, QString::fromLatin1(c.factor));
        escribe(ed->tdbBaseImpuesto, QStringLiteral("1000"));
        QTest::keyClick(ed->tdbBaseImpuesto, Qt::Key_Return);
        if (c.tasa) {
            if (*c.tasa)
                escribe(ed->txtTasaOCuota->lineEdit(), QString::fromLatin1(c.tasa));
        } else {
            escoge(ed->txtTasaOCuota, QStringLiteral("Rango"));
            escribe(ed->tdbRangoTasaOCuota, QString::fromLatin1(c.rango));
            QTest::keyClick(ed->tdbRangoTasaOCuota, Qt::Key_Return);
        }
        EXPECT_EQ(ed->tdbBaseImpuesto->text(), u"$1,000.000000");
        rec.box.clear();
        QTest::mouseClick(ed->cmdAgregaImpuesto, Qt::LeftButton);
        ASSERT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(g->rowCount(), ++filas);
        EXPECT_EQ(celdas(filas - 1), QString::fromLatin1(c.fila));
        EXPECT_EQ(celdas(0), invoice);
        EXPECT_EQ(ed->tdbBaseImpuesto->text(), u"$0.000000");
        EXPECT_EQ(ed->modelo().base, Decimal());
    }
    // The added rows follow the amount paid from what they were added at.
    escribe(det->TDBImpPagado, QStringLiteral("290"));
    QTest::keyClick(det->TDBImpPagado, Qt::Key_Return);
    EXPECT_EQ(celdas(0), u"Traslado,$250.000000,002,Tasa,0.160000,$40.000000");
    EXPECT_EQ(celdas(1), u"Traslado,$500.000000,IVA,Tasa,0.16,$80.000000");
    EXPECT_EQ(ed->tdbBaseImpuesto->text(), u"$0.000000");

    // Removing the last tax tells there are none; an empty grid removes nothing.
    rec.box.clear();
    for (int i = 0; i < 5; ++i) {
        g->setCurrentCell(0, 0);
        QTest::mouseClick(ed->cmdEliminaImpuesto, Qt::LeftButton);
    }
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
    EXPECT_EQ(rec.box.entries[0].text, u"No existen Impuestos");
    EXPECT_EQ(rec.box.entries[0].title, u"NUVCFDIR (validando partidas)");
    EXPECT_TRUE(ed->filas().isEmpty());
    EXPECT_EQ(g->rowCount(), 1);
    det->close();
    v->close();
}

// The taxes editor of the related document: the load fills the tax picker
// alone; the tax chosen last lists the rates of its exact name (the border
// IVA comes only through the factor, which takes every tax starting with
// the text, all of them while it is empty); the tax stays as typed; "Partida" is
// the count of taxes when a row is added, so it goes down after a deletion.
TEST_F(VentanaPago, EditorDelDetalleComoLoUsaElPago)
{
    ui::ScopedRecordingMessages rec;
    std::unique_ptr<pagos::frmFacturar_Pagos> v;
    auto *det = detalleDeFactura(v);
    ASSERT_TRUE(det);
    lines::EditorImpuestosWidget *ed = det->impuestos;
    QTableWidget *g = ed->MSFGDetImpuestos;
    EXPECT_GE(ed->txtImpuesto->findText(QStringLiteral("IVA")), 0);
    EXPECT_EQ(ed->txtTipoFactor->count(), 0);
    EXPECT_EQ(ed->txtTasaOCuota->count(), 0);

    const auto tasas = [ed] {
        QStringList t;
        for (int i = 0; i < ed->txtTasaOCuota->count(); ++i)
            t << ed->txtTasaOCuota->itemText(i);
        return t;
    };
    escoge(ed->txtTipoImpuesto, QStringLiteral("Traslado"));
    escoge(ed->txtTipoFactor, QStringLiteral("Tasa"));
    EXPECT_TRUE(tasas().contains(u"0.160000") && tasas().contains(u"0.265000")) << tasas().join(u' ').toStdString();
    escoge(ed->txtImpuesto, QStringLiteral("IVA"));
    EXPECT_TRUE(tasas().contains(u"0.160000")) << tasas().join(u' ').toStdString();
    EXPECT_FALSE(tasas().contains(u"0.080000")) << tasas().join(u' ').toStdString();
    escoge(ed->txtTipoFactor, QStringLiteral("Tasa"));
    EXPECT_TRUE(tasas().contains(u"0.080000")) << tasas().join(u' ').toStdString();

    const auto partidas = [g] {
        QStringList t;
        for (int r = 0; r < g->rowCount(); ++r)
            t << (g->item(r, 7) ? g->item(r, 7)->text() : QString());
        return t;
    };
    ASSERT_EQ(partidas(), QStringList{"1"});
    const struct {
        const char *impuesto, *factor; // the tax typed
    } altas[] = {{"iva", "Tasa"}, {"IVA", "Exento"}};
    const auto agrega = [&](const char *impuesto, const char *factor) {
        escoge(ed->txtTipoImpuesto, QStringLiteral("Traslado"));
        escribe(ed->txtImpuesto->lineEdit(), QString::fromLatin1(impuesto));
        escoge(ed->txtTipoFactor, QString::fromLatin1(factor));
        escribe(ed->tdbBaseImpuesto, QStringLiteral("1000"));
        QTest::keyClick(ed->tdbBaseImpuesto, Qt::Key_Return);
        if (QLatin1String(factor) == u"Tasa")
            escoge(ed->txtTasaOCuota, QStringLiteral("0.160000"));
        rec.box.clear();
        QTest::mouseClick(ed->cmdAgregaImpuesto, Qt::LeftButton);
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    };
    for (const auto &c : altas)
        agrega(c.impuesto, c.factor);
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(1, 2)->text(), u"iva");
    EXPECT_EQ(partidas(), (QStringList{"1", "2", "3"}));
    g->setCurrentCell(0, 0);
    QTest::mouseClick(ed->cmdEliminaImpuesto, Qt::LeftButton);
    EXPECT_EQ(partidas(), (QStringList{"2", "3"}));
    agrega("IVA", "Exento");
    EXPECT_EQ(partidas(), (QStringList{"2", "3", "3"}));
    // A factor typed as the SAT does not spell it is refused, not rewritten.
    escoge(ed->txtTipoImpuesto, QStringLiteral("Traslado"));
    escribe(ed->txtImpuesto->lineEdit(), QStringLiteral("IVA"));
    escribe(ed->txtTipoFactor->lineEdit(), QStringLiteral("tasa"));
    escribe(ed->txtTasaOCuota->lineEdit(), QStringLiteral("0.160000"));
    escribe(ed->tdbBaseImpuesto, QStringLiteral("1000"));
    rec.box.clear();
    QTest::mouseClick(ed->cmdAgregaImpuesto, Qt::LeftButton);
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("El Tipo Factor \"tasa\" no es válido para el tipo de Impuesto Traslado.")});
    EXPECT_EQ(g->rowCount(), 3);

    // Stored as typed and numbered 1 to 3.
    rec.box.clear();
    QTest::mouseClick(det->cmdAgregarPartidaDR, Qt::LeftButton);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    db::Query q = db().query(QStringLiteral("SELECT PARTIDA_IMPUESTO, IMPUESTO, TIPO_FACTOR FROM TEMP_IMPUESTOS_PAGOS_DR "
                                            "WHERE QUIEN = ? ORDER BY PARTIDA_IMPUESTO"),
                             {EmpresaReal::kUsuario});
    QStringList staged;
    while (q.next())
        staged << q.text(QStringLiteral("PARTIDA_IMPUESTO")) + u' ' + q.text(QStringLiteral("IMPUESTO")) + u' ' +
                      q.text(QStringLiteral("TIPO_FACTOR"));
    EXPECT_EQ(staged, (QStringList{"1 iva Tasa", "2 IVA Exento", "3 IVA Exento"}));

    // The receipt writes the tax by its key.
    receptor(*v);
    v->DTPFechaPago->setDate(QDate(2025, 3, 10));
    rec.box.clear();
    v->CmdGenerar_Click();
    const QString fin = rec.box.texts().join(u'\n');
    ASSERT_TRUE(fin.contains(QStringLiteral(" GENERADA EXITOSAMENTE"))) << fin.toStdString();
    const qint64 folio = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM PAGOS WHERE SERIE = 'P'")).toLongLong();
    db::Query k = db().query(QStringLiteral("SELECT IMPUESTO FROM IMPUESTOS_PAGOS_DR WHERE SERIE = 'P' AND FOLIO = ? "
                                            "ORDER BY PARTIDA_IMPUESTO"),
                             {folio});
    QStringList claves;
    while (k.next())
        claves << k.text(QStringLiteral("IMPUESTO"));
    EXPECT_EQ(claves, (QStringList{"002", "002", "002"}));
    const QByteArray xml =
        db().scalar(QStringLiteral("SELECT XMLTIMBRADO FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio})
            .toString()
            .toUtf8();
    EXPECT_TRUE(xml.contains("ImpuestoDR=\"002\"")) << xml.toStdString();
    const QString cadena =
        db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio}).toString();
    const auto chk = cfdi40::prueba::revisarConSat(QStringLiteral("pago_impuesto_tecleado_%1").arg(test::testEngineName()), xml, cadena);
    EXPECT_EQ(chk.codigo, 0) << chk.salida.toStdString();
    v->close();
}

// A document that is no object of tax keeps the taxes of its grid staged,
// and an empty grid leaves the staged ones as they were; the receipt writes
// no taxes for it.
TEST_F(VentanaPago, ObjetoSinImpuestoConservaLosEscalonados)
{
    const auto a = facturaPPD(QStringLiteral("1000")); // 1160.00, IVA 160
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    receptor(*v);
    v->DTPFechaPago->setDate(QDate(2025, 3, 10));
    agrega(*v, a);
    const auto escalonados = [this] {
        db::Query q = db().query(QStringLiteral("SELECT IMPUESTO, BASE FROM TEMP_IMPUESTOS_PAGOS_DR WHERE QUIEN = ? "
                                                "ORDER BY PARTIDA_IMPUESTO"),
                                 {EmpresaReal::kUsuario});
        QStringList t;
        while (q.next())
            t << q.text(QStringLiteral("IMPUESTO")) + u' ' + Decimal::fromVariant(q.value(QStringLiteral("BASE"))).toString(2);
        return t;
    };
    const QStringList invoice{QStringLiteral("002 1000.00")};
    ASSERT_EQ(escalonados(), invoice);
    for (bool vacia : {false, true}) {
        SCOPED_TRACE(vacia ? "empty grid" : "grid with the invoice's tax");
        auto *det = detalle(*v, 0);
        ASSERT_TRUE(det);
        while (vacia && !det->impuestos->filas().isEmpty()) {
            det->impuestos->MSFGDetImpuestos->setCurrentCell(0, 0);
            QTest::mouseClick(det->impuestos->cmdEliminaImpuesto, Qt::LeftButton);
        }
        elige(det->txtObjetoImp, QStringLiteral("01"));
        rec.box.clear();
        QTest::mouseClick(det->cmdAgregarPartidaDR, Qt::LeftButton);
        EXPECT_FALSE(abierta<pagos::frmDetPago>()) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(escalonados(), invoice);
    }
    rec.box.clear();
    v->CmdGenerar_Click();
    const QString fin = rec.box.texts().join(u'\n');
    ASSERT_TRUE(fin.contains(QStringLiteral(" GENERADA EXITOSAMENTE"))) << fin.toStdString();
    const qint64 folio = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM PAGOS WHERE SERIE = 'P'")).toLongLong();
    const QByteArray xml =
        db().scalar(QStringLiteral("SELECT XMLTIMBRADO FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio})
            .toString()
            .toUtf8();
    EXPECT_TRUE(xml.contains("ObjetoImpDR=\"01\"")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("ImpuestosDR")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("ImpuestosP")) << xml.toStdString();
    const QString cadena =
        db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio}).toString();
    const auto chk = cfdi40::prueba::revisarConSat(QStringLiteral("pago_objeto01_%1").arg(test::testEngineName()), xml, cadena);
    EXPECT_EQ(chk.codigo, 0) << chk.salida.toStdString();
    v->close();
}

// A receipt whose XML cannot be written is still generated: marked "A",
// its sealed CFDI kept with its row, no PAC asked, the printout attempted;
// the window gives its end message and the PDF's, not the general error.
TEST_F(VentanaPago, GenerarSinPoderEscribirElCfdiLoDejaGeneradoSinTimbrar)
{
    const auto a = facturaPPD(QStringLiteral("1000"));
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    receptor(*v);
    v->DTPFechaPago->setDate(QDate(2025, 3, 10));
    agrega(*v, a);
    // The series' folder is a file: neither the XML nor the PDF can go there.
    QTemporaryDir dir;
    QFile bloqueo(dir.filePath(QStringLiteral("no-es-carpeta")));
    ASSERT_TRUE(bloqueo.open(QIODevice::WriteOnly));
    bloqueo.close();
    const QVariant ruta = db().scalar(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = 'P'"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = 'P'"), {bloqueo.fileName() + u'/'}));
    const qint64 antes = db().scalar(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM PAGOS WHERE SERIE = 'P'")).toLongLong();
    const int timbres = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    rec.box.clear();
    v->CmdGenerar_Click();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = 'P'"), {ruta}));
    const qint64 folio = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM PAGOS WHERE SERIE = 'P'")).toLongLong();
    ASSERT_EQ(folio, antes + 1);
    ASSERT_EQ(rec.box.entries.size(), 2) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(rec.box.entries[0].text.contains(QStringLiteral("P-%1 quedó guardado SIN TIMBRAR").arg(folio)))
        << rec.box.entries[0].text.toStdString();
    EXPECT_TRUE(rec.box.entries[0].text.contains(bloqueo.fileName())) << rec.box.entries[0].text.toStdString();
    EXPECT_TRUE(rec.box.entries[1].text.startsWith(QStringLiteral("No se pudo escribir la representación impresa (PDF)")))
        << rec.box.entries[1].text.toStdString();
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), timbres);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM PAGOS WHERE SERIE = 'P' AND FOLIO = ?"), {folio}).toString(),
              QStringLiteral("A"));
    db::Query q = db().query(QStringLiteral("SELECT UUID, SELLO, XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"),
                             {folio});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.text(QStringLiteral("UUID")).trimmed().isEmpty());
    EXPECT_FALSE(q.text(QStringLiteral("SELLO")).isEmpty());
    EXPECT_TRUE(q.text(QStringLiteral("XMLSELLADO")).contains(QStringLiteral("Sello=\"%1\"").arg(q.text(QStringLiteral("SELLO")))));
    v->close();
}

// A print driver that fails ends the command as a failed save: Generate
// says so before its end message (the receipt stamped all the same), the
// preview says only that.
TEST_F(VentanaPago, ElControladorDeImpresionQueFallaDiceElErrorGeneral)
{
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    // No layout can be read.
    QTemporaryDir vacia;
    for (bool generar : {true, false}) {
        SCOPED_TRACE(generar ? "Generate" : "Preview");
        const auto a = facturaPPD(QStringLiteral("1000"));
        receptor(*v);
        v->DTPFechaPago->setDate(QDate(2025, 3, 10));
        elige(v->txtFormaDePagoP, QStringLiteral("03"));
        elige(v->txtMonedaP, QStringLiteral("MXN"));
        agrega(*v, a);
        ASSERT_EQ(v->MSFGDR->rowCount(), 1);
        rec.box.clear();
        qputenv("NUV_LAYOUT_DIR", vacia.path().toUtf8());
        generar ? v->CmdGenerar_Click() : v->cmdPreview_Click();
        qunsetenv("NUV_LAYOUT_DIR");
        const QStringList cajas = rec.box.texts();
        ASSERT_EQ(cajas.size(), generar ? 2 : 1) << cajas.join(u'\n').toStdString();
        EXPECT_EQ(cajas[0], QStringLiteral("Ha ocurrido un error, intentelo nuevamente"));
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        if (generar)
            EXPECT_TRUE(cajas[1].endsWith(QStringLiteral(" GENERADA EXITOSAMENTE"))) << cajas[1].toStdString();
    }
    v->close();
}

// The search of pending invoices: nothing marked is said; a marked invoice
// already in the payment stops the rest and keeps the marks for another try;
// an invoice left out because it is not stamped is named below the list.
TEST_F(VentanaPago, LaBusquedaDiceQueNoHayNadaMarcado)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    const auto b = facturaPPD(QStringLiteral("200"));
    const auto sinTimbre = facturaPPD(QStringLiteral("300"), false);
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    receptor(*v);
    agrega(*v, a);
    ASSERT_EQ(v->MSFGDR->rowCount(), 1);

    QTest::mouseClick(v->CmdBuscarDR, Qt::LeftButton);
    auto *busca = abierta<pagos::frmBuscarFacPago>();
    ASSERT_TRUE(busca);
    // The mark column's heading is an empty box.
    ASSERT_TRUE(busca->MSFGDocumentos->horizontalHeaderItem(0));
    EXPECT_FALSE(busca->MSFGDocumentos->horizontalHeaderItem(0)->icon().isNull());
    EXPECT_TRUE(busca->MSFGDocumentos->horizontalHeaderItem(0)->text().isEmpty());
    for (const auto &d : busca->documentos())
        EXPECT_FALSE(d.serie == sinTimbre.serie && d.folio == sinTimbre.folio);
    EXPECT_FALSE(busca->lblSinTimbrar->isHidden());
    EXPECT_TRUE(busca->lblSinTimbrar->text().startsWith(
        QStringLiteral("No se listan por no estar timbradas: %1-%2.").arg(sinTimbre.serie).arg(sinTimbre.folio)))
        << busca->lblSinTimbrar->text().toStdString();
    QTest::mouseClick(busca->cmdAceptar, Qt::LeftButton);
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_EQ(rec.box.entries.last().text, u"No hay Documentos seleccionados.");
    EXPECT_EQ(rec.box.entries.last().title, u"NUVCFDIR");
    EXPECT_EQ(rec.box.entries.last().kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_TRUE(busca->isVisible());

    int filaA = -1, filaB = -1;
    for (int r = 0; r < busca->documentos().size(); ++r) {
        const auto &d = busca->documentos()[r];
        if (d.serie == a.serie && d.folio == a.folio)
            filaA = r;
        if (d.serie == b.serie && d.folio == b.folio)
            filaB = r;
    }
    ASSERT_GE(filaA, 0);
    ASSERT_GT(filaB, filaA) << "the search lists by date";
    for (int r : {filaA, filaB})
        busca->marcar(r);
    rec.box.clear();
    QTest::mouseClick(busca->cmdAceptar, Qt::LeftButton);
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Ese documento ya está registrado.")});
    EXPECT_TRUE(busca->isVisible());
    EXPECT_EQ(v->MSFGDR->rowCount(), 1) << "the invoice after the repeated one waits";

    busca->marcar(filaA);
    rec.box.clear();
    QTest::mouseClick(busca->cmdAceptar, Qt::LeftButton);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_FALSE(abierta<pagos::frmBuscarFacPago>());
    EXPECT_EQ(v->MSFGDR->rowCount(), 2);
    EXPECT_EQ(v->TDBNMontoTotalPagos->text(), u"$348.00");

    // A receiver with nothing pending: the headers and one empty row, on
    // which a click marks nothing.
    pagos::frmBuscarFacPago vacia(v->recibo(), QStringLiteral("MOSR800101AB1"), QStringLiteral("NADIE"));
    EXPECT_TRUE(vacia.documentos().isEmpty());
    ASSERT_EQ(vacia.MSFGDocumentos->rowCount(), 1);
    vacia.marcar(0);
    rec.box.clear();
    vacia.cmdAceptar_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("No hay Documentos seleccionados.")});
    v->close();
}

// The checks of the list name their payment; the check of the payment on
// screen does not. Both take the same faults in the same order.
TEST_F(ReciboVentana, LasRevisionesDeLaListaNombranElPago)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    const auto b = facturaPPD(QStringLiteral("200"));
    auto m = modelo();
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    m->pagoActual().tipoCambioP = D("1");
    ASSERT_TRUE(m->agregarPago(QDate(2025, 3, 12)).ok());
    prepara(*m);
    ASSERT_TRUE(m->agregarPorSerieFolio(b.serie, QString::number(b.folio)).ok());
    const pagos::PagoCaptura bueno = m->pagoActual();
    const struct {
        const char *caso;
        std::function<void(pagos::PagoCaptura &)> cambio;
        QString enPantalla, enLista, previo;
    } casos[] = {
        {"no currency", [](pagos::PagoCaptura &p) { p.monedaP.clear(); }, QStringLiteral("El campo MonedaP es requerido"),
         QStringLiteral("Seleccione la moneda para el Pago 2"), {}},
        {"no rate", [](pagos::PagoCaptura &p) { p.monedaP = QStringLiteral("USD - Dolar americano"); p.tipoCambioP = {}; },
         QStringLiteral("El Tipo de Cambio no puede ser Cero"), QStringLiteral("El Tipo de cambio del Pago 2, no puede ser Cero."), {}},
        {"bad ordering RFC", [](pagos::PagoCaptura &p) { p.rfcEmisorCtaOrd = QStringLiteral("BAD-RFC"); },
         QStringLiteral("Configuracíon del RFC no valida"),
         QStringLiteral("El RFC Emisor Cuenta Ordenante no es válido para el Pago 2"), QStringLiteral("Configuracíon del RFC no valida")},
        {"small ñ in the ordering RFC", [](pagos::PagoCaptura &p) { p.rfcEmisorCtaOrd = QStringLiteral("BAñ850101AB1"); },
         QStringLiteral("Configuracíon del RFC no valida"),
         QStringLiteral("El RFC Emisor Cuenta Ordenante no es válido para el Pago 2"), QStringLiteral("Configuracíon del RFC no valida")},
        {"foreign bank without name", [](pagos::PagoCaptura &p) { p.rfcEmisorCtaOrd = QStringLiteral("XEXX010101000"); },
         QStringLiteral("El campo Nombre del Banco Ordenante es requerido"),
         QStringLiteral("El campo Nombre del Banco Ordenante es requerido para el Pago 2"), {}},
        {"bad beneficiary RFC", [](pagos::PagoCaptura &p) { p.rfcEmisorCtaBen = QStringLiteral("X"); },
         QStringLiteral("Configuracíon del RFC no valida"),
         QStringLiteral("El RFC Emisor Cuenta Beneficiario no es válido para el Pago 2"), QStringLiteral("Configuracíon del RFC no valida")},
        {"small ñ in the beneficiary RFC", [](pagos::PagoCaptura &p) { p.rfcEmisorCtaBen = QStringLiteral("PEñA850101AB1"); },
         QStringLiteral("Configuracíon del RFC no valida"),
         QStringLiteral("El RFC Emisor Cuenta Beneficiario no es válido para el Pago 2"), QStringLiteral("Configuracíon del RFC no valida")},
        {"chain type without chain", [](pagos::PagoCaptura &p) { p.tipoCadPago = QStringLiteral("01 - SPEI"); },
         QStringLiteral("El campo Cadena Pago es requerido"), QStringLiteral("El campo Cadena Pago es requerido para el Pago 2"), {}},
        {"ordering account", [](pagos::PagoCaptura &p) { p.ctaOrdenante = QStringLiteral("123"); },
         QStringLiteral("La cuenta Ordenante no cumple con el patrón requerido (10, 16 o 18 dígitos)."),
         QStringLiteral("La cuenta Ordenante del Pago 2 no cumple con el patrón requerido (10, 16 o 18 dígitos)."), {}},
        {"beneficiary account", [](pagos::PagoCaptura &p) { p.ctaBeneficiario = QStringLiteral("1234567890123456"); },
         QStringLiteral("La cuenta Beneficiario no cumple con el patrón requerido (10 o 18 dígitos)."),
         QStringLiteral("La cuenta Beneficiario del Pago 2 no cumple con el patrón requerido (10 o 18 dígitos)."), {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        m->pagoActual() = bueno;
        c.cambio(m->pagoActual());
        const pagos::AvisoPago pantalla = m->validarPago(m->actual());
        EXPECT_EQ(pantalla.mensaje, c.enPantalla);
        EXPECT_TRUE(pantalla.previo.isEmpty());
        const pagos::AvisoPago lista = m->validarPagos();
        EXPECT_EQ(lista.mensaje, c.enLista);
        EXPECT_EQ(lista.previo, c.previo);
    }
    m->pagoActual() = bueno;
    EXPECT_TRUE(m->validarPagos().ok()) << m->validarPagos().mensaje.toStdString();
    // Ñ is a letter of a bank's RFC, in its letters and in its last three.
    m->pagoActual().rfcEmisorCtaOrd = QStringLiteral("BAÑ850101ABÑ");
    m->pagoActual().rfcEmisorCtaBen = QStringLiteral("PEÑA850101AB1");
    EXPECT_TRUE(m->validarPago(m->actual()).ok()) << m->validarPago(m->actual()).mensaje.toStdString();
    EXPECT_TRUE(m->validarPagos().ok()) << m->validarPagos().mensaje.toStdString();
    QString e;
    ASSERT_TRUE(m->cerrar(&e));
}

// The payment date starts today in Mexico, also on a machine on UTC whose
// date is already tomorrow; a later date is only mirrored into the list.
// New payment takes the payments area back to its top.
TEST_F(VentanaPago, FechaDePagoDeHoyYNuevoPagoArriba)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    ui::ScopedRecordingMessages rec;
    const test::RelojMexico reloj;
    auto v = abre();
    EXPECT_EQ(v->DTPFechaPago->date(), reloj.hoyMexico());
    EXPECT_EQ(v->MSFGPagos->item(0, 1)->text(), reloj.hoyMexico().toString(QStringLiteral("dd/MM/yyyy")));
    receptor(*v);
    agrega(*v, a);

    const QDate adelante = reloj.hoyMexico().addYears(1);
    v->DTPFechaPago->setFocus();
    v->DTPFechaPago->setDate(adelante);
    QTest::keyClick(v->DTPFechaPago, Qt::Key_Return);
    v->TDBMontoP->setFocus();
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'|').toStdString();
    EXPECT_EQ(v->DTPFechaPago->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(v->MSFGPagos->item(0, 1)->text(), adelante.toString(QStringLiteral("dd/MM/yyyy")));

    QWidget *pagina = v->frameFondoPagos;
    while (pagina && v->TabControl->indexOf(pagina) < 0)
        pagina = pagina->parentWidget();
    ASSERT_TRUE(pagina);
    v->TabControl->setCurrentWidget(pagina);
    v->window()->resize(900, 400);
    v->window()->show();
    QApplication::processEvents();
    auto *barra = v->findChild<QScrollBar *>(QStringLiteral("ScrollBarPagos"));
    ASSERT_TRUE(barra);
    ASSERT_GT(barra->maximum(), 0);
    barra->setValue(barra->maximum());
    QTest::mouseClick(v->cmdNuevoPago, Qt::LeftButton);
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'|').toStdString();
    EXPECT_EQ(v->MSFGPagos->rowCount(), 2);
    EXPECT_EQ(barra->value(), 0);
    v->close();
}

// "N° Proyecto:" sits under the receiver's regime only for the installation
// that numbers projects; elsewhere neither caption nor box shows.
TEST_F(VentanaPago, ElNumeroDeProyectoSoloParaSuInstalacion)
{
    for (const bool balsir : {false, true}) {
        SCOPED_TRACE(balsir);
        auto v = ventana(balsir);
        v->show();
        auto *caja = v->findChild<QLineEdit *>(QStringLiteral("txtNumProyecto"));
        auto *rotulo = v->findChild<QLabel *>(QStringLiteral("lblNumProyecto"));
        ASSERT_TRUE(caja && rotulo);
        EXPECT_EQ(rotulo->text(), QStringLiteral("N° Proyecto:"));
        EXPECT_EQ(caja->isVisibleTo(v.get()), balsir);
        EXPECT_EQ(rotulo->isVisibleTo(v.get()), balsir);
    }
}

// A refused RFC marks its box; once corrected, the next preview takes the
// mark off, whatever it finds wrong afterwards. Ñ is a capital letter of an
// RFC, ñ is not.
TEST_F(VentanaPago, ElRfcCorregidoVuelveABlanco)
{
    ui::ScopedRecordingMessages rec;
    auto v = abre();
    receptor(*v);
    const auto color = [&] { return v->txtRFC->lineEdit()->palette().color(QPalette::Base); };
    const struct {
        QString rfc;
        bool malo;
    } casos[] = {{QStringLiteral("MOSR80010"), true},     {EmpresaReal::kRfcCliente, false},
                 {QStringLiteral("PEñA800101AB1"), true}, {QStringLiteral("PEÑA800101ABÑ"), false},
                 {QStringLiteral("ÑA&800101AB1"), false}, {QStringLiteral("ÑAB800101AB1 "), true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.rfc.toStdString());
        rec.box.clear();
        v->txtRFC->setEditText(c.rfc);
        v->cmdPreview_Click();
        if (c.malo) {
            ASSERT_FALSE(rec.box.entries.isEmpty());
            EXPECT_EQ(rec.box.entries.last().text, QStringLiteral("Configuracíon del RFC no valida"));
            EXPECT_EQ(rec.box.entries.last().title, QStringLiteral("NUVCFDIR (validando RFC)"));
            EXPECT_EQ(color(), QColor(255, 255, 128));
        } else {
            EXPECT_NE(ultimo(rec), QStringLiteral("Configuracíon del RFC no valida"));
            EXPECT_EQ(color(), QColor(255, 255, 255));
        }
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != v.get() && w->isVisible() && w->inherits("nuv::report::ReportViewer"))
            w->close();
    v->close();
}

// Both pages as designed, in twips: the header fields above the receiver's
// panel, the panels at their tops and heights, folding moving the panels
// below them, each page's frame ending below its last panel and its bar
// running to that height less 5000 (none on a header shorter than that).
TEST_F(VentanaPago, PanelesYBarrasComoSeDisenaron)
{
    ui::ScopedRecordingMessages rec;
    auto v = ventana(true);
    v->show();
    QApplication::processEvents();
    const auto px = [](int twips) { return (twips + 7) / 15; };
    const auto control = [&](const char *n) {
        QWidget *w = v->findChild<QWidget *>(QString::fromLatin1(n));
        EXPECT_TRUE(w) << n;
        return w;
    };
    auto *tabs = v->TabControl;
    QScrollBar *barras[] = {v->findChild<QScrollBar *>(QStringLiteral("ScrollBarEncabezado")),
                            v->findChild<QScrollBar *>(QStringLiteral("ScrollBarPagos"))};
    ASSERT_TRUE(barras[0] && barras[1]);
    // Header fields: two to a row from 120, all above the receiver's panel.
    EXPECT_EQ(control("cmbSucursal")->pos(), QPoint(px(2160), px(120)));
    for (const char *n : {"cmbSucursal", "txtTipoDeComprobante", "txtUsoCFDI", "txtExportacion",
                          "txtRegimenFiscalReceptor", "txtNumProyecto", "txtObservaciones"})
        EXPECT_LE(control(n)->geometry().bottom(), px(2040)) << n;
    // Blocks that never fold.
    for (auto [n, top, alto] : {std::tuple{"framePagosBuscar", 120, 675}, {"framePagosGridRelacionados", 960, 2655},
                                {"framePagosDatosPag", 3840, 2295}})
        EXPECT_EQ(control(n)->geometry(), QRect(px(120), px(top), px(10095), px(alto))) << n;
    for (const char *b : {"cmdVerDatosCliente", "cmdVerCompRelacionados", "cmdVerPagoBancario", "cmdVerPagoSPEI",
                          "cmdVerPagoImpuestos"})
        EXPECT_EQ(control(b)->geometry(), QRect(px(9720), px(120), px(255), px(255))) << b;

    // What each page shows after the clicks on its buttons: the panels' tops
    // and heights, the frame's height and the bar's maximum. The list of
    // payments opens as tall as its toggle unfolds it: its title row and
    // the list (L below).
    const int L = 495 + control("frmPago20PagosListaPagos")->height() * 15;
    struct Panel {
        const char *nombre;
        int top, alto;
    };
    const struct Caso {
        int pagina;
        QStringList clics;
        QList<Panel> paneles;
        int contenido, maximo;
    } casos[] = {
        {0, {}, {{"frameDatosCliente", 2040, 480}, {"frameRelacionados", 2640, 495}}, 3175, 0},
        {0, {"cmdVerDatosCliente"}, {{"frameDatosCliente", 2040, 2895}, {"frameRelacionados", 5055, 495}}, 5590, 590},
        {0, {"cmdVerDatosCliente", "cmdVerDatosCliente"}, {{"frameRelacionados", 2640, 495}}, 3175, 0},
        {0, {"cmdVerCompRelacionados"}, {{"frameRelacionados", 2640, 4335}}, 7015, 2015},
        {0, {"cmdVerDatosCliente", "cmdVerCompRelacionados"}, {{"frameRelacionados", 5055, 4335}}, 9430, 4430},
        {1,
         {},
         {{"framePagoBancario", 6360, 495}, {"framePagoSPEI", 7080, 495}, {"framePagosListaPagos", 7800, L}},
         7800 + L + 495,
         7800 + L + 495 - 5000},
        {1, {"cmdVerPagoBancario"}, {{"framePagoBancario", 6360, 2930}, {"framePagoSPEI", 9515, 495},
                                     {"framePagosListaPagos", 10235, L}}, 10235 + L + 495, 10235 + L + 495 - 5000},
        {1, {"cmdVerPagoSPEI"}, {{"framePagoSPEI", 7080, 2055}, {"framePagosListaPagos", 9360, L}}, 9360 + L + 495,
         9360 + L + 495 - 5000},
        {1, {"cmdVerPagoBancario", "cmdVerPagoSPEI"}, {{"framePagoSPEI", 9515, 2055}, {"framePagosListaPagos", 11795, L}},
         11795 + L + 495, 11795 + L + 495 - 5000},
        {1, {"cmdVerPagoBancario", "cmdVerPagoBancario"}, {{"framePagoSPEI", 7080, 495}, {"framePagosListaPagos", 7800, L}},
         7800 + L + 495, 7800 + L + 495 - 5000},
        {1, {"cmdVerPagoImpuestos"}, {{"framePagosListaPagos", 7800, 495}}, 8790, 3790},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.clics.join(u',').toStdString());
        auto w = ventana(true);
        w->show();
        w->TabControl->setCurrentIndex(c.pagina);
        QApplication::processEvents();
        for (const QString &b : c.clics)
            QTest::mouseClick(w->findChild<QPushButton *>(b), Qt::LeftButton);
        for (const Panel &p : c.paneles)
            EXPECT_EQ(w->findChild<QWidget *>(QString::fromLatin1(p.nombre))->geometry(),
                      QRect(px(120), px(p.top), px(c.pagina ? 10095 : 10080), px(p.alto)))
                << p.nombre;
        QScrollBar *barra = w->findChild<QScrollBar *>(c.pagina ? QStringLiteral("ScrollBarPagos")
                                                                : QStringLiteral("ScrollBarEncabezado"));
        EXPECT_EQ(w->findChild<QWidget *>(c.pagina ? QStringLiteral("frameMovilPagos") : QStringLiteral("frameMovilEncabezado"))
                      ->height(),
                  px(c.contenido));
        EXPECT_EQ(barra->maximum(), c.maximo);
        EXPECT_EQ(barra->minimum(), 0);
        w->close();
    }
    EXPECT_EQ(v->cmdVerDatosCliente->text(), u"v");
    QTest::mouseClick(v->cmdVerDatosCliente, Qt::LeftButton);
    EXPECT_EQ(v->cmdVerDatosCliente->text(), u"^");
    QTest::mouseClick(v->cmdVerPagoBancario, Qt::LeftButton);
    EXPECT_EQ(v->cmdVerPagoBancario->text(), u"v");

    // Each bar where it was designed in its viewport, stepping 100 and 500
    // twips; its position is the frame's top, negated (the header's with
    // both its panels open).
    v->chkTipoRelacion->click();
    const struct {
        const char *movil;
        QRect fondo, barra;
        int left;
    } paginas[] = {{"frameMovilEncabezado", QRect(120, 480, 10650, 6255), QRect(10410, 0, 255, 6255), 240},
                   {"frameMovilPagos", QRect(120, 360, 11175, 6735), QRect(10560, 0, 255, 6255), 120}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paginas[i].movil);
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        QScrollBar *b = barras[i];
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->orientation(), Qt::Vertical);
        EXPECT_EQ(b->singleStep(), 100);
        EXPECT_EQ(b->pageStep(), 500);
        EXPECT_EQ(b->value(), 0);
        const QRect &l = paginas[i].barra;
        EXPECT_EQ(b->geometry(), QRect(px(l.left()), px(l.top()), px(l.width()), px(l.height())));
        EXPECT_EQ(b->parentWidget()->size(), QSize(px(paginas[i].fondo.width()), px(paginas[i].fondo.height())));
        QWidget *movil = control(paginas[i].movil);
        EXPECT_EQ(movil->width(), px(i ? 10335 : 10200));
        b->setValue(1200);
        EXPECT_EQ(movil->pos(), QPoint(px(paginas[i].left), -px(1200)));
        b->setValue(0);
        EXPECT_EQ(movil->pos(), QPoint(px(paginas[i].left), 0));
    }

    // The list of payments folds and unfolds to its title row and the list
    // as tall as it is.
    QWidget *lista = control("frmPago20PagosListaPagos");
    QTest::mouseClick(v->cmdVerPagoImpuestos, Qt::LeftButton);
    EXPECT_TRUE(v->panelPlegado(QStringLiteral("framePagosListaPagos")));
    QTest::mouseClick(v->cmdVerPagoImpuestos, Qt::LeftButton);
    EXPECT_EQ(control("framePagosListaPagos")->height(), px(495 + lista->height() * 15));
    EXPECT_EQ(v->cmdVerPagoImpuestos->text(), u"v");
    EXPECT_GE(control("framePagosListaPagos")->height(), lista->geometry().bottom());

    // Every panel open, each field has the room its text needs.
    QTest::mouseClick(v->cmdVerPagoSPEI, Qt::LeftButton);
    for (int i = 0; i < 2; ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        QStringList estrechos;
        for (const ui::ControlEstrecho &c : ui::controlesEstrechos(v.get()))
            estrechos << ui::describe(c);
        EXPECT_TRUE(estrechos.isEmpty()) << estrechos.join(u'\n').toStdString();
    }
    EXPECT_TRUE(rec.box.entries.isEmpty());
}
