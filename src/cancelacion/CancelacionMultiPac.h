#pragma once
// Cancellation of a stamped document through the first PAC of the list (one
// attempt, no other PAC): the request is built from the document, the PAC's
// client sends it, and the answer is stored here in one transaction with the
// acknowledgement file; for a CFDI the SAT status query follows. A CFDI is
// marked cancelled only on the SAT's "Cancelado"; a withholding receipt (the
// SAT's status service does not know them) on a code of cancelled backed by
// the PAC's acknowledgement.

#include "cancelacion/EstatusSat.h"
#include "stamping/ContratoCancelacion.h"

#include <QStringList>

#include <optional>

namespace nuv::cancelacion {

struct ResultadoCancelacionDocumento {
    bool cancelada = false;  // the document now stands cancelled
    bool enviada = false;    // a PAC client was called
    QString pac;
    QString codigo;          // CODIGOCANCELACION after everything
    QString mensaje;         // why not, or the PAC's word; for the user
    QStringList avisos;      // what failed apart (the acknowledgement file)
    bool mensajeMostrado = false; // the PAC's client has told `mensaje` already
    // Why the request never reached the PAC when the client's words do not
    // say it (no address, no account, the real cause of a failed exchange),
    // with where it is mended; empty otherwise.
    QString causa;
    // What attempts whose answer could not be stored told, in order, before
    // `mensaje`.
    QStringList mensajesIntentos;
};

inline const QString kMsgCancelacionSinDireccion =
    QStringLiteral("El PAC %1 no tiene configurada la dirección de su servicio de cancelación; no se le envió la solicitud.");
inline const QString kMsgCancelacionSinCuenta =
    QStringLiteral("El PAC %1 no tiene cuenta de timbrado; no se le envió la solicitud.");
inline const QString kMsgCancelacionSinComunicacion = QStringLiteral("No se pudo comunicar con el PAC %1: %2.");

// The codes that mean cancelled for a PAC and a withholding receipt.
bool CodigoDeCancelada(const QString &codigo, const QString &pac, stamping::TipoDocumentoPac tipo);
// The code stored for a PAC's answer: a CFDI's "201" (request received) is
// "211", in process, until the SAT reports the CFDI cancelled.
QString CodigoAGuardar(const QString &codigo, stamping::TipoDocumentoPac tipo);
// The acknowledgement file of a document in its series' output folder.
QString NombreArchivoAcuse(const QString &serie, qint32 folio);
inline const QString kMsgFalloArchivoAcuse = QStringLiteral("Fallo la Creacion del Archivo de Acuse de Cancelacion");
// The output folder of the first branch's invoice series, as stored: the
// receiver's acknowledgement files go there. The receiver's requests are
// signed with that same series, so its folder is the signed request's too.
QString RutaPrimeraSerieFactura(db::Db &db);

// motivo "01".."04"; folioSustitucion only for "01" (the UUID of the
// replacing CFDI, never the cancelled one). tabla is the document's header
// table (FACTURAS, NOTASCRED, PAGOS, ...). Shows nothing of its own beyond
// the signing's and the SAT query's messages.
ResultadoCancelacionDocumento CancelarMultiPac(const stamping::ContextoPac &ctx, const QString &serie, qint32 folio,
                                               const QString &tabla, const QString &motivo,
                                               const QString &folioSustitucion,
                                               const ConfiguracionSat &sat = ConfiguracionSat::deInstalacion());
ResultadoCancelacionDocumento CancelarRetencionesMultiPac(const stamping::ContextoPac &ctx, const QString &serie,
                                                          qint32 folio, const QString &motivo,
                                                          const QString &folioSustitucion);

// Receiver side: always through DFacture, up to four attempts; the answer
// is stored in PPENDIENTES, ARECHAZO or CRELACIONADO in one transaction.
// True when the PAC's answer was stored.
inline constexpr int kIntentosReceptor = 4;
// The box a PAC's answer is told in.
struct AvisoPac {
    enum class Icono { Ninguno, Informacion, Aviso, Error };
    QString texto;
    Icono icono = Icono::Ninguno;
    QString titulo; // empty: the program's title
};

// The box of what a receiver-side service said, with the icon its answer
// takes; none for what only goes to the error text of the request chain.
std::optional<AvisoPac> AvisoDelReceptor(const QString &mensaje);
// The boxes of a receiver-side dispatcher's text, in order: what the service
// said, then an acknowledgement file that could not be written.
QList<AvisoPac> AvisosDelReceptor(const QString &mensaje);

bool ConsultarPendientesMultiPac(const stamping::ContextoPac &ctx, const QString &rfcReceptor, QString *mensaje = nullptr);
bool AceptarRechazarMultiPac(const stamping::ContextoPac &ctx, const QString &rfcReceptor, const QString &uuid,
                             const QString &respuesta, QString *mensaje = nullptr);
bool ConsultarRelacionadosMultiPac(const stamping::ContextoPac &ctx, const QString &rfcReceptor, const QString &uuid,
                                   QString *mensaje = nullptr);

} // namespace nuv::cancelacion
