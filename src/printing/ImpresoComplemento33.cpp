#include "printing/ImpresoComplemento33.h"

#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/Eventos33.h"
#include "printing/INE33.h"
#include "printing/ImpresoComplemento.h"
#include "printing/ImprimirNota.h"
#include "printing/Apilado.h"
#include "printing/ValoresFila.h"

#include <algorithm>
#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

using valores::texto;

ArFacturaCe33::ArFacturaCe33(db::Db& db) : ArFacturaCe33(db, QStringLiteral("ArFacturaCe33"), false)
{
}

ArFacturaCe33::ArFacturaCe33(db::Db& db, const QString& diseno, bool vistaPrevia) : ArFacturaSPC33(db, diseno, vistaPrevia)
{
}

void ArFacturaCe33::formatoEncabezado(FormatContext& ctx)
{
    ArFacturaSPC33::formatoEncabezado(ctx);
    encabezadoCE33();
}

void ArFacturaCe33::bloqueComplemento()
{
    mercanciasCE33();
}

void ArFacturaCe33::formatoPieReporte(FormatContext& ctx)
{
    ArFacturaSPC33::formatoPieReporte(ctx);
    if (ctx.pageNumber() == paginas)
        mostrarUltimaPagina();
}

ArFacturaCe33Preview::ArFacturaCe33Preview(db::Db& db) : ArFacturaCe33(db, QStringLiteral("ArFacturaCe33Preview"), true)
{
}

ArNotasCe33::ArNotasCe33(db::Db& db, const QString& diseno) : ArNotas33(db, diseno)
{
}

void ArNotasCe33::formatoEncabezado(FormatContext& ctx)
{
    encabezadoNota(ctx);
    encabezadoCE33();
}

void ArNotasCe33::encabezadoNota(FormatContext& ctx)
{
    // The place of issue names the branch's city and state alone.
    CompletarLugarExpedicion(*this, m_db, ctx, true);
    tituloNota();
}

void ArNotasCe33::formatoDetalle(FormatContext& ctx)
{
    ArNotas33::formatoDetalle(ctx);
    try {
        at(QStringLiteral("Label68")).text = texto(ctx.value(QStringLiteral("DESCRIPRET1")));
    } catch (const std::exception&) {
    }
}

void ArNotasCe33::formatoPie1(FormatContext&)
{
    relacionados();
    mercanciasCE33();
}

void ArNotasCe33::formatoPie2(FormatContext& ctx)
{
    ArNotas33::formatoPie2(ctx);
    // The totals column: subtotal, discount, the two tax totals and the
    // total, one under the other; neither the table of taxes by kind, the
    // local taxes nor the account number print. Only this footer's own
    // controls: a header block may use the same names.
    report::Section& pie = ctx.section();
    for (const char* n : {"lblImpuestosTrasladados", "lblTituloIvaTras", "txtIvaTras", "lblIvaExento", "txtIvaExento", "lblTituloIepsTras",
                          "txtIepsTras", "lblIepsExento", "txtIepsExento", "lblTituloIsrTras", "txtIsrTras", "lblIsrExento", "txtIsrExento",
                          "lblImpuestosRetenidos", "lblTituloIvaRet", "txtIvaRet", "lblTituloIepsRet", "txtIepsRet", "lblTituloIsrRet",
                          "txtIsrRet", "Label98", "Field56"})
        if (Control* c = pie.control(QLatin1String(n)))
            c->visible = false;
    // The amounts of each tax, right of the frame.
    for (const char* n : {"Label19", "Label5", "txtIva", "Field17", "Label67", "Field29", "Label68", "Field30", "Label69", "Field31",
                          "Label70", "Field32"})
        if (Control* c = pie.control(QLatin1String(n)))
            c->visible = true;
    for (Control& c : pie.controls)
        for (const char* local : {"txtDescTraslados", "txtTasaTraslado", "lblporc", "txtTotalTraslados", "txtDescRetenciones",
                                  "txtTasaRetenciones", "txtRetenciones"})
            if (c.name.startsWith(QLatin1String(local)))
                c.visible = false;
    if (Control* trasladados = control(QStringLiteral("Label81"))) {
        const double total = Fondo(at(QStringLiteral("Label82"))) + 30;
        at(QStringLiteral("Label20")).setTop(total);
        at(QStringLiteral("Field28")).setTop(total);
        trasladados->visible = true;
        const Control& obs = at(QStringLiteral("Field33"));
        const double base = obs.height() <= 0 ? Fondo(at(QStringLiteral("Field28")))
                                               : std::max(Fondo(obs), Fondo(at(QStringLiteral("Field28"))));
        apilarSellos(ctx, base);
    }
    Control* addenda = control(QStringLiteral("Field19"));
    Control* salto = control(QStringLiteral("PageBreak1"));
    if (!addenda || !salto)
        return;
    salto->setTop(pie.height);
    addenda->setTop(salto->top() + salto->height());
    addenda->visible = true;
    pie.height = addenda->top() + addenda->height();
}

void ArNotasCe33::formatoPiePagina(FormatContext& ctx)
{
    at(QStringLiteral("Label34")).visible = ctx.pageNumber() == 1;
}

ArNotas33INE::ArNotas33INE(db::Db& db, const QString& diseno) : ArNotasCe33(db, diseno)
{
}

void ArNotas33INE::formatoEncabezado(FormatContext& ctx)
{
    encabezadoNota(ctx);
    // The report header is laid out once: the block shows the first entity.
    const FilasImpresion f = ConsultaEntidadesINE(m_db, sSerie, lFolio, {}, true);
    if (!f.ok())
        throw std::runtime_error(f.error.toStdString());
    if (!f.filas || f.filas->rowCount() == 0)
        return;
    const std::pair<const char*, const char*> campos[] = {
        {"Field55", "TIPOPROCESO"}, {"Field57", "TIPOCOMITE"}, {"Field45", "CONTABILIDAD"}, {"Field56", "CLAVEENTIDAD"}, {"Field44", "AMBITO"}};
    for (const auto& [control, columna] : campos)
        at(QLatin1String(control)).text = texto(f.filas->value(0, QLatin1String(columna)));
}

void ArNotas33INE::formatoPie1(FormatContext&)
{
    relacionados();
}

std::shared_ptr<ReporteDocumento> CrearImpresoComplemento33(db::Db& db, const QString& nombre)
{
    if (nombre == QLatin1String("ArFacturaCe33"))
        return std::make_shared<ArFacturaCe33>(db);
    if (nombre == QLatin1String("ArFacturaCe33Preview"))
        return std::make_shared<ArFacturaCe33Preview>(db);
    if (nombre == QLatin1String("ArNotasCe33"))
        return std::make_shared<ArNotasCe33>(db);
    if (nombre == QLatin1String("ArNotasCe33Preview"))
        return std::make_shared<ArNotasCe33Preview>(db);
    if (nombre == QLatin1String("ArNotas33INE"))
        return std::make_shared<ArNotas33INE>(db);
    if (nombre == QLatin1String("ArNotas33INEPreview"))
        return std::make_shared<ArNotas33INEPreview>(db);
    return nullptr;
}

namespace {

ResultadoImpresion lanzar(db::Db& db, const QString& tabla, ArgumentosImpresion args, bool vistaPrevia, const QString& rutaRegeneracion,
                          const ServiciosImpresion& servicios)
{
    args.vistaPrevia = vistaPrevia;
    return ImprimirComplemento33(db, tabla, args, rutaRegeneracion, servicios);
}

} // namespace

namespace {

ResultadoImpresion facturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                             const ServiciosImpresion& servicios, const QString& diseno)
{
    ServiciosImpresion s = servicios;
    s.crearDiseno = [&db](const QString& nombre) { return CrearImpresoComplemento33(db, nombre); };
    return ImprimirFacturaExtrasCE(db, args, rutaRegeneracion, s, diseno);
}

} // namespace

ResultadoImpresion ImprimirFacturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                     const ServiciosImpresion& servicios)
{
    return facturaCE(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaCe33"));
}

ResultadoImpresion VistaPreviaFacturaCE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                        const ServiciosImpresion& servicios)
{
    return facturaCE(db, args, rutaRegeneracion, servicios, QStringLiteral("ArFacturaCe33Preview"));
}

namespace {

// The foreign-trade note on ArNotasCe33 or its preview twin, from the tables
// of its type (1 credit, 2 debit, 3 discount). The rows are those of the
// foreign-trade report query: a note without its complement header has none
// and prints its page without lines. The issuer's head is the foreign-trade
// one, the place of issue branch '1'.
ResultadoImpresion notaCE(db::Db& db, const ArgumentosImpresion& args, qint16 tipoNota, bool vistaPrevia,
                          const QString& rutaRegeneracion, const ServiciosImpresion& servicios)
{
    using namespace impresion;
    ResultadoImpresion res;
    const QString serie = args.serie.trimmed();
    const QVariantList llave{serie, args.folio};
    try {
        std::optional<TablasNota> tablas;
        for (const char* t : {"NOTASCRED", "NOTASCARGO", "NOTASDESC"}) {
            if (TablaNota(QLatin1String(t)) == tipoNota)
                tablas = TablasDeNota(QLatin1String(t));
        }
        if (!tablas)
            fallar(QStringLiteral("El tipo de nota %1 no existe").arg(tipoNota));

        // Table names come from TablasDeNota.
        db::Query n =
            consultar(db, QStringLiteral("SELECT COUNT(FOLIO) AS numero FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tablas->detalle), llave);
        const double registros = n.next() ? n.value(QStringLiteral("numero")).toDouble() : 0;

        db::Query clafiel = consultar(db, QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
        if (!clafiel.next())
            fallar(QStringLiteral("No existe la serie %1").arg(serie));
        const QString ruta = rutaRegeneracion.isEmpty() ? clafiel.text(QStringLiteral("RUTA")) : rutaRegeneracion;

        // A note whose header row is gone prints as not cancelled, without
        // amount in words or related documents.
        bool cancelada = false;
        text::Decimal total;
        QString moneda, complemento;
        qint16 relacionados = 0;
        db::Query enc = consultar(db, QStringLiteral("SELECT * FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tablas->encabezado), llave);
        if (enc.next()) {
            cancelada = enc.value(QStringLiteral("CANCELADA")).toBool();
            total = text::Decimal::fromVariant(enc.value(QStringLiteral("TOTAL")));
            moneda = enc.text(QStringLiteral("MONEDA"));
            complemento = enc.text(QStringLiteral("COMPLEMENTO"));
            relacionados = qint16(enc.integer(QStringLiteral("COMP_RELACIONADOS")));
        }
        const bool aduanas = consultar(db, QStringLiteral("SELECT 1 FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"), llave).next();

        // The currency word only for the one-letter codes P, D, U and E.
        ServiciosImpresion porLetra = servicios;
        porLetra.monedaPorLetra = true;
        const QString letra = importeEnLetra(porLetra, total, moneda);

        const std::optional<EmisorImpresion> em = LeerEmisorImpresion(db);
        if (!em)
            fallar(QStringLiteral("No están capturados los datos del emisor"));
        exigirRfcEmisor(*em);
        const std::optional<SucursalImpresion> uno = LeerSucursalUno(db);
        if (!uno)
            fallar(QStringLiteral("No existe la sucursal 1"));
        const QString lugar = uno->ciudad + QStringLiteral(", ") + uno->estado;
        const QString contribuyente = em->contribuyente == em->empresa ? QString() : em->contribuyente;

        const FilasImpresion filas = ConsultaReporteComercioExterior(db, serie, args.folio, tablas->encabezado, tablas->detalle);
        if (!filas.ok())
            fallar(filas.error);

        const QString diseno = vistaPrevia ? QStringLiteral("ArNotasCe33Preview") : QStringLiteral("ArNotasCe33");
        const std::shared_ptr<ReporteDocumento> d = CrearImpresoComplemento33(db, diseno);
        auto* nota = dynamic_cast<ArNotas40*>(d.get());
        if (!nota)
            fallar(QStringLiteral("No existe el diseño %1").arg(diseno));
        d->data = filas.filas;
        d->caption = tituloUnBlanco(args.serie, args.folio);
        d->sSerie = args.serie;
        d->lFolio = args.folio;
        d->at(QStringLiteral("lblLetra")).text = letra;
        nota->Tabla = tipoNota;
        d->DRelacionados = relacionados;
        d->DAduanales = aduanas ? 1 : 0;
        d->Complemento = complemento;
        ponerLogo(*d, servicios.carpetaPrograma, em->logotipo);
        d->at(QStringLiteral("Label15")).text = em->empresa;
        d->at(QStringLiteral("Label16")).text = lineaDireccionCE(*em);
        d->at(QStringLiteral("Label17")).text = lineaCiudadDeleg(*em);
        d->at(QStringLiteral("Label39")).text = contribuyente;
        d->at(QStringLiteral("Label33")).text = lineaRfcConGuiones(*em);
        d->at(QStringLiteral("txtExpedidoEn")).text = lugar;
        d->registros = registros;
        d->Ruta = ruta;
        if (!cancelada)
            d->watermark.clear();
        // The printout is titled by the note's type, cancelled or not; the
        // preview keeps its own title.
        if (!vistaPrevia)
            d->at(QStringLiteral("lblFactura")).text = TituloNota33(tipoNota);
        d->IsPreview = vistaPrevia;
        // Only option 1 makes the printout write its PDF and close.
        d->MustStateOpen = vistaPrevia || args.opcion != 1;
        d->opcion = args.opcion;
        mostrarDiseno(d, servicios);
        res.ok = true;
        res.diseno = d;
    } catch (const std::exception& e) {
        res.ok = false;
        res.error = QString::fromUtf8(e.what());
    }
    return res;
}

} // namespace

ResultadoImpresion ImprimirNotaCE(db::Db& db, const ArgumentosImpresion& args, qint16 tipoNota, const QString& rutaRegeneracion,
                                  const ServiciosImpresion& servicios)
{
    return notaCE(db, args, tipoNota, false, rutaRegeneracion, servicios);
}

ResultadoImpresion VistaPreviaNotaCE(db::Db& db, const ArgumentosImpresion& args, qint16 tipoNota, const QString& rutaRegeneracion,
                                     const ServiciosImpresion& servicios)
{
    return notaCE(db, args, tipoNota, true, rutaRegeneracion, servicios);
}

ResultadoImpresion ImprimirNotaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                   const ServiciosImpresion& servicios)
{
    return lanzar(db, QStringLiteral("NOTASCRED"), args, false, rutaRegeneracion, servicios);
}

ResultadoImpresion VistaPreviaNotaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios)
{
    return lanzar(db, QStringLiteral("NOTASCRED"), args, true, rutaRegeneracion, servicios);
}

} // namespace nuv::printing
