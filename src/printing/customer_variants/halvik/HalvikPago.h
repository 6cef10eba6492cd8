#pragma once
// The customer's own 3.3 payment receipt layout and its preview twin: the
// 3.3 receipt plus the customer's design, its own block of the documents a
// payment settles and the customer's related-CFDI block. Only the text
// "Euro" is a euro amount, for the payment and for each document it settles.

#include "printing/Pago33.h"
#include "printing/customer_variants/halvik/HalvikFrame.h"

namespace nuv::printing {

class ArPago33Halvik : public MarcoHalvik<ArPago33, false> {
public:
    explicit ArPago33Halvik(db::Db& db, const QString& diseno = QStringLiteral("ArPago33Halvik"));

protected:
    void reportStart() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    // The footer keeps its designed places: observations, then the seal
    // block inside its frame.
    void formatoPie2(report::FormatContext& ctx) override;
    // The page the opener names as the last (paginas) shows the seal
    // block's texts; the pages before it lose the issuer seal's caption.
    void formatoPiePagina(report::FormatContext& ctx) override;
    bool monedaPagoEuro(const QString& moneda) const override;
};

// Titled "VISTA PREVIA"; the payment's amount always with the peso sign
// while each settled document keeps the sign of its own currency; nothing
// exported at its end.
class ArPago33PreviewHalvik : public ArPago33Halvik {
public:
    explicit ArPago33PreviewHalvik(db::Db& db);

protected:
    void reportEnd() override {}
};

} // namespace nuv::printing
