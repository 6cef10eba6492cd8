#include "printing/customer_variants/halvik/HalvikSubreportes.h"

namespace nuv::printing {

namespace {

const char* const kCompartidos[] = {"ArDocRelacionados", "ArImpuestosPartida", "ArDatosAduanales", "ArCuentaPredial"};

} // namespace

QString SubreporteHalvik(const QString& nombre)
{
    for (const char* c : kCompartidos) {
        if (nombre == QLatin1String(c))
            return nombre + QStringLiteral("Halvik");
    }
    return nombre;
}

QStringList SubreportesHalvik()
{
    QStringList nombres;
    for (const char* c : kCompartidos)
        nombres << QLatin1String(c) + QStringLiteral("Halvik");
    return nombres;
}

} // namespace nuv::printing
