#pragma once
// A PostgreSQL server as far as its password request, and a relay that
// hands a port's new connections to one server or, from some moment on, to
// another (a server taking over an address).
#include "support/FakeHttpServer.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace nuv::test {

// Takes TLS with the tests' self-signed certificate, asks for a clear-text
// password and records each one that arrives, with the database each
// connection asked for.
class FakePostgres : public LoopbackTcpServer {
public:
    ~FakePostgres() override { stop(); }
    QList<QByteArray> passwords() const;
    QList<QByteArray> databases() const;

protected:
    void serve(Connection& c) override;

private:
    mutable std::mutex m_mutex;
    QList<QByteArray> m_passwords;
    QList<QByteArray> m_databases;
};

// Listens on a free loopback port and passes every new connection, byte for
// byte, to 127.0.0.1:<target>; connections already made keep their target.
class ReenvioTcp {
public:
    ReenvioTcp() = default;
    ReenvioTcp(const ReenvioTcp&) = delete;
    ReenvioTcp& operator=(const ReenvioTcp&) = delete;
    ~ReenvioTcp();

    bool start(quint16 destino);
    void apuntaA(quint16 destino) { m_destino = destino; }
    quint16 port() const { return m_port; }

private:
    void acepta();
    void pasa(int cliente);
    int m_escucha = -1;
    int m_despierta[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<quint16> m_destino{0};
    std::atomic<bool> m_parando{false};
    std::thread m_hilo;
    std::mutex m_mutex;
    std::vector<std::thread> m_pases;
    std::vector<int> m_abiertos;
};

} // namespace nuv::test
