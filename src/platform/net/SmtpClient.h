#pragma once
// SMTP submission on libcurl: one message per call, blocking. Safe to call
// from a worker thread (see WaitWindow.h).
#include "platform/net/MimeMessage.h"

#include <chrono>
#include <functional>

namespace nuv::net {

enum class SmtpSecurity {
    None,        // a plain session, whatever the server offers. With an account
                 // the password never travels in clear: TLS is then required
                 // as for the SSL switch (see effectiveSecurity).
    StartTls,    // plain connect, then STARTTLS is required
    ImplicitTls, // TLS from the first byte (smtps, usually port 465)
};

struct SmtpSettings {
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    bool useAuth = false; // send user and password (AUTH LOGIN/PLAIN, as the server offers)
    QString user;
    QString password;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{300000};
    QString caBundle;  // PEM of trusted CAs instead of the system store (tests)
    QString heloName;  // EHLO name; empty: this machine's host name
    // Share of the message sent, 0 to 100, each time it grows; called on
    // the sending thread.
    std::function<void(int)> progress;
    // Every reply the server sends, as it arrives (its lines with their line
    // ends); called on the sending thread. Nothing the client sends is given.
    std::function<void(const QByteArray&)> received;
};

// One "use SSL" switch as the mail settings hold it: implicit TLS on port
// 465, STARTTLS elsewhere.
SmtpSecurity smtpSecurityFor(bool useSsl, int port);
// What a send really demands: settings that authenticate get TLS even with
// the switch off (implicit on 465, STARTTLS elsewhere).
SmtpSecurity effectiveSecurity(const SmtpSettings& settings);

enum class SmtpError {
    None,
    InvalidMessage, // refused before connecting (address, subject, settings)
    CannotConnect,  // server name or port wrong, server unreachable
    AuthFailed,     // the server refused the account or password
    TlsUnavailable, // TLS was required and the server offers none; nothing sent
    Other,          // any other failure; errorText says what
};

struct SmtpResult {
    SmtpError error = SmtpError::Other;
    QString errorText;
    int curlCode = 0;
    int osErrno = 0; // the system's error of a failed connection (ECONNREFUSED, EHOSTUNREACH, ...)
    bool ok() const { return error == SmtpError::None; }
};

SmtpResult sendMail(const SmtpSettings& settings, const MailMessage& message, const MimeOptions& mime = {});

class SmtpClient {
public:
    explicit SmtpClient(SmtpSettings settings = {}) : m_settings(std::move(settings)) {}
    SmtpSettings& settings() { return m_settings; }
    SmtpResult send(const MailMessage& message) const { return sendMail(m_settings, message); }

private:
    SmtpSettings m_settings;
};

} // namespace nuv::net
