/*
 * Declares the nodes as plain data with three operations each, so that they can be filled field by
 * field and held by the receipt through their common base. espacio() tells which namespace and
 * schema a node brings, validar() lists what is wrong with it and emitir() writes it. Values a
 * node may leave out are optionals.
 */
#pragma once
// The three SAT complements a withholding receipt carries (dividendos,
// intereses and pagosaextranjeros, each version 1.0), as nodes rendered
// inside retenciones:Complemento through the receipt's output.

#include "retenciones/Retencion20.h"

namespace nuv::retenciones {

// Prefix, namespace and schema, in that order. The prefix must stay equal to the one spelled out
// in the element names that emitir writes.
inline const EspacioNombres kEspacioDividendos{
    QStringLiteral("dividendos"), QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/dividendos"),
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/dividendos/dividendos.xsd")};
inline const EspacioNombres kEspacioIntereses{
    QStringLiteral("intereses"), QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/intereses"),
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/intereses/intereses.xsd")};
inline const EspacioNombres kEspacioPagosExtranjeros{
    QStringLiteral("pagosaextranjeros"), QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/pagosaextranjeros"),
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/pagosaextranjeros/pagosaextranjeros.xsd")};

struct NodoDividendos final : NodoRetencion {
    QString cveTipDivOUtil; // "01".."06"
    // Written even when zero, unlike the optionals of this struct.
    Decimal montISRAcredRetMexico, montISRAcredRetExtranjero;
    std::optional<Decimal> montRetExtDivExt; // absent when zero
    QString tipoSocDistrDiv; // "Sociedad Nacional" / "Sociedad Extranjera"
    // proporcionRem decides on a whole child element, Remanente; the others decide on one
    // attribute each.
    std::optional<Decimal> montISRAcredNal, montDivAcumNal, montDivAcumExt, proporcionRem;

    EspacioNombres espacio() const override { return kEspacioDividendos; }
    using NodoRetencion::emitir;
    // The using line above keeps the base's own emitir overloads visible, which this override
    // would otherwise hide.
    void emitir(Salida &s, bool espacioPropio) const override;
    QStringList validar() const override;
};

struct NodoIntereses final : NodoRetencion {
    // These start empty, so a node nobody has filled is refused by validar.
    QString sistFinanciero, retiroAORESRetInt, operFinancDerivad; // "SI" / "NO"
    Decimal montIntNominal, montIntReal, perdida;

    EspacioNombres espacio() const override { return kEspacioIntereses; }
    using NodoRetencion::emitir;
    void emitir(Salida &s, bool espacioPropio) const override;
    QStringList validar() const override;
};

struct NodoPagosExtranjeros final : NodoRetencion {
    QString esBenefEfectDelCobro; // "SI" / "NO"
    struct NoBeneficiario {
        QString paisDeResidParaEfecFisc, conceptoPago, descripcionConcepto;
    };
    struct Beneficiario {
        QString rfc, curp, nomDenRazSocB, conceptoPago, descripcionConcepto;
    };
    // Each is present or absent on its own; validar looks only into those present.
    std::optional<NoBeneficiario> noBeneficiario;
    std::optional<Beneficiario> beneficiario;

    EspacioNombres espacio() const override { return kEspacioPagosExtranjeros; }
    using NodoRetencion::emitir;
    void emitir(Salida &s, bool espacioPropio) const override;
    QStringList validar() const override;
};

// %1 takes the reason, so each refusal names its complement first.
inline const QString kMsgDividendos = QStringLiteral("compl. Dividendos: %1");
inline const QString kMsgIntereses = QStringLiteral("compl. Intereses: %1");
inline const QString kMsgPagosExtranjero = QStringLiteral("compl. Pagos Extranjero: %1");

} // namespace nuv::retenciones
