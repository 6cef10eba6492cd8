#pragma once
// The main window's commands: toolbar buttons and the items of their
// drop-down menus, each with the flag it tests and the window it opens.
// Windows of the other modules are created through a registry of factories
// keyed by command, so that they plug in without touching the main window.

#include "shell/main/Permisos.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;
class QMdiArea;

namespace nuv::shell {

struct BotonToolbar {
    int index;          // 1-based position, as the commands refer to it
    QString caption;
    QString tooltip;
    QStringList menu;   // items of the drop-down menu, in order
    bool visible = true;
};

// The 15 buttons in their order.
const QList<BotonToolbar>& botonesToolbar();

struct ResultadoComando {
    enum class Tipo {
        Nada,          // the command does nothing
        Rechazo,       // refusal already shown
        Ventana,       // open `ventana`
        Aviso,         // show `texto` (no window)
        PreguntaSalir, // ask before ending the program
    } tipo = Tipo::Nada;
    QString ventana;
    QString texto;
};

class Comandos {
public:
    explicit Comandos(FuentePermisos& permisos) : m_permisos(permisos) {}
    // A click on a button's face.
    ResultadoComando boton(int index, bool esClienteBALSIR);
    // A click on an item of a button's menu (text compared exactly).
    ResultadoComando menu(const QString& texto);

    static QString avisoFormulario();
    static QString preguntaSalir();

private:
    ResultadoComando guardado(const QString& flag, const QString& ventana);
    FuentePermisos& m_permisos;
};

// Creates a window of a command, parented by the main window's area.
using FabricaVentana = std::function<QWidget*(QWidget* parent)>;

// What an open window does when its command brings it forward again.
using AlReabrir = std::function<void(QWidget* ventana)>;

class RegistroVentanas {
public:
    void registrar(const QString& ventana, FabricaVentana fabrica, AlReabrir alReabrir = {});
    bool tiene(const QString& ventana) const { return m_fabricas.contains(ventana); }
    // The one instance of the window, created on first use; an open one is
    // brought forward. nullptr (with a message) when nothing provides it.
    QWidget* abrir(const QString& ventana, QMdiArea* area);
    // The open instance, if any.
    QWidget* instancia(const QString& ventana) const;
    static QString mensajeNoDisponible();

private:
    QHash<QString, FabricaVentana> m_fabricas;
    QHash<QString, AlReabrir> m_alReabrir;
    QHash<QString, QPointer<QWidget>> m_abiertas;
};

// The program's registry.
RegistroVentanas& ventanas();

} // namespace nuv::shell
