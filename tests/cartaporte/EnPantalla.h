#pragma once
// The complements' windows as a user meets them: a company whose PAC is the
// local fake, its SAT catalogues brought in by the program's imports, the
// program's screen on it after sign-in, and the invoice window opened from
// its menu. Input goes as the user gives it: a click on a control brought
// into view, keys typed into the control that then has the keyboard, an
// entry clicked in an open list.

#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "LibroCartaPorte.h"
#include "platform_ui/PantallaPrograma.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include "app/Modulos.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "lines/frmDetFactura.h"
#include "platform/ui/Medida.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace nuv::test {

// Where the control's text starts, for a click that puts the caret there.
inline QPoint puntoDe(QWidget *w)
{
    return QPoint(qMin(8, w->width() / 2), w->height() / 2);
}

// The tabs that hold the control brought to the front by a click on each,
// the outermost first.
inline void alFrente(QWidget *w)
{
    QList<std::pair<QTabWidget *, int>> pestanas;
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto *t = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (const int i = t->indexOf(p); i >= 0)
                pestanas.prepend({t, i});
    for (const auto &[t, i] : pestanas)
        if (t->currentIndex() != i) {
            QTabBar *barra = t->tabBar();
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
            QApplication::processEvents();
        }
}

// The control made ready for a click: its tab brought to the front, the
// control into view as the user scrolls to it.
inline void alAlcance(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    alFrente(w);
    ASSERT_TRUE(ui::traeALaVista(w)) << w->objectName().toStdString() << " fuera de la vista";
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " deshabilitado";
}

// The window of the control made the active one, as a click into it makes
// it on the desktop, unless a dialog open in front of it takes every click.
// False when such a dialog is there.
inline bool activa(QWidget *w)
{
    QWidget *ventana = w->window();
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != ventana && !modal->isAncestorOf(w)) {
        ADD_FAILURE() << w->objectName().toStdString() << ": la ventana " << modal->objectName().toStdString()
                      << " está delante y no deja pulsarlo";
        return false;
    }
    if (!ventana->isActiveWindow()) {
        ventana->activateWindow();
        PantallaPrograma::espera([ventana] { return ventana->isActiveWindow(); }, 3000);
    }
    return true;
}

// The click itself, where the user aims: the middle of a push button, the
// beginning of a box or of a check box's caption. Its window is active.
inline void clicDirecto(QWidget *w)
{
    const bool enMedio = qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, enMedio ? w->rect().center() : puntoDe(w));
}

inline void pulsa(QWidget *w)
{
    if (activa(w))
        clicDirecto(w);
}

// A double click on a row of a list, as the window system gives it: press,
// release, and the second press as a double click.
inline void dobleClic(QAbstractItemView *vista, const QModelIndex &i)
{
    ASSERT_NO_FATAL_FAILURE(alAlcance(vista));
    vista->scrollTo(i);
    const QPoint p = vista->visualRect(i).center();
    if (!activa(vista))
        return;
    QTest::mousePress(vista->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(vista->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(vista->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

// A click on the control, brought within reach first.
inline void clic(QWidget *w)
{
    ASSERT_NO_FATAL_FAILURE(alAlcance(w));
    pulsa(w);
    QApplication::processEvents();
    // What the click closed is gone once the program's loop runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The control that has the keyboard now.
inline QWidget *conFoco()
{
    return QApplication::focusWidget();
}

// Where a key goes, as the window system delivers it: to an open list
// (which passes what it does not use on to its box), else to the control
// that has the keyboard.
inline QWidget *destinoTecla()
{
    return QApplication::activePopupWidget() ? QApplication::activePopupWidget() : conFoco();
}

inline void tecla(Qt::Key k)
{
    if (QWidget *d = destinoTecla())
        QTest::keyClick(d, k);
}

// A click into the box, what it holds rubbed out with Backspace, the text
// typed key by key; the box is left as it is (Tab moves on, see sale()).
inline void teclea(QWidget *caja, const QString &texto)
{
    ASSERT_NO_FATAL_FAILURE(clic(caja));
    const auto tomo = [caja] {
        QWidget *f = conFoco();
        return f && (f == caja || caja->isAncestorOf(f));
    };
    // The late news of an earlier window may take the activation away
    // between the click and the keys: once they are in and the box's window
    // is active again, the click comes again.
    if (!tomo() && caja->isEnabled()) {
        QWidget *ventana = caja->window();
        PantallaPrograma::espera([] { return false; }, 100);
        PantallaPrograma::espera([ventana] { return ventana->isActiveWindow(); }, 5000);
        ASSERT_NO_FATAL_FAILURE(clic(caja));
    }
    QWidget *f = conFoco();
    ASSERT_TRUE(tomo()) << caja->objectName().toStdString() << " no tomó el teclado (lo tiene "
                        << (f ? f->objectName().toStdString() : std::string("nadie")) << ")";
    QString actual;
    if (auto *e = qobject_cast<QLineEdit *>(f))
        actual = e->text();
    else if (auto *c = qobject_cast<QComboBox *>(f); c && c->isEditable())
        actual = c->currentText();
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(caja))
        actual = s->text();
    tecla(Qt::Key_End);
    for (qsizetype i = 0; i < actual.size(); ++i)
        tecla(Qt::Key_Backspace);
    for (const QChar c : texto) {
        QWidget *d = destinoTecla();
        if (!d)
            break;
        if (c.unicode() < 128) {
            QTest::keyClick(d, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, d, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, d, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Tab, as the user leaves the box.
inline void sale()
{
    tecla(Qt::Key_Tab);
    QApplication::processEvents();
}

// Offscreen a window that closed (a list, a dialog) may stay the active
// window, or leave none, as the window system's late news of it arrives: the
// window under it takes the keyboard back, as it does on the desktop.
inline void recuperaTeclado(QWidget *ventana)
{
    PantallaPrograma::espera(
        [ventana] {
            QWidget *activa = QApplication::activeWindow();
            if ((!activa || !activa->isVisible()) && ventana->isVisible() && !QApplication::activeModalWidget())
                ventana->activateWindow();
            return false;
        },
        100);
}

// Opens the list with a click and clicks the entry that begins with `inicio`.
inline void elige(QComboBox *lista, const QString &inicio)
{
    ASSERT_NE(lista, nullptr);
    int fila = -1;
    for (int i = 0; i < lista->count() && fila < 0; ++i)
        if (lista->itemText(i).startsWith(inicio))
            fila = i;
    ASSERT_GE(fila, 0) << lista->objectName().toStdString() << " no tiene " << inicio.toStdString();
    ASSERT_NO_FATAL_FAILURE(alAlcance(lista));
    if (!activa(lista))
        return;
    // The click on the list gives it the keyboard (what it leaves runs its
    // leaving handler first), then opens it.
    if ((lista->focusPolicy() & Qt::ClickFocus) && !lista->hasFocus()) {
        lista->setFocus(Qt::MouseFocusReason);
        PantallaPrograma::espera([lista] { return lista->hasFocus(); }, 2000);
    }
    lista->showPopup();
    QAbstractItemView *vista = lista->view();
    ASSERT_TRUE(PantallaPrograma::espera([vista] { return vista->isVisible(); }, 2000))
        << lista->objectName().toStdString() << ": su lista no se abrió";
    const QModelIndex i = vista->model()->index(fila, lista->modelColumn(), vista->rootIndex());
    vista->scrollTo(i);
    const QPoint p = vista->visualRect(i).center();
    // The pointer over the entry marks it, as it does on the way to it.
    QMouseEvent mueve(QEvent::MouseMove, QPointF(p), vista->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(vista->viewport(), &mueve);
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, p);
    PantallaPrograma::espera([vista] { return !vista->isVisible(); }, 2000);
    // Offscreen the closed list stays the active window: the window under
    // it takes the keyboard back, as it does on the desktop.
    recuperaTeclado(lista->window());
    EXPECT_EQ(lista->currentIndex(), fila) << lista->objectName().toStdString();
}

// The control of that name inside the window.
template <class T = QWidget> T *control(const QWidget *ventana, const char *nombre)
{
    T *c = ventana->findChild<T *>(QString::fromLatin1(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

// Clicks `boton` and works the modal dialog `nombre` it opens, inside the
// dialog's own loop once it is on screen; the dialog still open after the
// work is closed by Escape. What the work reports, and a dialog that did
// not open or did not close, come back as faults named after the dialog.
inline QStringList enElDialogo(QWidget *boton, const QString &nombre, const std::function<void(QWidget &, QStringList &)> &trabajo)
{
    QStringList fallas;
    alAlcance(boton);
    if (::testing::Test::HasFatalFailure() || !activa(boton))
        return {nombre + QStringLiteral(": ") + (boton ? boton->objectName() : QString()) + QStringLiteral(" fuera de alcance")};
    bool abierto = false;
    // Owned here: a dialog that never opened leaves no work behind.
    QTimer alAbrir;
    alAbrir.setSingleShot(true);
    QObject::connect(&alAbrir, &QTimer::timeout, [&] {
        QWidget *d = nullptr;
        PantallaPrograma::espera(
            [&] {
                d = QApplication::activeModalWidget();
                return d && d->objectName() == nombre && d->isVisible();
            },
            5000);
        if (!d || d->objectName() != nombre) {
            fallas << QStringLiteral("no se abrió") + (d ? QStringLiteral(" (abierta: %1)").arg(d->objectName()) : QString());
            return;
        }
        abierto = true;
        // Placed and painted by the window system first.
        PantallaPrograma::asienta(d);
        trabajo(*d, fallas);
        if (d->isVisible()) {
            QTest::keyClick(d, Qt::Key_Escape);
            PantallaPrograma::espera([d] { return !d->isVisible(); }, 1000);
        }
        if (d->isVisible()) {
            fallas << QStringLiteral("quedó abierta");
            d->close();
        }
    });
    alAbrir.start(0);
    // The dialog's own loop runs the work.
    clicDirecto(boton);
    recuperaTeclado(boton->window());
    if (!abierto && alAbrir.isActive())
        fallas << QStringLiteral("no se abrió");
    fallas.removeAll(QString());
    for (QString &f : fallas)
        f.prepend(nombre + QStringLiteral(": "));
    return fallas;
}

// The same, the dialog first checked in front of its opener and walked by
// revisa() in the state it opened with (`estado`).
inline QStringList revisaDialogo(PantallaPrograma &pantalla, QWidget *boton, const QString &nombre, const QString &estado,
                                 const std::function<void(QWidget &, QStringList &)> &trabajo = {})
{
    QWidget *abridor = boton ? boton->window() : nullptr;
    return enElDialogo(boton, nombre, [&](QWidget &d, QStringList &fallas) {
        fallas << PantallaPrograma::delanteDe(&d, abridor);
        fallas << pantalla.revisa(&d, estado);
        if (trabajo)
            trabajo(d, fallas);
    });
}

// The window that picking `entrada` in the invoice window's complement list
// brings up (its panel unfolded first), once it is on screen.
inline QWidget *abreComplemento(invoicing::frmFacturar *f, const QString &entrada, const QString &ventana)
{
    if (!f)
        return nullptr;
    if (!f->txtComplementos->isVisible())
        clic(control(f, "chkComplemento"));
    elige(f->txtComplementos, entrada);
    QWidget *w = nullptr;
    PantallaPrograma::espera([&] {
        w = shell::ventanas().instancia(ventana);
        return w && w->isVisible();
    });
    // Placed and in front once the window system has shown it.
    if (w && w->isVisible())
        PantallaPrograma::asienta(w);
    return w && w->isVisible() ? w : nullptr;
}

// A line of the article through the line dialog the invoice window opens;
// `mas` types whatever else the line takes before "Aceptar".
void agregaLinea(invoicing::frmFacturar *f, const QString &articulo, const QString &cantidad,
                 const std::function<void(lines::frmDetFactura *)> &mas = {})
{
    clic(f->cmdAgregarPartida);
    auto *linea = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
    ASSERT_NE(linea, nullptr);
    // Typed into once the window system has shown it and made it active.
    PantallaPrograma::asienta(linea);
    teclea(linea->TxtBusqueda, articulo);
    ASSERT_GE(linea->DataGridPartidas->rowCount(), 1);
    dobleClic(linea->DataGridPartidas, linea->DataGridPartidas->model()->index(0, 0));
    teclea(linea->tdbCantidad, cantidad);
    if (mas)
        mas(linea);
    QPointer<QWidget> dialogo(linea);
    clic(linea->cmdAceptar);
    PantallaPrograma::espera([dialogo] { return !dialogo || !dialogo->isVisible(); });
    PantallaPrograma::asienta(f);
}

// The company, its PAC, catalogues and the program's screen on it.
struct EmpresaEnPantalla {
    std::unique_ptr<TestDatabase> t;
    EmpresaTimbrado emp;
    FakeAteb pac;
    std::unique_ptr<PantallaPrograma> pantalla;
    QByteArray certificados;
    QString rfcRegistro, equipo;

    ~EmpresaEnPantalla()
    {
        pantalla.reset();
        if (certificados.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", certificados);
        shell::sistema().RFCRegistro = rfcRegistro;
        shell::sistema().NombrePC = equipo;
    }

    db::Db &db() { return emp.db(); }

    // `catalogos` brings the complement's SAT catalogues in.
    void prepara(const std::function<bool(db::Db &, QString *)> &catalogos)
    {
        NUV_REQUIRE_SAT();
        static const bool registradas = [] {
            app::registerAllWindows();
            app::instalaGanchos();
            return true;
        }();
        (void)registradas;
        ASSERT_TRUE(TestTls::instance()) << TestTls::error().toStdString();
        QString e;
        t = TestDatabase::create(&e);
        if (!t)
            GTEST_SKIP() << e.toStdString();
        ASSERT_TRUE(emp.crear(*t, &e)) << e.toStdString();
        ASSERT_TRUE(catalogos(db(), &e)) << e.toStdString();
        ASSERT_TRUE(pac.start());
        ASSERT_TRUE(emp.apuntaA(pac, &e)) << e.toStdString();
        // The program trusts the fake PAC's authority as it trusts any:
        // through the system's certificate file.
        certificados = qgetenv("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE", TestTls::instance()->caFile().toLocal8Bit());
        // The workstation of the installation registered for the issuer.
        shell::Sistema &s = shell::sistema();
        rfcRegistro = s.RFCRegistro;
        equipo = s.NombrePC;
        s.RFCRegistro = EmpresaReal::kRfcEmisor;
        s.NombrePC = EmpresaReal::kEquipo;
        std::unique_ptr<db::Db> conexion = t->openAnother();
        ASSERT_TRUE(conexion->use(db().currentDatabase())) << conexion->lastError().toStdString();
        pantalla = std::make_unique<PantallaPrograma>(std::move(conexion), EmpresaReal::kUsuario, EmpresaReal::kNombreEmisor);
    }

    // The invoice window as its menu item opens it.
    invoicing::frmFacturar *abreFactura()
    {
        return qobject_cast<invoicing::frmFacturar *>(
            pantalla->abre(QStringLiteral("Generación de Documentos"), QStringLiteral("frmFacturar")));
    }
};

} // namespace nuv::test
