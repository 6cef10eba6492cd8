#pragma once
// The printed CFDI 3.2 credit, debit or discount note: the 3.3 note's
// design without per-line taxes, customs blocks or related CFDIs, the
// withholding caption from the lines and the stamp's cadena in the TFD 1.0
// form, and the 3.2 verification QR.

#include "printing/Nota33.h"

#include "printing/variants/FrameVariante.h"

namespace nuv::printing {

class ArNotas32 : public ArNotas33 {
public:
    explicit ArNotas32(db::Db& db);

protected:
    void reportStart() override;
    // The 3.2 verification text.
    FormaQR formaQR() const override { return FormaQR::Cfdi32; }
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    // `opcion` alone decides: 1 writes the PDF and closes.
    void reportEnd() override
    {
        FinVariante(*this);
        ArNotas33::reportEnd();
    }
};

} // namespace nuv::printing
