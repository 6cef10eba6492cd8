#include "platform/ui/Colocacion.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace nuv::ui {

namespace {

// Menus, drop-down lists, tips and the like place themselves.
bool esVentanaNormal(const QWidget* w)
{
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return !w->testAttribute(Qt::WA_DontShowOnScreen);
    default:
        return false;
    }
}

QMargins marcoDe(const QWidget* w)
{
    if (!w || !w->isVisible())
        return {};
    // The window system's frame as it is now: a widget keeps the borders it
    // first read, none when that was before the window manager framed it.
    if (const QWindow* h = w->windowHandle())
        return h->frameMargins();
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// The window manager's frame: the window's own once it has one, else the
// frame its opener or any other shown window wears.
QMargins marcoEstimado(const QWidget* w, const QWidget* abridor)
{
    QMargins m = marcoDe(w);
    if (!m.isNull())
        return m;
    m = marcoDe(abridor);
    if (!m.isNull())
        return m;
    for (const QWidget* otra : QApplication::topLevelWidgets()) {
        if (otra != w && esVentanaNormal(otra)) {
            m = marcoDe(otra);
            if (!m.isNull())
                return m;
        }
    }
    return {};
}

QRect areaLibre(const QWidget* w, const QWidget* abridor)
{
    const QScreen* pantalla = abridor ? abridor->screen() : w->screen();
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    return pantalla ? pantalla->availableGeometry() : QRect();
}

bool enEsquina(const QWidget* w);
QPoint desdeLaEsquina(const QWidget* w);
std::optional<QPoint> esquinaDelArea(const QWidget* excepto);

// Set on a window centred on its opener when nothing else placed it.
const char* const kCentrada = "nuvCentrada";

// A window centred on its opener does not rise above or left of it (over
// the main window's menu when the opener stands at the work area's corner).
QRect debajoDe(QRect r, const QMargins& marco, const QWidget* abridor)
{
    const QRect suyo = abridor->frameGeometry();
    if (r.top() - marco.top() < suyo.top())
        r.moveTop(suyo.top() + marco.top());
    if (r.left() - marco.left() < suyo.left())
        r.moveLeft(suyo.left() + marco.left());
    return r;
}

// Set while the window waits for corrigeTrasMostrar().
const char* const kPorCorregir = "nuvPorCorregir";

// How often the frame is looked for: every 50 ms for ten seconds, as long
// as a busy window manager may take to frame a window.
constexpr int kIntentosMarco = 200;

// Once the window manager has framed the window, its real frame is known:
// a window that belongs at the work area's corner puts its frame there (it
// was placed by its client area while the frame was still unknown).
void corrigeTrasMostrar(QWidget* w, int intentos = kIntentosMarco)
{
    QPointer<QWidget> p(w);
    w->setProperty(kPorCorregir, true);
    QTimer::singleShot(intentos == kIntentosMarco ? 0 : 50, w, [p, intentos] {
        if (!p)
            return;
        p->setProperty(kPorCorregir, false);
        if (!p->isVisible() || p->isMaximized() || p->isFullScreen())
            return;
        if (p->windowHandle() && !p->windowHandle()->isExposed()) {
            if (intentos > 0)
                corrigeTrasMostrar(p, intentos - 1);
            return;
        }
        const QMargins marco = marcoDe(p);
        const QRect area = areaLibre(p, nullptr);
        if (!area.isValid())
            return;
        if (marco.isNull()) {
            // The frame may come a moment after the window is on screen.
            if (intentos > 0)
                corrigeTrasMostrar(p, intentos - 1);
            return;
        }
        QRect g = p->geometry();
        if (enEsquina(p)) {
            if (const auto esquina = esquinaDelArea(p))
                g.moveTopLeft(*esquina + desdeLaEsquina(p) + QPoint(marco.left(), marco.top()));
        } else if (p->property(kCentrada).toBool()) {
            if (const QWidget* abridor = ventanaAbridora(p))
                g = debajoDe(g, marco, abridor);
        }
        const QRect dentro = ajustaDentro(g, marco, area);
        if (dentro != p->geometry())
            p->setGeometry(dentro);
        if (!p->testAttribute(Qt::WA_ShowWithoutActivating)) {
            p->raise();
            p->activateWindow();
        }
    });
}

} // namespace

bool colocacionPendiente(const QWidget* ventana)
{
    return ventana && ventana->property(kPorCorregir).toBool();
}

namespace {

// The windows the user worked in, the last first; between two windows (one
// closed, the next not yet active) the application has no active window,
// and the last one still on screen is where the user is.
QList<QPointer<QWidget>>& activas()
{
    static QList<QPointer<QWidget>> l;
    return l;
}

void registraActiva(QWidget* w)
{
    auto& l = activas();
    l.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
    l.prepend(w);
    if (l.size() > 16)
        l.removeLast();
}

QWidget* ultimaActiva()
{
    for (const QPointer<QWidget>& p : activas())
        if (p && p->isVisible())
            return p;
    return nullptr;
}

QWidget* principalVisible(const QWidget* excepto)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != excepto && w->isVisible() && qobject_cast<QMainWindow*>(w) && !w->parentWidget())
            return w;
    return nullptr;
}

} // namespace

namespace {

const char* const kEnEsquina = "nuvEnEsquina";
const char* const kDesdeEsquina = "nuvDesdeEsquina";

bool enEsquina(const QWidget* w)
{
    return w->property(kEnEsquina).toBool();
}

QPoint desdeLaEsquina(const QWidget* w)
{
    return w->property(kDesdeEsquina).toPoint();
}

// The top-left corner of the main window's work area, on the screen.
std::optional<QPoint> esquinaDelArea(const QWidget* excepto)
{
    const QWidget* principal = principalVisible(excepto);
    if (!principal)
        return std::nullopt;
    for (const QMdiArea* a : principal->findChildren<QMdiArea*>())
        if (a->isVisible())
            return a->viewport()->mapToGlobal(QPoint(0, 0));
    return principal->mapToGlobal(QPoint(0, 0));
}

} // namespace

void colocaEnEsquina(QWidget* ventana, QPoint desde)
{
    if (!ventana)
        return;
    ventana->setProperty(kEnEsquina, true);
    ventana->setProperty(kDesdeEsquina, desde);
    // A window already on screen is placed now; any other when it is shown.
    if (ventana->isWindow() && ventana->isVisible())
        colocaVentana(ventana);
    else
        ventana->move(desde);
}

bool abreEnEsquina(const QWidget* ventana)
{
    return ventana && ventana->property(kEnEsquina).toBool();
}

QWidget* ventanaEnUso()
{
    if (QWidget* m = QApplication::activeModalWidget())
        return m;
    if (QWidget* a = QApplication::activeWindow())
        return a;
    if (QWidget* u = ultimaActiva())
        return u;
    return principalVisible(nullptr);
}

QWidget* ventanaAbridora(const QWidget* ventana)
{
    const QList<QWidget*> candidatas = {ventana->parentWidget() ? ventana->parentWidget()->window() : nullptr,
                                        QApplication::activeModalWidget(), QApplication::activeWindow(),
                                        ultimaActiva(), principalVisible(ventana)};
    for (QWidget* c : candidatas)
        if (c && c != ventana && c->isVisible())
            return c;
    return nullptr;
}

QRect ajustaDentro(const QRect& cliente, const QMargins& marco, const QRect& area)
{
    if (!area.isValid())
        return cliente;
    QRect r = cliente;
    const int anchoMax = area.width() - marco.left() - marco.right();
    const int altoMax = area.height() - marco.top() - marco.bottom();
    if (anchoMax > 0 && r.width() > anchoMax)
        r.setWidth(anchoMax);
    if (altoMax > 0 && r.height() > altoMax)
        r.setHeight(altoMax);
    QRect f = r.marginsAdded(marco);
    if (f.right() > area.right())
        f.moveRight(area.right());
    if (f.bottom() > area.bottom())
        f.moveBottom(area.bottom());
    if (f.left() < area.left())
        f.moveLeft(area.left());
    if (f.top() < area.top())
        f.moveTop(area.top());
    return f.marginsRemoved(marco);
}

void colocaVentana(QWidget* w)
{
    if (!w || !w->isWindow() || !esVentanaNormal(w))
        return;
    QWidget* abridor = ventanaAbridora(w);
    // Every window is kept in front of its opener (also one without a
    // parent); only the program's first main window stands on its own.
    const bool principal = qobject_cast<QMainWindow*>(w) && !principalVisible(w);
    if (abridor && !principal) {
        QWindow* propia = w->windowHandle();
        QWindow* suya = abridor->windowHandle();
        if (propia && suya && !propia->transientParent())
            propia->setTransientParent(suya);
    }
    const QRect area = areaLibre(w, abridor);
    if (!area.isValid() || w->isMaximized() || w->isFullScreen())
        return;
    const QMargins marco = marcoEstimado(w, abridor);
    const QSize conMarco = w->size().grownBy(marco);
    // With a frame still unknown, a window as large as the area cannot fit either.
    const bool noCabe = conMarco.width() > area.width() || conMarco.height() > area.height()
        || (marco.isNull() && (w->width() >= area.width() || w->height() >= area.height()));
    const bool maximiza = qobject_cast<QMainWindow*>(w) && !w->parentWidget() && noCabe;
    QRect r = w->geometry();
    if (w->property(kEnEsquina).toBool()) {
        // Its frame at the corner of the work area, as a child window's.
        const QPoint desde = desdeLaEsquina(w) + QPoint(marco.left(), marco.top());
        if (const auto esquina = esquinaDelArea(w))
            r.moveTopLeft(*esquina + desde);
        else
            r.moveTopLeft(area.topLeft() + desde);
    } else if (!w->testAttribute(Qt::WA_Moved)) {
        // Nothing placed it: over the middle of its opener, or of the screen.
        const QRect centro = abridor ? abridor->geometry() : area;
        r.moveCenter(centro.center());
        if (abridor) {
            r = debajoDe(r, marco, abridor);
            w->setProperty(kCentrada, true);
        }
    }
    // One centred on its opener fits below the opener's top (the main
    // window's menu) when it can be made that small.
    QRect donde = area;
    if (w->property(kCentrada).toBool() && abridor) {
        QRect bajo = area;
        bajo.setTop(std::max(area.top(), abridor->frameGeometry().top()));
        const QSize minimo = w->minimumSizeHint().expandedTo(w->minimumSize()).grownBy(marco);
        if (minimo.height() <= bajo.height())
            donde = bajo;
    }
    const QRect dentro = ajustaDentro(r, marco, donde);
    if (dentro.size() != w->size())
        w->resize(dentro.size());
    // A window's position is its frame's.
    const QPoint esquina = dentro.topLeft() - QPoint(marco.left(), marco.top());
    if (esquina != w->pos() || !w->testAttribute(Qt::WA_Moved))
        w->move(esquina);
    // The main window that does not fit takes the whole free area (and
    // until the window system has done so, it lies inside it all the same).
    if (maximiza)
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
    w->raise();
    corrigeTrasMostrar(w);
}

void colocaSubventana(QMdiSubWindow* sub)
{
    QMdiArea* a = sub ? sub->mdiArea() : nullptr;
    if (!a || sub->isMaximized())
        return;
    const QRect area = a->viewport()->rect();
    if (area.isEmpty())
        return;
    const QRect dentro = ajustaDentro(sub->geometry(), {}, area);
    if (dentro != sub->geometry())
        sub->setGeometry(dentro);
    sub->raise();
}

void ColocacionVentanas::instala()
{
    static QPointer<ColocacionVentanas> filtro;
    if (filtro || !qApp)
        return;
    filtro = new ColocacionVentanas(qApp);
    qApp->installEventFilter(filtro);
}

bool ColocacionVentanas::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::WindowActivate && objeto->isWidgetType()) {
        auto* w = static_cast<QWidget*>(objeto);
        if (w->isWindow() && esVentanaNormal(w))
            registraActiva(w);
    }
    if (evento->type() == QEvent::Show && !evento->spontaneous() && objeto->isWidgetType()) {
        auto* w = static_cast<QWidget*>(objeto);
        if (w->isWindow())
            colocaVentana(w);
        else if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            colocaSubventana(sub);
    }
    return QObject::eventFilter(objeto, evento);
}

} // namespace nuv::ui
