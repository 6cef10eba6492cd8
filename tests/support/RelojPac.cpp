#include "support/RelojPac.h"

#include <atomic>

namespace nuv::test {

namespace {

// Milliseconds the clock runs ahead of (or behind) the real one.
std::atomic<qint64> &desfase()
{
    static std::atomic<qint64> d{0};
    return d;
}

} // namespace

QDateTime AhoraPacUtc()
{
    return QDateTime::currentDateTimeUtc().addMSecs(desfase().load());
}

QDateTime AhoraPacCentro()
{
    const QDateTime centro = AhoraPacUtc().addSecs(-6 * 3600);
    return QDateTime(centro.date(), QTime(centro.time().hour(), centro.time().minute(), centro.time().second()));
}

void FijarRelojPac(const QDateTime &utc)
{
    desfase() = utc.isValid() ? QDateTime::currentDateTimeUtc().msecsTo(utc) : 0;
}

void AdelantarRelojPac(qint64 segundos)
{
    desfase() += segundos * 1000;
}

RelojPacFijo::RelojPacFijo(const QDateTime &utc) : m_anterior(desfase().load())
{
    FijarRelojPac(utc);
}

RelojPacFijo::~RelojPacFijo()
{
    desfase() = m_anterior;
}

} // namespace nuv::test
