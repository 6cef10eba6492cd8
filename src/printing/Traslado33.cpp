#include "printing/Traslado33.h"
#include "printing/Apilado.h"

#include "printing/TextosCatalogo.h"

#include <algorithm>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArTraslado33::ArTraslado33(db::Db& db) : ArEventos33(db, QStringLiteral("ArTraslado33"))
{
    tablaEncabezado = QStringLiteral("TRASLADOS");
    tablaDetalle = QStringLiteral("DETTRASLADOS");
}

void ArTraslado33::formatoDetalle(FormatContext& ctx)
{
    ArEventos33::formatoDetalle(ctx);
    // The 3.3 line has no tax object's row: without a property account the
    // band closes under the unit and product keys.
    if (at(QStringLiteral("SubClavPredial")).visible)
        return;
    sectionAt(QStringLiteral("Detail")).height = 585;
    at(QStringLiteral("SubAduanales")).setTop(570);
    at(QStringLiteral("Line13")).rect = QRectF(QPointF(60, 570), QPointF(11565, 570));
}

void ArTraslado33::formatoPie1(FormatContext&)
{
    relacionados();
    // Only the 2.0 block prints here; later Carta Porte versions have their own layout.
    if (Complemento == QLatin1String("CPorte2.0"))
        adjuntarComplemento(at(QStringLiteral("SubCartaPorte")), QStringLiteral("ArCartaPorte"));
}

void ArTraslado33::formatoPie2(FormatContext& ctx)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;

    // Totals keep their cents; a euro transfer shows them with the euro sign.
    const bool euro = monedaEuro(totalesDocumento());
    // A receipt to the general public without break-down shows no subtotal,
    // discount or tax.
    const QString rfc = at(QStringLiteral("txtRFC")).text;
    if (DESGLOCE == 0 && (rfc == QLatin1String("XAXX010101000") || rfc == QLatin1String("XEXX010101000"))) {
        for (const char* n : {"Field18", "Field21", "Field17"}) {
            if (Control* c = control(QLatin1String(n))) {
                c->text = FormatoMoneda(QStringLiteral("0"), euro);
                c->format.clear();
            }
        }
    }

    impuestosLocales();
    impuestosFederales(ctx);
    apilarImpuestosLocales(50);

    // The stamp block starts under the lower of the total line and the observations.
    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    double base = Fondo(at(QStringLiteral("Field28")));
    if (!obs.text.isEmpty())
        base = std::max(base, Fondo(obs));

    mascaraImpuestos(euro);
    apilarSellos(ctx, base);
}

void ArTraslado33::formatoPie3(FormatContext& ctx)
{
    // Only the addenda: Carta Porte 3.x prints on the 4.0 layouts.
    const QString complemento = Complemento;
    Complemento.clear();
    ArFactura40::formatoPie3(ctx);
    Complemento = complemento;
}

} // namespace nuv::printing
