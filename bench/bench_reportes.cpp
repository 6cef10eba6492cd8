// The monthly document list over a month of 10,000 generated invoices:
// the query with its rows read as money, and the same with the list laid
// out into pages. Reports rows per second.
#include "MesDeFacturas.h"

#include "platform/report/Engine.h"
#include "reportes/ConsultasReportes.h"
#include "reportes/DatosReportes.h"
#include "reportes/Disenos.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace nuv;

namespace {

constexpr int kDocumentos = 10000;

bench::MesDeFacturas& mes()
{
    static bench::MesDeFacturas m(kDocumentos);
    return m;
}

reportes::ConsultaReporte consulta(db::Db& db)
{
    reportes::FiltroMensual f;
    f.mes = 3;
    f.anio = 2025;
    return *reportes::ReporteMensual(db, f).consulta;
}

// Times reading the month, and laying it out into pages when asked.
void correMes(benchmark::State& state, bool enPaginas)
{
    bench::MesDeFacturas& m = mes();
    if (!m.ok()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    const auto c = consulta(*m.db);
    int filas = 0;
    for (auto _ : state) {
        const auto datos = reportes::CargarDatos(*m.db, c);
        filas = datos ? datos->filas->rowCount() : 0;
        if (enPaginas && datos) {
            reportes::ArRepDoc lista(datos->filas);
            report::layout(lista);
            benchmark::DoNotOptimize(lista.pages);
        }
    }
    if (filas != kDocumentos)
        state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * filas);
    state.counters["filas/s"] = benchmark::Counter(double(state.iterations()) * filas, benchmark::Counter::kIsRate);
}

void BM_ConsultaMensual(benchmark::State& state) { correMes(state, false); }
BENCHMARK(BM_ConsultaMensual)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListaMensualEnPaginas(benchmark::State& state) { correMes(state, true); }
BENCHMARK(BM_ListaMensualEnPaginas)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    qputenv("NUV_LAYOUT_DIR", NUV_LAYOUT_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
