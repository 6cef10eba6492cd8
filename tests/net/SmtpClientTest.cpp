/*
 * Sends mail through SmtpClient and sendMail to a fake server on the loopback address, then checks
 * both the returned SmtpResult and what the server recorded. The server must be started before its
 * port is read into the settings. Delivered messages are compared by envelope, headers and decoded
 * parts; refused ones must leave no message behind. Much of it guards one rule: an account's
 * password goes out only over TLS, while mail without an account may use a plain session.
 */
#include "platform/net/SmtpClient.h"
#include "support/FakeSmtpServer.h"
#include "support/TestTls.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::net;
using nuv::test::FakeSmtpServer;
using nuv::test::TestTls;

namespace {

// Plain session without an account; the tests change single fields from here. The timeouts, 3 s to
// connect and 10 s in total, keep a stuck session from hanging the run.
SmtpSettings loopback(quint16 port)
{
    SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.security = SmtpSecurity::None;
    s.connectTimeout = std::chrono::milliseconds(3000);
    s.totalTimeout = std::chrono::milliseconds(10000);
    return s;
}

// An account on a server that offers STARTTLS with the tests' certificate.
SmtpSettings account(FakeSmtpServer& server, const QByteArray& user, const QByteArray& password)
{
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(server.offerStartTls()) << TestTls::error().toStdString();
    server.requireAuth(user, password);
    // Security stays None here; useAuth below is what makes the client ask for STARTTLS, as the
    // effectiveSecurity cases at the end show.
    SmtpSettings s = loopback(server.port());
    s.caBundle = TestTls::instance() ? TestTls::instance()->caFile() : QString();
    s.useAuth = true;
    s.user = QString::fromUtf8(user);
    s.password = QString::fromUtf8(password);
    return s;
}

// Compares without regard to case and by prefix, so AUTH is found with any mechanism after it.
bool sentAuth(const FakeSmtpServer& server)
{
    for (const QByteArray& c : server.commands())
        if (c.toUpper().startsWith("AUTH"))
            return true;
    return false;
}

// A small valid message; tests replace only the fields they are about.
MailMessage sample()
{
    MailMessage m;
    m.from = "facturas@empresa.mx";
    m.to = {"cliente@x.com"};
    m.subject = "Factura";
    m.body = "Adjunto";
    return m;
}

} // namespace

TEST(SmtpClient, DeliversMessageWithAttachmentIntact)
{
    FakeSmtpServer server;
    ASSERT_TRUE(server.start());
    const SmtpSettings s = account(server, "usuario@empresa.mx", "secreto ñ");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray pdfBytes;
    // 7 and 256 share no factor, so the values run through all 256 bytes, NUL, CR and LF included,
    // before repeating; i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 5000; ++i)
        pdfBytes += char(i * 7 % 256);
    const QString pdfPath = dir.filePath("A-15.PDF");
    {
        // The inner scope closes the file, so its bytes are written out before fromFile reads
        // them.
        QFile f(pdfPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdfBytes);
    }
    MailAttachment pdf;
    QString error;
    ASSERT_TRUE(MailAttachment::fromFile(pdfPath, pdf, &error)) << error.toStdString();
    MailAttachment missing;
    EXPECT_FALSE(MailAttachment::fromFile(dir.filePath("no.xml"), missing, &error));
    EXPECT_TRUE(error.contains("no.xml"));

    MailMessage m = sample();
    m.to = splitAddressList("cliente@x.com; Compras <compras@x.com>");
    m.cc = {"copia@x.com"};
    m.bcc = {"archivo@empresa.mx"};
    m.subject = QString::fromUtf8("Comprobante Fiscal Digital Serie A Folio 15 — Peña");
    // A line with only a dot ends the data of an SMTP message, so this one would cut the mail
    // short if it were sent as it stands.
    m.body = QString::fromUtf8("<b>Gracias</b> por su compra.\n.\nAtentamente");
    m.html = true;
    m.attachments = {pdf};

    const SmtpResult r = SmtpClient(s).send(m);
    ASSERT_TRUE(r.ok()) << r.errorText.toStdString();

    ASSERT_EQ(server.messages().size(), 1);
    const auto got = server.messages().first();
    EXPECT_EQ(got.authUser, "usuario@empresa.mx");
    EXPECT_TRUE(got.tls);
    EXPECT_EQ(got.mailFrom, "facturas@empresa.mx");
    // The envelope lists To, Cc and Bcc in that order as bare addresses, with the display name
    // removed. The Bcc recipient shows up here but must have no header.
    EXPECT_EQ(got.rcptTo, QList<QByteArray>({"cliente@x.com", "compras@x.com", "copia@x.com", "archivo@empresa.mx"}));
    EXPECT_TRUE(got.header("Bcc").isEmpty());
    EXPECT_EQ(nuv::test::decodeMimeHeader(got.header("Subject")), m.subject);
    const auto parts = got.parts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(QString::fromUtf8(parts[0].body), m.body);
    EXPECT_EQ(parts[1].fileName(), "A-15.PDF");
    EXPECT_EQ(parts[1].body, pdfBytes);
}

TEST(SmtpClient, ReportsRefusedAccountAndUnreachableServer)
{
    FakeSmtpServer server;
    ASSERT_TRUE(server.start());
    SmtpSettings s = account(server, "u", "right");
    // Changed after account() has told the server to expect the other password, so only the login
    // can fail.
    s.password = "wrong";
    const SmtpResult denied = sendMail(s, sample());
    EXPECT_EQ(denied.error, SmtpError::AuthFailed) << denied.errorText.toStdString();
    EXPECT_TRUE(server.messages().isEmpty());

    // Read before stop(), so the next attempt goes to a port where nothing listens any more.
    const quint16 port = server.port();
    server.stop();
    const SmtpResult refused = sendMail(loopback(port), sample());
    EXPECT_EQ(refused.error, SmtpError::CannotConnect);
    EXPECT_FALSE(refused.errorText.isEmpty());

    // Port 0 cannot be connected to and must give the same error as a refused connection.
    const SmtpResult noPort = sendMail(loopback(0), sample());
    EXPECT_EQ(noPort.error, SmtpError::CannotConnect);
}

TEST(SmtpClient, StartTlsIsRequiredWhenConfigured)
{
    FakeSmtpServer server; // offers no STARTTLS
    ASSERT_TRUE(server.start());
    SmtpSettings s = loopback(server.port());
    // With STARTTLS configured the client must give up when the server lacks it, not carry on
    // unencrypted, even with no account to protect.
    s.security = SmtpSecurity::StartTls;
    const SmtpResult r = sendMail(s, sample());
    EXPECT_EQ(r.error, SmtpError::TlsUnavailable) << r.errorText.toStdString();
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(SmtpClient, PasswordNeverTravelsInClearWithTheSslSwitchOff)
{
    // A server that offers no TLS: the account is refused before AUTH.
    FakeSmtpServer plain;
    ASSERT_TRUE(plain.start());
    plain.requireAuth("u", "clave");
    SmtpSettings s = loopback(plain.port());
    s.useAuth = true;
    s.user = "u";
    s.password = "clave";
    const SmtpResult r = sendMail(s, sample());
    EXPECT_EQ(r.error, SmtpError::TlsUnavailable);
    // Tied to the Spanish wording of the message; changing that text means changing this check.
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("cifrada"))) << r.errorText.toStdString();
    // The error alone would not prove it: the server's command log shows that no login was even
    // begun.
    EXPECT_FALSE(sentAuth(plain));
    EXPECT_TRUE(plain.messages().isEmpty());

    // Without an account, sending stays possible over a plain session...
    FakeSmtpServer relay;
    ASSERT_TRUE(relay.start());
    const SmtpResult open = sendMail(loopback(relay.port()), sample());
    EXPECT_TRUE(open.ok()) << open.errorText.toStdString();
    ASSERT_EQ(relay.messages().size(), 1);
    EXPECT_FALSE(relay.messages().first().tls);

    // ...also when the server offers STARTTLS, with a certificate this
    // machine does not trust: the SSL switch is off, so no TLS is tried.
    FakeSmtpServer secure;
    ASSERT_TRUE(secure.start());
    ASSERT_TRUE(secure.offerStartTls()) << TestTls::error().toStdString();
    const SmtpResult plainToo = sendMail(loopback(secure.port()), sample());
    EXPECT_TRUE(plainToo.ok()) << plainToo.errorText.toStdString();
    ASSERT_EQ(secure.messages().size(), 1);
    EXPECT_FALSE(secure.messages().first().tls);
    // The tls flag would also be false after a failed attempt followed by a plain session, so the
    // commands are searched for the attempt itself.
    for (const QByteArray& c : secure.commands())
        EXPECT_FALSE(c.toUpper().startsWith("STARTTLS")) << c.toStdString();
}

TEST(SmtpClient, RefusesBadMessageBeforeConnecting)
{
    FakeSmtpServer server;
    ASSERT_TRUE(server.start());
    MailMessage m = sample();
    // Written unchecked into the session, this address would close its own command and add a
    // second recipient.
    m.to = {"cliente@x.com>\r\nRCPT TO:<otro@x.com"};
    const SmtpResult r = sendMail(loopback(server.port()), m);
    EXPECT_EQ(r.error, SmtpError::InvalidMessage);
    // No command at all reached the server, so the message is checked before the SMTP dialogue
    // begins.
    EXPECT_TRUE(server.commands().isEmpty());
}

TEST(SmtpClient, SecurityFromTheSslSwitch)
{
    // With the switch on, port 465 means TLS from the first byte and 587 means an upgrade by
    // STARTTLS.
    EXPECT_EQ(smtpSecurityFor(false, 25), SmtpSecurity::None);
    EXPECT_EQ(smtpSecurityFor(true, 465), SmtpSecurity::ImplicitTls);
    EXPECT_EQ(smtpSecurityFor(true, 587), SmtpSecurity::StartTls);

    // An account demands TLS whatever the switch says.
    struct Case {
        SmtpSecurity configured;
        bool useAuth;
        int port;
        SmtpSecurity expected;
    };
    // With an account, None is raised according to the port: 25 and 587 give StartTls, 465 gives
    // ImplicitTls. Without an account the configured value stands, as the first and last cases
    // show.
    for (const Case& c : {Case{SmtpSecurity::None, false, 25, SmtpSecurity::None},
                          Case{SmtpSecurity::None, true, 25, SmtpSecurity::StartTls},
                          Case{SmtpSecurity::None, true, 587, SmtpSecurity::StartTls},
                          Case{SmtpSecurity::None, true, 465, SmtpSecurity::ImplicitTls},
                          Case{SmtpSecurity::ImplicitTls, false, 465, SmtpSecurity::ImplicitTls}}) {
        SmtpSettings s;
        s.security = c.configured;
        s.useAuth = c.useAuth;
        s.port = c.port;
        EXPECT_EQ(effectiveSecurity(s), c.expected) << c.port << ' ' << c.useAuth;
    }
}
