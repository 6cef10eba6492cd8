#pragma once
// The payments complement 1.0 of a stored 3.3 payment receipt, as it was
// sealed: values read and normalised once by the loader; the XML node and
// the cadena segment are one walk over it.

#include "cfdi40/Comprobante40.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace nuv::cfdi33 {

using text::Decimal;

inline const QString kCodigoPagos10 = QStringLiteral("CRPagos");

inline const cfdi40::EspacioNombres kEspacioPagos10{
    QStringLiteral("pago10"), QStringLiteral("http://www.sat.gob.mx/Pagos"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos10.xsd")};

struct DoctoRelacionado10 {
    QString idDocumento, serie; // serie empty: not written
    qint64 folio = 0;
    QString monedaDR;
    int decimalesDR = 2;
    std::optional<Decimal> tipoCambioDR;
    QString metodoDePagoDR;
    std::optional<qint64> numParcialidad;
    std::optional<Decimal> impSaldoAnt, impPagado, impSaldoInsoluto;
};

struct Pago10 {
    QDateTime fechaPago;
    QString formaDePagoP, monedaP;
    int decimalesP = 2;
    std::optional<Decimal> tipoCambioP;
    Decimal monto;
    QString numOperacion, rfcEmisorCtaOrd, nomBancoOrdExt, ctaOrdenante, rfcEmisorCtaBen, ctaBeneficiario;
    QString tipoCadPago, certPago, cadPago, selloPago; // all four or none
    QList<DoctoRelacionado10> doctos;
};

struct Pagos10 {
    QString version = QStringLiteral("1.0");
    QList<Pago10> pagos;
};

// pago10:Pagos inside the receipt's cfdi:Complemento.
class NodoPagos10 final : public cfdi40::NodoComplemento {
public:
    explicit NodoPagos10(Pagos10 p) : m_p(std::move(p)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioPagos10; }
    void emitir(cfdi40::Salida &salida) const override;
    int tabsDelComplemento() const override { return 0; }
    const Pagos10 &pagos() const { return m_p; }

private:
    Pagos10 m_p;
};

} // namespace nuv::cfdi33
