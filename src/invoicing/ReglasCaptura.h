#pragma once
// Rules the capture window applies while its fields are edited: form of
// payment from the payment method, currency mask, exchange rate, export-key
// warning and the receiver's address from its postal code.

#include "invoicing/Documento.h"

#include <QStringList>
#include <array>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

// "PPD - Pago en parcialidades o diferido" forces "99 - Por definir"; any
// other method empties the form of payment.
QString FormaPagoPorMetodo(const QString &metodoPago);

// The on-screen money mask of a currency with that many decimals.
QString MascaraMoneda(int decimales);

// Leaving the currency: "MXN" and "XXX" take rate 1 (returned); another
// currency with rate 0 gets the message in *aviso.
std::optional<Decimal> ReglaTipoCambio(const QString &claveMoneda, const Decimal &tipoCambio, QString *aviso);

// Export key "02" without the foreign-trade complement: the warning; else "".
QString AvisoExportacion(const QString &exportacion, const QString &complementos);

// The check an amount box of the document makes when it is left, by the
// box's name: the message that refuses its amount against the total the
// window shows then (the box goes back to 0), or "" when the amount stands.
// The discount and the withholdings may not take the total below zero, the
// IEPS and the subtotal not above 9,999,999,999,999.99.
QString RechazoImporte(const QString &caja, const Decimal &total, const Decimal &importe);

// Lists and chosen texts of the receiver's address for a postal code.
struct DomicilioPostal {
    QStringList estados, municipios, localidades, colonias;
    // Text of each combo: the first entry, or "" when none.
    QString estado() const { return estados.value(0); }
    QString municipio() const { return municipios.value(0); }
    QString localidad() const { return localidades.value(0); }
    QString colonia() const { return colonias.value(0); }
};
// Nothing for an empty code, a country other than Mexico or a code that is
// not in the catalogue.
std::optional<DomicilioPostal> ConsultaCodigoPostal(db::Db &db, const QString &codigoPostal, const QString &pais);

} // namespace nuv::invoicing

namespace nuv::invoicing {

// The first list entry that begins with the typed text, letter case ignored.
std::optional<QString> Autocompletar(const QStringList &lista, const QString &texto);

// A decimal number ("12", "-3", "1.5", "1e3"), blanks around it ignored.
bool EsNumero(const QString &texto);

// The UUID of a stored document by serie and folio, for the related-CFDI
// list; empty with the message in *mensaje when there is none or it is not
// stamped. A folio that is not a number gives nothing and no message.
QString BuscaUUIDRelacionado(db::Db &db, const QString &serie, const QString &folio, QString *mensaje);

} // namespace nuv::invoicing

namespace nuv::invoicing {

// Key filter of the payment-method box (after upper-casing): Enter,
// Backspace, A-Z, digits, "-", ".", "," and the space.
qint16 SoloLetras(qint16 codigo);

} // namespace nuv::invoicing

namespace nuv::invoicing {

// A legend of the issuer that a capture window writes into the document's
// header unless the user unticks it.
struct LeyendaEmisor {
    bool activa = false;
    QString texto; // empty when the switch is off
};
// Pagaré ("interest/term"), servicio, garantía, promociones and cupones, in
// that order, from VARSIS; nothing when it has no row.
std::optional<std::array<LeyendaEmisor, 5>> LeyendasEmisor(db::Db &db);

} // namespace nuv::invoicing
