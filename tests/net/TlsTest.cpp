// HTTPS against a loopback server with a self-signed certificate: refused
// unless that certificate is trusted, and then only for the right host.
#include "platform/net/SoapClient.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::net;

namespace {

class TlsServer {
public:
    ~TlsServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }

    // Empty on success, else why the server could not be set up.
    QString start(const QString& subjectAltName)
    {
        const QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty())
            return "openssl is not installed";
        if (!m_dir.isValid())
            return "no temporary folder";
        QProcess req;
        req.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", keyPath(), "-out", certPath(), "-days", "1", "-subj", "/CN=nuv test",
                            "-addext", "subjectAltName=" + subjectAltName});
        if (!req.waitForFinished(20000) || req.exitCode() != 0)
            return "openssl req failed: " + QString::fromUtf8(req.readAllStandardError());

        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(openssl, {"s_server", "-accept", "127.0.0.1:0", "-cert", certPath(), "-key", keyPath(),
                                 "-www"});
        QByteArray seen;
        while (m_server.waitForReadyRead(10000)) {
            seen += m_server.readAll();
            const qsizetype at = seen.indexOf("ACCEPT 127.0.0.1:");
            const qsizetype eol = at < 0 ? -1 : seen.indexOf('\n', at);
            if (eol > 0) {
                m_port = seen.mid(at + 17, eol - at - 17).trimmed().toUShort();
                return m_port ? QString() : "no port in: " + QString::fromUtf8(seen);
            }
        }
        return "openssl s_server did not start: " + QString::fromUtf8(seen);
    }

    QString certPath() const { return m_dir.filePath("cert.pem"); }
    QString keyPath() const { return m_dir.filePath("key.pem"); }
    QString url(const QString& host = "127.0.0.1") const
    {
        return QStringLiteral("https://%1:%2/").arg(host).arg(m_port);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace

TEST(Https, SelfSignedCertificateIsRefusedUnlessTrusted)
{
    TlsServer server;
    if (const QString problem = server.start("IP:127.0.0.1"); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();

    const HttpResult plain = httpGet(server.url());
    EXPECT_EQ(plain.error, NetError::TransportError);
    EXPECT_EQ(plain.curlCode, 60); // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_FALSE(plain.requestSent);

    const SoapResult soap = postSoap(server.url(), "a", QByteArray("<x/>"));
    EXPECT_EQ(soap.error, NetError::TransportError);
    EXPECT_FALSE(soap.maybeProcessed());

    HttpOptions trusted;
    trusted.caBundle = server.certPath();
    const HttpResult ok = httpGet(server.url(), trusted);
    EXPECT_EQ(ok.error, NetError::Ok) << ok.errorText.toStdString();
    EXPECT_EQ(ok.httpStatus, 200);
}

TEST(Https, CertificateForAnotherHostIsRefusedEvenWhenTrusted)
{
    TlsServer server;
    if (const QString problem = server.start("DNS:other.example"); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    HttpOptions trusted;
    trusted.caBundle = server.certPath();
    const HttpResult r = httpGet(server.url(), trusted);
    EXPECT_EQ(r.error, NetError::TransportError);
    EXPECT_FALSE(r.requestSent);
}

// The platform's own certificate settings trust a company's authority
// without any setting of the program: SSL_CERT_FILE in place of the
// system's bundle, SSL_CERT_DIR (a hashed folder) beside it.
TEST(Https, CertificateSettingsOfThePlatformAreHonoured)
{
    TlsServer server;
    if (const QString problem = server.start("IP:127.0.0.1"); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    QTemporaryDir carpeta;
    ASSERT_TRUE(QFile::copy(server.certPath(), carpeta.filePath("empresa.pem")));
    QProcess rehash;
    rehash.start(QStandardPaths::findExecutable("openssl"), {"rehash", carpeta.path()});
    ASSERT_TRUE(rehash.waitForFinished(20000) && rehash.exitCode() == 0) << rehash.readAllStandardError().toStdString();

    struct Caso {
        const char* variable;
        QString valor;
    };
    const QByteArray archivo = qgetenv("SSL_CERT_FILE"), directorio = qgetenv("SSL_CERT_DIR");
    qunsetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_DIR");
    // Without them the system's store does not know the authority.
    EXPECT_EQ(httpGet(server.url()).error, NetError::TransportError);
    for (const Caso& c : {Caso{"SSL_CERT_FILE", server.certPath()}, Caso{"SSL_CERT_DIR", carpeta.path()}}) {
        qputenv(c.variable, c.valor.toLocal8Bit());
        const HttpResult r = httpGet(server.url());
        qunsetenv(c.variable);
        EXPECT_EQ(r.error, NetError::Ok) << c.variable << ": " << r.errorText.toStdString();
    }
    for (const auto& [variable, valor] : {std::pair{"SSL_CERT_FILE", archivo}, std::pair{"SSL_CERT_DIR", directorio}})
        if (!valor.isEmpty())
            qputenv(variable, valor);
}
