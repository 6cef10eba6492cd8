/*
 * Runs RecrearTablaUsuarios on a scratch database and reads USUARIOS back to see what the upgrade
 * kept, added or left alone. Each test creates and selects EMP, prepares the table in the old
 * layout, in the current one or not at all, and then hands a SchemaContext to the upgrade. Two of
 * the tests upgrade again with a new context and expect no statements, so the upgrade has to be
 * repeatable.
 */
#include "support/TestDb.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Passwords.h"
#include "shell/main/EsquemaEmpresa.h"
#include "shell/main/UsuariosLayout.h"

using namespace nuv;
using nuv::shell::SchemaContext;

namespace {

// The layout the company-database script writes.
const char* const kOldLayout =
    "CREATE TABLE [dbo].[USUARIOS]([LOGIN] [varchar](20) NOT NULL, [PASSWORD] [varchar](20) NULL, [NOMBRE] [varchar](200) NULL, "
    "[PCONTRIBUYENTE] [int] NULL, [PSUCURSAL] [int] NULL, [PFOLIACION] [int] NULL, [PDOCUMENTOS] [int] NOT NULL, "
    "[PIMPORTAR] [int] NULL, [PDOCUMENTO] [int] NULL, [PREPORTES] [int] NULL, [PUSUARIOS] [int] NULL, [PTODOS] [int] NULL, "
    "[PREIMP] [int] NULL, [PXML] [int] NULL, [PPOLIZA] [int] NULL, [PCANCELAR] [int] NULL, [PMAIL] [int] NULL, "
    "[PFAGREGAR] [int] NULL, [PFMODIFICAR] [int] NULL, [PFELIMINAR] [int] NULL, [PRESPALDO] [int] NULL, "
    "[ACTIVADO] [int] NULL, [PIMPORTACAT] [int] NULL) ON [PRIMARY]";

// PDOCUMENTOS is fixed at 1 because the old layout declares it NOT NULL. The values are bound in
// column order, so ptodos goes before activado although the parameters come the other way round.
bool oldUser(db::Db& db, const QString& login, const QString& password, const QString& nombre, int activado, int ptodos)
{
    return db.exec("INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, PDOCUMENTOS, PTODOS, ACTIVADO) VALUES (?, ?, ?, 1, ?, ?)",
                   {login, password, nombre, ptodos, activado});
}

// Call it after use("EMP"), since the company database name is taken from the connection's current
// database.
SchemaContext ctxFor(db::Db& db)
{
    SchemaContext ctx(db);
    ctx.baseDatosEmpresa = db.currentDatabase();
    ctx.adminPassword = QStringLiteral("inicial");
    return ctx;
}

} // namespace

TEST(UsuariosUpgrade, OldLayoutKeepsEveryUserAndGainsTheCurrentColumns)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl(kOldLayout));
    ASSERT_TRUE(oldUser(db, "ADMIN", "SECRETO", "Administrador", 1, 1));
    ASSERT_TRUE(oldUser(db, "ANA", "PLANA", "Ana", 1, 0));
    // The apostrophe would break a copy that pasted values into SQL text unescaped.
    ASSERT_TRUE(oldUser(db, "LUIS", "X", "Luis O'Neil", 0, 0));
    // 7 is neither 0 nor 1, so a value reset to a default or granted as a right would show.
    ASSERT_TRUE(db.exec("UPDATE USUARIOS SET PIMPORTACAT = 7 WHERE LOGIN = 'ANA'"));

    SchemaContext ctx = ctxFor(db);
    shell::RecrearTablaUsuarios(ctx);

    for (const QString& col : shell::columnasUsuarios())
        EXPECT_TRUE(db.columnInfo("USUARIOS", col).has_value()) << col.toStdString();
    EXPECT_GE(db.columnInfo("USUARIOS", "PASSWORD")->length, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS").toInt(), 3);
    {
        db::Query q = db.query("SELECT * FROM USUARIOS WHERE login = 'ANA'");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text("password"), "PLANA");
        EXPECT_EQ(q.text("nombre"), "Ana");
        EXPECT_EQ(q.integer("activado"), 1);
        EXPECT_EQ(q.integer("PIMPORTACAT"), 7); // older columns keep their values
        // Rights that the old layout lacked stay NULL for an ordinary user, and only ADMIN is
        // given them.
        EXPECT_TRUE(q.isNull("p_todo"));
        EXPECT_TRUE(q.isNull("p_visualizar_usuarios"));
        EXPECT_FALSE(q.isNull("id"));
    }
    EXPECT_EQ(db.scalar("SELECT nombre FROM USUARIOS WHERE login = 'LUIS'").toString(), "Luis O'Neil");
    // The administrator gains every right and keeps its password.
    {
        db::Query q = db.query("SELECT * FROM USUARIOS WHERE login = 'ADMIN'");
        ASSERT_TRUE(q.next());
        // The context offers "inicial", so this also shows that the configured password does not
        // replace that of an existing administrator. ValidaPassword makes the comparison, so the
        // stored form need not be the plain text.
        EXPECT_TRUE(shell::ValidaPassword("SECRETO", q.text("password")));
        EXPECT_EQ(q.integer("p_todo"), 1);
        for (const QString& f : shell::columnasPermisos())
            EXPECT_EQ(q.integer(f), 1) << f.toStdString();
    }
    // Rows naming only the current columns can be inserted (PDOCUMENTOS took NULL).
    EXPECT_TRUE(db.exec("INSERT INTO USUARIOS (login, password, nombre, sucursal, activado, p_todo) VALUES ('NUEVO', 'h', 'n', 0, 1, 0)"))
        << db.lastError().toStdString();

    // A new context makes the statement count that of the second run alone.
    SchemaContext again = ctxFor(db);
    shell::RecrearTablaUsuarios(again);
    EXPECT_EQ(again.statements(), 0);
}

TEST(UsuariosUpgrade, MissingAdministratorIsAddedWithTheConfiguredPassword)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    ASSERT_TRUE(db.execDdl(kOldLayout));
    ASSERT_TRUE(oldUser(db, "ANA", "PLANA", "Ana", 1, 0));

    SchemaContext ctx = ctxFor(db);
    shell::RecrearTablaUsuarios(ctx);
    db::Query q = db.query("SELECT * FROM USUARIOS WHERE login = 'ADMIN'");
    ASSERT_TRUE(q.next());
    // Configured as "inicial" and accepted as "INICIAL": the password has to match without regard
    // to the case it was configured in.
    EXPECT_TRUE(shell::ValidaPassword("INICIAL", q.text("password")));
    EXPECT_EQ(q.text("nombre"), "Administrador");
    EXPECT_EQ(q.integer("activado"), 1);
    EXPECT_EQ(q.integer("p_reportes"), 1);
    // NULL here means the NOT NULL of the old column was lifted before the administrator was
    // inserted.
    EXPECT_TRUE(q.isNull("PDOCUMENTOS"));
}

TEST(UsuariosUpgrade, CurrentLayoutIsLeftAloneButItsPasswordWidened)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    QString ddl = shell::ddlUsuarios();
    // The searched text must match ddlUsuarios() exactly, case included; otherwise nothing is
    // replaced and the column starts out at 200 already.
    ddl.replace("[password] [varchar](200)", "[password] [varchar](20)");
    ASSERT_TRUE(db.execDdl(ddl));
    QStringList cols = {"login", "password", "nombre", "sucursal", "Activado", "p_todo"};
    cols += shell::columnasPermisos();
    // Values pair with cols by position, giving ('ANA','X','Ana',0,0,0,...), so the three texts
    // must stay the first three columns.
    QStringList marks(cols.size(), "0");
    marks[0] = "'ANA'";
    marks[1] = "'X'";
    marks[2] = "'Ana'";
    ASSERT_TRUE(db.exec("INSERT INTO USUARIOS (" + cols.join(",") + ") VALUES (" + marks.join(",") + ")"));

    SchemaContext ctx = ctxFor(db);
    shell::RecrearTablaUsuarios(ctx);
    EXPECT_EQ(db.columnInfo("USUARIOS", "password")->length, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS").toInt(), 1); // no administrator added
    EXPECT_EQ(db.scalar("SELECT login FROM USUARIOS").toString(), "ANA");

    SchemaContext again = ctxFor(db);
    shell::RecrearTablaUsuarios(again);
    EXPECT_EQ(again.statements(), 0);
}

TEST(UsuariosUpgrade, NoTableGetsTheCurrentLayoutAndNoPasswordMeansNoAdministratorRow)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP"));
    // Built without ctxFor, which would set an administrator password.
    SchemaContext ctx(db);
    ctx.adminPassword.clear();
    shell::RecrearTablaUsuarios(ctx);
    EXPECT_TRUE(db.columnInfo("USUARIOS", "p_visualizar_documentos").has_value());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS").toInt(), 0);
}
