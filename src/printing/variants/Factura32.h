#pragma once
// The printed CFDI 3.2 invoice: the older 3.3 invoice's design without
// catalogue keys, INE box, local taxes or related CFDIs, its totals column
// showing IVA, ISR, both withholdings and IEPS, and the stamp's cadena in
// the TFD 1.0 form, and the 3.2 verification QR.

#include "printing/INE33.h"

#include "printing/variants/FrameVariante.h"

namespace nuv::printing {

class ArFactura32 : public ArFactura33INE, public AjustesVariante {
public:
    explicit ArFactura32(db::Db& db);

protected:
    void reportStart() override;
    // The 3.2 verification text.
    FormaQR formaQR() const override { return FormaQR::Cfdi32; }
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    // Only "EUROS" and "E", trimmed and with letter case counting.
    bool monedaEsEuro(const QString& moneda) const override
    {
        const QString m = moneda.trimmed();
        return m == QLatin1String("EUROS") || m == QLatin1String("E");
    }
    // `opcion` alone decides: 1 writes the PDF and closes.
    void reportEnd() override
    {
        FinVariante(*this);
        ArFactura33INE::reportEnd();
    }

private:
    // TOTAL under the rows of the totals column that are shown.
    void totalBajoLasFilas();
    double m_topTotal = 0; // where the design puts TOTAL
};

} // namespace nuv::printing
