#pragma once
// The 3.3 payment receipt layouts of customer QUVR781115KJ2 and their preview
// twin: the standard receipt (each payment's band collapsed to the rows it
// has, starting again from the full design for every payment) with the
// customer's copies of the paid and related documents sub-reports and the
// frame's `opcion` at report end.

#include "printing/Pago33.h"
#include "printing/variants/FrameVariante.h"

namespace nuv::printing {

template <class Base>
class VariantePago : public Base, public AjustesVariante {
public:
    VariantePago(db::Db& db, const QString& diseno) : Base(db, diseno)
    {
        // The payment's amount takes the euro sign only for "Euro" (trimmed,
        // letter case counting), and never in the preview.
        this->onFormat(QStringLiteral("GroupHeader1"), [this](report::FormatContext& c) {
            this->formatoPago(c);
            const bool euro = this->m_euros && this->at(QStringLiteral("Field75")).text.trimmed() == QLatin1String("Euro");
            this->at(QStringLiteral("Field74")).text = ImportePago33(c.value(QStringLiteral("MONTO")), euro);
        });
    }

protected:
    // The customer's own copies of the sub-reports, where installed.
    QString disenoSubreporte(const QString& nombre) const override { return DisenoDeFamilia(nombre, QStringLiteral("QUVR781115KJ2")); }
    // This design names the payment method's box Field43.
    QString campoMetodoPago() const override { return QStringLiteral("Field43"); }

    // The paid documents' amounts in euros only for "Euro" (trimmed, letter
    // case counting), in the preview as well.
    void formatoDetalle(report::FormatContext& ctx) override
    {
        Base::formatoDetalle(ctx);
        const auto& sub = this->at(QStringLiteral("SubReportPagosRel")).subreport;
        if (!sub)
            return;
        sub->onFormat(QStringLiteral("Detail"), [](report::FormatContext& c) {
            const bool euro = c.control(QStringLiteral("Field47")).text.trimmed() == QLatin1String("Euro");
            for (const auto& [campo, columna] : {std::pair{"Field50", "IMPSALDOANT"}, std::pair{"Field51", "IMPPAGADO"},
                                                 std::pair{"Field52", "IMPSALDOINSOLUTO"}}) {
                report::Control& f = c.control(QLatin1String(campo));
                f.text = ImportePago33(c.value(QLatin1String(columna)), euro);
                f.format.clear();
            }
        });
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
};

class ArPago33QUVR781115KJ2 : public VariantePago<ArPago33> {
public:
    explicit ArPago33QUVR781115KJ2(db::Db& db);
};

class ArPago33PreviewQUVR781115KJ2 : public VariantePago<ArPago33Preview> {
public:
    explicit ArPago33PreviewQUVR781115KJ2(db::Db& db);
};

// The customer note and receipt layouts by name on this connection
// ("ArNotas33QUVR781115KJ2", "ArNotas33PreviewQUVR781115KJ2",
// "ArPago33QUVR781115KJ2", "ArPago33PreviewQUVR781115KJ2", "ArNotas33Corvalo",
// "ArNotas33CorvaloPreview"); null for another name.
std::shared_ptr<ReporteDocumento> CrearVarianteNotaPago(db::Db& db, const QString& nombre);

} // namespace nuv::printing
