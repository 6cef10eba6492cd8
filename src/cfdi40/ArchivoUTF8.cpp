#include "cfdi40/ArchivoUTF8.h"

#include "platform/crypto/Encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <vector>

namespace nuv::cfdi40 {

namespace {

thread_local LoteArchivos *t_lote = nullptr;
// Whether the last file this thread wrote replaced one of the same name.
thread_local bool t_reemplaza = false;

// Taken by every file of a batch once its descriptor is open and before
// any of its bytes are written: of two files, the one with the smaller
// number had its descriptor open before the other's bytes were written.
std::atomic<quint64> g_orden{0};

// Descriptors the batches of every thread keep open until their end. The
// process's limit of open files is shared with everything else it opens (the
// database, sockets, fonts) and with every worker writing batches at once:
// together the batches keep at most a quarter of it (each its first file's
// in any case); past that a file is synced by its path at the batch's end,
// as past a batch's own few.
std::atomic<int> g_conservados{0};

bool reservaConservado()
{
    struct rlimit limite = {};
    const rlim_t tope = ::getrlimit(RLIMIT_NOFILE, &limite) == 0 ? limite.rlim_cur / 4 : 64;
    int actual = g_conservados.load();
    do {
        if (limite.rlim_cur != RLIM_INFINITY && rlim_t(actual) >= tope)
            return false;
    } while (!g_conservados.compare_exchange_weak(actual, actual + 1));
    return true;
}

QString errorSistema(int codigo) { return QString::fromLocal8Bit(std::strerror(codigo)); }

bool fallo(QString *error, const QString &ruta, int codigo)
{
    if (error)
        *error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(ruta, errorSistema(codigo));
    return false;
}

// Waits until the file's bytes (with what reading them back needs) are on
// the disk; 0 or the errno.
int sincroniza(int fd)
{
    while (::fdatasync(fd) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// The same for a file or folder by its path; with `sincronizar` false, only
// whether it is there.
int aDisco(const QString &ruta, int banderas, bool sincronizar = true)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), banderas | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int r = sincronizar ? sincroniza(fd) : 0;
    ::close(fd);
    return r;
}

// Whether one syncfs() through `fd` puts every file of its file system
// written since `fd` was opened on the disk, folder entries included, and
// tells of any write the disk refused meanwhile: a file system of a local
// disk (whose own buffers the kernel writes out too), or one in memory, on a
// kernel that reports those failures to syncfs (5.8 on). A shared folder, or
// anything else, is synced file by file.
bool unaSincronizacionBasta(int fd)
{
    static const bool kernel = [] {
        struct utsname u = {};
        int mayor = 0, menor = 0;
        return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &mayor, &menor) == 2 &&
               (mayor > 5 || (mayor == 5 && menor >= 8));
    }();
    struct statfs fs = {};
    if (!kernel || ::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // XFS
    case 0x9123683EUL: // Btrfs
    case 0xF2F52010UL: // F2FS
    case 0x01021994UL: // tmpfs
        return true;
    default:
        return false;
    }
}

// A file's file system, or 0 when it cannot be told.
dev_t dispositivo(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 ? st.st_dev : 0;
}

bool mismoArchivo(int fd, const QByteArray &ruta)
{
    struct stat abierto = {}, nombrado = {};
    return ::fstat(fd, &abierto) == 0 && ::lstat(ruta.constData(), &nombrado) == 0 && abierto.st_dev == nombrado.st_dev &&
           abierto.st_ino == nombrado.st_ino;
}

// The folder a path's last name is in, as the bytes of a path.
QByteArray carpetaDeRuta(const QByteArray &ruta)
{
    const qsizetype barra = ruta.lastIndexOf('/');
    return barra < 0 ? QByteArray(".") : barra == 0 ? QByteArray("/") : ruta.left(barra);
}

// Whether the kernel links a descriptor's file by the descriptor alone
// (AT_EMPTY_PATH): from 6.10 it does for the one who opened it, before only
// for a process that may look up any path. Cleared the first time the path
// through /proc does what it refused.
std::atomic<bool> g_enlazaPorDescriptor{true};

// Gives a nameless file (or one more) the name, only while nothing bears it,
// a link there included, never followed. 0, or -1 with errno.
int daNombre(int fd, const QByteArray &nombre)
{
    // The descriptor names its file without a walk through /proc where the
    // kernel allows it; a name found taken is the answer either way.
    const bool porDescriptor = g_enlazaPorDescriptor.load(std::memory_order_relaxed);
    if (porDescriptor) {
        if (::linkat(fd, "", AT_FDCWD, nombre.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno == EEXIST)
            return -1;
    }
    // "/proc/self/fd/<fd>", formed by hand: this runs once per file written.
    char propia[32] = "/proc/self/fd/";
    char digitos[12];
    int n = 0;
    for (unsigned v = unsigned(fd); n == 0 || v != 0; v /= 10)
        digitos[n++] = char('0' + v % 10);
    char *p = propia + 14;
    while (n > 0)
        *p++ = digitos[--n];
    *p = '\0';
    const int r = ::linkat(AT_FDCWD, propia, AT_FDCWD, nombre.constData(), AT_SYMLINK_FOLLOW);
    if (porDescriptor && (r == 0 || errno == EEXIST))
        g_enlazaPorDescriptor.store(false, std::memory_order_relaxed);
    return r;
}

// Makes the temporary file as a nameless one of the target's folder (or
// takes `propio`, one already made and written), locks it and only then
// gives it its name, which it takes only while nothing bears it (a link
// there included, never followed), as O_CREAT | O_EXCL does. The folder
// stays locked by the kernel only while the name is added: the new file is
// found room for before, so writers of many files in one folder do not wait
// on each other for it. The locked descriptor; -1 with errno EEXIST when the
// name is taken; -2 when the folder or the system makes no nameless files
// (or the name could not be given that way): the caller then makes it by its
// name. `propio` is never closed here.
int sinNombreYaBloqueado(const QByteArray &temporal, int propio = -1)
{
    const int fd = propio >= 0 ? propio : ::open(carpetaDeRuta(temporal).constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0)
        return -2;
    const auto suelta = [fd, propio] {
        if (fd != propio)
            ::close(fd);
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        suelta();
        return -2;
    }
    if (daNombre(fd, temporal) == 0)
        return fd;
    const int e = errno;
    suelta();
    if (e == EEXIST) {
        errno = EEXIST;
        return -1;
    }
    return -2;
}

// The temporary name found taken by another file: a link there is removed,
// never followed; a write going on keeps its lock until its rename, and once
// it is free, what still bears the name is a dead write's and is removed.
// False with *codigo when what bears it cannot be looked at.
bool despejaTemporal(const QByteArray &temporal, int *codigo)
{
    const int otro = ::open(temporal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (otro < 0) {
        if (errno == ELOOP)
            ::unlink(temporal.constData());
        else if (errno != ENOENT) {
            *codigo = errno;
            return false;
        }
        return true;
    }
    while (::flock(otro, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (mismoArchivo(otro, temporal))
        ::unlink(temporal.constData());
    ::close(otro);
    return true;
}

// The temporary file a write of a target goes through is always the same
// name beside it, so a write that was killed leaves at most one, and the
// next write of the same target through it finds it. A write holds a lock
// on it from its creation to its rename; one found unlocked is a dead
// write's and is removed, one locked is waited for. The descriptor of the
// new file, locked, or -1 with *codigo. With `propio` (a nameless file
// already written) that file takes the name, and is never closed here; -2
// when it cannot (the caller then writes the usual way).
int abreTemporal(const QByteArray &temporal, int *codigo, int propio = -1)
{
    for (int intento = 0; intento < 16; ++intento) {
        int fd = sinNombreYaBloqueado(temporal, propio);
        if (fd == -2 && propio >= 0)
            return -2;
        // Locked before it had the name, or to be locked now.
        const bool bloqueado = fd != -2;
        if (fd == -2)
            fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Another write may have taken it for a dead one in between and
            // removed it: then it is made again.
            if ((bloqueado || ::flock(fd, LOCK_EX | LOCK_NB) == 0) && mismoArchivo(fd, temporal))
                return fd;
            if (fd == propio)
                return -2;
            ::close(fd);
            continue;
        }
        if (errno != EEXIST) {
            *codigo = errno;
            return -1;
        }
        if (!despejaTemporal(temporal, codigo))
            return -1;
    }
    *codigo = EEXIST;
    return -1;
}

// The folder that holds `ruta`: up to its last separator when the path is
// absolute and plain (no "." or ".." part, no doubled separator), as it is
// when generation forms it; any other path is resolved by QFileInfo.
QString carpetaDe(const QString &ruta)
{
    const qsizetype barra = ruta.lastIndexOf(u'/');
    const bool llana = barra > 0 && ruta.startsWith(u'/') && !ruta.contains(u"//") && !ruta.contains(u"/./")
        && !ruta.contains(u"/../") && !ruta.endsWith(u"/.") && !ruta.endsWith(u"/..");
    return llana ? ruta.left(barra) : QFileInfo(ruta).absolutePath();
}

bool escribirTodo(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype resta = bytes.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        resta -= n;
    }
    return true;
}

} // namespace

namespace {

// The file's bytes written on their way to the disk: in a batch left to the
// batch's end, whose one wait for the file system writes the batch's files
// together and, through the descriptor kept, hears of a write the disk
// refused, before any row of the batch is stored; else synced, the
// descriptor then closed, which still reports a write the disk refused, and
// its lock (if any) kept on a second one. 0 with
// that descriptor in *fd; or the errno, with *fd the descriptor still open,
// for the caller to close once it removed what it named.
int terminaEscritura(int f, int *fd)
{
    *fd = f;
    if (t_lote)
        return 0;
    if (const int r = sincroniza(f); r != 0)
        return r;
    const int guardia = ::dup(f);
    if (guardia < 0)
        return errno;
    if (::close(f) != 0) {
        *fd = guardia;
        return errno;
    }
    *fd = guardia;
    return 0;
}

// Writes `bytes` under `temporal` with the file locked (see
// terminaEscritura). 0 with the locked descriptor in *fd, or the errno
// (nothing left). *orden: the file's place among the files written (see
// g_orden).
int escribeTemporal(const QByteArray &temporal, const QByteArray &bytes, int *fd, quint64 *orden)
{
    int codigo = 0;
    const int f = abreTemporal(temporal, &codigo);
    if (f < 0)
        return codigo;
    *orden = g_orden.fetch_add(1) + 1;
    int abierto = f;
    const int r = escribirTodo(f, bytes) ? terminaEscritura(f, &abierto) : errno;
    if (r != 0) {
        ::unlink(temporal.constData());
        ::close(abierto);
        return r;
    }
    *fd = abierto;
    return 0;
}

// How escribeSinNombre left the file.
enum class Nombre { Destino, Temporal, Ninguno };

// Most writes make a new file. Where the folder makes nameless files, the
// file is made as one, written (and out of a batch synced) and only then
// given the target's name, which it takes only while nothing bears it (a
// link there included, never followed): it appears there complete, as after
// a rename, and a killed write leaves nothing behind. A name found taken
// is then given to the same file the usual way, through the temporary name
// (*como Temporal), to be looked at and replaced. 0 with the descriptor in
// *fd (locked when Temporal), or the errno of the write (nothing left);
// *como Ninguno (nothing written, nothing left) when the file is to be made
// the usual way: no nameless file, or its name could not be given.
// Only paths whose temporary name would fit go this way, so that a name
// too long for it is refused as it always was. *existia: the name was
// found taken, so the file goes through the temporary name. Adding a name,
// and failing to, each hold the folder against every other writer there: a
// thread that is replacing files (a regeneration rewriting a series' folder)
// looks at the name first, without holding the folder, and a file it
// replaces then holds the folder twice where it would four times.
int escribeSinNombre(const QByteArray &ruta, const QByteArray &temporal, const QByteArray &bytes, int *fd,
                     quint64 *orden, Nombre *como, bool *existia)
{
    *como = Nombre::Ninguno;
    if (temporal.size() >= PATH_MAX || temporal.size() - 1 - temporal.lastIndexOf('/') > NAME_MAX)
        return 0;
    const int f = ::open(carpetaDeRuta(ruta).constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (f < 0)
        return 0;
    // Taken once the descriptor is open and before any byte is written, as
    // a file through the temporary name takes it.
    *orden = g_orden.fetch_add(1) + 1;
    int abierto = f;
    if (const int r = escribirTodo(f, bytes) ? terminaEscritura(f, &abierto) : errno; r != 0) {
        ::close(abierto);
        return r;
    }
    struct stat visto = {};
    *existia = t_reemplaza && ::lstat(ruta.constData(), &visto) == 0;
    if (!*existia && daNombre(abierto, ruta) == 0) {
        t_reemplaza = false;
        *como = Nombre::Destino;
        *fd = abierto;
        return 0;
    }
    if (*existia || errno == EEXIST) {
        *existia = t_reemplaza = true;
        int codigo = 0;
        const int t = abreTemporal(temporal, &codigo, abierto);
        if (t >= 0) {
            *como = Nombre::Temporal;
            *fd = abierto;
            return 0;
        }
        if (t == -1) {
            ::close(abierto);
            return codigo;
        }
    }
    ::close(abierto);
    return 0;
}

} // namespace

bool GuardarArchivo(const QString &destino, const QByteArray &bytes, QString *error)
{
    if (destino.isEmpty()) {
        // No path: one that would have left its folder was refused before.
        if (error)
            *error = QStringLiteral("No se pudo escribir el archivo: su nombre no es válido en la carpeta de destino.");
        return false;
    }
    const QByteArray ruta = QFile::encodeName(destino);
    const QByteArray temporal = ruta + ".tmp";
    int fd = -1;
    quint64 orden = 0;
    Nombre como = Nombre::Ninguno;
    bool existia = false;
    if (const int r = escribeSinNombre(ruta, temporal, bytes, &fd, &orden, &como, &existia); r != 0)
        return fallo(error, destino, r);
    if (como == Nombre::Ninguno) {
        if (const int r = escribeTemporal(temporal, bytes, &fd, &orden); r != 0)
            return fallo(error, destino, r);
        como = Nombre::Temporal;
    }
    const auto abandonar = [&](int codigo) {
        ::unlink(temporal.constData());
        ::close(fd);
        return fallo(error, destino, codigo);
    };
    // Through the temporary name, the file takes the target's only while
    // nothing bears it either. A name found taken is looked at then: a file
    // there keeps its permissions; a link there is replaced by the file,
    // never followed (what it points to stays as it was); a folder is
    // refused. Where the engine cannot tell (the flag unknown to the file
    // system), the name is looked at the same way, at once when it was seen
    // taken.
    if (como == Nombre::Temporal
        && (existia || ::renameat2(AT_FDCWD, temporal.constData(), AT_FDCWD, ruta.constData(), RENAME_NOREPLACE) != 0)) {
        if (!existia && errno != EEXIST && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return abandonar(errno);
        struct stat previo = {};
        const bool existe = ::lstat(ruta.constData(), &previo) == 0;
        if (existe && S_ISDIR(previo.st_mode))
            return abandonar(EISDIR);
        if (existe && S_ISREG(previo.st_mode) && ::fchmod(fd, previo.st_mode & 07777) != 0)
            return abandonar(errno);
        if (::rename(temporal.constData(), ruta.constData()) != 0)
            return abandonar(errno);
    }
    if (t_lote) {
        // The batch keeps the descriptors of its first few files (always
        // its very first, which its wait for the disk goes through); past
        // them a file is synced by its path.
        const bool primero = t_lote->m_archivos.isEmpty();
        if (primero)
            ++g_conservados;
        if (primero || (!t_lote->m_sinConservar && t_lote->m_abiertos < LoteArchivos::kAbiertos && reservaConservado())) {
            ++t_lote->m_abiertos;
        } else {
            t_lote->m_sinConservar = true;
            const int r = ::close(fd) != 0 && errno != EINTR ? errno : 0;
            fd = -1;
            if (r != 0)
                return fallo(error, destino, r);
        }
        t_lote->m_archivos.append({destino, fd, orden, 0});
        return true;
    }
    ::close(fd);
    // The new name is an entry of the folder: on the disk only with it.
    if (const int r = aDisco(carpetaDe(destino), O_RDONLY | O_DIRECTORY); r != 0)
        return fallo(error, destino, r);
    return true;
}

LoteArchivos::LoteArchivos() : m_exterior(t_lote)
{
    // An inner batch leaves the files to the one around it.
    if (!m_exterior)
        t_lote = this;
}

LoteArchivos::~LoteArchivos()
{
    if (!m_terminado)
        terminar();
}

void LoteArchivos::soltar()
{
    if (t_lote == this)
        t_lote = nullptr;
    // The first descriptor of each file system is the one its wait goes
    // through; the others close now, as those past the first few do when
    // written, and their files are synced by path if that wait fails.
    QSet<dev_t> vistos;
    const int antes = m_abiertos;
    m_abiertos = 0;
    for (Escrito &e : m_archivos) {
        if (e.fd < 0)
            continue;
        const dev_t d = dispositivo(e.fd);
        if (d != 0 && !vistos.contains(d)) {
            vistos.insert(d);
            ++m_abiertos;
            continue;
        }
        if (::close(e.fd) != 0 && errno != EINTR)
            e.cierre = errno;
        e.fd = -1;
    }
    g_conservados -= antes - m_abiertos;
}

bool LoteArchivos::Abierto()
{
    return t_lote != nullptr;
}

bool LoteArchivos::unaEsperaBasta() const
{
    std::map<dev_t, bool> basta;
    for (const Escrito &e : m_archivos) {
        dev_t d = 0;
        if (e.fd >= 0) {
            d = dispositivo(e.fd);
            if (d != 0 && !basta.count(d))
                basta[d] = unaSincronizacionBasta(e.fd);
        } else {
            struct stat st = {};
            if (::stat(QFile::encodeName(e.ruta).constData(), &st) == 0)
                d = st.st_dev;
        }
        const auto b = basta.find(d);
        if (d == 0 || b == basta.end() || !b->second)
            return false;
    }
    return true;
}

bool LoteArchivos::terminar(QString *error)
{
    return terminarCon({}, error);
}

QStringList LoteArchivos::TerminarJuntos(const QList<LoteArchivos *> &lotes)
{
    // For each file system, the descriptor opened first among the batches:
    // it was open before any of their files' bytes were written, so one
    // syncfs() through it, now that every one of those files was written
    // and renamed, puts them all on the disk and tells of any write the
    // disk refused since.
    std::map<dev_t, const Escrito *> primeros;
    for (const LoteArchivos *l : lotes) {
        if (l->m_terminado)
            continue;
        for (const Escrito &e : l->m_archivos) {
            if (e.fd < 0)
                continue;
            const dev_t d = dispositivo(e.fd);
            if (d == 0)
                continue;
            const Escrito *&p = primeros[d];
            if (!p || e.orden < p->orden)
                p = &e;
        }
    }
    QSet<quint64> enDisco;
    for (const auto &[d, e] : primeros)
        if (unaSincronizacionBasta(e->fd) && ::syncfs(e->fd) == 0)
            enDisco.insert(quint64(d));
    // A batch counts that wait only on the file systems where it kept a
    // descriptor. It keeps those of its first files, so there the
    // descriptor of its first file, and the chosen one (taken no later), were
    // open before its other files there were written. Its files elsewhere
    // are synced on their own.
    QStringList r;
    for (LoteArchivos *l : lotes) {
        QSet<quint64> suyos;
        for (const Escrito &e : std::as_const(l->m_archivos))
            if (e.fd >= 0)
                if (const quint64 d = quint64(dispositivo(e.fd)); enDisco.contains(d))
                    suyos.insert(d);
        QString e;
        r << (l->terminarCon(suyos, &e) ? QString() : e);
    }
    return r;
}

bool LoteArchivos::terminarCon(const QSet<quint64> &dispositivosEnDisco, QString *error)
{
    if (m_terminado)
        return true;
    m_terminado = true;
    if (t_lote == this)
        t_lote = nullptr;
    QString primero;
    // Each folder of the batch, and whether it still waits for the disk.
    QHash<QString, bool> carpetas;
    QSet<QString> vistos;
    // Where it can, one wait for the disk per file system does for every
    // file of the batch and its folder entry: through the descriptor of the
    // batch's first file there, opened before any of their bytes were
    // written, so a write the disk refused since is told. When that fails
    // (or another program's write on the same disk failed meanwhile), each
    // file is synced again on its own, which names the one refused.
    std::map<dev_t, bool> sincronizados;
    for (const quint64 d : dispositivosEnDisco)
        sincronizados[dev_t(d)] = true;
    // Each kept descriptor's file system, asked once (0: none kept, or it
    // cannot be told).
    std::vector<dev_t> dispositivos(size_t(m_archivos.size()), 0);
    for (qsizetype i = 0; i < m_archivos.size(); ++i) {
        const Escrito &e = m_archivos.at(i);
        if (e.fd < 0)
            continue;
        const dev_t d = dispositivos[size_t(i)] = dispositivo(e.fd);
        if (d == 0 || sincronizados.count(d))
            continue;
        sincronizados[d] = unaSincronizacionBasta(e.fd) && ::syncfs(e.fd) == 0;
    }
    const auto yaEnDisco = [&sincronizados](dev_t d) {
        const auto s = sincronizados.find(d);
        return d != 0 && s != sincronizados.end() && s->second;
    };
    // A path written twice (the sealed file, then the stamped one) is one
    // file now: its last write.
    for (auto it = m_archivos.crbegin(); it != m_archivos.crend(); ++it) {
        const QString &archivo = it->ruta;
        const dev_t suyo = dispositivos[size_t(m_archivos.crend() - it - 1)];
        if (vistos.contains(archivo)) {
            if (it->fd >= 0)
                ::close(it->fd);
            continue;
        }
        vistos.insert(archivo);
        int r = 0;
        if (it->fd >= 0) {
            const bool enDisco = yaEnDisco(suyo);
            if (!enDisco)
                r = sincroniza(it->fd);
            carpetas[carpetaDe(archivo)] |= !enDisco;
            // A write the disk refused may show only when the file is closed.
            if (::close(it->fd) != 0 && r == 0 && errno != EINTR)
                r = errno;
        } else {
            struct stat st = {};
            const bool enDisco = ::stat(QFile::encodeName(archivo).constData(), &st) == 0 && yaEnDisco(st.st_dev);
            if (!enDisco)
                r = aDisco(archivo, O_RDONLY);
            carpetas[carpetaDe(archivo)] |= !enDisco;
            if (r == 0)
                r = it->cierre;
        }
        // A file moved away since is no longer this batch's to keep.
        if (r != 0 && r != ENOENT && primero.isEmpty())
            primero = QStringLiteral("No se pudo asegurar en el disco el archivo %1: %2").arg(archivo, errorSistema(r));
    }
    g_conservados -= m_abiertos;
    m_abiertos = 0;
    // The renames themselves are entries of the folders; a folder its file
    // system's one wait covered is only looked for (a folder gone took its
    // files' names with it).
    for (auto c = carpetas.cbegin(); c != carpetas.cend(); ++c)
        if (const int r = aDisco(c.key(), O_RDONLY | O_DIRECTORY, c.value()); r != 0 && primero.isEmpty())
            primero = QStringLiteral("No se pudo asegurar en el disco la carpeta %1: %2").arg(c.key(), errorSistema(r));
    m_archivos.clear();
    if (!primero.isEmpty() && error)
        *error = primero;
    return primero.isEmpty();
}

QByteArray ConMarcaUtf8(const QByteArray &utf8)
{
    return utf8.startsWith("\xEF\xBB\xBF") ? utf8 : QByteArray("\xEF\xBB\xBF") + utf8;
}

QByteArray TextoUTF8ConBOM(const QString &texto)
{
    QString out;
    out.reserve(texto.size() + texto.size() / 32 + 4);
    const qsizetype n = texto.size();
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (texto[i] != u'\r')
            continue;
        out.append(QStringView(texto).mid(inicio, i - inicio));
        out.append(u"\r\n");
        if (i + 1 < n && texto[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < n) {
        out.append(QStringView(texto).mid(inicio));
        out.append(u"\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool GuardarArchivoUTF8(const QString &origen, const QString &destino, QString *error)
{
    QFile f(origen);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se pudo leer el archivo %1: %2").arg(origen, f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = crypto::fromWindows1252(bytes);
    if (!GuardarArchivo(destino, TextoUTF8ConBOM(texto), error))
        return false;
    QFile::remove(origen);
    return true;
}

} // namespace nuv::cfdi40
