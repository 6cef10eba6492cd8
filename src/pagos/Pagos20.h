#pragma once
// The payments complement 2.0 of a payment receipt as it is written: every
// value read, checked and normalised once by the loader. The XML node and
// the cadena segment are one walk over this model through Salida.

#include "cfdi40/Comprobante40.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace nuv::pagos {

using text::Decimal;

inline const QString kCodigoPagos20 = QStringLiteral("CRPagos2.0");

inline const cfdi40::EspacioNombres kEspacioPagos20{
    QStringLiteral("pago20"), QStringLiteral("http://www.sat.gob.mx/Pagos20"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd")};

// In pesos, two decimals; an absent value is not written.
struct TotalesPagos20 {
    std::optional<Decimal> retencionesIVA, retencionesISR, retencionesIEPS;
    std::optional<Decimal> baseIVA16, impuestoIVA16, baseIVA8, impuestoIVA8, baseIVA0, impuestoIVA0, baseIVAExento;
    Decimal montoTotalPagos;
};

// A transferred or withheld tax of a related document (…DR) or a
// transferred tax of a payment (TrasladoP): the same five values.
struct ImpuestoPago20 {
    Decimal base;
    QString impuesto, tipoFactor;
    std::optional<Decimal> tasaOCuota, importe; // absent on an exempt transfer
};
using ImpuestoDR = ImpuestoPago20;
using TrasladoP20 = ImpuestoPago20;

struct DoctoRelacionado20 {
    QString idDocumento, serie, folio; // serie/folio empty: not written
    QString monedaDR;
    QString equivalenciaDR; // as written: "1" or six/ten decimals
    int numParcialidad = 0;
    Decimal impSaldoAnt, impPagado, impSaldoInsoluto; // already in the currency's decimals
    int decimales = 2; // of MonedaDR (c_Moneda): the three amounts carry that many
    QString objetoImpDR;
    bool conImpuestos = false; // ObjetoImpDR "02": pago20:ImpuestosDR is written
    QList<ImpuestoDR> retenciones, traslados;
};

struct RetencionP20 {
    QString impuesto;
    Decimal importe;
};

struct Pago20 {
    QDateTime fechaPago;
    QString formaDePagoP, monedaP;
    QString tipoCambioP; // as written: "1" for pesos, six decimals otherwise
    Decimal monto;       // already in the currency's decimals
    int decimales = 2;   // of MonedaP (c_Moneda): Monto carries that many
    QString numOperacion, rfcEmisorCtaOrd, nomBancoOrdExt, ctaOrdenante, rfcEmisorCtaBen, ctaBeneficiario;
    QString tipoCadPago, certPago, cadPago, selloPago; // all four or none
    QList<DoctoRelacionado20> doctos;
    QList<RetencionP20> retencionesP;
    QList<TrasladoP20> trasladosP;
};

struct Pagos20 {
    TotalesPagos20 totales;
    QList<Pago20> pagos;
};

// pago20:Pagos inside the receipt's cfdi:Complemento.
class NodoPagos20 final : public cfdi40::NodoComplemento {
public:
    explicit NodoPagos20(Pagos20 p) : m_p(std::move(p)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioPagos20; }
    bool lineaVaciaEnComplemento() const override { return true; }
    void emitir(cfdi40::Salida &salida) const override;
    const Pagos20 &pagos() const { return m_p; }

private:
    Pagos20 m_p;
};

// "0.00" etc.: the value with exactly that many decimals, half away from zero.
inline QString cifra(const Decimal &v, int decimales) { return v.toString(decimales); }

} // namespace nuv::pagos
