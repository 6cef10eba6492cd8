// The invoice window's context help: the key of each control and when its
// text shows.

#include "invoicing/frmFacturar.h"

#include "ayuda/Ayuda.h"
#include "shell/core/Sistema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <tuple>

namespace nuv::invoicing {

// Ties the invoice window's controls to their help keys and records which events bring up each
// text. ClaveAyuda puts a control name under this window's own name, so equal control names in
// other windows keep separate keys. conectarAyuda walks one table of widgets, keys and event
// flags, has each widget watched, and stores the entry in m_ayuda under every widget that
// VigilaAyuda returns. The help button opens or closes help according to the application-wide
// ModoAyuda flag.
QString ClaveAyuda(const QString &control)
{
    return ayuda::ClaveAyuda(QStringLiteral("frmFacturar"), control);
}

void frmFacturar::conectarAyuda()
{
    // The flags are separate bits, so a row can combine them: F | M is 3 and turns on the first
    // two switches of ControlAyuda, while C alone is 4 and turns on just the last.
    enum : int { F = 1, M = 2, C = 4 };
    auto w = [this](const char *nombre) { return findChild<QWidget *>(QString::fromLatin1(nombre)); };
    // The key is written out beside each widget because the two can differ: cmdAgregarPartida uses
    // "cmdAgregar". Two widgets may also share a key, as a frame and its label do with
    // "frameDatosCliente".
    const QList<std::tuple<QWidget *, const char *, int>> controles{
        {this, "Form", M},
        {cmbDocumento, "cmbDocumento", F}, {cmdBuscar, "cmdBuscar", F | M}, {cmdAyuda, "cmdAyuda", F | M},
        {w("frameRFC"), "frameRFC", M}, {txtNombreCliente, "txtNombreCliente", F}, {txtRFC, "txtRFC", F},
        {txtCorreoElectronico, "txtCorreoElectronico", F}, {cmbSucursal, "cmbSucursal", F},
        {txtMetodoPago, "txtMetodoPago", F}, {txtFormaPago, "txtFormaPago", F},
        {txtTipoDeComprobante, "txtTipoDeComprobante", F}, {txtUsoCFDI, "txtUsoCFDI", F},
        {txtObservaciones, "txtObservaciones", F},
        {w("frameDatosCliente"), "frameDatosCliente", C}, {w("lblFrameDatosCliente"), "frameDatosCliente", C},
        {w("cmdVerDatosCliente"), "cmdVerDatosCliente", F | M}, {txtCodigoPostal, "txtCodigoPostal", F},
        {txtPais, "txtPais", F}, {txtDireccion, "txtDireccion", F}, {txtColonia, "txtColonia", F},
        {txtCiudad, "txtCiudad", F}, {txtDelegacion, "txtDelegacion", F}, {txtEstado, "txtEstado", F},
        {txtResidenciaFiscal, "txtResidenciaFiscal", F}, {txtNumIdentificadorReceptor, "txtNumIdentificadorReceptor", F},
        {w("frameRelacionados"), "frameRelacionados", C}, {w("cmdVerCompRelacionados"), "cmdVerCompRelacionados", F | M},
        {txtTipoRelacion, "txtTipoRelacion", F}, {txtSerieRelacionado, "txtSerieRelacionado", F},
        {txtFolioRelacionado, "txtFolioRelacionado", F}, {txtUUID, "txtUUID", F},
        {MSFGrelacionados, "MSFGrelacionados", F | M}, {cmdEliminarRelacionado, "cmdEliminaRelacionado", F | M},
        {w("frameAddendas"), "frameAddendas", C}, {w("cmdVerAddenda"), "cmdVerAddenda", F | M},
        {txtTitulo, "txtTitulo", F}, {txtNombreCampo, "txtNombreCampo", F}, {txtValorCampo, "txtValorCampo", F},
        {cmdAgregarCampo, "cmdAgregaCampo", M}, {MSFGaddenda, "MSFGaddenda", F | M},
        {w("frameComplementos"), "frameComplementos", C}, {w("cmdVerComplemento"), "cmdVerComplemento", F | M},
        {txtComplementos, "txtComplementos", F},
        {MSFGfactura, "MSFGfactura", F | M}, {cmdAgregarPartida, "cmdAgregar", F | M},
        {cmdEliminarPartida, "cmdEliminar", F | M},
        {w("frameImpuestos"), "frameImpuestos", C}, {w("lblFrameImpuestos"), "frameImpuestos", C},
        {w("cmdVerDetalleImpuestos"), "cmdVerDetalleImpuestos", F | M}, {MSFGImpuestos, "MSFGImpuestos", M},
        {txtMoneda, "txtMoneda", F}, {tdbTipoCambio, "tdbTipoCambio", F}, {txtImporteLetra, "txtImporteLetra", F},
        {tdbSubtotal, "tdbSubtotal", F}, {tdbDescuento, "tdbDescuento", F},
        {TDBTotalImpuestosTraslados, "TDBTotalImpuestosTraslados", F},
        {TDBTotalImpuestosRetenidos, "TDBTotalImpuestosRetenidos", F}, {tdbTotal, "tdbTotal", F},
        {cmdPreview, "cmdPreview", F | M}, {cmdGenerar, "cmdGenerar", F | M}, {cmdSalir, "cmdSalir", F | M},
    };
    for (const auto &[control, nombre, eventos] : controles) {
        // findChild gives null when the window has no widget of that name, so such a row is
        // skipped and the others still get their help.
        if (!control)
            continue;
        const ControlAyuda a{QString::fromLatin1(nombre), (eventos & F) != 0, (eventos & M) != 0, (eventos & C) != 0};
        // One row can yield several watched widgets; each is stored with the same entry, so a
        // lookup by any of them finds the control's key.
        for (QWidget *r : ayuda::VigilaAyuda(control, this, a.raton, this))
            m_ayuda.insert(r, a);
    }
    // The flag is read at the click, not when connecting, so the button also closes help that was
    // opened elsewhere.
    connect(cmdAyuda, &QPushButton::clicked, this, [this] {
        if (shell::sistema().ModoAyuda)
            ayuda::CerrarAyuda();
        else
            ayuda::AbrirAyuda(this);
    });
}

} // namespace nuv::invoicing
