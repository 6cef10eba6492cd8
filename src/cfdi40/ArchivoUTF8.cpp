#include "cfdi40/ArchivoUTF8.h"

#include "platform/crypto/Encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuv::cfdi40 {

namespace {

thread_local LoteArchivos *t_lote = nullptr;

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

// The same for a file or folder by its path.
int aDisco(const QString &ruta, int banderas)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), banderas | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int r = sincroniza(fd);
    ::close(fd);
    return r;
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

bool GuardarArchivo(const QString &destino, const QByteArray &bytes, QString *error)
{
    QByteArray ruta = QFile::encodeName(destino);
    // A link is followed: its target gets the new bytes, the link stays.
    struct stat enlace = {};
    if (::lstat(ruta.constData(), &enlace) == 0 && S_ISLNK(enlace.st_mode)) {
        if (char *real = ::realpath(ruta.constData(), nullptr)) {
            ruta = real;
            ::free(real);
        }
    }
    // A target that exists keeps its permissions; a new one gets the usual
    // ones for this process (the umask applies to the 0666 below).
    struct stat previo = {};
    const bool existe = ::stat(ruta.constData(), &previo) == 0;
    if (existe && S_ISDIR(previo.st_mode))
        return fallo(error, destino, EISDIR);

    QByteArray temporal;
    int fd = -1;
    for (int intento = 0; intento < 16 && fd < 0; ++intento) {
        temporal = ruta + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fallo(error, destino, errno);
    }
    if (fd < 0)
        return fallo(error, destino, EEXIST);
    const auto abandonar = [&](int codigo) {
        ::close(fd);
        ::unlink(temporal.constData());
        return fallo(error, destino, codigo);
    };
    if (existe && ::fchmod(fd, previo.st_mode & 07777) != 0)
        return abandonar(errno);
    if (!escribirTodo(fd, bytes))
        return abandonar(errno);
    if (!t_lote) {
        if (const int r = sincroniza(fd); r != 0)
            return abandonar(r);
    } else {
        // The disk starts on the bytes now; the batch's end only waits for them.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (::close(fd) != 0) {
        const int codigo = errno;
        ::unlink(temporal.constData());
        return fallo(error, destino, codigo);
    }
    if (::rename(temporal.constData(), ruta.constData()) != 0) {
        const int codigo = errno;
        ::unlink(temporal.constData());
        return fallo(error, destino, codigo);
    }
    // The file written is the link's target: its folder holds the new name.
    const QString escrito = QFile::decodeName(ruta);
    if (t_lote) {
        t_lote->m_archivos.append(escrito);
        return true;
    }
    // The new name is an entry of the folder: on the disk only with it.
    if (const int r = aDisco(QFileInfo(escrito).absolutePath(), O_RDONLY | O_DIRECTORY); r != 0)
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

bool LoteArchivos::terminar(QString *error)
{
    if (m_terminado)
        return true;
    m_terminado = true;
    if (t_lote == this)
        t_lote = nullptr;
    QString primero;
    QSet<QString> carpetas;
    for (const QString &archivo : std::as_const(m_archivos)) {
        // A file moved away since is no longer this batch's to keep.
        if (const int r = aDisco(archivo, O_RDONLY); r != 0 && r != ENOENT && primero.isEmpty())
            primero = QStringLiteral("No se pudo asegurar en el disco el archivo %1: %2").arg(archivo, errorSistema(r));
        carpetas.insert(QFileInfo(archivo).absolutePath());
    }
    // The renames themselves are entries of the folders.
    for (const QString &carpeta : std::as_const(carpetas))
        if (const int r = aDisco(carpeta, O_RDONLY | O_DIRECTORY); r != 0 && primero.isEmpty())
            primero = QStringLiteral("No se pudo asegurar en el disco la carpeta %1: %2").arg(carpeta, errorSistema(r));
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
