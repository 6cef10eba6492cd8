#include "Fixture.h"

#include "shell/core/RestauracionesAbandonadas.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace nuv;

namespace {

// A name of the kind restores give their roles, new for each call.
QString rolDeRestauracion()
{
    QString hex = QUuid::createUuid().toString(QUuid::Id128).left(16);
    hex[0] = QLatin1Char('1');
    return QString(shell::kPrefijoRestauracion) + hex;
}

bool existeEsquema(db::Db& db, const QString& nombre)
{
    return db.scalar("SELECT 1 FROM pg_namespace WHERE nspname = ?", {nombre}).isValid();
}

bool existeRol(db::Db& db, const QString& nombre)
{
    return db.scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {nombre}).isValid();
}

QString columnaDe(db::Db& db, const QString& esquema)
{
    return db.scalar("SELECT column_name FROM information_schema.columns WHERE table_schema = ? AND table_name = 't'",
                     {esquema})
        .toString();
}

std::unique_ptr<db::Db> entraComo(test::TestDatabase& t, const QString& usuario)
{
    db::ConnectionSettings cs = t.settings();
    cs.user = usuario;
    cs.password.clear();
    QString e;
    std::unique_ptr<db::Db> c = db::Db::open(cs, &e);
    EXPECT_TRUE(c) << e.toStdString();
    return c;
}

} // namespace

// Any login may take any advisory lock, and restore roles' names (with the
// lock number in them) are readable by all. Another login holding the lock
// of a leftover role keeps nothing: the role, logged in still as old
// versions left it, is shut out and dropped with its schema, and the company
// an interrupted load replaced is put back.
TEST(RestauracionesAbandonadas, AnotherLoginsLockKeepsNothingAndTheLeftoverRoleIsShutOutFirst)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "restores of the embedded database leave nothing on a server";
    db::Db& d = t->db();
    const QString rol = rolDeRestauracion();
    const QString intruso = "nuv_prueba_intruso_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    test::RolesDePrueba roles{d, {rol, intruso}};
    ASSERT_TRUE(d.exec("CREATE ROLE " + intruso + " LOGIN") && d.exec("CREATE ROLE " + rol + " LOGIN") &&
                d.exec("CREATE SCHEMA " + rol + " AUTHORIZATION " + rol) &&
                d.exec("CREATE SCHEMA nuv_prueba_emp") && d.exec("CREATE TABLE nuv_prueba_emp.t (cargada integer)") &&
                d.exec("ALTER TABLE nuv_prueba_emp.t OWNER TO " + rol) && d.exec("CREATE SCHEMA nuv_prueba_emp_nuv_anterior") &&
                d.exec("CREATE TABLE nuv_prueba_emp_nuv_anterior.t (buena integer)"))
        << d.lastError().toStdString();
    std::unique_ptr<db::Db> ajena = entraComo(*t, intruso);
    std::unique_ptr<db::Db> delRol = entraComo(*t, rol);
    ASSERT_TRUE(ajena && delRol);
    ASSERT_TRUE(ajena->scalar("SELECT pg_advisory_lock(?)", {*shell::LlaveRestauracion(rol)}).isValid())
        << ajena->lastError().toStdString();

    const QVariant oid = d.scalar("SELECT oid::bigint FROM pg_roles WHERE rolname = ?", {rol});

    shell::LimpiaRestauracionesAbandonadas(d);
    EXPECT_FALSE(existeRol(d, rol));
    EXPECT_FALSE(existeEsquema(d, rol));
    EXPECT_EQ(d.scalar("SELECT count(*) FROM pg_stat_activity WHERE usesysid::bigint = ?", {oid}).toInt(), 0);
    EXPECT_FALSE(delRol->scalar("SELECT 1").isValid());
    EXPECT_EQ(columnaDe(d, "nuv_prueba_emp"), "buena");
    EXPECT_FALSE(existeEsquema(d, "nuv_prueba_emp_nuv_anterior"));
}

// A company an earlier version set aside goes back only when what took its
// place is a load that never ended (nothing there yet, or what a restore
// role loaded), and only when the program's user set it aside. A restore
// that ended and failed only to drop the copy keeps the company in use, with
// everything entered since.
TEST(RestauracionesAbandonadas, ACompanySetAsideGoesBackOnlyWhenItsLoadNeverEnded)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "restores of the embedded database leave nothing on a server";
    db::Db& d = t->db();
    const QString intruso = "nuv_prueba_intruso_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    test::RolesDePrueba roles{d, {intruso}};
    ASSERT_TRUE(d.exec("CREATE ROLE " + intruso));
    enum class Empresa { EnUso, Cargada, Vacia, Falta };
    struct Caso {
        const char* que;
        Empresa empresa;
        bool apartadaPorOtro;
        const char* queda;       // the company's column afterwards ("" none)
        bool apartadaQueda;
    } casos[] = {
        {"restore ended, copy not dropped", Empresa::EnUso, false, "nueva", true},
        {"killed while the restore role loaded", Empresa::Cargada, false, "vieja", false},
        {"killed before anything was loaded", Empresa::Vacia, false, "vieja", false},
        {"killed right after setting it aside", Empresa::Falta, false, "vieja", false},
        {"set aside by another login", Empresa::Cargada, true, "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const QString rol = rolDeRestauracion();
        roles.nombres << rol;
        ASSERT_TRUE(d.exec("CREATE ROLE " + rol + " NOLOGIN") && d.exec("CREATE SCHEMA nuv_prueba_emp_nuv_anterior") &&
                    d.exec("CREATE TABLE nuv_prueba_emp_nuv_anterior.t (vieja integer)") &&
                    d.exec("INSERT INTO nuv_prueba_emp_nuv_anterior.t VALUES (1)"))
            << d.lastError().toStdString();
        if (c.empresa != Empresa::Falta)
            ASSERT_TRUE(d.exec("CREATE SCHEMA nuv_prueba_emp"));
        if (c.empresa == Empresa::EnUso || c.empresa == Empresa::Cargada)
            ASSERT_TRUE(d.exec("CREATE TABLE nuv_prueba_emp.t (nueva integer)") && d.exec("INSERT INTO nuv_prueba_emp.t VALUES (2)"));
        if (c.empresa == Empresa::Cargada)
            ASSERT_TRUE(d.exec("ALTER TABLE nuv_prueba_emp.t OWNER TO " + rol));
        else // so that it is a role of this database's restore
            ASSERT_TRUE(d.exec("CREATE TABLE public.nuv_prueba_otra (a integer)") && d.exec("ALTER TABLE public.nuv_prueba_otra OWNER TO " + rol));
        if (c.apartadaPorOtro)
            ASSERT_TRUE(d.exec("ALTER SCHEMA nuv_prueba_emp_nuv_anterior OWNER TO " + intruso) &&
                        d.exec("ALTER TABLE nuv_prueba_emp_nuv_anterior.t OWNER TO " + intruso));

        shell::LimpiaRestauracionesAbandonadas(d);
        EXPECT_FALSE(existeRol(d, rol));
        EXPECT_EQ(columnaDe(d, "nuv_prueba_emp"), QString::fromLatin1(c.queda));
        EXPECT_EQ(existeEsquema(d, "nuv_prueba_emp_nuv_anterior"), c.apartadaQueda);
        if (QByteArray(c.queda) == "nueva")
            EXPECT_EQ(d.scalar("SELECT nueva FROM nuv_prueba_emp.t").toInt(), 2);
        d.exec("DROP SCHEMA IF EXISTS nuv_prueba_emp CASCADE");
        d.exec("DROP SCHEMA IF EXISTS nuv_prueba_emp_nuv_anterior CASCADE");
        d.exec("DROP TABLE IF EXISTS public.nuv_prueba_otra");
    }
}
