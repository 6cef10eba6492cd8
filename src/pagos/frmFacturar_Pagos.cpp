// The payment window's making: its form with what the form cannot hold, its
// folding panels, the handlers, and its opening and closing.

#include "pagos/frmFacturar_Pagos.h"

#include "ayuda/Ayuda.h"
#include "catalogs40/ClavesCatalogo.h"
#include "invoicing/Guardado.h"
#include "pagos/DialogosPago.h"
#include "platform/ui/Colocacion.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/forms/ListaAlEscribir.h"
#include "shell/main/Comandos.h"
#include "ui_frmFacturar_Pagos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSize>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

namespace nuv::pagos {

// Members are initialised in declaration order, whatever this list says, so m_ctx has to be
// declared before m_recibo, which reads usuario and nombrePC from it. After the move those values
// are read from m_ctx, not from the parameter.
frmFacturar_Pagos::frmFacturar_Pagos(db::Db &db, invoicing::ContextoCaptura ctx, QWidget *parent)
    : QWidget(parent), m_db(db), m_ctx(std::move(ctx)), m_recibo(db, m_ctx.usuario, m_ctx.nombrePC)
{
    // Qt deletes the window once its close is accepted, so it must be created with new, and code
    // that keeps a pointer to it must not use it after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::colocaEnEsquina(this);
    // The control pointers are set in construir, so nothing that touches a field may run before
    // it.
    construir();
    cargar();
}

frmFacturar_Pagos::~frmFacturar_Pagos() = default;

QSize frmFacturar_Pagos::sizeHint() const
{
    using forms::PaginaPaneles;
    // At 15 twips to the pixel, the ratio plegar also uses, this is 735 by 638 pixels; expandedTo
    // raises either side when the contents need more.
    return QSize(PaginaPaneles::pixeles(11025), PaginaPaneles::pixeles(9570)).expandedTo(minimumSizeHint());
}

// Builds the window in a fixed order: create the widgets, copy their pointers, lay out the pages,
// set starting values and connect last. Because conectar comes after setDate, the starting date
// does not run pagoDesdeCampos before the window is ready.
void frmFacturar_Pagos::construir()
{
    // Only the pointers live in this local object; the widgets belong to the window and outlast
    // it. A control needed after this method returns must be copied into a member or captured by
    // value.
    Ui::frmFacturar_Pagos forma;
    forma.setupUi(this);
    tomaControles(forma);
    // Order data of a customer installation, staged for this receipt.
    chkInfoCorvalo->setVisible(m_ctx.esClienteCorvalo);
    m_recibo.esClienteCorvalo = m_ctx.esClienteCorvalo;
    // The opener is tested before it is called, so with none set the tick opens nothing. It
    // receives the address of folioTempInfoCorvalo inside the receipt, the same field that
    // closeEvent passes to BorrarInfoCorvalo.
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
    // Widths go by column position, so a column added in the middle shifts the ones after it. The
    // zeros, columns 8 to 10 here and column 16 of MSFGPagos counting from 0, take no width for
    // those columns.
    forms::anchosTwips(MSFGDR, {2150, 800, 800, 1000, 1800, 1800, 1800, 2000, 0, 0, 0, 1100, 1100});
    forms::anchosTwips(MSFGPagos, {600, 800, 800, 1000, 1800, 1800, 1800, 2000, 1100, 2000, 1000, 800, 800, 800, 800, 800, 0});
    DTPFechaPago->setDate(shell::HoyMexico());

    // Shows either the series and folio fields or the UUID field, never both. The three labels
    // have no member of their own, so their pointers are captured by value and stay usable after
    // forma is gone.
    auto modo = [this, lblSerie = forma.lblSerieDR, lblFolio = forma.lblFolioDR, lblUUID = forma.lblUUIDPagoRel](bool porFolio) {
        for (QWidget *w : std::initializer_list<QWidget *>{lblSerie, txtSerieDR, lblFolio, txtFolioDR, CmdBuscarDR})
            w->setVisible(porFolio);
        lblUUID->setVisible(!porFolio);
        txtUUIDPagoRel->setVisible(!porFolio);
    };
    // Called directly once because clicked comes only from the user; without it both groups would
    // be visible at opening.
    modo(true);
    connect(optBuscaPagoFolio, &QRadioButton::clicked, this, [modo] { modo(true); });
    connect(optAgregaPagoUUID, &QRadioButton::clicked, this, [modo] { modo(false); });

    // The issuer's legends: set at opening and after each receipt, not shown.
    int i = 0;
    // The position in this list is the index into m_leyendas, captured by value for each box:
    // chkPagare is 0 and chkCupon is 4. Reordering the boxes would attach them to other legends.
    for (QCheckBox *chk : {chkPagare, chkServicio, chkGarantia, chkPromocion, chkCupon}) {
        connect(chk, &QCheckBox::toggled, this, [this, i](bool si) {
            Leyenda &l = m_leyendas[size_t(i)];
            if (si) {
                // Unticking parks the text in respaldo and empties texto; ticking brings it back.
                // With "A" in texto, off gives texto empty and respaldo "A", and on gives "A"
                // again. As toggled fires only on a change, two uncheckings in a row cannot
                // overwrite respaldo with the emptied text.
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
    // Comes after the remeasuring above, since sizeHint also asks the layouts for their minimum
    // size.
    resize(sizeHint());
}

// Places everything in twips: first the two scrolling pages, then their fixed blocks, then the
// folding panels below those. The list's height must be fixed before its panel is sized, and the
// panels must be registered before terminaEn names them.
void frmFacturar_Pagos::acomodar(const Ui::frmFacturar_Pagos &forma)
{
    // Both pages as designed (twips): the header's frame ends 40 below its
    // last panel, the payments' frame 495 below.
    m_encabezado = std::make_unique<forms::PaginaPaneles>(forma.frameMovilEncabezado, 10200, 40);
    m_pagos = std::make_unique<forms::PaginaPaneles>(forma.frameMovilPagos, 10335, 495);
    m_encabezado->monta(TabControl, forma.frameFondoEncabezado, "ScrollBarEncabezado", QRect(120, 480, 10650, 6255),
                        QRect(10410, 0, 255, 6255), 240);
    m_pagos->monta(TabControl, forma.frameFondoPagos, "ScrollBarPagos", QRect(120, 360, 11175, 6735),
                   QRect(10560, 0, 255, 6255), 120);
    TabControl->setCurrentIndex(0);
    // The header fields in rows above the receiver's panel, each row a
    // caption and its field twice over.
    invoicing::ColocaEnFilas(forma.frameMovilEncabezado, forma.formGenerales, {120, 2160, 4680, 7200},
                             {2010, 2400, 2400, 3000});
    // A live layout would move the blocks back whenever it was recalculated. Deleting it leaves
    // its widgets in place, so the positions given by coloca hold.
    delete forma.frameMovilPagos->layout();
    // Left, top, width and height. The blocks follow one another down the page: 120 + 675 ends at
    // 795, 960 + 2655 at 3615 and 3840 + 2295 at 6135, which leaves the first folding panel free
    // to start at 6360.
    m_pagos->coloca(forma.framePagosBuscar, 120, 120, 10095, 675);
    m_pagos->coloca(forma.framePagosGridRelacionados, 120, 960, 10095, 2655);
    m_pagos->coloca(forma.framePagosDatosPag, 120, 3840, 10095, 2295);
    // The embedded list of payments keeps its own height.
    m_listaPagos = forma.frmPago20PagosListaPagos;
    // The panel's unfolded height is worked out from this widget's height(), here and in plegar,
    // so it has to be settled before either calculation.
    m_listaPagos->setFixedHeight(m_listaPagos->sizeHint().height());
    // The strings are the keys that plegar, panelPlegado, altoDesplegado and terminaEn are called
    // with, so a renamed key has to change in all of those calls. The inner list names the panels
    // further down the same page: two for framePagoBancario, none for the last one. The toggles
    // call back into plegar, which keeps the captions in step.
    m_plegables.agrega(
        {
            {"frameDatosCliente", m_encabezado.get(), cmdVerDatosCliente, forma.frameDatosCliente,
             forma.frameDatosClienteContenido, 2040, 2895, {"frameRelacionados"}, 480},
            {"frameRelacionados", m_encabezado.get(), cmdVerCompRelacionados, forma.frameRelacionados,
             forma.frameRelacionadosContenido, 2640, 4335, {}},
            {"framePagoBancario", m_pagos.get(), cmdVerPagoBancario, forma.framePagoBancario,
             forma.framePagoBancarioContenido, 6360, 2930, {"framePagoSPEI", "framePagosListaPagos"}},
            {"framePagoSPEI", m_pagos.get(), cmdVerPagoSPEI, forma.framePagoSPEI, forma.framePagoSPEIContenido, 7080,
             2055, {"framePagosListaPagos"}},
            {"framePagosListaPagos", m_pagos.get(), cmdVerPagoImpuestos, forma.framePagosListaPagos,
             forma.framePagosListaPagosContenido, 7800, 2055, {}},
        },
        this, [this](const QString &panel) { plegar(panel); });
    // The list of payments opens unfolded, as tall as its toggle unfolds it:
    // at 2055 its buttons and totals would lie below the panel's edge.
    m_pagos->altoDesplegado(QStringLiteral("framePagosListaPagos"), 495 + m_listaPagos->height() * 15);
    m_pagos->pon(QStringLiteral("framePagosListaPagos"), true);
    m_plegables.terminaEn(m_encabezado.get(), QStringLiteral("frameRelacionados"));
    m_plegables.terminaEn(m_pagos.get(), QStringLiteral("framePagosListaPagos"));
    // Its panels are white and borderless.
    for (QFrame *p : std::initializer_list<QFrame *>{forma.frameDatosCliente, forma.frameRelacionados, forma.framePagoBancario,
                                                     forma.framePagoSPEI, forma.framePagosListaPagos})
        p->setFrameShape(QFrame::NoFrame);
    forms::PintaBlanco({forma.frameDatosCliente, forma.frameRelacionados, forma.framePagosBuscar,
                        forma.framePagosGridRelacionados, forma.framePagosDatosPag, forma.framePagoBancario,
                        forma.framePagoSPEI, forma.framePagosListaPagos});
}

// Copies the pointers out of the local form so the handlers can reach the controls later. Nothing
// is created or owned here. Until this has run the members point at no control, and a control
// added to the form needs its own line here before a handler can use it.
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

// Must run exactly once, after tomaControles: connections to lambdas are not merged, so a second
// call would make every action run its handler twice.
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
    // Unlike activated, this signal also fires when code changes the text, so the header's series
    // follows the box however it was filled.
    connect(txtSerie, &QComboBox::editTextChanged, this, [this] { m_recibo.encabezado.serie = txtSerie->currentText().trimmed(); });
    // The receiver: typing completes from the list (textEdited: never for
    // text set by code), a pick, Enter or leaving the box confirms.
    new invoicing::CompletadoReceptor(txtRFC, txtNombreCliente, [this] { invoicing::BorraReceptor(cajasReceptor()); }, this);
    for (QComboBox *c : {txtRFC, txtNombreCliente}) {
        // Each connection remembers which box it came from: true makes LlenarCampos work from the
        // name box, false from the RFC box.
        const bool porNombre = c == txtNombreCliente;
        // The list follows the typing; a pick from it confirms the customer.
        QCompleter *lista = forms::ListaAlEscribir(c, this);
        // QCompleter::activated exists for a text and for a model index; the overload has to be
        // named or the connect does not compile.
        connect(lista, qOverload<const QString &>(&QCompleter::activated), this,
                [this, porNombre] { LlenarCampos(porNombre); });
        connect(c, &QComboBox::activated, this, [this, porNombre] { LlenarCampos(porNombre); });
        connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this, porNombre] { LlenarCampos(porNombre); });
        // Qt calls the event filter installed last first. The key filter must therefore be
        // installed before the window's own, or the window would not see the keys it refuses.
        forms::instalaFiltro(c, porNombre ? forms::FiltraTexto : forms::FiltraRFC, true);
        // The box has the focus and the keys for its line edit: this window
        // sees each key there before the key filter (a refused one too), and
        // the focus leaving the box.
        forms::instalaFiltroEventos(c, this);
    }
    // Needed for the FocusOut branch of eventFilter, which validates this box when it is left; the
    // grid on the next line needs it for Enter.
    txtNumCtaPag->installEventFilter(this);
    MSFGDR->installEventFilter(this);
    // Its help; Enter in it is the related list's own.
    MSFGrelacionados->installEventFilter(this);
    invoicing::ConectaRfcGenerico(cajasReceptor(), this);
    // textEdited reacts to typing and not to text set by code; the same handler also runs from
    // eventFilter when the box loses the focus.
    connect(txtCodigoPostal, &QLineEdit::textEdited, this, [this] { codigoPostalDejado(); });
    connect(cmdBuscar, &QPushButton::clicked, this, [this] { cmdBuscar_Click(); });
    connect(cmdAyuda, &QPushButton::clicked, this, [this] { cmdAyuda_Click(); });
    // Kept in the shared shell::sistema() rather than in this receipt, so the choice outlives the
    // window.
    connect(chckDetallado, &QCheckBox::toggled, this, [](bool on) { shell::sistema().ReporteDetallado = on ? 1 : 0; });
    connect(chkTipoRelacion, &QCheckBox::toggled, this, [this](bool si) {
        for (QWidget *w : std::initializer_list<QWidget *>{lblTipoRelacion, txtTipoRelacion, frmTipoRel})
            w->setEnabled(si);
        // plegar only flips a panel, so its state is compared first. Ticked and folded (true and
        // true) unfolds it, unticked and unfolded (false and false) folds it; in the other two
        // cases box and panel already agree and nothing moves.
        if (si == panelPlegado(QStringLiteral("frameRelacionados")))
            plegar(QStringLiteral("frameRelacionados"));
        // Asked again after the possible flip: the help appears when the panel ends up folded,
        // which is the result of unticking.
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
    // From here on several signals, currentIndexChanged and textChanged among them, also fire when
    // code fills a field. That is why the handlers below test m_mostrando: while it is set they
    // neither force the rate nor recalculate the totals.
    connect(txtFormaDePagoP, &QComboBox::currentIndexChanged, this, [this] { formaDePago(); });
    connect(txtTipoCadPago, &QComboBox::currentIndexChanged, this, [this] { reglaCadena(); });
    connect(txtMonedaP, &QComboBox::currentIndexChanged, this, [this] {
        // The rate is set before pagoDesdeCampos, so the payment is read with its new currency and
        // rate together.
        if (!m_mostrando && catalogs40::ExtraeClaveCombo(txtMonedaP, QStringLiteral("-")) == u"MXN")
            TDBTipoCambioP->setValor(Decimal(1));
        // Called explicitly because a change of currency need not change the rate's text, and then
        // the rate's own textChanged handlers would stay silent.
        pagoDesdeCampos();
        equivalencias();
        if (!m_mostrando)
            CalculaTotalesPagos();
    });
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{TDBTipoCambioP, TDBMontoP, txtNumOperacion, txtRFCEmisorCtaOrd, txtNomBancoOrdExt, txtCtaOrdenante,
                         txtRFCEmisorCtaBen, txtCtaBeneficiario, txtCertPago, txtCadPago, txtSelloPago})
        connect(e, &QLineEdit::textChanged, this, [this] { pagoDesdeCampos(); });
    connect(DTPFechaPago, &QDateEdit::dateChanged, this, [this] { pagoDesdeCampos(); });
    // Slots of one signal run in the order they were connected. A new rate therefore reaches
    // pagoDesdeCampos first, then equivalencias, then the totals connected below; moving these
    // lines would change that order.
    connect(TDBTipoCambioP, &QLineEdit::textChanged, this, [this] { equivalencias(); });
    // The totals follow the payment's amount and its rate.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{TDBTipoCambioP, TDBMontoP})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_mostrando)
                CalculaTotalesPagos();
        });
    connect(cmdGenerar, &QPushButton::clicked, this, [this] { CmdGenerar_Click(); });
    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
    // Goes through QWidget::close, so the button gets the same cleanup in closeEvent as the
    // window's own close control.
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    registraAyuda();
}

// A name that was never registered counts as not folded, so a false answer does not prove that the
// panel exists.
bool frmFacturar_Pagos::panelPlegado(const QString &panel) const
{
    return m_plegables.tiene(panel) && !m_plegables.desplegado(panel);
}

// Flips one panel and updates its button. Code that folded a panel through m_plegables alone would
// leave the "^" or "v" caption showing the earlier state.
void frmFacturar_Pagos::plegar(const QString &panel)
{
    forms::PaginaPaneles *p = m_plegables.pagina(panel);
    if (!p)
        return;
    const bool abrir = !p->desplegado(panel);
    // The list of payments unfolds to its title row and the list as tall as it is now.
    if (abrir && panel == u"framePagosListaPagos")
        p->altoDesplegado(panel, 495 + m_listaPagos->height() * 15);
    m_plegables.pon(panel, abrir);
    // Only the receiver and related-CFDI buttons show which way they go.
    if (panel == u"frameDatosCliente")
        cmdVerDatosCliente->setText(abrir ? QStringLiteral("^") : QStringLiteral("v"));
    else if (panel == u"frameRelacionados")
        cmdVerCompRelacionados->setText(abrir ? QStringLiteral("^") : QStringLiteral("v"));
}

// Serves all the watched widgets, sorted by event type and then by object. It returns true only
// for keys it has dealt with itself; other events go on to their widget. A FocusOut caused by a
// popup is passed over, since opening the completion list would otherwise confirm a receiver still
// being typed.
bool frmFacturar_Pagos::eventFilter(QObject *o, QEvent *e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::FocusIn) {
        // The help tables are keyed by the object's pointer; a widget without an entry changes
        // nothing on screen.
        if (const auto a = m_ayudaFoco.constFind(o); a != m_ayudaFoco.cend())
            ayuda::MostrarAyuda(*a);
    } else if (t == QEvent::MouseMove) {
        // Qt sends moves without a pressed button only to widgets that have mouse tracking on.
        if (const auto a = m_ayudaRaton.constFind(o); a != m_ayudaRaton.cend())
            ayuda::MostrarAyuda(*a);
    } else if (t == QEvent::MouseButtonPress) {
        // The end test must come first, because *a may be read only for an entry that was found. A
        // press on an unfolded panel shows no help from here.
        if (const auto a = m_ayudaPanel.constFind(o); a != m_ayudaPanel.cend() && panelPlegado(*a))
            ayuda::MostrarAyuda(ClaveAyudaPagos(*a));
    } else if (t == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // The receiver boxes: Enter closes the list and confirms; any other
        // key, a refused one too, opens it for the text as it then stands.
        for (QComboBox *c : {txtRFC, txtNombreCliente}) {
            // While the list is open it receives the keys in place of the box, so both objects
            // have to be recognised as the same receiver field.
            const bool enLista = c->completer() && o == c->completer()->popup();
            if (o != c && !enLista)
                continue;
            const QString texto = static_cast<QKeyEvent *>(e)->text();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                forms::CierraLista(c);
                // From the open list the customer is confirmed here and the key stops. From the
                // box itself the key goes on, and the line edit's returnPressed makes the call;
                // confirming here as well would run LlenarCampos twice.
                if (enLista) {
                    LlenarCampos(c == txtNombreCliente);
                    return true;
                }
            } else if (!texto.isEmpty() && (k == Qt::Key_Backspace || texto.at(0).unicode() >= 32)) {
                // The open list hands its keys to the box past the box's
                // filters: they go to the box through them instead.
                if (enLista) {
                    // sendEvent delivers at once and comes back into this filter with the box as
                    // the object, where enLista is false and the timer below is started. Returning
                    // true then keeps the list from passing the same key on a second time.
                    QCoreApplication::sendEvent(c, e);
                    return true;
                }
                // The key has not reached the text yet. A zero timer waits until it has been
                // handled, so the list opens for the new text; with c as context the call is
                // dropped if the box is destroyed first. Arrows carry no text and Escape is 27,
                // below 32, so neither gets here, while Backspace is let in by name.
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
    // The base class answers false, so a confirmed box still processes its own focus change.
    return QWidget::eventFilter(o, e);
}

// Runs for every way of closing the window. The detail and search windows go first, while this one
// and its receipt still exist; either pointer may be null when that window is not open.
void frmFacturar_Pagos::closeEvent(QCloseEvent *e)
{
    if (m_detalle)
        m_detalle->close();
    if (m_busqueda)
        m_busqueda->close();
    QString error;
    // The close goes ahead whatever this returns.
    m_recibo.cerrar(&error);
    // Called at every close, whether or not chkInfoCorvalo was ticked, with the folio the receipt
    // holds at that moment.
    invoicing::BorrarInfoCorvalo(m_db, m_recibo.encabezado.folioTempInfoCorvalo, m_ctx.usuario);
    // Accepting leads to the deletion requested in the constructor, so work that needs the members
    // belongs above this line.
    e->accept();
}

// Registers a factory and builds nothing yet; it has to be called before the window is first asked
// for by this name.
void registerPagosWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmFacturar_Pagos"), [](QWidget *parent) -> QWidget * {
        // The connection is looked up at each opening, not at registration, so the call may come
        // before there is a database. Without one the factory returns nullptr, which whoever opens
        // the window has to expect.
        db::Db *db = shell::sistema().db();
        return db ? new frmFacturar_Pagos(*db, invoicing::ContextoCapturaDelSistema(*db), parent) : nullptr;
    });
}

} // namespace nuv::pagos
