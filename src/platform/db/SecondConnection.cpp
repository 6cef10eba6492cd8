/*
 * Opens a connection from the settings and gives it the central database before switching to the
 * current one; when the switch fails, the new connection is dropped.
 */
#include "platform/db/SecondConnection.h"

namespace nuv::db {

std::unique_ptr<Db> openSecondConnection(const ConnectionSettings& settings, const QString& central,
                                         const QString& current, QString* error)
{
    auto conexion = Db::open(settings, error);
    if (!conexion)
        return nullptr;
    conexion->setCentralDatabase(central);
    if (!conexion->use(current)) {
        if (error)
            *error = conexion->lastError();
        return nullptr;
    }
    return conexion;
}

} // namespace nuv::db
