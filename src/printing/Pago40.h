#pragma once
// The printed CFDI 4.0 payment receipt: the invoice's header and stamp block
// with the payments complement underneath, drawn by a tree of blocks (the
// totals, one block per payment with its taxes and the documents it pays,
// and the taxes of each paid document).

#include "printing/Factura40.h"

#include <QPointF>
#include <array>
#include <optional>

namespace nuv::printing {

// The totals of the complement, in the order they fill the grid.
constexpr int kTotalesPago = 11;

// Where the shown totals stand (row by row, left to right, without gaps, on
// the grid's own positions) and how high the block becomes.
struct PlanTotalesPago {
    std::array<std::optional<QPointF>, kTotalesPago> posiciones;
    double alto = 0;
};
PlanTotalesPago PlanearTotalesPago(const std::array<bool, kTotalesPago>& mostrados);

// Places of one payment's blocks: the bank data collapse when the payment has
// no operation number, and the taxes and documents move up under it.
struct AcomodoPago {
    bool banco = true;
    double altoBanco = 0;
    double topImpuestos = 0;
    double topDocumentos = 0;
    double altoDetalle = 0;
};
AcomodoPago AcomodarPago(bool conNumOperacion);

class ArPago40 : public ArFactura40 {
public:
    explicit ArPago40(db::Db& db);

protected:
    void reportStart() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPie3(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;

private:
    // A block of the tree, made with its hooks on first use and kept.
    std::shared_ptr<report::Report> bloque(const QString& nombre);
    void ganchos(const QString& nombre, report::Report& r);

    void formatoTotales(report::FormatContext& ctx);
    void formatoPago(report::FormatContext& ctx);
    void formatoDocumento(report::FormatContext& ctx);
    void formatoImpuestosPago(report::FormatContext& ctx);
    void formatoImpuestosDocumento(report::FormatContext& ctx);

    QHash<QString, std::shared_ptr<report::Report>> m_bloques;
};

} // namespace nuv::printing
