#pragma once
// "Insertar un documento": capture of an invoice, global invoice, credit
// note or transfer. The window gathers input into a DocumentoCaptura and the
// lines model; the checks, the totals and the save live in Validacion,
// Totales and Guardado. The window's handlers are kept by panel:
// frmFacturarDatosGenerales, frmFacturarReceptor, frmFacturarPaneles (related
// documents, addenda, complements), frmFacturarPartidas (lines and totals),
// frmFacturarGeneracion and frmFacturarAyuda.

#include "invoicing/ControlesCaptura.h"
#include "invoicing/Documento.h"
#include "invoicing/Validacion.h"
#include "lines/EntradaPartida.h"
#include "lines/LineaDocumento.h"
#include "shell/forms/PanelesPlegables.h"
#include "stamping/ContratoPac.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace Ui {
class frmFacturar;
}

namespace nuv::db {
class Db;
}

namespace nuv::signing {
class RegistroSeries;
}

namespace nuv::customers {
class frmGridClientes;
}
namespace nuv::lines {
class frmDetFactura;
}

namespace nuv::invoicing {

struct CajasReceptor;
class ListaRelacionados;

struct ContextoCaptura {
    QString usuario;
    QString nombrePC;
    QString carpetaPrograma; // series' key and certificate files
    // The series record that gives key, certificate and password to the
    // seal; none: nothing can be sealed (Generate says so before saving).
    std::shared_ptr<const signing::RegistroSeries> series;
    bool esClienteCorvalo = false;
    bool esClienteBALSIR = false;
    // Certificate of the series missing or expired (reports its own
    // messages); true stops the command. None: not checked here.
    std::function<bool(const QString &serie)> certificadoVencido;
    // Stamps a generated document; none: the PAC chain of the system.
    std::function<stamping::ResultadoTimbrado(const QString &serie, qint32 folio)> timbrar;
};

inline const QString kAddendas[] = {
    QStringLiteral("FEMSA"),    QStringLiteral("GAMESA"),  QStringLiteral("MABE"),    QStringLiteral("DUPONT"),
    QStringLiteral("PILGRIMS"), QStringLiteral("LIVERPOOL"), QStringLiteral("SANMINA"), QStringLiteral("PEPSICO"),
    QStringLiteral("ASOFARMA"), QStringLiteral("SANOFI"),  QStringLiteral("COMMSA"),  QStringLiteral("COMPLEMENTO_SANOFI"),
    QStringLiteral("PEMEX"),    QStringLiteral("LOREAL")};
inline const QString kComplementos[] = {
    QStringLiteral("IMPLOCALES"),        QStringLiteral("INE"),  QStringLiteral("COMERCIO EXTERIOR"),
    QStringLiteral("NOTARIOS PUBLICOS"), QStringLiteral("SER. PAR. CONSTRUCCION"), QStringLiteral("IEDU"),
    QStringLiteral("VEHICULOS USADOS"),  QStringLiteral("CARTA PORTE")};

// The window that captures each complement, by picker entry; an entry whose
// window is not registered says it is not available.
QString VentanaComplemento(const QString &complemento);
// The window of a receiver's addenda, by picker entry (compared exactly).
QString VentanaAddenda(const QString &titulo);
// Whether a generated document opens PEMEX's addenda window: a stamped
// invoice of one of the two issuers that give it to every invoice.
bool AbreAddendaPemex(const QString &tipoDocumento, qint64 folio, bool timbrado, const QString &rfcEmisor);

// The help key of a control: "FRMFACTURAR_" and its name in upper case
// ("FRMFACTURAR_FORM" for the window).
QString ClaveAyuda(const QString &control);

class frmFacturar : public QWidget {
    Q_OBJECT
public:
    frmFacturar(db::Db &db, ContextoCaptura ctx, QWidget *parent = nullptr);
    ~frmFacturar() override;
    QSize sizeHint() const override;

    // The open capture window, for the line dialog and the complement windows.
    static frmFacturar *abierta();
    // The signed-in user the capture stages its rows under.
    const QString &usuario() const { return m_ctx.usuario; }
    // The capture key the LIVERPOOL data is staged under; 0 while none is.
    qint64 folioTempAddLiverpool() const { return FolioTempAddLiverpool; }
    void setFolioTempAddLiverpool(qint64 folio) { FolioTempAddLiverpool = folio; }

    // The document as the controls show it.
    DocumentoCaptura documento() const;
    // The lines, shared with the line dialog.
    lines::PartidasDocumento &partidas() { return m_partidas; }
    // The line selected in the line grid (1-based), 0 when none: the line to change.
    int renglonSeleccionado() const;

    // Refreshes the tax grid and the totals from the staged rows.
    void ActualizarGridImpuestos();
    void CalcularTotales();
    // The total from the amount boxes as they stand (and the local taxes),
    // and its amount in words.
    void CalcularTotalConLetra();
    // Generate: checks, save, generation, result message, reset.
    // Generate, or with vistaPrevia the printed preview of the capture (nothing stays stored).
    void GenerarDocumento(bool vistaPrevia = false);
    void VistaPreviaDocumento(const DocumentoCaptura &d);
    void ReiniciarCaptura();
    bool procesando() const { return m_procesando; }
    // A document saved by Generate whose CFDI could not be generated: the
    // next Generate generates it again under the same folio. Folio 0: none.
    QString serieSinGenerar() const { return m_sinGenerar.serie; }
    qint64 folioSinGenerar() const { return m_sinGenerar.folio; }
    // "Agregar Partida" (1) or "Modificar Partida" (2) on the selected line:
    // the line dialog, loaded with it; none when no line is selected to change.
    lines::frmDetFactura *abrirDetalle(int modo);
    // "Eliminar Partida": the selected line (the last when none is) and its staged rows.
    void eliminarPartida();
    // "Buscar Cliente": the customer list in pick mode; the picked customer fills the receiver.
    customers::frmGridClientes *buscarCliente();
    // Whether a folding panel (frameDatosCliente, frameRelacionados, ...) shows its content.
    bool panelDesplegado(const QString &frame) const;

    QString SerieDocumento;
    qint64 FolioDocumento = 0;
    QString VersionCartaPorte;
    QString VersionCCE;
    qint64 FolioTempINE = 0;
    qint64 FolioTempCP = 0;
    qint64 FolioTempIEDU = 0;
    qint64 FolioTempCE = 0;
    qint64 FolioTempImpLocales = 0;
    qint64 FolioTempVehiculoUsado = 0;
    // The rows the complement windows staged for this capture, and their keys.
    void BorrarComplementosCaptura();
    qint64 FolioTempAddLiverpool = 0;
    // The free addenda rows held by MSFGaddenda, which keeps one blank row while there is none.
    qint16 PartidaAddenda = 0;
    qint64 FolioTempInfoCorvalo = 0;
    // Staged order data of this capture gone, its key back to 0.
    void BorrarInfoCorvaloCaptura();

    // Opens the order-data window of the customer installation that has it,
    // over the capture; it stages under *folioTemp for this user.
    using AbreInfoPedido = std::function<void(QWidget *padre, db::Db &db, const QString &usuario, qint64 *folioTemp,
                                              const QString &cliente)>;
    static void setAbrirInfoPedido(AbreInfoPedido abre);
    static const AbreInfoPedido &abrirInfoPedido();
    QCheckBox *chkInfoCorvalo = nullptr; // "Agregar Información"

    // Controls, named as the captured document's fields.
    QComboBox *cmbDocumento, *cmbSucursal, *txtSerie, *txtTipoDeComprobante;
    QComboBox *txtRFC, *txtNombreCliente, *txtPais, *txtEstado, *txtDelegacion, *txtCiudad, *txtColonia,
        *txtResidenciaFiscal, *txtRegimenFiscalReceptor, *txtUsoCFDI, *txtMetodoPago, *txtFormaPago, *txtExportacion,
        *txtPeriodicidad, *txtMeses, *txtMoneda, *txtTipoRelacion, *txtTitulo, *txtComplementos;
    QDateEdit *dtpAnio;
    QLineEdit *txtCorreoElectronico, *txtDireccion, *txtCodigoPostal, *txtNumIdentificadorReceptor, *txtPlazo,
        *txtNumCtaPag, *txtObservaciones, *txtIngresoPor, *txtSerieAnterior, *txtFolioAnterior, *txtConfirmacion,
        *txtNumProyecto, *txtLugarExpedicion, *txtRegimen, *txtImporteLetra, *txtDescuento, *txtUUID,
        *txtNombreCampo, *txtValorCampo, *txtSerieRelacionado, *txtFolioRelacionado;
    QLineEdit *tdbTipoCambio, *tdbSubtotal, *tdbDescuento, *TDBTotalImpuestosTraslados, *TDBTotalImpuestosRetenidos,
        *tdbTotal, *tdbPorcentajeIva, *tdbRetencionISR, *tdbRetencionIVA, *tdbOtrasRetenciones, *tdbIeps;
    QRadioButton *optNacional, *optExtranjero;
    QCheckBox *chkPagare, *chkServicio, *chkGarantia, *chkPromocion, *chkCupon, *chkAddendaPdf;
    QPushButton *cmdBuscar, *cmdAyuda;
    // Says that the last document was saved and the capture cleared for the next one.
    QLabel *lblEstadoCaptura = nullptr;
    QCheckBox *chkTipoRelacion, *chkAddenda, *chkComplemento, *chkImpuestoPartida, *chckDetallado;
    QTableWidget *MSFGfactura, *MSFGImpuestos, *MSFGrelacionados, *MSFGaddenda;
    QTabWidget *TabControl;
    QPushButton *cmdGenerar, *cmdPreview, *cmdSalir, *cmdAgregarPartida, *cmdModificarPartida, *cmdEliminarPartida,
        *cmdAgregarRelacionado, *cmdEliminarRelacionado, *cmdAgregarCampo, *cmdEliminarCampo;

protected:
    void closeEvent(QCloseEvent *e) override;
    void cmdSalir_Click();
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construir();
    void conectarReglas();
    void conectarAyuda();
    // The steps of construir after the form: what it cannot hold, the key
    // filters, the handlers.
    void acomodar(const Ui::frmFacturar &forma);
    void instalaFiltros();
    void conectar();
    void cargar();
    // The header's catalogue lists as the load fills them, each with the
    // entry it opens with (pesos, no export, nothing else chosen).
    void llenaCatalogosEncabezado();
    void CargarSucursalesClientes();
    void cmbDocumento_Click();
    void cmbsucursal_Click();
    void SeriesPorSucursal();
    void LlenarCampos(const QString &columna, const QString &valor);
    // The receiver's regime chosen (alSalir: the box was left): the uses it
    // allows, the remembered choices shown again.
    void regimenElegido(bool alSalir = false);
    // The use of CFDI chosen or its box left: the regimes it allows.
    void usoElegido();
    // The customer's country as the catalogue holds it, and a foreign
    // customer's fiscal residence and tax registration number.
    void paisDelCliente(const QString &pais);
    bool eligeMetodoPago(QObject *o, QEvent *e);
    void llenarConFila(const QHash<QString, QString> &fila, bool porRfc);
    CajasReceptor cajasReceptor() const;
    void BorrarReceptor();
    void agregarCampoAddenda();
    void cargarExtras();
    // The currency's decimals and, for pesos, its rate of 1; avisar: say when a rate is missing.
    void monedaElegida(bool avisar = true);
    void monedaCambiada();
    void reglaTipoCambio(bool avisar);
    void txtMetodoPago_Click();
    void reglaMetodoPago();
    // An amount box left: its amount refused against the total (back to 0),
    // or the total taken again from the boxes.
    void importeDejado(QLineEdit *caja);
    // The amount boxes the user may leave, and the mask the window shows amounts in.
    QList<QLineEdit *> cajasImporte() const;
    QString mascaraImportes() const;
    void complementoElegido();
    QMdiArea *areaMdi() const;
    lines::Captura captura();
    // The line dialog when it works on this capture's lines.
    lines::frmDetFactura *dialogoLinea();
    void mostrarPartidas();
    void marcar(const QString &campo, bool aviso);
    // The checks' messages in one box: the missing values by their captions.
    void avisa(const QList<Aviso> &avisos);
    // Generation of a saved document, its stamping and the result message;
    // true when its XML was written (stamped or not).
    // By value: the document may be the one kept in m_sinGenerar, which this resets.
    bool generarGuardado(QString serie, qint64 folio);
    // After a generation: the PEMEX addenda where it applies, then the next document.
    void terminarGenerado(const QString &serie, qint64 folio);
    QWidget *campo(const QString &nombre) const;

    db::Db &m_db;
    ContextoCaptura m_ctx;
    lines::PartidasDocumento m_partidas;
    QString m_tipoDocumento;
    bool m_procesando = false;
    bool m_cargando = false;
    // A list pick of the payment method is under way.
    bool m_eligiendoMetodo = false;
    // Printed extras: the text saved with the document and the issuer's copy.
    struct Extra {
        QString texto, guardado;
    };
    QHash<QString, Extra> m_extras; // by check box name
    std::unique_ptr<forms::PaginaPaneles> m_encabezado, m_detalle; // the two scrolled pages
    forms::PanelesPlegables m_plegables;                             // their folding panels
    struct ControlAyuda {
        QString control; // name in the help key (a panel's for its title label)
        bool foco, raton, panel; // on focus, on mouse move, on a click while folded
    };
    QHash<QObject *, ControlAyuda> m_ayuda;
    struct Guardado {
        QString serie;
        qint64 folio = 0;
    } m_sinGenerar;
    // The document just generated was left unstamped (said by the status line).
    bool m_ultimoSinTimbrar = false;
    ListaRelacionados *m_relacionados = nullptr;
    int m_decimales = 2;
};

// The signed-in user, workstation and series record of the running program.
ContextoCaptura ContextoCapturaDelSistema(db::Db &db);
// Fills the combo with the branch's series of that document type; with none,
// says so, opens the series window and returns false.
// `nombreTipo` names the type in the message (the type itself when empty).
bool LlenarSeriesDeSucursal(db::Db &db, QComboBox *combo, const QString &sucursal, const QString &tipoDocumento,
                            const QString &nombreTipo = {});

// Registers "frmFacturar" in the program's window registry.
void registerInvoicingWindows();

} // namespace nuv::invoicing
