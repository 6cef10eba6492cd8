// The monthly document list over a month of 10,000 generated invoices:
// the query with its rows read as money, and the same with the list laid
// out into pages. Reports rows per second.
//
// Ten invoices (MXN and USD, one cancelled) are captured, saved and
// generated as a user does; the month is then filled by copying their
// stored rows under new folios.
#include "EmpresaReal.h"

#include "platform/db/Db.h"
#include "platform/report/Engine.h"
#include "reportes/ConsultasReportes.h"
#include "reportes/DatosReportes.h"
#include "reportes/Disenos.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nuv;

namespace {

constexpr int kDocumentos = 10000;
constexpr int kCapturados = 10;

struct Mes {
    QTemporaryDir dir;
    std::unique_ptr<db::Db> db;
    test::EmpresaReal emp;
    QString error;

    Mes()
    {
        db::ConnectionSettings s;
        s.dataFolder = dir.filePath(QStringLiteral("datos"));
        db = db::Db::open(s, &error);
        if (!db || !emp.crear(*db, s, &error))
            return;
        for (int i = 0; i < kCapturados; ++i) {
            test::EmpresaReal::Captura c;
            if (i % 2) {
                c.moneda = QStringLiteral("USD");
                c.tipoCambio = QStringLiteral("17.5");
            }
            c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
            c.ahoraUtc = QDateTime(QDate(2025, 3, 1 + i), QTime(18, 0), Qt::UTC);
            const auto g = emp.captura(c, &error);
            if (!g.folio || !emp.genera(g).ok) {
                error = QStringLiteral("capture: ") + error;
                return;
            }
        }
        db->exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE FOLIO = 1"));
        // Copies of the generated rows under folios above the captured ones.
        for (int vuelta = 1; vuelta * kCapturados < kDocumentos; ++vuelta)
            for (const char* t : {"FACTURAS", "DATOSELECTRONICA", "DETFAC", "IMPUESTOS"}) {
                const QString tabla = QLatin1String(t);
                if (!db->exec(QStringLiteral("CREATE TEMP TABLE COPIA AS SELECT * FROM %1 WHERE FOLIO <= ?").arg(tabla), {kCapturados})
                    || !db->exec(QStringLiteral("UPDATE COPIA SET FOLIO = FOLIO + ?"), {vuelta * kCapturados})
                    || !db->exec(QStringLiteral("INSERT INTO %1 SELECT * FROM COPIA").arg(tabla))
                    || !db->exec(QStringLiteral("DROP TABLE COPIA"))) {
                    error = db->lastError();
                    return;
                }
            }
    }
    bool ok() const { return error.isEmpty(); }
};

Mes& mes()
{
    static Mes m;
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
    Mes& m = mes();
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
