#include "printing/customer_variants/halvik/HalvikFactura.h"

namespace nuv::printing {

ArFactura33Halvik::ArFactura33Halvik(db::Db& db) : FacturaHalvik(db, QStringLiteral("ArFactura33Halvik"))
{
}

ArFactura33PreviewHalvik::ArFactura33PreviewHalvik(db::Db& db) : FacturaHalvik(db, QStringLiteral("ArFactura33PreviewHalvik"))
{
}

std::shared_ptr<ReporteDocumento> CrearFacturaHalvik(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFactura33Halvik"))
        return std::make_shared<ArFactura33Halvik>(db);
    if (nombre == QLatin1String("ArFactura33PreviewHalvik"))
        return std::make_shared<ArFactura33PreviewHalvik>(db);
    return nullptr;
}

} // namespace nuv::printing
