#include "invoicing/Documento.h"

#include "catalogs40/ClavesCatalogo.h"

namespace nuv::invoicing {

const QList<TipoDocumento> &TiposDocumento()
{
    static const QList<TipoDocumento> tipos{
        {kFactura, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"), QStringLiteral("Facturas"),
         QStringLiteral("Ingreso"), QStringLiteral("VENTA"), QStringLiteral("FACTURAS")},
        {kFacturaGlobal, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"), QStringLiteral("Facturas"),
         QStringLiteral("Ingreso"), QStringLiteral("VENTA GLOBAL"), QStringLiteral("FACTURAS")},
        {kNotaCredito, QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED"), QStringLiteral("NotasCred"),
         QStringLiteral("Egreso"), QStringLiteral("DEVOLUCION"), QStringLiteral("NOTAS DE CREDITO")},
        {kTraslado, QStringLiteral("TRASLADOS"), QStringLiteral("DETTRASLADOS"), QStringLiteral("Traslados"),
         QStringLiteral("Traslado"), QStringLiteral("TRASLADO"), QStringLiteral("TRASLADOS")},
    };
    return tipos;
}

const TipoDocumento *BuscarTipoDocumento(const QString &nombre)
{
    for (const auto &t : TiposDocumento())
        if (t.nombre == nombre)
            return &t;
    return nullptr;
}

PartidaCaptura PartidaDeLinea(const lines::LineaDocumento &l)
{
    PartidaCaptura p;
    p.articulo = l.articulo;
    p.descripcion = l.descripcion;
    p.cantidad = l.cantidad;
    p.unidad = l.unidad;
    p.precio = l.precio;
    p.impuesto = l.impuesto;
    p.descuento = l.descuento;
    p.importe = l.importe;
    p.claveProdServ = l.claveProdServ;
    p.claveUnidad = l.claveUnidad;
    p.control = l.control;
    p.clavePredial = l.cuentaPredial;
    p.objetoImp = l.objetoImp;
    return p;
}

QString Clave(const QString &comboTexto)
{
    return catalogs40::ExtraeClaveTexto(comboTexto);
}

QString CodigoComplemento(const DocumentoCaptura &d)
{
    const QString &c = d.complementos;
    QString codigo;
    if (c == QLatin1String("INE"))
        codigo = QStringLiteral("INE");
    else if (c == QLatin1String("COMERCIO EXTERIOR")) {
        if (d.versionCCE == QLatin1String("1.1"))
            codigo = QStringLiteral("CExterior");
        else if (d.versionCCE == QLatin1String("2.0"))
            codigo = QStringLiteral("CExterior2.0");
    } else if (c == QLatin1String("SER. PAR. CONSTRUCCION"))
        codigo = QStringLiteral("SPCONSTRUCCION");
    else if (c == QLatin1String("IEDU"))
        codigo = QStringLiteral("IEDU");
    else if (c == QLatin1String("VEHICULOS USADOS"))
        codigo = QStringLiteral("VEHICULOSUSADOS");
    else if (c == QLatin1String("CARTA PORTE")) {
        if (d.versionCartaPorte == QLatin1String("2.0") || d.versionCartaPorte == QLatin1String("3.0") ||
            d.versionCartaPorte == QLatin1String("3.1"))
            codigo = QStringLiteral("CPorte") + d.versionCartaPorte;
    }
    if (codigo.isEmpty())
        codigo = d.titulo;
    return codigo.trimmed();
}

} // namespace nuv::invoicing
