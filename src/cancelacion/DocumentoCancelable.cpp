#include "cancelacion/DocumentoCancelable.h"

#include "platform/db/Db.h"
#include "platform/text/Trim.h"

#include <QRegularExpression>

namespace nuv::cancelacion {

const QStringList &TablasDocumento()
{
    static const QStringList t{QStringLiteral("FACTURAS"),  QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO"),
                               QStringLiteral("NOTASDESC"), QStringLiteral("PAGOS"),     QStringLiteral("TRASLADOS"),
                               kTablaRetenciones};
    return t;
}

bool EsUuid(const QString &texto)
{
    static const QRegularExpression re(
        QStringLiteral("^([a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12})$"));
    return re.match(texto).hasMatch();
}

std::optional<DocumentoCancelable> LeerDocumentoCancelable(db::Db &db, const QString &tabla, const QString &serie,
                                                           qint32 folio, QString *error, bool aunSinEncabezado)
{
    auto falla = [&](const QString &e) -> std::optional<DocumentoCancelable> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    const QString t = tabla.trimmed().toUpper();
    if (!TablasDocumento().contains(t))
        return falla(QStringLiteral("Tipo de documento no válido para cancelar: ") + tabla);
    const bool ret = t == kTablaRetenciones;
    // The table and its columns come from the fixed list above.
    db::Query q = db.query(QStringLiteral("SELECT H.%1 AS RR, H.%2 AS TOTAL, H.CANCELADA, H.FOLIO AS HF, D.UUID, "
                                          "D.CODIGOCANCELACION FROM DATOSELECTRONICA D LEFT JOIN %3 H "
                                          "ON H.SERIE = D.SERIE AND H.FOLIO = D.FOLIO WHERE D.SERIE = ? AND D.FOLIO = ?")
                               .arg(ret ? QStringLiteral("RFCRECEP") : QStringLiteral("RFC"),
                                    ret ? QStringLiteral("MONTOTOTOPERACION") : QStringLiteral("TOTAL"), t),
                           {serie, folio});
    if (!q.ok())
        return falla(q.error());
    // A document without its electronic-data row was never stamped here:
    // there is nothing to cancel nor to ask, and nothing to say.
    if (!q.next())
        return falla(QString());
    if (!aunSinEncabezado && q.isNull(QStringLiteral("HF")))
        return falla(QStringLiteral("No se encontraron los datos electrónicos del documento %1%2.").arg(serie).arg(folio));
    DocumentoCancelable d;
    d.tabla = t;
    d.serie = serie;
    d.folio = folio;
    d.uuid = text::vbTrim(q.text(QStringLiteral("UUID")));
    d.rfcReceptor = text::vbTrim(q.text(QStringLiteral("RR")));
    d.total = q.text(QStringLiteral("TOTAL"));
    d.codigoNulo = q.isNull(QStringLiteral("CODIGOCANCELACION"));
    d.codigo = text::vbTrim(q.text(QStringLiteral("CODIGOCANCELACION")));
    d.cancelada = q.integer(QStringLiteral("CANCELADA")) != 0;
    db::Query v = db.query(QStringLiteral("SELECT RFC FROM VARSIS"));
    if (!v.ok())
        return falla(v.error());
    if (v.next()) {
        d.rfcEmisorGuardado = v.text(QStringLiteral("RFC"));
        d.rfcEmisor = text::vbTrim(d.rfcEmisorGuardado);
    }
    return d;
}

} // namespace nuv::cancelacion
