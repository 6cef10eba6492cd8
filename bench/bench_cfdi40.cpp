// Generating a CFDI 4.0: from the document model to the sealed file, and
// from the saved rows (loader, cadena, seal, stored row, file).
#include "Apoyo.h"
#include "EmpresaReal.h"

#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/Render40.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nuv;
using namespace nuv::cfdi40;

namespace {

Comprobante40 facturaDeDiezLineas()
{
    Comprobante40 c = prueba::facturaBase();
    for (int i = 0; i < 9; ++i)
        c.conceptos.append(prueba::conceptoIva16(QStringLiteral("ARTÍCULO DE PRUEBA %1 CON DESCRIPCIÓN LARGA").arg(i), Decimal(1000)));
    return c;
}

void BM_ModeloAArchivoSellado(benchmark::State &state)
{
    QTemporaryDir dir;
    const Comprobante40 base = facturaDeDiezLineas();
    const QString ruta = dir.filePath(QStringLiteral("A15.xml"));
    for (auto _ : state) {
        Comprobante40 c = base;
        const QString cadena = prueba::sellar(c);
        const QByteArray xml = GenerarXMLComprobante40(c);
        if (c.sello.isEmpty() || !GuardarArchivo(ruta, xml)) {
            state.SkipWithError("sealing failed");
            break;
        }
        benchmark::DoNotOptimize(cadena);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModeloAArchivoSellado)->Unit(benchmark::kMillisecond);

// The two texts alone, without the RSA seal.
void BM_CadenaYXml(benchmark::State &state)
{
    const Comprobante40 c = facturaDeDiezLineas();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GenerarCadenaOriginal40(c));
        benchmark::DoNotOptimize(GenerarXMLComprobante40(c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CadenaYXml)->Unit(benchmark::kMicrosecond);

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
    for (auto _ : state) {
        const ResultadoGeneracion r = emp.genera(factura);
        if (!r.ok) {
            state.SkipWithError(r.errores.join(u'\n').toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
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
