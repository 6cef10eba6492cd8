// What a user waits for after pressing Generate: the save, the seal, the
// stamp from the PAC (the local fake over HTTPS on 127.0.0.1) with its
// storage and QR, and the final file. Reported beside the bare round trip to
// the same fake, so the share of our own work can be read from one run.
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "platform/net/SoapClient.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace nuv;

namespace {

void BM_GuardarSellarTimbrarYArchivar(benchmark::State &state)
{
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
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        const auto g = emp.empresa().captura(c, &e);
        const auto r = g.folio ? emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos) : cfdi40::ResultadoGeneracion{};
        nsTotal += reloj.nsecsElapsed();
        if (!r.timbrado) {
            state.SkipWithError(("not stamped: " + e + r.errores.join(u' ') + r.timbre.mensaje).toStdString().c_str());
            return;
        }
        sellado = emp.dato({g.serie, qint32(g.folio), {}, {}}, QStringLiteral("XMLSELLADO")).toString().toUtf8();
    }

    // The bare round trip: the recovery request of a stamped document, which
    // the fake answers from its memory (it signs nothing new).
    const QByteArray sobre = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GeneraTimbreRec xmlns=\"" +
                             test::FakeAteb::kEspacioNombres.toUtf8() + "\"><cfdiBytes>" + sellado.toBase64() +
                             "</cfdiBytes></GeneraTimbreRec></soap:Body></soap:Envelope>";
    constexpr int kIdas = 20;
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 0; i < kIdas; ++i)
        net::postSoap(pac.urlRecuperacion(), test::FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbreRec"), sobre,
                      ctx.http);
    const double msIda = reloj.nsecsElapsed() / 1e6 / kIdas;
    const double n = double(state.iterations());
    const double msDoc = nsTotal / 1e6 / n;
    state.counters["ms_documento"] = msDoc;
    state.counters["ms_timbrado"] = nsTimbrado / 1e6 / n;
    state.counters["ms_ida_y_vuelta"] = msIda;
    state.counters["fuera_de_la_red"] = msDoc > 0 ? (msDoc - msIda) / msDoc : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuardarSellarTimbrarYArchivar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A shared folder named in the environment wins over the one beside the sources.
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
