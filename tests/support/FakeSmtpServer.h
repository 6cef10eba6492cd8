#pragma once
// A minimal SMTP server on 127.0.0.1 for tests: EHLO/HELO, optional AUTH
// LOGIN/PLAIN, MAIL FROM, RCPT TO, DATA, RSET, NOOP, QUIT. Every accepted
// message is recorded; helpers below take the MIME message apart again.
#include "support/FakeHttpServer.h"

#include <QString>

namespace nuv::test {

struct MimePart {
    FakeHeaders headers; // unfolded
    QByteArray body;     // transfer encoding already undone
    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    QByteArray contentType() const; // "text/plain", lower case, no parameters
    QString fileName() const;       // of an attachment, decoded; empty otherwise
};

// Headers of a message (unfolded) and its leaf parts (one for a single-part
// message; the parts of nested multiparts in order).
FakeHeaders mimeHeaders(const QByteArray& message);
QList<MimePart> mimeLeafParts(const QByteArray& message);
// Decodes RFC 2047 encoded words (B and Q, UTF-8 or Latin-1).
QString decodeMimeHeader(const QByteArray& value);
// A parameter of a header value: name="x" or name=x.
QByteArray headerParameter(const QByteArray& value, const QByteArray& name);

struct SmtpMessageRecord {
    QByteArray helo;
    QByteArray authMechanism; // empty when the client did not authenticate
    QByteArray authUser;
    QByteArray mailFrom;      // without the angle brackets
    QList<QByteArray> rcptTo; // without the angle brackets
    QByteArray data;          // dot-unstuffed, CR LF line ends, without the final "."
    bool tls = false;         // the session had switched to TLS (STARTTLS)

    QByteArray header(const QByteArray& name) const { return headerValue(mimeHeaders(data), name); }
    QList<MimePart> parts() const { return mimeLeafParts(data); }
};

class FakeSmtpServer : public LoopbackTcpServer {
public:
    FakeSmtpServer() = default;
    ~FakeSmtpServer() override;

    // Offer AUTH LOGIN and PLAIN and require this account before MAIL FROM.
    void requireAuth(const QByteArray& user, const QByteArray& password);
    // Offer STARTTLS with the tests' certificate (see TestTls.h). As public
    // submission servers do, AUTH is then offered only once TLS is on.
    // False when the certificate could not be made.
    bool offerStartTls();
    // Refuse every recipient as a relay does to a client without an account:
    // "550 Relaying denied".
    void refuseRelay();

    QList<SmtpMessageRecord> messages() const;
    bool waitForMessages(int count, int timeoutMs = 5000) const;
    // Every command line received, in order (AUTH payloads included).
    QList<QByteArray> commands() const;

protected:
    void serve(Connection& connection) override;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    QByteArray m_user;
    QByteArray m_password;
    bool m_requireAuth = false;
    bool m_refuseRelay = false;
    ssl_ctx_st* m_tls = nullptr;
    QList<SmtpMessageRecord> m_messages;
    QList<QByteArray> m_commands;
};

} // namespace nuv::test
