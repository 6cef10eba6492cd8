#include "support/TestDb.h"

#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/FrmLoginServer.h"

#include <QComboBox>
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

namespace {

// The set-up window shown, on a PostgreSQL server with that TLS choice.
void llenaServidor(FrmLoginServer& w, settings::Store* store, const QString& servidor, db::TlsMode mode)
{
    w.setStore(store);
    w.txtRFC->setText(QStringLiteral("ABC850101AB1"));
    w.cmbMotor->setCurrentIndex(w.cmbMotor->findData(int(db::Engine::PostgreSQL)));
    w.txtServerName->setText(servidor);
    w.cifrado->cmbCifrado->setCurrentIndex(w.cifrado->cmbCifrado->findData(int(mode)));
    w.show();
}

} // namespace

TEST(Servidor, UnencryptedConnectionToAnotherMachineIsConfirmedFirst)
{
    const struct {
        db::Engine engine;
        const char* server;
        db::TlsMode mode;
        bool pregunta;
    } casos[] = {
        {db::Engine::PostgreSQL, "dbserver\\nuv", db::TlsMode::Disabled, true},
        {db::Engine::PostgreSQL, "10.0.0.5", db::TlsMode::Disabled, true},
        {db::Engine::PostgreSQL, "dbserver", db::TlsMode::Automatic, false},
        {db::Engine::PostgreSQL, "LOCALHOST\\nuv", db::TlsMode::Disabled, false},
        {db::Engine::PostgreSQL, "127.0.0.1", db::TlsMode::Disabled, false},
        {db::Engine::PostgreSQL, "", db::TlsMode::Disabled, false},
        {db::Engine::SQLite, "dbserver", db::TlsMode::Disabled, false},
    };
    for (const auto& c : casos) {
        settings::ConnectionValues v;
        v.engine = c.engine;
        v.server = QString::fromUtf8(c.server);
        v.tlsMode = c.mode;
        EXPECT_EQ(SinCifradoFueraDelEquipo(v, QStringLiteral("nuvcfdi")), c.pregunta) << c.server;
    }

    // Declined: the window stays open and nothing is tried or written.
    ui::ScopedRecordingMessages msgs;
    msgs.box.answers = {false};
    QTemporaryDir config;
    auto store = settings::Store::open(config.path());
    FrmLoginServer w;
    llenaServidor(w, store.get(), QStringLiteral("DBSERVER.EJEMPLO"), db::TlsMode::Disabled);
    w.aceptar();
    ASSERT_EQ(msgs.box.entries.size(), 1);
    EXPECT_EQ(msgs.box.entries[0].kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_TRUE(msgs.box.entries[0].text.contains(QStringLiteral("DBSERVER.EJEMPLO")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.ConexionAceptada);
    EXPECT_TRUE(store->value(settings::name::Server).isEmpty());
}

TEST(Servidor, RefusedTlsIsToldAndTheSettingsKeepTheChoice)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    const db::ConnectionSettings cs = t->settings();
    ui::ScopedRecordingMessages msgs;
    QTemporaryDir config;
    auto store = settings::Store::open(config.path());
    FrmLoginServer w;
    llenaServidor(w, store.get(), cs.host + QLatin1Char('\\') + cs.physicalDatabase, db::TlsMode::Required);
    w.txtPuerto->setValue(cs.port);
    w.txtUserName->setText(cs.user);
    w.txtPassword->setText(cs.password);
    w.txtDatabase->clear();
    w.aceptar();
    // The test server has no TLS: the user is told so and can choose again.
    ASSERT_EQ(msgs.box.entries.size(), 1);
    EXPECT_EQ(msgs.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_EQ(msgs.box.entries[0].text, db::kMsgServidorSinTls);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.ConexionAceptada);

    msgs.box.entries.clear();
    w.cifrado->cmbCifrado->setCurrentIndex(w.cifrado->cmbCifrado->findData(int(db::TlsMode::Automatic)));
    w.aceptar();
    EXPECT_TRUE(msgs.box.entries.isEmpty()) << msgs.box.texts().join('\n').toStdString();
    EXPECT_TRUE(w.ConexionAceptada);
    EXPECT_EQ(store->value(settings::name::TlsMode), QStringLiteral("auto"));
    sistema().ConexionBD.reset();
}
