#include "cancelacion/frmCancelacionMotivoV20.h"

#include "cancelacion/DocumentoCancelable.h"

#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "stamping/Despachador.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace nuv::cancelacion {

frmCancelacionMotivoV20::frmCancelacionMotivoV20(std::unique_ptr<CancelacionMotivo> cancelacion, QWidget *parent)
    : QWidget(parent, Qt::Window), m_cancelacion(std::move(cancelacion))
{
    setObjectName(QStringLiteral("frmCancelacionMotivoV20"));
    setWindowTitle(QStringLiteral("Cancelación Motivo V2.0"));
    setAttribute(Qt::WA_DeleteOnClose);
    const DocumentoACancelar &d = m_cancelacion->documento();

    auto soloLectura = [this](const QString &nombre, const QString &texto) {
        auto *e = new QLineEdit(texto, this);
        e->setObjectName(nombre);
        e->setReadOnly(true);
        e->setEnabled(false);
        return e;
    };
    m_sucursal = soloLectura(QStringLiteral("txtSucursal"), d.sucursal);
    m_serie = soloLectura(QStringLiteral("txtSerie"), d.serie);
    // Folio and total name the document being cancelled: shown, never edited.
    m_folio = soloLectura(QStringLiteral("TDBFolio"), text::Format(qint64(d.folio), QStringLiteral("#########0")));
    m_uuid = soloLectura(QStringLiteral("txtUUID"), d.uuid);
    m_total = soloLectura(QStringLiteral("TDBTotalFac"),
                          text::Format(d.total.isEmpty() ? QStringLiteral("0") : d.total, QStringLiteral("#########0.00")));
    m_motivo = new QComboBox(this);
    m_motivo->setObjectName(QStringLiteral("cmbMotivoCancelacion"));
    m_motivo->addItems(ItemsMotivo());
    m_motivo->setCurrentIndex(-1);
    m_descripcion = new QLabel(this);
    m_descripcion->setWordWrap(true);
    m_accion = new QLabel(this);
    m_accion->setWordWrap(true);
    m_sustituye = new QLineEdit(this);
    m_sustituye->setObjectName(QStringLiteral("txtUUIDSustituye"));
    m_sustituye->setEnabled(false);
    m_sustituye->installEventFilter(this);
    forms::instalaFiltro(m_sustituye, nullptr, true);

    m_buscador = new QGroupBox(QStringLiteral("Buscador de Folios Fiscales:"), this);
    m_buscador->setEnabled(false);
    m_serieBuscar = new QLineEdit(m_buscador);
    m_serieBuscar->setObjectName(QStringLiteral("txtSerieBuscar"));
    forms::instalaFiltro(m_serieBuscar, nullptr, true);
    m_folioBuscar = new QSpinBox(m_buscador);
    m_folioBuscar->setObjectName(QStringLiteral("TDBNFolioBuscar"));
    m_folioBuscar->setRange(0, 99999);
    m_buscar = new QPushButton(QStringLiteral("Buscar"), m_buscador);
    m_buscar->setObjectName(QStringLiteral("cmdbuscar"));
    auto *fb = new QHBoxLayout(m_buscador);
    fb->addWidget(new QLabel(QStringLiteral("Serie:"), m_buscador));
    fb->addWidget(m_serieBuscar);
    fb->addWidget(new QLabel(QStringLiteral("Folio:"), m_buscador));
    fb->addWidget(m_folioBuscar);
    fb->addWidget(m_buscar);

    m_enviar = new QPushButton(QStringLiteral("&Envíar a Cancelar Documento"), this);
    m_enviar->setObjectName(QStringLiteral("cmdEnviarCancelacion"));
    m_salir = new QPushButton(QStringLiteral("&Salir"), this);
    m_salir->setObjectName(QStringLiteral("cmdSalir"));

    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Sucursal:"), m_sucursal);
    f->addRow(QStringLiteral("Serie:"), m_serie);
    f->addRow(QStringLiteral("Folio:"), m_folio);
    f->addRow(QStringLiteral("Folio Fiscal a Cancelar:"), m_uuid);
    f->addRow(QStringLiteral("Total Factura:"), m_total);
    f->addRow(QStringLiteral("Motivo Cancelación:"), m_motivo);
    f->addRow(m_descripcion);
    f->addRow(m_accion);
    f->addRow(QStringLiteral("Folio Fiscal Sustitución:"), m_sustituye);
    auto *botones = new QHBoxLayout;
    botones->addWidget(m_enviar);
    botones->addWidget(m_salir);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(m_buscador);
    v->addLayout(botones);

    // Selecting an item in code runs the motive change too, as the stored
    // request is shown.
    connect(m_motivo, &QComboBox::currentIndexChanged, this, [this] { cmbMotivoCancelacion_Click(); });
    connect(m_buscar, &QPushButton::clicked, this, [this] { cmdBuscar_Click(); });
    connect(m_enviar, &QPushButton::clicked, this, [this] { cmdEnviarCancelacion_Click(); });
    connect(m_salir, &QPushButton::clicked, this, &QWidget::close);

    QString error;
    if (!m_cancelacion->cargar(&error) && !error.isEmpty())
        ui::messages().error(QStringLiteral("No se pudo leer la solicitud de cancelación guardada: ") + error);
    if (m_cancelacion->partida() != 0) {
        m_enviar->setText(QStringLiteral("Cancelada"));
        const QString guardado = m_cancelacion->motivoGuardado();
        for (int i = 0; i < m_motivo->count(); ++i)
            if (ClaveMotivo(m_motivo->itemText(i)) == guardado)
                m_motivo->setCurrentIndex(i);
        m_sustituye->setText(m_cancelacion->sustitucionGuardada());
    }
}

frmCancelacionMotivoV20::~frmCancelacionMotivoV20() = default;

QString frmCancelacionMotivoV20::clave() const
{
    return m_motivo->currentIndex() < 0 ? QString() : ClaveMotivo(m_motivo->currentText());
}

void frmCancelacionMotivoV20::cmbMotivoCancelacion_Click()
{
    const QString c = clave();
    m_sustituye->clear();
    if (c.isEmpty()) {
        m_descripcion->clear();
        m_accion->clear();
        m_descripcion->setMinimumHeight(0);
        m_accion->setMinimumHeight(0);
        return;
    }
    const TextoMotivo t = TextosMotivo(c);
    m_descripcion->setText(t.descripcion);
    m_accion->setText(t.accion);
    // The explanations take the lines they need at their width: the boxes
    // below them move down (and the window grows) instead of lying under them.
    for (QLabel *l : {m_descripcion, m_accion})
        l->setMinimumHeight(l->heightForWidth(std::max(l->width(), l->minimumSizeHint().width())));
    m_sustituye->setEnabled(t.conSustitucion);
    m_buscador->setEnabled(t.conSustitucion);
    if (!t.conSustitucion) {
        m_serieBuscar->clear();
        m_folioBuscar->setValue(0);
    }
}

void frmCancelacionMotivoV20::cmdBuscar_Click()
{
    QString mensaje;
    const auto uuid = m_cancelacion->buscarSustitucion(m_serieBuscar->text(), m_folioBuscar->value(), &mensaje);
    if (!uuid) {
        ui::messages().plain(mensaje);
        if (m_folioBuscar->value() != 0)
            m_sustituye->clear();
        return;
    }
    m_sustituye->setText(*uuid);
}

void frmCancelacionMotivoV20::txtUUIDSustituye_LostFocus()
{
    const QString s = m_sustituye->text();
    if (s.isEmpty() || EsUuid(s)) {
        forms::pintaFondo(m_sustituye, forms::kColorNormal);
        return;
    }
    forms::pintaFondo(m_sustituye, forms::kColorAviso);
    ui::messages().plain(kMsgPatronUuid);
}

bool frmCancelacionMotivoV20::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == m_sustituye) {
        if (ev->type() == QEvent::FocusOut)
            txtUUIDSustituye_LostFocus();
        else if (ev->type() == QEvent::MouseButtonPress)
            forms::pintaFondo(m_sustituye, forms::kColorNormal);
    }
    return QWidget::eventFilter(obj, ev);
}

void frmCancelacionMotivoV20::cmdEnviarCancelacion_Click()
{
    if (const auto rechazo = m_cancelacion->validar(clave(), m_sustituye->text())) {
        if (rechazo->campo == CampoMotivo::Sustitucion) {
            forms::pintaFondo(m_sustituye, forms::kColorAviso);
            // A UUID off the pattern is only painted; the focus goes to the
            // box when something must be typed in it.
            if (rechazo->aviso)
                m_sustituye->setFocus();
        }
        if (rechazo->aviso)
            ui::messages().warning(rechazo->mensaje);
        else
            ui::messages().plain(rechazo->mensaje);
        return;
    }
    const ResultadoEnvio r = m_cancelacion->enviar(clave(), m_sustituye->text());
    if (!r.enviado) {
        ui::messages().warning(r.texto);
        return;
    }
    const auto muestra = [](const AvisoPac &a) {
        if (a.icono == AvisoPac::Icono::Error)
            ui::messages().error(a.texto, a.titulo);
        else if (a.icono == AvisoPac::Icono::Aviso)
            ui::messages().warning(a.texto, a.titulo);
        else if (a.icono == AvisoPac::Icono::Informacion)
            ui::messages().info(a.texto, a.titulo);
        else
            ui::messages().plain(a.texto, a.titulo);
    };
    for (const AvisoPac &a : r.intentos)
        muestra(a);
    if (r.delPac)
        muestra(*r.delPac);
    // The SAT query after the answer told its own boxes as it ran; its
    // texts in the dispatcher's avisos are not told twice.
    if (r.exito)
        ui::messages().info(r.texto, r.titulo);
    else
        ui::messages().error(r.texto, r.titulo);
    emit busquedaSolicitada();
    close();
}

frmCancelacionMotivoV20 *AbrirCancelacionMotivo(const DocumentoACancelar &doc, QWidget *parent)
{
    const shell::Sistema &s = shell::sistema();
    auto *w = new frmCancelacionMotivoV20(
        std::make_unique<CancelacionMotivo>(stamping::ContextoPacDelSistema(parent), doc, s.UsuarioActual, s.NombrePC), parent);
    w->show();
    return w;
}

} // namespace nuv::cancelacion
