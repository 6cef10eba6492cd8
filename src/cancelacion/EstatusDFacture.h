#pragma once
// DFacture's own status query (ConsultarEstatusCFDI): its answer, read and
// applied. The program asks the SAT's service instead, so no request of
// DFacture's is built; the reader stands for an installation that gets
// such an answer. Like the SAT's answer, only "Cancelado" after a request
// in process marks the CFDI cancelled, with DFacture's acknowledgement.

#include "cancelacion/EstatusSat.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace nuv::cancelacion {

inline const QString kMsgParametrosInvalidos = QStringLiteral("Alguno de los parámetros de entrada no es válido");
inline const QString kMsgComprobanteNoEncontrado = QStringLiteral("Comprobante no encontrado");
inline const QString kMsgExpresionInvalida = QStringLiteral("La expresión impresa no es válida");

struct RespuestaEstatusDFacture {
    QString codigo;
    QString mensaje;
    RespuestaSat estatus; // estado, EsCancelable and EstatusCancelacion of a "100"
};
// Missing elements read as empty text; a text that is not XML reads as all empty.
RespuestaEstatusDFacture LeerEstatusDFacture(const QByteArray &respuesta);

// The acknowledgement of a cancelled UUID; empty: none.
using ObtenerAcuse = std::function<QByteArray(const QString &uuid)>;

// Reads the answer for the document serie-folio (`documento` is how the
// messages name it) and applies it: "215", "602" and "601" are told when the
// user asked; "100" with the document in process ("211", "214") and the state
// "Cancelado" stores DFacture's acknowledgement, files it and marks the
// invoice cancelled ("201"); a "211" that is "Vigente" and no longer "En
// proceso" is valid again; any other code is told as a problem. Without
// `acuse`, DFacture is asked for it. False only without a database.
bool LeerRespuestaEstatusDFacture(const stamping::ContextoPac &ctx, const QByteArray &respuesta, const QString &documento,
                                  const QString &serie, qint32 folio, ModoConsulta modo, const ObtenerAcuse &acuse = {});

} // namespace nuv::cancelacion
