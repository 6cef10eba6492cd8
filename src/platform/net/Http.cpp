/*
 * Runs one blocking libcurl transfer per call and turns its outcome into an HttpResult.
 * httpRequest checks address, method and headers first, then leases a curl handle from a
 * process-wide pool, points curl's callbacks at a Transfer on its own stack, and copies status,
 * headers and body out once curl_easy_perform returns. The pool keeps handles for later requests
 * only while a ConnectionReuse exists, with a mutex around its shared state. The functions that
 * classify or describe a failure rely on requestSent, which separates a request the peer may have
 * acted on from one that never left.
 */
#include "platform/net/Http.h"
#include "platform/net/CurlSupport.h"

#include <QUrl>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace nuv::net {

namespace {

// State of one request, reached by the callbacks through their user pointer. A maxBytes of zero or
// less means no limit.
struct Transfer {
    detail::UploadSource upload;
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooBig = false;
    HeaderList headers;
    QByteArray reason;
};

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before appending, so body never grows past maxBytes: with a limit of 100 and 90
    // bytes held, a block of 10 is kept and a block of 11 ends the transfer.
    if (t->maxBytes > 0 && t->body.size() + qint64(n) > t->maxBytes) {
        // Lets httpRequest report the size limit instead of curl's general write error.
        t->tooBig = true;
        return 0; // makes curl abort with CURLE_WRITE_ERROR
    }
    t->body.append(data, qsizetype(n));
    return n;
}

// curl calls this once per complete header line, including the status line and the blank line that
// ends the headers. The blank line has no colon and so leaves no entry.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (after "100 Continue" or similar) starts a new answer.
        t->headers.clear();
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason is "Not Found". A
        // status line without a second space gives an empty reason.
        const int sp1 = line.indexOf(' ');
        const int sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
        t->reason = sp2 < 0 ? QByteArray() : line.mid(sp2 + 1);
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        // Splits at the first colon only, so a value such as a URL keeps its own colons. Repeated
        // headers stay as separate entries, in order of arrival.
        t->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return n;
}

// Non-zero makes curl give the transfer up (CURLE_ABORTED_BY_CALLBACK).
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // The pointer here is the caller's abandon flag, not the Transfer. Another thread may set it
    // during the transfer, hence the atomic load.
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A line break inside a value would start another header line, and a NUL would cut the text short
// where curl reads it as a C string.
bool hasLineBreak(const QByteArray& s)
{
    return s.contains('\r') || s.contains('\n') || s.contains('\0');
}

// For requests refused before any transfer: requestSent stays false and httpStatus 0. The code
// matters, because describeFailure shows errorText unchanged for CURLE_URL_MALFORMAT and
// CURLE_UNSUPPORTED_PROTOCOL.
HttpResult failure(const QString& text, CURLcode code = CURLE_URL_MALFORMAT)
{
    HttpResult r;
    r.error = NetError::TransportError;
    r.curlCode = code;
    r.errorText = text;
    return r;
}

// Only the literal loopback addresses: a name such as "localhost" goes
// through the resolver, which the machine's configuration may redirect.
bool isLoopbackAddress(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

} // namespace

namespace detail {

QByteArray noProxyList()
{
    QByteArray list = "127.0.0.1,localhost,::1";
    for (const char* var : {"no_proxy", "NO_PROXY"}) {
        const QByteArray v = qgetenv(var).trimmed();
        if (!v.isEmpty())
            list += ',' + v;
    }
    return list;
}

// A given bundle wins outright and the environment is then not read. Without one, both fields may
// end up empty, which applyTrustStore treats as "use libcurl's defaults".
TrustStore trustStore(const QString& caBundle)
{
    TrustStore t;
    if (!caBundle.isEmpty()) {
        t.caFile = caBundle.toLocal8Bit();
        return t;
    }
    t.caFile = qgetenv("SSL_CERT_FILE").trimmed();
    t.caPath = qgetenv("SSL_CERT_DIR").trimmed();
    return t;
}

// Empty fields leave their option untouched. That gives the defaults even on a kept handle,
// because giveBack resets the options before storing it.
void applyTrustStore(void* curlHandle, const TrustStore& store)
{
    CURL* h = static_cast<CURL*>(curlHandle);
    if (!store.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, store.caFile.constData());
    if (!store.caPath.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAPATH, store.caPath.constData());
}

// Copies what is left of the body, at most size * count bytes; returning 0 tells curl the body is
// complete. With 10 bytes in all and pos at 8, a 64-byte buffer gets 2 bytes and the next call
// returns 0. The data is borrowed and must outlive the transfer.
size_t UploadSource::read(char* buffer, size_t size, size_t count, void* self)
{
    auto* s = static_cast<UploadSource*>(self);
    // Set even when nothing is left to copy; httpRequest counts it as a sign that the request was
    // being sent.
    s->started = true;
    const qsizetype n = std::min<qsizetype>(s->data->size() - s->pos, qsizetype(size * count));
    memcpy(buffer, s->data->constData() + s->pos, size_t(n));
    s->pos += n;
    return size_t(n);
}

// curl uses this to rewind when it has to send the body again, for example after a kept connection
// turns out to be closed. An offset equal to the size is valid and means the end. started is not
// cleared by a rewind.
int UploadSource::seek(void* self, long long offset, int origin)
{
    auto* s = static_cast<UploadSource*>(self);
    if (origin != SEEK_SET || offset < 0 || offset > s->data->size())
        return CURL_SEEKFUNC_CANTSEEK;
    s->pos = qsizetype(offset);
    return CURL_SEEKFUNC_OK;
}

} // namespace detail

namespace {

using CurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The handles kept while a ConnectionReuse is alive: each keeps its
// connections and TLS sessions, and serves one request at a time. A handle
// taken for a request goes back when the request is done, unless the scope
// ended meanwhile.
class ConnectionPool {
public:
    static ConnectionPool& instance()
    {
        static ConnectionPool pool;
        return pool;
    }

    void open()
    {
        std::lock_guard lock(m_mutex);
        ++m_users;
    }

    // Only the last open scope empties the pool. The handles are moved out under the lock and
    // cleaned up after it, so that closing connections does not hold up other threads waiting for
    // the mutex.
    void close()
    {
        std::vector<CURL*> idle;
        {
            std::lock_guard lock(m_mutex);
            if (--m_users > 0)
                return;
            // Marks handles still out on a lease as outdated. One taken at generation 0 is not
            // kept after this makes it 1, even if a new scope has opened by the time it comes
            // back.
            ++m_generation;
            for (auto& [key, handles] : m_idle)
                idle.insert(idle.end(), handles.begin(), handles.end());
            m_idle.clear();
        }
        for (CURL* h : idle)
            curl_easy_cleanup(h);
    }

    // A snapshot: another thread may open or close a scope as soon as the lock is released.
    bool active() const
    {
        std::lock_guard lock(m_mutex);
        return m_users > 0;
    }

    // Owns its handle. Unless giveBack moves it into the pool, the handle is cleaned up with the
    // lease, which also covers early returns.
    struct Lease {
        CurlPtr handle{nullptr, &curl_easy_cleanup};
        QByteArray key;
        quint64 generation = 0;
        bool pooled = false;
    };

    // A kept handle for this server, or a new one (kept afterwards only
    // while a scope is alive).
    Lease take(const QByteArray& key)
    {
        Lease l;
        l.key = key;
        {
            std::lock_guard lock(m_mutex);
            l.pooled = m_users > 0;
            l.generation = m_generation;
            auto it = m_idle.find(key);
            // A key's vector stays in the map after its last handle is taken, so finding the key
            // is not enough.
            if (l.pooled && it != m_idle.end() && !it->second.empty()) {
                // Taking the handle out of the map is what keeps two threads from using it at
                // once. The most recently returned one goes first.
                l.handle.reset(it->second.back());
                it->second.pop_back();
            }
        }
        // Runs outside the lock. curl_easy_init can return null, so the caller must test the
        // handle.
        if (!l.handle)
            l.handle.reset(curl_easy_init());
        return l;
    }

    void giveBack(Lease& l)
    {
        if (!l.pooled || !l.handle)
            return;
        // The options go (nothing kept points at the finished call); the
        // connections and TLS sessions stay.
        curl_easy_reset(l.handle.get());
        // The state is checked again because the scope may have ended during the request. If so,
        // the handle stays in the lease and closes with it.
        std::lock_guard lock(m_mutex);
        if (m_users > 0 && l.generation == m_generation)
            m_idle[l.key].push_back(l.handle.release());
    }

private:
    mutable std::mutex m_mutex;
    int m_users = 0;
    quint64 m_generation = 0;
    // Holds idle handles only, as raw pointers the map owns until take hands them out or close
    // cleans them up.
    std::map<QByteArray, std::vector<CURL*>> m_idle;
};

} // namespace

// Each constructor call is matched by one close in the destructor; copying is deleted, which keeps
// the count balanced.
ConnectionReuse::ConnectionReuse()
{
    ensureCurlInitialised();
    ConnectionPool::instance().open();
}

ConnectionReuse::~ConnectionReuse()
{
    ConnectionPool::instance().close();
}

bool ConnectionReuse::active()
{
    return ConnectionPool::instance().active();
}

// call_once makes threads that arrive together wait until the first has finished the set-up, so
// none uses curl half initialised.
void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returns the first match only, which matters for headers that may repeat, such as Set-Cookie. A
// missing header and an empty one look the same.
QByteArray HttpResult::responseHeader(const QByteArray& name) const
{
    for (const auto& [k, v] : responseHeaders)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QString plainHttpRefusal(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || isLoopbackAddress(parsed.host()))
        return {};
    // The host only: the address itself may carry an account in its query.
    return QStringLiteral("La dirección del servicio en %1 usa http, que no cifra la conexión. "
                          "Por seguridad sólo se usan direcciones https; corrija la dirección en la configuración.")
        .arg(parsed.host());
}

QString describeFailure(const HttpResult& r, const QString& url)
{
    if (r.error == NetError::Ok)
        return {};
    const QUrl u(url);
    const QString servidor = u.port() > 0 ? QStringLiteral("%1:%2").arg(u.host()).arg(u.port()) : u.host();
    // An answer did arrive in these cases, so the HTTP status explains more than any transport
    // code. This must come before the curl codes are examined.
    if (r.error == NetError::HttpError || r.error == NetError::SoapFault || r.curlCode == CURLE_OK) {
        QString t = QStringLiteral("el servidor %1 respondió con el estado HTTP %2").arg(servidor).arg(r.httpStatus);
        if (!r.reasonPhrase.isEmpty())
            t += QStringLiteral(" (%1)").arg(QString::fromLatin1(r.reasonPhrase));
        return t;
    }
    // A refusal of ours (plain http elsewhere, a bad address) is already
    // in the user's words.
    if (r.curlCode == CURLE_UNSUPPORTED_PROTOCOL || r.curlCode == CURLE_URL_MALFORMAT)
        return r.errorText;
    QString causa;
    switch (r.curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
        causa = QStringLiteral("no se encontró el servidor %1: su nombre no se pudo resolver").arg(u.host());
        break;
    case CURLE_COULDNT_CONNECT:
        causa = QStringLiteral("el servidor %1 no acepta la conexión (no está en marcha, la dirección o el puerto no son "
                               "los suyos, o un cortafuegos lo impide)")
                    .arg(servidor);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // curl has a single code for both kinds of timeout; requestSent tells a slow answer from a
        // connection that never came about.
        causa = r.requestSent ? QStringLiteral("el servidor %1 recibió la petición y no terminó de responder a tiempo").arg(servidor)
                              : QStringLiteral("el servidor %1 no contestó a tiempo al conectarse").arg(servidor);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        causa = QStringLiteral("el certificado del servidor %1 no es de una autoridad de certificación de confianza de este "
                               "equipo, o no es el de ese servidor")
                    .arg(servidor);
        break;
    case CURLE_SSL_CACERT_BADFILE:
        causa = QStringLiteral("no se pudo leer el archivo de autoridades de certificación de confianza");
        break;
    case CURLE_SSL_CONNECT_ERROR:
        causa = QStringLiteral("no se pudo establecer la conexión cifrada con el servidor %1").arg(servidor);
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        causa = QStringLiteral("el servidor %1 cortó la conexión sin responder").arg(servidor);
        break;
    default:
        causa = QStringLiteral("falló la comunicación con el servidor %1").arg(servidor);
    }
    if (!r.errorText.isEmpty())
        causa += QStringLiteral(" (%1)").arg(r.errorText);
    return causa;
}

// The moment of failure decides, not the code. A rejected certificate with nothing sent is
// TransportError, while an answer over the size limit or an abandoned transfer becomes Timeout
// once the request has left.
NetError classifyTransportFailure(int curlCode, bool requestSent)
{
    if (curlCode == CURLE_OK)
        return NetError::Ok;
    return requestSent ? NetError::Timeout : NetError::TransportError;
}

// A timeout gives 12029 if nothing was sent, else curl's own 28. Codes without a case, CURLE_OK
// included, pass through unchanged.
int legacyTransportNumber(int curlCode, bool requestSent)
{
    switch (curlCode) {
    case CURLE_COULDNT_CONNECT:
        return 12029;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return 12007;
    case CURLE_OPERATION_TIMEDOUT:
        return requestSent ? curlCode : 12029; // never connected
    default:
        return curlCode;
    }
}

// The category decides, not httpStatus: if a 200 status arrived but the body was cut off, the
// error is Timeout and the transport number is returned.
int HttpResult::statusNumber() const
{
    if (error == NetError::Ok || error == NetError::HttpError || error == NetError::SoapFault)
        return httpStatus;
    return legacyTransportNumber(curlCode, requestSent);
}

HttpResult httpRequest(const QByteArray& method, const QString& url, const HeaderList& headers,
                       const QByteArray& body, const HttpOptions& options)
{
    ensureCurlInitialised();

    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return failure(QStringLiteral("Only http and https addresses are allowed: %1").arg(url));
    if (const QString refusal = plainHttpRefusal(url); !refusal.isEmpty())
        return failure(refusal, CURLE_UNSUPPORTED_PROTOCOL);
    // The method is written into the request line, where a space separates the fields.
    if (method.isEmpty() || hasLineBreak(method) || method.contains(' '))
        return failure(QStringLiteral("Invalid HTTP method"));
    for (const auto& [k, v] : headers + options.extraHeaders)
        if (k.isEmpty() || hasLineBreak(k) || hasLineBreak(v) || k.contains(':'))
            return failure(QStringLiteral("Invalid HTTP header: %1").arg(QString::fromLatin1(k)));

    // One kept handle per server and trusted authorities: a connection is
    // only ever reused under the same verification.
    const detail::TrustStore trust = detail::trustStore(options.caBundle);
    ConnectionPool::Lease lease = ConnectionPool::instance().take(
        scheme.toLatin1() + "://" + parsed.host().toUtf8() + ':' + QByteArray::number(parsed.port(scheme == "https" ? 443 : 80))
        + '\n' + trust.key());
    if (!lease.handle)
        return failure(QStringLiteral("Could not start the HTTP client"));
    CURL* h = lease.handle.get();

    Transfer t;
    t.upload.data = &body;
    t.maxBytes = options.maxResponseBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // curl_slist_append copies each string, so the temporaries may go at once. The list itself
    // must last until the transfer ends, because CURLOPT_HTTPHEADER keeps only the pointer.
    curl_slist* list = nullptr;
    // libcurl drops "Name:" with nothing but blanks after it; "Name;" sends
    // it empty, which is what a value of blanks is on the wire.
    for (const auto& [k, v] : headers + options.extraHeaders)
        list = curl_slist_append(list, (v.trimmed().isEmpty() ? k + ';' : k + ": " + v).constData());
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(list, &curl_slist_free_all);

    const QByteArray encodedUrl = parsed.toEncoded();
    const QByteArray noProxy = detail::noProxyList();

    curl_easy_setopt(h, CURLOPT_URL, encodedUrl.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A 3xx answer therefore comes back as HttpError, with its Location among responseHeaders.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which does not work in a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeout.count()));
    // Covers the whole transfer, connecting included, so it also bounds the connect timeout above.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(options.totalTimeout.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    detail::applyTrustStore(h, trust);
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "nuvcfdi/4");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    if (method == "GET" && body.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // Any other method, or a GET with a body, is set up as a POST so that the body goes
        // through the read callback; CURLOPT_CUSTOMREQUEST then changes only the method name. curl
        // adds a form Content-Type unless the headers name one.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &detail::UploadSource::read);
        curl_easy_setopt(h, CURLOPT_READDATA, &t.upload);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &detail::UploadSource::seek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, &t.upload);
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    if (options.abandon) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
        // A raw pointer is enough: options holds its shared_ptr until this blocking call returns.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, options.abandon.get());
    } else {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);

    HttpResult r;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long requestSize = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
    r.httpStatus = int(status);
    r.reasonPhrase = t.reason;
    r.responseHeaders = t.headers;
    r.body = std::move(t.body);
    r.curlCode = int(rc);
    // A GET has no upload, so only the request size or a status shows that it left. A refused
    // connection has none of the three signs and gives false.
    r.requestSent = t.upload.started || requestSize > 0 || status > 0;
    r.timedOut = rc == CURLE_OPERATION_TIMEDOUT;

    // Must follow the curl_easy_getinfo calls: the options are reset here, and another thread may
    // take the handle straight away.
    ConnectionPool::instance().giveBack(lease);

    if (rc == CURLE_OK) {
        r.error = (status >= 200 && status < 300) ? NetError::Ok : NetError::HttpError;
    } else {
        r.error = classifyTransportFailure(rc, r.requestSent);
        r.errorText = t.tooBig
                          ? QStringLiteral("The answer is larger than %1 bytes").arg(options.maxResponseBytes)
                          : QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    }
    return r;
}

HttpResult httpGet(const QString& url, const HttpOptions& options)
{
    return httpRequest("GET", url, {}, {}, options);
}

} // namespace nuv::net
