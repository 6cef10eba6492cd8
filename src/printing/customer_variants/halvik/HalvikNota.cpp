#include "printing/customer_variants/halvik/HalvikNota.h"

#include "printing/Eventos33.h"
#include "printing/TextosCatalogo.h"
#include "printing/customer_variants/halvik/HalvikFrame.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArNotas33Halvik::ArNotas33Halvik(db::Db& db, const QString& diseno) : ArNotas33(db, diseno)
{
    watermark = MarcaAguaHalvik();
    ivaEnCeroOculto = true;
    impuestosLlanosSinMoneda = true;
    m_factorVacioCuenta = true;
}

void ArNotas33Halvik::reportStart()
{
    ArNotas33::reportStart();
    MembreteHalvik(m_db, *this);
    // Nothing fills the letterhead's spare line: it prints empty, not its
    // design caption.
    at(QStringLiteral("Label39")).text.clear();
}

void ArNotas33Halvik::formatoEncabezado(FormatContext& ctx)
{
    // The place of issue prints as the branch's city and state alone, once.
    CompletarLugarExpedicion(*this, m_db, ctx, true);
}

void ArNotas33Halvik::formatoPie2(FormatContext& ctx)
{
    if (!conTablaNota()) {
        // No note table to read the currency from: the block ends after its
        // first step and no tax line is filled, hidden or moved.
        if (at(QStringLiteral("PageBreak1")).enabled)
            sectionAt(QStringLiteral("PageHeader")).visible = false;
        return;
    }
    ArNotas33::formatoPie2(ctx);
}

bool ArNotas33Halvik::monedaEsEuro(const QString& moneda) const
{
    return EsMonedaEuroAntigua(moneda);
}

QString ArNotas33Halvik::disenoSubreporte(const QString& nombre) const
{
    return DisenoDeFamilia(nombre, QStringLiteral("Halvik"));
}

ArNotas33PreviewHalvik::ArNotas33PreviewHalvik(db::Db& db) : ArNotas33Halvik(db, QStringLiteral("ArNotas33PreviewHalvik"))
{
}

void ArNotas33PreviewHalvik::formatoEncabezado(FormatContext& ctx)
{
    CompletarLugarExpedicion(*this, m_db, ctx, true);
    at(QStringLiteral("lblFactura")).text = QStringLiteral("VISTA PREVIA");
}

void ArNotas33PreviewHalvik::formatoPie2(FormatContext& ctx)
{
    ArNotas33Halvik::formatoPie2(ctx);
    if (!conTablaNota())
        return;
    const Control& marco = at(QStringLiteral("Shape6"));
    ctx.section().height = marco.top() + marco.height() + 20;
}

void ArNotas33PreviewHalvik::formatoPiePagina(FormatContext& ctx)
{
    // Column titles stop after the last line; a preview never shows the
    // legend of a printed representation.
    sinTitulosTrasLineas();
    at(QStringLiteral("Label34")).visible = false;
}

} // namespace nuv::printing
