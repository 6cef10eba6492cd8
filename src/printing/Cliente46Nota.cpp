#include "printing/Cliente46Nota.h"

#include "printing/Apilado.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArNotas33Fixed::ArNotas33Fixed(db::Db& db) : ArNotas33(db, QStringLiteral("ArNotas33Fixed"))
{
    Tabla = 1;
}

void ArNotas33Fixed::reportStart()
{
    ArNotas33::reportStart();
    // Whatever a caller left in Tabla, this layout prints credit notes.
    tablaEncabezado = QStringLiteral("NOTASCRED");
    tablaDetalle = QStringLiteral("DETNCRED");
}

void ArNotas33Fixed::reportEnd()
{
    IsPreview = false;
    MustStateOpen = opcion != 1;
    ArNotas33::reportEnd();
}

void ArNotas33Fixed::formatoEncabezado(FormatContext& ctx)
{
    // The title stays as stored unless the opener gave another.
    CompletarLugarExpedicion(*this, m_db, ctx, true);
}

void ArNotas33Fixed::formatoPie2(FormatContext& ctx)
{
    // The totals the footer holds (the rest of the invoice's ten are not
    // part of this design) take the euro mask on a euro note.
    const bool euro = monedaEuro(totalesDocumento());
    impuestosLocales();
    resumenImpuestos33();
    mascaraImpuestos(euro);
    // Local taxes under the withheld ISR row, the total 50 under the last.
    apilarImpuestosLocales(50);

    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    double base = std::nearbyint(Fondo(at(QStringLiteral("Field28"))));
    if (!obs.text.isEmpty() && Fondo(obs) > base)
        base = std::nearbyint(Fondo(obs));
    if (base + 90 > std::numeric_limits<qint16>::max())
        throw std::runtime_error("El bloque de totales no cabe en la sección");
    apilarSellos(ctx, base);
}

} // namespace nuv::printing
