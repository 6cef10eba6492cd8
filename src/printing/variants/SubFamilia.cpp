/*
 * Swaps the generic sub-report in a control for the customer's own layout, looked up by a name
 * built from the generic one. Loaded copies and names that failed to load are both remembered in
 * the object, so a layout is looked for once per SubFamilia.
 */
#include "printing/variants/SubFamilia.h"

#include "platform/report/LayoutLoader.h"

namespace nuv::printing {

QString NombreFamilia(const QString& generico, const QString& sufijo)
{
    QString base = generico;
    // With suffix "X", "ArDocRelPagos33" gives "ArDocRelPagosX"; a name with neither ending just
    // gets the suffix added.
    if (base.endsWith(QLatin1String("33")) || base.endsWith(QLatin1String("40")))
        base.chop(2);
    return base + sufijo;
}

SubFamilia::SubFamilia(QString sufijo) : m_sufijo(std::move(sufijo))
{
}

void SubFamilia::aplicar(report::Control& control)
{
    const std::shared_ptr<report::Report> generico = control.subreport;
    if (!generico)
        return;
    const QString nombre = NombreFamilia(generico->name, m_sufijo);
    if (generico->name == nombre || m_sinCopia.contains(nombre))
        return;
    std::shared_ptr<report::Report>& copia = m_copias[nombre];
    if (!copia) {
        auto r = std::make_shared<report::Report>();
        if (!report::LayoutLoader().load(nombre, *r)) {
            // The index above has already inserted a null entry, so it is taken out again; copia
            // refers to that entry and must not be used after this.
            m_copias.remove(nombre);
            m_sinCopia.insert(nombre);
            return;
        }
        copia = r;
    }
    // The generic block's row rules (serie and folio of a related CFDI,
    // amounts by currency) hold for the copy too.
    for (const report::Section& s : generico->sections) {
        if (const report::FormatHook* h = generico->formatHook(s.name))
            copia->onFormat(s.name, *h);
    }
    // Set on every call, because a reused copy still holds the rows of its previous use.
    copia->data = generico->data;
    control.subreport = copia;
}

} // namespace nuv::printing
