#pragma once
// The 3.3 credit note layout of customer Corvalo and its preview twin. Their
// own bands: the firm's header with the place of issue as city and state and
// the customer's order-data strip; the lines with their taxes and customs
// sub-reports; the related CFDIs; a short totals box that prints the note's
// totals as its rows carry them (no tax summary of its own); and two line
// counters (lines of the current page, lines so far) that steer the page
// header and footer.

#include "printing/variants/NotaVariante.h"

#include <type_traits>

namespace nuv::printing {

// The order data kept for the document in INFO_CORVALO, in the strip's five
// fields; empty fields when the company keeps none.
void FranjaPedidoCorvalo(report::Report& r, db::Db& db, const QString& serie, qint32 folio);

// The note's local taxes (IMPLOCALES) in the totals box's two tax rows, one
// line per tax of each kind; a kind without a tax leaves its row hidden.
void ImpuestosLocalesCorvalo(report::Report& r, db::Db& db, const QString& serie, qint32 folio);

// The report footer's controls that the page footer hides after the first
// page. The amount in words, the subtotal, the total and the seal caption
// stay: they print with their values on whichever page the totals land.
inline constexpr const char* kOcultosTrasPrimeraCorvalo[] = {"Label23", "Label19", "txtIva", "Label5", "Field17"};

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
    static constexpr bool kVistaPrevia = std::is_base_of_v<ArNotas33Preview, Base>;

    void reportStart() override
    {
        VarianteNota<Base>::reportStart();
        RegistroActual = 0;
        RegistrosIterados = 0;
    }

    // The branch's city and state in place of the postal code, and the
    // order data of the note.
    void formatoEncabezado(report::FormatContext& ctx) override
    {
        CompletarLugarExpedicion(*this, this->m_db, ctx, true);
        FranjaPedidoCorvalo(*this, this->m_db, this->serieFilas(), this->lFolio);
    }

    // Each step stands alone: one that fails leaves the others done, and the
    // counters still count the line.
    void formatoDetalle(report::FormatContext& ctx) override
    {
        auto paso = [](const auto& f) {
            try {
                f();
            } catch (const std::exception&) {
            }
        };
        // A null or missing column leaves the caption as it was.
        auto copiar = [&](const char* columna, const char* control) {
            const QVariant v = ctx.value(QLatin1String(columna));
            if (!v.isValid() || v.isNull())
                throw std::runtime_error(columna);
            this->at(QLatin1String(control)).text = v.toString();
        };
        paso([&] { copiar("LETRA", "lblLetra"); });
        paso([&] { copiar("DESCRIPRET1", "Label68"); });
        // A line without rows of its own prints no earlier line's taxes or
        // customs data.
        report::Control& impuestos = this->at(QStringLiteral("SubImpuestos"));
        report::Control& aduanales = this->at(QStringLiteral("SubAduanales"));
        impuestos.subreport.reset();
        aduanales.subreport.reset();
        if (this->ReporteDetallado == 1) {
            bool leido = false;
            qint16 control = 0;
            paso([&] {
                bool ok = false;
                const qint64 n = ctx.value(QStringLiteral("CONTROL")).toLongLong(&ok);
                if (!ok || n < -32768 || n > 32767)
                    throw std::runtime_error("CONTROL");
                control = qint16(n);
                leido = true;
            });
            if (leido) {
                const QString serie = this->serieFilas();
                paso([&] {
                    auto datos = this->filas(
                        QStringLiteral("SELECT * FROM IMPUESTOS WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? ORDER BY PARTIDA"),
                        {this->lFolio, serie, control});
                    if (datos->rowCount() > 0)
                        this->adjuntar(impuestos, QStringLiteral("ArImpuestosPartida"), datos);
                });
                if (this->DAduanales == 1)
                    paso([&] {
                        auto datos = this->filas(QStringLiteral("SELECT * FROM DATOSADUANALES WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ?"),
                                                 {this->lFolio, serie, control});
                        if (datos->rowCount() > 0)
                            this->adjuntar(aduanales, QStringLiteral("ArDatosAduanales"), datos);
                    });
            }
        }
        // The counters stop at the largest 16-bit value.
        if (RegistroActual < 32767)
            ++RegistroActual;
        if (RegistrosIterados < 32767)
            ++RegistrosIterados;
    }

    // The related CFDIs, whether or not the note has rows of them.
    void formatoPie1(report::FormatContext&) override { this->relacionados(); }

    // The totals as the rows carry them; a note in euros prints its ten
    // amounts with the euro sign.
    void formatoPie2(report::FormatContext&) override
    {
        if constexpr (!kVistaPrevia) {
            if (this->at(QStringLiteral("PageBreak1")).enabled)
                this->sectionAt(QStringLiteral("PageHeader")).visible = false;
        }
        this->monedaEuro(this->totalesDocumento());
        ImpuestosLocalesCorvalo(*this, this->m_db, this->serieFilas(), this->lFolio);
    }

    void formatoPiePagina(report::FormatContext& ctx) override
    {
        // The legend on the first page only (never in the preview).
        const bool leyenda = !kVistaPrevia && ctx.pageNumber() == 1;
        this->at(QStringLiteral("Label34")).visible = leyenda;
        if (!leyenda)
            for (const char* n : kOcultosTrasPrimeraCorvalo)
                this->at(QLatin1String(n)).visible = false;
        // Once every line is out, later pages print no column captions.
        if (this->registros - RegistrosIterados <= 0)
            this->sectionAt(QStringLiteral("PageHeader")).visible = false;
        // The report footer grows with what it holds while lines remain or
        // this page printed some; on a page past the last line it keeps its
        // height unless its content reaches further down.
        this->sectionAt(QStringLiteral("ReportFooter")).canGrow = RegistrosIterados != this->registros || RegistroActual != 0;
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
