#include "comercioexterior/frmComercioExterior.h"

#include "catalogs40/ClavesCatalogo.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "platform/db/Db.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "ui_frmComercioExterior.h"
#include "ui_frmComercioExterior1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace nuv::comercioexterior {

namespace {

// A box and its caption shown or hidden together.
void muestra(QWidget* campo, bool visible)
{
    campo->setVisible(visible);
    for (QLabel* etiqueta : campo->window()->findChildren<QLabel*>())
        if (etiqueta->buddy() == campo)
            etiqueta->setVisible(visible);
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

void frmComercioExterior::construir()
{
    // Today's form and the earlier one: the same boxes, laid out apart.
    if (m_anterior) {
        Ui::frmComercioExterior1 forma;
        forma.setupUi(this);
    } else {
        Ui::frmComercioExterior forma;
        forma.setupUi(this);
    }
    for (QComboBox* c : findChildren<QComboBox*>())
        m_listas.insert(c->objectName(), c);
    // The boxes by their names; an editable list's own line has none.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (!e->objectName().isEmpty() && !qobject_cast<QComboBox*>(e->parentWidget()) && !e->objectName().startsWith(u"qt_"))
            m_textos.insert(e->objectName(), e);
    const auto numero = [this](const char* nombre) { return findChild<lines::CampoNumerico*>(QLatin1String(nombre)); };
    TDBNcambio = numero("TDBNcambio");
    TDBNTUSD = numero("TDBNTUSD");
    TDBNmercan = numero("TDBNmercan");
    TDBNmervalun = numero("TDBNmervalun");
    TDBNmervausd = numero("TDBNmervausd");
    MSFlexMerc = findChild<QTableWidget*>(QStringLiteral("MSFlexMerc"));
    MSFlexDet = findChild<QTableWidget*>(QStringLiteral("MSFlexDet"));
    SSTab1 = findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    cmdAlmacenar = findChild<QPushButton*>(QStringLiteral("cmdAlmacenar"));
    cmdSalir = findChild<QPushButton*>(QStringLiteral("cmdSalir"));
    framePropietario = findChild<QWidget*>(QStringLiteral("framePropietario"));
    CheckPropietario = findChild<QCheckBox*>(QStringLiteral("CheckPropietario"));
    if (!CheckPropietario) {
        // No check box in the earlier form: its owner frame stands in.
        CheckPropietario = new QCheckBox(QStringLiteral("Propietario"), this);
        CheckPropietario->hide();
    }
    // Column widths as designed, in twips (15 to a pixel).
    forms::anchosTwips(MSFlexMerc, {1200, 3000, 1200, 1200, 1200, 1200});
    for (int c = 0; c < 5; ++c)
        MSFlexDet->setColumnWidth(c, 3000 / 15);
    // The grids only show the lines: they are written through the boxes
    // above them, Modificar and Agregar.
    const auto botones = [this](const QString& sufijo, auto agregar, auto modificar, auto eliminar) {
        for (const auto& [accion, boton] : {std::pair<std::function<void()>, const char*>{agregar, "cmdAgregar"},
                                            {modificar, "cmdModificar"}, {eliminar, "cmdEliminar"}}) {
            auto* b = findChild<QPushButton*>(QLatin1String(boton) + sufijo);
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
        }
    };
    // A required box left empty is coloured and focused; a description
    // added leaves the focus on the brand for the next one.
    botones(
        QStringLiteral("Mercancia"), [this] { m_modelo.agregarMercancia(); },
        [this] { m_modelo.modificarMercancia(MSFlexMerc->currentRow()); },
        [this] { m_modelo.eliminarMercancia(MSFlexMerc->currentRow()); });
    botones(
        QStringLiteral("Descripcion"),
        [this] {
            if (m_modelo.agregarDescripcion())
                m_textos.value(QStringLiteral("Txtmermarca"))->setFocus();
        },
        [this] { m_modelo.modificarDescripcion(MSFlexDet->currentRow()); },
        [this] { m_modelo.eliminarDescripcion(MSFlexDet->currentRow()); });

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
