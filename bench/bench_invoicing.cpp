// Saving a captured invoice (what "Generar Documento" waits for before the
// generation): ten lines, twenty staged taxes, folio taken in the save's
// transaction, on the embedded engine.
#include "../tests/invoicing/Fixture.h"

#include "invoicing/Guardado.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nuv;
using namespace nuv::invoicing;

namespace {

// Setup runs once, outside the timed loop, so the figure covers only GuardarDocumento; every
// iteration saves the same capture into the same database, which is not reset in between.
void BM_GuardarFacturaDiezPartidas(benchmark::State &state)
{
    // Declared before the database so that it is destroyed after it: the connection goes first,
    // then its folder.
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.dataFolder = dir.path();
    auto db = db::Db::open(s);
    QString error;
    if (!db || !prueba::crearEmpresa(*db, &error)) {
        state.SkipWithError("company database");
        return;
    }
    DocumentoCaptura d = prueba::facturaBase();
    // A copy, not a reference, since appending to the list below may reallocate it.
    const PartidaCaptura p = d.partidas.first();
    // Starts at 2 because the base invoice already brings the first line; nine copies make ten,
    // differing only in control.
    for (int i = 2; i <= 10; ++i) {
        PartidaCaptura q = p;
        q.control = i;
        d.partidas << q;
    }
    // Two rows per control, 1 to 10, give the twenty staged taxes.
    for (int i = 1; i <= 10; ++i)
        for (const char *clase : {"Traslado", "Retencion"})
            db->exec(QStringLiteral("INSERT INTO TEMP_IMPUESTOS (CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, "
                                    "IMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE, FOLIO_TEMP, QUIEN) VALUES "
                                    "(?, 1, 'SERV1', ?, '1000', 'IVA', 'Tasa', '0.16', '160', 7, ?)"),
                     {i, QString::fromLatin1(clase), prueba::kUsuario});
    EntornoGuardado e;
    e.usuario = prueba::kUsuario;
    e.nombrePC = QStringLiteral("BENCH");
    for (auto _ : state) {
        const ResultadoGuardado r = GuardarDocumento(*db, d, QStringLiteral("A"), e);
        // A zero folio is taken as a failed save and ends the run.
        if (r.folio == 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_GuardarFacturaDiezPartidas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Lives until main returns, so it outlasts every benchmark.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
