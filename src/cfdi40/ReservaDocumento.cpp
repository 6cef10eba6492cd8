#include "cfdi40/ReservaDocumento.h"

#include "platform/db/Db.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace nuv::cfdi40 {

namespace {

std::mutex g_reservas;

// SQLite: the descriptors of a database file a connection locks through.
// An open file description holds its own locks, so each connection has
// its own, and they are never closed: closing any descriptor of the file
// would drop the locks the engine itself holds on it in this process. A
// connection that holds nothing more gives its descriptor back for the next.
struct Tenencia {
    int fd = -1;
    QHash<qint64, int> bytes; // locked byte, times taken
};
QHash<QPair<quintptr, QByteArray>, Tenencia> g_tenencias;
QHash<QByteArray, QList<int>> g_libres;

// One claim of `byte` let go of, with g_reservas held: the descriptor that
// locks the byte when no claim holds it any more (for the caller to unlock
// it before letting go of g_reservas), else -1. A descriptor left holding
// nothing is given back for the next claim.
int sueltaTenencia(quintptr db, const QByteArray &archivo, qint64 byte)
{
    const auto it = g_tenencias.find(qMakePair(db, archivo));
    if (it == g_tenencias.end())
        return -1;
    Tenencia &t = *it;
    if (--t.bytes[byte] > 0)
        return -1;
    t.bytes.remove(byte);
    const int fd = t.fd;
    if (t.bytes.isEmpty()) {
        g_libres[archivo] << fd;
        g_tenencias.erase(it);
    }
    return fd;
}

// PostgreSQL: locks a connection could not let go of (its transaction had
// failed), let go of at its next claim while its session is the same.
struct Suelta {
    qint32 clave = 0, folio = 0;
    quint64 sesion = 0;
};
QHash<quintptr, QList<Suelta>> g_sueltas;

QString documento(const QString &serie, qint32 folio) { return serie + QString::number(folio); }

// The byte of the document: past 2^40, where the engine never locks;
// the series by a fixed hash, the folio as it is.
qint64 byteDe(const QString &serie, qint32 folio)
{
    // Over the series' UTF-8 bytes: an ASCII series is its own bytes, hashed
    // without forming them.
    quint32 h = 2166136261u;
    const auto mezcla = [&h](quint8 b) {
        h ^= b;
        h *= 16777619u;
    };
    if (std::all_of(serie.begin(), serie.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (const QChar c : serie)
            mezcla(quint8(c.unicode()));
    } else {
        for (const char c : serie.toUtf8())
            mezcla(quint8(c));
    }
    return (qint64(1) << 40) + (qint64(h & 0x7fffffffu) << 31) + qint64(quint32(folio) & 0x7fffffffu);
}

bool deEseArchivo(int fd, const struct stat &archivo)
{
    struct stat abierto = {};
    return ::fstat(fd, &abierto) == 0 && abierto.st_dev == archivo.st_dev && abierto.st_ino == archivo.st_ino;
}

// 0, EAGAIN when another holds it, or the errno. `bytes` from `byte` on.
int bloquea(int fd, qint64 byte, short tipo, qint64 bytes = 1)
{
    struct flock l = {};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = byte;
    l.l_len = bytes;
    if (::fcntl(fd, F_OFD_SETLK, &l) == 0)
        return 0;
    return errno == EACCES ? EAGAIN : errno;
}

void sueltaPendientes(db::Db &db)
{
    const quintptr id = quintptr(&db);
    QList<Suelta> pendientes;
    {
        std::lock_guard l(g_reservas);
        pendientes = g_sueltas.take(id);
    }
    QList<Suelta> quedan;
    for (const Suelta &p : pendientes)
        if (p.sesion == db.session()
            && !db.scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS INTEGER), CAST(? AS INTEGER))"),
                          {p.clave, p.folio})
                    .isValid())
            quedan << p;
    if (!quedan.isEmpty()) {
        std::lock_guard l(g_reservas);
        g_sueltas[id] << quedan;
    }
}

} // namespace

ReservaDocumento::ReservaDocumento(db::Db &db, const QString &serie, qint32 folio) : m_db(db), m_serie(serie), m_folio(folio)
{
    // The document's name is formed only for a message.
    const auto falla = [&](const QString &motivo) {
        m_error = QStringLiteral("No se pudo apartar el documento %1 para generarlo: %2").arg(documento(serie, folio), motivo);
    };
    if (db.engine() == db::Engine::PostgreSQL) {
        sueltaPendientes(db);
        // The key is the company's schema with the series; the folio goes apart.
        db::Query q = db.query(QStringLiteral("SELECT K, CASE WHEN pg_try_advisory_lock(K, CAST(? AS INTEGER)) THEN 1 ELSE 0 END "
                                              "AS T FROM (SELECT hashtext(current_schema() || '|' || ?) AS K) S"),
                               {folio, serie});
        if (!q.ok() || !q.next()) {
            falla(q.ok() ? db.lastError() : q.error());
            return;
        }
        m_clave = qint32(q.integer(0));
        m_tomada = q.integer(1) == 1;
        m_sesion = db.session();
        if (m_tomada)
            db.holdSession();
        if (!m_tomada)
            m_error = kMsgDocumentoEnOtroEquipo.arg(documento(serie, folio));
        return;
    }
    // The connection's own name of its main file, as PRAGMA database_list
    // gives it, kept by the connection since it opened the file.
    if (const std::optional<QByteArray> &archivo = db.sqliteMainFile()) {
        m_archivo = *archivo;
    } else {
        db::Query q = db.query(QStringLiteral("PRAGMA database_list"));
        while (q.ok() && q.next())
            if (q.text(QStringLiteral("name")) == u"main")
                m_archivo = QFile::encodeName(q.text(QStringLiteral("file")));
        if (!q.ok()) {
            falla(q.error());
            return;
        }
    }
    if (m_archivo.isEmpty()) {
        // A database in memory is this connection's alone.
        m_tomada = true;
        return;
    }
    m_byte = byteDe(serie, folio);
    std::lock_guard l(g_reservas);
    Tenencia &t = g_tenencias[qMakePair(quintptr(&db), m_archivo)];
    if (int &veces = t.bytes[m_byte]; veces > 0) {
        ++veces;
        m_tomada = true;
        return;
    }
    const auto sinTenencia = [&] {
        t.bytes.remove(m_byte);
        if (!t.bytes.isEmpty())
            return;
        if (t.fd >= 0)
            g_libres[m_archivo] << t.fd;
        g_tenencias.remove(qMakePair(quintptr(&db), m_archivo));
    };
    if (t.fd < 0) {
        // One kept from a file since replaced (a restored copy) locks
        // nothing the others see: it is left aside.
        struct stat archivo = {};
        const bool hay = ::stat(m_archivo.constData(), &archivo) == 0;
        QList<int> &libres = g_libres[m_archivo];
        while (!libres.isEmpty() && !(hay && deEseArchivo(libres.last(), archivo)))
            libres.removeLast();
        t.fd = libres.isEmpty() ? ::open(m_archivo.constData(), O_RDWR | O_CLOEXEC) : libres.takeLast();
        if (t.fd < 0) {
            falla(QString::fromLocal8Bit(std::strerror(errno)));
            sinTenencia();
            return;
        }
    }
    if (const int r = bloquea(t.fd, m_byte, F_WRLCK); r != 0) {
        if (r == EAGAIN)
            m_error = kMsgDocumentoEnOtroEquipo.arg(documento(serie, folio));
        else
            falla(QString::fromLocal8Bit(std::strerror(r)));
        sinTenencia();
        return;
    }
    t.bytes[m_byte] = 1;
    m_tomada = true;
}

void ReservaDocumento::soltar(std::vector<std::unique_ptr<ReservaDocumento>> &reservas)
{
    {
        std::lock_guard l(g_reservas);
        // The bytes whose last claim goes now, with the descriptor that
        // locks them. Unlocked before the lock is let go of: a descriptor
        // given back for the next claim holds none of them by then.
        std::vector<std::pair<int, qint64>> sueltos;
        for (const auto &r : reservas) {
            if (!r || !r->m_tomada || r->m_db.engine() == db::Engine::PostgreSQL || r->m_archivo.isEmpty())
                continue;
            // Let go of here: its destructor has nothing left to do.
            r->m_tomada = false;
            if (const int fd = sueltaTenencia(quintptr(&r->m_db), r->m_archivo, r->m_byte); fd >= 0)
                sueltos.emplace_back(fd, r->m_byte);
        }
        // A run of neighbouring bytes holds nothing else of its descriptor:
        // one unlock for all of it.
        std::sort(sueltos.begin(), sueltos.end());
        for (std::size_t i = 0; i < sueltos.size();) {
            std::size_t j = i + 1;
            while (j < sueltos.size() && sueltos[j].first == sueltos[i].first
                   && sueltos[j].second == sueltos[j - 1].second + 1)
                ++j;
            bloquea(sueltos[i].first, sueltos[i].second, F_UNLCK, sueltos[j - 1].second - sueltos[i].second + 1);
            i = j;
        }
    }
    // The rest (PostgreSQL's) as each one lets go.
    reservas.clear();
}

ReservaDocumento::~ReservaDocumento()
{
    if (!m_tomada)
        return;
    if (m_db.engine() == db::Engine::PostgreSQL) {
        m_db.releaseSession();
        // A session the server ended took the lock with it; the one opened
        // since holds none of this claim's (a later claim of the same
        // document may hold its own).
        if (m_db.session() != m_sesion)
            return;
        if (!m_db.scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS INTEGER), CAST(? AS INTEGER))"), {m_clave, m_folio})
                 .isValid()) {
            std::lock_guard l(g_reservas);
            g_sueltas[quintptr(&m_db)] << Suelta{m_clave, m_folio, m_sesion};
        } else {
            // An inner claim of the same document let go inside a transaction
            // that had failed: the statement works again now.
            sueltaPendientes(m_db);
        }
        return;
    }
    if (m_archivo.isEmpty())
        return;
    std::lock_guard l(g_reservas);
    if (const int fd = sueltaTenencia(quintptr(&m_db), m_archivo, m_byte); fd >= 0)
        bloquea(fd, m_byte, F_UNLCK);
}

} // namespace nuv::cfdi40
