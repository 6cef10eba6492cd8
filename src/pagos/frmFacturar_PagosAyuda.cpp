// The payment window's context help: the key of each control and when its
// text shows.

#include "pagos/frmFacturar_Pagos.h"

#include "ayuda/Ayuda.h"
#include "shell/core/Sistema.h"

#include <QComboBox>
#include <QHash>
#include <QWidget>

namespace nuv::pagos {

// Keeps the help text of the payment window tied to its controls. registraAyuda fills three maps
// keyed by object: help keys shown on focus, help keys shown on mouse moves, and the panel that a
// frame or title belongs to. It also puts the window as event filter on the widgets it watches, so
// the maps and the filter must stay in step. A name that matches no widget is skipped without
// notice.
QString ClaveAyudaPagos(const QString &control)
{
    return ayuda::ClaveAyuda(QStringLiteral("frmFacturar_Pagos"), control);
}

void frmFacturar_Pagos::cmdAyuda_Click()
{
    // The same button opens and closes the help; the program's help mode decides which.
    if (shell::sistema().ModoAyuda)
        ayuda::CerrarAyuda();
    else
        ayuda::AbrirAyuda(this);
}

void frmFacturar_Pagos::registraAyuda()
{
    auto registra = [this](QHash<QObject *, QString> &mapa, std::initializer_list<const char *> nombres) {
        for (const char *n : nombres) {
            const QString nombre = QString::fromLatin1(n);
            // findChild looks only at descendants, so the window itself has to be picked by name.
            QWidget *w = nombre == u"frmFacturar_Pagos" ? this : findChild<QWidget *>(nombre);
            if (!w)
                continue;
            const QString clave = ClaveAyudaPagos(w == this ? QStringLiteral("FORM") : nombre);
            // A grid's cells are its viewport's: the moves over them go there.
            for (QWidget *r : ayuda::VigilaAyuda(w, this, &mapa == &m_ayudaRaton, this))
                mapa.insert(r, clave);
            // An editable combo takes its focus through its line edit.
            if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit()) {
                mapa.insert(c->lineEdit(), clave);
                c->lineEdit()->installEventFilter(this);
            }
        }
    };
    // One list serves both maps: these controls answer to focus and to the mouse. The array behind
    // it lives as long as this variable, so it can be passed twice.
    const auto focoYRaton = {"cmdAyuda", "cmdBuscar", "CmdBuscarDR", "cmdBuscaRelacionado", "cmdEliminaRelacionado",
                             "cmdEliminarPartidaDR", "cmdGenerar", "cmdPreview", "cmdSalir", "cmdVerCompRelacionados",
                             "cmdVerDatosCliente", "cmdVerPagoBancario", "cmdVerPagoImpuestos", "cmdVerPagoSPEI", "MSFGDR",
                             "MSFGrelacionados"};
    registra(m_ayudaFoco, focoYRaton);
    registra(m_ayudaRaton, focoYRaton);
    // Boxes entered by keyboard or click, registered for focus only; moving the mouse over them
    // leaves the current text.
    registra(m_ayudaFoco,
             {"cmbDocumento", "cmbSucursal", "DTPFechaPago", "TDBMontoP", "TDBTipoCambioP", "txtCadPago", "txtCertPago",
              "txtCiudad", "txtCodigoPostal", "txtColonia", "txtCorreoElectronico", "txtCtaBeneficiario", "txtCtaOrdenante",
              "txtDelegacion", "txtDireccion", "txtEstado", "txtFolioDR", "txtFolioRelacionado", "txtFormaDePagoP",
              "txtMonedaP", "txtNomBancoOrdExt", "txtNombreCliente", "txtNumIdentificadorReceptor", "txtNumOperacion",
              "txtObservaciones", "txtPais", "txtResidenciaFiscal", "txtRFC", "txtRFCEmisorCtaBen", "txtRFCEmisorCtaOrd",
              "txtSelloPago", "txtSerieDR", "txtSerieRelacionado", "txtTipoCadPago", "txtTipoDeComprobante",
              "txtTipoRelacion", "txtUsoCFDI", "txtUUID", "txtUUIDPagoRel", "txtVersion"});
    // Registered for the mouse only.
    registra(m_ayudaRaton, {"optAgregaPagoUUID", "optBuscaPagoFolio", "frameRFC", "frmFacturar_Pagos"});
    // A folded panel answers clicks on its body and its title with its own key.
    for (auto [marco, titulo] : {std::pair{"frameDatosCliente", "lblFrameDatosCliente"},
                                 std::pair{"framePagoBancario", "lblFramePagoBancario"},
                                 std::pair{"framePagoSPEI", "lblFramePagoSPEI"}, std::pair{"frameRelacionados", ""}}) {
        // frameRelacionados has an empty title, which gives a null widget and is passed over.
        for (const char *n : {marco, titulo}) {
            if (QWidget *w = *n ? findChild<QWidget *>(QString::fromLatin1(n)) : nullptr) {
                // The value is a panel name, not a help key: a click on lblFramePagoSPEI leads to
                // framePagoSPEI.
                m_ayudaPanel.insert(w, QString::fromLatin1(marco));
                w->installEventFilter(this);
            }
        }
    }
}

} // namespace nuv::pagos
