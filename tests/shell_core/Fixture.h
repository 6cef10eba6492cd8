#pragma once
// A central database created through the real creation on the engine under
// test, with a program state of its own.

#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Conexion.h"
#include "shell/core/Sistema.h"
#include "support/TestDb.h"

#include <QTcpServer>

namespace nuv::test {

inline const QString kAdminPassword = QStringLiteral("Secreto1");

// Fills the registered taxpayer of a Sistema.
inline void registra(shell::Sistema& s, const QString& nombre, const QString& rfc)
{
    s.ContribuyenteRegistro = nombre;
    s.RFCRegistro = rfc;
    s.DireccionRegistro = QStringLiteral("Av. Juárez 10");
    s.ColoniaRegistro = QStringLiteral("Centro");
    s.CiudadRegistro = QStringLiteral("Puebla");
    s.DelegacionRegistro = QStringLiteral("Puebla");
    s.EstadoRegistro = QStringLiteral("Puebla");
    s.PaisRegistro = QStringLiteral("México");
    s.CPRegistro = QStringLiteral("72000");
    s.CorreoRegistro = QStringLiteral("facturas@ejemplo.mx");
}

// A port on 127.0.0.1 that nobody listens on.
inline int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

// Roles are the server's, not the test database's: they are dropped, with
// what they own, when the test ends.
struct RolesDePrueba {
    db::Db& db;
    QStringList nombres;
    ~RolesDePrueba()
    {
        for (const QString& r : std::as_const(nombres)) {
            db.exec(QStringLiteral("DROP OWNED BY %1 CASCADE").arg(r));
            db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
        }
    }
};

inline qint64 count(db::Db& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

} // namespace nuv::test

// Creates the central database for state `s` on the test engine, or skips.
#define NUV_CENTRAL_DATABASE(t, s)                                                   \
    NUV_TEST_DATABASE(t);                                                           \
    nuv::shell::Sistema s;                                                          \
    s.Instalacion.PasswordAdministrador = nuv::test::kAdminPassword;                \
    {                                                                               \
        nuv::ui::ScopedRecordingMessages creationMessages;                          \
        ASSERT_TRUE(nuv::shell::CrearBaseDatosCentral(s, t->settings()))            \
            << creationMessages.box.texts().join(QLatin1Char('\n')).toStdString();  \
    }
