#pragma once
// Layouts of the management reports: the document list, the collection
// list, the detailed list with its lines (and taxes), and the accounting
// entries of one document or of many. Each sums the rows of documents that
// are not cancelled as exact money and paints a cancelled row light red.

#include "platform/report/Model.h"
#include "platform/text/Decimal.h"
#include "reportes/DatosReportes.h"
#include "shell/core/Polizas.h"

#include <QSet>

#include <QColor>
#include <array>

namespace nuv::reportes {

inline const QColor kColorCancelado(255, 128, 128);
inline const QColor kColorNormal(255, 255, 255);
inline const QString kMascaraTotal = QStringLiteral("$#,##0.00");

// What every management layout shares: its design file, the viewer's
// tools, and the toolbar commands.
class ReporteGestion : public report::Report {
public:
    explicit ReporteGestion(const QString& diseno, bool conRegla = true);

protected:
    // Starts every run (a second pass included) from zero.
    virtual void inicio() {}
    static text::Decimal dinero(const report::Control& c);
    void pinta(report::FormatContext& ctx, bool cancelado);
};

// ARREPDOC
class ArRepDoc : public ReporteGestion {
public:
    explicit ArRepDoc(std::shared_ptr<report::RowSource> filas);
    // subtotal, discount, taxes transferred, taxes withheld, total
    std::array<text::Decimal, 5> sumas;

private:
    void inicio() override { sumas = {}; }
};

// ARREPCOBRANZAPAG
class ArRepCobranzaPag : public ReporteGestion {
public:
    explicit ArRepCobranzaPag(std::shared_ptr<report::RowSource> filas);
    text::Decimal totalFacturas, totalAbonos, totalSaldos;
    // What is still owed: each invoice's total once, however many payments
    // it has in the list, less what was paid.
    text::Decimal saldoTotal() const { return m_facturadoUnaVez - totalAbonos; }

private:
    void inicio() override
    {
        totalFacturas = totalAbonos = totalSaldos = m_facturadoUnaVez = {};
        m_facturas.clear();
    }
    text::Decimal m_facturadoUnaVez;
    QSet<QString> m_facturas;
};

// ARREPDOCDETALLE with the line sub-report ARDetalleFactura.
class ArRepDocDetalle : public ReporteGestion {
public:
    ArRepDocDetalle(DatosReporte datos, QString tabla, int impuestos);
    std::array<text::Decimal, 5> sumas;
    const int IMPUESTOS;
    const QString Tabla;

private:
    void inicio() override { sumas = {}; }
    DatosReporte m_datos;
    std::shared_ptr<report::Report> m_lineas;    // ARDetalleFactura, one per instance
    std::shared_ptr<report::Report> m_impuestos; // ArImpuestosPartida, one per instance
    int m_contador = 0;
};

// The document an entry is of: its key (serie followed by folio, as the
// month's entries name theirs) and its date. Without it the entry's titles
// print empty.
struct DocumentoPoliza {
    QString clave;
    QDateTime fecha;
};

// rpPoliza (one document) and rpPolizagral (one entry a page).
class RpPoliza : public ReporteGestion {
public:
    explicit RpPoliza(const QList<shell::LineaPoliza>& lineas, const DocumentoPoliza& documento = {});
    text::Decimal cargos, abonos;

private:
    void inicio() override { cargos = abonos = {}; }
};

class RpPolizaGral : public ReporteGestion {
public:
    explicit RpPolizaGral(const QList<shell::LineaPoliza>& lineas);

private:
    text::Decimal m_cargos, m_abonos; // of the entry being printed
    QString m_clavePagina;           // entry of the page being laid out
};

inline const QString kMsgSinInformacion = QStringLiteral("No existe información");

// Rows of entry lines with the columns the layouts bind.
std::shared_ptr<report::MemoryRowSource> FilasPoliza(const QList<shell::LineaPoliza>& lineas);

} // namespace nuv::reportes
