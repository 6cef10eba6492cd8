#pragma once
// Stamping of a sealed document through the configured PACs in their order.
// Another PAC is tried only when the one before cannot have stamped the
// document. Before each request the document is marked with the PAC it goes
// to (DATOSELECTRONICA.PACPENDIENTE, since PACPENDIENTEDESDE); the mark goes
// only when that PAC refuses the request in its own answer, its recovery
// answers that it holds no stamp, nothing reached it, the stamp is stored, or
// the user states that it holds none (DeclararSinTimbre). While it stands,
// whatever ended the request (no answer, a stamp that could not be stored,
// the program killed), only that PAC is asked again, through its recovery or
// with the same sealed bytes, so a document never gets two UUIDs.

#include "platform/db/Db.h"
#include "stamping/ContratoPac.h"

#include <QDateTime>
#include <QStringList>

namespace nuv::stamping {

// At most this many requests per document.
inline constexpr int kMaxIntentosTimbrado = 4;

// PAC clients by name (compared in upper case). Each PAC's module registers
// its own; the dispatcher knows none of them. An empty factory removes the
// name.
void RegistrarClientePac(const QString &nombre, FabricaClientePac fabrica);
// A new client of that PAC, or null when none is registered.
std::unique_ptr<ClientePac> CrearClientePac(const QString &nombre, const ContextoPac &ctx);

// The active PACs of NUV_MULTIPAC in their order of use, upper case, only
// the names a client can exist for; DFACTURE alone when there is none.
// Never fails: a failed read keeps what was read.
QStringList CargarListaPacs(db::Db &db);

// Fetches the PAC list and endpoints again when they are due; run before
// every dispatch. Set by the configuration-service client; empty by default.
using RefrescoConfiguracionPacs = std::function<void(const ContextoPac &)>;
void EstablecerRefrescoConfiguracionPacs(RefrescoConfiguracionPacs refresco);

// What the last configuration refresh could not bring, in the user's words
// (empty once a refresh brought everything); a stamping that finds a PAC
// without its address or account tells it. Set by the configuration client.
void EstablecerFallaConfiguracion(const QString &mensaje);
QString FallaConfiguracion();

// A write transaction of the document's rows, left open by the code that
// stored them for the stamping that follows on the same thread. Where the
// stamping sends a request on that connection, the transaction is committed
// with the request's "a PAC may hold it" mark, and synced, before the request
// leaves: the mark is never durable without the rows it refers to. Where it
// sends none, or stamps on another connection, the transaction is committed
// alone before anything else is read or written. Whatever is still open when
// the owner calls confirmar() is committed then.
class EscrituraAntesDelTimbrado {
public:
    EscrituraAntesDelTimbrado(db::Db &db, db::Transaction &tx);
    ~EscrituraAntesDelTimbrado();
    EscrituraAntesDelTimbrado(const EscrituraAntesDelTimbrado &) = delete;
    EscrituraAntesDelTimbrado &operator=(const EscrituraAntesDelTimbrado &) = delete;

    // Commits the transaction unless that was done; the commit's result.
    bool confirmar();
    // The engine's text when the commit failed.
    const QString &error() const { return m_error; }
    db::Db &db() const { return m_db; }

private:
    db::Db &m_db;
    db::Transaction &m_tx;
    bool m_abierta = true;
    bool m_ok = true;
    QString m_error;
    EscrituraAntesDelTimbrado *m_anterior;
};

// Stamps the sealed bytes stored with a CFDI (DATOSELECTRONICA.XMLSELLADO),
// recording every attempt in its DATOS_RESPONSE row. Shows nothing.
ResultadoTimbrado TimbrarMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio);
// The same for a withholding receipt; a PAC's refusal is followed by the
// next attempt.
ResultadoTimbrado TimbrarRetencionesMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio);

// Asks only the PAC that may hold a stamp of the CFDI (PacQuizaTimbro) for
// it, through its recovery or, for a PAC without one, with the same stored
// bytes; never sends the document to a PAC for a new stamp. Rechazado: that
// PAC holds none, so the document may be sealed again.
ResultadoTimbrado RecuperarMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio);
// The same for a withholding receipt.
ResultadoTimbrado RecuperarRetencionesMultiPac(const ContextoPac &ctx, const QString &serie, qint32 folio);

// For the windows: the program's connection, registered RFC and workstation.
ContextoPac ContextoPacDelSistema(QWidget *ventana);
// TimbrarMultiPac that also leaves its outcome in the program-wide values
// older readers look at (TimbradoExitoso, StatusHTTPPac, MensajeErrorPac).
ResultadoTimbrado TimbrarDocumento(const ContextoPac &ctx, const QString &serie, qint32 folio);

inline const QString kMsgSinXmlSellado = QStringLiteral(
    "El documento %1 no tiene guardado su XML sellado: genere el documento antes de timbrarlo. No se envió a ningún PAC.");
inline const QString kMsgSinPacPendiente =
    QStringLiteral("Ningún PAC quedó con el documento %1 pendiente de responder; no se le preguntó a ninguno.");
inline const QString kMsgPacSinDireccion =
    QStringLiteral("El PAC %1 no tiene configurada la dirección de su servicio de timbrado; no se le envió el documento %2.");
inline const QString kMsgPacSinCliente =
    QStringLiteral("Esta versión no tiene un cliente para el PAC %1; no se le envió el documento %2.");
inline const QString kMsgQuizaTimbrado = QStringLiteral(
    "El PAC %1 recibió el documento %2 y no se obtuvo su respuesta ni se pudo recuperar su timbre. El documento pudo "
    "quedar timbrado: hasta que ese PAC responda, sólo a él se le volverá a preguntar por este documento, nunca a otro "
    "PAC. Vuelva a intentarlo más tarde.");
// The same notice as an older release wrote it in ERRORTIMBRADO.
inline const QString kMsgQuizaTimbradoAnterior = QStringLiteral(
    "El PAC %1 recibió el documento %2 y no se obtuvo su respuesta ni se pudo recuperar su timbre. El documento pudo "
    "quedar timbrado: no lo genere de nuevo ni lo envíe a otro PAC; recupere su timbre más tarde.");

// After an unstamped result's own text: what happened with each PAC tried
// (no account, no address, no answer and why, refused with its code), and
// where the user mends what the installation lacks.
inline const QString kMsgResumenIntentos = QStringLiteral("Ningún PAC timbró el documento %1. Lo que pasó con cada PAC:");
inline const QString kCorregirCuentaAteb = QStringLiteral(
    "Su usuario y su contraseña se capturan en Contribuyente, pestaña «Variables del Sistema», «Configuración de "
    "Timbrado».");
inline const QString kCorregirCuentaDFacture = QStringLiteral(
    "Su cuenta llega con las cuentas del servicio de configuración y se corrige en «Usuarios PAC» (menú Sellos "
    "Digitales CSD), o se indica en los ajustes DFactureUser y DFacturePassword de la instalación.");
inline const QString kCorregirCuentaDescargada = QStringLiteral(
    "Su cuenta llega con las cuentas del servicio de configuración y se corrige en «Usuarios PAC» (menú Sellos "
    "Digitales CSD).");
inline const QString kCorregirDireccionPac = QStringLiteral(
    "Las direcciones de los PACs llegan del servicio de configuración (ajuste URLServicioConfiguracion).");
// Where the installation gets what it lacks for that PAC; empty when nothing
// is missing.
QString ComoCorregirPac(const QString &pac, FaltaPac falta);
// Appends that account to r.mensaje, the attempts in their order.
void AgregaResumenIntentos(ResultadoTimbrado &r, const QList<ResultadoTimbrado> &intentos, const QString &documento);

// A PAC's refusal of the document's certificate or date, in the program's
// words ahead of the PAC's own. After 303 or 305 no other PAC is asked:
// every PAC makes those checks.
inline const QString kMsgRechazoCertificadoDeOtroRfc = QStringLiteral(
    "El PAC %1 rechazó el documento %2: el certificado %3 con que se selló es del RFC %4 y el emisor del documento es "
    "%5. Ningún PAC lo timbraría, por lo que no se envió a otro PAC.");
inline const QString kMsgRechazoFueraDeVigencia = QStringLiteral(
    "El PAC %1 rechazó el documento %2: su fecha, %3, está fuera de la vigencia del certificado %4 con que se selló "
    "(del %5 al %6, hora del centro). Ningún PAC lo timbraría, por lo que no se envió a otro PAC.");
inline const QString kMsgRechazoFueraDeVentana = QStringLiteral(
    "El PAC %1 rechazó el documento %2: su fecha, %3, está fuera de las 72 horas antes del timbrado en que un PAC "
    "acepta un documento.");

// The PAC that may hold a stamp of the document (a request left and no
// answer came, or its stamp could not be stored), until that PAC has said;
// empty when it is stamped, when no PAC may hold one or the row cannot be
// read.
QString PacQuizaTimbro(db::Db &db, const QString &serie, qint32 folio);
// The same from the PACPENDIENTE value of the unstamped document's row the
// caller has just read.
QString PacQuizaTimbro(db::Db &db, const QString &serie, qint32 folio, const QString &pacPendiente);
// The same as an older release recorded it: in the attempt's text of the
// DATOS_RESPONSE row alone.
QString PacQuizaTimbroAnterior(db::Db &db, const QString &serie, qint32 folio);
// When the document was first marked as sent to the PAC that may hold its
// stamp (central Mexico's wall time); invalid when not known.
QDateTime PacPendienteDesde(db::Db &db, const QString &serie, qint32 folio);

// The user's statement that the PAC holds no stamp of the unstamped document
// (after checking the PAC's portal or the SAT's service): the mark goes, and
// the PAC, the user and the moment are recorded with the document
// (PACSINTIMBRE, SINTIMBREUSUARIO, SINTIMBREFECHA) and in the attempt's text.
// Refused when the document is no longer pending on that PAC.
bool DeclararSinTimbre(db::Db &db, const QString &serie, qint32 folio, const QString &pac, const QString &usuario,
                       const QDateTime &ahoraUtc, QString *error);
inline const QString kMsgSinTimbreDeclarado =
    QStringLiteral("El usuario %1 declaró el %2 que el PAC %3 no tiene timbre del documento %4.");

// The older test on the row's values (PROVEEDORTIMBRADO, ERRORTIMBRADO).
bool EsQuizaTimbrado(const QString &pac, const QString &errorTimbrado, const QString &serie, qint32 folio);

} // namespace nuv::stamping
