#include "CondicionesCapturadas.h"
#include "Fixture.h"
#include "ayuda/Ayuda.h"
#include "PartidaCapturada.h"
#include "../lines/Teclado.h"

#include "customers/frmGridClientes.h"
#include "invoicing/ControlesCaptura.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "lines/EditorImpuestosWidget.h"
#include "lines/frmDetFactura.h"
#include "shell/main/Comandos.h"
#include "shell/forms/Campos.h"
#include "shell/forms/ListaAlEscribir.h"
#include "platform/ui/Medida.h"
#include "platform/ui/MessageBox.h"
#include "platform/text/Format.h"
#include "shell/core/Sistema.h"
#include "support/TestDb.h"
#include "support/Teclas.h"
#include "shell/common/AmountInWords.h"
#include "platform/crypto/SecretBox.h"
#include "signing/db/RegistroSeries.h"
#include "catalogs40/ConsultaCatalogos40.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <algorithm>
#include <tuple>
#include <functional>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <QLayout>
#include <QGridLayout>
#include <QMap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::invoicing;
using namespace nuv::invoicing::prueba;

namespace {
// The company through the schema chain and the customer URE SA most of these
// captures are made for.
void empresaConClienteURE(db::Db &db)
{
    QString err;
    ASSERT_TRUE(crearEmpresa(db, &err)) << err.toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, CP, DIRECCION, PAIS, "
                                       "RegimenFiscalReceptor) VALUES (1, 'URE SA', 'URE180429TM6', '86991', 'CALLE 5', "
                                       "'MEX - México', '601')")));
}

// The window as the register CAJA1 opens it.
ContextoCaptura contextoCaja()
{
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    ctx.nombrePC = QStringLiteral("CAJA1");
    return ctx;
}

// The stored customer chosen by its RFC, as from the box's list.
void eligeURE(frmFacturar &w)
{
    w.txtRFC->setCurrentIndex(w.txtRFC->findText(QStringLiteral("URE180429TM6")));
    emit w.txtRFC->activated(w.txtRFC->currentIndex());
}
} // namespace

TEST(Ventana, CapturaYGeneraUnaFactura)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, RegimenFiscalReceptor) "
                                       "VALUES (2, 'MOSTRADOR', 'XAXX010101000', '616')")));
    ui::ScopedRecordingMessages mensajes;

    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    ctx.nombrePC = QStringLiteral("CAJA1");
    frmFacturar w(db, ctx);
    EXPECT_EQ(frmFacturar::abierta(), &w);
    EXPECT_EQ(w.cmbDocumento->count(), 4);
    EXPECT_EQ(w.cmbDocumento->currentText(), kFactura);
    EXPECT_EQ(w.txtSerie->currentText(), QStringLiteral("A"));
    EXPECT_EQ(w.txtLugarExpedicion->text(), QStringLiteral("06300"));
    EXPECT_EQ(w.txtTipoDeComprobante->currentText(), QStringLiteral("I - Ingreso"));
    // The project number and its caption belong to one customer only.
    EXPECT_TRUE(w.txtNumProyecto->isHidden());
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->buddy() == w.txtNumProyecto)
            EXPECT_TRUE(l->isHidden()) << l->text().toStdString();
    // Pesos from the start, at their rate of 1.
    EXPECT_TRUE(w.txtMoneda->currentText().startsWith(QStringLiteral("MXN - "))) << w.txtMoneda->currentText().toStdString();
    EXPECT_EQ(w.tdbTipoCambio->text(), QStringLiteral("1"));

    // The place of issue and the regime follow the chosen branch.
    w.cmbSucursal->setCurrentIndex(1);
    EXPECT_EQ(w.txtLugarExpedicion->text(), QStringLiteral("22000"));
    EXPECT_EQ(w.txtRegimen->text(), QStringLiteral("612"));
    w.cmbSucursal->setCurrentIndex(0);
    EXPECT_EQ(w.txtLugarExpedicion->text(), QStringLiteral("06300"));

    // A complement whose window is not installed says so.
    // The pickers hold their names only, none chosen.
    EXPECT_EQ(w.txtTitulo->itemText(0), QStringLiteral("FEMSA"));
    EXPECT_EQ(w.txtComplementos->itemText(0), QStringLiteral("IMPLOCALES"));
    EXPECT_EQ(w.txtTitulo->currentText(), QString());
    EXPECT_EQ(w.txtComplementos->currentText(), QString());
    const int ine = w.txtComplementos->findText(QStringLiteral("INE"));
    w.txtComplementos->setCurrentIndex(ine);
    emit w.txtComplementos->activated(ine);
    EXPECT_TRUE(mensajes.box.texts().join(u'|').contains(QStringLiteral("aún no está disponible")));
    EXPECT_EQ(w.txtComplementos->currentText(), QString());
    mensajes.box.clear();
    // A typed text that is no entry opens nothing and says nothing.
    w.txtComplementos->setEditText(QStringLiteral("IN"));
    emit w.txtComplementos->activated(-1);
    EXPECT_TRUE(mensajes.box.texts().isEmpty());
    EXPECT_EQ(w.txtComplementos->currentText(), QStringLiteral("IN"));
    w.txtComplementos->setEditText(QString());

    // The receiver by RFC.
    w.txtRFC->setCurrentIndex(w.txtRFC->findText(QStringLiteral("URE180429TM6")));
    emit w.txtRFC->activated(w.txtRFC->currentIndex());
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("URE SA"));
    EXPECT_EQ(w.txtCodigoPostal->text(), QStringLiteral("86991"));

    // The stored country names its list entry.
    EXPECT_EQ(w.txtPais->currentIndex(), w.txtPais->findText(QStringLiteral("MEX - México")));
    // A regime chosen for a generic RFC goes to every customer stored with it.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, RegimenFiscalReceptor) "
                                       "VALUES (30, 'MOSTRADOR 2', 'XAXX010101000', '601')")));
    w.txtRFC->setEditText(QStringLiteral("XAXX010101000"));
    const int r612 = w.txtRegimenFiscalReceptor->findText(QStringLiteral("612"), Qt::MatchStartsWith);
    ASSERT_GE(r612, 0);
    w.txtRegimenFiscalReceptor->setCurrentIndex(r612);
    emit w.txtRegimenFiscalReceptor->activated(r612);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE RegimenFiscalReceptor='612'")), 2);
    w.txtRFC->setEditText(QStringLiteral("URE180429TM6"));
    w.txtRegimenFiscalReceptor->setCurrentIndex(w.txtRegimenFiscalReceptor->findText(QStringLiteral("601"), Qt::MatchStartsWith));

    // Header fields.
    ASSERT_GE(w.txtMoneda->findText(QStringLiteral("MXN"), Qt::MatchStartsWith), 0);
    capturarCondiciones(w);
    EXPECT_EQ(w.tdbTipoCambio->text(), QStringLiteral("1"));

    // A line as the line dialog hands it over, with its staged tax.
    agregarPartidaServicio(w, db, 3, QStringLiteral("Servicio"));
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
    EXPECT_EQ(w.MSFGImpuestos->rowCount(), 1);
    EXPECT_EQ(w.tdbTotal->text(), QStringLiteral("$1,160.00"));
    EXPECT_EQ(w.txtImporteLetra->text(), QStringLiteral("( UN MIL CIENTO SESENTA PESOS 00/100 M.N.)"));

    // Generate without series credentials (the fixture's series has no
    // certificate): refused before the save, so no folio is taken and the
    // capture stays as it was.
    w.cmdGenerar->click();
    EXPECT_FALSE(w.procesando());
    EXPECT_EQ(w.FolioDocumento, 0) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), 0);
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    EXPECT_EQ(mensajes.box.entries.last().title, QStringLiteral("NuvCFDIF"));
    EXPECT_TRUE(mensajes.box.entries.last().text.contains(QStringLiteral("no se guardó"))) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS")), 1);
    EXPECT_EQ(w.tdbTotal->text(), QStringLiteral("$1,160.00"));

    // A check that fails shows its message and keeps the capture.
    w.txtFormaPago->setEditText(QString());
    mensajes.box.clear();
    w.cmdGenerar->click();
    EXPECT_FALSE(mensajes.box.entries.isEmpty());
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), 0);
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
}

// An invoice whose only line carries no tax: the capture asks, with no icon,
// before it saves; No keeps the capture and takes no folio.
TEST(Ventana, FacturaSinImpuestosPreguntaSinIcono)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(db, contextoCaja());
    eligeURE(w);
    // The fill by RFC leaves the regime to the user.
    const int r601 = w.txtRegimenFiscalReceptor->findText(QStringLiteral("601"), Qt::MatchStartsWith);
    ASSERT_GE(r601, 0);
    w.txtRegimenFiscalReceptor->setCurrentIndex(r601);
    emit w.txtRegimenFiscalReceptor->activated(r601);
    capturarCondiciones(w);
    auto &p = w.partidas();
    p.FolioTempImpuestos = 7;
    lines::LineaDocumento l = lineaServicio(QStringLiteral("Servicio exento"));
    l.objetoImp = QStringLiteral("01");
    p.partidas.append(l);
    emit p.partidaAgregada(1);
    ASSERT_EQ(w.MSFGfactura->rowCount(), 1);

    mensajes.box.clear();
    mensajes.box.answers = {false};
    w.cmdGenerar->click();
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    const auto &pregunta = mensajes.box.entries.last();
    EXPECT_EQ(pregunta.text, QStringLiteral("No se han agregado impuestos a la Factura, ¿Desea continuar?"))
        << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_EQ(pregunta.title, QStringLiteral("NUVCFDIR (validando partidas)"));
    EXPECT_EQ(pregunta.kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_EQ(pregunta.icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_EQ(w.FolioDocumento, 0);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), 0);
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
}

#include "invoicing/ReglasCaptura.h"

TEST(Ventana, AutocompletadoYRelacionados)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, CP, DIRECCION, PLAZO, CORREO) VALUES "
                                       "(1, 'Comercial Uno', 'CUN010101AA1', '86991', 'CALLE 5', '30', 'a@b.mx'), "
                                       "(2, 'Comercial Dos', 'CDO010101AA1', '86991', 'CALLE 6', '15', 'c@d.mx')")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 7, "
                                       "'5FB2822E-396D-4725-8521-CDC4BDD20CCF'), ('A', 8, NULL)")));
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);

    // A text completes to the first customer in list order and selects the tail.
    QLineEdit *nombre = w.txtNombreCliente->lineEdit();
    nombre->setText(QStringLiteral("comercial "));
    EXPECT_EQ(nombre->text(), QStringLiteral("Comercial Dos"));
    EXPECT_EQ(nombre->selectedText(), QStringLiteral("Dos"));
    auto sale = [](QWidget *c) {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(c, &e);
    };
    sale(w.txtNombreCliente);
    EXPECT_EQ(w.txtRFC->currentText(), QStringLiteral("CDO010101AA1"));
    EXPECT_EQ(w.txtPlazo->text(), QStringLiteral("15"));
    // Emptying the box empties the receiver; a term becomes "0".
    nombre->setText(QStringLiteral(" "));
    EXPECT_EQ(w.txtRFC->currentText(), QString());
    EXPECT_EQ(w.txtDireccion->text(), QString());
    EXPECT_EQ(w.txtPlazo->text(), QStringLiteral("0"));
    // A generic option writes its RFC; a customer's RFC typed afterwards unmarks it.
    w.optExtranjero->click();
    EXPECT_EQ(w.txtRFC->currentText(), kRfcGenericoExtranjero);
    w.txtRFC->setEditText(QStringLiteral("CUN010101AA1"));
    sale(w.txtRFC);
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("Comercial Uno"));
    EXPECT_FALSE(w.optExtranjero->isChecked());
    EXPECT_FALSE(w.optNacional->isChecked());
    EXPECT_EQ(Autocompletar({QStringLiteral("AB"), QStringLiteral("ABC")}, QStringLiteral("abc")), QStringLiteral("ABC"));
    EXPECT_FALSE(Autocompletar({QStringLiteral("AB")}, QStringLiteral("X")).has_value());

    // Related CFDIs: look-up by serie and folio, then Enter on a typed UUID.
    // The switch enables the type with its caption and the captioned frame
    // round the inputs and the grid.
    QLabel *tipoRelacion = w.findChild<QLabel *>(QStringLiteral("lblTipoRelacion"));
    auto *marco = w.findChild<QGroupBox *>(QStringLiteral("frmTipoRel"));
    ASSERT_NE(tipoRelacion, nullptr);
    ASSERT_NE(marco, nullptr);
    EXPECT_EQ(marco->title(), QStringLiteral("Comprobantes Relacionados "));
    for (QWidget *c : std::initializer_list<QWidget *>{w.txtSerieRelacionado, w.txtFolioRelacionado, w.txtUUID,
                                                       w.MSFGrelacionados, w.cmdEliminarRelacionado})
        EXPECT_TRUE(marco->isAncestorOf(c)) << c->objectName().toStdString();
    EXPECT_FALSE(tipoRelacion->isEnabled());
    EXPECT_FALSE(w.txtUUID->isEnabled());
    w.chkTipoRelacion->setChecked(true);
    EXPECT_TRUE(tipoRelacion->isEnabled());
    EXPECT_TRUE(w.txtUUID->isEnabled());
    // Adding is Enter's: no button for it.
    EXPECT_TRUE(w.cmdAgregarRelacionado->isHidden());
    w.txtTipoRelacion->setEditText(QStringLiteral("01 - Nota de crédito de los documentos relacionados"));
    w.txtSerieRelacionado->setText(QStringLiteral("A"));
    w.txtFolioRelacionado->setText(QStringLiteral("7"));
    emit w.txtFolioRelacionado->returnPressed();
    ASSERT_EQ(w.MSFGrelacionados->rowCount(), 1);
    EXPECT_EQ(w.MSFGrelacionados->item(0, 1)->text(), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"));
    w.txtFolioRelacionado->setText(QStringLiteral("8"));
    emit w.txtFolioRelacionado->returnPressed();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("Ese documento no está timbrado")));
    w.txtFolioRelacionado->setText(QStringLiteral("9"));
    emit w.txtFolioRelacionado->returnPressed();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existe ese documento")));
    emit w.txtUUID->returnPressed();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("El campo UUID es requerido")));
    // A text that is no folio fiscal is refused; a typed one goes in trimmed.
    w.txtUUID->setText(QStringLiteral(" A1B2 "));
    emit w.txtUUID->returnPressed();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("El UUID no tiene el formato de un folio fiscal.")));
    EXPECT_EQ(w.MSFGrelacionados->rowCount(), 1);
    const QString tecleado = QStringLiteral("6F1D2A7C-0B3E-4F5A-9C8D-7E6F5A4B3C2D");
    w.txtUUID->setText(QLatin1Char(' ') + tecleado + QLatin1Char(' '));
    emit w.txtUUID->returnPressed();
    ASSERT_EQ(w.MSFGrelacionados->rowCount(), 2);
    EXPECT_EQ(w.MSFGrelacionados->item(1, 1)->text(), tecleado);
    const QList<Relacionado> relacionados = w.documento().relacionados;
    ASSERT_EQ(relacionados.size(), 2);
    EXPECT_EQ(relacionados[0].tipoRelacion, QStringLiteral("01 - Nota de crédito de los documentos relacionados"));
    // Deleting down to no row says there is none left.
    mensajes.box.clear();
    w.MSFGrelacionados->setCurrentCell(1, 0);
    w.cmdEliminarRelacionado->click();
    EXPECT_TRUE(mensajes.box.texts().isEmpty());
    w.MSFGrelacionados->setCurrentCell(0, 0);
    w.cmdEliminarRelacionado->click();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existen partidas de Comprobantes Relacionados")));
    EXPECT_TRUE(w.documento().relacionados.isEmpty());
    // The empty list keeps one blank row.
    ASSERT_EQ(w.MSFGrelacionados->rowCount(), 1);
    EXPECT_TRUE(!w.MSFGrelacionados->item(0, 1) || w.MSFGrelacionados->item(0, 1)->text().isEmpty());
    // The branch handler keeps the place of issue of the branch after a type change.
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kTraslado));
    EXPECT_EQ(w.txtSerie->currentText(), QStringLiteral("T"));
    EXPECT_EQ(w.txtTipoDeComprobante->currentText(), QStringLiteral("T - Traslado"));
    EXPECT_EQ(w.txtIngresoPor->text(), QStringLiteral("TRASLADO"));
}

// The grid always has a row selected (the first until the user picks
// another): deleting removes it. Typed UUIDs keep their case; a folio that
// is a number but no document's says so, one that is no number does nothing.
TEST(Ventana, RelacionadosBorraLaFilaElegidaYBuscaFoliosNumericos)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 1000, "
                                       "'5FB2822E-396D-4725-8521-CDC4BDD20CCF')")));
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);
    w.chkTipoRelacion->setChecked(true);
    w.txtTipoRelacion->setEditText(QStringLiteral("04 - Sustitución de los CFDI previos"));
    auto teclea = [&](const QString &uuid) {
        w.txtUUID->clear();
        QTest::keyClicks(w.txtUUID, uuid);
        QTest::keyClick(w.txtUUID, Qt::Key_Return);
    };
    auto uuids = [&] {
        QStringList r;
        for (const Relacionado &x : w.documento().relacionados)
            r << x.uuid;
        return r;
    };
    const QString uno = QStringLiteral("6f1d2a7c-0b3e-4f5a-9c8d-7e6f5a4b3c2d"), dos = QStringLiteral("ABCDEF01-0B3E-4F5A-9C8D-7E6F5A4B3C2D");
    teclea(uno);
    EXPECT_EQ(uuids(), QStringList{uno});
    // One row, none picked: it goes, one blank row stays and the list is said empty.
    w.cmdEliminarRelacionado->click();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existen partidas de Comprobantes Relacionados")));
    EXPECT_TRUE(uuids().isEmpty());
    EXPECT_EQ(w.MSFGrelacionados->rowCount(), 1);
    // Two rows, none picked: the first goes, silently.
    teclea(uno);
    teclea(dos);
    mensajes.box.clear();
    w.cmdEliminarRelacionado->click();
    EXPECT_TRUE(mensajes.box.texts().isEmpty());
    EXPECT_EQ(uuids(), QStringList{dos});

    // Folio look-ups: the text trimmed; silent ones leave the UUID box alone.
    const struct {
        const char *folio, *mensaje;
        bool agrega;
    } casos[] = {
        {"", nullptr, false},          {"abc", nullptr, false},  {"12-3", nullptr, false},
        {"1.5", "No existe ese documento", false}, {" 999 ", "No existe ese documento", false},
        {" 1000 ", nullptr, true},     {"1e3", nullptr, true},
    };
    w.txtSerieRelacionado->setText(QStringLiteral("A"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.folio);
        mensajes.box.clear();
        w.txtUUID->setText(QStringLiteral("X"));
        const qsizetype antes = uuids().size();
        w.txtFolioRelacionado->setText(QString::fromUtf8(c.folio));
        emit w.txtFolioRelacionado->returnPressed();
        EXPECT_EQ(mensajes.box.texts(), c.mensaje ? QStringList{QString::fromUtf8(c.mensaje)} : QStringList{});
        EXPECT_EQ(uuids().size(), antes + (c.agrega ? 1 : 0));
        if (c.agrega)
            EXPECT_EQ(uuids().last(), QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"));
        EXPECT_EQ(w.txtUUID->text(), !c.mensaje && !c.agrega ? QStringLiteral("X") : QString());
    }
}

TEST(Ventana, PanelesAddendaYExtrasImpresos)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    db.exec(QStringLiteral("DELETE FROM VARSIS"));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (RFC, CONTRIBUYENTE, CP, PAGARE, PINTERES, PPLAZO, SERVICIO, "
                                       "TSERVICIO) VALUES ('EKU9003173C9', 'ESCUELA', '06300', 1, 2, '30 días', 0, 'x')")))
        << db.lastError().toStdString();
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);

    // Printed extras from the issuer's data.
    EXPECT_TRUE(w.chkPagare->isChecked());
    EXPECT_FALSE(w.chkServicio->isEnabled());
    EXPECT_EQ(w.documento().textoPagare, QStringLiteral("2/30 días"));
    EXPECT_EQ(w.documento().textoServicio, QString());
    w.chkPagare->setChecked(false);
    EXPECT_EQ(w.documento().textoPagare, QString());
    w.chkPagare->setChecked(true);
    EXPECT_EQ(w.documento().textoPagare, QStringLiteral("2/30 días"));

    // Panels start folded; the title check boxes unfold and fold them.
    // A folded panel still shows its title row over a light-gray rule.
    for (const char *p : {"frameDatosCliente", "frameRelacionados", "frameAddendas", "frameComplementos", "frameImpuestos"}) {
        const QString n = QString::fromLatin1(p);
        EXPECT_FALSE(w.panelDesplegado(n)) << p;
        auto *regla = w.findChild<QFrame *>(QStringLiteral("linea") + n.mid(5));
        ASSERT_TRUE(regla) << p;
        EXPECT_EQ(regla->frameShape(), QFrame::HLine);
        EXPECT_TRUE(regla->isVisibleTo(w.findChild<QWidget *>(n))) << p;
        EXPECT_EQ(regla->styleSheet(), QStringLiteral("color: lightgray"));
    }
    w.findChild<QPushButton *>(QStringLiteral("cmdVerDatosCliente"))->click();
    EXPECT_TRUE(w.panelDesplegado(QStringLiteral("frameDatosCliente")));
    w.chkAddenda->setChecked(true);
    EXPECT_TRUE(w.panelDesplegado(QStringLiteral("frameAddendas")));
    EXPECT_TRUE(w.txtTitulo->isEnabled());
    EXPECT_TRUE(w.findChild<QLabel *>(QStringLiteral("lblTitulo"))->isEnabled());

    // Free addenda rows: both boxes required, texts cleaned. The grid keeps
    // one blank row while it holds none.
    auto filaEnBlanco = [&] {
        return w.MSFGaddenda->rowCount() == 1 && (!w.MSFGaddenda->item(0, 0) || w.MSFGaddenda->item(0, 0)->text().isEmpty());
    };
    EXPECT_TRUE(filaEnBlanco());
    // Its columns as designed.
    EXPECT_EQ(w.MSFGaddenda->columnWidth(0), 2000 / 15);
    EXPECT_EQ(w.MSFGaddenda->columnWidth(1), 6600 / 15);
    for (const char *campo : {"NombreCampo", "ValorCampo"}) {
        const QString nombre = QString::fromLatin1(campo);
        mensajes.box.clear();
        w.cmdAgregarCampo->click();
        ASSERT_EQ(mensajes.box.entries.size(), 1) << campo;
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"));
        EXPECT_EQ(mensajes.box.entries[0].title, QStringLiteral("NUVCFDIR (Validando  el campo ") + nombre + u')');
        w.txtNombreCampo->setText(QStringLiteral("PEDIDO"));
    }
    w.txtValorCampo->setText(QStringLiteral("P-1"));
    w.cmdAgregarCampo->click();
    ASSERT_EQ(w.documento().addenda.size(), 1);
    EXPECT_EQ(w.documento().addenda[0].valor, QStringLiteral("P-1"));
    // Clearing the switch empties the addenda name and keeps the rows.
    w.txtTitulo->setCurrentIndex(w.txtTitulo->findText(QStringLiteral("PEMEX")));
    w.chkAddenda->setChecked(false);
    EXPECT_EQ(w.documento().titulo, QString());
    EXPECT_EQ(w.documento().addenda.size(), 1);
    EXPECT_FALSE(w.panelDesplegado(QStringLiteral("frameAddendas")));
    EXPECT_EQ(w.MSFGaddenda->rowCount(), 1);
    w.chkAddenda->setChecked(true);
    w.txtNombreCampo->setText(QStringLiteral("OC"));
    w.txtValorCampo->setText(QStringLiteral("77"));
    w.cmdAgregarCampo->click();
    ASSERT_EQ(w.MSFGaddenda->rowCount(), 2);
    w.chkAddenda->setChecked(false);
    // Deleting one of two rows leaves the other, with no message.
    mensajes.box.clear();
    w.MSFGaddenda->setCurrentCell(0, 0);
    w.cmdEliminarCampo->click();
    ASSERT_EQ(w.documento().addenda.size(), 1);
    EXPECT_EQ(w.documento().addenda[0].nombre, QStringLiteral("OC"));
    EXPECT_TRUE(mensajes.box.texts().isEmpty());
    // The only row, then the blank one: the blank row stays, and each says so.
    for (int i = 0; i < 2; ++i) {
        mensajes.box.clear();
        w.MSFGaddenda->setCurrentCell(0, 0);
        w.cmdEliminarCampo->click();
        EXPECT_TRUE(filaEnBlanco()) << i;
        EXPECT_TRUE(w.documento().addenda.isEmpty()) << i;
        EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("No existen partidas en la Addenda")}) << i;
    }
    // The next row takes the blank one.
    w.chkAddenda->setChecked(true);
    w.txtNombreCampo->setText(QStringLiteral("OC"));
    w.txtValorCampo->setText(QStringLiteral("78"));
    w.cmdAgregarCampo->click();
    EXPECT_EQ(w.MSFGaddenda->rowCount(), 1);
    ASSERT_EQ(w.documento().addenda.size(), 1);
    EXPECT_EQ(w.documento().addenda[0].valor, QStringLiteral("78"));
    w.chkAddenda->setChecked(false);
    EXPECT_FALSE(w.findChild<QLabel *>(QStringLiteral("lblTitulo"))->isEnabled());

    // Both pickers take a typed text too; clearing the switch empties it and
    // greys the picker with its caption.
    auto *tipo = w.findChild<QLabel *>(QStringLiteral("lblTipoComplemento"));
    EXPECT_FALSE(tipo->isEnabled());
    for (auto [chk, picker, caption] : {std::tuple{w.chkComplemento, w.txtComplementos, tipo},
                                        std::tuple{w.chkAddenda, w.txtTitulo, w.findChild<QLabel *>(QStringLiteral("lblTitulo"))}}) {
        chk->setChecked(true);
        EXPECT_TRUE(caption->isEnabled());
        ASSERT_TRUE(picker->isEditable());
        picker->setCurrentIndex(-1);
        picker->setEditText(QStringLiteral("OTRO"));
        chk->setChecked(false);
        EXPECT_EQ(picker->currentText(), QString()) << caption->text().toStdString();
        EXPECT_FALSE(picker->isEnabled());
        EXPECT_FALSE(caption->isEnabled());
    }
}

TEST(Ventana, EliminarPartidaBorraSusImpuestosEscalonados)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);
    auto &p = w.partidas();
    p.FolioTempImpuestos = 4;
    for (int control : {1, 2}) {
        lines::LineaDocumento l;
        l.articulo = QStringLiteral("A%1").arg(control);
        l.importe = text::Decimal::fromString(QStringLiteral("100"));
        l.control = control;
        p.partidas.append(l);
        stageImpuesto(db, kUsuario, 4, control, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("100"),
                      QStringLiteral("0.16"), QStringLiteral("16"));
    }
    emit p.partidaAgregada(2);
    ASSERT_EQ(w.MSFGImpuestos->rowCount(), 2);
    w.MSFGfactura->setCurrentCell(0, 0);
    EXPECT_EQ(w.renglonSeleccionado(), 1);
    w.cmdEliminarPartida->click();
    ASSERT_EQ(p.partidas.size(), 1);
    EXPECT_EQ(p.partidas[0].control, 2); // ids are never renumbered
    EXPECT_EQ(w.MSFGImpuestos->rowCount(), 1);
    EXPECT_EQ(p.FolioTempImpuestos, 4);
    w.MSFGfactura->setCurrentCell(0, 0);
    w.cmdEliminarPartida->click();
    EXPECT_EQ(p.FolioTempImpuestos, 0);
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existen partidas en la factura")));
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS")), 0);
}

using nuv::lines::test::elige;
using nuv::lines::test::teclea;

TEST(Ventana, PartidasPorElDialogoDeLinea)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    for (const char *sql :
         {"INSERT INTO CAT_OBJETOIMP (C_OBJETOIMP, DESCRIPCION) VALUES ('01', 'No objeto de impuesto.')",
          "INSERT INTO CAT_OBJETOIMP (C_OBJETOIMP, DESCRIPCION) VALUES ('02', 'Sí objeto de impuesto.')",
          "INSERT INTO CAT_TIPOFACTOR (C_TIPOFACTOR) VALUES ('Tasa')",
          "INSERT INTO CAT_TASAOCUOTA (RANGOOFIJO, C_TASAOCUOTA_VALORMINIMO, C_TASAOCUOTA_VALORMAXIMO, IMPUESTO, FACTOR, "
          "TRASLADO, RETENCION) VALUES ('Fijo', '', '0.160000', 'IVA', 'Tasa', 'Sí', 'No')",
          "INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES ('H87', 'Pieza')",
          "INSERT INTO CAT_CLAVEPRODSERV (C_CLAVEPRODSERV, DESCRIPCION) VALUES ('43211507', 'Computadoras')",
          "INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO, PGRAVADO, PDESCUENTO, CLAVEPRODSERV, "
          "CLAVEUNIDAD, OBJETOIMP) VALUES ('PC-01', 'COMPUTADORA', 'PZA', 1000, 16, 0, '43211507', 'H87', '02')",
          "INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, CP, DIRECCION, PLAZO, CORREO) VALUES "
          "(1, 'URE SA', 'URE180429TM6', '86991', 'CALLE 5', '30', 'pagos@ure.mx')"})
        ASSERT_TRUE(db.exec(QString::fromUtf8(sql))) << sql << db.lastError().toStdString();
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);
    w.txtMoneda->setCurrentIndex(w.txtMoneda->findText(QStringLiteral("MXN"), Qt::MatchStartsWith));
    auto impuestosEscalonados = [&] {
        return cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN=?"), {kUsuario});
    };

    // "Buscar Cliente": the picked customer fills the receiver.
    customers::frmGridClientes *clientes = w.buscarCliente();
    auto *lista = clientes->findChild<QTableWidget *>();
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->rowCount(), 1);
    lista->setCurrentCell(0, 0);
    clientes->elige();
    EXPECT_EQ(w.txtRFC->currentText(), QStringLiteral("URE180429TM6"));
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("URE SA"));
    EXPECT_EQ(w.txtPlazo->text(), QStringLiteral("30"));
    EXPECT_EQ(w.txtCorreoElectronico->text(), QStringLiteral("pagos@ure.mx"));

    // Add: two computers with IVA.
    EXPECT_EQ(w.abrirDetalle(2), nullptr); // no line to change yet
    // "Agregar partida", the computer picked from the list, the quantity and IVA 16 %, "Aceptar".
    auto agregaComputadoras = [&](const char *cantidad) {
        w.cmdAgregarPartida->click();
        auto *d = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
        if (!d || d->documento() != &w.partidas())
            return d;
        d->TxtBusqueda->setText(QStringLiteral("PC"));
        if (d->DataGridPartidas->rowCount() == 1)
            d->DataGridPartidas_DblClick(0);
        teclea(d->tdbCantidad, QString::fromLatin1(cantidad));
        elige(d->impuestos->txtTipoImpuesto, QStringLiteral("Traslado"));
        elige(d->impuestos->txtImpuesto, QStringLiteral("IVA"));
        elige(d->impuestos->txtTipoFactor, QStringLiteral("Tasa"));
        elige(d->impuestos->txtTasaOCuota, QStringLiteral("0.160000"));
        d->impuestos->cmdAgregaImpuesto->click();
        d->cmdAceptar->click();
        return d;
    };
    EXPECT_TRUE(w.chkImpuestoPartida->isEnabled());
    lines::frmDetFactura *det = agregaComputadoras("2");
    ASSERT_NE(det, nullptr);
    ASSERT_EQ(det->documento(), &w.partidas());
    ASSERT_EQ(w.partidas().Partida(), 1) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
    EXPECT_FALSE(w.chkImpuestoPartida->isEnabled()); // fixed by the first line
    EXPECT_EQ(w.MSFGImpuestos->rowCount(), 1);
    EXPECT_EQ(impuestosEscalonados(), 1);
    EXPECT_EQ(w.tdbTotal->text(), QStringLiteral("$2,320.00"));
    EXPECT_EQ(w.partidas().totalDocumento, text::Decimal::fromString(QStringLiteral("2320")));
    // The tax grid shows base, rate and amount with six decimals.
    EXPECT_EQ(w.MSFGImpuestos->item(0, 2)->text(), QStringLiteral("2000.000000"));
    EXPECT_EQ(w.MSFGImpuestos->item(0, 5)->text(), QStringLiteral("0.160000"));
    EXPECT_EQ(w.MSFGImpuestos->item(0, 6)->text(), QStringLiteral("320.000000"));
    // "Incluir detalle de impuestos en PDF" switches the printout's detail.
    w.chckDetallado->setChecked(true);
    EXPECT_EQ(shell::sistema().ReporteDetallado, 1);
    w.chckDetallado->setChecked(false);
    EXPECT_EQ(shell::sistema().ReporteDetallado, 0);
    det->close();

    // Change: Enter on the selected line opens the dialog on it, as a double
    // click does; three computers re-price the tax.
    w.MSFGfactura->setCurrentCell(0, 0);
    {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w.MSFGfactura, &enter);
    }
    det = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
    ASSERT_NE(det, nullptr);
    EXPECT_TRUE(det->isVisible());
    EXPECT_EQ(det->txtArticulo->text(), QStringLiteral("PC-01"));
    EXPECT_EQ(det->tdbCantidad->valor(), text::Decimal::fromString(QStringLiteral("2")));
    teclea(det->tdbCantidad, QStringLiteral("3"));
    det->cmdAceptar->click();
    EXPECT_FALSE(det->isVisible());
    ASSERT_EQ(w.partidas().Partida(), 1);
    EXPECT_EQ(w.partidas().partidas[0].importe, text::Decimal::fromString(QStringLiteral("3000")));
    EXPECT_EQ(impuestosEscalonados(), 1);
    EXPECT_EQ(text::Decimal::fromVariant(db.scalar(QStringLiteral("SELECT IMPORTE FROM TEMP_IMPUESTOS WHERE QUIEN=?"),
                                                   {kUsuario})),
              text::Decimal::fromString(QStringLiteral("480")));
    EXPECT_EQ(w.tdbTotal->text(), QStringLiteral("$3,480.00"));

    // Delete: the line, its staged tax and the key go.
    w.MSFGfactura->setCurrentCell(0, 0);
    w.cmdEliminarPartida->click();
    EXPECT_EQ(w.partidas().Partida(), 0);
    // Both grids keep one blank row.
    for (QTableWidget *g : {w.MSFGfactura, w.MSFGImpuestos}) {
        ASSERT_EQ(g->rowCount(), 1) << g->objectName().toStdString();
        EXPECT_TRUE(!g->item(0, 0) || g->item(0, 0)->text().isEmpty()) << g->objectName().toStdString();
    }
    EXPECT_EQ(impuestosEscalonados(), 0);
    EXPECT_EQ(w.partidas().FolioTempImpuestos, 0);
    EXPECT_EQ(w.tdbTotal->text(), QStringLiteral("$0.00"));

    // The close box closes the dialog and leaves the staged rows; "Salir"
    // removes them.
    det = agregaComputadoras("1");
    ASSERT_NE(det, nullptr);
    ASSERT_EQ(impuestosEscalonados(), 1) << mensajes.box.texts().join(u'|').toStdString();
    w.show();
    w.close();
    EXPECT_EQ(impuestosEscalonados(), 1);
    EXPECT_FALSE(det->isVisible());
    w.show();
    w.cmdSalir->click();
    EXPECT_EQ(impuestosEscalonados(), 0);
    EXPECT_FALSE(w.isVisible());
}

TEST(Ventana, AyudaContextual)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ui::ScopedRecordingMessages mensajes;
    shell::sistema().ModoAyuda = false;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(t->db(), ctx);
    auto foco = [](QWidget *c) {
        QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(c, &e);
    };
    auto raton = [](QWidget *c) {
        QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), c->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    };
    auto clic = [](QWidget *c) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), c->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    };

    // Help mode off: no event shows anything and the last key stays.
    const QString antes = ayuda::UltimaClaveAyuda();
    foco(w.txtRFC);
    EXPECT_EQ(ayuda::VentanaAyuda(), nullptr);
    EXPECT_EQ(ayuda::UltimaClaveAyuda(), antes);

    w.cmdAyuda->click();
    EXPECT_TRUE(shell::sistema().ModoAyuda);
    ayuda::frmAyuda *globo = ayuda::VentanaAyuda();
    ASSERT_NE(globo, nullptr);
    EXPECT_TRUE(globo->isVisible());
    EXPECT_EQ(globo->windowTitle(), u"Ayuda");
    EXPECT_EQ(globo->texto(), u"Seleccione un componente del formulario para obtener información acerca de él.");
    // The balloon stands right of the window, at the top of the screen.
    EXPECT_GT(globo->x(), w.frameGeometry().right());
    EXPECT_EQ(globo->y(), 0);

    QWidget *panel = w.findChild<QWidget *>(QStringLiteral("frameDatosCliente"));
    ASSERT_NE(panel, nullptr);
    const struct {
        std::function<void()> evento;
        const char *clave;
        QString texto;
    } pasos[] = {
        {[&] { foco(w.txtRFC); }, "FRMFACTURAR_TXTRFC",
         QStringLiteral("Seleccione el RFC del cliente al que se le generará este documento.")},
        {[&] { raton(w.cmdGenerar); }, "FRMFACTURAR_CMDGENERAR", QStringLiteral("Genera el documento y lo manda a timbrar.")},
        // A field sends its key on focus only, and its mouse moves do not
        // reach the window's surface.
        {[&] { raton(w.txtRFC); }, "FRMFACTURAR_CMDGENERAR", QStringLiteral("Genera el documento y lo manda a timbrar.")},
        {[&] { raton(&w); }, "FRMFACTURAR_FORM",
         QStringLiteral("Seleccione un componente del formulario para obtener información acerca de él.")},
        // A folded panel answers a click with its own key.
        {[&] { clic(panel); }, "FRMFACTURAR_FRAMEDATOSCLIENTE",
         QStringLiteral("Datos del domicilio del cliente, dar clic en el botón a la derecha para desplegar.")},
        // Several lines, shown one under the other.
        {[&] { foco(w.cmbDocumento); }, "FRMFACTURAR_CMBDOCUMENTO",
         QStringLiteral("Seleccione el tipo de documento a generar:\n - Factura\n - Nota de Crédito\n - Nota de Cargo\n"
                        " - Nota de Descuento\n - Recibo de Pago\n - Factura Global")},
        // No entry for the tax grid: the text stays, the key is remembered.
        {[&] { raton(w.MSFGImpuestos); }, "FRMFACTURAR_MSFGIMPUESTOS",
         QStringLiteral("Seleccione el tipo de documento a generar:\n - Factura\n - Nota de Crédito\n - Nota de Cargo\n"
                        " - Nota de Descuento\n - Recibo de Pago\n - Factura Global")},
    };
    for (const auto &p : pasos) {
        p.evento();
        EXPECT_EQ(ayuda::UltimaClaveAyuda(), QLatin1String(p.clave));
        EXPECT_EQ(globo->texto(), p.texto) << p.clave;
    }
    // The same key again leaves a text set meanwhile alone.
    foco(w.MSFGfactura);
    globo->MostrarMensaje(QStringLiteral("x"));
    raton(w.MSFGfactura);
    EXPECT_EQ(globo->texto(), u"x");
    w.findChild<QPushButton *>(QStringLiteral("cmdVerDatosCliente"))->click();
    EXPECT_TRUE(w.panelDesplegado(QStringLiteral("frameDatosCliente")));
    clic(w.findChild<QWidget *>(QStringLiteral("lblFrameDatosCliente"))); // unfolded: nothing
    EXPECT_EQ(ayuda::UltimaClaveAyuda(), u"FRMFACTURAR_MSFGFACTURA");

    w.cmdAyuda->click();
    EXPECT_FALSE(shell::sistema().ModoAyuda);
    EXPECT_EQ(ayuda::VentanaAyuda(), nullptr);
    raton(w.cmdSalir);
    EXPECT_EQ(ayuda::UltimaClaveAyuda(), u"FRMFACTURAR_MSFGFACTURA");

    // On again: a new balloon with its first text; the last key is still
    // remembered, so pointing at it again changes nothing.
    w.cmdAyuda->click();
    ASSERT_NE(ayuda::VentanaAyuda(), nullptr);
    raton(w.MSFGfactura);
    EXPECT_EQ(ayuda::VentanaAyuda()->texto(),
              u"Seleccione un componente del formulario para obtener información acerca de él.");
    // Closing the balloon with its close box ends help mode.
    ayuda::VentanaAyuda()->close();
    EXPECT_FALSE(shell::sistema().ModoAyuda);
    EXPECT_EQ(ayuda::VentanaAyuda(), nullptr);
    EXPECT_TRUE(mensajes.box.entries.isEmpty());
}

TEST(Ventana, ReceptorElegidoYEncabezadoComoLoVeElUsuario)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    // Two counter customers share the generic RFC.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, CP, DIRECCION, PLAZO) VALUES "
                                       "(1, 'MOSTRADOR NORTE', 'XAXX010101000', '06300', 'NORTE 1', '7'), "
                                       "(2, 'MOSTRADOR SUR', 'XAXX010101000', '22000', 'SUR 2', '15')")));
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);

    // The entry chosen names its customer, not just the first with that RFC;
    // an empty term box starts at 0, one holding a term takes the customer's.
    for (const auto &[id, direccion, plazoAntes, plazo] :
         {std::tuple{2, "SUR 2", "", "0"}, std::tuple{1, "NORTE 1", "0", "7"}, std::tuple{2, "SUR 2", "3", "15"}}) {
        w.txtPlazo->setText(QString::fromLatin1(plazoAntes));
        const int i = w.txtRFC->findData(id);
        ASSERT_GE(i, 0);
        w.txtRFC->setCurrentIndex(i);
        emit w.txtRFC->activated(i);
        EXPECT_EQ(w.txtDireccion->text(), QString::fromLatin1(direccion)) << id;
        EXPECT_EQ(w.txtPlazo->text(), QString::fromLatin1(plazo)) << id << plazoAntes;
    }
    // The RFC with no entry chosen: each customer fills in turn, so the
    // first one starts an empty term box at 0 and the last one's term stands.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, DIRECCION, PLAZO) VALUES "
                                       "(3, 'EXTRANJERO', 'XEXX010101000', 'UNO', '20'), "
                                       "(4, 'EXTRANJERO', 'XEXX010101000', 'DOS', '30')")));
    w.txtPlazo->clear();
    {
        const QSignalBlocker sinCompletar(w.txtRFC), sinTeclear(w.txtRFC->lineEdit());
        w.txtRFC->setCurrentIndex(-1);
        w.txtRFC->setEditText(QStringLiteral("XEXX010101000"));
    }
    {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.txtRFC, &e);
    }
    EXPECT_EQ(w.txtDireccion->text(), QStringLiteral("DOS"));
    EXPECT_EQ(w.txtPlazo->text(), QStringLiteral("30"));

    // A branch with no series of the type says so in a box without icon.
    mensajes.box.clear();
    w.cmbSucursal->setCurrentIndex(1);
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(QStringLiteral("Nota de Crédito")));
    const auto sinSerie = std::find_if(mensajes.box.entries.cbegin(), mensajes.box.entries.cend(), [](const auto &e) {
        return e.text == QStringLiteral("La Sucursal no cuenta con Serie para ese Tipo de Documento Nota de Crédito, "
                                        "Ingrese una Serie en Sellos Digitales");
    });
    ASSERT_NE(sinSerie, mensajes.box.entries.cend()) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_EQ(sinSerie->kind, ui::RecordingMessageBox::Kind::Plain);
    w.cmbSucursal->setCurrentIndex(0);
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kFactura));

    // With use and regime both empty, Preview names the use first and
    // Generate the regime first.
    for (const auto &[boton, usoPrimero] : {std::pair{w.cmdPreview, true}, std::pair{w.cmdGenerar, false}}) {
        w.txtUsoCFDI->setEditText(QString());
        w.txtRegimenFiscalReceptor->setEditText(QString());
        mensajes.box.clear();
        boton->click();
        const QString texto = mensajes.box.texts().join(u'\n');
        const qsizetype uso = texto.indexOf(QStringLiteral("Uso CFDI"));
        const qsizetype regimen = texto.indexOf(QStringLiteral("Régimen Fiscal Receptor"));
        ASSERT_GE(uso, 0) << texto.toStdString();
        ASSERT_GE(regimen, 0) << texto.toStdString();
        EXPECT_EQ(uso < regimen, usoPrimero) << texto.toStdString();
    }

    // The foreign-trade complement lets a foreign postal code be typed.
    auto tecleaCP = [&](const QString &texto) {
        w.txtCodigoPostal->clear();
        for (QChar c : texto) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w.txtCodigoPostal, &k);
        }
        return w.txtCodigoPostal->text();
    };
    EXPECT_EQ(tecleaCP(QStringLiteral("K1A0B1")), QStringLiteral("101"));
    w.txtComplementos->setCurrentIndex(w.txtComplementos->findText(QStringLiteral("COMERCIO EXTERIOR")));
    EXPECT_EQ(tecleaCP(QStringLiteral("K1A0B1")), QStringLiteral("K1A0B1"));
    w.txtComplementos->setCurrentIndex(-1);
    EXPECT_EQ(tecleaCP(QStringLiteral("K1A0B1")), QStringLiteral("101"));
    // Address boxes take capitals.
    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w.txtColonia, &k);
    EXPECT_EQ(w.txtColonia->currentText(), QStringLiteral("A"));
}

// The receiver's regime and use filter each other, by choice and on leaving
// their boxes; a fill by name brings the customer's regime and its cascade;
// leaving the postal code looks it up.
// Opening on a first branch with no invoice series: the type's choice and
// the reload of the series that ends the opening each say so. The first
// branch is the first the database returns, not the lowest.
TEST(Ventana, SinSerieEnLaPrimeraSucursalAvisaAlAbrir)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ASSERT_TRUE(t->db().exec(QStringLiteral("DELETE FROM SUCURSALES")));
    ASSERT_TRUE(t->db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, REGIMEN, CP) VALUES ('0', '601', '06300')")));
    ASSERT_TRUE(t->db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, REGIMEN, CP) VALUES ('-1', '601', '06300')")));
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(t->db(), ctx);
    const QString aviso = QStringLiteral("La Sucursal no cuenta con Serie para ese Tipo de Documento Factura, Ingrese una Serie "
                                         "en Sellos Digitales");
    EXPECT_EQ(mensajes.box.texts(), (QStringList{aviso, aviso}));
    EXPECT_EQ(w.cmbSucursal->currentText(), QStringLiteral("0"));
    EXPECT_EQ(w.cmbSucursal->itemText(1), QStringLiteral("-1"));
    EXPECT_EQ(w.txtSerie->count(), 0);

    // With no branch at all the type's choice and the reload say it too,
    // and the customer lists stay empty.
    ASSERT_TRUE(t->db().exec(QStringLiteral("DELETE FROM SUCURSALES")));
    ASSERT_TRUE(t->db().exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC) VALUES "
                                            "(1, 'Comercial Uno', 'CUN010101AA1')")));
    mensajes.box.clear();
    frmFacturar sinSucursal(t->db(), ctx);
    EXPECT_EQ(mensajes.box.texts(), (QStringList{aviso, aviso}));
    EXPECT_TRUE(sinSucursal.cmbSucursal->currentText().isEmpty());
    EXPECT_EQ(sinSucursal.cmbDocumento->currentText(), kFactura);
    EXPECT_EQ(sinSucursal.txtRFC->count(), 0);
    EXPECT_EQ(sinSucursal.txtNombreCliente->count(), 0);
    // A branch brings them back.
    ASSERT_TRUE(t->db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, REGIMEN, CP) VALUES ('0', '601', '06300')")));
    frmFacturar conSucursal(t->db(), ctx);
    EXPECT_EQ(conSucursal.txtRFC->count(), 1);
    EXPECT_EQ(conSucursal.txtNombreCliente->count(), 1);
}

TEST(Ventana, RegimenYUsoSeFiltranEntreSiYElNombreTraeElRegimen)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_USOCFDI SET C_REGIMENFISCALRECEPTOR='612' WHERE C_USOCFDI='G01'")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC, PAIS) VALUES "
                                       "(3, 'SIN REGIMEN SA', 'SRE190101AB1', 'MEX - México')")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES "
                                       "('CMX', 'MEX', 'CIUDAD DE MEXICO')")));
    // The remembered choices belong to the program: this test starts and ends without them.
    catalogs40::selecciones() = {};
    const auto limpia = qScopeGuard([] { catalogs40::selecciones() = {}; });
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);
    // The receiver's boxes take as many characters as their columns.
    for (const auto &[nombre, largo] : {std::pair{"txtCodigoPostal", 50}, std::pair{"txtDireccion", 190},
                                        std::pair{"txtCorreoElectronico", 400}, std::pair{"txtNumCtaPag", 100}})
        EXPECT_EQ(w.findChild<QLineEdit *>(QString::fromLatin1(nombre))->maxLength(), largo) << nombre;

    auto elige = [](QComboBox *c, const QString &inicio) {
        const int i = c->findText(inicio, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << inicio.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    };
    auto sale = [](QWidget *c) {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(c, &e);
    };
    auto claves = [](QComboBox *c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i).section(QLatin1Char(' '), 0, 0);
        return l;
    };
    auto nombre = [&](const QString &n) {
        const int i = w.txtNombreCliente->findText(n);
        ASSERT_GE(i, 0);
        w.txtNombreCliente->setCurrentIndex(i);
        emit w.txtNombreCliente->activated(i);
    };
    const QStringList todosLosUsos{"G01", "G02", "G03", "S01"};

    // A use leaves the regimes it allows; a regime the uses that allow it,
    // the remembered use shown again.
    ASSERT_NO_FATAL_FAILURE(elige(w.txtUsoCFDI, QStringLiteral("G01")));
    EXPECT_EQ(catalogs40::selecciones().UsoCFDISeleccionado, QStringLiteral("G01"));
    EXPECT_EQ(claves(w.txtRegimenFiscalReceptor), QStringList{"612"});
    ASSERT_NO_FATAL_FAILURE(elige(w.txtRegimenFiscalReceptor, QStringLiteral("612")));
    EXPECT_EQ(claves(w.txtUsoCFDI), todosLosUsos);
    EXPECT_TRUE(w.txtUsoCFDI->currentText().startsWith(QStringLiteral("G01 - ")));

    // Leaving the boxes does the same (and writes no customer).
    w.txtRegimenFiscalReceptor->setEditText(QStringLiteral("601"));
    sale(w.txtRegimenFiscalReceptor);
    EXPECT_EQ(catalogs40::selecciones().RegimenReceptorSeleccionado, QStringLiteral("601"));
    EXPECT_EQ(claves(w.txtUsoCFDI), (QStringList{"G02", "G03", "S01"}));
    EXPECT_TRUE(w.txtRegimenFiscalReceptor->currentText().startsWith(QStringLiteral("601 - ")));
    w.txtUsoCFDI->setEditText(QStringLiteral("G03 - Gastos en general"));
    sale(w.txtUsoCFDI);
    EXPECT_EQ(catalogs40::selecciones().UsoCFDISeleccionado, QStringLiteral("G03"));
    EXPECT_EQ(claves(w.txtRegimenFiscalReceptor), (QStringList{"601", "612", "616"}));

    // By name: the customer's regime, and its cascade.
    ASSERT_NO_FATAL_FAILURE(elige(w.txtRegimenFiscalReceptor, QStringLiteral("612")));
    ASSERT_TRUE(claves(w.txtUsoCFDI).contains(QStringLiteral("G01")));
    ASSERT_NO_FATAL_FAILURE(nombre(QStringLiteral("URE SA")));
    EXPECT_TRUE(w.txtRegimenFiscalReceptor->currentText().startsWith(QStringLiteral("601 - ")));
    EXPECT_EQ(catalogs40::selecciones().RegimenReceptorSeleccionado, QStringLiteral("601"));
    EXPECT_EQ(claves(w.txtUsoCFDI), (QStringList{"G02", "G03", "S01"}));
    EXPECT_TRUE(w.txtUsoCFDI->currentText().startsWith(QStringLiteral("G03 - ")));
    // A customer with no regime stored leaves none of the previous one.
    ASSERT_NO_FATAL_FAILURE(nombre(QStringLiteral("SIN REGIMEN SA")));
    EXPECT_EQ(w.txtRegimenFiscalReceptor->currentText(), QString());
    // By RFC the regime is not touched.
    w.txtRFC->setCurrentIndex(w.txtRFC->findText(QStringLiteral("URE180429TM6")));
    emit w.txtRFC->activated(w.txtRFC->currentIndex());
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("URE SA"));
    EXPECT_EQ(w.txtRegimenFiscalReceptor->currentText(), QString());

    // With a global invoice neither choice filters anything.
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kFacturaGlobal));
    const QStringList regimenes = claves(w.txtRegimenFiscalReceptor);
    catalogs40::selecciones() = {};
    if (const int i = w.txtUsoCFDI->findText(QStringLiteral("G01"), Qt::MatchStartsWith); i >= 0) {
        w.txtUsoCFDI->setCurrentIndex(i);
        emit w.txtUsoCFDI->activated(i);
    }
    EXPECT_EQ(claves(w.txtRegimenFiscalReceptor), regimenes);
    EXPECT_TRUE(catalogs40::selecciones().UsoCFDISeleccionado.isEmpty());
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kFactura));

    // Leaving the postal-code box looks the code up.
    w.txtPais->setEditText(QStringLiteral("MEX - México"));
    {
        const QSignalBlocker b(w.txtCodigoPostal);
        w.txtCodigoPostal->setText(QStringLiteral("06300"));
    }
    w.txtEstado->clear();
    sale(w.txtCodigoPostal);
    EXPECT_EQ(w.txtEstado->currentText(), QStringLiteral("CIUDAD DE MEXICO"));
}

// The payment method sets the form of payment at every change and on leaving
// its box; the currency sets the mask at every change (a preset too) and
// asks for the rate on leaving its box.
TEST(Ventana, MetodoDePagoYMonedaSiguenSusReglas)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES=0 WHERE C_MONEDA='XXX'")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES=3 WHERE C_MONEDA='USD'")));
    catalogs40::selecciones() = {};
    const auto limpia = qScopeGuard([] { catalogs40::selecciones() = {}; });
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);
    auto sale = [](QWidget *c) {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(c, &e);
    };

    // Typed: capitals of the allowed set only, and no letter once the text,
    // blanks at either end not counted, holds 99 characters.
    const struct {
        QString antes, teclas, despues;
    } metodos[] = {
        {QString(), QStringLiteral("a5-.,ñ/ b"), QStringLiteral("A5-., B")},
        {QString(99, u'A'), QStringLiteral("b"), QString(99, u'A')},
        {QStringLiteral("  ") + QString(98, u'A'), QStringLiteral("bc"), QStringLiteral("  ") + QString(98, u'A') + u'B'},
    };
    for (const auto &m : metodos) {
        w.txtMetodoPago->setEditText(m.antes);
        // Key by key, as the keyboard sends them ("ñ" included).
        for (const QChar c : m.teclas) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
            QApplication::sendEvent(w.txtMetodoPago, &k);
        }
        EXPECT_EQ(w.txtMetodoPago->currentText(), m.despues) << m.teclas.toStdString();
    }
    QTest::keyClick(w.txtMetodoPago, Qt::Key_Backspace);
    EXPECT_EQ(w.txtMetodoPago->currentText(), QStringLiteral("  ") + QString(98, u'A'));

    const QString ppd = QStringLiteral("PPD - Pago en parcialidades o diferido");
    const QString pue = QStringLiteral("PUE - Pago en una sola exhibición");
    w.txtMetodoPago->setEditText(ppd);
    EXPECT_EQ(w.txtFormaPago->currentText(), QStringLiteral("99 - Por definir"));
    w.txtFormaPago->setEditText(QStringLiteral("03 - Transferencia electrónica de fondos"));
    sale(w.txtMetodoPago);
    EXPECT_EQ(w.txtFormaPago->currentText(), QStringLiteral("99 - Por definir"));
    w.txtMetodoPago->setEditText(pue);
    EXPECT_EQ(w.txtFormaPago->currentText(), QString());
    w.txtFormaPago->setEditText(QStringLiteral("03 - Transferencia electrónica de fondos"));
    sale(w.txtMetodoPago);
    EXPECT_EQ(w.txtFormaPago->currentText(), QString());
    // A pick from the list without a voucher type only asks for one, by the
    // arrow keys or from the open list; with a voucher type it runs the rule.
    const int iPpd = w.txtMetodoPago->findText(ppd);
    const int iPue = w.txtMetodoPago->findText(pue);
    ASSERT_GE(iPpd, 0);
    ASSERT_GE(iPue, 0);
    ASSERT_EQ(std::abs(iPpd - iPue), 1);
    const QString tipo = w.txtTipoDeComprobante->currentText();
    const auto conFlechas = [&] {
        QTest::keyClick(w.txtMetodoPago, iPpd > iPue ? Qt::Key_Down : Qt::Key_Up);
    };
    const auto desdeLaLista = [&] {
        w.txtMetodoPago->showPopup();
        QAbstractItemView *lista = w.txtMetodoPago->view();
        lista->setCurrentIndex(lista->model()->index(iPpd, 0));
        QTest::keyClick(lista, Qt::Key_Return);
    };
    for (const auto &[elige, como] : {std::pair{std::function<void()>(conFlechas), "flechas"},
                                      std::pair{std::function<void()>(desdeLaLista), "lista"}}) {
        for (const bool conTipo : {false, true}) {
            SCOPED_TRACE(como);
            w.txtMetodoPago->setCurrentIndex(iPue);
            w.txtTipoDeComprobante->setEditText(conTipo ? tipo : QString());
            w.txtFormaPago->setEditText(QStringLiteral("01 - Efectivo"));
            mensajes.box.clear();
            elige();
            EXPECT_EQ(w.txtMetodoPago->currentText(), ppd);
            EXPECT_EQ(w.txtFormaPago->currentText(), conTipo ? QStringLiteral("99 - Por definir") : QStringLiteral("01 - Efectivo"));
            EXPECT_EQ(mensajes.box.texts(),
                      conTipo ? QStringList() : QStringList{QStringLiteral("Seleccione primero un Tipo de Comprobante")});
        }
    }
    mensajes.box.clear();
    // Set from code, the same text still runs the rule.
    w.txtMetodoPago->setCurrentIndex(iPue);
    w.txtFormaPago->setEditText(QStringLiteral("01 - Efectivo"));
    w.txtMetodoPago->setCurrentIndex(iPpd);
    EXPECT_EQ(w.txtFormaPago->currentText(), QStringLiteral("99 - Por definir"));

    // Dollars: the mask at the choice, the rate asked for only on leaving.
    w.tdbTipoCambio->setText(QStringLiteral("0"));
    const int usd = w.txtMoneda->findText(QStringLiteral("USD"), Qt::MatchStartsWith);
    w.txtMoneda->setCurrentIndex(usd);
    emit w.txtMoneda->activated(usd);
    EXPECT_EQ(shell::sistema().FormatoMoneda, QStringLiteral("$##,###,###,##0.000"));
    EXPECT_TRUE(mensajes.box.entries.isEmpty());
    sale(w.txtMoneda);
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("Debe Ingresar un Tipo de Cambio"));
    EXPECT_EQ(w.tdbTipoCambio->text(), QStringLiteral("0"));
    // A key the catalogue does not hold keeps the last currency's mask.
    const QString totalDolares = w.tdbTotal->text();
    w.txtMoneda->setEditText(QStringLiteral("ZZZ - Sin catálogo"));
    EXPECT_EQ(shell::sistema().FormatoMoneda, QStringLiteral("$##,###,###,##0.000"));
    EXPECT_EQ(w.tdbTotal->text(), totalDolares);
    mensajes.box.clear();
    // The transfer's presets run the currency change and the use's choice.
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(invoicing::kTraslado));
    EXPECT_EQ(catalogs40::selecciones().UsoCFDISeleccionado, QStringLiteral("S01"));
    EXPECT_TRUE(w.txtMoneda->currentText().startsWith(QStringLiteral("XXX")));
    EXPECT_EQ(shell::sistema().FormatoMoneda, QStringLiteral("$##,###,###,##0"));
    // Its amounts are zero, shown through the mask of its currency.
    for (QLineEdit *e : {w.tdbSubtotal, w.tdbDescuento, w.TDBTotalImpuestosTraslados, w.TDBTotalImpuestosRetenidos, w.tdbTotal})
        EXPECT_EQ(e->text(), QStringLiteral("$0")) << e->objectName().toStdString();
    sale(w.txtMoneda);
    EXPECT_EQ(w.tdbTipoCambio->text(), QStringLiteral("1"));
}

// Typed at the focused box as a user types: every key but Enter drops the
// list open and leaves the text, the caret and the completed tail to the
// typing; Enter closes the list and fills the receiver. A Backspace that
// deletes nothing holds back the next completion, even the one a fill
// raises in the other box, and only that one.
TEST(Ventana, ReceptorSeCompletaConLaListaAbierta)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, CONTRIBUYENTE, RFC) VALUES "
                                       "(2, 'URA SC', 'URA010101AA1'), (3, 'Beta Norte', 'BET010101AA1')")));
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(db, ctx);
    w.show();
    QApplication::setActiveWindow(&w);
    w.txtRFC->setFocus();
    QLineEdit *rfc = w.txtRFC->lineEdit();
    auto teclas = [](const QString &s) { QTest::keyClicks(QApplication::focusWidget(), s); };
    auto tecla = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };

    const struct {
        std::function<void()> teclear;
        const char *texto, *seleccion;
        bool abierta;
        const char *nombre;
    } pasos[] = {
        {[&] { teclas(QStringLiteral("u")); }, "URA010101AA1", "RA010101AA1", true, ""},
        {[&] { teclas(QStringLiteral("re")); }, "URE180429TM6", "180429TM6", true, ""},
        {[&] { tecla(Qt::Key_Backspace); }, "URE", "", true, ""},
        // Refused by the RFC's filter: nothing typed, the list opens all the same.
        {[&] { teclas(QStringLiteral("- ")); }, "URE", "", true, ""},
        {[&] { teclas(QStringLiteral("1")); }, "URE180429TM6", "80429TM6", true, ""},
        {[&] { tecla(Qt::Key_Return); }, "URE180429TM6", "", false, "URE SA"},
    };
    for (const auto &p : pasos) {
        p.teclear();
        SCOPED_TRACE(p.texto);
        EXPECT_EQ(QApplication::focusWidget(), w.txtRFC);
        EXPECT_EQ(rfc->text(), QString::fromLatin1(p.texto));
        EXPECT_EQ(rfc->selectedText(), QString::fromLatin1(p.seleccion));
        EXPECT_EQ(forms::ListaAbierta(w.txtRFC), p.abierta);
        EXPECT_EQ(w.txtNombreCliente->currentText(), QString::fromLatin1(p.nombre));
    }

    // Leaving the box fills the receiver each time, the text changed or not.
    for (int vez = 0; vez < 2; ++vez) {
        w.txtNombreCliente->setEditText(QStringLiteral("X"));
        w.txtRFC->setFocus();
        w.txtDireccion->setFocus();
        EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("URE SA")) << vez;
    }
    w.txtRFC->setFocus();

    // Enter on an RFC of no customer closes the list and fills nothing.
    rfc->selectAll();
    teclas(QStringLiteral("zz"));
    EXPECT_EQ(rfc->text(), QStringLiteral("ZZ"));
    EXPECT_TRUE(forms::ListaAbierta(w.txtRFC));
    tecla(Qt::Key_Return);
    EXPECT_FALSE(forms::ListaAbierta(w.txtRFC));
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("URE SA"));

    // Backspace at the start of a non-empty RFC: the fill by name that
    // follows sets the RFC without completing it, and the next key typed
    // in the name box completes again.
    rfc->setText(QStringLiteral("BET010101AA1"));
    rfc->setCursorPosition(0);
    tecla(Qt::Key_Backspace);
    EXPECT_EQ(rfc->text(), QStringLiteral("BET010101AA1"));
    const int i = w.txtNombreCliente->findText(QStringLiteral("URE SA"));
    w.txtNombreCliente->setCurrentIndex(i);
    emit w.txtNombreCliente->activated(i);
    EXPECT_EQ(rfc->text(), QStringLiteral("URE180429TM6"));
    w.txtNombreCliente->setFocus();
    w.txtNombreCliente->lineEdit()->selectAll();
    teclas(QStringLiteral("b"));
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("Beta Norte"));
    EXPECT_EQ(w.txtNombreCliente->lineEdit()->selectedText(), QStringLiteral("eta Norte"));
    EXPECT_TRUE(forms::ListaAbierta(w.txtNombreCliente));
    tecla(Qt::Key_Return);
    EXPECT_EQ(rfc->text(), QStringLiteral("BET010101AA1"));
}

ContextoCaptura contextoCapturista()
{
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    return ctx;
}

// The capture window as a user opens it, its boxes recorded; the remembered
// catalogue choices belong to the program, so it starts and ends without them.
struct SinSelecciones {
    SinSelecciones() { catalogs40::selecciones() = {}; }
    ~SinSelecciones() { catalogs40::selecciones() = {}; }
};
struct VentanaAbierta {
    explicit VentanaAbierta(db::Db &db) : w(db, contextoCapturista()) {}
    SinSelecciones sinSelecciones;
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w;
};

// A new invoice opens with the first export key and the home country chosen,
// in both country boxes; payment methods and uses keep the catalogue's order.
TEST(Ventana, CatalogosAlAbrirConSusEleccionesYSuOrden)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    // Keys out of their order, and countries before and after the home one.
    for (const char *sql : {"DELETE FROM CAT_EXPORTACION",
                            "INSERT INTO CAT_EXPORTACION (C_EXPORTACION, DESCRIPCION) VALUES "
                            "('02', 'Definitiva con clave A1'), ('01', 'No aplica')",
                            "INSERT INTO CAT_PAIS (C_PAIS, DESCRIPCION) VALUES ('ARG', 'Argentina'), ('USA', 'Estados Unidos')",
                            "INSERT INTO CAT_USOCFDI (C_USOCFDI, DESCRIPCION, C_REGIMENFISCALRECEPTOR) VALUES ('CP01', 'Pagos', '601')"})
        ASSERT_TRUE(db.exec(QString::fromLatin1(sql))) << sql;
    VentanaAbierta v(db);
    frmFacturar &w = v.w;

    EXPECT_EQ(w.txtExportacion->currentIndex(), 0);
    EXPECT_EQ(w.txtExportacion->currentText(), QStringLiteral("01 - No aplica"));
    for (QComboBox *c : {w.txtPais, w.txtResidenciaFiscal}) {
        EXPECT_EQ(c->count(), 3) << c->objectName().toStdString();
        EXPECT_EQ(c->currentText(), QStringLiteral("MEX - México")) << c->objectName().toStdString();
    }
    const auto lista = [](QComboBox *c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i).left(c->itemText(i).indexOf(u' '));
        return l;
    };
    EXPECT_EQ(lista(w.txtMetodoPago), (QStringList{"PUE", "PPD"}));
    EXPECT_EQ(lista(w.txtUsoCFDI), (QStringList{"G01", "G02", "G03", "S01", "CP01"}));
}


// The panels sit where the window was designed (twips, 15 to a pixel): a
// folded panel is its title row, unfolding one moves the panels below it by
// its shift, and at 1366x768 no control of any panel is squashed or cut.
TEST(Ventana, PanelesEnSuLugarSinAplastarControles)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ui::ScopedRecordingMessages mensajes;
    ContextoCaptura ctx;
    ctx.usuario = kUsuario;
    frmFacturar w(t->db(), ctx);
    w.resize(1366, 738);
    w.show();
    QApplication::processEvents();
    const auto px = [](int twips) { return (twips + 7) / 15; };
    const struct {
        const char *panel, *boton;
        int top, alto;
    } paneles[] = {{"frameDatosCliente", "cmdVerDatosCliente", 3120, 2895},
                   {"frameRelacionados", "cmdVerCompRelacionados", 3790, 4335},
                   {"frameAddendas", "cmdVerAddenda", 4560, 3735},
                   {"frameComplementos", "cmdVerComplemento", 5280, 1215},
                   {"frameImpuestos", "cmdVerDetalleImpuestos", 2760, 2415}};
    const auto marco = [&](const char *n) { return w.findChild<QWidget *>(QString::fromLatin1(n)); };
    // The page of a panel in front, so that its controls are measured.
    const auto pagina = [&](const char *panel) {
        w.findChild<QTabWidget *>(QStringLiteral("TabControl"))->setCurrentIndex(QLatin1String(panel) == u"frameImpuestos" ? 1 : 0);
        QApplication::processEvents();
    };
    const auto estrechos = [&] {
        QStringList r;
        for (const auto &p : paneles)
            for (const ui::ControlEstrecho &c : ui::controlesEstrechos(marco(p.panel)))
                r << ui::describe(c);
        for (const char *bloque : {"framePartidas", "frameTotales"})
            for (const ui::ControlEstrecho &c : ui::controlesEstrechos(marco(bloque)))
                r << ui::describe(c);
        return r.join(u'\n').toStdString();
    };
    const auto plegados = [&] {
        for (const auto &p : paneles) {
            EXPECT_EQ(marco(p.panel)->geometry(), QRect(px(120), px(p.top), px(10095), px(495))) << p.panel;
            EXPECT_EQ(w.findChild<QPushButton *>(QString::fromLatin1(p.boton))->geometry(),
                      QRect(px(9720), px(120), px(255), px(255)))
                << p.boton;
        }
        EXPECT_EQ(marco("frameTotales")->geometry(), QRect(px(120), px(3480), px(10095), px(2775)));
        EXPECT_EQ(marco("frameMovilEncabezado")->minimumHeight(), px(5280) + px(495) + px(495));
    };
    plegados();
    // The header fields end above the first panel.
    EXPECT_LE(marco("txtNumProyecto")->geometry().bottom(), px(3120));
    for (const char *p : {"frameDatosCliente", "frameImpuestos"}) {
        pagina(p);
        EXPECT_TRUE(estrechos().empty()) << estrechos();
    }
    // Each one unfolded alone moves only the panels below it.
    for (const auto &p : paneles) {
        SCOPED_TRACE(p.panel);
        const QMap<QString, int> antes{{"frameDatosCliente", marco("frameDatosCliente")->y()},
                                        {"frameRelacionados", marco("frameRelacionados")->y()},
                                        {"frameAddendas", marco("frameAddendas")->y()},
                                        {"frameComplementos", marco("frameComplementos")->y()},
                                        {"frameTotales", marco("frameTotales")->y()}};
        pagina(p.panel);
        QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(p.boton)), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(w.panelDesplegado(QString::fromLatin1(p.panel)));
        EXPECT_EQ(marco(p.panel)->height(), px(p.alto));
        for (const auto &[n, y] : antes.asKeyValueRange()) {
            const bool mismaPagina = (n == u"frameTotales") == (QString::fromLatin1(p.panel) == u"frameImpuestos");
            const bool mueve = mismaPagina && y > marco(p.panel)->y();
            EXPECT_EQ(marco(n.toLatin1().constData())->y(), y + (mueve ? px(p.alto) - px(495) : 0)) << n.toStdString();
        }
        EXPECT_TRUE(estrechos().empty()) << estrechos();
        QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(p.boton)), Qt::LeftButton);
        QApplication::processEvents();
    }
    plegados();
    // All of them unfolded at once.
    for (const auto &p : paneles)
        QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(p.boton)), Qt::LeftButton);
    EXPECT_EQ(marco("frameComplementos")->y(), px(5280) + (px(2895) - px(495)) + (px(4335) - px(495)) + (px(3735) - px(495)));
    for (const char *p : {"frameDatosCliente", "frameImpuestos"}) {
        pagina(p);
        EXPECT_TRUE(estrechos().empty()) << estrechos();
    }
}

// The window is its designed size with its strip, tabs, field rows and bottom
// row where they were designed; each page's bar runs from 0 to its frame's
// height less 5000 twips in steps of 100 and 500 and moves the frame.
TEST(Ventana, VentanaYBarrasComoSeDisenaron)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(t->db(), ContextoCaptura{.usuario = kUsuario});
    w.show();
    QApplication::processEvents();
    const auto px = [](int twips) { return (twips + 7) / 15; };
    const auto control = [&](const char *n) { return w.findChild<QWidget *>(QString::fromLatin1(n)); };
    EXPECT_EQ(w.size(), QSize(px(10965), px(8999)));
    EXPECT_EQ(control("frameClienteEncabezado")->geometry(), QRect(px(20), px(0), px(10695), px(1575)));
    EXPECT_EQ(control("TabControl")->geometry(), QRect(px(0), px(1680), px(10935), px(6495)));
    for (auto [n, left, top] : {std::tuple{"chckDetallado", 120, 8400}, {"cmdPreview", 5145, 8400},
                                {"cmdGenerar", 7080, 8415}, {"cmdSalir", 8940, 8415}})
        EXPECT_EQ(control(n)->pos(), QPoint(px(left), px(top))) << n;
    EXPECT_LE(control("cmdPreview")->geometry().right(), control("cmdGenerar")->x()) << "the bottom row overlaps";
    EXPECT_LE(control("cmdGenerar")->geometry().right(), control("cmdSalir")->x()) << "the bottom row overlaps";
    EXPECT_LE(control("cmdSalir")->geometry().right(), w.width());
    {
        QStringList estrechos;
        for (const ui::ControlEstrecho &c : ui::controlesEstrechos(&w))
            estrechos << ui::describe(c);
        EXPECT_TRUE(estrechos.isEmpty()) << estrechos.join(u'\n').toStdString();
    }
    // Header fields: first row at 120, last at 2640.
    EXPECT_EQ(control("cmbSucursal")->y(), px(120));
    EXPECT_EQ(control("txtMetodoPago")->y(), px(540));
    EXPECT_EQ(control("txtNumProyecto")->y(), px(2640));

    // Moving frames light 3-D, panels and blocks white.
    for (const char *n : {"frameMovilEncabezado", "frameMovilDetalle"}) {
        EXPECT_TRUE(control(n)->autoFillBackground()) << n;
        EXPECT_EQ(control(n)->palette().color(QPalette::Window), w.palette().color(QPalette::Light)) << n;
    }
    for (const char *n : {"frameDatosCliente", "frameRelacionados", "frameAddendas", "frameComplementos", "frameImpuestos",
                          "framePartidas", "frameTotales"}) {
        EXPECT_TRUE(control(n)->autoFillBackground()) << n;
        EXPECT_EQ(control(n)->palette().color(QPalette::Window), QColor(Qt::white)) << n;
    }

    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("TabControl"));
    const struct {
        const char *barra, *movil, *panel, *boton;
        int tab, plegado, desplegado;
        QRect lugar; // in its viewport, twips
    } paginas[] = {{"ScrollBarEncabezado", "frameMovilEncabezado", "frameDatosCliente", "cmdVerDatosCliente", 0, 1270, 3670,
                    QRect(10440, 0, 255, 5895)},
                   {"ScrollBarDetalle", "frameMovilDetalle", "frameImpuestos", "cmdVerDetalleImpuestos", 1, 1750, 3670,
                    QRect(10530, 150, 255, 5895)}};
    for (const auto &p : paginas) {
        SCOPED_TRACE(p.barra);
        tabs->setCurrentIndex(p.tab);
        QApplication::processEvents();
        auto *barra = w.findChild<QScrollBar *>(QString::fromLatin1(p.barra));
        ASSERT_NE(barra, nullptr);
        EXPECT_TRUE(barra->isVisible());
        EXPECT_EQ(barra->orientation(), Qt::Vertical);
        EXPECT_EQ(barra->minimum(), 0);
        EXPECT_EQ(barra->maximum(), p.plegado);
        EXPECT_EQ(barra->singleStep(), 100);
        EXPECT_EQ(barra->pageStep(), 500);
        EXPECT_EQ(barra->value(), 0);
        EXPECT_EQ(barra->geometry(),
                  QRect(px(p.lugar.left()), px(p.lugar.top()), px(p.lugar.width()), px(p.lugar.height())));
        EXPECT_EQ(control(p.movil)->pos(), QPoint(px(120), 0));
        // The wheel over the page turns its bar.
        {
            QWidget *hoja = control(p.movil)->parentWidget();
            const QPointF en(10, 10);
            QWheelEvent rueda(en, hoja->mapToGlobal(en), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(hoja, &rueda);
            EXPECT_GT(barra->value(), 0);
            barra->setValue(0);
        }
        EXPECT_EQ(control(p.movil)->height(), px(p.plegado + 5000));
        // One unit of the bar is one twip of the page.
        barra->setValue(900);
        EXPECT_EQ(control(p.movil)->pos(), QPoint(px(120), -px(900)));
        barra->setValue(0);
        auto *boton = w.findChild<QPushButton *>(QString::fromLatin1(p.boton));
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_EQ(barra->maximum(), p.desplegado);
        EXPECT_EQ(control(p.movil)->height(), px(p.desplegado + 5000));
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_EQ(barra->maximum(), p.plegado);
    }
    // Unfolding the related documents moves the two panels below by 3840 only.
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdVerCompRelacionados")), Qt::LeftButton);
    EXPECT_EQ(control("frameDatosCliente")->y(), px(3120));
    EXPECT_EQ(control("frameAddendas")->y(), px(4560 + 3840));
    EXPECT_EQ(control("frameComplementos")->y(), px(5280 + 3840));
    EXPECT_EQ(w.findChild<QScrollBar *>(QStringLiteral("ScrollBarEncabezado"))->maximum(), 5280 + 3840 + 495 + 495 - 5000);
}

// A transfer's receiver is the issuer as the company record holds it: its
// name for CFDI 4.0 (none: an empty name), RFC and address; no currency and
// totals of 0.
TEST(Ventana, TrasladoTomaAlEmisorComoReceptor)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    QString err;
    ASSERT_TRUE(crearEmpresa(db, &err)) << err.toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, RFC, CP, CIUDAD, DIRECCION) VALUES "
                                       "('EMISOR SA DE CV', 'EKU9003173C9', '06300', 'CUAUHTEMOC', 'CALLE 1')")));
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(db, ContextoCaptura{.usuario = kUsuario});
    for (const QVariant &denominacion : {QVariant(QStringLiteral("EMISOR")), QVariant(QString()), QVariant()}) {
        SCOPED_TRACE(denominacion.isNull() ? "NULL" : denominacion.toString().toStdString());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE VARSIS SET DENOMINACION = ?"), {denominacion}));
        w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kFactura));
        w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kTraslado));
        EXPECT_EQ(w.txtNombreCliente->currentText(), denominacion.toString());
        EXPECT_EQ(w.txtRFC->currentText(), QStringLiteral("EKU9003173C9"));
        EXPECT_EQ(w.txtCodigoPostal->text(), QStringLiteral("06300"));
        EXPECT_EQ(w.txtCiudad->currentText(), QStringLiteral("CUAUHTEMOC"));
        EXPECT_EQ(w.txtDireccion->text(), QStringLiteral("CALLE 1"));
        EXPECT_EQ(w.txtIngresoPor->text(), QStringLiteral("TRASLADO"));
        EXPECT_EQ(w.txtMoneda->currentText(),
                  QStringLiteral("XXX - Los códigos asignados para las transacciones en que intervenga ninguna moneda"));
        // Zero, through the mask of the currency.
        EXPECT_EQ(w.tdbTotal->text(), text::Format(text::Decimal(), shell::sistema().FormatoMoneda));
        EXPECT_TRUE(w.tdbTotal->text().startsWith(u'$')) << w.tdbTotal->text().toStdString();
    }
    // Only a transfer is in no currency: the next type goes back to pesos.
    const QString pesos = w.txtMoneda->itemText(w.txtMoneda->findText(QStringLiteral("MXN"), Qt::MatchStartsWith));
    w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(kFacturaGlobal));
    EXPECT_EQ(w.txtMoneda->currentText(), pesos);
    EXPECT_EQ(w.tdbTipoCambio->text(), QStringLiteral("1"));
}

// Remarks, the addenda's fields, the foreign tax number and the term keep
// what the user types, as typed; the amount in words can be typed over.
TEST(Ventana, CajasLibresTomanLoQueSeTeclea)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(t->db(), contextoCaja());
    w.show();
    for (QLineEdit *e : {w.txtObservaciones, w.txtNombreCampo, w.txtValorCampo, w.txtNumIdentificadorReceptor, w.txtPlazo}) {
        e->clear();
        e->setEnabled(true); // the addenda's fields wait for an addenda
        // Key by key, as the keyboard gives them.
        const QString texto = QStringLiteral("Pago a 30 días; ¿ok?=sí!");
        for (const QChar c : texto) {
            QKeyEvent k(QEvent::KeyPress, c.unicode() < 0x80 ? c.toUpper().unicode() : Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &k);
        }
        EXPECT_EQ(e->text(), texto) << e->objectName().toStdString();
    }
    EXPECT_FALSE(w.txtImporteLetra->isReadOnly());
    w.txtImporteLetra->setText(QStringLiteral("(MIL PESOS 00/100 M.N.)"));
    EXPECT_EQ(w.documento().importeLetra, QStringLiteral("(MIL PESOS 00/100 M.N.)"));
}

// Leaving an amount box checks it against the total shown: a discount that
// takes the total below zero, or a subtotal that takes it past the largest
// total, goes back to 0 with its message and the total stays; an amount that
// stands gives the total and its words again from the boxes.
TEST(Ventana, ImportesSeRevisanAlDejarlos)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(db, contextoCaja());
    agregarPartidaServicio(w, db, 3, QStringLiteral("Servicio"));
    ASSERT_EQ(w.tdbTotal->text(), QStringLiteral("$1,160.00"));
    w.TabControl->setCurrentIndex(1);
    w.show();
    QApplication::setActiveWindow(&w);
    const struct {
        QLineEdit *caja;
        const char *tecleado, *mensaje, *queda, *total;
    } casos[] = {
        {w.tdbDescuento, "1160.01", "El Monto total por factura no puede ser menor que cero", "$0.00", "$1,160.00"},
        {w.tdbDescuento, "100", "", "$100.00", "$1,060.00"},
        {w.tdbSubtotal, "9999999998940", "El Monto total por factura ha sido excedido", "$0.00", "$1,060.00"},
        {w.tdbSubtotal, "2000", "", "$2,000.00", "$2,060.00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        mensajes.box.clear();
        // Tab brings the box with its text selected; the user types over it and goes on.
        c.caja->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.caja);
        test::Teclea(&w, QString::fromLatin1(c.tecleado));
        test::Tecla(&w, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), c.caja) << "the focus leaves the box";
        if (*c.mensaje) {
            ASSERT_EQ(mensajes.box.entries.size(), 1);
            EXPECT_EQ(mensajes.box.entries[0].text, QString::fromLatin1(c.mensaje));
            EXPECT_EQ(mensajes.box.entries[0].title, QStringLiteral("NUVFAC"));
            EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
        } else {
            EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'|').toStdString();
        }
        EXPECT_EQ(c.caja->text(), QString::fromLatin1(c.queda));
        EXPECT_EQ(w.tdbTotal->text(), QString::fromLatin1(c.total));
    }
    EXPECT_EQ(w.txtImporteLetra->text(), shell::ImporteConLetra(Decimal::fromString(QStringLiteral("2060")), QStringLiteral("PESOS")));
}

// What one document chose stays out of the next: after a generation the
// currency, the form of payment and the relation type are those the
// window opened with.
TEST(Ventana, ElSiguienteDocumentoEmpiezaComoAbreLaVentana)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(t->db(), ContextoCaptura{.usuario = kUsuario});
    const auto inicial = [&] {
        return QStringList{w.txtMoneda->currentText(), w.tdbTipoCambio->text(), w.txtFormaPago->currentText(),
                           w.txtTipoRelacion->currentText(), w.txtExportacion->currentText(), w.cmbDocumento->currentText()};
    };
    const QStringList alAbrir = inicial();
    ASSERT_TRUE(alAbrir.at(0).startsWith(QLatin1String("MXN"))) << alAbrir.at(0).toStdString();
    for (const char *tipo : {"Traslado", "Factura"}) {
        SCOPED_TRACE(tipo);
        w.cmbDocumento->setCurrentIndex(w.cmbDocumento->findText(QString::fromUtf8(tipo)));
        // Each list's last entry: another currency, a form of payment, a relation.
        for (QComboBox *caja : {w.txtMoneda, w.txtFormaPago, w.txtTipoRelacion}) {
            ASSERT_GT(caja->count(), 0) << caja->objectName().toStdString();
            caja->setCurrentIndex(caja->count() - 1);
        }
        w.tdbTipoCambio->setText(QStringLiteral("20"));
        w.ReiniciarCaptura();
        EXPECT_EQ(inicial().join(u'|').toStdString(), alAbrir.join(u'|').toStdString());
    }
}

// The series of the branch and type come in the order the database returns
// them, a blank one as a single blank, and the first is chosen.
TEST(Ventana, SeriesEnElOrdenQueLasDaLaBase)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    QString err;
    ASSERT_TRUE(crearEmpresa(db, &err)) << err.toStdString();
    signing::RegistroSeries registro(
        db, QString(), signing::ProteccionClave(*crypto::SecretBox::fromKey(QByteArray(crypto::SecretBox::kKeyBytes, '\x5a'))));
    for (const char *serie : {"", "0"}) {
        signing::SerieCsd s;
        s.serie = QString::fromLatin1(serie);
        s.sucursal = QStringLiteral("1");
        s.tipoDocumento = QStringLiteral("Facturas");
        ASSERT_TRUE(registro.insertar(s, QString())) << db.lastError().toStdString();
    }
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(db, ContextoCaptura{.usuario = kUsuario});
    ASSERT_EQ(w.cmbSucursal->currentText(), QStringLiteral("1"));
    QStringList series;
    for (int i = 0; i < w.txtSerie->count(); ++i)
        series << w.txtSerie->itemText(i);
    EXPECT_EQ(series, (QStringList{"A", " ", "0"}));
    EXPECT_EQ(w.txtSerie->currentIndex(), 0);
}

// Generate's checks leave the receiver's texts cleaned in their boxes, turn
// a field they find right white again and put the focus on the last field
// they report; a save or seal that stops inside Preview gives the save's
// error line and reason.
TEST(Ventana, ChequeosLimpianYEnfocanYLaVistaPreviaDiceSuFalla)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_NO_FATAL_FAILURE(empresaConClienteURE(db));
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(db, contextoCaja());
    w.show();
    QApplication::setActiveWindow(&w);
    eligeURE(w);
    const auto condiciones = [&] {
        w.txtRegimenFiscalReceptor->setCurrentIndex(
            w.txtRegimenFiscalReceptor->findText(QStringLiteral("601"), Qt::MatchStartsWith));
        capturarCondiciones(w);
    };
    condiciones();

    // Use and regime both empty: Preview reports the regime last, Generate the use.
    for (const auto &[boton, ultimo] : {std::pair<QPushButton *, QWidget *>{w.cmdPreview, w.txtRegimenFiscalReceptor},
                                        std::pair<QPushButton *, QWidget *>{w.cmdGenerar, w.txtUsoCFDI}}) {
        w.txtUsoCFDI->setEditText(QString());
        w.txtRegimenFiscalReceptor->setEditText(QString());
        w.txtDireccion->setFocus();
        mensajes.box.clear();
        boton->click();
        EXPECT_EQ(QApplication::focusWidget(), ultimo) << boton->text().toStdString() << ' '
                                                       << mensajes.box.texts().join(u'|').toStdString();
    }
    condiciones();

    // One value missing alone: its own box, naming the field by its caption;
    // an empty currency also asks for the rate.
    struct Falta {
        QComboBox *caja;
        QString texto, titulo;
    };
    for (const Falta &f : {Falta{w.txtFormaPago, QStringLiteral("El campo Forma Pago es requerido"),
                                 QStringLiteral("NUVFAC (Validando  el campo Forma Pago)")},
                           Falta{w.txtMoneda, QStringLiteral("Faltan estos datos del documento:\nTipo de Cambio\nTipo de Moneda"),
                                 QStringLiteral("NUVCFDIR")},
                           Falta{w.txtRFC, QStringLiteral("El RFC es requerido,"), QStringLiteral("NUVCFDIR")}}) {
        condiciones();
        if (f.caja == w.txtMoneda)
            w.tdbTipoCambio->setText(QStringLiteral("0"));
        {
            const QSignalBlocker sinCompletar(f.caja), sinTeclear(f.caja->lineEdit());
            f.caja->setEditText(QString());
        }
        mensajes.box.clear();
        w.cmdGenerar->click();
        ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join(u'|').toStdString();
        EXPECT_EQ(mensajes.box.entries[0].text.toStdString(), f.texto.toStdString());
        EXPECT_EQ(mensajes.box.entries[0].title.toStdString(), f.titulo.toStdString());
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    }
    eligeURE(w);
    condiciones();

    // No lines: the run stops after the clean-up, which the boxes keep; the
    // RFC an earlier run marked is white again.
    forms::pintaFondo(w.txtRFC, forms::kColorAviso);
    w.txtDireccion->setText(QStringLiteral("CALLE ñ\tUNO  5"));
    {
        const QSignalBlocker sinCompletar(w.txtNombreCliente), sinTeclear(w.txtNombreCliente->lineEdit());
        w.txtNombreCliente->setEditText(QStringLiteral("URE  SA"));
    }
    mensajes.box.clear();
    w.cmdGenerar->click();
    ASSERT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("Debe insertar partidas en la factura")});
    EXPECT_EQ(w.txtDireccion->text(), QStringLiteral("CALLE ÑUNO 5"));
    EXPECT_EQ(w.txtNombreCliente->currentText(), QStringLiteral("URE SA"));
    EXPECT_EQ(forms::fondo(w.txtRFC), forms::kColorNormal);

    // Preview stops after the save or after sealing: the save's error line,
    // then the reason, nothing left stored.
    agregarPartidaServicio(w, db, 3, QStringLiteral("Servicio"));
    const auto fallaPreview = [&](const QString &razon) {
        mensajes.box.clear();
        w.cmdPreview->click();
        ASSERT_EQ(mensajes.box.entries.size(), 2) << mensajes.box.texts().join(u'|').toStdString();
        EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("Ha ocurrido un error, intentelo nuevamente"));
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_EQ(mensajes.box.entries[1].kind, ui::RecordingMessageBox::Kind::Plain);
        EXPECT_FALSE(mensajes.box.entries[1].text.isEmpty());
        EXPECT_TRUE(mensajes.box.entries[1].text.contains(razon)) << mensajes.box.entries[1].text.toStdString();
        EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), 0);
    };
    fallaPreview(QStringLiteral("VARSIS")); // saved, but this company has no issuer data to seal
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE DATOSADUANALES")));
    fallaPreview(QString()); // the save itself fails
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);

    // The related documents' panel unfolded: added by Enter in the UUID box,
    // no "Agregar" button of its own.
    w.chkTipoRelacion->setChecked(true);
    EXPECT_FALSE(w.cmdEliminarRelacionado->isHidden());
    EXPECT_TRUE(w.cmdAgregarRelacionado->isHidden());
}

// The grids open with their designed column widths (hidden where 0) and one
// blank row each.
TEST(Ventana, GrillasConSusAnchosYUnRenglonEnBlanco)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    ui::ScopedRecordingMessages mensajes;
    frmFacturar w(t->db(), ContextoCaptura{.usuario = kUsuario});
    const std::pair<QTableWidget *, QList<int>> grillas[] = {
        {w.MSFGfactura, {1200, 2300, 800, 800, 1200, 0, 1200, 1200, 0, 0, 0, 1200, 1200, 0, 1200, 1000}},
        {w.MSFGImpuestos, {1100, 1100, 1000, 800, 1200, 1200, 1200, 0, 0}},
        {w.MSFGrelacionados, {5200, 4000}},
        {w.MSFGaddenda, {2000, 6600}}};
    for (const auto &[g, anchos] : grillas) {
        SCOPED_TRACE(g->objectName().toStdString());
        ASSERT_EQ(g->columnCount(), anchos.size());
        EXPECT_EQ(g->rowCount(), 1);
        for (int c = 0; c < anchos.size(); ++c) {
            EXPECT_EQ(g->isColumnHidden(c), anchos[c] == 0) << c;
            if (anchos[c] > 0)
                EXPECT_EQ(g->columnWidth(c), anchos[c] / 15) << c;
        }
    }
    // The lines grid's and the tax grid's headings as the window writes them.
    QStringList lineas;
    for (int c = 0; c < w.MSFGfactura->columnCount(); ++c)
        lineas << w.MSFGfactura->horizontalHeaderItem(c)->text();
    EXPECT_EQ(lineas, (QStringList{QStringLiteral("Artículo"), QStringLiteral("Descripción"), QStringLiteral("Cantidad"),
                                   QStringLiteral("Unidad"), QStringLiteral("Precio"), QStringLiteral("Impuesto"),
                                   QStringLiteral("Descuento"), QStringLiteral("Importe"), QStringLiteral("NoPedimento"),
                                   QStringLiteral("FechaPedimento"), QStringLiteral("Aduana"), QStringLiteral("ClaveProdServ"),
                                   QStringLiteral("ClaveUnidad"), QStringLiteral("Control"), QStringLiteral("ClavePredial"),
                                   QStringLiteral("ObjetoImp")}));
    QStringList titulos;
    for (int c = 0; c < w.MSFGImpuestos->columnCount(); ++c)
        titulos << w.MSFGImpuestos->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Artículo"), QStringLiteral("TipoImpuesto"), QStringLiteral("Base"),
                                    QStringLiteral("Impuesto"), QStringLiteral("TipoFactor"), QStringLiteral("TasaOCuota"),
                                    QStringLiteral("Importe"), QStringLiteral("Control"), QStringLiteral("Partida")}));
    EXPECT_EQ(w.chkImpuestoPartida->text(), QStringLiteral("Impuesto por partida?"));
}
