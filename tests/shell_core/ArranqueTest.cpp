/*
 * Runs the program's start from reading the settings to the main window, against temporary folders
 * and a test database. Arranque reads the settings, calls the registration hook when no taxpayer
 * is known, and opens the connection; frmSplash adds the company list and the sign-in. The steps
 * meet in the process-wide objects behind shell::sistema() and shell::ganchos(), so the fixture
 * resets the hooks and the connection around its tests. Message boxes are recorded and their texts
 * compared, which makes the order of messages part of what is checked.
 */
#include "Fixture.h"

#include "platform/settings/Settings.h"
#include "shell/core/Arranque.h"
#include "shell/core/frmSplash.h"

#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;

namespace {

// Connection values that reach the test engine.
settings::ConnectionValues valoresPrueba(const db::ConnectionSettings& cs)
{
    settings::ConnectionValues v;
    v.engine = cs.engine;
    v.dataFolder = cs.dataFolder;
    // The server field carries two values, the host and the physical database, joined by a
    // backslash.
    v.server = cs.host + QLatin1Char('\\') + cs.physicalDatabase;
    v.port = cs.port;
    v.userName = cs.user;
    v.password = cs.password;
    v.database = QStringLiteral("QUARVELOR");
    return v;
}

// A registration window that records the taxpayer and connects, as the real one does.
struct RegistroFalso {
    settings::ConnectionValues conexion;
    // Counts the calls, so a test can tell whether the start asked for the registration or went on
    // without it.
    int llamadas = 0;
    bool operator()(shell::DatosRegistro& d)
    {
        ++llamadas;
        d.conexion = conexion;
        d.contribuyente = QStringLiteral("Uno S.A.");
        d.rfc = QStringLiteral("UNO010101AA1");
        d.calle = QStringLiteral("Reforma");
        d.numeroExterior = QStringLiteral("5");
        d.numeroInterior = QStringLiteral("B");
        d.email = QStringLiteral("uno@ejemplo.mx");
        // The data goes into the shared Sistema as well as into d; the address is stored there
        // already composed from its three parts.
        shell::Sistema& s = shell::sistema();
        s.ContribuyenteRegistro = d.contribuyente;
        s.RFCRegistro = d.rfc;
        s.DireccionRegistro = shell::ComponerDireccion(d.calle, d.numeroExterior, d.numeroInterior);
        s.CorreoRegistro = d.email;
        // The result of opening the connection is the answer of the registration, so a failed
        // connection counts as no registration.
        return shell::AbreConexionSQL(s, settings::toDbSettings(conexion, QStringLiteral("nuvcfdi")), d.conexion.database);
    }
};

class Arranque : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before a test body runs, as the default database is created in this folder.
        qputenv("NUV_DATA_DIR", m_data.path().toUtf8());
        shell::restableceGanchos();
        shell::sistema().ConexionBD.reset();
    }
    void TearDown() override
    {
        // Hooks set by a test can refer to locals of its body, which are gone by now, so they are
        // replaced before anything else can call them. The connection is released while its
        // temporary folder still exists.
        shell::restableceGanchos();
        shell::sistema().ConexionBD.reset();
        qunsetenv("NUV_DATA_DIR");
    }
    QTemporaryDir m_data;
    QTemporaryDir m_config;
};

} // namespace

TEST(Direccion, ComposedFromNumbers)
{
    EXPECT_EQ(shell::ComponerDireccion(QStringLiteral("Reforma"), QString(), QString()), QStringLiteral("Reforma"));
    // A number made of blanks counts as missing. The blank after "Ext." appears only when both
    // numbers are present, as the last case shows.
    EXPECT_EQ(shell::ComponerDireccion(QStringLiteral("Reforma"), QStringLiteral(" "), QStringLiteral("B")),
              QStringLiteral("Reforma Num. Int.B"));
    EXPECT_EQ(shell::ComponerDireccion(QStringLiteral("Reforma"), QStringLiteral("5"), QString()),
              QStringLiteral("Reforma Num. Ext.5"));
    EXPECT_EQ(shell::ComponerDireccion(QStringLiteral("Reforma"), QStringLiteral("5"), QStringLiteral("B")),
              QStringLiteral("Reforma Num. Ext. 5 Num. Int.B"));
}

TEST_F(Arranque, FirstStartWithoutRegistrationEndsWithTheConnectionMessage)
{
    ui::ScopedRecordingMessages rec;
    shell::Arranque arranque(shell::sistema(), m_config.path());
    EXPECT_FALSE(arranque.LeeConfiguracionInicio());
    // Stops the test on a wrong count, because the lines below index the second entry.
    ASSERT_EQ(rec.box.entries.size(), 2) << rec.box.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rec.box.entries[1].text, shell::kMsgSinConexion);
    EXPECT_EQ(rec.box.entries[1].title, shell::kTituloSinConexion);
    EXPECT_EQ(rec.box.entries[1].kind, ui::RecordingMessageBox::Kind::Error);
    // The server was reached and the central database created, yet no connection is left open,
    // since nobody registered.
    EXPECT_FALSE(shell::sistema().db());
    EXPECT_TRUE(QDir(m_config.path()).isEmpty()); // no settings written
    EXPECT_TRUE(shell::sistema().ServidorDisponible); // the embedded default was created
    EXPECT_TRUE(QFile::exists(QDir(m_data.path()).filePath(QStringLiteral("QUARVELOR.db"))));
}

TEST_F(Arranque, RegistrationIsSavedAndTheNextStartConnects)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages rec;
    RegistroFalso registro{valoresPrueba(t->settings())};
    // std::ref makes the hook call this very object; a copy would count its own calls and
    // registro.llamadas would stay 0.
    shell::ganchos().Registro = std::ref(registro);
    // Emptied in memory and written to the settings instead, so that in this test the
    // administrator password has to come from there.
    shell::sistema().Instalacion.PasswordAdministrador.clear();
    {
        // Settings that name the test engine but no taxpayer yet.
        auto store = settings::Store::open(m_config.path());
        ASSERT_TRUE(settings::writeConnection(*store, valoresPrueba(t->settings())));
        ASSERT_TRUE(store->setValue(settings::name::AdminPassword, test::kAdminPassword));
    }
    shell::Arranque arranque(shell::sistema(), m_config.path());
    ASSERT_TRUE(arranque.LeeConfiguracionInicio()) << rec.box.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(registro.llamadas, 1);
    EXPECT_TRUE(rec.box.entries.isEmpty());

    // The store is opened anew, so the values are read from what was saved. Through the store they
    // are readable; in the raw file the name and the address must not appear as plain text, while
    // the database name does.
    auto store = settings::Store::open(m_config.path());
    EXPECT_EQ(store->value(settings::name::CopyRegC), QStringLiteral("Uno S.A."));
    EXPECT_EQ(store->value(settings::name::sDireccion), QStringLiteral("Reforma Num. Ext. 5 Num. Int.B"));
    QFile ini(store->filePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray raw = ini.readAll();
    EXPECT_FALSE(raw.contains("Uno S.A."));
    EXPECT_FALSE(raw.contains("Reforma"));
    EXPECT_TRUE(raw.contains("Database=QUARVELOR"));

    db::Db& db = *shell::sistema().db();
    EXPECT_EQ(test::count(db, QStringLiteral("EMPRESAS")), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DBASE FROM EMPRESAS")).toString(), QStringLiteral("QUARVELOR"));

    // Next start: the settings suffice; the registration is not shown.
    shell::sistema().ConexionBD.reset();
    // Cleared so that the name expected below can only have come from the settings.
    shell::sistema().ContribuyenteRegistro.clear();
    shell::Arranque segundo(shell::sistema(), m_config.path());
    ASSERT_TRUE(segundo.LeeConfiguracionInicio());
    // The count is still the one from the first start.
    EXPECT_EQ(registro.llamadas, 1);
    EXPECT_EQ(shell::sistema().ContribuyenteRegistro, QStringLiteral("Uno S.A."));
    EXPECT_EQ(shell::sistema().DireccionRegistro, QStringLiteral("Reforma Num. Ext. 5 Num. Int.B"));

    // An update notice that ends the program at start: nothing of the start-up follows.
    shell::sistema().ConexionBD.reset();
    shell::ganchos().VerificarActualizaciones = [] { shell::TerminarSistema(); };
    {
        shell::frmSplash terminado(shell::sistema(), m_config.path());
        EXPECT_FALSE(terminado.Cargar());
        EXPECT_TRUE(shell::sistema().SistemaTerminado);
    }
    // Takes out the hook that ends the program; with it in place the next Cargar would fail as
    // well.
    shell::ganchos().VerificarActualizaciones = [] {};

    // The start window: company listed, wrong password refused, then the main window.
    shell::sistema().ConexionBD.reset();
    QWidget* principal = nullptr;
    // The hook keeps the pointer in a local so that the test can inspect the window after the
    // sign-in and delete it at the end.
    shell::ganchos().CrearVentanaPrincipal = [&] {
        principal = new QWidget;
        EXPECT_TRUE(shell::sistema().db()); // the connection is open for the main window
        return principal;
    };
    shell::frmSplash splash(shell::sistema(), m_config.path());
    ASSERT_TRUE(splash.Cargar());
    splash.show();
    ASSERT_EQ(splash.cmbEmpresa->count(), 1);
    EXPECT_EQ(shell::sistema().EmpresaSeleccionada, QStringLiteral("Uno S.A."));
    EXPECT_EQ(splash.txtUserName->text(), QStringLiteral("ADMIN")); // the only user of a new installation
    // Leaving the login box looks the login up, an empty one too.
    splash.txtUserName->clear();
    QFocusEvent sale(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers the event at once, so the lookup has run before the next line, and the
    // box needs no real keyboard focus.
    QCoreApplication::sendEvent(splash.txtUserName, &sale);
    EXPECT_EQ(rec.box.texts(), QStringList{shell::kMsgUsuarioInexistente});
    rec.box.clear();
    splash.txtUserName->setText(QStringLiteral("admin"));
    splash.txtPassword->setText(QStringLiteral("MAL"));
    splash.cmdAccept->click();
    EXPECT_EQ(rec.box.texts(), QStringList{shell::kMsgPasswordInvalido});
    EXPECT_FALSE(splash.sesionIniciada());
    // Still on the initial password: it must be replaced to go on.
    rec.box.clear();
    // Answers for the password prompts, taken in order and in pairs of new password and
    // repetition. Nueva1 and Otra differ, which brings the message about different passwords and a
    // second round; the last two agree.
    rec.box.passwords = QStringList{QStringLiteral("Nueva1"), QStringLiteral("Otra"), QStringLiteral("Nueva1"),
                                    QStringLiteral("Nueva1")};
    // Sent in capitals because the case of a password does not count at sign-in.
    splash.txtPassword->setText(test::kAdminPassword.toUpper());
    splash.cmdAccept->click();
    EXPECT_EQ(rec.box.texts(), (QStringList{shell::kMsgCambiePassword, shell::kMsgPasswordsDistintos}));
    // An empty list proves that the four answers were used, that is, that two rounds took place.
    EXPECT_TRUE(rec.box.passwords.isEmpty());
    EXPECT_TRUE(splash.sesionIniciada());
    EXPECT_FALSE(splash.isVisible());
    ASSERT_TRUE(principal);
    EXPECT_TRUE(principal->isVisible());
    EXPECT_EQ(shell::sistema().UsuarioActual, QStringLiteral("ADMIN"));
    EXPECT_EQ(shell::sistema().VentanaPrincipal, principal);
    // The shared pointer is cleared before the window is deleted, or later users of sistema()
    // would find a dangling one.
    shell::sistema().VentanaPrincipal = nullptr;
    delete principal;
}

TEST_F(Arranque, DamagedSettingsAreReportedAndKept)
{
    const QString file = QDir(m_config.path()).filePath(QStringLiteral("NUVCFDIR.ini"));
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty. It covers two leading bytes, 35 of text and the last one, 38 in all.
    const QByteArray garbage("\x00\x01 no es un archivo de configuracion \xff", 38);
    {
        // The block closes the file, so its bytes are on disk before the start reads them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    ui::ScopedRecordingMessages rec;
    int llamadas = 0;
    // Stands for a registration that is filled in and then abandoned. The taxpayer set here must
    // not lead to a write over the damaged file.
    shell::ganchos().Registro = [&](shell::DatosRegistro& d) {
        ++llamadas;
        d.contribuyente = QStringLiteral("X");
        return false;
    };
    shell::Arranque arranque(shell::sistema(), m_config.path());
    EXPECT_FALSE(arranque.LeeConfiguracionInicio());
    EXPECT_EQ(llamadas, 1);
    // Only the first and the last message are fixed: the first names the damaged file, the last
    // reports the missing connection.
    ASSERT_GE(rec.box.entries.size(), 2);
    EXPECT_TRUE(rec.box.entries[0].text.contains(file));
    EXPECT_EQ(rec.box.entries.last().text, shell::kMsgSinConexion);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}
