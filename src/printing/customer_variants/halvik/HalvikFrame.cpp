#include "printing/customer_variants/halvik/HalvikFrame.h"

#include "printing/DatosImpresion.h"

#include <cmath>

namespace nuv::printing {

QByteArray MarcaAguaHalvik()
{
    // Corner to corner, rising to the right.
    static const QByteArray marca = DibujarMarcaCancelada(QSize(372, 225), 52, -std::atan2(225.0, 372.0) * 180.0 / M_PI, true);
    return marca;
}

void MembreteHalvik(db::Db& db, report::Report& r)
{
    const std::optional<EmisorImpresion> em = LeerEmisorImpresion(db);
    if (!em)
        return;
    r.at(QStringLiteral("Label15")).text = em->empresa;
    r.at(QStringLiteral("Label16")).text = impresion::lineaDireccion(*em) + QLatin1Char(' ') + impresion::lineaCiudad(*em);
    r.at(QStringLiteral("Label17")).text = impresion::lineaRfc(*em);
    // The invoice driver writes the RFC line into the store line, which
    // this letterhead keeps for its caption: the RFC prints once, above it.
    r.at(QStringLiteral("Label33")).text = QStringLiteral("Almacén:");
}

} // namespace nuv::printing
