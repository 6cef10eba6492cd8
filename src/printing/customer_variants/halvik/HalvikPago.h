#pragma once
// The customer's own 3.3 payment receipt layout and its preview twin: the
// 3.3 receipt plus the customer's design, its own block of the documents a
// payment settles and the customer's related-CFDI block.

#include "printing/Pago33.h"

namespace nuv::printing {

class ArPago33Halvik : public ArPago33 {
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
    QString disenoSubreporte(const QString& nombre) const override;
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
