// A workbook of 1,000 invoices imported as the import window runs it: read,
// checked, each saved in its own transaction, generated, sealed, stamped
// against the local fake PAC and printed to its PDF. Reported in documents
// per second, and per document beside a stamping batch of the same run
// (invoices captured, generated and printed as Generate prints them, 20 to
// a batch, as bench_timbrado's lote:1): ms_documento against
// ms_lote_timbrado, their ratio, and the run's waits for the disk
// (syncs/documento), key decryptions (descifradas/corrida) and signatures
// (firmas/documento), the fake PAC's own left out.
//
// Peak memory of reading workbooks of the hostile and of the huge kind: the
// document import of a 2,000,000-row workbook (one folio on every row, as a
// small hostile file has it; and 2,000,000 one-row documents), and the
// workbook reader alone on a row that repeats one cell nine million times.
// Reported as the peak resident memory of the process while each ran
// (pico_mb), beside what it held before (base_mb).
//
// Peak memory of the import as the window runs it (read, checked, saved,
// generated, stamped and printed) on workbooks of 1,000, 10,000 and, with
// the argument 100000, 100,000 one-line invoices: each run in a process of
// its own forked from the benchmark, which keeps the fake PAC, so that
// what the PAC keeps of its stamps is not counted as the program's.
// pico_mb_<n> is the run's peak resident memory, base_mb what the process
// held before it; pico/pico_1k the largest run's peak over the smallest's.
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "ExcelFixtures.h"
#include "LibroPrueba.h"
#include "LoteTimbrado.h"
#include "Mediana.h"
#include "Memoria.h"
#include "PrincipalImpresion.h"
#include "Sincronizaciones.h"

#include "importacion/Importacion.h"
#include "importacion/PerfilImportacion.h"
#include "platform/excel/Workbook.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/HoraMexico.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestTls.h"
#include "support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <vector>

using namespace nuv;

namespace {

constexpr int kDocumentos = 1000;
constexpr int kRenglones = 2'000'000;
// Documents of the stamping batch each run is compared with.
constexpr int kEnLote = 1000;

// A run of the workbook at `ruta` into the test company, printing each
// document's PDF as the window's run does.
void preparaCorrida(test::EmpresaTimbrado &emp, const QString &ruta, importacion::OpcionesImportacion &o,
             importacion::ContextoImportacion &c)
{
    o.archivo = ruta;
    o.sucursal = QStringLiteral("1");
    o.serie = QStringLiteral("A");
    c.usuario = QStringLiteral("IMPORTA");
    c.nombrePC = test::EmpresaReal::kEquipo;
    c.series = &emp.empresa().registro();
    c.carpetaPrograma = emp.empresa().carpetaPrograma();
    c.pac = emp.contexto();
}

// The workbook of run `serie`: `documentos` one-line invoices with their VAT.
bool escribeCorrida(const QString &ruta, const QString &serie, int documentos, QString *error)
{
    QList<test::FilaLibro> lineas, impuestos;
    for (int f = 1; f <= documentos; ++f) {
        lineas << test::LineaFactura(f, serie);
        impuestos << test::IvaLinea(f, serie, QStringLiteral("1"), QStringLiteral("1000"));
    }
    return test::EscribirLibro(ruta,
                               {{QStringLiteral("FACTURA"), test::ColumnasDocumento(), lineas},
                                {QStringLiteral("IMPUESTOS"), importacion::PerfilActual().impuestos.columnas, impuestos}},
                               error);
}

// Each iteration a run of its own workbook (its own series, so nothing is a
// duplicate), with half of the stamping batch measured just before it and
// half just after, on the same company and PAC, so both sides see the
// machine as it was around the run; the iterations repeat that, so a change
// of load falls on both.
//
// What only the process's first documents pay (catalogues and settings read
// the first time, the TLS set-up of client and fake, pages of the program
// and its data not yet in memory) is paid before anything is measured, by a
// small run and a small batch, so it falls on neither side. The fixture's
// writes (the company, each workbook) reach the disk before each side is
// measured: a user's workbook is on the disk before the run, and a batch's
// one wait for the file system would carry them otherwise.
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
    const int fdCarpeta = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdCarpeta < 0) {
        state.SkipWithError("folder");
        return;
    }
    ui::ScopedRecordingMessages rec;
    double segundos = 0;
    int hechos = 0;
    std::int64_t syncs = 0, descifradas = 0, firmas = 0;
    // A run of a new workbook of `documentos` invoices of series `serie`;
    // timed and counted from the call to its end when `medida`.
    const auto importa = [&](const QString &serie, int documentos, bool medida) {
        const QString ruta = dir.filePath(serie + QStringLiteral(".xlsx"));
        if (!escribeCorrida(ruta, serie, documentos, &e))
            return false;
        importacion::OpcionesImportacion o;
        importacion::ContextoImportacion c;
        preparaCorrida(emp, ruta, o, c);
        ::syncfs(fdCarpeta);
        if (medida)
            state.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        const std::int64_t s0 = bench::Sincronizaciones(), d0 = bench::LlavesDescifradas(), f0 = bench::Firmas();
        const importacion::ResultadoImportacion r = importacion::Importar(emp.db(), importacion::PerfilActual(), o, c);
        const double s = reloj.nsecsElapsed() / 1e9;
        if (medida) {
            state.PauseTiming();
            segundos += s;
            syncs += bench::Sincronizaciones() - s0;
            descifradas += bench::LlavesDescifradas() - d0;
            firmas += bench::Firmas() - f0;
            hechos += r.timbrados;
        }
        if (r.timbrados != documentos)
            e = QStringLiteral("stamped ") + QString::number(r.timbrados) + QStringLiteral(": ") + r.informe().right(1500);
        return r.timbrados == documentos;
    };
    // A stamping batch of `documentos`: its wall ms per document in *ms.
    const auto lote = [&](int documentos, double *ms) {
        *ms = bench::MsPorDocumentoEnLote(emp, emp.contexto(), documentos, 20, &e);
        if (!e.isEmpty())
            e.prepend(QStringLiteral("batch: "));
        return e.isEmpty();
    };

    double msLote = 0, antes = 0, despues = 0;
    // Each run's documents against the batches around it.
    std::vector<double> proporciones;
    int corrida = 0;
    bool caliente = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!caliente) {
            if (!importa(QStringLiteral("W"), 50, false) || !lote(20, &antes)) {
                state.SkipWithError(("warm-up: " + e).toStdString().c_str());
                break;
            }
            caliente = true;
        }
        ::syncfs(fdCarpeta);
        const double segundosAntes = segundos;
        const int hechosAntes = hechos;
        if (!lote(kEnLote / 2, &antes) || !importa(QStringLiteral("B%1").arg(++corrida), kDocumentos, true)
            || !lote(kEnLote / 2, &despues)) {
            state.SkipWithError(e.toStdString().c_str());
            break;
        }
        const double esteLote = (antes + despues) / 2;
        msLote += esteLote;
        const double esteDocumento = 1e3 * (segundos - segundosAntes) / std::max(1, hechos - hechosAntes);
        proporciones.push_back(esteDocumento / esteLote);
        std::fprintf(stderr, "run %d: ms_documento %.2f ms_lote_timbrado %.2f documento/lote %.3f\n", corrida,
                     esteDocumento, esteLote, proporciones.back());
        state.ResumeTiming();
    }
    ::close(fdCarpeta);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["documentos_por_segundo"] = segundos > 0 ? hechos / segundos : 0;
    const double msDocumento = hechos > 0 ? 1e3 * segundos / hechos : 0;
    msLote /= n;
    state.counters["ms_documento"] = msDocumento;
    state.counters["ms_lote_timbrado"] = msLote;
    state.counters["documento/lote"] = bench::mediana(proporciones);
    state.counters["syncs/documento"] = hechos > 0 ? double(syncs) / hechos : 0;
    state.counters["descifradas/corrida"] = double(descifradas) / n;
    state.counters["firmas/documento"] = hechos > 0 ? double(firmas) / hechos : 0;
    state.SetItemsProcessed(hechos);
}
BENCHMARK(BM_Importar1000Facturas)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(7);

using bench::memoriaMb;
using bench::reiniciaPico;

// A document sheet with the layout's columns and `renglones` rows holding
// only their FOLIO: the same one, or one of their own.
bool escribeLibro(const QString &ruta, int renglones, bool mismoFolio)
{
    const QStringList columnas = importacion::PerfilActual().columnasDocumento;
    QByteArray datos = "<row>";
    datos += "<c t=\"inlineStr\"><is><t>FOLIO</t></is></c>";
    for (const QString &c : columnas)
        if (c != QLatin1String("FOLIO"))
            datos += "<c t=\"inlineStr\"><is><t>" + c.toUtf8() + "</t></is></c>";
    datos += "</row>";
    datos.reserve(datos.size() + qsizetype(renglones) * 32);
    for (int i = 1; i <= renglones; ++i)
        datos += "<row><c><v>" + QByteArray::number(mismoFolio ? 1 : i) + "</v></c></row>";
    excel::test::Parts partes = excel::test::minimalXlsx(datos);
    datos.clear();
    datos.squeeze();
    partes[2].second.replace("name=\"Hoja1\"", "name=\"FACTURA\"");
    return excel::test::writeZip(ruta, partes);
}

void importa(benchmark::State &state, bool mismoFolio)
{
    QString e;
    auto t = test::TestDatabase::createFor(db::Engine::SQLite, &e);
    test::EmpresaTimbrado emp;
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("renglones.xlsx"));
    if (!t || !emp.crear(*t, &e) || !escribeLibro(ruta, kRenglones - 1, mismoFolio)) {
        state.SkipWithError(("fixture: " + e).toStdString().c_str());
        return;
    }
    importacion::OpcionesImportacion o;
    importacion::ContextoImportacion c;
    preparaCorrida(emp, ruta, o, c);
    o.generar = false;
    ui::ScopedRecordingMessages rec;
    double base = 0, pico = 0;
    for (auto _ : state) {
        reiniciaPico();
        base = memoriaMb("VmRSS:");
        const importacion::ResultadoImportacion r = importacion::Importar(emp.db(), importacion::PerfilActual(), o, c);
        pico = memoriaMb("VmHWM:");
        if (!r.lote.leido || r.lote.totalRegistros != (mismoFolio ? 1 : kRenglones - 1)) {
            state.SkipWithError(r.resumen().left(2000).toStdString().c_str());
            return;
        }
    }
    state.counters["archivo_kb"] = double(QFileInfo(ruta).size()) / 1024.0;
    state.counters["base_mb"] = base;
    state.counters["pico_mb"] = pico;
}

void BM_Importar2MRenglonesDeUnFolio(benchmark::State &state)
{
    importa(state, true);
}
BENCHMARK(BM_Importar2MRenglonesDeUnFolio)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_Importar2MDocumentosDeUnRenglon(benchmark::State &state)
{
    importa(state, false);
}
BENCHMARK(BM_Importar2MDocumentosDeUnRenglon)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The workbook reader on one row that repeats cell A1 nine million times
// (within the default limits): one cell kept, in the memory of one cell.
void BM_LeerRenglonQueRepiteUnaCelda(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("repetida.xlsx"));
    {
        QByteArray datos = "<row r=\"1\">";
        datos += QByteArray("<c r=\"A1\"><v>1</v></c>").repeated(9'000'000);
        datos += "</row>";
        if (!excel::test::writeZip(ruta, excel::test::minimalXlsx(datos))) {
            state.SkipWithError("workbook not written");
            return;
        }
    }
    double base = 0, pico = 0;
    QString error;
    for (auto _ : state) {
        reiniciaPico();
        base = memoriaMb("VmRSS:");
        const auto libro = excel::Workbook::open(ruta, &error);
        const auto hoja = libro ? libro->readSheet(QStringLiteral("Hoja1"), &error) : std::nullopt;
        pico = memoriaMb("VmHWM:");
        if (!hoja || hoja->columnCount() != 1) {
            state.SkipWithError(("not read as one cell: " + error).toStdString().c_str());
            return;
        }
    }
    state.counters["archivo_kb"] = double(QFileInfo(ruta).size()) / 1024.0;
    state.counters["base_mb"] = base;
    state.counters["pico_mb"] = pico;
}
BENCHMARK(BM_LeerRenglonQueRepiteUnaCelda)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peak of an import of `documentos` invoices in a child process; the
// parent's fake PAC stamps them.
struct MedidaMemoria {
    double base = 0, pico = 0, segundos = 0;
    int timbrados = 0;
};

bool importaEnHijo(int documentos, MedidaMemoria *m, QString *error)
{
    // The fake's certificate is made here, before the fork, so that the
    // run's process trusts the one the fake serves.
    test::FakeAteb pac;
    if (!test::TestTls::instance() || !pac.start()) {
        *error = QStringLiteral("fake PAC");
        return false;
    }
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    int tubo[2];
    if (::pipe(tubo) != 0) {
        *error = QStringLiteral("pipe");
        return false;
    }
    const pid_t hijo = ::fork();
    if (hijo < 0) {
        *error = QStringLiteral("fork");
        return false;
    }
    if (hijo == 0) {
        ::close(tubo[0]);
        MedidaMemoria r;
        QByteArray mensaje;
        {
            QString e;
            auto t = test::TestDatabase::createFor(db::Engine::SQLite, &e);
            test::EmpresaTimbrado emp;
            QTemporaryDir dir;
            const QString ruta = dir.filePath(QStringLiteral("memoria.xlsx"));
            if (!t || !emp.crear(*t, &e) || !emp.apuntaA(pac, &e) || !escribeCorrida(ruta, QStringLiteral("M"), documentos, &e)) {
                mensaje = ("fixture: " + e).toUtf8();
            } else {
                importacion::OpcionesImportacion o;
                importacion::ContextoImportacion c;
                preparaCorrida(emp, ruta, o, c);
                ui::ScopedRecordingMessages rec;
                reiniciaPico();
                r.base = memoriaMb("VmRSS:");
                QElapsedTimer reloj;
                reloj.start();
                const importacion::ResultadoImportacion x =
                    importacion::Importar(emp.db(), importacion::PerfilActual(), o, c);
                r.pico = memoriaMb("VmHWM:");
                r.segundos = reloj.nsecsElapsed() / 1e9;
                r.timbrados = x.timbrados;
                if (x.timbrados != documentos)
                    mensaje = ("stamped " + QString::number(x.timbrados) + ": " + x.informe().right(1500)).toUtf8();
            }
            // Documents like those of the run of 1,000 above, which keeps
            // them for the checks of the test output: a hundred thousand
            // more are not kept.
            QDir(emp.empresa().salida()).removeRecursively();
        }
        const QByteArray datos = QByteArray(reinterpret_cast<const char *>(&r), sizeof r) + mensaje;
        for (qsizetype hecho = 0; hecho < datos.size();) {
            const ssize_t n = ::write(tubo[1], datos.constData() + hecho, size_t(datos.size() - hecho));
            if (n <= 0)
                break;
            hecho += n;
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    // What the fake keeps of each request is dropped as the run goes.
    QByteArray datos;
    char bloque[4096];
    for (;;) {
        pollfd espera{tubo[0], POLLIN, 0};
        if (::poll(&espera, 1, 1000) == 0) {
            pac.clearRequests();
            continue;
        }
        const ssize_t n = ::read(tubo[0], bloque, sizeof bloque);
        if (n > 0)
            datos.append(bloque, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    if (datos.size() < qsizetype(sizeof *m)) {
        *error = QStringLiteral("the run's process ended without its measure");
        return false;
    }
    std::memcpy(m, datos.constData(), sizeof *m);
    *error = QString::fromUtf8(datos.mid(sizeof *m));
    return error->isEmpty();
}

void BM_MemoriaImportacion(benchmark::State &state)
{
    std::vector<int> tamanos{1000, 10'000};
    if (state.range(0) > tamanos.back())
        tamanos.push_back(int(state.range(0)));
    std::vector<MedidaMemoria> medidas(tamanos.size());
    for (auto _ : state) {
        for (size_t i = 0; i < tamanos.size(); ++i) {
            QString e;
            if (!importaEnHijo(tamanos[i], &medidas[i], &e)) {
                state.SkipWithError(QStringLiteral("%1 rows: %2").arg(tamanos[i]).arg(e).toStdString().c_str());
                return;
            }
            std::fprintf(stderr, "%d rows: base %.1f MB, peak %.1f MB, %.1f s\n", tamanos[i], medidas[i].base,
                         medidas[i].pico, medidas[i].segundos);
        }
    }
    state.counters["base_mb"] = medidas.front().base;
    for (size_t i = 0; i < tamanos.size(); ++i) {
        const std::string n = std::to_string(tamanos[i] / 1000) + "k";
        state.counters["pico_mb_" + n] = medidas[i].pico;
        state.counters["ms_documento_" + n] = 1e3 * medidas[i].segundos / std::max(1, medidas[i].timbrados);
    }
    state.counters["pico/pico_1k"] = medidas.front().pico > 0 ? medidas.back().pico / medidas.front().pico : 0;
}
BENCHMARK(BM_MemoriaImportacion)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return nuv::bench::PrincipalImpresion(argc, argv, NUV_SHARED_DIR);
}
