// Laying out an invoice-like document (QR picture from a BLOB, a tax
// sub-report per line, groups, page x of y) and writing it to PDF: one page
// and twenty pages.

#include "platform/qr/Qr.h"
#include "platform/report/Engine.h"
#include "platform/report/LayoutLoader.h"
#include "platform/report/Render.h"

#include <QApplication>
#include <QBuffer>
#include <benchmark/benchmark.h>

using namespace nuv::report;

namespace {

QByteArray qrPng()
{
    const QImage img = nuv::qr::render(nuv::qr::encode(
        "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5FB2822E-396D-4725-8521-CDC4BDD20CCF"
        "&re=EKU9003173C9&rr=XAXX010101000&tt=1160.00&fe=dWxqMg=="));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The layout is loaded from disk and a failed load ends the program through qFatal, so callers
// never get a null or half-built report.
std::shared_ptr<Report> invoice(int lines)
{
    auto r = std::make_shared<Report>();
    QString error;
    if (!LayoutLoader(QStringLiteral(NUV_LAYOUT_DIR)).load(QStringLiteral("demostracion"), *r, &error))
        qFatal("%s", qPrintable(error));
    const QByteArray qr = qrPng();
    QList<QVariantList> rows;
    // Integer division splits the groups and keeps each one's rows together: 8 lines give rows 0
    // to 3 "Productos" and 4 to 7 "Servicios".
    for (int i = 0; i < lines; ++i)
        rows.append({i < lines / 2 ? QStringLiteral("Productos") : QStringLiteral("Servicios"), i,
                     QStringLiteral("Artículo de prueba número %1 con descripción larga que ocupa dos renglones del concepto").arg(i),
                     i * 37.25, QStringLiteral("Cliente de prueba SA de CV"), qr, 1160.0});
    // Names pair with the row values by position, so a column added here needs its value at the
    // same place in the rows above.
    r->data = std::make_shared<MemoryRowSource>(
        QStringList{"GRUPO", "ID", "DESCRIPCION", "IMPORTE", "CLIENTE", "QR", "TOTAL"}, rows);
    // Gives the sub-report a fresh one-row source worked out from the parent row: row 4 has
    // IMPORTE 149.00, so its tax is 23.84.
    r->at("subImpuestos").bind = [](Control& self, FormatContext& parent) {
        const double amount = parent.value("IMPORTE").toDouble();
        self.subreport->data = std::make_shared<MemoryRowSource>(
            QStringList{"IMPUESTO", "IMPORTE"}, QList<QVariantList>{{QStringLiteral("IVA 16%"), amount * 0.16}});
    };
    // Assigned both ways, so one row's visibility does not carry over to the next. Row 13 (484.25)
    // hides the mark and row 14 (521.50) shows it; the 8-line run never reaches 500.
    r->onFormat("Detail", [](FormatContext& ctx) { ctx.control("lblMarca").visible = ctx.value("IMPORTE").toDouble() > 500; });
    return r;
}

void runToPdf(benchmark::State& state, int lines)
{
    // Built outside the loop, so loading the layout and encoding the QR are not timed.
    auto report = invoice(lines);
    for (auto _ : state) {
        layout(*report);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        writePdf(*report->pages, buf);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.counters["pages"] = report->pages ? report->pages->pageCount() : 0;
}

void BM_InvoiceOnePage(benchmark::State& state) { runToPdf(state, 8); }
void BM_InvoiceTwentyPages(benchmark::State& state) { runToPdf(state, 525); }
BENCHMARK(BM_InvoiceOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceTwentyPages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. A non-empty
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
