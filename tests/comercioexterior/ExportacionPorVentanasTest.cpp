// An export invoice in dollars made the way a user makes it: the foreign
// customer through the customer window, the invoice and its lines through
// the invoice window and the line dialog, the foreign-trade complement
// through its own window opened from the complement list, then Generate,
// stamped by the local PAC. The stamped file passes the SAT's checks.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "CatalogosCE.h"
#include "EmpresaReal.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"
#include "../lines/Teclado.h"

#include "comercioexterior/frmComercioExterior.h"
#include "customers/frmClientes.h"
#include "invoicing/frmFacturar.h"
#include "lines/frmDetFactura.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;
using test::TodoPermitido;
using lines::test::elige;
using lines::test::teclea;

namespace {

// The program's one connection is the test's while the windows run.
struct ConexionDelPrograma {
    explicit ConexionDelPrograma(db::Db &db)
    {
        shell::sistema().ConexionBD.reset(&db);
        shell::sistema().UsuarioActual = EmpresaReal::kUsuario;
    }
    ~ConexionDelPrograma() { (void)shell::sistema().ConexionBD.release(); }
};

QPushButton *boton(QWidget &w, const QString &texto, QWidget *dentro)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == texto && dentro->isAncestorOf(b))
            return b;
    return nullptr;
}

// Picks the entry whose text starts with the key, as a click on the list does.
void eligeClave(QComboBox *c, const QString &clave)
{
    ASSERT_NE(c, nullptr);
    const int i = c->findText(clave, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << c->objectName().toStdString() << " " << clave.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

void tecleaTexto(QLineEdit *e, const QString &t)
{
    ASSERT_NE(e, nullptr);
    e->setText(t);
    emit e->textEdited(t);
    emit e->editingFinished();
}

} // namespace

TEST(ExportacionPorVentanas, FacturaEnDolaresConComercioExteriorTimbrada)
{
    NUV_REQUIRE_SAT();
    ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
    NUV_TEST_DATABASE(t);
    QString error;
    comercioexterior::InstalaComercioExterior();
    comercioexterior::RegistrarVentanasCE();
    test::EmpresaTimbrado emp;
    ASSERT_TRUE(emp.crear(*t, &error)) << error.toStdString();
    db::Db &db = emp.db();
    ASSERT_EQ(test::CatalogosCE(db), QString());
    test::FakeAteb pac;
    ASSERT_TRUE(pac.start());
    ASSERT_TRUE(emp.apuntaA(pac, &error)) << error.toStdString();
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    ConexionDelPrograma programa(db);
    ui::ScopedRecordingMessages mensajes;
    auto cajas = [&] { return mensajes.box.texts().join(u'\n').toStdString(); };

    // The foreign customer through its window; its country typed as the
    // window keeps it, in capitals.
    {
        TodoPermitido permisos;
        customers::frmClientes c(db, permisos, customers::Accion::Agregar);
        c.findChild<QRadioButton *>(QStringLiteral("optExtranjero"))->click();
        const auto texto = [&c](const char *n) { return c.findChild<QLineEdit *>(QString::fromLatin1(n)); };
        texto("txtNombreCliente")->setText(QStringLiteral("GLOBAL IMPORTS LLC"));
        texto("txtDireccion")->setText(QStringLiteral("100 MAIN ST"));
        texto("txtColonia")->setText(QStringLiteral("DOWNTOWN"));
        texto("txtCiudad")->setText(QStringLiteral("DALLAS"));
        texto("txtEstado")->setText(QStringLiteral("TEXAS"));
        texto("txtCodigoPostal")->setText(QStringLiteral("75001"));
        texto("txtPais")->setText(QStringLiteral("ESTADOS UNIDOS (LOS)"));
        c.findChild<QRadioButton *>(QStringLiteral("opttextranjero"))->click();
        texto("txtNumReg")->setText(QStringLiteral("123456789"));
        if (auto *r = c.findChild<QComboBox *>(QStringLiteral("txtRegimenFiscalReceptor")))
            eligeClave(r, QStringLiteral("616"));
        ASSERT_TRUE(c.aceptar()) << cajas();
    }
    mensajes.box.clear();

    // The invoice window on the series of the company, stamping through the PAC.
    invoicing::ContextoCaptura ctx;
    ctx.usuario = EmpresaReal::kUsuario;
    ctx.nombrePC = EmpresaReal::kEquipo;
    ctx.carpetaPrograma = emp.empresa().carpetaPrograma();
    ctx.series = std::shared_ptr<const signing::RegistroSeries>(&emp.empresa().registro(), [](const auto *) {});
    const stamping::ContextoPac pacCtx = emp.contexto();
    ctx.timbrar = [&pacCtx](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(pacCtx, serie, folio); };
    invoicing::frmFacturar w(db, ctx);
    w.resize(1366, 768);
    w.show();
    w.txtSerie->setCurrentIndex(w.txtSerie->findText(QStringLiteral("A")));
    w.txtRFC->setEditText(QStringLiteral("XEXX010101000"));
    {
        // Leaving the box.
        QFocusEvent sale(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.txtRFC, &sale);
    }
    // The customer's country comes as stored; the fiscal residence keeps the
    // home country the window opened with, and it and the tax number are the
    // user's to give.
    EXPECT_EQ(w.txtPais->currentText(), QStringLiteral("ESTADOS UNIDOS (LOS)"));
    EXPECT_TRUE(w.txtResidenciaFiscal->currentText().startsWith(QStringLiteral("MEX - "))) << w.txtResidenciaFiscal->currentText().toStdString();
    EXPECT_EQ(w.txtNumIdentificadorReceptor->text(), QString());
    eligeClave(w.txtPais, QStringLiteral("USA"));
    eligeClave(w.txtResidenciaFiscal, QStringLiteral("USA"));
    w.txtNumIdentificadorReceptor->setText(QStringLiteral("123456789"));
    eligeClave(w.txtRegimenFiscalReceptor, QStringLiteral("616"));
    eligeClave(w.txtMetodoPago, QStringLiteral("PUE"));
    eligeClave(w.txtFormaPago, QStringLiteral("03"));
    eligeClave(w.txtUsoCFDI, QStringLiteral("S01"));
    eligeClave(w.txtMoneda, QStringLiteral("USD"));
    w.tdbTipoCambio->setText(QStringLiteral("17.5"));
    emit w.tdbTipoCambio->editingFinished();

    // Two lines through the line dialog: screws and a service.
    for (const auto &[articulo, cantidad] : {std::pair{"TOR-1", "10"}, {"SERV-1", "1"}}) {
        SCOPED_TRACE(articulo);
        w.cmdAgregarPartida->click();
        auto *d = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
        ASSERT_NE(d, nullptr) << cajas();
        d->TxtBusqueda->setText(QString::fromLatin1(articulo));
        ASSERT_GE(d->DataGridPartidas->rowCount(), 1);
        d->DataGridPartidas_DblClick(0);
        teclea(d->tdbCantidad, QString::fromLatin1(cantidad));
        d->cmdAceptar->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(w.MSFGfactura->rowCount(), 2) << cajas();

    // The complement list opens the foreign-trade window beside the invoice.
    mensajes.box.clear();
    elige(w.txtComplementos, QStringLiteral("COMERCIO EXTERIOR"));
    auto *ce = qobject_cast<comercioexterior::frmComercioExterior *>(shell::ventanas().instancia(QStringLiteral("frmComercioExterior")));
    ASSERT_NE(ce, nullptr) << cajas();
    ce->show();
    // It fits the 1366×768 screen with every box and button on it.
    EXPECT_LE(ce->sizeHint().width(), 1366);
    EXPECT_LE(ce->sizeHint().height(), 700);
    EXPECT_TRUE(w.txtExportacion->currentText().startsWith(QStringLiteral("02"))) << w.txtExportacion->currentText().toStdString();
    EXPECT_EQ(w.VersionCCE, QStringLiteral("2.0"));
    ASSERT_EQ(ce->MSFlexMerc->rowCount(), 2);
    EXPECT_EQ(ce->TDBNcambio->valor(), text::Decimal::fromString(QStringLiteral("17.5")));
    {
        // Picked again while open: the same window, prefilled again, what
        // else was typed and the goods grid as they were.
        ce->TDBNcambio->setValor(text::Decimal(1));
        ce->texto(QStringLiteral("Txtobscom"))->setText(QStringLiteral("nota"));
        elige(w.txtComplementos, QStringLiteral("COMERCIO EXTERIOR"));
        EXPECT_EQ(shell::ventanas().instancia(QStringLiteral("frmComercioExterior")), ce);
        EXPECT_EQ(ce->TDBNcambio->valor(), text::Decimal::fromString(QStringLiteral("17.5")));
        EXPECT_EQ(ce->texto(QStringLiteral("Txtobscom"))->text(), QStringLiteral("nota"));
        EXPECT_EQ(ce->MSFlexMerc->rowCount(), 2);
        ce->texto(QStringLiteral("Txtobscom"))->clear();
    }

    eligeClave(ce->lista(QStringLiteral("CmbCPedimento")), QStringLiteral("A1"));
    eligeClave(ce->lista(QStringLiteral("CmbCerOr")), QStringLiteral("0"));
    eligeClave(ce->lista(QStringLiteral("Cmbincoterm")), QStringLiteral("FOB"));
    eligeClave(ce->lista(QStringLiteral("txtEPais")), QStringLiteral("México"));

    // Goods: each row picked, Modificar loads it into the boxes, the
    // fraction (whose unit comes with it) or the unit is chosen, Agregar
    // writes the row back.
    QWidget *paginaMerc = ce->MSFlexMerc->parentWidget();
    QPushButton *agregar = boton(*ce, QStringLiteral("Agregar"), paginaMerc);
    QPushButton *modificar = boton(*ce, QStringLiteral("Modificar"), paginaMerc);
    ASSERT_NE(agregar, nullptr);
    ASSERT_NE(modificar, nullptr);
    for (int r = 0; r < 2; ++r) {
        const QString iden = ce->MSFlexMerc->item(r, 0)->text();
        SCOPED_TRACE(iden.toStdString());
        ce->MSFlexMerc->setCurrentCell(r, 0);
        modificar->click();
        EXPECT_EQ(ce->texto(QStringLiteral("TxtMerIden"))->text(), iden);
        if (iden == u"TOR-1") {
            // Amounts typed with a sign or thousands separators are read;
            // one beyond the box's range is not taken.
            teclea(ce->TDBNmercan, QStringLiteral("1,250.50"));
            EXPECT_EQ(ce->TDBNmercan->valor(), text::Decimal::fromString(QStringLiteral("1250.5")));
            teclea(ce->TDBNmercan, QStringLiteral("123456789"));
            EXPECT_EQ(ce->TDBNmercan->valor(), text::Decimal::fromString(QStringLiteral("1250.5")));
            teclea(ce->TDBNmercan, QStringLiteral("10"));
            teclea(ce->TDBNmervalun, QStringLiteral("$2.5"));
            // Left, the box shows its display mask; edited, its plain one.
            EXPECT_EQ(ce->TDBNmervalun->text(), QStringLiteral("$2.500000"));
            ce->TDBNmervalun->setValor(text::Decimal::fromString(QStringLiteral("1234.5")));
            EXPECT_EQ(ce->TDBNmervalun->text(), QStringLiteral("$1,234.500000"));
            {
                QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
                QApplication::sendEvent(ce->TDBNmervalun, &entra);
            }
            EXPECT_EQ(ce->TDBNmervalun->text(), QStringLiteral("1234.500000"));
            ce->TDBNmervalun->setValor(text::Decimal::fromString(QStringLiteral("2.5")));
            const text::Decimal usd = ce->TDBNTUSD->valor();
            ce->TDBNTUSD->setValor(text::Decimal::fromString(QStringLiteral("-1234.5")));
            EXPECT_EQ(ce->TDBNTUSD->text(), QStringLiteral(" -$1,234.50"));
            ce->TDBNTUSD->setValor(usd);
            eligeClave(ce->lista(QStringLiteral("Cmbmercfrac")), QStringLiteral("7318159901"));
            EXPECT_TRUE(ce->lista(QStringLiteral("Cmbmeruni"))->currentText().startsWith(QStringLiteral("01")));
        } else {
            eligeClave(ce->lista(QStringLiteral("Cmbmeruni")), QStringLiteral("99"));
            teclea(ce->TDBNmervausd, QStringLiteral("0"));
        }
        agregar->click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << cajas();
    }
    ASSERT_EQ(ce->MSFlexMerc->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_FALSE(ce->MSFlexMerc->item(r, 3)->text().isEmpty()) << "row " << r;
    mensajes.box.clear();
    ce->cmdAlmacenar->click();
    ASSERT_EQ(mensajes.box.texts().value(0), QStringLiteral("Información de Comercio Exterior Almacenada.")) << cajas();
    EXPECT_FALSE(ce->isVisible());

    // Opened again on what was stored: the goods keep their fraction and unit.
    elige(w.txtComplementos, QStringLiteral("COMERCIO EXTERIOR"));
    ASSERT_EQ(ce->MSFlexMerc->rowCount(), 2);
    QStringList fracciones;
    for (int r = 0; r < 2; ++r)
        fracciones << ce->MSFlexMerc->item(r, 1)->text().left(10) + u'/' + ce->MSFlexMerc->item(r, 3)->text().left(2);
    fracciones.sort();
    EXPECT_EQ(fracciones, (QStringList{QStringLiteral("/99"), QStringLiteral("7318159901/01")}));
    ce->cmdSalir->click();

    // Generate: saved, sealed, stamped by the PAC and filed.
    mensajes.box.clear();
    w.cmdGenerar->click();
    const qint64 folio =
        db.scalar(QStringLiteral("SELECT MAX(FOLIO) FROM FACTURAS WHERE SERIE = ?"), {QStringLiteral("A")}).toLongLong();
    ASSERT_GT(folio, 0) << cajas();
    const QString uuid =
        db.scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {QStringLiteral("A"), folio})
            .toString();
    ASSERT_FALSE(uuid.isEmpty()) << cajas();
    const QString ruta = emp.empresa().salida() + QStringLiteral("A") + QString::number(folio) + QStringLiteral(".xml");
    const QByteArray xml = test::lee(ruta);
    ASSERT_FALSE(xml.isEmpty()) << ruta.toStdString() << "\n" << cajas();
    EXPECT_EQ(xml.count("<cce20:ComercioExterior "), 1) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Moneda=\"USD\""));
    EXPECT_TRUE(xml.contains("<tfd:TimbreFiscalDigital"));
    const QString cadena =
        db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {QStringLiteral("A"), folio})
            .toString();
    const QList<cfdi40::prueba::ArchivoARevisar> archivos{
        {QStringLiteral("exportacion_ventanas_%1").arg(test::testEngineName()), xml, cadena}};
    const auto revisados = cfdi40::prueba::revisarConSat(archivos);
    ASSERT_EQ(revisados.size(), 1);
    EXPECT_EQ(revisados[0].codigo, 0) << revisados[0].salida.toStdString();
}
