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

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::lines {

namespace {

const Decimal kMaxImporte = Decimal::fromParts(999999999999999, 6); // 999999999.999999
const QString kMascaraImporte = QStringLiteral("$###,###,##0.00####");

QLineEdit* linea(QWidget* padre, const char* nombre)
{
    auto* e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

CampoNumerico* numero(QWidget* padre, const char* nombre, const QString& mascara, const Decimal& min, const Decimal& max)
{
    auto* n = new CampoNumerico(mascara, min, max, padre);
    n->setObjectName(QString::fromLatin1(nombre));
    return n;
}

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
    setObjectName(QStringLiteral("frmDetFactura"));
    setWindowTitle(QStringLiteral("Partida del documento"));
    construye();
    ui::tamanoInicial(this);
    // The dialog works on the capture's document: it goes when that goes.
    connect(&documento, &QObject::destroyed, this, [this] {
        m_documentoVivo = false;
        close();
    });
}

void frmDetFactura::construye()
{
    auto* raiz = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    raiz->addWidget(SSTab1);

    // ---- tab 0: the line, the search bar and the article list
    auto* t0 = new QWidget(SSTab1);
    auto* g = new QGridLayout(t0);
    txtArticulo = linea(t0, "txtArticulo");
    txtDescripcion = new QPlainTextEdit(t0);
    txtDescripcion->setObjectName(QStringLiteral("txtDescripcion"));
    txtDescripcion->setToolTip(QStringLiteral("Describa la Descripcion del Articulo"));
    txtDescripcion->setMaximumHeight(60);
    cmbUnidad = new QComboBox(t0);
    cmbUnidad->setObjectName(QStringLiteral("cmbUnidad"));
    cmbUnidad->setEditable(true);
    cmbUnidad->setInsertPolicy(QComboBox::NoInsert);
    cmbUnidad->addItems({"PZA", "SERV", "MTS", "LTS", "KGS", "PULG", "M2", "M3", "TON", "NO APLICA"});
    tdbCantidad = numero(t0, "tdbCantidad", QStringLiteral("#########.######"), Decimal::fromParts(1, 6),
                         Decimal::fromParts(999999999999, 4));
    tdbCantidad->setToolTip(QStringLiteral("Cantidad de Articulos"));
    tdbPrecio = numero(t0, "tdbPrecio", QStringLiteral("$###,###,##0.00####"), -kMaxImporte, kMaxImporte);
    tdbPrecio->setToolTip(QStringLiteral("Precio del Articulo"));
    tdbPorcentajeIva = numero(t0, "tdbPorcentajeIva", QStringLiteral("#0"), Decimal(0), Decimal(99));
    tdbImpuesto = numero(t0, "tdbImpuesto", QStringLiteral("$#,###,###,###,##0.00; -$#,###,###,###,##0.00"), Decimal(0),
                         Decimal(99999));
    tdbImpuesto->setToolTip(QStringLiteral("Impuesto del Articulo"));
    tdbPorcentajeDscto = numero(t0, "tdbPorcentajeDscto", QStringLiteral("#0.00"), Decimal(0), Decimal(99));
    tdbPorcentajeDscto->setToolTip(QStringLiteral("Porcentaje de Descuanto a Articulo"));
    tdbDescuentoArt = numero(t0, "tdbDescuentoArt", kMascaraImporte, Decimal(0), kMaxImporte);
    tdbDescuentoArt->setToolTip(QStringLiteral("Descuento Aplicable al Articulo"));
    tdbImporte = numero(t0, "tdbImporte", kMascaraImporte, Decimal(0), kMaxImporte);
    tdbImporte->setToolTip(QStringLiteral("Importe Total del Articulo"));
    ChkGrabado = new QCheckBox(QStringLiteral("Gravado"), t0);
    txtDescuento = linea(t0, "txtDescuento");
    txtDescuento->setToolTip(QStringLiteral("Descuento Aplica al Facturar"));
    txtDescuento->setPlaceholderText(kEtiquetaDescuento);
    txtClaveProdServ = linea(t0, "txtClaveProdServ");
    txtClaveUnidad = linea(t0, "txtClaveUnidad");
    cmdBuscarClaveProdServ = new QPushButton(QStringLiteral("..."), t0);
    cmdBuscarClaveUnidad = new QPushButton(QStringLiteral("..."), t0);
    txtObjetoImp = new QComboBox(t0);
    txtObjetoImp->setObjectName(QStringLiteral("txtObjetoImp"));
    txtCuentaPredial = linea(t0, "txtCuentaPredial");

    int r = 0;
    const auto par = [&](const QString& etiqueta, QWidget* w, int fila, int col, int ancho = 1) {
        auto* l = new QLabel(etiqueta, t0);
        l->setBuddy(w); // messages name the field by this caption
        g->addWidget(l, fila, col);
        g->addWidget(w, fila, col + 1, 1, ancho);
    };
    par(QStringLiteral("Artículo:"), txtArticulo, r, 0);
    par(QStringLiteral("Unidad:"), cmbUnidad, r, 2);
    par(QStringLiteral("ClaveProdServ:"), txtClaveProdServ, r, 4);
    g->addWidget(cmdBuscarClaveProdServ, r, 6);
    ++r;
    par(QStringLiteral("Descripción:"), txtDescripcion, r, 0, 3);
    par(QStringLiteral("ClaveUnidad:"), txtClaveUnidad, r, 4);
    g->addWidget(cmdBuscarClaveUnidad, r, 6);
    ++r;
    par(QStringLiteral("Cantidad:"), tdbCantidad, r, 0);
    par(QStringLiteral("Precio:"), tdbPrecio, r, 2);
    par(QStringLiteral("Objeto de Imp.:"), txtObjetoImp, r, 4, 2);
    ++r;
    par(QStringLiteral("%"), tdbPorcentajeIva, r, 0);
    par(QStringLiteral("Impuesto:"), tdbImpuesto, r, 2);
    g->addWidget(ChkGrabado, r, 4);
    ++r;
    par(QStringLiteral("%"), tdbPorcentajeDscto, r, 0);
    par(QStringLiteral("Descuento:"), tdbDescuentoArt, r, 2);
    g->addWidget(txtDescuento, r, 4);
    ++r;
    par(QStringLiteral("Importe:"), tdbImporte, r, 2);
    par(QStringLiteral("Cuenta Predial "), txtCuentaPredial, r, 4, 2);
    ++r;
    cmbBuscar = new QComboBox(t0);
    cmbBuscar->addItems({QStringLiteral("Articulo"), QStringLiteral("Descripcion")});
    cmbBuscar->setToolTip(QStringLiteral("Seleccione el Tipo de Busqueda"));
    cmbBuscarFiltros = new QComboBox(t0);
    cmbBuscarFiltros->setEditable(true);
    cmbBuscarFiltros->addItems(
        {QStringLiteral("Buscar al Inicio"), QStringLiteral("Buscar en Medio"), QStringLiteral("Buscar al Final")});
    cmbBuscarFiltros->setToolTip(QStringLiteral("Seleccione para Filtrar la Busqueda"));
    TxtBusqueda = linea(t0, "TxtBusqueda");
    TxtBusqueda->setToolTip(QStringLiteral("Escriba y Busque por Descripcion o clave de Articulo"));
    CmdNuevo = new QPushButton(QStringLiteral("Agregar Nuevo"), t0);
    CmdNuevo->setToolTip(QStringLiteral("Agregar Nuevo Articulo"));
    g->addWidget(new QLabel(QStringLiteral("Buscar por:"), t0), r, 0);
    g->addWidget(cmbBuscar, r, 1);
    g->addWidget(cmbBuscarFiltros, r, 2);
    g->addWidget(TxtBusqueda, r, 3, 1, 3);
    g->addWidget(CmdNuevo, r, 6);
    ++r;
    DataGridPartidas = new QTableWidget(t0);
    DataGridPartidas->setObjectName(QStringLiteral("DataGridPartidas"));
    DataGridPartidas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGridPartidas->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGridPartidas->verticalHeader()->hide();
    forms::ajustaColumnas(DataGridPartidas);
    g->addWidget(new QLabel(QStringLiteral("DETALLE DE PARTIDA"), t0), r++, 0, 1, 7);
    g->addWidget(DataGridPartidas, r, 0, 1, 7);
    SSTab1->addTab(t0, QStringLiteral("Articulos"));

    // ---- tab 1: taxes
    auto* marcoImp = new QGroupBox(QStringLiteral("Impuestos"), SSTab1);
    auto* li = new QVBoxLayout(marcoImp);
    impuestos = new EditorImpuestosWidget(m_det.impuestos, marcoImp);
    li->addWidget(impuestos);
    SSTab1->addTab(marcoImp, QStringLiteral("Impuestos Articulos"));

    // ---- tab 2: customs
    auto* marcoAdu = new QGroupBox(QStringLiteral("Información Aduanera"), SSTab1);
    auto* ga = new QGridLayout(marcoAdu);
    DTPFecha = new QDateEdit(marcoAdu);
    DTPFecha->setDisplayFormat(QStringLiteral("dd/MMM/yyyy"));
    DTPFecha->setCalendarPopup(true);
    txtAduana = new QComboBox(marcoAdu);
    txtAduana->setObjectName(QStringLiteral("txtAduana"));
    txtAduana->setEditable(true);
    txtAduana->setInsertPolicy(QComboBox::NoInsert);
    txtPatente = new QComboBox(marcoAdu);
    txtPatente->setObjectName(QStringLiteral("txtPatente"));
    txtPatente->setEditable(true);
    txtPatente->setInsertPolicy(QComboBox::NoInsert);
    txtNumPedimento = linea(marcoAdu, "txtNumPedimento");
    txtNumPedimento->setMaxLength(7);
    cmdAgregarAduana = new QPushButton(QStringLiteral("Agregar"), marcoAdu);
    cmdModificarAduana = new QPushButton(QStringLiteral("Modificar"), marcoAdu);
    cmdEliminarAduana = new QPushButton(QStringLiteral("Eliminar"), marcoAdu);
    MSFGAduana = new QTableWidget(marcoAdu);
    MSFGAduana->setObjectName(QStringLiteral("MSFGAduana"));
    MSFGAduana->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFGAduana->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFGAduana->verticalHeader()->hide();
    ga->addWidget(new QLabel(QStringLiteral("Año de Validación:"), marcoAdu), 0, 0);
    ga->addWidget(new QLabel(QStringLiteral("Aduana:"), marcoAdu), 0, 1);
    ga->addWidget(new QLabel(QStringLiteral("Patente:"), marcoAdu), 0, 2);
    ga->addWidget(new QLabel(QStringLiteral("Número de Pedimento:"), marcoAdu), 0, 3);
    ga->addWidget(DTPFecha, 1, 0);
    ga->addWidget(txtAduana, 1, 1);
    ga->addWidget(txtPatente, 1, 2);
    ga->addWidget(txtNumPedimento, 1, 3);
    ga->addWidget(MSFGAduana, 2, 0, 1, 4);
    auto* ba = new QHBoxLayout;
    ba->addStretch();
    ba->addWidget(cmdAgregarAduana);
    ba->addWidget(cmdModificarAduana);
    ba->addWidget(cmdEliminarAduana);
    ga->addLayout(ba, 3, 0, 1, 4);
    SSTab1->addTab(marcoAdu, QStringLiteral("Información Aduana"));

    cmdAceptar = new QPushButton(QStringLiteral("Agregar a Factura"), this);
    cmdCancelar = new QPushButton(QStringLiteral("Atrás"), this);
    auto* bb = new QHBoxLayout;
    bb->addStretch();
    bb->addWidget(cmdAceptar);
    bb->addWidget(cmdCancelar);
    raiz->addLayout(bb);

    // Typed characters are capitals, then filtered.
    forms::instalaFiltro(txtArticulo, forms::FiltraTexto, true);
    forms::instalaFiltro(txtDescripcion, forms::FiltraTexto, true);
    // What the CFDI's Descripcion takes.
    forms::limitaLongitud(txtDescripcion, kLargoDescripcion);
    forms::instalaFiltro(TxtBusqueda, forms::FiltraTexto, true);
    cmbUnidad->lineEdit()->installEventFilter(this);
    // Enter picks from the article list as a double click does; from the
    // search box Enter or Down leads into the list.
    DataGridPartidas->installEventFilter(this);
    TxtBusqueda->installEventFilter(this);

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
    for (CampoNumerico* n : {tdbCantidad, tdbPrecio, tdbPorcentajeIva, tdbImpuesto, tdbPorcentajeDscto, tdbDescuentoArt,
                             tdbImporte})
        connect(n, &CampoNumerico::valorEditado, this, [this] { camposNumericos(); });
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
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { close(); });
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
    static const QStringList titulos{"Artículo",  "Descripción",   "Unidad",       "Precio",          "Gravado", "% Gravado",
                                     "Descuento", "% Descuento",   "Clave Prod/Serv", "Clave Unidad", "ID",      "Objeto Imp."};
    static const QList<bool> ocultas{false, false, false, false, false, false, false, false, false, false, true, true};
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
                            a.descripDescuento,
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
    for (int c = 0; c < ocultas.size(); ++c)
        DataGridPartidas->setColumnHidden(c, ocultas[c]);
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
                            f.fecha.toString(QStringLiteral("dd/MM/yyyy")),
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
    // Leaving the focused field runs the arithmetic before the checks.
    bool cambio = false;
    for (CampoNumerico* n : {tdbCantidad, tdbPrecio, tdbPorcentajeIva, tdbImpuesto, tdbPorcentajeDscto, tdbDescuentoArt,
                             tdbImporte}) {
        const QSignalBlocker b(n);
        cambio = n->confirma() || cambio;
    }
    if (cambio)
        camposNumericos();
    for (QWidget* w : std::initializer_list<QWidget*>{cmbUnidad, txtDescripcion, tdbCantidad, tdbPrecio,
                                                      txtClaveProdServ, txtClaveUnidad})
        forms::pintaFondo(w, forms::kColorNormal);

    QString error;
    const ResultadoEntrada r = m_det.aceptar(&error);
    switch (r) {
    case ResultadoEntrada::Rechazada: {
        QWidget* campo = nullptr;
        switch (m_det.campoConError()) {
        case DetFactura::Campo::Unidad: campo = cmbUnidad; break;
        case DetFactura::Campo::Descripcion: campo = txtDescripcion; break;
        case DetFactura::Campo::Cantidad: campo = tdbCantidad; break;
        case DetFactura::Campo::Precio: campo = tdbPrecio; break;
        case DetFactura::Campo::ClaveProdServ: campo = txtClaveProdServ; break;
        case DetFactura::Campo::ClaveUnidad: campo = txtClaveUnidad; break;
        case DetFactura::Campo::ObjetoImp: campo = txtObjetoImp; break;
        case DetFactura::Campo::Ninguno: break;
        }
        muestraLinea(); // the overrides and trims of the checks stay applied
        if (campo) {
            forms::pintaFondo(campo, forms::kColorAviso);
            forms::enfocaSiPuede(campo);
        }
        break;
    }
    case ResultadoEntrada::Agregada:
    case ResultadoEntrada::LimiteExcedido:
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

bool frmDetFactura::teclaDeBusqueda(QObject* obj, const QKeyEvent* k)
{
    const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                       && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int filas = DataGridPartidas->rowCount();
    if (obj == DataGridPartidas && enter) {
        const int fila = DataGridPartidas->currentRow();
        if (fila < 0)
            return false;
        DataGridPartidas_DblClick(fila);
        return true;
    }
    if (obj != TxtBusqueda || filas == 0 || !(enter || (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier)))
        return false;
    // A single match is picked straight away; several are chosen in the list.
    if (enter && filas == 1) {
        DataGridPartidas_DblClick(0);
        return true;
    }
    for (int c = 0; c < DataGridPartidas->columnCount(); ++c)
        if (!DataGridPartidas->isColumnHidden(c)) {
            DataGridPartidas->setCurrentCell(0, c);
            break;
        }
    DataGridPartidas->setFocus(Qt::OtherFocusReason);
    return true;
}

bool frmDetFactura::eventFilter(QObject* obj, QEvent* e)
{
    if ((obj == DataGridPartidas || obj == TxtBusqueda) && e->type() == QEvent::KeyPress)
        return teclaDeBusqueda(obj, static_cast<QKeyEvent*>(e)) || QWidget::eventFilter(obj, e);
    if (obj == cmbUnidad->lineEdit() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (t.size() == 1 && t[0].isPrint()) {
            const qint16 codigo = forms::MayusculaTecla(qint16(forms::codigoTecla(t[0])));
            const qint16 r = SoloLetras(codigo, cmbUnidad->currentText());
            if (r == 0)
                return true;
            if (QChar(r) != t[0]) {
                cmbUnidad->lineEdit()->insert(QString(QChar(r)));
                return true;
            }
        }
    }
    return QWidget::eventFilter(obj, e);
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
