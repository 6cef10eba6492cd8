#include "lines/frmDetFactura.h"

#include "shell/core/HoraMexico.h"
#include "platform/ui/Colocacion.h"
#include "catalogs/frmCatalogoClaves33.h"
#include "lines/CampoNumerico.h"
#include "lines/EditorImpuestosWidget.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "ui_frmDetFactura.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace nuv::lines {

namespace {

frmDetFactura::AbreListaArticulos& abreListaArticulos()
{
    static frmDetFactura::AbreListaArticulos abre;
    return abre;
}

QTableWidgetItem* celda(const QString& t)
{
    return new QTableWidgetItem(t);
}

} // namespace

void frmDetFactura::setAbrirListaArticulos(AbreListaArticulos abre)
{
    abreListaArticulos() = std::move(abre);
}

frmDetFactura::frmDetFactura(db::Db& db, const QString& usuario, PartidasDocumento& documento, QWidget* parent)
    : QWidget(parent, Qt::Window), m_db(db), m_usuario(usuario), m_documento(documento), m_det(db, usuario, documento)
{
    construye();
    ui::tamanoInicial(this);
    // The dialog works on the capture's document: it goes when that goes.
    connect(&documento, &QObject::destroyed, this, [this] {
        m_documentoVivo = false;
        close();
    });
}

frmDetFactura::~frmDetFactura()
{
    // Hiding a destroyed window takes the focus from its field: leaving it
    // then must not reach this window's handlers any more.
    if (QWidget* f = focusWidget())
        f->blockSignals(true);
}

void frmDetFactura::construye()
{
    Ui::frmDetFactura forma;
    forma.setupUi(this);
    SSTab1 = forma.SSTab1;
    txtArticulo = forma.txtArticulo;
    txtDescripcion = forma.txtDescripcion;
    cmbUnidad = forma.cmbUnidad;
    tdbCantidad = forma.tdbCantidad;
    tdbPrecio = forma.tdbPrecio;
    tdbPorcentajeIva = forma.tdbPorcentajeIva;
    tdbImpuesto = forma.tdbImpuesto;
    tdbPorcentajeDscto = forma.tdbPorcentajeDscto;
    tdbDescuentoArt = forma.tdbDescuentoArt;
    tdbImporte = forma.tdbImporte;
    ChkGrabado = forma.ChkGrabado;
    txtDescuento = forma.txtDescuento;
    txtClaveProdServ = forma.txtClaveProdServ;
    txtClaveUnidad = forma.txtClaveUnidad;
    cmdBuscarClaveProdServ = forma.cmdBuscarClaveProdServ;
    cmdBuscarClaveUnidad = forma.cmdBuscarClaveUnidad;
    txtObjetoImp = forma.txtObjetoImp;
    txtCuentaPredial = forma.txtCuentaPredial;
    cmbBuscar = forma.cmbBuscar;
    cmbBuscarFiltros = forma.cmbBuscarFiltros;
    TxtBusqueda = forma.TxtBusqueda;
    CmdNuevo = forma.CmdNuevo;
    DataGridPartidas = forma.DataGridPartidas;
    DTPFecha = forma.DTPFecha;
    txtAduana = forma.txtAduana;
    txtPatente = forma.txtPatente;
    txtNumPedimento = forma.txtNumPedimento;
    cmdAgregarAduana = forma.cmdAgregarAduana;
    cmdModificarAduana = forma.cmdModificarAduana;
    cmdEliminarAduana = forma.cmdEliminarAduana;
    MSFGAduana = forma.MSFGAduana;
    cmdAceptar = forma.cmdAceptar;
    cmdCancelar = forma.cmdCancelar;
    txtDescuento->setPlaceholderText(kEtiquetaDescuento);
    // The tax editor works on the line's own taxes, so it is made here; it
    // came last in the focus order, and the customs page and the buttons
    // follow it again.
    impuestos = new EditorImpuestosWidget(m_det.impuestos, forma.marcoImpuestos);
    forma.capaImpuestos->addWidget(impuestos);
    QWidget* aduana = SSTab1->widget(2);
    const QString titulo = SSTab1->tabText(2);
    SSTab1->removeTab(2);
    aduana->setParent(nullptr);
    SSTab1->insertTab(2, aduana, titulo);
    SSTab1->setCurrentIndex(0);
    setTabOrder(MSFGAduana, cmdAceptar);
    setTabOrder(cmdAceptar, cmdCancelar);

    // Typed characters are capitals, then filtered.
    forms::instalaFiltro(txtArticulo, forms::FiltraTexto, true);
    forms::instalaFiltro(txtDescripcion, forms::FiltraTexto, true);
    // What the CFDI's Descripcion takes.
    forms::limitaLongitud(txtDescripcion, kLargoDescripcion);
    forms::instalaFiltro(TxtBusqueda, forms::FiltraTexto, true);
    // The unit is typed as it stands: no completion from the list.
    cmbUnidad->setCompleter(nullptr);
    forms::instalaFiltro(
        cmbUnidad, [this](qint16 codigo) { return SoloLetras(codigo, cmbUnidad->currentText()); }, true);

    // Texts reach the model as they change (the key search window writes the keys).
    const auto alCambiar = [this](QLineEdit* e, QString LineaDocumento::*campo) {
        connect(e, &QLineEdit::textChanged, this, [this, campo](const QString& t) {
            if (!m_mostrando)
                m_det.linea.*campo = t;
        });
    };
    alCambiar(txtArticulo, &LineaDocumento::articulo);
    alCambiar(txtDescuento, &LineaDocumento::descripcionDescuento);
    alCambiar(txtClaveProdServ, &LineaDocumento::claveProdServ);
    alCambiar(txtClaveUnidad, &LineaDocumento::claveUnidad);
    alCambiar(txtCuentaPredial, &LineaDocumento::cuentaPredial);
    connect(txtArticulo, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_mostrando)
            m_det.impuestos.articulo = t;
    });
    connect(txtDescripcion, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_mostrando)
            m_det.linea.descripcion = txtDescripcion->toPlainText();
    });
    connect(cmbUnidad, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!m_mostrando)
            m_det.linea.unidad = t;
    });
    connect(txtObjetoImp, &QComboBox::activated, this, [this](int i) { m_det.objetoImp.selecciona(i); });
    connect(ChkGrabado, &QCheckBox::toggled, this, [this](bool b) {
        if (!m_mostrando)
            m_det.linea.gravado = b;
    });
    for (CampoNumerico* n : {tdbCantidad, tdbPrecio, tdbPorcentajeIva, tdbImpuesto, tdbPorcentajeDscto, tdbDescuentoArt})
        connect(n, &CampoNumerico::valorEditado, this, [this] { camposNumericos(); });
    // The amount prices nothing when left: what is typed there stays until
    // another number of the line is left.
    connect(tdbImporte, &CampoNumerico::valorEditado, this, [this] {
        if (!m_mostrando)
            m_det.linea.importe = tdbImporte->valor();
    });
    // Leaving a line number prices the line even untouched: a price set by
    // the history look-up is then multiplied too.
    for (CampoNumerico* n : camposQueReprecian())
        connect(n, &CampoNumerico::dejado, this, [this](bool editado) {
            if (!editado)
                camposNumericos();
        });
    connect(txtArticulo, &QLineEdit::editingFinished, this, [this] {
        QString e;
        if (!m_det.historialArticulo(&e))
            reportaError(e);
        muestraLinea();
    });
    connect(TxtBusqueda, &QLineEdit::textChanged, this, [this] {
        if (!m_mostrando)
            TxtBusqueda_Change();
    });
    connect(DataGridPartidas, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) { DataGridPartidas_DblClick(fila); });
    connect(DataGridPartidas->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { DataGridPartidas_HeadClick(c); });
    connect(cmdBuscarClaveProdServ, &QPushButton::clicked, this,
            [this] { catalogs::frmCatalogoClaves33::Mostrar(m_db, QStringLiteral("ClaveProdServ"), this); });
    connect(cmdBuscarClaveUnidad, &QPushButton::clicked, this,
            [this] { catalogs::frmCatalogoClaves33::Mostrar(m_db, QStringLiteral("ClaveUnidad"), this); });
    connect(CmdNuevo, &QPushButton::clicked, this, [this] {
        if (const auto& abre = abreListaArticulos())
            abre(this);
    });

    enlazaAduanas();
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { close(); });
}

// The customs page: its boxes into the model, its three commands.
void frmDetFactura::enlazaAduanas()
{
    connect(DTPFecha, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_det.aduanas.fecha = d; });
    connect(txtAduana, &QComboBox::activated, this, [this](int i) {
        QString e;
        if (!m_det.aduanas.eligeAduana(i, &e))
            reportaError(e);
        muestraAduanas();
    });
    connect(txtAduana, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!m_mostrando)
            m_det.aduanas.aduana.texto = t;
    });
    connect(txtPatente, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!m_mostrando)
            m_det.aduanas.patente.texto = t;
    });
    connect(txtNumPedimento, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_mostrando)
            m_det.aduanas.numPedimento = t;
    });
    connect(cmdAgregarAduana, &QPushButton::clicked, this, [this] { cmdAgregarAduana_Click(); });
    connect(cmdModificarAduana, &QPushButton::clicked, this, [this] { cmdModificarAduana_Click(); });
    connect(cmdEliminarAduana, &QPushButton::clicked, this, [this] { cmdEliminarAduana_Click(); });
}

void frmDetFactura::Form_Load()
{
    ui::colocaEnEsquina(this);
    QString e;
    if (!m_det.Form_Load(m_det.ModoOperacion, &e))
        reportaError(e);
    cmbBuscar->setCurrentIndex(0);
    cmbBuscarFiltros->setCurrentIndex(0);
    m_det.articulos.clear();
    {
        // The list starts empty: so does the text it was searched with.
        const QSignalBlocker b(TxtBusqueda);
        TxtBusqueda->clear();
    }
    m_det.aduanas.fecha = shell::HoyMexico();
    muestraArticulos();
    muestraLinea();
    SSTab1->setCurrentIndex(0);
    m_cargada = true;
}

void frmDetFactura::abrirAgregar()
{
    m_det.ModoOperacion = 1;
    if (!m_cargada)
        Form_Load();
    show();
    raise();
    activateWindow();
}

bool frmDetFactura::abrirModificar(int renglon)
{
    if (renglon < 1 || renglon > m_documento.Partida())
        return false;
    m_det.ModoOperacion = 2;
    if (!m_cargada)
        Form_Load();
    QString e;
    if (!m_det.abreParaModificar(renglon, &e)) {
        reportaError(e);
        return false;
    }
    muestraLinea();
    show();
    raise();
    return true;
}

void frmDetFactura::muestraLinea()
{
    forms::GuardaReentrada guarda(m_mostrando);
    const LineaDocumento& l = m_det.linea;
    txtArticulo->setText(l.articulo);
    if (txtDescripcion->toPlainText() != l.descripcion)
        txtDescripcion->setPlainText(l.descripcion);
    cmbUnidad->setEditText(l.unidad);
    tdbCantidad->setValor(l.cantidad);
    tdbPrecio->setValor(l.precio);
    tdbPorcentajeIva->setValor(l.porcentajeIva);
    tdbImpuesto->setValor(l.impuesto);
    tdbPorcentajeDscto->setValor(l.porcentajeDescuento);
    tdbDescuentoArt->setValor(l.descuento);
    tdbImporte->setValor(l.importe);
    ChkGrabado->setChecked(l.gravado);
    txtDescuento->setText(l.descripcionDescuento);
    txtClaveProdServ->setText(l.claveProdServ);
    txtClaveUnidad->setText(l.claveUnidad);
    txtCuentaPredial->setText(l.cuentaPredial);
    catalogs40::CopiaACombo(m_det.objetoImp, txtObjetoImp);
    m_det.impuestos.articulo = l.articulo;
    impuestos->refresca();
    muestraAduanas();
}

void frmDetFactura::camposNumericos()
{
    if (m_mostrando)
        return;
    LineaDocumento& l = m_det.linea;
    l.cantidad = tdbCantidad->valor();
    l.precio = tdbPrecio->valor();
    l.porcentajeIva = tdbPorcentajeIva->valor();
    l.impuesto = tdbImpuesto->valor();
    l.porcentajeDescuento = tdbPorcentajeDscto->valor();
    l.descuento = tdbDescuentoArt->valor();
    l.importe = tdbImporte->valor();
    m_det.CalcularValores();
    muestraLinea();
}

void frmDetFactura::muestraArticulos()
{
    static const QStringList titulos{"Articulo",        "Descripcion", "Unidad",        "Precio",
                                     "Gravado",         "%Gravado",    "DescpDescuento ", "%Descuento",
                                     "ClaveProdServ",   "ClaveUnidad", "ID",            "ObjetoImp"};
    DataGridPartidas->clear();
    DataGridPartidas->setColumnCount(int(titulos.size()));
    DataGridPartidas->setHorizontalHeaderLabels(titulos);
    DataGridPartidas->setRowCount(int(m_det.articulos.size()));
    for (int r = 0; r < m_det.articulos.size(); ++r) {
        const ArticuloLista& a = m_det.articulos[r];
        const QStringList t{a.articulo,
                            a.descripcion,
                            a.unidad,
                            text::Format(a.precio, QStringLiteral("$#,###,##0.0000")),
                            text::Format(Decimal(a.gravado), QStringLiteral("#0")),
                            a.pgravado.normalized().toString(),
                            a.descripDescuentoLista,
                            a.pdescuento.normalized().toString(),
                            a.claveProdServ,
                            a.claveUnidad,
                            QString::number(a.id),
                            a.objetoImp};
        for (int c = 0; c < t.size(); ++c) {
            auto* it = celda(t[c]);
            if (c == 3 || c == 5 || c == 7 || c >= 8)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DataGridPartidas->setItem(r, c, it);
        }
    }
    // ID and ObjetoImp are one twip wide: there for the code, not for the eye.
    forms::anchosTwipsLegibles(DataGridPartidas, {1215, 4215, 750, 1005, 705, 405, 705, 405, 750, 705, 0, 0});
}

void frmDetFactura::muestraAduanas()
{
    forms::GuardaReentrada guarda(m_mostrando);
    const EditorAduanas& a = m_det.aduanas;
    DTPFecha->setDate(a.fecha);
    catalogs40::CopiaACombo(a.aduana, txtAduana);
    catalogs40::CopiaACombo(a.patente, txtPatente);
    txtNumPedimento->setText(a.numPedimento);
    static const QStringList titulos{"Artículo", "Año", "Aduana", "Patente", "NumPedimento", "Control", "Partida"};
    MSFGAduana->clear();
    MSFGAduana->setColumnCount(int(titulos.size()));
    MSFGAduana->setHorizontalHeaderLabels(titulos);
    MSFGAduana->setRowCount(std::max<int>(1, int(a.filas.size())));
    for (int r = 0; r < a.filas.size(); ++r) {
        const AduanaLinea& f = a.filas[r];
        const QStringList t{f.articulo,
                            FechaPedimentoTexto(f.fecha),
                            f.aduana,
                            f.patente,
                            f.numPedimento,
                            f.control > 0 ? QString::number(f.control) : QString(),
                            f.guardado() ? QString::number(f.partida) : QString()};
        for (int c = 0; c < t.size(); ++c)
            MSFGAduana->setItem(r, c, celda(t[c]));
    }
    // The narrow control and line-number columns keep their own width.
    MSFGAduana->horizontalHeader()->setMinimumSectionSize(1);
    forms::anchosTwips(MSFGAduana, {1100, 800, 3500, 1000, 1200, 300, 300});
}

void frmDetFactura::TxtBusqueda_Change()
{
    QString e;
    if (!m_det.buscaArticulos(cmbBuscar->currentText(), cmbBuscarFiltros->currentText(), TxtBusqueda->text(), &e))
        reportaError(e);
    muestraArticulos();
    muestraLinea();
}

void frmDetFactura::limpiaBusqueda()
{
    if (TxtBusqueda->text().isEmpty())
        return;
    {
        const QSignalBlocker b(TxtBusqueda);
        TxtBusqueda->clear();
    }
    // The emptied text lists again, but the line just cleared keeps what
    // carries over to the next one (IVA percentage, discount text).
    QString e;
    if (!m_det.buscaArticulos(cmbBuscar->currentText(), cmbBuscarFiltros->currentText(), QString(), &e, false))
        reportaError(e);
    muestraArticulos();
}

void frmDetFactura::DataGridPartidas_HeadClick(int columna)
{
    if (columna != 0 && columna != 1)
        return;
    QString e;
    if (!m_det.listaArticulos(columna, &e))
        reportaError(e);
    muestraArticulos();
}

void frmDetFactura::DataGridPartidas_DblClick(int fila)
{
    if (fila < 0 || fila >= m_det.articulos.size())
        return;
    QString e;
    if (!m_det.tomaArticulo(fila, &e))
        reportaError(e);
    muestraLinea();
    forms::enfocaSiPuede(tdbCantidad);
}

void frmDetFactura::cmdAgregarAduana_Click()
{
    m_det.aduanas.articulo = m_det.linea.articulo;
    m_det.aduanas.agregar();
    muestraAduanas();
}

void frmDetFactura::cmdModificarAduana_Click()
{
    const int r = MSFGAduana->currentRow();
    m_det.aduanas.modificar(r < 0 ? 0 : r);
    muestraAduanas();
}

void frmDetFactura::cmdEliminarAduana_Click()
{
    const int r = MSFGAduana->currentRow();
    m_det.aduanas.eliminar(r < 0 ? 0 : r);
    muestraAduanas();
}

void frmDetFactura::cmdAceptar_Click()
{
    if (!m_documentoVivo)
        return;
    // The press leaves the focused field first (a click on the button has
    // already moved the focus; a key press has not).
    if (auto* n = qobject_cast<CampoNumerico*>(focusWidget())) {
        const bool editado = n->confirma();
        if (!editado && camposQueReprecian().contains(n))
            camposNumericos();
    }

    QString error;
    const ResultadoEntrada r = m_det.aceptar(&error);
    // A check that passed gives its field the normal colour back.
    for (DetFactura::Campo c : m_det.camposValidos())
        if (QWidget* w = campoDe(c))
            forms::pintaFondo(w, forms::kColorNormal);
    switch (r) {
    case ResultadoEntrada::Rechazada: {
        QWidget* campo = campoDe(m_det.campoConError());
        muestraLinea(); // the overrides and trims of the checks stay applied
        if (campo) {
            forms::pintaFondo(campo, forms::kColorAviso);
            forms::enfocaSiPuede(campo);
        }
        break;
    }
    case ResultadoEntrada::Agregada:
    case ResultadoEntrada::LimiteExcedido:
        limpiaBusqueda();
        muestraLinea();
        SSTab1->setCurrentIndex(0);
        forms::enfocaSiPuede(txtArticulo);
        break;
    case ResultadoEntrada::Modificada:
        close();
        break;
    case ResultadoEntrada::ErrorBaseDatos:
        reportaError(error);
        break;
    }
}

QList<CampoNumerico*> frmDetFactura::camposQueReprecian() const
{
    return {tdbCantidad, tdbPrecio, tdbImpuesto, tdbDescuentoArt, tdbPorcentajeIva, tdbPorcentajeDscto};
}

QWidget* frmDetFactura::campoDe(DetFactura::Campo c) const
{
    switch (c) {
    case DetFactura::Campo::Unidad: return cmbUnidad;
    case DetFactura::Campo::Descripcion: return txtDescripcion;
    case DetFactura::Campo::Cantidad: return tdbCantidad;
    case DetFactura::Campo::Precio: return tdbPrecio;
    case DetFactura::Campo::ClaveProdServ: return txtClaveProdServ;
    case DetFactura::Campo::ClaveUnidad: return txtClaveUnidad;
    case DetFactura::Campo::ObjetoImp: return txtObjetoImp;
    case DetFactura::Campo::Ninguno: break;
    }
    return nullptr;
}

void frmDetFactura::reportaError(const QString& error)
{
    if (!error.isEmpty())
        ui::messages().error(QStringLiteral("Ocurrio el Siguiente Error: ") + error);
}

void frmDetFactura::closeEvent(QCloseEvent* e)
{
    // The next opening loads the window afresh.
    m_cargada = false;
    QWidget::closeEvent(e);
    emit cerrado();
}

frmDetFactura* AbrirDetFactura(db::Db& db, const QString& usuario, PartidasDocumento& documento, int modo,
                               int renglon, QMdiArea* area)
{
    const QString nombre = QStringLiteral("frmDetFactura");
    auto* abierta = qobject_cast<frmDetFactura*>(shell::ventanas().instancia(nombre));
    if (abierta && abierta->documento() != &documento) {
        delete abierta; // it belonged to another capture
        abierta = nullptr;
    }
    if (!abierta)
        shell::ventanas().registrar(nombre, [&db, usuario, &documento](QWidget* padre) -> QWidget* {
            return new frmDetFactura(db, usuario, documento, padre);
        });
    auto* w = qobject_cast<frmDetFactura*>(shell::ventanas().abrir(nombre, area));
    if (!w)
        return nullptr;
    if (modo == 1)
        w->abrirAgregar();
    else
        w->abrirModificar(renglon);
    return w;
}

} // namespace nuv::lines
