#include "stamping/ConsumoTimbre.h"

#include "platform/db/Db.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace nuv::stamping {

namespace {
Q_LOGGING_CATEGORY(lcConsumo, "nuv.stamping.consumo")
}

bool EscribirConsumoTimbre(db::Db &db, const QString &rfcRegistro, const QString &nombrePC, const QDate &dia)
{
    // The day's row only: a row dated later (a clock set wrong once) is not
    // the day's counter.
    const QDateTime desde(dia, QTime(0, 0));
    const QDateTime hasta(dia.addDays(1), QTime(0, 0));
    const QString donde = nombrePC.left(20);
    bool ok = db.exec(QStringLiteral("UPDATE NUV_CONSUMOTIMBRADO SET FOLIOSCONSUMIDOS = FOLIOSCONSUMIDOS + 1, DONDE = ? "
                                     "WHERE FECHA >= ? AND FECHA < ?"),
                      {donde, desde, hasta});
    if (ok && db.rowsAffected() == 0)
        ok = db.exec(QStringLiteral("INSERT INTO NUV_CONSUMOTIMBRADO (RFC, FOLIOSCONSUMIDOS, FECHA, DONDE) VALUES (?, 1, ?, ?)"),
                     {rfcRegistro.left(20), desde, donde});
    return ok;
}

void RegistrarConsumoTimbre(db::Db &db, const QString &rfcRegistro, const QString &nombrePC, const QDate &dia)
{
    db::Transaction tx(db);
    const bool ok = tx.ok() && EscribirConsumoTimbre(db, rfcRegistro, nombrePC, dia);
    if (!ok || !tx.commit())
        qCWarning(lcConsumo) << "the stamp counter was not written:" << db.lastError();
}

} // namespace nuv::stamping
