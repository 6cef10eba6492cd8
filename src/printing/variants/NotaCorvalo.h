#pragma once
// The 3.3 note layouts of customer Corvalo and their preview twin: the place
// of issue as city and state only, the customer's order-data strip, and two
// line counters (lines of the current page, lines so far) that steer the
// page header.

#include "printing/variants/NotaVariante.h"

#include <type_traits>

namespace nuv::printing {

// The order data kept for the document in INFO_CORVALO, in the strip's five
// fields; empty fields when the company keeps none.
void FranjaPedidoCorvalo(report::Report& r, db::Db& db, const QString& serie, qint32 folio);

template <class Base>
class VarianteCorvalo : public VarianteNota<Base> {
public:
    VarianteCorvalo(db::Db& db, const QString& diseno) : VarianteNota<Base>(db, diseno, QStringLiteral("Corvalo"))
    {
        this->onFormat(QStringLiteral("PageHeader"), [this](report::FormatContext&) { RegistroActual = 0; });
    }

    // Lines formatted on the current page and since the report started.
    qint16 RegistroActual = 0;
    qint16 RegistrosIterados = 0;

protected:
    void reportStart() override
    {
        VarianteNota<Base>::reportStart();
        RegistroActual = 0;
        RegistrosIterados = 0;
    }

    void formatoEncabezado(report::FormatContext& ctx) override
    {
        report::Control& expedido = this->at(QStringLiteral("txtExpedidoEn"));
        const QString cp = expedido.text;
        VarianteNota<Base>::formatoEncabezado(ctx);
        expedido.text = cp;
        CompletarLugarExpedicion(*this, this->m_db, ctx, true);
        FranjaPedidoCorvalo(*this, this->m_db, this->sSerie.trimmed(), this->lFolio);
    }

    void formatoDetalle(report::FormatContext& ctx) override
    {
        VarianteNota<Base>::formatoDetalle(ctx);
        // The counters stop at the largest 16-bit value.
        if (RegistroActual < 32767)
            ++RegistroActual;
        if (RegistrosIterados < 32767)
            ++RegistrosIterados;
    }

    // The totals as the note stores them: subtotal, discount, the two tax
    // totals and the total, with no tax summary of its own; the note's local
    // taxes take the two tax rows (and rows under them when it has more),
    // the total under the last of them. The rest prints as designed.
    void formatoPie2(report::FormatContext&) override
    {
        if constexpr (!std::is_base_of_v<ArNotas33Preview, Base>) {
            if (this->at(QStringLiteral("PageBreak1")).enabled)
                this->sectionAt(QStringLiteral("PageHeader")).visible = false;
        }
        this->monedaEuro(this->totalesDocumento());
        this->impuestosLocales();
        this->apilarImpuestosLocales(50, QStringLiteral("lblTotalImpuestosRetenidos"));
    }

    void formatoPiePagina(report::FormatContext& ctx) override
    {
        VarianteNota<Base>::formatoPiePagina(ctx);
        // Once every line is out, later pages print no column captions.
        if (this->registros - RegistrosIterados <= 0)
            this->sectionAt(QStringLiteral("PageHeader")).visible = false;
    }
};

class ArNotas33Corvalo : public VarianteCorvalo<ArNotas33> {
public:
    explicit ArNotas33Corvalo(db::Db& db);
};

class ArNotas33CorvaloPreview : public VarianteCorvalo<ArNotas33Preview> {
public:
    explicit ArNotas33CorvaloPreview(db::Db& db);
};

} // namespace nuv::printing
