/*
 * Prints a stored withholding receipt in bands, using the 1.0 driver as its reader. The driver's
 * finished layout is captured instead of shown, its rows and issuer texts are copied to the new
 * layout, and that one is shown. When the report starts, queries by serie and folio decide which
 * blocks are visible, and the section handlers then depend on that choice.
 */
#include "printing/Cliente46Retenciones.h"

#include "printing/Apilado.h"
#include "printing/TextosCatalogo.h"

#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

// The match is exact, so "1" comes back unchanged, and so does a text already converted such as
// "01 - ISR".
QString TextoImpuestoRetenido(const QString& clave)
{
    if (clave == QLatin1String("01"))
        return QStringLiteral("01 - ISR");
    if (clave == QLatin1String("02"))
        return QStringLiteral("02 - IVA");
    if (clave == QLatin1String("03"))
        return QStringLiteral("03 - IEPS");
    return clave;
}

ArRetencionesV2::ArRetencionesV2(db::Db& db, const QString& diseno) : ArRetenciones20(db, diseno)
{
    // The heading band holds only its title here.
    onFormat(QStringLiteral("GroupHeader1"), [](FormatContext&) {});
    onFormat(QStringLiteral("Detail"), [this](FormatContext& c) { formatoLinea(c); });
    onFormat(QStringLiteral("GroupFooter1"), [this](FormatContext& c) { formatoComplementos(c); });
}

bool ArRetencionesV2::tieneFilas(const QString& tabla)
{
    // A company database without the complement's table has none of it.
    if (!m_db.tableExists(tabla))
        return false;
    db::Query q = m_db.query(QStringLiteral("SELECT 1 FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), {sSerie.trimmed(), lFolio});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    // One row is enough to show a block. A failed query has already thrown by here, so an error is
    // not mistaken for a complement the receipt lacks.
    return q.next();
}

void ArRetencionesV2::reportStart()
{
    ArRetenciones20::reportStart();
    // Table names from this fixed list only.
    at(QStringLiteral("frmDividendos")).visible = tieneFilas(QStringLiteral("DIVIDENDOS"));
    at(QStringLiteral("frmIntereses")).visible = tieneFilas(QStringLiteral("COMP_INTERESES"));
    at(QStringLiteral("frmPagosExtranjero")).visible = tieneFilas(QStringLiteral("COMP_PAGOS_EXTRANJERO"));
    // This visibility is also the flag formatoLinea reads to drop the line band, so it must be set
    // before the first detail is formatted.
    sectionAt(QStringLiteral("GroupHeader1")).visible = tieneFilas(QStringLiteral("DETRETENCIONES"));
}

void ArRetencionesV2::formatoLinea(FormatContext& ctx)
{
    // The rows of a receipt without lines carry empty line columns.
    if (!sectionAt(QStringLiteral("GroupHeader1")).visible) {
        ctx.section().height = 0;
        ctx.section().visible = false;
        return;
    }
    for (const char* n : {"txtBaseRet", "txtMontoRetencion"}) {
        Control& c = at(QLatin1String(n));
        c.text = FormatoMoneda(c.text, false);
        // FormatoMoneda has already produced the final text; a format left here could act on it a
        // second time.
        c.format.clear();
    }
    Control& impuesto = at(QStringLiteral("txtImpuesto"));
    impuesto.text = TextoImpuestoRetenido(impuesto.text);
}

void ArRetencionesV2::formatoComplementos(FormatContext& ctx)
{
    // Each complement block under the one before it; a hidden one takes no room.
    const QString ultimo = ApilarFilas(*this, QStringLiteral("frmDividendos"),
                                       {{QStringLiteral("frmIntereses"), {}}, {QStringLiteral("frmPagosExtranjero"), {}}});
    // The section ends under the control ApilarFilas names as last, so its height follows the
    // blocks this receipt shows.
    ctx.section().height = BajoAncla(at(ultimo));
}

void ArRetencionesV2::reportEnd()
{
    IsPreview = false;
    MustStateOpen = opcion != 1;
    ArRetenciones20::reportEnd();
}

ArRetencionesV2Preview::ArRetencionesV2Preview(db::Db& db) : ArRetencionesV2(db, QStringLiteral("ArRetencionesV2Preview")) {}

void ArRetencionesV2Preview::reportEnd()
{
    // The preview's transaction takes the receipt's rows away.
    IsPreview = false;
    MustStateOpen = true;
    // Calls the grandparent directly, because ArRetencionesV2::reportEnd would set MustStateOpen
    // from opcion again.
    ArRetenciones20::reportEnd();
}

ResultadoImpresion ImprimirRetencionesV2(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios)
{
    // The 1.0 driver reads the rows and the issuer's data; this layout
    // takes them over instead of showing the 1.0 one.
    std::shared_ptr<ReporteDocumento> leido;
    ServiciosImpresion lectura = servicios;
    // Only the copy's callback is replaced; the caller's servicios stays intact to show the final
    // layout below.
    lectura.mostrar = [&leido](const std::shared_ptr<ReporteDocumento>& d) { leido = d; };
    ResultadoImpresion r = ImprimirRetenciones10(db, args, lectura);
    // A driver that fails, or that shows no layout, has its own result returned as it is, and no
    // new layout is created.
    if (!r.ok || !leido)
        return r;
    // Starts a fresh result so nothing of the 1.0 layout remains in it; if the constructor throws,
    // the caller gets the message as the error.
    r = {};
    std::shared_ptr<ArRetencionesV2> d;
    try {
        d = args.vistaPrevia ? std::make_shared<ArRetencionesV2Preview>(db) : std::make_shared<ArRetencionesV2>(db);
    } catch (const std::exception& e) {
        r.error = QString::fromStdString(e.what());
        return r;
    }
    d->data = leido->data;
    // Needed before the layout is shown: tieneFilas looks up the complements and lines by this
    // serie and folio.
    d->sSerie = leido->sSerie;
    d->lFolio = leido->lFolio;
    d->Ruta = leido->Ruta;
    d->opcion = args.opcion;
    // These texts sit in the controls of the captured layout, so copying data alone would not
    // bring them.
    for (const char* n : {"FldFolioFiscal", "FldRFCEmisor", "FldCURPEmisor", "FldRazonSocialEmisor", "txtcertificado"})
        d->at(QLatin1String(n)).text = leido->at(QLatin1String(n)).text;
    r.ok = true;
    r.diseno = d;
    impresion::mostrarDiseno(d, servicios);
    return r;
}

} // namespace nuv::printing
