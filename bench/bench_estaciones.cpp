// Workstations generating at once on one company of a PostgreSQL server that
// keeps its commits (the server's own durability: fsync and
// synchronous_commit on, as a server is installed): each workstation a
// process of its own running the capture window's Generate over and over
// (the save, the seal, the stamp from the local fake PAC over HTTPS, the
// final file and the PDF), all on the same series, against the local fake
// PAC of this process.
//
// Each turn measures one workstation and then the others at once, for the
// same time each, and gives the workstations' documents per second against
// the one's as their ratio (estaciones/una, the floor being the one
// workstation of the same turn); the turns are repeated so a change of
// load falls on both sides, and the median ratio is reported. With
// disco:1 another program loads the disk the whole time (writes of 256 KB,
// each made durable), as other work on a shared machine does.
//
// Beside the rates, what one document costs the server's disk, from the
// server's statistics: its write-ahead log's waits for the disk
// (wal_sync/documento, the log writer's own among them) and the commits of
// the database (commits/documento, each transaction the server ended,
// reading ones included), and of those the ones that wrote
// (escrituras/documento: the transaction ids the server handed out, as a
// transaction gets one only when it writes), the commits a document makes
// wait for the disk.
//
// The server is the one named by NUV_BENCH_PG_HOST, NUV_BENCH_PG_PORT and
// NUV_BENCH_PG_USER (bench/servidor-pg-duradero.sh starts one with the
// server's own durability); without it the benchmark is skipped.
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "LoteTimbrado.h"
#include "Mediana.h"
#include "PrincipalImpresion.h"

#include "platform/db/Db.h"
#include "printing/ImpresionGenerada.h"
#include "shell/core/HoraMexico.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/RelojPac.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace nuv;

namespace {

constexpr double kSegundosPorLado = 8.0;
constexpr int kTurnos = 3;

double relojMonotono()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// ------------------------------------------------------------ a workstation

// The workstation of a child process: the company named in its
// environment, Generate as the capture window runs it from the moment
// NUV_ESTACION_INICIO to NUV_ESTACION_FIN (monotonic seconds), then the
// documents it made on its standard output.
int estacion()
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    s.host = qEnvironmentVariable("NUV_ESTACION_HOST");
    s.port = qEnvironmentVariableIntValue("NUV_ESTACION_PUERTO");
    s.user = qEnvironmentVariable("NUV_ESTACION_USUARIO");
    s.physicalDatabase = qEnvironmentVariable("NUV_ESTACION_BASE");
    QString e;
    auto db = db::Db::open(s, &e);
    if (!db || !db->use(qEnvironmentVariable("NUV_ESTACION_EMPRESA"))) {
        std::fprintf(stderr, "workstation: %s\n", qPrintable(db ? db->lastError() : e));
        return 1;
    }
    test::EmpresaReal emp(qEnvironmentVariable("NUV_CONFIG_DIR"), qEnvironmentVariable("NUV_DATA_DIR"));
    if (!emp.usar(*db, &e)) {
        std::fprintf(stderr, "workstation: %s\n", qPrintable(e));
        return 1;
    }
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    stamping::ContextoPac ctx = test::ContextoPacDePrueba(*db);
    ctx.http.caBundle = qEnvironmentVariable("NUV_ESTACION_CA");
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = [&ctx](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };
    QString errorPdf;
    ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                           cfdi40::ModoGeneracion) {
        const auto p = printing::ImprimirGenerado40(*db, tablas.encabezado, serie, folio, {emp.carpetaPrograma(), 0});
        if (!p.ok)
            errorPdf = p.error;
    };
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    const double inicio = qEnvironmentVariable("NUV_ESTACION_INICIO").toDouble();
    const double fin = qEnvironmentVariable("NUV_ESTACION_FIN").toDouble();
    // The first document pays what a process pays once (catalogues, fonts,
    // the PAC's connection); it is made before the measure starts.
    bool primero = true;
    long hechos = 0;
    while (primero || relojMonotono() < inicio)
        if (primero) {
            primero = false;
            db::SyncBatch comoLaVentana;
            const auto g = emp.captura(c, &e);
            const auto r = g.folio ? emp.genera(g, cfdi40::ModoGeneracion::Generar, ganchos) : cfdi40::ResultadoGeneracion{};
            if (!r.timbrado) {
                std::fprintf(stderr, "workstation: first document %lld: %s %s %s %s %s\n", qint64(g.folio), qPrintable(e),
                             qPrintable(r.errores.join(u' ')), qPrintable(r.timbre.mensaje), qPrintable(r.avisos.join(u' ')),
                             qPrintable(errorPdf));
                return 1;
            }
        } else {
            QThread::usleep(200);
        }
    while (relojMonotono() < fin) {
        cfdi40::ResultadoGeneracion r;
        {
            // The save and its generation, as the capture window's Generate runs them.
            db::SyncBatch comoLaVentana;
            const auto g = emp.captura(c, &e);
            if (g.folio)
                r = emp.genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
        }
        if (!r.timbrado || !errorPdf.isEmpty()) {
            std::fprintf(stderr, "workstation: not stamped: %s %s %s %s\n", qPrintable(e), qPrintable(r.errores.join(u' ')),
                         qPrintable(r.timbre.mensaje), qPrintable(errorPdf));
            return 1;
        }
        ++hechos;
    }
    std::printf("documentos %ld\n", hechos);
    std::fflush(stdout);
    return 0;
}

// ------------------------------------------------------------ the parent

// What the server has done so far, from its statistics.
struct Servidor {
    double walSync = 0, commits = 0, escrituras = 0;
};

Servidor leeServidor(db::Db &db)
{
    Servidor s;
    db.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    s.walSync = db.scalar(QStringLiteral("SELECT wal_sync FROM pg_stat_wal")).toDouble();
    s.commits = db.scalar(QStringLiteral("SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()")).toDouble();
    // The next transaction id, read without taking one.
    s.escrituras = db.scalar(QStringLiteral("SELECT txid_snapshot_xmax(txid_current_snapshot())")).toDouble();
    return s;
}

// Another program writing to the same disk while it lasts: 256 KB at a
// time, each made durable, into a file of its own.
class CargaDeDisco {
public:
    explicit CargaDeDisco(const QString &carpeta)
    {
        m_ruta = QFile::encodeName(carpeta + QStringLiteral("/carga.bin"));
        m_hilo = std::thread([this] {
            const int fd = ::open(m_ruta.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return;
            const QByteArray bloque(256 * 1024, 'x');
            off_t donde = 0;
            while (!m_fin.load()) {
                if (::pwrite(fd, bloque.constData(), size_t(bloque.size()), donde) != bloque.size())
                    break;
                ::fdatasync(fd);
                // A file of 64 MB written over and over.
                donde = (donde + bloque.size()) % (64 * 1024 * 1024);
            }
            ::close(fd);
        });
    }
    ~CargaDeDisco()
    {
        m_fin = true;
        m_hilo.join();
        ::unlink(m_ruta.constData());
    }

private:
    QByteArray m_ruta;
    std::atomic<bool> m_fin{false};
    std::thread m_hilo;
};

struct Lado {
    double documentosPorSegundo = 0;
    double documentos = 0;
    double documentosServidor = 0; // those the statistics saw, the first ones included
    Servidor antes, despues;
};

// `estaciones` workstations at once for kSegundosPorLado seconds.
bool corre(int estaciones, const QProcessEnvironment &base, db::Db &db, Lado *lado, QString *error)
{
    const double inicio = relojMonotono() + 6.0; // time for each to start and make its first document
    const double fin = inicio + kSegundosPorLado;
    std::vector<std::unique_ptr<QProcess>> procesos;
    // The server's statistics before the workstations start and once they
    // all ended (a session tells the server its share when it ends).
    lado->antes = leeServidor(db);
    for (int i = 0; i < estaciones; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("NUV_ESTACION_INICIO"), QString::number(inicio, 'f', 6));
        env.insert(QStringLiteral("NUV_ESTACION_FIN"), QString::number(fin, 'f', 6));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        procesos.push_back(std::move(p));
    }
    long total = 0;
    for (auto &p : procesos) {
        if (!p->waitForFinished(120000) || p->exitCode() != 0) {
            *error = QStringLiteral("a workstation failed");
            return false;
        }
        const QByteArray salida = p->readAllStandardOutput();
        const int i = int(salida.indexOf("documentos "));
        if (i < 0) {
            *error = QStringLiteral("a workstation told nothing");
            return false;
        }
        total += salida.mid(i + 11).trimmed().toLong();
    }
    // What the server counted covers each workstation's first document too.
    QThread::msleep(200);
    lado->despues = leeServidor(db);
    lado->documentos = double(total);
    lado->documentosServidor = double(total + estaciones);
    lado->documentosPorSegundo = double(total) / kSegundosPorLado;
    return true;
}

void BM_EstacionesEnUnServidorDuradero(benchmark::State &state)
{
    const int estaciones = int(state.range(0));
    const bool discoCompartido = state.range(1) != 0;
    if (qEnvironmentVariableIsEmpty("NUV_BENCH_PG_HOST")) {
        state.SkipWithError("NUV_BENCH_PG_HOST is not set (bench/servidor-pg-duradero.sh starts a durable server)");
        return;
    }
    qputenv("NUV_TEST_PG_HOST", qgetenv("NUV_BENCH_PG_HOST"));
    qputenv("NUV_TEST_PG_PORT", qgetenv("NUV_BENCH_PG_PORT"));
    qputenv("NUV_TEST_PG_USER", qgetenv("NUV_BENCH_PG_USER"));
    QString e;
    auto t = test::TestDatabase::createFor(db::Engine::PostgreSQL, &e);
    test::EmpresaTimbrado emp;
    test::FakeAteb pac;
    if (!t || !emp.crear(*t, &e) || !pac.start() || !emp.apuntaA(pac, &e)) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NUV_ESTACION"), QStringLiteral("1"));
    env.insert(QStringLiteral("NUV_ESTACION_HOST"), t->settings().host);
    env.insert(QStringLiteral("NUV_ESTACION_PUERTO"), QString::number(t->settings().port));
    env.insert(QStringLiteral("NUV_ESTACION_USUARIO"), t->settings().user);
    env.insert(QStringLiteral("NUV_ESTACION_BASE"), t->settings().physicalDatabase);
    env.insert(QStringLiteral("NUV_ESTACION_EMPRESA"), emp.db().currentDatabase());
    env.insert(QStringLiteral("NUV_ESTACION_CA"), emp.contexto().http.caBundle);
    // The fake PAC keeps the moment the workstations' captures are made at.
    const test::RelojPacFijo relojPac{test::EmpresaReal::Captura{}.ahoraUtc};
    QTemporaryDir carpetaCarga;
    std::optional<CargaDeDisco> carga;
    if (discoCompartido)
        carga.emplace(carpetaCarga.path());

    std::vector<double> proporciones;
    double una = 0, varias = 0, walUna = 0, walVarias = 0, commitsUna = 0, commitsVarias = 0, docsUna = 0, docsVarias = 0;
    double escriturasUna = 0, escriturasVarias = 0;
    for (auto _ : state) {
        for (int turno = 0; turno < kTurnos; ++turno) {
            Lado a, b;
            if (!corre(1, env, emp.db(), &a, &e) || !corre(estaciones, env, emp.db(), &b, &e)) {
                state.SkipWithError(e.toStdString().c_str());
                return;
            }
            proporciones.push_back(b.documentosPorSegundo / a.documentosPorSegundo);
            una += a.documentosPorSegundo;
            varias += b.documentosPorSegundo;
            docsUna += a.documentosServidor;
            docsVarias += b.documentosServidor;
            walUna += a.despues.walSync - a.antes.walSync;
            walVarias += b.despues.walSync - b.antes.walSync;
            commitsUna += a.despues.commits - a.antes.commits;
            commitsVarias += b.despues.commits - b.antes.commits;
            escriturasUna += a.despues.escrituras - a.antes.escrituras;
            escriturasVarias += b.despues.escrituras - b.antes.escrituras;
            std::fprintf(stderr, "turn %d: one %.1f docs/s, %d at once %.1f docs/s, ratio %.2f\n", turno + 1,
                         a.documentosPorSegundo, estaciones, b.documentosPorSegundo, proporciones.back());
        }
    }
    const double turnos = double(proporciones.size());
    state.counters["docs_s_una"] = una / turnos;
    state.counters["docs_s_estaciones"] = varias / turnos;
    state.counters["estaciones/una"] = bench::mediana(proporciones);
    state.counters["wal_sync/documento_una"] = docsUna > 0 ? walUna / docsUna : 0;
    state.counters["wal_sync/documento_estaciones"] = docsVarias > 0 ? walVarias / docsVarias : 0;
    state.counters["commits/documento_una"] = docsUna > 0 ? commitsUna / docsUna : 0;
    state.counters["commits/documento_estaciones"] = docsVarias > 0 ? commitsVarias / docsVarias : 0;
    state.counters["escrituras/documento_una"] = docsUna > 0 ? escriturasUna / docsUna : 0;
    state.counters["escrituras/documento_estaciones"] = docsVarias > 0 ? escriturasVarias / docsVarias : 0;
}
BENCHMARK(BM_EstacionesEnUnServidorDuradero)
    ->Args({4, 0})
    ->Args({4, 1})
    ->ArgNames({"estaciones", "disco"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // A child process started by the benchmark is one workstation.
    return nuv::bench::PrincipalImpresion(argc, argv, NUV_SHARED_DIR, []() -> std::optional<int> {
        if (qEnvironmentVariableIsSet("NUV_ESTACION"))
            return estacion();
        return std::nullopt;
    });
}
