// Catalogue import speed: the postal codes (about 95,000 rows in two sheets)
// and the product keys (about 52,000 rows) from an .xlsx template into an
// embedded company database. Reports rows per second.

#include "catalogs/EsquemaCatalogos.h"
#include "catalogs/ImportaCatalogo.h"
#include "EmpresaBench.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace nuv;
using excel::Cell;

namespace {

struct Setup : bench::EmpresaBench {
    QString postal, products;

    Setup()
    {
        shell::SchemaContext ctx(*db);
        catalogs::CrearTablasCatalogos33(ctx);

        const std::vector<Cell> head = {Cell("C_CODIGOPOSTAL"), Cell("C_ESTADO"), Cell("C_MUNICIPIO"), Cell("C_LOCALIDAD")};
        excel::SheetData p1{QStringLiteral("c_CodigoPostal_Parte_1"), {head}};
        excel::SheetData p2{QStringLiteral("c_CodigoPostal_Parte_2"), {head}};
        for (int i = 0; i < 95000; ++i)
            (i < 47500 ? p1 : p2).rows.push_back({Cell(double(1000 + i)), Cell("JAL"), Cell(QString::number(1 + i % 125)), Cell("01")});
        postal = dir.filePath(QStringLiteral("cp.xlsx"));
        excel::writeXlsx(postal, {p1, p2});

        excel::SheetData ps{QStringLiteral("c_ClaveProdServ"), {{Cell("C_CLAVEPRODSERV"), Cell("Descripcion")}}};
        for (int i = 0; i < 52000; ++i)
            ps.rows.push_back({Cell(double(10101500 + i * 7)), Cell(QStringLiteral("Producto número %1 del catálogo  ").arg(i))});
        products = dir.filePath(QStringLiteral("ps.xlsx"));
        excel::writeXlsx(products, {ps});
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void importWhole(benchmark::State& state, const char* catalogue, bool postal, qint64 rows)
{
    Setup& s = setup();
    ui::ScopedRecordingMessages quiet;
    for (auto _ : state) {
        if (!catalogs::ImportaCatalogoSAT(*s.db, postal ? s.postal : s.products, QString::fromLatin1(catalogue)))
            state.SkipWithError("import failed");
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows * state.iterations()), benchmark::Counter::kIsRate);
}

// Workbook read, clean-up and load together.
void BM_ImportCodigoPostal(benchmark::State& state)
{
    importWhole(state, "CodigoPostal", true, 95000);
}
BENCHMARK(BM_ImportCodigoPostal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportClaveProdServ(benchmark::State& state)
{
    importWhole(state, "ClaveProdServ", false, 52000);
}
BENCHMARK(BM_ImportClaveProdServ)->Unit(benchmark::kMillisecond)->UseRealTime();

// The workbook reader alone: open the file and read both postal-code sheets.
void BM_ReadCodigoPostal(benchmark::State& state)
{
    Setup& s = setup();
    qint64 rows = 0;
    for (auto _ : state) {
        const auto book = excel::Workbook::open(s.postal);
        rows = 0;
        for (const char* hoja : {"c_CodigoPostal_Parte_1", "c_CodigoPostal_Parte_2"}) {
            const auto sheet = book ? book->readSheet(QString::fromLatin1(hoja)) : std::nullopt;
            if (!sheet) {
                state.SkipWithError("read failed");
                return;
            }
            rows += sheet->rowCount();
        }
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadCodigoPostal)->Unit(benchmark::kMillisecond)->UseRealTime();

// Read and made ready to load (the catalogue's clean-up and repeats), without the database.
void BM_ReadAndPrepareCodigoPostal(benchmark::State& state)
{
    Setup& s = setup();
    const catalogs::CatalogoSAT& cat = *catalogs::BuscaCatalogoSAT(QStringLiteral("CodigoPostal"));
    qint64 rows = 0;
    for (auto _ : state) {
        const auto book = excel::Workbook::open(s.postal);
        const auto read = catalogs::LeeHojaCatalogo(*book, cat, {});
        catalogs::FilasCatalogo filas;
        catalogs::PreparaFilas(read.arreglo, filas);
        rows = filas.filas();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAndPrepareCodigoPostal)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table load alone: delete and prepared inserts in one transaction.
void BM_LoadCodigoPostal(benchmark::State& state)
{
    Setup& s = setup();
    const auto book = excel::Workbook::open(s.postal);
    const catalogs::CatalogoSAT& cat = *catalogs::BuscaCatalogoSAT(QStringLiteral("CodigoPostal"));
    const auto read = catalogs::LeeHojaCatalogo(*book, cat, {});
    catalogs::FilasCatalogo rows;
    catalogs::PreparaFilas(read.arreglo, rows);
    for (auto _ : state) {
        if (!catalogs::CargaTablaCatalogo(*s.db, cat.tabla, rows))
            state.SkipWithError("load failed");
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows.filas() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadCodigoPostal)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
