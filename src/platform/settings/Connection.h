#pragma once
// The connection part of the settings: which engine, where, and with which
// account. The embedded engine needs no set-up; a PostgreSQL server is named
// like the program always named its server: "host" or "host\instance", the
// instance being the database that holds the program's data on that server.

#include "platform/db/Db.h"
#include "platform/settings/Settings.h"

namespace nuv::settings {

struct ConnectionValues {
    db::Engine engine = db::Engine::SQLite;
    QString server;     // PostgreSQL: "host" or "host\instance"
    int port = 5432;
    QString userName;
    QString password;
    QString database;   // the central database, e.g. QUARVELOR
    QString dataFolder; // SQLite
    db::TlsMode tlsMode = db::TlsMode::Automatic;
    QString tlsCaFile;
};

// The stored text of a TLS mode and back (unknown text: automatic).
QString tlsModeName(db::TlsMode mode);
db::TlsMode tlsModeFromName(const QString& name);

ConnectionValues readConnection(const Store& store);
// Writes every value of the connection in one go.
bool writeConnection(Store& store, const ConnectionValues& values);

// The server name with the default instance appended when it names none.
QString withDefaultInstance(const QString& server, const QString& defaultInstance);
// Engine settings for db::Db::open. A server without instance uses the
// default instance as the database of the PostgreSQL server.
db::ConnectionSettings toDbSettings(const ConnectionValues& values, const QString& defaultInstance);

QString engineName(db::Engine engine);

} // namespace nuv::settings
