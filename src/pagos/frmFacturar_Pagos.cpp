#include "pagos/frmFacturar_Pagos.h"

#include "shell/core/HoraMexico.h"
#include "ayuda/Ayuda.h"
#include "catalogs40/ClavesCatalogo.h"
#include "catalogs40/ConsultaCatalogos40.h"
#include "company/EmpresaDatos.h"
#include "customers/Clientes.h"
#include "customers/frmGridClientes.h"
#include "invoicing/ControlesCaptura.h"
#include "invoicing/Guardado.h"
#include "invoicing/ReglasCaptura.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "pagos/DialogosPago.h"
#include "platform/db/Db.h"
#include "platform/report/Viewer.h"
#include "platform/text/Format.h"
#include "printing/ImpresionGenerada.h"
#include "printing/VistaPrevia.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/common/TextCleanup.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/forms/FiltrosTeclado.h"
#include "shell/forms/ListaAlEscribir.h"
#include "shell/main/Comandos.h"
#include "shell/main/Permisos.h"
#include "stamping/Despachador.h"
#include "ui_frmFacturar_Pagos.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QCompleter>
#include <QTimer>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <optional>

namespace nuv::pagos {

namespace {

const QString kRecibo = QStringLiteral("Recibo de Pago");

void celdas(QTableWidget *g, int fila, const QStringList &valores)
{
    for (int c = 0; c < valores.size() && c < g->columnCount(); ++c)
        g->setItem(fila, c, new QTableWidgetItem(valores[c]));
}

// Amounts and rates of the related-document grid, as a document is added.
const QString kMascaraDR = QStringLiteral("$###,###,##0.00##");

// Descriptions of the formas de pago that carry no bank data.
bool sinDatosBancarios(const QString &entrada)
{
    static const QStringList sin{
        QStringLiteral("Efectivo"),          QStringLiteral("Vales de despensa"),     QStringLiteral("Dación en pago"),
        QStringLiteral("Pago por subrogación"), QStringLiteral("Pago por consignación"), QStringLiteral("Condonación"),
        QStringLiteral("Compensación"),      QStringLiteral("Novación"),              QStringLiteral("Confusión"),
        QStringLiteral("Remisión de deuda"), QStringLiteral("Prescripción o caducidad"),
        QStringLiteral("A satisfacción del acreedor"), QStringLiteral("Aplicación de anticipos"),
        QStringLiteral("Intermediario pagos")};
    const int i = int(entrada.indexOf(QStringLiteral(" - ")));
    return sin.contains(i < 0 ? entrada : entrada.mid(i + 3));
}

} // namespace

QString ClaveAyudaPagos(const QString &control)
{
    return ayuda::ClaveAyuda(QStringLiteral("frmFacturar_Pagos"), control);
}

frmFacturar_Pagos::frmFacturar_Pagos(db::Db &db, invoicing::ContextoCaptura ctx, QWidget *parent)
    : QWidget(parent), m_db(db), m_ctx(std::move(ctx)), m_recibo(db, m_ctx.usuario, m_ctx.nombrePC)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui::colocaEnEsquina(this);
    construir();
    cargar();
}

frmFacturar_Pagos::~frmFacturar_Pagos() = default;

QSize frmFacturar_Pagos::sizeHint() const
{
    using invoicing::PaginaPaneles;
    return QSize(PaginaPaneles::pixeles(11025), PaginaPaneles::pixeles(9570)).expandedTo(minimumSizeHint());
}

void frmFacturar_Pagos::construir()
{
    Ui::frmFacturar_Pagos forma;
    forma.setupUi(this);
    tomaControles(forma);
    // Order data of a customer installation, staged for this receipt.
    chkInfoCorvalo->setVisible(m_ctx.esClienteCorvalo);
    m_recibo.esClienteCorvalo = m_ctx.esClienteCorvalo;
    connect(chkInfoCorvalo, &QCheckBox::toggled, this, [this](bool marcado) {
        if (marcado && invoicing::frmFacturar::abrirInfoPedido())
            invoicing::frmFacturar::abrirInfoPedido()(this, m_db, m_ctx.usuario, &m_recibo.encabezado.folioTempInfoCorvalo,
                                                      txtNombreCliente->currentText());
    });
    // The project number of one customer installation: shown, never stored.
    lblNumProyecto->setVisible(m_ctx.esClienteBALSIR);
    txtNumProyecto->setVisible(m_ctx.esClienteBALSIR);
    // The related CFDI's grid takes the height its panel leaves it.
    invoicing::AjustaGridCaptura(MSFGrelacionados, 2);
    invoicing::AjustaGridCaptura(MSFGDR);
    invoicing::AjustaGridCaptura(MSFGPagos);
    acomodar(forma);
    forms::anchosTwips(MSFGrelacionados, {5200, 4000});
    forms::anchosTwips(MSFGDR, {2150, 800, 800, 1000, 1800, 1800, 1800, 2000, 0, 0, 0, 1100, 1100});
    forms::anchosTwips(MSFGPagos, {600, 800, 800, 1000, 1800, 1800, 1800, 2000, 1100, 2000, 1000, 800, 800, 800, 800, 800, 0});
    DTPFechaPago->setDate(shell::HoyMexico());

    auto modo = [this, lblSerie = forma.lblSerieDR, lblFolio = forma.lblFolioDR, lblUUID = forma.lblUUIDPagoRel](bool porFolio) {
        for (QWidget *w : std::initializer_list<QWidget *>{lblSerie, txtSerieDR, lblFolio, txtFolioDR, CmdBuscarDR})
            w->setVisible(porFolio);
        lblUUID->setVisible(!porFolio);
        txtUUIDPagoRel->setVisible(!porFolio);
    };
    modo(true);
    connect(optBuscaPagoFolio, &QRadioButton::clicked, this, [modo] { modo(true); });
    connect(optAgregaPagoUUID, &QRadioButton::clicked, this, [modo] { modo(false); });

    // The issuer's legends: set at opening and after each receipt, not shown.
    int i = 0;
    for (QCheckBox *chk : {chkPagare, chkServicio, chkGarantia, chkPromocion, chkCupon}) {
        connect(chk, &QCheckBox::toggled, this, [this, i](bool si) {
            Leyenda &l = m_leyendas[size_t(i)];
            if (si) {
                l.texto = l.respaldo;
            } else {
                l.respaldo = l.texto;
                l.texto.clear();
            }
        });
        ++i;
    }
    // The form measured its pages before it gave the controls their captions
    // and before the boxes above were hidden: every layout and control
    // measures again, or the pages' scrolling areas keep the first measure.
    for (QLayout *l : findChildren<QLayout *>())
        l->invalidate();
    for (QWidget *w : findChildren<QWidget *>())
        w->updateGeometry();
    conectar();
    resize(sizeHint());
}

void frmFacturar_Pagos::acomodar(const Ui::frmFacturar_Pagos &forma)
{
    // Both pages as designed (twips): the header's frame ends 40 below its
    // last panel, the payments' frame 495 below.
    m_encabezado = std::make_unique<invoicing::PaginaPaneles>(forma.frameMovilEncabezado, 10200, 40);
    m_pagos = std::make_unique<invoicing::PaginaPaneles>(forma.frameMovilPagos, 10335, 495);
    m_encabezado->monta(TabControl, forma.frameFondoEncabezado, "ScrollBarEncabezado", QRect(120, 480, 10650, 6255),
                        QRect(10410, 0, 255, 6255), 240);
    m_pagos->monta(TabControl, forma.frameFondoPagos, "ScrollBarPagos", QRect(120, 360, 11175, 6735),
                   QRect(10560, 0, 255, 6255), 120);
    TabControl->setCurrentIndex(0);
    // The header fields in rows above the receiver's panel, each row a
    // caption and its field twice over.
    invoicing::ColocaEnFilas(forma.frameMovilEncabezado, forma.formGenerales, {120, 2160, 4680, 7200},
                             {2010, 2400, 2400, 3000});
    delete forma.frameMovilPagos->layout();
    m_pagos->coloca(forma.framePagosBuscar, 120, 120, 10095, 675);
    m_pagos->coloca(forma.framePagosGridRelacionados, 120, 960, 10095, 2655);
    m_pagos->coloca(forma.framePagosDatosPag, 120, 3840, 10095, 2295);
    // The embedded list of payments keeps its own height.
    m_listaPagos = forma.frmPago20PagosListaPagos;
    m_listaPagos->setFixedHeight(m_listaPagos->sizeHint().height());
    const struct {
        const char *nombre;
        invoicing::PaginaPaneles *pagina;
        QPushButton *boton;
        QWidget *marco, *cuerpo;
        int top, alto, plegado;
        QStringList mueve;
    } paneles[] = {
        {"frameDatosCliente", m_encabezado.get(), cmdVerDatosCliente, forma.frameDatosCliente,
         forma.frameDatosClienteContenido, 2040, 2895, 480, {"frameRelacionados"}},
        {"frameRelacionados", m_encabezado.get(), cmdVerCompRelacionados, forma.frameRelacionados,
         forma.frameRelacionadosContenido, 2640, 4335, 495, {}},
        {"framePagoBancario", m_pagos.get(), cmdVerPagoBancario, forma.framePagoBancario, forma.framePagoBancarioContenido,
         6360, 2930, 495, {"framePagoSPEI", "framePagosListaPagos"}},
        {"framePagoSPEI", m_pagos.get(), cmdVerPagoSPEI, forma.framePagoSPEI, forma.framePagoSPEIContenido, 7080, 2055,
         495, {"framePagosListaPagos"}},
        {"framePagosListaPagos", m_pagos.get(), cmdVerPagoImpuestos, forma.framePagosListaPagos,
         forma.framePagosListaPagosContenido, 7800, 2055, 495, {}},
    };
    for (const auto &p : paneles) {
        const QString nombre = QString::fromLatin1(p.nombre);
        p.boton->setFixedSize(invoicing::PaginaPaneles::pixeles(255), invoicing::PaginaPaneles::pixeles(255));
        p.pagina->panel(nombre, p.marco, p.cuerpo, p.top, p.alto, p.mueve, p.plegado);
        m_paginaDe.insert(nombre, p.pagina);
        connect(p.boton, &QPushButton::clicked, this, [this, nombre] { plegar(nombre); });
    }
    // The list of payments opens unfolded, as tall as its toggle unfolds it:
    // at 2055 its buttons and totals would lie below the panel's edge.
    m_pagos->altoDesplegado(QStringLiteral("framePagosListaPagos"), 495 + m_listaPagos->height() * 15);
    m_pagos->pon(QStringLiteral("framePagosListaPagos"), true);
    m_encabezado->ajusta(QStringLiteral("frameRelacionados"));
    m_pagos->ajusta(QStringLiteral("framePagosListaPagos"));
    // Its panels are white and borderless.
    for (QFrame *p : std::initializer_list<QFrame *>{forma.frameDatosCliente, forma.frameRelacionados, forma.framePagoBancario,
                                                     forma.framePagoSPEI, forma.framePagosListaPagos})
        p->setFrameShape(QFrame::NoFrame);
    for (QWidget *p : std::initializer_list<QWidget *>{forma.frameDatosCliente, forma.frameRelacionados, forma.framePagosBuscar,
                                                       forma.framePagosGridRelacionados, forma.framePagosDatosPag,
                                                       forma.framePagoBancario, forma.framePagoSPEI,
                                                       forma.framePagosListaPagos}) {
        p->setAutoFillBackground(true);
        QPalette color = p->palette();
        color.setColor(QPalette::Window, Qt::white);
        p->setPalette(color);
    }
}

void frmFacturar_Pagos::tomaControles(const Ui::frmFacturar_Pagos &forma)
{
    cmbDocumento = forma.cmbDocumento;
    cmbSucursal = forma.cmbSucursal;
    txtSerie = forma.txtSerie;
    txtRFC = forma.txtRFC;
    txtNombreCliente = forma.txtNombreCliente;
    txtTipoDeComprobante = forma.txtTipoDeComprobante;
    txtUsoCFDI = forma.txtUsoCFDI;
    txtExportacion = forma.txtExportacion;
    txtRegimenFiscalReceptor = forma.txtRegimenFiscalReceptor;
    txtColonia = forma.txtColonia;
    txtCiudad = forma.txtCiudad;
    txtEstado = forma.txtEstado;
    txtDelegacion = forma.txtDelegacion;
    txtPais = forma.txtPais;
    txtResidenciaFiscal = forma.txtResidenciaFiscal;
    txtTipoRelacion = forma.txtTipoRelacion;
    txtFormaDePagoP = forma.txtFormaDePagoP;
    txtMonedaP = forma.txtMonedaP;
    txtTipoCadPago = forma.txtTipoCadPago;
    txtCorreoElectronico = forma.txtCorreoElectronico;
    txtObservaciones = forma.txtObservaciones;
    txtDireccion = forma.txtDireccion;
    txtCodigoPostal = forma.txtCodigoPostal;
    txtNumIdentificadorReceptor = forma.txtNumIdentificadorReceptor;
    txtLugarExpedicion = forma.txtLugarExpedicion;
    txtRegimen = forma.txtRegimen;
    txtUUID = forma.txtUUID;
    txtSerieDR = forma.txtSerieDR;
    txtFolioDR = forma.txtFolioDR;
    txtUUIDPagoRel = forma.txtUUIDPagoRel;
    txtVersion = forma.txtVersion;
    txtNumOperacion = forma.txtNumOperacion;
    txtRFCEmisorCtaOrd = forma.txtRFCEmisorCtaOrd;
    txtNomBancoOrdExt = forma.txtNomBancoOrdExt;
    txtCtaOrdenante = forma.txtCtaOrdenante;
    txtRFCEmisorCtaBen = forma.txtRFCEmisorCtaBen;
    txtCtaBeneficiario = forma.txtCtaBeneficiario;
    txtCertPago = forma.txtCertPago;
    txtCadPago = forma.txtCadPago;
    txtSelloPago = forma.txtSelloPago;
    txtConfirmacion = forma.txtConfirmacion;
    txtSerieAnterior = forma.txtSerieAnterior;
    txtFolioAnterior = forma.txtFolioAnterior;
    txtIngresoPor = forma.txtIngresoPor;
    txtNumCtaPag = forma.txtNumCtaPag;
    txtSerieRelacionado = forma.txtSerieRelacionado;
    txtFolioRelacionado = forma.txtFolioRelacionado;
    TDBTipoCambioP = forma.TDBTipoCambioP;
    TDBMontoP = forma.TDBMontoP;
    DTPFechaPago = forma.DTPFechaPago;
    TDBNTotalRetencionesIVA = forma.TDBNTotalRetencionesIVA;
    TDBNTotalRetencionesISR = forma.TDBNTotalRetencionesISR;
    TDBNTotalRetencionesIEPS = forma.TDBNTotalRetencionesIEPS;
    TDBNTotalTrasBaseIVA16 = forma.TDBNTotalTrasBaseIVA16;
    TDBNTotalTrasladosImpIVA16 = forma.TDBNTotalTrasladosImpIVA16;
    TDBNTotalTrasBaseIVA8 = forma.TDBNTotalTrasBaseIVA8;
    TDBNTotalTrasImpIVA8 = forma.TDBNTotalTrasImpIVA8;
    TDBNTotalTrasBaseIVA0 = forma.TDBNTotalTrasBaseIVA0;
    TDBNTotalTrasImpIVA0 = forma.TDBNTotalTrasImpIVA0;
    TDBNTotalTrasBaseIVAEx = forma.TDBNTotalTrasBaseIVAEx;
    TDBNMontoTotalPagos = forma.TDBNMontoTotalPagos;
    tdbTotal = forma.tdbTotal;
    optNacional = forma.optNacional;
    optExtranjero = forma.optExtranjero;
    optBuscaPagoFolio = forma.optBuscaPagoFolio;
    optAgregaPagoUUID = forma.optAgregaPagoUUID;
    chkInfoCorvalo = forma.chkInfoCorvalo;
    lblNumProyecto = forma.lblNumProyecto;
    txtNumProyecto = forma.txtNumProyecto;
    chkTipoRelacion = forma.chkTipoRelacion;
    chckDetallado = forma.chckDetallado;
    chkPagare = forma.chkPagare;
    chkServicio = forma.chkServicio;
    chkGarantia = forma.chkGarantia;
    chkPromocion = forma.chkPromocion;
    chkCupon = forma.chkCupon;
    lblTipoRelacion = forma.lblTipoRelacion;
    frmTipoRel = forma.frmTipoRel;
    MSFGPagos = forma.MSFGPagos;
    MSFGDR = forma.MSFGDR;
    MSFGrelacionados = forma.MSFGrelacionados;
    TabControl = forma.TabControl;
    cmdBuscar = forma.cmdBuscar;
    cmdAyuda = forma.cmdAyuda;
    cmdAgregaRelacionado = forma.cmdAgregaRelacionado;
    cmdModificaRelacionado = forma.cmdModificaRelacionado;
    cmdEliminaRelacionado = forma.cmdEliminaRelacionado;
    CmdBuscarDR = forma.CmdBuscarDR;
    cmdEliminarPartidaDR = forma.cmdEliminarPartidaDR;
    cmdNuevoPago = forma.cmdNuevoPago;
    frameFondoPagos = forma.frameFondoPagos;
    cmdEliminarPago = forma.cmdEliminarPago;
    cmdPreview = forma.cmdPreview;
    cmdGenerar = forma.cmdGenerar;
    cmdSalir = forma.cmdSalir;
    cmdBuscaRelacionado = forma.cmdBuscaRelacionado;
    cmdVerDatosCliente = forma.cmdVerDatosCliente;
    cmdVerCompRelacionados = forma.cmdVerCompRelacionados;
    cmdVerPagoBancario = forma.cmdVerPagoBancario;
    cmdVerPagoSPEI = forma.cmdVerPagoSPEI;
    cmdVerPagoImpuestos = forma.cmdVerPagoImpuestos;
}

void frmFacturar_Pagos::conectar()
{
    // Key filters.
    forms::instalaFiltro(txtSerieDR, forms::FiltraTexto, true);
    forms::instalaFiltro(txtFolioDR, forms::FiltraNumeros);
    forms::instalaFiltro(txtCodigoPostal, forms::FiltraNumeros);
    forms::instalaFiltro(txtSerieAnterior, forms::FiltraTexto, true);
    forms::instalaFiltro(txtFolioAnterior, forms::FiltraNumeros);
    forms::instalaFiltro(txtIngresoPor, nullptr, true);
    for (QLineEdit *e : {txtRFCEmisorCtaOrd, txtRFCEmisorCtaBen})
        forms::instalaFiltro(e, forms::FiltraTexto, true);
    for (QWidget *w : std::initializer_list<QWidget *>{txtDireccion, txtColonia, txtCiudad, txtEstado, txtDelegacion, txtPais,
                                                       txtNumCtaPag, txtRegimen})
        forms::instalaFiltro(w, forms::FiltraTexto, true);

    // Wiring: user actions only (activated/clicked/editingFinished), so code
    // that fills a field never runs a handler twice.
    connect(cmbSucursal, &QComboBox::activated, this, [this] { cmbsucursal_Click(); });
    connect(txtSerie, &QComboBox::editTextChanged, this, [this] { m_recibo.encabezado.serie = txtSerie->currentText().trimmed(); });
    // The receiver: typing completes from the list (textEdited: never for
    // text set by code), a pick, Enter or leaving the box confirms.
    new invoicing::CompletadoReceptor(txtRFC, txtNombreCliente, [this] { invoicing::BorraReceptor(cajasReceptor()); }, this);
    for (QComboBox *c : {txtRFC, txtNombreCliente}) {
        const bool porNombre = c == txtNombreCliente;
        // The list follows the typing; a pick from it confirms the customer.
        QCompleter *lista = forms::ListaAlEscribir(c, this);
        connect(lista, qOverload<const QString &>(&QCompleter::activated), this,
                [this, porNombre] { LlenarCampos(porNombre); });
        connect(c, &QComboBox::activated, this, [this, porNombre] { LlenarCampos(porNombre); });
        connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this, porNombre] { LlenarCampos(porNombre); });
        forms::instalaFiltro(c, porNombre ? forms::FiltraTexto : forms::FiltraRFC, true);
        // The box has the focus and the keys for its line edit: this window
        // sees each key there before the key filter (a refused one too), and
        // the focus leaving the box.
        forms::instalaFiltroEventos(c, this);
    }
    txtNumCtaPag->installEventFilter(this);
    MSFGDR->installEventFilter(this);
    // Its help; Enter in it is the related list's own.
    MSFGrelacionados->installEventFilter(this);
    invoicing::ConectaRfcGenerico(cajasReceptor(), this);
    connect(txtCodigoPostal, &QLineEdit::textEdited, this, [this] { codigoPostalDejado(); });
    connect(cmdBuscar, &QPushButton::clicked, this, [this] { cmdBuscar_Click(); });
    connect(cmdAyuda, &QPushButton::clicked, this, [this] { cmdAyuda_Click(); });
    connect(chckDetallado, &QCheckBox::toggled, this, [](bool on) { shell::sistema().ReporteDetallado = on ? 1 : 0; });
    connect(chkTipoRelacion, &QCheckBox::toggled, this, [this](bool si) {
        for (QWidget *w : std::initializer_list<QWidget *>{lblTipoRelacion, txtTipoRelacion, frmTipoRel})
            w->setEnabled(si);
        if (si == panelPlegado(QStringLiteral("frameRelacionados")))
            plegar(QStringLiteral("frameRelacionados"));
        if (panelPlegado(QStringLiteral("frameRelacionados")))
            ayuda::MostrarAyuda(ClaveAyudaPagos(QStringLiteral("frameRelacionados")));
    });
    m_relacionados = new invoicing::ListaRelacionados(
        m_db, {txtTipoRelacion, txtSerieRelacionado, txtFolioRelacionado, txtUUID, MSFGrelacionados}, this);
    connect(cmdAgregaRelacionado, &QPushButton::clicked, this, [this] { cmdAgregaRelacionado_Click(); });
    connect(cmdModificaRelacionado, &QPushButton::clicked, this, [this] { cmdModificaRelacionado_Click(); });
    connect(cmdEliminaRelacionado, &QPushButton::clicked, this, [this] { cmdEliminaRelacionado_Click(); });
    connect(cmdBuscaRelacionado, &QPushButton::clicked, this, [this] { cmdBuscaRelacionado_Click(); });
    connect(txtSerieDR, &QLineEdit::returnPressed, this, [this] { AgregarDocRelacionadoFolio(); });
    connect(txtFolioDR, &QLineEdit::returnPressed, this, [this] { AgregarDocRelacionadoFolio(); });
    connect(txtUUIDPagoRel, &QLineEdit::returnPressed, this, [this] { AgregarDocRelacionadoUUID(); });
    connect(CmdBuscarDR, &QPushButton::clicked, this, [this] { CmdBuscarDR_Click(); });
    connect(MSFGDR, &QTableWidget::cellDoubleClicked, this, [this] { MSFGDR_DblClick(); });
    connect(cmdEliminarPartidaDR, &QPushButton::clicked, this, [this] { cmdEliminarPartidaDR_Click(); });
    connect(MSFGPagos, &QTableWidget::cellClicked, this, [this](int r) { MSFGPagos_Click(r); });
    connect(cmdNuevoPago, &QPushButton::clicked, this, [this] { cmdNuevoPago_Click(); });
    connect(cmdEliminarPago, &QPushButton::clicked, this, [this] { cmdEliminarPago_Click(); });
    connect(txtFormaDePagoP, &QComboBox::currentIndexChanged, this, [this] { formaDePago(); });
    connect(txtTipoCadPago, &QComboBox::currentIndexChanged, this, [this] { reglaCadena(); });
    connect(txtMonedaP, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_mostrando && catalogs40::ExtraeClaveCombo(txtMonedaP, QStringLiteral("-")) == u"MXN")
            TDBTipoCambioP->setValor(Decimal(1));
        pagoDesdeCampos();
        equivalencias();
        if (!m_mostrando)
            CalculaTotalesPagos();
    });
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{TDBTipoCambioP, TDBMontoP, txtNumOperacion, txtRFCEmisorCtaOrd, txtNomBancoOrdExt, txtCtaOrdenante,
                         txtRFCEmisorCtaBen, txtCtaBeneficiario, txtCertPago, txtCadPago, txtSelloPago})
        connect(e, &QLineEdit::textChanged, this, [this] { pagoDesdeCampos(); });
    connect(DTPFechaPago, &QDateEdit::dateChanged, this, [this] { pagoDesdeCampos(); });
    connect(TDBTipoCambioP, &QLineEdit::textChanged, this, [this] { equivalencias(); });
    // The totals follow the payment's amount and its rate.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{TDBTipoCambioP, TDBMontoP})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_mostrando)
                CalculaTotalesPagos();
        });
    connect(cmdGenerar, &QPushButton::clicked, this, [this] { CmdGenerar_Click(); });
    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    registraAyuda();
}

void frmFacturar_Pagos::cargar()
{
    // Filling the lists changes the payment's boxes before they show the
    // payment: nothing of that reaches the payment (its date stays today).
    m_mostrando = true;
    shell::Sistema &s = shell::sistema();
    s.FormatoMoneda = QStringLiteral("$##,###,###,##0.00");
    s.ReporteDetallado = 0;
    invoicing::LlenaCatalogo(m_db, txtTipoRelacion, catalogs40::LlenaComboTipoRelacion, false);
    {
        catalogs40::ListaCombo residencia, pais;
        catalogs40::LlenaComboPaisP(m_db, residencia, pais);
        catalogs40::CopiaACombo(residencia, txtResidenciaFiscal);
        catalogs40::CopiaACombo(pais, txtPais);
    }
    invoicing::LlenaCatalogo(m_db, txtFormaDePagoP, catalogs40::LlenaComboFormaPagoP, false);
    txtFormaDePagoP->setCurrentIndex(-1);
    invoicing::LlenaCatalogo(m_db, txtMonedaP, catalogs40::LlenaComboMonedaP, false);
    invoicing::LlenaCatalogo(m_db, txtTipoCadPago, catalogs40::LlenaComboTipoCadenaPago, false);
    txtTipoCadPago->insertItem(0, QString());
    txtTipoCadPago->setCurrentIndex(0);
    {
        catalogs40::ListaCombo l;
        catalogs40::LlenaComboRegimenReceptorP(m_db, l, QString());
        catalogs40::CopiaACombo(l, txtRegimenFiscalReceptor);
        txtRegimenFiscalReceptor->setCurrentIndex(-1);
        l = {};
        catalogs40::LlenaComboExportacionP(m_db, l);
        catalogs40::CopiaACombo(l, txtExportacion);
        txtExportacion->setCurrentIndex(0);
        l = {};
        catalogs40::LlenaComboTipoComprobanteP(m_db, l, kRecibo);
        catalogs40::CopiaACombo(l, txtTipoDeComprobante);
        txtTipoDeComprobante->setCurrentIndex(0);
        l = {};
        catalogs40::LlenaComboUsoCFDIP(m_db, l, QString());
        catalogs40::CopiaACombo(l, txtUsoCFDI);
        catalogs40::SeleccionaClaveCombo(txtUsoCFDI, QStringLiteral("CP01"));
    }
    TraeDatosIniciales();
    TDBTipoCambioP->setValor(Decimal(0));
    m_mostrando = false;
    mostrarPago();
    reglaCadena();
    TabControl->setCurrentIndex(0);
    TraeLeyendas();
    if (s.ModoAyuda)
        ayuda::AbrirAyuda(this);
}

void frmFacturar_Pagos::TraeDatosIniciales()
{
    {
        QSignalBlocker b(cmbSucursal);
        cmbSucursal->clear();
        db::Query q = m_db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES ORDER BY SUCURSAL"));
        while (q.next())
            cmbSucursal->addItem(q.text(QStringLiteral("SUCURSAL")));
    }
    invoicing::LlenaListasClientes(m_db, txtRFC, txtNombreCliente);
    if (cmbSucursal->count() > 0) {
        cmbSucursal->setCurrentIndex(0);
        cmbsucursal_Click();
    }
}

void frmFacturar_Pagos::cmbsucursal_Click()
{
    forms::pintaFondo(cmbSucursal, forms::kColorNormal);
    QString regimen, cp;
    if (catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp)) {
        txtRegimen->setText(regimen);
        txtLugarExpedicion->setText(cp);
    }
    m_recibo.encabezado.sucursal = cmbSucursal->currentText();
    if (cmbDocumento->currentText() == kRecibo)
        txtIngresoPor->setText(QStringLiteral("PAGO"));
    SeriesPorSucursal();
}

void frmFacturar_Pagos::SeriesPorSucursal()
{
    if (!invoicing::LlenarSeriesDeSucursal(m_db, txtSerie, cmbSucursal->currentText(), kTipoDocumentoPagos,
                                            kRecibo))
        return;
    m_recibo.encabezado.serie = txtSerie->currentText().trimmed();
}

void frmFacturar_Pagos::LlenarCampos(bool porNombre)
{
    QComboBox *c = porNombre ? txtNombreCliente : txtRFC;
    const QString valor = c->currentText().trimmed();
    if (valor.isEmpty())
        return;
    // An entry picked from the list names its customer; typed text may match several.
    QString sql = QStringLiteral("SELECT RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, PAIS, CORREO, "
                                 "NUMCTAPAG, REGIMENFISCALRECEPTOR FROM CLIENTES WHERE %1 = ?")
                      .arg(porNombre ? QStringLiteral("CONTRIBUYENTE") : QStringLiteral("RFC"));
    QVariantList valores{valor};
    const int i = c->currentIndex();
    if (i >= 0 && c->itemText(i) == c->currentText() && c->itemData(i).isValid()) {
        sql += QStringLiteral(" AND ID = ?");
        valores << c->itemData(i);
    }
    // The rows are read before any is shown: the postal-code look-up of each
    // one runs queries of its own on the same connection.
    const QStringList columnas{QStringLiteral("RFC"),    QStringLiteral("CONTRIBUYENTE"), QStringLiteral("DIRECCION"),
                               QStringLiteral("COLONIA"), QStringLiteral("CIUDAD"),       QStringLiteral("ESTADO"),
                               QStringLiteral("DELEGACION"), QStringLiteral("CP"),        QStringLiteral("PAIS"),
                               QStringLiteral("CORREO"), QStringLiteral("NUMCTAPAG"),    QStringLiteral("REGIMENFISCALRECEPTOR")};
    QList<QHash<QString, QString>> filas;
    {
        db::Query q = m_db.query(sql, valores);
        while (q.next()) {
            QHash<QString, QString> f;
            for (const QString &c : columnas)
                f.insert(c, q.text(c));
            filas.append(f);
        }
    }
    // Every row is written in turn: the last one stays.
    for (const auto &f : filas) {
        txtRFC->setEditText(f.value(QStringLiteral("RFC")));
        txtNombreCliente->setEditText(f.value(QStringLiteral("CONTRIBUYENTE")));
        const QString cp = f.value(QStringLiteral("CP"));
        txtCodigoPostal->setText(cp);
        // The catalogue's lists for the code, then the customer's own texts.
        invoicing::DireccionPorCodigoPostal(m_db, cajasReceptor(), cp, true);
        txtDireccion->setText(f.value(QStringLiteral("DIRECCION")));
        txtColonia->setEditText(f.value(QStringLiteral("COLONIA")));
        txtCiudad->setEditText(f.value(QStringLiteral("CIUDAD")));
        txtEstado->setEditText(f.value(QStringLiteral("ESTADO")));
        txtDelegacion->setEditText(f.value(QStringLiteral("DELEGACION")));
        catalogs40::SeleccionaClaveCombo(txtPais, f.value(QStringLiteral("PAIS")).trimmed(), QStringLiteral("-"));
        txtCorreoElectronico->setText(f.value(QStringLiteral("CORREO")));
        txtNumCtaPag->setText(f.value(QStringLiteral("NUMCTAPAG")));
        // Only a customer confirmed by name brings its regime.
        const QString regimen = f.value(QStringLiteral("REGIMENFISCALRECEPTOR")).trimmed();
        if (porNombre && !regimen.isEmpty())
            catalogs40::SeleccionaClaveCombo(txtRegimenFiscalReceptor, regimen.left(3), QStringLiteral("-"));
    }
}

invoicing::CajasReceptor frmFacturar_Pagos::cajasReceptor() const
{
    return {txtRFC,      txtNombreCliente, txtDireccion, txtCodigoPostal, txtCorreoElectronico, txtNumCtaPag, txtColonia,
            txtCiudad,   txtEstado,        txtDelegacion, txtPais,        optNacional,          optExtranjero};
}

void frmFacturar_Pagos::rfcDejado()
{
    if (txtRFC->currentText().trimmed().isEmpty())
        return;
    LlenarCampos(false);
    invoicing::QuitaRfcGenerico(cajasReceptor());
}

void frmFacturar_Pagos::txtNumCtaPag_Validate()
{
    const int n = int(txtNumCtaPag->text().trimmed().size());
    if (n >= 1 && n <= 3) {
        ui::messages().info(QStringLiteral("En el NumDeCuenta La longitud minima para esta campo es de 4 digitos"),
                            QStringLiteral("NUVCFDIR"));
        forms::pintaFondo(txtNumCtaPag, forms::kColorAviso);
        forms::enfocaSiPuede(txtNumCtaPag);
    } else {
        forms::pintaFondo(txtNumCtaPag, forms::kColorNormal);
    }
}

void frmFacturar_Pagos::codigoPostalDejado()
{
    // Every change and every leaving of the box looks the code up again,
    // whatever the receiver's country.
    if (!txtCodigoPostal->text().isEmpty())
        invoicing::DireccionPorCodigoPostal(m_db, cajasReceptor(), txtCodigoPostal->text(), true);
}

customers::frmGridClientes *frmFacturar_Pagos::cmdBuscar_Click()
{
    auto *g = new customers::frmGridClientes(m_db, shell::permisosSistema(), customers::frmGridClientes::kAccionElegir);
    g->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar_Pagos> ventana(this);
    // The picked customer fills this window's receiver, whichever capture window is open too.
    g->alElegir = [ventana](const customers::Cliente &c) {
        if (!ventana)
            return;
        // Confirmed by name and list entry, as if picked here: regime included.
        const int i = ventana->txtNombreCliente->findData(c.id);
        if (i >= 0)
            ventana->txtNombreCliente->setCurrentIndex(i);
        else
            ventana->txtNombreCliente->setEditText(c.contribuyente);
        ventana->LlenarCampos(true);
    };
    g->show();
    return g;
}

namespace {

// A field of a panel with its caption ("lbl" and the field's name).
void habilitaConEtiqueta(QWidget *w, bool si)
{
    w->setEnabled(si);
    if (auto *l = w->parentWidget()->findChild<QLabel *>(QStringLiteral("lbl") + w->objectName(), Qt::FindDirectChildrenOnly))
        l->setEnabled(si);
}

} // namespace

void frmFacturar_Pagos::formaDePago()
{
    if (!m_mostrando)
        pagoDesdeCampos();
    const bool sin = sinDatosBancarios(txtFormaDePagoP->currentText());
    for (QLineEdit *e : {txtRFCEmisorCtaOrd, txtNomBancoOrdExt, txtCtaOrdenante, txtRFCEmisorCtaBen, txtCtaBeneficiario}) {
        habilitaConEtiqueta(e, !sin);
        if (sin)
            e->clear();
    }
    habilitaConEtiqueta(txtTipoCadPago, !sin);
    if (sin) {
        txtTipoCadPago->setCurrentIndex(0);
        for (QLineEdit *e : {txtCertPago, txtCadPago, txtSelloPago}) {
            habilitaConEtiqueta(e, false);
            e->clear();
        }
    }
}

void frmFacturar_Pagos::reglaCadena()
{
    const bool con = !txtTipoCadPago->currentText().trimmed().isEmpty();
    for (QLineEdit *e : {txtCertPago, txtCadPago, txtSelloPago})
        habilitaConEtiqueta(e, con);
    if (!m_mostrando)
        pagoDesdeCampos();
}

void frmFacturar_Pagos::pagoDesdeCampos()
{
    if (m_mostrando)
        return;
    PagoCaptura &p = m_recibo.pagoActual();
    p.fechaPago = DTPFechaPago->date();
    p.formaDePagoP = txtFormaDePagoP->currentText();
    p.monedaP = txtMonedaP->currentText();
    p.tipoCambioP = ValorCampo(TDBTipoCambioP);
    p.monto = ValorCampo(TDBMontoP);
    p.numOperacion = txtNumOperacion->text();
    p.rfcEmisorCtaOrd = txtRFCEmisorCtaOrd->text();
    p.nomBancoOrdExt = txtNomBancoOrdExt->text();
    p.ctaOrdenante = txtCtaOrdenante->text();
    p.rfcEmisorCtaBen = txtRFCEmisorCtaBen->text();
    p.ctaBeneficiario = txtCtaBeneficiario->text();
    p.tipoCadPago = txtTipoCadPago->currentText();
    p.certPago = txtCertPago->text();
    p.cadPago = txtCadPago->text();
    p.selloPago = txtSelloPago->text();
    const int fila = m_recibo.actual();
    if (fila < MSFGPagos->rowCount()) {
        celdas(MSFGPagos, fila,
               {QString::number(fila + 1), p.fechaPago.toString(QStringLiteral("dd/MM/yyyy")), p.monto.toString(2), p.formaDePagoP,
                p.monedaP, p.tipoCambioP.toString(), p.numOperacion, p.rfcEmisorCtaOrd, p.nomBancoOrdExt, p.ctaOrdenante,
                p.rfcEmisorCtaBen, p.ctaBeneficiario, p.tipoCadPago, p.certPago, p.cadPago, p.selloPago,
                QString::number(p.controlRP)});
    }
}

void frmFacturar_Pagos::mostrarPago()
{
    m_mostrando = true;
    const QList<PagoCaptura> &lista = m_recibo.pagos();
    MSFGPagos->setRowCount(int(lista.size()));
    for (int i = 0; i < lista.size(); ++i) {
        const PagoCaptura &p = lista[i];
        celdas(MSFGPagos, i,
               {QString::number(i + 1), p.fechaPago.toString(QStringLiteral("dd/MM/yyyy")), p.monto.toString(2), p.formaDePagoP,
                p.monedaP, p.tipoCambioP.toString(), p.numOperacion, p.rfcEmisorCtaOrd, p.nomBancoOrdExt, p.ctaOrdenante,
                p.rfcEmisorCtaBen, p.ctaBeneficiario, p.tipoCadPago, p.certPago, p.cadPago, p.selloPago,
                QString::number(p.controlRP)});
    }
    MSFGPagos->selectRow(m_recibo.actual());
    const PagoCaptura &p = m_recibo.pagoActual();
    DTPFechaPago->setDate(p.fechaPago);
    txtFormaDePagoP->setCurrentIndex(txtFormaDePagoP->findText(p.formaDePagoP));
    if (!p.monedaP.isEmpty())
        txtMonedaP->setCurrentIndex(txtMonedaP->findText(p.monedaP));
    TDBTipoCambioP->setValor(p.tipoCambioP);
    TDBMontoP->setValor(p.monto);
    txtNumOperacion->setText(p.numOperacion);
    txtRFCEmisorCtaOrd->setText(p.rfcEmisorCtaOrd);
    txtNomBancoOrdExt->setText(p.nomBancoOrdExt);
    txtCtaOrdenante->setText(p.ctaOrdenante);
    txtRFCEmisorCtaBen->setText(p.rfcEmisorCtaBen);
    txtCtaBeneficiario->setText(p.ctaBeneficiario);
    txtTipoCadPago->setCurrentIndex(qMax(0, txtTipoCadPago->findText(p.tipoCadPago)));
    txtCertPago->setText(p.certPago);
    txtCadPago->setText(p.cadPago);
    txtSelloPago->setText(p.selloPago);
    m_mostrando = false;
    // A currency preselected by its list counts as the payment's.
    pagoDesdeCampos();
    mostrarDoctos();
}

void frmFacturar_Pagos::mostrarDoctos()
{
    const QList<DoctoCaptura> &d = m_recibo.doctos();
    MSFGDR->setRowCount(int(d.size()));
    for (int i = 0; i < d.size(); ++i) {
        const DoctoCaptura &x = d[i];
        // Each way a row reaches the grid writes it with its own masks.
        QString importe = kMascaraDR, tasa = kMascaraDR;
        if (x.vista == DoctoCaptura::Vista::Cargada)
            importe = tasa = QStringLiteral("###,###,###,###,##0.00##");
        else if (x.vista == DoctoCaptura::Vista::Editada) {
            importe = QStringLiteral("###,###,###,###,##0.00");
            tasa = QStringLiteral("###,###,###,###,##0.000000");
        }
        const Decimal tc = x.tipoCambioDR.value_or(Decimal());
        celdas(MSFGDR, i,
               {x.idDocumento, x.serieF, QString::number(x.folioF), QString::number(x.numParcialidad),
                text::Format(x.impSaldoAnt, importe), text::Format(x.impPagado, importe),
                text::Format(x.impSaldoInsoluto, importe), x.monedaDR,
                x.tasaSinFormato ? tc.normalized().toString() : text::Format(tc, tasa), x.metodoPagoDR,
                x.estaEnSistema ? QStringLiteral("1") : QStringLiteral("0"),
                x.equivalenciaDR ? x.equivalenciaDR->normalized().toString() : QString(), x.objetoImpDR});
    }
    // The amount follows the documents.
    QSignalBlocker b(TDBMontoP);
    TDBMontoP->setValor(m_recibo.pagoActual().monto);
    const int fila = m_recibo.actual();
    if (fila < MSFGPagos->rowCount())
        MSFGPagos->setItem(fila, 2, new QTableWidgetItem(m_recibo.pagoActual().monto.toString(2)));
    CalculaTotalesPagos();
}

void frmFacturar_Pagos::equivalencias()
{
    if (m_mostrando || m_recibo.doctos().isEmpty())
        return;
    mostrarAviso(m_recibo.ajustaEquivalencias());
    mostrarDoctos();
}

void frmFacturar_Pagos::CalculaTotalesPagos()
{
    QString e;
    const std::optional<TotalesPagos20> t = m_recibo.totales(&e);
    const TotalesPagos20 cero;
    const TotalesPagos20 &v = t ? *t : cero;
    auto pon = [](QLineEdit *caja, const std::optional<Decimal> &valor) {
        caja->setText(text::Format(valor.value_or(Decimal()), QStringLiteral("$##,###,###,##0.00##")));
    };
    pon(TDBNTotalRetencionesIVA, v.retencionesIVA);
    pon(TDBNTotalRetencionesISR, v.retencionesISR);
    pon(TDBNTotalRetencionesIEPS, v.retencionesIEPS);
    pon(TDBNTotalTrasBaseIVA16, v.baseIVA16);
    pon(TDBNTotalTrasladosImpIVA16, v.impuestoIVA16);
    pon(TDBNTotalTrasBaseIVA8, v.baseIVA8);
    pon(TDBNTotalTrasImpIVA8, v.impuestoIVA8);
    pon(TDBNTotalTrasBaseIVA0, v.baseIVA0);
    pon(TDBNTotalTrasImpIVA0, v.impuestoIVA0);
    pon(TDBNTotalTrasBaseIVAEx, v.baseIVAExento);
    pon(TDBNMontoTotalPagos, v.montoTotalPagos);
    if (!t)
        ui::messages().warning(QStringLiteral("No se pudieron calcular los totales de los pagos: ") + e, QStringLiteral("NUVCFDIR"));
}

void frmFacturar_Pagos::mostrarAviso(const AvisoPago &a)
{
    if (a.ok())
        return;
    if (!a.campo.isEmpty()) {
        if (QWidget *w = findChild<QWidget *>(a.campo)) {
            if (a.icono == IconoPago::Exclamacion)
                forms::pintaFondo(w, forms::kColorAviso);
            forms::enfocaSiPuede(w);
        }
    }
    MuestraAviso(a);
}

void frmFacturar_Pagos::AgregarDocRelacionadoFolio()
{
    const AvisoPago a = m_recibo.agregarPorSerieFolio(txtSerieDR->text(), txtFolioDR->text());
    mostrarAviso(a);
    if (a.ok())
        txtFolioDR->clear();
    mostrarDoctos();
}

void frmFacturar_Pagos::AgregarDocRelacionadoUUID()
{
    txtUUIDPagoRel->setText(txtUUIDPagoRel->text().trimmed());
    const AvisoPago a = m_recibo.agregarPorUUID(txtUUIDPagoRel->text());
    mostrarAviso(a);
    if (a.ok() || a.mensaje == u"Ese documento ya está registrado.")
        txtUUIDPagoRel->clear();
    mostrarDoctos();
}

void frmFacturar_Pagos::cmdNuevoPago_Click()
{
    pagoDesdeCampos();
    const AvisoPago a = m_recibo.agregarPago();
    if (!a.ok())
        TDBTipoCambioP->setValor(m_recibo.pagoActual().tipoCambioP);
    mostrarAviso(a);
    if (a.ok()) {
        // A new payment starts in pesos, as the list preselects them.
        {
            QSignalBlocker b(txtMonedaP);
            catalogs40::SeleccionaClaveCombo(txtMonedaP, QStringLiteral("MXN"));
        }
        m_recibo.pagoActual().monedaP = txtMonedaP->currentText();
        mostrarPago();
        TDBTipoCambioP->setValor(Decimal(0));
        m_pagos->barra()->setValue(0);
    }
}

void frmFacturar_Pagos::MSFGPagos_Click(int fila)
{
    pagoDesdeCampos();
    const AvisoPago a = m_recibo.seleccionar(fila);
    mostrarAviso(a);
    mostrarPago();
}

void frmFacturar_Pagos::cmdEliminarPago_Click()
{
    const int fila = MSFGPagos->currentRow() >= 0 ? MSFGPagos->currentRow() : m_recibo.actual();
    QString e;
    if (!m_recibo.eliminarPago(fila, &e))
        ui::messages().warning(QStringLiteral("No se pudo eliminar el pago: ") + e, QStringLiteral("NUVCFDIR"));
    mostrarPago();
}

void frmFacturar_Pagos::cmdEliminarPartidaDR_Click()
{
    const AvisoPago a = m_recibo.eliminarDocto(MSFGDR->currentRow());
    mostrarAviso(a);
    mostrarDoctos();
}

frmDetPago *frmFacturar_Pagos::MSFGDR_DblClick()
{
    const int fila = MSFGDR->currentRow();
    if (m_recibo.doctos().isEmpty() || fila < 0)
        return nullptr;
    if (m_detalle)
        m_detalle->close();
    m_detalle = new frmDetPago(m_recibo, fila);
    m_detalle->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar_Pagos> ventana(this);
    m_detalle->alAceptar = [ventana] {
        if (ventana)
            ventana->mostrarDoctos();
    };
    m_detalle->show();
    return m_detalle;
}

frmBuscarFacPago *frmFacturar_Pagos::CmdBuscarDR_Click()
{
    if (txtRFC->currentText().trimmed().isEmpty() && txtNombreCliente->currentText().trimmed().isEmpty()) {
        ui::messages().plain(QStringLiteral("Debe seleccionar un cliente."));
        forms::enfocaSiPuede(txtNombreCliente);
        return nullptr;
    }
    if (m_busqueda)
        m_busqueda->close();
    m_busqueda = new frmBuscarFacPago(m_recibo, txtRFC->currentText(), txtNombreCliente->currentText());
    m_busqueda->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar_Pagos> ventana(this);
    m_busqueda->alAceptar = [ventana] {
        if (ventana)
            ventana->mostrarDoctos();
    };
    m_busqueda->show();
    return m_busqueda;
}

void frmFacturar_Pagos::cmdAgregaRelacionado_Click() { m_relacionados->agregar(); }

void frmFacturar_Pagos::cmdModificaRelacionado_Click() { m_relacionados->modificar(); }

void frmFacturar_Pagos::cmdEliminaRelacionado_Click() { m_relacionados->eliminar(); }

void frmFacturar_Pagos::cmdBuscaRelacionado_Click() { m_relacionados->buscar(); }

void frmFacturar_Pagos::LimpiarGridRelacionados() { m_relacionados->limpiar(); }

void frmFacturar_Pagos::TraeLeyendas()
{
    m_leyendas = {};
    const auto leyendas = invoicing::LeyendasEmisor(m_db);
    if (!leyendas)
        return;
    QCheckBox *const casillas[] = {chkPagare, chkServicio, chkGarantia, chkPromocion, chkCupon};
    for (size_t i = 0; i < leyendas->size(); ++i) {
        const invoicing::LeyendaEmisor &l = (*leyendas)[i];
        QCheckBox *chk = casillas[i];
        {
            QSignalBlocker b(chk);
            if (l.activa)
                chk->setChecked(true);
        }
        // The pagaré box stays usable when the issuer has none.
        if (chk != chkPagare)
            chk->setEnabled(l.activa);
        m_leyendas[i] = {l.texto, l.texto};
    }
}

void frmFacturar_Pagos::cmdAyuda_Click()
{
    if (shell::sistema().ModoAyuda)
        ayuda::CerrarAyuda();
    else
        ayuda::AbrirAyuda(this);
}

bool frmFacturar_Pagos::panelPlegado(const QString &panel) const
{
    const invoicing::PaginaPaneles *p = m_paginaDe.value(panel);
    return p && !p->desplegado(panel);
}

void frmFacturar_Pagos::plegar(const QString &panel)
{
    invoicing::PaginaPaneles *p = m_paginaDe.value(panel);
    if (!p)
        return;
    const bool abrir = !p->desplegado(panel);
    // The list of payments unfolds to its title row and the list as tall as it is now.
    if (abrir && panel == u"framePagosListaPagos")
        p->altoDesplegado(panel, 495 + m_listaPagos->height() * 15);
    p->pon(panel, abrir);
    p->ajusta(p == m_encabezado.get() ? QStringLiteral("frameRelacionados") : QStringLiteral("framePagosListaPagos"));
    // Only the receiver and related-CFDI buttons show which way they go.
    if (panel == u"frameDatosCliente")
        cmdVerDatosCliente->setText(abrir ? QStringLiteral("^") : QStringLiteral("v"));
    else if (panel == u"frameRelacionados")
        cmdVerCompRelacionados->setText(abrir ? QStringLiteral("^") : QStringLiteral("v"));
}

void frmFacturar_Pagos::registraAyuda()
{
    auto registra = [this](QHash<QObject *, QString> &mapa, std::initializer_list<const char *> nombres) {
        for (const char *n : nombres) {
            const QString nombre = QString::fromLatin1(n);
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
    const auto focoYRaton = {"cmdAyuda", "cmdBuscar", "CmdBuscarDR", "cmdBuscaRelacionado", "cmdEliminaRelacionado",
                             "cmdEliminarPartidaDR", "cmdGenerar", "cmdPreview", "cmdSalir", "cmdVerCompRelacionados",
                             "cmdVerDatosCliente", "cmdVerPagoBancario", "cmdVerPagoImpuestos", "cmdVerPagoSPEI", "MSFGDR",
                             "MSFGrelacionados"};
    registra(m_ayudaFoco, focoYRaton);
    registra(m_ayudaRaton, focoYRaton);
    registra(m_ayudaFoco,
             {"cmbDocumento", "cmbSucursal", "DTPFechaPago", "TDBMontoP", "TDBTipoCambioP", "txtCadPago", "txtCertPago",
              "txtCiudad", "txtCodigoPostal", "txtColonia", "txtCorreoElectronico", "txtCtaBeneficiario", "txtCtaOrdenante",
              "txtDelegacion", "txtDireccion", "txtEstado", "txtFolioDR", "txtFolioRelacionado", "txtFormaDePagoP",
              "txtMonedaP", "txtNomBancoOrdExt", "txtNombreCliente", "txtNumIdentificadorReceptor", "txtNumOperacion",
              "txtObservaciones", "txtPais", "txtResidenciaFiscal", "txtRFC", "txtRFCEmisorCtaBen", "txtRFCEmisorCtaOrd",
              "txtSelloPago", "txtSerieDR", "txtSerieRelacionado", "txtTipoCadPago", "txtTipoDeComprobante",
              "txtTipoRelacion", "txtUsoCFDI", "txtUUID", "txtUUIDPagoRel", "txtVersion"});
    registra(m_ayudaRaton, {"optAgregaPagoUUID", "optBuscaPagoFolio", "frameRFC", "frmFacturar_Pagos"});
    // A folded panel answers clicks on its body and its title with its own key.
    for (auto [marco, titulo] : {std::pair{"frameDatosCliente", "lblFrameDatosCliente"},
                                 std::pair{"framePagoBancario", "lblFramePagoBancario"},
                                 std::pair{"framePagoSPEI", "lblFramePagoSPEI"}, std::pair{"frameRelacionados", ""}}) {
        for (const char *n : {marco, titulo}) {
            if (QWidget *w = *n ? findChild<QWidget *>(QString::fromLatin1(n)) : nullptr) {
                m_ayudaPanel.insert(w, QString::fromLatin1(marco));
                w->installEventFilter(this);
            }
        }
    }
}

bool frmFacturar_Pagos::eventFilter(QObject *o, QEvent *e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::FocusIn) {
        if (const auto a = m_ayudaFoco.constFind(o); a != m_ayudaFoco.cend())
            ayuda::MostrarAyuda(*a);
    } else if (t == QEvent::MouseMove) {
        if (const auto a = m_ayudaRaton.constFind(o); a != m_ayudaRaton.cend())
            ayuda::MostrarAyuda(*a);
    } else if (t == QEvent::MouseButtonPress) {
        if (const auto a = m_ayudaPanel.constFind(o); a != m_ayudaPanel.cend() && panelPlegado(*a))
            ayuda::MostrarAyuda(ClaveAyudaPagos(*a));
    } else if (t == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // The receiver boxes: Enter closes the list and confirms; any other
        // key, a refused one too, opens it for the text as it then stands.
        for (QComboBox *c : {txtRFC, txtNombreCliente}) {
            const bool enLista = c->completer() && o == c->completer()->popup();
            if (o != c && !enLista)
                continue;
            const QString texto = static_cast<QKeyEvent *>(e)->text();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                forms::CierraLista(c);
                if (enLista) {
                    LlenarCampos(c == txtNombreCliente);
                    return true;
                }
            } else if (!texto.isEmpty() && (k == Qt::Key_Backspace || texto.at(0).unicode() >= 32)) {
                // The open list hands its keys to the box past the box's
                // filters: they go to the box through them instead.
                if (enLista) {
                    QCoreApplication::sendEvent(c, e);
                    return true;
                }
                QTimer::singleShot(0, c, [c] { forms::AbreLista(c); });
            }
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter in a grid opens its row, as a double click does.
            if (o == MSFGDR) {
                MSFGDR_DblClick();
                return true;
            }
        }
    } else if (t == QEvent::FocusOut && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason) {
        // Leaving a box confirms it; moving inside one combo does not.
        if (o == txtRFC)
            rfcDejado();
        else if (o == txtNombreCliente)
            LlenarCampos(true);
        else if (o == txtNumCtaPag)
            txtNumCtaPag_Validate();
        else if (o == txtCodigoPostal)
            codigoPostalDejado();
    }
    return QWidget::eventFilter(o, e);
}

void frmFacturar_Pagos::encabezadoDesdeCampos()
{
    CapturaPago &c = m_recibo.encabezado;
    c.sucursal = cmbSucursal->currentText();
    c.serie = txtSerie->currentText().trimmed();
    c.rfc = txtRFC->currentText().trimmed();
    c.nombre = txtNombreCliente->currentText().trimmed();
    c.codigoPostal = txtCodigoPostal->text().trimmed();
    c.regimenFiscalReceptor = catalogs40::ExtraeClaveCombo(txtRegimenFiscalReceptor, QStringLiteral("-"));
    c.usoCFDI = catalogs40::ExtraeClaveCombo(txtUsoCFDI, QStringLiteral("-"));
    c.residenciaFiscal = catalogs40::ExtraeClaveCombo(txtResidenciaFiscal, QStringLiteral("-"));
    c.numRegIdTrib = txtNumIdentificadorReceptor->text().trimmed();
    c.correo = txtCorreoElectronico->text().trimmed();
    c.numCtaPag = txtNumCtaPag->text();
    c.direccion = txtDireccion->text();
    c.colonia = txtColonia->currentText();
    c.ciudad = txtCiudad->currentText();
    c.estado = txtEstado->currentText();
    c.delegacion = txtDelegacion->currentText();
    c.pais = txtPais->currentText();
    c.lugarExpedicion = txtLugarExpedicion->text().trimmed();
    c.regimen = catalogs40::ExtraeClaveTexto(txtRegimen->text(), QStringLiteral("-"));
    c.confirmacion = txtConfirmacion->text().trimmed();
    c.serieAnterior = txtSerieAnterior->text();
    c.folioAnterior = txtFolioAnterior->text().toLongLong();
    c.ingresoPor = txtIngresoPor->text();
    c.conRelacionados = chkTipoRelacion->isChecked();
    c.observaciones = txtObservaciones->text();
    c.relacionados.clear();
    if (chkTipoRelacion->isChecked())
        c.relacionados = m_relacionados->relacionados().paraGuardar();
    c.pagare = m_leyendas[0].texto;
    c.servicio = m_leyendas[1].texto;
    c.garantia = m_leyendas[2].texto;
    c.promocion = m_leyendas[3].texto;
    c.cupon = m_leyendas[4].texto;
}

bool frmFacturar_Pagos::validar(bool generar)
{
    auto requerido = [this](QWidget *w) { return forms::ValidaCampoRequerido(w); };
    if (cmbSucursal->currentText().isEmpty()) {
        requerido(cmbSucursal);
        return false;
    }
    bool serieMala = false;
    {
        const QVariant s = m_db.scalar(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SUCURSAL = ? AND TIPO_DOCUMENTO = ? AND SERIE = ?"),
                                       {cmbSucursal->currentText(), kTipoDocumentoPagos, txtSerie->currentText().trimmed()});
        serieMala = !s.isValid();
    }
    const bool lugarMalo = requerido(txtLugarExpedicion);
    if (serieMala || lugarMalo)
        return false;
    QList<QWidget *> listas{txtTipoDeComprobante, txtUsoCFDI, txtRegimenFiscalReceptor};
    if (!generar)
        listas = {txtTipoDeComprobante, txtRegimenFiscalReceptor, txtUsoCFDI};
    bool falta = false;
    for (QWidget *w : listas)
        falta = requerido(w) || falta;
    if (falta)
        return false;
    if (chkTipoRelacion->isChecked() && requerido(txtTipoRelacion))
        return false;
    const QString rfc = txtRFC->currentText().trimmed();
    if (rfc.isEmpty()) {
        forms::pintaFondo(txtRFC, forms::kColorAviso);
        ui::messages().warning(QStringLiteral("El RFC es requerido,"), QStringLiteral("NUVCFDIR"));
        forms::enfocaSiPuede(txtRFC);
        return false;
    }
    if (shell::ValidaFormatoRFCConEnie(txtRFC->currentText())) {
        forms::pintaFondo(txtRFC, forms::kColorAviso);
        ui::messages().warning(company::kMsgRfcNoValido, QStringLiteral("NUVCFDIR (validando RFC)"));
        forms::enfocaSiPuede(txtRFC);
        return false;
    }
    forms::pintaFondo(txtRFC, forms::kColorNormal);
    const struct {
        QWidget *w;
        QString valor;
        int catalogo;
        const char *mensaje;
    } miembros[] = {
        {txtTipoDeComprobante, catalogs40::ExtraeClaveCombo(txtTipoDeComprobante, QStringLiteral("-")),
         catalogs40::kCatTipoDeComprobante, "El Tipo de Comprobante no es Válido."},
        {txtLugarExpedicion, txtLugarExpedicion->text().trimmed(), catalogs40::kCatCodigoPostal,
         "El Lugar de Expedición no es Válido."},
        {txtResidenciaFiscal, catalogs40::ExtraeClaveCombo(txtResidenciaFiscal, QStringLiteral("-")), catalogs40::kCatPais,
         "La Residencia Fiscal no es Válido."},
        {txtUsoCFDI, catalogs40::ExtraeClaveCombo(txtUsoCFDI, QStringLiteral("-")), catalogs40::kCatUsoCFDI,
         "El Uso CFDI no es Válido."},
        {chkTipoRelacion->isChecked() ? txtTipoRelacion : nullptr,
         catalogs40::ExtraeClaveCombo(txtTipoRelacion, QStringLiteral("-")), catalogs40::kCatTipoRelacion,
         "El Tipo Relacion no es Válido."}};
    for (const auto &m : miembros) {
        if (!m.w || m.valor.isEmpty())
            continue;
        if (!catalogs40::ExisteClaveCatalogo(m_db, m.valor, m.catalogo)) {
            forms::pintaFondo(m.w, forms::kColorAviso);
            ui::messages().warning(QString::fromUtf8(m.mensaje), QStringLiteral("NUVCFDIR"));
            forms::enfocaSiPuede(m.w);
            return false;
        }
    }
    // The receiver's and the place's texts go to the receipt as the XML
    // takes them, and the boxes show what is stored.
    auto limpiaCaja = [](QLineEdit *e) {
        if (const QString l = shell::LimpiarTextoXML(e->text()); l != e->text())
            e->setText(l);
    };
    auto limpiaLista = [](QComboBox *c) {
        if (const QString l = shell::LimpiarTextoXML(c->currentText()); l != c->currentText())
            c->setEditText(l);
    };
    limpiaCaja(txtLugarExpedicion);
    if (!txtNumCtaPag->text().trimmed().isEmpty())
        limpiaCaja(txtNumCtaPag);
    limpiaLista(txtNombreCliente);
    limpiaCaja(txtDireccion);
    for (QComboBox *c : {txtColonia, txtCiudad, txtEstado})
        limpiaLista(c);
    limpiaCaja(txtCodigoPostal);
    if (chkTipoRelacion->isChecked() && m_relacionados->relacionados().filas().isEmpty()) {
        ui::messages().warning(QStringLiteral("Debe insertar comprobantes relacionados en la factura"),
                               QStringLiteral("NUVCFDIR (validando partidas)"));
        return false;
    }
    if (txtVersion->text().isEmpty())
        txtVersion->setText(QStringLiteral("2.0"));
    pagoDesdeCampos();
    const AvisoPago a = m_recibo.validarPagos();
    mostrarPago();
    if (!a.ok()) {
        mostrarAviso(a);
        return false;
    }
    encabezadoDesdeCampos();
    if (m_ctx.certificadoVencido && m_ctx.certificadoVencido(m_recibo.encabezado.serie))
        return false;
    return true;
}

cfdi40::ContextoGeneracion frmFacturar_Pagos::contexto() const
{
    cfdi40::ContextoGeneracion cg;
    cg.series = m_ctx.series.get();
    cg.usuario = m_ctx.usuario;
    cg.equipo = m_ctx.nombrePC.left(15);
    return cg;
}

void frmFacturar_Pagos::CmdGenerar_Click()
{
    if (m_procesando)
        return;
    m_procesando = true;
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_procesando};
    shell::Sistema &s = shell::sistema();
    s.ModoOperacion = 1;
    if (!validar(true))
        return;
    s.TimbradoExitoso = false;
    cfdi40::GanchosGeneracion g = ganchos;
    stamping::ContextoPac pac;
    if (!g.timbrar) {
        // The PACs stamp on the connection the receipt was just written on.
        pac = stamping::ContextoPacDelSistema(this);
        pac.db = &m_db;
        g.timbrar = [&pac](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(pac, serie, folio); };
    }
    // The printed receipt goes into the series' folder, stamped or not.
    std::optional<printing::ResultadoImpresionGenerada> impreso;
    if (!g.imprimir)
        g.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                         cfdi40::ModoGeneracion) {
            impreso = printing::ImprimirGenerado40(m_db, tablas.encabezado, serie, folio, {m_ctx.carpetaPrograma});
        };
    const ReciboPago::ResultadoGenerar r = m_recibo.generar(contexto(), g, ahoraUtc);
    if (r.guardado.folio == 0) {
        // Nothing was stored: the capture stays for another try.
        QString texto = r.guardado.mensaje;
        if (!r.guardado.reparos.isEmpty())
            texto = QStringLiteral("El recibo no se guardó ni se tomó folio; no se puede generar su CFDI:\n") +
                    r.guardado.reparos.join(u'\n');
        if (!r.guardado.errorBase.isEmpty())
            texto += QStringLiteral("\n") + r.guardado.errorBase;
        ui::messages().warning(texto, r.guardado.titulo.isEmpty() ? QStringLiteral("NUVCFDIR") : r.guardado.titulo);
        return;
    }
    const cfdi40::ResultadoGeneracion &gen = r.generacion;
    s.TimbradoExitoso = gen.timbrado;
    s.MensajeErrorPac = gen.timbre.mensaje;
    const QString folio = QString::number(r.guardado.folio);
    // A generation that stopped before the stamp, or a printout whose
    // driver failed, ends as a failed save does, before the end message.
    const bool pdfNoEscrito = impreso && !impreso->ok && impreso->pdfNoEscrito;
    if (!gen.ok || (impreso && !impreso->ok && !pdfNoEscrito))
        ui::messages().warning(invoicing::kMsgErrorGuardado);
    if (gen.timbrado) {
        ui::messages().info(kRecibo + QLatin1Char(' ') + folio + QStringLiteral(" GENERADA EXITOSAMENTE"), QStringLiteral("NUVCFDIR"));
        QStringList avisos = gen.timbre.avisos + gen.avisos;
        avisos.removeDuplicates();
        if (!avisos.isEmpty())
            ui::messages().warning(avisos.join(u'\n'), QStringLiteral("NUVCFDIR"));
    } else {
        const QString texto =
            !gen.ok ? QStringLiteral("El recibo de pago %1 quedó guardado con el folio %2, pero no se generó su CFDI:\n")
                              .arg(m_recibo.encabezado.serie, folio) +
                          gen.errores.join(u'\n')
                    : invoicing::MensajeSinTimbrar(kRecibo, m_recibo.encabezado.serie, r.guardado.folio, s.MensajeErrorPac);
        ui::messages().warning(texto, QStringLiteral("NUVCFDIR"));
    }
    if (pdfNoEscrito)
        ui::messages().warning(printing::AvisoImpresionFallida(m_recibo.encabezado.serie + QLatin1Char('-') + folio, gen.timbrado,
                                                               impreso->error),
                               QStringLiteral("NUVCFDIR"));
    // The receipt is saved: the window starts the next one, with the
    // branches and customers read again and no receiver.
    invoicing::BorraReceptor(cajasReceptor());
    for (QLineEdit *e : {txtObservaciones, txtNumIdentificadorReceptor, txtSerieDR, txtFolioDR, txtUUIDPagoRel})
        e->clear();
    TraeDatosIniciales();
    LimpiarGridRelacionados();
    TraeLeyendas();
    txtVersion->setText(QStringLiteral("2.0"));
    mostrarPago();
    TDBTipoCambioP->setValor(Decimal(1));
}

void frmFacturar_Pagos::cmdPreview_Click()
{
    if (m_procesando)
        return;
    m_procesando = true;
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_procesando};
    shell::sistema().ModoOperacion = 2;
    if (!validar(false))
        return;
    // The receipt is laid out while its provisional rows exist; the viewer
    // opens on the finished pages once they are rolled back.
    cfdi40::GanchosGeneracion g = ganchos;
    std::shared_ptr<printing::ReporteDocumento> diseno;
    QString errorImpresion;
    if (!g.imprimir) {
        g.imprimir = [&](const cfdi40::TablasDocumento &, const QString &serie, qint32 folio, const QString &,
                         cfdi40::ModoGeneracion) {
            diseno = printing::PrepararVistaPrevia40(m_db, QStringLiteral("PAGOS"), serie, folio, m_ctx.carpetaPrograma,
                                                     &errorImpresion);
            if (!diseno)
                return;
            const report::RunResult corrida = diseno->ejecutar();
            if (!corrida.ok) {
                errorImpresion = corrida.error;
                diseno.reset();
            }
        };
    }
    const ReciboPago::ResultadoGenerar r = m_recibo.vistaPrevia(contexto(), g, ahoraUtc);
    if (r.guardado.folio == 0) {
        QString texto = r.guardado.mensaje;
        if (!r.guardado.reparos.isEmpty())
            texto = QStringLiteral("No se puede generar el CFDI del recibo:\n") + r.guardado.reparos.join(u'\n');
        ui::messages().warning(texto, QStringLiteral("NUVCFDIR"));
    } else if (!r.generacion.ok || (!diseno && !errorImpresion.isEmpty())) {
        // A failure of the cadena, the seal or the print driver ends as a
        // failed save does.
        ui::messages().warning(invoicing::kMsgErrorGuardado);
    } else if (diseno) {
        auto *visor = new report::ReportViewer(diseno);
        visor->setAttribute(Qt::WA_DeleteOnClose);
        visor->show();
    }
}

void frmFacturar_Pagos::closeEvent(QCloseEvent *e)
{
    if (m_detalle)
        m_detalle->close();
    if (m_busqueda)
        m_busqueda->close();
    QString error;
    m_recibo.cerrar(&error);
    invoicing::BorrarInfoCorvalo(m_db, m_recibo.encabezado.folioTempInfoCorvalo, m_ctx.usuario);
    e->accept();
}

void registerPagosWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmFacturar_Pagos"), [](QWidget *parent) -> QWidget * {
        db::Db *db = shell::sistema().db();
        return db ? new frmFacturar_Pagos(*db, invoicing::ContextoCapturaDelSistema(*db), parent) : nullptr;
    });
}

} // namespace nuv::pagos
