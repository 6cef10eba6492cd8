#pragma once
// Checks of the registration windows, shared by the first-run and the
// new-taxpayer windows. They show their own messages and name the field
// that failed, so that the window can colour it and give it the focus.

#include "shell/core/Arranque.h"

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

inline const QString kMsgRfcInvalido = QStringLiteral("Configuracíon del RFC no valida");
inline const QString kTituloRfcInvalido = QStringLiteral("NUVFAC (validando RFC)");

// Required-field check: true (after its message) when the text is blank.
bool ValidaDatosCliente(const QString& nombreCampo, const QString& texto);
// E-mail check: true (after its message) when blank or not an address.
bool ValidaMailCliente(const QString& texto);
// The RFC check made when the RFC box is left: true (after its message) when malformed.
bool ValidaRFCCaja(const QString& rfc);

// The acceptance checks in their order: empty RFC, malformed RFC (no
// message), required fields, e-mail, then lengths that would not fit their
// columns. Returns the first failing field, or an empty text.
QString ValidaCamposAlta(const DatosRegistro& d);

// What the acceptance reports when the PAC registration failed, and the
// question that follows it.
QString MensajeFalloPac(const QString& mensajeErrorAlta);
inline const QString kPreguntaRegistroInterno = QStringLiteral(
    "El Ws de Alta a Proveedores Timbrado No Responde. ¿Desea Continuar con el Registro de forma Interna");
inline const QString kTituloConfirmacion = QStringLiteral("Confirmación");

} // namespace nuv::registration
