#pragma once
// The start-up question to the update service: is a version other than the
// running one published? The answer is kept in the central database's
// NUV_DATOS_ACTUALIZACION row together with the postponements left, and a
// pending update is shown in the update notice. The request runs on a worker
// thread so that start-up never waits for the network; the row is read and
// written on the connection's own thread.

#include "platform/db/Db.h"
#include "platform/net/Http.h"

#include <QObject>
#include <functional>
#include <optional>
#include <thread>

namespace nuv::ayuda {

// Names of the installation settings this module reads.
namespace ajuste {
// Address of the update service ("https://host/nuvfac/nuv/ConsultaActualizacion.php").
inline const QString ServicioActualizacion = QStringLiteral("URLServicioActualizacion");
// Base address of the download server; the files live under "/exes/".
inline const QString ServidorDescargas = QStringLiteral("URLServidorDescargas");
// PEM certificate of the publisher whose signature the updater must carry.
inline const QString CertificadoActualizaciones = QStringLiteral("CertificadoActualizaciones");
// Folder of the updater files (default: "actualizador" in the data folder).
inline const QString CarpetaActualizador = QStringLiteral("CarpetaActualizador");
} // namespace ajuste

// The pending update as the check leaves it for the notice.
struct DatosActualizacion {
    int ActualizacionDisponible = -1; // postponements left; -1 none pending
    QString VersionActualizacion;
    QString DescripcionActualizacion;
    QString URLActualizacion;
};

// Everything the check and the downloads need; read from the settings in
// the program, filled directly by tests.
struct ContextoActualizacion {
    std::function<db::Db*()> db;  // the connection when the answer arrives
    QString rfcRegistro;          // RFC of the installation's registration
    QString aplicacion = QStringLiteral("NUVCFDIR");
    QString titulo = QStringLiteral("NUVCFDIR");
    QString version;              // running version text
    QString servicio;             // update service address (empty: no check)
    QString servidorDescargas;    // download server (empty: no downloads)
    QString certificado;          // publisher certificate (PEM file)
    QString carpeta;              // folder of the updater files
    net::HttpOptions http;
};
ContextoActualizacion ContextoDesdeAjustes();

// The running version: major, minor and patch as decimal integers joined by ".".
QString VersionEjecutando();

// The SOAP request of ConsultaActualizacion with its two values escaped.
QByteArray SolicitudActualizacion(const QString& servicio, const QString& aplicacion, const QString& rfc);
// The text of the answer's Resp element, trimmed; nothing for a reply that
// is not well-formed, carries a fault or lacks a Resp with content.
std::optional<QString> LeerRespuestaActualizacion(const QByteArray& respuesta);
// Posts the request (blocking; any thread). Nothing when the service cannot
// be reached, answers with another status than 200 or gives no readable answer.
std::optional<QString> ConsultarActualizacion(const ContextoActualizacion& ctx, const QString& rfc);

// Stores an answer in the row and says what is pending. The row's statements
// are one transaction; nothing when they failed (nothing is then pending).
std::optional<DatosActualizacion> GuardarActualizacion(db::Db& db, const QString& respuesta, const QString& version);
// One postponement less for the pending update.
bool PosponerActualizacion(db::Db& db);

// The check of every start.
class VerificadorActualizaciones : public QObject {
    Q_OBJECT
public:
    explicit VerificadorActualizaciones(ContextoActualizacion ctx, QObject* parent = nullptr);
    ~VerificadorActualizaciones() override;

    // Runs the database steps on the current thread and sends the request on
    // a worker. False when the check ended before the request (no table, no
    // service address, a failing statement).
    bool iniciar();
    // Waits for the worker (tests and shutdown).
    void esperar();

signals:
    // The answer was handled; `datos` holds a pending update when one is.
    void terminado(std::optional<nuv::ayuda::DatosActualizacion> datos);

private:
    ContextoActualizacion m_ctx;
    std::thread m_hilo;
};

// The start window's step: starts the download of the missing updater files,
// asks the service and shows the notice when an update is pending. Returns
// once the answer is handled and the notice, if any, is closed.
void VerificarActualizaciones();

} // namespace nuv::ayuda
