#pragma once
// The printed invoice of the used-vehicle complement: the INE invoice's
// reduced plan with the vehicle and its customs documents after the lines.
// It writes its PDF and closes when its option is 1, else stays open.

#include "printing/INE33.h"

namespace nuv::printing {

class ArFactura33VU : public ArFactura33INE {
public:
    explicit ArFactura33VU(db::Db& db, const QString& diseno = QStringLiteral("ArFactura33VU"));

    // Set by the lines when the document carries the complement.
    qint16 DComplementoVU = 0;

protected:
    void reportStart() override;
    void reportEnd() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    // Whether lines without the complement column carry the vehicle.
    virtual bool sinColumnaEsVehiculo() const { return true; }
};

// The preview twin: titled "VISTA PREVIA", local taxes from the staged rows,
// "Euro" a euro currency too; it never exports or closes (the preview's
// transaction takes the provisional rows away).
class ArFactura33VUPreview : public ArFactura33VU {
public:
    explicit ArFactura33VUPreview(db::Db& db);

protected:
    void reportEnd() override;
    QString tablaLocales() const override { return QStringLiteral("TEMP_IMPLOCALES"); }
    bool sinColumnaEsVehiculo() const override { return false; }
};

// Prints a stored invoice with the used-vehicle complement on
// "ArFactura33VU" through the invoice driver.
ResultadoImpresion ImprimirFacturaVehiculoUsado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                                const ServiciosImpresion& servicios);
// The same on the preview twin "ArFactura33VUPreview".
ResultadoImpresion VistaPreviaFacturaVehiculoUsado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                                   const ServiciosImpresion& servicios);

} // namespace nuv::printing
