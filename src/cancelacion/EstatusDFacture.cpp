#include "cancelacion/EstatusDFacture.h"

#include "cancelacion/Acuse.h"
#include "cancelacion/CancelacionMultiPac.h"
#include "cancelacion/TablasCancelacion.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/ClienteDFacture.h"

#include <QSaveFile>

namespace nuv::cancelacion {

bool LeerRespuestaEstatusDFacture(const stamping::ContextoPac &ctx, const QByteArray &respuesta, const QString &documento,
                                  const QString &serie, qint32 folio, ModoConsulta modo, const ObtenerAcuse &acuse)
{
    if (!ctx.db)
        return false;
    db::Db &db = *ctx.db;
    const RespuestaEstatusDFacture r = LeerEstatusDFacture(respuesta);
    const bool pasiva = modo == ModoConsulta::Pasiva;
    static const QHash<QString, QString> rechazos{{QStringLiteral("215"), kMsgParametrosInvalidos},
                                                 {QStringLiteral("602"), kMsgComprobanteNoEncontrado},
                                                 {QStringLiteral("601"), kMsgExpresionInvalida}};
    if (rechazos.contains(r.codigo)) {
        if (pasiva)
            ui::messages().info(r.mensaje.isEmpty() ? rechazos.value(r.codigo) : r.mensaje);
        return true;
    }
    if (r.codigo != QLatin1String("100")) {
        ui::messages().error(kMsgProblemasConsulta + r.mensaje);
        return true;
    }

    const RespuestaSat &a = r.estatus;
    const auto noGuardado = [&] {
        ui::messages().error(
            QStringLiteral("No se pudo guardar el estado del documento %1 que informó DFacture: %2").arg(documento, db.lastError()));
    };
    db::Query q = db.query(QStringLiteral("SELECT CODIGOCANCELACION, UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    const bool hayFila = q.ok() && q.next();
    const QString codigo = hayFila ? q.text(QStringLiteral("CODIGOCANCELACION")) : QString();
    const QString uuid = hayFila ? q.text(QStringLiteral("UUID")) : QString();
    q = db::Query();
    const bool enProceso = codigo == QLatin1String("211") || codigo == QLatin1String("214");
    if (enProceso && a.estado == QLatin1String("Cancelado")) {
        const QByteArray bytes = acuse ? acuse(uuid) : stamping::AcuseCancelacionDFacture(ctx, serie, folio, uuid);
        QString texto = TextoDeAcuse(bytes);
        if (texto.isNull())
            texto = QStringLiteral(""); // an empty text, never NULL
        db::Transaction tx(db);
        // An acknowledgement longer than its column is neither stored nor cut.
        const bool ok = texto.size() <= kAnchoAcuseCancelacion && tx.ok() &&
                        db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET ACUSECANCELACION = ?, CODIGOCANCELACION = '201' "
                                               "WHERE SERIE = ? AND FOLIO = ?"),
                                {texto, serie, folio}) &&
                        db.exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}) &&
                        tx.commit();
        if (!ok) {
            noGuardado();
        } else {
            QSaveFile f(signing::RutaDocumentoSerie(RutaPrimeraSerieFactura(db), NombreArchivoAcuse(serie, folio)));
            if (!(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()))
                ui::messages().error(kMsgFalloArchivoAcuse);
        }
    } else if (codigo == QLatin1String("211") && a.estado == QLatin1String("Vigente") &&
               a.estatusCancelacion != QLatin1String("En proceso")) {
        if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '' WHERE SERIE = ? AND FOLIO = ?"),
                     {serie, folio}))
            noGuardado();
    }
    if (pasiva)
        ui::messages().info(MensajeEstatus(documento, a));
    return true;
}

} // namespace nuv::cancelacion
