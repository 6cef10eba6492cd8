// Resolving a value typed as a catalogue description into its key over the
// full product/service catalogue (about 52,000 rows): what the article
// editor's check and the article export wait for when an article stores a
// description instead of a key. The key itself is one look-up.

#include "EmpresaBench.h"
#include "catalogs40/ClavesCatalogo.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace nuv;

namespace {

constexpr int kRows = 52000;

struct Setup : bench::EmpresaBench {
    Setup()
    {
        db->execDdl(QStringLiteral("CREATE TABLE CAT_CLAVEPRODSERV (C_CLAVEPRODSERV varchar(20) NULL, DESCRIPCION varchar(200) NULL)"));
        db->begin();
        for (int i = 0; i < kRows; ++i)
            db->exec(QStringLiteral("INSERT INTO CAT_CLAVEPRODSERV VALUES (?, ?)"),
                     {QString::number(10000000 + i * 7), QStringLiteral("Artículo de catálogo número %1 con descripción").arg(i)});
        db->commit();
    }
};

void BM_ClavePorDescripcion(benchmark::State& state)
{
    static Setup setup;
    const QString valor = QStringLiteral("ARTICULO DE CATALOGO NUMERO %1 CON DESCRIPCION").arg(kRows - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogs40::ObtenerClaveCatalogo(*setup.db, valor, catalogs40::kCatClaveProdServ));
}
BENCHMARK(BM_ClavePorDescripcion)->Unit(benchmark::kMillisecond);

void BM_ClavePorClave(benchmark::State& state)
{
    static Setup setup;
    const QString valor = QString::number(10000000 + (kRows - 1) * 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogs40::ObtenerClaveCatalogo(*setup.db, valor, catalogs40::kCatClaveProdServ));
}
BENCHMARK(BM_ClavePorClave)->Unit(benchmark::kMicrosecond);

// An export of 1,000 articles that store descriptions: the catalogue is read once.
void BM_ExportaMilDescripciones(benchmark::State& state)
{
    static Setup setup;
    for (auto _ : state) {
        catalogs40::BuscadorClaves buscador(*setup.db, catalogs40::kCatClaveProdServ);
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(
                buscador.clave(QStringLiteral("articulo de catalogo numero %1 con descripcion").arg(i * 50)));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ExportaMilDescripciones)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
