#include "stamping/ClienteDFacture.h"

#include "company/EmpresaDatos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "platform/settings/LoteAjustes.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Writer.h"
#include "signing/Sello.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SolicitudesSat.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/DestinoCredenciales.h"
#include "stamping/EnvioSoap.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <optional>

namespace nuv::stamping {

namespace {

const QString kNsSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kNsXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kUbicacionTfd11 =
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd");
// Bounded repetition of a request that never reached the PAC.
constexpr int kIntentosCancelacion = 4;

QString documento(const QString &serie, qint32 folio)
{
    return serie + QString::number(folio);
}

using Campos = QList<QPair<QString, QString>>;

// An answer of the service: the envelope read and its operation's result.
struct Respuesta {
    RespuestaEnvio envio;
    xml::Document doc;
    xml::Node resultado; // <Operacion>Result; null when the answer did not hold one
    QString errorXml;    // the parser's text when the answer was not XML

    QString campo(const QString &nombre) const
    {
        const xml::Node n = resultado.isNull() ? xml::Node() : resultado.firstChildElement(nombre);
        return n.isNull() ? QString() : n.text();
    }
    bool tieneCampo(const QString &nombre) const
    {
        return !resultado.isNull() && !resultado.firstChildElement(nombre).isNull();
    }
    // The PAC's words when nothing readable came back: a SOAP fault's text,
    // else the transport's.
    QString falla() const
    {
        if (const auto f = net::parseSoapFault(envio.http.body))
            return f->string;
        if (!errorXml.isEmpty())
            return QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: 0 Razon:  ") +
                   errorXml;
        // A 200 with nothing in it is an answer that is not XML.
        if (envio.respondio && envio.http.body.trimmed().isEmpty())
            return QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: 0 Razon:  "
                                  "respuesta vacía");
        return envio.mensaje;
    }
};

struct Llamada {
    QString operacion;
    std::optional<QString> soapAction; // the PACS row's text as given; none: the operation's own
    QString endpoint;
    Campos campos;     // after user and password
    QString serie;
    qint32 folio = 0;
    QWidget *ventana = nullptr;
    bool indicador = false;
    int intentos = 1;  // repeated only while nothing reached the PAC
};

class Servicio {
public:
    Servicio(const ContextoPac &ctx, const ConfiguracionDFacture &cfg, const AbrirPassword &abrir)
        : m_ctx(ctx), m_cfg(cfg), m_abrir(abrir)
    {
    }
    ~Servicio() { crypto::cleanse(m_password); }

    // The account as the settings hold it. With talCual an account not set
    // goes as it stands, empty elements, and the PAC's answer tells; else it
    // is refused before anything is sent.
    bool abrirCuenta(QString *mensaje, bool talCual = false)
    {
        if (!talCual && (m_cfg.usuario.trimmed().isEmpty() || m_cfg.passwordAlmacenada.isEmpty())) {
            *mensaje = kMsgSinCuentaDFacture;
            return false;
        }
        crypto::cleanse(m_password);
        m_password.clear();
        if (m_cfg.passwordAlmacenada.isEmpty())
            return true;
        std::optional<QString> pw = m_abrir ? m_abrir(m_cfg.passwordAlmacenada) : std::nullopt;
        if (!pw) {
            *mensaje = QStringLiteral("No se pudo leer la contraseña guardada de la cuenta DFacture; vuelva a capturarla.");
            return false;
        }
        m_password = *pw;
        crypto::cleanse(*pw);
        return true;
    }

    // The environment's setting; else the address given, else (when
    // deLaFila) the PACS row's service address. The test environment never
    // falls back on production addresses.
    QString endpoint(const QString &dado = {}, bool deLaFila = true) const
    {
        if (!m_cfg.endpoint.isEmpty() || m_cfg.pruebas)
            return m_cfg.endpoint;
        if (!dado.trimmed().isEmpty())
            return dado.trimmed();
        if (!deLaFila || !m_ctx.db)
            return {};
        return m_ctx.db
            ->scalar(QStringLiteral("SELECT URLPOST FROM PACS WHERE UPPER(TRIM(PAC)) = ? ORDER BY ID"), {kPacDFacture})
            .toString()
            .trimmed();
    }

    // The series' key goes only where the installation says.
    bool destinoLlave(const QString &endpoint, QString *mensaje) const
    {
        return DestinoPermitidoLlave(kPacDFacture, endpoint, {m_cfg.endpoint}, mensaje);
    }

    QString sinDireccion() const
    {
        return m_cfg.pruebas ? QStringLiteral("No está configurada la dirección de pruebas del servicio DFacture.")
                             : QStringLiteral("No está configurada la dirección del servicio DFacture.");
    }

    Respuesta enviar(const Llamada &l) const
    {
        Respuesta r;
        EnvioSoap envio;
        envio.endpoint = l.endpoint;
        envio.soapAction = l.soapAction ? *l.soapAction : m_cfg.soapAction(l.operacion);
        envio.envelope = sobre(l);
        envio.serie = l.serie;
        envio.folio = l.folio;
        envio.ventana = l.ventana;
        envio.indicador = l.indicador;
        envio.http = m_ctx.http;
        for (int i = 0; i < std::max(1, l.intentos); ++i) {
            r.envio = EnviarPeticionSOAP(envio);
            // Only a request that never left is repeated.
            if (r.envio.respondio || r.envio.estado != EstadoTimbrado::NoEnviado || r.envio.statusHttp.isEmpty())
                break;
        }
        crypto::cleanse(envio.envelope);
        // A fault comes with an error status; its body is still the PAC's answer.
        if (r.envio.http.body.isEmpty())
            return r;
        r.doc = xml::Document::parse(r.envio.http.body, &r.errorXml);
        if (r.doc.isNull())
            return r;
        r.errorXml.clear();
        r.resultado = r.doc.selectNode(QStringLiteral("/*[local-name()='Envelope']/*[local-name()='Body']/"
                                                      "*[local-name()='%1Response']/*[local-name()='%1Result']")
                                           .arg(l.operacion));
        return r;
    }

private:
    QByteArray sobre(const Llamada &l) const
    {
        xml::Writer::Layout plano;
        plano.indent = false;
        xml::Writer w(plano);
        w.declaration();
        w.startElement(u"s:Envelope");
        w.attribute(u"xmlns:s", kNsSoap);
        w.startElement(u"s:Body");
        w.startElement(l.operacion);
        w.attribute(u"xmlns", m_cfg.espacioNombres);
        auto hoja = [&](const QString &nombre, const QString &valor) {
            w.startElement(nombre);
            w.text(valor);
            w.endElement();
        };
        hoja(QStringLiteral("user"), m_cfg.usuario.trimmed());
        hoja(QStringLiteral("password"), m_password);
        for (const auto &[nombre, valor] : l.campos)
            hoja(nombre, valor);
        w.endElement();
        w.endElement();
        w.endElement();
        return w.finish();
    }

    const ContextoPac &m_ctx;
    const ConfiguracionDFacture &m_cfg;
    const AbrirPassword &m_abrir;
    QString m_password;
};

// The stamp element from the six fields of the result's Timbre.
QByteArray timbreDeCampos(const xml::Node &t)
{
    auto valor = [&](const char *nombre) {
        const xml::Node n = t.firstChildElement(QLatin1String(nombre));
        return n.isNull() ? QString() : n.text();
    };
    xml::Writer::Layout plano;
    plano.indent = false;
    xml::Writer w(plano);
    w.startElement(u"tfd:TimbreFiscalDigital");
    w.attribute(u"xmlns:tfd", kNsTimbre);
    w.attribute(u"xmlns:xsi", kNsXsi);
    w.attribute(u"xsi:schemaLocation", kNsTimbre + QLatin1Char(' ') + kUbicacionTfd11);
    w.attribute(u"Version", u"1.1");
    for (const char *a : {"UUID", "FechaTimbrado", "RfcProvCertif"})
        w.attribute(QString::fromLatin1(a), valor(a));
    w.optionalAttribute(u"Leyenda", valor("Leyenda"));
    for (const char *a : {"SelloCFD", "NoCertificadoSAT", "SelloSAT"})
        w.attribute(QString::fromLatin1(a), valor(a));
    w.endElement();
    return w.finish();
}

QByteArray leerArchivo(const QString &ruta, QString *error)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("No se pudo leer el archivo %1: %2").arg(ruta, f.errorString());
        return {};
    }
    return f.readAll();
}

// 100.00 -> "100", 12.340 -> "12.34": the total as the PAC compares it.
QString totalPlano(const QString &total)
{
    QString t = total.trimmed();
    t.remove(QLatin1Char(','));
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// The acknowledgement's bytes once decoded: every UTF-8 byte-order mark
// taken out, then from its first '<' on (bytes before it are not part of
// the document; one without any '<' stays whole).
QByteArray acuseDe(const QString &base64)
{
    auto bytes = crypto::base64Decode(base64.trimmed());
    if (!bytes)
        return {};
    bytes->replace(QByteArrayView("\xEF\xBB\xBF"), QByteArrayView());
    const qsizetype i = bytes->indexOf('<');
    return i < 0 ? *bytes : bytes->mid(i);
}

// An HTTP answer came back, whatever its status; false when the endpoint
// could not be reached, no answer arrived or nothing was sent.
bool hayRespuesta(const RespuestaEnvio &e)
{
    return !e.statusHttp.isEmpty() && e.http.error != net::NetError::TransportError &&
           e.http.error != net::NetError::Timeout;
}

} // namespace

ConfiguracionDFacture ConfiguracionDFacture::deInstalacion()
{
    ConfiguracionDFacture c;
    if (const auto ajustes = settings::Instalacion()) {
        c.usuario = ajustes->value(kAjusteDFactureUsuario).trimmed();
        c.passwordAlmacenada = ajustes->value(kAjusteDFacturePassword);
        if (const QString v = ajustes->value(kAjusteDFactureEspacioNombres).trimmed(); !v.isEmpty())
            c.espacioNombres = v;
        c.pruebas = ajustes->value(kAjusteDFactureAmbiente).trimmed().toUpper() == kAmbientePruebas;
        c.endpoint = ajustes->value(c.pruebas ? kAjusteDFactureEndpointPruebas : kAjusteDFactureEndpoint).trimmed();
    }
    if (!c.espacioNombres.endsWith(QLatin1Char('/')))
        c.espacioNombres += QLatin1Char('/');
    return c;
}

void ConfiguracionDFacture::cuentaDescargada(db::Db *db, const QString &rfcRegistro)
{
    if (!db || (!usuario.trimmed().isEmpty() && !passwordAlmacenada.isEmpty()))
        return;
    // The names compared as the server's collation did: any case, no trailing blanks.
    for (const auto &[sql, parametros] :
         {std::pair{QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM USUARIOSPACS WHERE UPPER(TRIM(PAC)) = ? AND "
                                   "UPPER(TRIM(RFC)) = ?"),
                    QVariantList{kPacDFacture, rfcRegistro.trimmed().toUpper()}},
          std::pair{QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM PACS WHERE UPPER(TRIM(PAC)) = ? ORDER BY ID"),
                    QVariantList{kPacDFacture}}}) {
        db::Query q = db->query(sql, parametros);
        if (!q.ok() || !q.next())
            continue;
        const QString u = q.text(QStringLiteral("USUARIOPAC")).trimmed();
        QString p = q.text(QStringLiteral("PASSWORDPAC"));
        if (!u.isEmpty() && !p.isEmpty()) {
            usuario = u;
            passwordAlmacenada = p;
            crypto::cleanse(p);
            return;
        }
        crypto::cleanse(p);
    }
}

QString ConfiguracionDFacture::soapAction(const QString &operacion) const
{
    return espacioNombres + QStringLiteral("IWSTimbradoSOAP/") + operacion;
}

// ---------------------------------------------------------------- stamping

ClienteDFacture::ClienteDFacture(ContextoPac ctx, ConfiguracionDFacture cfg, AbrirPassword abrir)
    : m_ctx(std::move(ctx)), m_cfg(std::move(cfg)), m_abrir(std::move(abrir))
{
}

namespace {

Q_LOGGING_CATEGORY(lcDFacture, "nuv.stamping.dfacture")

// A withholding receipt's stamp that could not be read or stored has one
// text for the user; the reason goes to the log.
void soloDatosTimbre(ResultadoTimbrado &r)
{
    qCWarning(lcDFacture) << r.mensaje;
    r.mensaje = kMsgDatosTimbre;
}

} // namespace

ResultadoTimbrado ClienteDFacture::timbrar(const SolicitudTimbrado &s)
{
    ResultadoTimbrado r;
    r.pac = nombre();
    r.intentos = 1;
    const QString doc = documento(s.serie, s.folio);
    const bool retencion = s.tipo == TipoDocumentoPac::Retenciones;
    if (s.xmlSellado.trimmed().isEmpty()) {
        r.mensaje = QStringLiteral("El documento %1 no tiene guardado su XML sellado; no se envió a DFacture.").arg(doc);
        return r;
    }
    if (!m_ctx.db) {
        r.mensaje = QStringLiteral("No hay conexión a la base de datos de la empresa.");
        return r;
    }
    Servicio servicio(m_ctx, m_cfg, m_abrir);
    if (!servicio.abrirCuenta(&r.mensaje)) {
        r.falta = FaltaPac::Cuenta;
        return r;
    }
    Llamada l;
    l.operacion = retencion ? QStringLiteral("TimbrarRetenciones") : QStringLiteral("TimbrarCFDI33");
    l.soapAction = s.soapAction;
    l.endpoint = servicio.endpoint(s.endpoint);
    if (l.endpoint.isEmpty()) {
        r.mensaje = servicio.sinDireccion();
        r.falta = FaltaPac::Direccion;
        return r;
    }
    // The stored bytes exactly as sealed.
    l.campos = {{QStringLiteral("xml"), crypto::base64Encode(s.xmlSellado)}};
    l.serie = s.serie;
    l.folio = s.folio;
    l.ventana = m_ctx.ventana;
    l.indicador = true;
    const Respuesta resp = servicio.enviar(l);
    r.statusHttp = resp.envio.statusHttp;
    if (!resp.envio.respondio) {
        r.estado = resp.envio.estado;
        r.mensaje = resp.envio.mensaje;
        r.causa = resp.envio.causa;
        if (retencion)
            r.mensaje.replace(QStringLiteral("Al Timbrar la Factura: "), QStringLiteral("Al Timbrar el Recibo: "));
        return r;
    }

    // The PAC answered: no other PAC is tried. Only an answer that can be
    // read, with its result code, says whether it stamped; any other leaves
    // the document maybe stamped there.
    r.estado = EstadoTimbrado::Desconocido;
    if (!resp.errorXml.isEmpty() || resp.doc.isNull()) {
        r.mensaje = resp.falla();
        return r;
    }
    const QString codigo = resp.campo(QStringLiteral("codigo")).trimmed();
    const auto problema = [&] {
        return QStringLiteral("Problema: \r\nDocumento: ") + doc + QStringLiteral("\r\n Código: ") + codigo +
               QStringLiteral("\r\n Mensaje: ") + resp.campo(QStringLiteral("mensaje")) + QStringLiteral("\r\n Detalle: ") +
               resp.campo(QStringLiteral("mensajedetallado"));
    };
    if (!resp.tieneCampo(QStringLiteral("codigo")) || codigo.isEmpty()) {
        // Without a code the answer does not say it did not stamp: the state
        // stays open. A receipt's answer is told as the refusal it reads as.
        r.mensaje = retencion && resp.tieneCampo(QStringLiteral("codigo"))
                        ? problema()
                        : QStringLiteral(" Error: 0\r\nDescripciónLa respuesta de DFacture no contiene el código de resultado");
        return r;
    }
    r.estado = EstadoTimbrado::Rechazado;
    if (codigo != QLatin1String("100") && codigo != QLatin1String("506")) {
        r.codigo = codigo;
        r.mensaje = problema();
        return r;
    }

    // Stamped now (100) or before (506): the stamp is read by name from the
    // returned document, or made from the result's own fields.
    QByteArray timbre;
    const QString xmlTimbrado = resp.campo(QStringLiteral("xml")).trimmed();
    if (!xmlTimbrado.isEmpty()) {
        if (const auto bytes = crypto::base64Decode(xmlTimbrado))
            if (const auto t = LeerTimbre(*bytes))
                timbre = t->texto;
    } else if (const xml::Node t = resp.resultado.firstChildElement(QStringLiteral("Timbre"));
               !t.isNull() && codigo == QLatin1String("100")) {
        timbre = timbreDeCampos(t);
    }
    if (timbre.isEmpty()) {
        // The PAC holds a stamp of this document that did not arrive.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = kMsgDatosTimbre + QStringLiteral(" del documento ") + doc +
                    QStringLiteral(": DFacture respondió con el código ") + codigo + QStringLiteral(" sin el timbre.");
        if (retencion)
            soloDatosTimbre(r);
        return r;
    }
    const ResultadoGuardado g = GuardarTimbre(m_ctx, timbre, s.serie, s.folio, s.xmlSellado);
    if (!g.guardado) {
        // The PAC stamped: what failed here leaves the document maybe stamped.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = g.mensaje;
        if (retencion)
            soloDatosTimbre(r);
        return r;
    }
    r.estado = EstadoTimbrado::Timbrado;
    r.uuid = g.uuid;
    r.avisos << g.avisos;
    return r;
}

// ------------------------------------------------------------ cancellation

namespace {

struct MensajeCodigo {
    const char *codigo;
    const char *texto;
};

constexpr MensajeCodigo kMensajesCancelacion[] = {
        {"201", "El Documento Electronico ha sido Cancelalado"},
        {"202", "El UUID ha sido Previamente Cancelado"},
        {"203", "UUID No aplicable para cancelación"},
        {"205", "UUID No existe"},
        {"402", "El UUID enviado no tiene un formato correcto"},
        {"602", "Comprobante no encontrado."},
        {"211", "Comprobante enviado a Cancelar, Pendiente de respuesta."},
        {"214", "Comprobante en Proceso de cancelación."},
};

// The code's own text, or null for a code the service does not know (a
// withholding receipt's answer knows 201 to 205 only).
QString textoDeCodigo(const QString &codigo, bool retencion)
{
    const int conocidos = retencion ? 4 : 8;
    for (int i = 0; i < conocidos; ++i)
        if (codigo == QLatin1String(kMensajesCancelacion[i].codigo))
            return QString::fromUtf8(kMensajesCancelacion[i].texto);
    return {};
}

// What the user is told of each cancellation code; a code the service does
// not know is told as received.
QString mensajeCancelacion(const QString &codigo, const QString &recibido, const QString &mensajePac, bool retencion)
{
    const QString propio = textoDeCodigo(codigo, retencion);
    if (!propio.isNull())
        return propio;
    return QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo ") + recibido + QStringLiteral(": ") +
           mensajePac;
}

// The answer's code and the PAC's message, or why there is none.
bool leerCodigo(const Respuesta &resp, QString &codigo, QString &mensaje)
{
    codigo = resp.campo(QStringLiteral("codigo")).trimmed();
    mensaje = resp.campo(QStringLiteral("mensaje"));
    if (resp.envio.respondio && !codigo.isEmpty())
        return true;
    const QString porQue = resp.falla();
    mensaje = resp.envio.http.body.isEmpty()
                  ? kMsgSinConexion
                  : QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nLa respuesta de DFacture no trae "
                                   "código de resultado. ") +
                        porQue;
    return false;
}

struct Sellos {
    QString certificado; // Base64 of the files
    QString llave;
    QString password;
    QByteArray pfx;
    ~Sellos()
    {
        crypto::cleanse(llave);
        crypto::cleanse(password);
        crypto::cleanse(pfx);
    }
};

} // namespace

ClienteCancelacionDFacture::ClienteCancelacionDFacture(ContextoPac ctx, ConfiguracionDFacture cfg, AbrirPassword abrir,
                                                       LeerCredenciales credenciales)
    : m_ctx(std::move(ctx)), m_cfg(std::move(cfg)), m_abrir(std::move(abrir)), m_credenciales(std::move(credenciales))
{
}

namespace {

// No container: the two boxes of the withholding clients, naming where the
// container would stand; nothing more is said.
void sinContenedor()
{
    ui::messages().info(QStringLiteral("El Archivo Especificado en : ") + signing::RutaContenedorPFX()
                            + QStringLiteral(" de NUV No Existe o no Contiene el Archivo"),
                        QStringLiteral("NUVFAC"));
    ui::messages().error(signing::kMsgErrorPfx, QStringLiteral("NUVFAC"));
}

// The series' certificate and key as the PAC takes them; the container only
// when asked. Nothing is written to disk.
bool leerSellos(const LeerCredenciales &leer, const QString &serie, bool conPfx, Sellos &s, QString *mensaje)
{
    QString e;
    auto porQue = signing::RegistroSeries::FallaCredenciales::SinSerie;
    std::optional<signing::CredencialesSerie> c = leer ? leer(serie, &e, &porQue) : std::nullopt;
    // A withholding receipt of a series without its seal is not sent, and
    // nothing is said of it; a sealed password that does not open is told
    // as a container that cannot be made.
    if (!c && !(conPfx && porQue == signing::RegistroSeries::FallaCredenciales::SinPassword)) {
        if (conPfx)
            mensaje->clear();
        else
            *mensaje = kMsgSinSellosDFacture;
        return false;
    }
    if (!c) {
        sinContenedor();
        mensaje->clear();
        return false;
    }
    s.password = c->password.trimmed();
    crypto::cleanse(c->password);
    QByteArray cer = leerArchivo(c->rutaCer, &e);
    QByteArray key = cer.isEmpty() ? QByteArray() : leerArchivo(c->rutaKey, &e);
    bool ok = !cer.isEmpty() && !key.isEmpty();
    if (ok) {
        s.certificado = crypto::base64Encode(cer);
        s.llave = crypto::base64Encode(key);
    }
    crypto::cleanse(key);
    if (ok && conPfx) {
        std::optional<QByteArray> pfx = signing::CrearContenedorPFX(c->rutaKey, c->rutaCer, s.password, &e);
        ok = pfx.has_value();
        if (ok)
            s.pfx = std::move(*pfx);
    }
    if (!ok && conPfx) {
        sinContenedor();
        mensaje->clear();
    } else if (!ok) {
        // The cancellation fails without a text of its own; the window says so.
        qCWarning(lcDFacture).noquote() << "series" << serie << "seal files not read:" << e;
        mensaje->clear();
    }
    return ok;
}

// The acknowledgement of a cancelled UUID. A read-only query: asked again
// while no answer arrives, and its acknowledgement read whatever the HTTP
// status.
Respuesta pideAcuse(Servicio &servicio, const QString &endpoint, const QString &uuid, const SolicitudCancelacion &s)
{
    Llamada acuse;
    acuse.operacion = QStringLiteral("AcuseCancelacion");
    acuse.endpoint = endpoint;
    acuse.campos = {{QStringLiteral("uuid"), uuid}};
    acuse.serie = s.serie;
    acuse.folio = s.folio;
    acuse.intentos = 1;
    Respuesta ra;
    for (int i = 0; i < kIntentosCancelacion; ++i) {
        ra = servicio.enviar(acuse);
        if (ra.envio.statusHttp.isEmpty() || hayRespuesta(ra.envio))
            break;
    }
    return ra;
}

// A CFDI's answer: its code as received decides, and is stored so; an
// answer that is not XML, a fault or one without a code is the empty code.
// "201" and "202" bring the acknowledgement, stored and filed as
// delivered, empty when it cannot be fetched.
ResultadoCancelacion respuestaCfdi(Servicio &servicio, const Respuesta &resp, const QString &endpointServicio,
                                   const QString &uuid, const SolicitudCancelacion &s, ResultadoCancelacion r)
{
    if (!hayRespuesta(resp.envio)) {
        r.mensaje = kMsgSinConexion;
        return r;
    }
    const QString codigo = resp.campo(QStringLiteral("codigo"));
    r.respondio = true;
    r.codigo = codigo;
    r.codigoTalCual = true;
    r.mensaje = mensajeCancelacion(codigo, codigo, resp.campo(QStringLiteral("mensaje")), false);
    if (codigo != QLatin1String("201") && codigo != QLatin1String("202")) {
        // A code of the service's own keeps the stored acknowledgement; any
        // other, the empty one included, empties it.
        r.acuseSinCambio = !textoDeCodigo(codigo, false).isNull();
        r.acuseVacio = !r.acuseSinCambio;
        return r;
    }
    if (!endpointServicio.isEmpty())
        r.acuse = acuseDe(pideAcuse(servicio, endpointServicio, uuid, s).campo(QStringLiteral("acuse")));
    // The file is written whatever came, empty when nothing.
    r.archivoAcuse = true;
    r.acuseVacio = r.acuse.isEmpty();
    return r;
}

} // namespace

bool ClienteCancelacionDFacture::sellosDeSerie(const QString &serie, QString *mensaje)
{
    QString e;
    std::optional<signing::CredencialesSerie> c = m_credenciales ? m_credenciales(serie, &e, nullptr) : std::nullopt;
    if (!c) {
        *mensaje = kMsgSinSellosDFacture;
        return false;
    }
    crypto::cleanse(c->password);
    return true;
}

namespace {

// A withholding receipt's answer to its cancellation, read whatever its
// HTTP status; the acknowledgement is asked for after 201 and 202.
ResultadoCancelacion respuestaRetencion(Servicio &servicio, const Respuesta &resp, const QString &endpointServicio,
                                        const QString &uuid, const SolicitudCancelacion &s, ResultadoCancelacion r)
{
    QString codigo, mensajePac;
    bool leido = leerCodigo(resp, codigo, mensajePac);
    if (!leido && !codigo.isEmpty()) {
        mensajePac = resp.campo(QStringLiteral("mensaje"));
        leido = true;
    }
    if (!leido) {
        if (resp.envio.http.body.isEmpty()) {
            r.mensaje = mensajePac;
            return r;
        }
        // An answer that cannot even be loaded (a proxy's page) is no
        // answer: nothing is stored.
        if (resp.doc.isNull()) {
            r.mensaje = kMsgSinConexion;
            return r;
        }
        // An answer that came with no code is the empty code, told and stored.
        codigo.clear();
        mensajePac = resp.campo(QStringLiteral("mensaje"));
    }
    r.respondio = true;
    r.codigo = codigo;
    // The code is told from the table blanks aside; a code the table does
    // not know is stored and shown as received.
    const bool conocido = !textoDeCodigo(codigo, true).isNull();
    const QString recibido = !conocido ? resp.campo(QStringLiteral("codigo")) : codigo;
    r.mensaje = mensajeCancelacion(codigo, recibido, mensajePac, true);
    if (codigo != QLatin1String("201") && codigo != QLatin1String("202")) {
        // A code of the service's own keeps the stored acknowledgement; any
        // other, the empty one included, empties it.
        r.acuseSinCambio = conocido;
        r.acuseVacio = !r.acuseSinCambio;
        if (!conocido) {
            r.codigo = recibido;
            r.codigoTalCual = true;
        }
        return r;
    }

    const Respuesta ra = pideAcuse(servicio, endpointServicio, uuid, s);
    r.acuse = acuseDe(ra.campo(QStringLiteral("acuse")));
    // The acknowledgement file is written whatever came, empty when nothing.
    r.archivoAcuse = true;
    if (r.acuse.isEmpty()) {
        // Stored with an empty acknowledgement. An answer without one says
        // nothing more; a query that got no answer is told.
        r.acuseVacio = true;
        if (!ra.envio.respondio)
            r.mensaje += QStringLiteral("\r\nNo se pudo obtener el acuse de cancelación de DFacture: ") + ra.falla();
    }
    return r;
}

// The container of a withholding receipt's series goes first; the
// cancellation follows whatever the PAC said of it (it may hold the
// container already). A container refused (any code but "100") is sent
// again, up to the bound.
void subePfx(Servicio &servicio, const Llamada &base, const QString &endpoint, const QString &rfc, const Sellos &sellos)
{
    Llamada pfx = base;
    pfx.operacion = QStringLiteral("SubirPFX");
    pfx.endpoint = endpoint;
    pfx.campos = {{QStringLiteral("rfc"), rfc}, {QStringLiteral("pfx"), crypto::base64Encode(sellos.pfx)}};
    pfx.intentos = 1;
    for (int i = 0; i < kIntentosCancelacion; ++i) {
        const Respuesta subida = servicio.enviar(pfx);
        if (subida.envio.respondio && subida.campo(QStringLiteral("codigo")).trimmed() == u"100")
            break;
    }
    for (auto &[nombre, valor] : pfx.campos)
        crypto::cleanse(valor);
}

} // namespace

ResultadoCancelacion ClienteCancelacionDFacture::cancelar(const SolicitudCancelacion &s)
{
    ResultadoCancelacion r;
    r.pac = nombre();
    const QString doc = documento(s.serie, s.folio);
    const QString uuid = s.uuid.trimmed();
    // A CFDI's request carries the UUID and the receiver's RFC as stored.
    const QString uuidGuardado = s.uuid;
    const QString motivo = s.motivo.trimmed();
    const QString sustituto = motivo == QLatin1String("01") ? s.folioSustitucion.trimmed() : QString();
    switch (RevisaSolicitudCancelacion(s)) {
    case FallaSolicitudCancelacion::Ninguna:
        break;
    case FallaSolicitudCancelacion::SinUuid:
        r.mensaje = QStringLiteral("El documento %1 no tiene folio fiscal (UUID); no se envió la cancelación.").arg(doc);
        return r;
    case FallaSolicitudCancelacion::MotivoInvalido:
        r.mensaje = QStringLiteral("El motivo de cancelación \"%1\" no es uno de los del SAT (01 a 04).").arg(motivo);
        return r;
    case FallaSolicitudCancelacion::SinSustituto:
    case FallaSolicitudCancelacion::SustitutoIgual:
    case FallaSolicitudCancelacion::SustitutoMalFormado:
        r.mensaje = QStringLiteral("El motivo 01 requiere el folio fiscal del comprobante que sustituye al cancelado, "
                                   "distinto del que se cancela.");
        return r;
    }
    const bool retencion = s.tipo == TipoDocumentoPac::Retenciones;
    // A CFDI's series seals come first: a series without them is told so
    // before the account or the address is looked at.
    Sellos sellos;
    if (!retencion && !leerSellos(m_credenciales, s.serie, false, sellos, &r.mensaje))
        return r;
    Servicio servicio(m_ctx, m_cfg, m_abrir);
    // A CFDI's cancellation carries the account as the settings hold it.
    if (!servicio.abrirCuenta(&r.mensaje, !retencion))
        return r;
    // The acknowledgement and the container go to the service's address. A
    // CFDI's cancellation goes to the PAC row's cancellation address; only a
    // row without one (a fresh installation) leaves it to the installation's
    // own address, nowhere when there is none either. A withholding
    // receipt's goes where the PAC row says; a test installation keeps to
    // its test address.
    const QString endpointServicio = servicio.endpoint();
    const bool aLaFila = retencion && !m_cfg.pruebas;
    const bool direccionPropia = !retencion && s.endpoint.trimmed().isEmpty();
    const QString endpointCancelacion = aLaFila || (!retencion && !direccionPropia) ? s.endpoint.trimmed()
                                                                                    : servicio.endpoint({}, false);
    if (retencion && ((endpointCancelacion.isEmpty() && !aLaFila) || endpointServicio.isEmpty())) {
        r.mensaje = servicio.sinDireccion();
        return r;
    }
    if ((!endpointCancelacion.isEmpty() && !servicio.destinoLlave(endpointCancelacion, &r.mensaje))
        || (retencion && !servicio.destinoLlave(endpointServicio, &r.mensaje)))
        return r;
    if (retencion && !leerSellos(m_credenciales, s.serie, true, sellos, &r.mensaje))
        return r;

    Llamada l;
    l.serie = s.serie;
    l.folio = s.folio;
    l.intentos = kIntentosCancelacion;
    if (retencion)
        subePfx(servicio, l, endpointServicio, s.rfcEmisor, sellos);
    // No address to send the cancellation to: no attempt reaches the PAC.
    if (endpointCancelacion.isEmpty()) {
        r.mensaje = kMsgSinConexion;
        return r;
    }
    if (retencion) {
        l.operacion = QStringLiteral("CancelacionRetenciones");
        l.campos = {{QStringLiteral("rfc"), s.rfcEmisor},
                    {QStringLiteral("uuid"), uuid},
                    {QStringLiteral("password_pfx"), sellos.password}};
    } else {
        l.operacion = QStringLiteral("CancelarCFDI");
        l.campos = {{QStringLiteral("rfcEmisor"), s.rfcEmisor},
                    {QStringLiteral("rfcReceptor"), s.rfcReceptor},
                    {QStringLiteral("uuid"), uuidGuardado},
                    {QStringLiteral("total"), totalPlano(s.total)},
                    {QStringLiteral("certificado"), sellos.certificado},
                    {QStringLiteral("llave"), sellos.llave},
                    {QStringLiteral("password_llave"), sellos.password}};
    }
    l.campos.append({QStringLiteral("motivo"), motivo});
    l.campos.append({QStringLiteral("folioSustitucion"), sustituto});
    // The request goes with the PACS row's text as it stands, an empty one
    // too, whichever address carries it.
    l.soapAction = s.soapAction;
    l.endpoint = endpointCancelacion;
    Respuesta resp;
    // An attempt that brought nothing to read is sent again, up to the
    // bound; a cancellation may repeat. For a withholding receipt that is
    // also an answer that does not load (a proxy's page); a CFDI's answer
    // is read whatever came with its status.
    l.intentos = 1;
    for (int i = 0; i < kIntentosCancelacion; ++i) {
        resp = servicio.enviar(l);
        if (resp.envio.statusHttp.isEmpty() || (retencion ? !resp.doc.isNull() : hayRespuesta(resp.envio)))
            break;
    }
    for (auto &[nombre, valor] : l.campos)
        crypto::cleanse(valor);
    r.statusHttp = resp.envio.statusHttp;
    if (!retencion)
        return respuestaCfdi(servicio, resp, endpointServicio, uuidGuardado, s, std::move(r));
    return respuestaRetencion(servicio, resp, endpointServicio, uuid, s, std::move(r));
}

// ------------------------------------------------------------ receiver side

namespace {

ResultadoReceptor receptorSinEnvio(const QString &mensaje)
{
    ResultadoReceptor r;
    r.pac = kPacDFacture;
    r.mensaje = mensaje;
    return r;
}

// The branches' invoice series, in branch order.
QStringList seriesSucursales(db::Db *db)
{
    QStringList series;
    if (!db)
        return series;
    db::Query q = db->query(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES ORDER BY SUCURSAL"));
    while (q.ok() && q.next())
        if (const QString s = q.text(QStringLiteral("SERIEFACTURA")).trimmed(); !s.isEmpty() && !series.contains(s))
            series << s;
    return series;
}

const QHash<QString, QString> &mensajesAceptacion()
{
    static const QHash<QString, QString> m{
        {QStringLiteral("1001"), QStringLiteral("No existen peticiones de cancelación en espera de respuesta para el UUID.")},
        {QStringLiteral("1002"), QStringLiteral("Ya se recibió una respuesta para la petición de cancelación del UUID.")},
        {QStringLiteral("1003"), QStringLiteral("Sello No Corresponde al RFC Receptor.")},
        {QStringLiteral("1004"), QStringLiteral("Existe más de una petición de cancelación para el mismo UUID.")},
        {QStringLiteral("1005"), QStringLiteral("El UUID es nulo no posee el formato correcto.")},
        {QStringLiteral("1006"), QStringLiteral("Se rebaso el número máximo de solicitudes permitidas.")},
    };
    return m;
}

const QString kMsgProblemasPendientes = QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ");

// The code of a receiver-side answer. An answer that came with no usable
// code reads as the empty code, with the PAC's message; only an exchange
// that brought nothing back is no answer.
bool codigoReceptor(const Respuesta &resp, ResultadoReceptor &r)
{
    if (leerCodigo(resp, r.codigo, r.mensaje))
        return true;
    if (resp.envio.http.body.isEmpty())
        return false;
    r.codigo.clear();
    r.mensaje = resp.campo(QStringLiteral("mensaje"));
    return true;
}

} // namespace

namespace {

// The certificate and key of the first branch invoice series that has them.
// Files of that series that cannot be read fail the call without a word.
bool sellosSucursal(const LeerCredenciales &leer, db::Db *db, Sellos &s, QString *mensaje)
{
    for (const QString &serie : seriesSucursales(db)) {
        if (leerSellos(leer, serie, false, s, mensaje))
            return true;
        if (*mensaje != kMsgSinSellosDFacture) {
            mensaje->clear();
            return false;
        }
    }
    *mensaje = kMsgSinSellosDFacture;
    return false;
}

// A text the answer leaves out is stored empty, never NULL.
QString textoGuardado(const QString &t) { return t.isNull() ? QStringLiteral("") : t; }

} // namespace

ResultadoReceptor ClienteCancelacionDFacture::consultarPendientes(const QString &rfcReceptor)
{
    // No receiver: nothing is asked and nothing is said.
    if (rfcReceptor.isEmpty())
        return receptorSinEnvio({});
    Servicio servicio(m_ctx, m_cfg, m_abrir);
    QString mensaje;
    if (!servicio.abrirCuenta(&mensaje, true))
        return receptorSinEnvio(mensaje);
    Llamada l;
    l.operacion = QStringLiteral("ConsultarPendientesCFDI");
    l.endpoint = servicio.endpoint();
    if (l.endpoint.isEmpty())
        return receptorSinEnvio(servicio.sinDireccion());
    l.campos = {{QStringLiteral("rfcReceptor"), rfcReceptor}};
    l.intentos = kIntentosCancelacion;
    const Respuesta resp = servicio.enviar(l);
    ResultadoReceptor r = receptorSinEnvio({});
    r.statusHttp = resp.envio.statusHttp;
    if (!codigoReceptor(resp, r))
        return r;
    r.respondio = true;
    const QString pac = r.mensaje;
    if (r.codigo == QLatin1String("1100")) {
        r.mensaje.clear();
        // One UUID per element, or a list of them inside it.
        for (const xml::Node &n : resp.resultado.selectNodes(QStringLiteral(".//*[local-name()='uuids']"))) {
            const QList<xml::Node> items = n.childElements();
            for (const xml::Node &i : items.isEmpty() ? QList<xml::Node>{n} : items)
                if (const QString u = i.text().trimmed(); !u.isEmpty())
                    r.pendientes.append({u, textoGuardado({})});
        }
    } else if (r.codigo == QLatin1String("1101")) {
        r.mensaje = pac.isEmpty() ? QStringLiteral("No hay documentos pendientes") : pac;
    } else {
        r.mensaje = kMsgProblemasPendientes + pac;
    }
    return r;
}

ResultadoReceptor ClienteCancelacionDFacture::aceptarRechazar(const QString &rfcReceptor, const QString &uuid,
                                                              const QString &respuesta)
{
    // The console's caption ("Aceptacion", "Rechazo") in the service's words;
    // any other answer goes with both empty.
    const QString que = respuesta.toUpper();
    Servicio servicio(m_ctx, m_cfg, m_abrir);
    QString mensaje;
    if (!servicio.abrirCuenta(&mensaje, true))
        return receptorSinEnvio(mensaje);
    Llamada l;
    l.operacion = QStringLiteral("AceptacionRechazoCFDI");
    l.endpoint = servicio.endpoint();
    if (l.endpoint.isEmpty())
        return receptorSinEnvio(servicio.sinDireccion());
    Sellos sellos;
    if (!servicio.destinoLlave(l.endpoint, &mensaje) || !sellosSucursal(m_credenciales, m_ctx.db, sellos, &mensaje))
        return receptorSinEnvio(mensaje);
    if (rfcReceptor.isEmpty())
        return receptorSinEnvio({});
    const bool acepta = que == QLatin1String("ACEPTACION");
    const bool rechaza = que == QLatin1String("RECHAZO");
    l.campos = {{QStringLiteral("rfc"), rfcReceptor},
                {QStringLiteral("certificado"), sellos.certificado},
                {QStringLiteral("llave"), sellos.llave},
                {QStringLiteral("password_llave"), sellos.password},
                {QStringLiteral("aceptacion"), acepta ? uuid : QString()},
                {QStringLiteral("rechazo"), rechaza ? uuid : QString()}};
    l.intentos = kIntentosCancelacion;
    const Respuesta resp = servicio.enviar(l);
    for (auto &[nombre, valor] : l.campos)
        crypto::cleanse(valor);
    ResultadoReceptor r = receptorSinEnvio({});
    r.statusHttp = resp.envio.statusHttp;
    if (!codigoReceptor(resp, r))
        return r;
    r.respondio = true;
    const QString pac = r.mensaje;
    if (r.codigo == QLatin1String("1000")) {
        r.mensaje.clear();
        // Each request's own result: only "1000" means the answer was taken.
        for (const xml::Node &n : resp.resultado.selectNodes(QStringLiteral(".//*[local-name()='ListaResultado']"))) {
            const xml::Node c = n.firstChildElement(QStringLiteral("codigo"));
            const xml::Node id = n.firstChildElement(QStringLiteral("uuid"));
            const QString codigo = c.isNull() ? QString() : c.text().trimmed();
            if (codigo.isEmpty())
                continue;
            const QString status = codigo != QLatin1String("1000") ? mensajesAceptacion().value(codigo)
                                   : acepta || rechaza                 ? StatusRespuestaAceptada(acepta)
                                                                       : QString();
            r.resultados.append({id.isNull() ? QString() : id.text().trimmed(), codigo, textoGuardado(status)});
        }
    } else if (r.codigo == QLatin1String("1101")) {
        r.mensaje = pac.isEmpty() ? mensajesAceptacion().value(QStringLiteral("1001")) : pac;
    } else if (mensajesAceptacion().contains(r.codigo) && r.codigo != QLatin1String("1001")) {
        r.mensaje = mensajesAceptacion().value(r.codigo);
    } else {
        r.mensaje = kMsgProblemasPendientes + pac;
    }
    return r;
}

ResultadoReceptor ClienteCancelacionDFacture::consultarRelacionados(const QString &rfcReceptor, const QString &uuid)
{
    Servicio servicio(m_ctx, m_cfg, m_abrir);
    QString mensaje;
    if (!servicio.abrirCuenta(&mensaje, true))
        return receptorSinEnvio(mensaje);
    Llamada l;
    l.operacion = QStringLiteral("ConsultarRelacionadosCFDI");
    l.endpoint = servicio.endpoint();
    if (l.endpoint.isEmpty())
        return receptorSinEnvio(servicio.sinDireccion());
    if (!servicio.destinoLlave(l.endpoint, &mensaje))
        return receptorSinEnvio(mensaje);
    // Without the branch's certificate nothing is asked and nothing is said.
    Sellos sellos;
    if (!sellosSucursal(m_credenciales, m_ctx.db, sellos, &mensaje))
        return receptorSinEnvio({});
    l.campos = {{QStringLiteral("uuid"), uuid},
                {QStringLiteral("rfc"), rfcReceptor},
                {QStringLiteral("certificado"), sellos.certificado},
                {QStringLiteral("llave"), sellos.llave},
                {QStringLiteral("password_llave"), sellos.password}};
    const Respuesta resp = servicio.enviar(l);
    for (auto &[nombre, valor] : l.campos)
        crypto::cleanse(valor);
    ResultadoReceptor r = receptorSinEnvio({});
    r.statusHttp = resp.envio.statusHttp;
    if (!leerCodigo(resp, r.codigo, r.mensaje)) {
        // An answer without a usable code is passed over in silence.
        if (!resp.envio.http.body.isEmpty())
            r.mensaje.clear();
        return r;
    }
    r.respondio = true;
    if (r.codigo == QLatin1String("2000")) {
        r.mensaje.clear();
        const Campos listas{{QStringLiteral("UuidsRelacionadosHijos"), QStringLiteral("HIJO")},
                            {QStringLiteral("UuidsRelacionadosPadres"), QStringLiteral("PADRE")}};
        for (const auto &[lista, tipo] : listas) {
            const QString ruta = QStringLiteral(".//*[local-name()='%1']/*[local-name()='value']").arg(lista);
            // Each item's texts as they come between their tags.
            for (const xml::Node &v : resp.resultado.selectNodes(ruta)) {
                const xml::Node id = v.firstChildElement(QStringLiteral("Uuid"));
                const xml::Node emisor = v.firstChildElement(QStringLiteral("RfcEmisor"));
                r.relacionados.append({textoGuardado(id.isNull() ? QString() : id.text()),
                                       textoGuardado(emisor.isNull() ? QString() : emisor.text()), tipo});
            }
        }
    } else if (r.codigo == QLatin1String("2001")) {
        r.mensaje = QStringLiteral("No existen documentos relacionados al Folio Fiscal '%1'").arg(uuid);
    } else if (r.codigo == QLatin1String("2002")) {
        r.mensaje = QStringLiteral("El Folio Fiscal '%1' no pertenece al receptor").arg(uuid);
    } else if (r.codigo == QLatin1String("1101")) {
        r.mensaje = QStringLiteral("No existen peticiones para el RFC receptor");
    } else {
        // Any other code: nothing stored, nothing shown.
        r.mensaje.clear();
    }
    return r;
}

// ---------------------------------------------------------------- factories

namespace {

AbrirPassword abrirCuentaInstalacion()
{
    return [](const QString &almacenada) -> std::optional<QString> {
        const auto proteccion = company::ProteccionCuenta::deInstalacion();
        if (!proteccion)
            return std::nullopt;
        return proteccion->recuperar(almacenada);
    };
}

ConfiguracionDFacture configuracionDe(const ContextoPac &ctx)
{
    ConfiguracionDFacture c = ConfiguracionDFacture::deInstalacion();
    c.cuentaDescargada(ctx.db, ctx.rfcRegistro);
    return c;
}

} // namespace

std::unique_ptr<ClientePac> CrearClienteDFacture(const ContextoPac &ctx)
{
    return std::make_unique<ClienteDFacture>(ctx, configuracionDe(ctx), abrirCuentaInstalacion());
}

QByteArray AcuseCancelacionDFacture(const ContextoPac &ctx, const QString &serie, qint32 folio, const QString &uuid,
                                    QString *falla)
{
    const ConfiguracionDFacture cfg = configuracionDe(ctx);
    const AbrirPassword abrir = abrirCuentaInstalacion();
    Servicio servicio(ctx, cfg, abrir);
    QString mensaje;
    const QString endpoint = servicio.abrirCuenta(&mensaje) ? servicio.endpoint() : QString();
    if (endpoint.isEmpty()) {
        if (falla)
            *falla = mensaje.isEmpty() ? servicio.sinDireccion() : mensaje;
        return {};
    }
    SolicitudCancelacion s;
    s.serie = serie;
    s.folio = folio;
    const Respuesta ra = pideAcuse(servicio, endpoint, uuid, s);
    if (!ra.envio.respondio && falla)
        *falla = ra.falla();
    return acuseDe(ra.campo(QStringLiteral("acuse")));
}

std::unique_ptr<ClienteCancelacion> CrearClienteCancelacionDFacture(const ContextoPac &ctx)
{
    db::Db *db = ctx.db;
    LeerCredenciales credenciales = [db](const QString &serie, QString *error,
                                         signing::RegistroSeries::FallaCredenciales *falla)
        -> std::optional<signing::CredencialesSerie> {
        if (!db)
            return std::nullopt;
        const auto proteccion = signing::ProteccionClave::deInstalacion(error);
        if (!proteccion)
            return std::nullopt;
        const signing::RegistroSeries registro(*db, signing::CarpetaArchivosPrograma(), *proteccion);
        return registro.credenciales(serie, error, falla);
    };
    return std::make_unique<ClienteCancelacionDFacture>(ctx, configuracionDe(ctx),
                                                        abrirCuentaInstalacion(), std::move(credenciales));
}

} // namespace nuv::stamping
