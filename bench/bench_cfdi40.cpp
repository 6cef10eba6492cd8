// Generating a CFDI 4.0: from the document model to the sealed file, and
// from the saved rows (loader, cadena, seal, stored row, file).
//
// BM_FirmaRSA runs first: one bare RSA-2048 signature (EVP_DigestSign) with
// the key in memory. Every later benchmark reports "firma%": that rate as a
// share of its own, in CPU time, so how close a document comes to the cost
// of its signature reads from one run.
#include "Apoyo.h"
#include "EmpresaReal.h"

#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/LoteGeneracion40.h"
#include "cfdi40/Render40.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "signing/Sello.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <optional>

using namespace nuv;
using namespace nuv::cfdi40;

namespace {

Comprobante40 factura(int lineas)
{
    Comprobante40 c = prueba::facturaBase();
    for (int i = 1; i < lineas; ++i)
        c.conceptos.append(prueba::conceptoIva16(QStringLiteral("ARTÍCULO DE PRUEBA %1 CON DESCRIPCIÓN LARGA").arg(i), Decimal(1000)));
    return c;
}

signing::CredencialesSerie credenciales()
{
    return {prueba::rutaCsd(QStringLiteral(".key")), prueba::rutaCsd(QStringLiteral(".cer")), prueba::passwordCsd()};
}

double cpuSegundos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Names the bare file run cycles through, as the bulk runs do.
constexpr int kPorLoteDesnudo = 20;

// CPU seconds of one bare signature, set by BM_FirmaRSA.
double g_cpuFirma = 0;

// CPU time of the timed loop, for the "firma%" counter.
class Medida {
public:
    explicit Medida(benchmark::State &state) : m_state(state) {}
    void empieza() { m_inicio = cpuSegundos(); }
    void termina()
    {
        const double porVuelta = (cpuSegundos() - m_inicio) / double(std::max<benchmark::IterationCount>(1, m_state.iterations()));
        if (g_cpuFirma > 0 && porVuelta > 0)
            m_state.counters["firma%"] = 100.0 * g_cpuFirma / porVuelta;
        m_state.SetItemsProcessed(m_state.iterations());
    }

private:
    benchmark::State &m_state;
    double m_inicio = 0;
};

// One RSA-2048 SHA-256 signature straight through EVP_DigestSign, nothing
// of the program around it.
bool firmaDesnuda(const crypto::PrivateKey &llave, const QByteArray &datos, unsigned char (&firma)[512])
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t largo = sizeof firma;
    const bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, llave.handle()) == 1
        && EVP_DigestSign(ctx, firma, &largo, reinterpret_cast<const unsigned char *>(datos.constData()), size_t(datos.size())) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

void BM_FirmaRSA(benchmark::State &state)
{
    QString e;
    const auto llave = crypto::PrivateKey::fromFile(prueba::rutaCsd(QStringLiteral(".key")), prueba::passwordCsd().toUtf8(), &e);
    if (!llave) {
        state.SkipWithError(("key: " + e).toStdString().c_str());
        return;
    }
    const QByteArray datos = GenerarCadenaOriginal40(factura(10)).toUtf8();
    unsigned char firma[512];
    const double inicio = cpuSegundos();
    for (auto _ : state) {
        if (!firmaDesnuda(*llave, datos, firma)) {
            state.SkipWithError("EVP_DigestSign failed");
            break;
        }
        benchmark::DoNotOptimize(firma);
    }
    g_cpuFirma = (cpuSegundos() - inicio) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmaRSA)->Unit(benchmark::kMillisecond);

// The floor the machine sets: the bare signature followed by the least a
// durable file can cost through the system calls alone (temporary name,
// write, rename, and the file and its folder synced), with none of the
// program's code: each file on its own (lote:0) or kPorLote at a time, as the
// bulk runs do (lote:1). Its "firma%" is the most any generation that writes
// its file that way can reach on this machine and disk.
void BM_FirmaYArchivoDesnudo(benchmark::State &state)
{
    const bool lote = state.range(0) != 0;
    QString e;
    const auto llave = crypto::PrivateKey::fromFile(prueba::rutaCsd(QStringLiteral(".key")), prueba::passwordCsd().toUtf8(), &e);
    QTemporaryDir dir;
    if (!llave || !dir.isValid()) {
        state.SkipWithError("key or folder");
        return;
    }
    const QByteArray datos = GenerarCadenaOriginal40(factura(10)).toUtf8();
    const QByteArray xml = GenerarXMLComprobante40(factura(10));
    const QByteArray carpeta = QFile::encodeName(dir.path());
    const int fdCarpeta = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto nombre = [&](int i) { return carpeta + "/A" + QByteArray::number(i % kPorLoteDesnudo) + ".xml"; };
    // The files of the batch so far, synced with their folder at its end.
    const auto terminarLote = [&](int hechos) {
        bool ok = true;
        for (int i = 0; i < hechos; ++i) {
            const int fd = ::open(nombre(i).constData(), O_RDONLY | O_CLOEXEC);
            ok = fd >= 0 && ::fdatasync(fd) == 0 && ok;
            if (fd >= 0)
                ::close(fd);
        }
        return ::fsync(fdCarpeta) == 0 && ok;
    };
    unsigned char firma[512];
    int n = 0;
    Medida m(state);
    m.empieza();
    for (auto _ : state) {
        const bool firmado = firmaDesnuda(*llave, datos, firma);
        const QByteArray final = nombre(n++);
        const QByteArray temporal = final + ".tmp";
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool escrito = fd >= 0 && ::write(fd, xml.constData(), size_t(xml.size())) == xml.size()
            && (lote ? ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 : ::fdatasync(fd) == 0);
        if (fd >= 0)
            ::close(fd);
        escrito = escrito && ::rename(temporal.constData(), final.constData()) == 0;
        if (!lote)
            escrito = escrito && ::fsync(fdCarpeta) == 0;
        else if (n % kPorLoteDesnudo == 0)
            escrito = escrito && terminarLote(kPorLoteDesnudo);
        if (!firmado || !escrito) {
            state.SkipWithError("signature or file");
            break;
        }
        benchmark::DoNotOptimize(firma);
    }
    if (lote && n % kPorLoteDesnudo != 0)
        terminarLote(n % kPorLoteDesnudo);
    m.termina();
    ::close(fdCarpeta);
}
BENCHMARK(BM_FirmaYArchivoDesnudo)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond);

// Documents per batch in the bulk runs: files made durable together.
constexpr int kPorLote = 20;

// A batch (LoteGeneracion40) open across the timed loop, ended and opened
// again every kPorLote documents and at the end, inside the timing.
class LoteEnCurso {
public:
    explicit LoteEnCurso(bool activo) : m_activo(activo) { abrir(); }
    void documento()
    {
        if (m_activo && ++m_hechos % kPorLote == 0) {
            m_lote.reset();
            abrir();
        }
    }
    void terminar() { m_lote.reset(); }

private:
    void abrir()
    {
        if (m_activo)
            m_lote.emplace();
    }
    bool m_activo;
    int m_hechos = 0;
    std::optional<LoteGeneracion40> m_lote;
};

// Model to sealed file as generation does it: the series' certificate (kept
// between documents), both texts in one walk, the seal (signed and verified)
// and the file written and on the disk: each one before the next document
// (interactive) or once per batch of kPorLote (bulk).
void modeloSellado(benchmark::State &state, int lineas, bool archivo, bool lote = false)
{
    QTemporaryDir dir;
    const Comprobante40 base = factura(lineas);
    const signing::CredencialesSerie serie = credenciales();
    QStringList rutas;
    for (int i = 0; i < kPorLote; ++i)
        rutas << dir.filePath(QStringLiteral("A%1.xml").arg(i + 1));
    int n = 0;
    Medida m(state);
    m.empieza();
    LoteEnCurso enCurso(lote);
    for (auto _ : state) {
        const QString &ruta = rutas.at(n++ % kPorLote);
        Comprobante40 c = base;
        const auto cert = signing::CertificadoDeSello(serie.rutaCer);
        if (!cert) {
            state.SkipWithError("certificate");
            break;
        }
        c.noCertificado = cert->numero;
        c.certificado = cert->base64;
        TextosDocumento t = GenerarTextos40(c);
        const signing::SelloDocumento s = signing::SellarDocumento(t.cadena, serie);
        if (!s.guardar || !t.ponerSello(s.sello) || (archivo && !GuardarArchivo(ruta, t.xml))) {
            state.SkipWithError("sealing failed");
            break;
        }
        enCurso.documento();
    }
    enCurso.terminar();
    m.termina();
}
// lote:0 interactive (on the disk per document), lote:1 bulk.
void BM_ModeloAArchivoSellado(benchmark::State &state)
{
    modeloSellado(state, int(state.range(0)), true, state.range(1) != 0);
}
BENCHMARK(BM_ModeloAArchivoSellado)
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->ArgNames({"lineas", "lote"})
    ->Unit(benchmark::kMillisecond);

// The same without the file: what the program itself adds to the signature.
void BM_ModeloABytesSellados(benchmark::State &state) { modeloSellado(state, int(state.range(0)), false); }
BENCHMARK(BM_ModeloABytesSellados)->Arg(1)->Arg(10)->ArgName("lineas")->Unit(benchmark::kMillisecond);

// The two texts alone, without the RSA seal: one walk, and each on its own.
void BM_CadenaYXml(benchmark::State &state)
{
    const Comprobante40 c = factura(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerarTextos40(c));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CadenaYXml)->Unit(benchmark::kMicrosecond);

void BM_CadenaYXmlPorSeparado(benchmark::State &state)
{
    const Comprobante40 c = factura(10);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GenerarCadenaOriginal40(c));
        benchmark::DoNotOptimize(GenerarXMLComprobante40(c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CadenaYXmlPorSeparado)->Unit(benchmark::kMicrosecond);

// Files of a batch (regeneration) made durable once at its end, against
// one wait for the disk per file.
void BM_EscrituraEnLote(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray xml = GenerarXMLComprobante40(factura(10));
    constexpr int kArchivos = 20;
    for (auto _ : state) {
        std::optional<LoteArchivos> lote;
        if (state.range(0))
            lote.emplace();
        for (int i = 0; i < kArchivos; ++i)
            GuardarArchivo(dir.filePath(QStringLiteral("A%1.xml").arg(i)), xml);
        if (lote && !lote->terminar())
            state.SkipWithError("batch failed");
    }
    state.SetItemsProcessed(state.iterations() * kArchivos);
}
BENCHMARK(BM_EscrituraEnLote)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilasAArchivoSellado(benchmark::State &state)
{
    // A company database made by the program: chain, editors, capture and save.
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.dataFolder = dir.filePath(QStringLiteral("datos"));
    QString e;
    auto db = db::Db::open(s, &e);
    test::EmpresaReal emp;
    QList<test::EmpresaReal::Guardado> facturas;
    if (db && emp.crear(*db, s, &e)) {
        test::EmpresaReal::Captura c;
        c.lineas = {{QStringLiteral("HON-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
        for (int i = 0; i < kPorLote; ++i) {
            const auto g = emp.captura(c, &e);
            if (g.folio == 0)
                break;
            facturas << g;
        }
    }
    if (facturas.size() < kPorLote) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    int n = 0;
    Medida m(state);
    m.empieza();
    LoteEnCurso enCurso(state.range(0) != 0);
    for (auto _ : state) {
        const ResultadoGeneracion r = emp.genera(facturas.at(n++ % kPorLote));
        if (!r.ok) {
            state.SkipWithError(r.errores.join(u'\n').toStdString().c_str());
            break;
        }
        enCurso.documento();
    }
    enCurso.terminar();
    m.termina();
}
// lote:0 interactive, lote:1 bulk: the batch's files reach the disk at its
// end, and then its electronic-data rows and generated marks, in one
// transaction.
BENCHMARK(BM_FilasAArchivoSellado)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
