#pragma once
// Keeps the write transactions of every connection of any program out of an
// embedded database file while a restore writes over it, and the restore
// out while they are under way. The gate is two bytes of the file locked
// with open-file-description locks, far past the engine's own locks (and
// below the document claims'): a writer passes the first (shared, a moment)
// and holds the second shared for its transaction; the restore holds the
// first exclusive, so no writer enters, then waits for the second, so those
// inside have left. The engine's own write lock alone gives the restore no
// turn between transactions that follow one another at once.

#include <QByteArray>
#include <QString>

#include <memory>

namespace nuv::db {

class SqliteWriteGate {
public:
    ~SqliteWriteGate();
    SqliteWriteGate(const SqliteWriteGate&) = delete;
    SqliteWriteGate& operator=(const SqliteWriteGate&) = delete;

    // A write transaction's pass: waits while a restore holds the gate, at
    // most timeoutMs; nullptr with *error (for the user) when it cannot pass.
    static std::unique_ptr<SqliteWriteGate> enter(const QByteArray& file, int timeoutMs, QString* error)
    {
        return take(file, false, timeoutMs, error);
    }
    // The restore's: no write transaction begins from now on and those under
    // way have ended; nullptr with *error after timeoutMs.
    static std::unique_ptr<SqliteWriteGate> shut(const QByteArray& file, int timeoutMs, QString* error)
    {
        return take(file, true, timeoutMs, error);
    }

private:
    static std::unique_ptr<SqliteWriteGate> take(const QByteArray& file, bool restore, int timeoutMs, QString* error);
    SqliteWriteGate(const QByteArray& file, int fd, bool restore) : m_file(file), m_fd(fd), m_restore(restore) {}
    QByteArray m_file;
    int m_fd;
    bool m_restore; // holds the turnstile too (a write transaction's pass let go of it when it passed)
};

// Why a write transaction did not begin: a restore of the file went on for longer than it waited.
inline const QString kMsgBaseEnRestauracion = QStringLiteral(
    "Otro equipo está restaurando la base de datos; no se guardó nada. Inténtelo de nuevo cuando termine.");

} // namespace nuv::db
