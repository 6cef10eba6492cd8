#include "stamping/Despachador.h"

#include "platform/crypto/Certificate.h"
#include "platform/db/Db.h"
#include "platform/db/LecturaUnica.h"
#include "platform/text/Trim.h"
#include "platform/xml/Dom.h"
#include "shell/core/HoraMexico.h"
#include "shell/core/Sistema.h"
#include "signing/ValidacionCertificado.h"
#include "stamping/AlmacenTimbre.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace nuv::stamping {

namespace {

// Central Mexico's wall time, without a zone, as the PACs date their stamps.
QDateTime horaDelCentro(const QDateTime &utc)
{
    const QDateTime c = utc.toUTC().addSecs(-6 * 3600);
    return QDateTime(c.date(), QTime(c.time().hour(), c.time().minute(), c.time().second()));
}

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

// The document's rows, left open for the stamping, could not be committed.
const QString kMsgNoGuardado =
    QStringLiteral("No se pudieron guardar los datos electrónicos del documento %1: %2. No se envió a ningún PAC.");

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
    QString pacPendiente;  // the PAC that may hold a stamp of it
    QByteArray respuestaPac; // a stamp that arrived and was not stored
    QString pacAnterior;     // an older release's mark (PacQuizaTimbroAnterior)
};

// completo: with the sealed bytes, the marks and the attempt's row, in one statement.
LecturaDocumento leeDocumento(db::Db &db, const QString &serie, qint32 folio, bool completo)
{
    LecturaDocumento d;
    db::Query q = db.query(completo ? QStringLiteral("SELECT D.UUID AS UUID, D.XMLSELLADO AS XMLSELLADO, D.PACPENDIENTE AS "
                                                     "PACPENDIENTE, D.RESPUESTAPAC AS RESPUESTAPAC, R.PROVEEDORTIMBRADO AS "
                                                     "PROVEEDORTIMBRADO, R.ERRORTIMBRADO AS ERRORTIMBRADO "
                                                     "FROM DATOSELECTRONICA D LEFT JOIN DATOS_RESPONSE R ON R.SERIE = D.SERIE "
                                                     "AND R.FOLIO = D.FOLIO WHERE D.SERIE = ? AND D.FOLIO = ?")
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
        if (completo) {
            // The sealed bytes as stored, without a trip through UTF-16 where the engine gives them.
            const std::optional<QByteArrayView> sellado = q.utf8Text(1);
            d.xmlSellado = sellado ? sellado->toByteArray() : q.text(QStringLiteral("XMLSELLADO")).toUtf8();
            d.pacPendiente = q.text(kColumnaPacPendiente).trimmed().toUpper();
            d.respuestaPac = q.text(kColumnaRespuestaPac).toUtf8();
            const QString pac = q.text(QStringLiteral("PROVEEDORTIMBRADO")).trimmed().toUpper();
            if (EsQuizaTimbrado(pac, q.text(QStringLiteral("ERRORTIMBRADO")), serie, folio))
                d.pacAnterior = pac;
        }
    }
    return d;
}

thread_local EscrituraAntesDelTimbrado *t_escritura = nullptr;

// The rows left open for this stamping, on its connection.
EscrituraAntesDelTimbrado *escrituraAbierta(const db::Db &db)
{
    return t_escritura && &t_escritura->db() == &db ? t_escritura : nullptr;
}

// The rows left open for this stamping committed before it goes on: true
// when there are none or they were committed; *error says why not.
bool confirmaEscritura(const db::Db &db, QString *error)
{
    EscrituraAntesDelTimbrado *e = escrituraAbierta(db);
    if (!e || e->confirmar())
        return true;
    *error = e->error();
    return false;
}

// The durable "maybe stamped" mark: written (and committed) before a request
// leaves, so a document whose answer never came, or whose program ended in
// the middle, is asked again only of that PAC. The document's rows left open
// for the stamping are committed with it (alone when it cannot be written),
// and the commit reaches the disk before the request leaves. *error: why not.
bool marcaPendiente(db::Db &db, const QString &serie, qint32 folio, const QVariant &pac, bool ahora = true,
                    QString *error = nullptr)
{
    // The mark keeps the moment it was first set for that PAC; an older
    // release's mark carries none.
    const QVariant desde = pac.isNull() || !ahora ? QVariant(QMetaType::fromType<QDateTime>())
                                                  : QVariant(horaDelCentro(shell::AhoraUtc()));
    QString e;
    QString &porque = error ? *error : e;
    // A mark already empty (a stored stamp empties it) is not written again:
    // each statement on the row writes the whole of it, its XML included.
    if (pac.isNull()) {
        if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTEDESDE = NULL, PACPENDIENTE = NULL "
                                    "WHERE SERIE = ? AND FOLIO = ? AND (PACPENDIENTE IS NOT NULL OR "
                                    "PACPENDIENTEDESDE IS NOT NULL)"),
                     {serie, folio}))
            return false;
        return db.rowsAffected() == 1 ||
               db.scalar(QStringLiteral("SELECT 1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).isValid();
    }
    const bool marcado = db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTEDESDE = CASE WHEN PACPENDIENTE = ? AND "
                                                "PACPENDIENTEDESDE IS NOT NULL THEN PACPENDIENTEDESDE ELSE ? END, PACPENDIENTE = ? "
                                                "WHERE SERIE = ? AND FOLIO = ?"),
                                 {pac, desde, pac, serie, folio}) &&
                         db.rowsAffected() == 1;
    if (!marcado)
        porque = db.lastError();
    if (!confirmaEscritura(db, &porque) || !marcado)
        return false;
    // In a batch the mark, with the document's rows before it, reaches the
    // disk here: the request leaves only after.
    return db::syncPoint(db, &porque);
}

bool limpiaPendiente(db::Db &db, const QString &serie, qint32 folio)
{
    return marcaPendiente(db, serie, folio, QVariant(QMetaType::fromType<QString>()));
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
    // The name is matched as the server's collation did: any case, and
    // trailing blanks ignored as its comparison of texts pads them; a leading
    // blank makes another name.
    db::Query q = db.query(
        tipo == TipoDocumentoPac::Cfdi
            ? QStringLiteral("SELECT URLSOAP, URLPOST FROM PACS WHERE UPPER(RTRIM(PAC)) = ? ORDER BY ID")
            : QStringLiteral("SELECT URLSOAPRET AS URLSOAP, URLPOSTRET AS URLPOST FROM PACS WHERE UPPER(RTRIM(PAC)) = ? ORDER BY ID"),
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

// What ERRORTIMBRADO keeps of an attempt.
QString textoError(const ResultadoTimbrado &r)
{
    return TextoIntento(r.mensaje, r.avisos);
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

// The stored UUID decides, whatever the client said.
void segunLoGuardado(ResultadoTimbrado &r, const LecturaDocumento &guardado)
{
    if (!guardado.ok || guardado.uuid.isEmpty())
        return;
    if (r.estado != EstadoTimbrado::Timbrado && !r.mensaje.isEmpty())
        r.avisos.append(r.mensaje);
    r.mensaje.clear();
    r.estado = EstadoTimbrado::Timbrado;
    r.uuid = guardado.uuid;
}

// A client ready for a PAC: its PACS row read and its address known.
struct ClienteListo {
    ClientePac *cliente = nullptr;
    DireccionPac dir;
    QString motivo; // why there is none
    FaltaPac falta = FaltaPac::Nada;
};

class Clientes {
public:
    Clientes(const ContextoPac &ctx, TipoDocumentoPac tipo, const QString &doc) : m_ctx(ctx), m_tipo(tipo), m_doc(doc) {}

    // The PAC's row read now, with the reads before it, for its next para().
    void prepara(const QString &pac)
    {
        m_leida = {pac, leeDireccion(*m_ctx.db, pac, m_tipo)};
    }

    ClienteListo para(const QString &pac)
    {
        ClienteListo l;
        l.dir = m_leida && m_leida->first == pac ? std::move(m_leida->second) : leeDireccion(*m_ctx.db, pac, m_tipo);
        m_leida.reset();
        if (!l.dir.ok) {
            l.motivo = QStringLiteral("No se pudo leer la configuración del PAC %1: %2").arg(pac, l.dir.error);
            return l;
        }
        auto &c = m_clientes[pac];
        if (!c)
            c = CrearClientePac(pac, m_ctx);
        if (!c) {
            l.motivo = kMsgPacSinCliente.arg(pac, m_doc);
            l.falta = FaltaPac::Cliente;
        } else if (l.dir.endpoint.isEmpty() && !c->direccionPropia()) {
            // Never another PAC's address: this one is passed over.
            l.motivo = kMsgPacSinDireccion.arg(pac, m_doc);
            l.falta = FaltaPac::Direccion;
        } else {
            l.cliente = c.get();
        }
        return l;
    }

private:
    const ContextoPac &m_ctx;
    TipoDocumentoPac m_tipo;
    QString m_doc;
    std::map<QString, std::unique_ptr<ClientePac>> m_clientes;
    std::optional<std::pair<QString, DireccionPac>> m_leida;
};

// A document a PAC may have stamped: that PAC, and no other, is asked about
// it first, through its recovery, or for a PAC without one with the same
// sealed document again (it answers with the stamp it holds). When it cannot
// give the stamp, the stamp text it once sent is stored if it can be now.
// *negado: the PAC answered that it holds no stamp of it, so the document
// may go out again; *reenviado: the document itself was sent.
ResultadoTimbrado resuelvePendiente(const ContextoPac &ctx, Clientes &clientes, SolicitudTimbrado &s,
                                    const LecturaDocumento &d, const QString &pac, bool *negado, bool *reenviado)
{
    db::Db &db = *ctx.db;
    const QString doc = documento(s.serie, s.folio);
    *negado = false;
    *reenviado = false;
    ResultadoTimbrado r;
    r.pac = pac;
    r.estado = EstadoTimbrado::Desconocido;
    r.intentos = 1;
    QString detalle;
    const ClienteListo l = clientes.para(pac);
    if (l.cliente) {
        s.soapAction = l.dir.soapAction;
        s.endpoint = l.dir.endpoint;
        *reenviado = !l.cliente->ofreceRecuperacion();
        r = *reenviado ? l.cliente->timbrar(s) : l.cliente->recuperar(s);
        r.pac = pac;
        r.intentos = 1;
        detalle = r.mensaje;
    } else {
        detalle = l.motivo;
    }
    // The PAC could not give it: the stamp it once sent is stored if it can be now.
    if (r.estado != EstadoTimbrado::Timbrado && !d.respuestaPac.trimmed().isEmpty() &&
        leeDocumento(db, s.serie, s.folio, false).uuid.isEmpty()) {
        const ResultadoGuardado g = GuardarTimbre(ctx, d.respuestaPac, s.serie, s.folio, s.xmlSellado);
        if (g.guardado) {
            r.estado = EstadoTimbrado::Timbrado;
            r.mensaje.clear();
            r.avisos = g.avisos;
        } else if (!l.cliente) {
            agrega(detalle, g.mensaje);
        }
    }
    const LecturaDocumento guardado = leeDocumento(db, s.serie, s.folio, false);
    segunLoGuardado(r, guardado);
    if (r.timbrado())
        return r;
    // Only the recovery's own answer that the PAC has no stamp of the
    // document, with no stamp text of it ever received, lets the document go
    // out again. A refusal of the document sent again says nothing of the
    // first request (a PAC may check its 72 hours before its own stamps).
    if (guardado.ok && l.cliente && !*reenviado && r.estado == EstadoTimbrado::Rechazado &&
        r.statusHttp == QLatin1String("200") && d.respuestaPac.trimmed().isEmpty() && limpiaPendiente(db, s.serie, s.folio)) {
        *negado = true;
        return r;
    }
    r.estado = EstadoTimbrado::Desconocido;
    r.mensaje = kMsgQuizaTimbrado.arg(pac, doc);
    if (!detalle.isEmpty())
        agrega(r.mensaje, detalle);
    if (!guardado.ok)
        agrega(r.mensaje, QStringLiteral("No se pudo comprobar si el documento %1 quedó timbrado: %2").arg(doc, guardado.error));
    return r;
}

// A refusal of the sealed document's certificate or date: every PAC makes
// those checks, so no other PAC is asked (303, 305) and the user is told,
// ahead of the PAC's own text, what the certificate and the date are.
bool explicaRechazo(ResultadoTimbrado &r, const QByteArray &xmlSellado, const QString &doc)
{
    const QString codigo = r.codigo.trimmed();
    if (r.estado != EstadoTimbrado::Rechazado ||
        (codigo != kCodigoPacCertificadoDeOtroRfc && codigo != kCodigoPacFueraDeVigencia && codigo != kCodigoPacFueraDeVentana))
        return false;
    const xml::Document d = xml::Document::parse(xmlSellado);
    const xml::Node raiz = d.root();
    const bool retencion = raiz.localName() == QLatin1String("Retenciones");
    const QString fecha = raiz.attribute(retencion ? QStringLiteral("FechaExp") : QStringLiteral("Fecha"));
    const QString numero = raiz.attribute(QStringLiteral("NoCertificado"));
    QString rfcEmisor;
    for (const xml::Node &n : raiz.childElements())
        if (n.localName() == QLatin1String("Emisor"))
            rfcEmisor = n.attribute(retencion ? QStringLiteral("RfcE") : QStringLiteral("Rfc"));
    const auto cert = crypto::Certificate::fromData(raiz.attribute(QStringLiteral("Certificado")).toLatin1());
    const QDateTime f = QDateTime::fromString(fecha, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const QString fechaTexto = f.isValid() ? f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : fecha;
    QString explicacion;
    if (codigo == kCodigoPacCertificadoDeOtroRfc)
        explicacion = kMsgRechazoCertificadoDeOtroRfc.arg(r.pac, doc, numero, cert ? signing::RfcCertificado(*cert) : QString(),
                                                          rfcEmisor);
    else if (codigo == kCodigoPacFueraDeVigencia)
        explicacion = kMsgRechazoFueraDeVigencia.arg(r.pac, doc, fechaTexto, numero, cert ? signing::HoraDelCentro(cert->notBefore()) : QString(),
                                                     cert ? signing::HoraDelCentro(cert->notAfter()) : QString());
    else
        explicacion = kMsgRechazoFueraDeVentana.arg(r.pac, doc, fechaTexto);
    r.mensaje = r.mensaje.isEmpty() ? explicacion : explicacion + QLatin1Char('\n') + r.mensaje;
    return codigo != kCodigoPacFueraDeVentana;
}

bool registraIntento(db::Db &db, const QString &pac, ResultadoTimbrado &r, const QString &serie, qint32 folio)
{
    // Recorded already by the stamp's own commit, as it stands now.
    const QString texto = textoError(r);
    if (IntentoRegistradoConElTimbre(db, serie, folio, pac, texto))
        return true;
    // A missing row (withholding receipts have none) changes nothing.
    if (db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, ERRORTIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                {pac, texto, serie, folio}))
        return true;
    if (!r.timbrado())
        agrega(r.mensaje, QStringLiteral("No se pudo registrar el intento de timbrado del documento %1: %2")
                              .arg(documento(serie, folio), db.lastError()));
    return false;
}

// A refusal's or a failure's text on one line.
QString enUnaLinea(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.simplified();
}

// The new requests of a document no PAC holds: the PACs of the list in
// their order, another only when the one before cannot have stamped it.
ResultadoTimbrado timbraEnOrden(const ContextoPac &ctx, TipoDocumentoPac tipo, const LecturaDocumento &d,
                                SolicitudTimbrado &s, Clientes &clientes, const QStringList &pacs)
{
    db::Db &db = *ctx.db;
    const QString &serie = s.serie;
    const qint32 folio = s.folio;
    const QString doc = documento(serie, folio);
    // An unstamped result tells what happened with every PAC tried.
    QList<ResultadoTimbrado> intentos;
    auto conResumen = [&](ResultadoTimbrado r) {
        if (!r.timbrado())
            AgregaResumenIntentos(r, intentos, doc);
        return r;
    };
    ResultadoTimbrado r;
    for (int intento = 1; intento <= kMaxIntentosTimbrado; ++intento) {
        const QString pac = pacs.at((intento - 1) % pacs.size());
        const ClienteListo l = clientes.para(pac);
        // Where no mark is written next, the rows left open are committed first.
        if (QString e; !(l.dir.ok && l.cliente && (!d.xmlSellado.isEmpty() || pac == kPacProdigia)) &&
                       !confirmaEscritura(db, &e)) {
            r = noEnviado(pac, kMsgNoGuardado.arg(doc, e));
            r.intentos = intento;
            return conResumen(r);
        }
        if (!l.dir.ok) {
            r = noEnviado(pac, l.motivo);
            r.intentos = intento;
            return conResumen(r);
        }
        // Prodigia is sent an empty document and answers for it; every
        // other PAC is sent nothing.
        if (d.xmlSellado.isEmpty() && pac != kPacProdigia)
            return intento == 1 ? noEnviado({}, kMsgSinXmlSellado.arg(doc)) : conResumen(r);
        ClientePac *cliente = l.cliente;
        if (!cliente) {
            r = noEnviado(pac, l.motivo);
            r.falta = l.falta;
        } else if (QString porque; !marcaPendiente(db, serie, folio, pac, true, &porque)) {
            // Nothing goes out unless the document can be found again as
            // maybe stamped should the answer never come.
            r = noEnviado(pac, QStringLiteral("No se pudo registrar el envío del documento %1 al PAC %2: %3. No se envió.")
                                   .arg(doc, pac, porque));
            r.intentos = intento;
            return conResumen(r);
        } else {
            s.soapAction = l.dir.soapAction;
            s.endpoint = l.dir.endpoint;
            {
                // A stamp stored on the way is followed by limpiaPendiente
                // below, unless it emptied the marks itself (an earlier
                // answer of that is forgotten first).
                MarcasVaciadasConElTimbre(db, serie, folio);
                IntentoRegistradoConElTimbre(db, serie, folio, pac, {});
                const MarcaSeLimpiaTrasGuardar limpia;
                const IntentoConElTimbre intento(pac);
                r = cliente->timbrar(s);
            }
            // A refusal is the PAC's own answer (status 200); whatever else
            // the request met on its way, the PAC may have stamped it.
            if (r.estado == EstadoTimbrado::Rechazado && r.statusHttp != QLatin1String("200"))
                r.estado = EstadoTimbrado::Desconocido;
        }
        r.pac = pac;
        r.intentos = intento;

        // A stamp this request's answer stored is what a read would find.
        const TimbreGuardado *aqui = r.timbrado() ? UltimoTimbreGuardado(db, serie, folio) : nullptr;
        LecturaDocumento guardado;
        if (aqui && !r.uuid.isEmpty() && text::vbTrim(aqui->uuid) == r.uuid) {
            guardado.ok = guardado.existe = true;
            guardado.uuid = r.uuid;
        } else {
            guardado = leeDocumento(db, serie, folio, false);
        }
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
                const QString detalle = r.mensaje.isEmpty() ? rec.mensaje : r.mensaje;
                r.estado = EstadoTimbrado::Desconocido;
                r.mensaje = kMsgQuizaTimbrado.arg(pac, doc);
                if (!detalle.isEmpty())
                    agrega(r.mensaje, detalle);
            }
        }
        segunLoGuardado(r, guardado);
        if (!guardado.ok && r.estado != EstadoTimbrado::Timbrado) {
            // Nothing is known of the outcome: the mark stays.
            QString m = cliente ? kMsgQuizaTimbrado.arg(pac, doc) : QString();
            agrega(m, r.mensaje);
            agrega(m, QStringLiteral("No se pudo comprobar si el documento %1 quedó timbrado: %2").arg(doc, guardado.error));
            r.estado = cliente ? EstadoTimbrado::Desconocido : r.estado;
            r.mensaje = m;
        } else if (cliente && (r.estado == EstadoTimbrado::Rechazado || r.estado == EstadoTimbrado::NoEnviado)) {
            // The PAC refused it, or nothing reached it: no stamp is held.
            limpiaPendiente(db, serie, folio);
        } else if (r.timbrado() && !MarcasVaciadasConElTimbre(db, serie, folio)) {
            // A client that stored the stamp its own way leaves no mark.
            limpiaPendiente(db, serie, folio);
        }

        const bool final = explicaRechazo(r, d.xmlSellado, doc);
        const bool registrado = registraIntento(db, pac, r, serie, folio);
        intentos.append(r);
        if (!registrado)
            return conResumen(r);
        if (!guardado.ok || r.timbrado() || r.estado == EstadoTimbrado::Desconocido || final)
            return conResumen(r);
        // The PAC answered and refused: final for a CFDI.
        if (r.estado == EstadoTimbrado::Rechazado && r.statusHttp == QLatin1String("200") && tipo == TipoDocumentoPac::Cfdi)
            return conResumen(r);
    }
    return conResumen(r);
}


// soloPendiente: only the PAC that may hold a stamp of the document is
// asked, and the document goes to no PAC for a new stamp.
ResultadoTimbrado despacha(const ContextoPac &ctx, TipoDocumentoPac tipo, const QString &serie, qint32 folio,
                           bool soloPendiente = false)
{
    const QString doc = documento(serie, folio);
    if (!ctx.db)
        return noEnviado({}, QStringLiteral("No hay conexión con la base de datos de la empresa; el documento %1 no se "
                                            "envió a ningún PAC.")
                                 .arg(doc));
    db::Db &db = *ctx.db;
    // Rows left open on another connection would hold this one's writes.
    if (t_escritura && &t_escritura->db() != &db && !t_escritura->confirmar())
        return noEnviado({}, kMsgNoGuardado.arg(doc, t_escritura->error()));

    // The document, the list, an older release's mark and the first PAC's
    // row in one read, ended before anything is written.
    std::optional<db::LecturaUnica> lectura(std::in_place, db);
    const LecturaDocumento d = leeDocumento(db, serie, folio, true);
    if (QString e; (!d.ok || !d.uuid.isEmpty()) && !confirmaEscritura(db, &e))
        return noEnviado({}, kMsgNoGuardado.arg(doc, e));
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
    if (refresco())
        refresco()(ctx);
    const QStringList pacs = CargarListaPacs(db);

    SolicitudTimbrado s;
    s.tipo = tipo;
    s.serie = serie;
    s.folio = folio;
    s.xmlSellado = d.xmlSellado;
    Clientes clientes(ctx, tipo, doc);

    // A PAC may hold a stamp of this document (its answer never came, the
    // program ended while it was asked, or its stamp could not be stored):
    // no other PAC is asked until that one says.
    QString previo = d.pacPendiente;
    // The mark of an older release lives in the attempt's text only.
    const bool anterior = previo.isEmpty();
    if (anterior)
        previo = d.pacAnterior;
    if (!previo.isEmpty() || !soloPendiente)
        clientes.prepara(previo.isEmpty() ? pacs.first() : previo);
    lectura.reset();
    // Only a new request commits the document's rows left open with its mark.
    if (QString e; (!previo.isEmpty() || soloPendiente) && !confirmaEscritura(db, &e))
        return noEnviado({}, kMsgNoGuardado.arg(doc, e));
    if (anterior && !previo.isEmpty() && !marcaPendiente(db, serie, folio, previo, false))
        return noEnviado(previo, kMsgQuizaTimbrado.arg(previo, doc));
    // Without a sealed XML only Prodigia is sent anything; a mark of another
    // PAC stays as it is.
    if (!previo.isEmpty() && d.xmlSellado.isEmpty() && previo != kPacProdigia)
        return noEnviado(previo, kMsgSinXmlSellado.arg(doc));
    if (!previo.isEmpty()) {
        bool negado = false, reenviado = false;
        ResultadoTimbrado r = resuelvePendiente(ctx, clientes, s, d, previo, &negado, &reenviado);
        // A PAC without recovery was sent the document itself: its refusal
        // is final for a CFDI, as any refusal of a new request.
        const bool final = explicaRechazo(r, d.xmlSellado, doc);
        if (!negado || final || soloPendiente || (reenviado && tipo == TipoDocumentoPac::Cfdi)) {
            registraIntento(db, previo, r, serie, folio);
            return r;
        }
    } else if (soloPendiente) {
        return noEnviado({}, kMsgSinPacPendiente.arg(doc));
    }

    return timbraEnOrden(ctx, tipo, d, s, clientes, pacs);
}

} // namespace

QString ComoCorregirPac(const QString &pac, FaltaPac falta)
{
    const QString nombre = pac.trimmed().toUpper();
    switch (falta) {
    case FaltaPac::Nada:
    case FaltaPac::Cliente:
        return {};
    case FaltaPac::Cuenta:
        if (nombre == kPacAteb)
            return kCorregirCuentaAteb;
        return nombre == kPacDFacture ? kCorregirCuentaDFacture : kCorregirCuentaDescargada;
    case FaltaPac::Direccion:
        return kCorregirDireccionPac;
    }
    return {};
}

namespace {

QString conPunto(const QString &t)
{
    return t.isEmpty() || t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char(':')) ? t : t + QLatin1Char('.');
}

// What happened to one attempt, in a few words.
QString queLePaso(const ResultadoTimbrado &a)
{
    switch (a.falta) {
    case FaltaPac::Cuenta:
        return QStringLiteral("no tiene cuenta de timbrado; no se le envió el documento");
    case FaltaPac::Direccion:
        return QStringLiteral("no tiene la dirección de su servicio de timbrado; no se le envió el documento");
    case FaltaPac::Cliente:
        return QStringLiteral("esta versión no tiene su cliente; no se le envió el documento");
    case FaltaPac::Nada:
        break;
    }
    switch (a.estado) {
    case EstadoTimbrado::NoEnviado:
        return QStringLiteral("no se le pudo enviar el documento");
    case EstadoTimbrado::Rechazado:
        return a.codigo.trimmed().isEmpty() ? QStringLiteral("respondió y no lo timbró")
                                            : QStringLiteral("rechazó el documento con el código %1").arg(a.codigo.trimmed());
    case EstadoTimbrado::Desconocido:
        return QStringLiteral("recibió el documento y no se obtuvo su respuesta");
    case EstadoTimbrado::Timbrado:
        break;
    }
    return QStringLiteral("lo timbró");
}

} // namespace

void AgregaResumenIntentos(ResultadoTimbrado &r, const QList<ResultadoTimbrado> &intentos, const QString &documento)
{
    if (intentos.isEmpty() || r.timbrado())
        return;
    struct Linea {
        QString pac, texto, remedio;
        int veces = 0;
    };
    QList<Linea> lineas;
    bool delServicio = false; // something the configuration service brings is missing
    const QString ultimo = enUnaLinea(r.mensaje);
    for (const ResultadoTimbrado &a : intentos) {
        QString que = queLePaso(a);
        // The real cause of a failed exchange says more than its status text.
        if (!a.causa.isEmpty()) {
            que += QStringLiteral(": ") + a.causa;
        }
        que = conPunto(que);
        const QString texto = enUnaLinea(a.mensaje);
        // Our own texts of a missing address or client say what queLePaso says.
        const bool propio = a.falta == FaltaPac::Direccion || a.falta == FaltaPac::Cliente;
        if (a.causa.isEmpty() && !propio && !texto.isEmpty() && texto != ultimo)
            que += QLatin1Char(' ') + conPunto(texto);
        delServicio = delServicio || a.falta == FaltaPac::Direccion ||
                      (a.falta == FaltaPac::Cuenta && a.pac.trimmed().toUpper() != kPacAteb);
        // Two tries that failed alike are one line, however long each took
        // (the transport's detail counts the milliseconds).
        static const QRegularExpression tiempo(QStringLiteral("\\bafter \\d+ ms\\b"));
        const auto igual = [&](const QString &t) { return QString(t).remove(tiempo) == QString(que).remove(tiempo); };
        auto it = std::find_if(lineas.begin(), lineas.end(),
                               [&](const Linea &l) { return l.pac == a.pac && igual(l.texto); });
        if (it == lineas.end())
            lineas.append({a.pac, que, ComoCorregirPac(a.pac, a.falta), 1});
        else
            ++it->veces;
    }
    // One PAC that answered for itself: its own text says it all.
    if (lineas.size() == 1 && lineas.first().remedio.isEmpty() && intentos.last().causa.isEmpty())
        return;
    QString m = kMsgResumenIntentos.arg(documento);
    for (const Linea &l : lineas) {
        m += QStringLiteral("\n- ") + l.pac;
        if (l.veces > 1)
            m += QStringLiteral(" (%1 intentos)").arg(l.veces);
        m += QStringLiteral(": ") + l.texto;
        if (!l.remedio.isEmpty())
            m += QLatin1Char(' ') + l.remedio;
    }
    // What the last download could not bring is often why.
    if (const QString falla = FallaConfiguracion(); delServicio && !falla.isEmpty())
        m += QStringLiteral("\n\n") + falla;
    r.mensaje = r.mensaje.isEmpty() ? m : r.mensaje + QStringLiteral("\n\n") + m;
}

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
    const QString doc = documento(text::vbTrim(serie), folio);
    return !nombre.isEmpty() && (errorTimbrado.startsWith(kMsgQuizaTimbrado.arg(nombre, doc)) ||
                                 errorTimbrado.startsWith(kMsgQuizaTimbradoAnterior.arg(nombre, doc)));
}

QString PacQuizaTimbroAnterior(db::Db &db, const QString &serie, qint32 folio)
{
    db::Query q = db.query(QStringLiteral("SELECT PROVEEDORTIMBRADO, ERRORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok() || !q.next())
        return {};
    const QString pac = q.text(QStringLiteral("PROVEEDORTIMBRADO")).trimmed().toUpper();
    return EsQuizaTimbrado(pac, q.text(QStringLiteral("ERRORTIMBRADO")), serie, folio) ? pac : QString();
}

QString PacQuizaTimbro(db::Db &db, const QString &serie, qint32 folio)
{
    db::Query q = db.query(QStringLiteral("SELECT UUID, PACPENDIENTE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok() || !q.next() || !text::vbTrim(q.text(QStringLiteral("UUID"))).isEmpty())
        return {};
    const QString pendiente = q.text(kColumnaPacPendiente);
    q = db::Query();
    return PacQuizaTimbro(db, serie, folio, pendiente);
}

QString PacQuizaTimbro(db::Db &db, const QString &serie, qint32 folio, const QString &pacPendiente)
{
    const QString pac = pacPendiente.trimmed().toUpper();
    return pac.isEmpty() ? PacQuizaTimbroAnterior(db, serie, folio) : pac;
}

QDateTime PacPendienteDesde(db::Db &db, const QString &serie, qint32 folio)
{
    db::Query q = db.query(QStringLiteral("SELECT PACPENDIENTEDESDE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    return q.ok() && q.next() ? q.dateTime(QStringLiteral("PACPENDIENTEDESDE")) : QDateTime();
}

bool DeclararSinTimbre(db::Db &db, const QString &serie, qint32 folio, const QString &pac, const QString &usuario,
                       const QDateTime &ahoraUtc, QString *error)
{
    const QString doc = documento(serie, folio);
    const QString nombre = pac.trimmed().toUpper();
    const QDateTime cuando = horaDelCentro(ahoraUtc);
    auto falla = [&](const QString &e) {
        if (error)
            *error = QStringLiteral("No se pudo registrar que el PAC %1 no tiene timbre del documento %2: %3").arg(nombre, doc, e);
        return false;
    };
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    // Only while the document is still unstamped and marked on that PAC (or
    // by an older release's text, which the same statement replaces).
    db::Query q = db.query(QStringLiteral("SELECT UUID, PACPENDIENTE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        return falla(q.error());
    if (!q.next() || !text::vbTrim(q.text(QStringLiteral("UUID"))).isEmpty())
        return falla(QStringLiteral("el documento ya no está pendiente de timbrar."));
    const QString marca = q.text(kColumnaPacPendiente);
    q = db::Query();
    if (PacQuizaTimbro(db, serie, folio, marca) != nombre)
        return falla(QStringLiteral("el documento ya no está pendiente de ese PAC."));
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTE = NULL, PACPENDIENTEDESDE = NULL, PACSINTIMBRE = ?, "
                                "SINTIMBREUSUARIO = ?, SINTIMBREFECHA = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {nombre, usuario, cuando, serie, folio}) ||
        db.rowsAffected() != 1)
        return falla(db.lastError());
    // Readers of the attempt's text see the statement in place of the mark.
    if (!db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET ERRORTIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {kMsgSinTimbreDeclarado.arg(usuario, cuando.toString(QStringLiteral("dd/MM/yyyy HH:mm")), nombre, doc), serie,
                  folio}))
        return falla(db.lastError());
    if (!tx.commit())
        return falla(db.lastError());
    return true;
}

QStringList CargarListaPacs(db::Db &db)
{
    QStringList lista;
    // Rows without a rank come first, as the original server sorted them;
    // equal ranks keep the service's order.
    db::Query q = db.query(QStringLiteral("SELECT PAC FROM NUV_MULTIPAC WHERE ACTIVO = 1 "
                                          "ORDER BY CASE WHEN PRINCIPAL IS NULL THEN 0 ELSE 1 END, PRINCIPAL, ID"));
    while (q.ok() && q.next()) {
        // Upper case only: a name with a blank around it is none of the three.
        const QString pac = q.text(QStringLiteral("PAC")).toUpper();
        if (pac == kPacAteb || pac == kPacDFacture || pac == kPacProdigia)
            lista.append(pac);
    }
    if (lista.isEmpty())
        lista.append(kPacDFacture);
    return lista;
}

namespace {
std::mutex g_mFalla;
QString g_falla;
} // namespace

void EstablecerFallaConfiguracion(const QString &mensaje)
{
    std::lock_guard lock(g_mFalla);
    g_falla = mensaje;
}

QString FallaConfiguracion()
{
    std::lock_guard lock(g_mFalla);
    return g_falla;
}

void EstablecerRefrescoConfiguracionPacs(RefrescoConfiguracionPacs r)
{
    refresco() = std::move(r);
}

EscrituraAntesDelTimbrado::EscrituraAntesDelTimbrado(db::Db &db, db::Transaction &tx)
    : m_db(db), m_tx(tx), m_anterior(t_escritura)
{
    t_escritura = this;
}

EscrituraAntesDelTimbrado::~EscrituraAntesDelTimbrado()
{
    t_escritura = m_anterior;
}

bool EscrituraAntesDelTimbrado::confirmar()
{
    if (m_abierta) {
        m_abierta = false;
        m_ok = m_tx.commit();
        if (!m_ok)
            m_error = m_db.lastError();
    }
    return m_ok;
}

ResultadoTimbrado TimbrarMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    return despacha(ctx, TipoDocumentoPac::Cfdi, serie, folio);
}

ResultadoTimbrado TimbrarRetencionesMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    return despacha(ctx, TipoDocumentoPac::Retenciones, serie, folio);
}

ResultadoTimbrado RecuperarMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    return despacha(ctx, TipoDocumentoPac::Cfdi, serie, folio, true);
}

ResultadoTimbrado RecuperarRetencionesMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio)
{
    return despacha(ctx, TipoDocumentoPac::Retenciones, serie, folio, true);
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
