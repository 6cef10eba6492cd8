// Catalogue import speed: the postal codes (about 95,000 rows in two sheets)
// and the product keys (about 52,000 rows) from an .xlsx template into an
// embedded company database. Reports rows per second, and beside each
// import its floor measured in the same loop ("piso%": the floor's time as
// a share of the import's): the same rows, as the import loads them,
// inserted by a bare prepared INSERT through SQLite's own interface on the
// same database, after the same DELETE, in one transaction. "piso%" is the
// share on the process's CPU (both threads of the import counted), which a
// loaded machine moves little; "piso_pared%" the share on the wall clock.

#include "catalogs/EsquemaCatalogos.h"
#include "catalogs/ImportaCatalogo.h"
#include "EmpresaBench.h"
#include "Relojes.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <variant>
#include <vector>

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

// The floor: the catalogue's rows, read and prepared beforehand, loaded by a
// bare prepared INSERT loop on the database's own connection.
class PisoCatalogo {
public:
    PisoCatalogo(db::Db& db, const QString& libro, const QString& catalogo) : m_db(db)
    {
        const catalogs::CatalogoSAT* cat = catalogs::BuscaCatalogoSAT(catalogo);
        const auto book = excel::Workbook::open(libro);
        if (!cat || !book)
            return;
        const auto read = catalogs::LeeHojaCatalogo(*book, *cat, {});
        catalogs::FilasCatalogo filas;
        if (!catalogs::PreparaFilas(read.arreglo, filas))
            return;
        m_tabla = cat->tabla.toUtf8();
        m_insert = db::insertStatement(cat->tabla, filas.columnas).toUtf8();
        m_columnas = int(filas.columnas.size());
        m_valores.reserve(filas.valores.size());
        for (const QVariant& v : filas.valores) {
            if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull()))
                m_valores.emplace_back(std::monostate{});
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                m_valores.emplace_back(qint64(v.toLongLong()));
            else if (v.typeId() == QMetaType::Double)
                m_valores.emplace_back(v.toDouble());
            else
                m_valores.emplace_back(v.toString().toStdString());
        }
        m_filas = m_columnas > 0 ? qint64(m_valores.size()) / m_columnas : 0;
    }
    qint64 filas() const { return m_filas; }

    // Seconds it took on the wall; negative on failure. *cpu: on the CPU.
    double carga(double* cpu)
    {
        sqlite3* h = *static_cast<sqlite3* const*>(m_db.handle().driver()->handle().constData());
        const double cpu0 = bench::cpuProceso();
        QElapsedTimer reloj;
        reloj.start();
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_exec(h, ("DELETE FROM " + m_tabla).constData(), nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(h, m_insert.constData(), -1, &st, nullptr) == SQLITE_OK;
        for (qint64 r = 0; ok && r < m_filas; ++r) {
            for (int c = 0; c < m_columnas; ++c) {
                const auto& v = m_valores[size_t(r * m_columnas + c)];
                if (const auto* t = std::get_if<std::string>(&v))
                    sqlite3_bind_text(st, c + 1, t->data(), int(t->size()), SQLITE_STATIC);
                else if (const auto* i = std::get_if<qint64>(&v))
                    sqlite3_bind_int64(st, c + 1, *i);
                else if (const auto* d = std::get_if<double>(&v))
                    sqlite3_bind_double(st, c + 1, *d);
                else
                    sqlite3_bind_null(st, c + 1);
            }
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        ok = sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        *cpu = bench::cpuProceso() - cpu0;
        return ok ? reloj.nsecsElapsed() * 1e-9 : -1;
    }

private:
    db::Db& m_db;
    QByteArray m_tabla, m_insert;
    int m_columnas = 0;
    qint64 m_filas = 0;
    std::vector<std::variant<std::monostate, qint64, double, std::string>> m_valores;
};

void importWhole(benchmark::State& state, const char* catalogue, bool postal, qint64 rows)
{
    Setup& s = setup();
    ui::ScopedRecordingMessages quiet;
    const QString libro = postal ? s.postal : s.products;
    PisoCatalogo piso(*s.db, libro, QString::fromLatin1(catalogue));
    double importacion = 0, pisoSegundos = 0, cpuImportacion = 0, cpuPiso = 0;
    for (auto _ : state) {
        const double cpu0 = bench::cpuProceso();
        QElapsedTimer reloj;
        reloj.start();
        if (!catalogs::ImportaCatalogoSAT(*s.db, libro, QString::fromLatin1(catalogue)))
            state.SkipWithError("import failed");
        importacion += reloj.nsecsElapsed() * 1e-9;
        cpuImportacion += bench::cpuProceso() - cpu0;
        state.PauseTiming();
        double cpu = 0;
        const double t = piso.carga(&cpu);
        state.ResumeTiming();
        if (t < 0 || piso.filas() != rows) {
            state.SkipWithError("floor failed");
            break;
        }
        pisoSegundos += t;
        cpuPiso += cpu;
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows * state.iterations()), benchmark::Counter::kIsRate);
    if (importacion > 0 && cpuImportacion > 0) {
        state.counters["piso%"] = 100.0 * cpuPiso / cpuImportacion;
        state.counters["piso_pared%"] = 100.0 * pisoSegundos / importacion;
        state.counters["piso_rows/s"] = pisoSegundos > 0 ? double(rows * state.iterations()) / pisoSegundos : 0;
    }
}

// Workbook read, clean-up and load together.
void BM_ImportCodigoPostal(benchmark::State& state)
{
    importWhole(state, "CodigoPostal", true, 95000);
}
// Enough imports that one slow or fast run does not decide the ratio.
BENCHMARK(BM_ImportCodigoPostal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

void BM_ImportClaveProdServ(benchmark::State& state)
{
    importWhole(state, "ClaveProdServ", false, 52000);
}
BENCHMARK(BM_ImportClaveProdServ)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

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
