#pragma once
// The customer's own 3.3 note layout (credit, debit or discount note by
// Tabla) and its preview twin: the 3.3 note plus the customer's design, with
// the customer's per-line and related-CFDI blocks and its watermark. The
// fiscal box keeps its design title; only "Euro", "EUROS" and "E" are euros;
// a transferred IVA that nets to zero prints no line; a transferred tax with
// an empty factor type counts; without the note's currency row the tax
// amounts print as plain numbers; and without a note table (Tabla other than
// 1, 2 or 3) the totals block is left as designed.

#include "printing/Nota33.h"

namespace nuv::printing {

class ArNotas33Halvik : public ArNotas33 {
public:
    explicit ArNotas33Halvik(db::Db& db, const QString& diseno = QStringLiteral("ArNotas33Halvik"));

protected:
    void reportStart() override;
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    QString disenoSubreporte(const QString& nombre) const override;
    bool monedaEsEuro(const QString& moneda) const override;
    // Tabla names one of the three note tables.
    bool conTablaNota() const { return Tabla >= 1 && Tabla <= 3; }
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
