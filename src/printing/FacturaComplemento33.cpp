/*
 * Prints the 3.3 invoices that carry a REGSPCONSTRUCCION or REGIEDU block, and launches the
 * foreign-trade invoice along the same path. A launcher hands a layout name to lanzar, which reads
 * and checks the document, creates the layout, fills its fixed controls, sizes the report footer
 * and shows it. The layout's hooks fill the sections from the current row and from satellite
 * tables. They pass state through the controls themselves: the detail leaves PageBreak1 enabled or
 * not for the report footer, and the IEDU footer stacks its rows by the visibility it has just
 * set. Values, visibility, stacking and the blocks below must therefore keep that order.
 */
#include "printing/FacturaComplemento33.h"

#include "printing/Apilado.h"
#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/Eventos33.h"
#include "printing/ValoresFila.h"
#include "printing/TextosCatalogo.h"

#include "platform/report/FieldFormat.h"

#include <QFile>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

using namespace valores;

// An empty or blank text counts as present here; a caller that refuses blanks tests for them as
// well, as lanzar does with the pagaré's term.
bool falta(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

// A text read as a number; a text that is none reads as zero.
Decimal valorDe(const QString& t)
{
    QString s = t.trimmed();
    // Undoes what a mask adds, so an amount already formatted can be read back: "$1,250.00" gives
    // 1250.00.
    s.remove(QLatin1Char('$')).remove(QChar(0x20AC)).remove(QLatin1Char(','));
    bool ok = false;
    // The second trim removes a blank that stood between the currency sign and the digits: "$
    // 80.00" is " 80.00" once the sign is gone.
    const Decimal d = Decimal::fromString(s.trimmed(), &ok);
    return ok ? d : Decimal();
}

// Rewrites a control's text as an amount under the mask. Since valorDe strips signs and commas
// first, a control may be masked twice and the last mask wins. A text that is not a number becomes
// a zero amount.
void enMascara(Control& c, const QString& mascara)
{
    // An empty field stays empty; without this test it would print as a zero amount.
    if (c.text.isEmpty())
        return;
    c.text = report::formatValue(QVariant(valorDe(c.text).toString()), mascara);
    // The text is final from here on, so the design's own output format must not be applied on top
    // of it.
    c.format.clear();
}

} // namespace

ArFacturaSPC33::ArFacturaSPC33(db::Db& db, const QString& diseno) : ArFacturaSPC33(db, diseno, false)
{
}

// vistaPrevia does not bring in other hooks; within the shared ones it selects the temporary
// local-tax table, more euro spellings, two more masked totals in the SPC footer, and a viewer
// that stays open.
ArFacturaSPC33::ArFacturaSPC33(db::Db& db, const QString& diseno, bool vistaPrevia) : ArFactura33(db, diseno), m_vistaPrevia(vistaPrevia)
{
    // The IEDU constructors register no footer hook of their own and rely on this registration.
    onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& c) { formatoPieReporte(c); });
}

void ArFacturaSPC33::reportStart()
{
    ArFactura33::reportStart();
    // A negative value means not measured yet: the first line of the run stores the band's height
    // and the separator's position before anything shortens them.
    m_altoDetalle = -1;
    m_topSeparador = -1;
}

void ArFacturaSPC33::reportEnd()
{
    // The print twin with option 1 writes its PDF and closes; otherwise, and
    // always for the preview, the viewer stays open.
    IsPreview = false;
    MustStateOpen = m_vistaPrevia || opcion != 1;
    ReporteDocumento::reportEnd();
}

// Removes trailing blanks only, where ArFactura40's default trims both ends: " A  " selects by "
// A", so a leading blank still tells two series apart. A serie made of blanks becomes the empty
// text.
QString ArFacturaSPC33::serieFilas() const
{
    qsizetype fin = sSerie.size();
    while (fin > 0 && sSerie.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return sSerie.left(fin);
}

// Both report footers read their local taxes through this name, so a preview shows the temporary
// rows and a printout the stored ones.
QString ArFacturaSPC33::tablaLocales() const
{
    return m_vistaPrevia ? QStringLiteral("TEMP_IMPLOCALES") : QStringLiteral("IMPLOCALES");
}

// The comparison is case-sensitive: a printout takes "EUROS" and "E" and refuses "Euro", which the
// preview accepts. The IEDU footer does not use this test but ArFactura33's.
bool ArFacturaSPC33::esEuro(const QString& moneda) const
{
    const QString m = moneda.trimmed();
    if (m == QLatin1String("EUROS") || m == QLatin1String("E"))
        return true;
    return m_vistaPrevia && (m == QLatin1String("Euro") || m == QLatin1String("EURO") || m == QLatin1String("Euros"));
}

// One euro row is enough for the whole document. A NULL currency or a document without a header
// row counts as not euro, and the amounts then keep their design format.
bool ArFacturaSPC33::documentoEnEuros()
{
    db::Query q = consulta(QStringLiteral("SELECT MONEDA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serieFilas(), lFolio});
    bool euro = false;
    while (q.next())
        euro = euro || (!q.isNull(QStringLiteral("MONEDA")) && esEuro(q.text(QStringLiteral("MONEDA"))));
    return euro;
}

// The inherited header steps are not called from here; the place of issue is the only thing this
// hook fills.
void ArFacturaSPC33::formatoEncabezado(FormatContext& ctx)
{
    // The place of issue as the city and state of the branch at its postal code.
    CompletarLugarExpedicion(*this, m_db, ctx, true);
}

void ArFacturaSPC33::formatoDetalle(FormatContext& ctx)
{
    // The line number selects the rows of this line in the predial, tax and customs steps below.
    const qint32 linea = control32(ctx.value(QStringLiteral("CONTROL")));
    paso([&] { estimarPaginas(); });
    paso([&] { lineaSinCantidad(ctx); });
    paso([&] {
        at(QStringLiteral("Label68")).text = texto(ctx.value(QStringLiteral("DESCRIPRET1")));
        at(QStringLiteral("Label69")).text = texto(ctx.value(QStringLiteral("DESCRIPRET2")));
        at(QStringLiteral("Label70")).text = texto(ctx.value(QStringLiteral("PORIEPS")));
        // The discount caption and the amount in words from the row, blank
        // or missing ones too (those print empty), unless a missing value
        // keeps the design's caption and the launcher's words.
        const QVariant descuento = ctx.value(QStringLiteral("DESCRIPDESCUENTO"));
        const QVariant letra = ctx.value(QStringLiteral("LETRA"));
        const bool nuloConserva = nuloConservaLeyendas();
        // Only a missing value can keep the text already in the control; a stored empty text still
        // overwrites it.
        if (!(nuloConserva && falta(descuento)))
            at(QStringLiteral("Label40")).text = texto(descuento);
        if (!(nuloConserva && falta(letra)))
            at(QStringLiteral("lblLetra")).text = texto(letra);
    });
    paso([&] { posicionTotal(ctx); });
    paso([&] {
        const bool hay = !texto(ctx.value(QStringLiteral("ADDENDA"))).isEmpty();
        // Set again by each line, so the state the last line leaves is the one the report footer
        // tests when it decides whether to hide the page header.
        at(QStringLiteral("PageBreak1")).enabled = hay;
        if (!hay) {
            Control& campo = at(QStringLiteral("Field19"));
            campo.visible = false;
            campo.setHeight(0);
        }
    });
    paso([&] {
        // This copy of the amount in words follows the row even when LETRA is missing, unlike
        // lblLetra above, and is written only while ANIPAGA is visible.
        if (at(QStringLiteral("ANIPAGA")).visible)
            at(QStringLiteral("Label49")).text = texto(ctx.value(QStringLiteral("LETRA")));
    });
    paso([&] {
        Control& sub = at(QStringLiteral("SubClavPredial"));
        report::Section& detalle = ctx.section();
        Control& separador = at(QStringLiteral("Line13"));
        // The design's measures are taken once, before the first change. Taken on a later line,
        // they could be those of a band already shortened by a line without an account.
        if (m_altoDetalle < 0) {
            m_altoDetalle = detalle.height;
            m_topSeparador = separador.top();
        }
        // Dropped before the test, so that a line without an account cannot print the block of the
        // line before it.
        sub.subreport.reset();
        if (texto(ctx.value(QStringLiteral("CLAVEPREDIAL"))).isEmpty()) {
            sub.visible = false;
            // The line closes shorter, its separator with it.
            detalle.height = altoSinPredial();
            // Keeps the separator 15 units above the end of the shortened band; left at its design
            // position it could fall outside the band and not print.
            separador.rect.moveTop(detalle.height - 15);
            // Leaves this step only: the tax and customs steps after it still run for the line.
            return;
        }
        // A line with an account takes its whole designed height again, so
        // the account is never cut off by an earlier line's shorter band.
        detalle.height = m_altoDetalle;
        // Put back together with the height, since an earlier line without an account may have
        // moved it up.
        separador.rect.moveTop(m_topSeparador);
        bloqueLinea(QStringLiteral("SubClavPredial"), QStringLiteral("ArCuentaPredial"),
                    QStringLiteral("SELECT CLAVEPREDIAL FROM DETFAC WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? ORDER BY PARTIDA"), linea);
        // Needed because an earlier line without an account hides the control, and nothing else in
        // this hook shows it again.
        sub.visible = true;
    });
    // Per-line taxes and customs data only on the detailed printout.
    paso([&] { at(QStringLiteral("SubImpuestos")).subreport.reset(); });
    // The customs rule is decided from the current row, so it is worked out here for each line and
    // not once per document.
    detalleImpuestosAduanas(linea, sinAduanaDeLaFila(ctx));
}

// The complement goes through bloqueComplemento so that the IEDU layout can put its own block here
// while the related documents stay common to both.
void ArFacturaSPC33::formatoPie1(FormatContext&)
{
    relacionados();
    bloqueComplemento();
}

void ArFacturaSPC33::bloqueComplemento()
{
    // The bound values follow the order of the question marks, folio first here but serie first in
    // documentoEnEuros. Swapping them raises no compile error, as both lists hold variants.
    adjuntar(at(QStringLiteral("SubSPConstruccion")), QStringLiteral("ArSPConstruccion"),
             filas(QStringLiteral("SELECT * FROM REGSPCONSTRUCCION WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serieFilas()}));
}

void ArFacturaSPC33::formatoPiePagina(FormatContext& ctx)
{
    reglasUltimaPagina(ctx);
}

void ArFacturaSPC33::formatoPieReporte(FormatContext&)
{
    // Reads what the last detail line left: with an addenda to break to, the next page must not
    // repeat the column titles.
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    if (documentoEnEuros()) {
        QStringList montos{QStringLiteral("Field18"), QStringLiteral("Field21"), QStringLiteral("Field17"), QStringLiteral("Field29"),
                           QStringLiteral("Field30"), QStringLiteral("Field31"), QStringLiteral("Field32"), QStringLiteral("Field28")};
        // Only the preview masks these two totals; the printout leaves them in their design
        // format.
        if (m_vistaPrevia)
            montos << QStringLiteral("txtTotalImpuestosTrasladados") << QStringLiteral("txtTotalImpuestosRetenidos");
        for (const QString& n : montos)
            enMascara(at(n), QStringLiteral("€###,###,##0.00"));
    }
    // One transferred and one withheld local tax: the first row's.
    db::Query q = consulta(QStringLiteral("SELECT * FROM %1 WHERE FOLIO = ? AND SERIE = ?").arg(tablaLocales()), {lFolio, serieFilas()});
    // Without a row of local taxes, the six controls keep the design's text and visibility.
    if (q.next()) {
        const std::pair<const char*, const char*> campos[] = {
            {"txtDescTraslados", "DESCTRASLADADOS"},   {"txtDescRetenciones", "DESCRETENCIONES"},
            {"txtTasaTraslado", "TASATRASLADADOS"},    {"txtTasaRetenciones", "TASARETENCIONES"},
            {"txtTotalTraslados", "IMPORTETRASLADADOS"}, {"txtRetenciones", "IMPORTERETENCIONES"}};
        for (const auto& [control, columna] : campos) {
            Control& c = at(QLatin1String(control));
            c.text = q.isNull(QLatin1String(columna)) ? QString() : valores::textoLeido(q, QLatin1String(columna));
            // Without the format, the stored text prints exactly as it was read.
            if (!localesConMascara())
                c.format.clear();
        }
        auto mostrar = [this](const char* importe, std::initializer_list<const char*> fila) {
            // The test runs on the text just written, so the columns must be copied first. A zero
            // amount returns without hiding anything: the row stays as the design has it.
            if (valorDe(at(QLatin1String(importe)).text).isZero())
                return;
            for (const char* n : fila)
                at(QLatin1String(n)).visible = true;
        };
        mostrar("txtTotalTraslados", {"txtDescTraslados", "txtTasaTraslado", "txtTotalTraslados", "lblporc1"});
        mostrar("txtRetenciones", {"txtDescRetenciones", "txtTasaRetenciones", "txtRetenciones", "lblporc2"});
    }
    // The total never prints over a local tax shown where it stands.
    Control& etiqueta = at(QStringLiteral("Label20"));
    Control& total = at(QStringLiteral("Field28"));
    // The total is a reference, so the withheld row is tested against the position the transferred
    // row may already have given it.
    for (const char* n : {"txtDescTraslados", "txtDescRetenciones"}) {
        const Control& local = at(QLatin1String(n));
        // Two bands overlap when each starts above the other's end. With a local row from 1000 to
        // 1200 and the total from 1100 to 1300, the total moves to 1200; one that already starts
        // at 1200 only touches the row and stays.
        if (local.visible && total.top() < Fondo(local) && Fondo(total) > local.top()) {
            etiqueta.setTop(Fondo(local));
            total.setTop(Fondo(local));
        }
    }
}

// ---------------------------------------------------------------- IEDU

ArFacturaIEDU33::ArFacturaIEDU33(db::Db& db) : ArFacturaIEDU33(db, QStringLiteral("ArFacturaIEDU33"), false)
{
}

ArFacturaIEDU33::ArFacturaIEDU33(db::Db& db, const QString& diseno, bool vistaPrevia) : ArFacturaSPC33(db, diseno, vistaPrevia)
{
}

// How far lanzar lowers the guarantee text when there is no pagaré. With Shape4 at 5000 the result
// is 365, and the text goes to 5670 + 365 = 6035.
double ArFacturaIEDU33::bajaExtras() const
{
    // The promissory note of this layout stands below its longer tax summary.
    const Control* pagare = const_cast<ArFacturaIEDU33*>(this)->control(QStringLiteral("Shape4"));
    // A layout without that frame adds no shift.
    return pagare ? pagare->top() - 4635 : 0;
}

// Takes the place of the SPC block, so an IEDU document fills SubIEDU from REGIEDU and does not
// query REGSPCONSTRUCCION.
void ArFacturaIEDU33::bloqueComplemento()
{
    adjuntar(at(QStringLiteral("SubIEDU")), QStringLiteral("ArIEDU"),
             filas(QStringLiteral("SELECT * FROM REGIEDU WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serieFilas()}));
}

// The order below is binding. The sums must be complete before rows are hidden, rows hidden before
// they are stacked, and the stack finished before its bottom line is measured. The masks change
// only text and format, so they can follow the measuring without moving anything.
void ArFacturaIEDU33::formatoPieReporte(FormatContext&)
{
    const QString serie = serieFilas();
    // 1. No column titles on the page the addenda breaks to.
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;

    // The currency rows: each one passes the euro test or not.
    QList<bool> monedas;
    {
        // One flag per header row. Without a header row the list is empty, neither mask loop runs,
        // and the federal tax amounts print as the plain numbers mostrarImpuestosPie wrote.
        db::Query q = consulta(QStringLiteral("SELECT MONEDA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serie, lFolio});
        while (q.next()) {
            // The qualified call fixes ArFactura33's test, so neither esEuro nor an override of
            // monedaEsEuro in these classes has a say here.
            monedas << ArFactura33::monedaEsEuro(q.text(QStringLiteral("MONEDA")));
        }
    }
    // 2. Euro totals.
    for (bool euro : std::as_const(monedas)) {
        // A document in another currency keeps the design's format for its totals, while its tax
        // amounts still get the peso mask below.
        if (!euro)
            continue;
        for (const QString& n : totalesDocumento())
            enMascara(at(n), QStringLiteral("€###,###,##0.00"));
    }

    // 3. Local taxes.
    impuestosLocalesPie(serie);
    // 4, 5. Federal taxes, transferred and withheld; 6, 7. their rows.
    ImpuestosPie r;
    // Both queries add to the same ImpuestosPie, which has to be complete before the rows are
    // shown or hidden.
    trasladosPie(serie, r);
    retenidosPie(serie, r);
    mostrarImpuestosPie(r);
    // 8. Re-flow of the tax block.
    apilarImpuestosPie();
    // 9. Observations and the bottom line of the tax block.
    const double base = baseDelPie();
    // 10. Tax amounts under the currency's mask.
    for (bool euro : std::as_const(monedas)) {
        // With two header rows the mask of the second replaces that of the first, because
        // enMascara reads the number back out of the masked text.
        for (const char* n : {"txtIvaTras", "txtIepsTras", "txtIsrTras", "txtIvaRet", "txtIepsRet", "txtIsrRet", "txtIvaExento",
                              "txtIepsExento", "txtIsrExento"})
            enMascara(at(QLatin1String(n)), euro ? QStringLiteral("€###,###,##0.00") : QStringLiteral("$###,###,##0.00"));
    }

    // 11. The lower block under the bottom line.
    apilarBloqueInferior(base);
}

// The first row of local taxes, its amounts under the peso mask; a row
// whose amount is zero shows or hides its line.
void ArFacturaIEDU33::impuestosLocalesPie(const QString& serie)
{
    db::Query q = consulta(QStringLiteral("SELECT * FROM %1 WHERE FOLIO = ? AND SERIE = ?").arg(tablaLocales()), {lFolio, serie});
    // Whether a row exists is kept apart from its amounts, because the visibility rule below
    // treats a stored zero differently from no row.
    const bool fila = q.next();
    if (fila) {
        const std::pair<const char*, const char*> campos[] = {
            {"txtDescTraslados", "DESCTRASLADADOS"},   {"txtDescRetenciones", "DESCRETENCIONES"},
            {"txtTasaTraslado", "TASATRASLADADOS"},    {"txtTasaRetenciones", "TASARETENCIONES"},
            {"txtTotalTraslados", "IMPORTETRASLADADOS"}, {"txtRetenciones", "IMPORTERETENCIONES"}};
        for (const auto& [control, columna] : campos)
            at(QLatin1String(control)).text = q.isNull(QLatin1String(columna)) ? QString() : valores::textoLeido(q, QLatin1String(columna));
        // Runs before the zero test, which still works because valorDe reads "$16.00" back as 16.
        // A NULL amount is already an empty text and stays so.
        for (const char* n : {"txtTotalTraslados", "txtRetenciones"})
            enMascara(at(QLatin1String(n)), QStringLiteral("$###,###,##0.00"));
    }
    // A row with an amount shows its line; no row and a zero text hide it. The two mixed cases,
    // such as a stored row with 0.00, leave the visibility as it was.
    auto linea = [&](const char* importe, std::initializer_list<const char*> controles) {
        const bool cero = valorDe(at(QLatin1String(importe)).text).isZero();
        if (fila && !cero) {
            for (const char* n : controles)
                at(QLatin1String(n)).visible = true;
        } else if (!fila && cero) {
            for (const char* n : controles)
                at(QLatin1String(n)).visible = false;
        }
    };
    linea("txtTotalTraslados", {"txtDescTraslados", "txtTasaTraslado", "txtTotalTraslados", "lblporc1"});
    linea("txtRetenciones", {"txtDescRetenciones", "txtTasaRetenciones", "txtRetenciones", "lblporc2"});
}

// Transferred federal taxes, by tax and factor.
void ArFacturaIEDU33::trasladosPie(const QString& serie, ImpuestosPie& r)
{
    // The tax by its catalogue name: a 3.3 document stored the name, a
    // 4.0 one the SAT key; a tax the catalogue lacks is not summed.
    db::Query q = consulta(QStringLiteral("SELECT C.DESCRIPCION AS IMPUESTO, I.TIPOFACTOR, SUM(I.IMPORTE) AS IMPORTE FROM IMPUESTOS I "
                                          "INNER JOIN CAT_IMPUESTO C ON I.IMPUESTO = C.DESCRIPCION OR I.IMPUESTO = C.C_IMPUESTO "
                                          "WHERE I.SERIE = ? AND I.FOLIO = ? AND I.RETENCIONOTRASLADO = 'Traslado' "
                                          "GROUP BY I.TIPOFACTOR, C.DESCRIPCION"),
                           {serie, lFolio});
    // Grouping is by factor as well as tax, so one tax can arrive in several rows and the amounts
    // are added up. The catalogue's name is the key: lines stored by name and lines stored by SAT
    // key fall into the same group.
    while (q.next()) {
        const QString impuesto = q.text(QStringLiteral("IMPUESTO"));
        const bool sinFactor = q.isNull(QStringLiteral("TIPOFACTOR"));
        const QString factor = q.text(QStringLiteral("TIPOFACTOR"));
        const Decimal importe = Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
        // A tax without a factor neither adds to a sum nor sets a flag. An empty text is not NULL
        // and goes on as a non-exempt factor.
        if (sinFactor)
            continue;
        const bool esExento = factor == QLatin1String("Exento");
        // Any catalogue name containing "IVA" counts here, whereas IEPS and ISR must match the
        // whole name.
        if (impuesto.contains(QLatin1String("IVA")) && !esExento) {
            // cero[0] means that only zeros have been seen. A single group of 0 sets it and the
            // row prints; 0 followed by 160 clears it and leaves 160; 160 followed by -160 leaves
            // a sum of 0 with the flag off, and the row is hidden.
            if (importe.isZero() && r.iva.isZero()) {
                r.cero[0] = true;
            } else {
                r.iva += importe;
                r.cero[0] = false;
            }
        }
        if (impuesto == QLatin1String("IEPS") && !esExento) {
            if (!(importe.isZero() && r.ieps.isZero()))
                r.ieps += importe;
            // Set for any non-exempt group, whatever its amount, so unlike IVA an IEPS that nets
            // to zero keeps its row; ISR works the same way.
            r.marcaIeps = true;
        }
        if (impuesto == QLatin1String("ISR") && !esExento) {
            if (!(importe.isZero() && r.isr.isZero()))
                r.isr += importe;
            r.marcaIsr = true;
        }
        // Exempt groups only raise a flag: their amount is not summed, and the flag decides
        // whether the exempt row prints.
        if (impuesto.contains(QLatin1String("IVA")) && esExento)
            r.exento[0] = true;
        if (impuesto == QLatin1String("IEPS") && esExento)
            r.exento[1] = true;
        if (impuesto == QLatin1String("ISR") && esExento)
            r.exento[2] = true;
    }
}

// Withheld federal taxes, by tax.
void ArFacturaIEDU33::retenidosPie(const QString& serie, ImpuestosPie& r)
{
    // Grouped by tax alone: the factor plays no part here, and a withheld tax with a NULL factor
    // is counted.
    db::Query q = consulta(QStringLiteral("SELECT C.DESCRIPCION AS IMPUESTO, SUM(I.IMPORTE) AS IMPORTE FROM IMPUESTOS I "
                                          "INNER JOIN CAT_IMPUESTO C ON I.IMPUESTO = C.DESCRIPCION OR I.IMPUESTO = C.C_IMPUESTO "
                                          "WHERE I.SERIE = ? AND I.FOLIO = ? AND I.RETENCIONOTRASLADO = 'Retencion' "
                                          "GROUP BY C.DESCRIPCION"),
                           {serie, lFolio});
    while (q.next()) {
        const QString impuesto = q.text(QStringLiteral("IMPUESTO"));
        const Decimal importe = Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
        auto retenido = [&](Decimal& monto, bool& marca) {
            // Each tax arrives in a single row, so the amount is assigned rather than added. A
            // zero raises the mark, which keeps a tax withheld at 0 on the page, while a tax
            // without rows leaves both unset and disappears.
            if (importe.isZero() && monto.isZero())
                marca = true;
            else
                monto = importe;
        };
        if (impuesto == QLatin1String("IVA"))
            retenido(r.ivaRet, r.ceroRet[0]);
        else if (impuesto == QLatin1String("IEPS"))
            retenido(r.iepsRet, r.ceroRet[1]);
        else if (impuesto == QLatin1String("ISR"))
            retenido(r.isrRet, r.ceroRet[2]);
    }
}

// The amounts as plain numbers; rows without data go, caption and amount
// together.
void ArFacturaIEDU33::mostrarImpuestosPie(const ImpuestosPie& r)
{
    at(QStringLiteral("txtIvaTras")).text = r.iva.toString();
    at(QStringLiteral("txtIvaRet")).text = r.ivaRet.toString();
    at(QStringLiteral("txtIepsTras")).text = r.ieps.toString();
    at(QStringLiteral("txtIepsRet")).text = r.iepsRet.toString();
    at(QStringLiteral("txtIsrTras")).text = r.isr.toString();
    at(QStringLiteral("txtIsrRet")).text = r.isrRet.toString();

    // Can only hide, never show: a control that the design has hidden stays so even when its tax
    // has an amount.
    auto ocultar = [this](bool cond, const char* cap, const char* monto) {
        if (cond) {
            at(QLatin1String(cap)).visible = false;
            at(QLatin1String(monto)).visible = false;
        }
    };
    // A zero without its mark means there was nothing to print. A document with IVA at 0 has the
    // mark set and keeps the line; one without IVA rows loses caption and amount.
    ocultar(r.iva.isZero() && !r.cero[0], "lblTituloIvaTras", "txtIvaTras");
    ocultar(r.ivaRet.isZero() && !r.ceroRet[0], "lblTituloIvaRet", "txtIvaRet");
    ocultar(r.ieps.isZero() && !r.marcaIeps, "lblTituloIepsTras", "txtIepsTras");
    ocultar(r.iepsRet.isZero() && !r.ceroRet[1], "lblTituloIepsRet", "txtIepsRet");
    ocultar(r.isr.isZero() && !r.marcaIsr, "lblTituloIsrTras", "txtIsrTras");
    ocultar(r.isrRet.isZero() && !r.ceroRet[2], "lblTituloIsrRet", "txtIsrRet");
    // Only the flag counts for exempt rows; no amount is written to them, so the field keeps the
    // text it already had.
    ocultar(!r.exento[0], "lblIvaExento", "txtIvaExento");
    ocultar(!r.exento[1], "lblIepsExento", "txtIepsExento");
    ocultar(!r.exento[2], "lblIsrExento", "txtIsrExento");
}

// Each row of the tax block under the one before it, or in its place when
// that one is hidden; the local rows and the total under them.
void ArFacturaIEDU33::apilarImpuestosPie()
{
    // Places one row from the position of the row before it, so the calls must run from top to
    // bottom; out of order, a row would be placed from a position about to change.
    auto apilar = [this](const char* capAntes, const char* montoAntes, const char* cap, const char* monto) {
        // The amount goes by its caption's visibility.
        Control ma = at(QLatin1String(montoAntes));
        // ma is a copy, so giving it the caption's visibility affects only this calculation and
        // not the control that prints.
        ma.visible = at(QLatin1String(capAntes)).visible;
        at(QLatin1String(cap)).setTop(BajoAncla(at(QLatin1String(capAntes))));
        at(QLatin1String(monto)).setTop(BajoAncla(ma));
    };
    apilar("lblTituloIvaTras", "txtIvaTras", "lblIvaExento", "txtIvaExento");
    apilar("lblIvaExento", "txtIvaExento", "lblTituloIepsTras", "txtIepsTras");
    apilar("lblTituloIepsTras", "txtIepsTras", "lblIepsExento", "txtIepsExento");
    apilar("lblIepsExento", "txtIepsExento", "lblTituloIsrTras", "txtIsrTras");
    apilar("lblTituloIsrTras", "txtIsrTras", "lblIsrExento", "txtIsrExento");
    {
        const Control& isrExento = at(QStringLiteral("lblIsrExento"));
        // Uses the full height of the exempt ISR row even when it is hidden, unlike the rows
        // stacked by apilar, so the withheld block starts one row lower in that case.
        const double top = isrExento.top() + isrExento.height();
        for (const char* n : {"lblImpuestosRetenidos", "lblTituloIvaRet", "txtIvaRet"})
            at(QLatin1String(n)).setTop(top);
    }
    // The heading goes when none of its three rows is left. It shares its top with the IVA row, so
    // hiding it moves nothing.
    if (!at(QStringLiteral("lblTituloIvaRet")).visible && !at(QStringLiteral("lblTituloIepsRet")).visible
        && !at(QStringLiteral("lblTituloIsrRet")).visible)
        at(QStringLiteral("lblImpuestosRetenidos")).visible = false;
    apilar("lblTituloIvaRet", "txtIvaRet", "lblTituloIepsRet", "txtIepsRet");
    apilar("lblTituloIepsRet", "txtIepsRet", "lblTituloIsrRet", "txtIsrRet");
    auto bajo = [this](const char* ancla) { return BajoAncla(at(QLatin1String(ancla))); };
    {
        // All four controls of a local row take the top worked out from one caption, which keeps
        // them on one line even if their design heights differ.
        const double top = bajo("lblTituloIsrRet");
        for (const char* n : {"txtDescTraslados", "txtTasaTraslado", "lblporc1", "txtTotalTraslados"})
            at(QLatin1String(n)).setTop(top);
    }
    {
        const double top = bajo("txtDescTraslados");
        for (const char* n : {"txtDescRetenciones", "txtTasaRetenciones", "lblporc2", "txtRetenciones"})
            at(QLatin1String(n)).setTop(top);
    }
    {
        // The total stands 50 units below the end of the last local row, or below that row's place
        // when it is hidden.
        const double top = bajo("txtDescRetenciones") + 50;
        at(QStringLiteral("Label20")).setTop(top);
        at(QStringLiteral("Field28")).setTop(top);
    }
}

// The bottom line of the tax block: the total's, or the observations' when
// they print lower.
double ArFacturaIEDU33::baseDelPie()
{
    Control& obs = at(QStringLiteral("Field33"));
    // Collapsed so that an observations box without text takes up no room in the footer.
    if (obs.text.isEmpty())
        obs.setHeight(0);
    const Control& total = at(QStringLiteral("Field28"));
    double base = std::nearbyint(Fondo(total));
    // The lower of the two bottoms wins: a total ending at 6000 with observations ending at 7200
    // gives 7200. Empty observations are left out, wherever their box stands.
    if (!obs.text.isEmpty() && Fondo(obs) > Fondo(total))
        base = std::nearbyint(Fondo(obs));
    // Past 32767 the printout stops with an error instead of placing the seals at such a position.
    // In lanzar, an exception that reaches it becomes the result's error text.
    if (base > std::numeric_limits<qint16>::max())
        throw std::runtime_error("El bloque de totales no cabe en la sección");
    return base;
}

// Payment method, seals, chain and QR under the bottom line; the frame
// around them.
void ArFacturaIEDU33::apilarBloqueInferior(double base)
{
    Control& metodo = at(QStringLiteral("Label78"));
    metodo.setTop(base + 90);
    at(QStringLiteral("Field54")).setTop(base + 90);
    const char* const pila[] = {"Label78", "Label30", "Field9", "LabelSelloSat", "FieldSelloSat", "Label35", "Field16"};
    // Starts at the second name because Label78 is already in place; each control then uses the
    // bottom of the one just moved. Changing the order of the list changes the printed order.
    for (size_t i = 1; i < std::size(pila); ++i)
        at(QLatin1String(pila[i])).setTop(Fondo(at(QLatin1String(pila[i - 1]))));
    at(QStringLiteral("imgCBB")).setTop(metodo.top() + 60);
    Control& marco = at(QStringLiteral("Shape6"));
    // Set last, because it needs the final position of Field16, the end of the stack.
    marco.setHeight(Fondo(at(QStringLiteral("Field16"))) + 200);
}

ArFacturaSPC33Preview::ArFacturaSPC33Preview(db::Db& db) : ArFacturaSPC33(db, QStringLiteral("ArFacturaSPC33Preview"), true)
{
}

ArFacturaIEDU33Preview::ArFacturaIEDU33Preview(db::Db& db) : ArFacturaIEDU33(db, QStringLiteral("ArFacturaIEDU33Preview"), true)
{
}

// Names are matched exactly, including case. An unknown one gives null, which lanzar reports as a
// layout that does not exist.
std::shared_ptr<ReporteDocumento> CrearFacturaComplemento33(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFacturaSPC33"))
        return std::make_shared<ArFacturaSPC33>(db);
    if (nombre == QLatin1String("ArFacturaSPC33Preview"))
        return std::make_shared<ArFacturaSPC33Preview>(db);
    if (nombre == QLatin1String("ArFacturaIEDU33"))
        return std::make_shared<ArFacturaIEDU33>(db);
    if (nombre == QLatin1String("ArFacturaIEDU33Preview"))
        return std::make_shared<ArFacturaIEDU33Preview>(db);
    return nullptr;
}

// ---------------------------------------------------------------- launchers

namespace impresion {

// Height of the report footer for the blocks that print. With a pagaré the first match in the
// order below decides; without one, the table covers no block, exactly one, or all four.
double AltoPieExtras(bool pagare, bool garantia, bool cupon, bool servicio, bool promocion, double alturaDiseno)
{
    if (pagare) {
        // Tested from the tallest height down, so the largest block present decides: pagaré,
        // guarantee and coupon together give 8925, the coupon's height.
        if (promocion)
            return 10895;
        if (servicio)
            return 9450;
        if (cupon)
            return 8925;
        if (garantia)
            return 7500;
        return 6855;
    }
    const int n = int(garantia) + int(cupon) + int(servicio) + int(promocion);
    if (n == 0)
        return 3570;
    if (n == 4)
        return 10895;
    if (n == 1)
        return garantia ? 7500 : cupon ? 8925 : servicio ? 9450 : 10895;
    // Two or three blocks without a pagaré have no height of their own in the table and take the
    // one passed in.
    return alturaDiseno;
}

double AltoPieComercioExterior(bool pagare, bool garantia, bool cupon, bool servicio, bool promocion, double altura)
{
    // The only combination that departs from the common table: lanzar passes 6855 with a pagaré,
    // so these blocks without the service text keep 6855 where AltoPieExtras would give 10895.
    if (pagare && garantia && cupon && promocion && !servicio)
        return altura;
    return AltoPieExtras(pagare, garantia, cupon, servicio, promocion, altura);
}

} // namespace impresion

namespace {

using namespace impresion;

// The picture file of the program's image folder; a file that cannot be
// read fails the printout, as a picture the document names must print.
QByteArray imagen(const QString& carpeta, const QString& nombre)
{
    const QString ruta = archivoImagen(carpeta, nombre);
    QFile f(ruta);
    if (ruta.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No se pudo leer la imagen %1").arg(nombre).toStdString());
    return f.readAll();
}

// Common path of the five launchers. The data checks come before the layout is created, and a
// std::exception thrown on the way ends up as text in res.error, with ok and diseno not filled in
// by this function.
ResultadoImpresion lanzar(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                          const ServiciosImpresion& servicios, const QString& diseno, bool comercioExterior = false)
{
    ResultadoImpresion res;
    try {
        // The foreign-trade invoice has its own reader, and the rows it prints are then replaced
        // by those of its own query.
        DatosImpresionFactura datos = comercioExterior ? LeerDatosImpresionFactura(db, args.serie, args.folio, rutaRegeneracion)
                                                       : LeerImpresionFactura(db, args, rutaRegeneracion);
        if (!datos.errorLectura.isEmpty())
            throw std::runtime_error(datos.errorLectura.toStdString());
        if (comercioExterior) {
            const FilasImpresion f = ConsultaReporteComercioExterior(db, args.serie.trimmed(), args.folio, QStringLiteral("FACTURAS"),
                                                                     QStringLiteral("DETFAC"));
            if (!f.ok())
                throw std::runtime_error(f.error.toStdString());
            datos.filas = f.filas;
        }
        // The place of issue is branch '1', whatever the document's branch.
        datos.sucursal = LeerSucursalUno(db);
        // Required even when a regeneration folder is given and the serie's own folder ends up
        // unused.
        if (!datos.rutaSerie)
            throw std::runtime_error(QStringLiteral("La serie %1 no tiene carpeta de salida").arg(args.serie.trimmed()).toStdString());
        // A NULL issuer RFC stops every printout of this family; a NULL name,
        // taxpayer name or address stops all but the foreign-trade one.
        if (!datos.emisor || !datos.emisor->rfc || (!comercioExterior && datos.emisor->nombreODireccionNulos))
            throw std::runtime_error("No están capturados los datos del emisor");
        // A document without a header row goes on with default values instead of stopping here.
        const EncabezadoImpresion enc = datos.encabezado.value_or(EncabezadoImpresion{});
        const EmisorImpresion& em = *datos.emisor;
        exigirRfcEmisor(em);
        if (!datos.sucursal)
            throw std::runtime_error("No existe la sucursal 1");
        const QString lugar = datos.sucursal->ciudad + QStringLiteral(", ") + datos.sucursal->estado;

        // A pagaré whose term is no number of days, or a missing term, fails.
        if (!enc.pagare.isEmpty() && (falta(enc.plazo) || enc.plazo.toString().trimmed().isEmpty()))
            throw std::runtime_error("El documento tiene pagaré y no tiene plazo");
        // The result is not used: the call is here for its failure, so that a bad term stops the
        // printout before a layout exists.
        if (!enc.pagare.isEmpty())
            plazoPagare(enc.plazo);
        // A factory supplied by the caller goes first; the layouts of CrearFacturaComplemento33
        // are tried only when it is absent or returns null.
        std::shared_ptr<ReporteDocumento> d = servicios.crearDiseno ? servicios.crearDiseno(diseno) : nullptr;
        if (!d)
            d = CrearFacturaComplemento33(db, diseno);
        // The steps below need vistaPrevia and bajaExtras, so a layout outside this family is
        // refused. A null layout also gives null here and takes the same error.
        auto* f = dynamic_cast<ArFacturaSPC33*>(d.get());
        if (!f)
            throw std::runtime_error(QStringLiteral("No existe el diseño %1").arg(diseno).toStdString());

        QString letra;
        if (comercioExterior) {
            // The foreign-trade invoice names its currency by the old one-letter
            // codes P, D, U and E: the printout by the whole text, then by the
            // SAT key the capture stores; the preview by its first letter only.
            ServiciosImpresion porLetra = servicios;
            // Set on a copy, because the fallback below needs the caller's services without this
            // flag.
            porLetra.monedaPorLetra = true;
            const QString moneda = enc.moneda.trimmed();
            // The preview cuts the currency to one letter, so "DOLARES" is looked up as "D"; the
            // printout passes the whole trimmed text.
            letra = importeEnLetra(porLetra, enc.total, f->vistaPrevia() ? moneda.left(1) : moneda);
            // Only the printout has this second attempt; a preview whose letter is not known shows
            // no amount in words.
            if (letra.isEmpty() && !f->vistaPrevia())
                letra = importeEnLetra(servicios, enc.total, enc.moneda, true);
        } else {
            letra = importeEnLetra(servicios, enc.total, enc.moneda);
        }

        d->data = datos.filas;
        d->caption = tituloUnBlanco(args.serie, args.folio);
        // The foreign-trade invoice's pagaré writes the folio with the blank of its sign.
        const QString folio = (comercioExterior && args.folio >= 0 ? QStringLiteral(" ") : QString()) + QString::number(args.folio);
        d->sSerie = args.serie;
        d->lFolio = args.folio;
        d->sSucursal = enc.sucursal;
        // A starting value: the detail hook overwrites it with the row's LETRA, except where a
        // missing LETRA is allowed to keep it.
        d->at(QStringLiteral("lblLetra")).text = letra;
        d->DRelacionados = enc.compRelacionados;
        d->DAduanales = datos.tieneDatosAduanales ? 1 : 0;
        d->Complemento = enc.complemento;
        ponerLogo(*d, servicios.carpetaPrograma, em.logotipo);
        d->DESGLOCE = args.desglose;
        d->at(QStringLiteral("Label15")).text = em.empresa;
        d->at(QStringLiteral("Label16")).text = comercioExterior ? lineaDireccionCE(em) : lineaDireccion(em);
        d->at(QStringLiteral("Label17")).text = lineaCiudadDeleg(em);
        // Left blank when both names are equal, so that the same name is not printed twice.
        d->at(QStringLiteral("Label39")).text = em.contribuyente == em.empresa ? QString() : em.contribuyente;
        d->at(QStringLiteral("Label33")).text = lineaRfcConGuiones(em);
        d->at(QStringLiteral("txtExpedidoEn")).text = lugar;
        d->registros = datos.numeroPartidas;
        // The regeneration folder takes precedence over the serie's; the dereference relies on the
        // rutaSerie check above.
        d->Ruta = datos.rutaRegeneracion.isEmpty() ? *datos.rutaSerie : datos.rutaRegeneracion;
        // The design brings the watermark with it, so it has to be removed from a document that is
        // not cancelled.
        if (!enc.cancelada)
            d->watermark.clear();

        report::Section& pie = d->sectionAt(QStringLiteral("ReportFooter"));
        // Read before the pagaré changes the band, since the height table may have to return the
        // design's own height.
        const double alturaDiseno = pie.height;
        if (enc.pagare.isEmpty()) {
            ocultarPagare(*d);
        } else {
            // Two blanks separate serie and folio: "A" and 125 give "A  125", and three blanks in
            // the foreign-trade invoice, whose folio already starts with one.
            ponerPagare(*d, enc, em.empresa, lugar, args.serie + QStringLiteral("  ") + folio);
            pie.height = 6855;
        }

        for (const char* c : {"LBLSERVICIO", "LBLGARANTIA", "IMGCUPON", "ImgPromocion"})
            d->at(QLatin1String(c)).visible = false;
        auto textoExtra = [&](const char* control, const QString& t) {
            // An absent text also loses its height, so its box takes no room in the footer. The
            // returned flag feeds the height table and mostrarimg.
            Control& c = d->at(QLatin1String(control));
            if (t.isEmpty()) {
                c.visible = false;
                c.setHeight(0);
                return false;
            }
            c.visible = true;
            c.text = t;
            return true;
        };
        auto imagenExtra = [&](const char* control, const QString& archivo) {
            Control& c = d->at(QLatin1String(control));
            if (archivo.isEmpty()) {
                c.setHeight(0);
                c.visible = false;
                return false;
            }
            c.visible = true;
            // Throws when the file cannot be read, which abandons the whole printout and not just
            // this picture.
            c.picture = imagen(servicios.carpetaPrograma, archivo);
            return true;
        };
        const bool garantia = textoExtra("LBLGARANTIA", enc.garantia);
        // With a pagaré the text keeps its design position; only without one is it moved, by an
        // amount that depends on the layout.
        if (garantia && enc.pagare.isEmpty())
            d->at(QStringLiteral("LBLGARANTIA")).setTop(5670 + f->bajaExtras());
        const bool cupon = imagenExtra("IMGCUPON", enc.cupon);
        const bool servicio = textoExtra("LBLSERVICIO", enc.servicio);
        const bool promocion = imagenExtra("ImgPromocion", enc.promocion);
        // The height the table falls back on: the design's without a pagaré, and the 6855 set
        // above with one.
        const double antes = enc.pagare.isEmpty() ? alturaDiseno : pie.height;
        double alto = comercioExterior ? AltoPieComercioExterior(!enc.pagare.isEmpty(), garantia, cupon, servicio, promocion, antes)
                                       : AltoPieExtras(!enc.pagare.isEmpty(), garantia, cupon, servicio, promocion, antes);
        // A picture the footer shows is never left below its end (the
        // foreign-trade invoice keeps its table's heights: the band still
        // holds what prints beyond them).
        for (const char* c : {"IMGCUPON", "ImgPromocion"}) {
            const Control& x = d->at(QLatin1String(c));
            // A picture ending at 9300 raises a band of 8925 to 9300. The maximum never lowers the
            // height the table gave.
            if (x.visible && !comercioExterior)
                alto = std::max(alto, Fondo(x));
        }
        pie.height = alto;

        d->mostrarimg = (!enc.pagare.isEmpty() || garantia || cupon || servicio || promocion) ? 1 : 0;
        d->opcion = args.opcion;
        // Comes after all the settings above, because the hooks and the viewer work from them. ok
        // is set only once this returns, so a failure while showing is reported as an error.
        mostrarDiseno(d, servicios);
        res.ok = true;
        res.diseno = d;
    } catch (const std::exception& e) {
        // The messages were built with toStdString, which gives UTF-8, so accents in a serie or
        // file name survive the way back.
        res.error = QString::fromUtf8(e.what());
    }
    return res;
}

} // namespace

// The caller chooses the layout, but it must still be one of the ArFacturaSPC33 family or lanzar
// refuses it.
ResultadoImpresion ImprimirFacturaExtrasCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                           const ServiciosImpresion& servicios, const QString& diseno)
{
    return lanzar(db, args, rutaRegeneracion, servicios, diseno, true);
}

ResultadoImpresion ImprimirFacturaSPC(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios)
{
    return lanzar(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaSPC33"));
}

// Differs from the printout only in the layout name; the preview behaviour comes from the flag its
// class passes to the constructor.
ResultadoImpresion VistaPreviaFacturaSPC(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                         const ServiciosImpresion& servicios)
{
    return lanzar(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaSPC33Preview"));
}

ResultadoImpresion ImprimirFacturaIEDU(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                       const ServiciosImpresion& servicios)
{
    return lanzar(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaIEDU33"));
}

// Takes the same path as ImprimirFacturaIEDU, so a document refused for its issuer, branch or
// folder is refused in the preview as well.
ResultadoImpresion VistaPreviaFacturaIEDU(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                          const ServiciosImpresion& servicios)
{
    return lanzar(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaIEDU33Preview"));
}

} // namespace nuv::printing
