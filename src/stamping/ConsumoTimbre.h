#pragma once
// The daily stamp counter (NUV_CONSUMOTIMBRADO): one row per day with the
// number of stamps obtained and the workstation of the last one.

#include <QDate>
#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::stamping {

// Counts one stamp on the day given (today by default). Never fails the
// stamping: a counter that cannot be written is only logged.
void RegistrarConsumoTimbre(db::Db &db, const QString &rfcRegistro, const QString &nombrePC,
                            const QDate &dia = QDate::currentDate());

// The same count written inside the caller's open transaction, for its own
// commit: false when a statement failed (nothing is logged), which the
// caller answers by rolling back and counting apart.
bool EscribirConsumoTimbre(db::Db &db, const QString &rfcRegistro, const QString &nombrePC,
                           const QDate &dia = QDate::currentDate());

} // namespace nuv::stamping
