#pragma once
// The 3.3 note layouts of customer QUVR781115KJ2 and their preview twin.

#include "printing/variants/NotaVariante.h"

namespace nuv::printing {

// The captions of the totals block that a page footer after the first page
// hides for the rest of the report: the seal caption, the amount in words
// and its caption, the payment-form caption and the single IVA row.
void OcultarPieNotaQUVR(report::Report& r);

class ArNotas33QUVR781115KJ2 : public VarianteNota<ArNotas33> {
public:
    explicit ArNotas33QUVR781115KJ2(db::Db& db);

protected:
    // The legend on page 1; from the first later page on, the legend and
    // those captions stay hidden.
    void formatoPiePagina(report::FormatContext& ctx) override;
};

class ArNotas33PreviewQUVR781115KJ2 : public VarianteNota<ArNotas33Preview> {
public:
    explicit ArNotas33PreviewQUVR781115KJ2(db::Db& db);

protected:
    // No page test: the legend and those captions are hidden on every page.
    void formatoPiePagina(report::FormatContext& ctx) override;
};

} // namespace nuv::printing
