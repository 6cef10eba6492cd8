#include "printing/variants/NotaQUVR.h"

namespace nuv::printing {

void OcultarPieNotaQUVR(report::Report& r)
{
    for (const char* n : {"Label30", "lblLetra", "Label28", "Label23", "Label19", "txtIva", "Label5", "Field17"}) {
        if (report::Control* c = r.control(QLatin1String(n)))
            c->visible = false;
    }
}

ArNotas33QUVR781115KJ2::ArNotas33QUVR781115KJ2(db::Db& db)
    : VarianteNota(db, QStringLiteral("ArNotas33QUVR781115KJ2"), QStringLiteral("QUVR781115KJ2"))
{
}

void ArNotas33QUVR781115KJ2::formatoPiePagina(report::FormatContext& ctx)
{
    VarianteNota::formatoPiePagina(ctx);
    if (ctx.pageNumber() != 1)
        OcultarPieNotaQUVR(*this);
}

ArNotas33PreviewQUVR781115KJ2::ArNotas33PreviewQUVR781115KJ2(db::Db& db)
    : VarianteNota(db, QStringLiteral("ArNotas33PreviewQUVR781115KJ2"), QStringLiteral("QUVR781115KJ2"))
{
}

void ArNotas33PreviewQUVR781115KJ2::formatoPiePagina(report::FormatContext& ctx)
{
    VarianteNota::formatoPiePagina(ctx);
    OcultarPieNotaQUVR(*this);
}

} // namespace nuv::printing
