// The send routine: the wait window while the request runs, and the state
// each kind of exchange leaves the document in.

#include "platform/net/WaitWindow.h"
#include "stamping/EnvioSoap.h"
#include "support/FakeHttpServer.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::stamping;

namespace {

TEST(EnvioSoap, VentanaDeEsperaYEstadoSegunLaRespuesta)
{
    test::FakeHttpServer servidor;
    ASSERT_TRUE(servidor.start());
    QMainWindow ventana;
    ventana.show();

    test::FakeHttpResponse falla = test::FakeHttpResponse::xml(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server"
        "</faultcode><faultstring>x</faultstring></soap:Fault></soap:Body></soap:Envelope>",
        500);
    // The 300 ms delay keeps the request running long enough for the 10 ms poll below to fire many
    // times, up to about 30, and catch the wait window. Cases without a delay skip the title
    // check.
    falla.delayMs = 300;
    test::FakeHttpResponse bien = test::FakeHttpResponse::xml("<a/>");
    bien.delayMs = 300;
    // One exchange and what the send must return for it. estado is compared only when respondio is
    // false, so the NoEnviado of the 200 row is not checked.
    struct Caso {
        const char *nombre;
        test::FakeHttpResponse respuesta;
        bool respondio;
        EstadoTimbrado estado;
        QString status;
        QString mensaje;
    } casos[] = {
        {"200", bien, true, EstadoTimbrado::NoEnviado, QStringLiteral("200"), {}},
        // Any status but 200 may come from a proxy or gateway after the PAC
        // stamped: the PAC may hold a stamp.
        {"500 con falla SOAP", falla, false, EstadoTimbrado::Desconocido, QStringLiteral("500"),
         QStringLiteral("Error Codigo de Estado Web Service Status: 500: Internal Server ErrorAl Timbrar la Factura: A7")},
        {"502 de una pasarela", test::FakeHttpResponse::xml("<html><body>Bad Gateway</body></html>", 502), false,
         EstadoTimbrado::Desconocido, QStringLiteral("502"),
         QStringLiteral("Error Codigo de Estado Web Service Status: 502: Bad GatewayAl Timbrar la Factura: A7")},
        {"504 de una pasarela", test::FakeHttpResponse::xml("<html><body>Gateway Timeout</body></html>", 504), false,
         EstadoTimbrado::Desconocido, QStringLiteral("504"),
         QStringLiteral("Error Codigo de Estado Web Service Status: 504: Gateway TimeoutAl Timbrar la Factura: A7")},
        {"503 de una pasarela", test::FakeHttpResponse::xml("<html><body>Service Unavailable</body></html>", 503), false,
         EstadoTimbrado::Desconocido, QStringLiteral("503"),
         QStringLiteral("Error Codigo de Estado Web Service Status: 503: Service UnavailableAl Timbrar la Factura: A7")},
        // The request left and the connection closed: the PAC may have stamped.
        {"cerrada tras enviar", test::FakeHttpResponse::drop(), false, EstadoTimbrado::Desconocido, QStringLiteral("52"),
         QStringLiteral("Error: 52: Hubo un problema al Recuperar los datos XML enviados ")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor.setDefaultResponse(c.respuesta);
        // Declared inside the loop, so a title seen in one case cannot satisfy the check of the
        // next.
        QString titulo;
        QTimer sondeo;
        // EnviarPeticionSOAP holds this function until it returns, so the title has to be read
        // from a timer, which fires only if the send keeps processing events. The window is looked
        // for among the top-level widgets because the test is given no pointer to it.
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *ww = qobject_cast<net::WaitWindow *>(w); ww && ww->isVisible())
                    titulo = ww->windowTitle();
        });
        sondeo.start(10);
        EnvioSoap e;
        e.endpoint = servidor.url(QStringLiteral("/wsTimbrado.asmx"));
        e.soapAction = QStringLiteral("urn:GeneraTimbre");
        e.envelope = "<x/>";
        // Series A and folio 7 make the A7 that closes the expected messages of the 500, 502, 503
        // and 504 rows.
        e.serie = QStringLiteral("A");
        e.folio = 7;
        e.ventana = &ventana;
        const RespuestaEnvio r = EnviarPeticionSOAP(e);
        sondeo.stop();
        EXPECT_EQ(r.respondio, c.respondio);
        EXPECT_EQ(r.statusHttp, c.status);
        EXPECT_EQ(r.mensaje, c.mensaje);
        if (!c.respondio)
            EXPECT_EQ(r.estado, c.estado);
        if (c.respuesta.delayMs > 0)
            EXPECT_EQ(titulo, kCaptionEnvio);
    }
    // The newest request belongs to the last case, the dropped connection: its headers had reached
    // the server before the close.
    EXPECT_EQ(servidor.requests().last().header("SOAPAction"), QByteArray("urn:GeneraTimbre"));

    // A plain-http address to another machine is refused before sending.
    EnvioSoap fuera;
    fuera.endpoint = QStringLiteral("http://pac.example.com/wsTimbrado.asmx");
    fuera.indicador = false;
    const RespuestaEnvio r = EnviarPeticionSOAP(fuera);
    // NoEnviado, not Desconocido: nothing left this machine, so no PAC can hold a stamp. The
    // status is empty because no exchange took place, yet the message must still carry some text
    // for the user.
    EXPECT_EQ(r.estado, EstadoTimbrado::NoEnviado);
    EXPECT_TRUE(r.statusHttp.isEmpty());
    EXPECT_FALSE(r.mensaje.isEmpty());
}

} // namespace
