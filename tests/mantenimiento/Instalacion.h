#pragma once
// An installation as users make it: the central database with the
// principal taxpayer's issuer row and listing, two further companies
// registered through the company registration, and the settings store
// holding the registered name and RFC.

#include "support/TestDb.h"

#include "platform/settings/Settings.h"

#include <QTemporaryDir>
#include <memory>

namespace nuv::test {

struct Instalacion {
    static inline const QString kNombrePrincipal = QStringLiteral("ESCUELA KEMPER URGATE");
    static inline const QString kRfcPrincipal = QStringLiteral("EKU9003173C9");

    std::unique_ptr<db::Db> c;
    QTemporaryDir configuracion;

    // Companies QUARVELOR1 and QUARVELOR2 with the given names and RFCs.
    bool crea(TestDatabase& t, const QString& nombre1, const QString& rfc1, const QString& nombre2,
              const QString& rfc2, QString* error);
    // The same on the server of the given settings.
    bool crea(const db::ConnectionSettings& conexion, const QString& nombre1, const QString& rfc1, const QString& nombre2,
              const QString& rfc2, QString* error);
    std::unique_ptr<settings::Store> store() const { return settings::Store::open(configuracion.path()); }

    // {CONTRIBUYENTE, RFC} of VARSIS of a database, and of its EMPRESAS row.
    QStringList varsis(const QString& base);
    QStringList empresas(const QString& base);
};

} // namespace nuv::test
