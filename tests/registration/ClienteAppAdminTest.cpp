/*
 * Checks the SOAP client ClienteAppAdmin from both ends: the request it sends to a fake HTTP
 * server and what it makes of the answer. Each test starts the server and builds the client from
 * configuracion(); where an answer matters, falla() or timbradoUsr() supplies its body. After a
 * call the outcome is read from the returned bool together with RespuestaAlta() and
 * MensajeErrorAlta(), which hold the result of the latest call. Requests recorded by the server
 * are taken apart with lee(), so names, order, texts and namespaces can be compared without
 * depending on prefixes.
 */
#include "registration/ClienteAppAdmin.h"
#include "support/FakeHttpServer.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::registration;
using test::FakeHttpResponse;
using test::FakeHttpServer;

namespace {

// The same address is written out in timbradoUsr() and in the expected SOAPAction headers, so a
// change here has to be made there too.
const QString kNs = QStringLiteral("http://appadmin.test/");

// Builds a SOAP 1.1 fault. The text is escaped because some cases hold "--->", and the client must
// get back exactly the characters passed in.
QByteArray falla(const QString& texto)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                           "<faultcode>soap:Server</faultcode><faultstring>")
            + texto.toHtmlEscaped() + QStringLiteral("</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Builds a successful ClienteAdd2 answer. `usuario` goes in unescaped, so it must hold no markup;
// an empty one leaves the TimbradoUsr element in place without text.
QByteArray timbradoUsr(const QString& usuario)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                           "<ClienteAdd2Response xmlns=\"http://appadmin.test/\"><ClienteAdd2Result><TimbradoUsr>")
            + usuario + QStringLiteral("</TimbradoUsr></ClienteAdd2Result></ClienteAdd2Response></soap:Body></soap:Envelope>"))
        .toUtf8();
}

// The distributor values come back in the checks: NombreDistribuidorPac ends the "ya existe como
// cliente" text, and RFCDistribuidor is sent as RLRFC in the full record.
ConfiguracionAppAdmin configuracion(const FakeHttpServer& server)
{
    ConfiguracionAppAdmin c;
    c.UrlAppAdmin = server.url(QStringLiteral("/ws/AppAdmin.asmx?WSDL"));
    c.NamespaceAppAdmin = kNs;
    c.NombreDistribuidorPac = QStringLiteral("DISTRIBUIDORA DEL NORTE");
    c.ContactoDistribuidorPac = QStringLiteral("JUAN PEREZ");
    c.TelefonoDistribuidorPac = QStringLiteral("525555555555");
    c.RFCDistribuidor = QStringLiteral("DNO010101AB1");
    c.NombreDistribuidor = QStringLiteral("DISTRIBUIDORA DEL NORTE SA DE CV");
    c.http.connectTimeout = std::chrono::milliseconds(2000);
    // Bounds the case in which the server never answers, so that it costs the test well under a
    // second.
    c.http.totalTimeout = std::chrono::milliseconds(700);
    return c;
}

// Element texts of a request by local name, with the namespace of each.
struct Elementos {
    // Both hashes are keyed by local name, so a repeated element keeps its last value; `orden`
    // keeps every occurrence in document order.
    QHash<QString, QString> texto;
    QHash<QString, QString> ns;
    QStringList orden;
};
// Walks the request once. Each start tag is noted in `orden` and `ns`, but text is read from
// leaves only: <RFC>X</RFC> adds "RFC" to the order and "X" to the texts.
Elementos lee(const QByteArray& xml)
{
    Elementos e;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement) {
            const QString n = x.name().toString();
            e.orden << n;
            e.ns.insert(n, x.namespaceUri().toString());
            // readElementText() raises an error when it meets a child element, so the names that
            // wrap others must be left out here. A new wrapper in the request needs adding to this
            // list.
            if (n != QLatin1String("Envelope") && n != QLatin1String("Header") && n != QLatin1String("Body")
                && n != QLatin1String("AuthenticationSoapHeader") && !n.startsWith(QLatin1String("ClienteAdd"))
                && n != QLatin1String("Cliente"))
                e.texto.insert(n, x.readElementText());
        }
    }
    // Turns malformed XML, or a wrapper missing from the list above, into a failure of the calling
    // test.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return e;
}

} // namespace

TEST(ClienteAppAdmin, ClienteAdd2EnviaUtf8EscapadoYLeeElUsuarioDeTimbrado)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    // The spaces around the user must be gone in RespuestaAlta().
    server.setResponse("/ws/AppAdmin.asmx", FakeHttpResponse::xml(timbradoUsr(QStringLiteral("  USR-77  "))));
    ClienteAppAdmin c(configuracion(server));
    ClienteAlta alta;
    alta.RFC = QStringLiteral("PEÑ010101AB1");
    alta.RazonSocial = QStringLiteral("  PEÑA & CÍA  ");
    alta.Correo = QStringLiteral("pena@correo.mx");
    // ClienteAdd2 carries no address; this marker text would show up in the body if one were sent.
    alta.Calle = QStringLiteral("NO SE ENVIA");

    ASSERT_TRUE(c.AltaClienteAteb(QStringLiteral("distri"), QStringLiteral("s3creto"), alta));
    EXPECT_EQ(c.RespuestaAlta(), QStringLiteral("USR-77"));
    EXPECT_TRUE(c.MensajeErrorAlta().isEmpty());

    // Stops the test before first() would be called on an empty list.
    ASSERT_EQ(server.requests().size(), 1);
    const auto req = server.requests().first();
    EXPECT_EQ(req.method, "POST");
    // The query of the configured address is sent along unchanged.
    EXPECT_EQ(req.target, "/ws/AppAdmin.asmx?WSDL");
    EXPECT_EQ(req.header("SOAPAction"), "http://appadmin.test/ClienteAdd2");
    EXPECT_EQ(req.header("Content-Type"), "text/xml; charset=utf-8");
    // Plain UTF-8 once, markup escaped, the name trimmed, no address sent.
    EXPECT_TRUE(req.body.contains("<RazonSocial>PE\xC3\x91" "A &amp; C\xC3\x8D" "A</RazonSocial>")) << req.body.toStdString();
    EXPECT_FALSE(req.body.contains("NO SE ENVIA"));
    const Elementos e = lee(req.body);
    EXPECT_EQ(e.texto.value(QStringLiteral("User")), QStringLiteral("distri"));
    EXPECT_EQ(e.texto.value(QStringLiteral("Password")), QStringLiteral("s3creto"));
    EXPECT_EQ(e.texto.value(QStringLiteral("RFC")), alta.RFC);
    EXPECT_EQ(e.texto.value(QStringLiteral("ContactoEmail")), alta.Correo);
    // The reader resolves the namespace of each element, so these checks hold whether the client
    // writes a prefix or a default xmlns.
    EXPECT_EQ(e.ns.value(QStringLiteral("ClienteAdd2")), kNs);
    EXPECT_EQ(e.ns.value(QStringLiteral("AuthenticationSoapHeader")), kNs);
    EXPECT_EQ(e.ns.value(QStringLiteral("RFC")), kNs);
    EXPECT_EQ(e.ns.value(QStringLiteral("Envelope")), QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"));
}

// Runs one call per kind of answer and compares the result and both texts. A fault saying that the
// taxpayer is already a client counts as success, but only with the exact text of ClienteAdd2 once
// outer spaces are trimmed: the same text in capitals, or the one ClienteAdd uses, is a failure.
TEST(ClienteAppAdmin, RespuestasDelServicio)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    ClienteAppAdmin c(configuracion(server));
    const QString yaEsCliente = c.YaEsClienteAdd2();
    // Fatal on purpose: the cases below are built from this text, and comparing it only with
    // itself would prove nothing about its wording.
    ASSERT_EQ(yaEsCliente, QStringLiteral("Server was unable to process request. ---> El RFC ya existe como cliente para "
                                          "DISTRIBUIDORA DEL NORTE."));
    // Without its last ">" this is not well-formed XML, and the whole body must come back after
    // "ErrDescription: ".
    const QByteArray html = "<html><body>Error interno</body></html";
    // Well-formed, but with neither a fault nor a ClienteAdd2Result, so it is reported in the same
    // way as an unreadable body.
    const QByteArray sinResultado = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                    "<soap:Body><Otra/></soap:Body></soap:Envelope>";
    struct Caso {
        const char* nombre;
        FakeHttpResponse respuesta;
        bool exito;
        QString mensaje;   // MensajeErrorAlta
        // Holds the text of a fault even when the call fails, and is empty when the answer gave
        // neither a fault text nor a user.
        QString respuestaAlta;
    };
    const QList<Caso> casos{
        {"ya es cliente", FakeHttpResponse::xml(falla(QStringLiteral("  ") + yaEsCliente + QStringLiteral(" ")), 500), true,
         QString(), yaEsCliente},
        {"otra capitalizacion", FakeHttpResponse::xml(falla(yaEsCliente.toUpper()), 500), false, yaEsCliente.toUpper(),
         yaEsCliente.toUpper()},
        {"texto de ClienteAdd", FakeHttpResponse::xml(falla(ClienteAppAdmin::YaEsClienteAdd()), 500), false,
         ClienteAppAdmin::YaEsClienteAdd(), ClienteAppAdmin::YaEsClienteAdd()},
        {"otra falla", FakeHttpResponse::xml(falla(QStringLiteral("RFC invalido")), 500), false,
         QStringLiteral("RFC invalido"), QStringLiteral("RFC invalido")},
        {"500 con html", FakeHttpResponse::xml(html, 500), false, QStringLiteral("ErrDescription: ") + QString::fromUtf8(html),
         QString()},
        {"basura", FakeHttpResponse::xml("esto no es xml <", 200), false, QStringLiteral("ErrDescription: esto no es xml <"),
         QString()},
        {"sin resultado", FakeHttpResponse::xml(sinResultado, 200), false,
         QStringLiteral("ErrDescription: ") + QString::fromUtf8(sinResultado), QString()},
        {"usuario vacio", FakeHttpResponse::xml(timbradoUsr(QString()), 200), false,
         QStringLiteral(" Error: 91\r\nDescripciónEl elemento TimbradoUsr de la respuesta no tiene texto."), QString()},
        {"falla sin texto", FakeHttpResponse::xml(falla(QString()), 500), false,
         QStringLiteral(" Error: 91\r\nDescripciónEl elemento faultstring de la respuesta no tiene texto."), QString()},
        // Another status, or no answer at all, fails with no error text.
        {"404", FakeHttpResponse::xml("no", 404), false, QString(), QString()},
        {"401", FakeHttpResponse::xml("no", 401), false, QString(), QString()},
        {"sin respuesta", FakeHttpResponse::neverAnswer(), false, QString(), QString()},
        {"conexion cerrada", FakeHttpResponse::drop(), false, QString(), QString()},
    };
    // One client serves all the cases, so each call must also clear what the one before left:
    // "404" follows a case with an error text and has to end with both texts empty.
    for (const Caso& caso : casos) {
        server.setResponse("/ws/AppAdmin.asmx", caso.respuesta);
        // This variant takes the fields one by one; the nine empty ones between the name and the
        // mail are not needed for ClienteAdd2.
        const bool r = c.AltaClienteAtebNuevo(QStringLiteral("distri"), QStringLiteral("s3creto"),
                                              QStringLiteral("AAA010101AAA"), QStringLiteral("ACME"), {}, {}, {}, {}, {},
                                              {}, {}, {}, {}, QStringLiteral("a@b.mx"));
        EXPECT_EQ(r, caso.exito) << caso.nombre;
        EXPECT_EQ(c.MensajeErrorAlta(), caso.mensaje) << caso.nombre;
        EXPECT_EQ(c.RespuestaAlta(), caso.respuestaAlta) << caso.nombre;
    }
}

// Covers the calls that end without any answer: a missing account, a server that has gone, and an
// address that is refused.
TEST(ClienteAppAdmin, SinCuentaNoEnviaNadaYSinServidorFalla)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    ClienteAppAdmin c(configuracion(server));
    // Blanks count as missing, for the user here and for the password in the next call. The two
    // messages differ only in the operation named, ClienteADD2 or ClienteADD.
    EXPECT_FALSE(c.AltaClienteAteb(QStringLiteral("   "), QStringLiteral("x"), {}));
    EXPECT_EQ(c.MensajeErrorAlta(), QStringLiteral("Debe especificar usuario y contraseña Ateb ClienteADD2, NUVFAC"));
    EXPECT_FALSE(c.AltaClienteAtebCompleto(QStringLiteral("u"), QStringLiteral(" "), {}));
    EXPECT_EQ(c.MensajeErrorAlta(), QStringLiteral("Debe especificar usuario y contraseña Ateb ClienteADD, NUVFAC"));
    EXPECT_TRUE(server.requests().isEmpty());

    // Kept from while the server was running and put back into `cfg` after stop(), so that the
    // call goes to an address where nothing listens any more.
    const QString url = server.url(QStringLiteral("/ws/AppAdmin.asmx?WSDL"));
    server.stop();
    ConfiguracionAppAdmin cfg = configuracion(server);
    cfg.UrlAppAdmin = url;
    ClienteAppAdmin caido(cfg);
    EXPECT_FALSE(caido.AltaClienteAteb(QStringLiteral("u"), QStringLiteral("p"), {}));
    // A failed connection leaves the text empty, as a timeout or a dropped connection does. The
    // caller has only the false result to go by.
    EXPECT_TRUE(caido.MensajeErrorAlta().isEmpty()) << caido.MensajeErrorAlta().toStdString();

    // The account never goes out over plain http, and the user is told why.
    cfg.UrlAppAdmin = QStringLiteral("http://appadmin.example.invalid/ws/AppAdmin.asmx?WSDL");
    // A mere network failure gives no text, as checked above, so a message naming https shows that
    // the address itself was refused.
    ClienteAppAdmin enClaro(cfg);
    EXPECT_FALSE(enClaro.AltaClienteAteb(QStringLiteral("u"), QStringLiteral("p"), {}));
    EXPECT_TRUE(enClaro.MensajeErrorAlta().contains(QStringLiteral("https"))) << enClaro.MensajeErrorAlta().toStdString();
}

TEST(ClienteAppAdmin, ClienteAddEnviaElRegistroCompletoSinCambios)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    // For ClienteAdd this is the text that means "already a client", so the call below succeeds
    // although the status is 500.
    server.setResponse("/ws/AppAdmin.asmx", FakeHttpResponse::xml(falla(ClienteAppAdmin::YaEsClienteAdd()), 500));
    ClienteAppAdmin c(configuracion(server));
    ClienteAlta alta;
    alta.RFC = QStringLiteral("AAA010101AAA");
    // The outer spaces must reach the service as they are, whereas ClienteAdd2 trims the name.
    alta.RazonSocial = QStringLiteral(" ACME ");
    alta.Calle = QStringLiteral("AV. JUAREZ Num. Int.3");
    alta.NumInterior = QStringLiteral("3");
    alta.Correo = QStringLiteral("a@b.mx");
    ASSERT_TRUE(c.AltaClienteAtebCompleto(QStringLiteral("u"), QStringLiteral("p"), alta));
    const auto req = server.requests().first();
    EXPECT_EQ(req.header("SOAPAction"), "http://appadmin.test/ClienteAdd");
    const Elementos e = lee(req.body);
    // Empty fields are sent as well: `alta` fills only five of these elements, yet all eighteen
    // must be there, in this order.
    const QStringList esperado{QStringLiteral("Id"), QStringLiteral("RFC"), QStringLiteral("RazonSocial"),
                               QStringLiteral("DireccionCalle"), QStringLiteral("DireccionNumExterior"),
                               QStringLiteral("DireccionNumInterior"), QStringLiteral("DireccionColonia"),
                               QStringLiteral("DireccionDelegacion"), QStringLiteral("DireccionCodigoPostal"),
                               QStringLiteral("DireccionCiudad"), QStringLiteral("DireccionEstado"),
                               QStringLiteral("DireccionPais"), QStringLiteral("ContactoNombre"),
                               QStringLiteral("ContactoTelefono"), QStringLiteral("ContactoCorreoElec"),
                               QStringLiteral("RLRFC"), QStringLiteral("RLNombre"), QStringLiteral("Grupo")};
    // indexOf() matches the whole name, so "ClienteAdd" is not taken for "Cliente". Comparing
    // everything after it also catches an extra element at the end; with no "Cliente" at all, -1 +
    // 1 keeps the full list and the check fails.
    EXPECT_EQ(e.orden.mid(e.orden.indexOf(QStringLiteral("Cliente")) + 1), esperado);
    EXPECT_EQ(e.texto.value(QStringLiteral("RazonSocial")), QStringLiteral(" ACME "));
    EXPECT_EQ(e.texto.value(QStringLiteral("DireccionNumInterior")), QStringLiteral("3"));
    // value() would give the same for an absent element; the order check above is what proves that
    // this one was sent empty.
    EXPECT_EQ(e.texto.value(QStringLiteral("DireccionNumExterior")), QString());
    EXPECT_EQ(e.texto.value(QStringLiteral("RLRFC")), QStringLiteral("DNO010101AB1"));
    EXPECT_EQ(e.texto.value(QStringLiteral("Grupo")), QStringLiteral("0"));
}
