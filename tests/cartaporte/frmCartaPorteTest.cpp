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
#include "cartaporte/frmUbicacionCP.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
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

void catalogos(db::Db &db)
{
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

UbicacionCP ubicacion(const char *tipo, const char *id, const QString &rfc, double distancia)
{
    UbicacionCP u;
    u.tipoUbicacion = QLatin1String(tipo);
    u.idUbicacion = QLatin1String(id);
    u.rfc = rfc;
    u.residenciaFiscal = QStringLiteral("MEX");
    u.fechaHora = QDateTime(QDate(2025, 3, 5), QTime(8, 30, 0)).addSecs(distancia > 0 ? 86400 : 0);
    u.distancia = distancia;
    u.domicilio.estado = QStringLiteral("CMX");
    u.domicilio.pais = QStringLiteral("MEX");
    u.domicilio.codigoPostal = QStringLiteral("06300");
    return u;
}

} // namespace

TEST(frmCartaPorte, CapturaPorVentanaAceptadaReabiertaYSellada)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(catalogos(f.db()));
    ui::ScopedRecordingMessages mensajes;

    qint64 folioAceptado = 0;
    QString versionAceptada;
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        w.alAceptar = [&](qint64 folio, const QString &version) {
            folioAceptado = folio;
            versionAceptada = version;
        };
        ASSERT_TRUE(w.Form_Load());
        w.show();
        EXPECT_EQ(w.cmbVersion->currentText(), QStringLiteral("3.1"));
        EXPECT_EQ(w.txtIdCCP->text().size(), 36);
        EXPECT_FALSE(w.TabTipoDeTransporte->isTabEnabled(1));

        // Road needs the international answer first.
        w.OptAutotrasportefederal->click();
        EXPECT_TRUE(mensajes.box.contains(QStringLiteral("Primero debe definir el Transporte Internacional")));
        EXPECT_FALSE(w.OptAutotrasportefederal->isChecked());
        w.CmbTrasporteInternacional->setCurrentIndex(2);
        w.CmbTrasporteInternacional_Click();
        w.OptAutotrasportefederal->click();
        EXPECT_TRUE(w.TabTipoDeTransporte->isTabEnabled(1));
        w.TxtTotalDistanciaRecorrida->setValue(150.5);

        elige(w.CmbPermisoSCTFederal, QStringLiteral("TPAF01"));
        w.TxtNumeroPermisoSCTFederal->setText(QStringLiteral("0X2XTXZ0X5X0X3X2X1X0"));
        w.CmbConfiguracionVehicular->setEditText(QStringLiteral("T3S1"));
        EXPECT_EQ(w.CmbConfiguracionVehicular->currentText(), QStringLiteral("T3S1 Tractocamión de tres ejes y semirremolque"));
        w.TxtPlacaVehiculoMotor->setText(QStringLiteral("501AAA"));
        w.TxtAnioModeloFederal->setValue(2020);
        w.TDBNPesoBrutoVehicular->setValue(3.5);
        w.TxtNombreAseguradoraFederal->setText(QStringLiteral("SEGUROS L'ÉTOILE"));
        w.TxtNumPolizaSeguroFederal->setText(QStringLiteral("POL-123"));
        w.tdbPrimaSeguro->setValue(1234.56);
        w.ChkConsiderarRemolque1->setChecked(true);
        w.TxtPlacaRemolque1->setText(QStringLiteral("REM001A"));
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        ASSERT_EQ(mensajes.box.entries.size(), 1);
        EXPECT_TRUE(mensajes.box.entries[0].text.startsWith(
            QStringLiteral("Ha ocurrió un error: Debe seleccionar el valor para Subtipo Remolque de la sección Remolque 1")));
        EXPECT_EQ(w.TabTipoDeTransporte->currentIndex(), 1);
        elige(w.CmbSubtipoRemolque1, QStringLiteral("CTR004"));
        mensajes.box.clear();
        w.CmdGuardarTipoDeTransporte_Click();
        EXPECT_EQ(mensajes.box.texts(), QStringList{kMsgTransporteGuardado});
        EXPECT_EQ(w.SSCartaPorte->currentIndex(), 2);

        for (UbicacionCP u : {ubicacion("Origen", "OR000001", EmpresaReal::kRfcEmisor, 0),
                              ubicacion("Destino", "DE000002", EmpresaReal::kRfcCliente, 150.5)})
            ASSERT_FALSE(GuardarUbicacion(w.captura(), u));
        w.LLenarGridUbicaciones();
        EXPECT_EQ(w.GridUbicaciones->rowCount(), 2);
        // Goods and figures from their own dialogs.
        f.estaga(QStringLiteral("CP2_M_MERCANCIA"),
                 {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("31181701")},
                  {QStringLiteral("DESCRIPCION"), QStringLiteral("TORNILLOS")}, {QStringLiteral("CANTIDAD"), 10},
                  {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("H87")}, {QStringLiteral("PESOENKG"), 12.5},
                  {QStringLiteral("MATERIALPELIGROSO"), QStringLiteral("No")}});
        w.LLenarGridMercancias();
        w.TxtPesoBrutoTotalMercancias->setValue(12.5);
        w.TxtNumTotalMercancias->setValue(1);
        elige(w.CmbUnidadPesoMercancias, QStringLiteral("KGM"));

        mensajes.box.clear();
        w.cmdGuardar_Click();
        ASSERT_EQ(mensajes.box.entries.size(), 1);
        EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("Se deben ingresar al menos un Tipo Figura con clave 01 de Opereadores"));
        EXPECT_EQ(mensajes.box.entries[0].title, kTituloValidacionCartaPorte);
        EXPECT_EQ(folioAceptado, 0);
        f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
                 {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("01")},
                  {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}, {QStringLiteral("NUMLICENCIA"), QStringLiteral("LIC-0001")},
                  {QStringLiteral("NOMBREFIGURA"), QStringLiteral("JOSÉ D'ANGELO")}});
        w.LlenarGridTiposFigura();
        mensajes.box.clear();
        w.cmdGuardar_Click();
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(folioAceptado, f.k.folio);
        EXPECT_EQ(versionAceptada, QStringLiteral("3.1"));
        EXPECT_FALSE(w.isVisible());
    }

    // Reopened, the window shows what was accepted; closed without
    // accepting, it keeps it.
    {
        frmComplementoCartaPorte w(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        w.FOLIOCP = f.k.folio;
        ASSERT_TRUE(w.Form_Load());
        w.show();
        EXPECT_EQ(w.CmbTrasporteInternacional->currentText(), QStringLiteral("No"));
        EXPECT_DOUBLE_EQ(w.TxtTotalDistanciaRecorrida->value(), 150.5);
        EXPECT_TRUE(w.OptAutotrasportefederal->isChecked());
        EXPECT_TRUE(w.CmbPermisoSCTFederal->currentText().startsWith(QStringLiteral("TPAF01 ")));
        EXPECT_TRUE(w.CmbConfiguracionVehicular->currentText().startsWith(QStringLiteral("T3S1 ")));
        EXPECT_DOUBLE_EQ(w.tdbPrimaSeguro->value(), 1234.56);
        EXPECT_TRUE(w.CmbSubtipoRemolque1->currentText().startsWith(QStringLiteral("CTR004 ")));
        EXPECT_TRUE(w.CmbUnidadPesoMercancias->currentText().startsWith(QStringLiteral("KGM ")));
        EXPECT_EQ(w.GridUbicaciones->rowCount(), 2);
        EXPECT_EQ(w.GridMercancias->rowCount(), 1);
        EXPECT_EQ(w.GridTiposFigura->rowCount(), 1);
        w.TxtTotalDistanciaRecorrida->setValue(1);
        ASSERT_TRUE(EliminarUbicacion(w.captura(), 2));
        w.close();
    }
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_UBICACIONES WHERE FOLIO = ?"), {f.k.folio}).toInt(), 2);

    QString xml;
    ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "ventana_auto", &xml));
    EXPECT_TRUE(xml.contains(QStringLiteral("ConfigVehicular=\"T3S1\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("Placa=\"REM001A\"")));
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
        frmComplementoCartaPorteUbicacion d(c, 0);
        d.Form_Load();
        EXPECT_EQ(d.cmdAgregar->text(), QStringLiteral("Agregar"));
        EXPECT_FALSE(d.CmbNumEstacion->isEnabled()); // road transport has no stations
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
        w.TxtNumeroGuiaAereo->setText(QStringLiteral("GUIA-1"));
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
        EXPECT_EQ(w.TxtNumeroGuiaAereo->text(), QStringLiteral("GUIA-1"));
        EXPECT_TRUE(w.TxtNombreTrasportistaAereo->text().isEmpty());
        EXPECT_TRUE(w.TxtRFCTrasportistaAereo->text().isEmpty());
    }
    abridoresCartaPorte() = antes;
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
        {w.GridTiposFigura, "CmdEliminarFigura", "TEMP_CP2_FT_TIPOSFIGURA", "TEMP_CP2_FT_TF_PARTESTRANSPORTE"},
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
