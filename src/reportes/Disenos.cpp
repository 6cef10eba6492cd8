/*
 * Fills the printed layouts of the management reports through hooks that the engine calls as it
 * formats each section: they set controls, add up amounts and write the totals in a footer. The
 * base class loads the design and, at the start of a run, calls inicio(), which the classes with
 * run-wide sums override. Footers print what the Detail hooks have added, so they depend on the
 * rows being formatted first. The detailed list also attaches a sub-report of lines, and under it
 * one of taxes, from rows already read. The hooks capture `this`, so a built layout must stay at
 * its address.
 */
#include "reportes/Disenos.h"

#include "platform/report/LayoutLoader.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "printing/VisorReporte.h"

#include <stdexcept>

namespace nuv::reportes {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

QString total(const Decimal& d)
{
    return text::Format(d, kMascaraTotal);
}

bool cancelado(const FormatContext& ctx, const QString& columna)
{
    // Only an exact "C" counts; a NULL status reads as empty text and the row is treated as
    // active.
    return ctx.value(columna).toString() == QLatin1String("C");
}

} // namespace

ReporteGestion::ReporteGestion(const QString& diseno, bool conRegla)
{
    QString error;
    // The exception leaves the constructor, so no half-loaded layout exists; ejecutar() catches it
    // and shows the text.
    if (!report::LayoutLoader().load(diseno, *this, &error))
        throw std::runtime_error(QStringLiteral("No se pudo leer el diseño %1: %2").arg(diseno, error).toStdString());
    keepDesignAcrossRuns = true;
    onReportStart = [this](report::Report&) {
        printing::ConfiguraVisorReporte(*this);
        // Called when a run starts and not in this constructor, where the derived part does not
        // exist yet and its override would not be reached.
        inicio();
    };
    onToolbarClick = [this, conRegla](report::Report&, report::Tool& tool, report::ViewerControl& viewer) {
        printing::ManejarHerramientaVisor(*this, tool, viewer, conRegla);
    };
}

Decimal ReporteGestion::dinero(const Control& c)
{
    // Takes the control's value, not its printed text, so fractions of a cent reach the sum: two
    // amounts of 10.004 add up to 20.008 and print as $20.01, where rounding each one first would
    // give $20.00.
    return Decimal::fromVariant(c.value);
}

void ReporteGestion::pinta(FormatContext& ctx, bool esCancelado)
{
    // Both cases set the colour, so a normal row after a cancelled one does not depend on what the
    // control held before.
    ctx.control(QStringLiteral("fondo")).backColor = esCancelado ? kColorCancelado : kColorNormal;
}

ArRepDoc::ArRepDoc(std::shared_ptr<report::RowSource> filas) : ReporteGestion(QStringLiteral("ARREPDOC"))
{
    data = std::move(filas);
    onFormat(QStringLiteral("Detail"), [this](FormatContext& ctx) {
        // Missing amounts print as zero; a missing discount prints empty.
        for (const char* n : {"txtIVA", "txtSubtotal", "TxtIvaRet", "txtTotal"}) {
            // This comes before the cancelled test, so a cancelled row shows zeros too.
            Control& c = ctx.control(QLatin1String(n));
            if (c.value.isNull())
                c.value = Decimal().toVariant();
        }
        const bool c = cancelado(ctx, QStringLiteral("Status"));
        pinta(ctx, c);
        if (c)
            return;
        // The order of this list sets the slots of `sumas`: 0 subtotal, 1 discount, 2 transferred
        // tax, 3 withheld tax, 4 total. The footer walks its controls in the same order, so the
        // two lists must change together.
        int i = 0;
        for (const char* n : {"txtSubtotal", "TxtDesc", "txtIVA", "TxtIvaRet", "txtTotal"})
            sumas[i++] += dinero(ctx.control(QLatin1String(n)));
    });
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& ctx) {
        int i = 0;
        for (const char* n : {"TSubtotal", "TDesc", "TIVA", "TRet", "TTotal"})
            ctx.control(QLatin1String(n)).text = total(sumas[i++]);
    });
}

ArRepCobranzaPag::ArRepCobranzaPag(std::shared_ptr<report::RowSource> filas)
    : ReporteGestion(QStringLiteral("ARREPCOBRANZAPAG"))
{
    data = std::move(filas);
    onFormat(QStringLiteral("Detail"), [this](FormatContext& ctx) {
        const bool c = cancelado(ctx, QStringLiteral("Estatus"));
        // The printed status is reduced to two letters: whatever is not "C" prints as "A".
        ctx.control(QStringLiteral("txtStatus")).text = c ? QStringLiteral("C") : QStringLiteral("A");
        pinta(ctx, c);
        if (c)
            return;
        const Decimal factura = dinero(ctx.control(QStringLiteral("txtTotalFac")));
        totalFacturas += factura;
        totalAbonos += dinero(ctx.control(QStringLiteral("txtAbono")));
        totalSaldos += dinero(ctx.control(QStringLiteral("txtSaldoFac")));
        // The invoice by the UUID the payment names, or by its serie and folio.
        QString clave = ctx.value(QStringLiteral("UUIDFACREF")).toString().trimmed().toUpper();
        if (clave.isEmpty())
            clave = ctx.value(QStringLiteral("SERIEFAC")).toString() + u'\x1f' + ctx.value(QStringLiteral("FOLIOFAC")).toString();
        // An invoice of 1000 with payments of 300 and 200 fills two rows. totalFacturas reaches
        // 2000, but the second row finds the key already stored and m_facturadoUnaVez stays at
        // 1000, so saldoTotal() gives 1000 - 500 = 500.
        if (!m_facturas.contains(clave)) {
            m_facturas.insert(clave);
            m_facturadoUnaVez += factura;
        }
    });
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& ctx) {
        ctx.control(QStringLiteral("txtTTotalFac")).text = total(totalFacturas);
        ctx.control(QStringLiteral("txtTTotalAbono")).text = total(totalAbonos);
        ctx.control(QStringLiteral("txtTTotalSaldo")).text = total(totalSaldos);
        // What was invoiced less what was paid, not the sum of balances.
        ctx.control(QStringLiteral("txtSaldoTotal")).text = total(saldoTotal());
    });
}

ArRepDocDetalle::ArRepDocDetalle(DatosReporte datos, QString tabla, int impuestos)
    : ReporteGestion(QStringLiteral("ARREPDOCDETALLE")), IMPUESTOS(impuestos), Tabla(std::move(tabla)),
      m_datos(std::move(datos))
{
    data = m_datos.filas;
    m_lineas = at(QStringLiteral("SubReporteDetFac")).subreport;
    if (!m_lineas)
        throw std::runtime_error("ARREPDOCDETALLE sin ARDetalleFactura");
    // May be null when the design has no tax sub-report; the line hook tests it before use.
    m_impuestos = m_lineas->at(QStringLiteral("SubImpuestos")).subreport;
    // The sub-reports are held by this object and taken off their controls before keepDesign(), so
    // a row starts with nothing attached and the hooks attach one only when there is data for it.
    at(QStringLiteral("SubReporteDetFac")).subreport.reset();
    m_lineas->at(QStringLiteral("SubImpuestos")).subreport.reset();
    keepDesign();

    onFormat(QStringLiteral("Detail"), [this](FormatContext& ctx) {
        Control& sub = ctx.control(QStringLiteral("SubReporteDetFac"));
        // Detached first on each row; otherwise the early returns below, for a cancelled document
        // or one without lines, would leave the previous document's lines attached.
        sub.subreport.reset();
        const bool c = cancelado(ctx, QStringLiteral("Status"));
        ctx.control(QStringLiteral("Field8")).text = c ? QStringLiteral("C") : QStringLiteral("A");
        pinta(ctx, c);
        if (c)
            return;
        int i = 0;
        for (const char* n : {"txtSubtotal", "txtDescuento", "txtImpTras", "txtImpRet", "txtTotal"})
            sumas[i++] += dinero(ctx.control(QLatin1String(n)));
        if (TablaLineas(Tabla).isEmpty())
            return;
        const auto lineas = m_datos.lineas.value(
            ClaveDocumento(ctx.value(QStringLiteral("Serie")).toString(), ctx.value(QStringLiteral("Folio")).toLongLong()));
        if (!lineas)
            return;
        // One sub-report object serves all the documents, so its rows are swapped just before it
        // is attached.
        m_lineas->data = lineas;
        m_contador = 0;
        sub.subreport = m_lineas;
    });
    m_lineas->onReportStart = [this](report::Report&) { m_contador = 0; };
    m_lineas->onFormat(QStringLiteral("Detail"), [this](FormatContext& ctx) {
        Control& sub = ctx.control(QStringLiteral("SubImpuestos"));
        sub.subreport.reset();
        if (IMPUESTOS == 1 && m_impuestos) {
            // A NULL CONTROL converts to 0 here, as it did when the taxes were read, so the keys
            // still agree.
            const auto imp = m_datos.impuestos.value(ClaveLinea(ctx.value(QStringLiteral("SERIE")).toString(),
                                                                ctx.value(QStringLiteral("FOLIO")).toLongLong(),
                                                                ctx.value(QStringLiteral("CONTROL")).toLongLong()));
            if (imp) {
                m_impuestos->data = imp;
                sub.subreport = m_impuestos;
            }
        }
        // The rule separates a line from the one before it. The row index,
        // not a counter: the engine may format a line more than once.
        ++m_contador;
        ctx.control(QStringLiteral("Line2")).visible = ctx.row() > 0;
    });
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& ctx) {
        int i = 0;
        for (const char* n : {"totalSubtotal", "totalDescuento", "totalImpTras", "totalImpRet", "totalTotal"})
            ctx.control(QLatin1String(n)).text = total(sumas[i++]);
    });
}

std::shared_ptr<report::MemoryRowSource> FilasPoliza(const QList<shell::LineaPoliza>& lineas)
{
    auto filas = std::make_shared<report::MemoryRowSource>(
        QStringList{QStringLiteral("SERIE"), QStringLiteral("FECHA"), QStringLiteral("TIPO"), QStringLiteral("CAMPO"),
                    QStringLiteral("CARGO"), QStringLiteral("ABONO")},
        QList<QVariantList>{});
    const auto v = [](const std::optional<Decimal>& d) { return d ? d->toVariant() : QVariant(); };
    // Values go in by position, so their order must follow the column list above. An invalid date,
    // or an absent field or amount, becomes a null cell and not a zero or an empty text.
    for (const shell::LineaPoliza& l : lineas)
        filas->addRow({l.serie, l.fecha.isValid() ? QVariant(l.fecha) : QVariant(), l.tipo,
                       l.campo ? QVariant(*l.campo) : QVariant(), v(l.cargo), v(l.abono)});
    return filas;
}

namespace {

// Shared by both entry layouts: the message for no rows, the concept's
// indent by line kind.
void detallePoliza(report::Report& r)
{
    // Keeps the hook that the base constructor set and runs it first; replacing it outright would
    // lose the viewer set-up and the reset of the sums. For that reason this is called once the
    // base is built.
    const auto start = r.onReportStart;
    r.onReportStart = [start](report::Report& rep) {
        if (start)
            start(rep);
        if (!rep.data || rep.data->rowCount() == 0)
            ui::messages().info(kMsgSinInformacion, QStringLiteral("NUVCFDIR"));
    };
}

void sangria(FormatContext& ctx)
{
    // A row of tipo 1 starts at 360 and any other kind at 1200, a null one included, since it
    // converts to 0.
    ctx.control(QStringLiteral("Field1")).setLeft(ctx.value(QStringLiteral("tipo")).toInt() == 1 ? 360 : 1200);
}

} // namespace

RpPoliza::RpPoliza(const QList<shell::LineaPoliza>& lineas, const DocumentoPoliza& documento)
    : ReporteGestion(QStringLiteral("rpPoliza"), false)
{
    data = FilasPoliza(lineas);
    detallePoliza(*this);
    // Titled as the month's entries are: which document and its date; the
    // free title stays empty.
    const bool conDocumento = !documento.clave.isEmpty();
    // `documento` is captured by value: the parameter is a reference, perhaps to the default
    // temporary, which is gone by the time the hooks run.
    onFormat(QStringLiteral("PageHeader"), [documento, conDocumento](FormatContext& ctx) {
        ctx.control(QStringLiteral("Label1")).text = conDocumento ? QStringLiteral("POLIZA FOLIO ") + documento.clave : QString();
        ctx.control(QStringLiteral("Label2")).text = QString();
        ctx.control(QStringLiteral("Field7")).text =
            documento.fecha.isValid() ? text::Format(QVariant(documento.fecha), ctx.control(QStringLiteral("Field7")).format) : QString();
    });
    onFormat(QStringLiteral("PageFooter"), [documento, conDocumento](FormatContext& ctx) {
        ctx.control(QStringLiteral("Label8")).text = conDocumento ? QStringLiteral("POLIZA DE DOCUMENTO ") + documento.clave : QString();
    });
    onFormat(QStringLiteral("Detail"), [this](FormatContext& ctx) {
        sangria(ctx);
        cargos += dinero(ctx.control(QStringLiteral("Field2")));
        abonos += dinero(ctx.control(QStringLiteral("Field3")));
    });
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& ctx) {
        ctx.control(QStringLiteral("Field5")).text = total(cargos);
        ctx.control(QStringLiteral("Field6")).text = total(abonos);
    });
}

RpPolizaGral::RpPolizaGral(const QList<shell::LineaPoliza>& lineas) : ReporteGestion(QStringLiteral("rpPolizagral"), false)
{
    data = FilasPoliza(lineas);
    detallePoliza(*this);
    // The header is laid out as its page starts, with the entry's first row
    // current; the footer as the page ends, when the next entry's row may
    // already be current, so it takes the key the header saw.
    onFormat(QStringLiteral("PageHeader"), [this](FormatContext& ctx) {
        m_clavePagina = ctx.value(QStringLiteral("serie")).toString();
        ctx.control(QStringLiteral("Label1")).text = QStringLiteral("POLIZA FOLIO ") + m_clavePagina;
        ctx.control(QStringLiteral("Label3")).text =
            text::Format(ctx.value(QStringLiteral("FECHA")), QStringLiteral("m/d/yyyy h:mm AM/PM"));
    });
    onFormat(QStringLiteral("PageFooter"), [this](FormatContext& ctx) {
        ctx.control(QStringLiteral("Label8")).text = QStringLiteral("POLIZA DE DOCUMENTO ") + m_clavePagina;
    });
    // The "serie" section opens an entry and zeroes the sums, Detail adds to them and "totalserie"
    // prints them. This reset per entry is why the class has no inicio() of its own. The rows of
    // one entry must stand together.
    onFormat(QStringLiteral("serie"), [this](FormatContext&) { m_cargos = m_abonos = {}; });
    onFormat(QStringLiteral("Detail"), [this](FormatContext& ctx) {
        sangria(ctx);
        m_cargos += dinero(ctx.control(QStringLiteral("Field2")));
        m_abonos += dinero(ctx.control(QStringLiteral("Field3")));
    });
    // With 5 rows, an entry ending at row 2 gives 3 >= 5, which is false, so a new page follows
    // it; the one ending at row 4 gives 5 >= 5 and asks for none.
    onFormat(QStringLiteral("totalserie"), [this](FormatContext& ctx) {
        // No empty page after the last entry.
        ctx.section().newPage = ctx.row() + 1 >= data->rowCount() ? report::NewPage::None : report::NewPage::After;
        ctx.control(QStringLiteral("Field5")).text = total(m_cargos);
        ctx.control(QStringLiteral("Field6")).text = total(m_abonos);
    });
}

} // namespace nuv::reportes
