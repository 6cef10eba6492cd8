#include "printing/variants/FrameVariante.h"

#include <stdexcept>

namespace nuv::printing {

void FinVariante(ReporteDocumento& d)
{
    d.MustStateOpen = d.opcion != 1;
}

bool MonedaEuroVariante(const QString& moneda)
{
    const QString m = moneda.trimmed();
    return m == QLatin1String("E") || m == QLatin1String("Euro") || m == QLatin1String("EUROS");
}

void TextosLineaVariante(report::Report& r, report::FormatContext& ctx)
{
    try {
        const QVariant descuento = ctx.value(QStringLiteral("DESCRIPDESCUENTO"));
        if (!descuento.isNull())
            r.at(QStringLiteral("Label40")).text = descuento.toString();
    } catch (const std::exception&) {
    }
    try {
        const QVariant letra = ctx.value(QStringLiteral("LETRA"));
        if (letra.isNull())
            return;
        r.at(QStringLiteral("lblLetra")).text = letra.toString();
        if (r.at(QStringLiteral("ANIPAGA")).visible)
            r.at(QStringLiteral("Label49")).text = letra.toString();
    } catch (const std::exception&) {
    }
}

} // namespace nuv::printing
