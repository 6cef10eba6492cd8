// The payment receipt window and its capture model on a real company whose
// PPD invoices are stamped by the local Ateb PAC: related documents by serie
// and folio and by folio fiscal, the balances every receipt reads, the save
// in one transaction, generation and the stamped file, and two users
// capturing at once. Both engines.

#include "ayuda/Ayuda.h"
#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "PagosReal.h"
#include "ReciboVentana.h"

#include "catalogs40/ClavesCatalogo.h"
#include "lines/EditorImpuestosWidget.h"
#include "pagos/CargadorPago40.h"
#include "pagos/DialogosPago.h"
#include "pagos/EsquemaPagos.h"
#include "pagos/ReciboPago.h"
#include "pagos/ImpuestosPagos20.h"
#include "pagos/frmFacturar_Pagos.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"
#include "support/Teclas.h"
#include "shell/forms/ListaAlEscribir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMouseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace nuv;
using nuv::text::Decimal;
using test::EmpresaReal;

using test::ReciboVentana;
using test::kAhora;
using test::D;

namespace {

// The run the users make: a receipt paying two invoices, one of them in
// part, captured in the window, generated, stamped and filed; the balances
// of both invoices follow and the next receipt starts from them.
TEST_F(ReciboVentana, CapturaEnLaVentanaGeneraTimbraYLosSaldosSiguen)
{
    const auto a = facturaPPD(QStringLiteral("1000")); // 1160.00
    const auto b = facturaPPD(QStringLiteral("2000")); // 2320.00
    // The issuer's guarantee legend goes with the receipt; the service one is off.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET GARANTIA = ?, TGARANTIA = ?, SERVICIO = ?"),
                          {1, QStringLiteral("GARANTIA DE PRUEBA"), 0}))
        << db().lastError().toStdString();
    // The customer's payment account goes with the receipt's header.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLIENTES SET NUMCTAPAG = ? WHERE RFC = ?"),
                          {QStringLiteral("4321"), EmpresaReal::kRfcCliente}));
    struct Restaura {
        db::Db &db;
        ~Restaura()
        {
            db.exec(QStringLiteral("UPDATE VARSIS SET GARANTIA = ?"), {0});
            db.exec(QStringLiteral("UPDATE CLIENTES SET NUMCTAPAG = NULL"));
        }
    } restaura{db()};
    ui::ScopedRecordingMessages rec;
    auto v = ventana();
    EXPECT_TRUE(v->chkGarantia->isChecked());
    EXPECT_FALSE(v->chkServicio->isEnabled());
    ASSERT_EQ(v->MSFGPagos->rowCount(), 1);
    EXPECT_EQ(v->MSFGPagos->item(0, 16)->text(), u"1");
    EXPECT_EQ(v->MSFGDR->rowCount(), 0);
    EXPECT_EQ(v->txtSerie->currentText(), u"P");
    EXPECT_EQ(v->txtLugarExpedicion->text(), EmpresaReal::kCpSucursal);
    // The reference document and the kind of income stay out of sight; the
    // receipt's type writes its kind.
    for (QLineEdit *e : {v->txtSerieAnterior, v->txtFolioAnterior, v->txtIngresoPor})
        EXPECT_TRUE(e->isHidden()) << e->objectName().toStdString();
    EXPECT_EQ(v->txtIngresoPor->text(), u"PAGO");
    EXPECT_EQ(v->txtSerieAnterior->maxLength(), 10);
    EXPECT_EQ(v->txtIngresoPor->maxLength(), 190);

    v->txtRFC->setEditText(EmpresaReal::kRfcCliente);
    emit v->txtRFC->lineEdit()->returnPressed();
    // The name brings the receiver's regime.
    emit v->txtNombreCliente->lineEdit()->returnPressed();
    EXPECT_FALSE(v->txtNombreCliente->currentText().isEmpty());
    v->DTPFechaPago->setDate(QDate(2025, 3, 10));
    v->txtFormaDePagoP->setCurrentIndex(v->txtFormaDePagoP->findText(QStringLiteral("03"), Qt::MatchStartsWith));

    // By serie and folio; an empty folio is refused first.
    v->txtSerieDR->setText(a.serie);
    v->AgregarDocRelacionadoFolio();
    EXPECT_TRUE(rec.box.contains(QStringLiteral("Ingrese el Folio de un Documento Relacionado.")));
    v->txtFolioDR->setText(QString::number(a.folio));
    v->AgregarDocRelacionadoFolio();
    ASSERT_EQ(v->MSFGDR->rowCount(), 1);
    EXPECT_EQ(v->MSFGDR->item(0, 3)->text(), u"1");
    EXPECT_EQ(v->MSFGDR->item(0, 4)->text(), u"$1,160.00");
    EXPECT_TRUE(v->txtFolioDR->text().isEmpty());
    // By folio fiscal, then paid in part through the detail dialog.
    v->optAgregaPagoUUID->click();
    v->txtUUIDPagoRel->setText(QStringLiteral("  ") + uuid(b) + QStringLiteral(" "));
    v->AgregarDocRelacionadoUUID();
    ASSERT_EQ(v->MSFGDR->rowCount(), 2);
    v->txtUUIDPagoRel->setText(uuid(b));
    v->AgregarDocRelacionadoUUID();
    EXPECT_TRUE(rec.box.contains(QStringLiteral("Ese documento ya está registrado.")));
    EXPECT_EQ(v->MSFGDR->rowCount(), 2);
    v->MSFGDR->setCurrentCell(1, 0);
    auto *det = v->MSFGDR_DblClick();
    ASSERT_TRUE(det);
    EXPECT_FALSE(det->txtSerieDR->isEnabled());
    {
        // With help on, the dialog's controls explain themselves.
        shell::sistema().ModoAyuda = false;
        v->cmdAyuda->click();
        ASSERT_TRUE(ayuda::VentanaAyuda());
        QFocusEvent foco(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(det->TDBImpPagado, &foco);
        EXPECT_EQ(ayuda::UltimaClaveAyuda(), u"FRMDETPAGO_TDBIMPPAGADO");
        EXPECT_EQ(ayuda::VentanaAyuda()->texto(), u"Ingrese el Importe del Pago que corresponde a este documento.");
        v->cmdAyuda->click();
        EXPECT_FALSE(shell::sistema().ModoAyuda);
    }
    det->TDBImpPagado->setText(QStringLiteral("1000"));
    ASSERT_TRUE(det->cmdAgregarPartidaDR_Click()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(v->MSFGDR->item(1, 6)->text(), u"1,320.00");
    EXPECT_EQ(v->TDBMontoP->text(), u"$2,160.00");

    // The receipt relates the invoice it pays in full.
    v->chkTipoRelacion->setChecked(true);
    v->txtTipoRelacion->setCurrentIndex(v->txtTipoRelacion->findText(QStringLiteral("04"), Qt::MatchStartsWith));
    v->txtSerieRelacionado->setText(a.serie);
    v->txtFolioRelacionado->setText(QString::number(a.folio));
    emit v->txtFolioRelacionado->returnPressed();
    ASSERT_EQ(v->MSFGrelacionados->rowCount(), 1);

    // Street and colonia reach the receipt cleaned as for the XML.
    v->txtDireccion->setText(QStringLiteral("CALLE Nº 5 D’ORO"));
    v->txtColonia->setEditText(QStringLiteral("CENTRO\tª"));
    const QString regimen = v->txtRegimenFiscalReceptor->currentText();
    ASSERT_FALSE(regimen.isEmpty());
    rec.box.clear();
    v->CmdGenerar_Click();
    const QString fin = rec.box.texts().join(u'\n');
    ASSERT_TRUE(fin.contains(QStringLiteral(" GENERADA EXITOSAMENTE"))) << fin.toStdString();
    // The window starts over; this capture's staging is gone.
    EXPECT_EQ(v->MSFGrelacionados->rowCount(), 1);
    EXPECT_EQ(v->MSFGDR->rowCount(), 0);
    EXPECT_EQ(v->MSFGPagos->rowCount(), 1);
    EXPECT_TRUE(v->txtRFC->currentText().isEmpty());
    EXPECT_TRUE(v->txtNombreCliente->currentText().isEmpty());
    EXPECT_EQ(v->TDBTipoCambioP->valor(), D("1"));
    // Lists and check boxes stay as they were.
    EXPECT_EQ(v->txtRegimenFiscalReceptor->currentText(), regimen);
    EXPECT_TRUE(v->chkTipoRelacion->isChecked());
    EXPECT_FALSE(v->panelPlegado(QStringLiteral("frameRelacionados")));
    EXPECT_EQ(filas("TEMP_PAGOS_DETDR"), 0);
    EXPECT_EQ(filas("TEMP_IMPUESTOS_PAGOS_DR"), 0);

    const qint64 folio = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM PAGOS WHERE SERIE = 'P'")).toLongLong();
    const QByteArray timbrado =
        db().scalar(QStringLiteral("SELECT XMLTIMBRADO FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio})
            .toString()
            .toUtf8();
    ASSERT_TRUE(timbrado.contains("tfd:TimbreFiscalDigital"));
    EXPECT_TRUE(timbrado.contains(QStringLiteral("UUID=\"%1\"").arg(uuid(a)).toUtf8())) << "the related CFDI";
    db::Query enc =
        db().query(QStringLiteral("SELECT GARANTIA, SERVICIO, NUMCTAPAG, DIRECCION, COLONIA, INGRESOPOR, SERIEANTERIOR, "
                                  "FOLIOANTERIOR FROM PAGOS WHERE SERIE = 'P' AND FOLIO = ?"),
                   {folio});
    ASSERT_TRUE(enc.next());
    EXPECT_EQ(enc.text(QStringLiteral("INGRESOPOR")), u"PAGO");
    EXPECT_TRUE(!enc.isNull(QStringLiteral("SERIEANTERIOR")) && enc.text(QStringLiteral("SERIEANTERIOR")).isEmpty());
    EXPECT_EQ(enc.value(QStringLiteral("FOLIOANTERIOR")).toInt(), 0);
    EXPECT_EQ(enc.text(QStringLiteral("DIRECCION")), u"CALLE NO 5 D''ORO");
    EXPECT_EQ(enc.text(QStringLiteral("COLONIA")), u"CENTROA");
    EXPECT_EQ(enc.text(QStringLiteral("NUMCTAPAG")), u"4321");
    EXPECT_EQ(enc.text(QStringLiteral("GARANTIA")), u"GARANTIA DE PRUEBA");
    EXPECT_TRUE(enc.text(QStringLiteral("SERVICIO")).isEmpty());
    // The final file is the stamped receipt, written again on request.
    QString e;
    const QString ruta = s_emp->empresa().salida() + QStringLiteral("copia_pago.xml");
    ASSERT_TRUE(pagos::EscribirArchivoTimbradoPago40(db(), QStringLiteral("P"), qint32(folio), ruta, &e)) << e.toStdString();
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray archivo = f.readAll();
    EXPECT_EQ(archivo, QByteArray("\xEF\xBB\xBF") + timbrado);
    const QString cadena =
        db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio}).toString();
    const auto chk = cfdi40::prueba::revisarConSat(QStringLiteral("pago_timbrado_%1").arg(test::testEngineName()), archivo, cadena);
    EXPECT_EQ(chk.codigo, 0) << chk.salida.toStdString();

    // Invoice A is paid; B owes the rest, and its next instalment is 2.
    QString err;
    const auto pendientes = pagos::BuscarDocumentosPendientes(db(), {EmpresaReal::kRfcCliente, {}, {}, {}}, &err);
    ASSERT_TRUE(pendientes) << err.toStdString();
    bool hayA = false;
    for (const auto &p : *pendientes) {
        hayA = hayA || (p.serie == a.serie && p.folio == a.folio);
        if (p.folio == b.folio && p.serie == b.serie) {
            EXPECT_EQ(p.saldo, D("1320"));
            EXPECT_EQ(p.ultimaParcialidad, 1);
        }
    }
    EXPECT_FALSE(hayA);
    auto m = modelo();
    const auto refusal = m->agregarPorSerieFolio(a.serie, QString::number(a.folio));
    EXPECT_TRUE(refusal.mensaje.contains(QStringLiteral("ya no tiene saldo por pagar"))) << refusal.mensaje.toStdString();
    ASSERT_TRUE(m->agregarPorSerieFolio(b.serie, QString::number(b.folio)).ok());
    EXPECT_EQ(m->doctos().at(0).numParcialidad, 2);
    EXPECT_EQ(m->doctos().at(0).impSaldoAnt, D("1320"));
    ASSERT_TRUE(m->cerrar(&err));
}

// What a related document must be before it can be staged, on the model.
TEST_F(ReciboVentana, DocumentosQueNoSePuedenPagar)
{
    const auto sinTimbre = facturaPPD(QStringLiteral("300"), false);
    EmpresaReal::Captura pue;
    pue.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
    QString e;
    const auto contado = s_emp->empresa().captura(pue, &e);
    ASSERT_GT(contado.folio, 0) << e.toStdString();
    s_emp->empresa().genera(contado, cfdi40::ModoGeneracion::Generar, ganchos());
    const auto cancelada = facturaPPD(QStringLiteral("400"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {cancelada.serie, cancelada.folio}));
    const auto buena = facturaPPD(QStringLiteral("500"));

    auto m = modelo();
    const struct {
        QString serie, folio, inicio;
    } casos[] = {
        {QStringLiteral("A"), QString(), QStringLiteral("Ingrese el Folio de un Documento Relacionado.")},
        {QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("El Tipo de Documento no permite Pagos")},
        {QStringLiteral("ZZ"), QStringLiteral("1"), QStringLiteral("El Tipo de Documento no permite Pagos")},
        {QStringLiteral("A"), QStringLiteral("99999"), QStringLiteral("No existe ese folio")},
        {contado.serie, QString::number(contado.folio), QStringLiteral("El Documento tiene un Metodo de Pago: PUE")},
        {sinTimbre.serie, QString::number(sinTimbre.folio), QStringLiteral("Ese documento no está timbrado")},
        {cancelada.serie, QString::number(cancelada.folio), QStringLiteral("El documento A")},
    };
    for (const auto &c : casos) {
        const auto a = m->agregarPorSerieFolio(c.serie, c.folio);
        EXPECT_TRUE(a.mensaje.startsWith(c.inicio)) << c.serie.toStdString() << c.folio.toStdString() << ": "
                                                    << a.mensaje.toStdString();
    }
    EXPECT_TRUE(m->doctos().isEmpty());
    EXPECT_EQ(m->folioTemp(), 0) << "a refusal stages nothing";

    ASSERT_TRUE(m->agregarPorSerieFolio(buena.serie, QString::number(buena.folio)).ok());
    EXPECT_EQ(m->agregarPorSerieFolio(buena.serie, QString::number(buena.folio)).mensaje,
              QStringLiteral("Ese documento ya está registrado."));

    // A folio fiscal issued elsewhere is staged empty and must be completed
    // before anything is saved or sealed.
    const QString ajeno = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    ASSERT_TRUE(m->agregarPorUUID(QStringLiteral(" ") + ajeno).ok());
    ASSERT_EQ(m->doctos().size(), 2);
    EXPECT_FALSE(m->doctos()[1].estaEnSistema);
    EXPECT_EQ(m->doctos()[1].objetoImpDR, u"01");
    const auto r = m->validarPagos();
    EXPECT_TRUE(r.mensaje.contains(ajeno)) << r.mensaje.toStdString();
    pagos::DoctoCaptura d = m->doctos()[1];
    d.serieF = QStringLiteral("X");
    d.folioF = 7;
    d.monedaDR = QStringLiteral("MXN");
    d.metodoPagoDR = QStringLiteral("PPD");
    d.impSaldoAnt = D("200");
    d.impPagado = D("50");
    ASSERT_TRUE(m->modificarDocto(1, d).ok());
    EXPECT_EQ(m->doctos()[1].impSaldoInsoluto, D("150"));
    EXPECT_TRUE(m->validarPagos().ok()) << m->validarPagos().mensaje.toStdString();
    ASSERT_TRUE(m->cerrar(&e));
}

// A folio fiscal issued elsewhere follows its last saved receipt, stamped
// or not; with none it starts at installment 1 and a rate of 0.
TEST_F(ReciboVentana, UnFolioAjenoSigueASuUltimoReciboGuardado)
{
    const QString ajeno = QStringLiteral("0D4C1A2B-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
    auto m = modelo();
    ASSERT_TRUE(m->agregarPorUUID(ajeno).ok());
    ASSERT_EQ(m->doctos().size(), 1);
    EXPECT_EQ(m->doctos()[0].numParcialidad, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TIPOCAMBIODR FROM TEMP_PAGOS_DETDR WHERE UPPER(IDDOCUMENTO) = ?"), {ajeno})
                  .toString()
                  .toDouble(),
              0.0);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT TIPOCAMBIODR FROM TEMP_PAGOS_DETDR WHERE UPPER(IDDOCUMENTO) = ?"), {ajeno})
                     .isNull());
    pagos::DoctoCaptura d = m->doctos()[0];
    d.serieF = QStringLiteral("X");
    d.folioF = 7;
    d.monedaDR = QStringLiteral("MXN");
    d.metodoPagoDR = QStringLiteral("PPD");
    d.numParcialidad = 2;
    d.impSaldoAnt = D("500");
    d.impPagado = D("200");
    ASSERT_TRUE(m->modificarDocto(0, d).ok());
    m->calculaMonto();
    // Saved, and left without a stamp.
    const auto r = m->generar(contexto(), cfdi40::GanchosGeneracion{}, kAhora);
    ASSERT_GT(r.guardado.folio, 0) << r.guardado.mensaje.toStdString() << r.guardado.reparos.join(u'\n').toStdString();
    EXPECT_FALSE(r.generacion.timbrado);

    auto siguiente = modelo();
    ASSERT_TRUE(siguiente->agregarPorUUID(ajeno).ok());
    const pagos::DoctoCaptura &n = siguiente->doctos()[0];
    EXPECT_EQ(n.numParcialidad, 3);
    EXPECT_EQ(n.impSaldoAnt, D("300"));
    EXPECT_EQ(n.impPagado, D("300"));
    EXPECT_EQ(n.impSaldoInsoluto, D("0"));
    EXPECT_EQ(n.serieF, u"X");
    EXPECT_EQ(n.folioF, 7);
    siguiente->calculaMonto();
    EXPECT_TRUE(siguiente->validarPagos().ok()) << siguiente->validarPagos().mensaje.toStdString();
    QString e;
    ASSERT_TRUE(siguiente->cerrar(&e));
}

// The proposed amount is the documents' exact sum in the payment's
// currency, rounded up once: rounding each share first would leave it a
// cent short of what it pays (CRP20217).
TEST_F(ReciboVentana, ElMontoPropuestoNuncaQuedaCorto)
{
    auto m = modelo();
    const auto a = facturaPPD(QStringLiteral("100"));
    const auto b = facturaPPD(QStringLiteral("200"));
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    ASSERT_TRUE(m->agregarPorSerieFolio(b.serie, QString::number(b.folio)).ok());
    m->pagoActual().monedaP = QStringLiteral("USD - Dolar americano");
    m->pagoActual().tipoCambioP = D("20");
    for (int i = 0; i < 2; ++i) {
        pagos::DoctoCaptura d = m->doctos()[i];
        d.equivalenciaDR = D("20");
        d.impPagado = D("100.01"); // 5.0005 dollars each
        ASSERT_TRUE(m->modificarDocto(i, d).ok());
    }
    EXPECT_EQ(m->pagoActual().monto, D("10.01"));
    QString e;
    ASSERT_TRUE(m->cerrar(&e));
}

// How many units of a document's currency one unit of its payment's buys,
// from their rates to pesos.
TEST(Equivalencia, DeLaMonedaDelDocumentoALaDelPago)
{
    const struct {
        const char *dr, *tcDR, *p, *tcP, *esperada; // "" for none
    } casos[] = {
        {"MXN", "1", "MXN", "1", "1"},         {"USD", "20", "USD", "19", "1"},
        {"MXN", "1", "USD", "20", "20"},       {"USD", "19.5", "MXN", "1", "0.0512820513"},
        {"EUR", "22", "USD", "20", "0.9090909091"}, {"MXN", "1", "USD", "0", ""},
        {"USD", "", "MXN", "1", ""},           {"", "", "MXN", "1", ""},
    };
    for (const auto &c : casos) {
        const auto r = pagos::EquivalenciaDeMonedas(QString::fromLatin1(c.dr),
                                                    *c.tcDR ? std::optional(D(c.tcDR)) : std::nullopt,
                                                    QString::fromLatin1(c.p), D(c.tcP));
        EXPECT_EQ(r ? r->normalized().toString().toStdString() : std::string(), c.esperada) << c.dr << " " << c.p;
    }
}

// A peso invoice paid in dollars: the equivalence is the payment's rate as
// soon as the currency and rate are there, before or after the document,
// and the proposed amount follows it.
TEST_F(ReciboVentana, LaEquivalenciaSigueALaMonedaDelPago)
{
    auto m = modelo();
    const auto a = facturaPPD(QStringLiteral("5000")); // 5800.00
    m->pagoActual().monedaP = QStringLiteral("USD - Dolar americano");
    m->pagoActual().tipoCambioP = D("20");
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    ASSERT_EQ(m->doctos().size(), 1);
    EXPECT_EQ(m->doctos()[0].equivalenciaDR, D("20"));
    EXPECT_EQ(m->pagoActual().monto, D("290"));
    m->pagoActual().tipoCambioP = D("19.5");
    ASSERT_TRUE(m->ajustaEquivalencias().ok());
    EXPECT_EQ(m->doctos()[0].equivalenciaDR, D("19.5"));
    EXPECT_EQ(m->pagoActual().monto, D("297.44"));
    // Staged as the save reads it.
    EXPECT_EQ(text::Decimal::fromString(
                  m->db()
                      .scalar(QStringLiteral("SELECT EQUIVALENCIA_DR FROM TEMP_PAGOS_DETDR WHERE FOLIO_TEMP = ?"), {m->folioTemp()})
                      .toString()),
              D("19.5"));
    // Back to pesos: one currency again.
    m->pagoActual().monedaP = QStringLiteral("MXN - Peso Mexicano");
    m->pagoActual().tipoCambioP = D("1");
    ASSERT_TRUE(m->ajustaEquivalencias().ok());
    EXPECT_EQ(m->doctos()[0].equivalenciaDR, D("1"));
    EXPECT_EQ(m->pagoActual().monto, D("5800"));
    QString e;
    ASSERT_TRUE(m->cerrar(&e));
}

// The checks of one payment, in their order.
TEST_F(ReciboVentana, ValidarPagoCuentasYRfc)
{
    auto m = modelo();
    const auto buena = facturaPPD(QStringLiteral("100"));
    ASSERT_TRUE(m->agregarPorSerieFolio(buena.serie, QString::number(buena.folio)).ok());
    const struct {
        const char *forma, *ordenante, *beneficiario, *rfc;
        const char *fin; // empty: passes
    } casos[] = {
        {"02 - Cheque nominativo", "12345678901", "", "", ""},
        {"02 - Cheque nominativo", "123456789012", "", "", "(11 o 18 dígitos)."},
        {"03 - Transferencia electrónica de fondos", "1234567890123456", "", "", ""},
        {"03 - Transferencia electrónica de fondos", "", "1234567890123456", "", "(10 o 18 dígitos)."},
        {"04 - Tarjeta de crédito", "123456789012345", "", "", "(16 dígitos)."},
        {"28 - Tarjeta de débito", "1234567890123456", "123456789012345678", "", ""},
        {"28 - Tarjeta de débito", "1234567890123456", "1", "", "|[A-Z0-9_]{10,50})."},
        // Cash carries no bank data (c_FormaPago), whatever is typed.
        {"01 - Efectivo", "1", "1", "", "La forma de pago 01 no admite la cuenta Ordenante."},
        {"03 - Transferencia electrónica de fondos", "", "", "XEXX010101000", "Banco Ordenante es requerido"},
        {"03 - Transferencia electrónica de fondos", "", "", "BAD-RFC", "Configuracíon del RFC no valida"},
    };
    for (const auto &c : casos) {
        pagos::PagoCaptura &p = m->pagoActual();
        p.formaDePagoP = QString::fromUtf8(c.forma);
        p.ctaOrdenante = QString::fromUtf8(c.ordenante);
        p.ctaBeneficiario = QString::fromUtf8(c.beneficiario);
        p.rfcEmisorCtaOrd = QString::fromUtf8(c.rfc);
        const auto a = m->validarPago(m->actual());
        if (*c.fin)
            EXPECT_TRUE(a.mensaje.endsWith(QString::fromUtf8(c.fin))) << c.forma << ": " << a.mensaje.toStdString();
        else
            EXPECT_TRUE(a.ok()) << c.forma << ": " << a.mensaje.toStdString();
    }
    // An MXN payment with rate 0 passes and ends with rate 1; another currency does not.
    m->pagoActual() = {m->pagoActual().controlRP, QDate(2025, 3, 10), QStringLiteral("03 - Transferencia"),
                       QStringLiteral("USD - Dolar americano")};
    m->pagoActual().monto = D("10");
    EXPECT_EQ(m->validarPago(m->actual()).mensaje, QStringLiteral("El Tipo de Cambio no puede ser Cero"));
    // In pesos the rate 0 becomes 1, also when a later check fails.
    m->pagoActual().monedaP = QStringLiteral("MXN - Peso Mexicano");
    m->pagoActual().tipoCambioP = D("0");
    m->pagoActual().monto = D("0");
    EXPECT_EQ(m->validarPago(m->actual()).mensaje, QStringLiteral("El Monto del Pago 1 es Requerido"));
    EXPECT_EQ(m->pagoActual().tipoCambioP, D("1"));
    QString e;
    ASSERT_TRUE(m->cerrar(&e));
}

// Removing a payment takes its staged documents and their taxes with it,
// and a failure in the middle of the save leaves nothing and keeps the capture.
TEST_F(ReciboVentana, EliminarPagoYFallaDelGuardado)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    const auto b = facturaPPD(QStringLiteral("200"));
    auto m = modelo();
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    const int primero = m->pagos()[0].controlRP;
    ASSERT_TRUE(m->agregarPago(QDate(2025, 3, 10)).ok());
    prepara(*m);
    ASSERT_TRUE(m->agregarPorSerieFolio(b.serie, QString::number(b.folio)).ok());
    auto staged = [&](const char *tabla, int control) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE QUIEN = ? AND FOLIO_TEMP = ? AND CONTROL_RP = ?")
                               .arg(QString::fromLatin1(tabla)),
                           {EmpresaReal::kUsuario, m->folioTemp(), control})
            .toLongLong();
    };
    EXPECT_GT(staged("TEMP_IMPUESTOS_PAGOS_DR", primero), 0);
    QString e;
    ASSERT_TRUE(m->eliminarPago(0, &e)) << e.toStdString();
    EXPECT_EQ(staged("TEMP_PAGOS_DETDR", primero), 0);
    EXPECT_EQ(staged("TEMP_IMPUESTOS_PAGOS_DR", primero), 0);
    ASSERT_EQ(m->pagos().size(), 1);
    EXPECT_EQ(m->doctos().size(), 1);

    const qint64 folios = db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong();
    const auto r = m->guardar({EmpresaReal::kUsuario, EmpresaReal::kEquipo, kAhora},
                              [](const QString &, qint64) { return QStringList{QStringLiteral("falla a propósito")}; });
    EXPECT_EQ(r.folio, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong(), folios);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS_DETDR WHERE SERIEF = ? AND FOLIOF = ?"), {b.serie, b.folio})
                  .toLongLong(),
              0);
    EXPECT_EQ(m->doctos().size(), 1) << "the capture stays for another try";
    EXPECT_EQ(staged("TEMP_PAGOS_DETDR", m->pagos()[0].controlRP), 1);

    // A preview saves and seals inside a transaction that is rolled back.
    const auto vp = m->vistaPrevia(contexto(), {}, kAhora);
    EXPECT_GT(vp.guardado.folio, 0) << vp.guardado.mensaje.toStdString() << vp.guardado.reparos.join(u'\n').toStdString();
    EXPECT_TRUE(vp.generacion.ok) << vp.generacion.errores.join(u'\n').toStdString();
    EXPECT_TRUE(vp.sinFormato);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong(), folios);
    EXPECT_EQ(m->doctos().size(), 1);
    ASSERT_TRUE(m->cerrar(&e));
    EXPECT_EQ(filas("TEMP_PAGOS_DETDR"), 0);
}

// One invoice paid in two payments of the same receipt: the second goes on
// from what the first left owing, and a change to the first is caught.
TEST_F(ReciboVentana, DosPagosDeUnaFacturaEnElMismoRecibo)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    auto m = modelo();
    prepara(*m);
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    const Decimal total = m->doctos()[0].impSaldoAnt;
    pagos::DoctoCaptura d = m->doctos()[0];
    d.impPagado = D("40");
    ASSERT_TRUE(m->modificarDocto(0, d).ok());
    m->pagoActual().monto = D("40");
    ASSERT_TRUE(m->agregarPago(QDate(2025, 3, 10)).ok());
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    ASSERT_EQ(m->doctos().size(), 1);
    EXPECT_EQ(m->doctos()[0].numParcialidad, 2);
    EXPECT_EQ(m->doctos()[0].impSaldoAnt, total - D("40"));
    EXPECT_EQ(m->doctos()[0].impSaldoInsoluto, D("0"));
    pagos::PagoCaptura segundo = m->pagos()[0];
    segundo.controlRP = m->pagoActual().controlRP;
    segundo.monto = total - D("40");
    m->pagoActual() = segundo;
    EXPECT_TRUE(m->validarPagos().ok()) << m->validarPagos().mensaje.toStdString();

    // The first payment now pays more: the second's balance no longer follows.
    ASSERT_TRUE(m->seleccionar(0).ok());
    d = m->doctos()[0];
    d.impPagado = D("50");
    ASSERT_TRUE(m->modificarDocto(0, d).ok());
    m->pagoActual().monto = D("50");
    EXPECT_TRUE(m->validarPagos().mensaje.contains(QStringLiteral("ya tiene pagada la parcialidad 1"))) << m->validarPagos().mensaje.toStdString();
    QString e;
    ASSERT_TRUE(m->cerrar(&e));
}

// The header keeps the branch's IVA rate and the withholding captions, the
// payment account as typed, empty texts as empty (not NULL), and the related
// CFDI by the tick alone.
TEST_F(ReciboVentana, EncabezadoGuardadoComoLoCapturaLaVentana)
{
    const QVariant iva = db().scalar(QStringLiteral("SELECT IVA FROM SUCURSALES"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET IVA = 8")));
    struct Restaura {
        db::Db &db;
        QVariant iva;
        ~Restaura() { db.exec(QStringLiteral("UPDATE SUCURSALES SET IVA = ?"), {iva}); }
    } restaura{db(), iva};
    const QString uuidRel = QStringLiteral("11111111-1111-1111-1111-111111111111");
    const struct {
        std::optional<bool> tick;
        int marca;
        qint64 filas;
    } casos[] = {{false, 0, 0}, {true, 1, 1}};
    for (const auto &caso : casos) {
        const auto a = facturaPPD(QStringLiteral("100"));
        auto m = modelo();
        ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
        m->encabezado.numCtaPag = QStringLiteral(" 12 34 ");
        m->encabezado.relacionados = {{QStringLiteral("04"), uuidRel}};
        m->encabezado.conRelacionados = caso.tick;
        const auto r = m->guardar({EmpresaReal::kUsuario, EmpresaReal::kEquipo, kAhora});
        ASSERT_GT(r.folio, 0) << r.mensaje.toStdString() << r.errorBase.toStdString();
        db::Query h = db().query(QStringLiteral("SELECT * FROM PAGOS WHERE SERIE = 'P' AND FOLIO = ?"), {r.folio});
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(QStringLiteral("PORCENTAJEIVA")).toInt(), 8);
        EXPECT_EQ(h.text(QStringLiteral("DESCRIPRET1")), u"Retención IVA:");
        EXPECT_EQ(h.text(QStringLiteral("DESCRIPRET2")), u"Otras Retenciones:");
        EXPECT_EQ(h.text(QStringLiteral("NUMCTAPAG")), u" 12 34 ");
        EXPECT_EQ(h.value(QStringLiteral("COMP_RELACIONADOS")).toInt(), caso.marca);
        for (const char *c : {"DESCRIPDESCUENTO", "SERIEANTERIOR", "METODOPAGO", "FORMAPAGO", "ADDENDA", "PAGARE", "SERVICIO",
                              "PROMOCION", "CUPON"}) {
            EXPECT_FALSE(h.isNull(QString::fromLatin1(c))) << c;
            EXPECT_TRUE(h.text(QString::fromLatin1(c)).isEmpty()) << c;
        }
        db::Query d = db().query(QStringLiteral("SELECT ARTICULO, CLAVEPREDIAL FROM DETPAGOS WHERE SERIE = 'P' AND FOLIO = ?"),
                                 {r.folio});
        ASSERT_TRUE(d.next());
        EXPECT_FALSE(d.isNull(QStringLiteral("ARTICULO")));
        EXPECT_FALSE(d.isNull(QStringLiteral("CLAVEPREDIAL")));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM COMP_RELACIONADOS WHERE SERIE = 'P' AND FOLIO = ?"),
                              {r.folio})
                      .toLongLong(),
                  caso.filas);
        QString e;
        ASSERT_TRUE(m->cerrar(&e)) << e.toStdString();
    }
}

// A receipt whose branch is gone has no place of issue: refused before the
// seal, and nothing of it stays.
TEST_F(ReciboVentana, ReciboSinSucursalNoSeSella)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    auto m = modelo();
    ASSERT_TRUE(m->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    const qint64 folios = db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong();
    const QString sucursal = m->encabezado.sucursal;
    const auto r = m->guardar({EmpresaReal::kUsuario, EmpresaReal::kEquipo, kAhora}, [&](const QString &s, qint64 folio) {
        EXPECT_TRUE(db().exec(QStringLiteral("DELETE FROM SUCURSALES WHERE SUCURSAL = ?"), {sucursal}));
        return pagos::RevisarPagoAntesDeSellar(db(), &s_emp->empresa().registro(), s, folio);
    });
    EXPECT_EQ(r.folio, 0);
    EXPECT_TRUE(r.reparos.contains(QStringLiteral("La sucursal %1 del documento no existe.").arg(sucursal)))
        << r.reparos.join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAGOS")).toLongLong(), folios);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES WHERE SUCURSAL = ?"), {sucursal}).toLongLong(), 1);
    QString e;
    ASSERT_TRUE(m->cerrar(&e));
}

// Two users on two connections: distinct folios, and neither sees nor
// removes the other's staging.
TEST_F(ReciboVentana, DosUsuariosCapturanALaVez)
{
    auto otra = s_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase())) << (otra ? otra->lastError().toStdString() : "");
    const auto a = facturaPPD(QStringLiteral("150"));
    const auto b = facturaPPD(QStringLiteral("250"));
    auto m1 = modelo(QStringLiteral("ANA"));
    pagos::ReciboPago m2(*otra, QStringLiteral("BETO"), QStringLiteral("CAJA2"));
    prepara(m2);
    ASSERT_TRUE(m1->agregarPorSerieFolio(a.serie, QString::number(a.folio)).ok());
    const auto a2 = m2.agregarPorSerieFolio(b.serie, QString::number(b.folio));
    ASSERT_TRUE(a2.ok()) << a2.mensaje.toStdString();
    EXPECT_EQ(m1->folioTemp(), 1);
    EXPECT_EQ(m2.folioTemp(), 1);
    // A new receipt of one user sees nothing of the other's.
    pagos::ReciboPago m3(*otra, QStringLiteral("BETO"), QStringLiteral("CAJA2"));
    EXPECT_TRUE(m3.doctos().isEmpty());
    QString e;
    ASSERT_TRUE(m3.cerrar(&e));
    const auto g2 = m2.guardar({QStringLiteral("BETO"), QStringLiteral("CAJA2"), kAhora});
    const auto g1 = m1->guardar({QStringLiteral("ANA"), EmpresaReal::kEquipo, kAhora});
    ASSERT_GT(g1.folio, 0) << g1.mensaje.toStdString() << g1.errorBase.toStdString();
    ASSERT_GT(g2.folio, 0) << g2.mensaje.toStdString() << g2.errorBase.toStdString();
    EXPECT_NE(g1.folio, g2.folio);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SERIEF FROM PAGOS_DETDR WHERE SERIE = 'P' AND FOLIO = ?"), {g1.folio}).toString(),
              a.serie);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FOLIOF FROM PAGOS_DETDR WHERE SERIE = 'P' AND FOLIO = ?"), {g2.folio}).toLongLong(),
              b.folio);
    EXPECT_EQ(filas("TEMP_PAGOS_DETDR", QStringLiteral("ANA")) + filas("TEMP_PAGOS_DETDR", QStringLiteral("BETO")), 0);
}

// The window's own wiring: related CFDI, the postal code and the serie width.
TEST_F(ReciboVentana, RelacionadosCodigoPostalYAnchoDeSerie)
{
    ui::ScopedRecordingMessages rec;
    auto v = ventana();
    // Modificar on an empty list says nothing and starts an edit of no row;
    // the UUID then added is kept as a row.
    v->txtUUID->setText(QStringLiteral("X"));
    v->cmdModificaRelacionado_Click();
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(v->txtUUID->text().isEmpty());
    EXPECT_TRUE(v->relacionados().editando());
    const QString suelto = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    v->txtUUID->setText(suelto);
    v->cmdAgregaRelacionado_Click();
    ASSERT_EQ(v->MSFGrelacionados->rowCount(), 1);
    EXPECT_EQ(v->MSFGrelacionados->item(0, 1)->text(), suelto);
    v->LimpiarGridRelacionados();
    // The code is looked up whatever the country, and again on leaving the
    // box with the same code.
    {
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES ('1', ?, "
                                             "'Guerrero')"),
                              {EmpresaReal::kCpSucursal}));
        v->txtPais->setCurrentIndex(v->txtPais->findText(QStringLiteral("USA"), Qt::MatchStartsWith));
        ASSERT_GE(v->txtPais->currentIndex(), 0);
        QFocusEvent salida(QEvent::FocusOut, Qt::TabFocusReason);
        QTest::keyClicks(v->txtCodigoPostal, EmpresaReal::kCpSucursal);
        EXPECT_EQ(v->txtColonia->currentText(), u"Guerrero");
        v->txtColonia->setEditText(QStringLiteral("TECLEADO"));
        QCoreApplication::sendEvent(v->txtCodigoPostal, &salida);
        EXPECT_EQ(v->txtColonia->currentText(), u"Guerrero");
        // Leaving it once more, unchanged, looks it up again too.
        v->txtColonia->setEditText(QStringLiteral("TECLEADO"));
        QCoreApplication::sendEvent(v->txtCodigoPostal, &salida);
        EXPECT_EQ(v->txtColonia->currentText(), u"Guerrero");
    }
    v->txtRFC->setEditText(QString());
    v->CmdBuscarDR_Click();
    EXPECT_TRUE(rec.box.contains(QStringLiteral("Debe seleccionar un cliente.")));

    const int ancho = pagos::AnchoSerieSeries(db());
    ASSERT_GT(ancho, 5);
    for (const char *t : {"PAGOS_DETDR", "RECEPCION_PAGOS", "TOTALES_PAGOS", "PAGOS"}) {
        const auto c = db().columnInfo(QString::fromLatin1(t), QStringLiteral("SERIE"));
        ASSERT_TRUE(c) << t;
        if (c->length >= 0)
            EXPECT_GE(c->length, ancho) << t;
    }
}

} // namespace

// A document issued elsewhere that is an object of tax carries the taxes the
// user gives it in the detail dialog; the taxes of an invoice of this
// company follow what is paid of it; the stamped receipt holds both.
// An invoice's tax is staged under its catalogue key, whether stored by key
// or by description; one the catalogue lacks is left out.
TEST_F(ReciboVentana, ImpuestosDelDocumentoPorSuClaveDeCatalogo)
{
    const auto a = facturaPPD(QStringLiteral("1000"));
    const struct {
        const char *guardado;
        QStringList staged;
    } casos[] = {{"002", {"002"}}, {"IVA", {"002"}}, {"iva", {"002"}}, {"ISH", {}}, {"2", {}}};
    QString e;
    // Saved before the transaction below, which the save cannot nest in.
    const auto nota = s_emp->empresa().captura(EmpresaReal::capturaNotaCredito(), &e);
    ASSERT_GT(nota.folio, 0) << e.toStdString();
    // Undone afterwards: the other tests share the company.
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    int partida = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.guardado);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE IMPUESTOS SET IMPUESTO = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QString::fromLatin1(c.guardado), a.serie, a.folio}));
        QString e;
        ++partida;
        ASSERT_TRUE(pagos::ResumenImpuestosDocumento(db(), a.serie, a.folio, 900, EmpresaReal::kUsuario, 1, partida, D("1160"), &e))
            << e.toStdString();
        db::Query q = db().query(QStringLiteral("SELECT IMPUESTO FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = 900 "
                                                "AND QUIEN = ? AND PARTIDA_DR = ? ORDER BY PARTIDA_IMPUESTO"),
                                 {EmpresaReal::kUsuario, partida});
        QStringList staged;
        while (q.next())
            staged << q.text(QStringLiteral("IMPUESTO"));
        EXPECT_EQ(staged, c.staged);
    }

    // A credit note of the company is no invoice: its taxes stage nothing,
    // and nothing is said.
    e.clear();
    ASSERT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"), {nota.serie, nota.folio})
                  .toInt(),
              0);
    EXPECT_TRUE(pagos::ResumenImpuestosDocumento(db(), nota.serie, nota.folio, 900, EmpresaReal::kUsuario, 1, 99, D("116"), &e))
        << e.toStdString();
    EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS_PAGOS_DR WHERE FOLIO_TEMP = 900 AND PARTIDA_DR = 99"))
                  .toInt(),
              0);
}

TEST_F(ReciboVentana, ImpuestosDelDocumentoEnElDetalle)
{
    const auto a = facturaPPD(QStringLiteral("1000")); // 1160.00, IVA 160
    ui::ScopedRecordingMessages rec;
    auto v = ventana();
    v->txtRFC->setEditText(EmpresaReal::kRfcCliente);
    emit v->txtRFC->lineEdit()->returnPressed();
    // The name brings the receiver's regime.
    emit v->txtNombreCliente->lineEdit()->returnPressed();
    v->DTPFechaPago->setDate(QDate(2025, 3, 10));
    v->txtFormaDePagoP->setCurrentIndex(v->txtFormaDePagoP->findText(QStringLiteral("03"), Qt::MatchStartsWith));
    v->txtSerieDR->setText(a.serie);
    v->txtFolioDR->setText(QString::number(a.folio));
    v->AgregarDocRelacionadoFolio();
    v->optAgregaPagoUUID->click();
    v->txtUUIDPagoRel->setText(QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"));
    v->AgregarDocRelacionadoUUID();
    ASSERT_EQ(v->MSFGDR->rowCount(), 2);
    EXPECT_EQ(v->MSFGDR->item(1, 8)->text(), u"0");

    // The invoice's staged IVA is shown and scales with the amount paid.
    v->MSFGDR->setCurrentCell(0, 0);
    auto *det = v->MSFGDR_DblClick();
    ASSERT_TRUE(det);
    ASSERT_EQ(det->impuestos->filas().size(), 1);
    EXPECT_EQ(det->impuestos->filas()[0].base, D("1000"));
    det->TDBImpPagado->setText(QStringLiteral("580"));
    EXPECT_EQ(det->impuestos->filas()[0].base, D("500"));
    EXPECT_EQ(det->impuestos->filas()[0].importe, D("80"));
    // The grid shows the share paid and what it is scaled from: the
    // invoice's whole base and total.
    {
        QTableWidget *g = det->impuestos->MSFGDetImpuestos;
        QStringList titulos, fila;
        for (int c = 0; c < g->columnCount(); ++c) {
            titulos << g->horizontalHeaderItem(c)->text();
            fila << (g->item(0, c) ? g->item(0, c)->text() : QString());
        }
        EXPECT_EQ(titulos.join(u','), u"TipoImpuesto,Base,Impuesto,TipoFactor,TasaOCuota,Importe,Control,Partida,BaseF,TotalF");
        EXPECT_EQ(fila.join(u','), u"Traslado,$500.000000,002,Tasa,0.160000,$80.000000,,1,1000,1160");
        EXPECT_TRUE(g->isColumnHidden(6));
    }
    ASSERT_TRUE(det->cmdAgregarPartidaDR_Click()) << rec.box.texts().join(u'\n').toStdString();

    v->MSFGDR->setCurrentCell(1, 0);
    det = v->MSFGDR_DblClick();
    ASSERT_TRUE(det);
    EXPECT_TRUE(det->impuestos->filas().isEmpty());
    det->txtSerieDR->setText(QStringLiteral("X"));
    det->tdbFolioDR->setText(QStringLiteral("7"));
    catalogs40::SeleccionaClaveCombo(det->txtMonedaDR, QStringLiteral("MXN"), QStringLiteral("-"));
    catalogs40::SeleccionaClaveCombo(det->txtMetodoPagoDR, QStringLiteral("PPD"), QStringLiteral("-"));
    det->TDBImpSaldoAnt->setText(QStringLiteral("1160"));
    det->TDBImpPagado->setText(QStringLiteral("116"));
    catalogs40::SeleccionaClaveCombo(det->txtObjetoImp, QStringLiteral("02"), QStringLiteral("-"));
    rec.box.clear();
    EXPECT_FALSE(det->cmdAgregarPartidaDR_Click());
    EXPECT_TRUE(rec.box.texts().join(u'\n').startsWith(QStringLiteral("El Campo Objeto Imp es 02")))
        << rec.box.texts().join(u'\n').toStdString();
    // The first tax is proposed on the amount paid.
    auto &ed = det->impuestos->modelo();
    EXPECT_EQ(ed.base, D("116"));
    ed.eligeTipo(QStringLiteral("Traslado"));
    ed.cambiaImpuesto(QStringLiteral("IVA"));
    ed.cambiaFactor(QStringLiteral("Tasa"));
    ed.cambiaTextoTasa(QStringLiteral("0.160000"));
    ed.cambiaBase(D("100"));
    det->impuestos->refresca();
    det->impuestos->cmdAgregaImpuesto_Click();
    ASSERT_EQ(det->impuestos->filas().size(), 1) << rec.box.texts().join(u'\n').toStdString();
    ASSERT_TRUE(det->cmdAgregarPartidaDR_Click()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS_PAGOS_DR WHERE QUIEN = ?"),
                          {EmpresaReal::kUsuario})
                  .toLongLong(),
              2);
    // Opened again, the document shows its staged tax as staged (picked
    // by name); not being an invoice found here, BaseF is the staged base as
    // the grid shows it and TotalF 0.
    det = v->MSFGDR_DblClick();
    ASSERT_EQ(det->impuestos->filas().size(), 1);
    EXPECT_EQ(det->impuestos->filas()[0].impuesto, u"IVA");
    EXPECT_EQ(det->impuestos->filas()[0].importe, D("16"));
    {
        QTableWidget *g = det->impuestos->MSFGDetImpuestos;
        ASSERT_TRUE(g->item(0, 8) && g->item(0, 9));
        EXPECT_EQ(g->item(0, 8)->text() + u'|' + g->item(0, 9)->text(), u"$100.000000|0");
    }
    det->close();

    // Street and colonia reach the receipt cleaned as for the XML.
    v->txtDireccion->setText(QStringLiteral("CALLE Nº 5 D’ORO"));
    v->txtColonia->setEditText(QStringLiteral("CENTRO\tª"));
    rec.box.clear();
    v->CmdGenerar_Click();
    const QString fin = rec.box.texts().join(u'\n');
    ASSERT_TRUE(fin.contains(QStringLiteral(" GENERADA EXITOSAMENTE"))) << fin.toStdString();
    const qint64 folio = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM PAGOS WHERE SERIE = 'P'")).toLongLong();
    const QString xml =
        db().scalar(QStringLiteral("SELECT XMLTIMBRADO FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio}).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("ImporteDR=\"16.00\"")) || xml.contains(QStringLiteral("ImporteDR=\"16.000000\"")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("TotalTrasladosBaseIVA16=\"600.00\""))) << xml.toStdString();
    const QString cadena =
        db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'P' AND FOLIO = ?"), {folio}).toString();
    const auto chk = cfdi40::prueba::revisarConSat(QStringLiteral("pago_dr_ajeno_%1").arg(test::testEngineName()), xml.toUtf8(),
                                                   cadena);
    EXPECT_EQ(chk.codigo, 0) << chk.salida.toStdString();
}

// Typed as the user types, into the box that has the focus (an editable
// combo box is the box itself, which hands the keys to its line edit):
// Backspace in a receiver box opens its list, as any other typed key does.
TEST_F(ReciboVentana, BorrarEnElReceptorAbreSuLista)
{
    auto v = ventana();
    v->show();
    QApplication::setActiveWindow(v.get());
    v->txtRFC->setEditText(EmpresaReal::kRfcCliente.left(3));
    v->txtRFC->setFocus();
    ASSERT_TRUE(v->txtRFC->completer());
    EXPECT_FALSE(forms::ListaAbierta(v->txtRFC));
    test::Tecla(v.get(), Qt::Key_End);
    test::Tecla(v.get(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_TRUE(forms::ListaAbierta(v->txtRFC));
}

// The receiver boxes: typing completes from the customer list, which drops
// down, in capitals; a refused key is not entered and still keeps the list
// down; Backspace stops the completion; leaving the RFC box with Tab
// confirms the customer (without its regime, which only the name brings);
// a blank box empties the receiver; the address boxes take capitals only
// from the allowed characters; the account number is checked on leaving.
TEST_F(ReciboVentana, ReceptorSeCompletaYSeConfirma)
{
    db::Query q = db().query(QStringLiteral("SELECT CONTRIBUYENTE, REGIMENFISCALRECEPTOR FROM CLIENTES WHERE RFC = ?"),
                             {EmpresaReal::kRfcCliente});
    ASSERT_TRUE(q.next());
    const QString nombre = q.text(QStringLiteral("CONTRIBUYENTE"));
    const QString regimen = q.text(QStringLiteral("REGIMENFISCALRECEPTOR")).left(3);
    ASSERT_FALSE(regimen.isEmpty());
    ui::ScopedRecordingMessages rec;
    auto v = ventana();
    QWidget *w = v.get();
    w->show();
    QApplication::setActiveWindow(w);
    QLineEdit *rfc = v->txtRFC->lineEdit();

    v->txtRFC->setFocus();
    test::Teclea(w, EmpresaReal::kRfcCliente.left(3).toLower());
    QCoreApplication::processEvents();
    EXPECT_EQ(rfc->text(), EmpresaReal::kRfcCliente);
    EXPECT_EQ(rfc->selectionStart(), 3);
    EXPECT_TRUE(forms::ListaAbierta(v->txtRFC));
    test::Tecla(w, Qt::Key_Backspace);
    EXPECT_EQ(rfc->text(), EmpresaReal::kRfcCliente.left(3)) << "a Backspace is not completed again";
    test::Teclea(w, QStringLiteral("-"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rfc->text(), EmpresaReal::kRfcCliente.left(3)) << "the RFC box takes no hyphen";
    EXPECT_TRUE(forms::ListaAbierta(v->txtRFC));
    test::Teclea(w, EmpresaReal::kRfcCliente.mid(3).toLower());
    EXPECT_EQ(rfc->text(), EmpresaReal::kRfcCliente);

    v->txtRegimenFiscalReceptor->setCurrentIndex(-1);
    v->optNacional->setChecked(true);
    test::Tecla(w, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), v->txtRFC);
    EXPECT_EQ(v->txtNombreCliente->currentText(), nombre);
    EXPECT_FALSE(v->txtCodigoPostal->text().isEmpty());
    EXPECT_EQ(v->txtRegimenFiscalReceptor->currentIndex(), -1) << "the RFC does not bring the regime";
    EXPECT_FALSE(v->optNacional->isChecked()) << "a customer's RFC is no generic one";
    v->txtNombreCliente->setFocus();
    test::Tecla(w, Qt::Key_Return);
    EXPECT_TRUE(v->txtRegimenFiscalReceptor->currentText().startsWith(regimen))
        << v->txtRegimenFiscalReceptor->currentText().toStdString();

    // Emptying the RFC box empties the receiver; the regime stays.
    v->txtRFC->setFocus(Qt::TabFocusReason);
    test::Tecla(w, Qt::Key_Backspace);
    EXPECT_TRUE(v->txtNombreCliente->currentText().isEmpty());
    EXPECT_TRUE(v->txtCodigoPostal->text().isEmpty());
    EXPECT_TRUE(v->txtRegimenFiscalReceptor->currentText().startsWith(regimen));
    // The Backspace that emptied the box does not hold back the next key.
    test::Teclea(w, EmpresaReal::kRfcCliente.left(1).toLower());
    EXPECT_EQ(rfc->text(), EmpresaReal::kRfcCliente);
    test::Tecla(w, Qt::Key_Escape);
    EXPECT_FALSE(forms::ListaAbierta(v->txtRFC));

    // Leaving the box confirmed that customer; its address is typed over.
    v->txtDireccion->setFocus(Qt::TabFocusReason);
    test::Teclea(w, QStringLiteral("calle 5!"));
    EXPECT_EQ(v->txtDireccion->text(), u"CALLE 5");
    v->txtCodigoPostal->setFocus(Qt::TabFocusReason);
    test::Teclea(w, QStringLiteral("0a6"));
    EXPECT_EQ(v->txtCodigoPostal->text(), u"06");

    // The account number lies out of sight, where no user reaches it: its
    // check on leaving is run as the window system would run it.
    const auto dejaCuenta = [&](const char *cuenta) {
        v->txtNumCtaPag->setText(QString::fromLatin1(cuenta));
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(v->txtNumCtaPag, &e);
    };
    ASSERT_FALSE(v->txtNumCtaPag->isVisible());
    rec.box.clear();
    dejaCuenta("123");
    EXPECT_TRUE(rec.box.contains(QStringLiteral("En el NumDeCuenta La longitud minima para esta campo es de 4 digitos")))
        << rec.box.texts().join(u'|').toStdString();
    rec.box.clear();
    dejaCuenta("1234");
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'|').toStdString();
}

// The related CFDI: the section opens with its check box; an edit
// overwrites the row selected when "Agregar partida" is pressed; a look-up
// by serie and folio appends the stamped invoice's UUID and ends the edit;
// deleting the last row says so.
TEST_F(ReciboVentana, ComprobantesRelacionadosDelRecibo)
{
    const auto a = facturaPPD(QStringLiteral("100"));
    const QString u1 = QStringLiteral("11111111-1111-1111-1111-111111111111");
    const QString u2 = QStringLiteral("22222222-2222-2222-2222-222222222222");
    const QString u3 = QStringLiteral("33333333-3333-3333-3333-333333333333");
    ui::ScopedRecordingMessages rec;
    auto v = ventana();
    EXPECT_FALSE(v->frmTipoRel->isEnabled());
    EXPECT_TRUE(v->panelPlegado(QStringLiteral("frameRelacionados")));
    v->chkTipoRelacion->setChecked(true);
    EXPECT_TRUE(v->frmTipoRel->isEnabled());
    EXPECT_FALSE(v->panelPlegado(QStringLiteral("frameRelacionados")));
    EXPECT_EQ(v->cmdVerCompRelacionados->text(), u"^");

    v->cmdAgregaRelacionado_Click();
    EXPECT_TRUE(rec.box.contains(QStringLiteral("El campo UUID es requerido"))) << rec.box.texts().join(u'\n').toStdString();
    v->txtTipoRelacion->setCurrentIndex(v->txtTipoRelacion->findText(QStringLiteral("04"), Qt::MatchStartsWith));
    const QString tipo = v->txtTipoRelacion->currentText();
    for (const QString &u : {u1, u2}) {
        v->txtUUID->setText(u);
        v->cmdAgregaRelacionado_Click();
    }
    ASSERT_EQ(v->MSFGrelacionados->rowCount(), 2);
    EXPECT_EQ(v->txtTipoRelacion->currentText(), tipo) << "the type stays for the next UUID";

    v->MSFGrelacionados->setCurrentCell(0, 0);
    v->cmdModificaRelacionado_Click();
    EXPECT_EQ(v->txtUUID->text(), u1);
    v->MSFGrelacionados->setCurrentCell(1, 0);
    v->txtUUID->setText(u3);
    v->cmdAgregaRelacionado_Click();
    ASSERT_EQ(v->MSFGrelacionados->rowCount(), 2);
    EXPECT_EQ(v->MSFGrelacionados->item(0, 1)->text(), u1);
    EXPECT_EQ(v->MSFGrelacionados->item(1, 1)->text(), u3);
    EXPECT_TRUE(v->txtTipoRelacion->currentText().isEmpty());

    // A look-up during an edit appends and ends the edit.
    v->txtTipoRelacion->setCurrentIndex(v->txtTipoRelacion->findText(tipo));
    v->MSFGrelacionados->setCurrentCell(0, 0);
    v->cmdModificaRelacionado_Click();
    rec.box.clear();
    v->txtSerieRelacionado->setText(a.serie);
    v->txtFolioRelacionado->setText(QString::number(a.folio) + QStringLiteral("x"));
    v->cmdBuscaRelacionado_Click();
    EXPECT_TRUE(rec.box.texts().isEmpty());
    EXPECT_EQ(v->MSFGrelacionados->rowCount(), 2);
    v->txtFolioRelacionado->setText(QString::number(a.folio));
    v->cmdBuscaRelacionado_Click();
    ASSERT_EQ(v->MSFGrelacionados->rowCount(), 3) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(v->MSFGrelacionados->item(2, 1)->text(), uuid(a));
    EXPECT_EQ(v->MSFGrelacionados->item(0, 1)->text(), u1);
    EXPECT_FALSE(v->relacionados().editando());
    v->txtFolioRelacionado->setText(QStringLiteral("999999"));
    v->cmdBuscaRelacionado_Click();
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_EQ(rec.box.entries.last().text, u"No existe ese documento");
    EXPECT_EQ(rec.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);

    for (int i = 0; i < 3; ++i) {
        v->MSFGrelacionados->setCurrentCell(0, 0);
        v->cmdEliminaRelacionado_Click();
    }
    EXPECT_EQ(v->MSFGrelacionados->rowCount(), 1);
    EXPECT_TRUE(rec.box.contains(QStringLiteral("No existen partidas de Comprobantes Relacionados")));
    v->chkTipoRelacion->setChecked(false);
    EXPECT_TRUE(v->panelPlegado(QStringLiteral("frameRelacionados")));
    EXPECT_FALSE(v->txtTipoRelacion->isEnabled());
}

// Help mode: "Ayuda" switches it; the controls name themselves by the
// window's key on focus and mouse moves, a folded panel on a click, an
// unfolded one not at all. Panels open folded but for the payments list.
TEST_F(ReciboVentana, AyudaPorControlYPaneles)
{
    ui::ScopedRecordingMessages rec;
    shell::sistema().ModoAyuda = false;
    auto v = ventana();
    EXPECT_TRUE(v->panelPlegado(QStringLiteral("frameDatosCliente")));
    EXPECT_TRUE(v->panelPlegado(QStringLiteral("framePagoBancario")));
    EXPECT_TRUE(v->panelPlegado(QStringLiteral("framePagoSPEI")));
    EXPECT_FALSE(v->panelPlegado(QStringLiteral("framePagosListaPagos")));
    // White borderless panels on the light 3-D of their page.
    for (const char *movil : {"frameMovilEncabezado", "frameMovilPagos"}) {
        const QWidget *m = v->findChild<QWidget *>(QLatin1String(movil));
        ASSERT_TRUE(m) << movil;
        EXPECT_EQ(m->palette().color(QPalette::Window), m->palette().color(QPalette::Light)) << movil;
    }
    for (const char *panel : {"frameDatosCliente", "frameRelacionados", "framePagosBuscar", "framePagosDatosPag",
                              "framePagoBancario", "framePagoSPEI", "framePagosListaPagos"}) {
        const QWidget *p = v->findChild<QWidget *>(QLatin1String(panel));
        ASSERT_TRUE(p) << panel;
        EXPECT_EQ(p->palette().color(QPalette::Window), QColor(Qt::white)) << panel;
        // No border and no caption drawn: no group box.
        EXPECT_FALSE(qobject_cast<const QGroupBox *>(p)) << panel;
        if (const auto *f = qobject_cast<const QFrame *>(p))
            EXPECT_EQ(f->frameShape(), QFrame::NoFrame) << panel;
    }

    v->cmdAyuda->click();
    ASSERT_TRUE(shell::sistema().ModoAyuda);
    ASSERT_NE(ayuda::VentanaAyuda(), nullptr);
    QFocusEvent foco(QEvent::FocusIn, Qt::TabFocusReason);
    QMouseEvent mueve(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    auto clic = [](QWidget *w) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    QWidget *cliente = v->findChild<QWidget *>(QStringLiteral("frameDatosCliente"));
    ASSERT_TRUE(cliente);
    // The receipt's keys show the invoice window's texts.
    const struct {
        QObject *control;
        QEvent *evento;
        const char *clave;
        const char *texto;
    } pasos[] = {
        {v->txtRFC->lineEdit(), &foco, "FRMFACTURAR_PAGOS_TXTRFC",
         "Seleccione el RFC del cliente al que se le generará este documento."},
        {v->cmdSalir, &mueve, "FRMFACTURAR_PAGOS_CMDSALIR", "Salir y descartar los datos."},
        {v->findChild<QWidget *>(QStringLiteral("TDBMontoP")), &foco, "FRMFACTURAR_PAGOS_TDBMONTOP",
         "Monto total del pago. Debe ser mayor o igual a la sumatoria del Importe Pagado de los documentos agregados."},
    };
    for (const auto &p : pasos) {
        ASSERT_TRUE(p.control) << p.clave;
        QCoreApplication::sendEvent(p.control, p.evento);
        EXPECT_EQ(ayuda::UltimaClaveAyuda(), QLatin1String(p.clave));
        EXPECT_EQ(ayuda::VentanaAyuda()->texto(), QString::fromUtf8(p.texto));
    }
    // Over a grid's headings, row numbers and cells the moves reach the
    // widget under the pointer, as the window system delivers them.
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    v->cmdVerCompRelacionados->click();
    for (auto [grid, clave] : {std::pair{v->MSFGDR, "FRMFACTURAR_PAGOS_MSFGDR"},
                               std::pair{v->MSFGrelacionados, "FRMFACTURAR_PAGOS_MSFGRELACIONADOS"}}) {
        for (QWidget *p = grid; p; p = p->parentWidget())
            if (v->TabControl->indexOf(p) >= 0)
                v->TabControl->setCurrentWidget(p);
        QHeaderView *titulos = grid->horizontalHeader();
        QHeaderView *filas = grid->verticalHeader();
        // A row, so that the row numbers show.
        const int antes = grid->rowCount();
        grid->setRowCount(std::max(antes, 1));
        QCoreApplication::processEvents(); // the headers take their room
        const std::pair<QWidget *, QPoint> sitios[] = {
            {titulos->viewport(), QPoint(titulos->sectionViewportPosition(0) + 3, titulos->height() / 2)},
            {filas->viewport(), QPoint(filas->width() / 2, filas->sectionViewportPosition(0) + 3)},
            {grid->viewport(), grid->viewport()->rect().center()},
        };
        for (const auto &[sitio, punto] : sitios) {
            SCOPED_TRACE(sitio == titulos->viewport() ? "headings" : sitio == filas->viewport() ? "row numbers" : "cells");
            QCoreApplication::sendEvent(v->cmdSalir, &mueve); // another key first
            ASSERT_EQ(v->childAt(sitio->mapTo(v.get(), punto)), sitio) << clave;
            QTest::mouseMove(sitio, punto);
            EXPECT_EQ(ayuda::UltimaClaveAyuda(), QLatin1String(clave));
        }
        grid->setRowCount(antes);
    }
    EXPECT_EQ(ayuda::VentanaAyuda()->texto(), u"Lista de los documentos relacionados.");
    clic(cliente);
    EXPECT_EQ(ayuda::UltimaClaveAyuda(), u"FRMFACTURAR_PAGOS_FRAMEDATOSCLIENTE");

    v->cmdVerDatosCliente->click();
    EXPECT_FALSE(v->panelPlegado(QStringLiteral("frameDatosCliente")));
    EXPECT_EQ(v->cmdVerDatosCliente->text(), u"^");
    QCoreApplication::sendEvent(v->txtUUID, &foco); // another key first: the same key twice is not repeated
    clic(cliente);
    EXPECT_EQ(ayuda::UltimaClaveAyuda(), u"FRMFACTURAR_PAGOS_TXTUUID") << "an unfolded panel has no help of its own";
    v->cmdVerPagoBancario->click();
    EXPECT_FALSE(v->panelPlegado(QStringLiteral("framePagoBancario")));
    EXPECT_EQ(v->cmdVerPagoBancario->text(), u"v");
    EXPECT_TRUE(rec.box.entries.isEmpty());

    v->cmdAyuda->click();
    EXPECT_FALSE(shell::sistema().ModoAyuda);
}

// The two ways of adding a paid document explain themselves when the mouse
// moves over them in help mode.
TEST_F(ReciboVentana, AyudaDeLasFormasDeAgregarDocumentos)
{
    ui::ScopedRecordingMessages rec;
    shell::sistema().ModoAyuda = false;
    auto v = ventana();
    v->cmdAyuda->click();
    ASSERT_TRUE(shell::sistema().ModoAyuda);
    QMouseEvent mueve(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    for (auto [opcion, clave] : {std::pair{v->optBuscaPagoFolio, "FRMFACTURAR_PAGOS_OPTBUSCAPAGOFOLIO"},
                                 std::pair{v->optAgregaPagoUUID, "FRMFACTURAR_PAGOS_OPTAGREGAPAGOUUID"}}) {
        QCoreApplication::sendEvent(opcion, &mueve);
        EXPECT_EQ(ayuda::UltimaClaveAyuda(), QLatin1String(clave));
    }
    v->cmdAyuda->click();
    EXPECT_FALSE(shell::sistema().ModoAyuda);
}
