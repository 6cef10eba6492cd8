#include "printing/customer_variants/halvik/HalvikPago.h"
#include "printing/customer_variants/halvik/HalvikSubreportes.h"

#include "printing/Eventos33.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArPago33Halvik::ArPago33Halvik(db::Db& db, const QString& diseno) : ArPago33(db, diseno)
{
}

void ArPago33Halvik::formatoEncabezado(FormatContext& ctx)
{
    // The place of issue prints as the branch's city and state alone.
    CompletarLugarExpedicion(*this, m_db, true);
    ArPago33::formatoEncabezado(ctx);
}

QString ArPago33Halvik::disenoSubreporte(const QString& nombre) const
{
    // The documents a payment settles: this customer's own block.
    if (nombre == QLatin1String("ArDocRelPagos33"))
        return QStringLiteral("ArDocRelPagosHalvik");
    return SubreporteHalvik(nombre);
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
