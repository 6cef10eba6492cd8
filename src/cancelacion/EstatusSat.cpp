#include "cancelacion/EstatusSat.h"

#include "cancelacion/DocumentoCancelable.h"
#include "cancelacion/EstatusDFacture.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Escape.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/EnvioSoap.h"

namespace nuv::cancelacion {

namespace {

const QString kNsSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
constexpr int kIntentosConsultaSat = 2;

QString campo(const xml::Node &resultado, const char *nombre)
{
    if (resultado.isNull())
        return {};
    const xml::Node n = resultado.selectNode(QStringLiteral("*[local-name()='%1']").arg(QLatin1String(nombre)));
    return n.isNull() ? QString() : n.text();
}

} // namespace

ConfiguracionSat ConfiguracionSat::deInstalacion()
{
    ConfiguracionSat c;
    if (const auto ajustes = settings::Store::open()) {
        if (const QString v = ajustes->value(kAjusteUrlConsultaSat).trimmed(); !v.isEmpty())
            c.url = v;
        if (const QString v = ajustes->value(kAjusteNsConsultaSat).trimmed(); !v.isEmpty())
            c.espacioNombres = v;
    }
    return c;
}

QString ExpresionImpresa(const QString &rfcEmisor, const QString &rfcReceptor, const QString &total, const QString &uuid)
{
    const QString tt = text::Format(total.trimmed().isEmpty() ? QStringLiteral("0") : total.trimmed(),
                                    QStringLiteral("#################0.00####"));
    // The RFCs are written as the document's own QR writes them, so an '&'
    // reaches the SAT as "&amp;".
    return QStringLiteral("?re=") + xml::EscaparCaracteresXML(rfcEmisor) + QStringLiteral("&rr=") +
           xml::EscaparCaracteresXML(rfcReceptor) + QStringLiteral("&tt=") + tt + QStringLiteral("&id=") + uuid;
}

QByteArray PeticionConsultaSat(const QString &expresion, const QString &espacioNombres)
{
    QString cdata = expresion;
    // The only text a CDATA section cannot hold.
    cdata.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"") + kNsSoap.toUtf8() +
           QByteArrayLiteral("\"><s:Header/><s:Body><Consulta xmlns=\"") + xml::escapeAttribute(espacioNombres).toUtf8() +
           QByteArrayLiteral("\"><expresionImpresa><![CDATA[") + cdata.toUtf8() +
           QByteArrayLiteral("]]></expresionImpresa></Consulta></s:Body></s:Envelope>");
}

RespuestaSat LeerRespuestaSat(const QByteArray &texto)
{
    RespuestaSat r;
    const xml::Document d = xml::Document::parse(texto);
    if (d.isNull())
        return r;
    const xml::Node res = d.selectNode(
        QStringLiteral("/s:Envelope/s:Body/*[local-name()='ConsultaResponse']/*[local-name()='ConsultaResult']"),
        {{QStringLiteral("s"), kNsSoap}});
    r.codigoEstatus = campo(res, "CodigoEstatus");
    r.estado = campo(res, "Estado");
    r.esCancelable = campo(res, "EsCancelable");
    r.estatusCancelacion = campo(res, "EstatusCancelacion");
    return r;
}

// DFacture's own answer, read by the same rule.
RespuestaEstatusDFacture LeerEstatusDFacture(const QByteArray &texto)
{
    RespuestaEstatusDFacture r;
    const xml::Document d = xml::Document::parse(texto);
    if (d.isNull())
        return r;
    const xml::Node res = d.selectNode(QStringLiteral("/*[local-name()='Envelope']/*[local-name()='Body']/"
                                                      "*[local-name()='ConsultarEstatusCFDIResponse']/"
                                                      "*[local-name()='ConsultarEstatusCFDIResult']"));
    r.codigo = campo(res, "codigo");
    r.mensaje = campo(res, "mensaje");
    r.estatus.estado = campo(res, "estado");
    r.estatus.esCancelable = campo(res, "EsCancelable");
    r.estatus.estatusCancelacion = campo(res, "EstatusCancelacion");
    return r;
}

QString TablaDeTipoDocumento(const QString &tipo)
{
    static const QHash<QString, QString> tablas{{QStringLiteral("FACTURAS"), QStringLiteral("FACTURAS")},
                                               {QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCRED")},
                                               {QStringLiteral("NOTASCARGO"), QStringLiteral("NOTASCARGO")},
                                               {QStringLiteral("NOTASDESC"), QStringLiteral("NOTASDESC")},
                                               {QStringLiteral("PAGOS"), QStringLiteral("PAGOS")},
                                               {QStringLiteral("TRASLADOS"), QStringLiteral("TRASLADOS")},
                                               {QStringLiteral("RETENCIONES"), QStringLiteral("RETENCIONES")}};
    return tablas.value(tipo.trimmed().toUpper());
}

ResultadoConsultaSat ConsultaEstatusCFDI(const stamping::ContextoPac &ctx, const QString &serie, qint32 folio,
                                         ModoConsulta modo, const ConfiguracionSat &cfg, const QString &tablaDocumento)
{
    ResultadoConsultaSat r;
    if (!ctx.db)
        return r;
    db::Db &db = *ctx.db;
    QString error;
    QString tabla = tablaDocumento.trimmed().toUpper();
    if (tabla.isEmpty()) {
        const auto s = signing::LeerSerieCsd(db, serie, &error);
        tabla = s ? TablaDeTipoDocumento(s->tipoDocumento) : QString();
    }
    if (tabla.isEmpty())
        return r;
    const auto doc = LeerDocumentoCancelable(db, tabla, serie, folio, &error);
    if (!doc) {
        r.mensaje = error;
        return r;
    }
    // The SAT knows a CFDI by its folio fiscal: a document no PAC stamped has
    // none, and the question is never sent.
    if (doc->uuid.trimmed().isEmpty()) {
        r.mensaje = QStringLiteral("El documento %1-%2 no está timbrado: no tiene folio fiscal (UUID) que consultar en el SAT. "
                                   "Tímbrelo primero.")
                        .arg(serie.trimmed())
                        .arg(folio);
        if (modo == ModoConsulta::Pasiva)
            ui::messages().info(r.mensaje);
        return r;
    }

    const QByteArray peticion =
        PeticionConsultaSat(ExpresionImpresa(doc->rfcEmisor, doc->rfcReceptor, doc->total, doc->uuid), cfg.espacioNombres);
    stamping::EnvioSoap envio;
    envio.endpoint = cfg.url;
    envio.soapAction = cfg.espacioNombres + QStringLiteral("IConsultaCFDIService/Consulta");
    envio.envelope = peticion;
    envio.serie = serie;
    envio.folio = folio;
    envio.ventana = ctx.ventana;
    envio.textoFactura = false;
    envio.http = ctx.http;
    stamping::RespuestaEnvio enviado;
    for (int i = 0; i < kIntentosConsultaSat; ++i) {
        enviado = stamping::EnviarPeticionSOAP(envio);
        // Only a refused connection is worth a second try.
        if (enviado.respondio || enviado.http.error != net::NetError::TransportError)
            break;
    }
    r.enviada = true;
    // An error status or no answer reads as an answer without elements.
    r.respuesta = LeerRespuestaSat(enviado.http.body);
    if (!r.respuesta.exitosa()) {
        // The SAT's own code when it gave one; else why no answer came.
        QString motivo = r.respuesta.codigoEstatus;
        // Without the SAT's word, what really kept the answer away, and
        // where the service's address is set.
        if (motivo.isEmpty() && !enviado.causa.isEmpty())
            motivo = enviado.causa + QStringLiteral(". ") + kMsgDireccionConsultaSat.arg(cfg.url);
        else if (motivo.isEmpty())
            motivo = enviado.respondio || enviado.mensaje.isEmpty() ? kMsgSinEstatusSat : enviado.mensaje;
        r.mensaje = kMsgProblemasConsulta + motivo;
        ui::messages().error(r.mensaje);
        return r;
    }

    const RespuestaSat &a = r.respuesta;
    db::Transaction tx(db);
    db::Query q = db.query(QStringLiteral("SELECT CODIGOCANCELACION FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?") +
                               db.dialect().forUpdate(),
                           {serie, folio});
    bool ok = tx.ok() && q.ok();
    if (ok && q.next()) {
        const bool nulo = q.isNull(QStringLiteral("CODIGOCANCELACION"));
        const QString codigo = q.text(QStringLiteral("CODIGOCANCELACION"));
        r.codigoAnterior = codigo;
        r.codigo = codigo;
        const bool enEspera = !nulo && (codigo == QLatin1String("211") || codigo == QLatin1String("214"));
        // A PAC's word of cancelled, stored before the SAT confirmed it.
        const bool dichoPorPac = !nulo && (codigo == QLatin1String("201") || codigo == QLatin1String("202"));
        std::optional<std::pair<QString, int>> cambio;
        if (a.estado == QLatin1String("Cancelado") && !nulo && (enEspera || codigo.isEmpty()))
            cambio = std::make_pair(QStringLiteral("201"), 1);
        else if (a.estado == QLatin1String("Cancelado") && dichoPorPac)
            cambio = std::make_pair(codigo, 1);
        else if ((enEspera || dichoPorPac) && a.estado == QLatin1String("Vigente") &&
                 a.estatusCancelacion != QLatin1String("En proceso")) {
            // Rejected by the receiver, or never cancelled: valid again.
            cambio = std::make_pair(QStringLiteral(""), 0);
            r.aviso = kMsgSigueVigente.arg(serie + QString::number(folio), doc->uuid) +
                      (a.estatusCancelacion.trimmed().isEmpty() ? QString()
                                                                : QStringLiteral(" (") + a.estatusCancelacion.trimmed() +
                                                                      QLatin1Char(')'));
        } else if (a.estatusCancelacion == QLatin1String("En proceso"))
            cambio = std::make_pair(QStringLiteral("211"), 0);
        if (cambio) {
            ok = db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                         {cambio->first, serie, folio}) &&
                 db.exec(QStringLiteral("UPDATE CANCELACION SET CODIGOCANCELACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                         {cambio->first, serie, folio}) &&
                 db.exec(QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET CANCELADA = ? WHERE SERIE = ? AND FOLIO = ?"),
                         {cambio->second, serie, folio});
            if (ok)
                r.codigo = cambio->first;
        }
    }
    if (!ok || !tx.commit()) {
        r.codigo = r.codigoAnterior;
        r.mensaje = QStringLiteral("No se pudo guardar el estado del documento %1%2 que informó el SAT: %3")
                        .arg(serie)
                        .arg(folio)
                        .arg(db.lastError());
        ui::messages().error(r.mensaje);
        return r;
    }
    r.aplicada = true;
    if (r.codigo == r.codigoAnterior)
        r.aviso.clear();
    if (!r.aviso.isEmpty())
        ui::messages().warning(r.aviso, QStringLiteral("NUVCFDIR"));

    if (modo == ModoConsulta::Pasiva)
        ui::messages().info(MensajeEstatus(doc->uuid, a), QStringLiteral("NUVCFDIR"));
    return r;
}

QString MensajeEstatus(const QString &comprobante, const RespuestaSat &a)
{
    QString m = QStringLiteral("Comprobante: ") + comprobante;
    if (!a.estado.isEmpty())
        m += QStringLiteral("\r\nEstado: ") + a.estado + QLatin1Char('.');
    if (!a.estatusCancelacion.isEmpty())
        m += QStringLiteral("\r\nEstado de cancelación: ") + a.estatusCancelacion + QLatin1Char('.');
    if (!a.esCancelable.isEmpty())
        m += QStringLiteral("\r\nInformacion del comprobante: ") + a.esCancelable + QLatin1Char('.');
    return m;
}

} // namespace nuv::cancelacion
