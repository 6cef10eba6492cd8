#pragma once
// Rows of every table of a database, by table name: two counts compare equal
// when no row was added or removed anywhere.

#include "platform/db/Db.h"

#include <QMap>
#include <QStringList>

namespace nuv::test {

inline QMap<QString, qint64> FilasPorTabla(db::Db& db)
{
    const QString sql = db.engine() == db::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
        : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_type = 'BASE TABLE'");
    QStringList tablas;
    db::Query q = db.query(sql);
    while (q.next())
        tablas << q.value(0).toString();
    QMap<QString, qint64> n;
    for (const QString& t : tablas) {
        // Names come from the engine's own catalogue.
        n.insert(t, db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t)).toLongLong());
    }
    return n;
}

} // namespace nuv::test
