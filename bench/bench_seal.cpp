// Sealing a typical cadena: what the user waits for after pressing "Generar".
#include "platform/crypto/Keys.h"
#include "signing/Sello.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

QString cadenaTipica()
{
    QString c = QStringLiteral("||4.0|A|1024|2024-01-15T10:00:00|01|30001000000400002434|12500.00|MXN|14500.00|I|01|"
                               "PUE|42501|EKU9003173C9|ESCUELA KEMPER URGATE|601|URE180429TM6|"
                               "UNIVERSIDAD ROBOTICA ESPAÑOLA|86991|601|G01");
    for (int i = 0; i < 10; ++i)
        c += QStringLiteral("|50211503|%1|1|H87|Pieza|Artículo de prueba número %1 con descripción larga|1250.00|"
                            "1250.00|02|1250.00|002|Tasa|0.160000|200.00")
                 .arg(i + 1);
    return c + QStringLiteral("|12500.00|002|Tasa|0.160000|2000.00|2000.00||");
}

// A shared folder named in the environment wins over the one beside the sources.
QString satCsd(const char *name)
{
    const QString shared = qEnvironmentVariable("NUV_SHARED_DIR");
    return (shared.isEmpty() ? QStringLiteral(NUV_SAT_DIR) : shared + QStringLiteral("/sat")) + QStringLiteral("/csd/")
        + QLatin1String(name);
}

// RSA-2048 PKCS#1 v1.5 SHA-256 signature with the key already in memory.
void BM_SignCadena(benchmark::State &state)
{
    const auto key = nuv::crypto::PrivateKey::generateRsa(2048);
    const QByteArray data = cadenaTipica().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(nuv::crypto::sign(*key, data, nuv::crypto::DigestAlgorithm::Sha256));
}
BENCHMARK(BM_SignCadena);

// The whole document seal: open the encrypted .key, sign, check with the
// .cer (lote:0, one document); in a batch of seals the key stays open and
// the signing is set up once (lote:1).
void BM_SellarDocumento(benchmark::State &state)
{
    std::optional<nuv::signing::LoteSellos> lote;
    if (state.range(0) != 0)
        lote.emplace();
    if (!QFileInfo::exists(satCsd("password.txt"))) {
        state.SkipWithError("SAT test CSD not found");
        return;
    }
    QFile pw(satCsd("password.txt"));
    pw.open(QIODevice::ReadOnly);
    const nuv::signing::CredencialesSerie serie{satCsd("eku9003173c9_csd.key"), satCsd("eku9003173c9_csd.cer"),
                                                QString::fromUtf8(pw.readAll().trimmed())};
    const QString cadena = cadenaTipica();
    for (auto _ : state) {
        const auto doc = nuv::signing::SellarDocumento(cadena, serie);
        if (!doc.guardar)
            state.SkipWithError("seal failed");
        benchmark::DoNotOptimize(doc.sello);
    }
}
BENCHMARK(BM_SellarDocumento)->Arg(0)->Arg(1)->ArgName("lote")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
