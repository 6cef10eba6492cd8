/*
 * Renders and checks the three complement nodes of a withholding receipt. Each node's emitir
 * writes its element, attributes and children to the receipt's Salida in a fixed order, and its
 * validar returns the texts of what it refuses, an empty list meaning the node is accepted. The
 * two are separate: emitir tests nothing, so a node has to be validated before it is written.
 * Amounts go through importeRet, and an empty optional leaves its attribute or child element out.
 */
#include "retenciones/ComplementosRetenciones.h"

namespace nuv::retenciones {

namespace {

// Exact comparison, capitals included: "Si" and an empty answer both fail.
bool siNo(const QString &v)
{
    return v == u"SI" || v == u"NO";
}

// An empty optional writes no attribute at all, while a present zero would still be written;
// turning zeros into absent values is left to whoever fills the node.
void opcionalImporte(Salida &s, QStringView nombre, const std::optional<Decimal> &v)
{
    if (v)
        s.atributo(nombre, importeRet(*v));
}

} // namespace

// Each node's lines carry the tabs of their own layout, whatever their depth.
void NodoDividendos::emitir(Salida &s, bool) const
{
    // The flag is ignored here: this node never declares its own namespace, whereas the other two
    // do when asked.
    s.sangria(2);
    s.abrir(u"dividendos:Dividendos");
    s.atributo(u"Version", QStringLiteral("1.0"));
    // DividOUtil on the same line, after one blank.
    s.enLaMismaLinea();
    s.sangria(0, true);
    s.abrir(u"dividendos:DividOUtil");
    s.atributo(u"CveTipDivOUtil", cveTipDivOUtil);
    s.atributo(u"MontISRAcredRetMexico", importeRet(montISRAcredRetMexico));
    s.atributo(u"MontISRAcredRetExtranjero", importeRet(montISRAcredRetExtranjero));
    opcionalImporte(s, u"MontRetExtDivExt", montRetExtDivExt);
    s.atributo(u"TipoSocDistrDiv", tipoSocDistrDiv);
    opcionalImporte(s, u"MontISRAcredNal", montISRAcredNal);
    opcionalImporte(s, u"MontDivAcumNal", montDivAcumNal);
    opcionalImporte(s, u"MontDivAcumExt", montDivAcumExt);
    // Closes DividOUtil only; Dividendos stays open until the last cerrar, so that Remanente lands
    // inside it.
    s.cerrar();
    if (proporcionRem) {
        s.sangria(1);
        s.abrir(u"dividendos:Remanente");
        // A proportion and not an amount, hence six decimals here instead of importeRet.
        s.atributo(u"ProporcionRem", proporcionRem->toString(6));
        s.cerrar();
    }
    s.sangria(1);
    s.cerrar();
}

QStringList NodoDividendos::validar() const
{
    QStringList e;
    // "03" passes; "3" and "07" do not, so the leading zero is required.
    if (!CumplePatron(QStringLiteral("0[1-6]"), cveTipDivOUtil))
        e << kMsgDividendos.arg(QStringLiteral("la Clave Dividendos \"%1\" no está en el catálogo del SAT.").arg(cveTipDivOUtil));
    if (tipoSocDistrDiv != u"Sociedad Nacional" && tipoSocDistrDiv != u"Sociedad Extranjera")
        e << kMsgDividendos.arg(QStringLiteral("seleccione el Tipo de Sociedad Dividendo."));
    return e;
}

namespace {

void espacioPropio(Salida &s, const EspacioNombres &e)
{
    s.atributoXml(QStringLiteral("xmlns:") + e.prefijo, e.uri);
    // schemaLocation is a pair in one attribute: the namespace and the place of its schema, parted
    // by one blank.
    s.atributoXml(u"xsi:schemaLocation", e.uri + QLatin1Char(' ') + e.esquema);
}

} // namespace

void NodoIntereses::emitir(Salida &s, bool propio) const
{
    s.sangria(2);
    s.abrir(u"intereses:Intereses");
    // Declared on the node itself only on request, and ahead of the node's own attributes.
    if (propio)
        espacioPropio(s, kEspacioIntereses);
    s.atributo(u"Version", QStringLiteral("1.0"));
    s.atributo(u"SistFinanciero", sistFinanciero);
    s.atributo(u"RetiroAORESRetInt", retiroAORESRetInt);
    s.atributo(u"OperFinancDerivad", operFinancDerivad);
    s.atributo(u"MontIntNominal", importeRet(montIntNominal));
    s.atributo(u"MontIntReal", importeRet(montIntReal));
    s.atributo(u"Perdida", importeRet(perdida));
    s.cerrar();
}

QStringList NodoIntereses::validar() const
{
    // The three answers share one message, whichever of them is wrong.
    if (siNo(sistFinanciero) && siNo(retiroAORESRetInt) && siNo(operFinancDerivad))
        return {};
    return {kMsgIntereses.arg(QStringLiteral("conteste \"SI\" o \"NO\" a las tres preguntas."))};
}

void NodoPagosExtranjeros::emitir(Salida &s, bool propio) const
{
    s.sangria(2);
    s.abrir(u"pagosaextranjeros:Pagosaextranjeros");
    if (propio)
        espacioPropio(s, kEspacioPagosExtranjeros);
    s.atributo(u"Version", QStringLiteral("1.0"));
    s.atributo(u"EsBenefEfectDelCobro", esBenefEfectDelCobro);
    // Its end tag on a line of its own, also with no child.
    s.conCierre();
    // The two children are independent: none, either or both can be written, in this order.
    if (noBeneficiario) {
        s.sangria(2);
        s.abrir(u"pagosaextranjeros:NoBeneficiario");
        s.blancoTrasNombre();
        s.atributo(u"PaisDeResidParaEfecFisc", noBeneficiario->paisDeResidParaEfecFisc);
        s.atributo(u"ConceptoPago", noBeneficiario->conceptoPago);
        s.atributo(u"DescripcionConcepto", noBeneficiario->descripcionConcepto);
        s.cerrar();
    }
    if (beneficiario) {
        s.sangria(2);
        s.abrir(u"pagosaextranjeros:Beneficiario");
        s.blancoTrasNombre();
        s.atributo(u"RFC", beneficiario->rfc);
        s.atributo(u"CURP", beneficiario->curp);
        s.atributo(u"NomDenRazSocB", beneficiario->nomDenRazSocB);
        s.atributo(u"ConceptoPago", beneficiario->conceptoPago);
        s.atributo(u"DescripcionConcepto", beneficiario->descripcionConcepto);
        s.cerrar();
    }
    // What is closed here is Pagosaextranjeros itself; each child has closed its own element
    // above.
    s.sangria(1);
    s.cerrar();
}

QStringList NodoPagosExtranjeros::validar() const
{
    QStringList e;
    // Refusals are gathered and do not stop at the first, so one pass tells the user everything
    // there is to correct.
    auto falta = [&](const QString &que) { e << kMsgPagosExtranjero.arg(que); };
    if (!siNo(esBenefEfectDelCobro))
        falta(QStringLiteral("conteste \"SI\" o \"NO\" si el beneficiario es quien retiene."));
    const QString concepto = QStringLiteral("[1-9]");
    // One to 255 characters, the limit the messages state; size() counts UTF-16 units.
    auto descripcion = [](const QString &d) { return !d.isEmpty() && d.size() <= 255; };
    if (noBeneficiario) {
        // Tested by its shape, two capitals such as "US". Each child is checked only when present,
        // so a node with neither depends on its first answer alone.
        if (!CumplePatron(QStringLiteral("[A-Z]{2}"), noBeneficiario->paisDeResidParaEfecFisc))
            falta(QStringLiteral("el pais no corresponde al catálogo del SAT."));
        if (!CumplePatron(concepto, noBeneficiario->conceptoPago))
            falta(QStringLiteral("el Concepto Pago No beneficiario no corresponde al catálogo del SAT."));
        if (!descripcion(noBeneficiario->descripcionConcepto))
            falta(QStringLiteral("escriba la DescripcionConcepto No beneficiario (hasta 255 caracteres)."));
    }
    if (beneficiario) {
        if (!CumplePatron(QStringLiteral("[A-Z,Ñ,&]{3,4}[0-9]{2}[0-1][0-9][0-3][0-9][A-Z,0-9][A-Z,0-9][0-9,A-Z]"), beneficiario->rfc))
            falta(QStringLiteral("el RFC del Beneficiario no es válido."));
        if (!CumplePatron(QStringLiteral("[A-Z][A,E,I,O,U,X][A-Z]{2}[0-9]{2}[0-1][0-9][0-3][0-9][M,H,X][A-Z]{2}"
                                     "[B,C,D,F,G,H,J,K,L,M,N,Ñ,P,Q,R,S,T,V,W,X,Y,Z]{3}[0-9,A-Z][0-9]"),
                      beneficiario->curp))
            falta(QStringLiteral("la CURP del Beneficiario no es válida."));
        // Required, and 300 characters at most; both failures give the same text.
        if (beneficiario->nomDenRazSocB.isEmpty() || beneficiario->nomDenRazSocB.size() > 300)
            falta(QStringLiteral("capture Nombre,Denominacion Social del Beneficiario."));
        if (!CumplePatron(concepto, beneficiario->conceptoPago))
            falta(QStringLiteral("el Concepto Pago Beneficiario no corresponde al catálogo del SAT."));
        if (!descripcion(beneficiario->descripcionConcepto))
            falta(QStringLiteral("escriba la DescripcionConcepto beneficiario (hasta 255 caracteres)."));
    }
    return e;
}

} // namespace nuv::retenciones
