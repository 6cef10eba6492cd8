/*
 * Sends one mail message per call on a fresh libcurl handle, blocking until the transfer ends.
 * sendMail first refuses a bad host, port or message without touching the network, then settles
 * the TLS demand, builds the MIME bytes and the envelope, and runs the transfer. The curl code is
 * finally sorted into an SmtpError with a text. Curl keeps bare pointers to several locals (upload
 * source, recipient list, error buffer, progress state), so these must stay alive and in place
 * until curl_easy_perform returns.
 */
#include "platform/net/SmtpClient.h"
#include "platform/net/CurlSupport.h"
#include "platform/net/Http.h"

#include <QSysInfo>
#include <curl/curl.h>
#include <memory>

namespace nuv::net {

namespace {

SmtpResult refused(SmtpError kind, const QString& text)
{
    SmtpResult r;
    r.error = kind;
    r.errorText = text;
    return r;
}

// Guards the text that goes into the URL: a slash, an at sign or a blank would change how curl
// splits it. Letters and digits of any script pass, and the colon is let through for IPv6 literals
// such as ::1. An empty host fails.
bool isHostName(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
              c == QLatin1Char(':')))
            return false;
    return true;
}

// Curl takes the EHLO name from the URL's path, so it must pass the same character check. A colon
// is refused here as well. A configured name that fails becomes "localhost", without trying the
// machine's name: "my pc" gives "localhost".
QByteArray heloName(const QString& configured)
{
    const QString name = configured.isEmpty() ? QSysInfo::machineHostName() : configured;
    return isHostName(name) && !name.contains(QLatin1Char(':')) ? name.toUtf8() : QByteArray("localhost");
}

} // namespace

SmtpSecurity smtpSecurityFor(bool useSsl, int port)
{
    if (!useSsl)
        return SmtpSecurity::None;
    return port == 465 ? SmtpSecurity::ImplicitTls : SmtpSecurity::StartTls;
}

// Only None combined with an account is raised. On port 587 that gives StartTls, on 465
// ImplicitTls; a StartTls or ImplicitTls already chosen stays as it is, whatever the port.
SmtpSecurity effectiveSecurity(const SmtpSettings& settings)
{
    if (settings.security == SmtpSecurity::None && settings.useAuth)
        return smtpSecurityFor(true, settings.port);
    return settings.security;
}

SmtpResult sendMail(const SmtpSettings& settings, const MailMessage& message, const MimeOptions& mime)
{
    const QString host = settings.host.trimmed();
    if (!isHostName(host))
        return refused(SmtpError::CannotConnect, QStringLiteral("No se ha indicado el servidor de correo"));
    if (settings.port <= 0 || settings.port > 65535)
        return refused(SmtpError::CannotConnect, QStringLiteral("No se ha indicado el puerto del servidor"));
    if (const QString problem = validateMailMessage(message); !problem.isEmpty())
        return refused(SmtpError::InvalidMessage, problem);

    // Must come before curl_easy_init, which would otherwise do the global set-up itself, not
    // thread-safe in every libcurl build.
    ensureCurlInitialised();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return refused(SmtpError::Other, QStringLiteral("Could not start the mail client"));
    CURL* h = curl.get();

    // The upload source holds a pointer to these bytes, not a copy, so data must not change or go
    // away during the transfer.
    const QByteArray data = buildMimeMessage(message, mime);
    detail::UploadSource upload;
    upload.data = &data;

    const SmtpSecurity security = effectiveSecurity(settings);
    const bool implicitTls = security == SmtpSecurity::ImplicitTls;
    const QString hostPart = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const QByteArray url = QStringLiteral("%1://%2:%3/")
                               .arg(implicitTls ? "smtps" : "smtp", hostPart)
                               .arg(settings.port)
                               .toUtf8() +
                           heloName(settings.heloName);
    const QByteArray from = '<' + mailboxAddress(message.from).toUtf8() + '>';
    curl_slist* rcpt = nullptr;
    // These are the envelope recipients, so Bcc addresses must be here to get their copy. Nothing
    // removes duplicates: an address in both To and Cc is listed twice. Curl copies each string,
    // so the temporaries may die at once.
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& e : *list)
            rcpt = curl_slist_append(rcpt, ('<' + mailboxAddress(e).toUtf8() + '>').constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(rcpt, &curl_slist_free_all);
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const detail::TrustStore trust = detail::trustStore(settings.caBundle);
    const QByteArray noProxy = detail::noProxyList();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps curl from using signals for its timeouts, which would be unsafe when the send runs on
    // a worker thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());
    // Without the SSL switch and without an account the session stays plain,
    // even when the server offers STARTTLS; with either, TLS is required.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     long(security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    // The certificate chain and the host name are both checked. A server that fails either check
    // ends the send with SmtpError::Other, through the default case below.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    detail::applyTrustStore(h, trust);
    // A user and password left in the settings are ignored unless useAuth is set. When it is set,
    // effectiveSecurity has already ruled out None, so CURLUSESSL_ALL is in force before curl may
    // log in.
    if (settings.useAuth) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    // Makes curl send a message; without it an SMTP request with recipients would only ask the
    // server to verify them.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &detail::UploadSource::read);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(settings.totalTimeout.count()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Starts at -1 so that a first value of 0 is reported too.
    struct Avance {
        const std::function<void(int)>* avisa;
        int ultimo = -1;
    } avance{&settings.progress};
    if (settings.progress) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &avance);
        // The plus sign turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs.
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION,
                         +[](void* p, curl_off_t, curl_off_t, curl_off_t total, curl_off_t enviado) -> int {
                             auto* a = static_cast<Avance*>(p);
                             // Until the upload size is known the total is 0, and dividing by it
                             // would crash.
                             if (total <= 0)
                                 return 0;
                             // With 50000 of 200000 bytes sent this gives 25. The cap holds a
                             // count beyond the announced size at 100.
                             const int pct = int(std::min<curl_off_t>(100, enviado * 100 / total));
                             if (pct > a->ultimo) {
                                 a->ultimo = pct;
                                 (*a->avisa)(pct);
                             }
                             // Any other value would make curl abort the transfer.
                             return 0;
                         });
    }

    if (settings.received) {
        // The server's replies reach the debug callback as incoming headers.
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, const_cast<void*>(static_cast<const void*>(&settings.received)));
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION,
                         +[](CURL*, curl_infotype tipo, char* datos, size_t largo, void* p) -> int {
                             // Commands and data going out, the login among them, arrive with
                             // other types and are dropped. The bytes are copied because curl's
                             // buffer has no terminating zero and is valid only during the
                             // callback.
                             if (tipo == CURLINFO_HEADER_IN)
                                 (*static_cast<const std::function<void(const QByteArray&)>*>(p))(
                                     QByteArray(datos, qsizetype(largo)));
                             return 0;
                         });
        // Curl calls the debug function only in verbose mode.
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);
    SmtpResult r;
    r.curlCode = int(rc);
    long osErrno = 0;
    if (curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK)
        r.osErrno = int(osErrno);
    if (rc == CURLE_OK) {
        r.error = SmtpError::None;
        return r;
    }
    // The buffer holds curl's detailed message if it wrote one; it was zeroed at the start, so an
    // empty one falls back to the generic text for the code.
    r.errorText = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    curl_off_t connectTime = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectTime);
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        r.error = SmtpError::CannotConnect;
        break;
    // One curl code covers both time limits. A connect time of 0 means the connection was never
    // made, hence CannotConnect; a server that accepts and then stalls has a time above 0 and
    // gives Other.
    case CURLE_OPERATION_TIMEDOUT:
        r.error = connectTime == 0 ? SmtpError::CannotConnect : SmtpError::Other;
        break;
    case CURLE_LOGIN_DENIED:
        r.error = SmtpError::AuthFailed;
        break;
    // Raised when TLS was demanded but could not be had. The text replaces curl's own and gives
    // the reason that applies: protecting the password, or the account's SSL setting.
    case CURLE_USE_SSL_FAILED:
        r.error = SmtpError::TlsUnavailable;
        r.errorText = QStringLiteral("El servidor de correo %1 no ofrece una conexión cifrada (TLS). %2")
                          .arg(host, settings.useAuth
                                         ? QStringLiteral("El correo no se envió para no mandar la contraseña sin cifrar.")
                                         : QStringLiteral("El correo no se envió porque la cuenta pide SSL."));
        break;
    default:
        r.error = SmtpError::Other;
    }
    return r;
}

} // namespace nuv::net
