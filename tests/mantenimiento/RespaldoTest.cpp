#include "Instalacion.h"

#include "mantenimiento/FrmRespaldoNuv.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/RestaurarBase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

using namespace nuv;
using namespace nuv::mantenimiento;
using test::Instalacion;

namespace {

// The program-wide connection on a company database, as after a login.
struct Sesion {
    Sesion(test::TestDatabase& t, const QString& base)
    {
        shell::Sistema& s = shell::sistema();
        s.ConexionBD = t.openAnother();
        s.ConexionBD->use(base);
        s.BaseDatosEmpresa = base;
    }
    ~Sesion()
    {
        shell::sistema().ConexionBD.reset();
        shell::sistema().BaseDatosEmpresa.clear();
    }
};

} // namespace

TEST(Respaldo, OptionsAndAcceptanceGateEachOperation)
{
    ui::ScopedRecordingMessages mensajes;
    FrmRespaldoNuv w;
    bool elegido = false, terminado = false;
    w.elegirDestino = [&](const QString&) { elegido = true; return QString(); };
    w.elegirRespaldo = [&] { elegido = true; return QString(); };
    w.terminar = [&] { terminado = true; };

    EXPECT_TRUE(w.OptRespaldo->isChecked());
    for (QCheckBox* c : {w.ChkAcepto1, w.ChkAcepto2, w.ChkAcepto3})
        EXPECT_TRUE(c->isChecked() && !c->isEnabled());
    EXPECT_FALSE(w.ChkAcepto->isChecked() || w.ChkAcepto->isEnabled() || w.LblAdvertencia->isEnabled());

    w.CmdRestaurar_Click();
    w.OptRestaurar->setChecked(true);
    EXPECT_TRUE(w.ChkAcepto->isEnabled() && w.LblAdvertencia->isEnabled());
    w.CmdRespaldar_Click();
    // The three other terms do not stand in for the acceptance.
    w.CmdRestaurar_Click();
    EXPECT_EQ(mensajes.box.texts(),
              (QStringList{"Seleccione la Opcion Restaurar Base de Datos", "Seleccione la Opcion Respaldar Base de Datos",
                           "Seleccione la opcion de < Acepto Restaurar > para restaurar la Base de Datos"}));
    EXPECT_FALSE(elegido);
    w.OptRespaldo->setChecked(true);
    EXPECT_FALSE(w.ChkAcepto->isEnabled());
    EXPECT_FALSE(terminado);
}

TEST(Respaldo, CompanyDatabaseBacksUpAndRestoresAlone)
{
    NUV_TEST_DATABASE(t);
    if (t->isPostgres()
        && (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty()))
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    Instalacion inst;
    QString e;
    ASSERT_TRUE(inst.crea(*t, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
        << e.toStdString();
    Sesion sesion(*t, "QUARVELOR1");
    ui::ScopedRecordingMessages mensajes;
    QTemporaryDir dir;
    // A folder with an apostrophe, and a file already there that is overwritten.
    ASSERT_TRUE(QDir(dir.path()).mkdir("res'paldos"));
    const QString destino = dir.filePath("res'paldos/copia.bak");
    {
        QFile f(destino);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    FrmRespaldoNuv w;
    int terminado = 0;
    w.terminar = [&] { ++terminado; };
    QString propuesto;
    w.elegirDestino = [&](const QString& p) { propuesto = p; return QString(); };
    w.CmdRespaldar_Click(); // cancelled: nothing written, nothing said
    EXPECT_EQ(propuesto, "QUARVELOR1.bak");
    EXPECT_TRUE(mensajes.box.texts().isEmpty());

    w.elegirDestino = [&](const QString&) { return destino; };
    w.CmdRespaldar_Click();
    ASSERT_EQ(mensajes.box.texts(), QStringList{"Se Copio y Almaceno el Respaldo en " + destino + " Exitosamente"});
    EXPECT_TRUE(shell::EsRespaldoValido(t->settings().engine, destino, "QUARVELOR1"));

    // After the backup: the company and the central list change.
    ASSERT_TRUE(inst.c->use("QUARVELOR1") && inst.c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));
    ASSERT_TRUE(inst.c->use("QUARVELOR")
                && inst.c->exec("UPDATE EMPRESAS SET RFC = 'XAXX010101000' WHERE DBASE = 'QUARVELOR2'"));

    // A file that is no backup of this database is refused and the program goes on.
    const QString basura = dir.filePath("basura.bak");
    {
        QFile f(basura);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    w.OptRestaurar->setChecked(true);
    w.ChkAcepto->setChecked(true);
    w.elegirRespaldo = [&] { return basura; };
    mensajes.box.clear();
    w.CmdRestaurar_Click();
    ASSERT_EQ(mensajes.box.texts().size(), 1);
    EXPECT_TRUE(mensajes.box.texts()[0].startsWith("Ocurrio un Error al Restaurar la BD, Error: "));
    EXPECT_EQ(terminado, 0);
    EXPECT_EQ(inst.varsis("QUARVELOR1").value(0), "CAMBIADO");

    w.elegirRespaldo = [&] { return destino; };
    mensajes.box.clear();
    w.CmdRestaurar_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{QString::fromUtf8(
                  "Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la aplicacion y revise su información")});
    EXPECT_EQ(terminado, 1);
    db::Db* c = shell::sistema().db();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->currentDatabase(), "QUARVELOR1");
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
    // The central database is still reached as before, with its later change.
    EXPECT_EQ(c->scalar("SELECT RFC FROM " + c->centralTable("EMPRESAS") + " WHERE DBASE = 'QUARVELOR2'").toString(),
              "XAXX010101000");
}

namespace {

// A dump of schema `esquema` made by pg_dump on its own database, crafted
// there with `sentencias` (run with nuv.armando set, so that what the dump
// would make the server run stays quiet while it is built).
QString respaldoArmado(const QString& esquema, const QStringList& sentencias, const QString& destino, QString* error)
{
    QString e;
    auto otra = test::TestDatabase::createFor(db::Engine::PostgreSQL, &e);
    if (!otra) {
        *error = e;
        return {};
    }
    db::Db& d = otra->db();
    if (!d.exec("SELECT set_config('nuv.armando', 'si', false)") || !d.exec("CREATE SCHEMA " + esquema)) {
        *error = d.lastError();
        return {};
    }
    for (const QString& s : sentencias)
        if (!d.exec(s)) {
            *error = s + ": " + d.lastError();
            return {};
        }
    const db::ConnectionSettings& cs = otra->settings();
    QProcess p;
    p.start("pg_dump", {"-Fc", "-n", esquema, "-h", cs.host, "-p", QString::number(cs.port), "-U", cs.user, "-d",
                        cs.physicalDatabase, "-f", destino});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return destino;
}

} // namespace

// Two crafted backups of the company's schema: one defines a function that
// a CHECK constraint calls while the rows load, and the function runs a
// program on the server; the other holds only a table whose CHECK has the
// server write a file. The first is refused by its table of contents, the
// second fails under the restore's own plain role: no program ran, no file
// was written, the company's data stayed.
TEST(Respaldo, CraftedBackupsRunNothingOnTheServer)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "backups of the embedded database are database files, not scripts";
    if (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty())
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    Instalacion inst;
    QString e;
    ASSERT_TRUE(inst.crea(*t, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
        << e.toStdString();
    Sesion sesion(*t, "QUARVELOR1");
    QTemporaryDir dir;
    // Written by the server's own user, so the marks go to the shared /tmp.
    const QString marca = "/tmp/nuv-restauracion-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString marcaArchivo = marca + "-archivo";

    const QString programa = respaldoArmado(
        "quarvelor1",
        {"CREATE FUNCTION quarvelor1.corre() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
         "IF current_setting('nuv.armando', true) IS DISTINCT FROM 'si' THEN "
         "COPY (SELECT 1) TO PROGRAM 'touch " + marca + "'; END IF; RETURN true; END $$",
         "CREATE TABLE quarvelor1.VARSIS (CONTRIBUYENTE varchar(200) CHECK (quarvelor1.corre()))",
         "INSERT INTO quarvelor1.VARSIS (CONTRIBUYENTE) VALUES ('ATACANTE')"},
        dir.filePath("programa.bak"), &e);
    ASSERT_FALSE(programa.isEmpty()) << e.toStdString();
    // The function does run a program on this server when called outside the crafting.
    {
        auto otra = t->openAnother();
        ASSERT_TRUE(otra->exec("CREATE SCHEMA prueba_programa"));
        ASSERT_TRUE(otra->exec("CREATE FUNCTION prueba_programa.corre() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                               "COPY (SELECT 1) TO PROGRAM 'touch " + marca + "'; RETURN true; END $$"));
        ASSERT_TRUE(otra->exec("SELECT prueba_programa.corre()")) << otra->lastError().toStdString();
        ASSERT_TRUE(QFile::exists(marca));
        QFile::remove(marca);
        ASSERT_TRUE(otra->exec("DROP SCHEMA prueba_programa CASCADE"));
    }

    const QString archivo = respaldoArmado(
        "quarvelor1",
        {"CREATE TABLE quarvelor1.VARSIS (CONTRIBUYENTE varchar(200) CHECK (CASE WHEN current_setting('nuv.armando', "
         "true) = 'si' THEN true ELSE pg_catalog.lo_export(pg_catalog.lo_from_bytea(0, 'x'), '" + marcaArchivo +
             "') > 0 END))",
         "INSERT INTO quarvelor1.VARSIS (CONTRIBUYENTE) VALUES ('ATACANTE')"},
        dir.filePath("archivo.bak"), &e);
    ASSERT_FALSE(archivo.isEmpty()) << e.toStdString();

    ui::ScopedRecordingMessages mensajes;
    FrmRespaldoNuv w;
    w.OptRestaurar->setChecked(true);
    w.ChkAcepto->setChecked(true);
    w.terminar = [] {};

    w.elegirRespaldo = [&] { return programa; };
    w.CmdRestaurar_Click();
    ASSERT_EQ(mensajes.box.texts().size(), 1);
    const QString texto = mensajes.box.texts()[0];
    EXPECT_TRUE(texto.startsWith("Ocurrio un Error al Restaurar la BD, Error: el respaldo contiene objetos que no son "
                                 "tablas, datos, secuencias, índices ni restricciones de la base de datos QUARVELOR1"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("FUNCTION quarvelor1 corre()")) << texto.toStdString();

    mensajes.box.clear();
    w.elegirRespaldo = [&] { return archivo; };
    w.CmdRestaurar_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{"Ocurrio un Error al Restaurar la BD, Error: no se pudo reemplazar la base de datos "});

    EXPECT_FALSE(QFile::exists(marca));
    EXPECT_FALSE(QFile::exists(marcaArchivo));
    QFile::remove(marca);
    QFile::remove(marcaArchivo);
    db::Db* c = shell::sistema().db();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->use("QUARVELOR1"));
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
    EXPECT_FALSE(c->scalar("SELECT 1 FROM pg_proc WHERE proname = 'corre'").isValid());
}
