#include "Instalacion.h"

#include "mantenimiento/FrmRespaldoNuv.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/RestaurarBase.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
