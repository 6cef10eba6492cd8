#include "platform/ui/Guion.h"

#include "platform/ui/Medida.h"
#include "platform/ui/Subventana.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QMouseEvent>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuv::ui {

namespace {

QString sinAmpersand(QString t)
{
    t.remove(QLatin1Char('&'));
    return t;
}

QString textoDe(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return sinAmpersand(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w))
        return sinAmpersand(l->text());
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return sinAmpersand(g->title());
    if (w->isWindow())
        return w->windowTitle();
    return {};
}

bool coincide(const QObject* o, const QString& sel)
{
    if (sel.startsWith(QLatin1Char('#')))
        return o->objectName() == sel.mid(1);
    if (sel.startsWith(QLatin1Char('@')))
        return o->inherits(sel.mid(1).toLatin1().constData());
    if (auto* a = qobject_cast<const QAction*>(o))
        return sinAmpersand(a->text()) == sel;
    return textoDe(static_cast<const QWidget*>(o)) == sel;
}

// Where the user can act now: the modal window alone, else every window on
// screen, the active one first.
QList<QWidget*> raices()
{
    if (QWidget* m = QApplication::activeModalWidget())
        return {m};
    QList<QWidget*> r;
    if (QWidget* a = QApplication::activeWindow())
        r << a;
    const QList<QWidget*> todas = QApplication::topLevelWidgets();
    for (auto it = todas.crbegin(); it != todas.crend(); ++it)
        if ((*it)->isVisible() && !r.contains(*it) && (*it)->windowType() != Qt::Popup)
            r << *it;
    return r;
}

bool accionVisible(const QAction* a)
{
    if (!a->isVisible() || !a->isEnabled())
        return false;
    // Toolbar buttons and the items of menus hanging from visible windows.
    for (QObject* w : a->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(w); widget && (widget->isVisible() || qobject_cast<QMenu*>(widget)))
            return true;
    return false;
}

// One step of a selector inside `dentro` (every root when null): a button
// first, then a menu or toolbar item, then any other control, then the
// window itself (a window may share its title with its own button).
QObject* buscaEn(QWidget* dentro, const QString& sel)
{
    const QList<QWidget*> lugares = dentro ? QList<QWidget*>{dentro} : raices();
    for (QWidget* raiz : lugares) {
        const QList<QWidget*> hijos = raiz->findChildren<QWidget*>();
        for (QWidget* w : hijos)
            if (qobject_cast<QAbstractButton*>(w) && w->isVisible() && coincide(w, sel))
                return w;
        for (QAction* a : raiz->findChildren<QAction*>())
            if (accionVisible(a) && coincide(a, sel))
                return a;
        for (QWidget* w : hijos)
            if (w->isVisible() && coincide(w, sel))
                return w;
        if (coincide(raiz, sel))
            return raiz;
    }
    return nullptr;
}

QObject* busca(const QString& selector)
{
    QObject* actual = nullptr;
    for (const QString& parte : selector.split(QStringLiteral(" > "))) {
        QWidget* dentro = actual ? qobject_cast<QWidget*>(actual) : nullptr;
        if (actual && !dentro)
            return nullptr;
        actual = buscaEn(dentro, parte.trimmed());
        if (!actual)
            return nullptr;
    }
    return actual;
}

// The key of a typed character, as a keyboard gives it.
int teclaDe(QChar c)
{
    const QChar m = c.toUpper();
    if (m.unicode() < 0x7F || (m.unicode() >= 0xC0 && m.unicode() <= 0xFF))
        return m.unicode();
    return Qt::Key_unknown;
}

int teclaNombrada(const QString& nombre)
{
    static const QHash<QString, int> teclas = {
        {QStringLiteral("Tab"), Qt::Key_Tab},       {QStringLiteral("Backtab"), Qt::Key_Backtab},
        {QStringLiteral("Enter"), Qt::Key_Return},  {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Delete"), Qt::Key_Delete}, {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Space"), Qt::Key_Space},
    };
    if (teclas.contains(nombre))
        return teclas.value(nombre);
    if (nombre.size() >= 2 && nombre.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = nombre.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12)
            return Qt::Key_F1 + n - 1;
    }
    return 0;
}

void pulsaTecla(QWidget* w, int tecla, const QString& texto, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QPointer<QWidget> p(w);
    QKeyEvent abajo(QEvent::KeyPress, tecla, mod, texto);
    QApplication::sendEvent(w, &abajo);
    if (!p)
        return;
    QKeyEvent arriba(QEvent::KeyRelease, tecla, mod, texto);
    QApplication::sendEvent(w, &arriba);
}

// Focus as a click into the control gives it.
QWidget* enfoca(QWidget* w)
{
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
        w = c->lineEdit();
    if (!w->window()->isActiveWindow())
        w->window()->activateWindow();
    if (w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::MouseFocusReason);
    return w;
}

QString rect(const QRect& r)
{
    return QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QStringList Guion::palabras(const QString& linea)
{
    QStringList r;
    QString actual;
    bool entreComillas = false;
    bool hay = false;
    for (int i = 0; i < linea.size(); ++i) {
        const QChar c = linea.at(i);
        if (entreComillas) {
            if (c == QLatin1Char('\\') && i + 1 < linea.size()) {
                actual += linea.at(++i);
            } else if (c == QLatin1Char('"')) {
                entreComillas = false;
            } else {
                actual += c;
            }
        } else if (c == QLatin1Char('"')) {
            entreComillas = true;
            hay = true;
        } else if (c == QLatin1Char('#') && !hay && actual.isEmpty() && r.isEmpty()) {
            return {};
        } else if (c.isSpace()) {
            if (hay || !actual.isEmpty())
                r << actual;
            actual.clear();
            hay = false;
        } else {
            actual += c;
            hay = true;
        }
    }
    if (hay || !actual.isEmpty())
        r << actual;
    return r;
}

std::unique_ptr<Guion> Guion::abre(const QString& ruta, QString* error)
{
    auto falla = [error](const QString& m) {
        if (error)
            *error = m;
        return nullptr;
    };
    // A script of steps is a few kilobytes; anything past this is no script.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    // Opened once: what is checked and read is what was opened, whatever is
    // put at its name meanwhile. Not through a link (whoever may change the
    // folder would choose what it points to), and without waiting on a pipe
    // or a device, which are refused below.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return falla(QStringLiteral("No existe el guion %1").arg(ruta));
        if (e == ELOOP)
            return falla(QStringLiteral("El guion %1 es un enlace; indique el archivo mismo").arg(ruta));
        return falla(QStringLiteral("No se pudo leer el guion %1: %2").arg(ruta, QString::fromLocal8Bit(std::strerror(e))));
    }
    const struct Cierra {
        int fd;
        ~Cierra() { ::close(fd); }
    } cierra{fd};
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return falla(QStringLiteral("No se pudo leer el guion %1: %2").arg(ruta, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        return falla(QStringLiteral("El guion %1 no es un archivo de texto común (es una carpeta, una tubería o un "
                                    "dispositivo)")
                         .arg(ruta));
    // Only the user's own script, which nobody else can change, drives the windows.
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return falla(QStringLiteral("El guion %1 debe pertenecer al usuario y no poder ser modificado por otros").arg(ruta));
    const QString grande = QStringLiteral("El guion %1 es demasiado grande: un guion tiene a lo más %2 bytes").arg(ruta).arg(kMaxBytes);
    if (st.st_size > kMaxBytes)
        return falla(grande);
    QByteArray texto;
    texto.resize(qsizetype(kMaxBytes) + 1);
    qsizetype leidos = 0;
    while (leidos < texto.size()) {
        const ssize_t n = ::read(fd, texto.data() + leidos, size_t(texto.size() - leidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return falla(QStringLiteral("No se pudo leer el guion %1: %2").arg(ruta, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        leidos += n;
    }
    if (leidos > kMaxBytes) // it grew since it was checked
        return falla(grande);
    texto.truncate(leidos);
    QList<Paso> pasos;
    int n = 0;
    static const QStringList ordenes = {QStringLiteral("espera"),   QStringLiteral("pulsa"),    QStringLiteral("escribe"),
                                        QStringLiteral("tecla"),    QStringLiteral("elige"),    QStringLiteral("cierra"),
                                        QStringLiteral("ausente"),  QStringLiteral("ventanas"), QStringLiteral("registra"),
                                        QStringLiteral("plazo"),    QStringLiteral("captura"),  QStringLiteral("pausa"),
                                        QStringLiteral("doble"),    QStringLiteral("vacia"),    QStringLiteral("lee"),
                                        QStringLiteral("mide")};
    const QList<QByteArray> lineas = texto.split('\n');
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        if (i == lineas.size() - 1 && lineas[i].isEmpty())
            break; // after the last line end
        ++n;
        QStringList w = palabras(QString::fromUtf8(lineas[i]).trimmed());
        if (w.isEmpty())
            continue;
        const QString orden = w.takeFirst();
        if (!ordenes.contains(orden))
            return falla(QStringLiteral("Guion %1, línea %2: orden desconocida %3").arg(ruta).arg(n).arg(orden));
        pasos.append({n, orden, w});
    }
    return std::make_unique<Guion>(std::move(pasos));
}

Guion::Guion(QList<Paso> pasos, QObject* parent) : QObject(parent), m_pasos(std::move(pasos))
{
    m_reloj.setInterval(40);
    connect(&m_reloj, &QTimer::timeout, this, &Guion::avanza);
}

void Guion::escribe(const QString& linea)
{
    const QByteArray b = linea.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

bool Guion::unicaVentana(const QWidget* w)
{
    for (const QWidget* t : QApplication::topLevelWidgets())
        if (t != w && t->isVisible() && (t->windowType() == Qt::Window || t->windowType() == Qt::Dialog))
            return false;
    return true;
}

QString Guion::describe(const QWidget* w, bool solaEnPantalla)
{
    const QScreen* pantalla = w->screen();
    const QWindow* propia = w->windowHandle();
    const QWindow* transitoria = propia ? propia->transientParent() : nullptr;
    // "ninguna": no other window was on screen to stand in front of.
    QString delante = solaEnPantalla ? QStringLiteral("ninguna") : QString();
    if (transitoria) {
        delante = QStringLiteral("?");
        for (const QWidget* t : QApplication::topLevelWidgets())
            if (t->windowHandle() == transitoria)
                delante = t->objectName().isEmpty() ? QString::fromLatin1(t->metaObject()->className()) : t->objectName();
    }
    return QStringLiteral("VENTANA %1 \"%2\" marco=%3 pantalla=%4 activa=%5 delanteDe=%6")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             w->windowTitle(), rect(w->frameGeometry()), pantalla ? rect(pantalla->availableGeometry()) : QString(),
             w->isActiveWindow() ? QStringLiteral("1") : QStringLiteral("0"), delante.isEmpty() ? QStringLiteral("-") : delante);
}

void Guion::inicia()
{
    qApp->installEventFilter(this);
    m_espera.start();
    m_reloj.start();
}

bool Guion::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Show && objeto->isWidgetType() && !evento->spontaneous()) {
        auto* w = static_cast<QWidget*>(objeto);
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // The words said, without the places to wrap the box adds.
            escribe(QStringLiteral("MENSAJE \"%1\" %2")
                        .arg(box->windowTitle(), box->text().remove(QChar(0x200B)).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        } else if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
            // Written once the window is placed and shown.
            QPointer<QWidget> p(w);
            const bool sola = unicaVentana(w);
            QTimer::singleShot(200, this, [p, sola] {
                if (p && p->isVisible())
                    escribe(describe(p, sola));
            });
        }
    }
    return QObject::eventFilter(objeto, evento);
}

void Guion::accion(std::function<void()> f)
{
    // Run from the event loop, so that a window it opens modally does not
    // stop the script: the next steps go on inside that window's loop.
    m_accionIniciada = false;
    QTimer::singleShot(0, this, [this, f = std::move(f)] {
        m_accionIniciada = true;
        f();
    });
}

void Guion::falla(const Paso& p, const QString& motivo)
{
    escribe(QStringLiteral("FALLA %1 %2 %3: %4").arg(p.linea).arg(p.orden, p.argumentos.join(QLatin1Char(' ')), motivo));
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            escribe(describe(w, unicaVentana(w)));
    m_terminado = true;
    m_reloj.stop();
    QCoreApplication::exit(3);
}

void Guion::avanza()
{
    if (m_terminado || !m_accionIniciada)
        return;
    if (m_actual >= m_pasos.size()) { // an empty script
        m_terminado = true;
        m_reloj.stop();
        escribe(QStringLiteral("FIN"));
        return;
    }
    const Paso& p = m_pasos.at(m_actual);
    QString motivo;
    switch (ejecuta(p, &motivo)) {
    case Resultado::Hecho:
        escribe(QStringLiteral("PASO %1 %2 %3").arg(p.linea).arg(p.orden, p.argumentos.join(QLatin1Char(' '))));
        ++m_actual;
        m_espera.restart();
        // Said now: the last step may well end the program.
        if (m_actual >= m_pasos.size()) {
            m_terminado = true;
            m_reloj.stop();
            escribe(QStringLiteral("FIN"));
        }
        break;
    case Resultado::Espera:
        if (m_espera.elapsed() > m_plazoMs)
            falla(p, motivo.isEmpty() ? QStringLiteral("no apareció") : motivo);
        break;
    case Resultado::Falla:
        falla(p, motivo);
        break;
    }
}

namespace {

// False, and the reason, when the step has fewer than `n` arguments.
bool tiene(const Guion::Paso& p, int n, QString* motivo)
{
    if (p.argumentos.size() >= n)
        return true;
    *motivo = QStringLiteral("faltan argumentos");
    return false;
}

// The child window of a work area that holds the control, else its window.
QWidget* ventanaQueLoTiene(QWidget* w)
{
    QWidget* ventana = w->window();
    for (QWidget* x = w; x && x != ventana; x = x->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(x))
            return x;
    return ventana;
}

} // namespace

Guion::Resultado Guion::ejecuta(const Paso& p, QString* motivo)
{
    if (const auto r = ejecutaSinControl(p, motivo))
        return *r;
    if (!tiene(p, 1, motivo))
        return Resultado::Falla;
    QObject* o = busca(p.argumentos.at(0));
    if (p.orden == QLatin1String("ausente"))
        return o ? Resultado::Espera : Resultado::Hecho;
    if (!o)
        return Resultado::Espera;
    if (p.orden == QLatin1String("espera"))
        return Resultado::Hecho;
    if (p.orden == QLatin1String("pulsa"))
        return pulsa(o, motivo);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) {
        *motivo = QStringLiteral("no es un control");
        return Resultado::Falla;
    }
    if (const auto r = observa(p, w, motivo))
        return *r;
    if (!w->isEnabled())
        return Resultado::Espera;
    if (const auto r = teclea(p, w, motivo))
        return *r;
    if (p.orden == QLatin1String("doble"))
        return doble(p, w, motivo);
    if (p.orden == QLatin1String("elige"))
        return elige(p, w, motivo);
    *motivo = QStringLiteral("orden desconocida");
    return Resultado::Falla;
}

std::optional<Guion::Resultado> Guion::ejecutaSinControl(const Paso& p, QString* motivo)
{
    const QStringList& a = p.argumentos;
    if (p.orden == QLatin1String("registra")) {
        escribe(QStringLiteral("REGISTRO ") + a.join(QLatin1Char(' ')));
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("pausa")) {
        if (!tiene(p, 1, motivo))
            return Resultado::Falla;
        return m_espera.elapsed() >= a.at(0).toInt() ? Resultado::Hecho : Resultado::Espera;
    }
    if (p.orden == QLatin1String("plazo")) {
        if (!tiene(p, 1, motivo))
            return Resultado::Falla;
        m_plazoMs = a.at(0).toInt() * 1000;
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("ventanas")) {
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
                continue;
            escribe(describe(w, unicaVentana(w)));
            // The child windows of its work area, each with the area's visible part.
            for (const QMdiArea* area : w->findChildren<QMdiArea*>())
                for (const QMdiSubWindow* sub : area->subWindowList())
                    if (sub->isVisible() && ventanaDe(sub))
                        escribe(QStringLiteral("SUBVENTANA %1 \"%2\" marco=%3 area=%4 activa=%5")
                                    .arg(ventanaDe(sub)->objectName(), sub->windowTitle(), rect(sub->geometry()),
                                         rect(area->viewport()->rect()),
                                         area->activeSubWindow() == sub ? QStringLiteral("1") : QStringLiteral("0")));
        }
        return Resultado::Hecho;
    }
    return std::nullopt;
}

Guion::Resultado Guion::pulsa(QObject* o, QString* motivo)
{
    if (auto* act = qobject_cast<QAction*>(o)) {
        QPointer<QAction> q(act);
        accion([q] {
            if (!q)
                return;
            // A click on the toolbar or menu first makes its window the active one.
            for (QObject* o : q->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible() && !qobject_cast<QMenu*>(w)) {
                    w->window()->activateWindow();
                    break;
                }
            q->trigger();
        });
        return Resultado::Hecho;
    }
    auto* w = qobject_cast<QWidget*>(o);
    auto* b = qobject_cast<QAbstractButton*>(w);
    // A label that works as a button clicks through its click() slot.
    if (!b && w && w->metaObject()->indexOfSlot("click()") >= 0) {
        if (!w->isEnabled())
            return Resultado::Espera;
        QPointer<QWidget> q(w);
        accion([q] {
            if (q)
                QMetaObject::invokeMethod(q, "click");
        });
        return Resultado::Hecho;
    }
    if (!b) {
        *motivo = QStringLiteral("no es un botón (%1)").arg(QString::fromLatin1(o->metaObject()->className()));
        return Resultado::Falla;
    }
    if (!b->isEnabled())
        return Resultado::Espera;
    QPointer<QAbstractButton> q(b);
    accion([q] {
        if (!q)
            return;
        enfoca(q);
        if (q)
            q->click();
    });
    return Resultado::Hecho;
}

std::optional<Guion::Resultado> Guion::observa(const Paso& p, QWidget* w, QString* motivo)
{
    const QStringList& a = p.argumentos;
    if (p.orden == QLatin1String("lee")) {
        QString texto;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            texto = e->text();
        else if (auto* n = qobject_cast<QAbstractSpinBox*>(w))
            texto = n->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            texto = c->currentText();
        else
            texto = textoDe(w);
        escribe(QStringLiteral("TEXTO %1 \"%2\"").arg(a.at(0), texto));
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("mide")) {
        mide(w);
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("captura")) {
        if (!tiene(p, 2, motivo))
            return Resultado::Falla;
        if (!w->window()->grab().save(a.at(1), "PNG")) {
            *motivo = QStringLiteral("no se pudo escribir la imagen");
            return Resultado::Falla;
        }
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("cierra")) {
        // A child window of a work area or a window of its own.
        QPointer<QWidget> q(ventanaQueLoTiene(w));
        accion([q] {
            if (q)
                q->close();
        });
        return Resultado::Hecho;
    }
    return std::nullopt;
}

void Guion::mide(QWidget* w)
{
    // The child window of a work area the control lies in (measured with
    // its frame), else its window; every page of its tabs in turn.
    QWidget* ventana = w->window();
    QWidget* medido = ventana;
    for (QWidget* x = w; x && x != ventana; x = x->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(x); sub && ventanaDe(sub)) {
            ventana = ventanaDe(sub);
            medido = sub;
            break;
        }
    const QString nombre = ventana->objectName().isEmpty() ? QString::fromLatin1(ventana->metaObject()->className())
                                                           : ventana->objectName();
    QList<ControlEstrecho> delDiseno;
    const QList<ControlEstrecho> estrechos = recorreVentana(medido, &delDiseno);
    for (const ControlEstrecho& c : estrechos)
        escribe(QStringLiteral("ESTRECHO %1 %2").arg(nombre, ui::describe(c)));
    for (const ControlEstrecho& c : std::as_const(delDiseno))
        escribe(QStringLiteral("DISENO %1 %2").arg(nombre, ui::describe(c)));
    escribe(QStringLiteral("MEDIDA %1 %2").arg(nombre).arg(estrechos.size()));
}

std::optional<Guion::Resultado> Guion::teclea(const Paso& p, QWidget* w, QString* motivo)
{
    const QStringList& a = p.argumentos;
    if (p.orden == QLatin1String("escribe")) {
        if (!tiene(p, 2, motivo))
            return Resultado::Falla;
        QPointer<QWidget> q(w);
        const QString texto = a.at(1);
        accion([q, texto] {
            if (!q)
                return;
            QWidget* destino = enfoca(q);
            for (const QChar c : texto) {
                if (!destino)
                    return;
                const Qt::KeyboardModifiers mod = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
                pulsaTecla(destino, teclaDe(c), QString(c), mod);
            }
        });
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("vacia")) {
        QPointer<QWidget> q(w);
        accion([q] {
            if (!q)
                return;
            // Everything selected and deleted from the keyboard: End,
            // Shift+Home, Delete.
            QPointer<QWidget> destino = enfoca(q);
            pulsaTecla(destino, Qt::Key_End, QString());
            if (destino)
                pulsaTecla(destino, Qt::Key_Home, QString(), Qt::ShiftModifier);
            if (destino)
                pulsaTecla(destino, Qt::Key_Delete, QString());
        });
        return Resultado::Hecho;
    }
    if (p.orden == QLatin1String("tecla")) {
        if (!tiene(p, 2, motivo))
            return Resultado::Falla;
        const int tecla = teclaNombrada(a.at(1));
        if (!tecla) {
            *motivo = QStringLiteral("tecla desconocida");
            return Resultado::Falla;
        }
        QPointer<QWidget> q(w);
        accion([q, tecla] {
            if (!q)
                return;
            QWidget* destino = enfoca(q);
            const QString texto = tecla == Qt::Key_Return ? QStringLiteral("\r") : tecla == Qt::Key_Space ? QStringLiteral(" ") : QString();
            pulsaTecla(destino, tecla, texto, tecla == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        });
        return Resultado::Hecho;
    }
    return std::nullopt;
}

Guion::Resultado Guion::doble(const Paso& p, QWidget* w, QString* motivo)
{
    if (!tiene(p, 2, motivo))
        return Resultado::Falla;
    auto* vista = qobject_cast<QAbstractItemView*>(w);
    if (!vista) {
        *motivo = QStringLiteral("no es una lista de renglones");
        return Resultado::Falla;
    }
    const int fila = p.argumentos.at(1).toInt();
    if (!vista->model() || fila >= vista->model()->rowCount())
        return Resultado::Espera; // the rows may still be coming
    QPointer<QAbstractItemView> q(vista);
    accion([q, fila] {
        if (!q)
            return;
        const QModelIndex i = q->model()->index(fila, 0);
        q->scrollTo(i);
        enfoca(q);
        // Two clicks on the row, as the mouse gives them.
        const QPoint centro = q->visualRect(i).center();
        QWidget* vp = q->viewport();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease}) {
            if (!q)
                return;
            const Qt::MouseButtons botones = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(t, centro, vp->mapToGlobal(centro), Qt::LeftButton, botones, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
    });
    return Resultado::Hecho;
}

Guion::Resultado Guion::elige(const Paso& p, QWidget* w, QString* motivo)
{
    if (!tiene(p, 2, motivo))
        return Resultado::Falla;
    const QString& texto = p.argumentos.at(1);
    if (auto* pestanas = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < pestanas->count(); ++i)
            if (sinAmpersand(pestanas->tabText(i)) == texto && pestanas->isTabEnabled(i)) {
                QPointer<QTabWidget> q(pestanas);
                accion([q, i] {
                    if (q)
                        q->tabBar()->setCurrentIndex(i);
                });
                return Resultado::Hecho;
            }
        return Resultado::Espera;
    }
    auto* c = qobject_cast<QComboBox*>(w);
    if (!c) {
        *motivo = QStringLiteral("no es una lista");
        return Resultado::Falla;
    }
    // The whole text, else the first item that starts with it ("PUE").
    int i = c->findText(texto);
    if (i < 0)
        i = c->findText(texto, Qt::MatchStartsWith);
    if (i < 0)
        return Resultado::Espera; // the list may still be filling
    QPointer<QComboBox> q(c);
    accion([q, i] {
        if (!q)
            return;
        enfoca(q);
        q->setCurrentIndex(i);
        emit q->activated(i);
        emit q->textActivated(q->itemText(i));
    });
    return Resultado::Hecho;
}

bool iniciaGuionDeArgumentos(const QStringList& argumentos)
{
    const int i = argumentos.indexOf(QStringLiteral("--guion"));
    if (i < 0)
        return true;
    QString error;
    std::unique_ptr<Guion> g = i + 1 < argumentos.size() ? Guion::abre(argumentos.at(i + 1), &error) : nullptr;
    if (!g) {
        const QByteArray m = (error.isEmpty() ? QStringLiteral("--guion necesita un archivo") : error).toUtf8() + '\n';
        std::fwrite(m.constData(), 1, size_t(m.size()), stderr);
        return false;
    }
    g->setParent(qApp);
    g.release()->inicia();
    return true;
}

} // namespace nuv::ui
