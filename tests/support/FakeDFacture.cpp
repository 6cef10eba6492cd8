/*
 * Plays a stamping service over HTTPS: it parses the SOAP request, decides the outcome from the
 * configured mode and returns a SOAP result, a fault, a proxy page or a broken connection. Control
 * runs from serve(), which adds TLS, through FakeHttpServer::serve() to responder(), whose order
 * of checks decides which setting wins. Stamps are remembered by the document's seal, so a
 * repeated document gets its first stamp back. The setters, the getters and the connection threads
 * share this state under m_datos.
 */
#include "support/FakeDFacture.h"

#include "support/FakeAteb.h"
#include "support/TestTls.h"

#include <QXmlStreamReader>

namespace nuv::test {

namespace {

// One SOAP call reduced to the operation's name and its direct children as text, keyed by local
// name; a repeated name keeps the last value.
struct Peticion {
    QString operacion;
    QMap<QString, QString> hojas;
};

// Walks the envelope counting depth. With Envelope at 1 and Body at 2, the first element inside
// Body is the operation at 3, and the elements at 4 are its leaves. Elements before Body are
// ignored. Input that is not well-formed ends the loop early and returns what was read so far,
// possibly with an empty operation.
Peticion leerPeticion(const QByteArray &cuerpo)
{
    Peticion p;
    QXmlStreamReader r(cuerpo);
    int profundidad = 0, nivelOperacion = -1;
    bool enBody = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement())
            --profundidad;
        if (!r.isStartElement())
            continue;
        ++profundidad;
        const QString n = r.name().toString();
        if (n == QLatin1String("Body")) {
            enBody = true;
        } else if (enBody && p.operacion.isEmpty()) {
            p.operacion = n;
            nivelOperacion = profundidad;
        } else if (profundidad == nivelOperacion + 1) {
            p.hojas.insert(n, r.readElementText());
            // readElementText() has already consumed the leaf's end tag, so the loop will not see
            // it and the depth is lowered here. Otherwise the next leaf would count as level 5 and
            // be missed.
            --profundidad;
        }
    }
    return p;
}

// The root's seal, prefix and key of a CFDI or withholding receipt.
struct Documento {
    QString sello, prefijo, raiz, clave;
};

Documento leerDocumento(const QByteArray &xml)
{
    Documento d;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            d.sello = r.attributes().value(QLatin1String("Sello")).toString();
            // A withholding receipt's own folio is FolioInt.
            const auto a = r.attributes();
            // Serie and folio are joined without a separator, so Serie "A" with Folio "12" gives
            // "A12". This is the key emitidos() reports under.
            d.clave = a.value(QLatin1String("Serie")).toString() +
                      (a.hasAttribute(QLatin1String("Folio")) ? a.value(QLatin1String("Folio")) : a.value(QLatin1String("FolioInt")))
                          .toString();
            d.prefijo = r.prefix().toString();
            d.raiz = r.qualifiedName().toString();
            break;
        }
    }
    return d;
}

// Wraps the inner markup in the operation's Response and Result elements and binds the prefixes
// "a" and "i", which that markup may then use. The markup goes in unescaped, so text values have
// to pass through hoja() first.
QByteArray sobre(const QString &operacion, const QByteArray &interior)
{
    const QByteArray op = operacion.toUtf8();
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op + "Response xmlns=\"" +
           FakeDFacture::kEspacioNombres.toUtf8() + "\"><" + op + "Result xmlns:a=\"" +
           FakeDFacture::kNsResultado.toUtf8() + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" + interior +
           "</" + op + "Result></" + op + "Response></s:Body></s:Envelope>";
}

QByteArray hoja(const char *nombre, const QString &valor)
{
    return QByteArray("<a:") + nombre + ">" + valor.toHtmlEscaped().toUtf8() + "</a:" + nombre + ">";
}

// The six values of the stamp as the result's Timbre carries them.
QByteArray camposTimbre(const QByteArray &tfd)
{
    // The stamp's own root carries the values as attributes, so reading stops at the first start
    // element. An attribute that is absent comes out as an empty element.
    QXmlStreamReader r(tfd);
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    QByteArray out = "<a:Timbre>";
    for (const char *a : {"FechaTimbrado", "NoCertificadoSAT", "RfcProvCertif", "SelloCFD", "SelloSAT", "UUID"})
        out += hoja(a, r.attributes().value(QLatin1String(a)).toString());
    return out + "</a:Timbre>";
}

// A proxy's error page where the PAC's answer should be.
FakeHttpResponse paginaProxy(int status)
{
    return FakeHttpResponse::xml("<html><head><title>" + QByteArray::number(status) +
                                     "</title></head><body><h1>Error del proxy</h1></body></html>",
                                 status);
}

FakeHttpResponse falla500()
{
    return FakeHttpResponse::xml(
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode "
        "xmlns:a=\"http://schemas.microsoft.com/ws/2005/05/addressing/none\">a:InternalServiceFault</faultcode>"
        "<faultstring xml:lang=\"es-MX\">Object reference not set to an instance of an object.</faultstring></s:Fault>"
        "</s:Body></s:Envelope>",
        500);
}

} // namespace

FakeDFacture::FakeDFacture()
{
    setHandler([this](const HttpRequestRecord &req) { return responder(req); });
}

FakeDFacture::~FakeDFacture()
{
    // Joins the connection threads while the members responder() uses still exist; the base
    // destructor runs only after they are gone.
    stop();
}

QString FakeDFacture::urlServicio() const
{
    return QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(port());
}

void FakeDFacture::setModo(Modo m)
{
    std::lock_guard lock(m_datos);
    m_modo = m;
}

void FakeDFacture::setRevision(const OpcionesRevisionPac &r)
{
    std::lock_guard lock(m_datos);
    m_revision = r;
}

void FakeDFacture::setCodigoCancelacion(const QString &codigo)
{
    std::lock_guard lock(m_datos);
    m_codigoCancelacion = codigo;
}

void FakeDFacture::setCodigoSubirPfx(const QString &codigo)
{
    std::lock_guard lock(m_datos);
    m_codigoPfx = codigo;
}

void FakeDFacture::setAcuse(const QByteArray &acuse)
{
    std::lock_guard lock(m_datos);
    m_acuse = acuse;
}

void FakeDFacture::setResultado(const QString &operacion, const QByteArray &markup, int status)
{
    std::lock_guard lock(m_datos);
    // Stored as inner markup, since responder() puts the envelope around it. A second call for the
    // same operation replaces the first.
    m_resultados.insert(operacion, {markup, status});
}

void FakeDFacture::quitaResultado(const QString &operacion)
{
    std::lock_guard lock(m_datos);
    m_resultados.remove(operacion);
}

int FakeDFacture::peticiones(const QString &operacion) const
{
    std::lock_guard lock(m_datos);
    return m_cuenta.value(operacion);
}

QMap<QString, QString> FakeDFacture::ultima(const QString &operacion) const
{
    std::lock_guard lock(m_datos);
    return m_ultimas.value(operacion);
}

QByteArray FakeDFacture::timbreDe(const QString &sello) const
{
    std::lock_guard lock(m_datos);
    return m_timbres.value(sello);
}

QMap<QString, QStringList> FakeDFacture::emitidos() const
{
    std::lock_guard lock(m_datos);
    return m_emitidos;
}

void FakeDFacture::setDemora(int ms)
{
    std::lock_guard lock(m_datos);
    m_demora = ms;
}

void FakeDFacture::setProxy(int status, int veces)
{
    std::lock_guard lock(m_datos);
    m_proxy = status;
    m_proxyVeces = veces;
}

void FakeDFacture::setAcuseSinRespuesta(int veces)
{
    std::lock_guard lock(m_datos);
    m_acuseSinRespuesta = veces;
}

void FakeDFacture::setRevisaAntesDeSuTimbre(bool revisa)
{
    std::lock_guard lock(m_datos);
    m_revisaAntes = revisa;
}

void FakeDFacture::setCuenta(const QString &usuario, const QString &password)
{
    std::lock_guard lock(m_datos);
    m_usuario = usuario;
    m_password = password;
}

void FakeDFacture::serve(Connection &c)
{
    const TestTls *tls = TestTls::instance();
    if (!tls || !c.startTls(tls->serverContext()))
        return;
    FakeHttpServer::serve(c);
}

// Runs on the connection's thread. A request is counted and its leaves kept before an outcome is
// chosen, so refused and dropped requests show up in peticiones() and ultima() too. After that the
// order is: unanswered acknowledgements, the account check, a fixed result from setResultado, and
// last the operation's own behaviour.
FakeHttpResponse FakeDFacture::responder(const HttpRequestRecord &req)
{
    const Peticion p = leerPeticion(req.body);
    int demora = 0;
    {
        // The delay is copied under a short lock and slept without it; holding m_datos while
        // sleeping would block the setters, the getters and the other connections.
        std::lock_guard lock(m_datos);
        demora = m_demora;
    }
    // Both stamping operations begin with "Timbrar". The wait comes before the count, so
    // peticiones() does not yet include a request that is still waiting, though the base class has
    // already recorded it. A stop() during the wait ends it at once and the connection is dropped.
    if (demora > 0 && p.operacion.startsWith(QLatin1String("Timbrar")) && !sleepUnlessStopped(demora))
        return FakeHttpResponse::drop();
    std::lock_guard lock(m_datos);
    m_cuenta[p.operacion] += 1;
    m_ultimas.insert(p.operacion, p.hojas);
    if (p.operacion == QLatin1String("AcuseCancelacion") && m_acuseSinRespuesta > 0) {
        --m_acuseSinRespuesta;
        return FakeHttpResponse::drop();
    }
    // A leaf missing from the request reads as an empty string, so it fails against a non-empty
    // user or password.
    if (!m_usuario.isEmpty() && (p.hojas.value(QStringLiteral("user")) != m_usuario ||
                                 p.hojas.value(QStringLiteral("password")) != m_password))
        return FakeHttpResponse::xml(sobre(p.operacion, hoja("codigo", QStringLiteral("300")) +
                                                             hoja("mensaje", kMsgCuentaInvalida)));
    if (const auto it = m_resultados.constFind(p.operacion); it != m_resultados.cend())
        return FakeHttpResponse::xml(sobre(p.operacion, it->first), it->second);

    if (p.operacion == QLatin1String("TimbrarCFDI33") || p.operacion == QLatin1String("TimbrarRetenciones")) {
        const QByteArray xml = QByteArray::fromBase64(p.hojas.value(QStringLiteral("xml")).toLatin1());
        const Documento d = leerDocumento(xml);
        // These three modes return before a stamp is made, so m_timbres and m_emitidos stay as
        // they were. Silencio and Corta are handled further down, after stamping, which leaves the
        // client without an answer for a stamp that exists.
        if (m_modo == Modo::Falla500)
            return falla500();
        if (m_modo == Modo::CuerpoVacio)
            return FakeHttpResponse::xml({});
        if (m_modo == Modo::Rechazar)
            return FakeHttpResponse::xml(sobre(p.operacion, hoja("codigo", QStringLiteral("301")) +
                                                                 hoja("mensaje", QStringLiteral("XML mal formado")) +
                                                                 hoja("mensajedetallado", QStringLiteral("Sello 'inválido'"))));
        // Looked up by seal: the same signed document finds its earlier stamp, while one sealed
        // again with the same folio counts as new.
        QByteArray tfd = m_timbres.value(d.sello);
        if (tfd.isEmpty() || m_revisaAntes) {
            // A document it has not stamped is checked first.
            if (const auto rechazo = RevisarAntesDeTimbrar(xml, m_revision)) {
                // In these modes a refusal is hidden as well, so the client cannot tell it from a
                // stamp whose answer was lost.
                if (m_modo == Modo::Silencio)
                    return FakeHttpResponse::neverAnswer();
                if (m_modo == Modo::Corta)
                    return FakeHttpResponse::drop();
                return FakeHttpResponse::xml(sobre(p.operacion, hoja("codigo", rechazo->codigo) + hoja("mensaje", rechazo->texto) +
                                                                     hoja("mensajedetallado", rechazo->detalle)));
            }
        }
        if (tfd.isEmpty()) {
            // The assignment inside the call keeps the new stamp in tfd too, because the answers
            // below need it.
            m_timbres.insert(d.sello, tfd = FakeAteb::nuevoTimbre(d.sello));
            QXmlStreamReader t(tfd);
            while (!t.atEnd() && !t.isStartElement())
                t.readNext();
            // Reached only for a new stamp. Two differently sealed documents with key "A12" leave
            // two UUIDs under "A12"; sending one of them twice leaves one.
            m_emitidos[d.clave] << t.attributes().value(QLatin1String("UUID")).toString();
        }
        // Tested after the stamp is stored, so timbreDe() finds it although the client sees the
        // proxy's page. Stamping answers do not use up m_proxyVeces.
        if (m_proxy != 0)
            return paginaProxy(m_proxy);
        if (m_modo == Modo::Silencio)
            return FakeHttpResponse::neverAnswer();
        if (m_modo == Modo::Corta)
            return FakeHttpResponse::drop();
        if (m_modo == Modo::YaTimbrado) {
            // The element takes the root's prefix, so a root named cfdi:Comprobante gets
            // cfdi:Complemento, and a root without a prefix gets plain Complemento.
            const QByteArray complemento = d.prefijo.isEmpty() ? QByteArray("Complemento") : d.prefijo.toUtf8() + ":Complemento";
            QByteArray timbrado = xml;
            // The last "</" opens the root's closing tag, so the complement goes in as the root's
            // last child. The rest of the document keeps its bytes, and with them its seal.
            timbrado.insert(timbrado.lastIndexOf("</"), "<" + complemento + ">" + tfd + "</" + complemento + ">");
            return FakeHttpResponse::xml(sobre(p.operacion, hoja("codigo", QStringLiteral("506")) +
                                                                 hoja("mensaje", QStringLiteral("CFDI previamente timbrado")) +
                                                                 hoja("xml", QString::fromLatin1(timbrado.toBase64()))));
        }
        return FakeHttpResponse::xml(sobre(p.operacion, camposTimbre(tfd) + hoja("codigo", QStringLiteral("100")) +
                                                             hoja("mensaje", QStringLiteral("Timbrado exitoso")) +
                                                             "<a:xml i:nil=\"true\"/>"));
    }
    if (p.operacion == QLatin1String("CancelarCFDI") || p.operacion == QLatin1String("CancelacionRetenciones")) {
        if (m_modo == Modo::Corta)
            return FakeHttpResponse::drop();
        // A proxy's own page, not even well-formed, where the answer should be.
        if (m_proxy != 0 && p.operacion == QLatin1String("CancelacionRetenciones")) {
            // Copied first because the countdown may clear m_proxy before the page is built. With
            // setProxy(502, 2) the first answer takes the counter to 1, the second takes it to 0
            // and clears m_proxy but still says 502, and the third comes from the service. A
            // counter that starts at 0 leaves the proxy on.
            const int status = m_proxy;
            if (m_proxyVeces > 0 && --m_proxyVeces == 0)
                m_proxy = 0;
            return FakeHttpResponse::xml("<html><body><h1>" + QByteArray::number(status) + " Bad Gateway</h1><hr>",
                                         status);
        }
        if (m_codigoCancelacion.isEmpty())
            return falla500();
        return FakeHttpResponse::xml(sobre(p.operacion, hoja("codigo", m_codigoCancelacion) +
                                                             hoja("mensaje", QStringLiteral("Respuesta del PAC"))));
    }
    if (p.operacion == QLatin1String("SubirPFX"))
        return FakeHttpResponse::xml(sobre(p.operacion, hoja("codigo", m_codigoPfx) + hoja("mensaje", QStringLiteral("PFX"))));
    if (p.operacion == QLatin1String("AcuseCancelacion"))
        return FakeHttpResponse::xml(sobre(p.operacion, hoja("acuse", QString::fromLatin1(m_acuse.toBase64())) +
                                                             hoja("codigo", QStringLiteral("100"))));
    // Reached by an operation not handled above, including the empty name that leerPeticion()
    // gives for an unreadable body.
    return falla500();
}

} // namespace nuv::test
