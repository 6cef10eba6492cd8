#include "shell/main/MIDNuv.h"

#include "shell/core/HoraMexico.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "platform/ui/Tamano.h"
#include "shell/core/Sistema.h"
#include "shell/main/FrmAbout.h"
#include "shell/main/FrmUsuarios.h"
#include "shell/main/RestaurarBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QIcon>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QMdiSubWindow>
#include <QToolButton>

namespace nuv::shell {

void registrarVentanasShell()
{
    RegistroVentanas& r = ventanas();
    if (!r.tiene(QStringLiteral("brwusuarios")))
        r.registrar(QStringLiteral("brwusuarios"), [](QWidget* parent) { return new BrwUsuarios(parent); });
    if (!r.tiene(QStringLiteral("frmAbout")))
        r.registrar(QStringLiteral("frmAbout"), [](QWidget* parent) { return new FrmAbout(parent); });
}

// The window's own 16 by 16 icon.
QPixmap iconoPrincipal()
{
    QPixmap p(16, 16);
    p.fill(QColor(0x1F, 0x4E, 0x79));
    QPainter g(&p);
    QFont f = g.font();
    f.setPixelSize(13);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("N"));
    return p;
}

QPixmap logotipoPrincipal()
{
    QPixmap p(1024, 768);
    QPainter g(&p);
    QLinearGradient fondo(0, 0, 0, p.height());
    fondo.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    fondo.setColorAt(1, QColor(0xDD, 0xE8, 0xF3));
    g.fillRect(p.rect(), fondo);
    QFont f = g.font();
    f.setPixelSize(96);
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(255, 255, 255, 90));
    g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("NUVCFDIR"));
    return p;
}

MIDNuv::MIDNuv(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MIDNuv"));
    setWindowTitle(QStringLiteral("NUVCFDIR - FACTURACIÓN SOPORTA MULTICONTRIBUYENTES"));
    setWindowIcon(QIcon(iconoPrincipal()));
    registrarVentanasShell();

    m_area = new QMdiArea(this);
    setCentralWidget(m_area);
    m_logotipo = logotipoPrincipal();
    m_area->installEventFilter(this);
    actualizarFondo();

    m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    for (const BotonToolbar& b : botonesToolbar()) {
        QAction* a = m_toolbar->addAction(b.caption);
        a->setObjectName(QStringLiteral("boton%1").arg(b.index));
        a->setToolTip(b.tooltip.isEmpty() ? b.caption : b.tooltip);
        a->setVisible(b.visible);
        const int index = b.index;
        connect(a, &QAction::triggered, this, [this, index] { posiciones(index); });
        if (!b.menu.isEmpty()) {
            auto* menu = new QMenu(this);
            for (const QString& item : b.menu) {
                QAction* mi = menu->addAction(item);
                connect(mi, &QAction::triggered, this, [this, item] { menuComando(item); });
            }
            a->setMenu(menu);
            if (auto* tb = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(a)))
                tb->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }

    m_fecha = new QLabel(this);
    m_fecha->setToolTip(QStringLiteral("Fecha Actual"));
    m_empresa = new QLabel(this);
    m_hora = new QLabel(this);
    m_hora->setToolTip(QStringLiteral("Hora Actual"));
    statusBar()->addWidget(m_fecha);
    statusBar()->addWidget(m_empresa, 1);
    statusBar()->addPermanentWidget(m_hora);
    actualizarReloj();
    connect(&m_reloj, &QTimer::timeout, this, &MIDNuv::actualizarReloj);
    m_reloj.start(1000);

    sistema().VentanaPrincipal = this;
    // It opens taking the screen's free area, so that the windows of its
    // work area have all the room there is; restored, every toolbar button
    // stays in sight ("Acerca de..." is the last one).
    ui::tamanoInicial(this, QSize(m_toolbar->sizeHint().width() + 24, 640));
    setWindowState(windowState() | Qt::WindowMaximized);
}

MIDNuv::~MIDNuv()
{
    if (sistema().VentanaPrincipal == this)
        sistema().VentanaPrincipal = nullptr;
}

void MIDNuv::actualizarReloj()
{
    // The company's time, read again each minute (the company may change).
    if (!m_zonaLeida.isValid() || m_zonaLeida.hasExpired(60000)) {
        m_zona = sistema().db() ? ZonaSucursal(*sistema().db()) : QTimeZone(QByteArrayLiteral("America/Mexico_City"));
        m_zonaLeida.start();
    }
    const QDateTime now = AhoraUtc().toTimeZone(m_zona);
    m_fecha->setText(now.toString(QStringLiteral("dd/MM/yyyy")));
    m_hora->setText(now.toString(QStringLiteral("HH:mm")));
}

void MIDNuv::actualizarFondo()
{
    const QSize size = m_area->size();
    if (m_logotipo.isNull() || size.isEmpty())
        return;
    m_area->setBackground(QBrush(m_logotipo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

bool MIDNuv::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_area && e->type() == QEvent::Resize)
        actualizarFondo();
    return QMainWindow::eventFilter(o, e);
}

void MIDNuv::cargar()
{
    if (m_cargado)
        return;
    m_cargado = true;
    Sistema& s = sistema();
    const QString empresa = QStringLiteral("Contribuyente: ") + s.EmpresaSeleccionada;
    if (db::Db* db = s.db()) {
        // On failure the later steps work on the database already current.
        if (!s.BaseDatosEmpresa.isEmpty())
            db->use(s.BaseDatosEmpresa);
        // What restores killed before their end left on the server goes first.
        LimpiaRestauracionesAbandonadas(*db);
        SchemaContext ctx(*db);
        ctx.baseDatosEmpresa = s.BaseDatosEmpresa.isEmpty() ? db->currentDatabase() : s.BaseDatosEmpresa;
        // The installation's initial administrator password, read at start-up.
        ctx.adminPassword = m_adminPassword.isEmpty() ? s.Instalacion.PasswordAdministrador : m_adminPassword;
        ctx.openWindow = [this](const QString& ventana) { ventanas().abrir(ventana, m_area); };
        // The company goes to the status bar once the tables are made, before the issuer is read.
        ctx.beforeSlot = [this, empresa](const QString& slot) {
            if (slot == QLatin1String("emisor"))
                m_empresa->setText(empresa);
        };
        (m_chain ? *m_chain : schemaChain()).run(ctx);
    }
    m_empresa->setText(empresa);
}

void MIDNuv::setVisible(bool visible)
{
    // The load runs once, before the window is first shown.
    if (visible && !m_cargado)
        cargar();
    QMainWindow::setVisible(visible);
}

void MIDNuv::posiciones(int index)
{
    Comandos c(m_permisos ? *m_permisos : permisosSistema());
    ejecutar(c.boton(index, sistema().EsClienteBALSIR));
}

void MIDNuv::menuComando(const QString& texto)
{
    Comandos c(m_permisos ? *m_permisos : permisosSistema());
    ejecutar(c.menu(texto));
}

void MIDNuv::ejecutar(const ResultadoComando& r)
{
    using T = ResultadoComando::Tipo;
    switch (r.tipo) {
    case T::Ventana: {
        // The command puts the company window in its insert mode; a window
        // that loads now sets its own mode, one already open keeps the 1.
        const bool yaAbierta = ventanas().instancia(r.ventana) != nullptr;
        QWidget* w = ventanas().abrir(r.ventana, m_area);
        if (w && yaAbierta && r.ventana == QLatin1String("frmEmpresasuc"))
            w->setProperty("opcion", 1);
        break;
    }
    case T::Aviso:
        ui::messages().plain(r.texto, QStringLiteral("NUVCFDIR"));
        break;
    case T::PreguntaSalir:
        if (ui::messages().plainQuestion(r.texto, QStringLiteral("NUVCFDIR")))
            terminarPrograma();
        break;
    case T::Nada:
    case T::Rechazo:
        break;
    }
}

bool MIDNuv::cierraVentanas()
{
    // A run under way keeps every window as it is, the user's captures too.
    if (ui::hayCorridaEnCurso(m_area))
        return false;
    m_area->closeAllSubWindows();
    // A window that refused to close (an import under way) is still shown.
    for (const QMdiSubWindow* s : m_area->subWindowList())
        if (!s->isHidden())
            return false;
    return true;
}

void MIDNuv::terminarPrograma()
{
    if (m_terminando || !cierraVentanas())
        return;
    m_terminando = true;
    emit programaTerminado();
    close();
    QCoreApplication::quit();
}

void MIDNuv::closeEvent(QCloseEvent* e)
{
    // Closing the main window ends the program without a question, once
    // every window of its work area has closed: one that holds a run keeps
    // the program until the run ends.
    if (!m_terminando && !cierraVentanas()) {
        e->ignore();
        return;
    }
    m_reloj.stop();
    if (!m_terminando) {
        m_terminando = true;
        emit programaTerminado();
        QCoreApplication::quit();
    }
    e->accept();
}

} // namespace nuv::shell
