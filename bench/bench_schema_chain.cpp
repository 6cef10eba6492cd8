// Start-up cost of the schema chain on a company database that is already
// up to date (the common case: every opening of the main window).

#include "platform/ui/MessageBox.h"
#include "shell/main/SchemaChain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace nuv;

static void BM_SchemaChainOnCurrentDatabase(benchmark::State& state)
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
    shell::registerShellSchemaSteps(chain);
    {
        shell::SchemaContext first(*db);
        first.baseDatosEmpresa = "EMPRESA1";
        first.adminPassword = "inicial";
        chain.run(first); // brings the database up to date
    }
    for (auto _ : state) {
        shell::SchemaContext ctx(*db);
        ctx.baseDatosEmpresa = "EMPRESA1";
        chain.run(ctx);
        benchmark::DoNotOptimize(ctx.statements());
    }
}
BENCHMARK(BM_SchemaChainOnCurrentDatabase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
