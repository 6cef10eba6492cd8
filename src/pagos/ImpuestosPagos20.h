#pragma once
// Taxes of a payment receipt: the related documents' taxes staged from the
// paid invoices (their share of what is paid), the payment-level summary
// (ImpuestosP) and the receipt's totals in pesos (Totales).

#include "pagos/Pagos20.h"

#include <QList>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::pagos {

inline const QString kTraslado = QStringLiteral("Traslado");
inline const QString kRetencion = QStringLiteral("Retencion");

// One tax row of a related document, in the document's currency.
struct FilaImpuestoDR {
    QString tipo;       // kTraslado / kRetencion
    QString impuesto;   // SAT key
    QString tipoFactor; // Tasa, Cuota, Exento
    std::optional<Decimal> tasaOCuota;
    Decimal base;
    std::optional<Decimal> importe;
};

// A related document as its payment's taxes see it.
struct DoctoImpuestos {
    std::optional<Decimal> equivalencia; // units of the document's currency per unit of the payment's
    QString objetoImpDR;
    QList<FilaImpuestoDR> impuestos;
};

struct ImpuestosP20 {
    QList<RetencionP20> retenciones; // one per tax
    QList<TrasladoP20> traslados;    // one per tax, factor and rate
};

// ImpuestosP of one payment: each document's taxes brought into the
// payment's currency (divided by its equivalence), summed unrounded per
// group and rounded once to six decimals. Documents whose ObjetoImpDR is
// not "02" carry no taxes and are left out. False with *error when a
// document with taxes has no usable equivalence.
bool CalcularImpuestosP(const QList<DoctoImpuestos> &doctos, ImpuestosP20 *out, QString *error);

// What the totals need of one payment.
struct PagoParaTotales {
    QString monedaP;
    Decimal tipoCambioP; // ignored for pesos
    Decimal monto;
    ImpuestosP20 impuestos;
};

// pago20:Totales in pesos: each payment's ImpuestosP and amount times its
// exchange rate, summed unrounded and rounded once to two decimals. A total
// that is zero is left out; the 0 % tax goes with its base.
TotalesPagos20 CalcularTotalesPagos(const QList<PagoParaTotales> &pagos);

// The share of a document's tax base that an amount paid covers:
// base x pagado / referencia, six decimals.
Decimal BaseProporcional(const Decimal &base, const Decimal &pagado, const Decimal &referencia);

// Stages, for related document partidaDR of payment controlRP of the capture
// (folioTemp, usuario), the taxes of the saved invoice serieF/folioF grouped
// by kind, tax, factor and rate, each base the share of the invoice's total
// that impPagado covers and each amount that base times the rate. The
// document's earlier staged taxes are replaced. An invoice without taxes
// stages nothing, nor does a document that is not an invoice, nor a tax the
// tax catalogue does not know. False with *error (nothing changed) on a failure.
bool ResumenImpuestosDocumento(db::Db &db, const QString &serieF, qint64 folioF, qint32 folioTemp,
                               const QString &usuario, int controlRP, int partidaDR, const Decimal &impPagado,
                               QString *error);

// The saved invoice serieF/folioF as the detail of a related document
// scales its taxes from it: its total (absent when it is not an invoice of
// this company) and, for each tax row given, the whole base of the invoice's
// taxes of the same kind, tax, factor and rate (absent when it has none).
struct BasesFactura {
    std::optional<Decimal> total;
    QList<std::optional<Decimal>> bases;
};
std::optional<BasesFactura> BasesEnFactura(db::Db &db, const QString &serieF, qint64 folioF,
                                           const QList<FilaImpuestoDR> &filas, QString *error);

// Replaces the staged taxes of one related document of a capture with
// filas, numbered from 1; all or nothing.
bool EscalonarImpuestosDR(db::Db &db, qint32 folioTemp, const QString &usuario, int controlRP, int partidaDR,
                          const QList<FilaImpuestoDR> &filas, QString *error);
// The staged taxes of one related document, in their order; the tax as
// staged.
std::optional<QList<FilaImpuestoDR>> ImpuestosEscalonadosDR(db::Db &db, qint32 folioTemp, const QString &usuario,
                                                            int controlRP, int partidaDR, QString *error);

// Writes IMPUESTOS_TRASLADOSP / IMPUESTOS_RETENCIONESP of the payment whose
// number is controlRP and whose line is partidaRP, from the stored
// related-document taxes of that payment number; earlier rows of that line
// are replaced.
bool GuardarImpuestosP(db::Db &db, const QString &serie, qint64 folio, int controlRP, int partidaRP, QString *error);

// The receipt's totals from its stored payments and payment-level taxes.
std::optional<TotalesPagos20> TotalesGuardados(db::Db &db, const QString &serie, qint64 folio, QString *error);

// The totals of a capture from its staged rows, as the list of payments
// shows them while it is edited.
struct PagoEnLista {
    int controlRP = 0;
    QString monedaP;
    Decimal tipoCambioP, monto;
};
std::optional<TotalesPagos20> TotalesEscalonados(db::Db &db, qint32 folioTemp, const QString &usuario,
                                                 const QList<PagoEnLista> &pagos, QString *error);

// The list of payments' two-decimal cut of an amount: a value written with
// at most two decimals is kept; with more, a third decimal of 0 to 5 cuts
// the rest (the whole part rounded down, then the first two decimals), one
// of 6 to 9 rounds to two decimals. 1.235 gives 1.23, 1.236 gives 1.24 and
// -1.235 gives -1.24.
double TruncarDecimales(double valor);

} // namespace nuv::pagos
