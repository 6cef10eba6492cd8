#pragma once
// The machine on UTC, at an hour when its date is already tomorrow in
// Mexico City: 03:00 UTC of today's UTC date (21:00 of yesterday there).
// While it lives the program's clock reads that instant; the dates the
// program proposes must be Mexico's, never the machine's.

#include "shell/core/HoraMexico.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <ctime>

namespace nuv::test {

class RelojMexico {
public:
    RelojMexico()
        : m_tz(qgetenv("TZ")), m_ahora(QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(3, 0), Qt::UTC))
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
    QByteArray m_tz;
    QDateTime m_ahora;
};

} // namespace nuv::test
