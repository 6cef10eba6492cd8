#include "lines/LineaDocumento.h"

#include "platform/text/Format.h"

namespace nuv::lines {

using text::Format;

QString AduanaLinea::pedimentoConcatenado() const
{
    if (!numeroCompleto.isEmpty())
        return numeroCompleto;
    const QString sep = QStringLiteral("  ");
    const QString anio = fecha.isValid() ? Format(fecha, QStringLiteral("YY")) : QString();
    return anio + sep + claveAduana + sep + patente + sep + numPedimento;
}

void RecalcularImpuestosPartida(QList<ImpuestoLinea>& impuestos, const Decimal& base)
{
    for (auto& i : impuestos) {
        i.base = base;
        i.importe = i.tasaOCuota * base;
        i.vista = ImpuestoLinea::Vista::Recalculada;
    }
}

void CalcularValores(LineaDocumento& l)
{
    const Decimal bruto = l.cantidad * l.precio;
    l.impuesto = l.porcentajeIva * Decimal::fromParts(1, 2) * bruto;
    if (l.porcentajeDescuento > Decimal(0))
        l.descuento = bruto * l.porcentajeDescuento * Decimal::fromParts(1, 2);
    l.importe = bruto;
    RecalcularImpuestosPartida(l.impuestos, l.baseImpuesto());
}

void PartidasDocumento::reinicia()
{
    partidas.clear();
    partidaID = 0;
}

QStringList EncabezadosPartidas()
{
    return {QStringLiteral("Artículo"),         QStringLiteral("Descripción"),    QStringLiteral("Cantidad"),
            QStringLiteral("Unidad"),           QStringLiteral("Precio"),         QStringLiteral("Impuesto"),
            QStringLiteral("Descuento"),        QStringLiteral("Importe"),        QStringLiteral("NoPedimento"),
            QStringLiteral("FechaPedimento"),  QStringLiteral("Aduana"),         QStringLiteral("ClaveProdServ"),
            QStringLiteral("ClaveUnidad"),     QStringLiteral("Control"),        QStringLiteral("ClavePredial"),
            QStringLiteral("ObjetoImp")};
}

QString TextoColumnaPartida(const LineaDocumento& l, int columna)
{
    static const QString largo = QStringLiteral("$###,###,###,###,###,##0.000000");
    switch (columna) {
    case 0: return l.articulo;
    case 1: return l.descripcion;
    case 2: return l.cantidad.normalized().toString();
    case 3: return l.unidad;
    case 4: return Format(l.precio, largo);
    case 5: return Format(l.impuesto, QStringLiteral("$###,###,##0.00"));
    case 6: return Format(l.descuento, largo);
    case 7: return Format(l.importe, largo);
    case 11: return l.claveProdServ;
    case 12: return l.claveUnidad;
    case 13: return l.control > 0 ? QString::number(l.control) : QString();
    case 14: return l.cuentaPredial;
    case 15: return l.objetoImp.isEmpty() && !l.objetoImpEnBlanco ? kObjetoImpSinImpuestos : l.objetoImp;
    default: return {};
    }
}

} // namespace nuv::lines
