#pragma once
// Checks of the registration windows, shared by the first-run and the
// new-taxpayer windows. They show their own messages and name the field
// that failed, so that the window can colour it and give it the focus.

#include "shell/core/Arranque.h"

#include <functional>

namespace nuv::registration {

using shell::DatosRegistro;

// Field names as the messages show them.
namespace campo {
inline const QString RFC = QStringLiteral("RFC");
inline const QString anombrede = QStringLiteral("anombrede");
inline const QString Direccion = QStringLiteral("Direccion");
inline const QString NumExterior = QStringLiteral("NumExterior");
inline const QString NumInterior = QStringLiteral("NumInterior");
inline const QString Colonia = QStringLiteral("Colonia");
inline const QString Ciudad = QStringLiteral("Ciudad");
inline const QString Delegacion = QStringLiteral("Delegacion");
inline const QString Estado = QStringLiteral("Estado");
inline const QString Pais = QStringLiteral("Pais");
inline const QString CodigoPostal = QStringLiteral("CodigoPostal");
inline const QString Email = QStringLiteral("Email");
} // namespace campo

// How a check shows the box it tested: light yellow or white, and the
// focus. Either may be left empty (no window).
struct SenalCampo {
    std::function<void(const QString& campo, bool aviso)> colorea;
    std::function<void(const QString& campo)> enfoca;
    void color(const QString& campo, bool aviso) const
    {
        if (colorea)
            colorea(campo, aviso);
    }
    void foco(const QString& campo) const
    {
        if (enfoca)
            enfoca(campo);
    }
};

inline const QString kMsgRfcInvalido = QStringLiteral("Configuracíon del RFC no valida");
inline const QString kTituloRfcInvalido = QStringLiteral("NUVFAC (validando RFC)");

// Required-field check: true when the text is blank, after the box is
// coloured yellow, the message shown and the box focused; a box that passes
// turns white.
bool ValidaDatosCliente(const QString& nombreCampo, const QString& texto, const SenalCampo& senal = {});
// E-mail check: true when blank (as the required-field check) or not an
// address (the message, then the box white, the focus where it was).
bool ValidaMailCliente(const QString& texto, const SenalCampo& senal = {});
// The RFC check made when the RFC box is left: true when malformed, after
// the box is coloured yellow, the message shown and the box focused.
bool ValidaRFCCaja(const QString& rfc, const SenalCampo& senal = {});

// The acceptance checks in their order: empty RFC, malformed RFC (no
// message), required fields, e-mail, then lengths that would not fit their
// columns. Returns the first failing field, or an empty text.
QString ValidaCamposAlta(const DatosRegistro& d, const SenalCampo& senal = {});

// What the acceptance reports when the PAC registration failed, and the
// question that follows it.
QString MensajeFalloPac(const QString& mensajeErrorAlta);
inline const QString kPreguntaRegistroInterno = QStringLiteral(
    "El Ws de Alta a Proveedores Timbrado No Responde. ¿Desea Continuar con el Registro de forma Interna");
inline const QString kTituloConfirmacion = QStringLiteral("Confirmación");

} // namespace nuv::registration
