// What a user waits for after pressing Generate: the save, the seal, the
// stamp from the PAC (the local fake over HTTPS on 127.0.0.1) with its
// storage and QR, and the final file; one document at a time as the capture
// window runs it (lote:0), or in batches as an import runs them (lote:1:
// each batch keeps the series' key open and one connection to the PAC).
//
// Counters: wall and CPU time per document (the process's CPU, the fake's
// threads included, since it runs here) and their ratio, so waits of the
// program on itself show as wall time no CPU fills; the TLS handshakes the
// fake counted per batch; and the bare round trip to the same fake beside
// it, on a new connection and on a kept one.
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "LoteTimbrado.h"

#include "cfdi40/LoteGeneracion40.h"
#include "platform/net/SoapClient.h"
#include "shell/core/HoraMexico.h"
#include "signing/Sello.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <optional>

using namespace nuv;

namespace {

// Documents per batch in the bulk runs.
constexpr int kPorLote = 20;

double cpuProceso()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_GuardarSellarTimbrarYArchivar(benchmark::State &state)
{
    const bool enLote = state.range(0) != 0;
    QString e;
    auto t = test::TestDatabase::createFor(db::Engine::SQLite, &e);
    test::EmpresaTimbrado emp;
    test::FakeAteb pac;
    if (!t || !emp.crear(*t, &e) || !pac.start() || !emp.apuntaA(pac, &e)) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = emp.contexto();
    cfdi40::GanchosGeneracion ganchos;
    qint64 nsTimbrado = 0;
    ganchos.timbrar = [&](const QString &serie, qint32 folio) {
        QElapsedTimer reloj;
        reloj.start();
        auto r = stamping::TimbrarDocumento(ctx, serie, folio);
        nsTimbrado += reloj.nsecsElapsed();
        return r;
    };
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};

    QByteArray sellado;
    qint64 nsTotal = 0;
    double cpu = 0;
    int lotes = 0;
    int enEsteLote = 0;
    bench::LoteTimbrado lote;
    pac.resetCounts();
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        const double cpuInicio = cpuProceso();
        if (enLote && !lote.abierto()) {
            lote.abre();
            ++lotes;
        }
        const auto g = emp.empresa().captura(c, &e);
        const auto r = g.folio ? emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos) : cfdi40::ResultadoGeneracion{};
        if (enLote && ++enEsteLote == kPorLote) {
            lote.cierra();
            enEsteLote = 0;
        }
        cpu += cpuProceso() - cpuInicio;
        nsTotal += reloj.nsecsElapsed();
        if (!r.timbrado) {
            state.SkipWithError(("not stamped: " + e + r.errores.join(u' ') + r.timbre.mensaje).toStdString().c_str());
            return;
        }
        sellado = emp.dato({g.serie, qint32(g.folio), {}, {}}, QStringLiteral("XMLSELLADO")).toString().toUtf8();
    }
    {
        QElapsedTimer reloj;
        reloj.start();
        const double cpuInicio = cpuProceso();
        lote.cierra();
        cpu += cpuProceso() - cpuInicio;
        nsTotal += reloj.nsecsElapsed();
    }
    const int saludos = pac.tlsHandshakes();
    const int conexiones = pac.connectionsAccepted();

    // The bare round trip: the recovery request of a stamped document, which
    // the fake answers from its memory (it signs nothing new), each on a new
    // connection and all on one kept connection.
    const QByteArray sobre = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GeneraTimbreRec xmlns=\"" +
                             test::FakeAteb::kEspacioNombres.toUtf8() + "\"><cfdiBytes>" + sellado.toBase64() +
                             "</cfdiBytes></GeneraTimbreRec></soap:Body></soap:Envelope>";
    constexpr int kIdas = 20;
    const auto idas = [&] {
        QElapsedTimer reloj;
        reloj.start();
        for (int i = 0; i < kIdas; ++i)
            net::postSoap(pac.urlRecuperacion(), test::FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbreRec"), sobre,
                          ctx.http);
        return reloj.nsecsElapsed() / 1e6 / kIdas;
    };
    const double msIda = idas();
    double msIdaConservada = 0;
    {
        net::ConnectionReuse conservada;
        msIdaConservada = idas();
    }
    const double n = double(state.iterations());
    const double msDoc = nsTotal / 1e6 / n;
    const double msCpu = 1e3 * cpu / n;
    state.counters["ms_documento"] = msDoc;
    state.counters["ms_cpu"] = msCpu;
    state.counters["pared/cpu"] = msCpu > 0 ? msDoc / msCpu : 0;
    state.counters["ms_timbrado"] = nsTimbrado / 1e6 / n;
    state.counters["ms_ida_y_vuelta"] = msIda;
    state.counters["ms_ida_conservada"] = msIdaConservada;
    state.counters["saludos_tls"] = saludos;
    state.counters["conexiones"] = conexiones;
    if (enLote)
        state.counters["saludos_por_lote"] = lotes > 0 ? double(saludos) / lotes : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuardarSellarTimbrarYArchivar)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("lote")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The program reads the machine's zone once at start-up; so do its benchmarks.
    nuv::shell::LeeZonaDelEquipoUnaVez();
    QCoreApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
