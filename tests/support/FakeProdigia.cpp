#include "support/FakeProdigia.h"

#include "support/FakeAteb.h"
#include "support/TestTls.h"

#include <QXmlStreamReader>

namespace nuv::test {

namespace {

FakeProdigia::Peticion leer(const HttpRequestRecord &req)
{
    FakeProdigia::Peticion p;
    p.soapAction = req.header("SOAPAction");
    QXmlStreamReader r(req.body);
    bool enBody = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString n = r.name().toString();
        if (n == QLatin1String("Body")) {
            enBody = true;
        } else if (enBody && p.operacion.isEmpty()) {
            p.operacion = n;
        } else if (!p.operacion.isEmpty()) {
            const QString v = r.readElementText();
            if (n == QLatin1String("contrato"))
                p.contrato = v;
            else if (n == QLatin1String("usuario"))
                p.usuario = v;
            else if (n == QLatin1String("passwd") || n == QLatin1String("password"))
                p.password = v;
            else if (n == QLatin1String("cfdiXml") || n == QLatin1String("xml"))
                p.cfdi = v.toUtf8();
            else if (n == QLatin1String("rfcEmisor"))
                p.rfcEmisor = v;
            else if (n == QLatin1String("arregloUUID"))
                p.arregloUUID = v;
            else if (n == QLatin1String("cert"))
                p.cert = QByteArray::fromBase64(v.toLatin1());
            else if (n == QLatin1String("key"))
                p.key = QByteArray::fromBase64(v.toLatin1());
            else if (n == QLatin1String("keyPass"))
                p.keyPass = v;
            else if (n == QLatin1String("opciones"))
                p.opciones << v;
            else if (n == QLatin1String("modoPrueba"))
                p.modoPrueba = v;
        }
    }
    return p;
}

QString atributo(const QByteArray &xml, const QString &elemento, const QString &nombre)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == elemento)
            return r.attributes().value(nombre).toString();
    }
    return {};
}

// The received document with the stamp as the last child of its Complemento
// (cfdi:Comprobante or retenciones:Retenciones).
QByteArray timbrado(const QByteArray &documento, const QByteArray &tfd, bool retencion)
{
    const QByteArray px = retencion ? "retenciones:" : "cfdi:";
    const QByteArray raiz = retencion ? "Retenciones" : "Comprobante";
    QByteArray x = documento;
    const qsizetype cierre = x.lastIndexOf("</" + px + "Complemento>");
    if (cierre >= 0)
        return x.insert(cierre, tfd);
    const qsizetype addenda = x.indexOf("<" + px + "Addenda");
    const qsizetype fin = addenda >= 0 ? addenda : x.lastIndexOf("</" + px + raiz + ">");
    if (fin < 0)
        return x;
    return x.insert(fin, "<" + px + "Complemento>" + tfd + "</" + px + "Complemento>");
}

QByteArray escapar(const QByteArray &xml)
{
    return QString::fromUtf8(xml).toHtmlEscaped().toUtf8();
}

QByteArray sobre(const QString &operacion, const QByteArray &servicio)
{
    return "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<S:Body><ns2:" + operacion.toUtf8() + "Response xmlns:ns2=\"" +
           (operacion.endsWith(QLatin1String("Ret")) ? FakeProdigia::kNamespaceRetenciones : FakeProdigia::kNamespace).toUtf8() +
           "\"><return>" +
           escapar(servicio) + "</return></ns2:" + operacion.toUtf8() + "Response></S:Body></S:Envelope>";
}

QByteArray campo(const char *nombre, const QString &valor)
{
    return QByteArray("<") + nombre + ">" + valor.toHtmlEscaped().toUtf8() + "</" + nombre + ">";
}

} // namespace

FakeProdigia::FakeProdigia()
{
    setHandler([this](const HttpRequestRecord &req) { return responder(req); });
}

FakeProdigia::~FakeProdigia()
{
    stop();
}

QString FakeProdigia::urlHttps(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void FakeProdigia::setModo(Modo m)
{
    std::lock_guard lock(m_datos);
    m_modo = m;
}

void FakeProdigia::setRevision(const OpcionesRevisionPac &r)
{
    std::lock_guard lock(m_datos);
    m_revision = r;
}

void FakeProdigia::setCancelacion(const QString &codigo, const QString &codigoRechazo)
{
    std::lock_guard lock(m_datos);
    m_codigoCancelacion = codigo;
    m_codigoRechazo = codigoRechazo;
}

void FakeProdigia::setAcuseCancelacion(const QByteArray &bytes)
{
    std::lock_guard lock(m_datos);
    m_acuseCancelacion = bytes;
}

int FakeProdigia::peticiones(const QString &operacion) const
{
    std::lock_guard lock(m_datos);
    return m_cuenta.value(operacion);
}

FakeProdigia::Peticion FakeProdigia::ultima() const
{
    std::lock_guard lock(m_datos);
    return m_ultima;
}

QByteArray FakeProdigia::timbreDe(const QString &sello) const
{
    std::lock_guard lock(m_datos);
    return m_timbres.value(sello);
}

void FakeProdigia::serve(Connection &c)
{
    const TestTls *tls = TestTls::instance();
    if (!tls || !c.startTls(tls->serverContext()))
        return;
    FakeHttpServer::serve(c);
}

QByteArray FakeProdigia::acuse(const QString &uuid, const QString &estatus)
{
    // Declared Latin-1 with a byte above 127: the client must keep the bytes.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Acuse Fecha=\"2026-12-17T10:00:00\" RfcEmisor=\"EKU9003173C9\">"
           "<Folios><UUID>" + uuid.toLatin1() + "</UUID><EstatusUUID>" + estatus.toLatin1() +
           "</EstatusUUID></Folios><Leyenda>Cancelaci\xF3n</Leyenda></Acuse>";
}

FakeHttpResponse FakeProdigia::responder(const HttpRequestRecord &req)
{
    const Peticion p = leer(req);
    std::lock_guard lock(m_datos);
    m_cuenta[p.operacion] += 1;
    m_ultima = p;

    if (m_modo == Modo::Falla500)
        return FakeHttpResponse::xml("<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/"
                                     "envelope/\"><S:Body><S:Fault><faultcode>S:Server</faultcode><faultstring>Error interno"
                                     "</faultstring></S:Fault></S:Body></S:Envelope>",
                                     500);
    if (m_modo == Modo::CuerpoVacio)
        return FakeHttpResponse::xml({});

    if (p.operacion.startsWith(QLatin1String("cancelar"))) {
        if (m_modo == Modo::Silencio)
            return FakeHttpResponse::neverAnswer();
        if (m_modo == Modo::RetornoNoXml)
            return FakeHttpResponse::xml(sobre(p.operacion, "servicioCancel <statusOk>"));
        const QString uuid = p.arregloUUID.section(QLatin1Char('|'), 0, 0);
        QByteArray s = "<servicioCancel>";
        if (m_modo == Modo::SinResultado) {
            // Nothing said: not even statusOk.
        } else if (m_codigoCancelacion.isEmpty()) {
            s += campo("statusOk", QStringLiteral("false")) + campo("codigo", m_codigoRechazo);
            if (m_modo != Modo::RechazarSinMensaje)
                s += campo("mensaje", QStringLiteral("Usuario o contraseña inválidos"));
        } else {
            s += campo("statusOk", QStringLiteral("true")) + campo("rfc", p.rfcEmisor) + campo("codigo", QStringLiteral("0")) +
                 "<cancelaciones><cancelacion>" + campo("uuid", uuid) + campo("codigo", QStringLiteral(" %1 ").arg(m_codigoCancelacion)) +
                 campo("mensaje", QStringLiteral("Solicitud recibida")) + "</cancelacion></cancelaciones>";
            if (p.operacion != QLatin1String("cancelarConOpciones"))
                s += campo("acuseCancelBase64",
                           QString::fromLatin1((m_acuseCancelacion.isEmpty() ? acuse(uuid, m_codigoCancelacion)
                                                                            : m_acuseCancelacion)
                                                   .toBase64()));
        }
        return FakeHttpResponse::xml(sobre(p.operacion, s + "</servicioCancel>"));
    }

    // Stamping.
    const bool retencion = p.operacion == QLatin1String("timbradoRet");
    const QString sello = atributo(p.cfdi, retencion ? QStringLiteral("Retenciones") : QStringLiteral("Comprobante"),
                                   QStringLiteral("Sello"));
    if (m_modo == Modo::Rechazar || m_modo == Modo::RechazarSinMensaje) {
        const QByteArray s = "<servicioTimbrado>" + campo("timbradoOk", QStringLiteral("false")) +
                             campo("codigo", kCodigoRechazo) +
                             (m_modo == Modo::Rechazar ? campo("mensaje", kMensajeRechazo) : QByteArray()) +
                             "</servicioTimbrado>";
        return FakeHttpResponse::xml(sobre(p.operacion, s));
    }
    if (m_modo == Modo::RetornoNoXml)
        return FakeHttpResponse::xml(sobre(p.operacion, "servicioTimbrado <timbradoOk>"));
    if (m_modo == Modo::SinResultado)
        return FakeHttpResponse::xml(sobre(p.operacion, "<servicioTimbrado>" + campo("mensaje", kMensajeRechazo) +
                                                            "</servicioTimbrado>"));
    const bool previo = m_timbres.contains(sello);
    if (!previo) {
        // A document it has not stamped is checked first.
        if (const auto rechazo = RevisarAntesDeTimbrar(p.cfdi, m_revision)) {
            if (m_modo == Modo::Silencio || m_modo == Modo::SilencioUnaVez)
                return FakeHttpResponse::neverAnswer();
            const QString mensaje = rechazo->detalle.isEmpty() ? rechazo->texto : rechazo->texto + QStringLiteral(". ") + rechazo->detalle;
            const QByteArray s = "<servicioTimbrado>" + campo("timbradoOk", QStringLiteral("false")) +
                                 campo("codigo", rechazo->codigo) + campo("mensaje", mensaje) + "</servicioTimbrado>";
            return FakeHttpResponse::xml(sobre(p.operacion, s));
        }
        m_timbres.insert(sello, FakeAteb::nuevoTimbre(sello));
    }
    if (m_modo == Modo::SilencioUnaVez) {
        m_modo = Modo::Timbrar;
        return FakeHttpResponse::neverAnswer();
    }
    if (m_modo == Modo::Silencio)
        return FakeHttpResponse::neverAnswer();
    const QByteArray tfd = m_timbres.value(sello);
    auto attr = [&](const QString &n) { return atributo(tfd, QStringLiteral("TimbreFiscalDigital"), n); };
    const QString mensaje = m_modo == Modo::ModoPruebas ? QStringLiteral(" *** generado en modo de pruebas *** ")
                            : previo                    ? QStringLiteral("CFDI previamente timbrado")
                                                        : QString();
    const QByteArray s = "<servicioTimbrado>" + campo("id", QStringLiteral("7d5f0c5e-4b4e-4a43-9d3e-1f6c2a0e7b21")) +
                         campo("timbradoOk", previo ? QStringLiteral("false") : QStringLiteral("true")) +
                         campo("contrato", p.contrato) + campo("codigo", previo ? QStringLiteral("307") : QStringLiteral("0")) +
                         campo("mensaje", mensaje) + campo("version", QStringLiteral("1.1")) + campo("UUID", attr(QStringLiteral("UUID"))) +
                         campo("FechaTimbrado", attr(QStringLiteral("FechaTimbrado"))) + campo("selloCFD", sello) +
                         campo("noCertificadoSAT", attr(QStringLiteral("NoCertificadoSAT"))) +
                         campo("selloSAT", attr(QStringLiteral("SelloSAT"))) +
                         campo("xmlBase64", QString::fromLatin1(timbrado(p.cfdi, tfd, retencion).toBase64())) + "</servicioTimbrado>";
    return FakeHttpResponse::xml(sobre(p.operacion, s));
}

} // namespace nuv::test
