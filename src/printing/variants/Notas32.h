#pragma once
// The printed CFDI 3.2 credit, debit or discount note: the 3.3 note's
// header and lines without per-line taxes, customs blocks or related CFDIs;
// its own footer box at the bottom of every page (amount in words, payment
// data, QR, seals, the stamp's cadena in the TFD 1.0 form, totals); the
// addenda after a page break; the 3.2 verification QR.

#include "printing/Nota33.h"

#include "printing/variants/FrameVariante.h"

namespace nuv::printing {

class ArNotas32 : public ArNotas33, public AjustesVariante {
public:
    explicit ArNotas32(db::Db& db);

protected:
    void reportStart() override;
    // The header prints the design's title and the place of issue as the
    // caller gave it; the note drivers' heading has no place on this design.
    void formatoEncabezado(report::FormatContext&) override;
    // The 3.2 verification text.
    FormaQR formaQR() const override { return FormaQR::Cfdi32; }
    // The line band's own two rules: the addenda's page break and the
    // withholding row's caption.
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    // The footer box on every page; its captions and first amounts on the
    // first page only.
    void formatoPiePagina(report::FormatContext& ctx) override;
    // `opcion` alone decides: 1 writes the PDF and closes.
    void reportEnd() override
    {
        FinVariante(*this);
        ArNotas33::reportEnd();
    }
};

} // namespace nuv::printing
