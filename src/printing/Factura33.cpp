/*
 * Fills and arranges the 3.3 invoice section by section on top of ArFactura40. Each detail row
 * runs a chain of small steps and stores Complemento, by which the first footer picks its
 * subreport. The second footer masks the amounts, fills and stacks the tax rows, and only then
 * measures the total row to place the seals. The page footer works from the page estimate made in
 * the detail. Two foreign-trade methods of ArFactura40 are defined here too, and the preview
 * layout keeps the detail and totals but narrows the header and first footer.
 */
#include "printing/Factura33.h"
#include "printing/Apilado.h"
#include "printing/ConsultaImpresion.h"

#include "printing/Eventos33.h"
#include "printing/ValoresFila.h"

#include "printing/INE33.h"
#include "printing/TextosCatalogo.h"
#include "printing/Vehiculo33.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;
using text::Decimal;

namespace {

using namespace valores;

} // namespace

// One instance serves the whole program, made at the first call. The operation type mercanciasCE33
// writes into it outlives the report that wrote it.
InterruptoresCE& InterruptoresCE33()
{
    static InterruptoresCE ce;
    return ce;
}

ArFactura33::ArFactura33(db::Db& db, const QString& diseno) : ArFactura40(db, diseno)
{
    // The page footer prints the number of pages.
    twoPassPageCount = true;
}

void ArFactura33::reportStart()
{
    ArFactura40::reportStart();
    // Both values mean "not measured yet"; pasosDetalle takes the design's measures from the first
    // line of the run. The separator uses -1 because 0 is a valid position.
    m_altoDetalle = 0;
    m_altoSeparador = -1;
}

QString ArFactura33::textoCatalogo(const QString& tabla, const QString& valor)
{
    const QString t = catalogo(tabla, valor);
    // A value the catalogue does not know is kept when guardado33 is set or when it already looks
    // like "code - text". Otherwise the empty catalogue text is returned, so an unknown bare code
    // prints as nothing.
    if (t.isEmpty() && (guardado33 || valor.contains(QLatin1String(" - "))))
        return valor;
    return t;
}

void ArFactura33::textosCatalogo33(std::initializer_list<std::pair<const char*, const char*>> campos)
{
    for (const auto& [nombre, tabla] : campos) {
        Control& c = at(QLatin1String(nombre));
        if (!c.text.isEmpty())
            c.text = textoCatalogo(QLatin1String(tabla), c.text);
    }
}

void ArFactura33::lugarExpedicion(const FormatContext& ctx, bool soloCiudad)
{
    CompletarLugarExpedicion(*this, m_db, ctx, soloCiudad);
}

void ArFactura33::formatoEncabezado(FormatContext& ctx)
{
    lugarExpedicion(ctx, false);
    if (Complemento != QLatin1String("CExterior"))
        return;
    // The foreign-trade blocks hang below the receiver.
    ctx.section().height = 5000;
    encabezadoCE33();
}

void ArFactura40::encabezadoCE33()
{
    const QString serie = sSerie.trimmed();
    QString operacion, motivo, tipo;
    // Without the table, or without a row for this document, both values stay empty. An empty
    // operation is not "A", so the foreign-trade block is still attached below.
    if (existeTabla(QStringLiteral("COMERCIOEXTERIOR"))) {
        db::Query q = consulta(QStringLiteral("SELECT TIPOOPERACION, MOTIVOTRASLADO FROM COMERCIOEXTERIOR WHERE FOLIO = ? AND SERIE = ?"),
                               {lFolio, serie});
        if (q.next()) {
            operacion = q.text(QStringLiteral("TIPOOPERACION"));
            motivo = q.text(QStringLiteral("MOTIVOTRASLADO"));
        }
    }
    // The invoice's own type; a note is never a transfer and shows no addressee.
    if (tablaEncabezado == QLatin1String("FACTURAS")) {
        db::Query q = consulta(QStringLiteral("SELECT TIPODECOMPROBANTE FROM FACTURAS WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serie});
        if (q.next())
            tipo = q.text(QStringLiteral("TIPODECOMPROBANTE"));
    }
    Control& ce = at(QStringLiteral("SubCE"));
    if (operacion != QLatin1String("A"))
        adjuntarComplemento(ce, QStringLiteral("ArCompExt"));
    else
        ce.visible = false;
    if (motivo == QLatin1String("05")) {
        Control& prop = at(QStringLiteral("SubPropietario"));
        prop.visible = true;
        adjuntarComplemento(prop, QStringLiteral("ArPropietario"));
    }
    if (tipo == QLatin1String("T") || tipo == QLatin1String("Traslado")) {
        Control& dest = at(QStringLiteral("SubDestinatario"));
        dest.visible = true;
        dest.subreport = CrearSubreporte(QStringLiteral("ArDestinatarios"), m_db, DocumentoImpreso{serie, lFolio, tipo, sSucursal});
    }
}

void ArFactura33::estimarPaginas()
{
    // Sixteen lines make a page: 16 lines give 1, 17 give 2, 33 give 3, and no lines still give 1.
    // The divisor is a floating-point number so that the fraction survives for ceil.
    // reglasUltimaPagina compares the result with the page number.
    paginas = registros > 16 ? std::ceil(registros / 16.0) : 1;
}

qint32 ArFactura33::controlLinea(FormatContext& ctx)
{
    return control32(ctx.value(QStringLiteral("CONTROL")));
}

void ArFactura33::posicionTotal(FormatContext& ctx)
{
    // The TOTAL row under the amounts the header carries: lower without a
    // second withholding or IEPS, lower still with an IEPS alone.
    const QVariant ieps = ctx.value(QStringLiteral("IEPS"));
    const bool sinRet2 = esCero(ctx.value(QStringLiteral("RETENCION2")));
    const QVariant d2 = ctx.value(QStringLiteral("DESCRIPRET2"));
    const QString desc2 = texto(d2);
    const bool otras = desc2.isEmpty() || desc2 == QLatin1String("Otras Retenciones");
    const auto nIeps = numero(ieps);
    // With no second withholding and a description that is empty or "Otras Retenciones", an IEPS
    // of null or 0 puts the row at 1270 and hides the unused captions and amounts, while an IEPS
    // of 8.50 puts it at 1620. A second withholding of 100 moves nothing, nor does an IEPS that is
    // present but gives no number. These tops are provisional for this layout: formatoPie2 places
    // the same two controls again through apilarLocales33.
    if ((ieps.isNull() || (nIeps && nIeps->isZero())) && sinRet2 && otras) {
        at(QStringLiteral("Label20")).setTop(1270);
        at(QStringLiteral("Field28")).setTop(1270);
        for (const char* n : {"Label69", "Label70", "Field31", "Field32"})
            at(QLatin1String(n)).visible = false;
    }
    // Here a missing description does not count as empty.
    if (nIeps && *nIeps > Decimal() && sinRet2 && !d2.isNull() && otras) {
        at(QStringLiteral("Label20")).setTop(1620);
        at(QStringLiteral("Field28")).setTop(1620);
    }
}

void ArFactura33::pasosDetalle(FormatContext& ctx, bool saltoPorExtras)
{
    const QString serie = sSerie.trimmed();
    paso([&] { estimarPaginas(); });
    paso([&] {
        // The extras after the totals start on a page of their own.
        const QVariant addenda = ctx.value(QStringLiteral("ADDENDA"));
        // Only an addenda that is present and empty counts as empty; a null one keeps both the
        // break and Field19. With saltoPorExtras and a nonzero mostrarimg the break stays on even
        // for an empty addenda, though the field is still collapsed.
        const bool vacia = !addenda.isNull() && texto(addenda).isEmpty();
        at(QStringLiteral("PageBreak1")).enabled = !vacia || (saltoPorExtras && mostrarimg != 0);
        if (vacia) {
            Control& campo = at(QStringLiteral("Field19"));
            campo.visible = false;
            campo.setHeight(0);
        }
    });
    paso([&] { lineaSinCantidad(ctx); });
    paso([&] {
        const QVariant ret1 = ctx.value(QStringLiteral("DESCRIPRET1"));
        const QVariant ret2 = ctx.value(QStringLiteral("DESCRIPRET2"));
        if (!ret1.isNull())
            at(QStringLiteral("Label68")).text = texto(ret1);
        if (!ret2.isNull())
            at(QStringLiteral("Label69")).text = texto(ret2);
        // A missing value leaves the caption as it was; an empty one blanks it.
        const QVariant descuento = ctx.value(QStringLiteral("DESCRIPDESCUENTO"));
        if (!descuento.isNull())
            at(QStringLiteral("Label40")).text = texto(descuento);
        const QVariant letra = ctx.value(QStringLiteral("LETRA"));
        if (!letra.isNull()) {
            at(QStringLiteral("lblLetra")).text = texto(letra);
            if (at(QStringLiteral("ANIPAGA")).visible)
                at(QStringLiteral("Label49")).text = texto(letra);
        }
        const QVariant porIeps = ctx.value(QStringLiteral("PORIEPS"));
        if (!porIeps.isNull())
            at(QStringLiteral("Label70")).text = texto(porIeps);
    });
    paso([&] { posicionTotal(ctx); });
    paso([&] {
        // Predial account of the line. A line without one is shorter; each
        // line gets its own height, so a later account is never cut off.
        Control& sub = at(QStringLiteral("SubClavPredial"));
        report::Section& detalle = ctx.section();
        // The height is taken once, before any line changes it, because the section is reused from
        // line to line and may already stand at 585 when a line with an account arrives.
        if (m_altoDetalle <= 0)
            m_altoDetalle = detalle.height;
        const QString predial = texto(ctx.value(QStringLiteral("CLAVEPREDIAL")));
        Control* separador = control(QStringLiteral("Line13"));
        if (separador && m_altoSeparador < 0)
            m_altoSeparador = separador->top();
        if (predial.isEmpty()) {
            sub.visible = false;
            sub.subreport.reset();
            // A line without an account is 585 high; the separator closes it
            // under the last text the line prints (and below any block of
            // the line that grows, which pushes it down).
            detalle.height = 585;
            if (separador && !m_altoSinCuentaPermanece) {
                // The search starts at 570, which is 585 less 15, and keeps the lowest edge of the
                // visible labels and fields. A field at 500 with a height of 200 moves the
                // separator to 700.
                double y = detalle.height - 15;
                for (const Control& c : detalle.controls) {
                    if (c.visible && (c.kind == report::ControlKind::Label || c.kind == report::ControlKind::Field))
                        y = std::max(y, c.top() + c.height());
                }
                // Both corners get the same y, so the line stays horizontal, and its left and
                // right ends are kept.
                separador->rect = QRectF(QPointF(separador->left(), y), QPointF(separador->rect.right(), y));
            }
            // Leaves this step only, since the return belongs to the lambda; the steps the caller
            // adds afterwards still run.
            return;
        }
        // Undoes what an earlier line without an account did to the section. With
        // m_altoSinCuentaPermanece set, the height of 585 remains for the later lines, and the
        // separator is not moved in either case.
        if (!m_altoSinCuentaPermanece)
            detalle.height = m_altoDetalle;
        if (separador && !m_altoSinCuentaPermanece)
            separador->rect = QRectF(QPointF(separador->left(), m_altoSeparador), QPointF(separador->rect.right(), m_altoSeparador));
        sub.visible = true;
        bloqueLinea(QStringLiteral("SubClavPredial"), QStringLiteral("ArCuentaPredial"),
                    QStringLiteral("SELECT CLAVEPREDIAL FROM %1 WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? ORDER BY PARTIDA").arg(tablaDetalle),
                    controlLinea(ctx));
    });
}

// Attaches one block of rows to a control of the current line. The statement must have three
// placeholders, in the order folio, serie and CONTROL.
void ArFactura33::bloqueLinea(const QString& control, const QString& diseno, const QString& sql, qint32 linea)
{
    Control& sub = at(control);
    // The control is the same object for each line, so it is emptied first; otherwise a line
    // without rows would print the block of the line before it.
    sub.subreport.reset();
    auto datos = filas(sql, {lFolio, serieFilas(), linea});
    if (datos->rowCount() > 0)
        adjuntar(sub, diseno, datos);
}

void ArFactura33::impuestosLinea(qint32 linea)
{
    bloqueLinea(QStringLiteral("SubImpuestos"), QStringLiteral("ArImpuestosPartida"),
                QStringLiteral("SELECT * FROM IMPUESTOS WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? ORDER BY PARTIDA"), linea);
}

// The tax step leaves SubImpuestos alone when the printout is not detailed, so the caller must
// empty it beforehand, as formatoDetalle does. The customs step empties its own control whenever
// one of its three conditions fails.
void ArFactura33::detalleImpuestosAduanas(qint32 linea, bool sinAduana)
{
    paso([&] {
        if (ReporteDetallado == 1)
            impuestosLinea(linea);
    });
    paso([&] {
        if (ReporteDetallado == 1 && DAduanales == 1 && !sinAduana)
            bloqueLinea(QStringLiteral("SubAduanales"), QStringLiteral("ArDatosAduanales"),
                        QStringLiteral("SELECT * FROM DATOSADUANALES WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ?"), linea);
        else
            at(QStringLiteral("SubAduanales")).subreport.reset();
    });
}

void ArFactura33::formatoDetalle(FormatContext& ctx)
{
    pasosDetalle(ctx, false);
    // Per-line taxes and customs data only on the detailed printout.
    paso([&] { at(QStringLiteral("SubImpuestos")).subreport.reset(); });
    detalleImpuestosAduanas(controlLinea(ctx), sinAduanaDeLaFila(ctx));
    // Overwritten by each line, so the first group footer works with the value of the last line
    // formatted.
    paso([&] { Complemento = texto(ctx.value(QStringLiteral("Complemento"))); });
    // No further line is counted once the counter reaches 32767, the upper limit of a 16-bit
    // integer.
    if (partidasImpresas() < std::numeric_limits<qint16>::max())
        contarLinea();
}

void ArFactura33::formatoPie1(FormatContext&)
{
    relacionados();
    // At most one complement is attached, while the related documents above are handled for each
    // invoice. Another value of Complemento adds nothing here.
    if (Complemento == QLatin1String("CPorte2.0")) {
        adjuntarComplemento(at(QStringLiteral("SubCartaPorte")), QStringLiteral("ArCartaPorte"));
    } else if (Complemento == QLatin1String("IEDU")) {
        Control& iedu = at(QStringLiteral("SubIEDU"));
        iedu.visible = true;
        adjuntar(iedu, QStringLiteral("ArIEDU"), filas(QStringLiteral("SELECT * FROM REGIEDU WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serieIEDU()}));
    } else if (Complemento == QLatin1String("CExterior")) {
        mercanciasCE33();
    }
}

void ArFactura40::mercanciasCE33()
{
    const QString serie = sSerie.trimmed();
    InterruptoresCE& ce = InterruptoresCE33();
    {
        db::Query q = consulta(QStringLiteral("SELECT TIPOOPERACION FROM COMERCIOEXTERIOR WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serie});
        if (q.next())
            ce.tipoOperacion = q.text(QStringLiteral("TIPOOPERACION"));
    }
    // Operation "A" ends the method, so neither the goods nor their specific descriptions are
    // attached. For the others the goods block is attached whatever its row count, but the
    // descriptions only when there are rows.
    if (ce.tipoOperacion == QLatin1String("A")) {
        at(QStringLiteral("SubMerca")).visible = false;
        return;
    }
    Control& merca = at(QStringLiteral("SubMerca"));
    merca.visible = true;
    adjuntar(merca, QStringLiteral("ArSubCEMercancias"),
             MercanciasComoEnElCfdi(*filas(QStringLiteral("SELECT * FROM COMERCIOEXTERIORMERCANCIA WHERE FOLIO = ? AND SERIE = ?"), {lFolio, serie})));
    auto descripciones =
        filas(QStringLiteral("SELECT * FROM DESCRIPCIONESESPECIFICAS WHERE FOLIO = ? AND SERIE = ? ORDER BY PARTIDA"), {lFolio, serie});
    if (descripciones->rowCount() > 0) {
        Control& desc = at(QStringLiteral("SubDescEspe"));
        desc.visible = true;
        adjuntar(desc, QStringLiteral("ArSubCEDescEspecificas"), descripciones);
    }
}

bool ArFactura33::importesEuro()
{
    // The invoices' table whatever the document printed: a note printed on
    // this layout finds no row there and keeps the peso masks.
    return monedaEuro({QStringLiteral("Field18"), QStringLiteral("Field21"), QStringLiteral("Field17"), QStringLiteral("Field29"),
                       QStringLiteral("Field30"), QStringLiteral("Field31"), QStringLiteral("Field32"), QStringLiteral("Field28"),
                       QStringLiteral("txtTotalImpuestosRetenidos"), QStringLiteral("txtTotalImpuestosTrasladados")},
                      QStringLiteral("FACTURAS"));
}

bool ArFactura33::monedaEsEuro(const QString& moneda) const
{
    return EsMonedaEuroAntigua(moneda);
}

void ArFactura33::ceroSinDesglose()
{
    // Applies only when DESGLOCE is 0 and the receiver's RFC is a generic one. The format is
    // cleared along with the text so that the literal "0.00" prints without a mask.
    if (DESGLOCE != 0 || !EsRfcGenerico(at(QStringLiteral("txtRFC")).text))
        return;
    for (const char* n : {"Field18", "Field21", "Field17"}) {
        Control& c = at(QLatin1String(n));
        c.text = QStringLiteral("0.00");
        c.format.clear();
    }
}

void ArFactura33::impuestosLocales33()
{
    if (!existeTabla(tablaLocales()))
        return;
    auto llenar = [this](bool traslado, const QVariant& total, const QVariant& importe, const QVariant& tasa, const QVariant& desc) {
        const auto t = numero(total);
        const auto i = numero(importe);
        // A row whose total or amount is missing or zero takes no slot, and each side is judged
        // alone: one table row may fill a transferred tax, a withheld one, both or neither.
        if (!t || !i || t->isZero() || i->isZero())
            return;
        // The slots are counted afresh for each tax. With two designed slots, the first already
        // holding an amount, the loop skips k = 1 and fills k = 2; if both are taken, k = 3 is
        // created and filled in the same pass.
        const int n = filasLocales(traslado);
        for (int k = 1; k <= n + 1; ++k) {
            const FilaLocal f = filaLocal(traslado, k);
            if (k == n + 1) {
                // Past the designed slots a new one is made like the last,
                // so that no local tax of the document is left out.
                const FilaLocal ultima = filaLocal(traslado, n);
                report::Section& pie = sectionAt(QStringLiteral("GroupFooter2"));
                for (const auto& [de, a] : {std::pair{ultima.desc, f.desc}, std::pair{ultima.tasa, f.tasa},
                                            std::pair{ultima.porc, f.porc}, std::pair{ultima.importe, f.importe}}) {
                    // The copy is complete before the push_back, which may move the controls that
                    // at(de) refers to. It takes over the position and look of the last slot, and
                    // apilarLocales33 gives it its own place later.
                    Control c = at(de);
                    c.name = a;
                    pie.controls.push_back(std::move(c));
                }
                // The copy still carries the amount of the slot it came from. The text "0" is the
                // mark of a free slot, and without it the next test would pass over the new one
                // and the tax would be lost.
                at(f.importe).text = QStringLiteral("0");
            }
            if (at(f.importe).text != QLatin1String("0"))
                continue;
            at(f.desc).text = texto(desc);
            at(f.tasa).text = texto(tasa);
            at(f.tasa).format.clear();
            // Local taxes keep the peso mask whatever the document's currency.
            at(f.importe).text = FormatoMoneda(i->toString(), false);
            at(f.importe).format.clear();
            for (const QString& n : {f.desc, f.tasa, f.importe, f.porc})
                at(n).visible = true;
            return;
        }
    };
    db::Query q = consulta(QStringLiteral("SELECT * FROM %1 WHERE FOLIO = ? AND SERIE = ?").arg(tablaLocales()),
                           {lFolio, sSerie.trimmed()});
    while (q.next()) {
        llenar(true, q.value(QStringLiteral("TOTALTRASLADADOS")), q.value(QStringLiteral("IMPORTETRASLADADOS")),
               valores::leido(q, QStringLiteral("TASATRASLADADOS")), q.value(QStringLiteral("DESCTRASLADADOS")));
        llenar(false, q.value(QStringLiteral("TOTALRETENCIONES")), q.value(QStringLiteral("IMPORTERETENCIONES")),
               valores::leido(q, QStringLiteral("TASARETENCIONES")), q.value(QStringLiteral("DESCRETENCIONES")));
    }
}

// Must run after impuestosLocales33, since that method can add slots and these must be stacked
// with the designed ones.
void ArFactura33::apilarLocales33()
{
    // Each slot under the one before it, the first under the ISR withheld
    // row; the TOTAL row 50 twips under the last.
    QString ancla = QStringLiteral("lblTituloIsrRet");
    for (bool traslado : {true, false}) {
        const int n = filasLocales(traslado);
        for (int k = 1; k <= n; ++k) {
            const FilaLocal f = filaLocal(traslado, k);
            const double top = BajoAncla(at(ancla));
            for (const QString& c : {f.desc, f.tasa, f.porc, f.importe})
                at(c).setTop(top);
            // The description just placed anchors the next slot, and the chain runs on from the
            // transferred taxes into the withheld ones. If the position under the last anchor is
            // 2000, the TOTAL row lands at 2050.
            ancla = f.desc;
        }
    }
    const double total = BajoAncla(at(ancla)) + 50;
    at(QStringLiteral("Label20")).setTop(total);
    at(QStringLiteral("Field28")).setTop(total);
}

void ArFactura33::formatoPie2(FormatContext& ctx)
{
    // The last detail line has settled whether the break is on. When it is, the pages that follow
    // print no column titles.
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    // The order matters from here to apilarLocales33. The zeros go in after importesEuro has dealt
    // with the same three fields, so they are what remains; the tax rows are filled before they
    // are stacked, and the edge of the totals is measured only after the stacking.
    const bool euro = importesEuro();
    ceroSinDesglose();
    impuestosLocales33();
    resumenImpuestos33();
    apilarLocales33();

    // Observations and the lower edge of the totals block.
    Control& obs = at(QStringLiteral("Field33"));
    if (obs.text.isEmpty())
        obs.setHeight(0);
    const Control& total = at(QStringLiteral("Field28"));
    // The base is the lower edge of the total row, or that of the observations when they reach
    // further down. A total ending at 3000.4 gives 3000, and observations ending at 3450 raise it
    // to 3450. Empty observations have no say.
    double base = std::nearbyint(Fondo(total));
    if (!obs.text.isEmpty() && Fondo(obs) > base)
        base = std::nearbyint(Fondo(obs));
    // The base plus a margin of 90 must fit a signed 16-bit number: 32677 still passes, while
    // 32678 stops the report with an exception.
    if (base + 90 > std::numeric_limits<qint16>::max())
        throw std::runtime_error("El bloque de totales no cabe en la sección");

    // The tax amounts are masked when a currency was read, or when the layout masks without one
    // and does not ask for plain taxes. Failing that, impuestosLlanosSinMoneda strips their
    // format, and if it is off too they stay as they are. A masked text is final, so the control's
    // own format is cleared.
    if (monedaLeida() || (mascaraSinMoneda() && !impuestosLlanosSinMoneda)) {
        for (const QString& n : camposImpuestos()) {
            Control& c = at(n);
            c.text = FormatoMoneda(c.text, euro);
            c.format.clear();
        }
    } else if (impuestosLlanosSinMoneda) {
        impuestosSinFormato();
    }
    // The seals are placed from the base, so whatever changes the height of the totals has to come
    // before this call.
    apilarSellos(ctx, base);
    // A single-payment legend wide enough to be read stands under the total
    // it speaks of (a sliver of a legend stays where its design has it).
    if (Control* leyenda = control(QStringLiteral("Label23")); leyenda && leyenda->width() >= 1000)
        leyenda->setTop(std::nearbyint(Fondo(total)) + 30);
}

void ArFactura33::reglasUltimaPagina(FormatContext& ctx)
{
    // The last page is the one the line count estimates; the pages before
    // it print no caption over the issuer's seal, those after it are left
    // as they are.
    const double pagina = ctx.pageNumber();
    // With 40 lines the estimate is 3 pages: pages 1 and 2 hide Label30, page 3 shows the closing
    // captions and amounts, and a page 4 is left alone. Both sides are whole numbers, so comparing
    // them for equality as doubles is exact.
    if (pagina == paginas)
        mostrarUltimaPagina();
    else if (pagina < paginas)
        at(QStringLiteral("Label30")).visible = false;
}

void ArFactura33::mostrarUltimaPagina()
{
    for (const char* n : {"Label28", "lblLetra", "Label23", "Field9", "Label35", "Field16", "Label18", "Label40", "Label19", "Label20",
                          "txtIva", "Label5"})
        at(QLatin1String(n)).visible = true;
    // The zeros are set again before the three amounts are made visible, so a generic receiver
    // sees 0.00 on the last page as well.
    ceroSinDesglose();
    for (const char* n : {"Field18", "Field21", "Field17"})
        at(QLatin1String(n)).visible = true;
}

void ArFactura33::formatoPiePagina(FormatContext& ctx)
{
    // After the page with the last line, no page carries column titles.
    if (partidasImpresas() == int(registros))
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    reglasUltimaPagina(ctx);
}

// Variant for a design with a single slot per kind of local tax, where impuestosLocales33 would
// fill numbered slots and add more.
void ArFactura33::impuestoLocalSencillo()
{
    // The stored document's local taxes (never the capture's staging row).
    Control& tras = at(QStringLiteral("txtTotalTraslados"));
    Control& ret = at(QStringLiteral("txtRetenciones"));
    bool hay = false;
    if (existeTabla(tablaLocales())) {
        db::Query q = consulta(QStringLiteral("SELECT * FROM %1 WHERE FOLIO = ? AND SERIE = ?").arg(tablaLocales()), {lFolio, sSerie.trimmed()});
        while (q.next()) {
            const auto t = numero(q.value(QStringLiteral("IMPORTETRASLADADOS")));
            const auto r = numero(q.value(QStringLiteral("IMPORTERETENCIONES")));
            // The first row with a nonzero amount wins, because afterwards the text is no longer
            // "0" and later rows are passed over. The withheld side is decided separately and may
            // come from another row.
            if (t && !t->isZero() && tras.text == QLatin1String("0")) {
                at(QStringLiteral("txtDescTraslados")).text = q.text(QStringLiteral("DESCTRASLADADOS"));
                at(QStringLiteral("txtTasaTraslado")).text = valores::textoLeido(q, QStringLiteral("TASATRASLADADOS"));
                tras.text = t->toString();
                hay = true;
            }
            if (r && !r->isZero() && ret.text == QLatin1String("0")) {
                at(QStringLiteral("txtDescRetenciones")).text = q.text(QStringLiteral("DESCRETENCIONES"));
                at(QStringLiteral("txtTasaRetenciones")).text = valores::textoLeido(q, QStringLiteral("TASARETENCIONES"));
                ret.text = r->toString();
                hay = true;
            }
        }
    }
    auto mostrar = [this, hay](Control& importe, std::initializer_list<const char*> fila) {
        // A slot shows only if some row filled a side and its own amount is not zero. With a
        // withheld 50 and nothing transferred, hay is true but the transferred slot stays hidden
        // because its text is still "0".
        const bool ver = hay && !esCero(QVariant(importe.text));
        for (const char* n : fila)
            at(QLatin1String(n)).visible = ver;
        if (ver) {
            importe.text = FormatoMoneda(importe.text, false);
            importe.format.clear();
        }
    };
    mostrar(tras, {"txtTasaTraslado", "txtDescTraslados", "txtTotalTraslados", "lblporc1"});
    mostrar(ret, {"txtTasaRetenciones", "txtDescRetenciones", "txtRetenciones", "lblporc2"});
}

ArFactura33Preview::ArFactura33Preview(db::Db& db) : ArFactura33Preview(db, QStringLiteral("ArFactura33Preview"))
{
}

ArFactura33Preview::ArFactura33Preview(db::Db& db, const QString& diseno) : ArFactura33(db, diseno)
{
}

void ArFactura33Preview::reportEnd()
{
    // A preview is laid out inside a transaction that its caller rolls back:
    // it removes nothing itself, writes no PDF and stays open.
    MustStateOpen = true;
    IsPreview = false;
    ArFactura33::reportEnd();
}

// Unlike the invoice's header, this one attaches no foreign-trade blocks and leaves the section at
// its own height, whatever Complemento says.
void ArFactura33Preview::formatoEncabezado(FormatContext& ctx)
{
    lugarExpedicion(ctx, false);
}

void ArFactura33Preview::formatoPie1(FormatContext&)
{
    relacionados();
    // Carta Porte is the only complement this footer attaches; the IEDU and foreign-trade branches
    // of the base footer are not run for a preview.
    if (Complemento == QLatin1String("CPorte2.0"))
        adjuntarComplemento(at(QStringLiteral("SubCartaPorte")), QStringLiteral("ArCartaPorte"));
}

} // namespace nuv::printing
