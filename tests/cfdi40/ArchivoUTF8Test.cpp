#include "cfdi40/ArchivoUTF8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nuv::cfdi40;

namespace {

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ArchivoUTF8, LineasCodificacionYReemplazo)
{
    struct Caso {
        QByteArray origen, destino;
    };
    const Caso casos[] = {
        {"a\r\nb\r\nc\r\n", "\xEF\xBB\xBF" "a\r\nb\r\nc\r\n"},
        {"a\r\nb", "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"\xF1\xE9\r\n", "\xEF\xBB\xBF" "\xC3\xB1\xC3\xA9\r\n"},         // Windows-1252 source
        {"\xC3\xB1 \xE2\x9C\x93\r\n", "\xEF\xBB\xBF" "\xC3\xB1 \xE2\x9C\x93\r\n"}, // UTF-8 kept, also outside 1252
        {"a\r\n\r\nb\r\n", "\xEF\xBB\xBF" "a\r\n\r\nb\r\n"},
        {"a\rb\nc\r\n", "\xEF\xBB\xBF" "a\r\nb\nc\r\n"},
    };
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("A15Temp.xml"));
    const QString destino = dir.filePath(QStringLiteral("A15.xml"));
    for (const Caso &c : casos) {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.origen);
        f.close();
        QString e;
        ASSERT_TRUE(GuardarArchivoUTF8(origen, destino, &e)) << e.toStdString();
        EXPECT_EQ(leer(destino), c.destino);
        EXPECT_FALSE(QFile::exists(origen));
    }
}

TEST(ArchivoUTF8, CarpetaInexistenteConservaElOrigen)
{
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("x.txt"));
    QFile f(origen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a\r\n");
    f.close();
    QString e;
    EXPECT_FALSE(GuardarArchivoUTF8(origen, dir.filePath(QStringLiteral("no/existe/x.xml")), &e));
    EXPECT_FALSE(e.isEmpty());
    EXPECT_TRUE(QFile::exists(origen));
}

// A batch leaves the files in place as it goes and puts them all on the disk
// at its end; a failed write inside it still keeps the old file.
TEST(ArchivoUTF8, LoteDeArchivos)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.xml"));
    const QString b = dir.filePath(QStringLiteral("b.xml"));
    ASSERT_TRUE(GuardarArchivo(a, "viejo"));
    ASSERT_TRUE(QFile::setPermissions(a, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    {
        LoteArchivos lote;
        {
            LoteArchivos interior; // the outer batch keeps the work
            ASSERT_TRUE(GuardarArchivo(a, "nuevo"));
        }
        ASSERT_TRUE(GuardarArchivo(b, "b"));
        EXPECT_EQ(leer(a), "nuevo");
        EXPECT_EQ(leer(b), "b");
        QString e;
        EXPECT_FALSE(GuardarArchivo(dir.filePath(QStringLiteral("no/existe.xml")), "x", &e));
        EXPECT_TRUE(e.contains(QStringLiteral("no/existe.xml"))) << e.toStdString();
        EXPECT_FALSE(GuardarArchivo(dir.path(), "x", &e)); // a folder is never replaced
        EXPECT_TRUE(QFileInfo(dir.path()).isDir());
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
        EXPECT_TRUE(lote.terminar());
    }
    // The replaced file keeps the permissions it had.
    const QFileDevice::Permissions p = QFile::permissions(a);
    EXPECT_TRUE(p.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Only the two files: no temporary left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("a.xml"), QStringLiteral("b.xml")}));
}

// Whatever bears the name, alone or in a batch: a new file is made, a file
// keeps its permissions, a link is replaced by the file (what it pointed at,
// a file or a folder, untouched), a folder is refused; a folder reached
// through a link holds the file; no temporary is left anywhere.
TEST(ArchivoUTF8, CadaNombreSeEscribeSegunLoQueLoOcupa)
{
    // Each case after a file that was new and after one that replaced
    // another: a thread that is replacing files looks at the name first.
    for (const bool enLote : {false, true})
    for (const bool trasReemplazo : {false, true}) {
        SCOPED_TRACE(enLote ? "en lote" : "uno por uno");
        SCOPED_TRACE(trasReemplazo ? "tras un reemplazo" : "tras un archivo nuevo");
        QTemporaryDir dir, otra, previos;
        int previo = 0;
        const auto GuardarArchivo = [&](const QString &ruta, const QByteArray &bytes, QString *e = nullptr) {
            const QString antes = previos.filePath(QStringLiteral("p%1.xml").arg(trasReemplazo ? 0 : ++previo));
            EXPECT_TRUE(nuv::cfdi40::GuardarArchivo(antes, "previo"));
            return nuv::cfdi40::GuardarArchivo(ruta, bytes, e);
        };
        if (trasReemplazo)
            ASSERT_TRUE(nuv::cfdi40::GuardarArchivo(previos.filePath(QStringLiteral("p0.xml")), "previo"));
        const QString nuevo = dir.filePath(QStringLiteral("nuevo.xml"));
        const QString existente = dir.filePath(QStringLiteral("existente.xml"));
        const QString enlace = dir.filePath(QStringLiteral("enlace.xml"));
        const QString enlaceCarpeta = dir.filePath(QStringLiteral("enlace_carpeta.xml"));
        const QString destino = otra.filePath(QStringLiteral("destino.xml"));
        const QString carpeta = dir.filePath(QStringLiteral("carpeta.xml"));
        const QString porEnlace = dir.filePath(QStringLiteral("serie/porEnlace.xml"));
        ASSERT_TRUE(GuardarArchivo(existente, "viejo"));
        ASSERT_TRUE(QFile::setPermissions(existente, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ASSERT_TRUE(GuardarArchivo(destino, "viejo"));
        ASSERT_TRUE(QFile::link(destino, enlace));
        ASSERT_TRUE(QFile::link(otra.path(), enlaceCarpeta));
        ASSERT_TRUE(QFile::link(otra.path(), dir.filePath(QStringLiteral("serie"))));
        ASSERT_TRUE(QDir().mkdir(carpeta));
        {
            std::optional<LoteArchivos> lote;
            if (enLote)
                lote.emplace();
            QString e;
            EXPECT_TRUE(GuardarArchivo(nuevo, "uno", &e)) << e.toStdString();
            EXPECT_TRUE(GuardarArchivo(existente, "dos", &e)) << e.toStdString();
            EXPECT_TRUE(GuardarArchivo(enlace, "tres", &e)) << e.toStdString();
            EXPECT_TRUE(GuardarArchivo(enlaceCarpeta, "cinco", &e)) << e.toStdString();
            EXPECT_TRUE(GuardarArchivo(porEnlace, "seis", &e)) << e.toStdString();
            EXPECT_FALSE(GuardarArchivo(carpeta, "cuatro", &e));
            EXPECT_TRUE(e.contains(QStringLiteral("carpeta.xml"))) << e.toStdString();
            if (lote)
                EXPECT_TRUE(lote->terminar(&e)) << e.toStdString();
        }
        EXPECT_EQ(leer(nuevo), "uno");
        EXPECT_EQ(leer(existente), "dos");
        const QFileDevice::Permissions p = QFile::permissions(existente);
        EXPECT_TRUE(p.testFlag(QFileDevice::WriteOwner));
        EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
        for (const QString &antes : {enlace, enlaceCarpeta})
            EXPECT_FALSE(QFileInfo(antes).isSymLink()) << antes.toStdString();
        EXPECT_EQ(leer(enlace), "tres");
        EXPECT_EQ(leer(enlaceCarpeta), "cinco");
        EXPECT_EQ(leer(destino), "viejo");
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("serie"))).isSymLink());
        EXPECT_EQ(leer(otra.filePath(QStringLiteral("porEnlace.xml"))), "seis");
        EXPECT_TRUE(QFileInfo(carpeta).isDir());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
                  QStringList({QStringLiteral("enlace.xml"), QStringLiteral("enlace_carpeta.xml"), QStringLiteral("existente.xml"),
                               QStringLiteral("nuevo.xml")}));
        EXPECT_EQ(QDir(otra.path()).entryList(QDir::Files),
                  QStringList({QStringLiteral("destino.xml"), QStringLiteral("porEnlace.xml")}));
    }
}

// A batch of more files than it keeps descriptors for, one of them written
// twice: each ends with its last bytes, and the batch's end lets go of every
// descriptor it held.
TEST(ArchivoUTF8, UnLoteGrandeNoRetieneDescriptores)
{
    const auto abiertos = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    QTemporaryDir dir;
    const int antes = abiertos();
    QStringList esperados;
    {
        LoteArchivos lote;
        for (int i = 0; i < 100; ++i) {
            const QString nombre = QStringLiteral("A%1.xml").arg(i);
            ASSERT_TRUE(GuardarArchivo(dir.filePath(nombre), QByteArray::number(i)));
            esperados << nombre;
        }
        ASSERT_TRUE(GuardarArchivo(dir.filePath(QStringLiteral("A3.xml")), "otra vez"));
        QString e;
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
        EXPECT_EQ(abiertos(), antes);
    }
    EXPECT_EQ(leer(dir.filePath(QStringLiteral("A3.xml"))), "otra vez");
    EXPECT_EQ(leer(dir.filePath(QStringLiteral("A99.xml"))), "99");
    QStringList hay = QDir(dir.path()).entryList(QDir::Files);
    hay.sort();
    esperados.sort();
    EXPECT_EQ(hay, esperados) << "no temporary left behind";
}

// Batches on as many threads as a large machine's cores, under a small
// limit of open files: together they keep no more descriptors than leave the
// rest of the program room, so every file is written and ends on the disk.
TEST(ArchivoUTF8, LotesEnMuchosHilosCabenEnElLimiteDeArchivos)
{
    const int abiertos = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    struct rlimit antes = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
    struct rlimit pequeno = antes;
    pequeno.rlim_cur = rlim_t(abiertos + 120);
    if (antes.rlim_cur != RLIM_INFINITY && pequeno.rlim_cur > antes.rlim_cur)
        GTEST_SKIP() << "the limit of open files is already smaller";
    QTemporaryDir dir;
    constexpr int kHilos = 8, kArchivos = 80;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &pequeno), 0);
    std::vector<QString> errores(kHilos);
    {
        std::vector<std::thread> hilos;
        for (int h = 0; h < kHilos; ++h)
            hilos.emplace_back([&, h] {
                LoteArchivos lote;
                QString e;
                for (int i = 0; i < kArchivos && e.isEmpty(); ++i)
                    GuardarArchivo(dir.filePath(QStringLiteral("H%1_%2.xml").arg(h).arg(i)), QByteArray::number(i), &e);
                if (e.isEmpty())
                    lote.terminar(&e);
                errores[size_t(h)] = e;
            });
        for (std::thread &t : hilos)
            t.join();
    }
    ::setrlimit(RLIMIT_NOFILE, &antes);
    for (const QString &e : errores)
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), kHilos * kArchivos);
    EXPECT_EQ(leer(dir.filePath(QStringLiteral("H7_79.xml"))), "79");
}

// A batch over two file systems (the temporary folder, in memory when the
// machine has it, and the working folder): each is put on the disk with its
// files, whose bytes are all there, and no descriptor stays held.
TEST(ArchivoUTF8, UnLoteEnDosSistemasDeArchivos)
{
    const auto abiertos = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    QTemporaryDir temporal;
    QTemporaryDir local(QDir::current().filePath(QStringLiteral("lote-XXXXXX")));
    ASSERT_TRUE(temporal.isValid() && local.isValid());
    const int antes = abiertos();
    {
        LoteArchivos lote;
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(GuardarArchivo((i % 2 ? local : temporal).filePath(QStringLiteral("B%1.xml").arg(i)), QByteArray::number(i)));
        ASSERT_TRUE(GuardarArchivo(temporal.filePath(QStringLiteral("B0.xml")), "otra vez"));
        QString e;
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
        EXPECT_EQ(abiertos(), antes);
    }
    EXPECT_EQ(leer(temporal.filePath(QStringLiteral("B0.xml"))), "otra vez");
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(leer((i % 2 ? local : temporal).filePath(QStringLiteral("B%1.xml").arg(i))), QByteArray::number(i));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files).size(), 3) << "no temporary left behind";
    EXPECT_EQ(QDir(temporal.path()).entryList(QDir::Files).size(), 3) << "no temporary left behind";
}

// Batches written on threads of their own and let go there are put on the
// disk later, together, on another thread: after letting go, a thread's
// files are no longer its batch's (each is on the disk at once) and the
// batch holds one descriptor; each batch tells its own failure (here its
// folder was removed meanwhile) and the other's files are all there.
TEST(ArchivoUTF8, LotesSoltadosSeTerminanJuntos)
{
    const auto abiertos = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    QTemporaryDir dir;
    const QStringList carpetas{dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))};
    for (const QString &c : carpetas)
        ASSERT_TRUE(QDir().mkpath(c));
    const int antes = abiertos();
    std::unique_ptr<LoteArchivos> lotes[2];
    bool escritos[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        std::thread([&, k] {
            lotes[k] = std::make_unique<LoteArchivos>();
            bool ok = true;
            for (int i = 0; i < 70; ++i)
                ok = GuardarArchivo(carpetas[k] + QStringLiteral("/L%1.xml").arg(i), QByteArray::number(i)) && ok;
            lotes[k]->soltar();
            const int soltado = abiertos();
            ok = GuardarArchivo(carpetas[k] + QStringLiteral("/fuera.xml"), "fuera") && ok;
            escritos[k] = ok && abiertos() == soltado;
        }).join();
        EXPECT_TRUE(escritos[k]);
    }
    EXPECT_EQ(abiertos(), antes + 2);
    ASSERT_TRUE(QDir(carpetas[1]).removeRecursively());
    const QStringList fallas = LoteArchivos::TerminarJuntos({lotes[0].get(), lotes[1].get()});
    ASSERT_EQ(fallas.size(), 2);
    EXPECT_TRUE(fallas[0].isEmpty()) << fallas[0].toStdString();
    EXPECT_TRUE(fallas[1].contains(carpetas[1])) << fallas[1].toStdString();
    EXPECT_EQ(abiertos(), antes);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(leer(carpetas[0] + QStringLiteral("/L%1.xml").arg(i)), QByteArray::number(i));
    EXPECT_EQ(QDir(carpetas[0]).entryList(QDir::Files).size(), 71) << "no temporary left behind";
    QString e;
    EXPECT_TRUE(lotes[0]->terminar(&e)) << "already ended";
}

// Whether the folder's file system makes nameless files (a new file is then
// written without ever bearing a temporary name).
bool haceSinNombre(const QString &carpeta)
{
    const int fd = ::open(QFile::encodeName(carpeta).constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// A write killed halfway (here by the file-size limit, which the kernel
// enforces with SIGXFSZ in the middle of the write), of a document already
// there or of a new one, leaves the old document; of its own, nothing where
// the folder makes nameless files, else its temporary file. A temporary file
// a dead write left is removed by the next write of its document, and
// nothing else of the folder is touched.
TEST(ArchivoUTF8, UnaEscrituraMuertaNoDejaSuTemporal)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("A7.xml"));
    const QString otro = dir.filePath(QStringLiteral("A8.xml"));
    const QString nuevo = dir.filePath(QStringLiteral("A9.xml"));
    ASSERT_TRUE(GuardarArchivo(doc, "viejo"));
    ASSERT_TRUE(GuardarArchivo(otro, "otro"));
    const bool sinNombre = haceSinNombre(dir.path());
    const QByteArray grande(1 << 20, 'x');
    for (const QString &ruta : {doc, nuevo}) {
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            const rlimit sinCore{0, 0}, limite{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_CORE, &sinCore);
            ::setrlimit(RLIMIT_FSIZE, &limite);
            std::signal(SIGXFSZ, SIG_DFL);
            GuardarArchivo(ruta, grande);
            ::_exit(0);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
        ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXFSZ) << estado;
    }
    const QStringList tras = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(tras, sinNombre ? QStringList({QStringLiteral("A7.xml"), QStringLiteral("A8.xml")})
                              : QStringList({QStringLiteral("A7.xml"), QStringLiteral("A7.xml.tmp"), QStringLiteral("A8.xml"),
                                             QStringLiteral("A9.xml.tmp")}));
    EXPECT_EQ(leer(doc), "viejo");

    // What a write killed between naming its temporary file and its rename
    // leaves: that file, no longer locked.
    QFile muerto(doc + QStringLiteral(".tmp"));
    ASSERT_TRUE(muerto.open(QIODevice::WriteOnly | QIODevice::Append));
    muerto.write("medio");
    muerto.close();
    QString e;
    ASSERT_TRUE(GuardarArchivo(doc, "nuevo", &e)) << e.toStdString();
    ASSERT_TRUE(GuardarArchivo(nuevo, "nueve", &e)) << e.toStdString();
    EXPECT_EQ(leer(doc), "nuevo");
    EXPECT_EQ(leer(otro), "otro");
    EXPECT_EQ(leer(nuevo), "nueve");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("A7.xml"), QStringLiteral("A8.xml"), QStringLiteral("A9.xml")}));
}

// The names made in a folder watched through `in` (inotify) since, in
// order; `in` is closed.
QStringList nombresHechos(int in)
{
    QStringList nombres;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
        for (char *p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
            nombres << QString::fromUtf8(reinterpret_cast<inotify_event *>(p)->name);
    ::close(in);
    return nombres;
}

// A new file, alone or in a batch, never bears a temporary name: the only
// name made in its folder is its own.
TEST(ArchivoUTF8, UnArchivoNuevoSoloTomaSuNombre)
{
    QTemporaryDir dir;
    if (!haceSinNombre(dir.path()))
        GTEST_SKIP() << "the folder makes no nameless files";
    const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(::inotify_add_watch(in, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    ASSERT_TRUE(GuardarArchivo(dir.filePath(QStringLiteral("uno.xml")), "uno"));
    {
        LoteArchivos lote;
        ASSERT_TRUE(GuardarArchivo(dir.filePath(QStringLiteral("dos.xml")), "dos"));
        ASSERT_TRUE(lote.terminar());
    }
    EXPECT_EQ(nombresHechos(in), QStringList({QStringLiteral("uno.xml"), QStringLiteral("dos.xml")}));
    EXPECT_EQ(leer(dir.filePath(QStringLiteral("dos.xml"))), "dos");
}

// A kernel that does not link a file by its descriptor alone (before 6.10,
// for a process without CAP_DAC_READ_SEARCH: linkat with AT_EMPTY_PATH
// refused, as a filter makes it here) has new files named through /proc:
// alone or in a batch, each is still made under its own name only, never
// through a temporary one.
TEST(ArchivoUTF8, SinEnlacePorDescriptorLosNombresVanPorProc)
{
    QTemporaryDir dir;
    if (!haceSinNombre(dir.path()))
        GTEST_SKIP() << "the folder makes no nameless files";
    const QString uno = dir.filePath(QStringLiteral("uno.xml"));
    const QString dos = dir.filePath(QStringLiteral("dos.xml"));
    const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(::inotify_add_watch(in, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // linkat(…, AT_EMPTY_PATH) fails with ENOENT; every other call goes through.
        sock_filter filtro[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 4 * sizeof(__u64)),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog programa{static_cast<unsigned short>(std::size(filtro)), filtro};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) != 0)
            ::_exit(2);
        bool ok = GuardarArchivo(uno, "uno");
        {
            LoteArchivos lote;
            ok = ok && GuardarArchivo(dos, "dos") && lote.terminar();
        }
        ::_exit(ok ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado)) << estado;
    ASSERT_NE(WEXITSTATUS(estado), 2) << "no system call filter";
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_EQ(nombresHechos(in), QStringList({QStringLiteral("uno.xml"), QStringLiteral("dos.xml")}));
    EXPECT_EQ(leer(uno), "uno");
    EXPECT_EQ(leer(dos), "dos");
}

// Threads writing the same new names at once, alone or in batches: every
// write succeeds, each name ends with one writer's bytes whole, and no
// temporary is left.
TEST(ArchivoUTF8, EscrituraSimultaneaDeUnMismoNombre)
{
    QTemporaryDir dir;
    constexpr int kHilos = 4, kNombres = 40;
    std::vector<int> fallas(kHilos, 0);
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&, h] {
            std::optional<LoteArchivos> lote;
            if (h % 2)
                lote.emplace();
            const QByteArray bytes = QByteArray(4096 * (h + 1), char('a' + h));
            for (int i = 0; i < kNombres; ++i)
                fallas[size_t(h)] += !GuardarArchivo(dir.filePath(QStringLiteral("M%1.xml").arg(i)), bytes);
            if (lote && !lote->terminar())
                ++fallas[size_t(h)];
        });
    for (std::thread &t : hilos)
        t.join();
    for (int h = 0; h < kHilos; ++h)
        EXPECT_EQ(fallas[size_t(h)], 0) << h;
    for (int i = 0; i < kNombres; ++i) {
        const QByteArray b = leer(dir.filePath(QStringLiteral("M%1.xml").arg(i)));
        ASSERT_FALSE(b.isEmpty()) << i;
        EXPECT_EQ(b, QByteArray(4096 * (b.at(0) - 'a' + 1), b.at(0))) << i;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), kNombres) << "no temporary left behind";
}

} // namespace
