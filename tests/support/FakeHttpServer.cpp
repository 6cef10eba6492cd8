/*
 * Runs a small threaded TCP server on a port the kernel picks, and an HTTP/1.x server on top of it
 * that records requests and plays back prepared answers. acceptLoop() gives a connection its own
 * thread, which runs the virtual serve(); FakeHttpServer::serve() reads a request, records it,
 * asks responseFor() what to do and writes the answer. stop() wakes the blocked threads through a
 * pipe, a condition variable and socket shutdown, then joins them. Subclasses have to call stop()
 * in their own destructor, because the threads use their members.
 */
#include "support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>

namespace nuv::test {

QByteArray headerValue(const FakeHeaders& headers, const QByteArray& name)
{
    // The first match wins. A header that is absent and one with an empty value look the same to
    // the caller.
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// ---- LoopbackTcpServer ------------------------------------------------------

LoopbackTcpServer::~LoopbackTcpServer()
{
    stop();
}

bool LoopbackTcpServer::start()
{
    return listen(INADDR_LOOPBACK);
}

bool LoopbackTcpServer::startOnAllInterfaces()
{
    return listen(INADDR_ANY);
}

bool LoopbackTcpServer::listen(quint32 address)
{
    // Calling it again while listening keeps the current port and changes nothing, even if the
    // address differs.
    if (m_listenFd >= 0)
        return true;
    // The pipe exists to interrupt poll(): acceptLoop() and fill() both watch its read end next to
    // their socket.
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0)
        return false;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    // Port 0 lets the kernel choose a free port, which getsockname() reads back below, so servers
    // running side by side do not collide.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 16) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    // Cleared before the thread starts, since acceptLoop() tests it first; this is also what lets
    // a stopped server start again.
    m_stopping = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void LoopbackTcpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // The byte stop() writes is not read here or in fill(), so the pipe stays readable and one
        // byte wakes every thread polling it.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // What is written goes out at once, as a real server's answers do.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Counted before serve() runs, so a connection whose TLS handshake fails is in m_accepted
        // but not in m_handshakes.
        ++m_accepted;
        // Held until the thread object is stored. A connection that ends at once waits for this
        // lock before removing its descriptor, so the entry is there to be found.
        std::lock_guard lock(m_connMutex);
        m_connFds.push_back(fd);
        m_connThreads.emplace_back([this, fd] {
            Connection c(fd, *this);
            serve(c);
            std::lock_guard l(m_connMutex);
            // Removed from the list before it is closed, under the lock: stop() could otherwise
            // shut down an unrelated descriptor that had been given the same number. The finished
            // thread stays in m_connThreads until stop() joins it.
            m_connFds.erase(std::find(m_connFds.begin(), m_connFds.end(), fd));
            shutdown(fd, SHUT_RDWR);
            close(fd);
        });
    }
}

void LoopbackTcpServer::resetCounts()
{
    m_accepted = 0;
    m_handshakes = 0;
    m_resumptions = 0;
}

void LoopbackTcpServer::stop()
{
    // Makes repeated calls harmless, which the chain of destructors relies on: a subclass stops
    // the server and each base destructor calls stop() again. It must not be called from a
    // connection thread, which would then try to join itself.
    if (m_listenFd < 0)
        return;
    {
        // Setting the flag under the mutex keeps sleepUnlessStopped() from missing the
        // notification between testing the flag and going to sleep.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    const char byte = 1;
    [[maybe_unused]] const auto ignored = write(m_wakeWrite, &byte, 1);
    // Joined first, so no connection can be added after the list is taken below.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_connMutex);
        // Shutdown releases threads blocked in a socket call that does not watch the pipe, such as
        // SSL_accept() or send(). The descriptors are left for their own threads to close.
        for (int fd : m_connFds)
            shutdown(fd, SHUT_RDWR);
        threads.swap(m_connThreads);
    }
    // Joined without m_connMutex, because a connection thread needs that lock to finish. The pipe
    // is closed only afterwards, when nothing polls it any more.
    for (auto& t : threads)
        t.join();
    close(m_listenFd);
    close(m_wakeRead);
    close(m_wakeWrite);
    m_listenFd = m_wakeRead = m_wakeWrite = -1;
}

bool LoopbackTcpServer::sleepUnlessStopped(int ms) const
{
    std::unique_lock lock(m_stopMutex);
    // True means the whole time passed; false means the server is stopping and the caller should
    // give up. A stop that came before the call returns false without waiting.
    return !m_stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

LoopbackTcpServer::Connection::~Connection()
{
    SSL_free(m_ssl);
}

bool LoopbackTcpServer::Connection::startTls(ssl_ctx_st* context)
{
    if (m_ssl || !context)
        return false;
    m_ssl = SSL_new(context);
    if (!m_ssl)
        return false;
    // Writes gather in a buffer that write() sends with one system call, so
    // an answer of several TLS records leaves as one write.
    BIO* in = BIO_new_socket(m_fd, BIO_NOCLOSE);
    BIO* buffer = BIO_new(BIO_f_buffer());
    BIO* out = BIO_new_socket(m_fd, BIO_NOCLOSE);
    // Until SSL_set_bio() takes them over, the three BIOs belong to this function and are freed by
    // hand; BIO_free() accepts null. After it, SSL_free() releases them, and BIO_NOCLOSE leaves
    // the descriptor to the connection's thread.
    if (!in || !buffer || !out || BIO_set_write_buffer_size(buffer, 1 << 20) != 1) {
        BIO_free(in);
        BIO_free(buffer);
        BIO_free(out);
        SSL_free(m_ssl);
        m_ssl = nullptr;
        return false;
    }
    SSL_set_bio(m_ssl, in, BIO_push(buffer, out));
    // The flush sends handshake data still held in the write buffer, which the client may be
    // waiting for.
    if (SSL_accept(m_ssl) != 1 || BIO_flush(SSL_get_wbio(m_ssl)) != 1) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
        return false;
    }
    ++m_server.m_handshakes;
    if (SSL_session_reused(m_ssl))
        ++m_server.m_resumptions;
    // Bytes read before the handshake are dropped, so plain text is not taken for part of the
    // encrypted stream.
    m_buffer.clear();
    return true;
}

// Waits without a time limit for more input and appends it to m_buffer. False covers end of
// stream, an error and a stopping server alike, and callers end the connection on it.
bool LoopbackTcpServer::Connection::fill()
{
    // Bytes TLS already decrypted are not seen by poll().
    if (!m_ssl || SSL_pending(m_ssl) == 0) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_server.m_wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) <= 0 || fds[1].revents)
            return false;
    }
    char buf[16384];
    const ssize_t n = m_ssl ? SSL_read(m_ssl, buf, int(sizeof buf)) : recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    m_buffer.append(buf, n);
    return true;
}

bool LoopbackTcpServer::Connection::readLine(QByteArray& line)
{
    for (;;) {
        // Accepts LF as well as CRLF. From "a\r\nbc" it returns "a" and leaves "bc" buffered for
        // the next read.
        const qsizetype nl = m_buffer.indexOf('\n');
        if (nl >= 0) {
            line = m_buffer.left(nl);
            if (line.endsWith('\r'))
                line.chop(1);
            m_buffer.remove(0, nl + 1);
            return true;
        }
        if (!fill())
            return false;
    }
}

bool LoopbackTcpServer::Connection::readExact(qsizetype count, QByteArray& out)
{
    while (m_buffer.size() < count)
        if (!fill())
            return false;
    // What lies beyond count stays buffered, so the start of a following request is kept. On
    // failure out is left untouched.
    out = m_buffer.left(count);
    m_buffer.remove(0, count);
    return true;
}

bool LoopbackTcpServer::Connection::write(const QByteArray& data)
{
    if (m_ssl) {
        // SSL_write takes all of it (no partial writes on a blocking socket);
        // the flush hands the records to the socket together.
        return data.isEmpty() || (SSL_write(m_ssl, data.constData(), int(data.size())) == int(data.size())
                                  && BIO_flush(SSL_get_wbio(m_ssl)) == 1);
    }
    qsizetype sent = 0;
    while (sent < data.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone away into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(m_fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void LoopbackTcpServer::Connection::holdOpen()
{
    // Discards what arrives until the client closes or the server stops, so the client sees an
    // open connection that stays silent.
    while (fill())
        m_buffer.clear();
}

// ---- FakeHttpServer ---------------------------------------------------------

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace

FakeHttpResponse FakeHttpResponse::xml(const QByteArray& body, int status)
{
    FakeHttpResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    r.body = body;
    return r;
}

FakeHttpResponse FakeHttpResponse::neverAnswer()
{
    FakeHttpResponse r;
    r.action = Action::NeverAnswer;
    return r;
}

FakeHttpResponse FakeHttpResponse::drop()
{
    FakeHttpResponse r;
    r.action = Action::Drop;
    return r;
}

FakeHttpServer::FakeHttpServer()
{
    m_default.status = 404;
    m_default.body = "not found";
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

QString FakeHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void FakeHttpServer::setResponse(const QByteArray& path, const FakeHttpResponse& response)
{
    std::lock_guard lock(m_mutex);
    // Keeps one entry per path, so a later call replaces the answer in its original position.
    for (auto& entry : m_canned)
        if (entry.first == path) {
            entry.second = response;
            return;
        }
    m_canned.append({path, response});
}

void FakeHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void FakeHttpServer::setDefaultResponse(const FakeHttpResponse& response)
{
    std::lock_guard lock(m_mutex);
    m_default = response;
}

QList<HttpRequestRecord> FakeHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeHttpServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Counts what m_requests holds now, so clearRequests() starts the count over. It returns at
    // once if enough are there, and false on timeout.
    return m_recorded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_requests.size() >= count; });
}

FakeHttpResponse FakeHttpServer::responseFor(const HttpRequestRecord& request) const
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Prepared answers come before the handler, and the handler before the default. A request
        // for "/a?x=1" matches an entry for "/a?x=1" or for "/a"; if both exist, the one added
        // first wins.
        for (const auto& [path, response] : m_canned)
            if (path == request.target || path == request.path)
                return response;
        if (!m_handler)
            return m_default;
        handler = m_handler;
    }
    return handler(request); // outside the lock: the handler may call back
}

void FakeHttpServer::serve(Connection& c)
{
    for (;;) {
        QByteArray line;
        if (!c.readLine(line))
            return;
        if (line.isEmpty())
            continue; // tolerated between requests
        const QList<QByteArray> parts = line.split(' ');
        // A request line that does not have exactly three parts ends the connection without an
        // answer.
        if (parts.size() != 3)
            return;
        HttpRequestRecord req;
        req.method = parts[0];
        req.target = parts[1];
        req.path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
        req.version = parts[2];
        for (;;) {
            if (!c.readLine(line))
                return;
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A client that sends this header may hold the body back until it gets the interim answer,
        // so it goes out before the body is read.
        if (req.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
            c.write("HTTP/1.1 100 Continue\r\n\r\n");
        if (req.header("Transfer-Encoding").toLower().contains("chunked")) {
            for (;;) {
                if (!c.readLine(line))
                    return;
                bool ok = false;
                // The size is hexadecimal and may be followed by extensions after a semicolon:
                // "1a;x=1" means 26 bytes.
                const qsizetype size = line.split(';').first().trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return;
                if (size == 0) {
                    // Trailer lines after the last chunk are read and dropped up to the empty
                    // line, otherwise they would be taken for the next request.
                    while (c.readLine(line) && !line.isEmpty()) {
                    }
                    break;
                }
                QByteArray chunk;
                // The extra readLine() consumes the line break that follows the chunk's data.
                if (!c.readExact(size, chunk) || !c.readLine(line))
                    return;
                req.body += chunk;
            }
        } else if (const qsizetype length = req.header("Content-Length").toLongLong(); length > 0) {
            if (!c.readExact(length, req.body))
                return;
        }

        {
            // Recorded before the answer is chosen, so waitForRequests() also sees requests that
            // are dropped, delayed or left unanswered, and a client holding its answer can rely on
            // the record being there.
            std::lock_guard lock(m_mutex);
            m_requests.append(req);
        }
        m_recorded.notify_all();

        const FakeHttpResponse resp = responseFor(req);
        if (resp.action == FakeHttpResponse::Action::NeverAnswer) {
            c.holdOpen();
            return;
        }
        if (resp.action == FakeHttpResponse::Action::Drop)
            return;
        if (resp.delayMs > 0 && !sleepUnlessStopped(resp.delayMs))
            return;

        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' +
                         (resp.reason.isEmpty() ? reasonFor(resp.status) : resp.reason) + "\r\n";
        for (const auto& [k, v] : resp.headers)
            out += k + ": " + v + "\r\n";
        // A Content-Length set in the prepared headers is sent as given, even if it differs from
        // the body's size.
        if (headerValue(resp.headers, "Content-Length").isEmpty())
            out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
        out += "\r\n" + resp.body;
        if (!c.write(out))
            return;
        // The connection is kept for another request only under HTTP/1.1 and when neither side nor
        // closeAfter asks to close it.
        const bool close = resp.closeAfter || req.version != "HTTP/1.1" ||
                           req.header("Connection").compare("close", Qt::CaseInsensitive) == 0 ||
                           headerValue(resp.headers, "Connection").compare("close", Qt::CaseInsensitive) == 0;
        if (close)
            return;
    }
}

} // namespace nuv::test
