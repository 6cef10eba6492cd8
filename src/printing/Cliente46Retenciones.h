#pragma once
// A second layout of the withholding constancy: the data of the 1.0 layout
// (the issuer's CURP among the header data) laid out in bands: the lines
// under "IMPUESTOS RETENIDOS", one block per complement (dividends,
// interest, payments abroad), then totals, seals and QR code. A complement
// the receipt has no row of takes no room, and a receipt without lines
// prints no line band. The preview twin writes nothing and stays open.

#include "printing/ImprimirRetenciones.h"

namespace nuv::printing {

// "01 - ISR", "02 - IVA", "03 - IEPS" for the 1.0 tax codes; any other text
// as it stands.
QString TextoImpuestoRetenido(const QString& clave);

class ArRetencionesV2 : public ArRetenciones20 {
public:
    explicit ArRetencionesV2(db::Db& db, const QString& diseno = QStringLiteral("ArRetencionesV2"));

protected:
    void reportStart() override;
    void reportEnd() override;

private:
    bool tieneFilas(const QString& tabla);
    void formatoLinea(report::FormatContext& ctx);
    void formatoComplementos(report::FormatContext& ctx);
};

class ArRetencionesV2Preview : public ArRetencionesV2 {
public:
    explicit ArRetencionesV2Preview(db::Db& db);

protected:
    void reportEnd() override;
};

// Opens ArRetencionesV2 (ArRetencionesV2Preview when args.vistaPrevia) on a
// stored receipt with the rows and issuer data of the 1.0 driver; opcion 1
// writes the PDF and closes.
ResultadoImpresion ImprimirRetencionesV2(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios = {});

} // namespace nuv::printing
