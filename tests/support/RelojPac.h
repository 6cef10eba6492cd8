#pragma once
// The clock of the fake PACs: the moment they stamp at (FechaTimbrado) and
// weigh a document's Fecha against. It runs with the real clock; a test that
// pins the moment of its documents sets it to agree, and it runs on from
// there. One clock for every fake, as real PACs all keep the SAT's time.
#include <QDateTime>

namespace nuv::test {

// Now by the PACs' clock, in UTC.
QDateTime AhoraPacUtc();
// Now by the PACs' clock as a PAC writes FechaTimbrado: the wall time of
// central Mexico (UTC-6), without a zone.
QDateTime AhoraPacCentro();
// The clock reads `utc` now and runs on from it; an invalid moment puts it
// back on the real clock.
void FijarRelojPac(const QDateTime &utc);
// Moves the clock by that many seconds (four days later: 4 * 86400).
void AdelantarRelojPac(qint64 segundos);

// Sets the clock for the life of a test and puts the previous one back.
class RelojPacFijo {
public:
    explicit RelojPacFijo(const QDateTime &utc);
    ~RelojPacFijo();
    RelojPacFijo(const RelojPacFijo &) = delete;
    RelojPacFijo &operator=(const RelojPacFijo &) = delete;

private:
    qint64 m_anterior;
};

} // namespace nuv::test
