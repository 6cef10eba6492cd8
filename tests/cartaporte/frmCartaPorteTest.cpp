// The Carta Porte window offscreen: a road capture through its fields and
// buttons, refused until complete, accepted, reopened with what was
// accepted, closed without losing it, then saved and checked by the SAT.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "CapturaCartaPorte.h"
#include "CapturaCartaPorteSellado.h"
#include "EmpresaReal.h"
#include "cartaporte/CarroFerroviario.h"
#include "cartaporte/FiguraTransporte.h"
#include "cartaporte/MercanciaCartaPorte.h"
#include "cartaporte/UbicacionCP.h"
#include "cartaporte/ValidacionCartaPorte.h"
#include "cartaporte/frmCartaPorte.h"
#include "cartaporte/frmFiguraTransporte.h"
#include "cartaporte/frmMercanciaCartaPorte.h"
#include "cartaporte/frmUbicacionCP.h"
#include "invoicing/frmFacturar.h"
#include "cartaporte/LineasCapturaCPUi.h"
#include "cartaporte/SelectorCatalogoDialogo.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QDateEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;
using namespace nuv::test::cp;

namespace {

void elige(QComboBox *c, const QString &clave)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).startsWith(clave)) {
            c->setCurrentIndex(i);
            return;
        }
    ADD_FAILURE() << "no entry " << clave.toStdString() << " in " << c->objectName().toStdString();
}

// The catalogue rows every capture here needs, and those a test adds.
void catalogos(db::Db &db, std::initializer_list<const char *> mas = {})
{
    for (const char *sql : mas)
        ASSERT_TRUE(db.exec(QString::fromUtf8(sql))) << db.lastError().toStdString();
    const QList<QPair<QString, QVariantList>> filas{
        {QStringLiteral("INSERT INTO CAT_TRANSPORTE_CP (C_TRANSPORTE, DESCRIPCION) VALUES (?, ?)"),
         {QStringLiteral("01"), QStringLiteral("Autotransporte")}},
        {QStringLiteral("INSERT INTO CAT_TIPOPERMISO_CP (CLAVE, DESCRIPCION, C_TRANSPORTE) VALUES (?, ?, ?)"),
         {QStringLiteral("TPAF01"), QStringLiteral("Autotransporte Federal de carga general."), QStringLiteral("01")}},
        {QStringLiteral("INSERT INTO CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA, DESCRIPCION, REMOLQUE) VALUES (?, ?, ?)"),
         {QStringLiteral("T3S1"), QStringLiteral("Tractocamión de tres ejes y semirremolque"), QStringLiteral("1")}},
        {QStringLiteral("INSERT INTO CAT_TIPOREMOLQUE_CP (C_TIPOREMOLQUE, DESCRIPCION) VALUES (?, ?)"),
         {QStringLiteral("CTR004"), QStringLiteral("Caja")}},
        {QStringLiteral("INSERT INTO CAT_CLAVEUNIDADPESO_CP (C_UNIDAD, NOMBRE) VALUES (?, ?)"),
         {QStringLiteral("KGM"), QStringLiteral("Kilogramo")}},
    };
    for (const auto &[sql, v] : filas)
        ASSERT_TRUE(db.exec(sql, v)) << db.lastError().toStdString();
}

// Leaving a field (Tab) and clicking into one.
void sale(QWidget *w)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

void clic(QWidget *w)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Works the modal dialog the next click opens; one still open after that
// (its save refused) is given up and the test fails.
template <class D> void enElDialogo(std::function<void(D &)> trabajo)
{
    QTimer::singleShot(0, [trabajo] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "the expected dialog is not open";
            if (QWidget *otro = QApplication::activeModalWidget())
                otro->close();
            return;
        }
        trabajo(*d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            d->reject();
        }
    });
}

} // namespace

// The road capture a user makes: the window's checks and preconditions
// firing with their messages, the locations, goods and driver added through
// their dialogs, the totals computed as they change, then accepted, reopened,
// saved, generated and checked by the SAT.
TEST(frmCartaPorte, CapturaPorVentanaYSusDialogos)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    for (const char *sql : {"INSERT INTO CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA, DESCRIPCION, REMOLQUE) VALUES "
                            "('C2', 'Camión Unitario (2 llantas en el eje delantero y 4 llantas en el trasero)', '0')",
                            "INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('31181701', 'Tornillos', '0')",
                            "INSERT INTO CAT_FIGURATRANSPORTE_CP (CLAVE, DESCRIPCION) VALUES ('01', 'Operador')",
                            "INSERT INTO CAT_REGISTROISTMO_CP (CLAVE, DESCRIPCION) VALUES ('01', 'Coatzacoalcos I')"})
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(sql))) << f.db().lastError().toStdString();
    InstalaDialogosCartaPorte();
    const QString cp = f.db().scalar(QStringLiteral("SELECT MIN(C_CODIGOPOSTAL) FROM CAT_CODIGOPOSTAL")).toString();
    ui::ScopedRecordingMessages mensajes;
    const auto ultimo = [&mensajes] { return mensajes.box.entries.isEmpty() ? QString() : mensajes.box.entries.last().text; };

    qint64 folioAceptado = 0;
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        w.alAceptar = [&](qint64 folio, const QString &) { folioAceptado = folio; };
        ASSERT_TRUE(w.Form_Load());
        w.show();
        // A new document is offered the version the SAT stamps today only.
        EXPECT_EQ(w.cmbVersion->count(), 1);
        EXPECT_EQ(w.cmbVersion->currentText(), QStringLiteral("3.1"));
        const auto boton = [&w](const char *nombre) { return w.findChild<QPushButton *>(QLatin1String(nombre)); };

        // Locations wait for the transport section, goods for the international answer.
        boton("CmdAgregarUbicacion")->click();
        ASSERT_FALSE(mensajes.box.entries.isEmpty());
        EXPECT_EQ(mensajes.box.entries.last().text,
                  QStringLiteral("Para agregar Ubicaciones primero seleccione, llene y guarde el Tipo De Transporte"));
        EXPECT_EQ(mensajes.box.entries.last().title, QStringLiteral("Agregar Ubicaciones"));
        boton("CmdAgregarMercancia")->click();
        EXPECT_EQ(ultimo(), QStringLiteral("Primero debe definir el Transporte Internacional"));
        EXPECT_TRUE(Resaltado(w.CmbTrasporteInternacional));
        w.CmbTrasporteInternacional->setCurrentIndex(w.CmbTrasporteInternacional->findText(QStringLiteral("No")));
        w.CmbTrasporteInternacional_Click();
        EXPECT_FALSE(Resaltado(w.CmbTrasporteInternacional));
        w.OptAutotrasportefederal->click();

        // The trailers' frame follows the vehicle configuration.
        w.CmbConfiguracionVehicular->setEditText(QStringLiteral("C2"));
        EXPECT_TRUE(w.CmbConfiguracionVehicular->currentText().startsWith(QStringLiteral("C2 ")));
        EXPECT_FALSE(w.FrameRemolques->isEnabled());
        w.CmbConfiguracionVehicular->setEditText(QStringLiteral("T3S1"));
        EXPECT_TRUE(w.FrameRemolques->isEnabled());

        // Each typed key is checked when left: its message, the field marked,
        // then unmarked by a click and by a value that fits.
        const QString aseguradora = QStringLiteral("Valor no válido, mínimo 3 caracteres y máximo 50 caracteres");
        const QString poliza = QStringLiteral("Valor no válido, mínimo 3 caracteres y máximo 30 caracteres");
        const struct {
            QLineEdit *campo;
            QString malo, mensaje, bueno;
        } campos[] = {
            {w.TxtNombreAseguradoraFederal, QStringLiteral("AB"), aseguradora, QStringLiteral("SEGUROS L'ÉTOILE")},
            {w.TxtNombreAseguradoraMaritimo, QStringLiteral("A|B"), aseguradora, QString()},
            {w.TxtNumeroPermisoSCTFederal, QString(51, u'X'), QStringLiteral("Valor no válido, máximo 50 caracteres"),
             QStringLiteral("0X2XTXZ0X5X0X3X2X1X0")},
            {w.TxtNumeroPermisoSCTMaritimo, QString(31, u'X'), QStringLiteral("Valor no válido, máximo 30 caracteres"), QString()},
            {w.TxtNumPolizaSeguroFederal, QStringLiteral("P1"), poliza, QStringLiteral("POL-123")},
            {w.TxtNumPolizaSeguroMaritimo, QString(31, u'9'), poliza, QString()},
            {w.TxtPlacaVehiculoMotor, QStringLiteral("501-AA"), QStringLiteral("Valor para \"Placa Vehículo Motor\" no válido"),
             QStringLiteral("501AAA")},
            {w.TxtPlacaRemolque1, QStringLiteral("REM 01A"), QStringLiteral("Valor para \"Placa\" del Remolque 1 no válido"),
             QStringLiteral("REM001A")},
            {w.TxtPlacaRemolque2, QStringLiteral("REM00012"), QStringLiteral("Valor para \"Placa\" del Remolque 2 no válido"), QString()},
        };
        for (const auto &c : campos) {
            SCOPED_TRACE(c.campo->objectName().toStdString());
            mensajes.box.clear();
            c.campo->setText(c.malo);
            sale(c.campo);
            ASSERT_EQ(mensajes.box.entries.size(), 1);
            EXPECT_EQ(mensajes.box.entries[0].text, c.mensaje);
            EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
            EXPECT_TRUE(Resaltado(c.campo));
            clic(c.campo);
            EXPECT_FALSE(Resaltado(c.campo));
            sale(c.campo);
            EXPECT_TRUE(Resaltado(c.campo));
            c.campo->setText(c.bueno);
            sale(c.campo);
            EXPECT_FALSE(Resaltado(c.campo));
            EXPECT_EQ(mensajes.box.entries.size(), 2);
        }

        elige(w.CmbPermisoSCTFederal, QStringLiteral("TPAF01"));
        // The model year is asked for, and corrected it loses its mark.
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_EQ(ultimo(), QStringLiteral("Ha ocurrió un error: Debe ingresar el valor para Año Modelo"));
        EXPECT_TRUE(Resaltado(w.TxtAnioModeloFederal));
        w.TxtAnioModeloFederal->setValue(2020);
        EXPECT_FALSE(Resaltado(w.TxtAnioModeloFederal));
        w.TDBNPesoBrutoVehicular->setValue(3.5);
        w.tdbPrimaSeguro->setValue(1234.56);
        w.ChkConsiderarRemolque1->setChecked(true);
        elige(w.CmbSubtipoRemolque1, QStringLiteral("CTR004"));
        // A key that does not fit is refused at the save, never cut.
        w.TxtNumeroPermisoSCTFederal->setText(QString(51, u'X'));
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_EQ(ultimo(), QStringLiteral("Ha ocurrió un error: Valor no válido, máximo 50 caracteres"));
        EXPECT_TRUE(Resaltado(w.TxtNumeroPermisoSCTFederal));
        EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_M_AUTOTRANSPORTE WHERE FOLIO = ?"), {f.k.folio}).toInt(), 0);
        w.TxtNumeroPermisoSCTFederal->setText(QStringLiteral("0X2XTXZ0X5X0X3X2X1X0"));
        // Saved, the window shows the locations behind the message.
        struct Pagina : ui::RecordingMessageBox {
            QTabWidget *tabs = nullptr;
            int alMensaje = -1;
            void info(const QString &texto, const QString &titulo) override
            {
                alMensaje = tabs->currentIndex();
                RecordingMessageBox::info(texto, titulo);
            }
        } pagina;
        pagina.tabs = w.SSCartaPorte;
        ui::setMessages(&pagina);
        w.CmdGuardarTipoDeTransporte_Click();
        ui::setMessages(&mensajes.box);
        EXPECT_EQ(pagina.texts(), QStringList{kMsgTransporteGuardado});
        EXPECT_EQ(pagina.alMensaje, 2);
        EXPECT_FALSE(Resaltado(w.TxtNumeroPermisoSCTFederal));

        // The locations through their dialog; the total distance is the destinations'.
        const auto ubicacion = [&](const char *tipo, const char *id, const QString &rfc, double distancia) {
            enElDialogo<frmComplementoCartaPorteUbicacion>([=](frmComplementoCartaPorteUbicacion &d) {
                d.cbTipoUbicacion->setCurrentText(QLatin1String(tipo));
                d.txtIDUbicaciones->setText(QLatin1String(id));
                d.TxtRFCRemitenteDestinatarios->setText(rfc);
                d.CmbResidenciaFiscal->setEditText(QStringLiteral("MEX"));
                d.TxtDistanciaRecorrida->setValue(distancia);
                d.CmbPaisDomicilio->setEditText(QStringLiteral("MEX"));
                d.TxtEstadoDomicilio->setText(QStringLiteral("CMX"));
                d.CodigoPostalDomicilio->setText(cp);
                d.cmdAgregar_Click();
            });
            boton("CmdAgregarUbicacion")->click();
        };
        mensajes.box.clear();
        ubicacion("Origen", "OR000001", EmpresaReal::kRfcEmisor, 0);
        ubicacion("Destino", "DE000002", EmpresaReal::kRfcCliente, 100.5);
        EXPECT_DOUBLE_EQ(w.TxtTotalDistanciaRecorrida->value(), 100.5);
        ubicacion("Destino", "DE000003", EmpresaReal::kRfcCliente, 50);
        EXPECT_EQ(w.GridUbicaciones->rowCount(), 3);
        EXPECT_DOUBLE_EQ(w.TxtTotalDistanciaRecorrida->value(), 150.5);
        w.GridUbicaciones->setCurrentCell(2, 0);
        boton("CmdEliminarUbicacion")->click();
        EXPECT_EQ(w.GridUbicaciones->rowCount(), 2);
        EXPECT_DOUBLE_EQ(w.TxtTotalDistanciaRecorrida->value(), 100.5);
        EXPECT_TRUE(w.TxtTotalDistanciaRecorrida->isReadOnly());

        // The goods through their dialog; count and gross weight follow them.
        const auto mercancia = [&](const char *descripcion, const char *peso) {
            enElDialogo<frmMercanciaCartaPorte>([=](frmMercanciaCartaPorte &d) {
                d.CmbBienesTransp->setEditText(QStringLiteral("31181701"));
                d.txtDescripcion->setText(QLatin1String(descripcion));
                d.CmbClaveUnidad->setEditText(QStringLiteral("H87"));
                d.txtCantidad->setText(QStringLiteral("10"));
                d.txtCantidad_Validate();
                d.txtPesoEnKg->setText(QLatin1String(peso));
                d.cmdAgregar_Click();
            });
            boton("CmdAgregarMercancia")->click();
        };
        mercancia("TORNILLOS", "12.5");
        EXPECT_EQ(w.TxtNumTotalMercancias->value(), 1);
        EXPECT_DOUBLE_EQ(w.TxtPesoBrutoTotalMercancias->value(), 12.5);
        mercancia("TUERCAS", "7.25");
        EXPECT_EQ(w.GridMercancias->rowCount(), 2);
        EXPECT_EQ(w.TxtNumTotalMercancias->value(), 2);
        EXPECT_DOUBLE_EQ(w.TxtPesoBrutoTotalMercancias->value(), 19.75);

        // Acceptance marks the weight unit; its picker takes the mark away.
        mensajes.box.clear();
        w.cmdGuardar_Click();
        EXPECT_EQ(ultimo(), QStringLiteral("El campo \"Unidad Peso\" de mercancías es requerido."));
        EXPECT_TRUE(Resaltado(w.CmbUnidadPesoMercancias));
        enElDialogo<frmSeleccionCatalogoCP>([](frmSeleccionCatalogoCP &p) { p.reject(); });
        w.CmdAbrirUnidadPeso->click();
        EXPECT_FALSE(Resaltado(w.CmbUnidadPesoMercancias));
        elige(w.CmbUnidadPesoMercancias, QStringLiteral("KGM"));

        mensajes.box.clear();
        w.cmdGuardar_Click();
        EXPECT_EQ(ultimo(), QStringLiteral("Se deben ingresar al menos un Tipo Figura con clave 01 de Opereadores"));
        EXPECT_EQ(folioAceptado, 0);
        enElDialogo<frmFiguraTransporte>([](frmFiguraTransporte &d) {
            for (int i = 0; i < d.cmbTiposFigura->count(); ++i)
                if (d.cmbTiposFigura->itemText(i).startsWith(QStringLiteral("01")))
                    d.cmbTiposFigura->setCurrentIndex(i);
            d.cmbTiposFigura_Click();
            d.txtRFCFigura->setText(QStringLiteral("VAAM130719H60"));
            d.TxtNumeroLicenciaFigura->setText(QStringLiteral("LIC-0001"));
            d.txtNombreFigura->setText(QStringLiteral("JOSÉ D'ANGELO"));
            d.checkConsiderarDomicilio->setChecked(false);
            d.checkConsiderarDomicilio_Click();
            d.cmdAgregar_Click();
        });
        boton("cmdAgregarTiposFigura")->click();
        EXPECT_EQ(w.GridTiposFigura->rowCount(), 1);

        // The pole checks colour their list once the message is closed; a
        // later failed check leaves the earlier mark in place.
        struct AlAviso : ui::RecordingMessageBox {
            QList<QWidget *> campos;
            QList<bool> marcadosAlAvisar;
            void warning(const QString &texto, const QString &titulo) override
            {
                for (QWidget *c : campos)
                    marcadosAlAvisar << Resaltado(c);
                RecordingMessageBox::warning(texto, titulo);
            }
        } aviso;
        aviso.campos = {w.cmbUbicacionPoloOrigen, w.cmbUbicacionPoloDestino};
        w.txtRegistroISTMO->setText(QStringLiteral("Sí"));
        ui::setMessages(&aviso);
        w.cmdGuardar_Click();
        elige(w.cmbUbicacionPoloOrigen, QStringLiteral("01"));
        w.cmdGuardar_Click();
        ui::setMessages(&mensajes.box);
        EXPECT_EQ(aviso.texts(), (QStringList{QStringLiteral("Si RegistroISTMO es 'Sí', entonces Ubicacion Polo Origen es requerdio "),
                                              QStringLiteral("Si RegistroISTMO es 'Sí', entonces Ubicacion Polo Destino es requerdio ")}));
        EXPECT_EQ(aviso.marcadosAlAvisar, (QList<bool>{false, false, true, false}));
        EXPECT_TRUE(Resaltado(w.cmbUbicacionPoloOrigen) && Resaltado(w.cmbUbicacionPoloDestino));
        w.txtRegistroISTMO->clear();
        w.cmbUbicacionPoloOrigen->setCurrentIndex(0);
        mensajes.box.clear();
        w.cmdGuardar_Click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(folioAceptado, f.k.folio);
    }
    const auto staged = [&f](const char *sql) { return f.db().scalar(QString::fromLatin1(sql), {f.k.folio}); };
    EXPECT_EQ(staged("SELECT NUMTOTALMERCANCIAS FROM TEMP_CP2_MERCANCIAS WHERE FOLIO = ?").toInt(), 2);
    EXPECT_DOUBLE_EQ(staged("SELECT PESOBRUTOTOTAL FROM TEMP_CP2_MERCANCIAS WHERE FOLIO = ?").toDouble(), 19.75);
    EXPECT_DOUBLE_EQ(staged("SELECT TOTALDISTREC FROM TEMP_CP2_CARTAPORTE WHERE FOLIO = ?").toDouble(), 100.5);

    // Reopened, the window shows what was accepted; closed without
    // accepting, it keeps it.
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        w.show();
        EXPECT_EQ(w.CmbTrasporteInternacional->currentText(), QStringLiteral("No"));
        EXPECT_DOUBLE_EQ(w.TxtTotalDistanciaRecorrida->value(), 100.5);
        EXPECT_EQ(w.TxtNumTotalMercancias->value(), 2);
        EXPECT_TRUE(w.OptAutotrasportefederal->isChecked());
        EXPECT_EQ(w.TabTipoDeTransporte->currentIndex(), 1);
        EXPECT_TRUE(w.FrameRemolques->isEnabled());
        EXPECT_TRUE(w.CmbConfiguracionVehicular->currentText().startsWith(QStringLiteral("T3S1 ")));
        EXPECT_TRUE(w.CmbSubtipoRemolque1->currentText().startsWith(QStringLiteral("CTR004 ")));
        EXPECT_TRUE(w.CmbUnidadPesoMercancias->currentText().startsWith(QStringLiteral("KGM ")));
        ASSERT_TRUE(EliminarUbicacion(w.captura(), 2));
        w.close();
    }
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_UBICACIONES WHERE FOLIO = ?"), {f.k.folio}).toInt(), 2);

    QString xml;
    ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "ventana_auto", &xml));
    for (const char *atributo : {"TotalDistRec=\"100.5\"", "PesoBrutoTotal=\"19.750\"", "NumTotalMercancias=\"2\"",
                                 "ConfigVehicular=\"T3S1\"", "Placa=\"REM001A\"", "PlacaVM=\"501AAA\""})
        EXPECT_TRUE(xml.contains(QLatin1String(atributo))) << atributo;
}

// The location dialog: a refused save writes nothing and stays open; a
// new location gets the next number, completed from the catalogues; a
// changed one keeps it; cancel leaves the staged rows alone.
TEST(frmCartaPorte, DialogoDeUbicacion)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ui::ScopedRecordingMessages mensajes;
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(c.abrir(f.k.folio));
    c.tipoCartaPorte = kTransporteFederal;
    c.encabezado.transpInternac = QStringLiteral("No");
    const QString cp = f.db().scalar(QStringLiteral("SELECT MIN(C_CODIGOPOSTAL) FROM CAT_CODIGOPOSTAL")).toString();
    ASSERT_FALSE(cp.isEmpty());
    const auto lugar = BuscarCodigoPostal(f.db(), cp);
    ASSERT_TRUE(lugar);

    {
        // The country decides which domicile fields are chosen from the
        // catalogues and which are typed, and starts them afresh.
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.Form_Load();
        const struct {
            const char *pais;
            bool estado, resto; // chosen through their search buttons
        } paises[] = {{"DEU", false, false}, {"USA", true, false}, {"MEX", true, true}};
        for (const auto &p : paises) {
            SCOPED_TRACE(p.pais);
            d.TxtMunicipioDomicilio->setText(QStringLiteral("ANTERIOR"));
            d.TxtCalleDomicilio->setText(QStringLiteral("REFORMA"));
            d.CmbPaisDomicilio->setEditText(QLatin1String(p.pais));
            ASSERT_TRUE(d.CmbPaisDomicilio->currentText().startsWith(QLatin1String(p.pais) + u' '));
            EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("CmdBuscarEstado"))->isEnabled(), p.estado);
            EXPECT_EQ(d.TxtEstadoDomicilio->isEnabled(), !p.estado);
            for (const char *b : {"CmdBuscarCodigoPostal", "CmdBuscarColonia", "CmdBuscarLocalidad"})
                EXPECT_EQ(d.findChild<QPushButton *>(QLatin1String(b))->isEnabled(), p.resto) << b;
            EXPECT_EQ(d.TxtColoniaDomicilio->isEnabled(), !p.resto);
            EXPECT_TRUE(d.TxtMunicipioDomicilio->text().isEmpty());
            EXPECT_EQ(d.TxtCalleDomicilio->text(), QStringLiteral("REFORMA")); // typed, never emptied
        }
        // A postal code that gives municipality and locality leaves nothing to search.
        d.CodigoPostalDomicilio->setText(cp);
        EXPECT_EQ(d.TxtMunicipioDomicilio->text(), lugar->municipio);
        EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("CmdBuscarMunicipio"))->isEnabled(), lugar->municipio.isEmpty());
        EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("CmdBuscarLocalidad"))->isEnabled(), lugar->localidad.isEmpty());
    }
    {
        // The country is filled only through its search button; the
        // required fields lose their mark when clicked or searched; the
        // postal code is looked up at every change, as it stands.
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.Form_Load();
        EXPECT_FALSE(d.CmbPaisDomicilio->isEnabled());
        EXPECT_TRUE(d.FrameDomicilio->isEnabled());
        d.CmbPaisDomicilio->setEditText(QStringLiteral("DEU"));
        for (QLineEdit *campo : {d.TxtEstadoDomicilio, d.CodigoPostalDomicilio}) {
            MarcaCampoCP(campo, true);
            clic(campo);
            EXPECT_FALSE(Resaltado(campo)) << campo->objectName().toStdString();
        }
        d.CmbPaisDomicilio->setEditText(QStringLiteral("MEX"));
        const struct {
            QWidget *campo;
            const char *boton;
        } buscar[] = {{d.CmbPaisDomicilio, "CmdBuscarPais"}, {d.TxtEstadoDomicilio, "CmdBuscarEstado"},
                      {d.CodigoPostalDomicilio, "CmdBuscarCodigoPostal"}};
        for (const auto &b : buscar) {
            SCOPED_TRACE(b.boton);
            MarcaCampoCP(b.campo, true);
            enElDialogo<frmSeleccionCatalogoCP>([](frmSeleccionCatalogoCP &p) { p.cmdCerrar_Click(); });
            d.findChild<QPushButton *>(QLatin1String(b.boton))->click();
            EXPECT_FALSE(Resaltado(b.campo));
        }
        EXPECT_TRUE(d.CmbPaisDomicilio->currentText().startsWith(QStringLiteral("MEX ")));
        d.CodigoPostalDomicilio->setText(cp + u' ');
        EXPECT_TRUE(d.TxtMunicipioDomicilio->text().isEmpty());
        EXPECT_TRUE(d.findChild<QPushButton *>(QStringLiteral("CmdBuscarMunicipio"))->isEnabled());
        d.CodigoPostalDomicilio->setText(cp);
        EXPECT_EQ(d.TxtMunicipioDomicilio->text(), lugar->municipio);
    }
    {
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.Form_Load();
        EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Agregar"));
        EXPECT_FALSE(d.CmbNumEstacion->isEnabled()); // road transport has no stations
        EXPECT_EQ(d.TxtHoraSalidaLlegada->time(), QTime(12, 0, 0));
        // The fields' hints; the identifier's is where its SAT form is told.
        for (const char *campo : {"cbTipoUbicacion", "txtIDUbicaciones", "TxtRFCRemitenteDestinatarios", "CmbResidenciaFiscal",
                                  "TxtNumRegIdTrib", "CmbTipoEstacion", "CmbNavegacionTrafico", "TxtFechaSalidaLlegada",
                                  "TxtHoraSalidaLlegada", "TxtDistanciaRecorrida", "ChkConsiderarDomicilio"})
            EXPECT_FALSE(d.findChild<QWidget *>(QLatin1String(campo))->toolTip().isEmpty()) << campo;
        EXPECT_TRUE(d.txtIDUbicaciones->toolTip().contains(
            QStringLiteral("Sí es Destino, su acrónimo debe de ser \"DE\" seguido de 6 dígitos..")));
        // RFC, name, tax number and station name are checked when left.
        const struct {
            QLineEdit *campo;
            QString malo, mensaje;
        } campos[] = {
            {d.TxtRFCRemitenteDestinatarios, QStringLiteral("URE18042"),
             QStringLiteral("Valor no válido, se requiere un valor de RFC de persona física o moral")},
            {d.TxtNombreRemitenteDestinatario, QStringLiteral("A|B"),
             QStringLiteral("Valor no válido, el nombre lleva entre 1 y 254 caracteres y ninguno puede ser \"|\"")},
            {d.TxtNumRegIdTrib, QStringLiteral("12345"),
             QStringLiteral("Valor no válido, el valor no cumple con el patrón requerido entre 6 y 40 caracteres")},
            {d.TxtNombreEstacion, QStringLiteral("A|B"),
             QStringLiteral("Valor no válido, el valor no cumple con el patrón requerido máximo 50 caracteres")},
        };
        for (const auto &c : campos) {
            SCOPED_TRACE(c.campo->objectName().toStdString());
            mensajes.box.clear();
            c.campo->setText(c.malo);
            sale(c.campo);
            EXPECT_EQ(mensajes.box.texts(), QStringList{c.mensaje});
            EXPECT_TRUE(Resaltado(c.campo));
            c.campo->clear();
            sale(c.campo);
            EXPECT_FALSE(Resaltado(c.campo));
            EXPECT_EQ(mensajes.box.entries.size(), 1);
        }
        mensajes.box.clear();
        d.cbTipoUbicacion->setCurrentText(QStringLiteral("Destino"));
        d.txtIDUbicaciones->setText(QStringLiteral("DE000002"));
        d.TxtRFCRemitenteDestinatarios->setText(EmpresaReal::kRfcCliente);
        d.CmbResidenciaFiscal->setEditText(QStringLiteral("MEX"));
        EXPECT_TRUE(d.CmbResidenciaFiscal->currentText().startsWith(QStringLiteral("MEX ")));
        d.CmbPaisDomicilio->setEditText(QStringLiteral("MEX"));
        EXPECT_TRUE(d.CmbPaisDomicilio->currentText().startsWith(QStringLiteral("MEX ")));
        d.TxtEstadoDomicilio->setText(QStringLiteral("CMX"));
        d.CodigoPostalDomicilio->setText(cp);
        EXPECT_EQ(d.TxtMunicipioDomicilio->text(), lugar->municipio);
        d.TxtCalleDomicilio->setText(QStringLiteral("AV. D'ARTAGNAN"));
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts(),
                  QStringList{QStringLiteral("El campo \"Distancia Recorrida\" es requerido cuando el Tipo de Ubicación es Destino")});
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 0);
        d.TxtDistanciaRecorrida->setValue(150.5);
        d.TxtFechaSalidaLlegada->setDate(QDate(2024, 3, 5));
        d.TxtHoraSalidaLlegada->setTime(QTime(14, 30, 0));
        mensajes.box.clear();
        d.cmdAgregar_Click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    auto u = CargarUbicacion(c, 1);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->domicilio.pais, QStringLiteral("MEX"));
    EXPECT_EQ(u->residenciaFiscal, QStringLiteral("MEX"));
    EXPECT_EQ(u->domicilio.calle, QStringLiteral("AV. D'ARTAGNAN"));
    EXPECT_EQ(u->domicilio.localidad, lugar->localidad);
    EXPECT_EQ(u->fechaHora, QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));

    {
        frmComplementoCartaPorteUbicacion d(c, 1);
        d.Form_Load();
        EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Guardar"));
        EXPECT_EQ(d.txtIDUbicaciones->text(), QStringLiteral("DE000002"));
        EXPECT_DOUBLE_EQ(d.TxtDistanciaRecorrida->value(), 150.5);
        d.TxtNombreRemitenteDestinatario->setText(QStringLiteral("CLIENTE O'BRIEN"));
        d.cmdAgregar_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 1);
    EXPECT_EQ(CargarUbicacion(c, 1)->nombre, QStringLiteral("CLIENTE O'BRIEN"));
    {
        frmComplementoCartaPorteUbicacion d(c, 1);
        d.Form_Load();
        d.TxtNombreRemitenteDestinatario->clear();
        d.CmdCancelar->click();
    }
    EXPECT_EQ(CargarUbicacion(c, 1)->nombre, QStringLiteral("CLIENTE O'BRIEN"));

    // A stored country the catalogue lacks shows as stored, passes the
    // required-country check and is saved as no country.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET PAIS = 'ZZX' WHERE FOLIO = ?"), {f.k.folio}));
    {
        frmComplementoCartaPorteUbicacion d(c, 1);
        d.Form_Load();
        EXPECT_EQ(d.CmbPaisDomicilio->currentText(), QStringLiteral("ZZX"));
        mensajes.box.clear();
        d.cmdAgregar_Click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT PAIS FROM TEMP_CP2_U_UBICACIONESDOMICILIO WHERE FOLIO = ?"), {f.k.folio}).toString(),
              QString());
}

// The location dialog as the user meets it: the international answer
// chosen in the Carta Porte window, the marks a click takes away and the
// checks that colour or move the cursor, the station fields by transport
// kind and station type, the station staged by its key only.
TEST(frmCartaPorte, DialogoDeUbicacionSusMarcasYEstaciones)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    for (const char *sql : {"INSERT INTO CAT_TIPOESTACION_CP (C_ESTACION, DESCRIPCION) VALUES ('01', 'Origen Nacional')",
                            "INSERT INTO CAT_TIPOESTACION_CP (C_ESTACION, DESCRIPCION) VALUES ('02', 'Intermedia')",
                            "INSERT INTO CAT_TIPOESTACION_CP (C_ESTACION, DESCRIPCION) VALUES ('03', 'Destino Final Nacional')",
                            "INSERT INTO CAT_ESTACIONES_CP (C_TRANSPORTE, C_IDENTIFICACION, DESCRIPCION) "
                            "VALUES ('04', 'ZF901', 'Estación del Valle de México')"})
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(sql))) << f.db().lastError().toStdString();
    const QString cp = f.db().scalar(QStringLiteral("SELECT MIN(C_CODIGOPOSTAL) FROM CAT_CODIGOPOSTAL")).toString();
    const auto origenCompleto = [&cp](frmComplementoCartaPorteUbicacion &d) {
        d.cbTipoUbicacion->setCurrentText(QStringLiteral("Origen"));
        d.txtIDUbicaciones->setText(QStringLiteral("OR000001"));
        d.TxtRFCRemitenteDestinatarios->setText(EmpresaReal::kRfcEmisor);
        d.CmbPaisDomicilio->setEditText(QStringLiteral("MEX"));
        d.TxtEstadoDomicilio->setText(QStringLiteral("CMX"));
        d.CodigoPostalDomicilio->setText(cp);
    };

    // "¿Es Transporte Internacional?" answered in the dialog is the window's
    // own choice of "Sí" or "No", with what that choice enables.
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si);
        ui::ScopedRecordingMessages mensajes;
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        ASSERT_TRUE(w.CmbTrasporteInternacional->currentText().isEmpty());
        w.captura().tipoCartaPorte = kTransporteFederal;
        frmComplementoCartaPorteUbicacion d(w.captura(), 0, &w);
        d.Form_Load();
        origenCompleto(d);
        mensajes.box.clear();
        mensajes.box.answers = {si};
        d.cmdAgregar_Click();
        EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("¿Es Transporte Internacional?")});
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(w.CmbTrasporteInternacional->currentText(), si ? QStringLiteral("Sí") : QStringLiteral("No"));
        EXPECT_EQ(w.CmbViaEntradaOSalida->isEnabled(), si);
        ASSERT_TRUE(EliminarUbicacion(w.captura(), 1));
    }

    ui::ScopedRecordingMessages mensajes;
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(c.abrir(f.k.folio));
    c.encabezado.transpInternac = QStringLiteral("No");
    c.tipoCartaPorte = kTransporteFederal;
    {
        // Motor transport: no station can be typed, searched or kept.
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.CmbNumEstacion->setEditText(QStringLiteral("ZF901"));
        d.TxtNombreEstacion->setText(QStringLiteral("ANTERIOR"));
        d.Form_Load();
        for (QWidget *w : {static_cast<QWidget *>(d.CmbTipoEstacion), static_cast<QWidget *>(d.CmbNumEstacion),
                           static_cast<QWidget *>(d.TxtNombreEstacion),
                           static_cast<QWidget *>(d.findChild<QPushButton *>(QStringLiteral("CmdBuscarEstacion")))})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(d.CmbNumEstacion->currentText(), QString());
        EXPECT_EQ(d.TxtNombreEstacion->text(), QString());
    }
    {
        // A failed check colours its field where it says so and moves the
        // cursor only to the distance, the identifier, the RFC, the tax
        // number and the station name.
        const struct {
            const char *caso;
            std::function<void(frmComplementoCartaPorteUbicacion &)> cambia;
            QList<bool> respuestas;
            QString mensaje;
            const char *coloreado, *foco; // nullptr: none
        } casos[] = {
            {"no type", [](frmComplementoCartaPorteUbicacion &d) { d.cbTipoUbicacion->setCurrentIndex(-1); }, {},
             QStringLiteral("El campo \"Tipo Ubicación\" es requerido"), "cbTipoUbicacion", nullptr},
            {"destination without distance",
             [](frmComplementoCartaPorteUbicacion &d) {
                 d.cbTipoUbicacion->setCurrentText(QStringLiteral("Destino"));
                 d.txtIDUbicaciones->setText(QStringLiteral("DE000002"));
             },
             {}, QStringLiteral("El campo \"Distancia Recorrida\" es requerido cuando el Tipo de Ubicación es Destino"),
             "TxtDistanciaRecorrida", "TxtDistanciaRecorrida"},
            {"no identifier, more destinations to come", [](frmComplementoCartaPorteUbicacion &d) { d.txtIDUbicaciones->clear(); },
             {true}, QStringLiteral("El campo \"ID Ubicacion\" es requerido cuando va más de un Tipo Ubicación Destino."), nullptr,
             nullptr},
            {"no RFC, no tax number, no residence",
             [](frmComplementoCartaPorteUbicacion &d) { d.TxtRFCRemitenteDestinatarios->clear(); }, {},
             QStringLiteral("El campo \"RFC Remitente Destinario\" es requerido cuando la Residencia es Diferente de México."),
             "TxtRFCRemitenteDestinatarios", "TxtRFCRemitenteDestinatarios"},
            {"domicile without state", [](frmComplementoCartaPorteUbicacion &d) { d.TxtEstadoDomicilio->clear(); }, {},
             QStringLiteral("EL campo \"Estado\" de la sección Domicilio es requerido"), "TxtEstadoDomicilio", nullptr},
        };
        for (const auto &k : casos) {
            SCOPED_TRACE(k.caso);
            frmComplementoCartaPorteUbicacion d(c, 0);
            d.Form_Load();
            origenCompleto(d);
            k.cambia(d);
            mensajes.box.clear();
            mensajes.box.answers = k.respuestas;
            d.cmdAgregar_Click();
            EXPECT_EQ(mensajes.box.texts().last(), k.mensaje);
            EXPECT_EQ(d.result(), QDialog::Rejected);
            for (const char *campo : {"cbTipoUbicacion", "txtIDUbicaciones", "TxtRFCRemitenteDestinatarios", "TxtDistanciaRecorrida",
                                      "TxtEstadoDomicilio"})
                EXPECT_EQ(Resaltado(d.findChild<QWidget *>(QLatin1String(campo))), k.coloreado && qstrcmp(campo, k.coloreado) == 0)
                    << campo;
            QWidget *foco = d.focusWidget(); // a spin box takes it through its line
            if (foco && qobject_cast<QAbstractSpinBox *>(foco->parentWidget()))
                foco = foco->parentWidget();
            EXPECT_EQ(foco ? foco->objectName() : QString(), k.foco ? QLatin1String(k.foco) : QString());
        }
        EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 0);
    }

    c.tipoCartaPorte = kTransporteFerroviario;
    {
        // A click turns a marked field white again; the residence keeps its mark.
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.Form_Load();
        // What is clicked and the field it belongs to.
        const std::pair<QWidget *, QWidget *> clics[] = {
            {d.cbTipoUbicacion, d.cbTipoUbicacion},
            {d.txtIDUbicaciones, d.txtIDUbicaciones},
            {d.TxtRFCRemitenteDestinatarios, d.TxtRFCRemitenteDestinatarios},
            {d.TxtNumRegIdTrib, d.TxtNumRegIdTrib},
            {d.CmbNumEstacion, d.CmbNumEstacion},
            {d.CmbNumEstacion->lineEdit(), d.CmbNumEstacion},
            {d.TxtNombreEstacion, d.TxtNombreEstacion},
            {d.CmbNavegacionTrafico, d.CmbNavegacionTrafico},
            {d.TxtDistanciaRecorrida, d.TxtDistanciaRecorrida},
            {d.TxtDistanciaRecorrida->findChild<QLineEdit *>(), d.TxtDistanciaRecorrida},
        };
        for (const auto &[clicado, campo] : clics) {
            SCOPED_TRACE(campo->objectName().toStdString());
            MarcaCampoCP(campo, true);
            clic(clicado);
            EXPECT_FALSE(Resaltado(campo));
        }
        MarcaCampoCP(d.CmbResidenciaFiscal, true);
        clic(d.CmbResidenciaFiscal);
        EXPECT_TRUE(Resaltado(d.CmbResidenciaFiscal));

        // The station type, chosen, decides the domicile: none for an
        // intermediate rail station, one for an origin or a final destination.
        const struct {
            const char *tipo;
            bool antes, despues;
        } tipos[] = {{"02", true, false}, {"01", false, true}, {"03", false, true}, {"", true, true}, {"", false, false}};
        for (const auto &k : tipos) {
            SCOPED_TRACE(std::string(k.tipo) + (k.antes ? " with a domicile" : " without"));
            d.CmbTipoEstacion->setCurrentIndex(-1);
            d.ChkConsiderarDomicilio->setChecked(k.antes);
            MarcaCampoCP(d.CmbTipoEstacion, true);
            if (*k.tipo)
                elige(d.CmbTipoEstacion, QLatin1String(k.tipo));
            else
                d.CmbTipoEstacion->setCurrentIndex(0); // the empty item
            EXPECT_EQ(d.ChkConsiderarDomicilio->isChecked(), k.despues);
            EXPECT_EQ(d.FrameDomicilio->isEnabled(), k.despues);
            EXPECT_FALSE(Resaltado(d.CmbTipoEstacion));
        }

        // A station key found in the catalogue brings its name as written there.
        d.CmbNumEstacion->setEditText(QStringLiteral("ZF901"));
        EXPECT_EQ(d.CmbNumEstacion->currentText(), QStringLiteral("ZF901 Estación del Valle de México"));
        EXPECT_EQ(d.TxtNombreEstacion->text(), QStringLiteral("Estación del Valle de México"));
    }
    {
        // A rail station typed as a bare key the catalogue lacks fills the
        // field, so the checks pass, and is staged as no station.
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.Form_Load();
        origenCompleto(d);
        elige(d.CmbTipoEstacion, QStringLiteral("02"));
        d.CmbNumEstacion->setEditText(QStringLiteral("ZZ999"));
        d.TxtNombreEstacion->setText(QStringLiteral("  PATIO NORTE "));
        mensajes.box.clear();
        d.cmdAgregar_Click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        db::Query q = f.db().query(QStringLiteral("SELECT NUMESTACION, NOMBREESTACION, TIPOESTACION FROM TEMP_CP2_UBICACIONES WHERE FOLIO = ?"),
                                   {f.k.folio});
        ASSERT_TRUE(q.ok() && q.next());
        EXPECT_EQ(q.value(0).toString(), QString());
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("PATIO NORTE"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("02"));
        EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_U_UBICACIONESDOMICILIO")), 0);
    }
}

// The sea and air pages: a container added through the maritime container
// seam refills its list, the maritime page saved from the window and reloaded
// on the next opening, then the air page saved over it without its carrier
// fields, and a refused air save leaving the staged air row.
TEST(frmCartaPorte, PaginasMaritimaYAerea)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    const QList<QPair<QString, QVariantList>> filas{
        {QStringLiteral("INSERT INTO CAT_TIPOPERMISO_CP (CLAVE, DESCRIPCION, C_TRANSPORTE) VALUES (?, ?, ?)"),
         {QStringLiteral("TPTA01"), QStringLiteral("Transporte aéreo nacional"), QStringLiteral("03")}},
        {QStringLiteral("INSERT INTO CAT_CONFMARITIMA_CP (C_CONFIGMARITIMA, DESCRIPCION) VALUES (?, ?)"),
         {QStringLiteral("B01"), QStringLiteral("Buque de carga general")}},
        {QStringLiteral("INSERT INTO CAT_TIPOCARGA_CP (C_TIPOCARGA, DESCRIPCION) VALUES (?, ?)"),
         {QStringLiteral("CGS"), QStringLiteral("Carga General Suelta")}},
        {QStringLiteral("INSERT INTO CAT_CONTENEDORMARITIMO_CP (C_CONTENEDORMARITIMO, DESCRIPCION) VALUES (?, ?)"),
         {QStringLiteral("CM001"), QStringLiteral("Contenedor de 20 pies")}},
    };
    for (const auto &[sql, v] : filas)
        ASSERT_TRUE(f.db().exec(sql, v)) << f.db().lastError().toStdString();
    ui::ScopedRecordingMessages mensajes;
    const AbridoresCartaPorte antes = abridoresCartaPorte();
    // Stands in for the container dialog: stages one container.
    abridoresCartaPorte().contenedorMaritimo = [&f](CapturaCartaPorte &, int partida, QWidget *) {
        EXPECT_EQ(partida, 0);
        f.estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMOCONTENEDOR"),
                 {{QStringLiteral("PARTIDATRANSMARITCONT"), 1}, {QStringLiteral("TIPOCONTENEDOR"), QStringLiteral("CM001")},
                  {QStringLiteral("MATRICULACONTENEDOR"), QStringLiteral("ABCU1234567")}});
        return true;
    };
    const auto abrir = [&f](frmComplementoCartaPorte &w) {
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
    };
    const auto cuenta = [&f](const char *tabla) {
        return f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO = ?").arg(QLatin1String(tabla)), {f.k.folio}).toInt();
    };
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        ASSERT_NO_FATAL_FAILURE(abrir(w));
        w.SSCartaPorte->setCurrentIndex(1); // the user on the transport page
        w.OptTrasporteMaritimo->click();
        EXPECT_EQ(w.TabTipoDeTransporte->currentIndex(), 2);
        elige(w.CmbTipoEmbarcacionMaritimo, QStringLiteral("B01"));
        w.TxtMatriculaMaritimo->setText(QStringLiteral("MX12345"));
        w.TxtNumeroOMIMaritimo->setText(QStringLiteral("IMO1234567"));
        w.CmbNacionalidadEmbarcacionMaritimo->setEditText(QStringLiteral("MEX"));
        w.TxtUnidadesArqueoBrutoMaritimo->setValue(1500.25);
        elige(w.CmbTipoCargaMaritimo, QStringLiteral("CGS"));
        w.TxtNumCertITCMaritimo->setText(QStringLiteral("ITC-77"));
        w.TDBNPuntal->setValue(4.5);
        w.TxtNombreAgenteNaviero->setText(QStringLiteral("AGENCIA O'NEIL"));
        w.CmbNumAutorizacionNavieroMaritimo->setEditText(QStringLiteral("ANC001/2022"));
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_TRUE(mensajes.box.contains(QStringLiteral("Ha ocurrió un error: Debe indicar partidas de Contenedores")))
            << mensajes.box.texts().join(u'\n').toStdString();
        w.findChild<QPushButton *>(QStringLiteral("CmdAgregarContenedoresMaritimo"))->click();
        EXPECT_EQ(w.GridContenedoresMaritimo->rowCount(), 1);
        ASSERT_TRUE(w.GridContenedoresMaritimo->item(0, 2));
        EXPECT_EQ(w.GridContenedoresMaritimo->item(0, 2)->text(), QStringLiteral("CM001 Contenedor de 20 pies"));
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_TRUE(mensajes.box.contains(kMsgTransporteGuardado)) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(w.captura().tipoCartaPorte, kTransporteMaritimo);
        EXPECT_EQ(w.SSCartaPorte->currentIndex(), 1); // stays on the transport page
        EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT NACIONALIDADEMBARC FROM TEMP_CP2_M_TRANSPORTEMARITIMO WHERE FOLIO = ?"),
                                {f.k.folio}).toString(), QStringLiteral("MEX"));
    } // not closed: the staged rows wait for the next opening
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        ASSERT_NO_FATAL_FAILURE(abrir(w));
        EXPECT_TRUE(w.OptTrasporteMaritimo->isChecked());
        EXPECT_TRUE(w.TabTipoDeTransporte->isTabEnabled(2));
        EXPECT_TRUE(w.CmbTipoEmbarcacionMaritimo->currentText().startsWith(QStringLiteral("B01 ")));
        EXPECT_EQ(w.TxtMatriculaMaritimo->text(), QStringLiteral("MX12345"));
        EXPECT_EQ(w.CmbNumAutorizacionNavieroMaritimo->currentText(), QStringLiteral("ANC001/2022"));
        EXPECT_DOUBLE_EQ(w.TDBNPuntal->value(), 4.5);
        EXPECT_EQ(w.GridContenedoresMaritimo->rowCount(), 1);

        w.OptTrasporteAereo->click();
        elige(w.CmbPermisoSCTAereo, QStringLiteral("TPTA01"));
        w.TxtNumeroPermisoSCTAereo->setText(QStringLiteral("PERM-AIR-1"));
        w.TxtMatriculaAereonaveAereo->setText(QStringLiteral("XA-ABC"));
        w.TxtNumeroGuiaAereo->setText(QStringLiteral("GUIA-0000001"));
        w.CmbCodigoTransportistaAereo->setEditText(QStringLiteral("CA001"));
        w.TxtRFCTrasportistaAereo->setText(QStringLiteral("EKU9003173C9"));
        w.TxtNombreTrasportistaAereo->setText(QStringLiteral("AEROLINEA"));
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_TRUE(mensajes.box.contains(kMsgTransporteGuardado)) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(cuenta("TEMP_CP2_M_TRANSPORTEAEREO"), 1);
        EXPECT_EQ(cuenta("TEMP_CP2_M_TRANSPORTEMARITIMO"), 0);
        EXPECT_EQ(cuenta("TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR"), 1); // lists are not the header's to remove

        w.TxtNumeroGuiaAereo->clear();
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_TRUE(mensajes.box.contains(QStringLiteral("Ha ocurrió un error: Debe ingresar el valor para Numero Guía de Transporte Aéreo")));
        EXPECT_EQ(cuenta("TEMP_CP2_M_TRANSPORTEAEREO"), 1);
        EXPECT_EQ(w.captura().tipoCartaPorte, kTransporteAereo);
    }
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        ASSERT_NO_FATAL_FAILURE(abrir(w));
        EXPECT_TRUE(w.OptTrasporteAereo->isChecked());
        EXPECT_EQ(w.TxtNumeroGuiaAereo->text(), QStringLiteral("GUIA-0000001"));
        EXPECT_TRUE(w.TxtNombreTrasportistaAereo->text().isEmpty());
        EXPECT_TRUE(w.TxtRFCTrasportistaAereo->text().isEmpty());
    }
    abridoresCartaPorte() = antes;
}

// Reopened, the staged means chooses its option as a click would; the motor
// vehicle, insurance and trailers come back whatever means is staged.
TEST(frmCartaPorte, RecargaElTransporteEnEscena)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    for (const char *placa : {"REM001A", "REM002B", "REM003C"})
        ASSERT_NO_FATAL_FAILURE(f.estaga(QStringLiteral("CP2_M_AUTOTRANSPORTEREMOLQUES"),
                                         {{QStringLiteral("SUBTIPOREM"), QStringLiteral("CTR004")},
                                          {QStringLiteral("PLACAS"), QString::fromLatin1(placa)}}));
    const QString sinInternacional = QStringLiteral("Primero debe definir el Transporte Internacional");
    const struct {
        const char *caso;
        std::function<void()> prepara;
        bool aviso;
        QRadioButton *frmComplementoCartaPorte::*opcion;
        QString tipo;
        int pagina, pestana;
    } casos[] = {
        {"motor without the international answer", [] {}, true, &frmComplementoCartaPorte::OptAutotrasportefederal,
         kTransporteFederal, 0, -1},
        {"motor", [&f] { f.cabecera(kTransporteFederal); }, false, &frmComplementoCartaPorte::OptAutotrasportefederal,
         kTransporteFederal, -1, 1},
        {"maritime after a motor save",
         [&f] {
             ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM TEMP_CP2_M_AUTOTRANSPORTE WHERE FOLIO = ?"), {f.k.folio}));
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMO"), {{QStringLiteral("TIPOEMBARCACION"), QStringLiteral("B01")}});
         },
         false, &frmComplementoCartaPorte::OptTrasporteMaritimo, kTransporteMaritimo, -1, 2},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.caso);
        ASSERT_NO_FATAL_FAILURE(k.prepara());
        ui::ScopedRecordingMessages mensajes;
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        EXPECT_EQ(mensajes.box.contains(sinInternacional), k.aviso) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ((w.*k.opcion)->isChecked(), !k.aviso);
        EXPECT_EQ(w.captura().tipoCartaPorte, k.tipo);
        if (k.pagina >= 0)
            EXPECT_EQ(w.SSCartaPorte->currentIndex(), k.pagina);
        if (k.pestana >= 0) {
            EXPECT_EQ(w.TabTipoDeTransporte->currentIndex(), k.pestana);
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(w.TabTipoDeTransporte->isTabEnabled(i), i == k.pestana) << i;
        }
        EXPECT_EQ(w.TxtPlacaVehiculoMotor->text(), QStringLiteral("501AAA"));
        EXPECT_EQ(w.TxtAnioModeloFederal->value(), 2020);
        EXPECT_EQ(w.TxtNombreAseguradoraFederal->text(), QStringLiteral("SEGUROS L'ÉTOILE & CO"));
        // Two trailers of the three staged.
        EXPECT_TRUE(w.ChkConsiderarRemolque1->isChecked() && w.ChkConsiderarRemolque2->isChecked());
        EXPECT_EQ(w.TxtPlacaRemolque2->text(), QStringLiteral("REM002B"));
        EXPECT_TRUE(w.CmbSubtipoRemolque2->currentText().startsWith(QStringLiteral("CTR004")));
    }
    // A model year and a gross weight stored NULL come back as empty fields, not 0.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR "
                                           "SET ANIOMODELOV = NULL, PESOBRUTOVEHICULAR = NULL WHERE FOLIO = ?"),
                            {f.k.folio}));
    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.FOLIOCP = f.k.folio;
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.TxtAnioModeloFederal->text(), QString());
    EXPECT_EQ(w.TDBNPesoBrutoVehicular->text(), QString());
}

// "Cargar" of a saved document whose vehicle configuration left the
// catalogue keeps the trailer rule and frame the user had; a statement of
// the reload that fails ends it and hands its error back.
TEST(frmCartaPorte, PlantillaConservaLosRemolquesYReportaLosErrores)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    ASSERT_NO_FATAL_FAILURE(f.base(kTransporteFederal));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte()); // configuration C2, not in the catalogue
    QString e;
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();

    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.TipoComprobante = QStringLiteral("I");
    ASSERT_TRUE(w.Form_Load());
    w.ResponderTransporteInternacional(false);
    w.OptAutotrasportefederal->click();
    w.CmbConfiguracionVehicular->setEditText(QStringLiteral("T3S1"));
    ASSERT_TRUE(w.FrameRemolques->isEnabled());
    w.TxtSeriePlantilla->setText(g.serie);
    w.TxtFolioPlantilla->setValue(int(g.folio));
    mensajes.box.clear();
    w.CmdCargarPlantilla_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{QStringLiteral("Datos del complemento cargados, ahora puede modificar o revisar según sus necesidades")});
    EXPECT_EQ(w.TxtPlacaVehiculoMotor->text(), QStringLiteral("501AAA"));
    EXPECT_EQ(w.captura().remolqueConfiguracion, QStringLiteral("1"));
    EXPECT_TRUE(w.FrameRemolques->isEnabled());

    // The air table gone (every copy the engine keeps): the reload stops
    // with the database's error.
    for (int i = 0; i < 3 && f.db().exec(QStringLiteral("DROP TABLE TEMP_CP2_M_TRANSPORTEAEREO")); ++i) {
    }
    ASSERT_FALSE(f.db().query(QStringLiteral("SELECT * FROM TEMP_CP2_M_TRANSPORTEAEREO")).ok());
    QString error;
    EXPECT_FALSE(w.RefrescarCartaPorte(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("TEMP_CP2_M_TRANSPORTEAEREO"), Qt::CaseInsensitive)) << error.toStdString();
}

// Deleting a goods line, a figure or a rail car from the window's lists takes
// the rows staged under it along (guides, parts, containers).
TEST(frmCartaPorte, EliminarDeLaListaBorraLoQueCuelga)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    const CapturaCP cp{f.k, QStringLiteral("1"), EmpresaReal::kEquipo};
    CapturaMercancia cm(f.db(), cp);
    Mercancia m;
    m.bienesTransp = QStringLiteral("10101500");
    m.descripcion = QStringLiteral("Animales vivos");
    m.cantidad = 2;
    m.claveUnidad = QStringLiteral("H87");
    m.pesoEnKg = 100;
    ASSERT_GT(cm.GuardarGuia(1, 0, {QStringLiteral("GUIA0001"), QStringLiteral("CAJA"), m.pesoEnKg}), 0);
    ASSERT_TRUE(cm.Guardar(1, m));
    CapturaFigura cf(f.db(), cp);
    ASSERT_GT(cf.GuardarParte(1, 0, QStringLiteral("PT01")), 0);
    FiguraTransporte fig;
    fig.tipoFigura = QStringLiteral("02");
    fig.rfcFigura = QStringLiteral("EKU9003173C9");
    ASSERT_TRUE(cf.Guardar(1, fig));
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_TIPOCARRO_CP (CLAVE, TIPO_CARRO) VALUES ('TC01', 'Furgoneta')")));
    CapturaCarro cc(f.db(), cp);
    ASSERT_TRUE(cc.Guardar(1, {QStringLiteral("TC01"), QStringLiteral("MAT1"), QStringLiteral("GUIA1"), Decimal(20)}));
    ASSERT_GT(cc.GuardarContenedor(1, 0, {QStringLiteral("TC01"), Decimal(2), Decimal(18)}), 0);

    const auto cuenta = [&f](const char *tabla) {
        return f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO = ?").arg(QLatin1String(tabla)), {f.k.folio}).toInt();
    };
    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.FOLIOCP = f.k.folio;
    ASSERT_TRUE(w.Form_Load());
    w.OptTrasporteFerroviario->click(); // the car list is on the rail page
    const struct {
        QTableWidget *grid;
        const char *boton;
        const char *tabla, *hija;
    } casos[] = {
        {w.GridMercancias, "CmdEliminarMercancia", "TEMP_CP2_M_MERCANCIA", "TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION"},
        {w.GridTiposFigura, "cmdEliminarTiposFigura", "TEMP_CP2_FT_TIPOSFIGURA", "TEMP_CP2_FT_TF_PARTESTRANSPORTE"},
        {w.GridCarroFerroviario, "CmdEliminarCarroFerroviario", "TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO",
         "TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tabla);
        ASSERT_EQ(cuenta(c.hija), 1);
        ASSERT_GE(c.grid->rowCount(), 1);
        c.grid->setCurrentCell(0, 0);
        w.findChild<QPushButton *>(QLatin1String(c.boton))->click();
        EXPECT_EQ(cuenta(c.tabla), 0);
        EXPECT_EQ(cuenta(c.hija), 0);
    }
    EXPECT_TRUE(mensajes.box.texts().filter(QStringLiteral("error"), Qt::CaseInsensitive).isEmpty())
        << mensajes.box.texts().join(u'\n').toStdString();
}

// The generation's end takes the generated document's staged rows (the
// document keeps its committed copy); leaving the invoice window lets go of
// no Carta Porte row.
TEST(frmCartaPorte, ElFinDeLaGeneracionQuitaLasFilasDelDocumento)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    const auto filas = [&f](const QString &tabla, const QString &donde, const QVariantList &valores) {
        qint64 n = 0;
        for (const ParCartaPorte &p : ParesCartaPorte())
            n += f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabla == u"final" ? p.final : p.temporal, donde),
                               valores)
                     .toLongLong();
        return n;
    };
    const auto staged = [&] { return filas(QStringLiteral("temp"), QStringLiteral("QUIEN = ?"), {f.k.usuario}); };
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    const qint64 capturadas = staged();
    ui::ScopedRecordingMessages mensajes;
    invoicing::ContextoCaptura ctx;
    ctx.usuario = f.k.usuario;
    ctx.nombrePC = EmpresaReal::kEquipo;

    QString e;
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    ASSERT_TRUE(f.emp.genera(g).ok);
    EXPECT_EQ(filas(QStringLiteral("temp"), QStringLiteral("SERIE = ? AND FOLIO = ? AND QUIEN = ?"), {g.serie, g.folio, f.k.usuario}),
              capturadas);
    {
        invoicing::frmFacturar w(f.db(), ctx);
        w.FolioTempCP = f.k.folio;
        w.SerieDocumento = g.serie;
        w.FolioDocumento = g.folio;
        w.ReiniciarCaptura(); // what a generation ends with
        EXPECT_EQ(w.FolioTempCP, 0);
    }
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(filas(QStringLiteral("final"), QStringLiteral("SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), capturadas);

    // A capture left with the invoice window stays staged.
    f.k.folio = NuevoFolioTempCartaPorte(f.db(), f.k.usuario, QStringLiteral("1"), EmpresaReal::kEquipo, &e);
    ASSERT_GT(f.k.folio, 0) << e.toStdString();
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    const qint64 dejadas = staged();
    ASSERT_GT(dejadas, 0);
    {
        invoicing::frmFacturar w(f.db(), ctx);
        w.show();
        w.FolioTempCP = f.k.folio;
        w.close();
    }
    EXPECT_EQ(staged(), dejadas);
}

// A rebuild of the goods that the database refuses keeps the window from
// opening: its error is shown and nothing is left staged.
TEST(frmCartaPorte, MercanciasDeLasLineasQueFallanNoAbren)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.FOLIOCP = f.k.folio;
    w.TipoComprobante = QStringLiteral("T");
    // The second line's quantity does not fit its column.
    w.Conceptos = {{QStringLiteral("TORNILLOS"), 10, QStringLiteral("PZA"), 150, QStringLiteral("31181701"), QStringLiteral("H87")},
                   {QStringLiteral("TUERCAS"), 1e13, QStringLiteral("PZA"), 150, QStringLiteral("31181701"), QStringLiteral("H87")}};
    EXPECT_FALSE(w.Form_Load());
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_FALSE(mensajes.box.entries[0].text.isEmpty());
    EXPECT_EQ(w.CantConceptos, 0);
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ?"), {f.k.folio}).toInt(), 0);
}

// Without the Carta Porte catalogues the window offers their template: Yes
// opens it on the template server, No says why the window cannot be used;
// either way only the title bar can close it.
TEST(frmCartaPorte, SinCatalogosOfreceLaPlantillaYQuedaDeshabilitada)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    const QString pregunta = QStringLiteral("Para continuar con el Complemento de Carta Porte es necesario Importar la Plantilla "
                                            "del SAT de Carta Porte, ¿Desea descargarla?");
    const QString sinCatalogos = QStringLiteral("Para poder hacer uso del complemento de Carta Porte es necesario contar con la "
                                                "Importación de los Catálogos del SAT Carta Porte");
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si ? "Yes" : "No");
        ui::ScopedRecordingMessages mensajes;
        mensajes.box.answers << si;
        QStringList abiertas;
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.servidorPlantillas = QStringLiteral("https://descargas.example.test");
        w.abrirDireccion = [&](const QString &url) { abiertas << url; };
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        ASSERT_FALSE(mensajes.box.entries.isEmpty());
        EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Question);
        EXPECT_EQ(mensajes.box.entries[0].text, pregunta);
        EXPECT_EQ(mensajes.box.entries[0].title, QStringLiteral("Question"));
        EXPECT_EQ(abiertas, si ? QStringList{QStringLiteral("https://descargas.example.test/templates/Plantilla_CatCartaPorteSAT.xls")}
                               : QStringList{});
        EXPECT_EQ(mensajes.box.contains(sinCatalogos), !si);
        if (!si) // under the program's title, without icon
            EXPECT_EQ(mensajes.box.entries.back().kind, ui::RecordingMessageBox::Kind::Plain);
        EXPECT_FALSE(w.findChild<QTabWidget *>(QStringLiteral("SSCartaPorte"))->isEnabled());
        EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("cmdGuardar"))->isEnabled());
        EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("cmdCancelar"))->isEnabled());
    }
}

// The regimes offered follow the direction of the goods of an
// international trip; an empty direction then leaves the list as it is.
TEST(frmCartaPorte, RegimenesSegunEntradaOSalida)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    for (const char *sql : {"INSERT INTO CAT_REGIMENADUANERO_CP (CLAVE, DESCRIPCION, IMPOEXPO) VALUES ('ZZE', 'Prueba entrada', 'Entrada')",
                            "INSERT INTO CAT_REGIMENADUANERO_CP (CLAVE, DESCRIPCION, IMPOEXPO) VALUES ('ZZS', 'Prueba salida', 'Salida')"})
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(sql))) << f.db().lastError().toStdString();
    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.FOLIOCP = f.k.folio;
    ASSERT_TRUE(w.Form_Load());
    auto *sentido = w.findChild<QComboBox *>(QStringLiteral("CmbEntradaOSalidaMercancia"));
    auto *regimen = w.findChild<QComboBox *>(QStringLiteral("cmbRegimenAduanero"));
    ASSERT_TRUE(sentido && regimen);
    const auto ofrece = [regimen](const char *clave) { return regimen->findText(QLatin1String(clave), Qt::MatchStartsWith) >= 0; };
    const auto elige = [sentido](const QString &texto) {
        sentido->setCurrentIndex(sentido->findText(texto));
        emit sentido->activated(sentido->currentIndex());
    };
    w.CmbTrasporteInternacional->setCurrentIndex(w.CmbTrasporteInternacional->findText(QStringLiteral("Sí")));
    w.CmbTrasporteInternacional_Click();
    elige(QStringLiteral("Salida"));
    EXPECT_TRUE(regimen->isEnabled());
    EXPECT_TRUE(ofrece("ZZS"));
    EXPECT_FALSE(ofrece("ZZE"));
    // The lines: one blank line while there are none; a key with its
    // catalogue text, a key the catalogue lacks alone.
    ASSERT_EQ(w.GridRegimenesAduaneros->rowCount(), 1);
    EXPECT_EQ(w.GridRegimenesAduaneros->item(0, 0), nullptr);
    regimen->setCurrentIndex(regimen->findText(QStringLiteral("ZZS"), Qt::MatchStartsWith));
    w.cmdAgregarRegimenAduanero_Click();
    f.estaga(QStringLiteral("CP31_REGIMENESADUANEROS"), {{QStringLiteral("PARTIDAREGIMEN"), 2}, {QStringLiteral("REGIMENADUANERO"), QStringLiteral("XXX")}});
    w.LLenarGridRegimenesAduaneros();
    ASSERT_EQ(w.GridRegimenesAduaneros->rowCount(), 2);
    EXPECT_EQ(w.GridRegimenesAduaneros->item(0, 1)->text(), QStringLiteral("ZZS Prueba salida"));
    EXPECT_EQ(w.GridRegimenesAduaneros->item(1, 1)->text(), QStringLiteral("XXX"));
    elige(QString());
    EXPECT_TRUE(regimen->isEnabled());
    EXPECT_FALSE(ofrece("ZZE"));
    // Neither answer given: every regime, not to be chosen.
    w.CmbTrasporteInternacional->setCurrentIndex(-1);
    elige(QString());
    EXPECT_FALSE(regimen->isEnabled());
    EXPECT_TRUE(ofrece("ZZE") && ofrece("ZZS"));
}

// Each list shows its captions and the staged rows as the user reads them:
// keys with their catalogue text, domiciles as one line, one row per part of
// a figure; a list without rows shows one blank row; a type its catalogue
// does not know is not listed.
TEST(frmCartaPorte, ListasConSusColumnas)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    for (const char *sql : {"INSERT INTO CAT_TIPOESTACION_CP (C_ESTACION, DESCRIPCION) VALUES ('01', 'Origen Nacional')",
                            "INSERT INTO CAT_TIPOCARRO_CP (CLAVE, TIPO_CARRO) VALUES ('TC01', 'Furgoneta')",
                            "INSERT INTO CAT_DERECHOSDEPASO_CP (C_DERECHOSDEPASO, DERECHO_PASO) VALUES ('DDP01', 'Derecho de paso 1')"})
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(sql))) << f.db().lastError().toStdString();
    f.estaga(QStringLiteral("CP2_UBICACIONES"), {{QStringLiteral("PARTIDAUBICACIONES"), 1}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Origen")},
                                                 {QStringLiteral("IDUBICACION"), QStringLiteral("OR000001")},
                                                 {QStringLiteral("TIPOESTACION"), QStringLiteral("01")}});
    f.estaga(QStringLiteral("CP2_U_UBICACIONESDOMICILIO"),
             {{QStringLiteral("PARTIDAUBIC"), 1}, {QStringLiteral("PARTIDAUBICDOMIC"), 1}, {QStringLiteral("CALLE"), QStringLiteral("REFORMA")},
              {QStringLiteral("NUMEROEXTERIOR"), QStringLiteral("10")}, {QStringLiteral("COLONIA"), QStringLiteral("0001")},
              {QStringLiteral("MUNICIPIO"), QStringLiteral("015")}, {QStringLiteral("ESTADO"), QStringLiteral("CMX")}});
    f.estaga(QStringLiteral("CP2_UBICACIONES"), {{QStringLiteral("PARTIDAUBICACIONES"), 2}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Destino")},
                                                 {QStringLiteral("IDUBICACION"), QStringLiteral("DE000002")}});
    f.estaga(QStringLiteral("CP2_M_MERCANCIA"),
             {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("CANTIDAD"), 10}, {QStringLiteral("UNIDAD"), QStringLiteral("PIEZA")},
              {QStringLiteral("DESCRIPCION"), QStringLiteral("TORNILLOS")}, {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("H87")},
              {QStringLiteral("CLAVESTCC"), QStringLiteral("1234567")}, {QStringLiteral("PESOENKG"), 12.5},
              {QStringLiteral("VALORMERCANCIA"), 150}});
    f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"), {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("02")}});
    for (int parte : {1, 2})
        f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTE"), {{QStringLiteral("PARTIDATIPOSFIG"), 1},
                                                                {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), parte},
                                                                {QStringLiteral("PARTETRANSPORTE"), QStringLiteral("PT0%1").arg(parte)}});
    f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTEDOMICILIO"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), 2}, {QStringLiteral("CALLE"), QStringLiteral("JUÁREZ")},
              {QStringLiteral("NUMEROEXTERIOR"), QStringLiteral("5")}, {QStringLiteral("COLONIA"), QStringLiteral("0002")},
              {QStringLiteral("MUNICIPIO"), QStringLiteral("039")}, {QStringLiteral("ESTADO"), QStringLiteral("JAL")}});
    for (const char *tipo : {"TC01", "TC99"})
        f.estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARRO"),
                 {{QStringLiteral("PARTIDATRANSPFERROVCARRO"), tipo[3] == '1' ? 1 : 2}, {QStringLiteral("TIPOCARRO"), QLatin1String(tipo)},
                  {QStringLiteral("MATRICULACARRO"), QStringLiteral("MAT1")}, {QStringLiteral("TONELADASNETASCARRO"), 20}});
    f.estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"),
             {{QStringLiteral("PARTIDATRANSPFERROVDER"), 1}, {QStringLiteral("TIPODEDERECHOSDEPASO"), QStringLiteral("DDP01")},
              {QStringLiteral("KILOMETRAJEPAGADO"), 80}});

    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.FOLIOCP = f.k.folio;
    ASSERT_TRUE(w.Form_Load());
    const auto fila = [](QTableWidget *g, int r) {
        QStringList t;
        for (int c = 0; c < g->columnCount(); ++c)
            t << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return t;
    };
    const auto titulos = [](QTableWidget *g) {
        QStringList t;
        for (int c = 0; c < g->columnCount(); ++c)
            t << g->horizontalHeaderItem(c)->text();
        return t;
    };
    const auto numero = [](const QString &t) { return QString::number(t.toDouble()); };
    EXPECT_EQ(titulos(w.GridUbicaciones), (QStringList{"Partida", "Tipo Ubicación", "ID Ubicación", "Distancia Recorrida",
                                                       "Tipo Estación", "Domicilio"}));
    ASSERT_EQ(w.GridUbicaciones->rowCount(), 2);
    QStringList u = fila(w.GridUbicaciones, 0);
    u[3] = numero(u[3]);
    EXPECT_EQ(u, (QStringList{"1", "Origen", "OR000001", "0", "01 Origen Nacional",
                              "Calle: REFORMA, No. Ext.: 10, Col.: 0001, Municipio: 015, Estado.:  CMX"}));
    EXPECT_EQ(fila(w.GridUbicaciones, 1).mid(4), (QStringList{"", ""})) << "no station type, no domicile";

    EXPECT_EQ(titulos(w.GridMercancias), (QStringList{"Partida", "Cantidad", "Unidad", "Descripción", "Clave Unidad", "Clave STCC",
                                                      "Peso En KG.", "Valor Mercacancía"}));
    QStringList m = fila(w.GridMercancias, 0);
    for (int c : {1, 6, 7})
        m[c] = numero(m[c]);
    EXPECT_EQ(m, (QStringList{"1", "10", "PIEZA", "TORNILLOS", "H87", "1234567", "12.5", "150"}));

    EXPECT_EQ(titulos(w.GridTiposFigura), (QStringList{"Partida", "Tipo Figura", "Partes Figura", "Domicilio"}));
    ASSERT_EQ(w.GridTiposFigura->rowCount(), 2);
    EXPECT_EQ(fila(w.GridTiposFigura, 0), (QStringList{"1", "02", "PT01", ""}));
    EXPECT_EQ(fila(w.GridTiposFigura, 1),
              (QStringList{"1", "02", "PT02", "Calle: JUÁREZ, No. Ext.: 5, Col.: 0002, Municipio: 039, Estado.: JAL"}));

    EXPECT_EQ(titulos(w.GridCarroFerroviario), (QStringList{"Partida", "Tipo Carro", "Matrícula Carro", "Toneladas Netas"}));
    ASSERT_EQ(w.GridCarroFerroviario->rowCount(), 1) << "a car type the catalogue lacks is not listed";
    EXPECT_EQ(fila(w.GridCarroFerroviario, 0).mid(0, 3), (QStringList{"1", "TC01 Furgoneta", "MAT1"}));
    EXPECT_EQ(titulos(w.GridDerechosDePasoFerroviario), (QStringList{"Partida", "Tipo Derecho de Paso", "Kilometraje Pagado"}));
    EXPECT_EQ(fila(w.GridDerechosDePasoFerroviario, 0).mid(0, 2), (QStringList{"1", "DDP01 Derecho de paso 1"}));
    EXPECT_EQ(titulos(w.GridContenedoresMaritimo), (QStringList{"Partida", "Matrícula Contenedor", "Tipo Contenedor", "Número Precinto"}));
    EXPECT_EQ(w.GridContenedoresMaritimo->rowCount(), 1);
    EXPECT_EQ(fila(w.GridContenedoresMaritimo, 0), (QStringList{"", "", "", ""}));

    // The blank row of an empty list: modify and delete do nothing.
    mensajes.box.clear();
    w.GridContenedoresMaritimo->setCurrentCell(0, 0);
    w.findChild<QPushButton *>(QStringLiteral("CmdEliminarContenedorMaritimo"))->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();

    // Deleting one part's row of a figure removes the figure with all its parts.
    mensajes.box.answers << true;
    w.GridTiposFigura->setCurrentCell(1, 0);
    w.findChild<QPushButton *>(QStringLiteral("cmdEliminarTiposFigura"))->click();
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("¿Seguro de eliminar partida 1 de Tipos Figura?"));
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_FT_TF_PARTESTRANSPORTE WHERE FOLIO = ?"), {f.k.folio}).toInt(), 0);
    EXPECT_EQ(fila(w.GridTiposFigura, 0), (QStringList{"", "", "", ""}));

    struct Boton {
        const char *nombre, *texto;
    };
    for (const Boton &b : {Boton{"CmdAgregarMercancia", "Agregar Mercancía"}, Boton{"CmdModificarMercancia", "Modificar Mercancía"},
                           Boton{"CmdEliminarMercancia", "Eliminar Mercancía"}, Boton{"cmdAgregarTiposFigura", "Agregar"},
                           Boton{"CmdAgregarCarroFerroviario", ""}, Boton{"CmdModificarDerechosDePasoFerroviario", ""},
                           Boton{"CmdEliminarContenedorMaritimo", ""}}) {
        auto *p = w.findChild<QPushButton *>(QLatin1String(b.nombre));
        ASSERT_TRUE(p) << b.nombre;
        EXPECT_EQ(p->text(), QString::fromUtf8(b.texto)) << b.nombre;
    }
}

// The header as the user meets it: the version reaches the invoice as soon
// as the window has opened and whenever it is chosen; the international
// answer starts unanswered; the IdCCP is greyed; "sÍ" is taken on a click
// only; the air residences have no list of their own.
TEST(frmCartaPorte, EncabezadoAlAbrir)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_REGISTROISTMO_CP (CLAVE, DESCRIPCION) VALUES ('01', 'Coatzacoalcos I')")))
        << f.db().lastError().toStdString();
    ui::ScopedRecordingMessages mensajes;
    QStringList versiones;
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        w.alElegirVersion = [&versiones](const QString &v) { versiones << v; };
        ASSERT_TRUE(w.Form_Load());
        ASSERT_FALSE(versiones.isEmpty());
        EXPECT_EQ(versiones.last(), QStringLiteral("3.1"));
        versiones.clear();
        const QString id = w.txtIdCCP->text();
        emit w.cmbVersion->activated(0);
        EXPECT_EQ(versiones, QStringList{QStringLiteral("3.1")});
        EXPECT_FALSE(w.txtIdCCP->isEnabled());
        EXPECT_EQ(w.txtIdCCP->text().size(), 36);
        EXPECT_TRUE(w.txtIdCCP->text().startsWith(QStringLiteral("CCC")));
        EXPECT_NE(w.txtIdCCP->text(), id);

        ASSERT_EQ(w.CmbTrasporteInternacional->count(), 2);
        EXPECT_EQ(w.CmbTrasporteInternacional->itemText(0), QStringLiteral("Sí"));
        EXPECT_EQ(w.CmbTrasporteInternacional->itemText(1), QStringLiteral("No"));
        EXPECT_EQ(w.CmbTrasporteInternacional->currentIndex(), -1);

        EXPECT_EQ(w.CmbResidenciaFiscalEmbarcador->count(), 0);
        EXPECT_EQ(w.CmbResidenciaFiscalTrasportista->count(), 0);
        EXPECT_GT(w.CmbNacionalidadEmbarcacionMaritimo->count(), 1);
        w.CmbResidenciaFiscalEmbarcador->setEditText(QStringLiteral("MEX"));
        EXPECT_TRUE(w.CmbResidenciaFiscalEmbarcador->currentText().startsWith(QStringLiteral("MEX ")));

        const struct {
            const char *texto;
            bool clic;
            const char *queda;
            bool polos;
        } istmo[] = {
            {"SI", false, "Sí", true}, {"", false, "", false},   {"sÍ", false, "sÍ", false},
            {"sÍ", true, "Sí", true},  {"No", false, "No", true}, {"", true, "", false},
        };
        for (const auto &k : istmo) {
            SCOPED_TRACE(std::string(k.texto) + (k.clic ? " (click)" : " (typed)"));
            const QString texto = QString::fromUtf8(k.texto);
            w.txtRegistroISTMO->setText(texto);
            if (k.clic)
                clic(w.txtRegistroISTMO);
            else
                emit w.txtRegistroISTMO->textEdited(texto);
            EXPECT_EQ(w.txtRegistroISTMO->text(), QString::fromUtf8(k.queda));
            EXPECT_EQ(w.cmbUbicacionPoloOrigen->isEnabled(), k.polos);
            EXPECT_EQ(w.cmbUbicacionPoloDestino->isEnabled(), k.polos);
        }
        w.close();
    }
    // Closed without accepting: the invoice kept the version it was given.
    EXPECT_TRUE(versiones.isEmpty() || versiones.last() == QStringLiteral("3.1"));
}

// The vehicle configuration as the user leaves it: a bare key the catalogue
// lacks is staged as no configuration and keeps the trailer rule the last
// known configuration gave; a configuration without trailers stages none,
// boxes ticked or not.
TEST(frmCartaPorte, ConfiguracionVehicularYSusRemolques)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA, DESCRIPCION, REMOLQUE) VALUES "
                                           "('C2', 'Camión Unitario', '0')")));
    const struct {
        const char *escrito;
        bool marco;
        const char *guardada;
        int remolques;
    } casos[] = {{"ZZ9", true, "", 1}, {"C2", false, "C2", 0}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.escrito);
        ui::ScopedRecordingMessages mensajes;
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        w.CmbTrasporteInternacional->setCurrentIndex(w.CmbTrasporteInternacional->findText(QStringLiteral("No")));
        w.CmbTrasporteInternacional_Click();
        w.OptAutotrasportefederal->click();
        elige(w.CmbPermisoSCTFederal, QStringLiteral("TPAF01"));
        w.TxtNumeroPermisoSCTFederal->setText(QStringLiteral("0X2XTXZ0X5X0X3X2X1X0"));
        w.CmbConfiguracionVehicular->setEditText(QStringLiteral("T3S1"));
        ASSERT_TRUE(w.FrameRemolques->isEnabled());
        w.CmbConfiguracionVehicular->setEditText(QLatin1String(k.escrito));
        EXPECT_EQ(w.FrameRemolques->isEnabled(), k.marco);
        w.TxtPlacaVehiculoMotor->setText(QStringLiteral("501AAA"));
        w.TxtAnioModeloFederal->setValue(2020);
        w.TDBNPesoBrutoVehicular->setValue(3.5);
        w.ChkConsiderarRemolque1->setChecked(true);
        w.CmdGuardarTipoDeTransporte_Click();
        if (k.marco) {
            // The rule still asks for the ticked trailer's fields.
            EXPECT_TRUE(mensajes.box.texts().last().startsWith(
                QStringLiteral("Ha ocurrió un error: Debe seleccionar el valor para Subtipo Remolque de la sección Remolque 1")));
            elige(w.CmbSubtipoRemolque1, QStringLiteral("CTR004"));
            w.TxtPlacaRemolque1->setText(QStringLiteral("REM001A"));
            w.CmdGuardarTipoDeTransporte_Click();
        }
        EXPECT_EQ(mensajes.box.texts().last(), kMsgTransporteGuardado);
        EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT CONFIGVEHICULAR FROM TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR "
                                               "WHERE FOLIO = ?"),
                                {f.k.folio})
                      .toString(),
                  QLatin1String(k.guardada));
        EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_M_AUTOTRANSPORTEREMOLQUES WHERE FOLIO = ?"), {f.k.folio})
                      .toInt(),
                  k.remolques);
    }
}

// The civil-liability insurance is asked for at the motor save once the
// product key last edited in the goods dialog may be hazardous, whatever
// was answered for the line; each opening of the dialog starts the flag
// again. The environmental insurance follows the staged lines.
TEST(frmCartaPorte, SeguroDeResponsabilidadSegunLaUltimaClaveDeMercancia)
{
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(
        catalogos(f.db(), {"INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('12352106', 'Nitratos', '0,1')",
                           "INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('31181701', 'Tornillos', '0')"}));
    InstalaDialogosCartaPorte();
    const QString nombre = QStringLiteral("Debe ingresar el valor para Nombre Aseguradora");
    const struct {
        const char *caso;
        QStringList claves; // typed in the goods dialog, one opening each, closed without adding
        bool lineaPeligrosa; // a staged line answered "Sí"
        const char *aseguradora, *poliza;
        QString mensaje; // empty: saved
        const char *campo;
    } casos[] = {
        {"a key that may be hazardous, answered No", {QStringLiteral("12352106")}, false, "", "POL-123", nombre,
         "TxtNombreAseguradoraFederal"},
        {"its policy", {QStringLiteral("12352106")}, false, "SEGUROS DEL NORTE", "",
         QStringLiteral("Debe ingresar el valor para Num Poliza Seguro"), "TxtNumPolizaSeguroFederal"},
        {"a key never hazardous", {QStringLiteral("31181701")}, false, "", "", {}, nullptr},
        {"the last opening's key counts", {QStringLiteral("12352106"), QStringLiteral("31181701")}, false, "", "", {}, nullptr},
        {"the dialog not opened, a hazardous line staged", {}, true, "", "",
         QStringLiteral("Debe ingresar el valor para Nombre Aseguradora Med. Ambiente"), "txtAseguraMedAmbiente"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.caso);
        ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ?"), {f.k.folio}));
        if (k.lineaPeligrosa)
            ASSERT_NO_FATAL_FAILURE(f.estaga(QStringLiteral("CP2_M_MERCANCIA"),
                                             {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("12352106")},
                                              {QStringLiteral("MATERIALPELIGROSO"), QStringLiteral("Sí")}}));
        ui::ScopedRecordingMessages mensajes;
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        w.ResponderTransporteInternacional(false);
        for (const QString &clave : k.claves) {
            enElDialogo<frmMercanciaCartaPorte>([clave](frmMercanciaCartaPorte &d) {
                d.CmbBienesTransp->setEditText(clave);
                d.reject();
            });
            w.findChild<QPushButton *>(QStringLiteral("CmdAgregarMercancia"))->click();
        }
        w.OptAutotrasportefederal->click();
        elige(w.CmbPermisoSCTFederal, QStringLiteral("TPAF01"));
        w.TxtNumeroPermisoSCTFederal->setText(QStringLiteral("0X2XTXZ0X5X0X3X2X1X0"));
        w.CmbConfiguracionVehicular->setEditText(QStringLiteral("T3S1"));
        w.TxtPlacaVehiculoMotor->setText(QStringLiteral("501AAA"));
        w.TxtAnioModeloFederal->setValue(2020);
        w.TDBNPesoBrutoVehicular->setValue(3.5);
        w.TxtNombreAseguradoraFederal->setText(QString::fromUtf8(k.aseguradora));
        w.TxtNumPolizaSeguroFederal->setText(QString::fromUtf8(k.poliza));
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join(u'\n').toStdString();
        if (k.mensaje.isEmpty()) {
            EXPECT_EQ(mensajes.box.entries[0].text, kMsgTransporteGuardado);
            EXPECT_EQ(w.captura().tipoCartaPorte, kTransporteFederal);
        } else {
            EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("Ha ocurrió un error: ") + k.mensaje);
            EXPECT_EQ(mensajes.box.entries[0].title, kTituloErrorTransporte);
            EXPECT_TRUE(Resaltado(w.findChild<QWidget *>(QLatin1String(k.campo))));
            EXPECT_TRUE(w.captura().tipoCartaPorte.isEmpty());
        }
        w.close();
    }
}

// A header the window sets drives the ISTMO poles as a typed one does: a
// template with the registration turns them on with its poles, one without
// it resets and disables them. A statement of the header's reload that
// fails is reported, never taken for an empty header.
TEST(frmCartaPorte, PlantillaConRegistroIstmoYEncabezadoIlegible)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db(), {"INSERT INTO CAT_REGISTROISTMO_CP (CLAVE, DESCRIPCION) VALUES ('01', 'Coatzacoalcos I')",
                                               "INSERT INTO CAT_REGISTROISTMO_CP (CLAVE, DESCRIPCION) VALUES ('02', 'Coatzacoalcos II')",
                                               "INSERT INTO CAT_REGIMENADUANERO_CP (CLAVE, DESCRIPCION, IMPOEXPO) VALUES ('IMD', 'Definitivo de importación', 'Entrada')",
                                               "INSERT INTO CAT_REGIMENADUANERO_CP (CLAVE, DESCRIPCION, IMPOEXPO) VALUES ('EXD', 'Definitivo de exportación', 'Salida')"}));
    // Two saved invoices: one registered in the ISTMO under a customs regime, one with neither.
    QList<EmpresaReal::Guardado> guardados;
    for (const bool istmo : {true, false}) {
        QString e;
        if (!guardados.isEmpty()) {
            f.k.folio = NuevoFolioTempCartaPorte(f.db(), f.k.usuario, QStringLiteral("1"), EmpresaReal::kEquipo, &e);
            ASSERT_GT(f.k.folio, 0) << e.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(f.base(kTransporteFederal));
        ASSERT_NO_FATAL_FAILURE(f.autotransporte());
        if (istmo)
            ASSERT_NO_FATAL_FAILURE(f.cabecera(kTransporteFederal, {{QStringLiteral("REGISTROISTMO"), QStringLiteral("Sí")},
                                                                    {QStringLiteral("UBICACIONPOLOORIGEN"), QStringLiteral("01")},
                                                                    {QStringLiteral("UBICACIONPOLODESTINO"), QStringLiteral("02")},
                                                                    {QStringLiteral("REGIMENADUANERO"), QStringLiteral("IMD")}}));
        guardados << f.guarda(invoicing::kFactura, &e);
        ASSERT_GT(guardados.last().folio, 0) << e.toStdString();
    }

    ui::ScopedRecordingMessages mensajes;
    frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w.TipoComprobante = QStringLiteral("I");
    ASSERT_TRUE(w.Form_Load());
    const auto carga = [&](const EmpresaReal::Guardado &g) {
        w.TxtSeriePlantilla->setText(g.serie);
        w.TxtFolioPlantilla->setValue(int(g.folio));
        mensajes.box.clear();
        w.CmdCargarPlantilla_Click();
    };
    const QString cargados = QStringLiteral("Datos del complemento cargados, ahora puede modificar o revisar según sus necesidades");
    // Typed and taken away again: the poles are off.
    const auto teclea = [&w](const QString &texto) {
        w.txtRegistroISTMO->setText(texto);
        emit w.txtRegistroISTMO->textEdited(texto);
        return w.cmbUbicacionPoloOrigen->isEnabled() && w.cmbUbicacionPoloDestino->isEnabled();
    };
    ASSERT_TRUE(teclea(QStringLiteral("si")));
    ASSERT_FALSE(teclea(QString()));
    const struct {
        const char *caso;
        bool istmo;
        const char *texto, *origen, *destino;
        bool polos;
        const char *regimen;
    } casos[] = {
        {"a template registered in the ISTMO", true, "Sí", "01 Coatzacoalcos I", "02 Coatzacoalcos II", true, "IMD Definitivo de importación"},
        {"a template without the registration", false, "", "", "", false, ""},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.caso);
        if (!k.istmo)
            ASSERT_TRUE(teclea(QStringLiteral("Sí")));
        carga(guardados[k.istmo ? 0 : 1]);
        EXPECT_EQ(mensajes.box.texts(), QStringList{cargados});
        EXPECT_EQ(w.txtRegistroISTMO->text(), QString::fromUtf8(k.texto));
        // The staged regime is selected; none puts the list back on its blank item.
        EXPECT_EQ(w.cmbRegimenAduanero->currentText(), QString::fromUtf8(k.regimen));
        for (const auto &[polo, texto] : {std::pair{w.cmbUbicacionPoloOrigen, k.origen}, std::pair{w.cmbUbicacionPoloDestino, k.destino}}) {
            EXPECT_EQ(polo->isEnabled(), k.polos) << polo->objectName().toStdString();
            EXPECT_EQ(polo->currentText(), QString::fromUtf8(texto)) << polo->objectName().toStdString();
        }
    }

    // An international entry staged: reopening runs the direction's own rule,
    // so the regimes are those of an entry, enabled, with the staged one chosen.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'Sí', ENTRADASALIDAMERC = 'Entrada', "
                                           "REGIMENADUANERO = 'IMD' WHERE FOLIO = ?"),
                            {w.FOLIOCP}));
    {
        frmComplementoCartaPorte entrada(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        entrada.FOLIOCP = w.FOLIOCP;
        ASSERT_TRUE(entrada.Form_Load());
        EXPECT_TRUE(entrada.cmbRegimenAduanero->isEnabled());
        EXPECT_EQ(entrada.cmbRegimenAduanero->count(), 2);
        EXPECT_EQ(entrada.cmbRegimenAduanero->currentText(), QStringLiteral("IMD Definitivo de importación"));
    }

    // The vehicle configurations' catalogue gone (every copy the engine
    // keeps): the header's trailer rule cannot be read back.
    for (int i = 0; i < 3 && f.db().exec(QStringLiteral("DROP TABLE CAT_CONFIGAUTOTRANSPORTE_CP")); ++i) {
    }
    ASSERT_FALSE(f.db().query(QStringLiteral("SELECT * FROM CAT_CONFIGAUTOTRANSPORTE_CP")).ok());
    carga(guardados[0]);
    ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(mensajes.box.entries[0].text.contains(QStringLiteral("CAT_CONFIGAUTOTRANSPORTE_CP"), Qt::CaseInsensitive))
        << mensajes.box.entries[0].text.toStdString();
    EXPECT_EQ(mensajes.box.entries[0].title, QStringLiteral("Error al cargar datos precargados"));
    // The transport section's own reload (the one a catalogue re-check runs) stops there too.
    QString error;
    EXPECT_FALSE(w.RefrescarCartaPorte(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("CAT_CONFIGAUTOTRANSPORTE_CP"), Qt::CaseInsensitive)) << error.toStdString();
    // Nor does the window open over it.
    mensajes.box.clear();
    frmComplementoCartaPorte otra(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    otra.FOLIOCP = w.FOLIOCP;
    EXPECT_FALSE(otra.Form_Load());
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_TRUE(mensajes.box.entries[0].text.contains(QStringLiteral("CAT_CONFIGAUTOTRANSPORTE_CP"), Qt::CaseInsensitive))
        << mensajes.box.entries[0].text.toStdString();
}
