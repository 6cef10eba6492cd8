#include "shell/main/FolioTemporal.h"

#include "platform/db/Db.h"
#include "shell/main/SchemaChain.h"

namespace nuv::shell {

void CrearTablaFoliosTemporales(SchemaContext& ctx)
{
    const QString tabla = QLatin1String(kTablaFoliosTemporales);
    if (ctx.db().tableExists(tabla))
        return;
    ctx.ddl(QStringLiteral("CREATE TABLE %1 (AREA varchar(60) NOT NULL, QUIEN varchar(100) NOT NULL, "
                           "ULTIMO bigint NOT NULL, PRIMARY KEY (AREA, QUIEN))")
                .arg(tabla));
}

qint64 NuevoFolioTemporal(db::Db& db, const QString& area, const QString& usuario, QString* error)
{
    const auto falla = [&] {
        if (error)
            *error = db.lastError();
        return qint64(0);
    };
    db::Transaction tx(db);
    if (!tx.ok())
        return falla();
    // The upsert locks the user's row until commit, so the read below sees
    // this draw's value and no other.
    if (!db.exec(QStringLiteral("INSERT INTO FOLIOS_TEMP (AREA, QUIEN, ULTIMO) VALUES (?, ?, 1) "
                                "ON CONFLICT (AREA, QUIEN) DO UPDATE SET ULTIMO = FOLIOS_TEMP.ULTIMO + 1"),
                 {area, usuario}))
        return falla();
    const QVariant v =
        db.scalar(QStringLiteral("SELECT ULTIMO FROM FOLIOS_TEMP WHERE AREA = ? AND QUIEN = ?"), {area, usuario});
    if (!v.isValid() || !tx.commit())
        return falla();
    return v.toLongLong();
}

} // namespace nuv::shell
