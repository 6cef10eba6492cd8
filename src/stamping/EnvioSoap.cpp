#include "stamping/EnvioSoap.h"

#include "platform/net/WaitWindow.h"

namespace nuv::stamping {

namespace {
RespuestaEnvio enviar(const EnvioSoap &envio);
} // namespace

QString MensajeFallaTransporte(int numero, const QString &textoEstado)
{
    QString m = QStringLiteral("Error: ") + QString::number(numero) + QStringLiteral(": ") + textoEstado;
    switch (numero) {
    case 12029:
        return m + QStringLiteral(" ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el Servidor ha fallado");
    case 12007:
        return m + QStringLiteral(" ERROR_INTERNET_NAME_NOT_RESOLVED: El nombre del Servidor no se pudo resolver");
    default:
        return m + QStringLiteral("Hubo un problema al Recuperar los datos XML enviados ");
    }
}

namespace {
thread_local QString t_ultimaCausa;
} // namespace

QString UltimaCausaEnvio()
{
    return t_ultimaCausa;
}

RespuestaEnvio EnviarPeticionSOAP(const EnvioSoap &envio)
{
    RespuestaEnvio r = enviar(envio);
    t_ultimaCausa = r.causa;
    return r;
}

namespace {

RespuestaEnvio enviar(const EnvioSoap &envio)
{
    RespuestaEnvio r;
    // A plain-http address to another machine is refused before anything
    // leaves: the envelope carries the PAC account. An https one never is.
    const bool https = envio.endpoint.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    if (const QString refusal = https ? QString() : net::plainHttpRefusal(envio.endpoint); !refusal.isEmpty()) {
        r.mensaje = refusal;
        r.causa = refusal;
        return r;
    }
    auto post = [&] { return net::postSoap(envio.endpoint, envio.soapAction, envio.envelope, envio.http); };
    r.http = envio.indicador ? net::runWithWaitWindow(envio.ventana, envio.caption, post) : post();

    const net::NetError e = r.http.error;
    if (e == net::NetError::TransportError || e == net::NetError::Timeout) {
        const int n = r.http.statusNumber();
        r.statusHttp = QString::number(n);
        r.mensaje = MensajeFallaTransporte(n, QString::fromLatin1(r.http.reasonPhrase));
        r.causa = net::describeFailure(r.http, envio.endpoint);
        // Sent and unanswered: the PAC may have stamped.
        r.estado = e == net::NetError::Timeout ? EstadoTimbrado::Desconocido : EstadoTimbrado::NoEnviado;
        return r;
    }
    r.statusHttp = QString::number(r.http.httpStatus);
    if (r.http.httpStatus == 200) {
        r.respondio = true;
        return r;
    }
    // Any other status, a SOAP fault included, is reported by its status
    // alone; the answer is not read. The request was written, and no PAC
    // refuses a document with a status of its own: a proxy or gateway on the
    // way may answer any status (408, 429, 5xx, its own page) after the PAC
    // stamped, so the PAC may hold a stamp.
    r.estado = EstadoTimbrado::Desconocido;
    r.causa = net::describeFailure(r.http, envio.endpoint);
    r.mensaje = QStringLiteral("Error Codigo de Estado Web Service Status: ") + r.statusHttp + QStringLiteral(": ") +
                QString::fromLatin1(r.http.reasonPhrase);
    if (envio.textoFactura)
        r.mensaje += envio.textoAlTimbrar + envio.serie + QString::number(envio.folio);
    return r;
}

} // namespace

} // namespace nuv::stamping
