#pragma once
// The printed CFDI 3.3 payment receipt (payments complement 1.0): one band
// per payment with its bank and SPEI data, the documents each payment
// settles, the receipt's related CFDIs, and the stamp footer.

#include "printing/ConsultaImpresion.h"
#include "printing/Eventos33.h"

namespace nuv::printing {

// One row per payment of a stored 3.3 receipt (RECEPCION_PAGOS in PARTIDA
// order), each with the receipt's header and stamp columns. No rows while
// the receipt is not stamped or has no payment.
// A receipt kept with the invoices is read from FACTURAS/DETFAC.
FilasImpresion ConsultaPago33(db::Db& db, const QString& serie, qint32 folio, const QString& tabla = QStringLiteral("PAGOS"),
                              const QString& detalle = QStringLiteral("DETPAGOS"));

// Geometry of a payment's band: it ends at the top of the bank block when the
// payment has no bank data, at the top of the SPEI block when it has bank
// data and no SPEI data, and keeps its full height otherwise.
struct BandaPago33 {
    bool banco = true;
    bool spei = true;
    double alto = 0;
};
BandaPago33 BandaPago(bool conDatosBanco, bool conDatosSpei);

// An amount of the receipt: two to six decimals, grouped, with the euro or
// the peso sign.
QString ImportePago33(const QVariant& valor, bool euro);

class ArPago33 : public ArEventos33 {
public:
    explicit ArPago33(db::Db& db, const QString& diseno = QStringLiteral("ArPago33"));

protected:
    void reportStart() override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie1(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
    void formatoPago(report::FormatContext& ctx);
    // Whether a payment's or a settled document's currency text prints
    // its amounts with the euro sign.
    virtual bool monedaPagoEuro(const QString& moneda) const;

    // False: every amount with the peso sign (the preview).
    bool m_euros = true;

private:
    double m_altoDetalle = 0;
    double m_altoRelacionados = 0;
    bool m_documentosEnganchados = false;
};

// A receipt saved only to be previewed: titled "VISTA PREVIA", amounts in
// pesos, and nothing exported or closed at its end.
class ArPago33Preview : public ArPago33 {
public:
    explicit ArPago33Preview(db::Db& db);
    // The same over another preview design.
    ArPago33Preview(db::Db& db, const QString& diseno);

protected:
    void reportEnd() override {}
};

} // namespace nuv::printing
