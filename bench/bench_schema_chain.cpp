// Start-up cost of the schema chain on a company database that is already
// up to date (the common case: every opening of the main window).

#include "app/Modulos.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace nuv;

// The chain with the given modules' steps, on a database it has already
// brought up to date.
static void runOnCurrentDatabase(benchmark::State& state, void (*fill)(shell::SchemaChain&))
{
    QTemporaryDir dir;
    db::ConnectionSettings cs;
    cs.dataFolder = dir.path();
    auto db = db::Db::open(cs);
    if (!db || !db->createDatabase("EMPRESA1") || !db->use("EMPRESA1")) {
        state.SkipWithError("cannot open the database");
        return;
    }
    ui::ScopedRecordingMessages messages;
    shell::SchemaChain chain;
    fill(chain);
    for (int i = 0; i < 2; ++i) { // a table one step creates is widened by an earlier one at the next load
        shell::SchemaContext first(*db);
        first.baseDatosEmpresa = "EMPRESA1";
        first.adminPassword = "inicial";
        chain.run(first);
    }
    for (auto _ : state) {
        shell::SchemaContext ctx(*db);
        ctx.baseDatosEmpresa = "EMPRESA1";
        chain.run(ctx);
        benchmark::DoNotOptimize(ctx.statements());
    }
}
static void BM_ShellStepsOnCurrentDatabase(benchmark::State& state)
{
    runOnCurrentDatabase(state, &shell::registerShellSchemaSteps);
}
BENCHMARK(BM_ShellStepsOnCurrentDatabase)->Unit(benchmark::kMillisecond);

// Every module's steps, as the program's main window runs them.
static void BM_WholeChainOnCurrentDatabase(benchmark::State& state)
{
    runOnCurrentDatabase(state, &app::registerAllSchemaSteps);
}
BENCHMARK(BM_WholeChainOnCurrentDatabase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
