#include "cancelacion/CancelacionMotivo.h"

#include "cancelacion/ClienteCancelacionAteb.h"
#include "cancelacion/DocumentoCancelable.h"
#include "stamping/ClienteDFacture.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"

namespace nuv::cancelacion {

const QStringList &ItemsMotivo()
{
    static const QStringList m{QStringLiteral("01 Comprobante emitido con errores con relación."),
                               QStringLiteral("02 Comprobante emitido con errores sin relación."),
                               QStringLiteral("03 No se llevó a cabo la operación."),
                               QStringLiteral("04 Operación nominativa relacionada en la factura global.")};
    return m;
}

QString ClaveMotivo(const QString &item)
{
    const int blanco = item.indexOf(QLatin1Char(' '));
    return blanco < 0 ? item : item.left(blanco);
}

TextoMotivo TextosMotivo(const QString &clave)
{
    const QString ninguna = QStringLiteral("No hay acción adicional requerida.");
    if (clave == QLatin1String("01"))
        return {QStringLiteral("Aplica cuando la factura generada contiene un error en la clave del producto, valor unitario, "
                               "descuento o cualquier otro dato, por lo que se debe reexpedir."),
                QStringLiteral("Primero se Genera un Nuevo Documento, y a este se le tiene que Relacionar el Folio Fiscal de la "
                               "Factura que se desea Cancelar. Una vez Generado el Documento, se utiliza el Nuevo Folio Fiscal y "
                               "se coloca en Folio Fiscal Sustitucion."),
                true};
    if (clave == QLatin1String("02"))
        return {QStringLiteral("Aplica cuando la factura generada contiene un error en la clave del producto, valor unitario, "
                               "descuento o cualquier otro dato y no se requiera relacionar con otra factura generada."),
                ninguna};
    if (clave == QLatin1String("03"))
        return {QStringLiteral("Aplica cuando se facturó una operación que no se concreta."), ninguna};
    if (clave == QLatin1String("04"))
        return {QStringLiteral("Aplica cuando se incluye una venta en la factura global de operaciones con el público en general "
                               "y, posterior a ello, el cliente solicita su factura nominativa; es decir, a su nombre y RFC."),
                QStringLiteral("Se cancela la factura global, se reexpide sin incluir la operación por la que se solicita "
                               "factura. Se expide la factura nominativa.")};
    return {};
}

CancelacionMotivo::CancelacionMotivo(stamping::ContextoPac ctx, DocumentoACancelar doc, QString usuario, QString equipo)
    : m_ctx(std::move(ctx)), m_doc(std::move(doc)), m_usuario(std::move(usuario)), m_equipo(std::move(equipo))
{
}

bool CancelacionMotivo::cargar(QString *error)
{
    m_partida = 0;
    m_motivo.clear();
    m_sustitucion.clear();
    if (!m_ctx.db)
        return false;
    db::Query q = m_ctx.db->query(
        QStringLiteral("SELECT PARTIDA, MOTIVO, UUIDSUSTITUYE FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
        {m_doc.serie.trimmed(), m_doc.folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    if (q.next()) {
        m_partida = int(q.integer(QStringLiteral("PARTIDA")));
        m_motivo = text::vbTrim(q.text(QStringLiteral("MOTIVO")));
        m_sustitucion = q.text(QStringLiteral("UUIDSUSTITUYE"));
    }
    return true;
}

std::optional<Rechazo> CancelacionMotivo::validar(const QString &clave, const QString &sustitucion) const
{
    // The box's text as typed: blanks are no UUID.
    const QString &s = sustitucion;
    if (clave.isEmpty())
        return Rechazo{QStringLiteral("Seleccione un Tipo de Motivo para realizar la Cancelación."), CampoMotivo::Motivo};
    if (clave == QLatin1String("01") && s.isEmpty())
        return Rechazo{QStringLiteral("Debe Ingresar un Folio Fiscal que va a Sustituir el Documento que Cancelara."),
                       CampoMotivo::Sustitucion};
    if (!s.isEmpty() && !EsUuid(s))
        return Rechazo{kMsgPatronUuid, CampoMotivo::Sustitucion, false};
    if (!s.isEmpty() && s.compare(m_doc.uuid.trimmed(), Qt::CaseInsensitive) == 0)
        return Rechazo{QStringLiteral("El Folio Fiscal de sustitución no puede ser el mismo del documento que se cancela."),
                       CampoMotivo::Sustitucion};
    return std::nullopt;
}

std::optional<QString> CancelacionMotivo::buscarSustitucion(const QString &serie, qint32 folio, QString *mensaje) const
{
    if (folio == 0) {
        *mensaje = QStringLiteral("Debe Ingresar Serie y Folio Interno del Documento al que desea Traerse su Folio Fiscal.");
        return std::nullopt;
    }
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND "
                                                 "CODIGOCANCELACION = ''"),
                                  {serie.trimmed(), folio});
    if (!q.ok() || !q.next()) {
        *mensaje = QStringLiteral("Es posible que el Documento no Exista o que sea un Documento en Proceso de Cancelación.");
        return std::nullopt;
    }
    const QString uuid = q.text(QStringLiteral("UUID"));
    if (uuid.trimmed().isEmpty()) {
        *mensaje = QStringLiteral("El Documento que Consultó, No cuenta con un Folio Fiscal. (UUID)");
        return std::nullopt;
    }
    return uuid;
}

bool CancelacionMotivo::registra(const QString &clave, const QString &sustitucion, QString *error)
{
    db::Db &db = *m_ctx.db;
    db::Transaction tx(db);
    bool ok = tx.ok();
    // The row is looked for again inside the transaction: one row per document.
    const QVariant hay = ok ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
                                        {m_doc.serie.trimmed(), m_doc.folio})
                            : QVariant();
    ok = ok && hay.isValid();
    const QString ahora = db.dialect().now();
    if (ok && hay.toLongLong() == 0) {
        ok = db.exec(QStringLiteral("INSERT INTO CANCELACION (SUCURSAL, SERIE, FOLIO, PARTIDA, RFCRECEPTOR, MOTIVO, UUID, "
                                    "UUIDSUSTITUYE, TOTAL, CODIGOCANCELACION, ACUSECANCELACION, QUE, QUIEN, CUANDO, DONDE) "
                                    "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, '', '', 'A', ?, ") +
                         ahora + QStringLiteral(", ?)"),
                     {m_doc.sucursal.trimmed(), m_doc.serie.trimmed(), m_doc.folio, m_doc.rfcReceptor.trimmed(), clave,
                      m_doc.uuid.trimmed(), sustitucion, m_doc.total.isEmpty() ? QStringLiteral("0") : m_doc.total,
                      m_usuario.left(20), m_equipo.left(20)});
    } else if (ok) {
        ok = db.exec(QStringLiteral("UPDATE CANCELACION SET UUID = ?, TOTAL = ?, MOTIVO = ?, UUIDSUSTITUYE = ?, QUE = 'C', "
                                    "QUIEN = ?, CUANDO = ") +
                         ahora + QStringLiteral(", DONDE = ? WHERE SERIE = ? AND FOLIO = ?"),
                     {m_doc.uuid.trimmed(), m_doc.total.isEmpty() ? QStringLiteral("0") : m_doc.total, clave, sustitucion,
                      m_usuario.left(20), m_equipo.left(20), m_doc.serie.trimmed(), m_doc.folio});
    }
    if (ok && tx.commit()) {
        m_partida = 1;
        return true;
    }
    if (error)
        *error = db.lastError();
    return false;
}

std::optional<AvisoPac> AvisoDelPac(const QString &mensaje, bool retencion, const QString &pac)
{
    const QString m = mensaje.trimmed();
    if (m.isEmpty() || m.startsWith(stamping::kMsgSinConexionPac) || m == kMsgSinDatosAcuse ||
        m == QStringLiteral("Debe especificar usuario y contraseña para timbrado"))
        return std::nullopt;
    AvisoPac a{mensaje, AvisoPac::Icono::Ninguno, {}};
    if (m.startsWith(QLatin1String("Error al Procesar la Cancelacion")) ||
        m.startsWith(QLatin1String("Error al procesar la cancelacion"))) {
        // A refusal or an answer the client cannot read, under the PAC
        // client's own title: Ateb's withholding client has its own.
        a.icono = AvisoPac::Icono::Error;
        a.titulo = retencion && pac == stamping::kPacAteb ? QStringLiteral("NUVCFDIR") : QStringLiteral("NUVFAC");
    } else if (m == QLatin1String("Comprobante no encontrado.") || m == stamping::kMsgSinSellosDFacture ||
               m == QLatin1String("Fallo la Creacion del Archivo de Acuse de Cancelacion")) {
        a.icono = AvisoPac::Icono::Error;
    } else if (m == QLatin1String("Comprobante enviado a Cancelar, Pendiente de respuesta.") ||
               m == QStringLiteral("Comprobante en Proceso de cancelación.")) {
        a.icono = AvisoPac::Icono::Aviso;
    }
    return a;
}

ResultadoEnvio CancelacionMotivo::enviar(const QString &clave, const QString &sustitucion)
{
    ResultadoEnvio r;
    if (const auto rechazo = validar(clave, sustitucion)) {
        r.texto = rechazo->mensaje;
        return r;
    }
    // Stored as the empty text, never NULL, when there is none.
    const QString s = sustitucion.isEmpty() ? QStringLiteral("") : sustitucion;
    if (!m_ctx.db) {
        r.texto = QStringLiteral("No hay conexión con la base de datos de la empresa.");
        return r;
    }
    // A cancelled document takes no new request; one in process goes again
    // (the PAC's answer and the SAT's status decide). A document without its
    // header or electronic-data row goes too: the dispatcher decides whether
    // anything can be sent for it.
    QString error;
    const auto d =
        LeerDocumentoCancelable(*m_ctx.db, m_doc.tipoDocumento, m_doc.serie.trimmed(), m_doc.folio, &error, true);
    if (!d && !error.isEmpty()) {
        r.texto = error;
        return r;
    }
    if (d && d->cancelada) {
        r.texto = QStringLiteral("El Documento ya ha sido Cancelado.");
        return r;
    }
    if (!registra(clave, s, &error)) {
        r.texto = QStringLiteral("No se pudo registrar la solicitud de cancelación: ") + error;
        return r;
    }
    r.enviado = true;
    r.cancelacion = m_doc.tipoDocumento == kTablaRetenciones
                        ? CancelarRetencionesMultiPac(m_ctx, m_doc.serie.trimmed(), m_doc.folio, clave, s)
                        : CancelarMultiPac(m_ctx, m_doc.serie.trimmed(), m_doc.folio, m_doc.tipoDocumento, clave, s, m_sat);
    r.exito = r.cancelacion.cancelada;
    const bool retencion = m_doc.tipoDocumento == kTablaRetenciones;
    for (const QString &m : r.cancelacion.mensajesIntentos)
        if (const auto a = AvisoDelPac(m, retencion, r.cancelacion.pac))
            r.intentos << *a;
    if (!r.cancelacion.mensajeMostrado)
        r.delPac = AvisoDelPac(r.cancelacion.mensaje, retencion, r.cancelacion.pac);
    if (r.exito) {
        r.texto = QStringLiteral("Factura Electrónica Cancelada");
        r.titulo = QStringLiteral("Cancelación de ") + m_doc.tipoDocumento;
    } else {
        r.texto = QStringLiteral("No se pudo Cancelar el Documento");
        // What the PAC's client did not say: why nothing reached it.
        if (!r.cancelacion.causa.isEmpty())
            r.texto += QStringLiteral("\n\n") + r.cancelacion.causa;
        r.titulo = QStringLiteral("NUVCFDIR");
    }
    return r;
}

} // namespace nuv::cancelacion
