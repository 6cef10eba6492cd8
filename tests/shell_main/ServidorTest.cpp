#include "support/TestDb.h"

#include "platform/settings/Settings.h"
#include "shell/core/Sistema.h"
#include "shell/main/FrmLoginServer.h"

#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::shell;

TEST(Servidor, RfcIsCheckedFirstAndOnlyANamedDatabaseChangesTheRegistration)
{
    NUV_TEST_DATABASE(t);
    ASSERT_TRUE(t->db().createDatabase("EMP"));
    const db::ConnectionSettings cs = t->settings();
    DatosServidor d;
    d.nombre = QStringLiteral(" uno s.a. ");
    d.rfc = QStringLiteral("abc850101ab1");
    d.conexion.engine = cs.engine;
    d.conexion.dataFolder = cs.dataFolder;
    d.conexion.server = cs.host + QLatin1Char('\\') + cs.physicalDatabase;
    d.conexion.port = cs.port;
    d.conexion.userName = cs.user;
    d.conexion.password = cs.password;

    QTemporaryDir config;
    auto store = settings::Store::open(config.path());
    Sistema s;
    s.ContribuyenteRegistro = QStringLiteral("ANTES");

    // A wrong RFC: nothing is tried, nothing written.
    DatosServidor mal = d;
    mal.rfc = QStringLiteral("ABC85O101AB1");
    mal.conexion.database = QStringLiteral("EMP");
    EXPECT_EQ(AceptarServidor(mal, s, store.get()), ResultadoServidor::RfcInvalido);
    EXPECT_FALSE(s.ConexionBD);
    EXPECT_TRUE(store->value(settings::name::Database).isEmpty());

    // No database: connected, the registration untouched.
    EXPECT_EQ(AceptarServidor(d, s, store.get()), ResultadoServidor::Conectado);
    EXPECT_TRUE(s.ConexionBD);
    EXPECT_EQ(s.ContribuyenteRegistro, QStringLiteral("ANTES"));

    // A database that does not exist keeps the connection there was.
    db::Db* antes = s.ConexionBD.get();
    d.conexion.database = QStringLiteral("NOEXISTE");
    EXPECT_EQ(AceptarServidor(d, s, store.get()), ResultadoServidor::SinConexion);
    EXPECT_EQ(s.ConexionBD.get(), antes);

    d.conexion.database = QStringLiteral("emp");
    EXPECT_EQ(AceptarServidor(d, s, store.get()), ResultadoServidor::Conectado);
    EXPECT_EQ(s.ConexionBD->currentDatabase(), QStringLiteral("EMP"));
    EXPECT_EQ(s.ContribuyenteRegistro, QStringLiteral("UNO S.A."));
    EXPECT_EQ(s.RFCRegistro, QStringLiteral("ABC850101AB1"));
    EXPECT_EQ(store->value(settings::name::Database), QStringLiteral("EMP"));
}
