#pragma once
// Registering a further taxpayer while the program runs, without its
// window: checks, duplicate look-up in the central company list, PAC
// registration, then one unit that takes the next company number, lists the
// company in EMPRESAS, creates its database and writes its issuer row. A
// failure anywhere in that unit removes what it had made.

#include "company/BaseDatosEmpresa.h"
#include "registration/ClienteAppAdmin.h"
#include "registration/ValidacionAlta.h"
#include "shell/core/Sistema.h"

#include <functional>

namespace nuv::registration {

using company::kMsgNombreExiste;
using company::kMsgReiniciar;
using company::kMsgRfcExiste;

class AltaNuevoContribuyente {
public:
    enum class Resultado {
        Incompleto,  // a check failed (campoInvalido())
        Duplicado,   // RFC or name already listed
        Cancelado,   // the PAC failed and the user chose not to go on
        Registrado,  // everything written; the user was told to restart
        Error,       // a step failed; nothing was left behind (or the message says what was)
    };
    // Points of the unit where a test may make it fail.
    using Paso = company::PasoAltaEmpresa;

    AltaNuevoContribuyente(shell::Sistema& s, ConfiguracionAppAdmin configuracion);

    ClienteAppAdmin& cliente() { return m_cliente; }
    Resultado Aceptar(const DatosRegistro& d);

    QString campoInvalido() const { return m_campo; }
    // How the checks show the boxes of the window.
    SenalCampo Senal;
    // The company number given by the last registration (0 before).
    int NoEmpresa() const { return m_noEmpresa; }

    // Test seam: returning false at a point makes the unit fail there.
    std::function<bool(Paso)> Interrupcion;

private:
    bool ExisteContribuyente(db::Db& db, const QString& rfc, const QString& nombre, bool* error);
    Resultado Registrar(db::Db& db, const DatosRegistro& d);

    shell::Sistema& m_s;
    ClienteAppAdmin m_cliente;
    QString m_campo;
    int m_noEmpresa = 0;
};

} // namespace nuv::registration
