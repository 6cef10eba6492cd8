#include "PantallaPrograma.h"

#include "platform/db/Db.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/Medida.h"
#include "platform/ui/PrincipioVisible.h"
#include "platform/ui/Subventana.h"
#include "platform/ui/Traduccion.h"
#include "shell/core/Sistema.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cstdio>
#include <optional>

#ifdef NUV_CON_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace nuv::test {

namespace {

// The frame of the work area that holds `w`; none for a window of its own
// (a dialog opened by a window of the area is no part of its frame).
QMdiSubWindow* subventanaDe(const QWidget* w)
{
    for (QWidget* p = w && !w->isWindow() ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

QString nombreDe(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The window's frame inside the screen's free area, as the window system
// has it now (a widget keeps the borders it first read, also once the
// window manager has changed them).
bool dentroDeLaPantalla(const QWidget* ventana)
{
    const QScreen* s = ventana->screen();
    const QWindow* w = ventana->windowHandle();
    return !s || s->availableGeometry().contains(w ? w->frameGeometry() : ventana->frameGeometry());
}

bool enX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A window the window manager frames and gives the focus to when it shows
// (menus, lists and tips place themselves and take none).
bool enmarcada(const QWidget* v)
{
    switch (v->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
        return !(v->windowFlags() & Qt::FramelessWindowHint);
    default:
        return false;
    }
}

// The window takes the user's input: it is the active window, or one it
// opened is (a dialog of its own, a message box over the program).
bool conLaEntrada(const QWidget* v)
{
    const QWidget* activa = QApplication::activeWindow();
    if (!activa)
        return false;
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible())
        return true;
    for (const QWidget* a = activa; a; a = a->parentWidget())
        if (a == v)
            return true;
    return false;
}

// What the window system has done with the window, as far as the program
// knows it: shown, framed, at its state's size, with the user's input.
bool asentada(const QWidget* ventana)
{
    const QWidget* v = ventana->window();
    const QWindow* w = v->windowHandle();
    if (!v->isVisible() || !w || !w->isExposed() || ui::colocacionPendiente(v))
        return false;
    const bool x = enX() && enmarcada(v);
    if (x && w->frameMargins().isNull())
        return false;
    if (v->isMaximized() && !v->isFullScreen()) {
        // The screen's free area, or as much of it as the window may take
        // (offscreen a window takes it all whatever its largest size).
        const QMargins m = w->frameMargins();
        const QSize tope = v->maximumSize().boundedTo(QSize(1 << 20, 1 << 20)) + QSize(m.left() + m.right(), m.top() + m.bottom());
        const QSize tiene = w->frameGeometry().size();
        if (const QScreen* s = v->screen();
            s && tiene != s->availableGeometry().size() && tiene != s->availableGeometry().size().boundedTo(tope))
            return false;
    }
    return !x || v->testAttribute(Qt::WA_ShowWithoutActivating) || conLaEntrada(v);
}

// The frame of the window and, inside a work area, the frame it has there.
QPair<QRect, QRect> marcoActual(const QWidget* ventana)
{
    const QWindow* w = ventana->window()->windowHandle();
    const QMdiSubWindow* sub = subventanaDe(ventana);
    return {w ? w->frameGeometry() : QRect(), sub ? sub->geometry() : QRect()};
}

// A round trip to the X display: whatever the display has sent the
// program so far (the window manager's moves among it) is in its queue.
void idaYVuelta();

#ifdef NUV_CON_X11
// The windows the window manager manages, from the bottom of the screen's
// pile to its top; empty off the X display.
QList<quint32> pilaDeVentanas()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QByteArray nombre("_NET_CLIENT_LIST_STACKING");
    xcb_intern_atom_reply_t* atomo =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(nombre.size()), nombre.constData()), nullptr);
    if (!atomo)
        return {};
    QList<quint32> r;
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, pantalla->root, atomo->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (p) {
        const auto* ventanas = static_cast<const xcb_window_t*>(xcb_get_property_value(p));
        for (int i = 0; i < xcb_get_property_value_length(p) / int(sizeof(xcb_window_t)); ++i)
            r << ventanas[i];
        free(p);
    }
    free(atomo);
    return r;
}

void idaYVuelta()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
#else
QList<quint32> pilaDeVentanas()
{
    return {};
}

void idaYVuelta() {}
#endif

// Headings that windows of other parts of the program still cut, each
// told rather than failed until its window is mended: the window, the grid
// and the heading.
const struct {
    const char* ventana;
    const char* rejilla;
    const char* encabezado;
} kEncabezadosPendientes[] = {
};

} // namespace

bool PantallaPrograma::encabezadoPendiente(const QString& ventana, const QString& falla)
{
    for (const auto& p : kEncabezadosPendientes)
        if (ventana == QLatin1String(p.ventana)
            && falla.startsWith(QStringLiteral("%1 columna \"%2\" ").arg(QLatin1String(p.rejilla), QString::fromUtf8(p.encabezado))))
            return true;
    return false;
}

// The signed-in user may use every command.
class PantallaPrograma::Permisos : public shell::FuentePermisos {
public:
    explicit Permisos(QString usuario) : m_usuario(std::move(usuario)) {}
    void cargar() override {}
    int valor(const QString&) const override { return 1; }
    QString usuario() const override { return m_usuario; }

private:
    QString m_usuario;
};

PantallaPrograma::PantallaPrograma(std::unique_ptr<db::Db> conexion, const QString& usuario, const QString& empresa)
    : m_permisos(std::make_unique<Permisos>(usuario))
{
    // What the program's application object does for every window.
    ui::instalaIdioma();
    ui::ColocacionVentanas::instala();
    ui::RuedaDesplaza::instala();
    ui::instalaPrincipioVisible();
    static bool dicho = false;
    if (!dicho) {
        dicho = true;
        std::printf("Ventanas en %s\n", qPrintable(plataforma()));
        std::fflush(stdout);
    }
    shell::Sistema& s = shell::sistema();
    s.BaseDatosEmpresa = conexion ? conexion->currentDatabase() : QString();
    s.ConexionBD = std::move(conexion);
    s.UsuarioActual = usuario;
    s.EmpresaSeleccionada = empresa;
    m_principal = std::make_unique<shell::MIDNuv>();
    // The company's tables are there already: the load runs no step.
    m_principal->setChain(&m_cadena);
    m_principal->setFuentePermisos(m_permisos.get());
    m_principal->show();
    espera([this] { return m_principal->isActiveWindow(); });
    // Its work area at the size the windows it opens will have.
    asienta(m_principal.get());
}

PantallaPrograma::~PantallaPrograma()
{
    m_principal->area()->closeAllSubWindows();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != m_principal.get() && w->isVisible())
            w->close();
    espera([this] {
        if (!m_principal->area()->subWindowList().isEmpty())
            return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_principal.get() && w->isVisible())
                return false;
        return true;
    });
    m_principal.reset();
    shell::Sistema& s = shell::sistema();
    s.ConexionBD.reset();
    s.UsuarioActual.clear();
    s.BaseDatosEmpresa.clear();
    s.EmpresaSeleccionada.clear();
}

bool PantallaPrograma::espera(const std::function<bool()>& listo, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!listo()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool PantallaPrograma::asienta(const QWidget* ventana, int ms)
{
    QPointer<const QWidget> p(ventana);
    QElapsedTimer t;
    t.start();
    std::optional<QPair<QRect, QRect>> antes;
    while (p) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (!p)
            break;
        if (asentada(p)) {
            const auto ahora = marcoActual(p);
            if (antes == ahora)
                return true;
            antes = ahora;
            idaYVuelta();
        } else {
            antes.reset();
        }
        if (t.elapsed() > ms) {
            std::printf("Sin asentar tras %d ms: %s\n", ms, qPrintable(nombreDe(p)));
            std::fflush(stdout);
            return false;
        }
    }
    return false;
}

QWidget* PantallaPrograma::abre(const QString& comando, const QString& ventana)
{
    QAction* elegida = nullptr;
    for (QAction* a : m_principal->toolbar()->actions()) {
        if (a->text() == comando)
            elegida = a;
        if (a->menu())
            for (QAction* item : a->menu()->actions())
                if (item->text() == comando)
                    elegida = item;
    }
    if (!elegida)
        return nullptr;
    m_principal->activateWindow();
    elegida->trigger();
    return enPantalla(ventana);
}

bool PantallaPrograma::anteMensaje(const std::function<void()>& accion, const std::function<void(QMessageBox*)>& ante, int ms)
{
    bool visto = false;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja || !caja->isVisible())
            return;
        reloj.stop();
        visto = true;
        asienta(caja);
        ante(caja);
        // Answered as the user answers it from the keyboard: its default button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(caja, &enter);
    });
    reloj.start(50);
    accion();
    espera([&] { return visto; }, ms);
    reloj.stop();
    return visto;
}

QWidget* PantallaPrograma::enPantalla(const QString& ventana, int ms)
{
    QWidget* r = nullptr;
    espera(
        [&] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == ventana && w->isVisible())
                    r = w;
            return r != nullptr;
        },
        ms);
    if (r)
        asienta(r);
    return r;
}

QStringList PantallaPrograma::revisa(QWidget* ventana, const QString& estado)
{
    QStringList r;
    QMdiSubWindow* sub = subventanaDe(ventana);
    QWidget* marco = sub ? static_cast<QWidget*>(sub) : ventana->window();
    const QString nombre = nombreDe(ventana);
    const QRect antes = marco->geometry();
    for (const bool maximizada : {false, true}) {
        const QString tamano = maximizada ? QStringLiteral("maximizada") : QStringLiteral("normal");
        if (maximizada) {
            marco->showMaximized();
            espera([marco] { return marco->isMaximized(); });
            // A window of its own takes the screen once the window manager
            // has framed it again.
            asienta(ventana);
            if (!sub)
                espera([marco] { return dentroDeLaPantalla(marco); });
        }
        const QString donde = estado + QLatin1Char(' ') + tamano + QStringLiteral(": ");
        // A window whose least size fits the work area opens, and
        // maximises, showing whole, without scrolling.
        if (sub)
            if (auto* envoltura = qobject_cast<QAbstractScrollArea*>(sub->widget())) {
                const QSize minimo = ventana->minimumSizeHint().expandedTo(ventana->minimumSize());
                const QSize cabe = sub->mdiArea()->viewport()->size() - (sub->size() - envoltura->size());
                for (const auto& [barra, o] : {std::pair{envoltura->horizontalScrollBar(), Qt::Horizontal},
                                               std::pair{envoltura->verticalScrollBar(), Qt::Vertical}})
                    if (barra->isVisible() && (o == Qt::Horizontal ? minimo.width() < cabe.width() : minimo.height() < cabe.height()))
                        r << donde + QStringLiteral("se desplaza %1 aunque cabe (%2x%3 en %4x%5)")
                                         .arg(o == Qt::Horizontal ? QStringLiteral("a lo ancho") : QStringLiteral("a lo alto"))
                                         .arg(minimo.width())
                                         .arg(minimo.height())
                                         .arg(cabe.width())
                                         .arg(cabe.height());
            }
        // The frame inside the work area, or the window inside the screen.
        if (sub) {
            if (!sub->mdiArea()->viewport()->rect().contains(sub->geometry()))
                r << donde + QStringLiteral("el marco sale del área de trabajo");
        } else if (!dentroDeLaPantalla(marco)) {
            r << donde + QStringLiteral("la ventana sale de la pantalla");
        }
        QList<ui::ControlEstrecho> delDiseno;
        QStringList pendientes;
        for (const ui::ControlEstrecho& c : ui::recorreVentana(marco, &delDiseno)) {
            if (encabezadoPendiente(nombre, ui::describe(c)))
                pendientes << ui::describe(c);
            else
                r << donde + ui::describe(c);
        }
        // Said once, for the people who read the run: not faults of this test.
        static QSet<QString> dichos;
        const auto di = [](const char* que, const QString& nota) {
            if (dichos.contains(nota))
                return;
            dichos.insert(nota);
            std::printf("%s: %s\n", que, qPrintable(nota));
            std::fflush(stdout);
        };
        for (const ui::ControlEstrecho& c : std::as_const(delDiseno))
            di("Encabezado cortado por el ancho de su diseño", nombre + QLatin1Char(' ') + ui::describe(c));
        for (const QString& p : std::as_const(pendientes))
            di("Encabezado cortado, pendiente en su ventana", nombre + QLatin1Char(' ') + p);
        foto(ventana, QStringLiteral("%1-%2-%3").arg(nombre, estado, tamano));
        if (maximizada) {
            marco->showNormal();
            espera([marco] { return !marco->isMaximized(); });
            // A window of its own comes back where it was; offscreen it
            // keeps the maximised size.
            asienta(ventana);
            const int ms = QGuiApplication::platformName() == QLatin1String("offscreen") ? 0 : 5000;
            if (!sub && !espera([marco, antes] { return marco->geometry() == antes; }, ms)) {
                marco->setGeometry(antes);
                espera([marco, antes] { return marco->geometry() == antes; });
                asienta(ventana);
            }
        }
    }
    return r;
}

QString PantallaPrograma::delanteDe(const QWidget* ventana, const QWidget* abridor)
{
    if (!ventana || !abridor)
        return QStringLiteral("no está en pantalla");
    if (!ventana->isVisible())
        return nombreDe(ventana) + QStringLiteral(" no está en pantalla");
    const QWidget* suya = ventana->window();
    const QWidget* otra = abridor->window();
    // Two windows of one work area: the later in front, and the active one.
    QMdiSubWindow* subV = subventanaDe(ventana);
    QMdiSubWindow* subA = subventanaDe(abridor);
    if (subV && subV != subA) {
        QMdiArea* area = subV->mdiArea();
        if (subA && subA->mdiArea() == area) {
            const QList<QMdiSubWindow*> pila = area->subWindowList(QMdiArea::StackingOrder);
            if (pila.indexOf(subV) < pila.indexOf(subA))
                return nombreDe(ventana) + QStringLiteral(" queda detrás de ") + nombreDe(abridor);
        }
        if (area->activeSubWindow() != subV)
            return nombreDe(ventana) + QStringLiteral(" no es la ventana activa del área");
    }
    if (suya == otra)
        return suya->isActiveWindow() ? QString() : nombreDe(suya) + QStringLiteral(" no está activa");
    if (!suya->isActiveWindow())
        return nombreDe(ventana) + QStringLiteral(" no está activa");
    // On the X display the window manager's own pile says which is in front.
    const QList<quint32> pila = pilaDeVentanas();
    if (!pila.isEmpty()) {
        const qsizetype i = pila.indexOf(quint32(suya->winId()));
        const qsizetype j = pila.indexOf(quint32(otra->winId()));
        if (i < 0)
            return nombreDe(ventana) + QStringLiteral(" no está entre las ventanas del escritorio");
        if (j >= 0 && i < j)
            return nombreDe(ventana) + QStringLiteral(" queda detrás de ") + nombreDe(abridor);
        return {};
    }
    // Elsewhere: the window system keeps it over its opener's window.
    const QWindow* propia = suya->windowHandle();
    for (const QWindow* t = propia ? propia->transientParent() : nullptr; t; t = t->transientParent())
        if (t == otra->windowHandle())
            return {};
    return nombreDe(ventana) + QStringLiteral(" no va delante de ") + nombreDe(abridor);
}

void PantallaPrograma::foto(const QWidget* ventana, const QString& nombre)
{
    const QWidget* top = ventana->window();
    // What the measure scrolled and put back is painted again first.
    espera([] { return false; }, 60);
    QDir().mkpath(carpetaFotos());
    QPixmap p;
    if (QScreen* s = top->screen()) {
        const QRect marco = top->frameGeometry();
        p = s->grabWindow(0, marco.x(), marco.y(), marco.width(), marco.height());
    }
    if (p.isNull())
        p = const_cast<QWidget*>(top)->grab();
    p.save(QDir(carpetaFotos()).filePath(nombre + QStringLiteral(".png")), "PNG");
}

QString PantallaPrograma::plataforma()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return QStringLiteral("%1 %2x%3")
        .arg(QGuiApplication::platformName())
        .arg(s ? s->geometry().width() : 0)
        .arg(s ? s->geometry().height() : 0);
}

QString PantallaPrograma::carpetaFotos()
{
    QString carpeta = QGuiApplication::platformName();
    if (const QString motor = qEnvironmentVariable("NUV_TEST_ENGINE"); !motor.isEmpty())
        carpeta += QLatin1Char('-') + motor;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/ventanas/") + carpeta);
}

} // namespace nuv::test
