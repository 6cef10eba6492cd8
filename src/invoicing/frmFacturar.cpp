// The invoice window's making: its form with what the form cannot hold, the
// key filters and handlers, and its opening and closing.

#include "invoicing/frmFacturar.h"

#include "ayuda/Ayuda.h"
#include "invoicing/frmFacturarCajas.h"
#include "invoicing/Guardado.h"
#include "invoicing/ListaRelacionados.h"
#include "invoicing/ReglasCaptura.h"
#include "lines/frmDetFactura.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/Tamano.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SelloDocumentoDb.h"
#include "ui_frmFacturar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace nuv::invoicing {

namespace {
frmFacturar::AbreInfoPedido &abreInfoPedido()
{
    static frmFacturar::AbreInfoPedido abre;
    return abre;
}
} // namespace

namespace {

QPointer<frmFacturar> g_abierta;

} // namespace

frmFacturar *frmFacturar::abierta()
{
    return g_abierta.data();
}

frmFacturar::frmFacturar(db::Db &db, ContextoCaptura ctx, QWidget *parent)
    : QWidget(parent), m_db(db), m_ctx(std::move(ctx))
{
    ui::colocaEnEsquina(this);
    construir();
    conectarReglas();
    conectarAyuda();
    cargar();
    g_abierta = this;
}

frmFacturar::~frmFacturar() = default;

QSize frmFacturar::sizeHint() const
{
    // The designed client area.
    return {forms::PaginaPaneles::pixeles(10965), forms::PaginaPaneles::pixeles(8999)};
}

void frmFacturar::construir()
{
    Ui::frmFacturar forma;
    forma.setupUi(this);
    chkInfoCorvalo = forma.chkInfoCorvalo;
    cmbDocumento = forma.cmbDocumento;
    cmbSucursal = forma.cmbSucursal;
    txtSerie = forma.txtSerie;
    txtTipoDeComprobante = forma.txtTipoDeComprobante;
    txtRFC = forma.txtRFC;
    txtNombreCliente = forma.txtNombreCliente;
    txtPais = forma.txtPais;
    txtEstado = forma.txtEstado;
    txtDelegacion = forma.txtDelegacion;
    txtCiudad = forma.txtCiudad;
    txtColonia = forma.txtColonia;
    txtResidenciaFiscal = forma.txtResidenciaFiscal;
    txtRegimenFiscalReceptor = forma.txtRegimenFiscalReceptor;
    txtUsoCFDI = forma.txtUsoCFDI;
    txtMetodoPago = forma.txtMetodoPago;
    txtFormaPago = forma.txtFormaPago;
    txtExportacion = forma.txtExportacion;
    txtPeriodicidad = forma.txtPeriodicidad;
    txtMeses = forma.txtMeses;
    txtMoneda = forma.txtMoneda;
    txtTipoRelacion = forma.txtTipoRelacion;
    txtTitulo = forma.txtTitulo;
    txtComplementos = forma.txtComplementos;
    dtpAnio = forma.dtpAnio;
    txtCorreoElectronico = forma.txtCorreoElectronico;
    txtDireccion = forma.txtDireccion;
    txtCodigoPostal = forma.txtCodigoPostal;
    txtNumIdentificadorReceptor = forma.txtNumIdentificadorReceptor;
    txtPlazo = forma.txtPlazo;
    txtNumCtaPag = forma.txtNumCtaPag;
    txtObservaciones = forma.txtObservaciones;
    txtIngresoPor = forma.txtIngresoPor;
    txtSerieAnterior = forma.txtSerieAnterior;
    txtFolioAnterior = forma.txtFolioAnterior;
    txtConfirmacion = forma.txtConfirmacion;
    txtNumProyecto = forma.txtNumProyecto;
    txtLugarExpedicion = forma.txtLugarExpedicion;
    txtRegimen = forma.txtRegimen;
    txtImporteLetra = forma.txtImporteLetra;
    txtDescuento = forma.txtDescuento;
    txtUUID = forma.txtUUID;
    txtNombreCampo = forma.txtNombreCampo;
    txtValorCampo = forma.txtValorCampo;
    txtSerieRelacionado = forma.txtSerieRelacionado;
    txtFolioRelacionado = forma.txtFolioRelacionado;
    tdbTipoCambio = forma.tdbTipoCambio;
    tdbSubtotal = forma.tdbSubtotal;
    tdbDescuento = forma.tdbDescuento;
    TDBTotalImpuestosTraslados = forma.TDBTotalImpuestosTraslados;
    TDBTotalImpuestosRetenidos = forma.TDBTotalImpuestosRetenidos;
    tdbTotal = forma.tdbTotal;
    tdbPorcentajeIva = forma.tdbPorcentajeIva;
    tdbRetencionISR = forma.tdbRetencionISR;
    tdbRetencionIVA = forma.tdbRetencionIVA;
    tdbOtrasRetenciones = forma.tdbOtrasRetenciones;
    tdbIeps = forma.tdbIeps;
    optNacional = forma.optNacional;
    optExtranjero = forma.optExtranjero;
    chkPagare = forma.chkPagare;
    chkServicio = forma.chkServicio;
    chkGarantia = forma.chkGarantia;
    chkPromocion = forma.chkPromocion;
    chkCupon = forma.chkCupon;
    chkAddendaPdf = forma.chkAddendaPdf;
    cmdBuscar = forma.cmdBuscar;
    cmdAyuda = forma.cmdAyuda;
    lblEstadoCaptura = forma.lblEstadoCaptura;
    chkTipoRelacion = forma.chkTipoRelacion;
    chkAddenda = forma.chkAddenda;
    chkComplemento = forma.chkComplemento;
    chkImpuestoPartida = forma.chkImpuestoPartida;
    chckDetallado = forma.chckDetallado;
    MSFGfactura = forma.MSFGfactura;
    MSFGImpuestos = forma.MSFGImpuestos;
    MSFGrelacionados = forma.MSFGrelacionados;
    MSFGaddenda = forma.MSFGaddenda;
    TabControl = forma.TabControl;
    cmdGenerar = forma.cmdGenerar;
    cmdPreview = forma.cmdPreview;
    cmdSalir = forma.cmdSalir;
    cmdAgregarPartida = forma.cmdAgregarPartida;
    cmdModificarPartida = forma.cmdModificarPartida;
    cmdEliminarPartida = forma.cmdEliminarPartida;
    cmdAgregarRelacionado = forma.cmdAgregarRelacionado;
    cmdEliminarRelacionado = forma.cmdEliminarRelacionado;
    cmdAgregarCampo = forma.cmdAgregarCampo;
    cmdEliminarCampo = forma.cmdEliminarCampo;
    acomodar(forma);
    instalaFiltros();
    conectar();
}

// What the form cannot hold: names and values known at run time, measured
// sizes, the lines grid's columns and the folding panels.
void frmFacturar::acomodar(const Ui::frmFacturar &forma)
{
    // The year's name carries an "ñ" the form's identifiers cannot hold.
    dtpAnio->setObjectName(QStringLiteral("dtpAño"));
    dtpAnio->setDate(shell::HoyMexico());
    // The lines grid shows the columns the lines are written in.
    const QStringList columnas = lines::EncabezadosPartidas();
    MSFGfactura->setColumnCount(int(columnas.size()));
    MSFGfactura->setHorizontalHeaderLabels(columnas);
    // The panels' grids take the height their panel leaves them.
    for (QTableWidget *g : {MSFGrelacionados, MSFGaddenda, MSFGImpuestos})
        AjustaGridCaptura(g, 2);
    forms::anchosTwips(MSFGaddenda, {2000, 6600});
    AjustaGridCaptura(MSFGfactura, 2);
    forms::anchosTwips(MSFGfactura, {1200, 2300, 800, 800, 1200, 0, 1200, 1200, 0, 0, 0, 1200, 1200, 0, 1200, 1000});
    forms::anchosTwips(MSFGImpuestos, {1100, 1100, 1000, 800, 1200, 1200, 1200, 0, 0});
    forms::anchosTwips(MSFGrelacionados, {5200, 4000});
    // Empty grids keep one blank row.
    for (QTableWidget *g : {MSFGfactura, MSFGImpuestos, MSFGrelacionados, MSFGaddenda})
        g->setRowCount(1);
    ui::anchoParaImportes({tdbTipoCambio, tdbSubtotal, tdbDescuento, TDBTotalImpuestosTraslados, TDBTotalImpuestosRetenidos,
                           tdbTotal});

    // The window as designed (twips): the strip, the tabs and the bottom row
    // are placed, not laid out.
    const auto px = &forms::PaginaPaneles::pixeles;
    // Never smaller: a smaller frame scrolls to the commands instead of cutting them off.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    delete layout();
    forma.frameClienteEncabezado->setGeometry(px(20), px(0), px(10695), px(1575));
    // In the strip's width the generic-RFC options take the room under both buttons.
    forma.capa_23->removeWidget(forma.frameRFC);
    forma.capa_23->addWidget(forma.frameRFC, 1, 4, 2, 2);
    TabControl->setGeometry(px(0), px(1680), px(10935), px(6495));
    // Each command ends before the next one starts.
    for (auto [w, left, top, ancho] : {std::tuple<QWidget *, int, int, int>{chckDetallado, 120, 8400, 4905},
                                       {cmdPreview, 5145, 8400, 1935}, {cmdGenerar, 7080, 8415, 1860},
                                       {cmdSalir, 8940, 8415, 1815}})
        w->setGeometry(px(left), px(top), std::min(w->sizeHint().width(), px(ancho)), w->sizeHint().height());
    lblEstadoCaptura->setGeometry(px(120), px(8175), px(10695), px(225));

    // Each page's viewport where it was designed, below the tab row, with its
    // bar where it was designed in it; the bar moves the page's frame and the
    // wheel turns the bar.
    m_encabezado = std::make_unique<forms::PaginaPaneles>(forma.frameMovilEncabezado);
    m_detalle = std::make_unique<forms::PaginaPaneles>(forma.frameMovilDetalle);
    m_encabezado->monta(TabControl, forma.frameFondoEncabezado, "ScrollBarEncabezado", QRect(120, 480, 10695, 5895),
                        QRect(10440, 0, 255, 5895), 120);
    m_detalle->monta(TabControl, forma.frameFondoDetalle, "ScrollBarDetalle", QRect(50, 360, 10815, 6255),
                     QRect(10530, 150, 255, 5895), 120);
    TabControl->setCurrentIndex(0);
    // The header fields in rows 420 twips apart, from 120 to 2640, each row
    // a caption and its field twice over.
    forma.capa_2->addWidget(chkInfoCorvalo, 6, 2, 1, 2);
    ColocaEnFilas(forma.frameMovilEncabezado, forma.capa_2, {120, 2160, 4680, 7200}, {2010, 2400, 2400, 3000});
    m_detalle->coloca(forma.framePartidas, 0, 120, 10335, 2415);
    m_detalle->coloca(forma.frameTotales, 120, 3480, 10095, 2775);
    m_plegables.agrega(
        {
            {"frameDatosCliente", m_encabezado.get(), forma.cmdVerDatosCliente, forma.frameDatosCliente,
             forma.frameDatosClienteContenido, 3120, 2895, {"frameRelacionados", "frameAddendas", "frameComplementos"}},
            {"frameRelacionados", m_encabezado.get(), forma.cmdVerCompRelacionados, forma.frameRelacionados,
             forma.frameRelacionadosContenido, 3790, 4335, {"frameAddendas", "frameComplementos"}},
            {"frameAddendas", m_encabezado.get(), forma.cmdVerAddenda, forma.frameAddendas, forma.frameAddendasContenido,
             4560, 3735, {"frameComplementos"}},
            {"frameComplementos", m_encabezado.get(), forma.cmdVerComplemento, forma.frameComplementos,
             forma.frameComplementosContenido, 5280, 1215, {}},
            {"frameImpuestos", m_detalle.get(), forma.cmdVerDetalleImpuestos, forma.frameImpuestos,
             forma.frameImpuestosContenido, 2760, 2415, {"frameTotales"}},
        },
        this, [this](const QString &panel) { m_plegables.pon(panel, !m_plegables.desplegado(panel)); });
    m_plegables.terminaEn(m_encabezado.get(), QStringLiteral("frameComplementos"));
    m_plegables.terminaEn(m_detalle.get(), QStringLiteral("frameTotales"));
    // The panels and the detail blocks are white.
    forms::PintaBlanco({forma.frameDatosCliente, forma.frameRelacionados, forma.frameAddendas, forma.frameComplementos,
                        forma.frameImpuestos, forma.frameDatosGenerales, forma.framePartidas, forma.frameTotales});
    // Fields other windows read and write, outside the window's visible area.
    forma.frameDatosGenerales->hide();
    for (QCheckBox *c : {chkPagare, chkGarantia, chkServicio, chkPromocion, chkCupon})
        c->hide();
    for (auto [chk, nombre] : {std::pair{chkPagare, "chkPagare"}, std::pair{chkServicio, "chkServicio"},
                               std::pair{chkGarantia, "chkGarantia"}, std::pair{chkPromocion, "chkPromocion"},
                               std::pair{chkCupon, "chkCupon"}})
        connect(chk, &QCheckBox::toggled, this, [this, n = QString::fromLatin1(nombre)](bool si) {
            Extra &e = m_extras[n];
            if (si) {
                e.texto = e.guardado;
            } else {
                e.guardado = e.texto;
                e.texto.clear();
            }
        });
    // The title check boxes unfold and fold their panels.
    for (auto [chk, nombre] : {std::pair{chkTipoRelacion, "frameRelacionados"}, std::pair{chkAddenda, "frameAddendas"},
                               std::pair{chkComplemento, "frameComplementos"}})
        connect(chk, &QCheckBox::toggled, this,
                [this, n = QString::fromLatin1(nombre)](bool si) {
                    m_plegables.pon(n, si);
                    if (!si)
                        ayuda::MostrarAyuda(ClaveAyuda(n));
                });
}

void frmFacturar::instalaFiltros()
{
    // Key filters: free text upper-cased; RFC and numbers filtered. The
    // remarks, the addenda's fields, the foreign tax number and the term
    // take what is typed.
    for (QWidget *w : std::initializer_list<QWidget *>{txtNombreCliente, txtDireccion, txtNumCtaPag, txtSerieAnterior,
                                                       txtConfirmacion})
        forms::instalaFiltro(w, forms::FiltraTexto, true);
    forms::instalaFiltro(txtIngresoPor, nullptr, true);
    forms::instalaFiltro(txtMetodoPago, SoloLetras, true);
    connect(txtNumCtaPag, &QLineEdit::editingFinished, this, [this] {
        const qsizetype n = txtNumCtaPag->text().trimmed().size();
        if (n > 0 && n < 4) {
            ui::messages().info(QStringLiteral("En el NumDeCuenta La longitud minima para esta campo es de 4 digitos"),
                                QStringLiteral("NUVFAC"));
            marcar(QStringLiteral("txtNumCtaPag"), true);
            txtNumCtaPag->setFocus();
        } else {
            marcar(QStringLiteral("txtNumCtaPag"), false);
        }
    });
    forms::instalaFiltro(txtRFC, forms::FiltraRFC, true);
    for (QWidget *w : std::initializer_list<QWidget *>{txtLugarExpedicion, txtFolioAnterior})
        forms::instalaFiltro(w, forms::FiltraNumeros);
    // The receiver's address: upper case and text; a foreign-trade receiver's
    // postal code takes any key.
    for (QWidget *w : std::initializer_list<QWidget *>{txtColonia, txtCiudad, txtEstado, txtDelegacion, txtPais, txtRegimen})
        forms::instalaFiltro(w, forms::FiltraTexto, true);
    forms::FiltroTeclado *filtroCP = forms::instalaFiltro(txtCodigoPostal, forms::FiltraNumeros);
    connect(txtComplementos, &QComboBox::currentTextChanged, this, [filtroCP](const QString &t) {
        filtroCP->ponFiltro(t == QLatin1String("COMERCIO EXTERIOR") ? nullptr : forms::FiltraNumeros);
    });
    forms::instalaFiltro(tdbTipoCambio, forms::SoloNumerosCalculos);
    // The amounts the user may type over take numbers only; leaving any
    // amount box checks it against the total (eventFilter).
    for (QLineEdit *e : {tdbSubtotal, tdbDescuento, tdbTotal})
        forms::instalaFiltro(e, forms::SoloNumerosCalculos);
    for (QLineEdit *e : cajasImporte())
        e->installEventFilter(this);
}

void frmFacturar::conectar()
{    // Handlers. User actions only (activated/clicked), so filling from code
    // runs the cascades explicitly.
    connect(cmbDocumento, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_cargando)
            cmbDocumento_Click();
    });
    connect(cmbSucursal, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_cargando)
            cmbsucursal_Click();
    });
    connect(txtSerie, &QComboBox::currentTextChanged, this, [this](const QString &t) { SerieDocumento = t.trimmed(); });
    connect(txtRFC, &QComboBox::activated, this, [this] { LlenarCampos(QStringLiteral("RFC"), txtRFC->currentText()); });
    connect(txtNombreCliente, &QComboBox::activated, this,
            [this] { LlenarCampos(QStringLiteral("CONTRIBUYENTE"), txtNombreCliente->currentText()); });
    connect(txtRegimenFiscalReceptor, &QComboBox::activated, this, [this] { regimenElegido(); });
    connect(txtUsoCFDI, &QComboBox::activated, this, [this] { usoElegido(); });
    // Leaving these boxes runs their cascade as choosing does (eventFilter).
    for (QWidget *w : std::initializer_list<QWidget *>{txtRegimenFiscalReceptor, txtUsoCFDI, txtCodigoPostal})
        w->installEventFilter(this);
    connect(txtExportacion, &QComboBox::activated, this, [this] {
        const QString a = AvisoExportacion(txtExportacion->currentText(), txtComplementos->currentText());
        if (!a.isEmpty())
            ui::messages().plain(a);
    });
    connect(txtPeriodicidad, &QComboBox::activated, this, [this] {
        catalogs40::ListaCombo meses;
        if (txtPeriodicidad->currentText().left(2) == QLatin1String("05")) {
            txtRegimen->setText(QStringLiteral("621"));
            catalogs40::FiltraMesesPorPeriodicidad(m_db, QStringLiteral("05"), meses);
        } else {
            catalogs40::FiltraMesesPorPeriodicidad(m_db, QString(), meses);
            QString regimen = txtRegimen->text(), cp = txtCodigoPostal->text();
            catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp);
            txtRegimen->setText(regimen);
            txtCodigoPostal->setText(cp);
        }
        meses.indice = -1;
        meses.texto.clear();
        llena(txtMeses, meses);
        txtMeses->setCurrentIndex(-1);
    });
    connect(txtCodigoPostal, &QLineEdit::textChanged, this,
            [this] { DireccionPorCodigoPostal(m_db, cajasReceptor(), txtCodigoPostal->text()); });
    connect(txtComplementos, &QComboBox::activated, this, [this] { complementoElegido(); });
    connect(chkImpuestoPartida, &QCheckBox::toggled, this, [this] { CalcularTotales(); });
    connect(chckDetallado, &QCheckBox::toggled, this, [](bool si) { shell::sistema().ReporteDetallado = si ? 1 : 0; });
    connect(cmdAgregarPartida, &QPushButton::clicked, this, [this] { abrirDetalle(1); });
    connect(cmdModificarPartida, &QPushButton::clicked, this, [this] { abrirDetalle(2); });
    connect(cmdEliminarPartida, &QPushButton::clicked, this, [this] { eliminarPartida(); });
    m_relacionados = new ListaRelacionados(
        m_db, {txtTipoRelacion, txtSerieRelacionado, txtFolioRelacionado, txtUUID, MSFGrelacionados}, this);
    connect(cmdAgregarRelacionado, &QPushButton::clicked, m_relacionados, &ListaRelacionados::agregar);
    connect(cmdEliminarRelacionado, &QPushButton::clicked, m_relacionados, &ListaRelacionados::eliminar);
    connect(chkTipoRelacion, &QCheckBox::toggled, this,
            [this, titulo = findChild<QLabel *>(QStringLiteral("lblTipoRelacion")),
             marco = findChild<QWidget *>(QStringLiteral("frmTipoRel"))](bool si) {
                for (QWidget *w : std::initializer_list<QWidget *>{titulo, txtTipoRelacion, marco})
                    w->setEnabled(si);
            });
    emit chkTipoRelacion->toggled(false);
    // Receiver autocompletion while typing.
    new CompletadoReceptor(txtRFC, txtNombreCliente, [this] { BorrarReceptor(); }, this, [this](QComboBox *c) {
        LlenarCampos(c == txtRFC ? QStringLiteral("RFC") : QStringLiteral("CONTRIBUYENTE"), c->currentText());
    });
    connect(cmdAgregarCampo, &QPushButton::clicked, this, [this] { agregarCampoAddenda(); });
    connect(cmdEliminarCampo, &QPushButton::clicked, this, [this] {
        // Removing the last row (or the blank one) leaves the blank row and
        // says that the list is empty.
        const bool ultima = PartidaAddenda <= 1;
        if (ultima)
            MSFGaddenda->insertRow(MSFGaddenda->rowCount());
        const int r = MSFGaddenda->currentRow() >= 0 ? MSFGaddenda->currentRow() : 0;
        if (r < MSFGaddenda->rowCount())
            MSFGaddenda->removeRow(r);
        if (ultima)
            ui::messages().info(QStringLiteral("No existen partidas en la Addenda"), QStringLiteral("NUVFAC (validando partidas)"));
        if (PartidaAddenda > 0)
            --PartidaAddenda;
    });
    // Each switch enables its picker with the picker's caption.
    connect(chkAddenda, &QCheckBox::toggled, this, [this, titulo = findChild<QLabel *>(QStringLiteral("lblTitulo"))](bool si) {
        if (!si)
            txtTitulo->setCurrentIndex(-1);
        for (QWidget *w : std::initializer_list<QWidget *>{titulo, txtTitulo, txtNombreCampo, txtValorCampo, cmdAgregarCampo,
                                                           MSFGaddenda, chkAddendaPdf})
            w->setEnabled(si);
    });
    connect(chkComplemento, &QCheckBox::toggled, this,
            [this, titulo = findChild<QLabel *>(QStringLiteral("lblTipoComplemento"))](bool si) {
                if (!si)
                    txtComplementos->setCurrentIndex(-1);
                titulo->setEnabled(si);
                txtComplementos->setEnabled(si);
            });
    emit chkAddenda->toggled(false);
    emit chkComplemento->toggled(false);
    connect(txtTitulo, &QComboBox::activated, this, [this] {
        // A receiver with a window of its own opens it; the others take free rows.
        const QString v = VentanaAddenda(txtTitulo->currentText());
        if (!v.isEmpty() && shell::ventanas().tiene(v))
            shell::ventanas().abrir(v, nullptr);
    });
    connect(cmdGenerar, &QPushButton::clicked, this, [this] { GenerarDocumento(); });
    ConectaRfcGenerico(cajasReceptor(), this);
    connect(cmdBuscar, &QPushButton::clicked, this, [this] { buscarCliente(); });
    connect(MSFGfactura, &QTableWidget::cellDoubleClicked, this, [this] { abrirDetalle(2); });
    MSFGfactura->installEventFilter(this);
    connect(cmdPreview, &QPushButton::clicked, this, [this] { GenerarDocumento(true); });
    connect(chkInfoCorvalo, &QCheckBox::toggled, this, [this](bool marcado) {
        if (marcado && abreInfoPedido())
            abreInfoPedido()(this, m_db, m_ctx.usuario, &FolioTempInfoCorvalo, txtNombreCliente->currentText());
    });
    connect(&m_partidas, &lines::PartidasDocumento::partidaAgregada, this, [this] {
        // The per-line-tax choice is fixed once the document has a line.
        chkImpuestoPartida->setEnabled(false);
        mostrarPartidas();
        ActualizarGridImpuestos();
    });
    connect(&m_partidas, &lines::PartidasDocumento::partidaModificada, this, [this] {
        mostrarPartidas();
        ActualizarGridImpuestos();
    });
}

bool frmFacturar::eventFilter(QObject *o, QEvent *e)
{
    if (eligeMetodoPago(o, e))
        return true;
    // Past 98 characters, blanks at either end not counted, the payment
    // method takes only Enter and Backspace.
    if (o == txtMetodoPago && e->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent *>(e)->text();
        if (t.size() == 1 && t.at(0).unicode() >= 32 && txtMetodoPago->currentText().trimmed().size() > 98)
            return true;
    }
    // Enter on a line opens it for a change, as a double click does.
    if (o == MSFGfactura && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            abrirDetalle(2);
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut) {
        // Leaving the box, not opening its list or another window.
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) {
            // Leaving a receiver box fills the receiver, its text changed or not.
            if (o == txtRFC) {
                LlenarCampos(QStringLiteral("RFC"), txtRFC->currentText());
                QuitaRfcGenerico(cajasReceptor());
            } else if (o == txtNombreCliente) {
                LlenarCampos(QStringLiteral("CONTRIBUYENTE"), txtNombreCliente->currentText());
            } else if (o == txtRegimenFiscalReceptor)
                regimenElegido(true);
            else if (o == txtUsoCFDI)
                usoElegido();
            else if (o == txtCodigoPostal)
                DireccionPorCodigoPostal(m_db, cajasReceptor(), txtCodigoPostal->text());
            else if (o == txtMetodoPago)
                reglaMetodoPago();
            else if (o == txtMoneda)
                reglaTipoCambio(true);
            else if (auto *caja = qobject_cast<QLineEdit *>(o); caja && cajasImporte().contains(caja))
                importeDejado(caja);
        }
    }
    if (const auto a = m_ayuda.constFind(o); a != m_ayuda.cend()) {
        const QEvent::Type t = e->type();
        if ((t == QEvent::FocusIn && a->foco) || (t == QEvent::MouseMove && a->raton) ||
            (t == QEvent::MouseButtonPress && a->panel && m_plegables.tiene(a->control) &&
             !m_plegables.desplegado(a->control)))
            ayuda::MostrarAyuda(ClaveAyuda(a->control));
    }
    return QWidget::eventFilter(o, e);
}

void frmFacturar::cmdSalir_Click()
{
    lines::BorraEscalonados(captura());
    close();
}

void frmFacturar::closeEvent(QCloseEvent *e)
{
    if (lines::frmDetFactura *detalle = dialogoLinea())
        detalle->close();
    BorrarAddendaCaptura(m_db, documento(), m_ctx.usuario, QString(), 0);
    BorrarComplementosCaptura(); // a Carta Porte staged under FolioTempCP stays
    FolioTempCP = 0;
    BorrarInfoCorvaloCaptura();
    e->accept();
}

void frmFacturar::setAbrirInfoPedido(AbreInfoPedido abre) { abreInfoPedido() = std::move(abre); }

const frmFacturar::AbreInfoPedido &frmFacturar::abrirInfoPedido() { return abreInfoPedido(); }

ContextoCaptura ContextoCapturaDelSistema(db::Db &db)
{
    shell::Sistema &s = shell::sistema();
    ContextoCaptura c;
    c.usuario = s.UsuarioActual;
    c.nombrePC = s.NombrePC;
    c.esClienteCorvalo = s.EsClienteCorvalo;
    c.esClienteBALSIR = s.EsClienteBALSIR;
    c.carpetaPrograma = signing::CarpetaArchivosPrograma();
    // Without the installation's key no password can be recovered; the
    // capture still opens and Generate says why it cannot seal.
    if (auto proteccion = signing::ProteccionClave::deInstalacion())
        c.series = std::make_shared<signing::RegistroSeries>(db, c.carpetaPrograma, *proteccion);
    c.certificadoVencido = [&db, carpeta = c.carpetaPrograma](const QString &serie) {
        return signing::CertificadoDeSerieVencido(db, carpeta, serie);
    };
    return c;
}

void registerInvoicingWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmFacturar"), [](QWidget *parent) -> QWidget * {
        db::Db *db = shell::sistema().db();
        return db ? new frmFacturar(*db, ContextoCapturaDelSistema(*db), parent) : nullptr;
    });
}

} // namespace nuv::invoicing
