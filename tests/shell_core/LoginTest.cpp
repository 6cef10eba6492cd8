/*
 * Runs the login from the list of companies to the accepted user, together with the password
 * functions it rests on. conecta leaves the state as the start-up would, InicioSesion then works
 * on that shared Sistema, and the chosen company decides whose USUARIOS are read. An accepted
 * login sets UsuarioActual and closes the connection, so a further login needs AbreConexionSQL
 * again, and stored passwords are read through a second connection. ScopedRecordingMessages
 * catches the message boxes, which lets the tests compare their texts.
 */
#include "Fixture.h"

#include "platform/crypto/PasswordHash.h"
#include "shell/core/InicioSesion.h"
#include "shell/core/Passwords.h"

#include <gtest/gtest.h>

using namespace nuv;
using Resultado = shell::InicioSesion::Resultado;

namespace {

// Central database with its taxpayer registered and listed, the program
// connected to it as after the start-up.
void conecta(shell::Sistema& s, const db::ConnectionSettings& settings)
{
    // The taxpayer goes first: the open writes it into the empty VARSIS, and the EMPRESAS row
    // added below must carry the same name for the company to be listed.
    test::registra(s, QStringLiteral("Uno S.A."), QStringLiteral("UNO010101AA1"));
    ASSERT_TRUE(shell::AbreConexionSQL(s, settings, shell::kBaseDatosCentral));
    ASSERT_TRUE(s.db()->exec(QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                             {QStringLiteral("Uno S.A."), QStringLiteral("UNO010101AA1"), QStringLiteral("QUARVELOR")}));
}

// Stores the password just as given, so the caller chooses between a hash and an old plain value.
// activo goes into ACTIVADO, where 0 bars the login.
void agregaUsuario(db::Db& db, const QString& login, const QString& password, int activo)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, PDOCUMENTOS, ACTIVADO) "
                                       "VALUES (?, ?, ?, 0, ?)"),
                        {login, password, QStringLiteral("Usuario ") + login, activo}));
}

} // namespace

TEST(Passwords, HashFormAndLegacyValues)
{
    const QString h1 = shell::GeneraHashPassword(QStringLiteral("clave"));
    const QString h2 = shell::GeneraHashPassword(QStringLiteral("clave"));
    // The same password gives a different hash each time, so stored values can't be compared as
    // text; a check has to go through ValidaPassword.
    EXPECT_NE(h1, h2);
    EXPECT_LT(h1.size(), 100);
    // Starts as true so that the EXPECT_FALSE below proves that ValidaPassword writes the flag
    // even when no upgrade is due.
    bool upgrade = true;
    EXPECT_TRUE(shell::ValidaPassword(QStringLiteral("CLAVE"), h1, &upgrade));
    EXPECT_FALSE(upgrade);
    EXPECT_FALSE(shell::ValidaPassword(QStringLiteral("CLAVES"), h1));
    // A stored value that is no hash is compared as plain text, also without regard to case, and a
    // match asks for the upgrade.
    EXPECT_TRUE(shell::ValidaPassword(QStringLiteral("VENTAS"), QStringLiteral("ventas"), &upgrade));
    EXPECT_TRUE(upgrade);
    // The flag is still true from the call before. A failed match has to reset it, or a caller
    // could replace the stored password with the wrong one just typed.
    EXPECT_FALSE(shell::ValidaPassword(QStringLiteral("otra"), QStringLiteral("ventas"), &upgrade));
    EXPECT_FALSE(upgrade);
}

TEST(Login, PathsAndMessages)
{
    NUV_CENTRAL_DATABASE(t, s);
    conecta(s, t->settings());
    // The password tried below is the right one, so only the 0 in ACTIVADO can be what refuses
    // this user.
    agregaUsuario(*s.db(), QStringLiteral("INACTIVO"), shell::GeneraHashPassword(QStringLiteral("x")), 0);

    shell::InicioSesion sesion(s);
    const QStringList empresas = sesion.LlenarEmpresas();
    ASSERT_EQ(empresas, QStringList{QStringLiteral("Uno S.A.")});
    ASSERT_TRUE(sesion.SeleccionarEmpresa(empresas[0]));
    EXPECT_EQ(s.BaseDatosEmpresa, QStringLiteral("QUARVELOR"));
    EXPECT_EQ(s.EmpresaSeleccionada, QStringLiteral("Uno S.A."));

    // An unknown login, a deactivated one and one with an apostrophe all give the same result and
    // text, so the message does not tell whether the user exists. Only a wrong password for an
    // active user is reported as such.
    struct Case {
        const char* login;
        const char* password;
        Resultado result;
        QString message;
    } cases[] = {
        {"NADIE", "x", Resultado::UsuarioInvalido, shell::kMsgUsuarioInexistente},
        {"INACTIVO", "x", Resultado::UsuarioInvalido, shell::kMsgUsuarioInexistente},
        {"AD'MIN", "x", Resultado::UsuarioInvalido, shell::kMsgUsuarioInexistente},
        {"ADMIN", "equivocada", Resultado::PasswordInvalido, shell::kMsgPasswordInvalido},
    };
    for (const Case& c : cases) {
        ui::ScopedRecordingMessages rec;
        EXPECT_EQ(sesion.Ingresar(QString::fromUtf8(c.login), QString::fromUtf8(c.password)), c.result) << c.login;
        EXPECT_EQ(rec.box.texts(), QStringList{c.message}) << c.login;
        // value(0) gives a default entry when nothing was recorded, so a missing message fails the
        // check instead of reading past the list.
        EXPECT_EQ(rec.box.entries.value(0).title, QStringLiteral("NUVCFDIR"));
        EXPECT_EQ(rec.box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Plain) << c.login; // OK only, no icon
        EXPECT_TRUE(s.UsuarioActual.isEmpty());
        EXPECT_TRUE(s.db()); // a refused login keeps the connection
    }

    ui::ScopedRecordingMessages rec;
    // The login is trimmed and its case ignored, "  admin " becoming ADMIN, and "secreto1" matches
    // the "Secreto1" given at creation.
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("  admin "), test::kAdminPassword.toLower()), Resultado::Aceptado);
    EXPECT_TRUE(rec.box.entries.isEmpty());
    EXPECT_EQ(s.UsuarioActual, QStringLiteral("ADMIN"));
    EXPECT_EQ(sesion.NombreUsuario(), QStringLiteral("Administrador"));
    EXPECT_FALSE(s.db()); // closed for the post-login start
}

TEST(Login, LegacyPasswordIsUpgradedAtFirstLogin)
{
    NUV_CENTRAL_DATABASE(t, s);
    conecta(s, t->settings());
    agregaUsuario(*s.db(), QStringLiteral("VENTAS"), QStringLiteral("ventas1"), 1);
    // An accepted login closes s.db(), so the stored value is read through a connection of the
    // test's own.
    auto db = t->openAnother();
    ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
    // Queries again at each call, so it shows the value as it is before and after a login.
    const auto stored = [&] {
        return db->scalar(QStringLiteral("SELECT PASSWORD FROM USUARIOS WHERE LOGIN = ?"), {QStringLiteral("VENTAS")}).toString();
    };

    ui::ScopedRecordingMessages rec;
    {
        shell::InicioSesion sesion(s);
        EXPECT_EQ(sesion.Ingresar(QStringLiteral("ventas"), QStringLiteral("otra")), Resultado::PasswordInvalido);
        EXPECT_EQ(stored(), QStringLiteral("ventas1")); // a failed login writes nothing
        // No company was chosen in this session: the login then uses the database the connection
        // is on. "VENTAS1" matches the plain "ventas1", and this success is what replaces it with
        // a hash.
        EXPECT_EQ(sesion.Ingresar(QStringLiteral("ventas"), QStringLiteral("VENTAS1")), Resultado::Aceptado);
    }
    EXPECT_TRUE(crypto::isPasswordHash(stored()));

    // The accepted login closed the connection, so the second round has to open it again.
    ASSERT_TRUE(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral));
    shell::InicioSesion sesion(s);
    // Against the new hash a wrong password still fails, while the one used at the upgrade still
    // works.
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("VENTAS"), QStringLiteral("ventas2")), Resultado::PasswordInvalido);
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("VENTAS"), QStringLiteral("VENTAS1")), Resultado::Aceptado);
}

TEST(Login, ActiveFlagColumnAndCompanyChoice)
{
    NUV_CENTRAL_DATABASE(t, s);
    conecta(s, t->settings());
    agregaUsuario(*s.db(), QStringLiteral("CAJA"), QStringLiteral("caja"), 1);
    // A later layout with ACTIVO: that column decides.
    ASSERT_TRUE(s.db()->addColumn(QStringLiteral("USUARIOS"), QStringLiteral("ACTIVO int NULL")));
    ASSERT_TRUE(s.db()->exec(QStringLiteral("UPDATE USUARIOS SET ACTIVO = 0 WHERE LOGIN = 'CAJA'")));
    // The new column is NULL in existing rows, so ADMIN gets an explicit 1, while CAJA has
    // ACTIVADO 1 against ACTIVO 0 to show which column wins.
    ASSERT_TRUE(s.db()->exec(QStringLiteral("UPDATE USUARIOS SET ACTIVO = 1 WHERE LOGIN = 'ADMIN'")));

    // A second company whose issuer row names it in other letter case, and a
    // third whose database names another taxpayer.
    ASSERT_TRUE(s.db()->createDatabase(QStringLiteral("QUARVELOR2")));
    ASSERT_TRUE(s.db()->createDatabase(QStringLiteral("QUARVELOR3")));
    for (const auto& [dbase, nombre, varsis] :
         {std::tuple{"QUARVELOR2", "Dos S.A.", "DOS s.a."}, std::tuple{"QUARVELOR3", "Tres S.A.", "Otro S.A."}}) {
        ASSERT_TRUE(s.db()->exec(QStringLiteral("INSERT INTO ") + s.db()->centralTable(QStringLiteral("EMPRESAS"))
                                     + QStringLiteral(" (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                                 {QString::fromUtf8(nombre), QStringLiteral("XXX010101AA1"), QString::fromUtf8(dbase)}));
        // From here until the switch back, table names without a prefix mean the company's own
        // database.
        ASSERT_TRUE(s.db()->use(QString::fromUtf8(dbase)));
        ASSERT_TRUE(s.db()->execDdl(shell::TablasBaseDatosCentral()[1].ddl)); // VARSIS
        ASSERT_TRUE(s.db()->execDdl(shell::DdlUsuariosCreacion()));
        ASSERT_TRUE(s.db()->exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES (?)"), {QString::fromUtf8(varsis)}));
        // A password unlike the central ADMIN's, so that a login shows which database's USUARIOS
        // was read.
        ASSERT_TRUE(shell::InsertaAdministradorCreacion(*s.db(), QStringLiteral("dos")));
        ASSERT_TRUE(s.db()->use(shell::kBaseDatosCentral));
    }
    // QUARVELOR9 is never created, so this company is in EMPRESAS but can't be opened.
    ASSERT_TRUE(s.db()->exec(QStringLiteral("INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)"),
                             {QStringLiteral("Sin base"), QStringLiteral("XXX010101AA1"), QStringLiteral("QUARVELOR9")}));

    ui::ScopedRecordingMessages rec;
    shell::InicioSesion sesion(s);
    // "Dos S.A." stays because its VARSIS name "DOS s.a." is compared without regard to case,
    // unlike in AbreConexionSQL. "Tres S.A." drops out because its database names "Otro S.A.", and
    // "Sin base" because it has no database.
    EXPECT_EQ(sesion.LlenarEmpresas(), (QStringList{QStringLiteral("Uno S.A."), QStringLiteral("Dos S.A.")}));
    // Filling the list looks into other databases and has to end on the central one, which the
    // login that follows relies on.
    EXPECT_EQ(s.db()->currentDatabase(), shell::kBaseDatosCentral);
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("CAJA"), QStringLiteral("caja")), Resultado::UsuarioInvalido);

    // The second company's users are its own.
    ASSERT_TRUE(sesion.SeleccionarEmpresa(QStringLiteral("Dos S.A.")));
    EXPECT_EQ(s.BaseDatosEmpresa, QStringLiteral("QUARVELOR2"));
    // This password is right for the central ADMIN, so the refusal shows that the login did not
    // read the central users.
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("ADMIN"), test::kAdminPassword), Resultado::PasswordInvalido);

    // A company that cannot be opened refuses every login.
    rec.box.clear();
    EXPECT_FALSE(sesion.SeleccionarEmpresa(QStringLiteral("Sin base")));
    EXPECT_EQ(rec.box.entries.size(), 1);
    // "dos" was right for the company chosen before. Error instead of Aceptado shows that a failed
    // choice does not fall back to that one.
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("ADMIN"), QStringLiteral("dos")), Resultado::Error);
    EXPECT_EQ(rec.box.texts().last(), shell::kMsgErrorGeneral);
    EXPECT_TRUE(s.UsuarioActual.isEmpty());
    ASSERT_TRUE(sesion.SeleccionarEmpresa(QStringLiteral("Dos S.A.")));
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("ADMIN"), QStringLiteral("dos")), Resultado::Aceptado);
}

TEST(Login, InitialPasswordMustBeReplaced)
{
    NUV_CENTRAL_DATABASE(t, s);
    conecta(s, t->settings());
    // Needed for the last checks, which read the password after the accepted login has closed
    // s.db().
    auto db = t->openAnother();
    ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
    const auto stored = [&] {
        return db->scalar(QStringLiteral("SELECT PASSWORD FROM USUARIOS WHERE LOGIN = ?"), {QStringLiteral("ADMIN")}).toString();
    };
    const QString antes = stored();

    // Given up: no login, nothing written.
    {
        ui::ScopedRecordingMessages rec;
        shell::InicioSesion sesion(s);
        // An empty optional stands for a user who cancels. With no callback set, as in
        // PathsAndMessages, the initial password is accepted without asking for a new one.
        sesion.PedirPasswordNuevo = [] { return std::optional<QString>(); };
        EXPECT_EQ(sesion.Ingresar(QStringLiteral("ADMIN"), test::kAdminPassword), Resultado::CambioCancelado);
        EXPECT_TRUE(s.UsuarioActual.isEmpty());
        EXPECT_EQ(stored(), antes);
    }

    // Empty and the initial password again are refused; then a real one is kept.
    QStringList respuestas{QString(), test::kAdminPassword.toLower(), QStringLiteral("Nueva#2026")};
    ui::ScopedRecordingMessages rec;
    shell::InicioSesion sesion(s);
    // Each prompt takes one answer off the list, so the list being empty at the end means that all
    // three were asked for.
    sesion.PedirPasswordNuevo = [&] { return std::optional<QString>(respuestas.takeFirst()); };
    EXPECT_EQ(sesion.Ingresar(QStringLiteral("admin"), test::kAdminPassword), Resultado::Aceptado);
    EXPECT_TRUE(respuestas.isEmpty());
    // One request to change the password, then one refusal each for the empty answer and for
    // "secreto1", which equals the initial password but for its case.
    EXPECT_EQ(rec.box.texts(), (QStringList{shell::kMsgCambiePassword, shell::kMsgPasswordNuevoInvalido,
                                            shell::kMsgPasswordNuevoInvalido}));
    EXPECT_FALSE(sesion.DebeCambiarPassword());
    EXPECT_TRUE(shell::ValidaPassword(QStringLiteral("Nueva#2026"), stored()));
    EXPECT_FALSE(shell::ValidaPassword(test::kAdminPassword, stored()));
}
