// Sealing a CFDI 4.0 model as generation does it (SellarComprobante40): the
// series' certificate and its checks, the one walk that gives both texts,
// the checks of what is written and the SAT rules, the seal signed and
// verified, and the seal put into the XML. Keys stay open for the run, as
// in a batch.
//
// "firma%": one bare RSA-2048 signature (EVP_DigestSign, the key in memory),
// measured beside each document in the same loop, as a share of the
// document's CPU time. What is left is the program's own work around the
// signature.
#include "Apoyo.h"
#include "EmpresaReal.h"

#include "cfdi40/Generacion40.h"
#include "platform/crypto/Keys.h"
#include "signing/Sello.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <ctime>
#include <optional>

using namespace nuv;
using namespace nuv::cfdi40;

namespace {

double cpuSegundos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The floor: a signature with a key already in memory.
class FirmaDesnuda {
public:
    explicit FirmaDesnuda(const test::CsdFiles &csd)
    {
        QFile f(csd.rutaKey);
        if (f.open(QIODevice::ReadOnly))
            m_llave = crypto::PrivateKey::fromData(f.readAll(), csd.password.toUtf8());
    }
    bool ok() const { return m_llave.has_value(); }
    bool firma(const QByteArray &datos)
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t largo = sizeof m_firma;
        const bool hecho = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_llave->handle()) == 1
                           && EVP_DigestSign(ctx, m_firma, &largo, reinterpret_cast<const unsigned char *>(datos.constData()),
                                             size_t(datos.size()))
                                  == 1;
        EVP_MD_CTX_free(ctx);
        return hecho;
    }

private:
    std::optional<crypto::PrivateKey> m_llave;
    unsigned char m_firma[512];
};

void BM_SellarComprobante40(benchmark::State &state)
{
    Comprobante40 base = prueba::facturaBase();
    // Each further line of 1000 with its IVA at 16 %, in the totals too.
    const text::Decimal mil(1000), iva(160);
    for (int i = 1; i < state.range(0); ++i) {
        base.conceptos.append(
            prueba::conceptoIva16(QStringLiteral("ARTÍCULO DE PRUEBA %1 CON DESCRIPCIÓN LARGA").arg(i), mil));
        base.subTotal += mil;
        base.total += mil + iva;
        TrasladoResumen &t = base.impuestos->traslados.first();
        t.base += mil;
        *t.importe += iva;
        *base.impuestos->totalTrasladados += iva;
    }
    // A certificate of the run, valid on the document's date.
    const test::CsdFiles &csd = test::csdEmisor();
    const signing::CredencialesSerie serie{csd.rutaKey, csd.rutaCer, csd.password};
    const auto cert = signing::CertificadoDeSello(serie.rutaCer);
    FirmaDesnuda piso(csd);
    if (!cert || !piso.ok()) {
        state.SkipWithError("certificate or key");
        return;
    }
    base.noCertificado = cert->numero;
    const signing::LoteSellos lote;
    double propio = 0, firma = 0;
    for (auto _ : state) {
        const double t0 = cpuSegundos();
        Comprobante40 c = base;
        QString cadena, digesto;
        QStringList errores;
        QByteArray xml;
        const bool ok = SellarComprobante40(c, serie, &cadena, &digesto, &errores, &xml, nullptr);
        const double t1 = cpuSegundos();
        if (!ok) {
            state.SkipWithError(errores.join(u'\n').toStdString().c_str());
            break;
        }
        state.PauseTiming();
        const double t2 = cpuSegundos();
        const bool firmado = piso.firma(cadena.toUtf8());
        firma += cpuSegundos() - t2;
        state.ResumeTiming();
        if (!firmado) {
            state.SkipWithError("EVP_DigestSign failed");
            break;
        }
        propio += t1 - t0;
    }
    if (propio > 0)
        state.counters["firma%"] = 100.0 * firma / propio;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SellarComprobante40)->Arg(2)->Arg(10)->ArgName("lineas")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
