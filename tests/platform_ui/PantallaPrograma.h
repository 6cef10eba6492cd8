#pragma once
// The program's screen as a user has it after signing in, for tests that
// look at its windows the way the user does: the main window with its
// toolbar and work area, the program's own placement of windows, its
// wheel and its language, on the display the test runs on (the X display
// of the test run under a window manager, or offscreen).
//
// A test opens a window through the toolbar or a menu item, as the user
// clicks it, puts it in the states a user brings it to (a tab in front, a
// panel unfolded), and for each state asks revisa(): the window at the size
// it opened with and maximised, every page of its tabs, every control
// brought into view as the user would (scrolling its areas) and checked
// whole inside the screen at least as large as its text, no scrolling area
// kept shorter than what it holds while the window leaves it room; a
// picture of each state goes under the build's test-output/ventanas/.
//
// Test suites whose name begins with "Recorrido" run again on the X display
// (see nuv_test's GUI option).

#include "shell/main/MIDNuv.h"
#include "shell/main/SchemaChain.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace nuv::db {
class Db;
}

namespace nuv::test {

class PantallaPrograma {
public:
    // `conexion` becomes the program's connection (the company database
    // current on it) for the signed-in `usuario`, who may use every command.
    PantallaPrograma(std::unique_ptr<db::Db> conexion, const QString& usuario, const QString& empresa);
    ~PantallaPrograma();
    PantallaPrograma(const PantallaPrograma&) = delete;
    PantallaPrograma& operator=(const PantallaPrograma&) = delete;

    shell::MIDNuv& principal() { return *m_principal; }

    // Clicks a toolbar button, or the item of a button's menu, by its text;
    // the window of that object name once it is on screen (nullptr when it
    // did not come).
    QWidget* abre(const QString& comando, const QString& ventana);

    // The faults of the window in its current state, each "estado tamaño:
    // fault", at the size it has and maximised (its frame, when it lies in
    // the work area); a picture of each size is kept as
    // "<ventana>-<estado>-<tamaño>.png". The window is left at the size it had.
    QStringList revisa(QWidget* ventana, const QString& estado);

    // Empty when `ventana` (a window, a message box, a window of the work
    // area) stands in front of `abridor` and takes the user's input; else
    // what the user sees instead.
    static QString delanteDe(const QWidget* ventana, const QWidget* abridor);

    // A picture of what the screen shows of the window (with whatever
    // covers it), under the folder of the pictures.
    static void foto(const QWidget* ventana, const QString& nombre);

    // Whether `falla` (as the measure describes it) is a heading that a
    // window of another part of the program is known to cut and is still
    // to mend: told, not failed.
    static bool encabezadoPendiente(const QString& ventana, const QString& falla);

    // "xcb 1366x768": the display the windows are shown on.
    static QString plataforma();
    // test-output/ventanas/<platform>/ of the build.
    static QString carpetaFotos();

    // The window (or window of the work area) of that object name once it
    // is on screen; nullptr when it did not come within `ms`.
    static QWidget* enPantalla(const QString& ventana, int ms = 5000);

    // Runs `accion` (a click that may show a message box, which holds the
    // click until it closes) and `ante` on the first message box that comes
    // up, then answers it with Enter; false when none came within `ms`.
    static bool anteMensaje(const std::function<void()>& accion, const std::function<void(QMessageBox*)>& ante,
                            int ms = 5000);

    // Lets the program run until `listo` holds (at most `ms`).
    static bool espera(const std::function<bool()>& listo, int ms = 5000);

    // Lets the program run until the window system is done with the window
    // `ventana` stands in: shown by the window manager and framed, at the
    // size its state gives it (the screen's free area, maximised), taking
    // the user's input, its frame still between two round trips to the
    // display, and the program's layouts caught up with it. False when that
    // did not come within `ms` (said on the output): what the caller checks
    // next then sees the window as it is.
    static bool asienta(const QWidget* ventana, int ms = 20000);

private:
    class Permisos;
    std::unique_ptr<Permisos> m_permisos;
    shell::SchemaChain m_cadena;
    std::unique_ptr<shell::MIDNuv> m_principal;
};

} // namespace nuv::test
