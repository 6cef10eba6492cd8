/*
 * Turns one UTC instant into the local date and time of a place in Mexico. A branch leads to its
 * postal code, the code to a state and the state to a time zone, with Mexico City's zone as the
 * fallback at the end. The current instant comes from AhoraUtc, which a replaceable clock can
 * override.
 */
#include "shell/core/HoraMexico.h"

#include "platform/db/Db.h"
#include "shell/core/Sistema.h"

#include <QList>
#include <QPair>

#include <ctime>

namespace nuv::shell {

namespace {

std::function<QDateTime()> &reloj()
{
    static std::function<QDateTime()> r;
    return r;
}

QTimeZone zonaCentro()
{
    QTimeZone tz(QByteArrayLiteral("America/Mexico_City"));
    // Without that zone in the system's time zone data, a fixed UTC-6 stands in, with no daylight
    // saving.
    return tz.isValid() ? tz : QTimeZone(-6 * 3600);
}

} // namespace

void LeeZonaDelEquipoUnaVez()
{
    // ":/etc/localtime" is the C library's own default zone file named
    // outright; Qt reads it as the system zone, as when TZ is unset.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

QDateTime AhoraUtc()
{
    return reloj() ? reloj()().toUTC() : QDateTime::currentDateTimeUtc();
}

void FijaReloj(std::function<QDateTime()> ahoraUtc)
{
    reloj() = std::move(ahoraUtc);
}

QTimeZone ZonaLugarExpedicion(db::Db &db, const QString &codigoPostal)
{
    // The SAT postal-code catalogue gives the state; the state gives the zone.
    static const QList<QPair<const char *, const char *>> zonas{
        {"BCN", "America/Tijuana"},  {"BCS", "America/Mazatlan"},   {"SIN", "America/Mazatlan"},
        {"NAY", "America/Mazatlan"}, {"SON", "America/Hermosillo"}, {"CHH", "America/Chihuahua"},
        {"ROO", "America/Cancun"},
    };
    const QString estado =
        db.scalar(QStringLiteral("SELECT C_ESTADO FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=?"), {codigoPostal.trimmed()})
            .toString()
            .trimmed()
            .toUpper();
    // An unknown code or an unlisted state matches nothing and falls through to the central zone,
    // as does a listed zone the system lacks.
    for (const auto &z : zonas)
        if (estado == QLatin1String(z.first)) {
            const QTimeZone tz{QByteArray(z.second)};
            if (tz.isValid())
                return tz;
        }
    return zonaCentro();
}

QDateTime HoraLugarExpedicion(db::Db &db, const QString &codigoPostal, const QDateTime &ahoraUtc)
{
    const QDateTime local = ahoraUtc.toTimeZone(ZonaLugarExpedicion(db, codigoPostal));
    // Plain local wall time, as the documents' date columns store it.
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

QTimeZone ZonaSucursal(db::Db &db, const QString &sucursal)
{
    const QString cp = sucursal.trimmed().isEmpty()
                           ? db.scalar(QStringLiteral("SELECT CP FROM SUCURSALES ORDER BY SUCURSAL")).toString()
                           : db.scalar(QStringLiteral("SELECT CP FROM SUCURSALES WHERE SUCURSAL = ?"), {sucursal.trimmed()})
                                 .toString();
    return ZonaLugarExpedicion(db, cp);
}

QDate HoyEnSucursal(db::Db &db, const QString &sucursal)
{
    // The zone is applied before the date is taken: at UTC-6, 05:30 UTC is still 23:30 of the
    // previous day.
    return AhoraUtc().toTimeZone(ZonaSucursal(db, sucursal)).date();
}

QDate HoyMexico()
{
    if (db::Db *db = sistema().db())
        return HoyEnSucursal(*db);
    return AhoraUtc().toTimeZone(zonaCentro()).date();
}

} // namespace nuv::shell
