/*
 * Adapts the 3.3 invoice to one customer by overriding steps of its print run, and creates the
 * customer's layouts by name. The preview derives from the customer's invoice, so it shares the
 * header, detail and related-CFDI steps and differs only in how it ends and in its report footer.
 */
#include "printing/Cliente46Factura.h"

#include "printing/Cliente46Nota.h"
#include "printing/Eventos33.h"
#include "printing/Pago33.h"
#include "printing/TextosCatalogo.h"

#include <utility>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

namespace {

const QString kRelacionados = QStringLiteral("ArDocRelacionadosQUVR781115KJ2");

} // namespace

ArFactura33QUVR781115KJ2::ArFactura33QUVR781115KJ2(db::Db& db, const QString& diseno) : ArFactura33(db, diseno)
{
    // The handler calls a virtual method, so the preview's empty override runs for the preview and
    // its footer keeps the designed height.
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& c) { formatoPieReporte(c); });
}

void ArFactura33QUVR781115KJ2::reportStart()
{
    ArFactura33::reportStart();
    // These layouts print no complement blocks, whatever the driver passed.
    Complemento.clear();
}

void ArFactura33QUVR781115KJ2::reportEnd()
{
    // Only opcion 1 writes the PDF and closes; anything else stays open.
    IsPreview = false;
    MustStateOpen = opcion != 1;
    ArFactura33::reportEnd();
}

void ArFactura33QUVR781115KJ2::formatoEncabezado(FormatContext& ctx)
{
    lugarExpedicion(ctx, false);
}

void ArFactura33QUVR781115KJ2::formatoDetalle(FormatContext& ctx)
{
    ArFactura33::formatoDetalle(ctx);
    Complemento.clear();
    // The totals end at their seals, above where their page break stands:
    // the addenda footer after them starts the new page.
    sectionAt(QStringLiteral("GroupFooter4")).newPage =
        at(QStringLiteral("PageBreak1")).enabled ? report::NewPage::Before : report::NewPage::None;
}

void ArFactura33QUVR781115KJ2::formatoPie1(FormatContext&)
{
    if (DRelacionados != 1)
        return;
    std::shared_ptr<report::Report> r = subreporte(kRelacionados);
    // The test of r comes first, so a null subreport leaves the flag false and a later call can
    // still hook it. Once hooked, the flag prevents a second hook on this layout.
    if (r && !std::exchange(m_relacionadosEnganchados, true))
        EnganchaRelacionados(*r, m_db);
    adjuntar(at(QStringLiteral("SubRelacionados")), kRelacionados,
             filas(QStringLiteral("SELECT * FROM COMP_RELACIONADOS WHERE FOLIO = ? AND SERIE = ?"), {lFolio, sSerie.trimmed()}));
}

void ArFactura33QUVR781115KJ2::formatoPieReporte(FormatContext& ctx)
{
    ctx.section().height = 0;
}

ArFactura33PreviewQUVR781115KJ2::ArFactura33PreviewQUVR781115KJ2(db::Db& db)
    : ArFactura33QUVR781115KJ2(db, QStringLiteral("ArFactura33PreviewQUVR781115KJ2"))
{
}

void ArFactura33PreviewQUVR781115KJ2::reportEnd()
{
    // The preview's transaction takes its rows away; it writes nothing and
    // stays open.
    IsPreview = false;
    MustStateOpen = true;
    // Skips the parent's reportEnd on purpose: that one would set MustStateOpen to false when
    // opcion is 1.
    ArFactura33::reportEnd();
}

void EnganchaDocRelPagosQUVR781115KJ2(report::Report& r)
{
    r.onFormat(QStringLiteral("Detail"), [](FormatContext& c) {
        // Read again for each row, since one receipt can pay documents in different currencies.
        const bool euro = EsMonedaEuro(c.control(QStringLiteral("Field47")).text);
        for (const auto& [campo, columna] : {std::pair{"Field50", "IMPSALDOANT"}, std::pair{"Field51", "IMPPAGADO"},
                                             std::pair{"Field52", "IMPSALDOINSOLUTO"}}) {
            Control& f = c.control(QLatin1String(campo));
            f.text = ImportePago33(c.value(QLatin1String(columna)), euro);
            // The text is already final, so the control's own format must not be applied over it.
            f.format.clear();
        }
    });
}

std::shared_ptr<ReporteDocumento> CrearDisenoCliente46(db::Db& db, const QString& nombre)
{
    // Names are compared exactly, case included: "arnotas33fixed" ends in the null at the bottom.
    if (nombre == QLatin1String("ArFactura33QUVR781115KJ2"))
        return std::make_shared<ArFactura33QUVR781115KJ2>(db);
    if (nombre == QLatin1String("ArFactura33PreviewQUVR781115KJ2"))
        return std::make_shared<ArFactura33PreviewQUVR781115KJ2>(db);
    if (nombre == QLatin1String("ArNotas33Fixed"))
        return std::make_shared<ArNotas33Fixed>(db);
    return nullptr;
}

} // namespace nuv::printing
