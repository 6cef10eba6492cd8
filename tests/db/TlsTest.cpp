#include "support/TestDb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace nuv::db;

namespace {

ConnectionSettings servidor(const char* host, TlsMode mode, const char* ca = "")
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = QString::fromUtf8(host);
    s.tls = mode;
    s.tlsCaFile = QString::fromUtf8(ca);
    return s;
}

// The test server's own database, reached with another TLS choice.
ConnectionSettings conTls(const ConnectionSettings& base, TlsMode mode, const QString& ca = {})
{
    ConnectionSettings s = base;
    s.tls = mode;
    s.tlsCaFile = ca;
    return s;
}

bool cifrada(Db& db)
{
    return db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
}

} // namespace

TEST(Tls, HostModeAndCertificateAuthorityGiveLibpqOptions)
{
    const struct {
        const char* host;
        TlsMode mode;
        const char* ca;
        const char* sslmode;
        const char* sslrootcert;
    } casos[] = {
        {"127.0.0.1", TlsMode::Automatic, "", "prefer", ""},
        {"localhost", TlsMode::Automatic, "", "prefer", ""},
        {"::1", TlsMode::Automatic, "", "prefer", ""},
        {"/var/run/postgresql", TlsMode::Automatic, "", "prefer", ""},
        {"dbserver", TlsMode::Automatic, "", "require", ""},
        {"192.168.1.20", TlsMode::Automatic, "", "require", ""},
        {"127.0.0.2", TlsMode::Automatic, "", "require", ""},
        {"dbserver", TlsMode::Automatic, "/etc/ca.pem", "verify-full", "/etc/ca.pem"},
        {"127.0.0.1", TlsMode::Automatic, "/etc/ca.pem", "verify-full", "/etc/ca.pem"},
        {"127.0.0.1", TlsMode::Required, "", "require", ""},
        {"dbserver", TlsMode::Required, "/etc/ca.pem", "verify-full", "/etc/ca.pem"},
        {"dbserver", TlsMode::Disabled, "", "disable", ""},
        {"dbserver", TlsMode::Disabled, "/etc/ca.pem", "disable", ""},
        {"localhost", TlsMode::Disabled, "", "disable", ""},
    };
    for (const auto& c : casos) {
        const TlsOptions t = tlsOptions(servidor(c.host, c.mode, c.ca));
        EXPECT_EQ(t.sslmode, QString::fromUtf8(c.sslmode)) << c.host << ' ' << int(c.mode) << ' ' << c.ca;
        EXPECT_EQ(t.sslrootcert, QString::fromUtf8(c.sslrootcert)) << c.host << ' ' << int(c.mode) << ' ' << c.ca;
    }

    // The path travels quoted, so spaces and quotes stay inside the value.
    EXPECT_EQ(postgresConnectOptions(servidor("dbserver", TlsMode::Automatic, "/srv/mi ca/o'brien.pem")),
              QStringLiteral("connect_timeout=10;sslmode=verify-full;sslrootcert='/srv/mi ca/o\\'brien.pem'"));
    EXPECT_EQ(postgresConnectOptions(servidor("dbserver", TlsMode::Automatic)),
              QStringLiteral("connect_timeout=10;sslmode=require"));
    // A ';' would split the option in the driver.
    EXPECT_TRUE(postgresConnectOptions(servidor("dbserver", TlsMode::Automatic, "/a;sslmode=disable")).isEmpty());
    QString error;
    EXPECT_FALSE(Db::open(servidor("dbserver", TlsMode::Automatic, "/a;sslmode=disable"), &error));
    EXPECT_TRUE(error.startsWith(kMsgCertificadoAutoridad));
    EXPECT_TRUE(isTlsFailure(error));
}

TEST(Tls, ServerWithoutTlsRefusesRequiredConnections)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    const ConnectionSettings base = t->settings();
    for (const TlsMode mode : {TlsMode::Automatic, TlsMode::Disabled}) {
        QString error;
        auto db = Db::open(conTls(base, mode), &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_FALSE(cifrada(*db));
    }

    QTemporaryDir dir;
    const QString ca = dir.filePath(QStringLiteral("ca.pem"));
    QFile f(ca);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
    f.close();
    for (const auto& [mode, caFile] : {std::pair{TlsMode::Required, QString()}, std::pair{TlsMode::Automatic, ca}}) {
        QString error;
        EXPECT_FALSE(Db::open(conTls(base, mode, caFile), &error));
        EXPECT_EQ(error, kMsgServidorSinTls);
        EXPECT_TRUE(isTlsFailure(error));
    }

    QString error;
    EXPECT_FALSE(Db::open(conTls(base, TlsMode::Automatic, dir.filePath(QStringLiteral("falta.pem"))), &error));
    EXPECT_EQ(error, kMsgCertificadoAutoridad + dir.filePath(QStringLiteral("falta.pem")));

    // A failure that has nothing to do with TLS keeps the server's text.
    ConnectionSettings otroPuerto = conTls(base, TlsMode::Required);
    otroPuerto.port = 1;
    otroPuerto.connectTimeoutSeconds = 2;
    EXPECT_FALSE(Db::open(otroPuerto, &error));
    EXPECT_FALSE(isTlsFailure(error)) << error.toStdString();
}

// A second server with TLS on, its certificate issued for "localhost" by a
// test authority (scripts/test.sh starts it).
TEST(Tls, ServerCertificateIsVerifiedAgainstTheGivenAuthority)
{
    if (nuv::test::testEngineName() != QLatin1String("postgres"))
        GTEST_SKIP() << "PostgreSQL only";
    const QString puerto = qEnvironmentVariable("NUV_TEST_PGSSL_PORT");
    const QString ca = qEnvironmentVariable("NUV_TEST_PGSSL_CA");
    const QString otraCa = qEnvironmentVariable("NUV_TEST_PGSSL_OTHER_CA");
    if (puerto.isEmpty() || ca.isEmpty() || otraCa.isEmpty())
        GTEST_SKIP() << "NUV_TEST_PGSSL_PORT/CA/OTHER_CA not set (scripts/test.sh starts a TLS server)";
    ConnectionSettings base;
    base.engine = Engine::PostgreSQL;
    base.host = QStringLiteral("localhost");
    base.port = puerto.toInt();
    base.user = qEnvironmentVariable("NUV_TEST_PG_USER", QStringLiteral("postgres"));
    base.physicalDatabase = QStringLiteral("postgres");

    for (const auto& [mode, caFile] : {std::pair{TlsMode::Automatic, ca}, std::pair{TlsMode::Required, QString()}}) {
        QString error;
        auto db = Db::open(conTls(base, mode, caFile), &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_TRUE(cifrada(*db));
    }

    QString error;
    EXPECT_FALSE(Db::open(conTls(base, TlsMode::Automatic, otraCa), &error));
    EXPECT_TRUE(error.startsWith(kMsgServidorNoVerificado)) << error.toStdString();
    EXPECT_NE(error, kMsgServidorSinTls);

    // The certificate names "localhost", not the address.
    ConnectionSettings porDireccion = conTls(base, TlsMode::Automatic, ca);
    porDireccion.host = QStringLiteral("127.0.0.1");
    EXPECT_FALSE(Db::open(porDireccion, &error));
    EXPECT_TRUE(error.startsWith(kMsgServidorNoVerificado)) << error.toStdString();
}
