#include "cancelacion/BusquedaCancelacion.h"

#include "platform/db/Db.h"
#include "platform/db/Search.h"
#include "platform/text/Trim.h"
#include "stamping/Despachador.h"

namespace nuv::cancelacion {

const QList<TipoBusqueda> &TiposBusqueda()
{
    static const QList<TipoBusqueda> t{
        {QStringLiteral("Factura"), QStringLiteral("FACTURAS"), QStringLiteral("FACTURAS"), QStringLiteral("SERIEFACTURA")},
        {QStringLiteral("Nota de Crédito"), QStringLiteral("NOTAS  DE  CREDITO"), QStringLiteral("NOTASCRED"),
         QStringLiteral("SERIENOTACREDITO")},
        {QStringLiteral("Nota de Descuento"), QStringLiteral("NOTAS  DE  DESCUENTO"), QStringLiteral("NOTASDESC"),
         QStringLiteral("SERIENOTADESCUENTO")},
        {QStringLiteral("Recibo de Pago"), QStringLiteral("RECEPCIÓN  DE  PAGOS"), QStringLiteral("PAGOS"), QStringLiteral("SERIEPAGO")},
        {QStringLiteral("Retencion"), QStringLiteral("RETENCIONES"), QStringLiteral("RETENCIONES"), QStringLiteral("SERIERET")},
        {QStringLiteral("Traslado"), QStringLiteral("TRASLADOS"), QStringLiteral("TRASLADOS"), QStringLiteral("SERIETRASLADO")}};
    return t;
}

std::optional<TipoBusqueda> TipoPorItem(const QString &item)
{
    for (const TipoBusqueda &t : TiposBusqueda())
        if (t.item == item)
            return t;
    return std::nullopt;
}

QList<DocumentoEnProceso> DocumentosEnProceso(db::Db &db)
{
    QList<DocumentoEnProceso> r;
    db::Query q = db.query(QStringLiteral("SELECT SERIE, FOLIO, UUID FROM DATOSELECTRONICA "
                                          "WHERE CODIGOCANCELACION IN ('211', '214') ORDER BY SERIE, FOLIO"));
    while (q.ok() && q.next())
        r << DocumentoEnProceso{q.text(QStringLiteral("SERIE")), qint32(q.integer(QStringLiteral("FOLIO"))),
                                q.text(QStringLiteral("UUID"))};
    return r;
}

std::optional<QList<FilaBusqueda>> BuscarDocumentosCancelacion(db::Db &db, const TipoBusqueda &tipo, const FiltroBusqueda &f,
                                                               QString *error)
{
    // No document holds a control character in these values.
    if (!db::isSearchable(f.nombre) || !db::isSearchable(f.rfc) || !db::isSearchable(f.serie))
        return QList<FilaBusqueda>();
    const bool ret = tipo.tabla == QLatin1String("RETENCIONES");
    const QString nombre = ret ? QStringLiteral("H.NOMBDENRAZSOCR") : QStringLiteral("H.NOMBRE");
    const QString rfc = ret ? QStringLiteral("H.RFCRECEP") : QStringLiteral("H.RFC");
    // Table and columns come from the fixed type list.
    const bool referencias = f.conReferencias && !ret;
    // One row per document: the stamping response is read from one of its
    // rows, the same one for both columns.
    const auto respuesta = [](const char *columna) {
        return QStringLiteral("(SELECT R.%1 FROM DATOS_RESPONSE R WHERE R.SERIE = H.SERIE AND R.FOLIO = H.FOLIO "
                              "ORDER BY COALESCE(R.ERRORTIMBRADO, '') DESC, COALESCE(R.PROVEEDORTIMBRADO, '') DESC LIMIT 1) AS %1")
            .arg(QLatin1String(columna));
    };
    QString sql = QStringLiteral("SELECT H.SERIE, H.FOLIO, H.FECHA, %1 AS NOMBRE, H.CANCELADA, H.SUCURSAL, %2 AS TOTAL, "
                                 "D.UUID, D.CODIGOCANCELACION, D.PACPENDIENTE, %3 AS RFC, %6, %7%5 "
                                 "FROM %4 H "
                                 "INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO")
                      .arg(nombre, ret ? QStringLiteral("0") : QStringLiteral("H.TOTAL"), rfc, tipo.tabla,
                           referencias ? QStringLiteral(", H.SERIEANTERIOR, H.FOLIOANTERIOR, H.CORREO") : QString(),
                           respuesta("PROVEEDORTIMBRADO"), respuesta("ERRORTIMBRADO"));
    QStringList donde;
    QVariantList p;
    auto agrega = [&](const QString &cond, const QVariant &v) {
        donde << cond;
        p << v;
    };
    if (!f.nombre.trimmed().isEmpty())
        agrega(nombre + QStringLiteral(" = ?"), f.nombre.trimmed());
    if (!f.rfc.trimmed().isEmpty())
        agrega(rfc + QStringLiteral(" = ?"), f.rfc.trimmed());
    if (!f.serie.trimmed().isEmpty())
        agrega(QStringLiteral("H.SERIE = ?"), f.serie.trimmed());
    if (f.folio != 0)
        agrega(QStringLiteral("H.FOLIO = ?"), f.folio);
    if (!f.sucursal.isEmpty())
        agrega(QStringLiteral("H.SUCURSAL = ?"), f.sucursal);
    if (f.desde && f.hasta) {
        agrega(QStringLiteral("H.FECHA >= ?"), QDateTime(*f.desde, QTime(0, 0)));
        agrega(QStringLiteral("H.FECHA <= ?"), QDateTime(*f.hasta, QTime(23, 59, 59)));
    }
    // The branch alone is no filter: the list then goes by serie and folio.
    const bool filtrado = donde.size() > (f.sucursal.isEmpty() ? 0 : 1);
    // A page goes on from the key of the last row before it, in an order
    // that ties no two documents of a branch.
    const bool pagina = f.despues || f.limite > 0;
    if (f.despues) {
        donde << (filtrado ? QStringLiteral("(H.FOLIO, H.SERIE) > (?, ?)") : QStringLiteral("(H.SERIE, H.FOLIO) > (?, ?)"));
        if (filtrado)
            p << f.despues->folio << f.despues->serie;
        else
            p << f.despues->serie << f.despues->folio;
    }
    if (!donde.isEmpty())
        sql += QStringLiteral(" WHERE ") + donde.join(QStringLiteral(" AND "));
    sql += filtrado ? (pagina ? QStringLiteral(" ORDER BY H.FOLIO, H.SERIE") : QStringLiteral(" ORDER BY H.FOLIO"))
                    : QStringLiteral(" ORDER BY H.SERIE, H.FOLIO");
    if (f.limite > 0) {
        sql += QStringLiteral(" LIMIT ?");
        p << f.limite;
    }
    db::Query q = db.query(sql, p);
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    QList<FilaBusqueda> filas;
    while (q.next()) {
        FilaBusqueda r;
        r.serie = q.text(QStringLiteral("SERIE"));
        r.folio = qint32(q.integer(QStringLiteral("FOLIO")));
        r.fecha = q.dateTime(QStringLiteral("FECHA")).toString(QStringLiteral("yyyy-MM-dd"));
        r.nombre = q.text(QStringLiteral("NOMBRE"));
        r.sucursal = q.text(QStringLiteral("SUCURSAL"));
        r.total = q.isNull(QStringLiteral("TOTAL")) ? QStringLiteral("0") : q.text(QStringLiteral("TOTAL"));
        r.uuid = text::vbTrim(q.text(QStringLiteral("UUID")));
        r.rfcReceptor = q.text(QStringLiteral("RFC"));
        if (referencias) {
            r.serieAnterior = q.text(QStringLiteral("SERIEANTERIOR"));
            r.folioAnterior = qint32(q.integer(QStringLiteral("FOLIOANTERIOR")));
            r.correo = q.text(QStringLiteral("CORREO"));
        }
        const QString codigo = text::vbTrim(q.text(QStringLiteral("CODIGOCANCELACION")));
        const bool sinMarca = q.isNull(QStringLiteral("CANCELADA"));
        if (sinMarca ? f.nuloEsCancelada : q.integer(QStringLiteral("CANCELADA")) != 0)
            r.estado = QStringLiteral("Cancelada");
        else if (r.uuid.isEmpty()) {
            r.estado = QStringLiteral("Sin Timbrar");
            r.quizaTimbrado = !q.text(QStringLiteral("PACPENDIENTE")).trimmed().isEmpty() ||
                              stamping::EsQuizaTimbrado(q.text(QStringLiteral("PROVEEDORTIMBRADO")),
                                                        q.text(QStringLiteral("ERRORTIMBRADO")), r.serie, r.folio);
        }
        else if (codigo == QLatin1String("211") || codigo == QLatin1String("214"))
            r.estado = kEstadoEnProceso;
        else
            r.estado = QStringLiteral("Timbrada");
        filas << r;
    }
    return filas;
}

} // namespace nuv::cancelacion
