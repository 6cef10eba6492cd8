/*
 * Adds up subtotal, IVA, withheld IVA and total while the report's detail lines are formatted, and
 * writes the four sums when the footer is formatted. The sums are members that inicio sets back to
 * zero, so they belong to one run.
 */
#include "extclientes/ArRepDocBalsir.h"

#include "platform/text/Format.h"

namespace nuv::extclientes {

ArRepDocBalsir::ArRepDocBalsir(std::shared_ptr<report::RowSource> filas) : ReporteGestion(QStringLiteral("ARREPDOCBALSIR"))
{
    data = std::move(filas);
    onFormat(QStringLiteral("Detail"), [this](report::FormatContext& ctx) {
        const bool cancelado = ctx.value(QStringLiteral("Status")).toString() == QLatin1String("C");
        // Painting comes before the early return, so a cancelled line still gets its colour. With
        // lines of 100, 50 (status C) and 30, the total is 130.
        pinta(ctx, cancelado);
        if (cancelado)
            return;
        // A missing amount adds nothing.
        SumaSubtotal += dinero(ctx.control(QStringLiteral("txtSubtotal")));
        SumaIVA += dinero(ctx.control(QStringLiteral("txtIVA")));
        SumaIVARet += dinero(ctx.control(QStringLiteral("txtIVARET")));
        SumaTotal += dinero(ctx.control(QStringLiteral("txtTotal")));
    });
    onFormat(QStringLiteral("ReportFooter"), [this](report::FormatContext& ctx) {
        ctx.control(QStringLiteral("TSubtotal")).text = text::Format(SumaSubtotal, reportes::kMascaraTotal);
        ctx.control(QStringLiteral("TIVA")).text = text::Format(SumaIVA, reportes::kMascaraTotal);
        ctx.control(QStringLiteral("TIVARET")).text = text::Format(SumaIVARet, reportes::kMascaraTotal);
        ctx.control(QStringLiteral("TTotal")).text = text::Format(SumaTotal, reportes::kMascaraTotal);
    });
}

} // namespace nuv::extclientes
