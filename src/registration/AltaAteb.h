#pragma once
// The first-run registration without its window: checks the typed data,
// registers the taxpayer with the PAC (or, when the user agrees, only
// internally), makes sure the central database exists on the chosen engine
// and opens the program-wide connection on it, which writes the issuer row.

#include "registration/ClienteAppAdmin.h"
#include "registration/ValidacionAlta.h"
#include "shell/core/Sistema.h"

#include <functional>

namespace nuv::registration {

class AltaAteb {
public:
    enum class Resultado {
        Incompleto, // a check failed or the user declined: the window stays open on campoInvalido()
        Aceptado,   // OKCFDi: the connection is open on the registered taxpayer
        Fallido,    // OKCFDi false: the window closes, the start-up ends
    };

    AltaAteb(shell::Sistema& s, ConfiguracionAppAdmin configuracion);

    ClienteAppAdmin& cliente() { return m_cliente; }
    // The acceptance. On Aceptado `d` holds the values as registered (name,
    // RFC and the other values trimmed and in capitals; the database named).
    Resultado Aceptar(DatosRegistro& d);

    bool OKCFDi() const { return m_ok; }
    QString campoInvalido() const { return m_campo; }

    // Called after the PAC failure message, before the question: the window
    // hides itself there.
    std::function<void()> OcultarVentana;
    // How the checks show the boxes of the window.
    SenalCampo Senal;

private:
    shell::Sistema& m_s;
    ClienteAppAdmin m_cliente;
    bool m_ok = false;
    QString m_campo;
};

// Connects the start-up's registration hook to the first-run window. The
// window reads the PAC settings from the store in `carpetaConfiguracion`
// (default: the program's settings folder).
void InstalaRegistroInicial(shell::Sistema& s = shell::sistema(), const QString& carpetaConfiguracion = {});

} // namespace nuv::registration
