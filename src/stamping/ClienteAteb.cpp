#include "stamping/ClienteAteb.h"

#include <QUrl>

#include "company/EmpresaDatos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/settings/LoteAjustes.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Writer.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/EnvioSoap.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

namespace nuv::stamping {

namespace {

Q_LOGGING_CATEGORY(lcAteb, "nuv.stamping.ateb")

const QString kNsSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

QString problema(const QString &prefijo, const QString &serie, qint32 folio, const QStringList &descripciones)
{
    QString m = prefijo + QStringLiteral("\r\nDocumento: ") + serie + QString::number(folio);
    for (const QString &d : descripciones)
        m += QStringLiteral("\r\n") + d;
    return m;
}

// The PAC's descriptions as its answer writes them: what follows each
// "Descripcion=" up to the nearer of ">" and "/>" (quotes, and the blank
// before "/>", included).
QStringList lineasDescripcion(const QByteArray &respuesta)
{
    static const QByteArray marca("Descripcion=");
    QStringList lineas;
    for (qsizetype i = respuesta.indexOf(marca); i >= 0;) {
        const qsizetype desde = i + marca.size();
        qsizetype fin = respuesta.indexOf('>', desde);
        const qsizetype barra = respuesta.indexOf("/>", desde);
        if (barra >= 0 && (fin < 0 || barra < fin))
            fin = barra;
        lineas << QString::fromUtf8(fin < 0 ? respuesta.mid(desde) : respuesta.mid(desde, fin - desde));
        i = respuesta.indexOf(marca, desde + 1);
    }
    return lineas;
}

// The answer's text between the result's own tags, as the PAC wrote it.
QByteArray entreEtiquetas(const QByteArray &cuerpo, const QString &elemento)
{
    const QByteArray abre = "<" + elemento.toUtf8() + ">";
    const qsizetype a = cuerpo.indexOf(abre);
    const qsizetype b = a < 0 ? -1 : cuerpo.indexOf("</" + elemento.toUtf8() + ">", a);
    return b < 0 ? QByteArray() : cuerpo.mid(a + abre.size(), b - a - abre.size());
}

// The withholding service's description: the text between the first
// "<DescripcionError>" and the first "</DescripcionError>" of the result, as
// written; none when those positions give no text (neither tag, say).
std::optional<QString> descripcionError(const QString &resultado)
{
    static const QString abre = QStringLiteral("<DescripcionError>");
    const qsizetype a = resultado.indexOf(abre) + 1; // 1-based, 0 when absent
    const qsizetype b = resultado.indexOf(QStringLiteral("</DescripcionError>")) + 1;
    const qsizetype largo = b - a - abre.size();
    if (largo < 0)
        return std::nullopt;
    return resultado.mid(a + abre.size() - 1, largo);
}

// The paths below are walked as the XPath that names each finds its first
// node, in document order: a step "soap:x" matches the SOAP namespace and
// the local name, "*[local-name()='x']" the local name alone.

// /soap:Envelope/soap:<parte>
xml::Node parteDelSobre(const xml::Document &d, const QString &parte)
{
    const xml::Node sobre = d.root();
    if (sobre.isNull() || sobre.localName() != QLatin1String("Envelope") || sobre.namespaceUri() != kNsSoap)
        return {};
    for (xml::Node n = sobre.firstChildElement(parte); n; n = n.nextSiblingElement(parte))
        if (n.namespaceUri() == kNsSoap)
            return n;
    return {};
}

// /soap:Envelope/soap:Body/*[local-name()='<op>Response']/*[local-name()='<op>Result']
xml::Node resultadoDe(const xml::Document &d, const QString &operacion)
{
    const xml::Node sobre = d.root();
    if (sobre.isNull() || sobre.localName() != QLatin1String("Envelope") || sobre.namespaceUri() != kNsSoap)
        return {};
    const QString respuesta = operacion + QStringLiteral("Response"), resultado = operacion + QStringLiteral("Result");
    for (xml::Node cuerpo = sobre.firstChildElement(QStringLiteral("Body")); cuerpo;
         cuerpo = cuerpo.nextSiblingElement(QStringLiteral("Body"))) {
        if (cuerpo.namespaceUri() != kNsSoap)
            continue;
        for (xml::Node r = cuerpo.firstChildElement(respuesta); r; r = r.nextSiblingElement(respuesta))
            if (const xml::Node n = r.firstChildElement(resultado))
                return n;
    }
    return {};
}

// descendant-or-self::tfd:TimbreFiscalDigital
xml::Node primerTimbre(const xml::Node &n)
{
    if (n.localName() == QLatin1String("TimbreFiscalDigital") && n.namespaceUri() == kNsTimbre)
        return n;
    for (xml::Node h = n.firstChildElement(); h; h = h.nextSiblingElement())
        if (const xml::Node t = primerTimbre(h))
            return t;
    return {};
}

QString fallaLectura(const QString &descripcion)
{
    return QStringLiteral(" Error: 0\r\nDescripción") + descripcion;
}

} // namespace

CuentaPac::~CuentaPac()
{
    crypto::cleanse(password);
}

struct ClienteAteb::Respuesta {
    enum class Tipo { Timbre, Error, Falla };
    Tipo tipo = Tipo::Falla;
    QByteArray timbre;          // Timbre: the stamp text
    QStringList descripciones;  // Error: the PAC's descriptions
    std::optional<QString> descripcionError; // Error: the withholding service's description
    QString codigo;             // Error: the PAC's code, when it gives one
    QString mensaje;            // Falla: the reason, for the user
    RespuestaEnvio envio;
    // GeneraTimbre: the response header's values, to be kept (with the
    // stamp when it brought one); empty when there is none to keep.
    QVariantList encabezado;
};

ConfiguracionAteb ConfiguracionAteb::deInstalacion()
{
    ConfiguracionAteb c;
    if (const auto ajustes = settings::Instalacion()) {
        if (const QString v = ajustes->value(kAjusteAtebEspacioNombres).trimmed(); !v.isEmpty())
            c.espacioNombres = v;
        if (const QString v = ajustes->value(kAjusteAtebRecuperacion).trimmed(); !v.isEmpty())
            c.urlRecuperacion = v;
        if (const QString v = ajustes->value(kAjusteAtebEspacioNombresRetenciones).trimmed(); !v.isEmpty())
            c.espacioNombresRetenciones = v;
    }
    while (c.espacioNombres.endsWith(QLatin1Char('/')))
        c.espacioNombres.chop(1);
    return c;
}

QString ConfiguracionAteb::recuperacionPara(const QString &timbrado) const
{
    if (!urlRecuperacion.isEmpty())
        return urlRecuperacion;
    const QUrl t(timbrado.trimmed());
    if (!t.isValid() || t.host().isEmpty())
        return kAtebRecuperacionPorOmision;
    QUrl r;
    r.setScheme(t.scheme());
    r.setHost(t.host());
    r.setPort(t.port());
    r.setPath(QUrl(kAtebRecuperacionPorOmision).path());
    return r.toString();
}

ClienteAteb::ClienteAteb(ContextoPac ctx, ConfiguracionAteb cfg, AbrirPassword abrir)
    : m_ctx(std::move(ctx)), m_cfg(std::move(cfg)), m_abrir(std::move(abrir))
{
}

std::optional<CuentaPac> LeerCuentaPac(db::Db *db, const AbrirPassword &abrir, QString *mensaje)
{
    auto falla = [&](const QString &m) -> std::optional<CuentaPac> {
        if (mensaje)
            *mensaje = m;
        return std::nullopt;
    };
    if (!db)
        return falla(QStringLiteral("No hay conexión a la base de datos de la empresa."));
    db::Query q = db->query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM VARSIS"));
    if (!q.ok() || !q.next())
        return falla(kMsgSinEmisorAteb);
    // Null means never set; an empty text is sent as it is.
    if (q.isNull(QStringLiteral("USUARIOPAC")) || q.isNull(QStringLiteral("PASSWORDPAC")))
        return falla(kMsgSinCuentaAteb);
    QString almacenada = q.text(QStringLiteral("PASSWORDPAC"));
    std::optional<QString> password = abrir ? abrir(almacenada) : std::nullopt;
    crypto::cleanse(almacenada);
    if (!password)
        return falla(QStringLiteral("No se pudo leer la contraseña guardada de la cuenta del PAC; vuelva a capturarla en "
                                    "los datos de la empresa."));
    std::optional<CuentaPac> c(std::in_place);
    c->usuario = q.text(QStringLiteral("USUARIOPAC"));
    c->password = *password;
    crypto::cleanse(*password);
    return c;
}

QByteArray SobreAteb(const QString &espacioNombres, const QString &operacion, const QString &elemento, CuentaPac &cuenta,
                     const QString &valor)
{
    xml::Writer::Layout plano;
    plano.indent = false;
    xml::Writer w(plano);
    w.declaration();
    w.startElement(u"soap:Envelope");
    w.attribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    w.attribute(u"xmlns:xsd", u"http://www.w3.org/2001/XMLSchema");
    w.attribute(u"xmlns:soap", kNsSoap);
    w.startElement(u"soap:Header");
    w.startElement(u"AuthenticationHeader");
    w.attribute(u"xmlns", espacioNombres);
    w.startElement(u"UserName");
    w.text(cuenta.usuario);
    w.endElement();
    w.startElement(u"Password");
    w.text(cuenta.password);
    w.endElement();
    w.endElement();
    w.endElement();
    w.startElement(u"soap:Body");
    w.startElement(operacion);
    w.attribute(u"xmlns", espacioNombres);
    w.startElement(elemento);
    w.text(valor);
    w.endElement();
    w.endElement();
    w.endElement();
    w.endElement();
    crypto::cleanse(cuenta.password);
    return w.finish();
}

namespace {

// The account as the batch open on this thread first read it, per
// database; its password is wiped when the batch ends.
struct CuentaDelLote {
    db::Db *db = nullptr;
    std::optional<CuentaPac> cuenta;
    QString mensaje;
};
thread_local std::optional<CuentaDelLote> t_cuentaLote;

} // namespace

std::optional<ClienteAteb::Cuenta> ClienteAteb::leerCuenta(ResultadoTimbrado &r) const
{
    r.pac = nombre();
    r.intentos = 1;
    r.estado = EstadoTimbrado::NoEnviado;
    if (!t_cuentaLote || t_cuentaLote->db != m_ctx.db) {
        CuentaDelLote leida{m_ctx.db, LeerCuentaPac(m_ctx.db, m_abrir, &r.mensaje), r.mensaje};
        const bool primera = !t_cuentaLote;
        if (!primera || !settings::AlTerminarLoteAjustes([] { t_cuentaLote.reset(); })) {
            if (!leida.cuenta)
                r.falta = FaltaPac::Cuenta;
            return std::move(leida.cuenta);
        }
        t_cuentaLote.emplace(std::move(leida));
    }
    if (!t_cuentaLote->cuenta) {
        r.mensaje = t_cuentaLote->mensaje;
        r.falta = FaltaPac::Cuenta;
        return std::nullopt;
    }
    std::optional<Cuenta> c(std::in_place);
    c->usuario = t_cuentaLote->cuenta->usuario;
    c->password = t_cuentaLote->cuenta->password;
    return c;
}

QByteArray ClienteAteb::sobre(const QString &operacion, Cuenta &cuenta, const QByteArray &xml, TipoDocumentoPac tipo) const
{
    // The exact stored bytes, standard Base64 with its padding.
    const bool retencion = tipo == TipoDocumentoPac::Retenciones && operacion == QLatin1String("GeneraTimbre");
    return SobreAteb(retencion ? m_cfg.espacioNombresRetenciones : m_cfg.espacioNombres, operacion,
                     retencion ? QStringLiteral("xmlBytes") : QStringLiteral("cfdiBytes"), cuenta,
                     crypto::base64Encode(xml, crypto::Base64Padding::Padded));
}

ClienteAteb::Respuesta ClienteAteb::leerResultado(const QByteArray &cuerpo, const QString &operacion, bool retencion) const
{
    Respuesta r;
    QString e;
    const xml::Document d = xml::Document::parse(cuerpo, &e);
    if (d.isNull()) {
        r.mensaje = QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: 0 Razon:  ") + e;
        return r;
    }
    const xml::Node resultado = resultadoDe(d, operacion);
    if (resultado.isNull()) {
        r.mensaje = fallaLectura(QStringLiteral("La respuesta del PAC no contiene %1Result").arg(operacion));
        return r;
    }
    if (operacion == QLatin1String("GeneraTimbre") && !retencion)
        r.encabezado = encabezadoDe(cuerpo, d);

    // The result is the stamp as text (the usual form) or as markup.
    xml::Document propio;
    xml::Node contexto = resultado;
    QByteArray texto;
    if (resultado.childElements().isEmpty()) {
        texto = resultado.text().trimmed().toUtf8();
        propio = xml::Document::parse(texto);
        if (propio.isNull()) {
            if (texto.contains("Error")) {
                r.tipo = Respuesta::Tipo::Error;
                r.descripcionError = descripcionError(QString::fromUtf8(texto));
                // Not well-formed: the description is cut out of the text.
                r.descripciones = lineasDescripcion(texto);
                const qsizetype a = texto.indexOf("<DescripcionError>");
                const qsizetype b = a < 0 ? -1 : texto.indexOf("</DescripcionError>", a);
                if (b > a)
                    r.descripciones << QLatin1Char('"') + QString::fromUtf8(texto.mid(a + 18, b - a - 18)).trimmed() +
                                           QLatin1Char('"');
                const qsizetype c = texto.indexOf("<Codigo>");
                const qsizetype f = c < 0 ? -1 : texto.indexOf("</Codigo>", c);
                if (f > c)
                    r.codigo = QString::fromUtf8(texto.mid(c + 8, f - c - 8)).trimmed();
            } else {
                // Not a stamp; the storage says so.
                r.tipo = Respuesta::Tipo::Timbre;
                r.timbre = texto;
            }
            return r;
        }
        contexto = propio.root();
    }
    const xml::Node tfd = primerTimbre(contexto);
    if (!tfd.isNull()) {
        r.tipo = Respuesta::Tipo::Timbre;
        if (tfd == contexto && !texto.isEmpty()) {
            r.timbre = texto; // as the PAC wrote it
            TimbreYaLeido(texto, std::move(propio));
        } else if (const auto t = LeerTimbre(tfd)) {
            r.timbre = t->texto;
        }
        return r;
    }
    // The result's text (markup: as written between its tags) gives the
    // descriptions the user reads.
    QByteArray escrito = texto;
    if (escrito.isEmpty()) {
        escrito = entreEtiquetas(cuerpo, operacion + QStringLiteral("Result"));
        if (escrito.isEmpty())
            escrito = resultado.toBytes();
    }
    r.descripciones = lineasDescripcion(escrito);
    for (const xml::Node &n : contexto.selectNodes(QStringLiteral("descendant-or-self::*[local-name()='DescripcionError']")))
        r.descripciones << QLatin1Char('"') + n.text().trimmed() + QLatin1Char('"');
    const bool error = !r.descripciones.isEmpty() ||
                       !contexto.selectNode(QStringLiteral("descendant-or-self::*[local-name()='Error']")).isNull() ||
                       texto.contains("Error") || resultado.toBytes().contains("Error");
    if (error) {
        r.tipo = Respuesta::Tipo::Error;
        r.descripcionError = descripcionError(QString::fromUtf8(escrito));
        // The code comes as an attribute of the Error or, from the withholding service, as its child.
        const xml::Node codigo = contexto.selectNode(
            QStringLiteral("descendant-or-self::*[local-name()='Error']/@Codigo | "
                           "descendant-or-self::*[local-name()='Error']/*[local-name()='Codigo']"));
        if (!codigo.isNull())
            r.codigo = codigo.text().trimmed();
    } else {
        r.tipo = Respuesta::Tipo::Timbre;
        r.timbre = texto.isEmpty() ? contexto.toBytes() : texto;
    }
    return r;
}

QVariantList ClienteAteb::encabezadoDe(const QByteArray &cuerpo, const xml::Document &respuesta) const
{
    const xml::Node encabezado = parteDelSobre(respuesta, QStringLiteral("Header"));
    const xml::Node rh = encabezado.isNull() ? xml::Node() : encabezado.firstChildElement(QStringLiteral("ResponseHeader"));
    if (rh.isNull() || !m_ctx.db)
        return {};
    const xml::Node cfdi = rh.firstChildElement(QStringLiteral("CFDI"));
    auto de = [](const xml::Node &n, const char *nombre) {
        return n.isNull() ? QString() : n.attribute(QLatin1String(nombre));
    };
    // The header is kept as the PAC wrote it.
    QByteArray texto = cuerpo;
    const qsizetype desde = texto.indexOf("<soap:Header>");
    const qsizetype hasta = desde < 0 ? -1 : texto.indexOf("</soap:Header>", desde);
    texto = hasta < 0 ? encabezado.toBytes() : texto.mid(desde, hasta + 14 - desde);
    return {QString::fromUtf8(texto),
            de(rh, "trackId"),
            de(rh, "RequestDateTime"),
            de(rh, "IPCaller"),
            de(rh, "ClienteId"),
            de(rh, "Estatus"),
            de(rh, "ID"),
            de(rh, "Detail"),
            de(rh, "Ambiente"),
            rh.namespaceUri(),
            de(cfdi, "Id"),
            de(cfdi, "FechaHora"),
            de(cfdi, "RFCEmisor"),
            de(cfdi, "RFCReceptor")};
}

namespace {

// The attempt row's columns of the answer's header, in encabezadoDe's order.
const QStringList &columnasEncabezado()
{
    static const QStringList c{QStringLiteral("ENCABEZADO = ?"), QStringLiteral("TRACKID = ?"),
                               QStringLiteral("REQUESTDATETIME = ?"), QStringLiteral("IPCALLER = ?"),
                               QStringLiteral("CLIENTEID = ?"), QStringLiteral("ESTATUS = ?"),
                               QStringLiteral("ID = ?"), QStringLiteral("DETAIL = ?"),
                               QStringLiteral("AMBIENTE = ?"), QStringLiteral("XMLNS = ?"),
                               QStringLiteral("CFDIID = ?"), QStringLiteral("FECHAHORA = ?"),
                               QStringLiteral("RFCEMISOR = ?"), QStringLiteral("RFCRECEPTOR = ?")};
    return c;
}

} // namespace

bool ClienteAteb::guardarEncabezado(db::Db &db, const QVariantList &valores, const QString &serie, qint32 folio) const
{
    // A header that cannot be kept never costs the stamp: it is only logged.
    if (valores.isEmpty())
        return true;
    if (db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET ") + columnasEncabezado().join(QStringLiteral(", ")) +
                    QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                valores + QVariantList{serie, folio}))
        return true;
    qCWarning(lcAteb) << serie + QString::number(folio)
                      << "response header not kept:" << db.lastError();
    return false;
}

void ClienteAteb::guardar(ResultadoTimbrado &r, const QByteArray &timbre, const SolicitudTimbrado &s,
                          const QVariantList &encabezado) const
{
    // The answer's header is kept with the stamp, in its commit.
    ColumnasRespuesta conElTimbre;
    if (!encabezado.isEmpty())
        conElTimbre = {columnasEncabezado(), encabezado};
    const ResultadoGuardado g = GuardarTimbre(m_ctx, timbre, s.serie, s.folio, s.xmlSellado, {}, conElTimbre);
    if (g.guardado) {
        r.estado = EstadoTimbrado::Timbrado;
        r.uuid = g.uuid;
        r.mensaje.clear();
        r.avisos << g.avisos;
    } else {
        // The PAC stamped: what failed here leaves the document maybe stamped.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = g.mensaje;
    }
}

ClienteAteb::Respuesta ClienteAteb::pedirRecuperacion(const SolicitudTimbrado &s, Cuenta &cuenta) const
{
    EnvioSoap envio;
    envio.endpoint = m_cfg.recuperacionPara(s.endpoint);
    envio.soapAction = m_cfg.espacioNombres + QStringLiteral("/GeneraTimbreRec");
    envio.envelope = sobre(QStringLiteral("GeneraTimbreRec"), cuenta, s.xmlSellado);
    envio.serie = s.serie;
    envio.folio = s.folio;
    // A recovery can wait on the PAC as long as a stamp does: the user sees
    // that the program is waiting.
    envio.ventana = m_ctx.ventana;
    envio.textoFactura = false;
    envio.http = m_ctx.http;
    RespuestaEnvio enviado = EnviarPeticionSOAP(envio);
    crypto::cleanse(envio.envelope);
    Respuesta r;
    if (enviado.respondio)
        r = leerResultado(enviado.http.body, QStringLiteral("GeneraTimbreRec"));
    else
        r.mensaje = enviado.mensaje;
    r.envio = std::move(enviado);
    return r;
}

ResultadoTimbrado ClienteAteb::timbrar(const SolicitudTimbrado &s)
{
    ResultadoTimbrado r;
    std::optional<Cuenta> cuenta = leerCuenta(r);
    if (!cuenta) {
        if (s.tipo == TipoDocumentoPac::Retenciones && r.mensaje == kMsgSinCuentaAteb)
            r.mensaje = kMsgSinCuentaAtebRetenciones;
        return r;
    }
    // The recovery, if needed, uses the account again.
    Cuenta copia;
    copia.usuario = cuenta->usuario;
    copia.password = cuenta->password;

    EnvioSoap envio;
    envio.endpoint = s.endpoint;
    envio.soapAction = s.soapAction;
    envio.envelope = sobre(QStringLiteral("GeneraTimbre"), *cuenta, s.xmlSellado, s.tipo);
    if (s.tipo == TipoDocumentoPac::Retenciones)
        envio.textoAlTimbrar = QStringLiteral("Al Timbrar el Recibo: ");
    envio.serie = s.serie;
    envio.folio = s.folio;
    envio.ventana = m_ctx.ventana;
    envio.http = m_ctx.http;
    const RespuestaEnvio enviado = EnviarPeticionSOAP(envio);
    crypto::cleanse(envio.envelope);
    r.statusHttp = enviado.statusHttp;
    if (!enviado.respondio) {
        r.estado = enviado.estado;
        r.mensaje = enviado.mensaje;
        r.causa = enviado.causa;
        return r;
    }

    // From here on the PAC answered: the dispatcher tries no other PAC.
    r.estado = EstadoTimbrado::Rechazado;
    const Respuesta resp = leerResultado(enviado.http.body, QStringLiteral("GeneraTimbre"),
                                         s.tipo == TipoDocumentoPac::Retenciones);
    // The answer's header is kept as soon as it is read, unless a stamp came
    // with it: then it goes with the stamp.
    if (resp.tipo != Respuesta::Tipo::Timbre && m_ctx.db)
        guardarEncabezado(*m_ctx.db, resp.encabezado, s.serie, s.folio);
    switch (resp.tipo) {
    case Respuesta::Tipo::Falla:
        // An answer that cannot be read is no refusal: the PAC may hold a stamp.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = resp.mensaje;
        return r;
    case Respuesta::Tipo::Timbre:
        guardar(r, resp.timbre, s, resp.encabezado);
        return r;
    case Respuesta::Tipo::Error:
        break;
    }
    // The withholding road says the service's description alone (nothing
    // when it gave none); the invoices', every description with the document.
    const bool retencion = s.tipo == TipoDocumentoPac::Retenciones;
    r.mensaje = retencion ? (resp.descripcionError ? QStringLiteral("Problema: ") + *resp.descripcionError : QString())
                          : problema(QStringLiteral("Problema: "), s.serie, s.folio, resp.descripciones);
    r.codigo = resp.codigo;
    const bool yaTimbrado = std::any_of(resp.descripciones.begin(), resp.descripciones.end(),
                                        [](const QString &d) {
                                            return d.contains(kTextoYaTimbrado) || d.contains(kTextoYaTimbradoRetencion);
                                        });
    if (!yaTimbrado)
        return r;

    // Stamped before: fetch that stamp, once.
    const Respuesta rec = pedirRecuperacion(s, copia);
    if (rec.tipo == Respuesta::Tipo::Timbre) {
        guardar(r, rec.timbre, s);
        return r;
    }
    // The PAC holds a stamp of this document that did not arrive: only a
    // later recovery may fetch it.
    r.estado = EstadoTimbrado::Desconocido;
    if (!retencion) {
        r.mensaje = problema(QStringLiteral("ProblemaRec: "), s.serie, s.folio, rec.descripciones);
        return r;
    }
    // A recovery that brought no answer leaves the stamping answer to be
    // told; a description of neither keeps the message as it was.
    const std::optional<QString> &d = rec.tipo == Respuesta::Tipo::Error ? rec.descripcionError : resp.descripcionError;
    if (d)
        r.mensaje = QStringLiteral("ProblemaRec: ") + *d;
    return r;
}

ResultadoTimbrado ClienteAteb::recuperar(const SolicitudTimbrado &s)
{
    ResultadoTimbrado r;
    std::optional<Cuenta> cuenta = leerCuenta(r);
    if (!cuenta) {
        if (r.mensaje == kMsgSinCuentaAteb)
            ui::messages().warning(kMsgSinCuentaAtebRecuperacion, kTituloSinCuentaAtebRecuperacion);
        r.estado = EstadoTimbrado::Desconocido;
        return r;
    }
    const Respuesta rec = pedirRecuperacion(s, *cuenta);
    r.statusHttp = rec.envio.statusHttp;
    if (!rec.envio.respondio) {
        // Still no word from the PAC (no answer, or an error status).
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = rec.envio.mensaje;
        r.causa = rec.envio.causa;
        return r;
    }
    switch (rec.tipo) {
    case Respuesta::Tipo::Timbre:
        guardar(r, rec.timbre, s);
        break;
    case Respuesta::Tipo::Error:
        // The recovery's own answer, in its form: it holds no stamp of it.
        r.estado = EstadoTimbrado::Rechazado;
        r.mensaje = problema(QStringLiteral("ProblemaRec: "), s.serie, s.folio, rec.descripciones);
        break;
    case Respuesta::Tipo::Falla:
        // An answer that cannot be read says nothing of the stamp.
        r.estado = EstadoTimbrado::Desconocido;
        r.mensaje = rec.mensaje;
        break;
    }
    return r;
}

AbrirPassword AbrirPasswordInstalacion()
{
    return [](const QString &almacenada) -> std::optional<QString> {
        const auto proteccion = company::ProteccionCuenta::deInstalacion();
        if (!proteccion)
            return std::nullopt;
        return proteccion->recuperar(almacenada);
    };
}

std::unique_ptr<ClientePac> CrearClienteAteb(const ContextoPac &ctx)
{
    return std::make_unique<ClienteAteb>(ctx, ConfiguracionAteb::deInstalacion(), AbrirPasswordInstalacion());
}

} // namespace nuv::stamping
