#pragma once
// Unattended use of the program's windows, for tests that start the built
// program: a script file named on the command line ("--guion FILE") is run
// step by step against the windows on screen, as a user would use them
// (typing into boxes, clicking buttons and menu items, answering message
// boxes), and what the program shows is written to standard output. Nothing
// of it exists unless the program is started with that option, and the file
// must belong to the user who starts it and be writable by no one else.
//
// One step per line; '#' starts a comment; words are separated by blanks,
// "double quotes" keep blanks (\" and \\ inside them).
//   espera SEL            waits until the control is on screen
//   pulsa SEL             clicks a button, check box or menu item
//   escribe SEL TEXTO     types the text into the box, key by key
//   vacia SEL             selects all the text of the box and deletes it
//   tecla SEL TECLA       presses Tab, Backtab, Enter, Escape, Up, Down, F1..F12
//   elige SEL TEXTO       chooses an item of a drop-down list (its text, or
//                         the first item that starts with it), or a tab
//   doble SEL FILA        double-clicks a row (from 0) of a list or grid
//   cierra SEL            closes the window (or work-area child) that holds it
//   captura SEL FILE      saves a picture (PNG) of the window that holds it
//   ausente SEL           waits until no such control is on screen
//   lee SEL               writes the text the control shows
//   mide SEL              writes each control of the window (or child
//                         window, with its frame) that holds SEL which is
//                         smaller than its text, out of reach or a squeezed
//                         area, on every page of its tabs, then how many;
//                         apart, the headings cut by the width their
//                         window's design gives their column
//   ventanas              writes every window on screen with its place
//   registra TEXTO        writes the text
//   plazo SEGUNDOS        how long a step may wait (30 unless set)
//   pausa MILISEGUNDOS    lets the program run that long
// A selector (SEL) is "#name" (object name), "@Class" (a kind of control,
// e.g. "@QLineEdit") or a text (a button's or menu
// item's caption without '&', a window's title, or a label's text), and may
// be narrowed with "WINDOW > CONTROL". While a modal window is up only it
// is searched, as only it takes the user's input.
// Output lines: "VENTANA name "title" marco=x,y,wxh pantalla=x,y,wxh
// activa=0|1 delanteDe=opener|ninguna|-" (each window as it is shown, and
// for "ventanas"; "ninguna": no other window was on screen), "SUBVENTANA
// ...", "MENSAJE ...", "TEXTO ...", "ESTRECHO window control ...",
// "DISENO window grid columna \"heading\" ...",
// "MEDIDA window n", "PASO n ...", "FALLA n ..."
// and "FIN" when the script ran to its end; a failed step ends the program
// with status 3.

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QWidget;

namespace nuv::ui {

class Guion : public QObject {
public:
    struct Paso {
        int linea = 0;
        QString orden;
        QStringList argumentos;
    };

    // Reads the steps; nullptr and the reason when the file cannot be used.
    static std::unique_ptr<Guion> abre(const QString& ruta, QString* error);
    // Splits one line into words (empty for a blank line or a comment).
    static QStringList palabras(const QString& linea);

    explicit Guion(QList<Paso> pasos, QObject* parent = nullptr);
    // Starts running from the event loop about to begin.
    void inicia();
    // Writes a line of the output.
    static void escribe(const QString& linea);
    // "VENTANA ..." line of one window; solaEnPantalla: it was shown with no
    // other window on screen.
    static QString describe(const QWidget* ventana, bool solaEnPantalla);
    static bool unicaVentana(const QWidget* ventana);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    enum class Resultado { Hecho, Espera, Falla };
    void avanza();
    Resultado ejecuta(const Paso& p, QString* falla);
    // The steps of ejecuta(): those that need no control (nullopt for any
    // other order), a click, those that look at a control or close its
    // window, those that type, a double click on a row, a choice.
    std::optional<Resultado> ejecutaSinControl(const Paso& p, QString* falla);
    Resultado pulsa(QObject* o, QString* falla);
    std::optional<Resultado> observa(const Paso& p, QWidget* w, QString* falla);
    std::optional<Resultado> teclea(const Paso& p, QWidget* w, QString* falla);
    Resultado doble(const Paso& p, QWidget* w, QString* falla);
    Resultado elige(const Paso& p, QWidget* w, QString* falla);
    // The lines of "mide" for the window that holds `w`.
    static void mide(QWidget* w);
    void falla(const Paso& p, const QString& motivo);
    void accion(std::function<void()> f);

    QList<Paso> m_pasos;
    int m_actual = 0;
    QTimer m_reloj;
    QElapsedTimer m_espera;
    int m_plazoMs = 30000;
    bool m_accionIniciada = true;
    bool m_terminado = false;
};

// Reads "--guion FILE" from the program's arguments and, when it is there,
// starts the script (false with a message on standard error when the file
// cannot be used: the program should end).
bool iniciaGuionDeArgumentos(const QStringList& argumentos);

} // namespace nuv::ui
