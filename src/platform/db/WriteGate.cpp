#include "platform/db/WriteGate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuv::db {

namespace {

constexpr off_t kTurnstile = (off_t(1) << 40) - 2;
constexpr off_t kRoom = (off_t(1) << 40) - 1;

// Descriptors of the database files, never closed: closing any descriptor of
// a file drops the locks the engine itself holds on it in this process. Each
// gate holds one of its own (its locks are its description's) and gives it
// back for the next.
std::mutex g_mutex;
QHash<QByteArray, QList<int>> g_free;

int takeDescriptor(const QByteArray& file, QString* error)
{
    struct stat now = {};
    const bool exists = ::stat(file.constData(), &now) == 0;
    {
        std::lock_guard l(g_mutex);
        QList<int>& free = g_free[file];
        while (!free.isEmpty()) {
            const int fd = free.takeLast();
            struct stat open = {};
            // One of a file since removed locks nothing the others see: left aside.
            if (exists && ::fstat(fd, &open) == 0 && open.st_dev == now.st_dev && open.st_ino == now.st_ino)
                return fd;
        }
    }
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

void giveBack(const QByteArray& file, int fd)
{
    std::lock_guard l(g_mutex);
    g_free[file] << fd;
}

// 0, EAGAIN while another holds it, or the errno.
int lock(int fd, off_t byte, short type)
{
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = byte;
    l.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &l) == 0)
        return 0;
    return errno == EACCES ? EAGAIN : errno;
}

// Tries until it is taken or timeoutMs have gone; 0 or the errno (EAGAIN: timed out).
int lockWaiting(int fd, off_t byte, short type, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (int pause = 1;; pause = std::min(pause * 2, 20)) {
        const int r = lock(fd, byte, type);
        if (r != EAGAIN || clock.elapsed() >= timeoutMs)
            return r;
        QThread::msleep(pause);
    }
}

} // namespace

std::unique_ptr<SqliteWriteGate> SqliteWriteGate::take(const QByteArray& file, bool restore, int timeoutMs, QString* error)
{
    QString e;
    const int fd = takeDescriptor(file, &e);
    if (fd < 0) {
        if (error)
            *error = e;
        return nullptr;
    }
    QElapsedTimer clock;
    clock.start();
    int r = lockWaiting(fd, kTurnstile, restore ? F_WRLCK : F_RDLCK, timeoutMs);
    if (r == 0 && restore) {
        r = lockWaiting(fd, kRoom, F_WRLCK, std::max<int>(0, timeoutMs - int(clock.elapsed())));
    } else if (r == 0) {
        r = lock(fd, kRoom, F_RDLCK);
        lock(fd, kTurnstile, F_UNLCK);
    }
    if (r != 0) {
        lock(fd, kRoom, F_UNLCK);
        lock(fd, kTurnstile, F_UNLCK);
        giveBack(file, fd);
        if (error)
            *error = r != EAGAIN ? QString::fromLocal8Bit(std::strerror(r))
                : restore        ? QStringLiteral("write transactions went on for %1 s").arg(timeoutMs / 1000)
                                 : kMsgBaseEnRestauracion;
        return nullptr;
    }
    return std::unique_ptr<SqliteWriteGate>(new SqliteWriteGate(file, fd, restore));
}

SqliteWriteGate::~SqliteWriteGate()
{
    lock(m_fd, kRoom, F_UNLCK);
    if (m_restore)
        lock(m_fd, kTurnstile, F_UNLCK);
    giveBack(m_file, m_fd);
}

} // namespace nuv::db
