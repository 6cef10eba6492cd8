#pragma once
// The SAT's CFDI status service (ConsultaCFDIService, operation Consulta):
// asks where a stored CFDI stands and brings the document's cancellation code
// and cancelled flag into line with the answer, in one transaction. Only the
// SAT's "Cancelado" marks a CFDI cancelled; its "Vigente" after a request
// that was refused makes it valid again, and the user is told.

#include "stamping/ContratoPac.h"

#include <QString>

namespace nuv::cancelacion {

inline const QString kAjusteUrlConsultaSat = QStringLiteral("SatStatusEndpoint");
inline const QString kAjusteNsConsultaSat = QStringLiteral("SatStatusNamespace");
inline const QString kUrlConsultaSatPorOmision =
    QStringLiteral("https://consultaqr.facturaelectronica.sat.gob.mx/ConsultaCFDIService.svc");
inline const QString kNsConsultaSatPorOmision = QStringLiteral("http://tempuri.org/");
inline const QString kConsultaSatExitosa = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");
inline const QString kMsgProblemasConsulta = QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ");
// After the real cause of an exchange that failed.
inline const QString kMsgDireccionConsultaSat = QStringLiteral(
    "La dirección del servicio de estatus del SAT (%1) es el ajuste SatStatusEndpoint de la instalación.");
// Said after it when the service answered without the document's status.
inline const QString kMsgSinEstatusSat = QStringLiteral("el servicio del SAT no devolvió el estatus del comprobante.");

struct ConfiguracionSat {
    QString url = kUrlConsultaSatPorOmision;
    QString espacioNombres = kNsConsultaSatPorOmision;
    static ConfiguracionSat deInstalacion();
};

// "PASIVA": the user asked, the answer is shown. "MASIVO": a step of another
// operation, only problems are shown.
enum class ModoConsulta { Masivo, Pasiva };

struct RespuestaSat {
    QString codigoEstatus;
    QString estado;
    QString esCancelable;
    QString estatusCancelacion;
    bool exitosa() const { return codigoEstatus == kConsultaSatExitosa; }
};

struct ResultadoConsultaSat {
    bool enviada = false;   // a request left for the service
    bool aplicada = false;  // a successful answer was applied to the database
    RespuestaSat respuesta;
    QString codigoAnterior; // CODIGOCANCELACION before the answer
    QString codigo;         // and after it
    QString mensaje;        // a problem, for the user
    QString aviso;          // a document back to valid after its cancellation was refused (shown)
};

inline const QString kMsgSigueVigente = QStringLiteral(
    "El SAT reporta el documento %1 (folio fiscal %2) como Vigente: su solicitud de cancelación fue rechazada o no "
    "procedió, por lo que el documento vuelve a estar vigente y no está cancelado");

// The printed expression of a CFDI: the RFCs as they are (an '&' stays a
// plain '&' inside the CDATA section), the total with two to six decimals.
QString ExpresionImpresa(const QString &rfcEmisor, const QString &rfcReceptor, const QString &total, const QString &uuid);
QByteArray PeticionConsultaSat(const QString &expresion, const QString &espacioNombres);
// Missing elements read as empty text; a text that is not XML reads as all empty.
RespuestaSat LeerRespuestaSat(const QByteArray &respuesta);

// What a query the user asked for shows: "Comprobante: " and the document,
// then a line for each state that came.
QString MensajeEstatus(const QString &comprobante, const RespuestaSat &respuesta);

// The header table of a series' document type ("Facturas" → FACTURAS);
// empty for an unknown type.
QString TablaDeTipoDocumento(const QString &tipoDocumento);

// tabla: the document's header table; empty: the one of the series' type.
ResultadoConsultaSat ConsultaEstatusCFDI(const stamping::ContextoPac &ctx, const QString &serie, qint32 folio,
                                         ModoConsulta modo, const ConfiguracionSat &cfg = ConfiguracionSat::deInstalacion(),
                                         const QString &tabla = {});

} // namespace nuv::cancelacion
