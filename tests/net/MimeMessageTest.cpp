/*
 * Checks the path of a mail from typed addresses to finished MIME text: splitting and checking
 * addresses, validating the message, encoding headers and dates, and building the body with its
 * attachments. Built messages are parsed again with the helpers from the fake SMTP server's
 * header, so most checks compare decoded content with the input and leave the choice of transfer
 * encoding open. No server is started and the cases share no state.
 */
#include "platform/net/MimeMessage.h"
#include "support/FakeSmtpServer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace nuv::net;

TEST(MimeMessage, SplitsAndChecksAddresses)
{
    // Both ; and , separate entries, blanks are trimmed and empty entries dropped, while the comma
    // inside the quoted name does not split it.
    EXPECT_EQ(splitAddressList(" a@x.com; b@y.mx ,, \"Doe, John\" <j@z.com>;"),
              QStringList({"a@x.com", "b@y.mx", "\"Doe, John\" <j@z.com>"}));
    // An empty address means the entry is refused: no @, a missing side of it, an inner space, a
    // line break or an unclosed angle bracket.
    const struct {
        const char* entry;
        const char* address;
    } cases[] = {
        {"a@x.com", "a@x.com"},
        {"  Ventas <ventas@empresa.com.mx> ", "ventas@empresa.com.mx"},
        {"\"Peña, S.A.\" <p@x.mx>", "p@x.mx"},
        {"sin-arroba", ""},
        {"a@", ""},
        {"@x.com", ""},
        {"a b@x.com", ""},
        {"a@x.com\r\nBcc: c@evil.com", ""},
        {"Name <a@x.com", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mailboxAddress(QString::fromUtf8(c.entry)), QString::fromUtf8(c.address)) << c.entry;
}

TEST(MimeMessage, RefusesMessagesThatCannotBeSentSafely)
{
    MailMessage good;
    good.from = "a@x.com";
    good.to = {"b@y.com"};
    EXPECT_TRUE(validateMailMessage(good).isEmpty());

    // Each case starts again from the valid message and spoils one field, so a refusal can only
    // come from that field.
    MailMessage m = good;
    m.from.clear();
    EXPECT_FALSE(validateMailMessage(m).isEmpty());
    m = good;
    m.to.clear();
    EXPECT_FALSE(validateMailMessage(m).isEmpty());
    m = good;
    m.cc = {"no es correo"};
    // The error text must quote the bad address, so that the user can find it in a list.
    EXPECT_TRUE(validateMailMessage(m).contains("no es correo"));
    m = good;
    // A line break in the subject would end that header and let the rest pass as a Bcc header of
    // its own.
    m.subject = "Factura\r\nBcc: x@evil.com";
    EXPECT_FALSE(validateMailMessage(m).isEmpty());
}

TEST(MimeMessage, EncodesHeadersAndDateIndependentOfLocale)
{
    EXPECT_EQ(encodeHeaderText("Factura A-12"), "Factura A-12");
    const QString subject = QString::fromUtf8("Envío de comprobante fiscal digital — Factura Serie Ñ folio 12345 ") +
                            QString::fromUtf8("😀 año");
    const QByteArray encoded = encodeHeaderText(subject);
    // A long subject is folded over several lines. Trimming removes the CR and the leading fold
    // blank, and what remains must be one encoded word of at most 75 characters, the limit for
    // such words.
    for (const QByteArray& word : encoded.split('\n')) {
        const QByteArray w = word.trimmed();
        EXPECT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?=")) << w.constData();
        EXPECT_LE(w.size(), 75);
    }
    EXPECT_EQ(nuv::test::decodeMimeHeader(encoded), subject);

    // The offset is given in seconds: -6 * 3600 = -21600, written as -0600. Day and month names
    // must be English whatever the locale.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3), QTimeZone(-6 * 3600));
    EXPECT_EQ(rfc5322Date(when), "Tue, 05 Mar 2024 09:07:03 -0600");
}

TEST(MimeMessage, BuildsMultipartWithAttachments)
{
    MailMessage m;
    m.from = QString::fromUtf8("Facturación <fact@empresa.mx>");
    m.to = {"cliente@x.com", "\"Compras\" <compras@x.com>"};
    m.cc = {"copia@x.com"};
    m.bcc = {"oculto@x.com"};
    m.subject = QString::fromUtf8("Comprobante Fiscal Digital Factura Ñ-1");
    m.body = QString::fromUtf8("<p>Estimado cliente: adjuntamos su factura.</p>\n.\nfin");
    m.html = true;
    // The 0xff bytes are not valid UTF-8, so the attachment must be carried as binary and not as
    // text. The upper-case extension must still give application/pdf below.
    MailAttachment pdf{"A-1.PDF", QByteArray("%PDF-1.4\n") + QByteArray(200, '\xff'), {}};
    MailAttachment xml{QString::fromUtf8("Factura ñ.xml"), "<cfdi:Comprobante/>", {}};
    m.attachments = {pdf, xml};

    // Fixed date, boundary and id make the output repeatable, so the header lines can be compared
    // literally.
    MimeOptions opt;
    opt.date = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(0));
    opt.boundary = "=_b";
    opt.messageId = "id@empresa.mx";
    const QByteArray msg = buildMimeMessage(m, opt);

    // Splitting at the line feed leaves the CR in each piece, so it counts towards the 998.
    for (const QByteArray& line : msg.split('\n'))
        EXPECT_LE(line.size(), 998);
    // Bcc addresses must not appear anywhere in the text, since every recipient receives the same
    // text.
    EXPECT_FALSE(msg.contains("oculto@x.com"));
    EXPECT_TRUE(msg.contains("\r\nMessage-ID: <id@empresa.mx>\r\n"));
    EXPECT_TRUE(msg.startsWith("Date: Tue, 02 Jan 2024 03:04:05 +0000\r\n"));

    const auto headers = nuv::test::mimeHeaders(msg);
    EXPECT_EQ(nuv::test::decodeMimeHeader(nuv::test::headerValue(headers, "From")),
              QString::fromUtf8("Facturación <fact@empresa.mx>"));
    EXPECT_EQ(nuv::test::headerValue(headers, "To"), "cliente@x.com, \"Compras\" <compras@x.com>");
    EXPECT_EQ(nuv::test::headerValue(headers, "Cc"), "copia@x.com");
    EXPECT_EQ(nuv::test::decodeMimeHeader(nuv::test::headerValue(headers, "Subject")), m.subject);

    const auto parts = nuv::test::mimeLeafParts(msg);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].contentType(), "text/html");
    // The line holding a lone dot must come back unchanged too.
    EXPECT_EQ(QString::fromUtf8(parts[0].body), m.body);
    EXPECT_EQ(parts[1].contentType(), "application/pdf");
    EXPECT_EQ(parts[1].fileName(), "A-1.PDF");
    EXPECT_EQ(parts[1].body, pdf.data);
    EXPECT_EQ(parts[2].contentType(), "application/xml");
    EXPECT_EQ(parts[2].fileName(), QString::fromUtf8("Factura ñ.xml"));
    EXPECT_EQ(parts[2].body, xml.data);
}

TEST(MimeMessage, SinglePartPlainText)
{
    MailMessage m;
    m.from = "a@x.com";
    m.to = {"b@y.com"};
    m.subject = "Hola";
    m.body = QString::fromUtf8("línea 1\r\nlínea 2");
    // Without attachments there is a single leaf, and without the html flag it is plain text; the
    // accents and the CRLF must survive the round trip.
    const auto parts = nuv::test::mimeLeafParts(buildMimeMessage(m));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].contentType(), "text/plain");
    EXPECT_EQ(parts[0].header("Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(QString::fromUtf8(parts[0].body), m.body);
}
