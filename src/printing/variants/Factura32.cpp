#include "printing/variants/Factura32.h"

#include "platform/text/Decimal.h"
#include "printing/Apilado.h"
#include "printing/variants/Version32.h"

#include <algorithm>
#include <vector>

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
    m_topTotal = at(QStringLiteral("Label20")).top();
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
    totalBajoLasFilas();
}

void ArFactura32::totalBajoLasFilas()
{
    // The lines move TOTAL up into the rows they hide, but on this layout a
    // row it moves to may still be shown (the first withholding when nothing
    // else is there, the empty second one beside an IEPS). TOTAL never prints
    // over a shown row: it goes down to the place of the next row that is
    // hidden, or back to its own place under them all.
    report::Control& etiqueta = at(QStringLiteral("Label20"));
    report::Control& importe = at(QStringLiteral("Field28"));
    const double alto = std::max(etiqueta.height(), importe.height());
    const char* filas[][2] = {{"Label68", "Field30"}, {"Label69", "Field31"}, {"Label70", "Field32"}};
    const auto ocupado = [&](double top) {
        for (const auto& fila : filas)
            for (const char* n : fila) {
                const report::Control& c = at(QLatin1String(n));
                if (c.visible && top < Fondo(c) && top + alto > c.top())
                    return true;
            }
        return false;
    };
    if (!ocupado(etiqueta.top()))
        return;
    std::vector<double> lugares;
    for (const auto& fila : filas)
        lugares.push_back(at(QLatin1String(fila[1])).top());
    lugares.push_back(m_topTotal);
    for (double lugar : lugares) {
        if (lugar > etiqueta.top() && !ocupado(lugar)) {
            etiqueta.setTop(lugar);
            importe.setTop(lugar);
            return;
        }
    }
}

} // namespace nuv::printing
