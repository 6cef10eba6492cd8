#include "printing/Vehiculo33.h"

namespace nuv::printing {

using report::FormatContext;

ArFactura33VU::ArFactura33VU(db::Db& db) : ArFactura33INE(db, QStringLiteral("ArFactura33VU"))
{
}

void ArFactura33VU::reportStart()
{
    ArFactura33INE::reportStart();
    DComplementoVU = 0;
}

void ArFactura33VU::reportEnd()
{
    // No preview of its own: option 1 writes the PDF and closes.
    IsPreview = false;
    MustStateOpen = opcion != 1;
    ArFactura33INE::reportEnd();
}

void ArFactura33VU::formatoEncabezado(FormatContext& ctx)
{
    lugarExpedicion(ctx, true);
}

void ArFactura33VU::formatoDetalle(FormatContext& ctx)
{
    detalleReducido(ctx, false);
    const QVariant c = ctx.value(QStringLiteral("complemento"));
    if (!c.isNull() && c.toString() == QLatin1String("VEHICULOSUSADOS"))
        DComplementoVU = 1;
}

void ArFactura33VU::formatoPie1(FormatContext&)
{
    relacionados();
    if (DComplementoVU != 1)
        return;
    const QVariantList llave{lFolio, sSerie.trimmed()};
    adjuntar(at(QStringLiteral("SubComplementoVU")), QStringLiteral("ArComplementoVU"),
             filas(QStringLiteral("SELECT * FROM VEHICULOS_USADOS WHERE FOLIO = ? AND SERIE = ?"), llave));
    adjuntar(at(QStringLiteral("SubComplementoVA")), QStringLiteral("ArDatosAduanalesVU"),
             filas(QStringLiteral("SELECT * FROM VEHICULOS_ADUANEROS WHERE FOLIO = ? AND SERIE = ?"), llave));
}

void ArFactura33VU::formatoPie2(FormatContext&)
{
    totalesReducidos();
}

ResultadoImpresion ImprimirFacturaVehiculoUsado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                                const ServiciosImpresion& servicios)
{
    ServiciosImpresion s = servicios;
    s.crearDiseno = [crear = servicios.crearDiseno](const QString&) {
        return crear ? crear(QStringLiteral("ArFactura33VU")) : nullptr;
    };
    return ImprimirFactura(args, LeerImpresionFactura(db, args, rutaRegeneracion), s);
}

} // namespace nuv::printing
