#pragma once
// The printed CFDI 3.3 transfer: the transfer's lines with their property-tax
// accounts, the related CFDIs and the Carta Porte 2.0 block, and a footer
// with the totals, the tax summary by tax, the local taxes, the seals, the
// stamp's cadena and the QR code.

#include "printing/Eventos33.h"

namespace nuv::printing {

class ArTraslado33 : public ArEventos33 {
public:
    explicit ArTraslado33(db::Db& db);

protected:
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPie3(report::FormatContext& ctx) override;
};

} // namespace nuv::printing
