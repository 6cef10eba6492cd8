#include "support/FakePostgres.h"
#include "support/TestDb.h"
#include "support/TestTls.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <iostream>
#include <net/if.h>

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
    const QString sistema = systemCaFile();
    ASSERT_FALSE(sistema.isEmpty());
    const char* const kSistema = "(system)";
    const struct {
        const char* host;
        TlsMode mode;
        const char* ca;
        const char* sslmode;
        const char* sslrootcert;
        bool local = true;
    } casos[] = {
        // The local machine: sockets and loopback addresses, "localhost" too.
        {"127.0.0.1", TlsMode::Automatic, "", "prefer", ""},
        {"127.0.0.2", TlsMode::Automatic, "", "prefer", ""},
        {"localhost", TlsMode::Automatic, "", "prefer", ""},
        {"LocalHost.", TlsMode::Automatic, "", "prefer", ""},
        {"::1", TlsMode::Automatic, "", "prefer", ""},
        {"[::1]", TlsMode::Automatic, "", "prefer", ""},
        {"::ffff:127.0.0.1", TlsMode::Automatic, "", "prefer", ""},
        {"/var/run/postgresql", TlsMode::Automatic, "", "prefer", ""},
        {"", TlsMode::Automatic, "", "prefer", ""},
        // Any other host is verified, against the system's store when no
        // authority is given.
        {"dbserver", TlsMode::Automatic, "", "verify-full", kSistema, false},
        {"192.168.1.20", TlsMode::Automatic, "", "verify-full", kSistema, false},
        {"localhost.example.com", TlsMode::Automatic, "", "verify-full", kSistema, false},
        {"127.0.0.1.nip.io", TlsMode::Automatic, "", "verify-full", kSistema, false},
        {"::ffff:10.0.0.1", TlsMode::Automatic, "", "verify-full", kSistema, false},
        {"dbserver", TlsMode::Automatic, "/etc/ca.pem", "verify-full", "/etc/ca.pem", false},
        {"127.0.0.1", TlsMode::Automatic, "/etc/ca.pem", "verify-full", "/etc/ca.pem"},
        // "Cifrado siempre" is verified, the local machine too.
        {"127.0.0.1", TlsMode::Required, "", "verify-full", kSistema},
        {"localhost", TlsMode::Required, "", "verify-full", kSistema},
        {"dbserver", TlsMode::Required, "/etc/ca.pem", "verify-full", "/etc/ca.pem", false},
        {"dbserver", TlsMode::Disabled, "", "disable", "", false},
        {"dbserver", TlsMode::Disabled, "/etc/ca.pem", "disable", "", false},
        {"localhost", TlsMode::Disabled, "", "disable", ""},
    };
    for (const auto& c : casos) {
        const ConnectionSettings s = servidor(c.host, c.mode, c.ca);
        const TlsOptions t = tlsOptions(s);
        const bool delSistema = QString::fromUtf8(c.sslrootcert) == QLatin1String(kSistema);
        EXPECT_EQ(t.sslmode, QString::fromUtf8(c.sslmode)) << c.host << ' ' << int(c.mode) << ' ' << c.ca;
        EXPECT_EQ(t.sslrootcert, delSistema ? sistema : QString::fromUtf8(c.sslrootcert))
            << c.host << ' ' << int(c.mode) << ' ' << c.ca;
        EXPECT_EQ(t.systemStore, delSistema) << c.host;
        EXPECT_EQ(isLocalHost(s.host), c.local) << c.host;
        // "localhost" is always reached at a loopback address, whatever the
        // name would resolve to; nothing else is pinned.
        if (c.local && QString::fromUtf8(c.host).startsWith(QLatin1String("localhost"), Qt::CaseInsensitive)) {
            EXPECT_TRUE(isLocalHost(t.hostaddr)) << t.hostaddr.toStdString();
            EXPECT_FALSE(t.hostaddr.isEmpty());
        } else {
            EXPECT_TRUE(t.hostaddr.isEmpty()) << c.host;
        }
    }

    // The path travels quoted, so spaces and quotes stay inside the value.
    EXPECT_EQ(postgresConnectOptions(servidor("dbserver", TlsMode::Automatic, "/srv/mi ca/o'brien.pem")),
              QStringLiteral("connect_timeout=10;sslmode=verify-full;sslrootcert='/srv/mi ca/o\\'brien.pem'"));
    EXPECT_EQ(postgresConnectOptions(servidor("127.0.0.1", TlsMode::Automatic)),
              QStringLiteral("connect_timeout=10;sslmode=prefer"));
    EXPECT_TRUE(postgresConnectOptions(servidor("localhost", TlsMode::Automatic))
                    .startsWith(QStringLiteral("connect_timeout=10;sslmode=prefer;hostaddr=")));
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

    for (const TlsMode mode : {TlsMode::Automatic, TlsMode::Required}) {
        QString error;
        auto db = Db::open(conTls(base, mode, ca), &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_TRUE(cifrada(*db));
    }

    // "Cifrado siempre" without an authority of its own is verified against
    // the system's store, which does not know the test authority.
    QString error;
    EXPECT_FALSE(Db::open(conTls(base, TlsMode::Required), &error));
    EXPECT_TRUE(error.startsWith(kMsgServidorNoConfiable)) << error.toStdString();
    EXPECT_TRUE(isTlsFailure(error));

    EXPECT_FALSE(Db::open(conTls(base, TlsMode::Automatic, otraCa), &error));
    EXPECT_TRUE(error.startsWith(kMsgServidorNoVerificado)) << error.toStdString();
    EXPECT_NE(error, kMsgServidorSinTls);

    // The certificate names "localhost", not the address.
    ConnectionSettings porDireccion = conTls(base, TlsMode::Automatic, ca);
    porDireccion.host = QStringLiteral("127.0.0.1");
    EXPECT_FALSE(Db::open(porDireccion, &error));
    EXPECT_TRUE(error.startsWith(kMsgServidorNoVerificado)) << error.toStdString();
}

namespace {

// An IPv4 address of this machine that is not loopback; empty when none.
QString direccionDeRed()
{
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0)
        return {};
    QString r;
    for (ifaddrs* i = lista; i && r.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        char texto[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, texto, sizeof texto))
            r = QString::fromLatin1(texto);
    }
    freeifaddrs(lista);
    return r;
}

} // namespace

// A server with a certificate nobody vouches for, reached at an address of
// the network, at "localhost" and at a loopback address: the password goes
// only to the local machine, and only once per connection.
TEST(Tls, UntrustedServerNeverReceivesThePassword)
{
    ASSERT_TRUE(nuv::test::TestTls::instance()) << nuv::test::TestTls::error().toStdString();
    nuv::test::FakePostgres fake;
    ASSERT_TRUE(fake.startOnAllInterfaces());
    auto ajustes = [&](const QString& host, TlsMode mode, const QString& ca = {}) {
        ConnectionSettings s = servidor("", mode);
        s.host = host;
        s.port = fake.port();
        s.user = QStringLiteral("nuv");
        s.password = QStringLiteral("secreto-de-la-base");
        s.tlsCaFile = ca;
        s.connectTimeoutSeconds = 5;
        return s;
    };
    const QString red = direccionDeRed();
    struct Caso {
        QString host;
        TlsMode mode;
        QString ca;
        QString mensaje;
    };
    QList<Caso> casos{{QStringLiteral("localhost"), TlsMode::Required, {}, kMsgServidorNoConfiable},
                      {QStringLiteral("127.0.0.1"), TlsMode::Required, {}, kMsgServidorNoConfiable}};
    if (!red.isEmpty())
        casos << Caso{red, TlsMode::Automatic, {}, kMsgServidorNoConfiable}
              << Caso{red, TlsMode::Required, {}, kMsgServidorNoConfiable}
              // Trusted authority, but the certificate does not name the host.
              << Caso{red, TlsMode::Automatic, nuv::test::TestTls::instance()->caFile(), kMsgServidorNoVerificado};
    else
        std::cout << "no network address on this machine: only local hosts tried\n";
    for (const Caso& c : casos) {
        QString error;
        EXPECT_FALSE(Db::open(ajustes(c.host, c.mode, c.ca), &error)) << c.host.toStdString();
        EXPECT_TRUE(error.startsWith(c.mensaje)) << c.host.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(isTlsFailure(error));
    }
    EXPECT_TRUE(fake.passwords().isEmpty());
    EXPECT_TRUE(fake.databases().isEmpty());

    // The local machine as it offers: encrypted but unverified; the server's
    // refusal of the password is not tried again on the maintenance database.
    QString error;
    EXPECT_FALSE(Db::open(ajustes(QStringLiteral("localhost"), TlsMode::Automatic), &error));
    EXPECT_TRUE(error.contains(QLatin1String("password authentication failed"))) << error.toStdString();
    EXPECT_FALSE(isTlsFailure(error));
    EXPECT_FALSE(fake.passwords().isEmpty());
    for (const QByteArray& p : fake.passwords())
        EXPECT_EQ(p, "secreto-de-la-base");
    EXPECT_FALSE(fake.databases().contains("postgres"));
}
