#pragma once
// One customer's copy of the printed CFDI 3.3 invoice and its preview twin.
// They print as the 3.3 invoice does, with the customer's own copies of the
// per-line blocks (taxes, customs data, property account) and of the related
// CFDI block, the account number beside the observations, and without the
// foreign-trade, Carta Porte or IEDU blocks. The invoice writes its PDF and
// closes only when its creator sets opcion to 1; the preview never writes
// one and leaves its rows to the preview's rolled-back transaction.

#include "printing/Factura33.h"

#include <memory>

namespace nuv::printing {

class ArFactura33QUVR781115KJ2 : public ArFactura33 {
public:
    explicit ArFactura33QUVR781115KJ2(db::Db& db, const QString& diseno = QStringLiteral("ArFactura33QUVR781115KJ2"));

protected:
    void reportStart() override;
    void reportEnd() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    QString disenoSubreporte(const QString& nombre) const override { return DisenoDeFamilia(nombre, QStringLiteral("QUVR781115KJ2")); }
    // Without the invoice's row the tax summary keeps its plain numbers.
    bool mascaraSinMoneda() const override { return false; }
    // The report footer holds nothing in the invoice: it takes no room.
    virtual void formatoPieReporte(report::FormatContext& ctx);

private:
    bool m_relacionadosEnganchados = false;
};

class ArFactura33PreviewQUVR781115KJ2 : public ArFactura33QUVR781115KJ2 {
public:
    explicit ArFactura33PreviewQUVR781115KJ2(db::Db& db);

protected:
    void reportEnd() override;
    void formatoPieReporte(report::FormatContext&) override {}
};

// The customer's copy of the paid-documents block of a payment receipt: the
// previous balance, amount paid and remaining balance of each document with
// two to six decimals and the sign of the document's own currency.
void EnganchaDocRelPagosQUVR781115KJ2(report::Report& r);

// The customer layouts by name on this connection ("ArFactura33QUVR781115KJ2",
// "ArFactura33PreviewQUVR781115KJ2", "ArNotas33Fixed"); null for another name.
std::shared_ptr<ReporteDocumento> CrearDisenoCliente46(db::Db& db, const QString& nombre);

} // namespace nuv::printing
