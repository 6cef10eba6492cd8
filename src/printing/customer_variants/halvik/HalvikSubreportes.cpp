#include "printing/customer_variants/halvik/HalvikSubreportes.h"
#include "printing/Factura40.h"

namespace nuv::printing::halvik {

QString DisenoCliente(const QString& estandar)
{
    if (estandar == QLatin1String("ArImpuestosPartida"))
        return QStringLiteral("ArImpuestosPartidaHalvik");
    if (estandar == QLatin1String("ArDatosAduanales"))
        return QStringLiteral("ArDatosAduanalesHalvik");
    if (estandar == QLatin1String("ArDocRelacionados"))
        return QStringLiteral("ArDocRelacionadosHalvik");
    if (estandar == QLatin1String("ArDocRelPagos33"))
        return QStringLiteral("ArDocRelPagosHalvik");
    return {};
}

void Sustituir(report::Control& bloque, const std::shared_ptr<report::Report>& propio)
{
    if (!bloque.subreport || !propio || bloque.subreport == propio)
        return;
    propio->data = bloque.subreport->data;
    bloque.subreport = propio;
}

std::shared_ptr<report::Report> Relacionados(const std::shared_ptr<report::Report>& r, db::Db& db)
{
    if (r && !r->formatHook(QStringLiteral("Detail")))
        EnganchaRelacionados(*r, db);
    return r;
}

} // namespace nuv::printing::halvik
