/*
 * Keeps a process-wide, mutex-guarded list of complement loaders, sorted by their order value on
 * each registration, and separately recognises the codes that name a complement.
 */
#include "cfdi40/Complementos40.h"

#include <QMutex>
#include <algorithm>

namespace nuv::cfdi40 {

namespace {
QMutex &candado()
{
    static QMutex m;
    return m;
}
QList<RegistroComplemento> &registros()
{
    static QList<RegistroComplemento> r;
    return r;
}
} // namespace

void RegistrarComplemento40(const RegistroComplemento &registro)
{
    QMutexLocker l(&candado());
    auto &r = registros();
    r.append(registro);
    // The stable sort keeps loaders with equal orden in the order they were registered.
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.orden < b.orden; });
}

QList<RegistroComplemento> ComplementosRegistrados40()
{
    QMutexLocker l(&candado());
    // Returned by value, so the caller can iterate and run loaders after the lock is released.
    return registros();
}

bool EsCodigoDeComplemento40(const QString &codigo)
{
    static const QStringList codigos{
        QStringLiteral("CExterior"),      QStringLiteral("CExterior2.0"), QStringLiteral("SPCONSTRUCCION"),
        QStringLiteral("VEHICULOSUSADOS"), QStringLiteral("IEDU"),        QStringLiteral("CPorte"),
        QStringLiteral("CPorte2.0"),      QStringLiteral("CPorte3.0"),    QStringLiteral("CPorte3.1"),
    };
    return codigos.contains(codigo);
}

} // namespace nuv::cfdi40
