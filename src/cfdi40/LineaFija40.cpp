/*
 * Turns the document's kind into a set of overrides, then writes them over one line at a time;
 * sinAduana and sinRetenciones are only reported, so the caller has to act on them.
 */
#include "cfdi40/LineaFija40.h"

#include "cfdi40/Salida.h"

namespace nuv::cfdi40 {

LineaFija LineaFijaDelDocumento(bool global, const QString &tipoDeComprobante, const QString &complemento)
{
    LineaFija f;
    f.sinAduana = global || complemento == u"CExterior" || complemento == u"CExterior2.0";
    f.sinRetenciones = global;
    if (global) {
        f.unaOperacion = true;
        f.claveProdServ = QStringLiteral("01010101");
        f.claveUnidad = QStringLiteral("ACT");
        // An optional holding an empty string still overwrites the line's value; only an unset one
        // keeps what was stored.
        f.unidad = QString();
        f.descripcion = QStringLiteral("Venta");
        f.cuentaPredial = QString();
    }
    // A transfer carries no taxes: its goods are not an object of tax.
    if (tipoDeComprobante == u"T")
        f.objetoImp = QStringLiteral("01");
    return f;
}

void AplicaLineaFija(const LineaFija &f, Concepto &k)
{
    if (f.unaOperacion) {
        // A line of 3 at 50 with importe 150 becomes 1 at 150; importe itself is untouched.
        k.cantidad = Decimal(1);
        k.valorUnitario = k.importe;
    }
    const auto fija = [](const std::optional<QString> &valor, QString &campo) {
        if (valor)
            campo = *valor;
    };
    fija(f.claveProdServ, k.claveProdServ);
    fija(f.claveUnidad, k.claveUnidad);
    fija(f.unidad, k.unidad);
    fija(f.descripcion, k.descripcion);
    fija(f.objetoImp, k.objetoImp);
    fija(f.cuentaPredial, k.cuentaPredial);
}

bool EsServicioEnAduana(const QString &unidadAduana)
{
    // Compared as text, not as a number, so "099" does not match.
    return normalizarEspacios(unidadAduana) == u"99";
}

} // namespace nuv::cfdi40
