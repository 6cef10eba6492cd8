/*
 * Names the design of each receipt variant and builds a note or receipt layout from its name. The
 * variants' behaviour sits in the VariantePago template, so the constructors here only hand the
 * connection and the design name down to it. CrearVarianteNotaPago makes a new shared object on
 * each successful call, tied to the connection it was given.
 */
#include "printing/variants/PagoQUVR.h"

#include "printing/variants/NotaCorvalo.h"
#include "printing/variants/NotaQUVR.h"

namespace nuv::printing {

ArPago33QUVR781115KJ2::ArPago33QUVR781115KJ2(db::Db& db) : VariantePago(db, QStringLiteral("ArPago33QUVR781115KJ2"))
{
}

ArPago33PreviewQUVR781115KJ2::ArPago33PreviewQUVR781115KJ2(db::Db& db)
    : VariantePago(db, QStringLiteral("ArPago33PreviewQUVR781115KJ2"))
{
}

std::shared_ptr<ReporteDocumento> CrearVarianteNotaPago(db::Db& db, const QString& nombre)
{
    // The match is exact and letter case counts, so "arpago33quvr781115kj2" falls through to the
    // null at the end.
    if (nombre == QLatin1String("ArNotas33QUVR781115KJ2"))
        return std::make_shared<ArNotas33QUVR781115KJ2>(db);
    if (nombre == QLatin1String("ArNotas33PreviewQUVR781115KJ2"))
        return std::make_shared<ArNotas33PreviewQUVR781115KJ2>(db);
    if (nombre == QLatin1String("ArPago33QUVR781115KJ2"))
        return std::make_shared<ArPago33QUVR781115KJ2>(db);
    if (nombre == QLatin1String("ArPago33PreviewQUVR781115KJ2"))
        return std::make_shared<ArPago33PreviewQUVR781115KJ2>(db);
    if (nombre == QLatin1String("ArNotas33Corvalo"))
        return std::make_shared<ArNotas33Corvalo>(db);
    if (nombre == QLatin1String("ArNotas33CorvaloPreview"))
        return std::make_shared<ArNotas33CorvaloPreview>(db);
    return nullptr;
}

} // namespace nuv::printing
