#include "printing/variants/FrameVariante.h"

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

} // namespace nuv::printing
