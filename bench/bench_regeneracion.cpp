// Bulk regeneration of stored stamped invoices: the XML file and the PDF of
// a range of documents, written from what is stored. Reports documents per
// second and the cost of one document as the company's store grows.
//
// Ten invoices are captured, saved, generated and stamped (a stamp of the
// test PAC kept as a PAC answer is kept); the store is then filled to the
// size asked by copying every stored row of those documents (header, lines,
// taxes, electronic data and the rest of their rows) under new folios, in one
// transaction, on the schema the program made.
//
// BM_RegeneraVentana: a window of kVentana documents in the middle of a store
// of 10,000 and of 100,000 documents; "vs_menor%" (clock) and
// "cpu_vs_menor%" (CPU of the process) are the cost per document against
// the window of a store of 1,000 regenerated in turns with it (100: the same
// cost), both after an unmeasured pass over each store's window: the median
// of the turns' ratios.
// BM_Regenera: a whole store of 10,000 documents, on 1, 2 and every core.
// BM_RegeneraEnHilos: a store of 2,000 documents on 1, 2, 4 and 8 workers,
// with the PDF and XML only. "eficiencia%" is documents/s against workers
// times the one-worker rate of the same actions; its floor
// "piso_eficiencia%" is the same for bare RSA signatures on as many threads
// (what `openssl speed -multi N` shows); "vs_piso%" is the first as a share
// of the second. Each case first regenerates the first documents once,
// unmeasured (what a process does only once), then runs a set number of
// turns (12 with the PDF, 24 XML only). A shared machine's speed (and its
// disk's, which other programs share) drifts over a run, so the rates a
// case is compared with are measured in every turn around its own runs,
// mirrored: the whole store on one worker, the bare signatures on one thread
// and on as many threads, the whole store on the workers twice, and the
// same in reverse. Each turn gives
// its own ratios, and the three figures are their medians: a turn the
// machine slowed on one side only does not move them. Pin the cores
// (taskset) so that the workers have one each.
// NUV_BENCH_ALMACENADOS caps the stores (for a quick run).
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "FirmaDesnuda.h"
#include "Mediana.h"
#include "Relojes.h"
#include "support/FakeAteb.h"

#include "mantenimiento/Regeneracion.h"
#include "platform/db/Db.h"
#include "shell/core/HoraMexico.h"
#include "stamping/AlmacenTimbre.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

using namespace nuv;

namespace {

constexpr int kCapturados = 10;
constexpr int kVentana = 1000;
constexpr int kPrevios = 200; // documents of a warm-up pass, before a measure

int tope()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("NUV_BENCH_ALMACENADOS", &ok);
    return ok && n >= kCapturados ? n : 100000;
}

struct Almacen {
    QTemporaryDir dir;
    std::unique_ptr<db::Db> db;
    test::EmpresaReal emp;
    QString serie;
    QString error;
    int documentos = 0;

    explicit Almacen(int n) : documentos(n)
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
        QElapsedTimer reloj;
        reloj.start();
        if (!llenar())
            error = QStringLiteral("fill: ") + db->lastError();
        std::fprintf(stderr, "store of %d documents filled in %.1f s\n", documentos, double(reloj.elapsed()) / 1000.0);
    }

    // Every table holding rows of the captured documents (by serie and
    // folio), copied by doubling: folios 1..k give k+1..2k.
    bool llenar()
    {
        QStringList tablas;
        {
            db::Query q = db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (q.next())
                tablas << q.text(QStringLiteral("name"));
        }
        QStringList conFilas;
        for (const QString &t : std::as_const(tablas)) {
            if (!db->columnInfo(t, QStringLiteral("SERIE")) || !db->columnInfo(t, QStringLiteral("FOLIO")))
                continue;
            // The names come from the engine's own list of tables.
            if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO <= ?").arg(t), {serie, kCapturados})
                    .toLongLong() > 0)
                conFilas << t;
        }
        std::fprintf(stderr, "copied tables: %s\n", qPrintable(conFilas.join(u' ')));
        db::Transaction tx(*db);
        for (int hechos = kCapturados; hechos < documentos;) {
            const int copia = qMin(hechos, documentos - hechos);
            for (const QString &t : std::as_const(conFilas))
                if (!db->exec(QStringLiteral("CREATE TEMP TABLE COPIA AS SELECT * FROM %1 WHERE SERIE = ? AND FOLIO <= ?").arg(t),
                              {serie, copia})
                    || !db->exec(QStringLiteral("UPDATE COPIA SET FOLIO = FOLIO + ?"), {hechos})
                    // Each copy keeps a folio fiscal of its own, as stamped documents do.
                    || (t == QLatin1String("DATOSELECTRONICA")
                        && !db->exec(QStringLiteral("UPDATE COPIA SET UUID = substr(UUID, 1, 24) || printf('%012d', FOLIO) "
                                                    "WHERE UUID <> ''")))
                    || !db->exec(QStringLiteral("INSERT INTO %1 SELECT * FROM COPIA").arg(t))
                    || !db->exec(QStringLiteral("DROP TABLE COPIA")))
                    return false;
            hechos += copia;
        }
        return tx.commit();
    }
    bool ok() const { return error.isEmpty(); }
};

// One store at a time: the next size replaces the last. Released before
// the application object goes.
std::unique_ptr<Almacen> g_almacen;

Almacen &almacen(int n)
{
    std::unique_ptr<Almacen> &a = g_almacen;
    if (!a || a->documentos != n) {
        a.reset();
        a = std::make_unique<Almacen>(n);
    }
    return *a;
}

struct Corrida {
    int hechos = 0;
    double segundos = 0;
    double cpu = 0; // seconds of every thread of the process
    QString error;
};

// b's documents, clock and CPU added to a's.
void suma(Corrida &a, const Corrida &b)
{
    a.hechos += b.hechos;
    a.segundos += b.segundos;
    a.cpu += b.cpu;
}

double cpuProceso()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Corrida regenera(Almacen &a, qint32 desde, qint32 hasta, int hilos, unsigned acciones)
{
    QTemporaryDir salida;
    mantenimiento::SolicitudRegeneracion s;
    s.sucursal = QStringLiteral("1");
    s.tipoDocumento = QStringLiteral("Facturas");
    s.serie = a.serie;
    s.folioInicial = desde;
    s.folioFinal = hasta;
    s.acciones = acciones;
    s.carpeta = salida.path() + u'/';
    s.carpetaPrograma = a.emp.carpetaPrograma();
    s.hilos = hilos;
    Corrida c;
    QElapsedTimer reloj;
    reloj.start();
    const double cpu = cpuProceso();
    const mantenimiento::ResultadoRegeneracion res = mantenimiento::Regenerar(*a.db, s);
    c.segundos = double(reloj.nsecsElapsed()) * 1e-9;
    c.cpu = cpuProceso() - cpu;
    if (!res.ok() || !res.fallos.isEmpty())
        c.error = res.error + res.fallos.value(0).motivo;
    c.hechos = qMax(res.pdf, res.xml);
    if (c.error.isEmpty() && c.hechos != hasta - desde + 1)
        c.error = QStringLiteral("not every document was regenerated");
    return c;
}

void informa(benchmark::State &state, const Corrida &c, int hilos)
{
    state.counters["documentos"] = c.hechos;
    state.counters["hilos"] = hilos > 0 ? hilos : QThread::idealThreadCount();
    state.counters["documentos/s"] = c.hechos / c.segundos;
    state.counters["ms/documento"] = 1000.0 * c.segundos / c.hechos;
    // On a shared machine the CPU a document takes says more than the clock.
    state.counters["ms_cpu/documento"] = 1000.0 * c.cpu / c.hechos;
}

// The store of kVentana documents every larger store is compared with,
// kept beside it for the whole run.
std::unique_ptr<Almacen> g_menor;

// The window's documents of one store regenerated once more: clock and CPU
// added to *c. False with the error in *c.
bool ventanaDe(Almacen &a, int hilos, unsigned acciones, Corrida *c)
{
    const int ventana = qMin(kVentana, a.documentos);
    const qint32 desde = qint32((a.documentos - ventana) / 2 + 1);
    const Corrida una = regenera(a, desde, desde + ventana - 1, hilos, acciones);
    if (!una.error.isEmpty()) {
        c->error = una.error;
        return false;
    }
    suma(*c, una);
    return true;
}

// state.range(0): stored documents; range(1): workers; range(2): the actions.
// The window of the larger store and that of the store of kVentana are
// regenerated in turns, mirrored (small, large, large, small), so a machine
// whose speed drifts over a turn weighs on both alike; the ratios reported
// are the median of the turns'.
void BM_RegeneraVentana(benchmark::State &state)
{
    const int n = int(state.range(0));
    if (n > tope()) {
        state.SkipWithError("store larger than NUV_BENCH_ALMACENADOS");
        return;
    }
    if (!g_menor)
        g_menor = std::make_unique<Almacen>(qMin(kVentana, tope()));
    Almacen &menor = *g_menor;
    Almacen &a = almacen(n);
    if (!menor.ok() || !a.ok()) {
        state.SkipWithError((menor.ok() ? a.error : menor.error).toStdString().c_str());
        return;
    }
    const int hilos = int(state.range(1));
    const unsigned acciones = unsigned(state.range(2));
    // As in BM_RegeneraEnHilos, what a process does only once is not
    // charged to either store; nor is reading each window's rows from the
    // disk the first time, which depends on what the machine did before.
    for (Almacen *cada : {&menor, &a})
        if (Corrida previa; !ventanaDe(*cada, hilos, acciones, &previa)) {
            state.SkipWithError(previa.error.toStdString().c_str());
            return;
        }
    constexpr int kTurnos = 8;
    Corrida c, base;
    std::vector<double> reloj, cpu;
    for (auto _ : state) {
        for (int turno = 0; turno < kTurnos; ++turno) {
            Corrida grande, chica;
            if (!ventanaDe(menor, hilos, acciones, &chica) || !ventanaDe(a, hilos, acciones, &grande)
                || !ventanaDe(a, hilos, acciones, &grande) || !ventanaDe(menor, hilos, acciones, &chica)) {
                state.SkipWithError((grande.error + chica.error).toStdString().c_str());
                return;
            }
            reloj.push_back((grande.segundos / grande.hechos) / (chica.segundos / chica.hechos));
            cpu.push_back((grande.cpu / grande.hechos) / (chica.cpu / chica.hechos));
            std::fprintf(stderr, "turn %zu: vs_menor %.1f%% cpu %.1f%%\n", reloj.size(), 100 * reloj.back(), 100 * cpu.back());
            suma(c, grande);
            suma(base, chica);
        }
        state.SetIterationTime(c.segundos);
    }
    informa(state, c, hilos);
    state.counters["ms/documento_menor"] = 1000.0 * base.segundos / base.hechos;
    state.counters["ms_cpu/documento_menor"] = 1000.0 * base.cpu / base.hechos;
    state.counters["vs_menor%"] = 100.0 * bench::mediana(reloj);
    state.counters["cpu_vs_menor%"] = 100.0 * bench::mediana(cpu);
}
BENCHMARK(BM_RegeneraVentana)
    ->ArgNames({"almacenados", "hilos", "acciones"})
    ->Args({10000, 1, mantenimiento::RegenerarXmlYPdf})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// A whole store of 10,000 documents.
void BM_Regenera(benchmark::State &state)
{
    const int n = qMin(10000, tope());
    Almacen &a = almacen(n);
    if (!a.ok()) {
        state.SkipWithError(a.error.toStdString().c_str());
        return;
    }
    Corrida c;
    for (auto _ : state) {
        c = regenera(a, 1, n, int(state.range(0)), unsigned(state.range(1)));
        state.SetIterationTime(c.segundos);
        if (!c.error.isEmpty()) {
            state.SkipWithError(c.error.toStdString().c_str());
            return;
        }
    }
    informa(state, c, int(state.range(0)));
}
BENCHMARK(BM_Regenera)
    ->ArgNames({"hilos", "acciones"})
    ->Args({1, mantenimiento::RegenerarXml})
    ->Args({2, mantenimiento::RegenerarXmlYPdf})
    ->Args({0, mantenimiento::RegenerarXmlYPdf})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// Bare signatures per second on `hilos` threads for about `segundos`, each
// thread with its own key, as `openssl speed -multi` runs them.
double firmasPorSegundo(int hilos, double segundos)
{
    const QByteArray datos(2048, 'c');
    std::vector<std::unique_ptr<bench::FirmaDesnuda>> firmas;
    for (int h = 0; h < hilos; ++h) {
        firmas.push_back(std::make_unique<bench::FirmaDesnuda>(cfdi40::prueba::rutaCsd(QStringLiteral(".key")),
                                                               cfdi40::prueba::passwordCsd(), datos));
        if (!firmas.back()->ok())
            return 0;
    }
    // Every thread signs a while before the count starts, as the workers
    // of a measured run are already going: the count is of threads at work.
    constexpr double kCalentar = 0.25;
    std::atomic_bool contar{false};
    std::atomic_bool parar{false};
    std::atomic<long> hechas{0};
    std::vector<std::thread> hs;
    for (int h = 0; h < hilos; ++h)
        hs.emplace_back([&, h] {
            while (!contar.load(std::memory_order_relaxed) && firmas[size_t(h)]->firma()) {
            }
            long n = 0;
            while (!parar.load(std::memory_order_relaxed) && firmas[size_t(h)]->firma())
                ++n;
            hechas += n;
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(kCalentar));
    const double inicio = bench::pared();
    contar = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(segundos));
    parar = true;
    const double fin = bench::pared();
    for (auto &t : hs)
        t.join();
    // A signature under way when the count stops ends after `fin` and is
    // counted: at most one per thread, against hundreds counted.
    return double(hechas.load()) / (fin - inicio);
}

// Seconds of each sample of the floor: as long as the last run of the store
// on as many workers, so that the floor's samples and the path's runs see
// the machine over spans alike; never shorter than kMuestraPiso (before any
// run, and for runs of a fraction of a second), nor longer than
// kMuestraPisoMax (a whole store on one worker with its PDF takes many).
constexpr double kMuestraPiso = 0.3;
constexpr double kMuestraPisoMax = 4.0;

// state.range(0): workers; range(1): the actions.
void BM_RegeneraEnHilos(benchmark::State &state)
{
    const int n = qMin(2000, tope());
    const int hilos = int(state.range(0));
    const unsigned acciones = unsigned(state.range(1));
    Almacen &a = almacen(n);
    if (!a.ok()) {
        state.SkipWithError(a.error.toStdString().c_str());
        return;
    }
    // What a process does only the first time (loading the fonts and the
    // layouts, reading the store's pages from the disk) is done before any
    // measure, so the one-worker rate the others are compared with does not
    // carry it: a pass over the first documents, with the same workers and
    // actions, not counted. Every measured run still regenerates the whole
    // store on workers of its own.
    if (const Corrida previa = regenera(a, 1, qMin(n, kPrevios), hilos, acciones); !previa.error.isEmpty()) {
        state.SkipWithError(previa.error.toStdString().c_str());
        return;
    }
    // How long the last run on one worker and on `hilos` took.
    double ultimaUno = 0, ultimaVarios = 0;
    // The whole store once, added to *c (and its time to *segundos when
    // given); false (the case skipped) when it failed.
    auto almacenEn = [&](int cuantos, Corrida *c, double *segundos) {
        const Corrida una = regenera(a, 1, n, cuantos, acciones);
        if (!una.error.isEmpty()) {
            state.SkipWithError(una.error.toStdString().c_str());
            return false;
        }
        suma(*c, una);
        if (segundos)
            *segundos += una.segundos;
        (cuantos == 1 ? ultimaUno : ultimaVarios) = una.segundos;
        return true;
    };
    Corrida c, unHilo;
    double firmas = 0, firmasUno = 0;
    int muestras = 0, muestrasUno = 0;
    // The turn's samples of the floor on one thread and on `hilos`, added
    // up, and how many of each.
    double turnoUno = 0, turnoVarios = 0;
    int muestrasTurnoUno = 0, muestrasTurnoVarios = 0;
    auto piso = [&](int cuantos) {
        const double f =
            firmasPorSegundo(cuantos, std::clamp(cuantos == 1 ? ultimaUno : ultimaVarios, kMuestraPiso, kMuestraPisoMax));
        if (cuantos == 1 && hilos > 1) {
            firmasUno += f;
            ++muestrasUno;
            turnoUno += f;
            ++muestrasTurnoUno;
        } else {
            firmas += f;
            ++muestras;
            turnoVarios += f;
            ++muestrasTurnoVarios;
        }
        if (f <= 0)
            state.SkipWithError("floor");
        return f > 0;
    };
    // Each turn's efficiency, its floor's, and the one against the other.
    std::vector<double> eficiencias, eficienciasPiso, vsPiso;
    for (auto _ : state) {
        double segundos = 0;
        if (hilos == 1) {
            if (!almacenEn(1, &c, &segundos) || !piso(1))
                break;
            state.SetIterationTime(segundos);
            continue;
        }
        // Each turn mirrored around its middle: the store on one worker,
        // the bare signatures on one thread, then twice the signatures on
        // as many threads as workers and the store on the workers twice,
        // then the same in reverse. A machine whose speed drifts over the
        // turn weighs alike on the path and its one-worker rate, and on the
        // floor's two; the runs on many workers, short ones, are four.
        Corrida uno, varios;
        turnoUno = turnoVarios = 0;
        muestrasTurnoUno = muestrasTurnoVarios = 0;
        const auto enVarios = [&] {
            return piso(hilos) && almacenEn(hilos, &varios, &segundos) && almacenEn(hilos, &varios, &segundos)
                && piso(hilos);
        };
        if (!almacenEn(1, &uno, nullptr) || !piso(1) || !enVarios() || !enVarios() || !piso(1)
            || !almacenEn(1, &uno, nullptr))
            break;
        const double eficiencia = (varios.hechos / varios.segundos) / (hilos * (uno.hechos / uno.segundos));
        // The turn has twice as many samples on `hilos` as on one thread.
        const double eficienciaPiso =
            (turnoVarios / muestrasTurnoVarios) / (hilos * (turnoUno / muestrasTurnoUno));
        eficiencias.push_back(eficiencia);
        eficienciasPiso.push_back(eficienciaPiso);
        vsPiso.push_back(eficiencia / eficienciaPiso);
        std::fprintf(stderr,
                     "turn %zu: eficiencia %.1f%% piso %.1f%% vs_piso %.1f%% (documents/s %.0f on 1, %.0f on %d; "
                     "signatures/s %.0f on 1, %.0f on %d)\n",
                     vsPiso.size(), 100 * eficiencia, 100 * eficienciaPiso, 100 * eficiencia / eficienciaPiso,
                     uno.hechos / uno.segundos, varios.hechos / varios.segundos, hilos, turnoUno / muestrasTurnoUno,
                     turnoVarios / muestrasTurnoVarios, hilos);
        suma(c, varios);
        suma(unHilo, uno);
        state.SetIterationTime(segundos);
    }
    if (state.error_occurred())
        return;
    if (muestras == 0 || (hilos > 1 && muestrasUno == 0)) {
        state.SkipWithError("floor");
        return;
    }
    firmas /= muestras;
    informa(state, c, hilos);
    state.counters["firmas/s"] = firmas;
    if (hilos == 1)
        return;
    firmasUno /= muestrasUno;
    state.counters["documentos/s_1hilo"] = unHilo.hechos / unHilo.segundos;
    state.counters["ms_cpu/documento_1hilo"] = 1000.0 * unHilo.cpu / unHilo.hechos;
    state.counters["firmas/s_1hilo"] = firmasUno;
    state.counters["eficiencia%"] = 100.0 * bench::mediana(eficiencias);
    state.counters["piso_eficiencia%"] = 100.0 * bench::mediana(eficienciasPiso);
    state.counters["vs_piso%"] = 100.0 * bench::mediana(vsPiso);
}
// A set number of turns: every turn a ratio of its own, as many of them
// whatever a turn takes (with its PDF, seconds on one worker).
BENCHMARK(BM_RegeneraEnHilos)
    ->ArgNames({"hilos", "acciones"})
    ->ArgsProduct({{1, 2, 4, 8}, {mantenimiento::RegenerarXmlYPdf}})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(12);
BENCHMARK(BM_RegeneraEnHilos)
    ->ArgNames({"hilos", "acciones"})
    ->ArgsProduct({{1, 2, 4, 8}, {mantenimiento::RegenerarXml}})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(24);

// The largest store last: it replaces the 10,000 one.
BENCHMARK(BM_RegeneraVentana)
    ->ArgNames({"almacenados", "hilos", "acciones"})
    ->Args({100000, 1, mantenimiento::RegenerarXmlYPdf})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The program reads the machine's zone once at start-up; so do its benchmarks.
    nuv::shell::LeeZonaDelEquipoUnaVez();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    qputenv("NUV_LAYOUT_DIR", NUV_LAYOUT_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_almacen.reset();
    g_menor.reset();
    return 0;
}
