/*
 * Answers HTTPS requests with SOAP envelopes whose text or failure was set beforehand per
 * operation. serve() puts TLS on a connection and hands it to FakeHttpServer::serve(), which
 * reaches responder() through the handler set in the constructor. The setters and getters may run
 * while connection threads are inside responder(), so the maps and the last rfc are shared under
 * m_datos.
 */
#include "support/FakeConfiguracion.h"

#include "support/TestTls.h"

#include <QXmlStreamReader>

namespace nuv::test {

FakeConfiguracion::FakeConfiguracion()
{
    setHandler([this](const HttpRequestRecord &req) { return responder(req); });
}

FakeConfiguracion::~FakeConfiguracion()
{
    // Connection threads call serve() and responder() on this object, so they must be joined
    // before its maps and mutex are destroyed; the base destructor would stop them too late.
    stop();
}

QString FakeConfiguracion::base() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

void FakeConfiguracion::setResp(const QString &operacion, const QString &resp)
{
    std::lock_guard lock(m_datos);
    m_resp.insert(operacion, resp);
    // Without this an earlier setFalla would still win, because responder() looks at m_falla
    // before m_resp.
    m_falla.remove(operacion);
}

void FakeConfiguracion::setFalla(const QString &operacion, int status)
{
    std::lock_guard lock(m_datos);
    m_falla.insert(operacion, status);
}

int FakeConfiguracion::peticiones(const QString &operacion) const
{
    std::lock_guard lock(m_datos);
    return m_cuenta.value(operacion);
}

QString FakeConfiguracion::ultimoRfc() const
{
    std::lock_guard lock(m_datos);
    return m_rfc;
}

void FakeConfiguracion::serve(Connection &c)
{
    const TestTls *tls = TestTls::instance();
    if (!tls || !c.startTls(tls->serverContext()))
        return;
    FakeHttpServer::serve(c);
}

FakeHttpResponse FakeConfiguracion::responder(const HttpRequestRecord &req)
{
    // "/nuvfac/nuv/ConsultaMultipac.php"
    const QString op = QString::fromLatin1(req.path).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    std::lock_guard lock(m_datos);
    m_cuenta[op] += 1;
    QXmlStreamReader r(req.body);
    // A request without an rfc element leaves the value of the previous one in place.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("rfc"))
            m_rfc = r.readElementText();
    const QByteArray ns = "https://127.0.0.1:" + QByteArray::number(port()) + "/nuvfac/nuv/" + op.toLatin1() + ".php";
    const QByteArray inicio = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"http://"
                              "schemas.xmlsoap.org/soap/encoding/\" xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:ns1=\"" + ns + "\"><SOAP-ENV:Body>";
    const QByteArray fin = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    if (const int s = m_falla.value(op); s != 0) {
        // Status 200 selects the SOAP fault, which travels with HTTP 500; another non-zero status
        // is sent as it is with a plain body.
        if (s == 200)
            return FakeHttpResponse::xml(inicio + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Error"
                                                  "</faultstring></SOAP-ENV:Fault>" + fin, 500);
        return FakeHttpResponse::xml("error", s);
    }
    if (!m_resp.contains(op))
        return FakeHttpResponse::xml("no encontrado", 404);
    return FakeHttpResponse::xml(inicio + "<ns1:" + op.toLatin1() + "Response><Resp xsi:type=\"xsd:string\">" +
                                 m_resp.value(op).toHtmlEscaped().toUtf8() + "</Resp></ns1:" + op.toLatin1() + "Response>" + fin);
}

} // namespace nuv::test
