#include "printing/variants/Notas32.h"

#include "printing/variants/Version32.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArNotas32::ArNotas32(db::Db& db) : ArNotas33(db, QStringLiteral("ArNotas32"))
{
}

void ArNotas32::reportStart()
{
    ArNotas33::reportStart();
    CadenaTimbre32(*this, m_db);
}

void ArNotas32::formatoDetalle(FormatContext& ctx)
{
    ArNotas33::formatoDetalle(ctx);
    // Each step stands alone, as in every line band.
    auto paso = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    paso([&] {
        const QVariant addenda = ctx.value(QStringLiteral("ADDENDA"));
        if (addenda.isNull() || !addenda.toString().isEmpty())
            return;
        at(QStringLiteral("PageBreak1")).enabled = false;
        if (Control* campo = control(QStringLiteral("Field19"))) {
            campo->visible = false;
            campo->setHeight(0);
        }
    });
    paso([&] {
        const QVariant ret = ctx.value(QStringLiteral("DESCRIPRET1"));
        if (!ret.isNull())
            at(QStringLiteral("Label68")).text = ret.toString();
    });
}

void ArNotas32::formatoPie1(FormatContext&)
{
    // A 3.2 note relates no CFDIs.
}

void ArNotas32::formatoPie2(FormatContext& ctx)
{
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    ArNotas33::formatoPie2(ctx);
}

} // namespace nuv::printing
