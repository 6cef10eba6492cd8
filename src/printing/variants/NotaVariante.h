#pragma once
// What the customers' 3.3 note layouts add to the standard note: their own
// copies of the per-line and related-document sub-reports, every local tax
// of the note in the totals block, and the frame's `opcion` at report end.
// The rest (lines, tax summary and its stacking, euro amounts, seals) is the
// standard note's.

#include "printing/Apilado.h"
#include "printing/Nota33.h"
#include "printing/variants/FrameVariante.h"

#include <algorithm>
#include <cmath>

namespace nuv::printing {

template <class Base>
class VarianteNota : public Base {
public:
    VarianteNota(db::Db& db, const QString& diseno, const QString& familia) : Base(db, diseno), m_familia(familia) {}

protected:
    // The customer's own copies of the sub-reports, where installed.
    QString disenoSubreporte(const QString& nombre) const override { return DisenoDeFamilia(nombre, m_familia); }

    // The amount in words as the row gives it, an empty one included; only
    // a null leaves the caller's text.
    void formatoDetalle(report::FormatContext& ctx) override
    {
        Base::formatoDetalle(ctx);
        LetraDeLaFila(*this, ctx);
        // The first withholding's caption from the row; a null leaves it.
        try {
            const QVariant ret1 = ctx.value(QStringLiteral("DESCRIPRET1"));
            if (!ret1.isNull())
                this->at(QStringLiteral("Label68")).text = ret1.toString();
        } catch (const std::exception&) {
        }
    }

    void formatoPie2(report::FormatContext& ctx) override
    {
        Base::formatoPie2(ctx);
        // Every local tax under the withheld lines, the total 50 twips under
        // the last one; the stamp block then follows the lower edge again.
        this->impuestosLocales();
        this->apilarImpuestosLocales(50);
        const report::Control& obs = this->at(QStringLiteral("Field33"));
        const report::Control& total = this->at(QStringLiteral("Field28"));
        const double borde = obs.text.isEmpty() ? Fondo(total) : std::max(Fondo(obs), Fondo(total));
        this->apilarSellos(ctx, std::round(borde));
    }

    void reportStart() override
    {
        const auto filas = this->data;
        Base::reportStart();
        InicioVariante(*this, filas);
    }

    void reportEnd() override
    {
        FinVariante(*this);
        Base::reportEnd();
    }

    bool monedaEsEuro(const QString& moneda) const override { return MonedaEuroVariante(moneda); }

    QString m_familia;
};

} // namespace nuv::printing
