#pragma once
// The machine on UTC, at an hour when its date is already tomorrow in
// Mexico City: the latest 03:00 UTC that has passed (21:00 of the day
// before there), never ahead of the real clock, so a PAC on the real clock
// stamps what the program dates by it. While it lives the program's clock
// reads that instant; the dates the program proposes must be Mexico's,
// never the machine's.

#include "shell/core/HoraMexico.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <ctime>

namespace nuv::test {

class RelojMexico {
public:
    RelojMexico()
        : m_tz(qgetenv("TZ")), m_ahora(ultimasTres())
    {
        qputenv("TZ", "UTC");
        tzset();
        shell::FijaReloj([a = m_ahora] { return a; });
    }
    ~RelojMexico()
    {
        shell::FijaReloj(nullptr);
        if (m_tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_tz);
        tzset();
    }
    RelojMexico(const RelojMexico &) = delete;
    RelojMexico &operator=(const RelojMexico &) = delete;

    QDateTime utc() const { return m_ahora; }
    // The machine's date, a day after Mexico's.
    QDate hoyUtc() const { return m_ahora.date(); }
    // Today in Mexico City (and at a branch there).
    QDate hoyMexico() const { return m_ahora.toTimeZone(QTimeZone(QByteArrayLiteral("America/Mexico_City"))).date(); }

private:
    static QDateTime ultimasTres()
    {
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        const QDateTime hoy(ahora.date(), QTime(3, 0), Qt::UTC);
        return hoy <= ahora ? hoy : hoy.addDays(-1);
    }

    QByteArray m_tz;
    QDateTime m_ahora;
};

} // namespace nuv::test
