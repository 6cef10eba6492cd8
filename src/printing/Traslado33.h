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
    void reportStart() override;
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
    // Transferred taxes by factor type and tax, withheld ones by tax, of the
    // taxes the catalogue describes.
    void resumenImpuestos();
    // "Metodo de Pago:" 90 twips under `inicio`, the seals and the stamp's
    // cadena each under the one before, the QR beside them.
    void bloqueTimbre(report::FormatContext& ctx, qint16 inicio);

    // Once a line without a property-tax account has made the band 585
    // twips high, the later lines keep that height.
    bool m_detalleCorto = false;
    // The page footer of the estimated last page found a receipt to the
    // general public without break-down: a totals footer formatted after it
    // shows its subtotal, discount and tax as "0.00".
    bool m_cerosPublico = false;
};

} // namespace nuv::printing
