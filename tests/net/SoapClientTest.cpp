#include "platform/net/SoapClient.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nuv::net;
using nuv::test::FakeHttpResponse;
using nuv::test::FakeHttpServer;

namespace {

const QByteArray kFault11 =
    R"(<?xml version="1.0" encoding="utf-8"?>
<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">
  <soap:Body><soap:Fault>
    <faultcode>soap:Server</faultcode>
    <faultstring>Server was unable to process request. ---> El RFC ya existe</faultstring>
    <detail><code>301</code></detail>
  </soap:Fault></soap:Body>
</soap:Envelope>)";

// A port with nothing listening on it.
quint16 closedPort()
{
    FakeHttpServer s;
    EXPECT_TRUE(s.start());
    const quint16 port = s.port();
    s.stop();
    return port;
}

HttpOptions quick()
{
    HttpOptions o;
    o.connectTimeout = std::chrono::milliseconds(2000);
    o.totalTimeout = std::chrono::milliseconds(700);
    return o;
}

} // namespace

TEST(SoapClient, PostsEnvelopeWithSoapHeadersAndReturnsTheAnswer)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    const QByteArray answer = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<soap:Body><TimbrarResponse>ok</TimbrarResponse></soap:Body></soap:Envelope>";
    server.setResponse("/ws/Timbrado.asmx", FakeHttpResponse::xml(answer));

    const QString envelope = QStringLiteral("<Envelope><Body><Nombre>Peña & Cía</Nombre></Body></Envelope>");
    const SoapResult r = postSoap(server.url("/ws/Timbrado.asmx?WSDL"), "http://tempuri.org/Timbrar", envelope);

    EXPECT_EQ(r.error, NetError::Ok) << r.errorText.toStdString();
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(r.statusNumber(), 200);
    EXPECT_EQ(r.body, answer);
    EXPECT_FALSE(r.fault.has_value());

    ASSERT_EQ(server.requests().size(), 1);
    const auto req = server.requests().first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/ws/Timbrado.asmx?WSDL");
    EXPECT_EQ(req.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(req.header("SOAPAction"), "http://tempuri.org/Timbrar"); // no quotes added
    EXPECT_TRUE(req.header("Expect").isEmpty());
    EXPECT_EQ(req.body, envelope.toUtf8());
}

TEST(SoapClient, EmptySoapActionStillSendsTheHeaderEmpty)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.setResponse("/ws", FakeHttpResponse::xml("<Envelope/>"));

    // Empty, or blanks only as a PAC row may store it.
    for (const QString& texto : {QString(), QStringLiteral("   ")}) {
        ASSERT_EQ(postSoap(server.url("/ws"), texto, QByteArray("<Envelope/>")).error, NetError::Ok);
        const auto headers = server.requests().last().headers;
        const auto action = std::find_if(headers.begin(), headers.end(),
                                         [](const auto& h) { return h.first.compare("SOAPAction", Qt::CaseInsensitive) == 0; });
        ASSERT_NE(action, headers.end()) << "no SOAPAction header arrived for \"" << texto.toStdString() << '"';
        EXPECT_TRUE(action->second.trimmed().isEmpty());
    }
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(SoapClient, ParsesFaultsOfBothSoapVersions)
{
    struct Case {
        const char* name;
        QByteArray xml;
        bool isFault;
        QString code, string, detail;
    };
    const Case cases[] = {
        {"soap11", kFault11, true, "soap:Server", "Server was unable to process request. ---> El RFC ya existe",
         "301"},
        {"other prefix", R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Header/><s:Body>
           <s:Fault><faultcode>s:Client</faultcode><faultstring xml:lang="es">Usuario inválido</faultstring></s:Fault>
           </s:Body></s:Envelope>)",
         true, "s:Client", QString::fromUtf8("Usuario inválido"), ""},
        {"soap12", R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body><env:Fault>
           <env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>m:X</env:Value></env:Subcode></env:Code>
           <env:Reason><env:Text xml:lang="en">Bad data</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>)",
         true, "env:Sender", "Bad data", ""},
        {"no fault", "<Envelope><Body><Resp>1</Resp></Body></Envelope>", false, {}, {}, {}},
        {"fault outside body", "<Envelope><Header><Fault><faultstring>x</faultstring></Fault></Header></Envelope>",
         false, {}, {}, {}},
        {"not xml", "<html><body>500 Internal Server Error", false, {}, {}, {}},
        {"empty", "", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fault = parseSoapFault(c.xml);
        ASSERT_EQ(fault.has_value(), c.isFault);
        if (fault) {
            EXPECT_EQ(fault->code, c.code);
            EXPECT_EQ(fault->string, c.string);
            EXPECT_EQ(fault->detail, c.detail);
        }
    }
}

TEST(SoapClient, ClassifiesAnswersByStatusAndFault)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.setResponse("/fault500", FakeHttpResponse::xml(kFault11, 500));
    server.setResponse("/fault200", FakeHttpResponse::xml(kFault11, 200));
    FakeHttpResponse html;
    html.status = 500;
    html.body = "<html>boom</html>";
    server.setResponse("/html500", html);

    const SoapResult f500 = postSoap(server.url("/fault500"), "a", QByteArray("<x/>"));
    EXPECT_EQ(f500.error, NetError::SoapFault);
    EXPECT_EQ(f500.httpStatus, 500);
    EXPECT_EQ(f500.reasonPhrase, "Internal Server Error");
    ASSERT_TRUE(f500.fault.has_value());
    EXPECT_EQ(f500.fault->string, "Server was unable to process request. ---> El RFC ya existe");
    EXPECT_EQ(f500.body, kFault11); // callers may read the answer themselves

    const SoapResult f200 = postSoap(server.url("/fault200"), "a", QByteArray("<x/>"));
    EXPECT_EQ(f200.error, NetError::SoapFault);
    EXPECT_EQ(f200.statusNumber(), 200);

    const SoapResult h500 = postSoap(server.url("/html500"), "a", QByteArray("<x/>"));
    EXPECT_EQ(h500.error, NetError::HttpError);
    EXPECT_EQ(h500.statusNumber(), 500);
    EXPECT_FALSE(h500.maybeProcessed());

    const SoapResult missing = postSoap(server.url("/nowhere"), "a", QByteArray("<x/>"));
    EXPECT_EQ(missing.error, NetError::HttpError);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(missing.reasonPhrase, "Not Found");
}

TEST(SoapClient, RefusedConnectionIsATransportErrorSafeToRetry)
{
    const SoapResult r = postSoap(QStringLiteral("http://127.0.0.1:%1/ws").arg(closedPort()), "a", QByteArray("<x/>"));
    EXPECT_EQ(r.error, NetError::TransportError);
    EXPECT_FALSE(r.requestSent);
    EXPECT_FALSE(r.maybeProcessed());
    EXPECT_EQ(r.statusNumber(), 12029);
    EXPECT_FALSE(r.errorText.isEmpty());
}

TEST(SoapClient, NoAnswerAfterSendingMeansMaybeProcessed)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.setResponse("/silent", FakeHttpResponse::neverAnswer());
    server.setResponse("/drop", FakeHttpResponse::drop());
    FakeHttpResponse slow = FakeHttpResponse::xml("<ok/>");
    slow.delayMs = 200;
    server.setResponse("/slow", slow);

    const SoapResult silent = postSoap(server.url("/silent"), "a", QByteArray("<x/>"), quick());
    EXPECT_EQ(silent.error, NetError::Timeout);
    EXPECT_TRUE(silent.timedOut);
    EXPECT_TRUE(silent.requestSent);
    EXPECT_TRUE(silent.maybeProcessed());
    EXPECT_NE(silent.statusNumber(), 12029); // it did connect

    const SoapResult dropped = postSoap(server.url("/drop"), "a", QByteArray("<x/>"), quick());
    EXPECT_EQ(dropped.error, NetError::Timeout);
    EXPECT_FALSE(dropped.timedOut);
    EXPECT_TRUE(dropped.maybeProcessed());

    const SoapResult delayed = postSoap(server.url("/slow"), "a", QByteArray("<x/>"), quick());
    EXPECT_EQ(delayed.error, NetError::Ok);

    EXPECT_EQ(server.requests().size(), 3); // each request did reach the server
}

TEST(SoapClient, RefusesBadAddressesAndHeadersWithoutSending)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.setDefaultResponse(FakeHttpResponse::xml("<ok/>"));
    const QString port = QString::number(server.port());
    const struct {
        QString url;
        QString action;
    } cases[] = {
        {"ftp://127.0.0.1:" + port + "/x", "a"},
        {"file:///etc/passwd", "a"},
        {"127.0.0.1:" + port + "/x", "a"},
        {"http:///nohost", "a"},
        {server.url("/x"), "a\r\nX-Injected: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const SoapResult r = postSoap(c.url, c.action, QByteArray("<x/>"));
        EXPECT_EQ(r.error, NetError::TransportError);
        EXPECT_FALSE(r.requestSent);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(SoapClient, PlainHttpOnlyToTheLoopbackAddress)
{
    const struct {
        const char* url;
        bool refused;
    } rules[] = {
        {"http://pac.example.com/ws", true},
        {"HTTP://Pac.Example.com:8080/ws", true},
        {"http://localhost:8080/ws", true}, // a name the resolver could point elsewhere
        {"http://127.0.0.2/ws", true},
        {"http://127.0.0.1:8080/ws", false},
        {"http://[::1]:8080/ws", false},
        {"https://pac.example.com/ws", false},
    };
    for (const auto& c : rules)
        EXPECT_EQ(!plainHttpRefusal(c.url).isEmpty(), c.refused) << c.url;

    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.setDefaultResponse(FakeHttpResponse::xml("<ok/>"));
    const SoapResult local = postSoap(QStringLiteral("http://localhost:%1/ws").arg(server.port()), "a", QByteArray("<x/>"));
    EXPECT_EQ(local.error, NetError::TransportError);
    EXPECT_FALSE(local.requestSent);
    EXPECT_TRUE(server.requests().isEmpty());

    // The user reads why, and the address's query (an account, maybe) is not repeated.
    const HttpResult r = httpGet(QStringLiteral("http://pac.example.invalid/ws?usuario=u&clave=secreta"));
    EXPECT_EQ(r.error, NetError::TransportError);
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("https"))) << r.errorText.toStdString();
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("pac.example.invalid")));
    EXPECT_FALSE(r.errorText.contains(QStringLiteral("secreta")));
}

TEST(SoapClient, OversizedAnswerIsCutOff)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.setDefaultResponse(FakeHttpResponse::xml(QByteArray(100000, 'x')));
    HttpOptions o;
    o.maxResponseBytes = 1000;
    const SoapResult r = postSoap(server.url("/"), "a", QByteArray("<x/>"), o);
    EXPECT_NE(r.error, NetError::Ok);
    EXPECT_TRUE(r.maybeProcessed()); // the server did see the request
    EXPECT_LE(r.body.size(), 1000);
}

TEST(SoapClient, LegacyNumbersOfTransportFailures)
{
    EXPECT_EQ(legacyTransportNumber(7 /*CURLE_COULDNT_CONNECT*/, false), 12029);
    EXPECT_EQ(legacyTransportNumber(6 /*CURLE_COULDNT_RESOLVE_HOST*/, false), 12007);
    EXPECT_EQ(legacyTransportNumber(28 /*CURLE_OPERATION_TIMEDOUT*/, false), 12029);
    EXPECT_EQ(legacyTransportNumber(28, true), 28);
    EXPECT_EQ(legacyTransportNumber(60 /*CURLE_PEER_FAILED_VERIFICATION*/, false), 60);
    EXPECT_EQ(classifyTransportFailure(56, true), NetError::Timeout);
    EXPECT_EQ(classifyTransportFailure(7, false), NetError::TransportError);
}
