#include "pacs/ClienteProdigia.h"

#include "cfdi40/NamespacesComplementos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/text/Decimal.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Writer.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/Despachador.h"
#include "stamping/DestinoCredenciales.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>

namespace nuv::pacs {

using namespace stamping;

namespace {

Q_LOGGING_CATEGORY(lcProdigia, "nuv.pacs.prodigia")

const xml::Namespaces kNsTfd{{QStringLiteral("tfd"), kNsTimbre}};

QString documento(const QString &serie, qint32 folio)
{
    return serie + QString::number(folio);
}

QString rechazo(const QString &inicio, const QString &codigo, const QString &segundaLinea, const QString &mensaje)
{
    return inicio + QStringLiteral("\r\nCódigo de respuesta: ") + codigo + QStringLiteral(".\r\n") + segundaLinea + mensaje;
}

// What the answer holds when the PAC stamped: the stamp read by name from
// the stamped document it returns.
struct LecturaTimbre {
    std::optional<QByteArray> tfd;
    QString error;
};

LecturaTimbre timbreDeRespuesta(const xml::Document &servicio)
{
    LecturaTimbre l;
    const std::optional<QString> b64 = CampoRetorno(servicio, QStringLiteral("xmlBase64"));
    if (!b64 || b64->trimmed().isEmpty()) {
        l.error = QStringLiteral("La respuesta de Prodigia no trae el documento timbrado (xmlBase64).");
        return l;
    }
    const std::optional<QByteArray> bytes = crypto::base64Decode(b64->trimmed());
    QString e;
    const xml::Document timbrado = bytes ? xml::Document::parse(*bytes, &e) : xml::Document();
    if (timbrado.isNull()) {
        l.error = QStringLiteral("El documento timbrado que devolvió Prodigia no se puede leer: ") + e;
        return l;
    }
    const xml::Node tfd =
        timbrado.selectNode(QStringLiteral("/*/*[local-name()='Complemento']/tfd:TimbreFiscalDigital"), kNsTfd);
    const std::optional<Timbre> t = tfd.isNull() ? std::nullopt : LeerTimbre(tfd, &e);
    if (!t) {
        l.error = QStringLiteral("El documento timbrado que devolvió Prodigia no trae su Timbre Fiscal Digital. ") + e;
        return l;
    }
    l.tfd = t->texto;
    return l;
}

} // namespace

ClienteProdigia::ClienteProdigia(ContextoPac ctx, ConfiguracionProdigia cfg, LectorCuentaProdigia cuenta)
    : m_ctx(std::move(ctx)), m_cfg(std::move(cfg)), m_cuenta(std::move(cuenta))
{
}

ResultadoTimbrado ClienteProdigia::recuperar(const SolicitudTimbrado &s)
{
    ResultadoTimbrado r = timbrar(s);
    // Still nothing read, or a refusal of the document sent again (a PAC
    // may check its 72 hours before its own stamps): the document may hold
    // a stamp at the PAC.
    if (r.estado == EstadoTimbrado::NoEnviado || r.estado == EstadoTimbrado::Rechazado)
        r.estado = EstadoTimbrado::Desconocido;
    return r;
}

ResultadoTimbrado ClienteProdigia::timbrar(const SolicitudTimbrado &s)
{
    ResultadoTimbrado r;
    r.pac = nombre();
    r.intentos = 1;
    const QString doc = documento(s.serie, s.folio);
    const bool cfdi = s.tipo == TipoDocumentoPac::Cfdi;

    // A document that is not there or cannot be read goes as an empty one:
    // the service's answer decides.
    QString e;
    const bool legible = !s.xmlSellado.trimmed().isEmpty() && !xml::Document::parse(s.xmlSellado, &e).isNull();
    QByteArray xml = legible ? s.xmlSellado : QByteArray();
    if (cfdi && legible) {
        xml = cfdi40::SubirNamespacesComplementos(s.xmlSellado, &e);
        if (xml.isEmpty()) {
            r.mensaje = QStringLiteral("No se pudo preparar el documento %1 para Prodigia: %2").arg(doc, e);
            ui::messages().error(kMsgErrorInesperado + r.mensaje, kTituloErrorTimbrar);
            return r;
        }
    }
    const QString endpoint = m_cfg.direccion(s.tipo, s.endpoint);
    if (endpoint.isEmpty()) {
        r.mensaje = kMsgPacSinDireccion.arg(nombre(), doc);
        r.falta = stamping::FaltaPac::Direccion;
        return r;
    }
    std::optional<CuentaProdigia> cuenta = m_cuenta ? m_cuenta(&e) : std::nullopt;
    if (!cuenta) {
        r.mensaje = e;
        r.falta = stamping::FaltaPac::Cuenta;
        return r;
    }

    const PeticionProdigia tipo = cfdi ? PeticionProdigia::Timbrado : PeticionProdigia::TimbradoRetencion;
    const QString texto = QString::fromUtf8(xml);
    const QByteArray sobre = SobreProdigia(
        tipo, m_cfg, *cuenta, {{cfdi ? QStringLiteral("cfdiXml") : QStringLiteral("xml"), texto, true}});
    const RespuestaEnvio enviado = EnviarPeticionProdigia(m_ctx, endpoint, s.soapAction, sobre, s.serie, s.folio);
    r.statusHttp = enviado.statusHttp;
    if (!enviado.respondio) {
        r.estado = enviado.estado;
        r.mensaje = enviado.mensaje;
        r.causa = enviado.causa;
        return r;
    }

    // The PAC answered: from here on no other PAC is tried for a CFDI. Only
    // an answer that can be read, saying whether it stamped, is a refusal;
    // any other leaves the document maybe stamped there.
    r.estado = EstadoTimbrado::Desconocido;
    bool retornoIlegible = false;
    const xml::Document servicio = LeerRetornoProdigia(enviado.http.body, &r.mensaje, &retornoIlegible);
    if (servicio.isNull()) {
        if (retornoIlegible) {
            r.mensaje = QStringLiteral("La respuesta de Prodigia no trae un servicioTimbrado legible.");
            ui::messages().error(kMsgErrorInesperado + r.mensaje, kTituloErrorTimbrar);
        } else {
            ui::messages().warning(r.mensaje, kTituloErrorTimbrar);
        }
        return r;
    }
    const std::optional<QString> timbradoOk = CampoRetorno(servicio, QStringLiteral("timbradoOk"));
    const QString ok = timbradoOk.value_or(QString());
    const QString codigo = CampoRetorno(servicio, QStringLiteral("codigo")).value_or(QString());
    const std::optional<QString> nodoMensaje = CampoRetorno(servicio, QStringLiteral("mensaje"));
    const QString mensaje = nodoMensaje.value_or(QString());
    if (ok != QLatin1String("true") && codigo != QLatin1String("307")) {
        // Nothing is written: a stored stamp stays as it is.
        if (!cfdi && !nodoMensaje) {
            r.mensaje = QStringLiteral("La respuesta de Prodigia no trae el mensaje de su código %1.").arg(codigo);
            ui::messages().error(kMsgErrorInesperado + r.mensaje, kTituloErrorTimbrar);
            return r;
        }
        r.mensaje = rechazo(QStringLiteral("Error al timbrar"), codigo, QStringLiteral(" Mensaje de respuesta: "), mensaje);
        ui::messages().warning(r.mensaje, kTituloErrorTimbrar);
        // An answer that says neither whether it stamped nor why not leaves
        // the document maybe stamped there.
        if (!timbradoOk && codigo.trimmed().isEmpty())
            return r;
        r.estado = EstadoTimbrado::Rechazado;
        r.codigo = codigo.trimmed();
        return r;
    }
    r.estado = EstadoTimbrado::Rechazado;

    const LecturaTimbre t = timbreDeRespuesta(servicio);
    if (!t.tfd) {
        // Stamped at the PAC and not readable here: only a recovery may follow.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = t.error;
        qCWarning(lcProdigia) << doc << "stamped answer not readable:" << t.error;
        ui::messages().error(kMsgErrorInesperado + t.error, kTituloErrorTimbrar);
        return r;
    }
    const ResultadoGuardado g = GuardarTimbre(m_ctx, *t.tfd, s.serie, s.folio, s.xmlSellado);
    if (!g.guardado) {
        // The PAC stamped: what failed here leaves the document maybe stamped.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = g.mensaje;
        ui::messages().error(kMsgErrorInesperado + g.mensaje, kTituloErrorTimbrar);
        return r;
    }
    r.estado = EstadoTimbrado::Timbrado;
    r.uuid = g.uuid;
    r.mensaje.clear();
    r.avisos << g.avisos;
    if (mensaje.trimmed() == QLatin1String("*** generado en modo de pruebas ***") && !g.timbrePrueba)
        stamping::AlertarTimbrePrueba();
    return r;
}

// ------------------------------------------------------------ cancellation

CredencialesCancelacion::~CredencialesCancelacion()
{
    crypto::cleanse(llave);
    crypto::cleanse(password);
}

std::optional<CredencialesCancelacion> CredencialesDeSerie(db::Db &db, const QString &serie, QString *error)
{
    auto falla = [&](const QString &m) -> std::optional<CredencialesCancelacion> {
        if (error)
            *error = m;
        return std::nullopt;
    };
    QString e;
    const auto proteccion = signing::ProteccionClave::deInstalacion(&e);
    if (!proteccion)
        return falla(e);
    const signing::RegistroSeries registro(db, signing::CarpetaArchivosPrograma(), *proteccion);
    std::optional<signing::CredencialesSerie> c = registro.credenciales(serie, &e);
    if (!c)
        return falla(e);
    std::optional<CredencialesCancelacion> r(std::in_place);
    r->password = c->password;
    crypto::cleanse(c->password);
    for (const auto &[ruta, destino] : {std::pair{c->rutaCer, &r->certificado}, std::pair{c->rutaKey, &r->llave}}) {
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly))
            return falla(QStringLiteral("No se pudo leer el archivo %1 de la serie %2: %3").arg(ruta, serie, f.errorString()));
        *destino = f.readAll();
        if (destino->isEmpty())
            return falla(QStringLiteral("El archivo %1 de la serie %2 está vacío.").arg(ruta, serie));
    }
    return r;
}

QString ArregloUUIDProdigia(const SolicitudCancelacion &s)
{
    QStringList campos;
    if (s.tipo == TipoDocumentoPac::Cfdi) {
        bool ok = false;
        const text::Decimal total = text::Decimal::fromString(s.total.trimmed(), &ok);
        campos << s.uuid.trimmed() << s.rfcReceptor.trimmed() << s.rfcEmisor
               << text::Format(ok ? total : text::Decimal(0), QStringLiteral("#0.00")) << s.motivo.trimmed();
    } else {
        campos << s.uuid.trimmed() << s.motivo.trimmed();
    }
    if (s.motivo.trimmed() == QLatin1String("01"))
        campos << s.folioSustitucion.trimmed();
    return campos.join(QLatin1Char('|'));
}

QString TextoCodigoCancelacionRetenciones(const QString &codigo)
{
    static const QHash<QString, QString> textos{
        {QStringLiteral("1201"), QStringLiteral("UUID Cancelado")},
        {QStringLiteral("1202"), QStringLiteral("UUID Previamente cancelado")},
        {QStringLiteral("1203"), QStringLiteral("UUID no corresponde en el emisor")},
        {QStringLiteral("1204"), QStringLiteral("UUID No aplicable para cancelación")},
        {QStringLiteral("1205"), QStringLiteral("UUID No existe")},
        {QStringLiteral("1301"), QStringLiteral("XML mal formado")},
        {QStringLiteral("1302"), QStringLiteral("Estructura de folios no válida")},
        {QStringLiteral("1306"), QStringLiteral("Certificado no vigente")},
        {QStringLiteral("1307"), QStringLiteral("Uso de FIEL no permitido")},
        {QStringLiteral("1308"), QStringLiteral("Certificado revocado o caduco")},
    };
    return textos.value(codigo);
}

ClienteCancelacionProdigia::ClienteCancelacionProdigia(ContextoPac ctx, ConfiguracionProdigia cfg,
                                                       LectorCuentaProdigia cuenta, LectorCredencialesSerie credenciales)
    : m_ctx(std::move(ctx)), m_cfg(std::move(cfg)), m_cuenta(std::move(cuenta)), m_credenciales(std::move(credenciales))
{
}

namespace {

// No answer that can be read: the document keeps that said, with an empty
// acknowledgement (a request in process stays so, see the dispatcher).
void sinRespuestaLegible(ResultadoCancelacion &r)
{
    r.respondio = true;
    r.codigo = kCodigoNoSePudoCancelar;
    r.acuseVacio = true;
    r.mensajeMostrado = true;
}

} // namespace

// What Prodigia answered to a cancellation: its refusal or its code with
// the acknowledgement; an answer missing a node it must hold interrupts the
// attempt.
ResultadoCancelacion ClienteCancelacionProdigia::leeRespuestaCancelacion(const stamping::RespuestaEnvio &enviado,
                                                                         const SolicitudCancelacion &s,
                                                                         ResultadoCancelacion r) const
{
    const bool cfdi = s.tipo == TipoDocumentoPac::Cfdi;
    bool retornoIlegible = false;
    const xml::Document servicio = LeerRetornoProdigia(enviado.http.body, &r.mensaje, &retornoIlegible);
    // A node the answer must hold and does not: the attempt ends there.
    auto interrumpe = [&](const QString &nodo) {
        r.interrumpida = true;
        r.mensaje = QStringLiteral("La respuesta de Prodigia no trae ") + nodo + QLatin1Char('.');
        return r;
    };
    // A return that is not XML holds no statusOk.
    if (retornoIlegible)
        return interrumpe(QStringLiteral("statusOk"));
    if (servicio.isNull()) {
        ui::messages().error(r.mensaje, kTituloErrorCancelar);
        sinRespuestaLegible(r);
        return r;
    }

    const QString segunda = cfdi ? QStringLiteral(" Mensaje de respuesta: ") : QStringLiteral("Mensaje de respuesta: ");
    const std::optional<QString> statusOk = CampoRetorno(servicio, QStringLiteral("statusOk"));
    if (!statusOk)
        return interrumpe(QStringLiteral("statusOk"));
    if (*statusOk != QLatin1String("true")) {
        const std::optional<QString> codigo = CampoRetorno(servicio, QStringLiteral("codigo"));
        const std::optional<QString> mensaje = CampoRetorno(servicio, QStringLiteral("mensaje"));
        if (!codigo || !mensaje)
            return interrumpe(QStringLiteral("el código y el mensaje de su rechazo"));
        if (codigo->size() > kAnchoCodigoCancelacion)
            return interrumpe(QStringLiteral("un código que quepa en CODIGOCANCELACION"));
        // The refusal's code as received.
        r.respondio = true;
        r.codigo = *codigo;
        r.codigoTalCual = true;
        r.acuseVacio = true;
        r.mensaje = rechazo(QStringLiteral("Error al cancelar"), *codigo, segunda, *mensaje);
        ui::messages().error(r.mensaje, kTituloErrorCancelar);
        r.mensajeMostrado = true;
        return r;
    }
    const std::optional<QString> codigo = CampoRetorno(servicio, QStringLiteral("cancelaciones/cancelacion/codigo"));
    if (!codigo)
        return interrumpe(QStringLiteral("el código de la cancelación"));
    r.codigo = codigo->trimmed();
    const QString mensajeCancelacion =
        CampoRetorno(servicio, QStringLiteral("cancelaciones/cancelacion/mensaje")).value_or(QString());

    if (m_cfg.ambiente == AmbienteProdigia::Prueba) {
        // The test service issues no acknowledgement of the SAT.
        if (cfdi) {
            xml::Writer w;
            w.declaration();
            w.startElement(u"Cancelaciondeprueba");
            w.startElement(u"Codigo");
            w.text(r.codigo);
            w.endElement();
            w.startElement(u"Mensaje");
            w.text(mensajeCancelacion);
            w.endElement();
            w.endElement();
            r.acuse = w.finish();
        } else {
            r.acuse = (QStringLiteral("Cancelación de prueba. Código: ") + r.codigo + QStringLiteral(", Mensaje: ") +
                       mensajeCancelacion)
                          .toUtf8();
        }
    } else if (const auto b64 = CampoRetorno(servicio, QStringLiteral("acuseCancelBase64")); b64 && !b64->trimmed().isEmpty()) {
        // The acknowledgement's own bytes, whatever their encoding.
        // Kept only when they load as a document with a root; else there is
        // no acknowledgement.
        const std::optional<QByteArray> acuse = crypto::base64Decode(b64->trimmed());
        if (!acuse)
            qCWarning(lcProdigia) << s.serie + QString::number(s.folio) << "acknowledgement is not Base64";
        else if (xml::Document::parse(*acuse).root().isNull())
            qCWarning(lcProdigia) << s.serie + QString::number(s.folio) << "acknowledgement is not XML";
        else
            r.acuse = *acuse;
    }
    r.acuseVacio = r.acuse.isEmpty();

    // A code the column cannot hold is not stored, neither cut; the
    // acknowledgement read so far still goes to its file.
    if (r.codigo.size() > kAnchoCodigoCancelacion)
        return interrumpe(QStringLiteral("un código que quepa en CODIGOCANCELACION"));
    r.respondio = true;
    r.codigoTalCual = true;

    if (!cfdi && r.codigo != QLatin1String("1201") && r.codigo != QLatin1String("1202")) {
        r.mensaje = rechazo(QStringLiteral("Error al cancelar"), r.codigo, segunda, TextoCodigoCancelacionRetenciones(r.codigo));
        ui::messages().error(r.mensaje, kTituloErrorCancelar);
        r.mensajeMostrado = true;
    }
    return r;
}


ResultadoCancelacion ClienteCancelacionProdigia::cancelar(const SolicitudCancelacion &s)
{
    ResultadoCancelacion r;
    r.pac = nombre();
    const bool cfdi = s.tipo == TipoDocumentoPac::Cfdi;
    const QString uuid = s.uuid.trimmed();
    const QString motivo = s.motivo.trimmed();

    // Refused before anything leaves.
    switch (stamping::RevisaSolicitudCancelacion(s)) {
    case stamping::FallaSolicitudCancelacion::SinUuid:
        r.mensaje = QStringLiteral("El documento no tiene folio fiscal (UUID); no se puede cancelar.");
        return r;
    case stamping::FallaSolicitudCancelacion::MotivoInvalido:
        r.mensaje = QStringLiteral("El motivo de cancelación \"%1\" no es válido: debe ser 01, 02, 03 o 04.").arg(motivo);
        return r;
    case stamping::FallaSolicitudCancelacion::SinSustituto:
        r.mensaje = QStringLiteral("El motivo 01 requiere el folio fiscal del comprobante que sustituye al cancelado.");
        return r;
    case stamping::FallaSolicitudCancelacion::SustitutoIgual:
        r.mensaje = QStringLiteral("El folio fiscal que sustituye no puede ser el del comprobante que se cancela.");
        return r;
    case stamping::FallaSolicitudCancelacion::Ninguna:
    case stamping::FallaSolicitudCancelacion::SustitutoMalFormado: // the PAC's to judge
        break;
    }
    const QString endpoint = m_cfg.direccion(s.tipo, s.endpoint);
    if (!endpoint.isEmpty() && !stamping::DestinoPermitidoLlave(stamping::kPacProdigia, endpoint, {m_cfg.endpoint, m_cfg.endpointRetenciones},
                                         &r.mensaje))
        return r;
    QString e;
    std::optional<CuentaProdigia> cuenta = m_cuenta ? m_cuenta(&e) : std::nullopt;
    if (!cuenta) {
        r.mensaje = e;
        return r;
    }
    // The series' certificate, key or password that cannot be read ends the
    // attempt with nothing sent and nothing more told.
    std::optional<CredencialesCancelacion> cred = m_credenciales ? m_credenciales(s.serie, &e) : std::nullopt;
    if (!cred) {
        r.mensaje = e;
        r.interrumpida = true;
        return r;
    }

    // Nowhere to send it is a send that failed.
    if (endpoint.isEmpty()) {
        r.mensaje = QStringLiteral("No se pudo Cancelar: El PAC PRODIGIA no tiene configurada la dirección de su servicio "
                                   "de cancelación.");
        ui::messages().warning(r.mensaje, kTituloErrorCancelar);
        sinRespuestaLegible(r);
        return r;
    }

    const PeticionProdigia tipo = cfdi ? PeticionProdigia::Cancelacion : PeticionProdigia::CancelacionRetenciones;
    QString llave = crypto::base64Encode(cred->llave);
    QByteArray sobre = SobreProdigia(tipo, m_cfg, *cuenta,
                                     {{QStringLiteral("rfcEmisor"), s.rfcEmisor},
                                      {QStringLiteral("arregloUUID"), ArregloUUIDProdigia(s)},
                                      {QStringLiteral("cert"), crypto::base64Encode(cred->certificado)},
                                      {QStringLiteral("key"), llave},
                                      {QStringLiteral("keyPass"), cred->password}});
    crypto::cleanse(llave);
    const RespuestaEnvio enviado = EnviarPeticionProdigia(m_ctx, endpoint, s.soapAction, sobre, s.serie, s.folio);
    crypto::cleanse(sobre);
    r.statusHttp = enviado.statusHttp;
    if (!enviado.respondio) {
        r.mensaje = QStringLiteral("No se pudo Cancelar: ") + enviado.mensaje;
        ui::messages().warning(r.mensaje, kTituloErrorCancelar);
        sinRespuestaLegible(r);
        return r;
    }
    return leeRespuestaCancelacion(enviado, s, std::move(r));
}

namespace {

QString sinConexion()
{
    return QStringLiteral("No hay conexión a la base de datos de la empresa.");
}

LectorCuentaProdigia lectorCuenta(const ContextoPac &ctx)
{
    return [db = ctx.db, rfc = ctx.rfcRegistro](QString *error) -> std::optional<CuentaProdigia> {
        if (!db) {
            *error = sinConexion();
            return std::nullopt;
        }
        return LeerCuentaProdigia(*db, rfc, error);
    };
}

} // namespace

std::unique_ptr<ClientePac> CrearClienteProdigia(const ContextoPac &ctx)
{
    return std::make_unique<ClienteProdigia>(ctx, ConfiguracionProdigia::deInstalacion(), lectorCuenta(ctx));
}

std::unique_ptr<ClienteCancelacion> CrearClienteCancelacionProdigia(const ContextoPac &ctx)
{
    LectorCredencialesSerie credenciales = [db = ctx.db](const QString &serie,
                                                         QString *error) -> std::optional<CredencialesCancelacion> {
        if (!db) {
            *error = sinConexion();
            return std::nullopt;
        }
        return CredencialesDeSerie(*db, serie, error);
    };
    return std::make_unique<ClienteCancelacionProdigia>(ctx, ConfiguracionProdigia::deInstalacion(), lectorCuenta(ctx),
                                                        std::move(credenciales));
}

} // namespace nuv::pacs
