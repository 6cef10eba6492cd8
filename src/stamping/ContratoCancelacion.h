#pragma once
// What the cancellation dispatcher and every PAC's cancellation client agree
// on. A client only speaks to its PAC and returns what the PAC answered; the
// dispatcher stores the code and acknowledgement (one transaction), writes the
// acknowledgement file and marks the document cancelled. Clients show nothing:
// the window shows `mensaje`.

#include "stamping/ContratoPac.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace nuv::stamping {

// What a client says when its request never reached the PAC.
inline const QString kMsgSinConexionPac = QStringLiteral("Sin conexión a internet");

// CODIGOCANCELACION holds this many characters.
inline constexpr int kAnchoCodigoCancelacion = 20;

struct SolicitudCancelacion {
    TipoDocumentoPac tipo = TipoDocumentoPac::Cfdi;
    QString serie;
    qint32 folio = 0;
    QString tablaDocumento;   // header table of the document (FACTURAS, NOTASCRED, RETENCIONES, ...)
    QString uuid;             // of the document's DATOSELECTRONICA row; never empty
    QString rfcEmisor;        // VARSIS.RFC as stored
    QString rfcReceptor;
    QString total;            // the document's total as stamped
    QString motivo;           // "01".."04"
    QString folioSustitucion; // UUID of the replacing CFDI (motive 01 only)
    QByteArray solicitudFirmada; // the signed SAT request, for PACs that take it
    QString soapAction;       // of this PAC's PACS row (URLSOAPCAN / URLSOAPRETCAN)
    QString endpoint;         // of this PAC's PACS row (URLPOSTCAN / URLPOSTRETCAN)
    int intentos = 0;         // requests the client may post for it; 0: its own bound
};

// The checks every cancellation client makes before anything leaves, in
// this order: a UUID, one of the SAT's motives ("01".."04"), and for motive
// 01 a substitute that is given, is not the cancelled UUID and is a UUID.
// The first that fails; each client tells it in its own words.
enum class FallaSolicitudCancelacion { Ninguna, SinUuid, MotivoInvalido, SinSustituto, SustitutoIgual, SustitutoMalFormado };
FallaSolicitudCancelacion RevisaSolicitudCancelacion(const SolicitudCancelacion &s);

struct ResultadoCancelacion {
    // True when there is a code the dispatcher may store: the PAC's, or one
    // a client keeps for an answer it could not read. False when nothing or
    // nothing readable came back: then nothing is stored and a stored code
    // ("211", "214", ...) is left as it was.
    bool respondio = false;
    QString pac;
    QString codigo;     // the PAC's code as received ("201", "202", "211", "1201", ...)
    QString mensaje;    // for the user; never holds a secret
    QByteArray acuse;   // the acknowledgement, byte-exact as the PAC sent it (empty when none)
    QString textoAcuse; // what ACUSECANCELACION keeps when no acknowledgement came; empty: the message
    bool acuseSinCambio = false; // ACUSECANCELACION keeps what it held (a refusal that carries no text to keep)
    bool acuseVacio = false;     // ACUSECANCELACION becomes the empty text
    bool codigoTalCual = false;  // `codigo` is stored as it stands, blanks and all, even when empty
    bool archivoAcuse = false;   // the acknowledgement file is written even when `acuse` is empty
    bool mensajeMostrado = false; // the client told `mensaje` in a box of its own
    // The answer broke off where the client still had to read it: nothing is
    // stored, no status is asked and no text is told.
    bool interrumpida = false;
    QString statusHttp; // decimal HTTP status, or the transport's number; empty when nothing was sent
};

// Receiver-side services: the issuer as receiver of another's CFDI whose
// cancellation is requested.
struct SolicitudPendiente {
    QString uuid;
    QString respuesta; // the status code delivered with the request
};

struct CfdiRelacionado {
    QString uuid;      // the related CFDI
    QString rfcEmisor;
    QString tipo;      // "HIJO" or "PADRE"
};

// One request's result in the answer to an acceptance or rejection.
struct ResultadoRespuesta {
    QString uuid;
    QString codigo; // "1000" answered; "1001".."1006" why not
    QString status; // what ARECHAZO keeps: "Aceptación", "Rechazo", or the reason
};

struct ResultadoReceptor {
    bool respondio = false;
    QString pac;
    QString codigo;
    QString mensaje;
    QString statusHttp;
    QList<SolicitudPendiente> pendientes;
    QList<CfdiRelacionado> relacionados;
    QList<ResultadoRespuesta> resultados; // of an acceptance or rejection answered "1000"
    QByteArray acuse; // the SAT's acknowledgement when the PAC hands it over
    bool archivaAcuse = false; // the acknowledgement goes to its file, empty or not
};

// What a receiver's answer accepted by the PAC reports, once its
// acknowledgement is filed.
inline const QString kMsgRespuestaEnviada = QStringLiteral("Respuesta Enviada Exitosamente");

// ARECHAZO's status of a request answered "1000": the answer given.
inline QString StatusRespuestaAceptada(bool acepta)
{
    return acepta ? QStringLiteral("Aceptación") : QStringLiteral("Rechazo");
}

class ClienteCancelacion {
public:
    virtual ~ClienteCancelacion() = default;
    virtual QString nombre() const = 0;
    // A client that cannot carry the motive or the substitute refuses the
    // request (respondio false, mensaje set) before sending anything.
    virtual ResultadoCancelacion cancelar(const SolicitudCancelacion &solicitud) = 0;
    // Asked when the document has nothing to send: a client that reads the
    // series' seals before anything else tells here (false, *mensaje) that
    // the series has none. Nothing is sent either way.
    virtual bool sellosDeSerie(const QString &serie, QString *mensaje)
    {
        Q_UNUSED(serie);
        Q_UNUSED(mensaje);
        return true;
    }

    // Receiver side; the defaults say the PAC does not offer the service.
    virtual ResultadoReceptor consultarPendientes(const QString &rfcReceptor)
    {
        Q_UNUSED(rfcReceptor);
        return noOfrecido();
    }
    // respuesta: "Aceptacion" or "Rechazo" (any case, with or without the
    // accent); each client sends it in the words of its service.
    virtual ResultadoReceptor aceptarRechazar(const QString &rfcReceptor, const QString &uuid,
                                              const QString &respuesta)
    {
        Q_UNUSED(rfcReceptor);
        Q_UNUSED(uuid);
        Q_UNUSED(respuesta);
        return noOfrecido();
    }
    virtual ResultadoReceptor consultarRelacionados(const QString &rfcReceptor, const QString &uuid)
    {
        Q_UNUSED(rfcReceptor);
        Q_UNUSED(uuid);
        return noOfrecido();
    }

protected:
    ResultadoReceptor noOfrecido() const
    {
        ResultadoReceptor r;
        r.pac = nombre();
        r.mensaje = QStringLiteral("El PAC %1 no ofrece este servicio.").arg(nombre());
        return r;
    }
};

using FabricaClienteCancelacion = std::function<std::unique_ptr<ClienteCancelacion>(const ContextoPac &)>;

// Cancellation clients by PAC name (upper case), as the stamping clients.
// An empty factory removes the name.
void RegistrarClienteCancelacion(const QString &nombre, FabricaClienteCancelacion fabrica);
std::unique_ptr<ClienteCancelacion> CrearClienteCancelacion(const QString &nombre, const ContextoPac &ctx);

} // namespace nuv::stamping
