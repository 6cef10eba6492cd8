#pragma once
// The customer's own 3.3 note layout (credit, debit or discount note by
// Tabla) and its preview twin: the 3.3 note plus the customer's design, with
// the customer's per-line and related-CFDI blocks.

#include "printing/Nota33.h"

namespace nuv::printing {

class ArNotas33Halvik : public ArNotas33 {
public:
    explicit ArNotas33Halvik(db::Db& db, const QString& diseno = QStringLiteral("ArNotas33Halvik"));

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    QString disenoSubreporte(const QString& nombre) const override;
};

// Titled "VISTA PREVIA", no legend of a printed representation, nothing
// exported at its end (the preview's transaction takes the rows away), and
// its totals frame closes 20 twips above the section's end.
class ArNotas33PreviewHalvik : public ArNotas33Halvik {
public:
    explicit ArNotas33PreviewHalvik(db::Db& db);

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
    void reportEnd() override {}
};

} // namespace nuv::printing
