/*
 * Free functions that adjust a report layout in place and keep no state of their own.
 * InicioVariante needs the rows held before the shared report start, since it compares them with
 * the ones that start left behind. The line helpers copy row texts into labels, and FinVariante
 * sets the open state from opcion.
 */
#include "printing/variants/FrameVariante.h"

#include "printing/ConsultaImpresion.h"
#include "printing/VisorReporte.h"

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
    // A failure here is swallowed so that the amount in words below is still set.
    try {
        const QVariant descuento = ctx.value(QStringLiteral("DESCRIPDESCUENTO"));
        if (!descuento.isNull())
            r.at(QStringLiteral("Label40")).text = descuento.toString();
    } catch (const std::exception&) {
    }
    LetraDeLaFila(r, ctx);
}

void LetraDeLaFila(report::Report& r, report::FormatContext& ctx)
{
    try {
        const QVariant letra = ctx.value(QStringLiteral("LETRA"));
        if (letra.isNull())
            return;
        // Set first, so a failure on Label49 cannot undo it.
        r.at(QStringLiteral("lblLetra")).text = letra.toString();
        const report::Control* anio = r.control(QStringLiteral("ANIPAGA"));
        if (anio && anio->visible)
            r.at(QStringLiteral("Label49")).text = letra.toString();
    } catch (const std::exception&) {
    }
}

void TipoCambioGuardado(ReporteDocumento& d, const std::shared_ptr<report::RowSource>& original)
{
    const QString columna = QStringLiteral("TIPOCAMBIO");
    // The same pointer means the rows were not replaced, so nothing has to be restored.
    if (!original || !d.data || original->rowCount() == 0 || original->columnIndex(columna) < 0 || d.data == original)
        return;
    // Only row 0 is compared: a stored 0 that now reads 1 puts 0 back.
    const QVariant guardado = original->value(0, columna);
    if (d.data->value(0, columna) != guardado)
        d.data = ConValorEnColumna(*d.data, columna, guardado);
}

void InicioVariante(ReporteDocumento& d, const std::shared_ptr<report::RowSource>& original)
{
    TipoCambioGuardado(d, original);
    const std::pair<int, QString> titulos[] = {{HerramientaVisor::Regla, QStringLiteral("Regla")},
                                               {HerramientaVisor::Inicio, QStringLiteral("Inicio")},
                                               {HerramientaVisor::Fin, QStringLiteral("Fin")}};
    for (const auto& [id, titulo] : titulos)
        if (report::Tool* t = d.toolbar.byId(id))
            t->caption = titulo;
}

} // namespace nuv::printing
