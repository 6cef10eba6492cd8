// The Carta Porte as a user makes it, on the program's screen: the invoice
// window opened from its menu, the Carta Porte window from its complement
// list, every page and dialog brought up by clicks, filled by keys, checked
// whole on the screen at its size and maximised, then the invoice generated
// and stamped by the local PAC, its files judged by the SAT's checks.

#include "CapturaCartaPorteSellado.h"
#include "EnPantalla.h"
#include "comercioexterior/LibroComercioExterior.h"

#include "cartaporte/TransporteCP.h"
#include "cartaporte/frmCartaPorte.h"
#include "shell/main/Comandos.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>

using namespace nuv;
using namespace nuv::test;

namespace {

// The key chosen in the catalogue picker that the search button opens: typed
// in its search box, its row clicked, accepted. The picker is walked by
// revisa() when `revisar`.
QStringList eligeEnCatalogo(PantallaPrograma &pantalla, QWidget *buscar, const QString &clave, bool revisar = true)
{
    const auto trabajo = [&](QWidget &d, QStringList &) {
        teclea(control(&d, "TxtValor"), clave);
        auto *g = control<QTableView>(&d, "DataGrid");
        PantallaPrograma::espera([g] { return g->model()->rowCount() > 0; }, 1000);
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (const QModelIndex i = g->model()->index(r, 0); i.data().toString() == clave) {
                ASSERT_TRUE(ui::traeALaVista(g));
                g->scrollTo(i);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
                QApplication::processEvents();
                break;
            }
        clic(control(&d, "cmdAceptar"));
    };
    const QString nombre = QStringLiteral("frmSeleccionCatalogoCP");
    return revisar ? revisaDialogo(pantalla, buscar, nombre, buscar->objectName(), trabajo) : enElDialogo(buscar, nombre, trabajo);
}

// The Carta Porte catalogues, and the foreign-trade ones whose states the
// domiciles are chosen from.
bool catalogosCartaPorte(db::Db &db, QString *error)
{
    return ImportaCatalogosComercioExterior(db, error) && ImportaCatalogosCartaPorte(db, error);
}

QString mensajes(const ui::ScopedRecordingMessages &m)
{
    return m.box.texts().join(u'\n');
}

cartaporte::frmComplementoCartaPorte *abreCartaPorte(invoicing::frmFacturar *f)
{
    return qobject_cast<cartaporte::frmComplementoCartaPorte *>(abreComplemento(f, QStringLiteral("CARTA PORTE"), QStringLiteral("frmComplementoCartaPorte")));
}

} // namespace

// Every page of the Carta Porte window with each means of transport, and the
// dialogs of the maritime and rail lists, with the main window maximised:
// the window opens at its place inside the work area, in front of the
// invoice window. A saved sea trip opens the stations of the locations and
// the detail of the goods; an international one their guides and customs
// documents.
TEST(RecorridoCartaPorte, PaginasDeCadaTransporteYSusDialogos)
{
    EmpresaEnPantalla e;
    ASSERT_NO_FATAL_FAILURE(e.prepara(&catalogosCartaPorte));
    if (!e.pantalla)
        return;
    ui::ScopedRecordingMessages m;
    e.pantalla->principal().showMaximized();
    PantallaPrograma::espera([&] { return e.pantalla->principal().isMaximized(); });
    invoicing::frmFacturar *f = e.abreFactura();
    ASSERT_NE(f, nullptr) << mensajes(m).toStdString();
    cartaporte::frmComplementoCartaPorte *v = abreCartaPorte(f);
    ASSERT_NE(v, nullptr) << mensajes(m).toStdString();

    QStringList fallas{PantallaPrograma::delanteDe(v, f)};
    fallas << e.pantalla->revisa(v, QStringLiteral("inicial"));
    elige(v->CmbTrasporteInternacional, QStringLiteral("No"));
    for (QRadioButton *o : {v->OptAutotrasportefederal, v->OptTrasporteMaritimo, v->OptTrasporteAereo, v->OptTrasporteFerroviario}) {
        clic(o);
        fallas << e.pantalla->revisa(v, o->objectName());
    }
    clic(v->OptTrasporteMaritimo);
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarContenedoresMaritimo"), QStringLiteral("frmContenedorMaritimo"),
                            QStringLiteral("nuevo"));
    clic(v->OptTrasporteFerroviario);
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarDerechosDePasoFerroviario"), QStringLiteral("frmDerechoPaso"),
                            QStringLiteral("nuevo"));
    // A new car takes containers of its own.
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarCarroFerroviario"), QStringLiteral("frmCarroFerroviario"),
                            QStringLiteral("nuevo"), [&](QWidget &carro, QStringList &enCarro) {
                                enCarro << revisaDialogo(*e.pantalla, control(&carro, "CmdAgregarContenedor"),
                                                         QStringLiteral("frmContenedorCarro"), QStringLiteral("nuevo"));
                            });
    // An international trip by sea: the goods dialog opens its guides, goods
    // detail and customs documents pages.
    clic(v->OptTrasporteMaritimo);
    elige(v->CmbTrasporteInternacional, QStringLiteral("Sí"));
    elige(v->CmbEntradaOSalidaMercancia, QStringLiteral("Entrada"));
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarMercancia"), QStringLiteral("frmMercanciaCartaPorte"),
                            QStringLiteral("internacional"), [](QWidget &d, QStringList &) {
                                auto *t = control<QTabWidget>(&d, "SSTMercancias");
                                QStringList abiertas;
                                for (int i = 0; i < t->count(); ++i)
                                    if (t->isTabEnabled(i))
                                        abiertas << t->tabText(i);
                                EXPECT_EQ(abiertas, (QStringList{QStringLiteral("Mercancía"), QStringLiteral("Guías de Identificación"),
                                                                 QStringLiteral("Documentacion Aduanera")}));
                            });

    // The ship and its container saved: the locations take stations, the
    // goods their detail.
    fallas << enElDialogo(control(v, "CmdAgregarContenedoresMaritimo"), QStringLiteral("frmContenedorMaritimo"), [](QWidget &d, QStringList &) {
        teclea(control(&d, "txtMatriculaContenedor"), QStringLiteral("ABCU1234567"));
        elige(control<QComboBox>(&d, "CmbTipoContenedor"), QStringLiteral("CM001"));
        clic(control(&d, "cmdAgregar"));
    });
    elige(v->CmbTipoEmbarcacionMaritimo, QStringLiteral("B01"));
    teclea(v->TxtMatriculaMaritimo, QStringLiteral("MAT123"));
    teclea(v->TxtNumeroOMIMaritimo, QStringLiteral("IMO1234567"));
    teclea(v->CmbNacionalidadEmbarcacionMaritimo, QStringLiteral("MEX"));
    teclea(v->TxtUnidadesArqueoBrutoMaritimo, QStringLiteral("100"));
    elige(v->CmbTipoCargaMaritimo, QStringLiteral("CGC"));
    teclea(v->TxtNumCertITCMaritimo, QStringLiteral("ITC-0001"));
    teclea(v->TxtNombreAgenteNaviero, QStringLiteral("AGENCIA NAVIERA DEL GOLFO"));
    teclea(v->CmbNumAutorizacionNavieroMaritimo, QStringLiteral("SCT418/068/2018"));
    sale();
    m.box.clear();
    clic(v->CmdGuardarTipoDeTransporte);
    EXPECT_EQ(m.box.texts(), QStringList{cartaporte::kMsgTransporteGuardado});
    m.box.clear();
    fallas << e.pantalla->revisa(v, QStringLiteral("maritimo"));
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarUbicacion"), QStringLiteral("frmComplementoCartaPorteUbicacion"),
                            QStringLiteral("estaciones"));
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarMercancia"), QStringLiteral("frmMercanciaCartaPorte"),
                            QStringLiteral("maritima"), [](QWidget &d, QStringList &) {
                                EXPECT_TRUE(control<QTabWidget>(&d, "SSTMercancias")->isTabEnabled(4)) << "Detalle Mercancía";
                            });
    fallas << mensajes(m);
    fallas.removeAll(QString());
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}

// An invoice carrying a Carta Porte 3.1 by road, made through the windows
// alone: the receiver typed, a line through the line dialog, the header,
// the vehicle, two locations, a goods line and the driver through the Carta
// Porte window and its dialogs (each checked on the screen as it opens),
// accepted, generated, stamped and filed with its printed copy.
TEST(RecorridoCartaPorte, FacturaConCartaPorteTimbrada)
{
    EmpresaEnPantalla e;
    ASSERT_NO_FATAL_FAILURE(e.prepara(&catalogosCartaPorte));
    if (!e.pantalla)
        return;
    ui::ScopedRecordingMessages m;
    invoicing::frmFacturar *f = e.abreFactura();
    ASSERT_NE(f, nullptr) << mensajes(m).toStdString();
    QStringList fallas;

    // The receiver by its RFC, the conditions, one line of screws.
    teclea(f->txtRFC, EmpresaReal::kRfcCliente);
    sale();
    elige(f->txtUsoCFDI, QStringLiteral("G03"));
    elige(f->txtMetodoPago, QStringLiteral("PUE"));
    elige(f->txtFormaPago, QStringLiteral("03"));
    ASSERT_NO_FATAL_FAILURE(agregaLinea(f, QStringLiteral("TOR-1"), QStringLiteral("10")));
    ASSERT_EQ(f->partidas().partidas.size(), 1) << mensajes(m).toStdString();

    cartaporte::frmComplementoCartaPorte *v = abreCartaPorte(f);
    ASSERT_NE(v, nullptr) << mensajes(m).toStdString();
    fallas << PantallaPrograma::delanteDe(v, f);

    // The header: a national trip.
    elige(v->CmbTrasporteInternacional, QStringLiteral("No"));
    // The vehicle, saved: the locations page comes to the front.
    clic(v->OptAutotrasportefederal);
    elige(v->CmbPermisoSCTFederal, QStringLiteral("TPAF01"));
    teclea(v->TxtNumeroPermisoSCTFederal, QStringLiteral("0X2XTXZ0X5X0X3X2X1X0"));
    // The vehicle configuration from the catalogue's picker.
    fallas << eligeEnCatalogo(*e.pantalla, control(v, "CmdBuscarConfigAutotransporte"), QStringLiteral("C2"));
    EXPECT_TRUE(v->CmbConfiguracionVehicular->currentText().startsWith(QStringLiteral("C2 ")))
        << v->CmbConfiguracionVehicular->currentText().toStdString();
    teclea(v->TxtPlacaVehiculoMotor, QStringLiteral("501AAA"));
    teclea(v->TxtAnioModeloFederal, QStringLiteral("2020"));
    teclea(v->TDBNPesoBrutoVehicular, QStringLiteral("3.5"));
    teclea(v->TxtNombreAseguradoraFederal, QStringLiteral("SEGUROS DEL NORTE"));
    teclea(v->TxtNumPolizaSeguroFederal, QStringLiteral("POL-123"));
    sale();
    fallas << e.pantalla->revisa(v, QStringLiteral("autotransporte"));
    m.box.clear();
    clic(v->CmdGuardarTipoDeTransporte);
    EXPECT_EQ(m.box.texts(), QStringList{cartaporte::kMsgTransporteGuardado});
    m.box.clear();

    // The origin and the destination through the location dialog.
    const QString cp06300 = QStringLiteral("06300");
    const auto ubicacion = [&](const char *tipo, const char *id, const QString &rfc, const char *distancia, bool revisar) {
        return revisaDialogo(*e.pantalla, control(v, "CmdAgregarUbicacion"), QStringLiteral("frmComplementoCartaPorteUbicacion"),
                             QString::fromLatin1(tipo), [&](QWidget &d, QStringList &enDialogo) {
                                 elige(control<QComboBox>(&d, "cbTipoUbicacion"), QString::fromLatin1(tipo));
                                 teclea(control(&d, "txtIDUbicaciones"), QString::fromLatin1(id));
                                 teclea(control(&d, "TxtRFCRemitenteDestinatarios"), rfc);
                                 sale();
                                 teclea(control(&d, "TxtDistanciaRecorrida"), QString::fromLatin1(distancia));
                                 enDialogo << eligeEnCatalogo(*e.pantalla, control(&d, "CmdBuscarPais"), QStringLiteral("MEX"), revisar);
                                 enDialogo << eligeEnCatalogo(*e.pantalla, control(&d, "CmdBuscarEstado"), QStringLiteral("CMX"), revisar);
                                 enDialogo << eligeEnCatalogo(*e.pantalla, control(&d, "CmdBuscarCodigoPostal"), cp06300, revisar);
                                 if (revisar)
                                     enDialogo << e.pantalla->revisa(&d, QStringLiteral("lleno"));
                                 clic(control(&d, "cmdAgregar"));
                             });
    };
    fallas << ubicacion("Origen", "OR000001", EmpresaReal::kRfcEmisor, "0", true);
    fallas << ubicacion("Destino", "DE000002", EmpresaReal::kRfcCliente, "60", false);
    fallas << ubicacion("Destino", "DE000003", EmpresaReal::kRfcCliente, "40.5", false);
    EXPECT_EQ(v->GridUbicaciones->rowCount(), 3) << mensajes(m).toStdString();
    fallas << e.pantalla->revisa(v, QStringLiteral("ubicaciones"));

    // The goods line through its dialog, the weight unit of the totals.
    fallas << revisaDialogo(*e.pantalla, control(v, "CmdAgregarMercancia"), QStringLiteral("frmMercanciaCartaPorte"),
                            QStringLiteral("nueva"), [&](QWidget &d, QStringList &) {
                                teclea(control(&d, "CmbBienesTransp"), QStringLiteral("10101500"));
                                sale();
                                teclea(control(&d, "txtDescripcion"), QStringLiteral("BORREGOS"));
                                teclea(control(&d, "txtCantidad"), QStringLiteral("10"));
                                sale();
                                teclea(control(&d, "CmbClaveUnidad"), QStringLiteral("H87"));
                                sale();
                                teclea(control(&d, "txtPesoEnKg"), QStringLiteral("12.5"));
                                sale();
                                // Half the lambs to each destination.
                                for (const char *destino : {"DE000002", "DE000003"}) {
                                    teclea(control(&d, "TxtCantidadCantidadTrasporta"), QStringLiteral("5"));
                                    teclea(control(&d, "TxtIdOrigenCantidadTrasporta"), QStringLiteral("OR000001"));
                                    teclea(control(&d, "TxtIdDestinoCantidadTrasporta"), QString::fromLatin1(destino));
                                    elige(control<QComboBox>(&d, "CmbClaveTrasporteCantidadTrasporta"), QStringLiteral("01"));
                                    clic(control(&d, "CmdAgregarCantidadTrasporta"));
                                }
                                EXPECT_EQ(control<QTableWidget>(&d, "GridCantidadTrasporta")->rowCount(), 2);
                                clic(control(&d, "cmdAgregar"));
                            });
    EXPECT_EQ(v->TxtNumTotalMercancias->value(), 1) << mensajes(m).toStdString();
    elige(v->CmbUnidadPesoMercancias, QStringLiteral("KGM"));

    // The driver.
    fallas << revisaDialogo(*e.pantalla, control(v, "cmdAgregarTiposFigura"), QStringLiteral("frmFiguraTransporte"),
                            QStringLiteral("nueva"), [&](QWidget &d, QStringList &) {
                                elige(control<QComboBox>(&d, "cmbTiposFigura"), QStringLiteral("01"));
                                teclea(control(&d, "txtRFCFigura"), QStringLiteral("VAAM130719H60"));
                                teclea(control(&d, "TxtNumeroLicenciaFigura"), QStringLiteral("LIC-0001"));
                                teclea(control(&d, "txtNombreFigura"), QStringLiteral("JOSE ANGEL"));
                                sale();
                                // A driver's domicile is not asked for here.
                                if (auto *domicilio = control<QCheckBox>(&d, "checkConsiderarDomicilio"); domicilio->isEnabled() && domicilio->isChecked())
                                    clic(domicilio);
                                clic(control(&d, "cmdAgregar"));
                            });
    EXPECT_EQ(v->GridTiposFigura->rowCount(), 1) << mensajes(m).toStdString();
    fallas << e.pantalla->revisa(v, QStringLiteral("completa"));

    // Accepted, the window closes and the invoice carries it.
    clic(v->cmdGuardar);
    ASSERT_TRUE(PantallaPrograma::espera([] {
        QWidget *w = shell::ventanas().instancia(QStringLiteral("frmComplementoCartaPorte"));
        return !w || !w->isVisible();
    })) << mensajes(m).toStdString();
    EXPECT_EQ(f->VersionCartaPorte, QStringLiteral("3.1"));

    // Generated and stamped.
    m.box.clear();
    clic(f->cmdGenerar);
    ASSERT_TRUE(PantallaPrograma::espera([&] { return !m.box.entries.isEmpty(); }, 30000));
    const qint64 folio =
        e.db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM FACTURAS WHERE SERIE = ?"), {QStringLiteral("A")}).toLongLong();
    ASSERT_GT(folio, 0) << mensajes(m).toStdString();
    EXPECT_EQ(m.box.texts().value(0), QStringLiteral("Factura %1 GENERADA EXITOSAMENTE").arg(folio)) << mensajes(m).toStdString();
    const EmpresaReal::Guardado g{QStringLiteral("A"), folio};
    const QString ruta = e.emp.empresa().salida() + QStringLiteral("A") + QString::number(folio) + QStringLiteral(".xml");
    const QString xml = QString::fromUtf8(cp::leer(ruta));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cartaporte31:CartaPorte "))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<tfd:TimbreFiscalDigital")));
    for (const char *atributo : {"TotalDistRec=\"100.5\"", "PesoBrutoTotal=\"12.500\"", "NumTotalMercancias=\"1\"",
                                 "ConfigVehicular=\"C2\"", "PlacaVM=\"501AAA\"", "BienesTransp=\"10101500\"",
                                 "IDDestino=\"DE000003\""})
        EXPECT_TRUE(xml.contains(QLatin1String(atributo))) << atributo;
    EXPECT_TRUE(QFile::exists(e.emp.empresa().salida() + QStringLiteral("A") + QString::number(folio) + QStringLiteral(".PDF")));
    ASSERT_NO_FATAL_FAILURE(cp::checaSat(e.db(), g, ruta, QStringLiteral("factura_pantalla_31")));
    ASSERT_NO_FATAL_FAILURE(cp::checaReglas(ruta));

    fallas.removeAll(QString());
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}
