/*
 * Answers two HTTPS services for the tests: one takes cancellation requests and replies in a
 * scripted mode, the other looks up an invoice's status from its printed data. Both put a TLS
 * handshake in front of the plain HTTP server and install a handler that parses the envelope,
 * takes the object's mutex, records the request and builds the reply. Tests script the replies
 * beforehand and read the records through methods that take the same mutex.
 */
#include "support/FakeCancelacion.h"

#include "support/TestTls.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace nuv::test {

namespace {

QByteArray esc(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

} // namespace

QString FakeHttpsServer::urlHttps(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

// When there is no TLS setup or the handshake fails, the handler never runs, so the attempt leaves
// no record.
void FakeHttpsServer::serve(Connection &c)
{
    const TestTls *tls = TestTls::instance();
    if (!tls || !c.startTls(tls->serverContext()))
        return;
    FakeHttpServer::serve(c);
}

// The handler captures this, so the derived destructor has to call stop() itself: its members are
// already gone when the base destructor runs.
FakeAtebCancelacion::FakeAtebCancelacion()
{
    setHandler([this](const HttpRequestRecord &r) { return responder(r); });
}

// Sets the answer used once the queue of respondeEnOrden() is empty; modes still queued go first.
// Only Acuse and Pendientes use estatus.
void FakeAtebCancelacion::responde(Modo modo, const QString &estatus)
{
    std::lock_guard l(m_m);
    m_modo = modo;
    m_estatus = estatus;
}

void FakeAtebCancelacion::respondeAcuse(const QByteArray &acuse)
{
    std::lock_guard l(m_m);
    m_modo = Modo::AcuseDado;
    m_acuse = acuse;
}

// The code goes into the envelope unescaped, so it has to be valid XML content. Spaces and
// character references in it reach the client's parser untouched.
void FakeAtebCancelacion::respondeCodigo(const QByteArray &codigo)
{
    std::lock_guard l(m_m);
    m_modo = Modo::CodigoDado;
    m_codigo = codigo;
}

// Replaces what is left of an earlier queue. AcuseDado and CodigoDado in the list use the bytes
// last given to their own setters, which also change the mode that follows the queue.
void FakeAtebCancelacion::respondeEnOrden(const QList<Modo> &modos)
{
    std::lock_guard l(m_m);
    m_enOrden = modos;
}

QList<FakeAtebCancelacion::Recibido> FakeAtebCancelacion::recibidos() const
{
    std::lock_guard l(m_m);
    return m_recibidos;
}

// The date and the signature are fixed text, so equal arguments give equal bytes and a test can
// call this to get the value it expects.
QByteArray FakeAtebCancelacion::acuse(const QString &uuid, const QString &rfcEmisor, const QString &estatus)
{
    // The SAT's acknowledgement of a cancellation request: Folios in the
    // cancellation namespace and the SAT's signature.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Acuse xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Fecha=\"2025-03-05T12:30:15.5870593\" RfcEmisor=\"" +
           esc(rfcEmisor) + "\"><Folios xmlns=\"http://cancelacfd.sat.gob.mx\"><UUID>" + esc(uuid) +
           "</UUID><EstatusUUID>" + estatus.toUtf8() +
           "</EstatusUUID></Folios><!-- Recepción de la solicitud 'SAT' -->"
           "<Signature Id=\"SelloSAT\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
           "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /><SignatureMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#hmac-sha512\" /></SignedInfo><SignatureValue>"
           "c2VsbG8gZGVsIFNBVA==</SignatureValue><KeyInfo><KeyName>00001088888800000016</KeyName></KeyInfo></Signature></Acuse>";
}

QByteArray FakeAtebCancelacion::acusePendientes(const QString &estatus)
{
    return QStringLiteral("<AcusePeticionesPendientes xmlns=\"http://cancelacfd.sat.gob.mx\" CodEstatus=\"%1\">\r\n"
                          "<UUID>%2</UUID>\r\n<UUID>%3</UUID>\n</AcusePeticionesPendientes>")
        .arg(estatus, kPendientes[0], kPendientes[1])
        .toUtf8();
}

FakeHttpResponse FakeAtebCancelacion::responder(const HttpRequestRecord &req)
{
    Recibido r;
    r.soapAction = QString::fromUtf8(req.header("SOAPAction"));
    r.cuerpo = req.body;
    QXmlStreamReader x(req.body);
    bool enBody = false;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const QString n = x.name().toString();
        if (n == QLatin1String("Body"))
            enBody = true;
        else if (enBody && r.operacion.isEmpty())
            r.operacion = n;
        else if (n == QLatin1String("UserName"))
            r.usuario = x.readElementText();
        else if (n == QLatin1String("Password"))
            r.password = x.readElementText();
        else if (n == QLatin1String("xmlBytes"))
            r.solicitud = QByteArray::fromBase64(x.readElementText().toLatin1());
    }
    // The cancellation request is a document of its own inside the envelope, hence the second
    // parser. With several Folio elements the last UUID stays; with no readable xmlBytes both
    // values stay empty and an answer is still chosen.
    QString uuid, rfc;
    QXmlStreamReader s(r.solicitud);
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == QLatin1String("Cancelacion"))
            rfc = s.attributes().value(QLatin1String("RfcEmisor")).toString();
        if (s.isStartElement() && s.name() == QLatin1String("Folio"))
            uuid = s.attributes().value(QLatin1String("UUID")).toString();
    }
    // Parsing needs no shared state and is done before the lock. The request is recorded before
    // the mode is chosen, so one that meets a closed connection or a 500 also appears in
    // recibidos().
    std::lock_guard l(m_m);
    m_recibidos.append(r);
    const QByteArray op = r.operacion.toUtf8();
    auto sobre = [&](const QByteArray &resultado) {
        return FakeHttpResponse::xml(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><" +
            op + "Response xmlns=\"" + kEspacioNombres.toUtf8() + "\"><" + op + "Result>" + resultado + "</" + op +
            "Result></" + op + "Response></soap:Body></soap:Envelope>");
    };
    // Each request uses up one queued mode, whatever its operation. With Corta and Acuse queued
    // over a mode of Rechazo, the first request is dropped, the second gets an acknowledgement and
    // the third is refused.
    const Modo modo = m_enOrden.isEmpty() ? m_modo : m_enOrden.takeFirst();
    switch (modo) {
    case Modo::Acuse:
        // The acknowledgement starts with its own XML declaration, which can't stand inside
        // another document, so it travels as escaped text.
        return sobre("<CodigoError /><Mensaje>Solicitud recibida</Mensaje><XmlAcuseSAT>" +
                     QString::fromUtf8(acuse(uuid, rfc, m_estatus)).toHtmlEscaped().toUtf8() + "</XmlAcuseSAT>");
    case Modo::Rechazo:
        // The message has accented letters, an escaped ampersand and quotes, so it reads right
        // only if the client decodes both UTF-8 and entities.
        return sobre("<CodigoError>305</CodigoError><Mensaje>La fecha de emisión no está dentro de la vigencia del CSD "
                     "del Emisor &amp; 'otros'</Mensaje><XmlAcuseSAT />");
    case Modo::SinAcuse:
        return sobre("<CodigoError /><Mensaje /><XmlAcuseSAT />");
    case Modo::CodigoDado:
        return sobre("<CodigoError>" + m_codigo + "</CodigoError><Mensaje>Rechazada</Mensaje><XmlAcuseSAT />");
    case Modo::Vacia:
        return FakeHttpResponse::xml({});
    case Modo::Falla500:
        return FakeHttpResponse::xml(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process request."
            "</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>",
            500);
    case Modo::Corta:
        return FakeHttpResponse::drop();
    case Modo::Pendientes:
    case Modo::AcuseDado:
        // An XML parser turns CR LF into a bare LF, so the CR is sent as a character reference to
        // survive. The replacement comes after the escaping; done before, the ampersand of the
        // reference would itself be escaped.
        return sobre("<CodigoError /><Mensaje /><XmlAcuseSAT>" +
                     QString::fromUtf8(modo == Modo::Pendientes ? acusePendientes(m_estatus) : m_acuse)
                         .toHtmlEscaped()
                         .toUtf8()
                         .replace("\r", "&#13;") +
                     "</XmlAcuseSAT>");
    }
    // Every Modo returns inside the switch; this covers a value outside the enum.
    return FakeHttpResponse::drop();
}

FakeSatEstatus::FakeSatEstatus()
{
    setHandler([this](const HttpRequestRecord &r) { return responder(r); });
}

// The UUID is put in upper case here, in cambia() and in the lookup, so its case never matters.
// Registering it again replaces the entry.
void FakeSatEstatus::registra(const QString &re, const QString &rr, const QString &tt, const QString &uuid, const Estado &e)
{
    std::lock_guard l(m_m);
    m_cfdis.insert(uuid.toUpper(), {re, rr, tt, e});
}

// Register the UUID first: for an unknown one operator[] makes an entry without RFCs or total,
// which no query that carries RFCs matches.
void FakeSatEstatus::cambia(const QString &uuid, const Estado &e)
{
    std::lock_guard l(m_m);
    m_cfdis[uuid.toUpper()].estado = e;
}

QStringList FakeSatEstatus::expresiones() const
{
    std::lock_guard l(m_m);
    return m_expresiones;
}

FakeHttpResponse FakeSatEstatus::responder(const HttpRequestRecord &req)
{
    // The expression is the text of expresionImpresa (a CDATA section in the
    // requests of this program).
    QString expresion;
    QXmlStreamReader x(req.body);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("expresionImpresa"))
            expresion = x.readElementText();
    }
    // An ampersand inside an RFC does no harm, since the groups are split at the full markers such
    // as &rr=. The last group runs to the end of the text, so anything after the UUID becomes part
    // of it and the lookup fails.
    static const QRegularExpression re(QStringLiteral("^\\?re=(.*)&rr=(.*)&tt=([0-9.]+)&id=(.*)$"));
    const auto m = re.match(expresion);
    std::lock_guard l(m_m);
    // Recorded before the match is examined, so malformed and empty expressions are listed too.
    m_expresiones << expresion;
    QByteArray codigo = "N - 601: La expresión impresa proporcionada no es válida.";
    // The empty braces matter: without them esCancelable would take its default text and an
    // unknown invoice would be reported as cancelable.
    Estado e{QStringLiteral("No Encontrado"), {}, {}};
    if (m.hasMatch()) {
        const auto it = m_cfdis.constFind(m.captured(4).toUpper());
        // The RFCs come as the document's QR prints them: '&' as "&amp;".
        const auto qr = [](QString rfc) { return rfc.replace(QLatin1Char('&'), QStringLiteral("&amp;")); };
        // RFCs must match exactly, but totals are compared as numbers, so 1160.00 matches
        // 1160.000000. A wrong RFC or total gets the same 602 as an unknown UUID.
        if (it != m_cfdis.cend() && qr(it->re) == m.captured(1) && qr(it->rr) == m.captured(2) &&
            it->tt.toDouble() == m.captured(3).toDouble()) {
            codigo = "S - Comprobante obtenido satisfactoriamente.";
            e = it->estado;
        } else {
            codigo = "N - 602: Comprobante no encontrado.";
        }
    }
    // An empty value is sent as an empty element and not left out, so the client finds each field
    // in every answer.
    auto campo = [](const char *n, const QString &v) {
        return v.isEmpty() ? "<a:" + QByteArray(n) + "/>" : "<a:" + QByteArray(n) + ">" + esc(v) + "</a:" + QByteArray(n) + ">";
    };
    return FakeHttpResponse::xml(
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><ConsultaResponse xmlns=\"http://tempuri.org/\">"
        "<ConsultaResult xmlns:a=\"http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi.Servicio\" "
        "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:CodigoEstatus>" + esc(QString::fromUtf8(codigo)) +
        "</a:CodigoEstatus>" + campo("EsCancelable", e.esCancelable) + campo("Estado", e.estado) +
        campo("EstatusCancelacion", e.estatusCancelacion) + "<a:ValidacionEFOS>200</a:ValidacionEFOS></ConsultaResult>"
        "</ConsultaResponse></s:Body></s:Envelope>");
}

} // namespace nuv::test
