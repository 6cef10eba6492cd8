#pragma once
#include "platform/db/Db.h"

namespace nuv::db {

// Another connection to what `db` has in use: the same server settings,
// central database and current database. For work on a worker thread, since
// a connection belongs to the thread that opened it. Null with *error.
std::unique_ptr<Db> openSecondConnection(const ConnectionSettings& settings, const QString& central,
                                         const QString& current, QString* error);

} // namespace nuv::db
