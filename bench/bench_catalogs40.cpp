// Foreign-trade catalogue import speed: the tariff fractions (about 11,500
// rows, long descriptions through the foreign-trade clean-up) from an .xlsx
// template into an embedded company database. Reports rows per second.

#include "catalogs40/EsquemaCatalogos40.h"
#include "catalogs40/ImportaCatalogoCE.h"
#include "EmpresaBench.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace nuv;
using excel::Cell;

namespace {

// Sizes the sheet and also scales the reported rate, so both follow a change here.
constexpr int kRows = 11500;

struct Setup : bench::EmpresaBench {
    QString book;

    Setup()
    {
        // The tables are created before any import runs, since the benchmark itself only calls the
        // import.
        shell::SchemaContext ctx(*db);
        catalogs40::CrearTablasComercioExterior(ctx);

        excel::SheetData sheet{QStringLiteral("c_FraccionArancelaria"),
                               {{Cell("c_FraccionArancelaria"), Cell("c_Descripcion"), Cell("c_Criterio"),
                                 Cell("c_Unidad"), Cell("c_Impuesto"), Cell("c_Exp")}}};
        // Codes step by 13 and never repeat, from 101210100 to 101359587; units cycle from 1 to
        // 20.
        for (int i = 0; i < kRows; ++i)
            sheet.rows.push_back({Cell(double(101210100 + i * 13)),
                                  Cell(QStringLiteral("Fracción (número %1) de “MERCANCÍAS” ÁRBOLES Nº %1  ").arg(i).repeated(3)),
                                  Cell(), Cell(double(1 + i % 20)), Cell("IVA"), Cell()});
        book = dir.filePath(QStringLiteral("ce.xlsx"));
        excel::writeXlsx(book, {sheet});
    }
};

void BM_ImportaFraccionArancelaria(benchmark::State& state)
{
    // Built once, before the timed loop, so imports after the first run against the same database
    // and workbook.
    static Setup setup;
    ui::ScopedRecordingMessages messages;
    for (auto _ : state) {
        if (!catalogs40::ImportaCatalogoCE(*setup.db, setup.book, QStringLiteral("FraccionArancelaria")))
            state.SkipWithError("import failed");
    }
    // Three iterations count as 34,500 rows; without UseRealTime the rate divides them by the
    // benchmark thread's CPU time, not wall time.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportaFraccionArancelaria)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
