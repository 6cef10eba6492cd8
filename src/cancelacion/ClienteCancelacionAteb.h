#pragma once
// The Ateb PAC's cancellation services: CancelaCFDIs with the signed SAT
// request, and the receiver-side PeticionesPendientes, ConsultaRelacionados
// and AceptacionRechazo. The client only talks to the PAC and returns what
// it answered.

#include "stamping/ClienteAteb.h"
#include "stamping/ContratoCancelacion.h"

namespace nuv::stamping {
struct RespuestaEnvio;
}
namespace nuv::db {
class Db;
}

namespace nuv::cancelacion {

using RespuestaEnvioCancelacion = stamping::RespuestaEnvio;

inline const QString kAjusteNsCancelacionAteb = QStringLiteral("AtebCancelNamespace");
inline const QString kAjusteUrlServiciosCancelacionAteb = QStringLiteral("AtebCancelServicesEndpoint");
inline const QString kAjusteNsCancelacionRetencionesAteb = QStringLiteral("AtebWithholdingCancelNamespace");
// Taken exactly as set: the withholding service's namespace keeps its closing '/'.
// A withholding cancellation without the company's PAC account.
inline const QString kMsgSinCuentaCancelacionRetencion =
    QStringLiteral("Debe especificar usuario y contraseña para timbrado");
// A withholding cancellation whose answer names no known outcome (none at all
// when the request never reached the PAC); the details follow.
inline const QString kMsgErrorCancelacionRetencion =
    QStringLiteral("Error al procesar la cancelacion, consulte soporte tecnico NUV: Detalles: ");
inline const QString kNsCancelacionRetencionesAtebPorOmision = QStringLiteral("https://cfdi.timbrado.com.mx/cancelaret/");
inline const QString kNsCancelacionAtebPorOmision = QStringLiteral("https://cfdi.timbrado.com.mx/cancelaservices");
inline const QString kUrlServiciosCancelacionAtebPorOmision =
    QStringLiteral("https://cfdi.timbrado.com.mx/CancelacionServices/CancelacionServices.asmx");

inline const QString kMsgSinDatosAcuse = QStringLiteral("Error al obtener los datos del timbre");
inline constexpr int kIntentosCancelacionAteb = 4;

struct ConfiguracionCancelacionAteb {
    QString espacioNombres = kNsCancelacionAtebPorOmision;
    QString urlServicios = kUrlServiciosCancelacionAtebPorOmision; // receiver-side services
    QString espacioNombresRetenciones = kNsCancelacionRetencionesAtebPorOmision;
    static ConfiguracionCancelacionAteb deInstalacion();
};

// Signs a receiver-side request (related documents: respuesta empty) and
// returns its bytes; empty when it could not be signed (the reason shown).
using FirmaReceptor = std::function<QByteArray(const QString &uuid, const QString &respuesta)>;

// Installation setting: the RFC of the PAC through which the receiver's
// requests reach the SAT (RfcPacEnviaSolicitud of the signed request).
inline const QString kAjusteRfcPacReceptor = QStringLiteral("ReceiverRequestPacRfc");
inline const QString kMsgSinRfcPacReceptor = QStringLiteral(
    "No está configurado el RFC del PAC que envía las solicitudes del receptor al SAT; no se firmó la solicitud.");
inline const QString kMsgSinSerieReceptor = QStringLiteral(
    "Ninguna sucursal tiene una serie de facturas con certificado; no se firmó la solicitud del receptor.");

// The receiver's answer in the words the SAT's request takes: "Aceptacion"
// or "Rechazo" (any case, with or without accent); empty for anything else.
QString PalabraRespuestaSat(const QString &respuesta);

// The signer of the installation: the request is signed with the
// certificate of the first branch's invoice series, read, and its file
// deleted at once.
FirmaReceptor FirmaReceptorInstalacion(db::Db *db);

class ClienteCancelacionAteb : public stamping::ClienteCancelacion {
public:
    ClienteCancelacionAteb(stamping::ContextoPac ctx, ConfiguracionCancelacionAteb cfg, stamping::AbrirPassword abrir,
                           FirmaReceptor firma = {});
    QString nombre() const override { return stamping::kPacAteb; }
    stamping::ResultadoCancelacion cancelar(const stamping::SolicitudCancelacion &s) override;
    stamping::ResultadoReceptor consultarPendientes(const QString &rfcReceptor) override;
    stamping::ResultadoReceptor aceptarRechazar(const QString &rfcReceptor, const QString &uuid,
                                                const QString &respuesta) override;
    stamping::ResultadoReceptor consultarRelacionados(const QString &rfcReceptor, const QString &uuid) override;

private:
    struct Respuesta;
    // One envelope posted, resent only while nothing reached the PAC; false
    // (mensaje set) when there is no account or no answer came.
    bool postear(const QString &espacioNombres, const QString &operacion, const QString &elemento, const QString &valor,
                 const QString &soapAction, const QString &endpoint, int intentos, RespuestaEnvioCancelacion &enviado,
                 QString *mensaje) const;
    // CancelacionSimple of the withholding service: the acknowledgement comes
    // escaped in the result, its CodEstatus read from it.
    stamping::ResultadoCancelacion cancelarRetencion(const stamping::SolicitudCancelacion &s) const;
    Respuesta enviar(const QString &operacion, const QString &elemento, const QString &valor, const QString &soapAction,
                     const QString &endpoint, int intentos, QString *mensaje) const;
    static bool rehusada(const Respuesta &a, stamping::ResultadoReceptor &r);
    // A receiver-side request signed for the SAT.
    Respuesta enviarFirmada(const QString &operacion, const QString &uuid, const QString &respuesta,
                            stamping::ResultadoReceptor &r) const;

    stamping::ContextoPac m_ctx;
    ConfiguracionCancelacionAteb m_cfg;
    stamping::AbrirPassword m_abrir;
    FirmaReceptor m_firma;
};

std::unique_ptr<stamping::ClienteCancelacion> CrearClienteCancelacionAteb(const stamping::ContextoPac &ctx);

// What a withholding cancellation answer says, read from its text: the
// entities undone, the CodEstatus code ("1201" read as "201", ...) and the
// CancelacionSimpleResult text.
struct LecturaCancelacionRetencion {
    QString texto;     // the answer unescaped
    QString codigo;    // "201", "202", "203", "205", or as found
    QString resultado; // the result's text, unescaped
};
LecturaCancelacionRetencion LeerCancelacionRetencion(const QByteArray &respuesta);

// The text as sent: carriage returns end lines and are dropped.
QByteArray SinRetornos(QByteArray bytes);
// The five XML entity references replaced by their characters, "&amp;"
// first (so a doubly escaped "&amp;lt;" ends as "<").
QString DecodificarEntidadesXML(QString texto);

} // namespace nuv::cancelacion
