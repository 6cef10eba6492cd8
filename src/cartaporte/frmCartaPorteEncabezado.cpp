// The Carta Porte window's first page: version and IdCCP, international
// transport, the ISTMO registration with its poles, the customs regimes and
// the template taken from an earlier document.

#include "cartaporte/frmCartaPorte.h"

#include "cartaporte/RegimenesAduaneros.h"
#include "cartaporte/frmCartaPorteClaves.h"
#include "invoicing/frmFacturar.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace nuv::cartaporte {

using namespace listas;

void frmComplementoCartaPorte::reglaIstmo(bool clic)
{
    static const QStringList si{kSi, QStringLiteral("Si"), QStringLiteral("si"), QStringLiteral("SI"), QStringLiteral("SÍ")};
    const QString t = txtRegistroISTMO->text();
    if (si.contains(t) || (clic && t == u"sÍ")) {
        txtRegistroISTMO->setText(kSi);
        cmbUbicacionPoloOrigen->setEnabled(true);
        cmbUbicacionPoloDestino->setEnabled(true);
    } else if (t.isEmpty()) {
        for (QComboBox *c : {cmbUbicacionPoloOrigen, cmbUbicacionPoloDestino}) {
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            c->setEnabled(false);
        }
    }
}

void frmComplementoCartaPorte::CargarEncabezadoCartaPorte()
{
    const EncabezadoCartaPorte &e = m_captura->encabezado;
    cmbVersion->setCurrentIndex(int(VersionesCartaPorte().indexOf(e.version)));
    txtIdCCP->setText(e.idCCP);
    const bool es3 = e.version != u"2.0";
    cmdGeneradorIdCCP->setEnabled(es3);
    txtRegistroISTMO->setEnabled(es3);
    txtPermisoTempNavegacion->setEnabled(es3);
    TDBNPuntal->setEnabled(es3);
    // An answer the list does not hold leaves the selection.
    for (const auto &[c, t] : {std::pair{CmbTrasporteInternacional, e.transpInternac},
                               std::pair{CmbEntradaOSalidaMercancia, e.entradaSalidaMerc}})
        if (const int i = c->findText(t); i >= 0)
            c->setCurrentIndex(i);
    // Setting the direction runs its own rule, as the user's choice does.
    if (CmbEntradaOSalidaMercancia->findText(e.entradaSalidaMerc) >= 0)
        emit CmbEntradaOSalidaMercancia->activated(CmbEntradaOSalidaMercancia->currentIndex());
    seleccionaClave(cmbPaisOrigenDestino, e.paisOrigenDestino);
    seleccionaClave(CmbViaEntradaOSalida, e.viaEntradaSalida);
    TxtTotalDistanciaRecorrida->setValue(e.totalDistRec);
    if (es3)
        seleccionaClave(cmbRegimenAduanero, e.regimenAduanero);
    txtRegistroISTMO->setText(e.registroIstmo);
    seleccionaClave(cmbUbicacionPoloOrigen, e.poloOrigen);
    seleccionaClave(cmbUbicacionPoloDestino, e.poloDestino);
    const TotalesMercanciasCP &t = m_captura->totales;
    TxtPesoBrutoTotalMercancias->setValue(t.pesoBrutoTotal);
    seleccionaClave(CmbUnidadPesoMercancias, t.unidadPeso);
    TxtPesoNetoTotalMercancias->setValue(t.pesoNetoTotal);
    TxtNumTotalMercancias->setValue(t.numTotalMercancias);
    TxtCargoPorTasacionMercancias->setValue(t.cargoPorTasacion);
    txtLogInvRecDev->setText(t.logisticaInversa);
    entregaVersion();
}

void frmComplementoCartaPorte::cmbVersion_Click()
{
    if (!m_captura->elegirVersion(cmbVersion->currentText()))
        return;
    entregaVersion();
    const bool es3 = m_captura->encabezado.version != u"2.0";
    txtIdCCP->setText(m_captura->encabezado.idCCP);
    for (QWidget *w : {static_cast<QWidget *>(cmdGeneradorIdCCP), static_cast<QWidget *>(txtRegistroISTMO),
                       static_cast<QWidget *>(txtLogInvRecDev), static_cast<QWidget *>(TDBNPesoBrutoVehicular),
                       static_cast<QWidget *>(txtPermisoTempNavegacion), static_cast<QWidget *>(TDBNPuntal)})
        w->setEnabled(es3);
}

void frmComplementoCartaPorte::entregaVersion()
{
    const QString &version = m_captura->encabezado.version;
    if (invoicing::frmFacturar *factura = invoicing::frmFacturar::abierta())
        factura->VersionCartaPorte = version;
    if (alElegirVersion)
        alElegirVersion(version);
}

void frmComplementoCartaPorte::ResponderTransporteInternacional(bool si)
{
    CmbTrasporteInternacional->setCurrentIndex(CmbTrasporteInternacional->findText(si ? kSi : QStringLiteral("No")));
    CmbTrasporteInternacional_Click();
}

void frmComplementoCartaPorte::CmbTrasporteInternacional_Click()
{
    MarcaCampoCP(CmbTrasporteInternacional, false);
    const bool si = CmbTrasporteInternacional->currentText() == kSi;
    if (!si && CmbTrasporteInternacional->currentText() != u"No")
        return;
    for (QComboBox *c : {CmbViaEntradaOSalida, CmbEntradaOSalidaMercancia, cmbPaisOrigenDestino}) {
        c->setEnabled(si);
        if (c->count() > 0)
            c->setCurrentIndex(0);
    }
    cmbRegimenAduanero->setEnabled(false);
    if (cmbRegimenAduanero->count() > 0)
        cmbRegimenAduanero->setCurrentIndex(0);
}

void frmComplementoCartaPorte::cmdAgregarRegimenAduanero_Click()
{
    if (const FallaCartaPorte f = AgregarRegimenAduanero(*m_captura, clave(cmbRegimenAduanero))) {
        ui::messages().warning(f.mensaje, f.titulo);
        return;
    }
    LLenarGridRegimenesAduaneros();
}

void frmComplementoCartaPorte::CmdCargarPlantilla_Click()
{
    FallaCartaPorte f;
    if (m_captura->cargarPlantilla(TipoComprobante, TxtSeriePlantilla->text(), TxtFolioPlantilla->value(), Sucursal, &f)) {
        if (QString error; !RefrescarCartaPorte(&error)) {
            ui::messages().error(error);
            return;
        }
        ui::messages().info(QStringLiteral("Datos del complemento cargados, ahora puede modificar o revisar según sus necesidades"),
                            QStringLiteral("Prellendado de datos"));
        return;
    }
    if (f)
        ui::messages().warning(f.mensaje, f.titulo);
}

void frmComplementoCartaPorte::leerEncabezado()
{
    EncabezadoCartaPorte &e = m_captura->encabezado;
    e.transpInternac = CmbTrasporteInternacional->currentText();
    e.entradaSalidaMerc = CmbEntradaOSalidaMercancia->currentText();
    e.paisOrigenDestino = clave(cmbPaisOrigenDestino);
    e.viaEntradaSalida = clave(CmbViaEntradaOSalida);
    e.totalDistRec = TxtTotalDistanciaRecorrida->value();
    e.registroIstmo = txtRegistroISTMO->text();
    e.poloOrigen = clave(cmbUbicacionPoloOrigen);
    e.poloDestino = clave(cmbUbicacionPoloDestino);
    TotalesMercanciasCP &t = m_captura->totales;
    t.pesoBrutoTotal = TxtPesoBrutoTotalMercancias->value();
    t.unidadPeso = clave(CmbUnidadPesoMercancias);
    t.pesoNetoTotal = TxtPesoNetoTotalMercancias->value();
    t.numTotalMercancias = TxtNumTotalMercancias->value();
    t.cargoPorTasacion = TxtCargoPorTasacionMercancias->value();
    t.logisticaInversa = txtLogInvRecDev->text();
    m_captura->ventana = {CmbSubtipoRemolque1->currentText(), TxtPlacaRemolque1->text(), cmbRegimenAduanero->currentText()};
}

} // namespace nuv::cartaporte
