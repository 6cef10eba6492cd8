// What a company of a hundred thousand invoices in one month costs the
// windows that list them: the issued-documents browser searching every
// invoice of its branch, and the month's "Documentos Emitidos" report read
// and laid out into pages as the reports window shows it.
//
// Counters: the seconds until the user sees the first rows (or pages, or
// the wait window) and until the whole result is there (and the browser's
// query alone, unpaged), the process's resident memory before,
// with the result open and once it is closed (mb_tras_cerrar: what the
// closed window still holds beyond the resting size), and for the report
// the peak while it is made. The report runs on months of 10,000 and of
// 100,000 documents: its pages and rows wait in files, so the larger month's
// peak over the resting size should stay close to the smaller one's.
#include "MesDeFacturas.h"
#include "Memoria.h"

#include "documentos/frmDocumentos.h"
#include "platform/net/WaitWindow.h"
#include "platform/report/Engine.h"
#include "platform/report/Viewer.h"
#include "reportes/ConsultasReportes.h"
#include "reportes/DatosReportes.h"
#include "reportes/Disenos.h"
#include "reportes/frmReportes.h"
#include "shell/main/Permisos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <map>
#include <memory>

using namespace nuv;

namespace {

constexpr int kDocumentos = 100000;
// The smaller month the report's memory is compared with.
constexpr int kDocumentosPocos = 10000;

// The months made so far; main lets them go while the database drivers
// are still there.
std::map<int, std::unique_ptr<bench::MesDeFacturas>>& meses()
{
    static std::map<int, std::unique_ptr<bench::MesDeFacturas>> hechos;
    return hechos;
}

bench::MesDeFacturas& mes(int documentos = kDocumentos)
{
    auto& m = meses()[documentos];
    if (!m)
        m = std::make_unique<bench::MesDeFacturas>(documentos);
    return *m;
}

class TodosLosPermisos : public shell::FuentePermisos {
public:
    void cargar() override {}
    int valor(const QString&) const override { return 1; }
    QString usuario() const override { return test::EmpresaReal::kUsuario; }
};

void BM_BuscadorDeTodasLasFacturas(benchmark::State& state)
{
    bench::MesDeFacturas& m = mes();
    if (!m.ok()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    // 1: with the month's dates, a filter that orders the list by folio.
    const bool conFechas = state.range(0) != 0;
    TodosLosPermisos permisos;
    double reposo = 0, abierta = 0, cerrada = 0, primeras = 0, todas = 0, consulta = 0;
    int filas = 0;
    for (auto _ : state) {
        // The resting size counts nothing the allocator holds free.
        malloc_trim(0);
        reposo = bench::residenteMb();
        {
            documentos::ContextoBrowser c;
            c.pac.db = m.db.get();
            c.series = std::shared_ptr<const signing::RegistroSeries>(&m.emp.registro(), [](const auto*) {});
            c.usuario = test::EmpresaReal::kUsuario;
            c.equipo = test::EmpresaReal::kEquipo;
            c.carpetaPrograma = m.emp.carpetaPrograma();
            c.permisos = &permisos;
            c.consultarAlAbrir = false;
            documentos::frmDocumentos w(std::move(c));
            w.show();
            w.cmbsucursal()->setCurrentIndex(0);
            w.cmbsucursal_Click();
            w.cmbDocumento()->setCurrentText(QStringLiteral("Facturas"));
            w.cmbDocumento_Click();
            if (conFechas) {
                w.CHKFECHA()->setChecked(true);
                w.dtpfecha()->setDate(QDate(2025, 3, 1));
                w.dtpfechafin()->setDate(QDate(2025, 3, 31));
            }
            QElapsedTimer t;
            t.start();
            w.cmdbuscar_Click();
            // The first rows are there once the grid shows any.
            primeras = t.nsecsElapsed() / 1e9;
            // The whole result once its last row has its cells.
            const auto todasLlegaron = [&w] {
                const QTableWidget* g = w.GridDocumentos();
                return g->rowCount() == kDocumentos && g->item(kDocumentos - 1, 0);
            };
            if (!w.GridDocumentos()->item(0, 0))
                primeras = 0;
            while (!todasLlegaron() && t.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents();
            todas = t.nsecsElapsed() / 1e9;
            filas = w.GridDocumentos()->rowCount();
            abierta = bench::residenteMb();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The event loop turns once after the window is gone.
        QCoreApplication::processEvents();
        cerrada = bench::residenteMb();
        // The search's query alone, as the window runs it.
        documentos::FiltroDocumentos f;
        f.sucursal = documentos::Sucursales(*m.db).value(0);
        f.usarFechas = conFechas;
        f.desde = QDate(2025, 3, 1);
        f.hasta = QDate(2025, 3, 31);
        QElapsedTimer t;
        t.start();
        const auto encontradas = documentos::BuscarDocumentos(*m.db, *documentos::TipoPorItem(QStringLiteral("Facturas")), f);
        consulta = t.nsecsElapsed() / 1e9;
        if (!encontradas || encontradas->size() != kDocumentos)
            filas = 0;
    }
    if (filas != kDocumentos)
        state.SkipWithError("unexpected row count");
    state.counters["s_primeras_filas"] = primeras;
    state.counters["s_todas"] = todas;
    state.counters["s_consulta"] = consulta;
    state.counters["mb_reposo"] = reposo;
    state.counters["mb_abierta"] = abierta;
    state.counters["mb_tras_cerrar"] = cerrada - reposo;
}
BENCHMARK(BM_BuscadorDeTodasLasFacturas)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The resting size, the peak while the report was made and what stays
// beyond the resting size once it is closed.
void cuentaMemoria(benchmark::State& state, double reposo, double pico, double cerrado)
{
    state.counters["mb_reposo"] = reposo;
    state.counters["mb_pico"] = pico;
    state.counters["mb_tras_cerrar"] = cerrado - reposo;
}

void BM_ReporteDelMes(benchmark::State& state)
{
    const int documentos = int(state.range(0));
    bench::MesDeFacturas& m = mes(documentos);
    if (!m.ok()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    reportes::FiltroMensual f;
    f.mes = 3;
    f.anio = 2025;
    const reportes::ConsultaReporte consulta = *reportes::ReporteMensual(*m.db, f).consulta;
    double reposo = 0, pico = 0, abierto = 0, cerrado = 0, segundos = 0, filas = 0, lectura = 0;
    int paginas = 0;
    for (auto _ : state) {
        // The resting size counts nothing the allocator holds free.
        bench::reiniciaPico();
        reposo = bench::residenteMb();
        {
            QElapsedTimer t;
            t.start();
            const auto datos = reportes::CargarDatos(*m.db, consulta);
            if (!datos || datos->filas->rowCount() != documentos) {
                state.SkipWithError("unexpected row count");
                return;
            }
            lectura = t.nsecsElapsed() / 1e9;
            filas = bench::residenteMb() - reposo;
            reportes::ArRepDoc lista(datos->filas);
            const report::RunResult r = report::run(lista);
            segundos = t.nsecsElapsed() / 1e9;
            if (!r.ok) {
                state.SkipWithError(r.error.toStdString().c_str());
                return;
            }
            paginas = lista.pages ? lista.pages->pageCount() : 0;
            pico = bench::memoriaMb("VmHWM:");
            abierto = bench::residenteMb();
        }
        // No window here: the viewer gives the memory back as it closes
        // (measured below); the engine's own share is what stays.
        malloc_trim(0);
        cerrado = bench::residenteMb();
    }
    state.counters["s_primera_pagina"] = segundos;
    state.counters["paginas"] = paginas;
    state.counters["mb_filas"] = filas;
    state.counters["s_filas"] = lectura;
    state.counters["mb_abierto"] = abierto;
    cuentaMemoria(state, reposo, pico, cerrado);
}
BENCHMARK(BM_ReporteDelMes)->Arg(kDocumentosPocos)->Arg(kDocumentos)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The same month as the user asks for it in the reports window: seconds
// from "Documentos Emitidos" until the wait window is on screen and until
// the viewer shows the report, the peak memory meanwhile, the memory while
// the viewer is open, and what stays once the viewer and the window are
// closed.
struct EnLaVentana {
    double reposo = 0, pico = 0, abierto = 0, cerrado = 0, espera = 0, visor = 0;
    QString error;
};

EnLaVentana reporteEnLaVentana(bench::MesDeFacturas& m)
{
    EnLaVentana v;
    // The resting size counts nothing the allocator holds free.
    bench::reiniciaPico();
    v.reposo = bench::residenteMb();
    {
        reportes::frmReportes w(*m.db);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.CmbPeriodo()->setCurrentIndex(2);
        w.dtpAnio()->setDate(QDate(2025, 1, 1));
        w.optFacturas()->setChecked(true);
        QElapsedTimer t;
        v.espera = -1;
        QTimer mira;
        QObject::connect(&mira, &QTimer::timeout, [&] {
            if (v.espera >= 0)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<net::WaitWindow*>(w) && w->isVisible())
                    v.espera = t.nsecsElapsed() / 1e9;
        });
        mira.start(5);
        t.start();
        w.CmdSHP_Click();
        v.visor = t.nsecsElapsed() / 1e9;
        mira.stop();
        v.pico = bench::memoriaMb("VmHWM:");
        v.abierto = bench::residenteMb();
        int visores = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<report::ReportViewer*>(w)) {
                ++visores;
                w->close();
            }
        if (visores != 1)
            v.error = QStringLiteral("no viewer shown");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    v.cerrado = bench::residenteMb();
    return v;
}

void BM_ReporteDelMesEnLaVentana(benchmark::State& state)
{
    bench::MesDeFacturas& m = mes(int(state.range(0)));
    if (!m.ok()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    EnLaVentana v;
    for (auto _ : state) {
        v = reporteEnLaVentana(m);
        if (!v.error.isEmpty()) {
            state.SkipWithError(v.error.toStdString().c_str());
            return;
        }
    }
    state.counters["s_espera"] = v.espera;
    state.counters["s_visor"] = v.visor;
    state.counters["mb_visor_abierto"] = v.abierto;
    cuentaMemoria(state, v.reposo, v.pico, v.cerrado);
}
BENCHMARK(BM_ReporteDelMesEnLaVentana)->Arg(kDocumentosPocos)->Arg(kDocumentos)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// Whether the report's memory follows a page rather than the month: the
// peak over the resting size of the month of 100,000 documents as a share
// of that of 10,000, both shown in the window in the same run.
void BM_MemoriaDelReportePorTamano(benchmark::State& state)
{
    bench::MesDeFacturas& pocos = mes(kDocumentosPocos);
    bench::MesDeFacturas& muchos = mes(kDocumentos);
    if (!pocos.ok() || !muchos.ok()) {
        state.SkipWithError((pocos.error + muchos.error).toStdString().c_str());
        return;
    }
    EnLaVentana a, b;
    for (auto _ : state) {
        a = reporteEnLaVentana(pocos);
        b = reporteEnLaVentana(muchos);
        if (!a.error.isEmpty() || !b.error.isEmpty()) {
            state.SkipWithError("no viewer shown");
            return;
        }
    }
    const double sobrePocos = a.pico - a.reposo, sobreMuchos = b.pico - b.reposo;
    state.counters["mb_reposo"] = b.reposo;
    state.counters["mb_pico_10k"] = a.pico;
    state.counters["mb_pico_100k"] = b.pico;
    state.counters["mb_sobre_reposo_10k"] = sobrePocos;
    state.counters["mb_sobre_reposo_100k"] = sobreMuchos;
    state.counters["razon_100k_10k"] = sobreMuchos / std::max(sobrePocos, 1.0);
    state.counters["s_espera_100k"] = b.espera;
    state.counters["s_visor_100k"] = b.visor;
    state.counters["mb_tras_cerrar_100k"] = b.cerrado - b.reposo;
}
BENCHMARK(BM_MemoriaDelReportePorTamano)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("NUV_SHARED_DIR"))
        qputenv("NUV_SHARED_DIR", NUV_SHARED_DIR);
    qputenv("NUV_LAYOUT_DIR", NUV_LAYOUT_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    meses().clear();
    return 0;
}
