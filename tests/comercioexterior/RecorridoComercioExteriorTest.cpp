// An export invoice in dollars made the way a user makes it, on the
// program's screen: the foreign customer through the customer window, the
// invoice opened from its menu and captured by keys and clicks, its lines
// through the line dialog, the foreign-trade complement through its own
// window opened from the complement list (every tab checked whole on the
// screen at its size and maximised), then Generate, stamped by the local
// PAC. The stamped file passes the SAT's checks.

#include "Apoyo.h"
#include "LibroComercioExterior.h"
#include "cartaporte/EnPantalla.h"

#include "comercioexterior/frmComercioExterior.h"
#include "customers/frmClientes.h"
#include "lines/CampoNumerico.h"
#include "shell/main/Comandos.h"
#include "support/SalidaProceso.h"

#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

using namespace nuv;
using namespace nuv::test;

namespace {

QString mensajes(const ui::ScopedRecordingMessages &m)
{
    return m.box.texts().join(u'\n');
}

comercioexterior::frmComercioExterior *abreComercioExterior(invoicing::frmFacturar *f)
{
    return qobject_cast<comercioexterior::frmComercioExterior *>(abreComplemento(f, QStringLiteral("COMERCIO EXTERIOR"), QStringLiteral("frmComercioExterior")));
}

// The grid's row clicked, as the user picks it.
void eligeFila(QTableWidget *g, int fila)
{
    ASSERT_NO_FATAL_FAILURE(alAlcance(g));
    const QModelIndex i = g->model()->index(fila, 0);
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    QApplication::processEvents();
}

// The push button of that caption on the same page as `junto`.
QPushButton *boton(QWidget *junto, const QString &texto)
{
    for (QPushButton *b : junto->parentWidget()->findChildren<QPushButton *>())
        if (b->text() == texto)
            return b;
    ADD_FAILURE() << texto.toStdString();
    return nullptr;
}

} // namespace

// A transfer of goods owned by a third party: the owner's fields come up
// when the owner box is ticked, whole on the screen with every tab.
TEST(RecorridoComercioExterior, TrasladoConPropietario)
{
    EmpresaEnPantalla e;
    ASSERT_NO_FATAL_FAILURE(e.prepara(&ImportaCatalogosComercioExterior));
    if (!e.pantalla)
        return;
    ui::ScopedRecordingMessages m;
    invoicing::frmFacturar *f = e.abreFactura();
    ASSERT_NE(f, nullptr) << mensajes(m).toStdString();
    elige(f->cmbDocumento, QStringLiteral("Traslado"));
    comercioexterior::frmComercioExterior *ce = abreComercioExterior(f);
    ASSERT_NE(ce, nullptr) << mensajes(m).toStdString();
    QStringList fallas{PantallaPrograma::delanteDe(ce, f)};
    fallas << e.pantalla->revisa(ce, QStringLiteral("traslado"));
    elige(ce->lista(QStringLiteral("cmbMtraslado")), QStringLiteral("05"));
    clic(ce->CheckPropietario);
    EXPECT_TRUE(ce->CheckPropietario->isChecked());
    EXPECT_TRUE(ce->lista(QStringLiteral("txtPResidenciaFiscal"))->isVisible());
    fallas << e.pantalla->revisa(ce, QStringLiteral("propietario"));
    fallas << mensajes(m);
    fallas.removeAll(QString());
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}

TEST(RecorridoComercioExterior, FacturaEnDolaresConComercioExteriorTimbrada)
{
    EmpresaEnPantalla e;
    ASSERT_NO_FATAL_FAILURE(e.prepara(&ImportaCatalogosComercioExterior));
    if (!e.pantalla)
        return;
    // The detailed printout, which lists each line's customs numbers.
    const int detallado = shell::sistema().ReporteDetallado;
    const std::shared_ptr<void> restaura(nullptr, [detallado](void *) { shell::sistema().ReporteDetallado = detallado; });
    shell::sistema().ReporteDetallado = 1;
    db::Db &db = e.db();
    ui::ScopedRecordingMessages m;
    QStringList fallas;

    // The foreign customer through its window; its country typed as the
    // window keeps it, in capitals.
    {
        TodoPermitido permisos;
        customers::frmClientes c(db, permisos, customers::Accion::Agregar);
        c.show();
        PantallaPrograma::espera([&c] { return c.isActiveWindow(); }, 2000);
        clic(control(&c, "optExtranjero"));
        teclea(control(&c, "txtNombreCliente"), QStringLiteral("GLOBAL IMPORTS LLC"));
        teclea(control(&c, "txtDireccion"), QStringLiteral("100 MAIN ST"));
        teclea(control(&c, "txtColonia"), QStringLiteral("DOWNTOWN"));
        teclea(control(&c, "txtCiudad"), QStringLiteral("DALLAS"));
        teclea(control(&c, "txtEstado"), QStringLiteral("TEXAS"));
        teclea(control(&c, "txtCodigoPostal"), QStringLiteral("75001"));
        teclea(control(&c, "txtPais"), QStringLiteral("ESTADOS UNIDOS (LOS)"));
        clic(control(&c, "opttextranjero"));
        teclea(control(&c, "txtNumReg"), QStringLiteral("123456789"));
        if (auto *r = c.findChild<QComboBox *>(QStringLiteral("txtRegimenFiscalReceptor")))
            elige(r, QStringLiteral("616"));
        ASSERT_TRUE(c.aceptar()) << mensajes(m).toStdString();
    }
    m.box.clear();

    invoicing::frmFacturar *f = e.abreFactura();
    ASSERT_NE(f, nullptr) << mensajes(m).toStdString();
    // The customer's data unfolded first: the country is the next list the
    // user picks from after leaving the RFC box.
    if (!f->txtPais->isVisible())
        clic(control(f, "cmdVerDatosCliente"));
    teclea(f->txtRFC, QStringLiteral("XEXX010101000"));
    sale();
    // The customer's country comes as stored; the fiscal residence keeps the
    // home country the window opened with, and it and the tax number are the
    // user's to give.
    EXPECT_EQ(f->txtPais->currentText(), QStringLiteral("ESTADOS UNIDOS (LOS)"));
    EXPECT_TRUE(f->txtResidenciaFiscal->currentText().startsWith(QStringLiteral("MEX - "))) << f->txtResidenciaFiscal->currentText().toStdString();
    EXPECT_EQ(f->txtNumIdentificadorReceptor->text(), QString());
    elige(f->txtPais, QStringLiteral("USA"));
    elige(f->txtResidenciaFiscal, QStringLiteral("USA"));
    teclea(f->txtNumIdentificadorReceptor, QStringLiteral("123456789"));
    sale();
    elige(f->txtRegimenFiscalReceptor, QStringLiteral("616"));
    elige(f->txtMetodoPago, QStringLiteral("PUE"));
    elige(f->txtFormaPago, QStringLiteral("03"));
    elige(f->txtUsoCFDI, QStringLiteral("S01"));
    elige(f->txtMoneda, QStringLiteral("USD"));
    teclea(f->tdbTipoCambio, QStringLiteral("17.5"));
    sale();

    // Two lines through the line dialog: screws, with the customs number
    // they came in with, and a service.
    ASSERT_NO_FATAL_FAILURE(agregaLinea(f, QStringLiteral("TOR-1"), QStringLiteral("10"), [](lines::frmDetFactura *d) {
        elige(d->txtAduana, QStringLiteral("NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS."));
        d->txtPatente->setEditText(QStringLiteral("3001"));
        d->txtNumPedimento->setText(QStringLiteral("4000123"));
        d->DTPFecha->setDate(QDate(2024, 3, 15));
        clic(d->cmdAgregarAduana);
        EXPECT_EQ(d->MSFGAduana->rowCount(), 1);
    }));
    ASSERT_NO_FATAL_FAILURE(agregaLinea(f, QStringLiteral("SERV-1"), QStringLiteral("1")));
    ASSERT_EQ(f->partidas().partidas.size(), 2) << mensajes(m).toStdString();

    // The complement list opens the foreign-trade window beside the invoice.
    m.box.clear();
    comercioexterior::frmComercioExterior *ce = abreComercioExterior(f);
    ASSERT_NE(ce, nullptr) << mensajes(m).toStdString();
    fallas << PantallaPrograma::delanteDe(ce, f);
    fallas << e.pantalla->revisa(ce, QStringLiteral("factura"));
    EXPECT_TRUE(f->txtExportacion->currentText().startsWith(QStringLiteral("02"))) << f->txtExportacion->currentText().toStdString();
    EXPECT_EQ(f->VersionCCE, QStringLiteral("2.0"));
    ASSERT_EQ(ce->MSFlexMerc->rowCount(), 2);
    EXPECT_EQ(ce->TDBNcambio->valor(), text::Decimal::fromString(QStringLiteral("17.5")));
    {
        // Picked again while open: the same window, prefilled again, what
        // else was typed and the goods grid as they were.
        teclea(ce->TDBNcambio, QStringLiteral("1"));
        teclea(ce->texto(QStringLiteral("Txtobscom")), QStringLiteral("NOTA"));
        sale();
        EXPECT_EQ(abreComercioExterior(f), ce);
        EXPECT_EQ(ce->TDBNcambio->valor(), text::Decimal::fromString(QStringLiteral("17.5")));
        EXPECT_EQ(ce->texto(QStringLiteral("Txtobscom"))->text(), QStringLiteral("NOTA"));
        EXPECT_EQ(ce->MSFlexMerc->rowCount(), 2);
        teclea(ce->texto(QStringLiteral("Txtobscom")), QString());
    }

    elige(ce->lista(QStringLiteral("CmbCPedimento")), QStringLiteral("A1"));
    elige(ce->lista(QStringLiteral("CmbCerOr")), QStringLiteral("0"));
    elige(ce->lista(QStringLiteral("Cmbincoterm")), QStringLiteral("FOB"));
    elige(ce->lista(QStringLiteral("txtEPais")), QStringLiteral("México"));

    // Goods: each row picked, Modificar loads it into the boxes, the
    // fraction (whose unit comes with it) or the unit is chosen, Agregar
    // writes the row back.
    QPushButton *agregar = boton(ce->MSFlexMerc, QStringLiteral("Agregar"));
    QPushButton *modificar = boton(ce->MSFlexMerc, QStringLiteral("Modificar"));
    ASSERT_NE(agregar, nullptr);
    ASSERT_NE(modificar, nullptr);
    for (int r = 0; r < 2; ++r) {
        const QString iden = ce->MSFlexMerc->item(r, 0)->text();
        SCOPED_TRACE(iden.toStdString());
        eligeFila(ce->MSFlexMerc, r);
        clic(modificar);
        EXPECT_EQ(ce->texto(QStringLiteral("TxtMerIden"))->text(), iden);
        if (iden == u"TOR-1") {
            // Amounts typed with thousands separators are read; one beyond
            // the box's range is not taken.
            teclea(ce->TDBNmercan, QStringLiteral("1,250.50"));
            sale();
            EXPECT_EQ(ce->TDBNmercan->valor(), text::Decimal::fromString(QStringLiteral("1250.5")));
            teclea(ce->TDBNmercan, QStringLiteral("123456789"));
            sale();
            EXPECT_EQ(ce->TDBNmercan->valor(), text::Decimal::fromString(QStringLiteral("1250.5")));
            teclea(ce->TDBNmercan, QStringLiteral("10"));
            sale();
            teclea(ce->TDBNmervalun, QStringLiteral("$2.5"));
            sale();
            // Left, the box shows its display mask; entered, its plain one.
            EXPECT_EQ(ce->TDBNmervalun->text(), QStringLiteral("$2.500000"));
            clic(ce->TDBNmervalun);
            EXPECT_EQ(ce->TDBNmervalun->text(), QStringLiteral("2.500000"));
            sale();
            // Thousands and a sign, in the masks of each box.
            ce->TDBNmervalun->setValor(text::Decimal::fromString(QStringLiteral("1234.5")));
            EXPECT_EQ(ce->TDBNmervalun->text(), QStringLiteral("$1,234.500000"));
            ce->TDBNmervalun->setValor(text::Decimal::fromString(QStringLiteral("2.5")));
            const text::Decimal usd = ce->TDBNTUSD->valor();
            ce->TDBNTUSD->setValor(text::Decimal::fromString(QStringLiteral("-1234.5")));
            EXPECT_EQ(ce->TDBNTUSD->text(), QStringLiteral(" -$1,234.50"));
            ce->TDBNTUSD->setValor(usd);
            elige(ce->lista(QStringLiteral("Cmbmercfrac")), QStringLiteral("7318159901"));
            EXPECT_TRUE(ce->lista(QStringLiteral("Cmbmeruni"))->currentText().startsWith(QStringLiteral("01")));
        } else {
            elige(ce->lista(QStringLiteral("Cmbmeruni")), QStringLiteral("99"));
            teclea(ce->TDBNmervausd, QStringLiteral("0"));
            sale();
        }
        clic(agregar);
        EXPECT_TRUE(m.box.entries.isEmpty()) << mensajes(m).toStdString();
    }
    ASSERT_EQ(ce->MSFlexMerc->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_FALSE(ce->MSFlexMerc->item(r, 3)->text().isEmpty()) << "row " << r;
    fallas << e.pantalla->revisa(ce, QStringLiteral("mercancias"));
    m.box.clear();
    clic(ce->cmdAlmacenar);
    ASSERT_EQ(m.box.texts().value(0), QStringLiteral("Información de Comercio Exterior Almacenada.")) << mensajes(m).toStdString();
    EXPECT_FALSE(ce->isVisible());

    // Opened again on what was stored: the goods keep their fraction and unit.
    m.box.clear();
    ce = abreComercioExterior(f);
    ASSERT_NE(ce, nullptr) << mensajes(m).toStdString();
    EXPECT_EQ(m.box.texts(), QStringList{QStringLiteral("Tienes datos Guardados en este modulo, ¿Desea editarlo?")});
    ASSERT_EQ(ce->MSFlexMerc->rowCount(), 2);
    QStringList fracciones;
    for (int r = 0; r < 2; ++r)
        fracciones << ce->MSFlexMerc->item(r, 1)->text().left(10) + u'/' + ce->MSFlexMerc->item(r, 3)->text().left(2);
    fracciones.sort();
    EXPECT_EQ(fracciones, (QStringList{QStringLiteral("/99"), QStringLiteral("7318159901/01")}));
    clic(ce->cmdSalir);

    // Generate: saved, sealed, stamped by the PAC and filed with its printed copy.
    m.box.clear();
    clic(f->cmdGenerar);
    ASSERT_TRUE(PantallaPrograma::espera([&] { return !m.box.entries.isEmpty(); }, 30000));
    const qint64 folio =
        db.scalar(QStringLiteral("SELECT MAX(FOLIO) FROM FACTURAS WHERE SERIE = ?"), {QStringLiteral("A")}).toLongLong();
    ASSERT_GT(folio, 0) << mensajes(m).toStdString();
    EXPECT_EQ(m.box.texts().value(0), QStringLiteral("Factura %1 GENERADA EXITOSAMENTE").arg(folio)) << mensajes(m).toStdString();
    const QString uuid =
        db.scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {QStringLiteral("A"), folio})
            .toString();
    ASSERT_FALSE(uuid.isEmpty()) << mensajes(m).toStdString();
    const QString base = e.emp.empresa().salida() + QStringLiteral("A") + QString::number(folio);
    const QByteArray xml = lee(base + QStringLiteral(".xml"));
    ASSERT_FALSE(xml.isEmpty()) << base.toStdString() << "\n" << mensajes(m).toStdString();
    EXPECT_EQ(xml.count("<cce20:ComercioExterior "), 1) << xml.toStdString();
    for (const char *atributo : {"Moneda=\"USD\"", "TipoCambio=\"17.5", "ResidenciaFiscal=\"USA\"", "NumRegIdTrib=\"123456789\"",
                                 "FraccionArancelaria=\"7318159901\""})
        EXPECT_TRUE(xml.contains(atributo)) << atributo;
    EXPECT_TRUE(xml.contains("<tfd:TimbreFiscalDigital"));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".PDF")));
    // The service's goods were staged at the line's price; the CFDI values
    // it at 0 in customs, and so does the paper.
    EXPECT_TRUE(xml.contains("NoIdentificacion=\"SERV-1\" CantidadAduana=\"1\" UnidadAduana=\"99\" ValorUnitarioAduana=\"0.000000\""))
        << xml.toStdString();
    const QString impreso = salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), base + QStringLiteral(".PDF"), QStringLiteral("-")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\nSERV-1 +1 +99 +0 +0\\.00\\n")).match(impreso).hasMatch()) << impreso.toStdString();
    // The screws' customs number stays stored; the complement states the
    // goods, so neither the CFDI nor the paper lists it.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"), {QStringLiteral("A"), folio})
                  .toInt(),
              1);
    EXPECT_FALSE(xml.contains("InformacionAduanera")) << xml.toStdString();
    EXPECT_FALSE(impreso.contains(QStringLiteral("4000123"))) << impreso.toStdString();
    const QString cadena =
        db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {QStringLiteral("A"), folio})
            .toString();
    const QList<cfdi40::prueba::ArchivoARevisar> archivos{
        {QStringLiteral("exportacion_pantalla_%1").arg(testEngineName()), xml, cadena}};
    const auto revisados = cfdi40::prueba::revisarConSat(archivos);
    ASSERT_EQ(revisados.size(), 1);
    EXPECT_EQ(revisados[0].codigo, 0) << revisados[0].salida.toStdString();

    fallas.removeAll(QString());
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}
