#include "invoicing/frmFacturar.h"

#include "shell/core/HoraMexico.h"
#include "ayuda/Ayuda.h"
#include "catalogs40/ClavesCatalogo.h"
#include "catalogs40/ConsultaCatalogos40.h"
#include "cfdi40/Generacion40.h"
#include "customers/frmGridClientes.h"
#include "invoicing/ControlesCaptura.h"
#include "invoicing/Guardado.h"
#include "invoicing/ListaRelacionados.h"
#include "invoicing/ReglasCaptura.h"
#include "invoicing/Totales.h"
#include "invoicing/Validacion.h"
#include "lines/EntradaPartida.h"
#include "lines/frmDetFactura.h"
#include "platform/db/Db.h"
#include "platform/report/Viewer.h"
#include "printing/ImpresionGenerada.h"
#include "printing/VistaPrevia.h"
#include "platform/text/Format.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "platform/ui/Tamano.h"
#include "shell/common/TextCleanup.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/forms/FiltrosTeclado.h"
#include "shell/main/Comandos.h"
#include "shell/main/Permisos.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SelloDocumentoDb.h"
#include "stamping/Despachador.h"
#include "ui_frmFacturar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHash>
#include <QRadioButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <optional>
#include <tuple>
#include <type_traits>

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

Decimal valor(const QLineEdit *e)
{
    QString t = e->text();
    t.remove(QLatin1Char(',')).remove(QLatin1Char('$'));
    bool ok = false;
    const Decimal d = Decimal::fromString(t.trimmed(), &ok);
    return ok ? d : Decimal();
}

void llena(QComboBox *c, const catalogs40::ListaCombo &l)
{
    catalogs40::CopiaACombo(l, c);
}

void aviso(const Aviso &a)
{
    const QString titulo = a.titulo.isEmpty() ? ui::productTitle() : a.titulo;
    if (a.icono == IconoAviso::Exclamacion)
        ui::messages().warning(a.mensaje, titulo);
    else if (a.icono == IconoAviso::Ninguno)
        ui::messages().plain(a.mensaje, titulo);
    else
        ui::messages().info(a.mensaje, titulo);
}

} // namespace

QString VentanaComplemento(const QString &complemento)
{
    static const QHash<QString, QString> ventanas{
        {QStringLiteral("IMPLOCALES"), QStringLiteral("frmImpLocales")},
        {QStringLiteral("INE"), QStringLiteral("frmComplementoINE")},
        {QStringLiteral("COMERCIO EXTERIOR"), QStringLiteral("frmComercioExterior")},
        {QStringLiteral("NOTARIOS PUBLICOS"), QStringLiteral("frmNotariosPublicos")},
        {QStringLiteral("SER. PAR. CONSTRUCCION"), QStringLiteral("frmServParConstruccion")},
        {QStringLiteral("IEDU"), QStringLiteral("frmComplementoIEDU")},
        {QStringLiteral("VEHICULOS USADOS"), QStringLiteral("frmComplementoVehiculosUsados")},
        {QStringLiteral("CARTA PORTE"), QStringLiteral("frmComplementoCartaPorte")},
    };
    return ventanas.value(complemento);
}

QString ClaveAyuda(const QString &control)
{
    return ayuda::ClaveAyuda(QStringLiteral("frmFacturar"), control);
}

namespace {

// Who saves and how (1 generate, 2 preview).
EntornoGuardado entornoGuardado(const ContextoCaptura &ctx, int modo)
{
    EntornoGuardado e;
    e.usuario = ctx.usuario;
    e.nombrePC = ctx.nombrePC;
    e.modoOperacion = modo;
    e.esClienteBALSIR = ctx.esClienteBALSIR;
    e.esClienteCorvalo = ctx.esClienteCorvalo;
    return e;
}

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
    return {PaginaPaneles::pixeles(10965), PaginaPaneles::pixeles(8999)};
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
    const auto px = &PaginaPaneles::pixeles;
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
    m_encabezado = std::make_unique<PaginaPaneles>(forma.frameMovilEncabezado);
    m_detalle = std::make_unique<PaginaPaneles>(forma.frameMovilDetalle);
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
    const struct {
        const char *nombre;
        PaginaPaneles *pagina;
        QPushButton *boton;
        QWidget *marco, *cuerpo;
        int top, alto;
        QStringList mueve;
    } paneles[] = {
        {"frameDatosCliente", m_encabezado.get(), forma.cmdVerDatosCliente, forma.frameDatosCliente,
         forma.frameDatosClienteContenido, 3120, 2895, {"frameRelacionados", "frameAddendas", "frameComplementos"}},
        {"frameRelacionados", m_encabezado.get(), forma.cmdVerCompRelacionados, forma.frameRelacionados,
         forma.frameRelacionadosContenido, 3790, 4335, {"frameAddendas", "frameComplementos"}},
        {"frameAddendas", m_encabezado.get(), forma.cmdVerAddenda, forma.frameAddendas, forma.frameAddendasContenido, 4560,
         3735, {"frameComplementos"}},
        {"frameComplementos", m_encabezado.get(), forma.cmdVerComplemento, forma.frameComplementos,
         forma.frameComplementosContenido, 5280, 1215, {}},
        {"frameImpuestos", m_detalle.get(), forma.cmdVerDetalleImpuestos, forma.frameImpuestos,
         forma.frameImpuestosContenido, 2760, 2415, {"frameTotales"}},
    };
    for (const auto &p : paneles) {
        const QString nombre = QString::fromLatin1(p.nombre);
        p.boton->setFixedSize(PaginaPaneles::pixeles(255), PaginaPaneles::pixeles(255));
        p.pagina->panel(nombre, p.marco, p.cuerpo, p.top, p.alto, p.mueve);
        connect(p.boton, &QPushButton::clicked, this, [this, nombre, pagina = p.pagina] { ponPanel(nombre, !pagina->desplegado(nombre)); });
        m_paneles.insert(nombre, p.cuerpo);
        m_paginaDe.insert(nombre, p.pagina);
    }
    m_encabezado->ajusta(QStringLiteral("frameComplementos"));
    m_detalle->ajusta(QStringLiteral("frameTotales"));
    // The panels and the detail blocks are white.
    for (QWidget *w : {forma.frameDatosCliente, forma.frameRelacionados, forma.frameAddendas, forma.frameComplementos,
                       forma.frameImpuestos, forma.frameDatosGenerales, forma.framePartidas, forma.frameTotales}) {
        w->setAutoFillBackground(true);
        QPalette color = w->palette();
        color.setColor(QPalette::Window, Qt::white);
        w->setPalette(color);
    }
    // Fields other Parts read and write, outside the window's visible area.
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
                    ponPanel(n, si);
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

void frmFacturar::conectarReglas()
{
    // "Salir" removes the user's staged line rows before closing; the close
    // box leaves them.
    connect(cmdSalir, &QPushButton::clicked, this, [this] { cmdSalir_Click(); });
    // The payment method decides the form of payment at every change of its
    // text (from code too) and on leaving the box; a choice first asks for
    // the voucher type.
    // A pick from the list (mouse, keys, wheel) is a click: its handler
    // alone decides, so a pick without a voucher type changes nothing.
    connect(txtMetodoPago, &QComboBox::currentTextChanged, this, [this] {
        if (m_eligiendoMetodo)
            m_eligiendoMetodo = false;
        else
            reglaMetodoPago();
    });
    connect(txtMetodoPago, &QComboBox::activated, this, [this] {
        m_eligiendoMetodo = false;
        txtMetodoPago_Click();
    });
    txtMetodoPago->view()->installEventFilter(this);
    txtMetodoPago->view()->viewport()->installEventFilter(this);
    // Any change of the currency (a choice, a preset) sets the mask and the
    // totals; leaving its box applies the exchange-rate rule.
    connect(txtMoneda, &QComboBox::currentTextChanged, this, [this] {
        if (!m_cargando)
            monedaCambiada();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{txtMetodoPago, txtMoneda})
        w->installEventFilter(this);
}

void frmFacturar::txtMetodoPago_Click()
{
    if (txtTipoDeComprobante->currentText().isEmpty()) {
        ui::messages().plain(QStringLiteral("Seleccione primero un Tipo de Comprobante"));
        return;
    }
    reglaMetodoPago();
}

void frmFacturar::reglaMetodoPago()
{
    txtFormaPago->setEditText(FormaPagoPorMetodo(txtMetodoPago->currentText()));
}

void frmFacturar::conectarAyuda()
{
    enum : int { F = 1, M = 2, C = 4 };
    auto w = [this](const char *nombre) { return findChild<QWidget *>(QString::fromLatin1(nombre)); };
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
        if (!control)
            continue;
        const ControlAyuda a{QString::fromLatin1(nombre), (eventos & F) != 0, (eventos & M) != 0, (eventos & C) != 0};
        for (QWidget *r : ayuda::VigilaAyuda(control, this, a.raton, this))
            m_ayuda.insert(r, a);
    }
    connect(cmdAyuda, &QPushButton::clicked, this, [this] {
        if (shell::sistema().ModoAyuda)
            ayuda::CerrarAyuda();
        else
            ayuda::AbrirAyuda(this);
    });
}

void frmFacturar::cargar()
{
    m_cargando = true;
    if (shell::sistema().ModoAyuda)
        ayuda::AbrirAyuda(this);
    cmbDocumento->clear();
    for (const auto &t : TiposDocumento())
        cmbDocumento->addItem(t.nombre);
    llenaCatalogosEncabezado();
    txtTitulo->clear();
    for (const QString &a : kAddendas)
        txtTitulo->addItem(a);
    txtTitulo->setCurrentIndex(-1);
    txtComplementos->clear();
    for (const QString &c : kComplementos)
        txtComplementos->addItem(c);
    txtComplementos->setCurrentIndex(-1);
    txtNumProyecto->setVisible(m_ctx.esClienteBALSIR);
    // Its caption ("N° Proyecto:") shows and hides with it.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == txtNumProyecto)
            l->setVisible(m_ctx.esClienteBALSIR);
    chkInfoCorvalo->setVisible(m_ctx.esClienteCorvalo);
    shell::sistema().FormatoMoneda = QStringLiteral("$##,###,###,##0.00");
    shell::sistema().ReporteDetallado = 0;
    m_cargando = false;
    CargarSucursalesClientes();
    SeriesPorSucursal();
    txtPlazo->setText(QStringLiteral("0"));
    TabControl->setCurrentIndex(0);
    // Pesos need no rate of their own: 1.
    monedaElegida(false);
}

void frmFacturar::llenaCatalogosEncabezado()
{
    LlenaCatalogo(m_db, txtRegimenFiscalReceptor, catalogs40::LlenaComboRegimenReceptor, true);
    LlenaCatalogo(m_db, txtExportacion, catalogs40::LlenaComboExportacion, false);
    LlenaCatalogo(m_db, txtPeriodicidad, catalogs40::LlenaComboPeriodicidad, true);
    LlenaCatalogo(m_db, txtMeses, catalogs40::LlenaComboMeses, true);
    LlenaCatalogo(m_db, txtFormaPago, catalogs40::LlenaComboFormaPago, true);
    // The loader chooses pesos, the currency of most documents.
    LlenaCatalogo(m_db, txtMoneda, catalogs40::LlenaComboMoneda, false);
    LlenaCatalogo(m_db, txtMetodoPago, catalogs40::LlenaComboMetodoPago, true);
    LlenaCatalogo(m_db, txtTipoRelacion, catalogs40::LlenaComboTipoRelacion, true);
    {
        catalogs40::ListaCombo residencia, pais;
        catalogs40::LlenaComboPais(m_db, residencia, pais);
        llena(txtResidenciaFiscal, residencia);
        llena(txtPais, pais);
    }
    LlenaCatalogo(m_db, txtUsoCFDI, catalogs40::LlenaComboUsoCFDI, true);
}

void frmFacturar::CargarSucursalesClientes()
{
    m_cargando = true;
    cmbSucursal->clear();
    // In the order the database returns them: the first one is the default.
    db::Query q = m_db.query(QStringLiteral("SELECT SUCURSAL, IVA FROM SUCURSALES"));
    while (q.next()) {
        cmbSucursal->addItem(q.text(QStringLiteral("SUCURSAL")));
        tdbPorcentajeIva->setText(q.text(QStringLiteral("IVA")));
    }
    // With no branch the customer lists stay empty.
    LlenaListasClientes(m_db, txtRFC, txtNombreCliente, cmbSucursal->count() > 0);
    cmbSucursal->setCurrentIndex(cmbSucursal->count() > 0 ? 0 : -1);
    cmbDocumento->setCurrentIndex(0);
    m_cargando = false;
    cmbsucursal_Click();
    // With no branch the type is still chosen, and its series looked for.
    if (cmbSucursal->currentText().isEmpty())
        cmbDocumento_Click();
    cargarExtras();
}

void frmFacturar::ponPanel(const QString &frame, bool desplegado)
{
    PaginaPaneles *p = m_paginaDe.value(frame);
    if (!p)
        return;
    p->pon(frame, desplegado);
    p->ajusta(p == m_detalle.get() ? QStringLiteral("frameTotales") : QStringLiteral("frameComplementos"));
}

bool frmFacturar::panelDesplegado(const QString &frame) const
{
    const QWidget *c = m_paneles.value(frame);
    return c && !c->isHidden();
}

void frmFacturar::cmbsucursal_Click()
{
    forms::pintaFondo(cmbSucursal, forms::kColorNormal);
    // The place of issue and the issuer's regime are those of the chosen branch.
    QString regimen = txtRegimen->text(), cp = txtLugarExpedicion->text();
    if (!cmbSucursal->currentText().isEmpty() &&
        catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp)) {
        txtRegimen->setText(regimen);
        txtLugarExpedicion->setText(cp);
    }
    if (!cmbSucursal->currentText().isEmpty() && !cmbDocumento->currentText().isEmpty())
        cmbDocumento_Click();
}

void frmFacturar::cmbDocumento_Click()
{
    const QString tipo = cmbDocumento->currentText();
    const TipoDocumento *t = BuscarTipoDocumento(tipo);
    if (!t)
        return;
    m_partidas.tipoDocumento = tipo;
    if (tipo != kFacturaGlobal)
        txtIngresoPor->setText(t->ingresoPor);
    {
        catalogs40::ListaCombo l;
        catalogs40::FiltraTipoComprobante(m_db, tipo, l);
        llena(txtTipoDeComprobante, l);
    }
    const bool global = tipo == kFacturaGlobal;
    txtNombreCliente->setEnabled(!global);
    txtRFC->setEnabled(!global);
    txtPeriodicidad->setEnabled(global);
    txtMeses->setEnabled(global);
    dtpAnio->setEnabled(global);
    auto varsis = [this](bool receptor) {
        db::Query v = m_db.query(QStringLiteral("SELECT * FROM VARSIS"));
        if (!v.next())
            return;
        if (receptor) {
            txtNombreCliente->setEditText(v.text(QStringLiteral("DENOMINACION")));
            txtRFC->setEditText(v.text(QStringLiteral("RFC")));
        }
        txtCodigoPostal->setText(v.text(QStringLiteral("CP")));
        txtCiudad->setEditText(v.text(QStringLiteral("CIUDAD")));
        txtDireccion->setText(v.text(QStringLiteral("DIRECCION")));
    };
    if (!global) {
        txtNombreCliente->setEditText(QString());
        txtRFC->setEditText(QString());
        txtMetodoPago->setEditText(QString());
        txtUsoCFDI->setEditText(QString());
        txtRegimenFiscalReceptor->setEditText(QString());
        txtCodigoPostal->setText(QStringLiteral("00000"));
        txtPeriodicidad->setEditText(QString());
        txtMeses->setEditText(QString());
    } else {
        txtIngresoPor->setText(QStringLiteral("VENTA GLOBAL"));
        txtTipoDeComprobante->setEditText(QStringLiteral("I - Ingreso"));
        txtNombreCliente->setEditText(QStringLiteral("PUBLICO EN GENERAL"));
        txtMetodoPago->setEditText(catalogs40::DescripcionMetodoPago(m_db, QStringLiteral("PUE")));
        txtUsoCFDI->setEditText(catalogs40::DescripcionUsoCFDI(m_db, QStringLiteral("S01")));
        txtRFC->setEditText(kRfcGenericoNacional);
        txtRegimenFiscalReceptor->setEditText(catalogs40::DescripcionRegimenFiscal(m_db, QStringLiteral("616")));
        varsis(false);
    }
    if (tipo == kTraslado) {
        txtMetodoPago->setEditText(QString());
        txtFormaPago->setEditText(QString());
        // Choosing the entry is a choice of the use, with its cascade.
        if (catalogs40::SeleccionaClaveCombo(txtUsoCFDI, QStringLiteral("S01")))
            usoElegido();
        txtMoneda->setEditText(
            QStringLiteral("XXX - Los códigos asignados para las transacciones en que intervenga ninguna moneda"));
        QString regimen = txtRegimen->text(), cp = txtCodigoPostal->text();
        catalogs40::CargaDatosSucursal(m_db, cmbSucursal->currentText(), regimen, cp);
        txtRegimen->setText(regimen);
        txtCodigoPostal->setText(cp);
        for (QLineEdit *e : {tdbSubtotal, TDBTotalImpuestosTraslados, TDBTotalImpuestosRetenidos, tdbTotal})
            e->setText(QStringLiteral("0"));
        varsis(true);
    } else if (Clave(txtMoneda->currentText()) == QLatin1String("XXX")) {
        // Only a transfer is in no currency: another type takes the
        // currency the window opens with again.
        LlenaCatalogo(m_db, txtMoneda, catalogs40::LlenaComboMoneda, false);
        monedaElegida(false);
    }
    SeriesPorSucursal();
    QList<Aviso> avisos;
    ValidaCampoDocumento(m_db, documento(), &SerieDocumento, &avisos);
}

bool LlenarSeriesDeSucursal(db::Db &db, QComboBox *combo, const QString &sucursal, const QString &tipoDocumento,
                            const QString &nombreTipo)
{
    combo->clear();
    // In the order the database returns them: the first one is the default.
    db::Query q = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE %1 AND TIPO_DOCUMENTO=?")
                               .arg(db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                           {sucursal, tipoDocumento});
    QStringList series;
    while (q.next()) {
        const QString s = q.text(QStringLiteral("SERIE"));
        series << (s.trimmed().isEmpty() ? QStringLiteral(" ") : s);
    }
    if (series.isEmpty()) {
        ui::messages().plain(QStringLiteral("La Sucursal no cuenta con Serie para ese Tipo de Documento ") +
                                (nombreTipo.isEmpty() ? tipoDocumento : nombreTipo) +
                            QStringLiteral(", Ingrese una Serie en Sellos Digitales"));
        if (shell::ventanas().tiene(QStringLiteral("frmfoliacion")))
            shell::ventanas().abrir(QStringLiteral("frmfoliacion"), nullptr);
        return false;
    }
    combo->addItems(series);
    combo->setCurrentIndex(0);
    return true;
}

void frmFacturar::SeriesPorSucursal()
{
    txtSerie->clear();
    const TipoDocumento *t = BuscarTipoDocumento(cmbDocumento->currentText());
    if (!t) {
        ui::messages().error(QStringLiteral("Debe Seleccionar primero un Tipo de Documento."), QStringLiteral("NUVCFDIR"));
        return;
    }
    m_tipoDocumento = t->clafiel;
    if (!LlenarSeriesDeSucursal(m_db, txtSerie, cmbSucursal->currentText(), m_tipoDocumento, cmbDocumento->currentText()))
        return;
    SerieDocumento = txtSerie->currentText().trimmed();
}

void frmFacturar::LlenarCampos(const QString &columna, const QString &valor)
{
    if (valor.trimmed().isEmpty())
        return;
    const bool porRfc = columna == QLatin1String("RFC");
    // An entry chosen from the list names exactly its customer, also when
    // several share the RFC or the name.
    QComboBox *caja = porRfc ? txtRFC : txtNombreCliente;
    const int i = caja->currentIndex();
    const bool entrada = i >= 0 && caja->itemText(i).trimmed() == valor.trimmed() && caja->itemData(i).isValid();
    // Column names come from the two callers, never from input.
    QString sql = QStringLiteral("SELECT RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, "
                                 "PAIS, PLAZO, CORREO, NUMCTAPAG, REGIMENFISCALRECEPTOR "
                                 "FROM CLIENTES WHERE %1=?")
                      .arg(porRfc ? QStringLiteral("RFC") : QStringLiteral("CONTRIBUYENTE"));
    QVariantList parametros{valor.trimmed()};
    if (entrada) {
        sql += QStringLiteral(" AND ID=?");
        parametros << caja->itemData(i);
    }
    db::Query q = m_db.query(sql + QStringLiteral(" ORDER BY ID"), parametros);
    // Every row fills the receiver in turn: with several matches and no entry
    // chosen, the last one stands (and a term box emptied by the first row
    // takes the next row's term).
    QList<QHash<QString, QString>> filas;
    while (q.next()) {
        QHash<QString, QString> fila;
        for (const char *c : {"RFC", "CONTRIBUYENTE", "DIRECCION", "COLONIA", "CIUDAD", "ESTADO", "DELEGACION", "CP", "PAIS",
                              "PLAZO", "CORREO", "NUMCTAPAG", "REGIMENFISCALRECEPTOR"})
            fila[QString::fromLatin1(c)] = q.text(QString::fromLatin1(c));
        filas << fila;
    }
    for (const QHash<QString, QString> &fila : std::as_const(filas))
        llenarConFila(fila, porRfc);
}

void frmFacturar::llenarConFila(const QHash<QString, QString> &fila, bool porRfc)
{
    txtRFC->setEditText(fila[QStringLiteral("RFC")]);
    txtNombreCliente->setEditText(fila[QStringLiteral("CONTRIBUYENTE")]);
    txtCodigoPostal->setText(fila[QStringLiteral("CP")]);
    txtDireccion->setText(fila[QStringLiteral("DIRECCION")]);
    txtColonia->setEditText(fila[QStringLiteral("COLONIA")]);
    txtCiudad->setEditText(fila[QStringLiteral("CIUDAD")]);
    txtEstado->setEditText(fila[QStringLiteral("ESTADO")]);
    txtDelegacion->setEditText(fila[QStringLiteral("DELEGACION")]);
    paisDelCliente(fila[QStringLiteral("PAIS")]);
    // An empty term box starts at 0; one that holds a term takes the customer's.
    txtPlazo->setText(txtPlazo->text().isEmpty() ? QStringLiteral("0") : fila[QStringLiteral("PLAZO")]);
    txtCorreoElectronico->setText(fila[QStringLiteral("CORREO")]);
    txtNumCtaPag->setText(fila[QStringLiteral("NUMCTAPAG")]);
    if (porRfc)
        return;
    // By name the customer's stored regime comes too (none stored: an empty
    // regime); choosing its entry runs the regime's cascade.
    const QString regimen = fila[QStringLiteral("REGIMENFISCALRECEPTOR")];
    txtRegimenFiscalReceptor->setCurrentIndex(-1);
    txtRegimenFiscalReceptor->setEditText(regimen);
    if (!regimen.trimmed().isEmpty() && catalogs40::SeleccionaClaveCombo(txtRegimenFiscalReceptor, regimen.trimmed()))
        regimenElegido();
}

bool frmFacturar::eligeMetodoPago(QObject *o, QEvent *e)
{
    QAbstractItemView *lista = txtMetodoPago->view();
    if (o == lista->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const auto *m = static_cast<QMouseEvent *>(e);
        if (m->button() == Qt::LeftButton && lista->indexAt(m->position().toPoint()).isValid())
            m_eligiendoMetodo = true;
        return false;
    }
    // Enter picks on the shortcut check that precedes the key press.
    if (o == lista && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Select) && lista->currentIndex().isValid())
            m_eligiendoMetodo = true;
        return false;
    }
    // Arrow keys and the wheel move through the list on the box itself:
    // delivered here so the mark lasts only for this event.
    bool mueve = o == txtMetodoPago && e->type() == QEvent::Wheel;
    if (o == txtMetodoPago && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        mueve = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
    }
    if (!mueve)
        return false;
    m_eligiendoMetodo = true;
    static_cast<QObject *>(txtMetodoPago)->event(e);
    m_eligiendoMetodo = false;
    return true;
}

void frmFacturar::paisDelCliente(const QString &pais)
{
    // The stored country as it stands; it names a list entry only when it
    // is that entry's text. Fiscal residence and tax number are the user's.
    const int i = txtPais->findText(pais, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        txtPais->setCurrentIndex(i);
    else
        txtPais->setEditText(pais);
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
            (t == QEvent::MouseButtonPress && a->panel && m_paneles.value(a->control) &&
             m_paneles.value(a->control)->isHidden()))
            ayuda::MostrarAyuda(ClaveAyuda(a->control));
    }
    return QWidget::eventFilter(o, e);
}

CajasReceptor frmFacturar::cajasReceptor() const
{
    return {txtRFC,      txtNombreCliente, txtDireccion, txtCodigoPostal, txtCorreoElectronico, txtNumCtaPag, txtColonia,
            txtCiudad,   txtEstado,        txtDelegacion, txtPais,        optNacional,          optExtranjero};
}

void frmFacturar::BorrarReceptor()
{
    BorraReceptor(cajasReceptor());
    if (!txtPlazo->text().isEmpty())
        txtPlazo->setText(QStringLiteral("0"));
}

void frmFacturar::agregarCampoAddenda()
{
    for (auto [e, nombre] : {std::pair{txtNombreCampo, "NombreCampo"}, std::pair{txtValorCampo, "ValorCampo"}}) {
        if (e->text().trimmed().isEmpty()) {
            marcar(e->objectName(), true);
            aviso(AvisoRequerido(QString::fromLatin1(nombre), QStringLiteral("NUVCFDIR")));
            e->setFocus();
            return;
        }
        marcar(e->objectName(), false);
    }
    if (PartidaAddenda > 0)
        MSFGaddenda->insertRow(MSFGaddenda->rowCount());
    ++PartidaAddenda;
    const int r = PartidaAddenda - 1;
    MSFGaddenda->setItem(r, 0, new QTableWidgetItem(shell::LimpiarTextoXML(txtNombreCampo->text())));
    MSFGaddenda->setItem(r, 1, new QTableWidgetItem(shell::LimpiarTextoXML(txtValorCampo->text())));
    txtNombreCampo->clear();
    txtValorCampo->clear();
    txtNombreCampo->setFocus();
}

void frmFacturar::cargarExtras()
{
    m_extras.clear();
    const auto leyendas = LeyendasEmisor(m_db);
    if (!leyendas)
        return;
    QCheckBox *const casillas[] = {chkPagare, chkServicio, chkGarantia, chkPromocion, chkCupon};
    for (size_t i = 0; i < leyendas->size(); ++i) {
        QCheckBox *chk = casillas[i];
        const LeyendaEmisor &l = (*leyendas)[i];
        chk->setEnabled(l.activa);
        m_extras[chk->objectName()] = l.activa ? Extra{l.texto, l.texto} : Extra{};
        QSignalBlocker b(chk);
        chk->setChecked(l.activa);
    }
}

void frmFacturar::regimenElegido(bool alSalir)
{
    // The key is the entry's first three characters.
    const QString clave = txtRegimenFiscalReceptor->currentText().left(3).trimmed();
    if (clave.isEmpty())
        return;
    if (cmbDocumento->currentText() == kFacturaGlobal)
        return;
    catalogs40::selecciones().RegimenReceptorSeleccionado = clave;
    {
        catalogs40::ListaCombo usos = catalogs40::LeeDeCombo(txtUsoCFDI);
        catalogs40::ListaCombo regimenes = catalogs40::LeeDeCombo(txtRegimenFiscalReceptor);
        if (catalogs40::FiltraUsoCFDIPorRegimen(m_db, clave, usos, regimenes)) {
            llena(txtUsoCFDI, usos);
            llena(txtRegimenFiscalReceptor, regimenes);
        }
    }
    // Only a choice (not leaving the box) writes the regime to the customer.
    if (alSalir)
        return;
    // Every customer stored with this RFC takes the regime, those of a
    // generic RFC too.
    catalogs40::ActualizaRegimenCliente(m_db, txtRFC->currentText().trimmed(), clave);
}

void frmFacturar::usoElegido()
{
    // The key is the entry's first four characters.
    const QString clave = txtUsoCFDI->currentText().left(4).trimmed();
    if (clave.isEmpty())
        return;
    if (cmbDocumento->currentText() == kFacturaGlobal)
        return;
    catalogs40::selecciones().UsoCFDISeleccionado = clave;
    catalogs40::ListaCombo usos = catalogs40::LeeDeCombo(txtUsoCFDI);
    catalogs40::ListaCombo regimenes = catalogs40::LeeDeCombo(txtRegimenFiscalReceptor);
    if (catalogs40::FiltraRegimenPorUsoCFDI(m_db, clave, usos, regimenes)) {
        llena(txtRegimenFiscalReceptor, regimenes);
        llena(txtUsoCFDI, usos);
    }
}

void frmFacturar::monedaElegida(bool avisar)
{
    monedaCambiada();
    reglaTipoCambio(avisar);
}

void frmFacturar::monedaCambiada()
{
    // A key the catalogue does not hold keeps the mask of the last currency.
    if (const auto d = DecimalesCatalogoMoneda(m_db, Clave(txtMoneda->currentText()))) {
        m_decimales = *d;
        shell::sistema().FormatoMoneda = MascaraMoneda(m_decimales);
    }
    CalcularTotales();
}

void frmFacturar::reglaTipoCambio(bool avisar)
{
    QString aviso;
    if (const auto tc = ReglaTipoCambio(Clave(txtMoneda->currentText()), valor(tdbTipoCambio), &aviso))
        tdbTipoCambio->setText(tc->toString());
    if (avisar && !aviso.isEmpty())
        ui::messages().plain(aviso);
}

void frmFacturar::complementoElegido()
{
    // The complement windows read the total as it stands now.
    CalcularTotales();
    const QString nombre = txtComplementos->currentText();
    // A text that is no entry of the list opens nothing.
    const QString ventana = VentanaComplemento(nombre);
    if (ventana.isEmpty())
        return;
    QMdiArea *area = nullptr;
    for (QWidget *p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea *>(p);
    if (!shell::ventanas().tiene(ventana)) {
        // Its window comes with its own module: nothing to capture yet.
        ui::messages().info(nombre + QStringLiteral(": ") + shell::RegistroVentanas::mensajeNoDisponible(),
                            QStringLiteral("NUVCFDIR"));
        txtComplementos->setCurrentIndex(-1);
        return;
    }
    shell::ventanas().abrir(ventana, area);
}

QMdiArea *frmFacturar::areaMdi() const
{
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QMdiArea *>(p))
            return area;
    return nullptr;
}

lines::frmDetFactura *frmFacturar::dialogoLinea()
{
    auto *d = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
    return d && d->documento() == &m_partidas ? d : nullptr;
}

lines::Captura frmFacturar::captura()
{
    return lines::Captura{m_db, m_ctx.usuario, m_partidas};
}

customers::frmGridClientes *frmFacturar::buscarCliente()
{
    auto *g = new customers::frmGridClientes(m_db, shell::permisosSistema(), customers::frmGridClientes::kAccionElegir);
    g->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar> captura(this);
    g->alElegir = [captura](const customers::Cliente &c) {
        if (!captura)
            return;
        customers::ReceptorCaptura r;
        customers::CopiaAReceptor(c, r, true);
        captura->txtRFC->setEditText(r.txtRFC);
        captura->txtNombreCliente->setEditText(r.txtNombreCliente);
        captura->txtCodigoPostal->setText(r.txtCodigoPostal);
        captura->txtDireccion->setText(r.txtDireccion);
        captura->txtColonia->setEditText(r.txtColonia);
        captura->txtCiudad->setEditText(r.txtCiudad);
        captura->txtEstado->setEditText(r.txtEstado);
        captura->txtDelegacion->setEditText(r.txtDelegacion);
        captura->paisDelCliente(r.txtPais);
        captura->txtPlazo->setText(r.txtPlazo);
        captura->txtCorreoElectronico->setText(r.txtCorreoElectronico);
        captura->txtNumCtaPag->setText(r.txtNumCtaPag);
    };
    if (QMdiArea *area = areaMdi())
        ui::abreSubventana(area, g);
    else
        g->show();
    return g;
}

lines::frmDetFactura *frmFacturar::abrirDetalle(int modo)
{
    const int renglon = renglonSeleccionado();
    if (modo == 2 && renglon == 0)
        return nullptr;
    shell::sistema().ModoOperacion = modo;
    m_partidas.tipoDocumento = cmbDocumento->currentText();
    return lines::AbrirDetFactura(m_db, m_ctx.usuario, m_partidas, modo, renglon, areaMdi());
}

void frmFacturar::eliminarPartida()
{
    if (m_partidas.partidas.isEmpty())
        return;
    // With no line chosen, the first one.
    int r = MSFGfactura->currentRow();
    if (r < 0 || r >= m_partidas.partidas.size())
        r = 0;
    QString error;
    if (!lines::BorraEscalonadosPartida(captura(), m_partidas.partidas[r].control, &error)) {
        // Nothing was removed: the line stays with its staged rows.
        ui::messages().warning(error, QStringLiteral("NUVFAC"));
        return;
    }
    m_partidas.partidas.removeAt(r);
    mostrarPartidas();
    ActualizarGridImpuestos();
    if (m_partidas.partidas.isEmpty())
        ui::messages().info(QStringLiteral("No existen partidas en la factura"), QStringLiteral("NUVFAC (validando partidas)"));
}

int frmFacturar::renglonSeleccionado() const
{
    // With no line chosen, the first one.
    const int r = std::max(0, MSFGfactura->currentRow());
    return r < m_partidas.partidas.size() ? r + 1 : 0;
}

void frmFacturar::mostrarPartidas()
{
    // No lines: one blank row.
    MSFGfactura->setRowCount(0);
    MSFGfactura->setRowCount(std::max(1, int(m_partidas.partidas.size())));
    for (int r = 0; r < m_partidas.partidas.size(); ++r)
        for (int c = 0; c < MSFGfactura->columnCount(); ++c)
            MSFGfactura->setItem(r, c, new QTableWidgetItem(lines::TextoColumnaPartida(m_partidas.partidas[r], c)));
}

void frmFacturar::ActualizarGridImpuestos()
{
    MSFGImpuestos->setRowCount(0);
    db::Query q = m_db.query(QStringLiteral("SELECT ARTICULO, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, "
                                            "IMPORTE, CONTROL, PARTIDA FROM TEMP_IMPUESTOS WHERE FOLIO_TEMP=? AND QUIEN=? "
                                            "ORDER BY CONTROL"),
                             {m_partidas.FolioTempImpuestos, m_ctx.usuario});
    const QString importe = QStringLiteral("#################0.000000");
    while (q.next()) {
        const int r = MSFGImpuestos->rowCount();
        MSFGImpuestos->insertRow(r);
        const QStringList celdas{q.text(QStringLiteral("ARTICULO")),
                                 q.text(QStringLiteral("RETENCIONOTRASLADO")),
                                 text::Format(Decimal::fromVariant(q.value(QStringLiteral("BASE"))), importe),
                                 q.text(QStringLiteral("IMPUESTO")),
                                 q.text(QStringLiteral("TIPOFACTOR")),
                                 text::Format(Decimal::fromVariant(q.value(QStringLiteral("TASAOCUOTA"))),
                                              QStringLiteral("######0.000000")),
                                 text::Format(Decimal::fromVariant(q.value(QStringLiteral("IMPORTE"))), importe),
                                 q.text(QStringLiteral("CONTROL")),
                                 q.text(QStringLiteral("PARTIDA"))};
        for (int c = 0; c < celdas.size(); ++c)
            MSFGImpuestos->setItem(r, c, new QTableWidgetItem(celdas[c]));
    }
    // No taxes: one blank row.
    if (MSFGImpuestos->rowCount() == 0)
        MSFGImpuestos->setRowCount(1);
    CalcularTotales();
}

void frmFacturar::CalcularTotales()
{
    DocumentoCaptura d = documento();
    if (d.esTraslado())
        return;
    CalculaTotalesDocumento(d, m_decimales);
    CalculaTotalesImpuestos(m_db, d, m_ctx.usuario, m_decimales);
    // Local taxes captured in their own window move the total too.
    const shell::Sistema &s = shell::sistema();
    const Decimal locales = Decimal::fromString(s.TotalTrasladosLocales) - Decimal::fromString(s.TotalRetencionesLocales);
    if (!locales.isZero()) {
        d.total += locales;
        ActualizaImporteLetra(d);
    }
    const QString mascara = mascaraImportes();
    tdbSubtotal->setText(text::Format(d.subtotal, mascara));
    tdbDescuento->setText(text::Format(d.descuento, mascara));
    TDBTotalImpuestosTraslados->setText(text::Format(d.totalTraslados, mascara));
    TDBTotalImpuestosRetenidos->setText(text::Format(d.totalRetenidos, mascara));
    tdbTotal->setText(text::Format(d.total, mascara));
    txtImporteLetra->setText(d.importeLetra);
    m_partidas.totalDocumento = d.total;
}

QString frmFacturar::mascaraImportes() const
{
    const QString &m = shell::sistema().FormatoMoneda;
    return m.isEmpty() ? QStringLiteral("$##,###,###,##0.00") : m;
}

QList<QLineEdit *> frmFacturar::cajasImporte() const
{
    return {tdbDescuento, tdbIeps, tdbOtrasRetenciones, tdbRetencionISR, tdbRetencionIVA, tdbSubtotal, tdbPorcentajeIva, tdbTotal};
}

void frmFacturar::importeDejado(QLineEdit *caja)
{
    // Checked against the total the window shows, before any recalculation.
    const QString rechazo = RechazoImporte(caja->objectName(), valor(tdbTotal), valor(caja));
    // The boxes in sight show their amounts through the money mask.
    const bool conMascara = caja == tdbSubtotal || caja == tdbDescuento;
    if (rechazo.isEmpty()) {
        if (conMascara)
            caja->setText(text::Format(valor(caja), mascaraImportes()));
        CalcularTotalConLetra();
        return;
    }
    ui::messages().info(rechazo, QStringLiteral("NUVFAC"));
    caja->setText(conMascara ? text::Format(Decimal(), mascaraImportes()) : QStringLiteral("0"));
}

void frmFacturar::CalcularTotalConLetra()
{
    const shell::Sistema &s = shell::sistema();
    DocumentoCaptura d;
    d.moneda = txtMoneda->currentText();
    d.importeLetra = txtImporteLetra->text();
    d.total = valor(tdbSubtotal) - valor(tdbDescuento) + valor(TDBTotalImpuestosTraslados) -
              valor(TDBTotalImpuestosRetenidos) + Decimal::fromString(s.TotalTrasladosLocales) -
              Decimal::fromString(s.TotalRetencionesLocales);
    ActualizaImporteLetra(d);
    tdbTotal->setText(text::Format(d.total, mascaraImportes()));
    txtImporteLetra->setText(d.importeLetra);
    m_partidas.totalDocumento = d.total;
}

DocumentoCaptura frmFacturar::documento() const
{
    DocumentoCaptura d;
    d.documento = cmbDocumento->currentText();
    d.sucursal = cmbSucursal->currentText();
    d.serie = txtSerie->currentText();
    d.moneda = txtMoneda->currentText();
    d.formaPago = txtFormaPago->currentText();
    d.metodoPago = txtMetodoPago->currentText();
    d.tipoDeComprobante = txtTipoDeComprobante->currentText();
    d.usoCFDI = txtUsoCFDI->currentText();
    d.regimenFiscalReceptor = txtRegimenFiscalReceptor->currentText();
    d.exportacion = txtExportacion->currentText();
    d.residenciaFiscal = txtResidenciaFiscal->currentText();
    d.pais = txtPais->currentText();
    d.periodicidad = txtPeriodicidad->currentText();
    d.meses = txtMeses->currentText();
    d.anio = dtpAnio->date().year();
    d.conRelacionados = chkTipoRelacion->isChecked();
    d.tipoRelacion = txtTipoRelacion->currentText();
    d.nombre = txtNombreCliente->currentText();
    d.rfc = txtRFC->currentText();
    d.direccion = txtDireccion->text();
    d.colonia = txtColonia->currentText();
    d.ciudad = txtCiudad->currentText();
    d.estado = txtEstado->currentText();
    d.delegacion = txtDelegacion->currentText();
    d.codigoPostal = txtCodigoPostal->text();
    d.numIdentificadorReceptor = txtNumIdentificadorReceptor->text();
    d.correo = txtCorreoElectronico->text();
    d.plazo = txtPlazo->text();
    d.lugarExpedicion = txtLugarExpedicion->text();
    d.regimen = txtRegimen->text();
    d.numCtaPag = txtNumCtaPag->text();
    d.folioAnterior = txtFolioAnterior->text();
    d.serieAnterior = txtSerieAnterior->text();
    d.observaciones = txtObservaciones->text();
    d.ingresoPor = txtIngresoPor->text();
    d.descripDescuento = txtDescuento->text();
    d.confirmacion = txtConfirmacion->text();
    d.titulo = txtTitulo->currentText();
    d.complementos = txtComplementos->currentText();
    d.versionCCE = VersionCCE;
    d.versionCartaPorte = VersionCartaPorte;
    d.numProyecto = txtNumProyecto->text();
    d.textoPagare = m_extras.value(QStringLiteral("chkPagare")).texto;
    d.textoServicio = m_extras.value(QStringLiteral("chkServicio")).texto;
    d.textoGarantia = m_extras.value(QStringLiteral("chkGarantia")).texto;
    d.textoPromocion = m_extras.value(QStringLiteral("chkPromocion")).texto;
    d.textoCupon = m_extras.value(QStringLiteral("chkCupon")).texto;
    d.tipoCambio = valor(tdbTipoCambio);
    d.porcentajeIva = valor(tdbPorcentajeIva);
    d.retencionIsr = valor(tdbRetencionISR);
    d.retencionIva = valor(tdbRetencionIVA);
    d.otrasRetenciones = valor(tdbOtrasRetenciones);
    d.ieps = valor(tdbIeps);
    d.subtotal = valor(tdbSubtotal);
    d.descuento = valor(tdbDescuento);
    d.totalTraslados = valor(TDBTotalImpuestosTraslados);
    d.totalRetenidos = valor(TDBTotalImpuestosRetenidos);
    d.total = valor(tdbTotal);
    d.importeLetra = txtImporteLetra->text();
    d.impuestoPartida = chkImpuestoPartida->isChecked();
    for (const auto &l : m_partidas.partidas)
        d.partidas << PartidaDeLinea(l);
    d.relacionados = m_relacionados->relacionados().comoSeMuestran();
    for (int r = 0; r < PartidaAddenda && r < MSFGaddenda->rowCount(); ++r) {
        auto celda = [&](int c) { return MSFGaddenda->item(r, c) ? MSFGaddenda->item(r, c)->text() : QString(); };
        d.addenda << CampoAddenda{celda(0), celda(1)};
    }
    d.folioTempImpuestos = m_partidas.FolioTempImpuestos;
    d.folioTempAduanas = m_partidas.FolioTempAduanas;
    d.folioTempAddLiverpool = FolioTempAddLiverpool;
    d.folioTempINE = FolioTempINE;
    d.folioTempCP = FolioTempCP;
    d.folioTempIEDU = FolioTempIEDU;
    d.folioTempCE = FolioTempCE;
    d.folioTempImpLocales = FolioTempImpLocales;
    d.folioTempVehiculoUsado = FolioTempVehiculoUsado;
    d.folioTempInfoCorvalo = FolioTempInfoCorvalo;
    d.infoCorvalo = chkInfoCorvalo->isChecked();
    return d;
}

QWidget *frmFacturar::campo(const QString &nombre) const
{
    if (nombre.isEmpty())
        return nullptr;
    return findChild<QWidget *>(nombre);
}

void frmFacturar::marcar(const QString &nombre, bool conAviso)
{
    if (QWidget *w = campo(nombre))
        forms::pintaFondo(w, conAviso ? forms::kColorAviso : forms::kColorNormal);
}

void frmFacturar::avisa(const QList<Aviso> &avisos)
{
    QStringList faltan, otros;
    for (const Aviso &a : avisos) {
        if (!a.requerido)
            otros << a.mensaje;
        else if (QWidget *w = campo(a.campo))
            faltan << forms::tituloCampo(w);
        else
            faltan << a.campo.mid(3);
    }
    // One value alone keeps its own box, naming the field by its caption.
    if (avisos.size() == 1) {
        Aviso a = avisos.first();
        const QString nombre = a.campo.mid(3), titulo = forms::tituloCampo(campo(a.campo));
        if (a.requerido && !titulo.isEmpty()) {
            a.mensaje.replace(QStringLiteral("campo ") + nombre, QStringLiteral("campo ") + titulo);
            a.titulo.replace(QStringLiteral("campo ") + nombre, QStringLiteral("campo ") + titulo);
        }
        aviso(a);
        return;
    }
    QStringList partes;
    if (!faltan.isEmpty())
        partes << QStringLiteral("Faltan estos datos del documento:\n") + faltan.join(QLatin1Char('\n'));
    partes << otros;
    if (!partes.isEmpty())
        ui::messages().warning(partes.join(QStringLiteral("\n\n")), QStringLiteral("NUVCFDIR"));
}

namespace {

// A save that stopped: the series message under its title, or the error
// line followed by the engine's description.
void avisaGuardado(const ResultadoGuardado &g)
{
    if (!g.titulo.isEmpty()) {
        ui::messages().warning(g.mensaje, g.titulo);
    } else if (!g.mensaje.isEmpty()) {
        ui::messages().warning(g.mensaje);
        ui::messages().plain(g.errorBase);
    }
}

} // namespace

void frmFacturar::GenerarDocumento(bool vistaPrevia)
{
    if (m_procesando)
        return;
    lblEstadoCaptura->setVisible(false);
    m_procesando = true;
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_procesando};
    shell::Sistema &s = shell::sistema();
    s.ModoOperacion = vistaPrevia ? 2 : 1;
    if (m_sinGenerar.folio > 0 && !vistaPrevia) {
        // The capture on screen is already saved: generate that document.
        s.TimbradoExitoso = false;
        SerieDocumento = m_sinGenerar.serie;
        FolioDocumento = m_sinGenerar.folio;
        if (generarGuardado(m_sinGenerar.serie, m_sinGenerar.folio))
            terminarGenerado(SerieDocumento, FolioDocumento);
        return;
    }

    DocumentoCaptura d = documento();
    EntornoValidacion v;
    v.usuario = m_ctx.usuario;
    v.esClienteCorvalo = m_ctx.esClienteCorvalo;
    v.vistaPrevia = vistaPrevia;
    v.preguntar = [](const QString &t, const QString &titulo) { return ui::messages().plainQuestion(t, titulo, false); };
    v.certificadoVencido = m_ctx.certificadoVencido;
    if (d.complementos == QLatin1String("COMERCIO EXTERIOR")) {
        v.rfcEmisor = m_db.scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString();
        if (lines::frmDetFactura *detalle = dialogoLinea())
            v.cuentaPredialDialogo = detalle->txtCuentaPredial->text();
    }
    const ResultadoValidacion r = ValidarDocumento(m_db, d, v);
    // What the checks wrote back (global presets, cleaned texts) shows on screen.
    if (d.esGlobal()) {
        txtIngresoPor->setText(d.ingresoPor);
        txtTipoDeComprobante->setEditText(d.tipoDeComprobante);
        txtNombreCliente->setEditText(d.nombre);
        txtMetodoPago->setEditText(d.metodoPago);
        txtUsoCFDI->setEditText(d.usoCFDI);
        txtRFC->setEditText(d.rfc);
        txtRegimenFiscalReceptor->setEditText(d.regimenFiscalReceptor);
        txtRegimen->setText(d.regimen);
        txtCodigoPostal->setText(d.codigoPostal);
    }
    // The cleaned receiver and place texts stay in their boxes, also when a
    // later check stops.
    const auto limpio = [](auto *caja, const QString &texto) {
        if constexpr (std::is_base_of_v<QComboBox, std::remove_pointer_t<decltype(caja)>>) {
            if (caja->currentText() != texto)
                caja->setEditText(texto);
        } else if (caja->text() != texto) {
            caja->setText(texto);
        }
    };
    limpio(txtLugarExpedicion, d.lugarExpedicion);
    limpio(txtNumCtaPag, d.numCtaPag);
    limpio(txtNombreCliente, d.nombre);
    limpio(txtDireccion, d.direccion);
    limpio(txtColonia, d.colonia);
    limpio(txtCiudad, d.ciudad);
    limpio(txtEstado, d.estado);
    limpio(txtCodigoPostal, d.codigoPostal);
    for (const QString &b : r.blanqueados)
        marcar(b, false);
    QWidget *foco = nullptr;
    for (const Aviso &a : r.avisos) {
        if (a.colorear)
            marcar(a.campo, true);
        if (a.datosGenerales)
            TabControl->setCurrentIndex(0);
        // The focus ends on the last field reported.
        if (QWidget *c = campo(a.campo))
            foco = c;
    }
    avisa(r.avisos);
    if (foco)
        forms::enfocaSiPuede(foco);
    if (!r.continuar)
        return;
    SerieDocumento = r.serieDocumento;
    if (vistaPrevia) {
        VistaPreviaDocumento(d);
        return;
    }

    s.TimbradoExitoso = false;
    const EntornoGuardado e = entornoGuardado(m_ctx, 1);

    // What would stop the generation (series credentials, password, values
    // the CFDI requires) is found on the saved rows before they are
    // committed, so a refusal takes no folio and keeps the capture.
    QStringList reparos;
    const ResultadoGuardado g = GuardarRevisado(
        m_db, d, SerieDocumento, e,
        [this](const QString &serie, qint64 folio) {
            return cfdi40::RevisarAntesDeSellar(m_db, m_ctx.series.get(), serie, qint32(folio));
        },
        &reparos);
    if (!reparos.isEmpty()) {
        reparos.removeDuplicates();
        ui::messages().warning(QStringLiteral("El documento no se guardó ni se tomó folio; no se puede generar su CFDI:\n") +
                                   reparos.join(QLatin1Char('\n')),
                               QStringLiteral("NuvCFDIF"));
        return;
    }
    if (g.folio == 0) {
        avisaGuardado(g);
        // Nothing was stored: the capture stays for another try.
        return;
    }
    FolioDocumento = g.folio;
    if (generarGuardado(SerieDocumento, g.folio))
        terminarGenerado(SerieDocumento, g.folio);
}

void frmFacturar::terminarGenerado(const QString &serie, qint64 folio)
{
    // Two issuers give each stamped invoice PEMEX's addenda: its window
    // opens on the new invoice, the search left to the user.
    const shell::Sistema &s = shell::sistema();
    if (AbreAddendaPemex(cmbDocumento->currentText(), folio, s.TimbradoExitoso, s.RFCEmisor) &&
        shell::ventanas().tiene(QStringLiteral("frmAddendaPemex"))) {
        if (QWidget *w = shell::ventanas().abrir(QStringLiteral("frmAddendaPemex"), nullptr)) {
            if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("txtSerie")))
                e->setText(serie);
            if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("txtFolio")))
                e->setText(QString::number(folio));
        }
    }
    ReiniciarCaptura();
}

bool AbreAddendaPemex(const QString &tipoDocumento, qint64 folio, bool timbrado, const QString &rfcEmisor)
{
    return tipoDocumento == u"Factura" && folio > 0 && timbrado &&
           (rfcEmisor == u"B&W851107RX4" || rfcEmisor == u"TNV020618HL3");
}

void frmFacturar::VistaPreviaDocumento(const DocumentoCaptura &d)
{
    const EntornoGuardado e = entornoGuardado(m_ctx, 2);
    cfdi40::ContextoGeneracion cg;
    cg.series = m_ctx.series.get();
    cg.usuario = m_ctx.usuario;
    cg.equipo = m_ctx.nombrePC.left(15);
    std::optional<ResultadoGuardado> sinGuardar;
    const printing::ResultadoVistaPrevia r = printing::VistaPrevia(m_db, [&](QString *error) {
        std::shared_ptr<printing::ReporteDocumento> diseno;
        const ResultadoGuardado g = GuardarDocumento(m_db, d, SerieDocumento, e);
        FolioDocumento = g.folio;
        if (g.folio == 0) {
            sinGuardar = g;
            *error = g.mensaje.isEmpty() ? g.errorBase : g.mensaje;
            return diseno;
        }
        cfdi40::GanchosGeneracion ganchos;
        ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                               cfdi40::ModoGeneracion) {
            diseno = printing::PrepararVistaPrevia40(m_db, tablas.encabezado, serie, folio, m_ctx.carpetaPrograma, error,
                                                     qint16(shell::sistema().ReporteDetallado));
            // The preview shows the addenda as the printed copy will.
            if (diseno)
                diseno->INCLUIRADDENDA = qint16(chkAddendaPdf->isChecked() ? 1 : 0);
        };
        const cfdi40::ResultadoGeneracion gen =
            cfdi40::GenerarCFDI(m_db, cg, SerieDocumento, qint32(g.folio), cfdi40::ModoGeneracion::VistaPrevia, ganchos);
        if (!gen.ok)
            *error = gen.errores.join(QLatin1Char('\n'));
        return gen.ok ? diseno : nullptr;
    });
    if (!r.ok && sinGuardar) {
        // The save reports its own stop, as for Generate.
        avisaGuardado(*sinGuardar);
        return;
    }
    if (!r.ok) {
        // Seal, certificate or layout: the save's own error line and reason.
        ui::messages().warning(kMsgErrorGuardado);
        ui::messages().plain(r.error);
        return;
    }
    // The pages are laid out: the viewer needs nothing of the rolled-back rows.
    auto *visor = new report::ReportViewer(r.diseno);
    visor->setAttribute(Qt::WA_DeleteOnClose);
    visor->show();
}

bool frmFacturar::generarGuardado(QString serie, qint64 folio)
{
    shell::Sistema &s = shell::sistema();
    cfdi40::ContextoGeneracion cg;
    cg.series = m_ctx.series.get();
    cg.usuario = m_ctx.usuario;
    cg.equipo = m_ctx.nombrePC.left(15);
    // The PACs stamp on the connection the document was just written on.
    stamping::ContextoPac pac = stamping::ContextoPacDelSistema(this);
    pac.db = &m_db;
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = m_ctx.timbrar ? m_ctx.timbrar : [&pac](const QString &serieDoc, qint32 folioDoc) {
        return stamping::TimbrarDocumento(pac, serieDoc, folioDoc);
    };
    // The printed copy goes into the series' folder, stamped or not.
    std::optional<printing::ResultadoImpresionGenerada> impreso;
    printing::OpcionesImpresionGenerada opciones{m_ctx.carpetaPrograma, qint16(chkAddendaPdf->isChecked() ? 1 : 0)};
    opciones.reporteDetallado = qint16(s.ReporteDetallado);
    ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serieDoc, qint32 folioDoc, const QString &,
                           cfdi40::ModoGeneracion) {
        impreso = printing::ImprimirGenerado40(m_db, tablas.encabezado, serieDoc, folioDoc, opciones);
    };
    const cfdi40::ResultadoGeneracion gen =
        cfdi40::GenerarCFDI(m_db, cg, serie, qint32(folio), cfdi40::ModoGeneracion::Generar, ganchos);
    s.TimbradoExitoso = gen.timbrado;
    s.StatusHTTPPac = gen.timbre.statusHttp;
    s.MensajeErrorPac = gen.timbre.mensaje;
    const QString doc = serie + QLatin1Char('-') + QString::number(folio);
    if (!gen.ok) {
        // The document stays saved; this capture is its copy on screen and
        // the next Generate retries it under the same folio.
        m_sinGenerar = {serie, folio};
        s.MensajeErrorPac =
            QStringLiteral("El documento %1 quedó guardado con la serie %2 y el folio %3, pero no se generó su CFDI:\n")
                .arg(doc, serie, QString::number(folio)) +
            gen.errores.join(QLatin1Char('\n')) +
            QStringLiteral("\n\nCorrija la causa y presione \"Generar Documento\" para generarlo de nuevo con el mismo "
                           "folio; la captura en pantalla ya está guardada y sus cambios no se aplican.");
        ui::messages().warning(s.MensajeErrorPac, QStringLiteral("NuvCFDIF"));
        return false;
    }
    m_sinGenerar = {};
    if (gen.timbrado) {
        ui::messages().info(cmbDocumento->currentText() + QLatin1Char(' ') + QString::number(folio) +
                                QStringLiteral(" GENERADA EXITOSAMENTE"),
                            QStringLiteral("NUVFAC"));
        QStringList avisos = gen.timbre.avisos + gen.avisos;
        avisos.removeDuplicates();
        if (!avisos.isEmpty())
            ui::messages().warning(QStringLiteral("El documento %1 quedó timbrado y su timbre está guardado, pero:\n").arg(doc) +
                                       avisos.join(QLatin1Char('\n')) +
                                       QStringLiteral("\n\nLa imagen QR y el archivo final se pueden generar de nuevo "
                                                      "desde el timbre guardado."),
                                   QStringLiteral("NuvCFDIF"));
    } else {
        ui::messages().warning(MensajeSinTimbrar(cmbDocumento->currentText(), serie, folio, s.MensajeErrorPac),
                               QStringLiteral("NuvCFDIF"));
    }
    m_ultimoSinTimbrar = !gen.timbrado;
    if (impreso && !impreso->ok)
        ui::messages().warning(printing::AvisoImpresionFallida(doc, gen.timbrado, impreso->error), QStringLiteral("NuvCFDIF"));
    return true;
}

void frmFacturar::ReiniciarCaptura()
{
    DocumentoCaptura d = documento();
    const QString guardado = QStringLiteral("%1 %2-%3").arg(cmbDocumento->currentText(), SerieDocumento).arg(FolioDocumento);
    lines::BorraEscalonados(captura());
    BorrarAddendaCaptura(m_db, d, m_ctx.usuario, SerieDocumento, FolioDocumento);
    BorrarComplementosCaptura();
    FolioTempCP = 0;
    // The generated document's Carta Porte leaves the staging tables.
    TerminarGeneracionComplementos(m_db, SerieDocumento, FolioDocumento, m_ctx.usuario);
    forms::LimpiaControles(this);
    m_partidas.reinicia();
    // The next document never takes over rows a failed clean-up left behind.
    m_partidas.FolioTempImpuestos = 0;
    m_partidas.FolioTempAduanas = 0;
    m_partidas.totalDocumento = Decimal();
    MSFGfactura->setRowCount(0);
    MSFGfactura->setRowCount(1);
    MSFGImpuestos->setRowCount(0);
    MSFGImpuestos->setRowCount(1);
    m_relacionados->limpiar();
    MSFGaddenda->setRowCount(0);
    MSFGaddenda->setRowCount(1);
    PartidaAddenda = 0;
    FolioTempINE = 0;
    FolioTempAddLiverpool = 0;
    BorrarInfoCorvaloCaptura();
    txtComplementos->setCurrentIndex(-1);
    shell::sistema().TotalTrasladosLocales = QStringLiteral("0");
    shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
    // The next document starts from the lists as the window opened with
    // them: no currency, form of payment or relation of the last one stays.
    m_cargando = true;
    llenaCatalogosEncabezado();
    m_cargando = false;
    CargarSucursalesClientes();
    // The rate of 1 for pesos comes back with them.
    monedaElegida(false);
    lblEstadoCaptura->setText((m_ultimoSinTimbrar ? QStringLiteral("El documento %1 quedó guardado sin timbrar; la captura se "
                                                                   "limpió para el siguiente.")
                                                  : QStringLiteral("El documento %1 quedó guardado; la captura se limpió para el "
                                                                   "siguiente."))
                                  .arg(guardado));
    m_ultimoSinTimbrar = false;
    lblEstadoCaptura->setVisible(true);
}

// The next capture starts clean; nobody else's staged rows are touched.
void frmFacturar::BorrarComplementosCaptura()
{
    LiberarComplementosCaptura(m_db, documento(), m_ctx.usuario);
    FolioTempCE = 0;
    FolioTempImpLocales = 0;
    FolioTempINE = 0;
    FolioTempIEDU = 0;
    FolioTempVehiculoUsado = 0;
    shell::sistema().TotalTrasladosLocales = QStringLiteral("0");
    shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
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

void frmFacturar::BorrarInfoCorvaloCaptura()
{
    // A generation already took its row; what is left is an abandoned capture's.
    if (m_ctx.esClienteCorvalo)
        BorrarInfoCorvalo(m_db, FolioTempInfoCorvalo, m_ctx.usuario);
    FolioTempInfoCorvalo = 0;
    const QSignalBlocker sin(chkInfoCorvalo);
    chkInfoCorvalo->setChecked(false);
}

QString VentanaAddenda(const QString &titulo)
{
    static const QHash<QString, QString> ventanas{
        {QStringLiteral("FEMSA"), QStringLiteral("frmAddendaFemsa")},       {QStringLiteral("GAMESA"), QStringLiteral("frmAddendaGamesa")},
        {QStringLiteral("MABE"), QStringLiteral("frmAddendaMabe")},         {QStringLiteral("DUPONT"), QStringLiteral("frmAddendaDupont")},
        {QStringLiteral("PILGRIMS"), QStringLiteral("frmAddendaPilgrims")}, {QStringLiteral("LIVERPOOL"), QStringLiteral("frmAddendaLiverpool")},
        {QStringLiteral("SANMINA"), QStringLiteral("frmAddendaSanmina")},   {QStringLiteral("PEPSICO"), QStringLiteral("frmAddendaPepsico")},
        {QStringLiteral("ASOFARMA"), QStringLiteral("frmAddendaAsofarma")}, {QStringLiteral("SANOFI"), QStringLiteral("frmAddendaSanofi")},
        {QStringLiteral("COMMSA"), QStringLiteral("frmAddendaCommsa")},
        {QStringLiteral("COMPLEMENTO_SANOFI"), QStringLiteral("frmAddendaComSanofi")},
        {QStringLiteral("PEMEX"), QStringLiteral("frmAddendaPemex")},       {QStringLiteral("LOREAL"), QStringLiteral("frmAddendaLoreal")}};
    return ventanas.value(titulo);
}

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
