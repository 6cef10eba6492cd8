#include "cancelacion/CancelacionMultiPac.h"

#include "cancelacion/Acuse.h"
#include "cancelacion/ClienteCancelacionAteb.h"
#include "cancelacion/DocumentoCancelable.h"
#include "cancelacion/TablasCancelacion.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SolicitudesSat.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/EnvioSoap.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

namespace nuv::cancelacion {

using namespace stamping;

namespace {


void agregaLinea(QString &texto, const QString &linea)
{
    if (!texto.isEmpty())
        texto += QLatin1Char('\n');
    texto += linea;
}

bool enEspera(const QString &codigo)
{
    return codigo == QLatin1String("211") || codigo == QLatin1String("214");
}

// A stored "request in process" is replaced only by news of progress.
bool avanza(const QString &codigo)
{
    return enEspera(codigo) || codigo == QLatin1String("201") || codigo == QLatin1String("202") ||
           codigo == QLatin1String("1201") || codigo == QLatin1String("1202");
}

// A CFDI's stored "request in process" also gives way to the SAT's refusal
// of the UUID; neither an answer without a code nor a PAC's own refusal
// replaces it, and a withholding receipt's gives way only to progress.
bool sustituyeEnProceso(const ResultadoCancelacion &pac, const QString &codigo, TipoDocumentoPac tipo)
{
    if (avanza(codigo))
        return true;
    if (tipo != TipoDocumentoPac::Cfdi)
        return false;
    const bool rechazoSat = codigo == QLatin1String("203") || codigo == QLatin1String("205") ||
                            (pac.pac == kPacDFacture && (codigo == QLatin1String("402") || codigo == QLatin1String("602")));
    return rechazoSat && pac.pac != kPacProdigia && !(pac.pac == kPacAteb && pac.codigoTalCual);
}

struct Direccion {
    QString soapAction, endpoint;
};

std::optional<Direccion> leeDireccion(db::Db &db, const QString &pac, TipoDocumentoPac tipo, QString *error)
{
    db::Query q = db.query(tipo == TipoDocumentoPac::Cfdi
                               ? QStringLiteral("SELECT URLSOAPCAN AS S, URLPOSTCAN AS P FROM PACS WHERE UPPER(TRIM(PAC)) = ? ORDER BY ID")
                               : QStringLiteral("SELECT URLSOAPRETCAN AS S, URLPOSTRETCAN AS P FROM PACS WHERE UPPER(TRIM(PAC)) = ? "
                                                "ORDER BY ID"),
                           {pac});
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    Direccion d;
    if (q.next()) {
        d.soapAction = q.text(QStringLiteral("S"));
        d.endpoint = text::vbTrim(q.text(QStringLiteral("P")));
    }
    return d;
}

// DFacture's CFDI request takes the UUID and the receiver's RFC as they
// stand in their rows.
void comoGuardado(db::Db &db, const DocumentoCancelable &d, SolicitudCancelacion &s)
{
    // The table comes from the fixed list of documents.
    db::Query h = db.query(QStringLiteral("SELECT RFC FROM ") + d.tabla + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                           {d.serie, d.folio});
    if (h.ok() && h.next())
        s.rfcReceptor = h.text(QStringLiteral("RFC"));
    db::Query u = db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
    if (u.ok() && u.next())
        s.uuid = u.text(QStringLiteral("UUID"));
}

std::optional<signing::RegistroSeries> registroSeries(db::Db &db, QString *error)
{
    auto proteccion = signing::ProteccionClave::deInstalacion(error);
    if (!proteccion)
        return std::nullopt;
    return std::optional<signing::RegistroSeries>(std::in_place, db, signing::CarpetaArchivosPrograma(),
                                                  std::move(*proteccion));
}

// Signs the SAT request into the series' folder and takes its bytes; the
// request travels in memory. A CFDI's file goes at once; a withholding
// receipt's stays (*archivo) until the PAC has answered, for a later look.
QByteArray firmaSolicitud(db::Db &db, const DocumentoCancelable &d, TipoDocumentoPac tipo, const QString &motivo,
                          const QString &sustitucion, QString *archivo)
{
    // A failure here ends the cancellation with no text of the dispatcher's
    // own: the builder has shown its boxes, the window says it failed.
    QString sinUso;
    auto registro = registroSeries(db, &sinUso);
    if (!registro)
        return {};
    signing::SolicitudesSat solicitudes(*registro);
    const bool ok = tipo == TipoDocumentoPac::Cfdi
                        ? solicitudes.FirmarSolicitudCancelacion(d.serie, d.folio, d.tabla, motivo, sustitucion)
                        : solicitudes.FirmarSolicitudCancelacionRetenciones(d.serie, d.folio, motivo, sustitucion);
    if (!ok)
        return {};
    QFile f(solicitudes.rutaFinal());
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    if (tipo == TipoDocumentoPac::Retenciones)
        *archivo = solicitudes.rutaFinal();
    else
        QFile::remove(solicitudes.rutaFinal());
    return bytes;
}

// The series' output folder as stored; empty (the working folder) for a
// series without one.
QString carpetaSerie(db::Db &db, const QString &serie)
{
    const auto s = signing::LeerSerieCsd(db, serie);
    return s ? s->ruta : QString();
}

// The file the signed SAT request of a document is written to.
QString rutaSolicitud(const QString &carpeta, const QString &serie, qint32 folio)
{
    return signing::RutaDocumentoSerie(carpeta, QStringLiteral("CancelXML") + serie + QString::number(folio) +
                                                    QStringLiteral(".xml"));
}

// Removes the signed SAT request file of a document when one is there.
void quitaSolicitudDejada(db::Db &db, const QString &serie, qint32 folio)
{
    const QString solicitud = rutaSolicitud(carpetaSerie(db, serie), serie, folio);
    if (!solicitud.isEmpty() && QFile::exists(solicitud))
        QFile::remove(solicitud);
}

// The acknowledgement's bytes in their file (written under a temporary name);
// false when it cannot be written. The file stands in the series' folder
// joined as stored; Prodigia's in the folder of the request file's path, that
// is up to its last separator (the working folder when it has none).
bool escribeAcuse(db::Db &db, const DocumentoCancelable &d, const ResultadoCancelacion &pac)
{
    QString carpeta = carpetaSerie(db, d.serie);
    if (pac.pac == kPacProdigia) {
        const QString solicitud = rutaSolicitud(carpeta, d.serie, d.folio);
        carpeta = solicitud.left(solicitud.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QSaveFile archivo(signing::RutaDocumentoSerie(carpeta, NombreArchivoAcuse(d.serie, d.folio)));
    return archivo.open(QIODevice::WriteOnly) && archivo.write(pac.acuse) == pac.acuse.size() && archivo.commit();
}

// What became of a PAC's answer in the document's rows.
enum class Guardado {
    Guardado,   // stored
    Conservado, // a request in process kept what it had
    Fallido,    // the store failed: nothing changed
};

// Stores the PAC's answer: code, acknowledgement and (when backed by the
// acknowledgement) the cancelled flag in one transaction. DFacture's
// acknowledgement goes to its file first, whatever becomes of the rows;
// Prodigia's before the rows are written; Ateb's once they are stored.
Guardado guarda(db::Db &db, const DocumentoCancelable &d, const ResultadoCancelacion &pac, TipoDocumentoPac tipo,
                ResultadoCancelacionDocumento &r)
{
    const bool archivoAntes = pac.pac == kPacProdigia || pac.pac == kPacDFacture;
    // Told in place of the PAC's message; code and acknowledgement stay stored.
    const auto archivo = [&] {
        if ((!pac.acuse.isEmpty() || pac.archivoAcuse) && !escribeAcuse(db, d, pac)) {
            r.mensaje = kMsgFalloArchivoAcuse;
            r.mensajeMostrado = false;
        }
    };
    // DFacture's file is written before the row is even read.
    if (pac.pac == kPacDFacture)
        archivo();
    QString codigo = CodigoAGuardar(pac.codigoTalCual ? pac.codigo : pac.codigo.trimmed(), tipo);
    // A DFacture code that the column cannot hold is not stored, neither
    // cut: the row keeps its code and acknowledgement.
    if (codigo.size() > kAnchoCodigoCancelacion && pac.pac == kPacDFacture) {
        qWarning().noquote() << "cancellation answer of" << d.serie + QString::number(d.folio)
                             << "not stored: its code is too long";
        return Guardado::Fallido;
    }
    codigo.truncate(kAnchoCodigoCancelacion);
    db::Transaction tx(db);
    db::Query q = db.query(QStringLiteral("SELECT CODIGOCANCELACION FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?") +
                               db.dialect().forUpdate(),
                           {d.serie, d.folio});
    // A store that fails leaves the PAC's message alone: the stored code
    // decides, and the window says the cancellation failed.
    const auto falla = [&] {
        qWarning().noquote() << "cancellation answer of" << d.serie + QString::number(d.folio) << "not stored:" << db.lastError();
    };
    if (!tx.ok() || !q.ok() || !q.next()) {
        falla();
        return Guardado::Fallido;
    }
    const QString guardado = text::vbTrim(q.text(QStringLiteral("CODIGOCANCELACION")));
    if (enEspera(guardado) && !sustituyeEnProceso(pac, codigo, tipo)) {
        r.avisos << QStringLiteral("El documento sigue en proceso de cancelación (%1); la respuesta %2 del PAC no cambia "
                                   "su estado.")
                        .arg(guardado, codigo);
        return Guardado::Conservado;
    }
    if (pac.pac == kPacProdigia)
        archivo();
    QString acuse = !pac.acuse.isEmpty()        ? TextoDeAcuse(pac.acuse)
                    : pac.acuseVacio            ? QString()
                    : !pac.textoAcuse.isEmpty() ? pac.textoAcuse
                                                : pac.mensaje;
    if (acuse.isNull())
        acuse = QStringLiteral(""); // an empty text, never NULL
    // A CFDI is cancelled when the SAT says so (the query that follows); a
    // withholding receipt, which that service does not know, on the PAC's
    // code backed by its acknowledgement.
    const bool cancelada =
        tipo == TipoDocumentoPac::Retenciones && !pac.acuse.isEmpty() && CodigoDeCancelada(codigo, pac.pac, tipo);

    // An acknowledgement longer than its columns is neither stored nor cut,
    // on either engine: the rows stay as they were.
    const bool cabe = pac.acuseSinCambio || acuse.size() <= kAnchoAcuseCancelacion;
    const bool ok = cabe &&
        (pac.acuseSinCambio
             ? db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                       {codigo, d.serie, d.folio}) &&
                   db.exec(QStringLiteral("UPDATE CANCELACION SET CODIGOCANCELACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                           {codigo, d.serie, d.folio})
             : db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ?, ACUSECANCELACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                       {codigo, acuse, d.serie, d.folio}) &&
                   db.exec(QStringLiteral("UPDATE CANCELACION SET CODIGOCANCELACION = ?, ACUSECANCELACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                           {codigo, acuse, d.serie, d.folio})) &&
        (!cancelada || db.exec(QStringLiteral("UPDATE ") + d.tabla + QStringLiteral(" SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                               {d.serie, d.folio}));
    if (!ok || !tx.commit()) {
        if (!cabe)
            qWarning().noquote() << "cancellation answer of" << d.serie + QString::number(d.folio)
                                 << "not stored: its acknowledgement is longer than" << kAnchoAcuseCancelacion;
        else
            falla();
        return Guardado::Fallido;
    }
    r.codigo = codigo;
    if (!archivoAntes)
        archivo();
    return Guardado::Guardado;
}

// One cancellation on its way: the PAC it goes to, the document as stored
// and what is sent for it.
struct Cancelacion {
    const ContextoPac &ctx;
    db::Db &db;
    TipoDocumentoPac tipo;
    QString serie;
    qint32 folio = 0;
    QString pac;
    bool sinEncabezado = false; // DFacture's CFDI request goes without the header row
    std::optional<DocumentoCancelable> documento;
    Direccion direccion;
    std::unique_ptr<ClienteCancelacion> cliente;
    SolicitudCancelacion solicitud;
    QString archivoSolicitud; // the signed request left on disk until the PAC answers
    ResultadoCancelacion respuesta;
};

// A document with nothing to send ends with no word of the dispatcher's
// own; DFacture's client, which reads the series' seals before the
// document, tells first a series without them.
ResultadoCancelacionDocumento sinEnvio(Cancelacion &c, ResultadoCancelacionDocumento r, const QString &porQue)
{
    if (!porQue.isEmpty())
        qWarning().noquote() << "cancellation of" << c.serie + QString::number(c.folio) << "not sent:" << porQue;
    if (c.sinEncabezado)
        if (auto cliente = CrearClienteCancelacion(c.pac, c.ctx))
            cliente->sellosDeSerie(c.serie, &r.mensaje);
    return r;
}

// The document and the motive: a refusal in the user's words, or nothing
// when the request may be built.
std::optional<ResultadoCancelacionDocumento> revisaDocumento(Cancelacion &c, const QString &tabla, const QString &motivo,
                                                             const QString &folioSustitucion, QString *sustitucion)
{
    ResultadoCancelacionDocumento r;
    QString error;
    c.documento = LeerDocumentoCancelable(c.db, tabla, c.serie, c.folio, &error, c.sinEncabezado);
    if (!c.documento)
        return sinEnvio(c, r, error);
    const DocumentoCancelable &d = *c.documento;
    r.codigo = d.codigo;
    if (d.cancelada) {
        r.cancelada = true;
        r.mensaje = QStringLiteral("El Documento ya ha sido Cancelado.");
        return r;
    }
    // No request without a UUID; the window says the cancellation failed.
    if (d.uuid.isEmpty())
        return sinEnvio(c, r, {});
    if (!signing::MotivosCancelacion().contains(motivo)) {
        r.mensaje = QStringLiteral("Seleccione un Tipo de Motivo para realizar la Cancelación.");
        return r;
    }
    *sustitucion = motivo == QLatin1String("01") ? folioSustitucion.trimmed() : QString();
    if (motivo == QLatin1String("01")) {
        if (sustitucion->isEmpty()) {
            r.mensaje = QStringLiteral("Debe Ingresar un Folio Fiscal que va a Sustituir el Documento que Cancelara.");
            return r;
        }
        if (!EsUuid(*sustitucion)) {
            r.mensaje = kMsgPatronUuid;
            return r;
        }
        if (sustitucion->compare(d.uuid, Qt::CaseInsensitive) == 0) {
            r.mensaje = QStringLiteral("El Folio Fiscal de sustitución no puede ser el mismo del documento que se cancela.");
            return r;
        }
    }
    return std::nullopt;
}

// The PAC's address and client, and the request (signed first for Ateb);
// false when nothing can be sent, with r saying why.
bool preparaSolicitud(Cancelacion &c, const QString &motivo, const QString &sustitucion, ResultadoCancelacionDocumento &r)
{
    r.pac = c.pac;
    QString error;
    const auto dir = leeDireccion(c.db, c.pac, c.tipo, &error);
    if (!dir)
        return false;
    c.direccion = *dir;
    c.cliente = CrearClienteCancelacion(c.pac, c.ctx);
    if (!c.cliente) {
        r.mensaje = QStringLiteral("Esta versión no tiene un cliente de cancelación para el PAC %1; no se envió el documento "
                                   "%2%3.")
                        .arg(c.pac, c.serie)
                        .arg(c.folio);
        return false;
    }
    // An address missing here is the client's to tell (or keep silent on).
    const DocumentoCancelable &d = *c.documento;
    SolicitudCancelacion &s = c.solicitud;
    s.tipo = c.tipo;
    s.serie = c.serie;
    s.folio = c.folio;
    s.tablaDocumento = d.tabla;
    s.uuid = d.uuid;
    s.rfcEmisor = d.rfcEmisorGuardado;
    s.rfcReceptor = d.rfcReceptor;
    s.total = d.total;
    s.motivo = motivo;
    s.folioSustitucion = sustitucion;
    s.soapAction = dir->soapAction;
    s.endpoint = dir->endpoint;
    if (c.pac == kPacAteb) {
        s.solicitudFirmada = firmaSolicitud(c.db, d, c.tipo, motivo, sustitucion, &c.archivoSolicitud);
        if (s.solicitudFirmada.isEmpty())
            return false;
    }
    if (c.pac == kPacDFacture && c.tipo == TipoDocumentoPac::Cfdi)
        comoGuardado(c.db, d, s);
    return true;
}

// Sends the request and stores the PAC's answer. Ateb's CFDI attempts are
// counted here, one request each: an exchange that failed, an answer that
// cannot be read and one whose rows cannot be stored are all failed
// attempts of the same request, four in all. False when the answer broke off.
bool enviaYGuarda(Cancelacion &c, ResultadoCancelacionDocumento &r, Guardado &guardado)
{
    const DocumentoCancelable &d = *c.documento;
    const bool cuentaIntentos = c.pac == kPacAteb && c.tipo == TipoDocumentoPac::Cfdi;
    if (cuentaIntentos)
        c.solicitud.intentos = 1;
    guardado = Guardado::Conservado;
    for (int intento = 1;; ++intento) {
        ResultadoCancelacion &respuesta = c.respuesta;
        respuesta = c.cliente->cancelar(c.solicitud);
        if (respuesta.respondio && !c.archivoSolicitud.isEmpty())
            QFile::remove(c.archivoSolicitud);
        r.enviada = true;
        if (respuesta.interrumpida) {
            // An acknowledgement read before the answer broke off is still saved.
            if (!respuesta.acuse.isEmpty()) {
                ResultadoCancelacion conPac = respuesta;
                conPac.pac = c.pac;
                if (!escribeAcuse(c.db, d, conPac))
                    qWarning().noquote() << "cancellation acknowledgement of" << c.serie + QString::number(c.folio)
                                         << "not written";
            }
            qWarning().noquote() << "cancellation answer of" << c.serie + QString::number(c.folio)
                                 << "broke off:" << respuesta.mensaje;
            return false;
        }
        r.mensaje = respuesta.mensaje;
        r.mensajeMostrado = respuesta.mensajeMostrado;
        // A CFDI request that never reached the PAC leaves that said with the
        // document, unless a request already in process keeps its acknowledgement;
        // a withholding receipt keeps what it had.
        const QString enProceso = d.codigo.trimmed();
        if (c.tipo == TipoDocumentoPac::Cfdi && !respuesta.respondio && respuesta.mensaje.startsWith(kMsgSinConexionPac)
            && enProceso != u"211" && enProceso != u"214")
            c.db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET ACUSECANCELACION = ? WHERE SERIE = ? AND FOLIO = ? "
                                     "AND COALESCE(TRIM(CODIGOCANCELACION), '') NOT IN ('211', '214')"),
                      {kMsgSinConexionPac, d.serie, d.folio});
        // An answer with no code is stored too when its client says so.
        guardado = Guardado::Conservado;
        if (respuesta.respondio && (!respuesta.codigo.trimmed().isEmpty() || respuesta.acuseVacio || respuesta.codigoTalCual)) {
            ResultadoCancelacion conPac = respuesta;
            conPac.pac = c.pac;
            guardado = guarda(c.db, d, conPac, c.tipo, r);
        }
        const bool fallido = guardado == Guardado::Fallido ||
                             (!respuesta.respondio &&
                              (respuesta.mensaje == kMsgSinConexionPac || respuesta.mensaje == kMsgSinDatosAcuse));
        // Ateb tells the SAT's refusal of the UUID, and its own refusal,
        // before their rows are written: a store that then fails has told it.
        if (cuentaIntentos && guardado == Guardado::Fallido &&
            (respuesta.codigoTalCual || respuesta.codigo == u"203" || respuesta.codigo == u"205"))
            r.mensajesIntentos << respuesta.mensaje;
        if (!cuentaIntentos || !fallido || intento >= kIntentosCancelacionAteb)
            break;
    }
    if (cuentaIntentos && guardado == Guardado::Fallido)
        r.mensaje = kMsgSinDatosAcuse;
    return true;
}

// Why nothing reached the PAC, when its client's own words do not say it:
// no address, no account or the real cause of a failed exchange, and
// where each is mended.
QString porQueNoLlego(const Cancelacion &c, const QString &causaEnvio)
{
    const ResultadoCancelacion &p = c.respuesta;
    if (p.respondio || p.mensajeMostrado)
        return {};
    const QString m = p.mensaje.trimmed();
    if (c.direccion.endpoint.isEmpty() && (m.isEmpty() || m.startsWith(kMsgSinConexionPac)))
        return kMsgCancelacionSinDireccion.arg(c.pac) + QLatin1Char(' ') + ComoCorregirPac(c.pac, FaltaPac::Direccion);
    if (m == kMsgSinCuentaAtebRecuperacion || m == kMsgSinCuentaAteb || m == kMsgSinCuentaDFacture)
        return kMsgCancelacionSinCuenta.arg(c.pac) + QLatin1Char(' ') + ComoCorregirPac(c.pac, FaltaPac::Cuenta);
    if (m.startsWith(kMsgSinConexionPac) && !causaEnvio.isEmpty())
        return kMsgCancelacionSinComunicacion.arg(c.pac, causaEnvio);
    return {};
}

// What follows the PAC's answer: the signed request another PAC's attempt
// left goes, the SAT is asked for a CFDI, and the document's state is read
// back. False when Prodigia's answer could not be stored (nothing follows).
bool cierra(Cancelacion &c, const ConfiguracionSat *sat, Guardado guardado, ResultadoCancelacionDocumento &r)
{
    const ResultadoCancelacion &respuesta = c.respuesta;
    if (c.pac == kPacProdigia && respuesta.respondio) {
        // Prodigia's answer that cannot be stored ends the cancellation:
        // no SAT query, and the request file stays.
        if (guardado == Guardado::Fallido)
            return false;
        // Each of its outcomes ends by removing the signed request that
        // another PAC's attempt left for this document.
        quitaSolicitudDejada(c.db, c.serie, c.folio);
    }
    // A DFacture exchange that was completed, whatever became of its
    // answer, removes the signed request another PAC's attempt left for the
    // document.
    if (c.pac == kPacDFacture && c.tipo == TipoDocumentoPac::Cfdi && respuesta.respondio)
        quitaSolicitudDejada(c.db, c.serie, c.folio);

    // DFacture's failed request ends here; the other PACs' outcome is
    // settled by the SAT.
    if (sat && c.tipo == TipoDocumentoPac::Cfdi && !(c.pac == kPacDFacture && !respuesta.respondio)) {
        const ResultadoConsultaSat q = ConsultaEstatusCFDI(c.ctx, c.serie, c.folio, ModoConsulta::Masivo, *sat, c.documento->tabla);
        if (!q.mensaje.isEmpty())
            r.avisos << q.mensaje;
    }
    if (const auto final = LeerDocumentoCancelable(c.db, c.documento->tabla, c.serie, c.folio, nullptr, c.sinEncabezado)) {
        r.cancelada = final->cancelada;
        r.codigo = final->codigo;
    }
    return true;
}

ResultadoCancelacionDocumento cancela(const ContextoPac &ctx, TipoDocumentoPac tipo, const QString &serie, qint32 folio,
                                      const QString &tabla, const QString &motivo, const QString &folioSustitucion,
                                      const ConfiguracionSat *sat)
{
    if (!ctx.db) {
        ResultadoCancelacionDocumento r;
        r.mensaje = QStringLiteral("No hay conexión con la base de datos de la empresa.");
        return r;
    }
    Cancelacion c{ctx, *ctx.db, tipo, serie, folio};
    c.pac = CargarListaPacs(c.db).constFirst();
    // DFacture's CFDI request goes even without the document's header row,
    // with an empty receiver's RFC and total; the others need the row.
    c.sinEncabezado = c.pac == kPacDFacture && tipo == TipoDocumentoPac::Cfdi;
    QString sustitucion;
    if (auto refusal = revisaDocumento(c, tabla, motivo, folioSustitucion, &sustitucion))
        return *refusal;
    ResultadoCancelacionDocumento r;
    r.codigo = c.documento->codigo;
    if (!preparaSolicitud(c, motivo, sustitucion, r))
        return r;
    Guardado guardado = Guardado::Conservado;
    if (!enviaYGuarda(c, r, guardado))
        return r;
    r.causa = porQueNoLlego(c, UltimaCausaEnvio());
    cierra(c, sat, guardado, r);
    return r;
}

// The receiver-side requests go to DFacture, whatever the list says; an
// answer is written in one transaction.
using Escritura = std::function<bool(db::Db &, const ResultadoReceptor &)>;

} // namespace

QString RutaPrimeraSerieFactura(db::Db &db)
{
    return db.scalar(QStringLiteral("SELECT C.RUTA FROM CLAFIEL C INNER JOIN SUCURSALES S ON S.SERIEFACTURA = C.SERIE "
                                    "ORDER BY S.SUCURSAL"))
        .toString();
}

namespace {

// The SAT's acknowledgement a PAC handed over, as a file of the receiver's
// (its line feeds removed, an empty one as an empty file) in that folder;
// without one, under its bare name in the working folder. A failure is told
// and changes nothing stored.
void guardaAcuseReceptor(db::Db &db, const QByteArray &acuse, const QString &nombre, QString *mensaje)
{
    QSaveFile f(signing::RutaDocumentoSerie(RutaPrimeraSerieFactura(db), nombre));
    QByteArray bytes = acuse;
    bytes.replace('\n', QByteArray());
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return;
    if (!mensaje)
        return;
    // An answer is not reported as sent when its acknowledgement is lost.
    if (*mensaje == kMsgRespuestaEnviada)
        mensaje->clear();
    agregaLinea(*mensaje, kMsgFalloArchivoAcuse);
}

bool receptor(const ContextoPac &ctx, const std::function<ResultadoReceptor(ClienteCancelacion &)> &llamada,
              const Escritura &escribe, QString *mensaje, const QString &archivoAcuse)
{
    if (!ctx.db)
        return false;
    db::Db &db = *ctx.db;
    CargarListaPacs(db);
    ResultadoReceptor r;
    auto cliente = CrearClienteCancelacion(kPacDFacture, ctx);
    if (!cliente)
        r.mensaje = QStringLiteral("Esta versión no tiene un cliente de cancelación para el PAC %1.").arg(kPacDFacture);
    for (int i = 0; cliente && i < kIntentosReceptor; ++i) {
        r = llamada(*cliente);
        if (r.respondio || r.statusHttp == QLatin1String("200"))
            break;
    }
    if (mensaje)
        *mensaje = r.mensaje;
    if (!r.respondio)
        return false;
    bool guardada = false;
    QString fallo;
    {
        db::Transaction tx(db);
        guardada = tx.ok() && escribe(db, r) && tx.commit();
        if (!guardada)
            fallo = db.lastError();
    }
    if (!guardada) {
        // Not told: the console shows no text of a failed store.
        qWarning().noquote() << "receiver-side answer not stored:" << fallo;
        if (mensaje)
            mensaje->clear();
    }
    // The SAT has the answer whatever became of its rows: its acknowledgement
    // is filed all the same, once the rows are rolled back.
    if (r.archivaAcuse)
        guardaAcuseReceptor(db, r.acuse, archivoAcuse, mensaje);
    return guardada;
}

QString ahora(db::Db &db)
{
    return db.dialect().now();
}

} // namespace

std::optional<AvisoPac> AvisoDelReceptor(const QString &mensaje)
{
    using I = AvisoPac::Icono;
    const QString m = mensaje.trimmed();
    // Ateb's services leave a missing account to the error text alone.
    if (m.isEmpty() || m.startsWith(kMsgSinConexionPac) || m == kMsgSinCuentaAtebRecuperacion)
        return std::nullopt;
    static const QStringList avisos{
        QStringLiteral("No existen peticiones de cancelación en espera de respuesta para el UUID."),
        QStringLiteral("Ya se recibió una respuesta para la petición de cancelación del UUID."),
        QStringLiteral("Sello No Corresponde al RFC Receptor."),
        QStringLiteral("Existe más de una petición de cancelación para el mismo UUID."),
        QStringLiteral("El UUID es nulo no posee el formato correcto."),
        QStringLiteral("Se rebaso el número máximo de solicitudes permitidas.")};
    AvisoPac a{mensaje, I::Informacion, {}};
    if (m.startsWith(QStringLiteral("Error al Procesar la Petición: Detalles: "))) {
        a.icono = I::Error;
        a.titulo = QStringLiteral("NUVFAC");
    } else if (m.startsWith(QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ")) ||
        m == QStringLiteral("Ocurrió un error al obtener los sellos digitales"))
        a.icono = I::Error;
    else if (avisos.contains(m))
        a.icono = I::Aviso;
    else if (m.startsWith(QStringLiteral("No existen documentos relacionados al Folio Fiscal '")) ||
             (m.startsWith(QStringLiteral("El Folio Fiscal '")) && m.endsWith(QStringLiteral("' no pertenece al receptor"))) ||
             m == QStringLiteral("No existen peticiones para el RFC receptor") || m == kMsgRespuestaEnviada ||
             m == QStringLiteral("No se encontraron peticiones pendientes"))
        a.icono = I::Ninguno;
    return a;
}

QList<AvisoPac> AvisosDelReceptor(const QString &mensaje)
{
    QString texto = mensaje;
    const bool sinArchivo = texto.endsWith(kMsgFalloArchivoAcuse);
    if (sinArchivo) {
        texto.chop(kMsgFalloArchivoAcuse.size());
        if (texto.endsWith(QLatin1Char('\n')))
            texto.chop(1);
    }
    QList<AvisoPac> avisos;
    if (const auto a = AvisoDelReceptor(texto))
        avisos << *a;
    // The acknowledgement that could not be filed is told last, in a box of its own.
    if (sinArchivo)
        avisos << AvisoPac{kMsgFalloArchivoAcuse, AvisoPac::Icono::Error, {}};
    return avisos;
}

QString CodigoAGuardar(const QString &codigo, TipoDocumentoPac tipo)
{
    // The PAC received the request; the receiver or the SAT still decide.
    if (tipo == TipoDocumentoPac::Cfdi && codigo == QLatin1String("201"))
        return QStringLiteral("211");
    return codigo;
}

bool CodigoDeCancelada(const QString &codigo, const QString &pac, TipoDocumentoPac tipo)
{
    if (codigo == QLatin1String("201") || codigo == QLatin1String("202"))
        return true;
    return tipo == TipoDocumentoPac::Retenciones && pac == kPacProdigia &&
           (codigo == QLatin1String("1201") || codigo == QLatin1String("1202"));
}

QString NombreArchivoAcuse(const QString &serie, qint32 folio)
{
    return QStringLiteral("CancelXMLAcuse") + serie + QString::number(folio) + QStringLiteral(".xml");
}

ResultadoCancelacionDocumento CancelarMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio,
                                               const QString &tabla, const QString &motivo,
                                               const QString &folioSustitucion, const ConfiguracionSat &sat)
{
    if (tabla.trimmed().toUpper() == kTablaRetenciones) {
        ResultadoCancelacionDocumento r;
        r.mensaje = QStringLiteral("Los comprobantes de retenciones se cancelan con su propio servicio.");
        return r;
    }
    return cancela(ctx, TipoDocumentoPac::Cfdi, serie, folio, tabla, motivo, folioSustitucion, &sat);
}

ResultadoCancelacionDocumento CancelarRetencionesMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio,
                                                          const QString &motivo, const QString &folioSustitucion)
{
    return cancela(ctx, TipoDocumentoPac::Retenciones, serie, folio, kTablaRetenciones, motivo, folioSustitucion, nullptr);
}

bool ConsultarPendientesMultiPac(const ContextoPac &ctx, const QString &rfcReceptor, QString *mensaje)
{
    return receptor(
        ctx, [&](ClienteCancelacion &c) { return c.consultarPendientes(rfcReceptor); },
        [](db::Db &db, const ResultadoReceptor &r) {
            // Ateb's list replaces the last one; DFacture's adds to it.
            if (r.pac == kPacAteb && r.codigo == QLatin1String("1100") && !db.exec(QStringLiteral("DELETE FROM PPENDIENTES")))
                return false;
            // Ateb's list is taken whole, each request as often as it lists
            // it; DFacture's adds only the requests not listed yet.
            for (const SolicitudPendiente &p : r.pendientes) {
                const QVariant hay = r.pac == kPacAteb ? QVariant(0)
                                                       : db.scalar(QStringLiteral("SELECT COUNT(*) FROM PPENDIENTES WHERE UUID = ?"), {p.uuid});
                if (!hay.isValid())
                    return false;
                if (hay.toLongLong() == 0 &&
                    !db.exec(QStringLiteral("INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, ?, ?, ") +
                                 ahora(db) + QLatin1Char(')'),
                             {p.uuid, p.respuesta, QStringLiteral("Pendientes")}))
                    return false;
            }
            return true;
        },
        mensaje, QStringLiteral("PPendAcusePP0.xml"));
}

// A UUID typed by the user names request and acknowledgement files further
// on: only the SAT's pattern goes.
static bool uuidValido(const QString &uuid, QString *mensaje)
{
    if (EsUuid(uuid))
        return true;
    if (mensaje)
        *mensaje = kMsgPatronUuid;
    return false;
}

bool AceptarRechazarMultiPac(const ContextoPac &ctx, const QString &rfcReceptor, const QString &uuid,
                             const QString &respuesta, QString *mensaje)
{
    if (!uuidValido(uuid, mensaje))
        return false;
    return receptor(
        ctx, [&](ClienteCancelacion &c) { return c.aceptarRechazar(rfcReceptor, uuid, respuesta); },
        [&](db::Db &db, const ResultadoReceptor &r) {
            // Each request's result is kept on its own, with its own code,
            // and the request leaves the pending list.
            for (const ResultadoRespuesta &x : r.resultados) {
                const QString id = x.uuid.isEmpty() ? uuid : x.uuid;
                if (!db.exec(QStringLiteral("INSERT INTO ARECHAZO (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, ?, ?, ") +
                                 ahora(db) + QLatin1Char(')'),
                             {id, x.codigo, x.status}))
                    return false;
                if (!db.exec(QStringLiteral("DELETE FROM PPENDIENTES WHERE UUID = ?"), {id}))
                    return false;
            }
            return true;
        },
        mensaje, QStringLiteral("ARecAcuse") + uuid + QStringLiteral(".xml"));
}

bool ConsultarRelacionadosMultiPac(const ContextoPac &ctx, const QString &rfcReceptor, const QString &uuid,
                                   QString *mensaje)
{
    if (!uuidValido(uuid, mensaje))
        return false;
    // Only a list found (2000) replaces the last one and counts as found.
    bool encontrados = false;
    return receptor(
        ctx, [&](ClienteCancelacion &c) { return c.consultarRelacionados(rfcReceptor, uuid); },
        [&](db::Db &db, const ResultadoReceptor &r) {
            const QString codigo = r.codigo;
            encontrados = codigo == QLatin1String("2000");
            if (!encontrados)
                return true;
            if (!db.exec(QStringLiteral("DELETE FROM CRELACIONADO")))
                return false;
            for (const CfdiRelacionado &c : r.relacionados)
                if (!db.exec(QStringLiteral("INSERT INTO CRELACIONADO (RELACIONADOS, UUID, UUIDREL, RFCEMISOR, STATUS, "
                                            "TIPORELACIONADO, FECHA) VALUES (?, ?, ?, ?, ?, ?, ") +
                                 ahora(db) + QLatin1Char(')'),
                             {codigo.toInt(), uuid, c.uuid, c.rfcEmisor, codigo, c.tipo}))
                    return false;
            return true;
        },
        mensaje, QStringLiteral("RelAcuse") + uuid + QStringLiteral(".xml")) && encontrados;
}

} // namespace nuv::cancelacion
