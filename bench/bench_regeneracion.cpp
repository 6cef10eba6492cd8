// Bulk regeneration of stored stamped invoices: the XML file and the PDF of
// every document of a range, written from what is stored, on one worker and
// on several. Reports documents per second.
//
// Ten invoices are captured, saved, generated and stamped (a stamp of the
// test PAC kept as a PAC answer is kept); the range is then filled by
// copying their stored rows under new folios. NUV_BENCH_DOCUMENTOS sets the
// size of the range (10,000 unless told; CI runs use fewer).
#include "EmpresaReal.h"
#include "support/FakeAteb.h"

#include "mantenimiento/Regeneracion.h"
#include "platform/db/Db.h"
#include "stamping/AlmacenTimbre.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace nuv;

namespace {

constexpr int kCapturados = 10;

int documentos()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("NUV_BENCH_DOCUMENTOS", &ok);
    return ok && n >= kCapturados ? n : 10000;
}

struct Rango {
    QTemporaryDir dir;
    std::unique_ptr<db::Db> db;
    test::EmpresaReal emp;
    QString serie;
    QString error;

    Rango()
    {
        db::ConnectionSettings s;
        s.dataFolder = dir.filePath(QStringLiteral("datos"));
        db = db::Db::open(s, &error);
        if (!db || !emp.crear(*db, s, &error))
            return;
        stamping::ContextoPac ctx;
        ctx.db = db.get();
        for (int i = 0; i < kCapturados; ++i) {
            test::EmpresaReal::Captura c;
            c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
            c.ahoraUtc = QDateTime(QDate(2025, 3, 1 + i), QTime(18, 0), Qt::UTC);
            const auto g = emp.captura(c, &error);
            const cfdi40::ResultadoGeneracion r = g.folio ? emp.genera(g) : cfdi40::ResultadoGeneracion{};
            if (!g.folio || !r.ok) {
                error = QStringLiteral("capture: ") + error + r.errores.join(u'\n');
                return;
            }
            serie = g.serie;
            const auto t = stamping::GuardarTimbre(ctx, test::FakeAteb::nuevoTimbre(r.sello), g.serie, qint32(g.folio));
            if (!t.guardado) {
                error = QStringLiteral("stamp: ") + t.mensaje;
                return;
            }
        }
        // Copies of the stamped rows under folios above the captured ones.
        for (int vuelta = 1; vuelta * kCapturados < documentos(); ++vuelta)
            for (const char *t : {"FACTURAS", "DATOSELECTRONICA", "DETFAC", "IMPUESTOS"}) {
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

Rango &rango()
{
    static Rango r;
    return r;
}

// state.range(0): workers (0: one per core); state.range(1): the actions.
void BM_Regenera(benchmark::State &state)
{
    Rango &r = rango();
    if (!r.ok()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    QTemporaryDir salida;
    mantenimiento::SolicitudRegeneracion s;
    s.sucursal = QStringLiteral("1");
    s.tipoDocumento = QStringLiteral("Facturas");
    s.serie = r.serie;
    s.folioInicial = 1;
    s.folioFinal = documentos();
    s.acciones = unsigned(state.range(1));
    s.carpeta = salida.path() + u'/';
    s.carpetaPrograma = r.emp.carpetaPrograma();
    s.hilos = int(state.range(0));
    int hechos = 0;
    for (auto _ : state) {
        const mantenimiento::ResultadoRegeneracion res = mantenimiento::Regenerar(*r.db, s);
        if (!res.ok() || !res.fallos.isEmpty()) {
            state.SkipWithError((res.error + res.fallos.value(0).motivo).toStdString().c_str());
            return;
        }
        hechos = qMax(res.pdf, res.xml);
    }
    if (hechos != documentos())
        state.SkipWithError("not every document was regenerated");
    state.counters["documentos"] = hechos;
    state.counters["hilos"] = s.hilos > 0 ? s.hilos : QThread::idealThreadCount();
    state.counters["documentos/s"] = benchmark::Counter(double(state.iterations()) * hechos, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Regenera)
    ->ArgNames({"hilos", "acciones"})
    ->Args({1, mantenimiento::RegenerarXml})
    ->Args({1, mantenimiento::RegenerarXmlYPdf})
    ->Args({2, mantenimiento::RegenerarXmlYPdf})
    ->Args({0, mantenimiento::RegenerarXmlYPdf})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    qputenv("NUV_LAYOUT_DIR", NUV_LAYOUT_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
