#pragma once
// Payment receipts made as the receipt window makes them, in a company built
// by EmpresaReal: a "Pagos" series through the series editor, invoices
// through the invoice capture, each payment's related documents staged with
// the taxes of the part paid, and the receipt's save.

#include "EmpresaReal.h"
#include "pagos/GuardadoPago.h"

#include <optional>

namespace nuv::test {

class PagosReal {
public:
    explicit PagosReal(EmpresaReal &emp) : m_emp(emp) {}

    // Series "P" of payment receipts and articles IVA0-1 (IVA 0 %) and EXE-1
    // (IVA exempt).
    bool preparar(QString *error);

    struct Docto {
        EmpresaReal::Guardado factura;
        text::Decimal pagado;
        // Units of the invoice's currency per unit of the payment's; empty: 1.
        std::optional<text::Decimal> equivalencia;
    };
    struct Pago {
        QDate fecha = QDate(2025, 3, 10);
        QString forma = QStringLiteral("03");
        QString moneda = QStringLiteral("MXN");
        text::Decimal tipoCambio = text::Decimal(1);
        std::optional<text::Decimal> monto; // empty: what the documents add up to
        QString numOperacion, ctaOrdenante, rfcEmisorCtaOrd;
        QList<Docto> doctos;
    };

    // A capture with its payments numbered 1, 2, ... and their documents
    // staged; the folio of previous instalments and the balance come from
    // the receipts already saved.
    std::optional<pagos::CapturaPago> capturar(const QList<Pago> &pagos, QString *error);
    pagos::ResultadoGuardadoPago guardar(const pagos::CapturaPago &c, const QDateTime &ahoraUtc = {},
                                         bool revisar = false);
    // Capture and save in one go; folio 0 and the reason when refused.
    EmpresaReal::Guardado recibo(const QList<Pago> &pagos, QString *error, const QDateTime &ahoraUtc = {});

    cfdi40::ResultadoGeneracion genera(const EmpresaReal::Guardado &g) const;

    // The invoice's folio fiscal for this run.
    static QString uuidDe(const EmpresaReal::Guardado &factura);

private:
    bool agregaArticulo(const QString &clave, const QString &tipoFactor, const QString &tasa, QString *error);

    EmpresaReal &m_emp;
};

} // namespace nuv::test
