#include "printing/variants/Notas32.h"

#include "printing/variants/Version32.h"

namespace nuv::printing {

using report::Control;
using report::FormatContext;

ArNotas32::ArNotas32(db::Db& db) : ArNotas33(db, QStringLiteral("ArNotas32"))
{
    // Pages after the addenda's break print no column titles.
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext&) {
        if (at(QStringLiteral("PageBreak1")).enabled)
            sectionAt(QStringLiteral("PageHeader")).visible = false;
    });
}

void ArNotas32::reportStart()
{
    const auto filas = data;
    ArNotas33::reportStart();
    InicioVariante(*this, filas);
    CadenaTimbre32(*this, m_db);
}

void ArNotas32::formatoEncabezado(FormatContext&)
{
    // The title keeps its stored "FACTURA"; the caller fills the place of issue.
}

void ArNotas32::formatoDetalle(FormatContext& ctx)
{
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

void ArNotas32::formatoPiePagina(FormatContext& ctx)
{
    if (ctx.pageNumber() == 1) {
        at(QStringLiteral("Label34")).visible = true;
        return;
    }
    for (const char* n : {"Label34", "Label30", "lblLetra", "Label28", "Label23", "Label18", "Label19", "Label20", "txtIva", "Label5",
                          "Field18", "Field17"})
        at(QLatin1String(n)).visible = false;
}

} // namespace nuv::printing
