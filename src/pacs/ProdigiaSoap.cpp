#include "pacs/ProdigiaSoap.h"

#include "company/EmpresaDatos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/settings/LoteAjustes.h"
#include "platform/xml/Writer.h"

namespace nuv::pacs {

using stamping::TipoDocumentoPac;

namespace {

const QString kNsSoapEnv = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

bool esRetencion(PeticionProdigia t)
{
    return t == PeticionProdigia::TimbradoRetencion || t == PeticionProdigia::CancelacionRetenciones;
}

// A CDATA section that survives a "]]>" inside the text.
QByteArray cdata(const QString &texto)
{
    QByteArray b = texto.toUtf8();
    b.replace("]]>", "]]]]><![CDATA[>");
    return "<![CDATA[" + b + "]]>";
}

} // namespace

ConfiguracionProdigia ConfiguracionProdigia::deInstalacion()
{
    ConfiguracionProdigia c;
    if (const auto ajustes = settings::Instalacion()) {
        if (const QString v = ajustes->value(kAjusteProdigiaNamespace).trimmed(); !v.isEmpty())
            c.espacioNombres = v;
        if (const QString v = ajustes->value(kAjusteProdigiaNamespaceRetenciones).trimmed(); !v.isEmpty())
            c.espacioNombresRetenciones = v;
        c.endpoint = ajustes->value(kAjusteProdigiaEndpoint).trimmed();
        c.endpointRetenciones = ajustes->value(kAjusteProdigiaEndpointRetenciones).trimmed();
    }
    return c;
}

QString ConfiguracionProdigia::direccion(TipoDocumentoPac tipo, const QString &dePacs) const
{
    const QString ajuste = tipo == TipoDocumentoPac::Cfdi ? endpoint : endpointRetenciones;
    return ajuste.isEmpty() ? dePacs.trimmed() : ajuste;
}

QString OperacionProdigia(PeticionProdigia tipo, AmbienteProdigia ambiente)
{
    const bool prueba = ambiente == AmbienteProdigia::Prueba;
    switch (tipo) {
    case PeticionProdigia::Timbrado:
        return prueba ? QStringLiteral("tim:timbradoPrueba") : QStringLiteral("tim:timbrado");
    case PeticionProdigia::Cancelacion:
        return prueba ? QStringLiteral("tim:cancelarConOpciones") : QStringLiteral("tim:cancelar");
    case PeticionProdigia::TimbradoRetencion:
        return QStringLiteral("timret:timbradoRet");
    case PeticionProdigia::CancelacionRetenciones:
        return QStringLiteral("timret:cancelarRet");
    }
    return {};
}

QString RespuestaOperacionProdigia(PeticionProdigia tipo, AmbienteProdigia ambiente)
{
    const bool prueba = ambiente == AmbienteProdigia::Prueba;
    switch (tipo) {
    case PeticionProdigia::Timbrado:
        return prueba ? QStringLiteral("ns3:timbradoPruebaResponse") : QStringLiteral("ns2:timbradoResponse");
    case PeticionProdigia::Cancelacion:
        return prueba ? QStringLiteral("ns2:cancelarConOpcionesResponse") : QStringLiteral("ns2:cancelarResponse");
    case PeticionProdigia::TimbradoRetencion:
        return QStringLiteral("ns2:timbradoRetResponse");
    case PeticionProdigia::CancelacionRetenciones:
        return QStringLiteral("ns2:cancelarRetResponse");
    }
    return {};
}

CuentaProdigia::~CuentaProdigia()
{
    crypto::cleanse(password);
    crypto::cleanse(contrato);
}

std::optional<CuentaProdigia> LeerCuentaProdigia(db::Db &db, const QString &rfc, QString *error)
{
    auto falla = [&](const QString &m) -> std::optional<CuentaProdigia> {
        if (error)
            *error = m;
        return std::nullopt;
    };
    db::Query q = db.query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC, CONTRATO FROM USUARIOSPACS "
                                          "WHERE UPPER(TRIM(RFC)) = ? AND UPPER(TRIM(PAC)) = ?"),
                           {rfc.trimmed().toUpper(), stamping::kPacProdigia});
    if (!q.ok())
        return falla(QStringLiteral("No se pudo leer la cuenta de Prodigia: ") + q.error());
    // Without an account the request goes with empty fields: the service's
    // answer says what is missing.
    if (!q.next())
        return std::optional<CuentaProdigia>(std::in_place);
    QString pw = q.text(QStringLiteral("PASSWORDPAC"));
    QString ct = q.text(QStringLiteral("CONTRATO"));
    std::optional<company::ProteccionCuenta> proteccion;
    if (!pw.isEmpty() || !ct.isEmpty()) {
        proteccion = company::ProteccionCuenta::deInstalacion();
        if (!proteccion)
            return falla(QStringLiteral("No se pudo abrir la llave de la instalación para leer la cuenta de Prodigia."));
    }
    std::optional<QString> password = pw.isEmpty() ? std::optional<QString>(QString()) : proteccion->recuperar(pw);
    std::optional<QString> contrato = ct.isEmpty() ? std::optional<QString>(QString()) : proteccion->recuperar(ct);
    crypto::cleanse(pw);
    crypto::cleanse(ct);
    if (!password || !contrato)
        return falla(QStringLiteral("No se pudo leer la contraseña o el contrato guardados de la cuenta de Prodigia; "
                                    "vuelva a capturarlos en Usuarios PAC."));
    std::optional<CuentaProdigia> c(std::in_place);
    c->usuario = q.text(QStringLiteral("USUARIOPAC"));
    c->password = *password;
    c->contrato = *contrato;
    crypto::cleanse(*password);
    crypto::cleanse(*contrato);
    return c;
}

QByteArray SobreProdigia(PeticionProdigia tipo, const ConfiguracionProdigia &cfg, const CuentaProdigia &cuenta,
                         const QList<CampoProdigia> &campos)
{
    const bool ret = esRetencion(tipo);
    xml::Writer::Layout plano;
    plano.indent = false;
    xml::Writer w(plano);
    w.startElement(u"soapenv:Envelope");
    w.attribute(u"xmlns:soapenv", kNsSoapEnv);
    w.attribute(ret ? u"xmlns:timret" : u"xmlns:tim", ret ? cfg.espacioNombresRetenciones : cfg.espacioNombres);
    w.startElement(u"soapenv:Header");
    w.endElement();
    w.startElement(u"soapenv:Body");
    w.startElement(OperacionProdigia(tipo, cfg.ambiente));
    auto campo = [&w](const QString &nombre, const QString &valor, bool enCdata = false) {
        w.startElement(nombre);
        if (enCdata)
            w.raw(cdata(valor));
        else
            w.text(valor);
        w.endElement();
    };
    campo(QStringLiteral("contrato"), cuenta.contrato);
    campo(QStringLiteral("usuario"), cuenta.usuario);
    campo(tipo == PeticionProdigia::TimbradoRetencion ? QStringLiteral("password") : QStringLiteral("passwd"),
          cuenta.password);
    for (const CampoProdigia &c : campos)
        campo(c.nombre, c.valor, c.cdata);
    const bool prueba = cfg.ambiente == AmbienteProdigia::Prueba;
    switch (tipo) {
    case PeticionProdigia::Timbrado:
        // A document stamped before comes back with its stamp (code 307).
        campo(QStringLiteral("opciones"), QStringLiteral("REGRESAR_CON_ERROR_307_XML"));
        break;
    case PeticionProdigia::TimbradoRetencion:
        campo(QStringLiteral("opciones"), QStringLiteral("REGRESAR_CON_ERROR_307_XML"));
        campo(QStringLiteral("modoPrueba"), prueba ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case PeticionProdigia::Cancelacion:
        if (prueba)
            campo(QStringLiteral("opciones"), QStringLiteral("MODO_PRUEBA:3"));
        break;
    case PeticionProdigia::CancelacionRetenciones:
        break;
    }
    w.endElement();
    w.endElement();
    w.endElement();
    return w.finish();
}

stamping::RespuestaEnvio EnviarPeticionProdigia(const stamping::ContextoPac &ctx, const QString &endpoint,
                                                const QString &soapAction, const QByteArray &sobre,
                                                const QString &serie, qint32 folio)
{
    stamping::EnvioSoap envio;
    envio.endpoint = endpoint;
    envio.soapAction = soapAction;
    envio.envelope = sobre;
    envio.serie = serie;
    envio.folio = folio;
    envio.ventana = ctx.ventana;
    envio.caption = kCaptionProdigia;
    envio.textoFactura = false;
    envio.http = ctx.http;
    stamping::RespuestaEnvio r = stamping::EnviarPeticionSOAP(envio);
    crypto::cleanse(envio.envelope);
    if (!r.respondio && r.http.httpStatus > 0)
        r.mensaje += QStringLiteral(" , Respuesta recibida: ") + QString::fromUtf8(r.http.body);
    return r;
}

namespace {

// The box of an answer that does not parse, with the parser's code and reason.
QString errorXml(const xml::Document::ParseError &falla)
{
    return QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: ") +
           QString::number(falla.code) + QStringLiteral(" Razon:  ") + falla.reason;
}

} // namespace

xml::Document LeerRetornoProdigia(const QByteArray &cuerpo, QString *mensaje, bool *retornoIlegible)
{
    if (retornoIlegible)
        *retornoIlegible = false;
    QString e;
    xml::Document::ParseError falla;
    const xml::Document sobre = xml::Document::parse(cuerpo, &e, &falla);
    if (sobre.isNull()) {
        if (mensaje)
            *mensaje = errorXml(falla);
        return {};
    }
    const xml::Node retorno = sobre.selectNode(QStringLiteral("//*[local-name()='return']"));
    if (retorno.isNull()) {
        if (mensaje)
            *mensaje = QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error: No se encontró el "
                                      "nodo Return en la respuesta");
        return {};
    }
    xml::Document interno = xml::Document::parse(retorno.text().trimmed().toUtf8(), &e, &falla);
    if (interno.isNull()) {
        if (retornoIlegible)
            *retornoIlegible = true;
        if (mensaje)
            *mensaje = errorXml(falla);
    }
    return interno;
}

std::optional<QString> CampoRetorno(const xml::Document &doc, const QString &ruta)
{
    if (doc.isNull())
        return std::nullopt;
    const xml::Node n = doc.selectNode(QStringLiteral("/*/") + ruta);
    if (n.isNull())
        return std::nullopt;
    return n.text();
}

} // namespace nuv::pacs
