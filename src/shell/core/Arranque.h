#pragma once
// The program's start-up up to the main window: settings, the central
// database, the start-up connection, the first-run registration and the
// post-login start. Windows built elsewhere are reached through hooks.

#include "platform/settings/Connection.h"
#include "shell/core/Sistema.h"

#include <functional>

namespace nuv::shell {

inline const QString kMsgSinConexion = QStringLiteral("No hay conexión con la Base de Datos NUV, intente nuevamente.");
inline const QString kTituloSinConexion = QStringLiteral("Conectando a la Base de Datos");
// Caption of the registration's connection frame when the server did not answer.
inline const QString kMsgErrorConexionServidor = QStringLiteral("Error en Conección a Base de Datos");

// What the registration window shows and gives back.
struct DatosRegistro {
    settings::ConnectionValues conexion;
    // The server answered with the connection data the start-up tried.
    bool servidorDisponible = true;
    // The program's own server, where the start-up prepared the central
    // database: the RFC look-up searches it first, whatever the boxes hold.
    db::ConnectionSettings instalacion;
    QString contribuyente;
    QString rfc;
    QString calle;
    QString numeroExterior;
    QString numeroInterior;
    QString colonia;
    QString ciudad;
    QString delegacion;
    QString estado;
    QString pais;
    QString cp;
    QString email;
};

struct Ganchos {
    // The first-run registration window, shown modally with `datos` filled
    // in. True when the taxpayer was recorded and its own AbreConexionSQL
    // succeeded (the window's OKCFDi); `datos` then holds what was typed.
    std::function<bool(DatosRegistro& datos)> Registro;
    // Creates the main window (not yet shown).
    std::function<QWidget*()> CrearVentanaPrincipal;
    // Asks the update service for a newer version; may show its notice.
    std::function<void()> VerificarActualizaciones;
};

// The hooks in force; each starts with its default (registration not
// available; a plain empty main window; no update check).
Ganchos& ganchos();
// Restores every default.
void restableceGanchos();

// "sDireccion": the street followed by the exterior and interior numbers.
QString ComponerDireccion(const QString& calle, const QString& numeroExterior, const QString& numeroInterior);

class Arranque {
public:
    // folder: where the settings live (default settings::configFolder()).
    explicit Arranque(Sistema& s = sistema(), QString carpetaConfiguracion = {});

    // Reads the settings, makes sure the central database exists and opens
    // the start-up connection, going through the registration when there are
    // no settings or the connection fails. False: the program must end (the
    // connection message has been shown).
    bool LeeConfiguracionInicio();
    // The post-login start: settings again, the connection reopened on the
    // central database, the main window created and shown. False: the
    // program must end.
    bool IniciarSistema();

private:
    bool registroInicial(const settings::ConnectionValues& usadas, settings::Store& store);

    Sistema& m_s;
    QString m_carpeta;
};

// The orderly end: closes the start window and the main window, ends the
// event loop. A second call while one runs does nothing. Called before the
// event loop runs (from the start window's load), it leaves
// Sistema::SistemaTerminado set, so that the loop is never entered.
void TerminarSistema(QWidget* ventanaInicio = nullptr);

} // namespace nuv::shell
