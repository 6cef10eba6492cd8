#include "printing/Vehiculo33.h"

namespace nuv::printing {

using report::FormatContext;

ArFactura33VU::ArFactura33VU(db::Db& db, const QString& diseno) : ArFactura33INE(db, diseno)
{
}

ArFactura33VUPreview::ArFactura33VUPreview(db::Db& db) : ArFactura33VU(db, QStringLiteral("ArFactura33VUPreview"))
{
}

void ArFactura33VUPreview::reportEnd()
{
    IsPreview = false;
    MustStateOpen = true;
    ArFactura33INE::reportEnd();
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
    // Rows that do not say which complement they carry print the vehicle on
    // the printout; the preview then keeps what earlier lines said.
    const QVariant c = ctx.value(QStringLiteral("complemento"));
    if (!ctx.hasColumn(QStringLiteral("complemento")) ? sinColumnaEsVehiculo()
                                                      : !c.isNull() && c.toString() == QLatin1String("VEHICULOSUSADOS"))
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

namespace {

ResultadoImpresion imprimirVU(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                              const ServiciosImpresion& servicios, const QString& diseno)
{
    ServiciosImpresion s = ServiciosFacturaComplemento(servicios);
    s.crearDiseno = [crear = servicios.crearDiseno, diseno](const QString&) { return crear ? crear(diseno) : nullptr; };
    return ImprimirFactura(args, LeerImpresionFacturaComplemento(db, args, rutaRegeneracion), s);
}

} // namespace

ResultadoImpresion ImprimirFacturaVehiculoUsado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                                const ServiciosImpresion& servicios)
{
    return imprimirVU(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFactura33VU"));
}

ResultadoImpresion VistaPreviaFacturaVehiculoUsado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                                   const ServiciosImpresion& servicios)
{
    return imprimirVU(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFactura33VUPreview"));
}

} // namespace nuv::printing
