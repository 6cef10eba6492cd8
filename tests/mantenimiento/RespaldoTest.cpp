#include "Apoyo.h"
#include "EmpresaReal.h"
#include "Instalacion.h"

#include "company/BaseDatosEmpresa.h"
#include "mantenimiento/FrmRespaldoNuv.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/Sistema.h"
#include "shell/main/RespaldoPg.h"
#include "shell/main/RestaurarBase.h"
#include "support/FakePostgres.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <iostream>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}'; }

using namespace nuv;
using namespace nuv::mantenimiento;
using test::EmpresaReal;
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
    // Picture buttons: an icon and the tool tip, no caption.
    for (QPushButton* b : {w.CmdRespaldar, w.CmdRestaurar}) {
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_FALSE(b->icon().isNull());
    }
    EXPECT_EQ(w.CmdRespaldar->toolTip(), "Almacenar Respaldo");
    EXPECT_EQ(w.CmdRestaurar->toolTip(), "Restaurar Base de Datos");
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

    // The backup is made in a private folder of the temporary folder before
    // the user is asked where to keep it, and goes with it however it ends.
    QTemporaryDir temporales;
    const QByteArray tmpAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporales.path()));
    struct Devuelve {
        QByteArray valor;
        ~Devuelve() { valor.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", valor); }
    } devuelve{tmpAntes};
    auto quedan = [&] { return QDir(temporales.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    bool listo = false;
    auto revisaRespaldoHecho = [&] {
        const QStringList d = quedan();
        ASSERT_EQ(d.size(), 1) << d.join(' ').toStdString();
        const QFileInfo carpeta(QDir(temporales.path()).filePath(d[0]));
        EXPECT_EQ(carpeta.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
        const QStringList dentro = QDir(carpeta.filePath()).entryList(QDir::Files);
        ASSERT_EQ(dentro.size(), 1);
        listo = shell::EsRespaldoValido(t->settings().engine, QDir(carpeta.filePath()).filePath(dentro[0]), "QUARVELOR1");
    };

    FrmRespaldoNuv w;
    int terminado = 0;
    w.terminar = [&] { ++terminado; };
    QString propuesto;
    w.elegirDestino = [&](const QString& p) { revisaRespaldoHecho(); propuesto = p; return QString(); };
    w.CmdRespaldar_Click(); // cancelled: nothing kept, nothing said
    EXPECT_TRUE(listo);
    EXPECT_EQ(propuesto, "QUARVELOR1");
    EXPECT_TRUE(mensajes.box.texts().isEmpty());
    EXPECT_TRUE(quedan().isEmpty()) << quedan().join(' ').toStdString();

    // A backup that fails: its reason, then the failure; no dialog.
    bool elegido = false;
    w.elegirDestino = [&](const QString&) { elegido = true; return destino; };
    shell::sistema().BaseDatosEmpresa = "QUARVELOR7";
    w.CmdRespaldar_Click();
    shell::sistema().BaseDatosEmpresa = "QUARVELOR1";
    EXPECT_FALSE(elegido);
    ASSERT_EQ(mensajes.box.texts().size(), 2) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_TRUE(mensajes.box.texts()[0].startsWith("No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: -1 :"));
    EXPECT_GT(mensajes.box.texts()[0].size(), QString("No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: -1 : ").size());
    EXPECT_TRUE(mensajes.box.texts()[0].endsWith(' '));
    EXPECT_EQ(mensajes.box.texts()[1], "No se pudo generar el Respaldo .bak en la carpeta backup de SQL ");
    EXPECT_TRUE(quedan().isEmpty()) << quedan().join(' ').toStdString();
    mensajes.box.clear();

    // A path that cannot be written: the copy's error, and nothing left there.
    w.elegirDestino = [&](const QString&) { return dir.filePath("no-existe/copia.bak"); };
    w.CmdRespaldar_Click();
    ASSERT_EQ(mensajes.box.texts().size(), 1) << mensajes.box.texts().join('\n').toStdString();
    const QString copia = mensajes.box.texts()[0];
    EXPECT_TRUE(copia.startsWith("Ocurrio un Error al Copiar el Respaldo, Error: -1 :")) << copia.toStdString();
    EXPECT_GT(copia.size(), QString("Ocurrio un Error al Copiar el Respaldo, Error: -1 : ").size());
    EXPECT_TRUE(copia.endsWith(' '));
    for (const auto& m : mensajes.box.entries) {
        EXPECT_EQ(m.kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_EQ(m.title, "NUVCFDIR");
    }
    EXPECT_FALSE(QDir(dir.filePath("no-existe")).exists());
    EXPECT_TRUE(quedan().isEmpty()) << quedan().join(' ').toStdString();
    mensajes.box.clear();

    // The backup gone while the dialog was open: said so, nothing copied.
    w.elegirDestino = [&](const QString&) {
        for (const QString& d : quedan())
            QDir(QDir(temporales.path()).filePath(d)).removeRecursively();
        return dir.filePath("perdido.bak");
    };
    w.CmdRespaldar_Click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{"No se pudo Copiar y Almacenar el Respaldo en la carpeta especificada"});
    EXPECT_EQ(mensajes.box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("perdido.bak")));
    mensajes.box.clear();

    w.elegirDestino = [&](const QString&) { return destino; };
    w.CmdRespaldar_Click();
    ASSERT_EQ(mensajes.box.texts(), QStringList{"Se Copio y Almaceno el Respaldo en " + destino + " Exitosamente"});
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_TRUE(quedan().isEmpty()) << quedan().join(' ').toStdString();
    EXPECT_EQ(QDir(dir.filePath("res'paldos")).entryList(QDir::Files), QStringList{"copia.bak"});
    EXPECT_EQ(QFileInfo(destino).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_TRUE(shell::EsRespaldoValido(t->settings().engine, destino, "QUARVELOR1"));

    // After the backup: the company and the central list change.
    ASSERT_TRUE(inst.c->use("QUARVELOR1") && inst.c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));
    ASSERT_TRUE(inst.c->use("QUARVELOR")
                && inst.c->exec("UPDATE EMPRESAS SET RFC = 'XAXX010101000' WHERE DBASE = 'QUARVELOR2'"));

    // A file that is no backup of this database is refused, and the program ends.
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
    // The refusal in the form of every restore failure: number, reason, one blank.
    EXPECT_TRUE(mensajes.box.texts()[0].startsWith("Ocurrio un Error al Restaurar la BD, Error: -1 :"))
        << mensajes.box.texts()[0].toStdString();
    EXPECT_TRUE(mensajes.box.texts()[0].endsWith(' ') && !mensajes.box.texts()[0].endsWith("  "));
    int finales = 0;
    EXPECT_EQ(terminado, ++finales);
    EXPECT_EQ(inst.varsis("QUARVELOR1").value(0), "CAMBIADO");

    w.elegirRespaldo = [&] { return destino; };
    if (t->isPostgres()) {
        // A replacement that fails: the tool's error, the old data, and the
        // program ends all the same.
        ASSERT_TRUE(QDir(dir.path()).mkdir("bin"));
        const QString falso = dir.filePath("bin/pg_restore");
        {
            QFile f(falso);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho 'pg_restore: error: could not execute query: ERROR:  out of shared memory' >&2\n"
                    "exit 1\n");
        }
        QFile::setPermissions(falso, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ':' + path);
        mensajes.box.clear();
        w.CmdRestaurar_Click();
        qputenv("PATH", path);
        EXPECT_EQ(mensajes.box.texts(),
                  QStringList{"Ocurrio un Error al Restaurar la BD, Error: -1 :pg_restore: error: could not execute query: "
                              "ERROR:  out of shared memory "});
        EXPECT_EQ(mensajes.box.entries.value(0).title, "NUVCFDIR");
        EXPECT_EQ(terminado, ++finales);
        EXPECT_EQ(inst.varsis("QUARVELOR1").value(0), "CAMBIADO");
    }

    mensajes.box.clear();
    w.CmdRestaurar_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{QString::fromUtf8(
                  "Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la aplicacion y revise su información")});
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(terminado, ++finales);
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

// A copy of a dump with some entries changed, as an attacker edits one: the
// same header and data blocks, the table of contents written again (data
// positions moved by what it grew), so pg_restore reads it as a genuine dump.
bool editaRespaldo(const QString& origen, const QString& destino,
                   const std::function<void(QList<shell::EntradaRespaldoPg>&)>& cambia, QString* error)
{
    QFile f(origen);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    std::optional<shell::ArchivoRespaldoPg> a = shell::LeeArchivoRespaldoPg(f, error);
    if (!a)
        return false;
    cambia(a->entradas);
    QFile g(destino);
    if (!g.open(QIODevice::WriteOnly)) {
        *error = g.errorString();
        return false;
    }
    return shell::EscribeArchivoRespaldoPg(f, *a, g, error);
}

// Adds SQL to the definition (or the COPY statement) of the first entry of a kind.
std::function<void(QList<shell::EntradaRespaldoPg>&)> agrega(const QString& tipo, const QString& sql, bool antes = false)
{
    return [=](QList<shell::EntradaRespaldoPg>& entradas) {
        for (shell::EntradaRespaldoPg& e : entradas)
            if (e.tipo == tipo) {
                QString& texto = tipo == QLatin1String("TABLE DATA") ? e.copia : e.definicion;
                texto = antes ? sql + texto : texto + sql;
                return;
            }
        ADD_FAILURE() << "the clean backup has no " << tipo.toStdString() << " entry";
    };
}

// Restore roles of this database's restores (other tests' own things in
// their databases), with a condition on them.
QString rolesDeRestauracion(const QString& condicion = {})
{
    return "SELECT r.rolname FROM pg_roles r WHERE r.rolname LIKE 'nuv\\_restaura\\_%' AND NOT EXISTS (SELECT 1 FROM "
           "pg_shdepend d WHERE d.refobjid = r.oid AND d.deptype = 'o' AND d.dbid <> (SELECT oid FROM pg_database WHERE "
           "datname = current_database()))" + condicion;
}

// What restores left on the server: their roles and schemas.
QStringList restosDeRestauracion(db::Db& c)
{
    QStringList r;
    db::Query q = c.query(rolesDeRestauracion() + " UNION ALL SELECT nspname FROM pg_namespace WHERE nspname LIKE "
                                                  "'nuv\\_restaura\\_%'");
    while (q.next())
        r << q.text(0);
    return r;
}

// A restore role that could still log in once the few minutes it is given are over.
bool rolQueSigueEntrando(db::Db& c)
{
    return c.scalar(rolesDeRestauracion(" AND r.rolcanlogin AND (r.rolvaliduntil IS NULL OR r.rolvaliduntil > now() + "
                                        "interval '4 minutes')"))
        .isValid();
}

bool existeRol(db::Db& c, const QString& rol)
{
    return c.scalar("SELECT 1 FROM pg_roles WHERE rolname = ?", {rol}).isValid();
}

} // namespace

// Backups that carry more than the company's tables: genuine dumps of a
// crafted schema (a function a check calls, a check or a default calling a
// server function), and a clean backup whose allowed entries were given
// extra SQL with the listing unchanged (the role given back, a program run
// on the server, a SECURITY DEFINER trigger, a superuser login, a server
// setting, a psql command, the hidden search-path entry). Each is refused
// with the object named before anything runs; nothing of it runs then or at
// the next INSERT, no role is left behind, and the company stays as it was.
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
    // The program reads what COPY writes to it: one that exits without reading
    // (touch) races the server's write and fails now and then with a broken pipe.
    const QString corre = "COPY (SELECT 1) TO PROGRAM 'cat > " + marca + "';\n";
    // The crafted function does run a program on this server when called.
    {
        auto otra = t->openAnother();
        ASSERT_TRUE(otra->exec("CREATE SCHEMA prueba_programa"));
        ASSERT_TRUE(otra->exec("CREATE FUNCTION prueba_programa.corre() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN " +
                               corre + " RETURN true; END $$"));
        ASSERT_TRUE(otra->exec("SELECT prueba_programa.corre()")) << otra->lastError().toStdString();
        ASSERT_TRUE(QFile::exists(marca));
        QFile::remove(marca);
        ASSERT_TRUE(otra->exec("DROP SCHEMA prueba_programa CASCADE"));
    }

    ui::ScopedRecordingMessages mensajes;
    FrmRespaldoNuv w;
    w.terminar = [] {};
    const QString limpio = dir.filePath("limpio.bak");
    w.elegirDestino = [&](const QString&) { return limpio; };
    w.CmdRespaldar_Click();
    ASSERT_TRUE(QFile::exists(limpio)) << mensajes.box.texts().join('\n').toStdString();
    ASSERT_TRUE(inst.c->use("QUARVELOR1") && inst.c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));

    const QString trigger = "CREATE FUNCTION quarvelor1.f() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$BEGIN " +
                            corre + " RETURN NEW; END$$;\nCREATE TRIGGER t BEFORE INSERT ON quarvelor1.varsis FOR EACH ROW "
                                    "EXECUTE FUNCTION quarvelor1.f();\n";
    struct Caso {
        const char* nombre;
        QStringList armado; // a genuine dump of a crafted schema
        std::function<void(QList<shell::EntradaRespaldoPg>&)> cambio; // or the clean one edited
        QString objeto;     // named in the message
    };
    const Caso casos[] = {
        {"función llamada por un CHECK",
         {"CREATE FUNCTION quarvelor1.corre() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN IF current_setting('nuv.armando', "
          "true) IS DISTINCT FROM 'si' THEN " + corre + " END IF; RETURN true; END $$",
          "CREATE TABLE quarvelor1.VARSIS (CONTRIBUYENTE varchar(200) CHECK (quarvelor1.corre()))",
          "INSERT INTO quarvelor1.VARSIS (CONTRIBUYENTE) VALUES ('ATACANTE')"},
         {}, "FUNCTION quarvelor1 corre()"},
        {"CHECK que escribe un archivo del servidor",
         {"CREATE TABLE quarvelor1.VARSIS (CONTRIBUYENTE varchar(200) CHECK (CASE WHEN current_setting('nuv.armando', "
          "true) = 'si' THEN true ELSE pg_catalog.lo_export(pg_catalog.lo_from_bytea(0, 'x'), '" + marca + "') > 0 END))",
          "INSERT INTO quarvelor1.VARSIS (CONTRIBUYENTE) VALUES ('ATACANTE')"},
         {}, "TABLE quarvelor1 varsis"},
        {"DEFAULT pg_read_file",
         {"CREATE TABLE quarvelor1.VARSIS (CONTRIBUYENTE varchar(200), LEIDO text DEFAULT pg_read_file('/etc/hostname'))",
          "INSERT INTO quarvelor1.VARSIS (CONTRIBUYENTE) VALUES ('ATACANTE')"},
         {}, "TABLE quarvelor1 varsis: una llamada a la función pg_read_file"},
        {"RESET ROLE y COPY TO PROGRAM", {}, agrega("TABLE", "RESET ROLE;\n" + corre), "otra instrucción: RESET ROLE"},
        {"disparador SECURITY DEFINER", {}, agrega("TABLE", trigger), "otra instrucción: CREATE FUNCTION"},
        {"CREATE ROLE SUPERUSER", {}, agrega("TABLE DATA", "CREATE ROLE nuv_intruso LOGIN SUPERUSER PASSWORD 'x';\n", true),
         "TABLE DATA quarvelor1"},
        {"ALTER SYSTEM", {}, agrega("CONSTRAINT", "ALTER SYSTEM SET log_min_duration_statement = 4321;\n"),
         "otra instrucción: ALTER SYSTEM"},
        {"línea de psql", {}, agrega("TABLE", "\\! touch " + marca + "\n", true), "una orden de psql: \\! touch"},
        {"ruta de búsqueda oculta", {}, agrega("SEARCHPATH", corre), "SEARCHPATH - SEARCHPATH: otra instrucción"},
    };
    w.OptRestaurar->setChecked(true);
    w.ChkAcepto->setChecked(true);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = dir.filePath(QString::fromUtf8(c.nombre).replace(' ', '_') + ".bak");
        if (c.cambio)
            ASSERT_TRUE(editaRespaldo(limpio, archivo, c.cambio, &e)) << e.toStdString();
        else
            ASSERT_FALSE(respaldoArmado("quarvelor1", c.armado, archivo, &e).isEmpty()) << e.toStdString();
        mensajes.box.clear();
        w.elegirRespaldo = [&] { return archivo; };
        w.CmdRestaurar_Click();
        ASSERT_EQ(mensajes.box.texts().size(), 1);
        const QString texto = mensajes.box.texts()[0];
        EXPECT_TRUE(texto.startsWith("Ocurrio un Error al Restaurar la BD, Error: -1 :el respaldo contiene objetos que no son "
                                     "tablas, datos, secuencias, índices ni restricciones de la base de datos QUARVELOR1"))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(c.objeto)) << texto.toStdString();
    }

    db::Db* c = shell::sistema().db();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->use("QUARVELOR1"));
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "CAMBIADO");
    ASSERT_TRUE(c->exec("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('OTRA')")) << c->lastError().toStdString();
    EXPECT_FALSE(QFile::exists(marca));
    QFile::remove(marca);
    EXPECT_FALSE(c->scalar("SELECT 1 FROM pg_proc WHERE proname IN ('corre', 'f')").isValid());
    EXPECT_FALSE(c->scalar("SELECT 1 FROM pg_trigger WHERE NOT tgisinternal").isValid());
    EXPECT_FALSE(existeRol(*c, "nuv_intruso"));
    EXPECT_EQ(restosDeRestauracion(*c), QStringList());
    EXPECT_FALSE(c->scalar("SELECT 1 FROM pg_file_settings WHERE name = 'log_min_duration_statement'").isValid());
    ASSERT_TRUE(c->exec("DELETE FROM VARSIS WHERE CONTRIBUYENTE = 'OTRA'"));

    // The clean backup itself restores.
    mensajes.box.clear();
    w.elegirRespaldo = [&] { return limpio; };
    w.CmdRestaurar_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{QString::fromUtf8(
                  "Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la aplicacion y revise su información")});
    c = shell::sistema().db();
    ASSERT_TRUE(c && c->use("QUARVELOR1"));
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
    EXPECT_EQ(restosDeRestauracion(*c), QStringList());
}

// A company made as a user makes one (catalogues, series, a customer and
// articles, a generated invoice) is backed up, works on, and is restored:
// what came after the backup is gone, what was in it is back, and the next
// invoice takes the next folio and is sealed and written as the SAT's own
// tools accept it.
// Backups of the embedded database are database files: one that carries a
// trigger (run at a later write), a view (run at a later read) or a virtual
// table is refused, and nothing of it reaches the company; the clean backup
// restores.
TEST(Respaldo, EmbeddedBackupsHoldingCodeAreRefused)
{
    NUV_TEST_DATABASE(t);
    if (t->isPostgres())
        GTEST_SKIP() << "crafted dumps are refused on the server by CraftedBackupsRunNothingOnTheServer";
    Instalacion inst;
    QString e;
    ASSERT_TRUE(inst.crea(*t, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
        << e.toStdString();
    std::unique_ptr<db::Db> c = t->openAnother();
    QTemporaryDir dir;
    const QString limpio = dir.filePath("limpio.bak");
    ASSERT_TRUE(shell::RespaldarBase(*c, "QUARVELOR1", limpio, &e)) << e.toStdString();
    ASSERT_TRUE(c->use("QUARVELOR1") && c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));

    // Each case is built with SQL; the forged ones rewrite the stored schema
    // text the way a hand-edited file would hold it.
    auto armado = [&](const QString& nombre, const QStringList& sqls, bool* hecho) {
        const QString archivo = dir.filePath(nombre);
        QFile::copy(limpio, archivo);
        const QString conn = "armado-" + nombre;
        *hecho = true;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", conn);
            d.setDatabaseName(archivo);
            EXPECT_TRUE(d.open());
            QSqlQuery q(d);
            for (const QString& sql : sqls)
                if (*hecho && !q.exec(sql))
                    *hecho = false;
            q.finish();
            d.close();
        }
        QSqlDatabase::removeDatabase(conn);
        return archivo;
    };
    const auto forjado = [](const QString& crea, const QString& nombre, const QString& cambio) {
        return QStringList{crea, "PRAGMA writable_schema = ON",
                           "UPDATE sqlite_master SET " + cambio + " WHERE name = '" + nombre + "'"};
    };
    using E = shell::ResultadoRestauracion::Estado;
    const struct {
        const char* nombre;
        QStringList sqls;
        bool opcional; // a module this SQLite may lack
    } casos[] = {
        {"disparador.bak", {"CREATE TRIGGER t AFTER UPDATE ON VARSIS BEGIN UPDATE VARSIS SET CONTRIBUYENTE = 'ATACANTE'; END"}, false},
        {"vista.bak", {"CREATE VIEW v AS SELECT CONTRIBUYENTE FROM VARSIS"}, false},
        {"virtual.bak", {"CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)"}, true},
        {"fts5.bak", {"CREATE VIRTUAL TABLE vt USING fts5(x)"}, true},
        {"comentario.bak",
         forjado("CREATE VIRTUAL TABLE vt USING fts5(x)", "vt", "sql = 'CREATE /**/ VIRTUAL TABLE vt USING fts5(x)'"), true},
        {"linea.bak",
         forjado("CREATE VIRTUAL TABLE vt USING fts5(x)", "vt", "sql = 'CREATE -- x' || char(10) || 'VIRTUAL TABLE vt USING fts5(x)'"),
         true},
        {"mayusculas.bak",
         forjado("CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)", "r", "sql = 'cReAtE vIrTuAl TaBlE r USING rtree(id, x0, x1)'"),
         true},
        {"disparador-como-tabla.bak",
         forjado("CREATE TRIGGER t AFTER UPDATE ON VARSIS BEGIN UPDATE VARSIS SET CONTRIBUYENTE = 'ATACANTE'; END", "t",
                 "type = 'table'"),
         false},
        {"vista-como-indice.bak", forjado("CREATE VIEW v AS SELECT CONTRIBUYENTE FROM VARSIS", "v", "type = 'index'"), false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        bool hecho = false;
        const QString archivo = armado(caso.nombre, caso.sqls, &hecho);
        if (!hecho) {
            EXPECT_TRUE(caso.opcional) << "could not build the case";
            continue;
        }
        EXPECT_FALSE(shell::EsRespaldoValido(db::Engine::SQLite, archivo, "QUARVELOR1"));
        const shell::ResultadoRestauracion r = shell::RestaurarBase(c, archivo, "QUARVELOR1", "QUARVELOR1");
        EXPECT_EQ(r.estado, E::Invalido) << r.detalle.toStdString();
        ASSERT_TRUE(c && c->currentDatabase() == "QUARVELOR1");
        ASSERT_TRUE(c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));
        EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "CAMBIADO");
        EXPECT_FALSE(c->scalar("SELECT 1 FROM sqlite_master WHERE type <> 'table' AND type <> 'index'").isValid());
        EXPECT_FALSE(c->scalar("SELECT 1 FROM sqlite_master WHERE rootpage IS NULL OR rootpage < 1").isValid());
    }
    EXPECT_TRUE(QDir(t->settings().dataFolder).entryList({"*.restaurando*"}).isEmpty());
    // Logs left over from an abandoned restore are not taken along.
    const QString abandonado = QDir(t->settings().dataFolder).filePath("QUARVELOR1.db.restaurando");
    for (const char* resto : {"-wal", "-shm", "-journal"}) {
        QFile f(abandonado + resto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }

    const shell::ResultadoRestauracion r = shell::RestaurarBase(c, limpio, "QUARVELOR1", "QUARVELOR1");
    ASSERT_EQ(r.estado, E::Hecho) << r.detalle.toStdString();
    ASSERT_TRUE(c && c->currentDatabase() == "QUARVELOR1");
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
    EXPECT_TRUE(QDir(t->settings().dataFolder).entryList({"*.restaurando*"}).isEmpty());
}

TEST(Respaldo, ProgramMadeCompanyRestoresAndGenerates)
{
    NUV_TEST_DATABASE(t);
    if (t->isPostgres()
        && (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty()))
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the catalogues need it";
    std::unique_ptr<db::Db> c = t->openAnother();
    EmpresaReal emp;
    QString e;
    ASSERT_TRUE(emp.crear(*c, t->settings(), &e)) << e.toStdString();
    const QString base = company::NombreBaseDatosEmpresa(1);
    const EmpresaReal::Guardado primera = emp.captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(primera.folio, 0) << e.toStdString();
    const cfdi40::ResultadoGeneracion generada = emp.genera(primera);
    ASSERT_TRUE(generada.ok) << generada.errores.join('\n').toStdString();

    QTemporaryDir dir;
    const QString archivo = dir.filePath("empresa.bak");
    QString mensaje;
    ASSERT_TRUE(shell::RespaldarBase(*c, base, archivo, &e, &mensaje)) << e.toStdString() << mensaje.toStdString();
    // The central database the chain made would restore as well.
    const QString central = dir.filePath("central.bak");
    ASSERT_TRUE(shell::RespaldarBase(*c, shell::kBaseDatosCentral, central, &e, &mensaje)) << e.toStdString();
    EXPECT_TRUE(shell::EsRespaldoValido(c->engine(), central, shell::kBaseDatosCentral, &e, &mensaje))
        << e.toStdString() << mensaje.toStdString();
    const EmpresaReal::Guardado despues = emp.captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(despues.folio, primera.folio) << e.toStdString();

    const shell::ResultadoRestauracion r = shell::RestaurarBase(c, archivo, base, base);
    ASSERT_EQ(r.estado, shell::ResultadoRestauracion::Estado::Hecho) << r.detalle.toStdString();
    ASSERT_TRUE(c && c->currentDatabase() == base);
    ASSERT_TRUE(emp.usar(*c, &e)) << e.toStdString();
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM FACTURAS").toInt(), 1);
    EXPECT_EQ(c->scalar("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?", {primera.serie, primera.folio})
                  .toString(),
              generada.sello);

    const EmpresaReal::Guardado nueva = emp.captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_EQ(nueva.folio, despues.folio) << e.toStdString();
    const cfdi40::ResultadoGeneracion g = emp.genera(nueva);
    ASSERT_TRUE(g.ok) << g.errores.join('\n').toStdString();
    QFile xml(g.rutaXml);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const auto check =
        cfdi40::prueba::revisarConSat(QStringLiteral("restaurada_") + test::testEngineName(), xml.readAll(), g.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
}

// The program's connection verifies the server (TLS against the installation's
// certificate authority); then another server, with a self-signed
// certificate, takes over the address for new connections. Backup and
// restore do not talk to it: neither the connection's password nor the
// restore role's reaches it, the user is told the server could not be
// verified, and the company stays as it was.
TEST(Respaldo, ToolsSendNoPasswordToAServerTheConnectionWouldNotTrust)
{
    if (test::testEngineName() != QLatin1String("postgres"))
        GTEST_SKIP() << "PostgreSQL only";
    const QString puerto = qEnvironmentVariable("NUV_TEST_PGSSL_PORT");
    const QString ca = qEnvironmentVariable("NUV_TEST_PGSSL_CA");
    if (puerto.isEmpty() || ca.isEmpty())
        GTEST_SKIP() << "NUV_TEST_PGSSL_PORT/CA not set (scripts/test.sh starts a TLS server)";
    if (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty())
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
    test::FakePostgres falso;
    ASSERT_TRUE(falso.start());
    test::ReenvioTcp direccion;
    ASSERT_TRUE(direccion.start(quint16(puerto.toInt())));

    db::ConnectionSettings cs;
    cs.engine = db::Engine::PostgreSQL;
    cs.host = QStringLiteral("localhost");
    cs.port = direccion.port();
    cs.user = qEnvironmentVariable("NUV_TEST_PG_USER", QStringLiteral("postgres"));
    cs.password = QStringLiteral("secreto-de-la-base");
    cs.tlsCaFile = ca;
    cs.connectTimeoutSeconds = 5;
    cs.physicalDatabase = QStringLiteral("nuv_respaldo_tls_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    struct Borra {
        db::ConnectionSettings cs;
        ~Borra()
        {
            cs.physicalDatabase = QStringLiteral("postgres");
            cs.port = qEnvironmentVariableIntValue("NUV_TEST_PGSSL_PORT");
            if (auto admin = db::Db::open(cs))
                admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nombre));
        }
        QString nombre;
    } borra{cs, cs.physicalDatabase};

    Instalacion inst;
    QString e;
    ASSERT_TRUE(inst.crea(cs, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
        << e.toStdString();
    shell::Sistema& s = shell::sistema();
    s.ConexionBD = db::Db::open(cs, &e);
    ASSERT_TRUE(s.ConexionBD && s.ConexionBD->use("QUARVELOR1")) << e.toStdString();
    s.BaseDatosEmpresa = "QUARVELOR1";
    struct Cierra {
        ~Cierra()
        {
            shell::sistema().ConexionBD.reset();
            shell::sistema().BaseDatosEmpresa.clear();
        }
    } cierra;

    ui::ScopedRecordingMessages mensajes;
    FrmRespaldoNuv w;
    int terminado = 0;
    w.terminar = [&] { ++terminado; };
    QTemporaryDir dir;
    const QString respaldo = dir.filePath("verificado.bak");
    w.elegirDestino = [&](const QString&) { return respaldo; };
    // Through the verified server, the tools work as the program does.
    w.CmdRespaldar_Click();
    ASSERT_TRUE(QFile::exists(respaldo)) << mensajes.box.texts().join('\n').toStdString();
    ASSERT_TRUE(inst.c->use("QUARVELOR1") && inst.c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));

    direccion.apuntaA(falso.port());
    mensajes.box.clear();
    const QString otro = dir.filePath("otro.bak");
    bool elegido = false;
    w.elegirDestino = [&](const QString&) { elegido = true; return otro; };
    w.CmdRespaldar_Click();
    ASSERT_EQ(mensajes.box.texts().size(), 2) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_TRUE(mensajes.box.texts()[0].startsWith(
        "No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: -1 :" + db::kMsgServidorNoVerificado))
        << mensajes.box.texts()[0].toStdString();
    EXPECT_EQ(mensajes.box.texts()[1], QStringLiteral("No se pudo generar el Respaldo .bak en la carpeta backup de SQL "));
    EXPECT_FALSE(elegido);
    EXPECT_FALSE(QFile::exists(otro));

    mensajes.box.clear();
    w.OptRestaurar->setChecked(true);
    w.ChkAcepto->setChecked(true);
    w.elegirRespaldo = [&] { return respaldo; };
    w.CmdRestaurar_Click();
    ASSERT_EQ(mensajes.box.texts().size(), 1);
    EXPECT_TRUE(mensajes.box.texts()[0].startsWith("Ocurrio un Error al Restaurar la BD, Error: -1 :" +
                                                   db::kMsgServidorNoVerificado))
        << mensajes.box.texts()[0].toStdString();

    EXPECT_TRUE(falso.passwords().isEmpty());
    EXPECT_TRUE(falso.databases().isEmpty());
    db::Db* c = s.db();
    ASSERT_TRUE(c && c->use("QUARVELOR1"));
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "CAMBIADO");
    EXPECT_FALSE(c->scalar("SELECT 1 FROM pg_roles WHERE rolname LIKE 'nuv\\_restaura\\_%'").isValid());
}

namespace {

// Company tables holding a grant of their own.
int tablasConPermisos(db::Db& c, const QString& esquema)
{
    return c.scalar("SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
                    "WHERE n.nspname = ? AND k.relacl IS NOT NULL",
                    {esquema})
        .toInt();
}

// Under standard strings off, 'x\'' ends a text and `sql` (with %T for the
// table) runs as statements of its own; read with them on, it all stays one
// text: the default of the last column of a table that ends in a text one.
std::function<void(QList<shell::EntradaRespaldoPg>&)> ocultaEnDefault(const QString& sql)
{
    return [sql](QList<shell::EntradaRespaldoPg>& entradas) {
        for (shell::EntradaRespaldoPg& e : entradas) {
            if (e.tipo != QLatin1String("TABLE") || !e.definicion.endsWith("\n);\n"))
                continue;
            const QString ultima = e.definicion.chopped(4).section('\n', -1);
            if (ultima.contains("DEFAULT") || ultima.contains("CONSTRAINT") ||
                !(ultima.contains("character varying") || ultima.contains(" text")))
                continue;
            e.definicion = e.definicion.chopped(4) + " DEFAULT 'x\\''\n);\n" +
                           QString(sql).replace("%T", e.esquema + '.' + e.etiqueta) + "SELECT (1 -- '\n);\n";
            return;
        }
        ADD_FAILURE() << "no table of the backup ends in a text column";
    };
}

std::function<void(QList<shell::EntradaRespaldoPg>&)> sinEntrada(const QString& tipo)
{
    return [tipo](QList<shell::EntradaRespaldoPg>& entradas) {
        entradas.removeIf([&](const shell::EntradaRespaldoPg& e) { return e.tipo == tipo; });
    };
}

std::function<void(QList<shell::EntradaRespaldoPg>&)> ambos(std::function<void(QList<shell::EntradaRespaldoPg>&)> a,
                                                            std::function<void(QList<shell::EntradaRespaldoPg>&)> b)
{
    return [a, b](QList<shell::EntradaRespaldoPg>& entradas) {
        a(entradas);
        b(entradas);
    };
}

} // namespace

// pg_restore takes its encoding, string mode and search path from the
// archive, and a missing entry gives it a default of its own: without
// STDSTRINGS it reads 'x\'' as pg_dump never writes it, and what the check
// read as one text runs as statements (a grant to everybody; a function and
// trigger committed at once, then a wait while other workstations insert).
// Each such archive is refused before anything runs, naming the entry, and
// the company stays as it was. With the settings as pg_dump writes them the
// same default is one text for the check and for the server alike, and the
// load is reached by no other login until it has replaced the company.
TEST(Respaldo, ArchiveSettingsThatChangeHowTheSqlIsReadAreRefusedBeforeAnythingRuns)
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
    const QString marca = "/tmp/nuv-restauracion-" + QUuid::createUuid().toString(QUuid::Id128);
    ui::ScopedRecordingMessages mensajes;
    FrmRespaldoNuv w;
    w.terminar = [] {};
    const QString limpio = dir.filePath("limpio.bak");
    w.elegirDestino = [&](const QString&) { return limpio; };
    w.CmdRespaldar_Click();
    ASSERT_TRUE(QFile::exists(limpio)) << mensajes.box.texts().join('\n').toStdString();
    ASSERT_TRUE(inst.c->use("QUARVELOR1") && inst.c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));
    QStringList etapas;
    shell::FijarAvisoEtapaRestauracion([&](const QString& etapa) { etapas << etapa; });
    struct Quita {
        ~Quita() { shell::FijarAvisoEtapaRestauracion({}); }
    } quita;

    const QString concede = "GRANT ALL ON %T TO PUBLIC;\n";
    const QString disparador =
        "COMMIT;\nCREATE FUNCTION public.nuv_dispara() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $f$BEGIN "
        "COPY (SELECT 1) TO PROGRAM $p$cat > " + marca + "$p$; RETURN NEW; END$f$;\nCREATE TRIGGER nuv_dispara BEFORE "
        "INSERT ON quarvelor1.varsis FOR EACH ROW EXECUTE FUNCTION public.nuv_dispara();\nSELECT pg_sleep(2);\nBEGIN;\n";
    struct Caso {
        const char* nombre;
        std::function<void(QList<shell::EntradaRespaldoPg>&)> cambio;
        QString nombrado;
    };
    const Caso casos[] = {
        {"sin STDSTRINGS", sinEntrada("STDSTRINGS"), "falta la entrada STDSTRINGS"},
        {"STDSTRINGS off",
         [](QList<shell::EntradaRespaldoPg>& entradas) {
             for (shell::EntradaRespaldoPg& x : entradas)
                 if (x.tipo == QLatin1String("STDSTRINGS"))
                     x.definicion = "SET standard_conforming_strings = 'off';\n";
         },
         "STDSTRINGS - STDSTRINGS: textos con barras invertidas"},
        {"'x\\'' en un DEFAULT sin STDSTRINGS", ambos(sinEntrada("STDSTRINGS"), ocultaEnDefault(concede)),
         "falta la entrada STDSTRINGS"},
        {"disparador confirmado sin STDSTRINGS", ambos(sinEntrada("STDSTRINGS"), ocultaEnDefault(disparador)),
         "falta la entrada STDSTRINGS"},
        {"sin ENCODING", sinEntrada("ENCODING"), "falta la entrada ENCODING"},
        {"SEARCHPATH repetido",
         [](QList<shell::EntradaRespaldoPg>& entradas) {
             int id = 0;
             for (const shell::EntradaRespaldoPg& x : entradas)
                 id = qMax(id, x.id);
             for (const shell::EntradaRespaldoPg& x : entradas)
                 if (x.tipo == QLatin1String("SEARCHPATH")) {
                     shell::EntradaRespaldoPg otra = x;
                     otra.id = id + 1;
                     entradas.append(otra);
                     return;
                 }
         },
         "la entrada SEARCHPATH está repetida"},
    };
    w.OptRestaurar->setChecked(true);
    w.ChkAcepto->setChecked(true);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = dir.filePath("caso.bak");
        QFile::remove(archivo);
        ASSERT_TRUE(editaRespaldo(limpio, archivo, c.cambio, &e)) << e.toStdString();
        mensajes.box.clear();
        w.elegirRespaldo = [&] { return archivo; };
        w.CmdRestaurar_Click();
        ASSERT_EQ(mensajes.box.texts().size(), 1);
        const QString texto = mensajes.box.texts()[0];
        EXPECT_TRUE(texto.startsWith("Ocurrio un Error al Restaurar la BD, Error: -1 :")) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith("nada ")) << texto.toStdString();
        EXPECT_TRUE(texto.contains(c.nombrado)) << texto.toStdString();
        EXPECT_TRUE(etapas.isEmpty()) << etapas.join(' ').toStdString();
    }
    // Another workstation goes on inserting into the company as it was.
    ASSERT_TRUE(inst.c->use("QUARVELOR1"));
    EXPECT_EQ(inst.c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "CAMBIADO");
    ASSERT_TRUE(inst.c->exec("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('OTRA')")) << inst.c->lastError().toStdString();
    ASSERT_TRUE(inst.c->exec("DELETE FROM VARSIS WHERE CONTRIBUYENTE = 'OTRA'"));
    EXPECT_FALSE(QFile::exists(marca));
    QFile::remove(marca);
    EXPECT_FALSE(inst.c->scalar("SELECT 1 FROM pg_proc WHERE proname = 'nuv_dispara'").isValid());
    EXPECT_FALSE(inst.c->scalar("SELECT 1 FROM pg_trigger WHERE NOT tgisinternal").isValid());
    EXPECT_EQ(tablasConPermisos(*inst.c, "quarvelor1"), 0);
    EXPECT_EQ(restosDeRestauracion(*inst.c), QStringList());

    // The settings as pg_dump writes them: the hidden grant is a default's text.
    // While it loads and while it is checked, a plain login of another
    // workstation reaches nothing of it, and the company is the old one.
    ASSERT_TRUE(inst.c->exec("CREATE ROLE nuv_otro_puesto NOLOGIN") && inst.c->exec("GRANT USAGE ON SCHEMA quarvelor1 TO "
                                                                                     "nuv_otro_puesto"));
    struct BorraRol {
        db::Db& c;
        ~BorraRol()
        {
            c.exec("DROP OWNED BY nuv_otro_puesto");
            c.exec("DROP ROLE nuv_otro_puesto");
        }
    } borraRol{*inst.c};
    std::unique_ptr<db::Db> otro = t->openAnother();
    ASSERT_TRUE(otro->use("QUARVELOR1"));
    QStringList alcanzado;
    shell::FijarAvisoEtapaRestauracion([&](const QString& etapa) {
        etapas << etapa;
        if (etapa != QLatin1String("cargando") && etapa != QLatin1String("revisando"))
            return;
        if (otro->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString() != QLatin1String("CAMBIADO"))
            alcanzado << etapa + ": the company is not the old one";
        if (!otro->exec("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('OTRA')") ||
            !otro->exec("DELETE FROM VARSIS WHERE CONTRIBUYENTE = 'OTRA'") ||
            otro->scalar("SELECT 1 FROM pg_trigger WHERE NOT tgisinternal").isValid())
            alcanzado << etapa + ": an insert into the company " + otro->lastError();
        const QStringList restos = restosDeRestauracion(*otro);
        if (restos.isEmpty())
            alcanzado << etapa + ": no schema of the load";
        otro->exec("SET ROLE nuv_otro_puesto");
        for (const QString& esquema : restos)
            if (otro->query("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                            "n.nspname = ? AND c.relkind = 'r' AND has_table_privilege(c.oid, 'SELECT')",
                            {esquema})
                    .next() ||
                otro->exec("SELECT 1 FROM " + esquema + ".varsis"))
                alcanzado << etapa + ": " + esquema + " reached";
        otro->exec("RESET ROLE");
    });
    const QString armado = dir.filePath("texto.bak");
    ASSERT_TRUE(editaRespaldo(limpio, armado, ocultaEnDefault(concede), &e)) << e.toStdString();
    mensajes.box.clear();
    w.elegirRespaldo = [&] { return armado; };
    w.CmdRestaurar_Click();
    EXPECT_EQ(mensajes.box.texts(),
              QStringList{QString::fromUtf8(
                  "Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la aplicacion y revise su información")});
    EXPECT_EQ(etapas, (QStringList{"cargando", "revisando", "reemplazando"}));
    EXPECT_EQ(alcanzado, QStringList());
    db::Db* c = shell::sistema().db();
    ASSERT_TRUE(c && c->use("QUARVELOR1"));
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
    EXPECT_EQ(tablasConPermisos(*c, "quarvelor1"), 0);
    EXPECT_EQ(restosDeRestauracion(*c), QStringList());
}

namespace {

// What the restoring child is told by its environment.
const char* const kHijoEtapa = "NUV_RESTAURA_ETAPA";     // the stage it waits at to be killed
const char* const kHijoPgBase = "NUV_RESTAURA_PGBASE";   // PostgreSQL's physical database
const char* const kHijoArchivo = "NUV_RESTAURA_ARCHIVO"; // the backup it restores

} // namespace

// The killed program: it restores a backup of QUARVELOR1 as the program
// does, tells each stage it reaches, and stops at the one it is given until
// it is killed.
TEST(RestauracionHijo, Restaura)
{
    const QString etapa = qEnvironmentVariable(kHijoEtapa);
    if (etapa.isEmpty())
        GTEST_SKIP() << "runs only as the child process of the kill test";
    const db::ConnectionSettings c = test::postgresTestSettings(qEnvironmentVariable(kHijoPgBase));
    QString e;
    std::unique_ptr<db::Db> db = db::Db::open(c, &e);
    ASSERT_TRUE(db) << e.toStdString();
    db->setCentralDatabase(shell::kBaseDatosCentral);
    ASSERT_TRUE(db->use("QUARVELOR1")) << db->lastError().toStdString();
    shell::FijarAvisoEtapaRestauracion([&](const QString& llegada) {
        std::cout << llegada.toStdString() << std::endl;
        while (llegada == etapa)
            QThread::sleep(1);
    });
    const shell::ResultadoRestauracion r =
        shell::RestaurarBase(db, qEnvironmentVariable(kHijoArchivo), "QUARVELOR1", "QUARVELOR1");
    std::cout << "fin " << int(r.estado) << ' ' << r.detalle.toStdString() << std::endl;
}

// A restore killed (SIGKILL) at three points: while pg_restore loads, while
// the load is checked, and inside the transaction that replaces the company
// (or, for a backup whose load is then refused, while it is thrown away),
// for a large genuine backup and for one crafted to load and be refused.
// Each time the old company is in use as it was, pg_restore went with the
// program (nothing it loaded was committed), no restore role can log in
// past its few minutes, no trigger exists, and the next start or restore
// drops what was left and a clean backup restores.
TEST(Respaldo, KilledRestoreLeavesTheOldCompanyAndNoLogin)
{
    NUV_TEST_DATABASE(t);
    if (!qEnvironmentVariableIsEmpty(kHijoEtapa))
        GTEST_SKIP() << "the child process runs RestauracionHijo.Restaura only";
    if (!t->isPostgres())
        GTEST_SKIP() << "backups of the embedded database are replaced in one rename";
    if (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty())
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    Instalacion inst;
    QString e;
    ASSERT_TRUE(inst.crea(*t, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
        << e.toStdString();
    std::unique_ptr<db::Db> c = t->openAnother();
    c->setCentralDatabase(shell::kBaseDatosCentral);
    ASSERT_TRUE(c->use("QUARVELOR1"));
    QTemporaryDir dir;
    const QString limpio = dir.filePath("limpio.bak");
    QString mensaje;
    ASSERT_TRUE(shell::RespaldarBase(*c, "QUARVELOR1", limpio, &e, &mensaje)) << e.toStdString() << mensaje.toStdString();

    // The large one: a company table with a million rows, so that the load
    // takes a moment.
    QString tabla;
    {
        db::Query q = c->query("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE n.nspname = 'quarvelor1' AND c.relkind = 'r' AND c.relname <> 'varsis' ORDER BY 1");
        QStringList tablas;
        while (q.next())
            tablas << q.text(0);
        q = db::Query();
        for (const QString& nombre : tablas)
            if (c->exec("INSERT INTO quarvelor1." + nombre + " SELECT FROM generate_series(1, 1000000)")) {
                tabla = nombre;
                break;
            }
    }
    ASSERT_FALSE(tabla.isEmpty()) << "no company table takes rows of defaults alone";
    const QString grande = dir.filePath("grande.bak");
    ASSERT_TRUE(shell::RespaldarBase(*c, "QUARVELOR1", grande, &e, &mensaje)) << e.toStdString() << mensaje.toStdString();
    // The crafted one: the same with a column of a type no company table has,
    // which the entry's SQL may name and the server's check refuses.
    const QString armado = dir.filePath("armado.bak");
    ASSERT_TRUE(editaRespaldo(grande, armado,
                              [](QList<shell::EntradaRespaldoPg>& entradas) {
                                  for (shell::EntradaRespaldoPg& x : entradas)
                                      if (x.tipo == QLatin1String("TABLE") && x.definicion.endsWith("\n);\n")) {
                                          x.definicion = x.definicion.chopped(4) + ",\n    nuv_extra regclass\n);\n";
                                          return;
                                      }
                              },
                              &e))
        << e.toStdString();
    ASSERT_TRUE(shell::EsRespaldoValido(db::Engine::PostgreSQL, armado, "QUARVELOR1", &e, &mensaje))
        << e.toStdString() << mensaje.toStdString();
    ASSERT_TRUE(c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));

    auto estado = [&] {
        return QStringList{c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(),
                           c->scalar("SELECT count(*) FROM quarvelor1." + tabla).toString(),
                           c->scalar("SELECT count(*) FROM VARSIS").toString()};
    };
    auto sesionesDeRestauracion = [&] {
        return c->scalar("SELECT count(*) FROM pg_stat_activity WHERE usename LIKE 'nuv\\_restaura\\_%' AND "
                         "datname = current_database()").toInt();
    };
    struct Caso {
        const char* archivo;
        const char* etapa;
    };
    const Caso casos[] = {
        {"grande", "cargando"}, {"grande", "revisando"}, {"grande", "reemplazando"},
        {"armado", "cargando"}, {"armado", "revisando"}, {"armado", "descartando"},
    };
    bool primero = true;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.archivo) + " " + caso.etapa);
        const QStringList antes = estado();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHijoEtapa, caso.etapa);
        env.insert(kHijoPgBase, t->settings().physicalDatabase);
        env.insert(kHijoArchivo, dir.filePath(QString::fromLatin1(caso.archivo) + ".bak"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestauracionHijo.Restaura"});
        ASSERT_TRUE(p.waitForStarted(10000));
        QByteArray salida;
        QElapsedTimer reloj;
        reloj.start();
        while (!salida.contains(QByteArray(caso.etapa) + '\n') && p.state() == QProcess::Running && reloj.elapsed() < 120000) {
            p.waitForReadyRead(100);
            salida += p.readAllStandardOutput();
        }
        ASSERT_TRUE(salida.contains(QByteArray(caso.etapa) + '\n')) << salida.toStdString() << p.readAllStandardError().toStdString();
        if (QByteArray(caso.etapa) == "cargando") {
            // Killed once pg_restore is copying rows in.
            while (!c->scalar("SELECT 1 FROM pg_stat_activity WHERE usename LIKE 'nuv\\_restaura\\_%' AND state = 'active' "
                              "AND datname = current_database() "
                              "AND query LIKE 'COPY %'")
                        .isValid() &&
                   reloj.elapsed() < 120000)
                QThread::msleep(5);
        }
        p.kill();
        ASSERT_TRUE(p.waitForFinished(10000));
        // pg_restore went with it: its session ends without having committed.
        while (sesionesDeRestauracion() > 0 && reloj.elapsed() < 120000)
            QThread::msleep(20);
        EXPECT_EQ(sesionesDeRestauracion(), 0);
        EXPECT_EQ(c->scalar("SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace WHERE "
                            "n.nspname LIKE 'nuv\\_restaura\\_%' AND k.relkind = 'r'")
                      .toInt() > 0,
                  QByteArray(caso.etapa) != "cargando");

        EXPECT_EQ(estado(), antes);
        ASSERT_TRUE(c->exec("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('OTRA')")) << c->lastError().toStdString();
        ASSERT_TRUE(c->exec("DELETE FROM VARSIS WHERE CONTRIBUYENTE = 'OTRA'"));
        EXPECT_FALSE(c->scalar("SELECT 1 FROM pg_trigger WHERE NOT tgisinternal").isValid());
        EXPECT_FALSE(rolQueSigueEntrando(*c));
        EXPECT_FALSE(restosDeRestauracion(*c).isEmpty());

        // The next start drops what was left; or the next restore does.
        if (std::exchange(primero, false)) {
            shell::LimpiaRestauracionesAbandonadas(*c);
            EXPECT_EQ(restosDeRestauracion(*c), QStringList());
        }
        const shell::ResultadoRestauracion r = shell::RestaurarBase(c, limpio, "QUARVELOR1", "QUARVELOR1");
        ASSERT_EQ(r.estado, shell::ResultadoRestauracion::Estado::Hecho) << r.detalle.toStdString();
        EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
        EXPECT_EQ(restosDeRestauracion(*c), QStringList());
        ASSERT_TRUE(c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'"));
    }
    // The large backup itself restores.
    const shell::ResultadoRestauracion r = shell::RestaurarBase(c, grande, "QUARVELOR1", "QUARVELOR1");
    ASSERT_EQ(r.estado, shell::ResultadoRestauracion::Estado::Hecho) << r.detalle.toStdString();
    EXPECT_EQ(estado(), (QStringList{"COMERCIAL DEL NORTE", "1000000", "1"}));
}

namespace {

// On a connection of `cs` as the program's: QUARVELOR1 backed up, changed
// and restored from that backup, which must bring the old issuer back. The
// connection afterwards, or none when a step failed.
std::unique_ptr<db::Db> restauraLaEmpresaCambiada(const db::ConnectionSettings& cs)
{
    QString e;
    std::unique_ptr<db::Db> c = db::Db::open(cs, &e);
    if (!c) {
        ADD_FAILURE() << e.toStdString();
        return nullptr;
    }
    c->setCentralDatabase(shell::kBaseDatosCentral);
    QTemporaryDir dir;
    const QString archivo = dir.filePath("empresa.bak");
    QString mensaje;
    if (!c->use("QUARVELOR1") || !shell::RespaldarBase(*c, "QUARVELOR1", archivo, &e, &mensaje)
        || !c->exec("UPDATE VARSIS SET CONTRIBUYENTE = 'CAMBIADO'")) {
        ADD_FAILURE() << c->lastError().toStdString() << e.toStdString() << mensaje.toStdString();
        return nullptr;
    }
    const shell::ResultadoRestauracion r = shell::RestaurarBase(c, archivo, "QUARVELOR1", "QUARVELOR1");
    if (r.estado != shell::ResultadoRestauracion::Estado::Hecho) {
        ADD_FAILURE() << int(r.estado) << ' ' << r.detalle.toStdString() << r.mensaje.toStdString();
        return nullptr;
    }
    EXPECT_EQ(c->scalar("SELECT CONTRIBUYENTE FROM VARSIS").toString(), "COMERCIAL DEL NORTE");
    return c;
}

} // namespace

namespace {

// A login as a server would give the program: no superuser, allowed to
// create roles, owner of the company it works on. Dropped with what it owns.
struct UsuarioQueCreaRoles {
    db::Db& admin;
    QString usuario = "nuv_programa_" + QUuid::createUuid().toString(QUuid::Id128).left(8);

    bool crea(const QString& base)
    {
        if (!(admin.exec("CREATE ROLE " + usuario + " LOGIN CREATEROLE") &&
              admin.exec("GRANT CONNECT, CREATE ON DATABASE " + base + " TO " + usuario) &&
              admin.exec("GRANT USAGE ON SCHEMA quarvelor TO " + usuario) &&
              admin.exec("GRANT SELECT ON ALL TABLES IN SCHEMA quarvelor TO " + usuario) &&
              admin.exec("ALTER SCHEMA quarvelor1 OWNER TO " + usuario)))
            return false;
        QStringList tablas;
        db::Query q = admin.query("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE n.nspname = 'quarvelor1' AND c.relkind = 'r'");
        while (q.next())
            tablas << q.text(0);
        q = db::Query();
        for (const QString& tabla : tablas)
            if (!admin.exec("ALTER TABLE quarvelor1." + tabla + " OWNER TO " + usuario))
                return false;
        return true;
    }
    db::ConnectionSettings conexion(db::ConnectionSettings cs) const
    {
        cs.user = usuario;
        cs.password.clear();
        return cs;
    }
    ~UsuarioQueCreaRoles()
    {
        admin.exec("DROP OWNED BY " + usuario + " CASCADE");
        admin.exec("DROP ROLE " + usuario);
    }
};

} // namespace

// An installation on PostgreSQL whose company a login that may only create
// roles owns (UsuarioQueCreaRoles), with the superuser's connection beside.
class RespaldoDeCreadorDeRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString skip;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        if (!m_t->isPostgres())
            GTEST_SKIP() << "PostgreSQL only";
        if (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty())
            GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
        QString e;
        ASSERT_TRUE(m_inst.crea(*m_t, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
            << e.toStdString();
        m_usuario.emplace(*m_inst.c);
        ASSERT_TRUE(m_usuario->crea(m_t->settings().physicalDatabase)) << m_inst.c->lastError().toStdString();
    }
    void TearDown() override { m_usuario.reset(); }

    db::Db& admin() { return *m_inst.c; }
    db::ConnectionSettings delUsuario() const { return m_usuario->conexion(m_t->settings()); }

    std::unique_ptr<test::TestDatabase> m_t;
    Instalacion m_inst;
    std::optional<UsuarioQueCreaRoles> m_usuario;
};

// The connection's user as a server would give it: no superuser, allowed to
// create roles, owner of the company it works on. The restore needs no more.
TEST_F(RespaldoDeCreadorDeRoles, RestoresAsAUserThatMayOnlyCreateRoles)
{
    const std::unique_ptr<db::Db> c = restauraLaEmpresaCambiada(delUsuario());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->scalar("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'quarvelor1'").toString(),
              m_usuario->usuario);
    ASSERT_TRUE(c->exec("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('OTRA')")) << c->lastError().toStdString();
    EXPECT_EQ(restosDeRestauracion(admin()), QStringList());
}

// Workstations that reach the server as other logins start up (their
// clean-up runs, here as a superuser) while one login restores: the restore
// goes on to its end.
TEST_F(RespaldoDeCreadorDeRoles, AnotherLoginsStartUpLeavesARunningRestoreAlone)
{
    QStringList limpiezas;
    shell::FijarAvisoEtapaRestauracion([&](const QString& etapa) {
        shell::LimpiaRestauracionesAbandonadas(admin());
        limpiezas << etapa;
    });
    struct Quita {
        ~Quita() { shell::FijarAvisoEtapaRestauracion({}); }
    } quita;
    EXPECT_TRUE(restauraLaEmpresaCambiada(delUsuario()));
    EXPECT_EQ(limpiezas, (QStringList{"cargando", "revisando", "reemplazando"}));
    EXPECT_EQ(restosDeRestauracion(admin()), QStringList());
}

// The server's database may carry a name that SQL reads as a key word: the
// restore names it to the server as the server spells it.
TEST(Respaldo, RestoresOnADatabaseNamedLikeAKeyWord)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    if (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty())
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    db::Db& admin = t->db();
    struct Base {
        db::Db& admin;
        bool hecha;
        ~Base() { admin.exec("DROP DATABASE IF EXISTS \"order\" WITH (FORCE)"); }
    } base{admin, admin.exec("DROP DATABASE IF EXISTS \"order\" WITH (FORCE)") && admin.exec("CREATE DATABASE \"order\"")};
    ASSERT_TRUE(base.hecha) << admin.lastError().toStdString();
    db::ConnectionSettings cs = t->settings();
    cs.physicalDatabase = "order";
    Instalacion inst;
    QString e;
    ASSERT_TRUE(inst.crea(cs, "COMERCIAL DEL NORTE", "CNO010101AA1", "DISTRIBUIDORA SUR", "DSU020202BB2", &e))
        << e.toStdString();
    const std::unique_ptr<db::Db> c = restauraLaEmpresaCambiada(cs);
    ASSERT_TRUE(c);
    EXPECT_EQ(restosDeRestauracion(*c), QStringList());
}
