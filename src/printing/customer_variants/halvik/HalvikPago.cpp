#include "printing/customer_variants/halvik/HalvikPago.h"
#include "printing/customer_variants/halvik/HalvikSubreportes.h"

#include "printing/TextosCatalogo.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArPago33Halvik::ArPago33Halvik(db::Db& db, const QString& diseno) : ArPago33(db, diseno)
{
}

void ArPago33Halvik::formatoDetalle(FormatContext& ctx)
{
    ArPago33::formatoDetalle(ctx);
    std::shared_ptr<report::Report> propio = subreporte(halvik::DisenoCliente(QStringLiteral("ArDocRelPagos33")));
    if (propio && !propio->formatHook(QStringLiteral("Detail"))) {
        // Each settled document's amounts in its own currency, whatever the
        // payment's.
        propio->onFormat(QStringLiteral("Detail"), [](FormatContext& c) {
            const bool euro = EsMonedaEuro(c.control(QStringLiteral("Field47")).text);
            for (const auto& [campo, columna] : {std::pair{"Field50", "IMPSALDOANT"}, std::pair{"Field51", "IMPPAGADO"},
                                                 std::pair{"Field52", "IMPSALDOINSOLUTO"}}) {
                Control& f = c.control(QLatin1String(campo));
                f.text = ImportePago33(c.value(QLatin1String(columna)), euro);
                f.format.clear();
            }
        });
    }
    halvik::Sustituir(at(QStringLiteral("SubReportPagosRel")), propio);
}

void ArPago33Halvik::formatoPie1(FormatContext& ctx)
{
    ArPago33::formatoPie1(ctx);
    halvik::Sustituir(at(QStringLiteral("SubReportRelacionados")),
                      halvik::Relacionados(subreporte(halvik::DisenoCliente(QStringLiteral("ArDocRelacionados"))), m_db));
}

ArPago33PreviewHalvik::ArPago33PreviewHalvik(db::Db& db) : ArPago33Halvik(db, QStringLiteral("ArPago33PreviewHalvik"))
{
    onFormat(QStringLiteral("GroupHeader1"), [this](FormatContext& c) {
        formatoPago(c);
        Control& monto = at(QStringLiteral("Field74"));
        monto.text = ImportePago33(c.value(QStringLiteral("MONTO")), false);
    });
}

} // namespace nuv::printing
