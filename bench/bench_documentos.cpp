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
// the peak while it is made.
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

using namespace nuv;

namespace {

constexpr int kDocumentos = 100000;

bench::MesDeFacturas& mes()
{
    static bench::MesDeFacturas m(kDocumentos);
    return m;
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
    bench::MesDeFacturas& m = mes();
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
            if (!datos || datos->filas->rowCount() != kDocumentos) {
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
BENCHMARK(BM_ReporteDelMes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The same month as the user asks for it in the reports window: seconds
// from "Documentos Emitidos" until the wait window is on screen and until
// the viewer shows the report, the peak memory meanwhile, the memory while
// the viewer is open, and what stays once the viewer and the window are
// closed.
void BM_ReporteDelMesEnLaVentana(benchmark::State& state)
{
    bench::MesDeFacturas& m = mes();
    if (!m.ok()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    double reposo = 0, pico = 0, abierto = 0, cerrado = 0, espera = 0, visor = 0;
    for (auto _ : state) {
        // The resting size counts nothing the allocator holds free.
        bench::reiniciaPico();
        reposo = bench::residenteMb();
        {
            reportes::frmReportes w(*m.db);
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.show();
            w.CmbPeriodo()->setCurrentIndex(2);
            w.dtpAnio()->setDate(QDate(2025, 1, 1));
            w.optFacturas()->setChecked(true);
            QElapsedTimer t;
            espera = -1;
            QTimer mira;
            QObject::connect(&mira, &QTimer::timeout, [&] {
                if (espera >= 0)
                    return;
                for (QWidget* v : QApplication::topLevelWidgets())
                    if (qobject_cast<net::WaitWindow*>(v) && v->isVisible())
                        espera = t.nsecsElapsed() / 1e9;
            });
            mira.start(5);
            t.start();
            w.CmdSHP_Click();
            visor = t.nsecsElapsed() / 1e9;
            mira.stop();
            pico = bench::memoriaMb("VmHWM:");
            abierto = bench::residenteMb();
            int visores = 0;
            for (QWidget* v : QApplication::topLevelWidgets())
                if (qobject_cast<report::ReportViewer*>(v)) {
                    ++visores;
                    v->close();
                }
            if (visores != 1) {
                state.SkipWithError("no viewer shown");
                return;
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        cerrado = bench::residenteMb();
    }
    state.counters["s_espera"] = espera;
    state.counters["s_visor"] = visor;
    state.counters["mb_visor_abierto"] = abierto;
    cuentaMemoria(state, reposo, pico, cerrado);
}
BENCHMARK(BM_ReporteDelMesEnLaVentana)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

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
    return 0;
}
