#pragma once
// What the customers' 3.3 note layouts add to the standard note: their own
// copies of the per-line and related-document sub-reports, the amount in
// words and the first withholding's caption from the row, and the frame's
// `opcion` at report end.
// The rest (lines, tax summary and its stacking, euro amounts, seals) is the
// standard note's.

#include "printing/Apilado.h"
#include "printing/Nota33.h"
#include "printing/variants/FrameVariante.h"

#include <stdexcept>
#include <type_traits>

namespace nuv::printing {

template <class Base>
class VarianteNota : public Base, public AjustesVariante {
public:
    VarianteNota(db::Db& db, const QString& diseno, const QString& familia) : Base(db, diseno), m_familia(familia)
    {
        this->m_factorVacioCuenta = true;
    }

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

    // The note's federal taxes alone: its local taxes have no line in this
    // summary. A note table other than 1, 2 or 3 has no currency query, and
    // the footer stops there.
    void formatoPie2(report::FormatContext& ctx) override
    {
        if (this->Tabla < 1 || this->Tabla > 3) {
            if constexpr (!std::is_base_of_v<ArNotas33Preview, Base>) {
                if (this->at(QStringLiteral("PageBreak1")).enabled)
                    this->sectionAt(QStringLiteral("PageHeader")).visible = false;
            }
            throw std::runtime_error("La consulta de la moneda de la nota no tiene texto");
        }
        Base::formatoPie2(ctx);
        // Both twins close the band 30 twips under the stamp frame.
        const report::Control& marco = this->at(QStringLiteral("Shape6"));
        ctx.section().height = marco.top() + marco.height() + 30;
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
    // These designs name the payment method's box Field54 (their
    // txtMetodoPago holds the form of payment).
    QString campoMetodoPago() const override { return QStringLiteral("Field54"); }

    QString m_familia;
};

} // namespace nuv::printing
