/*
 * Opens the central database through AbreConexionSQL on a real engine and checks what that does to
 * the issuer row in VARSIS. A test gets its database and a fresh Sistema from
 * NUV_CENTRAL_DATABASE, then registra sets the taxpayer. That has to come before a successful
 * open, because the open compares VARSIS with those fields or fills the table from them. Where the
 * open may fail, the row is seeded and read back through a second connection, which does not
 * depend on the state under test.
 */
#include "Fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace nuv;
using nuv::test::count;

namespace {

// QVariant rather than QString, so that a NULL column can be told from an empty text.
struct Varsis {
    QVariant empresa, contribuyente, rfc;
};

// Reads the first row only and without an ORDER BY, so it suits a VARSIS of one row. An empty
// table gives three invalid QVariants, whose isNull() is also true: a null EMPRESA alone does not
// prove that a row exists.
Varsis leeVarsis(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT EMPRESA, CONTRIBUYENTE, RFC FROM VARSIS"));
    Varsis v;
    if (q.next())
        v = {q.value(QStringLiteral("EMPRESA")), q.value(QStringLiteral("CONTRIBUYENTE")), q.value(QStringLiteral("RFC"))};
    return v;
}

} // namespace

TEST(Conexion, EmptyIssuerTableGetsTheRegisteredTaxpayer)
{
    NUV_CENTRAL_DATABASE(t, s);
    test::registra(s, QStringLiteral("Comercializadora O'Hara S.A."), QStringLiteral("COH010101AB1"));
    ASSERT_TRUE(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral));
    ASSERT_TRUE(s.db());
    EXPECT_EQ(s.db()->currentDatabase(), shell::kBaseDatosCentral);
    EXPECT_EQ(count(*s.db(), QStringLiteral("VARSIS")), 1);
    db::Query q = s.db()->query(QStringLiteral("SELECT * FROM VARSIS"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("CONTRIBUYENTE")), QStringLiteral("Comercializadora O'Hara S.A."));
    EXPECT_EQ(q.text(QStringLiteral("COLONIA")), QStringLiteral("Centro"));
    EXPECT_EQ(q.text(QStringLiteral("REMITENTE")), QStringLiteral("facturas@ejemplo.mx"));
    EXPECT_EQ(q.text(QStringLiteral("PAIS")), QStringLiteral("México"));
    // The first open inserts the row but leaves EMPRESA NULL; only the second open, which finds
    // the row, fills it.
    EXPECT_TRUE(q.isNull(QStringLiteral("EMPRESA")));
    // Lets go of the result before the connection it was read from is opened again.
    q = db::Query();

    // The next start matches the name with its apostrophe and fills EMPRESA once.
    s.DireccionRegistro.clear();
    s.Instalacion.RFCDistribuidor = QStringLiteral("DIS010101AA1");
    ASSERT_TRUE(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral));
    EXPECT_EQ(count(*s.db(), QStringLiteral("VARSIS")), 1);
    EXPECT_EQ(leeVarsis(*s.db()).empresa.toString(), QStringLiteral("Comercializadora O'Hara S.A."));
    EXPECT_EQ(s.DireccionRegistro, QStringLiteral("Av. Juárez 10")); // read back from VARSIS
    EXPECT_EQ(s.RFCDistribuidor, QStringLiteral("DIS010101AA1"));

    // A trade name that differs from CONTRIBUYENTE has to survive the third open. Filling EMPRESA
    // whenever it differed, and not just when it is NULL, would overwrite it at each start.
    ASSERT_TRUE(s.db()->exec(QStringLiteral("UPDATE VARSIS SET EMPRESA = ?"), {QStringLiteral("Nombre comercial")}));
    ASSERT_TRUE(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral));
    EXPECT_EQ(leeVarsis(*s.db()).empresa.toString(), QStringLiteral("Nombre comercial"));
}

TEST(Conexion, RowOfAnotherTaxpayerOrRfcIsLeftAlone)
{
    // The name alone decides the result, compared exactly: with "Uno S.A." stored, "UNO S.A." is
    // refused although the RFC matches. Another RFC under the same name still opens, but EMPRESA
    // then stays NULL, so filling it takes a match of both.
    struct Case {
        const char* what;
        const char* nombre;
        const char* rfc;
        bool result;
    } cases[] = {
        {"same name, other RFC", "Uno S.A.", "OTR010101AA1", true},
        {"other name", "Otro S.A.", "UNO010101AA1", false},
        {"same name in other case", "UNO S.A.", "UNO010101AA1", false},
    };
    for (const Case& c : cases) {
        // A new database for each case, so that each starts with an empty VARSIS and the row count
        // of 1 below holds.
        NUV_CENTRAL_DATABASE(t, s);
        auto db = t->openAnother();
        ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, RFC) VALUES (?, ?)"),
                             {QStringLiteral("Uno S.A."), QStringLiteral("UNO010101AA1")}));
        test::registra(s, QString::fromUtf8(c.nombre), QString::fromUtf8(c.rfc));
        EXPECT_EQ(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral), c.result) << c.what;
        const Varsis v = leeVarsis(*db);
        // This would hold for an empty table as well; the checks of name and RFC that follow show
        // that the row is still there.
        EXPECT_TRUE(v.empresa.isNull()) << c.what;
        EXPECT_EQ(v.contribuyente.toString(), QStringLiteral("Uno S.A.")) << c.what;
        EXPECT_EQ(v.rfc.toString(), QStringLiteral("UNO010101AA1")) << c.what;
        EXPECT_EQ(count(*db, QStringLiteral("VARSIS")), 1) << c.what;
    }
}

TEST(Conexion, NullNameAndMissingDatabaseReportFalse)
{
    NUV_CENTRAL_DATABASE(t, s);
    test::registra(s, QStringLiteral("Uno S.A."), QStringLiteral("UNO010101AA1"));
    EXPECT_FALSE(shell::AbreConexionSQL(s, t->settings(), QStringLiteral("NOEXISTE")));

    auto db = t->openAnother();
    ASSERT_TRUE(db->use(shell::kBaseDatosCentral));
    // The RFC matches but CONTRIBUYENTE is NULL. Such a row counts as one of another taxpayer, not
    // as an empty table: the open fails, gives a reason in error and adds no second row.
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO VARSIS (RFC) VALUES (?)"), {QStringLiteral("UNO010101AA1")}));
    QString error;
    EXPECT_FALSE(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(*db, QStringLiteral("VARSIS")), 1);
}

// An earlier version killed while it restored the central database left the
// old one set aside and, in its place, nothing yet or what its restore role
// loaded: a VARSIS with a trigger. Opening the connection, and the
// start-up's ensuring of the central database before it, put the old one
// back before anything there is read or written: it is not taken for an
// empty one to complete, and the trigger never fires.
TEST(Conexion, CentralDatabaseALoadNeverFinishedIsPutBackBeforeItIsTouched)
{
    for (const bool cargada : {true, false}) {
        SCOPED_TRACE(cargada ? "loaded with a trigger, connection opened" : "nothing loaded yet, start-up");
        NUV_CENTRAL_DATABASE(t, s);
        if (!t->isPostgres())
            GTEST_SKIP() << "restores of the embedded database leave nothing on a server";
        db::Db& d = t->db();
        // The "f" and the first 15 of the UUID's 32 hex digits make 16 hex digits after the
        // prefix. Roles are shared by the whole server, so the random part keeps runs apart.
        const QString rol = QStringLiteral("nuv_restaura_f") + QUuid::createUuid().toString(QUuid::Id128).left(15);
        // Declared after t and s and so destroyed before them: the roles are dropped while d is
        // still open, also when an ASSERT leaves the test early.
        test::RolesDePrueba roles{d, {rol}};
        // MARCA is inserted before the rename and so travels with the old schema, which makes it
        // the mark to look for at the end. The INSERT grant to PUBLIC lets the trigger record a
        // firing whichever user it runs as.
        ASSERT_TRUE(d.exec("INSERT INTO quarvelor.empresas (contribuyente, rfc, dbase) VALUES ('MARCA', 'MAR010101AA1', "
                           "'QUARVELOR')") &&
                    d.exec("ALTER SCHEMA quarvelor RENAME TO quarvelor_nuv_anterior") && d.exec("CREATE SCHEMA quarvelor") &&
                    (cargada || d.exec("CREATE ROLE " + rol + " LOGIN")) &&
                    d.exec("CREATE TABLE public.nuv_prueba_disparos (quien text)") &&
                    d.exec("GRANT INSERT ON public.nuv_prueba_disparos TO PUBLIC"))
            << d.lastError().toStdString();
        // The loading role and what it owns appear together: a role of the
        // server that owns nothing is one any other database's start-up on
        // that server may clear away as abandoned.
        if (cargada)
            ASSERT_TRUE(d.begin() && d.exec("CREATE ROLE " + rol + " LOGIN") &&
                        d.exec("CREATE TABLE quarvelor.varsis (LIKE quarvelor_nuv_anterior.varsis)") &&
                        d.exec("CREATE FUNCTION quarvelor.dispara() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT "
                               "INTO public.nuv_prueba_disparos VALUES (current_user); RETURN NEW; END$$") &&
                        d.exec("CREATE TRIGGER dispara BEFORE INSERT OR UPDATE ON quarvelor.varsis FOR EACH ROW EXECUTE "
                               "FUNCTION quarvelor.dispara()") &&
                        d.exec("ALTER TABLE quarvelor.varsis OWNER TO " + rol) &&
                        d.exec("ALTER FUNCTION quarvelor.dispara() OWNER TO " + rol) && d.commit())
                << d.lastError().toStdString();
        else // a role of this database's restore
            ASSERT_TRUE(d.exec("CREATE TABLE public.nuv_prueba_otra (a integer)") &&
                        d.exec("ALTER TABLE public.nuv_prueba_otra OWNER TO " + rol));

        test::registra(s, QStringLiteral("Uno S.A."), QStringLiteral("UNO010101AA1"));
        // Only the case with nothing loaded goes through the start-up's creation. In the loaded
        // case AbreConexionSQL has to put the old database back by itself.
        if (!cargada) {
            ui::ScopedRecordingMessages m;
            ASSERT_TRUE(shell::CrearBaseDatosCentral(s, t->settings())) << m.box.texts().join("\n").toStdString();
        }
        ASSERT_TRUE(shell::AbreConexionSQL(s, t->settings(), shell::kBaseDatosCentral));
        EXPECT_EQ(count(d, QStringLiteral("public.nuv_prueba_disparos")), 0);
        EXPECT_FALSE(d.scalar("SELECT 1 FROM pg_namespace WHERE nspname = 'quarvelor_nuv_anterior'").isValid());
        EXPECT_FALSE(d.scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {rol}).isValid());
        // tgisinternal leaves out the triggers PostgreSQL makes for constraints, so only one made
        // with CREATE TRIGGER would be found.
        EXPECT_FALSE(d.scalar("SELECT 1 FROM pg_trigger WHERE NOT tgisinternal").isValid());
        EXPECT_EQ(s.db()->scalar("SELECT count(*) FROM EMPRESAS WHERE CONTRIBUYENTE = 'MARCA'").toInt(), 1);
        // The old VARSIS had no row yet, so the registered taxpayer here was written after the old
        // database was back in place.
        EXPECT_EQ(leeVarsis(*s.db()).contribuyente.toString(), QStringLiteral("Uno S.A."));
        // s outlives roles in this scope. Closing its connection here keeps it from being open
        // while the destructor of roles drops them.
        s.ConexionBD.reset();
    }
}
