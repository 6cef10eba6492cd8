#pragma once
// The 3.3 note layouts of customer Corvalo and their preview twin: the place
// of issue as city and state only, the customer's order-data strip, and two
// line counters (lines of the current page, lines so far) that steer the
// page header.

#include "printing/variants/NotaVariante.h"

#include <algorithm>
#include <cmath>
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
    // taxes take the two tax rows (and rows under them when it has more).
    void formatoPie2(report::FormatContext& ctx) override
    {
        if constexpr (!std::is_base_of_v<ArNotas33Preview, Base>) {
            if (this->at(QStringLiteral("PageBreak1")).enabled)
                this->sectionAt(QStringLiteral("PageHeader")).visible = false;
        }
        this->monedaEuro(this->totalesDocumento());
        this->impuestosLocales();
        this->apilarImpuestosLocales(50, QStringLiteral("lblTotalImpuestosRetenidos"));

        report::Control& obs = this->at(QStringLiteral("Field33"));
        if (obs.text.isEmpty())
            obs.setHeight(0);
        const report::Control& total = this->at(QStringLiteral("Field28"));
        const double borde = std::round(obs.text.isEmpty() ? Fondo(total) : std::max(Fondo(obs), Fondo(total)));
        // The payment method belongs to the left part, under the form of
        // payment; the seals start where its row would have been.
        report::Control& metodo = this->at(QStringLiteral("Label78"));
        const double filaMetodo = metodo.top();
        this->apilarSellos(ctx, borde - metodo.height());
        metodo.setTop(filaMetodo);
        this->at(QStringLiteral("txtMetodoPago")).setTop(filaMetodo);
        this->at(QStringLiteral("imgCBB")).setTop(this->at(QStringLiteral("Label30")).top());

        // The SAT certificate and the stamping date under the cadena,
        // inside the frame.
        const double fila = Fondo(this->at(QStringLiteral("Field16"))) + 30;
        for (const char* n : {"lblSerieCertSatPie", "txtSerieCertSatPie", "lblCertificacionPie", "txtCertificacionPie"})
            this->at(QLatin1String(n)).setTop(fila);
        // The paying account beside the issuer's seal caption.
        report::Control& cuenta = this->at(QStringLiteral("Field41"));
        cuenta.setTop(this->at(QStringLiteral("Label30")).top());
        cuenta.visible = true;
        report::Control& marco = this->at(QStringLiteral("Shape6"));
        marco.setHeight(marco.height() + 230);
        ctx.section().height = marco.top() + marco.height() + 30;
        // The addenda text follows the page break under the frame (the live
        // layout only); an empty one takes no room.
        report::Control* addenda = this->control(QStringLiteral("Field19"));
        if (!addenda)
            return;
        const double salto = ctx.section().height;
        this->at(QStringLiteral("PageBreak1")).setTop(salto);
        addenda->setTop(salto);
        if (addenda->text.isEmpty()) {
            addenda->visible = false;
            addenda->setHeight(0);
        } else {
            ctx.section().height = salto + addenda->height();
        }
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
