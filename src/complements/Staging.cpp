#include "complements/Staging.h"

#include "platform/db/Db.h"
#include "shell/main/FolioTemporal.h"
#include "shell/main/SchemaChain.h"

namespace nuv::complements {

namespace {

bool falla(db::Db &db, QString *error)
{
    if (error)
        *error = db.lastError();
    return false;
}

} // namespace

QList<ColumnaComplemento> ColumnasLlaveCaptura()
{
    return {{QStringLiteral("FOLIO_TEMP"), QStringLiteral("int")}, {QStringLiteral("QUIEN"), QStringLiteral("varchar(50)")}};
}

void CompletaLlaveCaptura(shell::SchemaContext &ctx, const TablaComplemento &gemela)
{
    if (ctx.probeFailed() || !ctx.db().tableExists(gemela.nombre))
        return;
    for (const ColumnaComplemento &c : ColumnasLlaveCaptura())
        if (!ctx.db().columnInfo(gemela.nombre, c.nombre))
            ctx.addColumn(gemela.nombre, c.nombre + QLatin1Char(' ') + c.tipo);
}

LlaveCaptura NuevaLlaveCaptura(db::Db &db, const QString &tablaTemporal, const QString &usuario, QString *error)
{
    return {shell::NuevoFolioTemporal(db, tablaTemporal, usuario, error), usuario};
}

bool CopiaCapturaAlDocumento(db::Db &db, const TablaComplemento &final, const QString &tablaTemporal,
                             const LlaveCaptura &llave, const QString &serie, qint64 folio, QString *error)
{
    if (llave.vacia())
        return true;
    const QString columnas = final.nombresColumnas().join(QStringLiteral(", "));
    // Every row of the capture is the document's, whatever key an earlier
    // save of the same capture gave it.
    return (db.exec(QStringLiteral("UPDATE %1 SET SERIE=?, FOLIO=? WHERE FOLIO_TEMP=? AND QUIEN=?").arg(tablaTemporal),
                    {serie, folio, llave.folioTemp, llave.usuario}) &&
            db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE FOLIO_TEMP=? AND QUIEN=?")
                        .arg(final.nombre, columnas, tablaTemporal),
                    {llave.folioTemp, llave.usuario})) ||
           falla(db, error);
}

bool ReemplazaCaptura(db::Db &db, const QStringList &tablas, LlaveCaptura &llave, const std::function<bool()> &inserta,
                      QString *error)
{
    if (llave.vacia()) {
        llave = NuevaLlaveCaptura(db, tablas.value(0), llave.usuario, error);
        if (llave.vacia())
            return false;
    }
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db, error);
    for (const QString &t : tablas)
        if (!LiberaCaptura(db, t, llave, error))
            return false;
    if (!inserta())
        return falla(db, error);
    return tx.commit() || falla(db, error);
}

bool LiberaCaptura(db::Db &db, const QString &tablaTemporal, const LlaveCaptura &llave, QString *error)
{
    if (llave.vacia())
        return true;
    return db.exec(QStringLiteral("DELETE FROM %1 WHERE FOLIO_TEMP=? AND QUIEN=?").arg(tablaTemporal),
                   {llave.folioTemp, llave.usuario}) ||
           falla(db, error);
}

} // namespace nuv::complements
