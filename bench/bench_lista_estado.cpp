// The status list of a long run (the import window's, the regenerator's),
// one line per document and the event loop turning between lines as the run
// reports them: milliseconds per line over the first thousand lines and over
// the last thousand of ten thousand (ms_linea_primeras, ms_linea_ultimas)
// and their ratio (ultimas/primeras, 1 when a line costs the same however
// long the list). The floor is a list filled by plain addItem, each line
// measured by the list again at every layout, over its first thousand lines
// (piso_ms_linea) and its third thousand (piso_ultimas/primeras), in the
// same run.

#include "platform/ui/ListaDeEstado.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

QString linea(int i)
{
    return QStringLiteral("Documento A%1: generado, sellado y timbrado. UUID 5FB2822E-396D-4725-8521-CDC4BDD20CCF").arg(i);
}

// Milliseconds per line of each thousand added.
template <typename Agrega>
std::vector<double> llena(int lineas, Agrega agrega)
{
    QListWidget lista;
    lista.resize(900, 300);
    lista.show();
    QApplication::processEvents();
    std::vector<double> porMil;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= lineas; ++i) {
        agrega(lista, linea(i));
        QApplication::processEvents();
        if (i % 1000 == 0) {
            porMil.push_back(t.nsecsElapsed() / 1e6 / 1000);
            t.restart();
        }
    }
    return porMil;
}

void BM_ListaDeEstado(benchmark::State& state)
{
    std::vector<double> nuestra, piso;
    for (auto _ : state) {
        nuestra = llena(10'000, [](QListWidget& l, const QString& t) { nuv::ui::agregaAlFinal(&l, t); });
        piso = llena(3'000, [](QListWidget& l, const QString& t) {
            l.addItem(t);
            l.setCurrentRow(l.count() - 1);
        });
    }
    state.counters["ms_linea_primeras"] = nuestra.front();
    state.counters["ms_linea_ultimas"] = nuestra.back();
    state.counters["ultimas/primeras"] = nuestra.back() / nuestra.front();
    state.counters["piso_ms_linea"] = piso.front();
    state.counters["piso_ultimas/primeras"] = piso.back() / piso.front();
    state.counters["primeras/piso"] = nuestra.front() / piso.front();
}
BENCHMARK(BM_ListaDeEstado)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
