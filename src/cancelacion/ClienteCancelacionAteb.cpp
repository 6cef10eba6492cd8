#include "cancelacion/ClienteCancelacionAteb.h"

#include "cancelacion/Acuse.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SolicitudesSat.h"
#include "platform/settings/Settings.h"
#include <QFile>
#include <QHash>

#include <algorithm>
#include "platform/xml/Dom.h"
#include "stamping/EnvioSoap.h"

namespace nuv::cancelacion {

using namespace stamping;

namespace {

const QString kNsSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

xml::Node hijo(const xml::Node &n, const QString &nombre)
{
    return n.isNull() ? xml::Node() : n.selectNode(QStringLiteral("*[local-name()='%1']").arg(nombre));
}

} // namespace

struct ClienteCancelacionAteb::Respuesta {
    bool leida = false;  // the result element with its code and message
    QString statusHttp;
    QString codigo;      // CodigoError
    QString mensaje;     // Mensaje
    QString acuse;       // XmlAcuseSAT, as text
    QByteArray cuerpo;   // the whole answer as received
};

// The PAC refused a receiver-side request: its code and message go back.
bool ClienteCancelacionAteb::rehusada(const Respuesta &a, ResultadoReceptor &r)
{
    if (a.codigo.isEmpty())
        return false;
    r.codigo = a.codigo;
    r.mensaje = QStringLiteral("Error al Procesar la Petición: Detalles: ") + a.codigo + QStringLiteral("\r\n Mensaje: ") + a.mensaje;
    return true;
}

ConfiguracionCancelacionAteb ConfiguracionCancelacionAteb::deInstalacion()
{
    ConfiguracionCancelacionAteb c;
    if (const auto ajustes = settings::Store::open()) {
        if (const QString v = ajustes->value(kAjusteNsCancelacionAteb).trimmed(); !v.isEmpty())
            c.espacioNombres = v;
        if (const QString v = ajustes->value(kAjusteUrlServiciosCancelacionAteb).trimmed(); !v.isEmpty())
            c.urlServicios = v;
        if (const QString v = ajustes->value(kAjusteNsCancelacionRetencionesAteb).trimmed(); !v.isEmpty())
            c.espacioNombresRetenciones = v;
    }
    while (c.espacioNombres.endsWith(QLatin1Char('/')))
        c.espacioNombres.chop(1);
    return c;
}

QString DecodificarEntidadesXML(QString texto)
{
    for (const auto &[entidad, caracter] : {std::pair{"&amp;", "&"}, std::pair{"&gt;", ">"}, std::pair{"&lt;", "<"},
                                            std::pair{"&quot;", "\""}, std::pair{"&apos;", "'"}})
        texto.replace(QLatin1String(entidad), QLatin1String(caracter));
    return texto;
}

QByteArray SinRetornos(QByteArray bytes)
{
    bytes.replace("\r\n", "");
    bytes.replace('\r', "");
    return bytes;
}

ClienteCancelacionAteb::ClienteCancelacionAteb(ContextoPac ctx, ConfiguracionCancelacionAteb cfg, AbrirPassword abrir,
                                               FirmaReceptor firma)
    : m_ctx(std::move(ctx)), m_cfg(std::move(cfg)), m_abrir(std::move(abrir)), m_firma(std::move(firma))
{
}

bool ClienteCancelacionAteb::postear(const QString &espacioNombres, const QString &operacion, const QString &elemento,
                                     const QString &valor, const QString &soapAction, const QString &endpoint,
                                     int intentos, RespuestaEnvio &enviado, QString *mensaje) const
{
    // The cancellation service words a missing account without the
    // product's name, and says nothing when the company has no VARSIS row.
    QString razon;
    std::optional<CuentaPac> cuenta = LeerCuentaPac(m_ctx.db, m_abrir, &razon);
    if (!cuenta) {
        if (razon == kMsgSinCuentaAteb)
            *mensaje = kMsgSinCuentaAtebRecuperacion;
        else if (razon != kMsgSinEmisorAteb)
            *mensaje = razon;
        return false;
    }
    EnvioSoap envio;
    envio.endpoint = endpoint;
    envio.soapAction = soapAction;
    envio.envelope = SobreAteb(espacioNombres, operacion, elemento, *cuenta, valor);
    envio.ventana = m_ctx.ventana;
    envio.textoFactura = false;
    envio.http = m_ctx.http;
    for (int i = 0; i < std::max(intentos, 1); ++i) {
        enviado = EnviarPeticionSOAP(envio);
        // Repeated only when nothing reached the PAC.
        if (enviado.http.httpStatus != 0 || enviado.http.error != net::NetError::TransportError)
            break;
    }
    crypto::cleanse(envio.envelope);
    if (enviado.http.httpStatus == 0) {
        *mensaje = kMsgSinConexionPac;
        return false;
    }
    return true;
}

ClienteCancelacionAteb::Respuesta ClienteCancelacionAteb::enviar(const QString &operacion, const QString &elemento,
                                                                 const QString &valor, const QString &soapAction,
                                                                 const QString &endpoint, int intentos,
                                                                 QString *mensaje) const
{
    Respuesta r;
    RespuestaEnvio enviado;
    const bool respondio =
        postear(m_cfg.espacioNombres, operacion, elemento, valor, soapAction, endpoint, intentos, enviado, mensaje);
    r.statusHttp = enviado.statusHttp;
    if (!respondio)
        return r;
    // Whatever the status, the answer is read: the PAC reports its refusals
    // in the body.
    const xml::Document d = xml::Document::parse(enviado.http.body);
    const xml::Node res = d.isNull() ? xml::Node()
                                     : hijo(hijo(d.selectNode(QStringLiteral("/soap:Envelope/soap:Body"),
                                                              {{QStringLiteral("soap"), kNsSoap}}),
                                                 operacion + QStringLiteral("Response")),
                                            operacion + QStringLiteral("Result"));
    const xml::Node codigo = hijo(res, QStringLiteral("CodigoError"));
    const xml::Node texto = hijo(res, QStringLiteral("Mensaje"));
    // The receiver-side services read a missing element as empty text; a
    // cancellation without them is an answer it cannot read.
    const bool receptor = operacion != QLatin1String("CancelaCFDIs");
    if (!receptor && (codigo.isNull() || texto.isNull())) {
        *mensaje = kMsgSinDatosAcuse;
        return r;
    }
    r.leida = true;
    r.cuerpo = enviado.http.body;
    r.codigo = codigo.text();
    r.mensaje = texto.text();
    r.acuse = hijo(res, QStringLiteral("XmlAcuseSAT")).text();
    return r;
}

LecturaCancelacionRetencion LeerCancelacionRetencion(const QByteArray &respuesta)
{
    LecturaCancelacionRetencion l;
    l.texto = DecodificarEntidadesXML(QString::fromUtf8(respuesta));
    auto entre = [&](const QString &abre, const QString &cierra) {
        const qsizetype a = l.texto.indexOf(abre);
        const qsizetype b = a < 0 ? -1 : l.texto.indexOf(cierra, a + abre.size());
        return b < 0 ? QString() : l.texto.mid(a + abre.size(), b - a - abre.size());
    };
    // The result as the PAC sent it, undone by the parser once; the text
    // search stands in when the answer is not well-formed.
    const xml::Document d = xml::Document::parse(respuesta);
    const xml::Node res = d.isNull() ? xml::Node()
                                     : d.selectNode(QStringLiteral("//*[local-name()='CancelacionSimpleResult']"));
    l.resultado = res.isNull() ? entre(QStringLiteral("<CancelacionSimpleResult>"), QStringLiteral("</CancelacionSimpleResult>"))
                               : res.text();
    l.codigo = entre(QStringLiteral("<CodEstatus>"), QStringLiteral("</CodEstatus>")).trimmed();
    // The service's own numbering of the SAT's codes.
    static const QStringList propios{QStringLiteral("1201"), QStringLiteral("1202"), QStringLiteral("1203"),
                                     QStringLiteral("1205")};
    if (propios.contains(l.codigo))
        l.codigo.remove(0, 1);
    return l;
}

ResultadoCancelacion ClienteCancelacionAteb::cancelarRetencion(const SolicitudCancelacion &s) const
{
    ResultadoCancelacion r;
    r.pac = nombre();
    RespuestaEnvio enviado;
    const bool respondio = postear(m_cfg.espacioNombresRetenciones, QStringLiteral("CancelacionSimple"),
                                   QStringLiteral("xmlBytes"),
                                   crypto::base64Encode(SinRetornos(s.solicitudFirmada), crypto::Base64Padding::Padded),
                                   s.soapAction, s.endpoint, kIntentosCancelacionAteb, enviado, &r.mensaje);
    r.statusHttp = enviado.statusHttp;
    if (!respondio) {
        // The withholding road words a missing account without the product,
        // and a request that got no answer as an empty answer it could not read.
        if (r.mensaje == stamping::kMsgSinCuentaAtebRecuperacion)
            r.mensaje = kMsgSinCuentaCancelacionRetencion;
        else if (enviado.http.httpStatus == 0)
            r.mensaje = kMsgErrorCancelacionRetencion;
        return r;
    }
    // Whatever the status, the body is read: a refusal may come in it.
    const LecturaCancelacionRetencion l = LeerCancelacionRetencion(enviado.http.body);
    static const QHash<QString, QString> mensajes{
        {QStringLiteral("201"), QStringLiteral("El Documento Electronico ha sido Cancelalado")},
        {QStringLiteral("202"), QStringLiteral("El UUID ha sido Previamente Cancelado")},
        {QStringLiteral("203"), QStringLiteral("UUID No encontrado o no corresponde en el emisor")},
        {QStringLiteral("205"), QStringLiteral("UUID No existe")}};
    if (mensajes.contains(l.codigo)) {
        r.respondio = true;
        r.codigo = l.codigo;
        r.mensaje = mensajes.value(l.codigo);
        // Only a cancellation carries its acknowledgement: it backs the mark.
        // What is kept is the whole answer as read, the SAT's acuse inside it.
        // A refusal leaves the stored acuse as it was.
        if (l.codigo == QLatin1String("201") || l.codigo == QLatin1String("202"))
            r.acuse = BytesDeAcuse(l.texto);
        else
            r.acuseSinCambio = true;
        return r;
    }
    if (!l.resultado.trimmed().isEmpty()) {
        r.respondio = true;
        r.codigo = QStringLiteral("500");
        r.mensaje = QStringLiteral("Error al Procesar la Cancelacion: Detalles: ") + l.resultado;
        r.textoAcuse = l.texto;
        return r;
    }
    r.mensaje = kMsgErrorCancelacionRetencion + l.texto;
    return r;
}

ResultadoCancelacion ClienteCancelacionAteb::cancelar(const SolicitudCancelacion &s)
{
    ResultadoCancelacion r;
    r.pac = nombre();
    if (!s.solicitudFirmada.isEmpty() && s.tipo == TipoDocumentoPac::Retenciones)
        return cancelarRetencion(s);
    if (s.solicitudFirmada.isEmpty()) {
        r.mensaje = QStringLiteral("No hay una solicitud de cancelación firmada para el documento %1%2; no se envió nada.")
                        .arg(s.serie)
                        .arg(s.folio);
        return r;
    }
    const QString xmlBytes = crypto::base64Encode(SinRetornos(s.solicitudFirmada), crypto::Base64Padding::Padded);
    // The SAT's status of the UUID in the acknowledgement, null when there is none.
    const auto estatusDe = [](const QByteArray &acuse) -> std::optional<QString> {
        const xml::Document d = xml::Document::parse(acuse);
        if (d.isNull())
            return std::nullopt;
        const xml::Node n =
            d.selectNode(QStringLiteral("/*[local-name()='Acuse']/*[local-name()='Folios']/*[local-name()='EstatusUUID']"));
        return n.isNull() ? std::nullopt : std::optional<QString>(n.text());
    };
    // An exchange that failed, or an answer that cannot be read, counts as a
    // failed attempt; four in all unless the caller counts them.
    Respuesta a;
    const int intentos = s.intentos > 0 ? s.intentos : kIntentosCancelacionAteb;
    for (int i = 0; i < intentos; ++i) {
        r.mensaje.clear();
        a = enviar(QStringLiteral("CancelaCFDIs"), QStringLiteral("xmlBytes"), xmlBytes, s.soapAction, s.endpoint, 1,
                   &r.mensaje);
        if (a.leida && (!a.codigo.isEmpty() || estatusDe(BytesDeAcuse(a.acuse))))
            break;
        if (a.leida)
            r.mensaje = kMsgSinDatosAcuse;
        // Nothing was sent (no account): no attempt to repeat.
        if (!a.leida && r.mensaje != kMsgSinConexionPac && r.mensaje != kMsgSinDatosAcuse)
            break;
    }
    r.statusHttp = a.statusHttp;
    if (!a.leida)
        return r;
    if (!a.codigo.isEmpty()) {
        // The refusal is kept as the PAC wrote it, its entities undone, and
        // stored so, a code of blanks too.
        r.respondio = true;
        r.codigo = a.codigo;
        r.codigoTalCual = true;
        r.mensaje = QStringLiteral("Error al Procesar la Cancelacion: Detalles: ") + a.codigo + QStringLiteral(" Mensaje: ") +
                    a.mensaje;
        r.textoAcuse = DecodificarEntidadesXML(QString::fromUtf8(a.cuerpo));
        return r;
    }
    // The acknowledgement is read as it came; it is kept and filed without
    // its line feeds, in the encoding it declares.
    const std::optional<QString> estatus = estatusDe(BytesDeAcuse(a.acuse));
    if (!estatus) {
        r.mensaje = kMsgSinDatosAcuse;
        return r;
    }
    r.respondio = true;
    static const QHash<QString, QString> mensajes{
        {QStringLiteral("201"), QStringLiteral("El Documento Electronico ha sido Cancelalado")},
        {QStringLiteral("202"), QStringLiteral("El UUID ha sido Previamente Cancelado")},
        {QStringLiteral("203"), QStringLiteral("UUID No aplicable para cancelación")},
        {QStringLiteral("205"), QStringLiteral("UUID No existe")}};
    // The status is compared as the SAT wrote it: a padded code is not one it knows.
    const QString &estatusUuid = *estatus;
    if (!mensajes.contains(estatusUuid)) {
        // A status this program does not know changes nothing stored.
        r.mensaje = QStringLiteral("Error al procesar la cancelacion, consulte soporte tecnico NUV: Detalles: ") +
                    QString::fromUtf8(a.cuerpo);
        return r;
    }
    r.codigo = estatusUuid;
    r.mensaje = mensajes.value(r.codigo);
    // Only a cancellation carries its acknowledgement; the SAT's refusal
    // leaves the stored one alone.
    if (r.codigo == QLatin1String("201") || r.codigo == QLatin1String("202"))
        r.acuse = BytesDeAcuse(QString(a.acuse).remove(QLatin1Char('\n')));
    else
        r.acuseSinCambio = true;
    return r;
}

ResultadoReceptor ClienteCancelacionAteb::consultarPendientes(const QString &rfcReceptor)
{
    ResultadoReceptor r;
    r.pac = nombre();
    const Respuesta a = enviar(QStringLiteral("PeticionesPendientes"), QStringLiteral("rfcReceptor"), rfcReceptor,
                               m_cfg.espacioNombres + QStringLiteral("/PeticionesPendientes"), m_cfg.urlServicios, 1,
                               &r.mensaje);
    r.statusHttp = a.statusHttp;
    if (!a.leida)
        return r;
    // A refusal stores nothing and counts as no answer.
    if (rehusada(a, r))
        return r;
    r.respondio = true;
    r.acuse = BytesDeAcuse(a.acuse);
    const xml::Document d = xml::Document::parse(r.acuse);
    const xml::Node raiz = d.isNull() ? xml::Node() : d.root();
    r.codigo = raiz.isNull() ? QString() : raiz.attribute(QStringLiteral("CodEstatus"));
    if (r.codigo != QLatin1String("1100")) {
        r.mensaje = QStringLiteral("No se encontraron peticiones pendientes");
        return r;
    }
    for (const xml::Node &u : raiz.selectNodes(QStringLiteral(".//*[local-name()='UUID']")))
        r.pendientes.append({u.text(), r.codigo});
    r.archivaAcuse = true;
    return r;
}

ClienteCancelacionAteb::Respuesta ClienteCancelacionAteb::enviarFirmada(const QString &operacion, const QString &uuid,
                                                                       const QString &respuesta, ResultadoReceptor &r) const
{
    const QByteArray firmada = m_firma ? m_firma(uuid, respuesta) : QByteArray();
    if (firmada.isEmpty()) {
        r.mensaje = QStringLiteral("No se pudo firmar la solicitud para el PAC; no se envió nada.");
        return {};
    }
    const Respuesta a = enviar(operacion, QStringLiteral("xmlBytes"),
                               crypto::base64Encode(SinRetornos(firmada), crypto::Base64Padding::Padded),
                               m_cfg.espacioNombres + QLatin1Char('/') + operacion, m_cfg.urlServicios, 1, &r.mensaje);
    r.statusHttp = a.statusHttp;
    return a;
}

ResultadoReceptor ClienteCancelacionAteb::aceptarRechazar(const QString &, const QString &uuid, const QString &respuesta)
{
    ResultadoReceptor r;
    r.pac = nombre();
    const QString palabra = PalabraRespuestaSat(respuesta);
    if (palabra.isEmpty()) {
        r.mensaje = QStringLiteral("La respuesta debe ser Aceptacion o Rechazo; no se envió nada.");
        return r;
    }
    const Respuesta a = enviarFirmada(QStringLiteral("AceptacionRechazo"), uuid, palabra, r);
    if (!a.leida)
        return r;
    // A refusal, or an answer without its acknowledgement, is not told.
    if (!a.codigo.isEmpty() || a.acuse.isEmpty()) {
        r.codigo = a.codigo;
        return r;
    }
    r.respondio = true;
    r.codigo = QStringLiteral("1000");
    r.mensaje = kMsgRespuestaEnviada;
    r.acuse = BytesDeAcuse(a.acuse);
    r.archivaAcuse = true;
    // ARECHAZO keeps the answer as the console gave it.
    r.resultados.append({uuid.trimmed(), r.codigo, respuesta});
    return r;
}

ResultadoReceptor ClienteCancelacionAteb::consultarRelacionados(const QString &, const QString &uuid)
{
    ResultadoReceptor r;
    r.pac = nombre();
    const Respuesta a = enviarFirmada(QStringLiteral("ConsultaRelacionados"), uuid, {}, r);
    if (!a.leida)
        return r;
    // The PAC's refusal of this query is not told in a box.
    if (rehusada(a, r)) {
        r.mensaje.clear();
        return r;
    }
    r.acuse = BytesDeAcuse(a.acuse);
    const xml::Document d = xml::Document::parse(r.acuse);
    const QString resultado =
        d.isNull() ? QString() : d.selectNode(QStringLiteral("/*/*[local-name()='Resultado']")).text();
    const int clave = resultado.indexOf(QStringLiteral("Clave: "));
    r.codigo = clave < 0 ? QString() : resultado.mid(clave + 7, 4);
    r.respondio = true;
    // Whatever it found, even nothing, the acknowledgement is filed.
    r.archivaAcuse = true;
    if (r.codigo == QLatin1String("2000")) {
        for (const auto &[seccion, tipo] : {std::pair{"UuidsRelacionadosHijos", "HIJO"}, std::pair{"UuidsRelacionadosPadres", "PADRE"}})
            for (const xml::Node &u : d.selectNodes(QStringLiteral("//*[local-name()='%1']/*[local-name()='UuidRelacionado']")
                                                        .arg(QLatin1String(seccion))))
                r.relacionados.append({hijo(u, QStringLiteral("Uuid")).text(), hijo(u, QStringLiteral("RfcEmisor")).text(),
                                       QLatin1String(tipo)});
    } else if (r.codigo == QLatin1String("2001")) {
        r.mensaje = QStringLiteral("No existen documentos relacionados al Folio Fiscal '") + uuid + QLatin1Char('\'');
    } else if (r.codigo == QLatin1String("2002")) {
        r.mensaje = QStringLiteral("El Folio Fiscal '") + uuid + QStringLiteral("' no pertenece al receptor");
    } else if (r.codigo == QLatin1String("1101")) {
        r.mensaje = QStringLiteral("No existen peticiones para el RFC receptor");
    }
    return r;
}

QString PalabraRespuestaSat(const QString &respuesta)
{
    const QString r = db::Dialect::normalizedKey(respuesta);
    if (r == QLatin1String("ACEPTACION"))
        return QStringLiteral("Aceptacion");
    if (r == QLatin1String("RECHAZO"))
        return QStringLiteral("Rechazo");
    return {};
}

FirmaReceptor FirmaReceptorInstalacion(db::Db *db)
{
    return [db](const QString &uuid, const QString &respuesta) -> QByteArray {
        if (!db)
            return {};
        QString rfcPac;
        if (const auto ajustes = settings::Store::open())
            rfcPac = ajustes->value(kAjusteRfcPacReceptor).trimmed();
        if (rfcPac.isEmpty()) {
            ui::messages().error(kMsgSinRfcPacReceptor);
            return {};
        }
        const QString palabra = PalabraRespuestaSat(respuesta);
        if (!respuesta.isEmpty() && palabra.isEmpty())
            return {};
        // The first branch's invoice series that has its certificate record.
        const QString serie =
            db->scalar(QStringLiteral("SELECT C.SERIE FROM CLAFIEL C INNER JOIN SUCURSALES S ON S.SERIEFACTURA = C.SERIE "
                                      "ORDER BY S.SUCURSAL"))
                .toString()
                .trimmed();
        if (serie.isEmpty()) {
            ui::messages().error(kMsgSinSerieReceptor);
            return {};
        }
        QString e;
        auto proteccion = signing::ProteccionClave::deInstalacion(&e);
        if (!proteccion) {
            ui::messages().error(e);
            return {};
        }
        signing::RegistroSeries registro(*db, signing::CarpetaArchivosPrograma(), std::move(*proteccion));
        signing::SolicitudesSat solicitudes(registro, rfcPac);
        const bool firmada = palabra.isEmpty() ? solicitudes.FirmarConsultaRelacionados(serie, uuid)
                                               : solicitudes.FirmarAceptacionRechazo(serie, uuid, palabra);
        if (!firmada)
            return {};
        QFile f(solicitudes.rutaFinal());
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        // The request travels in memory; its file does not outlive the call.
        QFile::remove(solicitudes.rutaFinal());
        return bytes;
    };
}

std::unique_ptr<ClienteCancelacion> CrearClienteCancelacionAteb(const ContextoPac &ctx)
{
    return std::make_unique<ClienteCancelacionAteb>(ctx, ConfiguracionCancelacionAteb::deInstalacion(),
                                                    AbrirPasswordInstalacion(), FirmaReceptorInstalacion(ctx.db));
}

} // namespace nuv::cancelacion
