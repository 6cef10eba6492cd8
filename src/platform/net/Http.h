#pragma once
// Blocking HTTP(S) requests on libcurl. Safe to call from any thread; nothing
// here touches the UI (see WaitWindow.h for running a call behind a window).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

namespace nuv::net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What happened to a request, from the caller's point of view.
enum class NetError {
    Ok,              // a 2xx answer arrived in full
    TransportError,  // failed before the request left (refused, name not
                     // resolved, TLS refused, bad URL): safe to try elsewhere
    Timeout,         // the request left but no complete answer came back (timed
                     // out or the connection was lost): the peer may have
                     // processed it, so recover before trying another peer
    HttpError,       // an answer with a non-2xx status
    SoapFault,       // a SOAP answer carrying a Fault (SOAP calls only)
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds totalTimeout{120000}; // 0: no limit
    // PEM file of trusted CAs used instead of the system store (tests use it
    // for a self-signed loopback server). Verification itself is always on.
    QString caBundle;
    HeaderList extraHeaders;
    qint64 maxResponseBytes = 64LL * 1024 * 1024;
    // When set, the transfer is given up as soon as it turns true (another
    // thread sets it: a background transfer abandoned when the program ends).
    std::shared_ptr<const std::atomic<bool>> abandon;
};

struct HttpResult {
    NetError error = NetError::TransportError;
    int httpStatus = 0;          // 0 when no status line arrived
    QByteArray reasonPhrase;     // the status line's text, e.g. "Internal Server Error"
    HeaderList responseHeaders;  // of the final answer
    QByteArray body;
    int curlCode = 0;            // 0 = no transport failure
    bool timedOut = false;
    bool requestSent = false;    // some of the request reached the transport
    QString errorText;           // transport failure description (English, curl's)

    bool ok() const { return error == NetError::Ok; }
    // The peer may have acted on the request although no full answer came.
    bool maybeProcessed() const { return error == NetError::Timeout; }
    QByteArray responseHeader(const QByteArray& name) const;
    // The status as the older Windows internet layer reported it: the HTTP
    // status when an answer came, 12029 for a failure to connect, 12007 for
    // a name that did not resolve, else libcurl's own error number.
    int statusNumber() const;
};

// Connections kept open between requests for a run of many (bulk stamping,
// an import). While one is alive, requests to the same server, from any
// thread, go over a connection kept from an earlier request (HTTP
// keep-alive; a TLS session resumed when the server closed it) instead of a
// new TCP connection and TLS handshake each. Scopes nest; the outermost one
// closes the kept connections when it ends. Without one, every request opens
// its own connection and closes it.
class ConnectionReuse {
public:
    ConnectionReuse();
    ~ConnectionReuse();
    ConnectionReuse(const ConnectionReuse&) = delete;
    ConnectionReuse& operator=(const ConnectionReuse&) = delete;
    // Whether one is alive in the process.
    static bool active();
};

// Only https:// is accepted, and http:// to the loopback address (the local
// stand-ins of the tests): every service this program calls takes an account
// or sends data that must not travel in clear. Anything else fails with
// TransportError and nothing is sent. Redirects are not followed.
HttpResult httpRequest(const QByteArray& method, const QString& url, const HeaderList& headers,
                       const QByteArray& body, const HttpOptions& options = {});
HttpResult httpGet(const QString& url, const HttpOptions& options = {});

// The message for the user when url is refused for being plain http to a
// host that is not the loopback address; empty when the rule allows it.
QString plainHttpRefusal(const QString& url);

// Why a request did not bring a good answer, in the user's words (Spanish):
// what happened with the server of url, and the transport's own text in
// parentheses; empty for a 2xx answer. Names no secret: only the server's
// host and port of the address appear.
QString describeFailure(const HttpResult& result, const QString& url);

// Maps a libcurl result to our category; exposed for tests.
NetError classifyTransportFailure(int curlCode, bool requestSent);
int legacyTransportNumber(int curlCode, bool requestSent);

// One-time libcurl set-up; called by every entry point, cheap afterwards.
void ensureCurlInitialised();

} // namespace nuv::net
