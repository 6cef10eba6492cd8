#pragma once
// Small servers on 127.0.0.1 that stand in for web services in tests. Each
// listens on a free port, serves every connection on its own thread and
// records what it received.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace nuv::test {

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;
QByteArray headerValue(const FakeHeaders& headers, const QByteArray& name);

// TCP listener on 127.0.0.1; derived classes speak the protocol in serve().
// A derived class must call stop() in its destructor.
class LoopbackTcpServer {
public:
    LoopbackTcpServer() = default;
    LoopbackTcpServer(const LoopbackTcpServer&) = delete;
    LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;
    virtual ~LoopbackTcpServer();

    bool start();   // binds a free port; false when the socket cannot be opened
    // The same on every IPv4 interface of the machine, for a server the
    // client must reach at an address that is not loopback.
    bool startOnAllInterfaces();
    void stop();    // closes every connection and joins the threads
    quint16 port() const { return m_port; }

    // Connections accepted, and TLS handshakes completed on them (resumed
    // sessions among them), since the start or the last reset.
    int connectionsAccepted() const { return m_accepted.load(); }
    int tlsHandshakes() const { return m_handshakes.load(); }
    int tlsResumptions() const { return m_resumptions.load(); }
    void resetCounts();

protected:
    class Connection {
    public:
        Connection(int fd, LoopbackTcpServer& server) : m_fd(fd), m_server(server) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        // Server side of a TLS handshake on this connection (STARTTLS); from
        // then on reads and writes go through TLS. Anything the client sent
        // ahead of the handshake is dropped.
        bool startTls(ssl_ctx_st* context);
        bool tlsActive() const { return m_ssl != nullptr; }
        // A line without its CR LF; false when the peer closed or the server stops.
        bool readLine(QByteArray& line);
        bool readExact(qsizetype count, QByteArray& out);
        // All of data in one write to the socket (TLS records included), as a
        // server answers; the socket sends at once (no Nagle delay).
        bool write(const QByteArray& data);
        // Blocks until the peer closes or the server stops.
        void holdOpen();

    private:
        bool fill();
        int m_fd;
        LoopbackTcpServer& m_server;
        QByteArray m_buffer;
        ssl_st* m_ssl = nullptr;
    };

    virtual void serve(Connection& connection) = 0;
    // Sleeps up to ms; false when the server is stopping.
    bool sleepUnlessStopped(int ms) const;

private:
    void acceptLoop();
    bool listen(quint32 address);
    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_handshakes{0};
    std::atomic<int> m_resumptions{0};
    mutable std::mutex m_stopMutex;
    mutable std::condition_variable m_stopCv;
    std::thread m_acceptThread;
    std::mutex m_connMutex;
    std::vector<std::thread> m_connThreads;
    std::vector<int> m_connFds;
};

struct HttpRequestRecord {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QByteArray path;    // target without the query
    QByteArray version;
    FakeHeaders headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
};

struct FakeHttpResponse {
    enum class Action {
        Respond,     // send the answer (after delayMs)
        NeverAnswer, // read the request, then keep the connection open silently
        Drop,        // read the request, then close without answering
    };
    int status = 200;
    QByteArray reason;   // empty: the usual text for the status
    FakeHeaders headers; // Content-Length is added when missing
    QByteArray body;
    int delayMs = 0;
    Action action = Action::Respond;
    // Respond: close the connection after the answer without announcing it,
    // as a server ending a kept connection does.
    bool closeAfter = false;

    static FakeHttpResponse xml(const QByteArray& body, int status = 200);
    static FakeHttpResponse neverAnswer();
    static FakeHttpResponse drop();
};

class FakeHttpServer : public LoopbackTcpServer {
public:
    using Handler = std::function<FakeHttpResponse(const HttpRequestRecord&)>;
    FakeHttpServer();
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = QStringLiteral("/")) const;
    // Answer for one path (the query is ignored unless the key has one).
    void setResponse(const QByteArray& path, const FakeHttpResponse& response);
    // Used for paths without a canned answer.
    void setHandler(Handler handler);
    // Used when neither matches; starts as 404.
    void setDefaultResponse(const FakeHttpResponse& response);

    QList<HttpRequestRecord> requests() const;
    void clearRequests();
    // True once at least count requests have been recorded.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

protected:
    void serve(Connection& connection) override;

private:
    FakeHttpResponse responseFor(const HttpRequestRecord& request) const;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    QList<QPair<QByteArray, FakeHttpResponse>> m_canned;
    Handler m_handler;
    FakeHttpResponse m_default;
    QList<HttpRequestRecord> m_requests;
};

} // namespace nuv::test
