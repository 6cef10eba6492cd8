#include "shell/core/Sistema.h"

#include <QCoreApplication>

namespace nuv::shell {

void CierraConexionSistema()
{
    sistema().ConexionBD.reset();
}

Sistema& sistema()
{
    static Sistema s;
    // The connection ends with the application object, while the database
    // layer and its drivers are still alive; the static itself dies later.
    static const bool cierreRegistrado = [] {
        qAddPostRoutine(&CierraConexionSistema);
        return true;
    }();
    (void)cierreRegistrado;
    return s;
}

} // namespace nuv::shell
