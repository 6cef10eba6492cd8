#include "printing/customer_variants/halvik/HalvikPago.h"

#include "printing/Eventos33.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArPago33Halvik::ArPago33Halvik(db::Db& db, const QString& diseno) : MarcoHalvik(db, diseno)
{
}

void ArPago33Halvik::formatoEncabezado(FormatContext& ctx)
{
    // The place of issue prints as the branch's city and state alone, once:
    // the receipt's header has nothing else to complete.
    CompletarLugarExpedicion(*this, m_db, ctx, true);
}

void ArPago33Halvik::formatoPie2(FormatContext& ctx)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    // Lower than the block it holds: the band still takes what it prints.
    ctx.section().height = 2620;
    Control& metodo = at(QStringLiteral("txtMetodoPago"));
    metodo.text = metodo.text.toUpper();
}

void ArPago33Halvik::reportStart()
{
    // The last page is the opener's to name: the run keeps it.
    const double ultima = paginas;
    MarcoHalvik<ArPago33, false>::reportStart();
    paginas = ultima;
    // Nothing fills the letterhead's spare line: it prints empty, not its
    // design caption.
    at(QStringLiteral("Label39")).text.clear();
}

void ArPago33Halvik::formatoPiePagina(FormatContext& ctx)
{
    const double pagina = ctx.pageNumber();
    if (pagina == paginas) {
        for (const char* n : {"Field9", "Label35", "Field16"})
            at(QLatin1String(n)).visible = true;
    } else if (pagina < paginas) {
        at(QStringLiteral("Label30")).visible = false;
    }
}

bool ArPago33Halvik::monedaPagoEuro(const QString& moneda) const
{
    return moneda.trimmed() == QLatin1String("Euro");
}

ArPago33PreviewHalvik::ArPago33PreviewHalvik(db::Db& db) : ArPago33Halvik(db, QStringLiteral("ArPago33PreviewHalvik"))
{
    // Documents keep the sign of their own currency (m_euros stays on);
    // the payment's amount takes the peso sign.
    onFormat(QStringLiteral("GroupHeader1"), [this](FormatContext& c) {
        formatoPago(c);
        at(QStringLiteral("Field74")).text = ImportePago33(c.value(QStringLiteral("MONTO")), false);
    });
}

} // namespace nuv::printing
