#include "platform/net/SmtpClient.h"
#include "support/FakeSmtpServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv::net;
using nuv::test::FakeSmtpServer;

namespace {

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
    server.requireAuth("usuario@empresa.mx", "secreto ñ");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray pdfBytes;
    for (int i = 0; i < 5000; ++i)
        pdfBytes += char(i * 7 % 256);
    const QString pdfPath = dir.filePath("A-15.PDF");
    {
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
    m.body = QString::fromUtf8("<b>Gracias</b> por su compra.\n.\nAtentamente");
    m.html = true;
    m.attachments = {pdf};

    SmtpSettings s = loopback(server.port());
    s.useAuth = true;
    s.user = "usuario@empresa.mx";
    s.password = QString::fromUtf8("secreto ñ");
    const SmtpResult r = SmtpClient(s).send(m);
    ASSERT_TRUE(r.ok()) << r.errorText.toStdString();

    ASSERT_EQ(server.messages().size(), 1);
    const auto got = server.messages().first();
    EXPECT_EQ(got.authUser, "usuario@empresa.mx");
    EXPECT_EQ(got.mailFrom, "facturas@empresa.mx");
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
    server.requireAuth("u", "right");
    SmtpSettings s = loopback(server.port());
    s.useAuth = true;
    s.user = "u";
    s.password = "wrong";
    const SmtpResult denied = sendMail(s, sample());
    EXPECT_EQ(denied.error, SmtpError::AuthFailed) << denied.errorText.toStdString();
    EXPECT_TRUE(server.messages().isEmpty());

    const quint16 port = server.port();
    server.stop();
    const SmtpResult refused = sendMail(loopback(port), sample());
    EXPECT_EQ(refused.error, SmtpError::CannotConnect);
    EXPECT_FALSE(refused.errorText.isEmpty());

    const SmtpResult noPort = sendMail(loopback(0), sample());
    EXPECT_EQ(noPort.error, SmtpError::CannotConnect);
}

TEST(SmtpClient, StartTlsIsRequiredWhenConfigured)
{
    FakeSmtpServer server; // offers no STARTTLS
    ASSERT_TRUE(server.start());
    SmtpSettings s = loopback(server.port());
    s.security = SmtpSecurity::StartTls;
    const SmtpResult r = sendMail(s, sample());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(SmtpClient, RefusesBadMessageBeforeConnecting)
{
    FakeSmtpServer server;
    ASSERT_TRUE(server.start());
    MailMessage m = sample();
    m.to = {"cliente@x.com>\r\nRCPT TO:<otro@x.com"};
    const SmtpResult r = sendMail(loopback(server.port()), m);
    EXPECT_EQ(r.error, SmtpError::InvalidMessage);
    EXPECT_TRUE(server.commands().isEmpty());
}

TEST(SmtpClient, SecurityFromTheSslSwitch)
{
    EXPECT_EQ(smtpSecurityFor(false, 25), SmtpSecurity::None);
    EXPECT_EQ(smtpSecurityFor(true, 465), SmtpSecurity::ImplicitTls);
    EXPECT_EQ(smtpSecurityFor(true, 587), SmtpSecurity::StartTls);
}
