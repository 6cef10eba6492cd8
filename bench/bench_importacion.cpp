// A workbook of 1,000 invoices imported as a run does it: read, checked,
// each saved in its own transaction, generated, sealed and stamped against
// the local fake PAC. Reported in documents per second.
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "LibroPrueba.h"

#include "importacion/Importacion.h"
#include "platform/ui/MessageBox.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nuv;

namespace {

constexpr int kDocumentos = 1000;

void BM_Importar1000Facturas(benchmark::State &state)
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
    QTemporaryDir dir;
    int corrida = 0;
    double segundos = 0;
    int hechos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run its own workbook series, so nothing is a duplicate.
        const QString serie = QStringLiteral("B%1").arg(++corrida);
        QList<test::FilaLibro> lineas, impuestos;
        for (int f = 1; f <= kDocumentos; ++f) {
            lineas << test::LineaFactura(f, serie);
            impuestos << test::IvaLinea(f, serie, QStringLiteral("1"), QStringLiteral("1000"));
        }
        const QString ruta = dir.filePath(serie + QStringLiteral(".xlsx"));
        if (!test::EscribirLibro(ruta,
                                 {{QStringLiteral("FACTURA"), test::ColumnasDocumento(), lineas},
                                  {QStringLiteral("IMPUESTOS"), importacion::PerfilActual().impuestos.columnas, impuestos}},
                                 &e)) {
            state.SkipWithError(e.toStdString().c_str());
            return;
        }
        importacion::OpcionesImportacion o;
        o.archivo = ruta;
        o.sucursal = QStringLiteral("1");
        o.serie = QStringLiteral("A");
        o.imprimir = false;
        importacion::ContextoImportacion c;
        c.usuario = QStringLiteral("IMPORTA");
        c.nombrePC = test::EmpresaReal::kEquipo;
        c.series = &emp.empresa().registro();
        c.carpetaPrograma = emp.empresa().carpetaPrograma();
        c.pac = emp.contexto();
        ui::ScopedRecordingMessages rec;
        state.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        const importacion::ResultadoImportacion r = importacion::Importar(emp.db(), importacion::PerfilActual(), o, c);
        segundos += reloj.nsecsElapsed() / 1e9;
        if (r.timbrados != kDocumentos) {
            state.SkipWithError(("stamped " + QString::number(r.timbrados) + ": " + r.informe().left(2000)).toStdString().c_str());
            return;
        }
        hechos += r.timbrados;
    }
    state.counters["documentos_por_segundo"] = segundos > 0 ? hechos / segundos : 0;
    state.SetItemsProcessed(hechos);
}
BENCHMARK(BM_Importar1000Facturas)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
