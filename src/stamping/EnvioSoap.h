#pragma once
// The send routine of the PAC clients: one SOAP POST, behind the wait window
// when the client has a window, and the texts and status every client reports
// when the exchange itself fails.

#include "platform/net/SoapClient.h"
#include "stamping/ContratoPac.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace nuv::stamping {

inline const QString kCaptionEnvio = QStringLiteral(" Enviando a Web Service SAT... ");

struct EnvioSoap {
    QString endpoint;
    QString soapAction;
    QByteArray envelope;
    QString serie;
    qint32 folio = 0;
    QWidget *ventana = nullptr; // parent of the wait window; null: no window
    bool indicador = true;      // show the wait window (when there is a parent)
    QString caption = kCaptionEnvio; // what the wait window says
    // The status text of an HTTP error names the document ("Al Timbrar la
    // Factura: ..."); the recovery request's does not.
    bool textoFactura = true;
    QString textoAlTimbrar = QStringLiteral("Al Timbrar la Factura: ");
    net::HttpOptions http;
};

struct RespuestaEnvio {
    net::SoapResult http;
    // Ok: status 200 (the client reads the answer). Otherwise the state the
    // exchange leaves the document in, with statusHttp and mensaje set:
    // NoEnviado only when the request never left this machine.
    bool respondio = false;
    EstadoTimbrado estado = EstadoTimbrado::NoEnviado;
    QString statusHttp;
    QString mensaje;
    // What really happened when the exchange failed (net::describeFailure).
    QString causa;
};

RespuestaEnvio EnviarPeticionSOAP(const EnvioSoap &envio);

// What really went wrong with the last exchange this thread sent
// (RespuestaEnvio::causa), for callers whose clients word a failed exchange
// in a fixed text of their own; empty after one that was answered.
QString UltimaCausaEnvio();

// "Error: <n>: <status text>" and the explanation of the transport number.
QString MensajeFallaTransporte(int numero, const QString &textoEstado = {});

} // namespace nuv::stamping
