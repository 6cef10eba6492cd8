#pragma once
// The customer's printed CFDI 3.3 invoice and its preview twin: the 3.3
// invoice's hooks over the customer's layouts (ArFactura33Halvik.json and
// ArFactura33PreviewHalvik.json). What differs from the 3.3 invoice: the
// place of issue prints as the branch's city and state only, after the lines
// only the related CFDIs print (no complement blocks), the addenda print in
// their line order, a transferred IVA that nets to zero prints no line, and
// without the invoice's currency row the tax amounts stay plain numbers.

#include "printing/Factura33.h"
#include "printing/customer_variants/halvik/HalvikFrame.h"

#include <memory>

namespace nuv::printing {

template <class Base, bool VistaPrevia>
class FacturaHalvik : public MarcoHalvik<Base, VistaPrevia> {
public:
    template <class... Args>
    explicit FacturaHalvik(Args&&... args) : MarcoHalvik<Base, VistaPrevia>(std::forward<Args>(args)...)
    {
        this->ivaEnCeroOculto = true;
        this->impuestosLlanosSinMoneda = true;
    }

protected:
    void formatoEncabezado(report::FormatContext& ctx) override { this->lugarExpedicion(ctx, true); }
    void formatoPie1(report::FormatContext&) override { this->relacionados(); }
    QString ordenAddenda() const override { return QStringLiteral("A.PARTIDA"); }
};

class ArFactura33Halvik : public FacturaHalvik<ArFactura33, false> {
public:
    explicit ArFactura33Halvik(db::Db& db);
};

class ArFactura33PreviewHalvik : public FacturaHalvik<ArFactura33Preview, true> {
public:
    explicit ArFactura33PreviewHalvik(db::Db& db);
};

// "ArFactura33Halvik" or "ArFactura33PreviewHalvik" on this connection;
// null for another name.
std::shared_ptr<ReporteDocumento> CrearFacturaHalvik(db::Db& db, const QString& nombre);

} // namespace nuv::printing
