#include "comercioexterior/frmComercioExterior.h"

#include "catalogs40/ClavesCatalogo.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "platform/db/Db.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::comercioexterior {

namespace {

QString s(const char* t) { return QString::fromLatin1(t); }

// A captioned box on a page. The tab pages hold their boxes in two columns
// so that the window fits a 1366×768 screen; other panels in one.
void ponFila(QWidget* pagina, const QString& titulo, QWidget* campo)
{
    if (auto* g = qobject_cast<QGridLayout*>(pagina->layout())) {
        const int n = pagina->property("filasCE").toInt();
        pagina->setProperty("filasCE", n + 1);
        auto* etiqueta = new QLabel(titulo, pagina);
        etiqueta->setBuddy(campo);
        campo->setProperty("etiquetaCE", QVariant::fromValue<QObject*>(etiqueta));
        g->addWidget(etiqueta, n / 2, (n % 2) * 2);
        g->addWidget(campo, n / 2, (n % 2) * 2 + 1);
        return;
    }
    static_cast<QFormLayout*>(pagina->layout())->addRow(titulo, campo);
}

// A box and its caption shown or hidden together.
void muestra(QWidget* campo, bool visible)
{
    campo->setVisible(visible);
    QWidget* etiqueta = qobject_cast<QLabel*>(campo->property("etiquetaCE").value<QObject*>());
    if (!etiqueta)
        if (auto* f = qobject_cast<QFormLayout*>(campo->parentWidget()->layout()))
            etiqueta = f->labelForField(campo);
    if (etiqueta)
        etiqueta->setVisible(visible);
}

// A grid or a row of buttons across the page, under its boxes.
void ponDebajo(QWidget* pagina, QWidget* w, QLayout* l = nullptr)
{
    auto* g = static_cast<QGridLayout*>(pagina->layout());
    const int fila = g->rowCount();
    if (w)
        g->addWidget(w, fila, 0, 1, 4);
    else
        g->addLayout(l, fila, 0, 1, 4);
}

// What a numeric box holds once a typed text is read.
Decimal valor(lines::CampoNumerico* e)
{
    e->confirma();
    return e->valor();
}

void llenaTabla(QTableWidget* t, const QList<QStringList>& filas)
{
    // An empty grid shows one blank row, as the capture always did; the
    // row the user picked stays picked.
    const int actual = t->currentRow();
    t->setRowCount(qMax<int>(1, int(filas.size())));
    t->clearContents();
    for (int r = 0; r < filas.size(); ++r)
        for (int c = 0; c < filas[r].size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(filas[r][c]));
    if (actual >= 0 && actual < t->rowCount())
        t->setCurrentCell(actual, 0);
}

} // namespace

frmComercioExterior::frmComercioExterior(db::Db& db, LlaveCE llave, std::function<FacturaCE()> factura, bool anterior,
                                         QWidget* parent)
    : QWidget(parent), m_modelo(db, std::move(llave), std::move(factura)), m_anterior(anterior)
{
    setObjectName(anterior ? QStringLiteral("frmComercioExterior1") : QStringLiteral("frmComercioExterior"));
    setWindowTitle(anterior ? QStringLiteral("Comercio Exterior") : QStringLiteral("Complemento de Comercio Exterior"));
    m_modelo.anterior = anterior;
    if (anterior)
        m_modelo.version = QStringLiteral("1.1"); // its version box as designed
    construir();
    // The recipient's frame lies on the first page of the earlier form.
    if (anterior)
        m_modelo.antesDeAvisoDestinatario = [this] { SSTab1->setCurrentIndex(0); };
}

lines::CampoNumerico* frmComercioExterior::numero(QWidget* pagina, const char* nombre, const char* titulo,
                                                 const QString& mascara, const char* limite, int decimales)
{
    const Decimal tope = Decimal::fromString(QString::fromLatin1(limite));
    auto* e = new lines::CampoNumerico(mascara, Decimal() - tope, tope, pagina);
    e->setDecimales(decimales);
    e->setObjectName(s(nombre));
    ponFila(pagina, QString::fromUtf8(titulo), e);
    m_textos.insert(s(nombre), e);
    return e;
}

QComboBox* frmComercioExterior::combo(QWidget* pagina, const char* nombre, const char* titulo, bool editable)
{
    auto* c = new QComboBox(pagina);
    c->setObjectName(s(nombre));
    c->setEditable(editable);
    ponFila(pagina, QString::fromUtf8(titulo), c);
    m_listas.insert(s(nombre), c);
    return c;
}

QLineEdit* frmComercioExterior::caja(QWidget* pagina, const char* nombre, const char* titulo, int maximo)
{
    auto* e = new QLineEdit(pagina);
    e->setObjectName(s(nombre));
    if (maximo > 0)
        e->setMaxLength(maximo);
    ponFila(pagina, QString::fromUtf8(titulo), e);
    m_textos.insert(s(nombre), e);
    return e;
}

void frmComercioExterior::construir()
{
    auto* raiz = new QVBoxLayout(this);
    auto* arriba = new QTabWidget(this);
    arriba->setObjectName(QStringLiteral("SSTab1"));
    SSTab1 = arriba;
    // The earlier form has one tab control: its two pages hold frames.
    auto* abajo = m_anterior ? nullptr : new QTabWidget(this);
    if (abajo)
        abajo->setObjectName(QStringLiteral("SSTab2"));
    raiz->addWidget(arriba);
    auto rejilla = [](QWidget* w) {
        auto* g = new QGridLayout(w);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    };
    auto pagina = [&rejilla](QTabWidget* t, const QString& titulo) {
        auto* w = new QWidget(t);
        rejilla(w);
        t->addTab(w, titulo);
        return w;
    };
    QVBoxLayout *generales = nullptr, *detalle = nullptr;
    if (m_anterior) {
        auto* area = new QScrollArea(arriba);
        area->setWidgetResizable(true);
        auto* dentro = new QWidget(area);
        generales = new QVBoxLayout(dentro);
        area->setWidget(dentro);
        arriba->addTab(area, QStringLiteral("Datos Generales CE"));
        auto* d = new QWidget(arriba);
        detalle = new QVBoxLayout(d);
        arriba->addTab(d, QStringLiteral("Detalle CE"));
    }
    auto marco = [&rejilla](QVBoxLayout* en, const QString& titulo) {
        auto* f = new QGroupBox(titulo, en->parentWidget());
        rejilla(f);
        en->addWidget(f);
        return f;
    };
    auto seccion = [&](QTabWidget* t, const char* pagina40, QVBoxLayout* en, const char* marcoAnterior) -> QWidget* {
        return m_anterior ? static_cast<QWidget*>(marco(en, QString::fromUtf8(marcoAnterior)))
                          : pagina(t, QString::fromUtf8(pagina40));
    };

    QWidget* g = seccion(arriba, "Datos Generales - Comercio Exterior (1)", generales, "Datos CE");
    // The earlier form's version is a text box the user may change.
    if (m_anterior)
        caja(g, "txtVersion", "Version:");
    else
        combo(g, "txtVersion", "Version:")->setEnabled(false);
    combo(g, "cmbMtraslado", "Motivo Traslado:");
    combo(g, "CmbTipoOp", "Tipo Operación:");
    combo(g, "CmbCPedimento", "Clave de pedimento:");
    combo(g, "CmbCerOr", "Cert. Origen:");
    caja(g, "Txtncer", "Num. Certificado Origen:");
    combo(g, "Cmbincoterm", "Clave INCOTERM:");
    caja(g, "Txtnconf", "Numero Exportador Confiable:");
    combo(g, "CmbSubdivision", "Subdivisión:");
    TDBNcambio = numero(g, "TDBNcambio", "Tipo de Cambio:", QStringLiteral("0.0000"), "99999", 4);
    // Version 2.0's total is the goods' sum, shown only; the earlier one is typed.
    TDBNTUSD = numero(g, "TDBNTUSD", "Total USD", QStringLiteral("0.00"), m_anterior ? "99999999999.9999" : "99999999999.99",
                      m_anterior ? 4 : -1);
    TDBNcambio->setMascaraVista(QStringLiteral("$#,###,##0.0000; -$#,###,##0.0000"));
    TDBNTUSD->setMascaraVista(m_anterior ? QStringLiteral("$##,###,###,##0.00##") : QStringLiteral("$#,###,##0.00; -$#,###,##0.00"));
    caja(g, "Txtobscom", "Observaciones", 300);

    QWidget* e = seccion(arriba, "Datos Emisor - Comercio Exterior (2)", generales, "Domicilio (Emisor)");
    if (m_anterior) {
        // The owner's frame, always shown, between the two addresses.
        framePropietario = marco(generales, QStringLiteral("Propietario"));
        framePropietario->setObjectName(QStringLiteral("framePropietario"));
        caja(framePropietario, "TxtPNumRegIdTrib", "Num. Reg. Id Trib:")
            ->setToolTip(QStringLiteral("Requerido en caso de que el receptor sea extranjero."));
        combo(framePropietario, "txtPResidenciaFiscal", "Residencia Fiscal:");
    }
    caja(e, "txtECurp", "CURP:", 25)->setToolTip(QStringLiteral("CURP de Contribuyente"));
    caja(e, "txtEDireccion", "Dirección:", m_anterior ? 190 : 100);
    caja(e, "TxtENumExt", "Num. Ext.:");
    caja(e, "TxtENumInt", "Num. Int.:");
    caja(e, "txtECodigoPostal", "Código Postal:", 5);
    combo(e, "txtEPais", "País:");
    combo(e, "txtEEstado", "Estado:");
    combo(e, "txtEDelegacion", "Municipio:");
    combo(e, "txtECiudad", "Localidad:");
    combo(e, "txtEColonia", "Colonia:");
    caja(e, "TxtERef", "Refencia:", 25);

    QWidget* d = seccion(arriba, "Datos Destinatario - Comercio Exterior (3)", generales, "Domicilio(Destinatario)");
    caja(d, "TxtDNumRegIdTrib", "Num. Reg. Id Trib:")->setToolTip(QStringLiteral("Requerido en caso de que el receptor sea extranjero."));
    caja(d, "TxtDNombre", "Nombre:");
    caja(d, "TxtDDireccion", "Dirección:", 190);
    caja(d, "TxtDNumExt", "Num. Ext.:");
    caja(d, "TxtDNumInt", "Num. Int.:");
    caja(d, "TxtDCodigoPostal", "Código Postal:", m_anterior ? 50 : 5);
    combo(d, "txtDPais", "País:");
    combo(d, "txtDEstado", "Estado:");
    combo(d, "txtDDelegacion", "Municipio:");
    combo(d, "txtDCiudad", "Localidad:");
    combo(d, "txtDColonia", "Colonia:");
    caja(d, "TxtDRef", "Refencia:", 25);

    QWidget* m = seccion(abajo, "Mercancia - Comercio Exterior (4)", detalle, "Mercancia");
    caja(m, "TxtMerIden", "Identificación");
    combo(m, "Cmbmercfrac", "Frac. Aranc.");
    TDBNmercan = numero(m, "TDBNmercan", "Cantidad", QStringLiteral("#########.######"), "99999999.9999");
    combo(m, "Cmbmeruni", "Unidad");
    if (m_anterior) {
        TDBNmervalun = numero(m, "TDBNmervalun", "Valor Unit", QStringLiteral("0.00"), "999999999.999999", 6);
        TDBNmervausd = numero(m, "TDBNmervausd", "Valor USD", QStringLiteral("0.00"), "999999999.999999", 6);
        TDBNmervalun->setMascaraVista(QStringLiteral("$###,###,##0.00####"));
        TDBNmervausd->setMascaraVista(QStringLiteral("$###,###,##0.00####"));
    } else {
        TDBNmervalun = numero(m, "TDBNmervalun", "Valor Unit", QStringLiteral("0.000000"), "999999999.999999", 6);
        TDBNmervausd = numero(m, "TDBNmervausd", "Valor USD", QStringLiteral("0.0000"), "999999999.9999", 4);
        TDBNmervalun->setMascaraVista(QStringLiteral("$###,###,##0.000000"));
        TDBNmervausd->setMascaraVista(QStringLiteral("$###,###,##0.0000"));
    }
    MSFlexMerc = new QTableWidget(1, 6, m);
    MSFlexMerc->setObjectName(QStringLiteral("MSFlexMerc"));
    MSFlexMerc->setHorizontalHeaderLabels({QStringLiteral("Identificacion"), QStringLiteral("Frac Arancelaria"),
                                           QStringLiteral("Cantidad"), QStringLiteral("Unidad "),
                                           QStringLiteral("Valor Unitario"), QStringLiteral("Valor Dolares")});
    // Column widths as designed, in twips (15 to a pixel).
    for (int c = 0; c < 6; ++c)
        MSFlexMerc->setColumnWidth(c, (c == 1 ? 3000 : 1200) / 15);
    ponDebajo(m, MSFlexMerc);
    // The grids only show the lines: they are written through the boxes
    // above them, Modificar and Agregar.

    QWidget* x = seccion(abajo, "Descripciones Especificas - Comercio Exterior (5)", detalle, "Descripciones Especificas");
    caja(x, "TxtDEIden", "Identificación");
    caja(x, "Txtmermarca", "Marca");
    caja(x, "Txtmermodelo", "Modelo");
    caja(x, "Txtmersubmodelo", "SubModelo");
    caja(x, "Txtmerserie", "Numero Serie");
    MSFlexDet = new QTableWidget(1, 5, x);
    MSFlexDet->setObjectName(QStringLiteral("MSFlexDet"));
    MSFlexDet->setHorizontalHeaderLabels({QStringLiteral("Identificacion"), QStringLiteral("Marca"), QStringLiteral("Modelo"),
                                          QStringLiteral("Sub Modelo"), QStringLiteral("Numero Serie")});
    for (int c = 0; c < 5; ++c)
        MSFlexDet->setColumnWidth(c, 3000 / 15);
    ponDebajo(x, MSFlexDet);
    for (QTableWidget* t : {MSFlexMerc, MSFlexDet}) {
        // The identification is the grid's first column; no row numbers.
        t->verticalHeader()->hide();
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
    }

    auto botones = [this](QWidget* pagina, auto agregar, auto modificar, auto eliminar, QTableWidget* t) {
        auto* fila = new QHBoxLayout;
        for (const auto& [titulo, accion] : {std::pair<QString, std::function<void()>>{QStringLiteral("Agregar"), agregar},
                                             {QStringLiteral("Modificar"), modificar},
                                             {QStringLiteral("Eliminar"), eliminar}}) {
            auto* b = new QPushButton(titulo, pagina);
            connect(b, &QPushButton::clicked, this, [this, accion] {
                recoger();
                m_modelo.campoFallido.clear();
                for (const char* n : {"TxtMerIden", "TxtDEIden", "Txtmermarca"})
                    if (QLineEdit* c = m_textos.value(QLatin1String(n)); c && !c->text().trimmed().isEmpty())
                        c->setStyleSheet(QString());
                accion();
                mostrar();
                senalaFallo();
            });
            fila->addWidget(b);
        }
        ponDebajo(pagina, nullptr, fila);
        (void)t;
    };
    // A required box left empty is coloured and focused; a description
    // added leaves the focus on the brand for the next one.
    botones(
        m, [this] { m_modelo.agregarMercancia(); }, [this] { m_modelo.modificarMercancia(MSFlexMerc->currentRow()); },
        [this] { m_modelo.eliminarMercancia(MSFlexMerc->currentRow()); }, MSFlexMerc);
    botones(
        x,
        [this] {
            if (m_modelo.agregarDescripcion())
                m_textos.value(QStringLiteral("Txtmermarca"))->setFocus();
        }, [this] { m_modelo.modificarDescripcion(MSFlexDet->currentRow()); },
        [this] { m_modelo.eliminarDescripcion(MSFlexDet->currentRow()); }, MSFlexDet);
    if (m_anterior) {
        // No check box in the earlier form: its owner frame stands in.
        CheckPropietario = new QCheckBox(QStringLiteral("Propietario"), this);
        CheckPropietario->hide();
    } else {
        raiz->addWidget(abajo);
        auto* pie = new QWidget(this);
        pie->setLayout(new QFormLayout);
        CheckPropietario = new QCheckBox(QStringLiteral("Propietario"), pie);
        static_cast<QFormLayout*>(pie->layout())->addRow(CheckPropietario);
        combo(pie, "txtPResidenciaFiscal", "Residencia Fiscal:");
        caja(pie, "TxtPNumRegIdTrib", "Num. Reg. Id Trib:")->setToolTip(QStringLiteral("Requerido en caso de que el receptor sea extranjero."));
        raiz->addWidget(pie);
    }
    auto* fila = new QHBoxLayout;
    cmdAlmacenar = new QPushButton(QStringLiteral("Guardar"), this);
    cmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    fila->addWidget(cmdAlmacenar);
    fila->addWidget(cmdSalir);
    raiz->addLayout(fila);

    // Showing the model runs no rule of a field: the model runs those its
    // own changes call for.
    auto regla = [this](auto accion) {
        return [this, accion] {
            if (m_mostrando)
                return;
            recoger();
            accion();
            mostrar();
        };
    };
    connect(CheckPropietario, &QCheckBox::toggled, this, regla([this] { m_modelo.cambiaPropietario(CheckPropietario->isChecked()); }));
    connect(lista(QStringLiteral("CmbCerOr")), &QComboBox::currentTextChanged, this, regla([this] { m_modelo.cambiaCertificadoOrigen(); }));
    // Picked from the list or typed: both are a change of the text.
    for (const auto& [nombre, accion] : {std::pair<const char*, std::function<void()>>{"cmbMtraslado", [this] { m_modelo.cambiaMotivoTraslado(); }},
                                         {"CmbTipoOp", [this] { m_modelo.cambiaTipoOperacion(); }}}) {
        QComboBox* c = lista(QLatin1String(nombre));
        connect(c, &QComboBox::activated, this, regla(accion));
        connect(c->lineEdit(), &QLineEdit::textEdited, this, regla(accion));
    }
    connect(lista(QStringLiteral("Cmbmercfrac")), &QComboBox::activated, this, regla([this] { m_modelo.cambiaFraccion(); }));
    connect(texto(QStringLiteral("TxtDNumRegIdTrib")), &QLineEdit::textEdited, this,
            regla([this] { m_modelo.cambiaNumRegIdTribDestinatario(); }));
    // Checked when the entry is finished, not on every key: a CURP passes
    // through twelve characters on its way to eighteen.
    connect(texto(QStringLiteral("txtECurp")), &QLineEdit::editingFinished, this, regla([this] { m_modelo.cambiaCurpEmisor(); }));
    connect(texto(QStringLiteral("txtECodigoPostal")), &QLineEdit::textEdited, this, regla([this] { m_modelo.buscaCPEmisor(); }));
    connect(texto(QStringLiteral("TxtDCodigoPostal")), &QLineEdit::textEdited, this, regla([this] { m_modelo.buscaCPDestinatario(); }));
    texto(QStringLiteral("txtECodigoPostal"))->installEventFilter(this);
    texto(QStringLiteral("TxtDCodigoPostal"))->installEventFilter(this);
    connect(cmdAlmacenar, &QPushButton::clicked, this, [this] {
        if (guardar())
            close();
    });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
}

bool frmComercioExterior::eventFilter(QObject* o, QEvent* e)
{
    // Leaving a postal-code box runs its look-up once more; another window
    // taking the focus is no leaving.
    if (e->type() == QEvent::FocusOut && !m_mostrando &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason) {
        const bool emisor = o == texto(QStringLiteral("txtECodigoPostal"));
        if (emisor || o == texto(QStringLiteral("TxtDCodigoPostal"))) {
            recoger();
            if (emisor)
                m_modelo.saleCPEmisor();
            else
                m_modelo.buscaCPDestinatario();
            mostrar();
        }
    }
    return QWidget::eventFilter(o, e);
}

bool frmComercioExterior::abrir()
{
    // The current window opens in the top-left corner; the earlier one where it was.
    if (!m_anterior)
        ui::colocaEnEsquina(this);
    const bool ok = m_modelo.abrir();
    if (m_anterior) {
        // The earlier form keeps the owner's frame and the transfer reason open.
        m_modelo.propietarioVisible = true;
        m_modelo.propietarioHabilitado = true;
        m_modelo.lista(QStringLiteral("cmbMtraslado")).habilitada = true;
    }
    mostrar();
    return ok;
}

bool frmComercioExterior::reabrir()
{
    recoger();
    const bool ok = m_modelo.reabrir();
    mostrar();
    return ok;
}

bool frmComercioExterior::guardar()
{
    recoger();
    const bool ok = m_anterior ? m_modelo.guardarAnterior() : m_modelo.guardar();
    mostrar();
    if (!ok)
        senalaFallo();
    // The earlier save turns a filled operation type white again.
    if (m_anterior && !m_modelo.campo(QStringLiteral("CmbTipoOp")).isEmpty() && m_modelo.campoFallido != u"CmbTipoOp")
        lista(QStringLiteral("CmbTipoOp"))->setStyleSheet(QStringLiteral("background-color: #FFFFFF;"));
    return ok;
}

void frmComercioExterior::senalaFallo()
{
    if (m_modelo.campoFallido.isEmpty())
        return;
    QWidget* w = m_listas.value(m_modelo.campoFallido);
    if (!w)
        w = m_textos.value(m_modelo.campoFallido);
    if (w) {
        w->setStyleSheet(QStringLiteral("background-color: #FFFF80;"));
        w->setFocus();
    }
}

void frmComercioExterior::mostrar()
{
    m_mostrando = true;
    ModeloCE& m = m_modelo;
    for (auto it = m_listas.cbegin(); it != m_listas.cend(); ++it) {
        if (it.key() == u"txtVersion") {
            it.value()->clear();
            it.value()->addItems({QStringLiteral("1.1"), QStringLiteral("2.0")});
            it.value()->setEditText(m.version);
            continue;
        }
        const ListaCE& l = m.lista(it.key());
        QComboBox* c = it.value();
        QStringList& mostradas = m_entradas[it.key()];
        if (mostradas != l.entradas || c->count() != l.entradas.size()) {
            c->clear();
            c->addItems(l.entradas);
            mostradas = l.entradas;
        }
        if (c->currentText() != l.texto) {
            const int i = c->findText(l.texto);
            if (i >= 0)
                c->setCurrentIndex(i);
            c->setEditText(l.texto);
        }
        c->setEnabled(l.habilitada);
        muestra(c, l.visible);
    }
    for (auto it = m_textos.cbegin(); it != m_textos.cend(); ++it) {
        const QString& v = it.key() == u"txtVersion" ? m.version : m.texto(it.key());
        if (!qobject_cast<lines::CampoNumerico*>(it.value()) && it.value()->text() != v)
            it.value()->setText(v);
    }
    texto(QStringLiteral("txtECurp"))->setEnabled(m.curpHabilitada);
    TDBNcambio->setValor(m.tipoCambioUSD);
    TDBNTUSD->setValor(m.totalUSD);
    // Version 2.0 computes it from the goods.
    TDBNTUSD->setReadOnly(!m_anterior);
    TDBNmercan->setValor(m.cantidad);
    TDBNmervalun->setValor(m.valorUnitario);
    TDBNmervausd->setValor(m.valorUSD);
    CheckPropietario->setChecked(m.propietario);
    CheckPropietario->setEnabled(m.propietarioHabilitado);
    if (framePropietario)
        framePropietario->setEnabled(m.propietarioHabilitado);
    for (QWidget* w : {static_cast<QWidget*>(lista(QStringLiteral("txtPResidenciaFiscal"))),
                       static_cast<QWidget*>(texto(QStringLiteral("TxtPNumRegIdTrib")))})
        muestra(w, m.propietarioVisible);
    llenaTabla(MSFlexMerc, m.mercancias);
    llenaTabla(MSFlexDet, m.descripciones);
    m_mostrando = false;
}

void frmComercioExterior::recoger()
{
    ModeloCE& m = m_modelo;
    for (auto it = m_listas.cbegin(); it != m_listas.cend(); ++it) {
        if (it.key() == u"txtVersion")
            continue;
        m.lista(it.key()).texto = it.value()->currentText();
    }
    for (auto it = m_textos.cbegin(); it != m_textos.cend(); ++it) {
        if (qobject_cast<lines::CampoNumerico*>(it.value()))
            continue;
        if (it.key() == u"txtVersion")
            m.version = it.value()->text();
        else
            m.texto(it.key()) = it.value()->text();
    }
    m.tipoCambioUSD = valor(TDBNcambio);
    if (m_anterior)
        m.totalUSD = valor(TDBNTUSD);
    m.cantidad = valor(TDBNmercan);
    m.valorUnitario = valor(TDBNmervalun);
    m.valorUSD = valor(TDBNmervausd);
    m.propietario = CheckPropietario->isChecked();
}

namespace {

// What the capture reads of the open invoice window.
FacturaCE facturaAbierta()
{
    FacturaCE f;
    invoicing::frmFacturar* w = invoicing::frmFacturar::abierta();
    if (!w)
        return f;
    const invoicing::DocumentoCaptura d = w->documento();
    f.documento = d.documento;
    f.tipoDeComprobante = d.tipoDeComprobante;
    f.rfcReceptor = d.rfc;
    f.exportacion = d.exportacion;
    f.moneda = d.moneda;
    f.tipoCambio = d.tipoCambio;
    f.total = d.total;
    for (const invoicing::Relacionado& r : d.relacionados)
        f.uuidsRelacionados << r.uuid;
    for (const invoicing::PartidaCaptura& p : d.partidas)
        f.lineas.append({p.articulo, QString(), p.cantidad, QString(), p.precio, p.importe});
    return f;
}

// The invoice side of the opening: export key 02, the receiver's address
// lists from its postal code, version 2.0.
void preparaFactura(db::Db& db, invoicing::frmFacturar* fac)
{
    catalogs40::SeleccionaClaveCombo(fac->txtExportacion, QStringLiteral("02"));
    if (const auto l = DomicilioReceptorCE(db, fac->txtCodigoPostal->text(), fac->txtPais->currentText())) {
        for (const auto& [c, v] : {std::pair{fac->txtEstado, &l->estados}, {fac->txtDelegacion, &l->municipios},
                                   {fac->txtCiudad, &l->localidades}, {fac->txtColonia, &l->colonias}}) {
            c->clear();
            c->addItems(*v);
            c->setEditText(v->value(0));
        }
    }
    fac->VersionCCE = QStringLiteral("2.0");
}

QWidget* crear(QWidget* parent, bool anterior)
{
    db::Db* db = shell::sistema().db();
    invoicing::frmFacturar* fac = invoicing::frmFacturar::abierta();
    if (!db || !fac)
        return nullptr;
    const QString usuario = shell::sistema().UsuarioActual;
    if (fac->FolioTempCE == 0) {
        QString e;
        fac->FolioTempCE = NuevoFolioTempCE(*db, usuario, &e);
        if (fac->FolioTempCE == 0) {
            ui::messages().error(e, QStringLiteral("NUVCFDIR"));
            return nullptr;
        }
    }
    if (!anterior)
        preparaFactura(*db, fac);
    auto* w = new frmComercioExterior(*db, {fac->FolioTempCE, usuario}, &facturaAbierta, anterior, parent);
    if (!w->abrir()) {
        delete w;
        return nullptr;
    }
    return w;
}

} // namespace

void RegistrarVentanasCE()
{
    shell::ventanas().registrar(
        QStringLiteral("frmComercioExterior"), [](QWidget* p) { return crear(p, false); },
        // Picked again while open: the opening's steps run on the open window.
        [](QWidget* w) {
            db::Db* db = shell::sistema().db();
            invoicing::frmFacturar* fac = invoicing::frmFacturar::abierta();
            auto* ce = qobject_cast<frmComercioExterior*>(w);
            if (!db || !fac || !ce)
                return;
            preparaFactura(*db, fac);
            ce->reabrir();
        });
    shell::ventanas().registrar(QStringLiteral("frmComercioExterior1"), [](QWidget* p) { return crear(p, true); });
}

} // namespace nuv::comercioexterior
