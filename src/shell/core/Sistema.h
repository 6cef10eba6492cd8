#pragma once
// Program-wide state: the one database connection and the values that more
// than one window reads. One object, reached through sistema(); windows hand
// values to each other through it instead of reaching into each other.

#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QWidget;

namespace nuv::shell {

struct Sistema {
    // The connection every module works on (created by AbreConexionSQL).
    std::unique_ptr<db::Db> ConexionBD;

    QString UsuarioActual;
    QString NombrePC;
    QString NombreProducto = QStringLiteral("NUVCFDIR");
    QString BaseDatosEmpresa;
    QString EmpresaSeleccionada;
    QString RFCEmisor;
    QString NombreEmisor;

    // Connection settings read at start-up (the engine and its account); the
    // connection after the login is opened with them.
    db::ConnectionSettings Conexion;
    QString BaseDatosCentral = QStringLiteral("QUARVELOR");
    bool ServidorDisponible = false;

    // The installation's registered taxpayer.
    QString ContribuyenteRegistro;
    QString RFCRegistro;
    QString DireccionRegistro;
    QString ColoniaRegistro;
    QString CiudadRegistro;
    QString DelegacionRegistro;
    QString EstadoRegistro;
    QString PaisRegistro;
    QString CPRegistro;
    QString CorreoRegistro;
    QString RFCDistribuidor;
    QString NombreDistribuidor;

    // Installation settings read at start-up (values that used to be fixed).
    struct ValoresInstalacion {
        QString DefaultInstance = QStringLiteral("nuvcfdi");
        QString DefaultPassword;
        QString RFCDistribuidor;
        QString NombreDistribuidor;
        // Password of "ADMIN" in a newly created database.
        QString PasswordAdministrador;
    } Instalacion;

    QWidget* VentanaPrincipal = nullptr;
    // Set by TerminarSistema: the program is ending. Asked before the event
    // loop starts, when ending it cannot stop a loop that is not running yet.
    bool SistemaTerminado = false;
    // One flag per permission column of USUARIOS, in the order of the users layout.
    std::array<int, 37> PermisosUsuario{};

    QString RutaRegeneracion;
    int ReporteDetallado = 0;
    int ModoOperacion = 0; // 1 add or generate, 2 modify or preview
    QString FormatoMoneda;
    QString TotalTrasladosLocales = QStringLiteral("0"); // decimal text
    QString TotalRetencionesLocales = QStringLiteral("0");
    bool TimbradoExitoso = false;
    QString StatusHTTPPac;
    QString MensajeErrorPac;
    QString TipoOperacionCE;
    QString MotivoTrasladoCE;
    bool ModoAyuda = false;
    QStringList ExpresionesRegulares;
    bool EsClienteCorvalo = false;
    bool EsClienteBALSIR = false;

    // The connection, or nullptr before the first successful open.
    db::Db* db() const { return ConexionBD.get(); }
};

// The one instance of the running program. Its connection is closed when
// the application object ends (CierraConexionSistema), before the database
// layer's own globals go.
Sistema& sistema();
void CierraConexionSistema();

} // namespace nuv::shell
