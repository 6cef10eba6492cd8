#pragma once
// The SAT's closed lists that decide what a CFDI 4.0 or a withholding
// receipt may combine, with the columns the company tables do not keep
// (which person a regime or use applies to, the bank fields a payment form
// allows, the rates a tax admits). Open catalogues (currencies, units,
// tariff fractions) stay in the company database.

#include "platform/text/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::cfdi40 {

enum class Persona { Desconocida, Fisica, Moral };

// By the RFC's length, as the SAT tells them apart: 12 a company, 13 an individual.
Persona PersonaDeRfc(const QString &rfc);

struct RegimenFiscalSat {
    QString clave;
    bool fisica = false, moral = false;
};
const RegimenFiscalSat *RegimenFiscalSat40(const QString &clave);
// Whether a regime applies to the person the RFC names (unknown RFC or regime: true).
bool RegimenAplicaARfc(const QString &regimen, const QString &rfc);

struct UsoCfdiSat {
    QString clave;
    bool fisica = false, moral = false;
    QStringList regimenes; // receiver regimes it admits
};
const UsoCfdiSat *UsoCfdiSat40(const QString &clave);

struct FormaPagoSat {
    QString clave;
    bool rfcOrdenante = false, cuentaOrdenante = false, rfcBeneficiario = false, cuentaBeneficiario = false,
         tipoCadena = false;
    QString patronOrdenante, patronBeneficiario; // XSD patterns; empty: any
};
const FormaPagoSat *FormaPagoSat40(const QString &clave);

// c_TasaOCuota: the rate or quota is listed for that tax ("001".."003"),
// factor and direction.
bool TasaOCuotaEnCatalogo(const QString &impuesto, const QString &factor, const text::Decimal &tasa, bool traslado);

// c_TipoRelacion of CFDI 4.0 ("01".."07").
bool TipoRelacion40(const QString &clave);
bool Periodicidad40(const QString &clave);
bool Meses40(const QString &clave);
bool ObjetoImp40(const QString &clave);
bool Exportacion40(const QString &clave);
bool MetodoPago40(const QString &clave);

// Retenciones 2.0.
bool ClaveRetencion20(const QString &clave);
bool Periodo20(const QString &mes); // "01".."12"
// c_Ejercicio: the years the catalogue lists as valid on the given day.
QList<int> EjerciciosVigentes20(const QDate &dia);
// c_TipoPagoRet: the tax ("001".."003") its column names; empty when unknown.
QString ImpuestoDeTipoPagoRet(const QString &tipoPago);

} // namespace nuv::cfdi40
