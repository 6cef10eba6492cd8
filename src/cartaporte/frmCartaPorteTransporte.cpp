// The Carta Porte window's means of transport: the choice of one, its
// pages (motor, maritime, air, rail) reloaded from what is staged, and the
// save of the section.

#include "cartaporte/frmCartaPorte.h"

#include "cartaporte/SelectorCatalogo.h"
#include "cartaporte/frmCartaPorteClaves.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace nuv::cartaporte {

using namespace listas;

void frmComplementoCartaPorte::eligeTransporte(int pagina)
{
    for (int i = 1; i <= 4; ++i)
        TabTipoDeTransporte->setTabEnabled(i, i == pagina);
    TabTipoDeTransporte->setCurrentIndex(pagina);
}

bool frmComplementoCartaPorte::eligeAutotransporte()
{
    if (CmbTrasporteInternacional->currentText().isEmpty()) {
        MarcaCampoCP(CmbTrasporteInternacional, true);
        SSCartaPorte->setCurrentIndex(0);
        ui::messages().plain(QStringLiteral("Primero debe definir el Transporte Internacional"));
        OptAutotrasportefederal->setAutoExclusive(false);
        OptAutotrasportefederal->setChecked(false);
        OptAutotrasportefederal->setAutoExclusive(true);
        return false;
    }
    eligeTransporte(1);
    return true;
}

void frmComplementoCartaPorte::reglaRemolque()
{
    MarcaCampoCP(CmbConfiguracionVehicular, false);
    // A configuration not in the catalogue, or a bare key not yet shown with
    // its description, leaves the rule as it was.
    if (const auto regla = ReglaRemolqueConfiguracion(m_db, clave(CmbConfiguracionVehicular)))
        m_captura->remolqueConfiguracion = *regla;
    FrameRemolques->setEnabled(m_captura->permiteRemolques());
}

bool frmComplementoCartaPorte::CargarTransporte(QString *error)
{
    // Each staged means chooses its option as the user would (the last one
    // found stands); with none staged the header's kind stands. A statement
    // that fails ends the reload there.
    const AutotransporteCP a = CargarAutotransporte(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (a.conEncabezado) {
        OptAutotrasportefederal->setChecked(true);
        eligeAutotransporte();
        m_captura->tipoCartaPorte = kTransporteFederal;
        seleccionaClave(CmbPermisoSCTFederal, a.permSCT);
        TxtNumeroPermisoSCTFederal->setText(a.numPermisoSCT);
    }
    // The vehicle, insurance and trailers come back whatever means is staged.
    if (a.conVehiculo) {
        CmbConfiguracionVehicular->setEditText(a.configVehicular);
        SetComboDisplayValue(m_db, CmbConfiguracionVehicular, kCatConfigAutotransporte);
        // The rule the configuration sets is read again here so that a
        // catalogue that cannot be read ends the reload instead of passing
        // for a configuration without trailers.
        ReglaRemolqueConfiguracion(m_db, claveEditable(CmbConfiguracionVehicular), error);
        if (!error->isEmpty())
            return false;
        TxtPlacaVehiculoMotor->setText(a.placaVM);
        TxtAnioModeloFederal->setValue(a.anioModelo);
        if (a.anioModeloNulo)
            TxtAnioModeloFederal->clear();
        const bool conPeso = cmbVersion->currentText() == u"3.0" || cmbVersion->currentText() == u"3.1";
        TDBNPesoBrutoVehicular->setEnabled(conPeso);
        TDBNPesoBrutoVehicular->setValue(conPeso ? a.pesoBrutoVehicular : 0);
        if (conPeso && a.pesoBrutoNulo)
            TDBNPesoBrutoVehicular->clear();
    }
    if (a.conSeguros) {
        TxtNombreAseguradoraFederal->setText(a.aseguraRespCivil);
        TxtNumPolizaSeguroFederal->setText(a.polizaRespCivil);
        txtAseguraMedAmbiente->setText(a.aseguraMedAmbiente);
        txtPolizaMedAmbiente->setText(a.polizaMedAmbiente);
        txtAseguraCarga->setText(a.aseguraCarga);
        txtPolizaCarga->setText(a.polizaCarga);
        tdbPrimaSeguro->setValue(a.primaSeguro);
    }
    ChkConsiderarRemolque1->setChecked(a.remolque1);
    ChkConsiderarRemolque2->setChecked(a.remolque2);
    seleccionaClave(CmbSubtipoRemolque1, a.subtipoRemolque1);
    seleccionaClave(CmbSubtipoRemolque2, a.subtipoRemolque2);
    TxtPlacaRemolque1->setText(a.placaRemolque1);
    TxtPlacaRemolque2->setText(a.placaRemolque2);
    // Catalogue combos get the key back with its description.
    const auto catalogo = [this](QComboBox *c, const QString &k, int numero) {
        seleccionaClave(c, k);
        SetComboDisplayValue(m_db, c, numero);
    };
    const auto m = CargarMaritimo(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (m) {
        OptTrasporteMaritimo->setChecked(true);
        eligeTransporte(2);
        m_captura->tipoCartaPorte = kTransporteMaritimo;
        seleccionaClave(CmbPermisoSCTMaritimo, m->permSCT);
        seleccionaClave(CmbTipoEmbarcacionMaritimo, m->tipoEmbarcacion);
        catalogo(CmbNacionalidadEmbarcacionMaritimo, m->nacionalidadEmbarc, kCatPais);
        seleccionaClave(CmbTipoCargaMaritimo, m->tipoCarga);
        CmbNumAutorizacionNavieroMaritimo->setEditText(m->numAutorizacionNaviero);
        TxtNumeroPermisoSCTMaritimo->setText(m->numPermisoSCT);
        TxtNombreAseguradoraMaritimo->setText(m->nombreAseg);
        TxtNumPolizaSeguroMaritimo->setText(m->numPolizaSeguro);
        TxtMatriculaMaritimo->setText(m->matricula);
        TxtNumeroOMIMaritimo->setText(m->numeroOMI);
        TxtAnioEmbarcacionMaritimo->setValue(m->anioEmbarcacion);
        TxtNombreEmbarcacionMaritimo->setText(m->nombreEmbarcacion);
        TxtUnidadesArqueoBrutoMaritimo->setValue(m->unidadesDeArqBruto);
        TxtNumCertITCMaritimo->setText(m->numCertITC);
        TxtEsloraMaritimo->setValue(m->eslora);
        TxtMangaMaritimo->setValue(m->manga);
        TxtCaladoMaritimo->setValue(m->calado);
        TDBNPuntal->setValue(m->puntal);
        txtPermisoTempNavegacion->setText(m->permisoTempNavegacion);
        TxtLineaNavieraMaritimo->setText(m->lineaNaviera);
        TxtNombreAgenteNaviero->setText(m->nombreAgenteNaviero);
        TxtNumViajeMaritimo->setText(m->numViaje);
        TxtNumConocEmbarque->setText(m->numConocEmbarc);
    }
    const auto aereo = CargarAereo(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (const auto &a = aereo) {
        OptTrasporteAereo->setChecked(true);
        eligeTransporte(3);
        m_captura->tipoCartaPorte = kTransporteAereo;
        seleccionaClave(CmbPermisoSCTAereo, a->permSCT);
        catalogo(CmbCodigoTransportistaAereo, a->codigoTransportista, kCatCodigoTransporteAereo);
        catalogo(CmbResidenciaFiscalEmbarcador, a->residenciaFiscalEmbarc, kCatPais);
        TxtNumeroPermisoSCTAereo->setText(a->numPermisoSCT);
        TxtMatriculaAereonaveAereo->setText(a->matriculaAeronave);
        TxtNombreAseguradoraAereo->setText(a->nombreAseg);
        TxtNumPolizaSeguroAereo->setText(a->numPolizaSeguro);
        TxtNumeroGuiaAereo->setText(a->numeroGuia);
        TxtLugarContratoAereo->setText(a->lugarContrato);
        TxtRFCEmbarcador->setText(a->rfcEmbarcador);
        TxtNumRegIdtTribEmbarcador->setText(a->numRegIdTribEmbarc);
        TxtNombreEmbarcador->setText(a->nombreEmbarcador);
    }
    FrameRemolques->setEnabled(m_captura->permiteRemolques());
    const auto r = CargarFerroviario(*m_captura, error);
    if (!error->isEmpty())
        return false;
    if (r) {
        OptTrasporteFerroviario->setChecked(true);
        eligeTransporte(4);
        m_captura->tipoCartaPorte = kTransporteFerroviario;
        seleccionaClave(CmbTipoDeServicio, r->tipoDeServicio);
        seleccionaClave(CmbTipoDeTrafico, r->tipoDeTrafico);
        TxtNombreAseguradoraFerroviario->setText(r->nombreAseg);
        TxtNumPolizaSeguroFerroviario->setText(r->numPolizaSeguro);
        TxtConcesionarioFerroviario->setText(r->concesionario);
    }
    return true;
}

AutotransporteCP frmComplementoCartaPorte::leerAutotransporte() const
{
    AutotransporteCP a;
    a.permSCT = clave(CmbPermisoSCTFederal);
    a.numPermisoSCT = TxtNumeroPermisoSCTFederal->text();
    a.configVehicular = CmbConfiguracionVehicular->currentText();
    a.placaVM = TxtPlacaVehiculoMotor->text();
    a.anioModelo = TxtAnioModeloFederal->value();
    a.pesoBrutoVehicular = TDBNPesoBrutoVehicular->value();
    a.aseguraRespCivil = TxtNombreAseguradoraFederal->text();
    a.polizaRespCivil = TxtNumPolizaSeguroFederal->text();
    a.aseguraMedAmbiente = txtAseguraMedAmbiente->text();
    a.polizaMedAmbiente = txtPolizaMedAmbiente->text();
    a.aseguraCarga = txtAseguraCarga->text();
    a.polizaCarga = txtPolizaCarga->text();
    a.primaSeguro = tdbPrimaSeguro->value();
    a.remolque1 = ChkConsiderarRemolque1->isChecked();
    a.remolque2 = ChkConsiderarRemolque2->isChecked();
    a.subtipoRemolque1 = clave(CmbSubtipoRemolque1);
    a.subtipoRemolque2 = clave(CmbSubtipoRemolque2);
    a.placaRemolque1 = TxtPlacaRemolque1->text();
    a.placaRemolque2 = TxtPlacaRemolque2->text();
    return a;
}

MaritimoCP frmComplementoCartaPorte::leerMaritimo() const
{
    MaritimoCP m;
    m.permSCT = clave(CmbPermisoSCTMaritimo);
    m.numPermisoSCT = TxtNumeroPermisoSCTMaritimo->text();
    m.nombreAseg = TxtNombreAseguradoraMaritimo->text();
    m.numPolizaSeguro = TxtNumPolizaSeguroMaritimo->text();
    m.tipoEmbarcacion = clave(CmbTipoEmbarcacionMaritimo);
    m.matricula = TxtMatriculaMaritimo->text();
    m.numeroOMI = TxtNumeroOMIMaritimo->text();
    m.anioEmbarcacion = TxtAnioEmbarcacionMaritimo->value();
    m.nombreEmbarcacion = TxtNombreEmbarcacionMaritimo->text();
    m.nacionalidadEmbarc = claveEditable(CmbNacionalidadEmbarcacionMaritimo);
    m.unidadesDeArqBruto = TxtUnidadesArqueoBrutoMaritimo->value();
    m.tipoCarga = clave(CmbTipoCargaMaritimo);
    m.numCertITC = TxtNumCertITCMaritimo->text();
    m.eslora = TxtEsloraMaritimo->value();
    m.manga = TxtMangaMaritimo->value();
    m.calado = TxtCaladoMaritimo->value();
    m.puntal = TDBNPuntal->value();
    m.permisoTempNavegacion = txtPermisoTempNavegacion->text();
    m.lineaNaviera = TxtLineaNavieraMaritimo->text();
    m.nombreAgenteNaviero = TxtNombreAgenteNaviero->text();
    m.numAutorizacionNaviero = CmbNumAutorizacionNavieroMaritimo->currentText();
    m.numViaje = TxtNumViajeMaritimo->text();
    m.numConocEmbarc = TxtNumConocEmbarque->text();
    return m;
}

AereoCP frmComplementoCartaPorte::leerAereo() const
{
    return {clave(CmbPermisoSCTAereo),
            TxtNumeroPermisoSCTAereo->text(),
            TxtMatriculaAereonaveAereo->text(),
            TxtNombreAseguradoraAereo->text(),
            TxtNumPolizaSeguroAereo->text(),
            TxtNumeroGuiaAereo->text(),
            TxtLugarContratoAereo->text(),
            claveEditable(CmbCodigoTransportistaAereo),
            TxtRFCEmbarcador->text(),
            TxtNumRegIdtTribEmbarcador->text(),
            claveEditable(CmbResidenciaFiscalEmbarcador),
            TxtNombreEmbarcador->text()};
}

void frmComplementoCartaPorte::CmdGuardarTipoDeTransporte_Click()
{
    FallaCartaPorte f;
    leerEncabezado();
    if (OptAutotrasportefederal->isChecked()) {
        f = GuardarAutotransporteFederal(*m_captura, leerAutotransporte());
    } else if (OptTrasporteFerroviario->isChecked()) {
        f = GuardarTransporteFerroviario(*m_captura,
                                         {clave(CmbTipoDeServicio), clave(CmbTipoDeTrafico), TxtNombreAseguradoraFerroviario->text(),
                                          TxtNumPolizaSeguroFerroviario->text(), TxtConcesionarioFerroviario->text()});
    } else if (OptTrasporteMaritimo->isChecked()) {
        f = GuardarTransporteMaritimo(*m_captura, leerMaritimo());
    } else if (OptTrasporteAereo->isChecked()) {
        f = GuardarTransporteAereo(*m_captura, leerAereo());
    } else {
        ui::messages().warning(QStringLiteral("Seleccione un tipo de transporte"), QStringLiteral("No se puede guardar"));
        return;
    }
    marca(f); // a passing save takes the last mark away
    if (f) {
        ui::messages().warning(f.mensaje.startsWith(QStringLiteral("Ha ocurrió un error: ")) ? f.mensaje
                                                                                           : QStringLiteral("Ha ocurrió un error: ") + f.mensaje,
                               kTituloErrorTransporte);
        return;
    }
    // The motor save moves on to the locations, behind its message.
    if (m_captura->tipoCartaPorte == kTransporteFederal)
        SSCartaPorte->setCurrentIndex(2);
    ui::messages().info(kMsgTransporteGuardado, QStringLiteral("Guardando Datos"));
}

} // namespace nuv::cartaporte
