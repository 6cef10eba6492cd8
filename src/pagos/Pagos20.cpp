/*
 * Writes the payments complement by walking a finished Pagos20 model through a Salida.
 * NodoPagos20::emitir opens the root node, then writes the totals and each payment; a payment
 * writes its related documents with their taxes and ends with its own tax summary. Nothing is
 * calculated here beyond formatting decimals, so the values must arrive ready. The order of the
 * calls is the order of the output, so moving a line changes both the XML and the cadena.
 */
#include "pagos/Pagos20.h"

#include <algorithm>

namespace nuv::pagos {

namespace {

using cfdi40::Salida;

QString dos(const Decimal &v) { return cifra(v, 2); }
QString seis(const Decimal &v) { return cifra(v, 6); }

// An amount of a payment or of a related document: two decimals. A currency
// with fewer takes no more than it admits; an amount that needs the third or
// fourth decimal its currency admits keeps them, so it is not misstated.
QString importeMoneda(const Decimal &v, int decimales)
{
    // With 3 decimals admitted, 1.250 equals its two-decimal rounding and is written "1.25", while
    // 1.255 does not and is written "1.255". With 0 decimals admitted, the minimum of 0 and 2
    // gives "1500" for 1500.
    if (decimales < 2 || v.round(2) == v)
        return cifra(v, std::min(decimales, 2));
    return cifra(v, decimales);
}

void total(Salida &s, QStringView nombre, const std::optional<Decimal> &v)
{
    // An absent total differs from a zero one: absent writes no attribute, while a zero that is
    // present is written as "0.00".
    if (v)
        s.atributo(nombre, dos(*v));
}

void totales(Salida &s, const TotalesPagos20 &t)
{
    s.abrir(u"pago20:Totales");
    total(s, u"TotalRetencionesIVA", t.retencionesIVA);
    total(s, u"TotalRetencionesISR", t.retencionesISR);
    total(s, u"TotalRetencionesIEPS", t.retencionesIEPS);
    total(s, u"TotalTrasladosBaseIVA16", t.baseIVA16);
    total(s, u"TotalTrasladosImpuestoIVA16", t.impuestoIVA16);
    total(s, u"TotalTrasladosBaseIVA8", t.baseIVA8);
    total(s, u"TotalTrasladosImpuestoIVA8", t.impuestoIVA8);
    total(s, u"TotalTrasladosBaseIVA0", t.baseIVA0);
    total(s, u"TotalTrasladosImpuestoIVA0", t.impuestoIVA0);
    total(s, u"TotalTrasladosBaseIVAExento", t.baseIVAExento);
    s.atributo(u"MontoTotalPagos", dos(t.montoTotalPagos));
    s.cerrar();
}

// RetencionDR, TrasladoDR (sufijo "DR") and TrasladoP ("P").
void impuesto(Salida &s, QStringView elemento, QStringView sufijo, const ImpuestoPago20 &i)
{
    // The same five attributes serve documents and payments; the suffix makes the name, so "Base"
    // becomes "BaseDR" or "BaseP".
    const auto nombre = [sufijo](QStringView n) { return n.toString().append(sufijo); };
    s.abrir(elemento);
    s.atributo(nombre(u"Base"), seis(i.base));
    s.atributo(nombre(u"Impuesto"), i.impuesto);
    s.atributo(nombre(u"TipoFactor"), i.tipoFactor);
    // An exempt transfer has neither rate nor amount, so both attributes are left out instead of
    // being written as zero.
    if (i.tasaOCuota)
        s.atributo(nombre(u"TasaOCuota"), seis(*i.tasaOCuota));
    if (i.importe)
        s.atributo(nombre(u"Importe"), seis(*i.importe));
    s.cerrar();
}

void docto(Salida &s, const DoctoRelacionado20 &d)
{
    s.abrir(u"pago20:DoctoRelacionado");
    s.atributo(u"IdDocumento", d.idDocumento);
    s.opcional(u"Serie", d.serie);
    s.opcional(u"Folio", d.folio);
    s.atributo(u"MonedaDR", d.monedaDR);
    s.atributo(u"EquivalenciaDR", d.equivalenciaDR);
    s.atributo(u"NumParcialidad", QString::number(d.numParcialidad));
    s.atributo(u"ImpSaldoAnt", importeMoneda(d.impSaldoAnt, d.decimales));
    s.atributo(u"ImpPagado", importeMoneda(d.impPagado, d.decimales));
    s.atributo(u"ImpSaldoInsoluto", importeMoneda(d.impSaldoInsoluto, d.decimales));
    s.atributo(u"ObjetoImpDR", d.objetoImpDR);
    // The flag decides whether the tax node is opened, not the lists; each inner group is opened
    // only when its list has rows, withheld taxes before transferred ones.
    if (d.conImpuestos) {
        s.abrir(u"pago20:ImpuestosDR");
        if (!d.retenciones.isEmpty()) {
            s.abrir(u"pago20:RetencionesDR");
            for (const auto &i : d.retenciones)
                impuesto(s, u"pago20:RetencionDR", u"DR", i);
            s.cerrar();
        }
        if (!d.traslados.isEmpty()) {
            s.abrir(u"pago20:TrasladosDR");
            for (const auto &i : d.traslados)
                impuesto(s, u"pago20:TrasladoDR", u"DR", i);
            s.cerrar();
        }
        s.cerrar();
    }
    s.cerrar();
}

void impuestosP(Salida &s, const Pago20 &p)
{
    // Without this return a payment with no taxes would get an empty ImpuestosP node.
    if (p.retencionesP.isEmpty() && p.trasladosP.isEmpty())
        return;
    s.abrir(u"pago20:ImpuestosP");
    if (!p.retencionesP.isEmpty()) {
        s.abrir(u"pago20:RetencionesP");
        // A withheld tax of a payment has just a key and an amount, so it is written here and not
        // through impuesto(), which writes a base and a factor too.
        for (const auto &r : p.retencionesP) {
            s.abrir(u"pago20:RetencionP");
            s.atributo(u"ImpuestoP", r.impuesto);
            s.atributo(u"ImporteP", seis(r.importe));
            s.cerrar();
        }
        s.cerrar();
    }
    if (!p.trasladosP.isEmpty()) {
        s.abrir(u"pago20:TrasladosP");
        for (const auto &t : p.trasladosP)
            impuesto(s, u"pago20:TrasladoP", u"P", t);
        s.cerrar();
    }
    s.cerrar();
}

void pago(Salida &s, const Pago20 &p)
{
    s.abrir(u"pago20:Pago");
    s.atributo(u"FechaPago", p.fechaPago.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    s.atributo(u"FormaDePagoP", p.formaDePagoP);
    s.atributo(u"MonedaP", p.monedaP);
    s.opcional(u"TipoCambioP", p.tipoCambioP);
    s.atributo(u"Monto", importeMoneda(p.monto, p.decimales));
    s.opcional(u"NumOperacion", p.numOperacion);
    s.opcional(u"RfcEmisorCtaOrd", p.rfcEmisorCtaOrd);
    s.opcional(u"NomBancoOrdExt", p.nomBancoOrdExt);
    s.opcional(u"CtaOrdenante", p.ctaOrdenante);
    s.opcional(u"RfcEmisorCtaBen", p.rfcEmisorCtaBen);
    s.opcional(u"CtaBeneficiario", p.ctaBeneficiario);
    s.opcional(u"TipoCadPago", p.tipoCadPago);
    s.opcional(u"CertPago", p.certPago);
    s.opcional(u"CadPago", p.cadPago);
    s.opcional(u"SelloPago", p.selloPago);
    // The related documents come before the payment's tax summary, and both stay inside the Pago
    // node that the last cerrar() closes.
    for (const auto &d : p.doctos)
        docto(s, d);
    impuestosP(s, p);
    s.cerrar();
}

} // namespace

void NodoPagos20::emitir(Salida &s) const
{
    s.sangria(1);
    s.abrir(u"pago20:Pagos");
    s.atributo(u"Version", QStringLiteral("2.0"));
    totales(s, m_p.totales);
    for (const auto &p : m_p.pagos)
        pago(s, p);
    s.cerrar();
}

} // namespace nuv::pagos
