#pragma once
// The 3.3 note layout fixed to credit notes: its currency and tables are
// always those of NOTASCRED, the place of issue is the branch's city and
// state, no addenda page and no page-footer rules. Its footer prints the
// tax summary, every local tax of the note (each on its own row) and the
// seal block, arranged to the content. The PDF is written, and the layout
// closed, only when opcion is 1.

#include "printing/Nota33.h"

namespace nuv::printing {

class ArNotas33Fixed : public ArNotas33 {
public:
    explicit ArNotas33Fixed(db::Db& db);

protected:
    void reportStart() override;
    void reportEnd() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext&) override {}
};

} // namespace nuv::printing
