// A restore while another program has the company open and saves in it:
// the other program is this test binary run again as a child, saving users
// one after another and telling the fate of each. Whatever it saves once the
// restore has ended is in the restored company, and nothing it is told was
// saved is missing from there. Both engines.

#include "support/TestDb.h"

#include "shell/core/Sistema.h"
#include "shell/main/EsquemaEmpresa.h"
#include "shell/main/RestaurarBase.h"
#include "shell/main/Usuarios.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>

using namespace nuv;
using namespace nuv::shell;

namespace {

// What the saving child is told by its environment.
const char* const kHijoMotor = "NUV_GUARDA_MOTOR"; // "sqlite" or "postgres"
const char* const kHijoCarpeta = "NUV_GUARDA_CARPETA";
const char* const kHijoPgBase = "NUV_GUARDA_PGBASE";
const char* const kHijoMarca = "NUV_GUARDA_MARCA"; // exists once the restore has ended
const char* const kHijoFin = "NUV_GUARDA_FIN";     // exists once the child is to stop

} // namespace

// The other program: it saves user G1, G2, ... of EMP through the users'
// save until told to stop, and writes one line per save: "antes" or
// "despues" (begun before or after the restore had ended), the number, and
// "ok" or "falla" with the message the user would see.
TEST(RestauracionHijo, Guarda)
{
    const QString motor = qEnvironmentVariable(kHijoMotor);
    if (motor.isEmpty())
        GTEST_SKIP() << "runs only as the child process of the concurrent restore test";
    db::ConnectionSettings c;
    if (motor == QLatin1String("sqlite"))
        c.dataFolder = qEnvironmentVariable(kHijoCarpeta);
    else
        c = test::postgresTestSettings(qEnvironmentVariable(kHijoPgBase));
    QString e;
    std::unique_ptr<db::Db> db = db::Db::open(c, &e);
    ASSERT_TRUE(db) << e.toStdString();
    ASSERT_TRUE(db->use("EMP")) << db->lastError().toStdString();
    const QString marca = qEnvironmentVariable(kHijoMarca);
    const QString fin = qEnvironmentVariable(kHijoFin);
    for (int k = 1; k < 5000 && !QFile::exists(fin); ++k) {
        const bool despues = QFile::exists(marca);
        DatosUsuario d;
        d.login = QStringLiteral("G%1").arg(k);
        d.password = QStringLiteral("x");
        d.nombre = QStringLiteral("GUARDADO %1").arg(k);
        d.activado = true;
        const QString error = Usuarios(*db).guardar(AccionUsuario::Agregar, d, QStringLiteral("ADMIN"));
        std::cout << (despues ? "despues " : "antes ") << k << (error.isEmpty() ? " ok" : " falla ")
                  << error.toStdString() << std::endl;
    }
}

TEST(Restauracion, SavesOfAnotherProgramDuringAndAfterTheRestoreAreKeptOrToldLost)
{
    NUV_TEST_DATABASE(t);
    if (!qEnvironmentVariableIsEmpty(kHijoMotor))
        GTEST_SKIP() << "the child process runs RestauracionHijo.Guarda only";
    if (t->isPostgres()
        && (QStandardPaths::findExecutable("pg_dump").isEmpty() || QStandardPaths::findExecutable("pg_restore").isEmpty()))
        GTEST_SKIP() << "pg_dump and pg_restore are needed for backups on PostgreSQL";
    std::unique_ptr<db::Db> c = t->openAnother();
    ASSERT_TRUE(c->createDatabase("EMP") && c->use("EMP"));
    {
        SchemaContext ctx(*c);
        ctx.adminPassword = QStringLiteral("inicial");
        RecrearTablaUsuarios(ctx);
    }
    QTemporaryDir dir;
    const QString respaldo = dir.filePath("emp.bak");
    QString e, mensaje;
    ASSERT_TRUE(RespaldarBase(*c, "EMP", respaldo, &e, &mensaje)) << e.toStdString() << mensaje.toStdString();

    const QString marca = dir.filePath("restaurado");
    const QString fin = dir.filePath("fin");
    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHijoMotor, t->isPostgres() ? "postgres" : "sqlite");
    env.insert(kHijoCarpeta, t->settings().dataFolder);
    env.insert(kHijoPgBase, t->settings().physicalDatabase);
    env.insert(kHijoMarca, marca);
    env.insert(kHijoFin, fin);
    hijo.setProcessEnvironment(env);
    hijo.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestauracionHijo.Guarda"});
    ASSERT_TRUE(hijo.waitForStarted(10000));
    QStringList lineas;
    QByteArray resto;
    const auto lee = [&] {
        hijo.waitForReadyRead(50);
        resto += hijo.readAllStandardOutput();
        for (qsizetype n; (n = resto.indexOf('\n')) >= 0; resto.remove(0, n + 1)) {
            const QString l = QString::fromUtf8(resto.left(n));
            if (l.startsWith(QLatin1String("antes ")) || l.startsWith(QLatin1String("despues ")))
                lineas << l;
        }
    };
    const auto cuantas = [&](const QString& que) { return lineas.filter(que).size(); };
    QElapsedTimer reloj;
    reloj.start();
    while (cuantas(" ok") < 4 && hijo.state() == QProcess::Running && reloj.elapsed() < 60000)
        lee();
    ASSERT_GE(cuantas(" ok"), 4) << lineas.join('\n').toStdString() << hijo.readAllStandardError().toStdString();

    // The restore runs while the child goes on saving.
    const ResultadoRestauracion r = RestaurarBase(c, respaldo, "EMP", "EMP");
    ASSERT_EQ(r.estado, ResultadoRestauracion::Estado::Hecho) << r.detalle.toStdString() << r.mensaje.toStdString();
    QFile(marca).open(QIODevice::WriteOnly);
    while (cuantas("despues ") < 6 && hijo.state() == QProcess::Running && reloj.elapsed() < 120000)
        lee();
    QFile(fin).open(QIODevice::WriteOnly);
    ASSERT_TRUE(hijo.waitForFinished(60000));
    lee();
    ASSERT_GE(cuantas("despues "), 6) << lineas.join('\n').toStdString() << hijo.readAllStandardError().toStdString();

    ASSERT_NE(c, nullptr);
    QSet<QString> guardados;
    for (db::Query q = c->query("SELECT LOGIN FROM USUARIOS"); q.next();)
        guardados << q.text(0).trimmed();
    for (const QString& l : std::as_const(lineas)) {
        const QStringList w = l.split(' ');
        ASSERT_GE(w.size(), 3) << l.toStdString();
        const bool esta = guardados.contains("G" + w[1]);
        if (w[2] == QLatin1String("ok")) {
            // Told saved after the restore: in the restored company.
            if (w[0] == QLatin1String("despues"))
                EXPECT_TRUE(esta) << l.toStdString();
        } else {
            // Told not saved, with a reason: not there.
            EXPECT_FALSE(esta) << l.toStdString();
            EXPECT_GT(l.size(), w[0].size() + w[1].size() + 8) << l.toStdString();
        }
    }
    EXPECT_GE(cuantas("despues ") - lineas.filter("despues ").filter(" falla").size(), 5) << lineas.join('\n').toStdString();
}
