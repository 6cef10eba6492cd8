#include "printing/Traslado33.h"
#include "printing/Apilado.h"

#include "platform/text/Trim.h"
#include "printing/TextosCatalogo.h"

#include <algorithm>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArTraslado33::ArTraslado33(db::Db& db) : ArEventos33(db, QStringLiteral("ArTraslado33"))
{
    tablaEncabezado = QStringLiteral("TRASLADOS");
    tablaDetalle = QStringLiteral("DETTRASLADOS");
    // A cancelled transfer prints without a watermark.
    watermark.clear();
    m_factorVacioCuenta = true;
    localSinTextoFalla = true;
}

QString ArTraslado33::serieFilas() const
{
    return text::vbRTrim(sSerie);
}

bool ArTraslado33::monedaEsEuro(const QString& moneda) const
{
    return EsMonedaEuroAntigua(moneda);
}

void ArTraslado33::mostrarTrasUltimaPagina()
{
    for (const char* n : {"Label28", "lblLetra", "Label23", "Field9", "Label35", "Field16", "Label18", "Label40", "Label19", "Label20",
                          "txtIva", "Label5", "Field18", "Field21", "Field17"})
        if (Control* c = control(QLatin1String(n)))
            c->visible = true;
}

void ArTraslado33::formatoPiePagina(FormatContext& ctx)
{
    sinTitulosTrasLineas();
    if (ctx.pageNumber() == paginas)
        mostrarTrasUltimaPagina();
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
    // The footer is laid out before the footer of the page it starts on: one
    // that starts after the estimated last page shows what that page's
    // footer shows.
    if (ctx.pageNumber() > paginas)
        mostrarTrasUltimaPagina();
    // A receipt to the general public without break-down shows no subtotal,
    // discount or tax.
    if (DESGLOCE == 0 && EsRfcGenerico(at(QStringLiteral("txtRFC")).text))
        enCeros({"Field18", "Field21", "Field17"});

    impuestosLocales();
    // A local tax's rate prints as stored, without a mask.
    for (int k = 1, n = filasLocales(true); k <= n; ++k)
        at(filaLocal(true, k).tasa).format.clear();
    for (int k = 1, n = filasLocales(false); k <= n; ++k)
        at(filaLocal(false, k).tasa).format.clear();
    impuestosFederales(ctx, true, true);
    apilarImpuestosLocales(50);

    // The stamp block starts under the lower of the total line and the observations.
    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    double base = Fondo(at(QStringLiteral("Field28")));
    if (!obs.text.isEmpty())
        base = std::max(base, Fondo(obs));

    mascaraImpuestos(euro);
    // The frame and the section keep their design heights; only a stamp
    // block that reaches lower makes them longer.
    Control& marco = at(QStringLiteral("Shape6"));
    const double altoMarco = marco.height();
    const double altoPie = ctx.section().height;
    apilarSellos(ctx, base);
    marco.setHeight(std::max(altoMarco, marco.height()));
    ctx.section().height = std::max(altoPie, marco.top() + marco.height() + 30);
    // The single-payment legend stands at the end of the payment method's line.
    Control& leyenda = at(QStringLiteral("Label23"));
    leyenda.setTop(at(QStringLiteral("Label78")).top());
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
