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
#include "cfdi40/Render40.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "signing/Sello.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <ctime>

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
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t largo = sizeof firma;
        if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, llave->handle()) != 1
            || EVP_DigestSign(ctx, firma, &largo, reinterpret_cast<const unsigned char *>(datos.constData()),
                              size_t(datos.size()))
                   != 1) {
            EVP_MD_CTX_free(ctx);
            state.SkipWithError("EVP_DigestSign failed");
            break;
        }
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(firma);
    }
    g_cpuFirma = (cpuSegundos() - inicio) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmaRSA)->Unit(benchmark::kMillisecond);

// Model to sealed file as generation does it: the series' certificate (kept
// between documents), both texts in one walk, the seal (signed and verified)
// and the file written and on the disk.
// Arg 1: with the file written (and on the disk); 0: up to its bytes.
void modeloSellado(benchmark::State &state, int lineas, bool archivo)
{
    QTemporaryDir dir;
    const Comprobante40 base = factura(lineas);
    const signing::CredencialesSerie serie = credenciales();
    const QString ruta = dir.filePath(QStringLiteral("A15.xml"));
    Medida m(state);
    m.empieza();
    for (auto _ : state) {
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
    }
    m.termina();
}
void BM_ModeloAArchivoSellado(benchmark::State &state) { modeloSellado(state, int(state.range(0)), true); }
BENCHMARK(BM_ModeloAArchivoSellado)->Arg(1)->Arg(10)->ArgName("lineas")->Unit(benchmark::kMillisecond);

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
    test::EmpresaReal::Guardado factura;
    if (db && emp.crear(*db, s, &e)) {
        test::EmpresaReal::Captura c;
        c.lineas = {{QStringLiteral("HON-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
        factura = emp.captura(c, &e);
    }
    if (factura.folio == 0) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    Medida m(state);
    m.empieza();
    for (auto _ : state) {
        const ResultadoGeneracion r = emp.genera(factura);
        if (!r.ok) {
            state.SkipWithError(r.errores.join(u'\n').toStdString().c_str());
            break;
        }
    }
    m.termina();
}
BENCHMARK(BM_FilasAArchivoSellado)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
