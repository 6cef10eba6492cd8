#pragma once
// The printed CFDI 3.3 credit, debit and discount note (Tabla 1, 2 or 3):
// the note's lines, with each line's taxes and customs data in the detailed
// printout, the related CFDIs, and the footer of the 4.0 notes (totals with
// their cents, tax summary, seals, stamp and QR code).

#include "printing/Eventos33.h"

namespace nuv::printing {

class ArNotas33 : public ArNotas40 {
public:
    explicit ArNotas33(db::Db& db, const QString& diseno = QStringLiteral("ArNotas33"));

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoDetalle(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
    // With opcion 1 the PDF is written and the layout closed; any other
    // value leaves both to the caller.
    void reportEnd() override;
    // The note's rows are read under the serie as handed over; trailing
    // blanks do not count in the comparison, as in a padded text column.
    QString serieFilas() const override;
    // Euro by the currency's names "Euro", "EUROS" and "E" only.
    bool monedaEsEuro(const QString& moneda) const override;
    // The note's title by its table, over the layout's "FACTURA".
    void tituloNota();
};

// A note saved only to be previewed: titled "VISTA PREVIA", no legend of a
// printed representation, and nothing exported or closed at its end (the
// preview's transaction takes the rows away).
class ArNotas33Preview : public ArNotas33 {
public:
    explicit ArNotas33Preview(db::Db& db);
    // The same over another preview design.
    ArNotas33Preview(db::Db& db, const QString& diseno);

protected:
    void formatoEncabezado(report::FormatContext& ctx) override;
    void formatoPie2(report::FormatContext& ctx) override;
    void formatoPiePagina(report::FormatContext& ctx) override;
    void reportEnd() override {}
};

// Title of a note by its table (1 credit, 2 debit, 3 discount); empty otherwise.
QString TituloNota33(qint16 tabla);

} // namespace nuv::printing
