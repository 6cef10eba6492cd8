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
    void formatoPiePagina(report::FormatContext& ctx) override;
    // The transfer's rows are read under the serie as handed over; trailing
    // blanks do not count in the comparison, as in a padded text column.
    QString serieFilas() const override;
    // Euro by the currency's names "Euro", "EUROS" and "E" only.
    bool monedaEsEuro(const QString& moneda) const override;
    // The exchange rate prints as stored.
    bool tipoCambioDeMoneda() const override { return false; }

private:
    // The captions the page footer of the estimated last page shows in a
    // footer laid out after it.
    void mostrarTrasUltimaPagina();
};

} // namespace nuv::printing
