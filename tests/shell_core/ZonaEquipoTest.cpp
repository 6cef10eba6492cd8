#include "shell/core/HoraMexico.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using namespace nuv;

namespace {

// The process's TZ as it was, put back after each case.
class ZonaEquipo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("TZ"))
            m_tz = qgetenv("TZ");
    }
    void TearDown() override
    {
        if (m_tz)
            qputenv("TZ", *m_tz);
        else
            qunsetenv("TZ");
        tzset();
    }
    std::optional<QByteArray> m_tz;
};

TEST_F(ZonaEquipo, SoloSeFijaCuandoNadieLaFijo)
{
    struct Caso {
        std::optional<QByteArray> antes;
        QByteArray despues;
    };
    const Caso casos[] = {
        {std::nullopt, QByteArrayLiteral(":/etc/localtime")},
        {QByteArrayLiteral("America/Tijuana"), QByteArrayLiteral("America/Tijuana")},
        {QByteArray(""), QByteArray("")}, // empty: the C library's UTC, kept
    };
    for (const Caso &c : casos) {
        if (c.antes)
            qputenv("TZ", *c.antes);
        else
            qunsetenv("TZ");
        tzset();
        const QDateTime local(QDate(2026, 7, 1), QTime(12, 0));
        const qint64 antes = local.toSecsSinceEpoch();
        const QByteArray zona = QTimeZone::systemTimeZoneId();

        shell::LeeZonaDelEquipoUnaVez();

        EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
        EXPECT_EQ(qgetenv("TZ"), c.despues);
        // The same wall time is the same instant, in the same zone.
        EXPECT_EQ(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).toSecsSinceEpoch(), antes);
        EXPECT_EQ(QTimeZone::systemTimeZoneId(), zona);
    }
}

} // namespace
