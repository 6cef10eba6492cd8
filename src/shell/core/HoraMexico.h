#pragma once
// The program's one clock: Mexico's local time where the company issues its
// documents. A document's date is the wall time of its place of issue, so
// every date the program proposes (a payment date, the dates of a search or
// a report) is that same place's date, whatever zone the machine is set to.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace nuv::db {
class Db;
}

namespace nuv::shell {

// Has the C library read the machine's zone once for the process: while TZ
// is unset it looks at /etc/localtime again on every conversion of a local
// time (each one a file system call). A TZ already set, even empty, stays.
// Called at start-up, before any thread starts.
void LeeZonaDelEquipoUnaVez();

// Now, in UTC. Tests set a clock of their own; nullptr restores the real one.
QDateTime AhoraUtc();
void FijaReloj(std::function<QDateTime()> ahoraUtc);

// The zone of a place of issue: its state in the SAT's postal-code
// catalogue decides (Mexico City's zone when the code is unknown).
QTimeZone ZonaLugarExpedicion(db::Db &db, const QString &codigoPostal);

// The wall time at a place of issue at that instant, to the second.
QDateTime HoraLugarExpedicion(db::Db &db, const QString &codigoPostal, const QDateTime &ahoraUtc);

// The zone of a branch's place of issue (the first branch when none is named).
QTimeZone ZonaSucursal(db::Db &db, const QString &sucursal = {});
// Today at a branch's place of issue (the first branch when none is named).
QDate HoyEnSucursal(db::Db &db, const QString &sucursal = {});
// Today at the first branch of the program's company (Mexico City's date
// before a company is open).
QDate HoyMexico();

} // namespace nuv::shell
