/*
 * Walks a payments complement and hands it to the writer as one pago10:Pagos element, each payment
 * nested in it with its related documents. Values arrive already normalised, so the walk only
 * picks what to write and in which order. Since the XML node and the cadena segment come from this
 * one walk, moving or adding a call changes both, and a stored seal would no longer match.
 */
#include "cfdi33/Pagos10.h"

namespace nuv::cfdi33 {

using cfdi40::Salida;

namespace {

void docto(Salida &s, const DoctoRelacionado10 &d)
{
    s.sangria(1);
    s.abrir(u"pago10:DoctoRelacionado");
    s.atributo(u"IdDocumento", d.idDocumento);
    s.opcional(u"Serie", d.serie);
    // Written even when it is 0, unlike the serie.
    s.atributo(u"Folio", QString::number(d.folio));
    s.atributo(u"MonedaDR", d.monedaDR);
    if (d.tipoCambioDR)
        s.numero(u"TipoCambioDR", *d.tipoCambioDR, 6);
    s.atributo(u"MetodoDePagoDR", d.metodoDePagoDR);
    if (d.numParcialidad)
        s.atributo(u"NumParcialidad", QString::number(*d.numParcialidad));
    // The test is for presence, not for value: a balance of 0 on a fully paid document is still
    // written, while an unset one leaves no attribute.
    if (d.impSaldoAnt)
        s.numero(u"ImpSaldoAnt", *d.impSaldoAnt, d.decimalesDR);
    if (d.impPagado)
        s.numero(u"ImpPagado", *d.impPagado, d.decimalesDR);
    if (d.impSaldoInsoluto)
        s.numero(u"ImpSaldoInsoluto", *d.impSaldoInsoluto, d.decimalesDR);
    s.cerrar();
}

} // namespace

// This node's lines carry fixed tabs, not those of their depth, and its
// start tag ends in " >": the layout the 3.3 payment files always had.
void NodoPagos10::emitir(Salida &s) const
{
    s.sangria(1);
    s.abrir(u"pago10:Pagos");
    s.atributo(u"Version", m_p.version);
    s.blancoAlCerrar();
    for (const Pago10 &p : m_p.pagos) {
        s.sangria(0);
        s.abrir(u"pago10:Pago");
        s.atributo(u"FechaPago", p.fechaPago.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        s.atributo(u"FormaDePagoP", p.formaDePagoP);
        s.atributo(u"MonedaP", p.monedaP);
        if (p.tipoCambioP)
            s.numero(u"TipoCambioP", *p.tipoCambioP, 6);
        s.numero(u"Monto", p.monto, p.decimalesP);
        s.opcional(u"NumOperacion", p.numOperacion);
        s.opcional(u"RfcEmisorCtaOrd", p.rfcEmisorCtaOrd);
        s.opcional(u"NomBancoOrdExt", p.nomBancoOrdExt);
        s.opcional(u"CtaOrdenante", p.ctaOrdenante);
        s.opcional(u"RfcEmisorCtaBen", p.rfcEmisorCtaBen);
        s.opcional(u"CtaBeneficiario", p.ctaBeneficiario);
        // One empty value of the four drops the other three too.
        if (!p.tipoCadPago.isEmpty() && !p.certPago.isEmpty() && !p.cadPago.isEmpty() && !p.selloPago.isEmpty()) {
            s.atributo(u"TipoCadPago", p.tipoCadPago);
            s.atributo(u"CertPago", p.certPago);
            s.atributo(u"CadPago", p.cadPago);
            s.atributo(u"SelloPago", p.selloPago);
        }
        for (const auto &d : p.doctos)
            docto(s, d);
        // The documents above set a margin of 1, so the payment's end tag sets its own again.
        s.sangria(0);
        s.cerrar();
    }
    s.sangria(0);
    s.cerrar();
}

} // namespace nuv::cfdi33
