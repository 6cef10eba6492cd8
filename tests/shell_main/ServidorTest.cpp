#include "support/TestDb.h"

#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Sistema.h"
#include "shell/main/FrmLoginServer.h"

#include <QComboBox>
#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::shell;

TEST(Servidor, RfcIsCheckedFirstAndOnlyANamedDatabaseChangesTheRegistration)
{
    NUV_TEST_DATABASE(t);
    const db::ConnectionSettings cs = t->settings();
    Sistema s;
    {
        // The central database, whose issuer table is still empty.
        ui::ScopedRecordingMessages rec;
        ASSERT_TRUE(CrearBaseDatosCentral(s, cs)) << rec.box.texts().join('\n').toStdString();
    }
    DatosServidor d;
    d.nombre = QStringLiteral(" uno s.a. ");
    d.rfc = QStringLiteral("abc850101ab1");
    d.conexion.engine = cs.engine;
    d.conexion.dataFolder = cs.dataFolder;
    d.conexion.server = cs.host + QLatin1Char('\\') + cs.physicalDatabase;
    d.conexion.port = cs.port;
    d.conexion.userName = cs.user;
    d.conexion.password = cs.password;
    s.ContribuyenteRegistro = QStringLiteral("ANTES");
    s.RFCRegistro = QStringLiteral("ANT010101AA1");

    // A wrong RFC: nothing is tried.
    DatosServidor mal = d;
    mal.rfc = QStringLiteral("ABC85O101AB1");
    mal.conexion.database = QStringLiteral("QUARVELOR");
    EXPECT_EQ(AceptarServidor(mal, s), ResultadoServidor::RfcInvalido);
    EXPECT_FALSE(s.ConexionBD);
    EXPECT_EQ(s.ContribuyenteRegistro, QStringLiteral("ANTES"));

    // No database: the server's own holds no issuer table. The connection
    // opened stays; the registration is untouched.
    EXPECT_EQ(AceptarServidor(d, s), ResultadoServidor::SinConexion);
    EXPECT_TRUE(s.ConexionBD);
    EXPECT_EQ(s.ContribuyenteRegistro, QStringLiteral("ANTES"));
    EXPECT_EQ(s.RFCRegistro, QStringLiteral("ANT010101AA1"));

    // A database that does not exist keeps the connection there was; the
    // registration takes the typed data all the same.
    db::Db* antes = s.ConexionBD.get();
    d.conexion.database = QStringLiteral("NOEXISTE");
    EXPECT_EQ(AceptarServidor(d, s), ResultadoServidor::SinConexion);
    EXPECT_EQ(s.ConexionBD.get(), antes);
    EXPECT_EQ(s.ContribuyenteRegistro, QStringLiteral("UNO S.A."));
    EXPECT_EQ(s.RFCRegistro, QStringLiteral("ABC850101AB1"));

    // The central database: its empty issuer table gets the name and RFC.
    auto varsis = [&] {
        db::Query q = s.ConexionBD->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC, EMPRESA FROM VARSIS"));
        QStringList filas;
        while (q.next())
            filas << q.text(QStringLiteral("CONTRIBUYENTE")) + u'|' + q.text(QStringLiteral("RFC")) + u'|'
                    + (q.isNull(QStringLiteral("EMPRESA")) ? QStringLiteral("NULL") : q.text(QStringLiteral("EMPRESA")));
        return filas;
    };
    d.conexion.database = QStringLiteral("quarvelor");
    EXPECT_EQ(AceptarServidor(d, s), ResultadoServidor::Conectado);
    EXPECT_EQ(s.ConexionBD->currentDatabase(), QStringLiteral("QUARVELOR"));
    EXPECT_EQ(varsis(), QStringList{QStringLiteral("UNO S.A.|ABC850101AB1|NULL")});

    // The same taxpayer in other letters: its RFC takes the registered
    // letters, a missing company name is filled, and the registration takes
    // the row's own spelling of the name.
    ASSERT_TRUE(s.ConexionBD->exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = 'Uno S.A.', RFC = 'abc850101ab1'")));
    EXPECT_EQ(AceptarServidor(d, s), ResultadoServidor::Conectado);
    EXPECT_EQ(varsis(), QStringList{QStringLiteral("Uno S.A.|ABC850101AB1|UNO S.A.")});
    EXPECT_EQ(s.ContribuyenteRegistro, QStringLiteral("Uno S.A."));
    EXPECT_EQ(s.RFCRegistro, QStringLiteral("ABC850101AB1"));

    // Another taxpayer: the row is rewritten with the registered one.
    d.nombre = QStringLiteral("dos s.a.");
    d.rfc = QStringLiteral("DOS850101AB1");
    EXPECT_EQ(AceptarServidor(d, s), ResultadoServidor::Conectado);
    EXPECT_EQ(varsis(), QStringList{QStringLiteral("DOS S.A.|DOS850101AB1|UNO S.A.")});
}

TEST(Servidor, TheWindowProposesThisComputerAndTheInstallationsLogin)
{
    QTemporaryDir config;
    FrmLoginServer w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Configuración del Servidor"));
    EXPECT_EQ(w.txtUserName->text(), QStringLiteral("sa"));
    EXPECT_EQ(w.txtDatabase->text(), QStringLiteral("QUARVELOR"));
    EXPECT_EQ(w.txtPassword->echoMode(), QLineEdit::Password);
    const QString equipo = LeeNombrePC();
    if (!equipo.isEmpty()) {
        EXPECT_EQ(w.txtanombrede->text(), equipo);
        EXPECT_EQ(w.txtServerName->text(), equipo + QStringLiteral("\\nuvcfdi"));
    }
    EXPECT_TRUE(w.txtRFC->text().isEmpty());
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
    Sistema central;
    ASSERT_TRUE(CrearBaseDatosCentral(central, cs));
    const QString registrado = sistema().ContribuyenteRegistro, rfcRegistrado = sistema().RFCRegistro;
    QTemporaryDir config;
    auto store = settings::Store::open(config.path());
    FrmLoginServer w;
    llenaServidor(w, store.get(), cs.host + QLatin1Char('\\') + cs.physicalDatabase, db::TlsMode::Required);
    w.txtPuerto->setValue(cs.port);
    w.txtUserName->setText(cs.user);
    w.txtPassword->setText(cs.password);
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
    // Only the connection is opened; the settings stay as they were.
    EXPECT_TRUE(store->value(settings::name::TlsMode).isEmpty());
    sistema().ConexionBD.reset();
    sistema().ContribuyenteRegistro = registrado;
    sistema().RFCRegistro = rfcRegistrado;
}
