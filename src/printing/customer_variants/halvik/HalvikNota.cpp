#include "printing/customer_variants/halvik/HalvikNota.h"
#include "printing/customer_variants/halvik/HalvikSubreportes.h"

#include "printing/Eventos33.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArNotas33Halvik::ArNotas33Halvik(db::Db& db, const QString& diseno) : ArNotas33(db, diseno)
{
}

void ArNotas33Halvik::formatoDetalle(FormatContext& ctx)
{
    // The 3.3 note's steps (each line's own rows, blocks cleared for a line
    // without them), shown through the customer's blocks.
    ArNotas33::formatoDetalle(ctx);
    for (const auto& [bloque, estandar] : {std::pair{"SubImpuestos", "ArImpuestosPartida"}, std::pair{"SubAduanales", "ArDatosAduanales"}})
        halvik::Sustituir(at(QLatin1String(bloque)), subreporte(halvik::DisenoCliente(QLatin1String(estandar))));
}

void ArNotas33Halvik::formatoPie1(FormatContext& ctx)
{
    ArNotas33::formatoPie1(ctx);
    halvik::Sustituir(at(QStringLiteral("SubRelacionados")),
                      halvik::Relacionados(subreporte(halvik::DisenoCliente(QStringLiteral("ArDocRelacionados"))), m_db));
}

ArNotas33PreviewHalvik::ArNotas33PreviewHalvik(db::Db& db) : ArNotas33Halvik(db, QStringLiteral("ArNotas33PreviewHalvik"))
{
}

void ArNotas33PreviewHalvik::formatoEncabezado(FormatContext&)
{
    CompletarLugarExpedicion(*this, m_db);
    at(QStringLiteral("lblFactura")).text = QStringLiteral("VISTA PREVIA");
}

void ArNotas33PreviewHalvik::formatoPie2(FormatContext& ctx)
{
    ArNotas33Halvik::formatoPie2(ctx);
    const Control& marco = at(QStringLiteral("Shape6"));
    ctx.section().height = marco.top() + marco.height() + 20;
}

void ArNotas33PreviewHalvik::formatoPiePagina(FormatContext& ctx)
{
    // Column titles stop after the last line; a preview never shows the
    // legend of a printed representation.
    ArFactura40::formatoPiePagina(ctx);
    at(QStringLiteral("Label34")).visible = false;
}

} // namespace nuv::printing
