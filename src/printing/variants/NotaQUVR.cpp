/*
 * Both constructors pass their own design name but the same family, so the twins look up the same
 * customer sub-reports.
 */
#include "printing/variants/NotaQUVR.h"

namespace nuv::printing {

ArNotas33QUVR781115KJ2::ArNotas33QUVR781115KJ2(db::Db& db)
    : VarianteNota(db, QStringLiteral("ArNotas33QUVR781115KJ2"), QStringLiteral("QUVR781115KJ2"))
{
}

ArNotas33PreviewQUVR781115KJ2::ArNotas33PreviewQUVR781115KJ2(db::Db& db)
    : VarianteNota(db, QStringLiteral("ArNotas33PreviewQUVR781115KJ2"), QStringLiteral("QUVR781115KJ2"))
{
}

} // namespace nuv::printing
