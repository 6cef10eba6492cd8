#include "printing/variants/Factura32.h"

#include "platform/text/Decimal.h"
#include "printing/Apilado.h"
#include "printing/variants/Version32.h"

namespace nuv::printing {

using report::FormatContext;

namespace {

bool esCero(const QVariant& v)
{
    bool ok = false;
    const text::Decimal d = text::Decimal::fromVariant(v, &ok);
    return !v.isNull() && ok && d.isZero();
}

} // namespace

ArFactura32::ArFactura32(db::Db& db) : ArFactura33INE(db, QStringLiteral("ArFactura32"))
{
    mascaraTasaLocal = false;
}

void ArFactura32::reportStart()
{
    const auto filas = data;
    ArFactura33INE::reportStart();
    InicioVariante(*this, filas);
    CadenaTimbre32(*this, m_db);
}

void ArFactura32::formatoEncabezado(FormatContext&)
{
    // A 3.2 document kept its place of issue and its texts as written.
}

void ArFactura32::formatoDetalle(FormatContext& ctx)
{
    pasosDetalle(ctx, false);
    TextosLineaVariante(*this, ctx);
    // A line without figures prints no tax either.
    try {
        const QVariant cantidad = ctx.value(QStringLiteral("CANTIDAD"));
        if (esCero(cantidad) && (esCero(ctx.value(QStringLiteral("PRECIO"))) || esCero(ctx.value(QStringLiteral("IMPORTE")))))
            at(QStringLiteral("FLDIMPUESTO")).text.clear();
    } catch (const std::exception&) {
    }
}

void ArFactura32::formatoPie2(FormatContext&)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    monedaEuro({QStringLiteral("Field18"), QStringLiteral("Field21"), QStringLiteral("Field17"), QStringLiteral("Field29"),
                QStringLiteral("Field30"), QStringLiteral("Field31"), QStringLiteral("Field32"), QStringLiteral("Field28")});
    // The lines move the total up into the rows they hide. Here the first
    // withholding row stands lower than on the 3.3 layouts: the total takes
    // the hidden second withholding row's place, under it.
    const report::Control& retencion = at(QStringLiteral("Field30"));
    report::Control& total = at(QStringLiteral("Label20"));
    if (retencion.visible && total.top() < Fondo(retencion) && Fondo(total) > retencion.top()) {
        const double abajo = at(QStringLiteral("Field31")).top();
        total.setTop(abajo);
        at(QStringLiteral("Field28")).setTop(abajo);
    }
}

} // namespace nuv::printing
