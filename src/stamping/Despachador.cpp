#include "stamping/Despachador.h"

#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "shell/core/Sistema.h"

#include <QHash>
#include <map>

namespace nuv::stamping {

namespace {

QHash<QString, FabricaClientePac> &fabricas()
{
    static QHash<QString, FabricaClientePac> f;
    return f;
}

RefrescoConfiguracionPacs &refresco()
{
    static RefrescoConfiguracionPacs r;
    return r;
}

QString documento(const QString &serie, qint32 folio)
{
    return serie + QString::number(folio);
}

struct LecturaDocumento {
    bool ok = false;
    QString error;
    bool existe = false;
    QString uuid;
    QByteArray xmlSellado;
};

LecturaDocumento leeDocumento(db::Db &db, const QString &serie, qint32 folio, bool conXml)
{
    LecturaDocumento d;
    db::Query q = db.query(conXml ? QStringLiteral("SELECT UUID, XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?")
                                  : QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok()) {
        d.error = q.error();
        return d;
    }
    d.ok = true;
    d.existe = q.next();
    if (d.existe) {
        d.uuid = text::vbTrim(q.text(QStringLiteral("UUID")));
        if (conXml)
            d.xmlSellado = q.text(QStringLiteral("XMLSELLADO")).toUtf8();
    }
    return d;
}

struct DireccionPac {
    bool ok = false;
    QString error;
    QString soapAction;
    QString endpoint; // empty: the PAC has no row or no address
};

DireccionPac leeDireccion(db::Db &db, const QString &pac, TipoDocumentoPac tipo)
{
    DireccionPac d;
    // The name is matched as the server's collation did: any case, trailing blanks ignored.
    db::Query q = db.query(
        tipo == TipoDocumentoPac::Cfdi
            ? QStringLiteral("SELECT URLSOAP, URLPOST FROM PACS WHERE UPPER(TRIM(PAC)) = ? ORDER BY ID")
            : QStringLiteral("SELECT URLSOAPRET AS URLSOAP, URLPOSTRET AS URLPOST FROM PACS WHERE UPPER(TRIM(PAC)) = ? ORDER BY ID"),
        {pac});
    if (!q.ok()) {
        d.error = q.error();
        return d;
    }
    d.ok = true;
    if (q.next()) {
        d.soapAction = q.text(QStringLiteral("URLSOAP"));
        d.endpoint = text::vbTrim(q.text(QStringLiteral("URLPOST")));
    }
    return d;
}

// What ERRORTIMBRADO keeps of an attempt; quotes would end the literal of
// older readers, so they are stored as double quotes.
QString textoError(const ResultadoTimbrado &r)
{
    QString t = r.mensaje.isEmpty() ? r.avisos.join(QLatin1Char('\n')) : r.mensaje;
    return t.replace(QLatin1Char('\''), QLatin1Char('"'));
}

ResultadoTimbrado noEnviado(const QString &pac, const QString &mensaje)
{
    ResultadoTimbrado r;
    r.pac = pac;
    r.mensaje = mensaje;
    return r;
}

void agrega(QString &mensaje, const QString &mas)
{
    if (!mensaje.isEmpty())
        mensaje += QLatin1Char('\n');
    mensaje += mas;
}

ResultadoTimbrado despacha(const ContextoPac &ctx, TipoDocumentoPac tipo, const QString &serie, qint32 folio)
{
    const QString doc = documento(serie, folio);
    if (!ctx.db)
        return noEnviado({}, QStringLiteral("No hay conexión con la base de datos de la empresa; el documento %1 no se "
                                            "envió a ningún PAC.")
                                 .arg(doc));
    db::Db &db = *ctx.db;

    const LecturaDocumento d = leeDocumento(db, serie, folio, true);
    if (!d.ok)
        return noEnviado({}, QStringLiteral("No se pudieron leer los datos electrónicos del documento %1: %2. No se envió "
                                            "a ningún PAC.")
                                 .arg(doc, d.error));
    if (!d.uuid.isEmpty()) {
        // One document, one UUID: a stored stamp is the answer.
        ResultadoTimbrado r;
        r.estado = EstadoTimbrado::Timbrado;
        r.uuid = d.uuid;
        return r;
    }
    if (d.xmlSellado.isEmpty())
        return noEnviado({}, kMsgSinXmlSellado.arg(doc));

    if (refresco())
        refresco()(ctx);
    QStringList pacs = CargarListaPacs(db);

    SolicitudTimbrado s;
    s.tipo = tipo;
    s.serie = serie;
    s.folio = folio;
    s.xmlSellado = d.xmlSellado;

    std::map<QString, std::unique_ptr<ClientePac>> clientes;
    // An earlier request may have been stamped without an answer: that PAC's
    // recovery comes before any new request, so the document never gets a
    // second UUID. Only a PAC that answers it has no such stamp lets the
    // document go out again. A PAC without a recovery of its own gets the
    // same sealed document again, and only that PAC.
    if (const QString previo = PacQuizaTimbro(db, serie, folio); !previo.isEmpty()) {
        ResultadoTimbrado r;
        r.pac = previo;
        r.estado = EstadoTimbrado::Desconocido;
        const DireccionPac dir = leeDireccion(db, previo, tipo);
        auto &c = clientes[previo];
        if (dir.ok && !dir.endpoint.isEmpty() && !c)
            c = CrearClientePac(previo, ctx);
        if (c && !c->ofreceRecuperacion()) {
            pacs = QStringList{previo};
        } else if (c) {
            s.soapAction = dir.soapAction;
            s.endpoint = dir.endpoint;
            r = c->recuperar(s);
            r.pac = previo;
        } else {
            r.mensaje = dir.ok ? kMsgPacSinCliente.arg(previo, doc) : dir.error;
        }
        const LecturaDocumento guardado = leeDocumento(db, serie, folio, false);
        if (guardado.ok && !guardado.uuid.isEmpty()) {
            if (!r.mensaje.isEmpty() && r.estado != EstadoTimbrado::Timbrado)
                r.avisos.append(r.mensaje);
            r.mensaje.clear();
            r.estado = EstadoTimbrado::Timbrado;
            r.uuid = guardado.uuid;
        } else if (!(c && r.estado == EstadoTimbrado::Rechazado && r.statusHttp == QLatin1String("200"))) {
            const QString detalle = r.mensaje;
            r.estado = EstadoTimbrado::Desconocido;
            r.mensaje = kMsgQuizaTimbrado.arg(previo, doc);
            if (!detalle.isEmpty())
                agrega(r.mensaje, detalle);
        }
        if (c && !c->ofreceRecuperacion()) {
            // Sent again below, to this PAC only.
        } else if (r.estado != EstadoTimbrado::Rechazado) {
            r.intentos = 1;
            db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                    {previo, textoError(r), serie, folio});
            return r;
        }
    }
    ResultadoTimbrado r;
    for (int intento = 1; intento <= kMaxIntentosTimbrado; ++intento) {
        const QString pac = pacs.at((intento - 1) % pacs.size());

        const DireccionPac dir = leeDireccion(db, pac, tipo);
        if (!dir.ok) {
            r = noEnviado(pac, QStringLiteral("No se pudo leer la configuración del PAC %1: %2").arg(pac, dir.error));
            r.intentos = intento;
            return r;
        }
        ClientePac *cliente = nullptr;
        if (dir.endpoint.isEmpty()) {
            // Never another PAC's address: this one is passed over.
            r = noEnviado(pac, kMsgPacSinDireccion.arg(pac, doc));
        } else {
            auto &c = clientes[pac];
            if (!c)
                c = CrearClientePac(pac, ctx);
            cliente = c.get();
            if (!cliente) {
                r = noEnviado(pac, kMsgPacSinCliente.arg(pac, doc));
            } else {
                s.soapAction = dir.soapAction;
                s.endpoint = dir.endpoint;
                r = cliente->timbrar(s);
            }
        }
        r.pac = pac;
        r.intentos = intento;

        // The stored UUID decides, whatever the client said.
        LecturaDocumento guardado = leeDocumento(db, serie, folio, false);
        if (cliente && guardado.ok && guardado.uuid.isEmpty() &&
            (r.estado == EstadoTimbrado::Desconocido || r.estado == EstadoTimbrado::Timbrado)) {
            // The request left and no stamp is stored: only this PAC's
            // recovery may follow.
            ResultadoTimbrado rec = cliente->recuperar(s);
            guardado = leeDocumento(db, serie, folio, false);
            if (guardado.ok && !guardado.uuid.isEmpty()) {
                rec.avisos = r.avisos + rec.avisos;
                rec.pac = pac;
                rec.intentos = intento;
                r = rec;
            } else {
                const QString detalle = rec.mensaje.isEmpty() ? r.mensaje : rec.mensaje;
                r.estado = EstadoTimbrado::Desconocido;
                r.mensaje = kMsgQuizaTimbrado.arg(pac, doc);
                if (!detalle.isEmpty())
                    agrega(r.mensaje, detalle);
            }
        }
        if (guardado.ok && !guardado.uuid.isEmpty()) {
            if (r.estado != EstadoTimbrado::Timbrado && !r.mensaje.isEmpty()) {
                r.avisos.append(r.mensaje);
                r.mensaje.clear();
            }
            r.estado = EstadoTimbrado::Timbrado;
            r.uuid = guardado.uuid;
        } else if (!guardado.ok && r.estado != EstadoTimbrado::Timbrado) {
            QString m = r.estado == EstadoTimbrado::Desconocido ? kMsgQuizaTimbrado.arg(pac, doc) : QString();
            agrega(m, r.mensaje);
            agrega(m, QStringLiteral("No se pudo comprobar si el documento %1 quedó timbrado: %2").arg(doc, guardado.error));
            r.mensaje = m;
        }

        // A missing row (withholding receipts have none) changes nothing.
        if (!db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ? "
                                    "WHERE SERIE = ? AND FOLIO = ?"),
                     {pac, textoError(r), serie, folio})) {
            if (!r.timbrado())
                agrega(r.mensaje, QStringLiteral("No se pudo registrar el intento de timbrado del documento %1: %2")
                                      .arg(doc, db.lastError()));
            return r;
        }

        if (!guardado.ok || r.timbrado() || r.estado == EstadoTimbrado::Desconocido)
            return r;
        // The PAC answered and refused: final for a CFDI.
        if (r.estado == EstadoTimbrado::Rechazado && r.statusHttp == QLatin1String("200") && tipo == TipoDocumentoPac::Cfdi)
            return r;
    }
    return r;
}

} // namespace

void RegistrarClientePac(const QString &nombre, FabricaClientePac fabrica)
{
    const QString clave = nombre.trimmed().toUpper();
    if (fabrica)
        fabricas().insert(clave, std::move(fabrica));
    else
        fabricas().remove(clave);
}

std::unique_ptr<ClientePac> CrearClientePac(const QString &nombre, const ContextoPac &ctx)
{
    const auto it = fabricas().constFind(nombre.trimmed().toUpper());
    return it == fabricas().cend() ? nullptr : (*it)(ctx);
}

bool EsQuizaTimbrado(const QString &pac, const QString &errorTimbrado, const QString &serie, qint32 folio)
{
    const QString nombre = pac.trimmed().toUpper();
    return !nombre.isEmpty() && errorTimbrado.startsWith(kMsgQuizaTimbrado.arg(nombre, documento(text::vbTrim(serie), folio)));
}

QString PacQuizaTimbro(db::Db &db, const QString &serie, qint32 folio)
{
    db::Query q = db.query(QStringLiteral("SELECT PROVEEDORTIMBRADO, ERRORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok() || !q.next())
        return {};
    const QString pac = q.text(QStringLiteral("PROVEEDORTIMBRADO")).trimmed().toUpper();
    return EsQuizaTimbrado(pac, q.text(QStringLiteral("ERRORTIMBRADO")), serie, folio) ? pac : QString();
}

QStringList CargarListaPacs(db::Db &db)
{
    QStringList lista;
    // Rows without a rank come first, as the original server sorted them;
    // equal ranks keep the service's order.
    db::Query q = db.query(QStringLiteral("SELECT PAC FROM NUV_MULTIPAC WHERE ACTIVO = 1 "
                                          "ORDER BY CASE WHEN PRINCIPAL IS NULL THEN 0 ELSE 1 END, PRINCIPAL, ID"));
    while (q.ok() && q.next()) {
        const QString pac = q.text(QStringLiteral("PAC")).trimmed().toUpper();
        if (pac == kPacAteb || pac == kPacDFacture || pac == kPacProdigia)
            lista.append(pac);
    }
    if (lista.isEmpty())
        lista.append(kPacDFacture);
    return lista;
}

void EstablecerRefrescoConfiguracionPacs(RefrescoConfiguracionPacs r)
{
    refresco() = std::move(r);
}

ResultadoTimbrado TimbrarMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    return despacha(ctx, TipoDocumentoPac::Cfdi, serie, folio);
}

ResultadoTimbrado TimbrarRetencionesMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    return despacha(ctx, TipoDocumentoPac::Retenciones, serie, folio);
}

ContextoPac ContextoPacDelSistema(QWidget *ventana)
{
    const shell::Sistema &s = shell::sistema();
    ContextoPac ctx;
    ctx.db = s.db();
    ctx.ventana = ventana;
    ctx.rfcRegistro = s.RFCRegistro;
    ctx.nombrePC = s.NombrePC;
    return ctx;
}

ResultadoTimbrado TimbrarDocumento(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    ResultadoTimbrado r = TimbrarMultiPac(ctx, serie, folio);
    shell::Sistema &s = shell::sistema();
    s.TimbradoExitoso = r.timbrado();
    s.StatusHTTPPac = r.statusHttp;
    s.MensajeErrorPac = r.mensaje;
    return r;
}

} // namespace nuv::stamping
