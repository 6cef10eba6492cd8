#pragma once
// "Insertar un documento" for payment receipts: the window gathers the
// header, the receiver and each payment's fields into the ReciboPago it
// shares with its dialogs; the documents, checks, save and generation are
// the model's.

#include "invoicing/frmFacturar.h"
#include "pagos/ReciboPago.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace nuv::pagos {

class frmDetPago;
class frmBuscarFacPago;

class frmFacturar_Pagos : public QWidget {
    Q_OBJECT
public:
    frmFacturar_Pagos(db::Db &db, invoicing::ContextoCaptura ctx, QWidget *parent = nullptr);
    ~frmFacturar_Pagos() override;

    ReciboPago &recibo() { return m_recibo; }

    // Stamping and printing of Generate; the default stamps through the PAC
    // chain of the system and has no printed layout yet.
    cfdi40::GanchosGeneracion ganchos;
    // The moment the receipt's date is taken from (tests); invalid: now.
    QDateTime ahoraUtc;

    // Commands, as their buttons run them.
    void AgregarDocRelacionadoFolio();
    void AgregarDocRelacionadoUUID();
    void cmdNuevoPago_Click();
    void MSFGPagos_Click(int fila);
    void cmdEliminarPago_Click();
    void cmdEliminarPartidaDR_Click();
    frmDetPago *MSFGDR_DblClick();
    frmBuscarFacPago *CmdBuscarDR_Click();
    void CmdGenerar_Click();
    void cmdPreview_Click();
    customers::frmGridClientes *cmdBuscar_Click();
    bool procesando() const { return m_procesando; }
    // Shows the model's documents and the selected payment again.
    void mostrarPago();
    void mostrarDoctos();

    QComboBox *cmbDocumento, *cmbSucursal, *txtSerie, *txtRFC, *txtNombreCliente, *txtTipoDeComprobante, *txtUsoCFDI,
        *txtExportacion, *txtRegimenFiscalReceptor, *txtColonia, *txtCiudad, *txtEstado, *txtDelegacion, *txtPais,
        *txtResidenciaFiscal, *txtTipoRelacion, *txtFormaDePagoP, *txtMonedaP, *txtTipoCadPago;
    QLineEdit *txtCorreoElectronico, *txtObservaciones, *txtDireccion, *txtCodigoPostal, *txtNumIdentificadorReceptor,
        *txtLugarExpedicion, *txtRegimen, *txtUUID, *txtSerieDR, *txtFolioDR, *txtUUIDPagoRel, *txtVersion,
        *TDBTipoCambioP, *TDBMontoP, *txtNumOperacion, *txtRFCEmisorCtaOrd, *txtNomBancoOrdExt, *txtCtaOrdenante,
        *txtRFCEmisorCtaBen, *txtCtaBeneficiario, *txtCertPago, *txtCadPago, *txtSelloPago, *txtConfirmacion;
    QDateEdit *DTPFechaPago;
    QRadioButton *optNacional, *optExtranjero, *optBuscaPagoFolio, *optAgregaPagoUUID;
    QCheckBox *chkTipoRelacion, *chckDetallado;
    QTableWidget *MSFGPagos, *MSFGDR, *MSFGrelacionados;
    QTabWidget *TabControl;
    QPushButton *cmdBuscar, *cmdAyuda, *cmdAgregaRelacionado, *cmdModificaRelacionado, *cmdEliminaRelacionado,
        *CmdBuscarDR, *cmdEliminarPartidaDR, *cmdNuevoPago, *cmdEliminarPago, *cmdPreview, *cmdGenerar, *cmdSalir;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void construir();
    void cargar();
    void cmbsucursal_Click();
    void SeriesPorSucursal();
    void LlenarCampos(const QString &columna, const QString &valor);
    void codigoPostalDejado();
    void pagoDesdeCampos();
    void formaDePago();
    void reglaCadena();
    void mostrarAviso(const AvisoPago &a);
    // The shared checks of Generate and Preview; false stops the command.
    bool validar(bool generar);
    void encabezadoDesdeCampos();
    void agregarRelacionado();
    void modificarRelacionado();
    cfdi40::ContextoGeneracion contexto() const;

    db::Db &m_db;
    invoicing::ContextoCaptura m_ctx;
    ReciboPago m_recibo;
    bool m_procesando = false;
    bool m_mostrando = false;
    QString m_cpAnterior; // the postal code the address was last filled for
    QPointer<frmDetPago> m_detalle;
    QPointer<frmBuscarFacPago> m_busqueda;
};

// Registers "frmFacturar_Pagos" in the program's window registry.
void registerPagosWindows();

} // namespace nuv::pagos
