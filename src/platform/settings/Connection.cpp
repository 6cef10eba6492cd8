/*
 * Carries the connection settings between three forms: text in the store, ConnectionValues in
 * memory, and the db::ConnectionSettings the database layer takes. readConnection puts a default
 * in place of an engine, port or TLS text it cannot use and reports no error. toDbSettings splits
 * the server text into host and database.
 */
#include "platform/settings/Connection.h"

namespace nuv::settings {

QString engineName(db::Engine engine)
{
    return engine == db::Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

QString tlsModeName(db::TlsMode mode)
{
    switch (mode) {
    case db::TlsMode::Required:
        return QStringLiteral("require");
    case db::TlsMode::Disabled:
        return QStringLiteral("disable");
    case db::TlsMode::Automatic:
        break;
    }
    return QStringLiteral("auto");
}

db::TlsMode tlsModeFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("require"))
        return db::TlsMode::Required;
    if (n == QLatin1String("disable"))
        return db::TlsMode::Disabled;
    return db::TlsMode::Automatic;
}

ConnectionValues readConnection(const Store& store)
{
    ConnectionValues v;
    const QString engine = store.value(name::Engine).trimmed().toLower();
    // Both spellings select PostgreSQL, in upper or lower case; other text, empty included, gives
    // SQLite.
    v.engine = (engine == QLatin1String("postgresql") || engine == QLatin1String("postgres")) ? db::Engine::PostgreSQL
                                                                                              : db::Engine::SQLite;
    v.server = store.value(name::Server);
    bool ok = false;
    const int port = store.value(name::Port).trimmed().toInt(&ok);
    // "abc", "0" and "70000" all end as 5432.
    v.port = ok && port > 0 && port < 65536 ? port : 5432;
    v.userName = store.value(name::UserName);
    v.password = store.value(name::Password);
    v.database = store.value(name::Database);
    v.dataFolder = store.value(name::DataFolder);
    v.tlsMode = tlsModeFromName(store.value(name::TlsMode));
    v.tlsCaFile = store.value(name::TlsCaFile);
    return v;
}

bool writeConnection(Store& store, const ConnectionValues& v)
{
    // One setValues call, so the values reach the file in a single flush, with the password sealed
    // by the store.
    return store.setValues({{name::Engine, engineName(v.engine)},
                            {name::Server, v.server},
                            {name::Port, QString::number(v.port)},
                            {name::UserName, v.userName},
                            {name::Password, v.password},
                            {name::Database, v.database},
                            {name::DataFolder, v.dataFolder},
                            {name::TlsMode, tlsModeName(v.tlsMode)},
                            {name::TlsCaFile, v.tlsCaFile}});
}

// "srv1" with default "ventas" gives "srv1\ventas". Text ending in a backslash already counts as
// naming an instance, though an empty one.
QString withDefaultInstance(const QString& server, const QString& defaultInstance)
{
    if (server.contains(QLatin1Char('\\')))
        return server;
    return server + QLatin1Char('\\') + defaultInstance;
}

db::ConnectionSettings toDbSettings(const ConnectionValues& v, const QString& defaultInstance)
{
    db::ConnectionSettings s;
    s.engine = v.engine;
    s.dataFolder = v.dataFolder.isEmpty() ? defaultDataFolder() : v.dataFolder;
    // After this call full holds a backslash, so the index below is not -1. "Srv1\Ventas" gives
    // host "Srv1" and database "ventas".
    const QString full = withDefaultInstance(v.server.trimmed(), defaultInstance);
    const int slash = full.indexOf(QLatin1Char('\\'));
    const QString host = full.left(slash).trimmed();
    const QString instance = full.mid(slash + 1).trimmed();
    // An empty host or "." leaves the host that ConnectionSettings starts with, and an empty
    // instance likewise leaves its database name.
    if (!host.isEmpty() && host != QLatin1String("."))
        s.host = host;
    if (!instance.isEmpty())
        s.physicalDatabase = instance.toLower();
    s.port = v.port;
    s.user = v.userName;
    s.password = v.password;
    s.tls = v.tlsMode;
    s.tlsCaFile = v.tlsCaFile.trimmed();
    return s;
}

} // namespace nuv::settings
