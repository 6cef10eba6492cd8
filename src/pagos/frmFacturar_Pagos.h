#pragma once
// "Insertar un documento" for payment receipts: the window gathers the
// header, the receiver and each payment's fields into the ReciboPago it
// shares with its dialogs; the documents, checks, save and generation are
// the model's. The window's handlers are kept by page and panel:
// frmFacturar_PagosReceptor, frmFacturar_PagosPagos,
// frmFacturar_PagosRelacionados, frmFacturar_PagosGeneracion and
// frmFacturar_PagosAyuda.

#include "invoicing/ControlesCaptura.h"
#include "invoicing/ListaRelacionados.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "pagos/ReciboPago.h"
#include "shell/forms/PanelesPlegables.h"

#include <QHash>
#include <array>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;

namespace Ui {
class frmFacturar_Pagos;
}

namespace nuv::pagos {

class frmDetPago;
class frmBuscarFacPago;

class frmFacturar_Pagos : public QWidget {
    Q_OBJECT
public:
    frmFacturar_Pagos(db::Db &db, invoicing::ContextoCaptura ctx, QWidget *parent = nullptr);
    ~frmFacturar_Pagos() override;
    // The designed client area, or what the pages need if that is more.
    QSize sizeHint() const override;

    ReciboPago &recibo() { return m_recibo; }
    const invoicing::RelacionadosCaptura &relacionados() const { return m_relacionados->relacionados(); }

    // Stamping and printing of Generate; by default the PAC chain of the
    // system stamps and the receipt's PDF goes into the series' folder.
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
    void cmdAyuda_Click();
    // Related CFDI of the receipt.
    void cmdAgregaRelacionado_Click();
    void cmdModificaRelacionado_Click();
    void cmdEliminaRelacionado_Click();
    void cmdBuscaRelacionado_Click();
    void LimpiarGridRelacionados();
    // Folding panels: true while the panel shows only its title.
    bool panelPlegado(const QString &panel) const;
    void plegar(const QString &panel);
    bool procesando() const { return m_procesando; }
    // Shows the model's documents and the selected payment again.
    void mostrarPago();
    void mostrarDoctos();
    // The documents' equivalences follow the payment's currency and rate.
    void equivalencias();
    // The receipt's totals into their boxes, from the staged rows.
    void CalculaTotalesPagos();

    QComboBox *cmbDocumento, *cmbSucursal, *txtSerie, *txtRFC, *txtNombreCliente, *txtTipoDeComprobante, *txtUsoCFDI,
        *txtExportacion, *txtRegimenFiscalReceptor, *txtColonia, *txtCiudad, *txtEstado, *txtDelegacion, *txtPais,
        *txtResidenciaFiscal, *txtTipoRelacion, *txtFormaDePagoP, *txtMonedaP, *txtTipoCadPago;
    QLineEdit *txtCorreoElectronico, *txtObservaciones, *txtDireccion, *txtCodigoPostal, *txtNumIdentificadorReceptor,
        *txtLugarExpedicion, *txtRegimen, *txtUUID, *txtSerieDR, *txtFolioDR, *txtUUIDPagoRel, *txtVersion,
        *txtNumOperacion, *txtRFCEmisorCtaOrd, *txtNomBancoOrdExt, *txtCtaOrdenante,
        *txtRFCEmisorCtaBen, *txtCtaBeneficiario, *txtCertPago, *txtCadPago, *txtSelloPago, *txtConfirmacion, *txtSerieAnterior, *txtFolioAnterior, *txtIngresoPor, *txtNumCtaPag,
        *txtSerieRelacionado, *txtFolioRelacionado;
    lines::CampoNumerico *TDBTipoCambioP, *TDBMontoP;
    QDateEdit *DTPFechaPago;
    // The receipt's totals.
    QLineEdit *TDBNTotalRetencionesIVA, *TDBNTotalRetencionesISR, *TDBNTotalRetencionesIEPS, *TDBNTotalTrasBaseIVA16,
        *TDBNTotalTrasladosImpIVA16, *TDBNTotalTrasBaseIVA8, *TDBNTotalTrasImpIVA8, *TDBNTotalTrasBaseIVA0, *TDBNTotalTrasImpIVA0,
        *TDBNTotalTrasBaseIVAEx, *TDBNMontoTotalPagos;
    // "Total:" beside them, which nothing fills: its amount stays 0.
    QLineEdit *tdbTotal;
    QRadioButton *optNacional, *optExtranjero, *optBuscaPagoFolio, *optAgregaPagoUUID;
    QCheckBox *chkInfoCorvalo = nullptr;
    QLabel *lblNumProyecto = nullptr;
    QLineEdit *txtNumProyecto = nullptr;
    QCheckBox *chkTipoRelacion, *chckDetallado, *chkPagare, *chkServicio, *chkGarantia, *chkPromocion, *chkCupon;
    QLabel *lblTipoRelacion;
    QWidget *frmTipoRel;
    QTableWidget *MSFGPagos, *MSFGDR, *MSFGrelacionados;
    QTabWidget *TabControl;
    QScrollArea *frameFondoPagos;
    QPushButton *cmdBuscar, *cmdAyuda, *cmdAgregaRelacionado, *cmdModificaRelacionado, *cmdEliminaRelacionado,
        *CmdBuscarDR, *cmdEliminarPartidaDR, *cmdNuevoPago, *cmdEliminarPago, *cmdPreview, *cmdGenerar, *cmdSalir,
        *cmdBuscaRelacionado, *cmdVerDatosCliente, *cmdVerCompRelacionados, *cmdVerPagoBancario, *cmdVerPagoSPEI,
        *cmdVerPagoImpuestos;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construir();
    // Both pages' blocks and panels where the window was designed.
    void acomodar(const Ui::frmFacturar_Pagos &forma);
    void tomaControles(const Ui::frmFacturar_Pagos &forma);
    void conectar();
    void cargar();
    // Branches (the first chosen) and customer lists, as at opening.
    void TraeDatosIniciales();
    void cmbsucursal_Click();
    void SeriesPorSucursal();
    // The customer of the RFC box (porNombre false) or of the name box.
    void LlenarCampos(bool porNombre);
    invoicing::CajasReceptor cajasReceptor() const;
    void rfcDejado();
    void txtNumCtaPag_Validate();
    void codigoPostalDejado();
    void TraeLeyendas();
    void registraAyuda();
    void pagoDesdeCampos();
    void formaDePago();
    void reglaCadena();
    void mostrarAviso(const AvisoPago &a);
    // The shared checks of Generate and Preview; false stops the command.
    bool validar(bool generar);
    void encabezadoDesdeCampos();
    cfdi40::ContextoGeneracion contexto() const;

    db::Db &m_db;
    invoicing::ContextoCaptura m_ctx;
    ReciboPago m_recibo;
    bool m_procesando = false;
    bool m_mostrando = false;
    invoicing::ListaRelacionados *m_relacionados = nullptr;
    // Legends of the issuer: the text the save writes and the one kept while unticked.
    struct Leyenda {
        QString texto, respaldo;
    };
    std::array<Leyenda, 5> m_leyendas;
    std::unique_ptr<forms::PaginaPaneles> m_encabezado, m_pagos; // the two scrolled pages
    forms::PanelesPlegables m_plegables;                          // their folding panels
    QWidget *m_listaPagos = nullptr;                                   // the embedded list of payments
    QHash<QObject *, QString> m_ayudaFoco;   // control -> help key on focus
    QHash<QObject *, QString> m_ayudaRaton;  // control -> help key on mouse moves
    QHash<QObject *, QString> m_ayudaPanel;  // frame or title -> panel, on clicks while folded
    QPointer<frmDetPago> m_detalle;
    QPointer<frmBuscarFacPago> m_busqueda;
};

// Context-help key of a control of this window: "FRMFACTURAR_PAGOS_" and its
// name in upper case ("FORM" for the window itself).
QString ClaveAyudaPagos(const QString &control);

// Registers "frmFacturar_Pagos" in the program's window registry.
void registerPagosWindows();

} // namespace nuv::pagos
