#include "support/FakePostgres.h"

#include "support/TestTls.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nuv::test {

QList<QByteArray> FakePostgres::passwords() const
{
    std::lock_guard lock(m_mutex);
    return m_passwords;
}

QList<QByteArray> FakePostgres::databases() const
{
    std::lock_guard lock(m_mutex);
    return m_databases;
}

void FakePostgres::serve(Connection& c)
{
    QByteArray head, rest;
    for (;;) {
        if (!c.readExact(8, head))
            return;
        const quint32 code = qFromBigEndian<quint32>(head.constData() + 4);
        if (code == 80877104) { // GSS encryption: not offered
            c.write("N");
            continue;
        }
        if (code == 80877103) { // TLS
            if (!c.write("S") || !c.startTls(TestTls::instance()->serverContext()))
                return;
            continue;
        }
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        if (length < 8 || length > 10000 || !c.readExact(length - 8, rest))
            return;
        break;
    }
    {
        // Protocol version, then name and value pairs.
        const QList<QByteArray> pares = rest.mid(4).split('\0');
        std::lock_guard lock(m_mutex);
        for (int i = 0; i + 1 < pares.size(); i += 2)
            if (pares[i] == "database")
                m_databases << pares[i + 1];
    }
    QByteArray pide("R\0\0\0\x08\0\0\0\x03", 9);
    if (!c.write(pide) || !c.readExact(5, head) || head[0] != 'p')
        return;
    const quint32 length = qFromBigEndian<quint32>(head.constData() + 1);
    if (length < 4 || length > 10000 || !c.readExact(length - 4, rest))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_passwords << rest.left(rest.indexOf('\0'));
    }
    const QByteArray campos = QByteArray("SFATAL") + '\0' + "C28P01" + '\0' +
                              "Mpassword authentication failed for user \"nuv\"" + '\0' + '\0';
    QByteArray error("E");
    const quint32 largo = qToBigEndian<quint32>(quint32(campos.size() + 4));
    error.append(reinterpret_cast<const char*>(&largo), 4).append(campos);
    c.write(error);
}

ReenvioTcp::~ReenvioTcp()
{
    m_parando = true;
    if (m_despierta[1] >= 0)
        (void)::write(m_despierta[1], "x", 1);
    if (m_hilo.joinable())
        m_hilo.join();
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_abiertos)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_pases)
        t.join();
    for (int fd : m_abiertos)
        ::close(fd);
    for (int fd : {m_escucha, m_despierta[0], m_despierta[1]})
        if (fd >= 0)
            ::close(fd);
}

bool ReenvioTcp::start(quint16 destino)
{
    m_destino = destino;
    if (pipe2(m_despierta, O_CLOEXEC) != 0)
        return false;
    m_escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    if (m_escucha < 0 || ::bind(m_escucha, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_escucha, 16) != 0 ||
        ::getsockname(m_escucha, reinterpret_cast<sockaddr*>(&a), &largo) != 0)
        return false;
    m_port = ntohs(a.sin_port);
    m_hilo = std::thread([this] { acepta(); });
    return true;
}

void ReenvioTcp::acepta()
{
    while (!m_parando) {
        pollfd p[2] = {{m_escucha, POLLIN, 0}, {m_despierta[0], POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
            continue;
        const int cliente = ::accept4(m_escucha, nullptr, nullptr, SOCK_CLOEXEC);
        if (cliente < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_abiertos.push_back(cliente);
        m_pases.emplace_back([this, cliente] { pasa(cliente); });
    }
}

void ReenvioTcp::pasa(int cliente)
{
    const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(m_destino);
    if (servidor >= 0 && ::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        {
            std::lock_guard lock(m_mutex);
            m_abiertos.push_back(servidor);
        }
        char bloque[16384];
        for (;;) {
            pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
            if (::poll(p, 2, -1) <= 0)
                break;
            bool sigue = true;
            for (int i = 0; i < 2 && sigue; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(p[i].fd, bloque, sizeof bloque);
                sigue = n > 0;
                for (ssize_t hecho = 0; sigue && hecho < n;) {
                    const ssize_t w = ::write(p[1 - i].fd, bloque + hecho, size_t(n - hecho));
                    sigue = w > 0;
                    hecho += w;
                }
            }
            if (!sigue)
                break;
        }
        ::shutdown(servidor, SHUT_RDWR);
    }
    ::shutdown(cliente, SHUT_RDWR);
}

} // namespace nuv::test
