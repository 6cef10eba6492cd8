// Two workstations on one PostgreSQL installation, each with its own key
// folder: secrets saved at either open at the other once the installation
// data key has been unwrapped there.
#include "Empresa.h"

#include "company/EmpresaDatos.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "shell/core/LlaveDatos.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;

namespace {

const QString kFrase = QStringLiteral("frase-instalacion-1");

struct Estacion {
    QTemporaryDir carpeta;
    std::unique_ptr<settings::Store> ajustes;

    Estacion()
    {
        ajustes = settings::Store::open(carpeta.path());
        EXPECT_TRUE(ajustes->setValue(settings::name::Engine, QStringLiteral("postgresql")));
    }
    // What the windows use: the keys of the installation whose settings are
    // in this folder.
    template <class Proteccion> std::optional<Proteccion> intenta(QString* error)
    {
        const QByteArray anterior = qgetenv("NUV_CONFIG_DIR");
        qputenv("NUV_CONFIG_DIR", carpeta.path().toUtf8());
        auto p = Proteccion::deInstalacion(error);
        qputenv("NUV_CONFIG_DIR", anterior);
        return p;
    }
    template <class Proteccion> Proteccion proteccion()
    {
        QString error;
        auto p = intenta<Proteccion>(&error);
        EXPECT_TRUE(p) << error.toStdString();
        return std::move(*p);
    }
    signing::RegistroSeries registro(test::Empresa& emp)
    {
        return signing::RegistroSeries(emp.db(), emp.carpetaPrograma(), proteccion<signing::ProteccionClave>());
    }
    // Without the installation's key this workstation has nothing to seal
    // or open shared secrets with.
    bool sinLlave()
    {
        QString clave, cuenta;
        const bool ninguna = !intenta<signing::ProteccionClave>(&clave) && !intenta<company::ProteccionCuenta>(&cuenta);
        EXPECT_EQ(clave, settings::kMsgSinLlaveDatos);
        EXPECT_EQ(cuenta, settings::kMsgSinLlaveDatos);
        return ninguna && !QFile::exists(ajustes->dataKeyPath());
    }
};

signing::SerieCsd serie(test::Empresa& emp, const QString& nombre)
{
    signing::SerieCsd s;
    s.serie = nombre;
    s.sucursal = QStringLiteral("1");
    s.tipoDocumento = QStringLiteral("Facturas");
    s.archivo = QStringLiteral("csd.key");
    s.archivoCer = QStringLiteral("csd.cer");
    s.ruta = emp.salida();
    return s;
}

QString varsis(db::Db& db, const char* columna)
{
    return db.scalar(QStringLiteral("SELECT ") + QLatin1String(columna) + QStringLiteral(" FROM VARSIS")).toString();
}

bool privado(const QString& archivo)
{
    return (QFile::permissions(archivo) & 0x7077) == (QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

TEST(LlaveDatos, SecretsSavedAtEitherWorkstationOpenAtTheOther)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "the installation data key is shared through a PostgreSQL server";
    shell::Sistema s;
    s.Instalacion.PasswordAdministrador = QStringLiteral("Secreto1");
    {
        ui::ScopedRecordingMessages creacion;
        ASSERT_TRUE(shell::CrearBaseDatosCentral(s, t->settings())) << creacion.box.texts().join('\n').toStdString();
    }
    auto central = t->openAnother();
    central->setCentralDatabase(shell::kBaseDatosCentral);
    test::Empresa emp;
    ASSERT_TRUE(emp.crear(t->db()));
    ASSERT_TRUE(company::AsegurarColumnasPasswordVARSIS(emp.db())) << emp.db().lastError().toStdString();
    Estacion a, b;

    // The first workstation creates the key: the passphrase is typed twice
    // and a short or mistyped one is refused.
    {
        ui::ScopedRecordingMessages msgs;
        msgs.box.passwords = {QStringLiteral("corta"), kFrase, QStringLiteral("frase-instalacion-2"), kFrase, kFrase};
        ASSERT_TRUE(shell::AseguraLlaveDatos(*central, *a.ajustes)) << msgs.box.texts().join('\n').toStdString();
        EXPECT_EQ(msgs.box.passwordPrompts.size(), 5);
        EXPECT_EQ(msgs.box.texts(), QStringList({QStringLiteral("La frase de acceso debe tener al menos 8 caracteres."),
                                                 QStringLiteral("Las frases de acceso no coinciden.")}));
        EXPECT_TRUE(privado(a.ajustes->dataKeyPath()));
        const QString envuelta = central->scalar(QStringLiteral("SELECT LLAVE FROM ")
                                                 + central->centralTable(shell::kTablaLlaveDatos))
                                     .toString();
        EXPECT_FALSE(envuelta.isEmpty());
        EXPECT_FALSE(envuelta.contains(kFrase));
        // Asked once only.
        EXPECT_TRUE(shell::AseguraLlaveDatos(*central, *a.ajustes));
        EXPECT_EQ(msgs.box.passwordPrompts.size(), 5);
    }

    // Saved at the first workstation: a series, the PAC and mail passwords.
    auto registroA = a.registro(emp);
    ASSERT_TRUE(registroA.insertar(serie(emp, QStringLiteral("A")), QStringLiteral("clave-csd-ñ")));
    const auto cuentaA = a.proteccion<company::ProteccionCuenta>();
    ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDPAC = ?, PASSWORDCORREO = ?"),
                              {cuentaA.proteger(QStringLiteral("pac-1")), cuentaA.proteger(QStringLiteral("correo-1"))}));

    // The second workstation, before it has the key: a wrong passphrase is
    // refused, cancelling leaves it without the means to seal or open.
    {
        ui::ScopedRecordingMessages msgs;
        msgs.box.passwords = {QStringLiteral("frase-equivocada")};
        EXPECT_FALSE(shell::AseguraLlaveDatos(*central, *b.ajustes));
        EXPECT_EQ(msgs.box.texts(), QStringList{QStringLiteral("La frase de acceso de la instalación no es correcta.")});
        EXPECT_TRUE(b.sinLlave());
    }
    {
        ui::ScopedRecordingMessages msgs;
        msgs.box.passwords = {kFrase};
        ASSERT_TRUE(shell::AseguraLlaveDatos(*central, *b.ajustes)) << msgs.box.texts().join('\n').toStdString();
        EXPECT_EQ(msgs.box.passwordPrompts.size(), 1);
        EXPECT_TRUE(msgs.box.entries.isEmpty());
        EXPECT_TRUE(privado(b.ajustes->dataKeyPath()));
    }
    auto registroB = b.registro(emp);
    const auto cuentaB = b.proteccion<company::ProteccionCuenta>();
    EXPECT_EQ(registroB.password(*registroB.leer(QStringLiteral("A"))), QStringLiteral("clave-csd-ñ"));
    EXPECT_EQ(cuentaB.recuperar(varsis(emp.db(), "PASSWORDPAC")), QStringLiteral("pac-1"));
    EXPECT_EQ(cuentaB.recuperar(varsis(emp.db(), "PASSWORDCORREO")), QStringLiteral("correo-1"));

    // Saved at the second workstation, read at the first; re-typing a
    // password there does not lock the first one out.
    ASSERT_TRUE(registroB.actualizar(QStringLiteral("A"), serie(emp, QStringLiteral("A")), QStringLiteral("clave-a2")));
    ASSERT_TRUE(registroB.insertar(serie(emp, QStringLiteral("B")), QStringLiteral("clave-b")));
    ASSERT_TRUE(emp.db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDPAC = ?, PASSWORDCORREO = ?"),
                              {cuentaB.proteger(QStringLiteral("pac-2")), cuentaB.proteger(QStringLiteral("correo-2"))}));
    EXPECT_EQ(registroA.password(*registroA.leer(QStringLiteral("B"))), QStringLiteral("clave-b"));
    EXPECT_EQ(registroA.password(*registroA.leer(QStringLiteral("A"))), QStringLiteral("clave-a2"));
    EXPECT_EQ(cuentaA.recuperar(varsis(emp.db(), "PASSWORDPAC")), QStringLiteral("pac-2"));
    EXPECT_EQ(cuentaA.recuperar(varsis(emp.db(), "PASSWORDCORREO")), QStringLiteral("correo-2"));
}

// Two installations on one PostgreSQL server (each its own database), and a
// workstation that moves from the first to the second and back: it is asked
// for the second's passphrase and, until it types it, seals nothing; with
// it, what it seals opens at the second's other workstation; back at the
// first, its key comes back without a question.
TEST(LlaveDatos, WorkstationOfAnotherInstallationIsAskedOrSealsNothing)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "the installation data key is shared through a PostgreSQL server";
    QString e;
    auto otraInstalacion = test::TestDatabase::createFor(db::Engine::PostgreSQL, &e);
    ASSERT_TRUE(otraInstalacion) << e.toStdString();
    const QString fraseA = QStringLiteral("frase-de-la-matriz"), fraseB = QStringLiteral("frase-de-la-sucursal");
    auto central = [](test::TestDatabase& d) {
        shell::Sistema s;
        s.Instalacion.PasswordAdministrador = QStringLiteral("Secreto1");
        ui::ScopedRecordingMessages creacion;
        EXPECT_TRUE(shell::CrearBaseDatosCentral(s, d.settings())) << creacion.box.texts().join('\n').toStdString();
        auto c = d.openAnother();
        c->setCentralDatabase(shell::kBaseDatosCentral);
        return c;
    };
    auto centralA = central(*t), centralB = central(*otraInstalacion);
    test::Empresa empB;
    ASSERT_TRUE(empB.crear(otraInstalacion->db()));
    Estacion uno, viajera, tres;
    auto asegura = [](db::Db& c, Estacion& est, const QStringList& frases, int preguntas) {
        ui::ScopedRecordingMessages msgs;
        msgs.box.passwords = frases;
        const bool ok = shell::AseguraLlaveDatos(c, *est.ajustes);
        EXPECT_EQ(msgs.box.passwordPrompts.size(), preguntas) << msgs.box.texts().join('\n').toStdString();
        return ok;
    };
    ASSERT_TRUE(asegura(*centralA, uno, {fraseA, fraseA}, 2));
    ASSERT_TRUE(asegura(*centralA, viajera, {fraseA}, 1));
    ASSERT_TRUE(asegura(*centralB, tres, {fraseB, fraseB}, 2));
    const QString deA = uno.proteccion<company::ProteccionCuenta>().proteger(QStringLiteral("pac-matriz"));

    // Moved to the second installation: its key is not this one's, so it is
    // asked; cancelling leaves it sealing nothing (no password of its own
    // that the others could not open).
    EXPECT_FALSE(asegura(*centralB, viajera, {}, 1));
    EXPECT_TRUE(viajera.sinLlave());
    // Still nothing without the passphrase at the next start.
    EXPECT_FALSE(asegura(*centralB, viajera, {fraseA}, 2));
    EXPECT_TRUE(viajera.sinLlave());

    ASSERT_TRUE(asegura(*centralB, viajera, {fraseB}, 1));
    auto registroViajera = viajera.registro(empB);
    ASSERT_TRUE(registroViajera.insertar(serie(empB, QStringLiteral("V")), QStringLiteral("clave-viajera")));
    auto registroTres = tres.registro(empB);
    EXPECT_EQ(registroTres.password(*registroTres.leer(QStringLiteral("V"))), QStringLiteral("clave-viajera"));
    EXPECT_FALSE(uno.proteccion<company::ProteccionCuenta>().recuperar(
        viajera.proteccion<company::ProteccionCuenta>().proteger(QStringLiteral("x"))));

    // Back at the first: no question, and the first's secrets open again.
    ASSERT_TRUE(asegura(*centralA, viajera, {}, 0));
    EXPECT_EQ(viajera.proteccion<company::ProteccionCuenta>().recuperar(deA), QStringLiteral("pac-matriz"));
}
