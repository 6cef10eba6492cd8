#pragma once
// Builds an Internet mail message (RFC 5322 + MIME) ready for SMTP DATA.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace nuv::net {

struct MailAttachment {
    QString fileName;     // name shown to the receiver, without folders
    QByteArray data;
    QByteArray contentType; // empty: chosen from the file name's extension

    // Reads a file whole; on failure returns false and sets *error.
    static bool fromFile(const QString& path, MailAttachment& out, QString* error = nullptr);
};

struct MailMessage {
    QString from;        // "addr@host" or "Name <addr@host>"
    QStringList to;      // each entry one address (see splitAddressList)
    QStringList cc;
    QStringList bcc;     // envelope only, never in the headers
    QString subject;
    QString body;
    bool html = false;   // body is text/html instead of text/plain
    QList<MailAttachment> attachments;
};

// Values that make a message reproducible; left empty they are generated.
struct MimeOptions {
    QDateTime date;
    QByteArray boundary;
    QByteArray messageId; // without angle brackets
};

// "a@x.com; b@y.com, c@z.com" -> three entries, blanks dropped.
QStringList splitAddressList(const QString& text);
// The bare address of "Name <addr>" or "addr"; empty when it is not a
// plausible single address (no '@', blanks, line breaks, nested brackets).
QString mailboxAddress(const QString& entry);
// Empty when the message can be sent, else a description of what is wrong.
QString validateMailMessage(const MailMessage& message);
// RFC 2047 encoded word(s) for a header text that is not plain ASCII.
QByteArray encodeHeaderText(const QString& text);
// RFC 5322 date, English names whatever the locale.
QByteArray rfc5322Date(const QDateTime& when);
QByteArray contentTypeForFile(const QString& fileName);

// Lines end in CRLF; every body part is base64, so no line is too long and
// no part can contain the boundary. Call validateMailMessage() first.
QByteArray buildMimeMessage(const MailMessage& message, const MimeOptions& options = {});

} // namespace nuv::net
