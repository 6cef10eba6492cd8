/*
 * Turns a document type into its table, proposes the number after the highest folio there, and
 * looks for an APROBACION range containing it. Flags in APROBACION are rewritten only once that
 * check passes.
 */
#include "importacion/FolioAprobado.h"

#include "platform/db/Db.h"

namespace nuv::importacion {

qint64 TraeFolioAprobado(db::Db &db, const QString &tipo, const QString &sucursal, const QString &serie, QString *aviso,
                         QString *error)
{
    // A placeholder cannot stand for a table name, so the name put into the SQL comes from this
    // fixed list, not from tipo.
    static const QList<QPair<QString, QString>> tablas{{QStringLiteral("FACTURA"), QStringLiteral("FACTURAS")},
                                                       {QStringLiteral("NOTACREDITO"), QStringLiteral("NOTASCRED")},
                                                       {QStringLiteral("NOTACARGO"), QStringLiteral("NOTASCARGO")},
                                                       {QStringLiteral("NOTADESCUENTO"), QStringLiteral("NOTASDESC")}};
    QString tabla;
    for (const auto &[t, encabezado] : tablas)
        if (t == tipo)
            tabla = encabezado;
    if (tabla.isEmpty()) {
        *error = QStringLiteral("El tipo de documento \"%1\" no tiene folios.").arg(tipo);
        return 0;
    }
    const QVariant maximo =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM %1 WHERE SERIE = ? AND %2")
                      .arg(tabla, db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                  {serie, sucursal});
    // COALESCE gives 0 for a serie without documents, so an invalid value means the query failed.
    if (!maximo.isValid()) {
        *error = db.lastError();
        return 0;
    }
    // A highest folio of 120 proposes 121, which a range 1-120 rejects and 121-200 accepts; gaps
    // below the highest are not reused.
    const qint64 propuesto = maximo.toLongLong() + 1;
    // A folio outside every approved range is never handed out.
    const qint64 rangos = db.scalar(QStringLiteral("SELECT COUNT(*) FROM APROBACION WHERE SERIE = ? AND INICIAL <= ? AND "
                                                   "FINAL >= ?"),
                                    {serie, propuesto, propuesto})
                              .toLongLong();
    if (rangos == 0) {
        *aviso = kMsgSinFoliosAprobados;
        return 0;
    }
    // Clearing must come before setting: the reverse order would leave the serie with no active
    // range.
    db::Transaction tx(db);
    if (!tx.ok() || !db.exec(QStringLiteral("UPDATE APROBACION SET ACTIVO = 0 WHERE SERIE = ?"), {serie}) ||
        !db.exec(QStringLiteral("UPDATE APROBACION SET ACTIVO = 1 WHERE SERIE = ? AND INICIAL <= ? AND FINAL >= ?"),
                 {serie, propuesto, propuesto}) ||
        !tx.commit()) {
        *error = db.lastError();
        return 0;
    }
    // The folio is not stored here, so repeating the call before a document uses it proposes the
    // same number.
    return propuesto;
}

} // namespace nuv::importacion
