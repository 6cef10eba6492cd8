/*
 * Prints a stored invoice with the entity list of its INE complement. ImprimirFacturaINE reads the
 * data, adjusts a copy of the services so the design factory yields an ArFactura33INE, and hands
 * both to ImprimirFactura. The design then fills itself section by section: the heading attaches
 * the entity rows, each line gets its catalogue texts and taxes, and the footers add totals and
 * payment texts. The function that words entity keys is shared by the whole process and copied
 * when a design is constructed, so it has to be installed before that.
 */
#include "printing/INE33.h"

#include "platform/report/RowSource.h"
#include "printing/ConsultaImpresion.h"

#include <stdexcept>
#include <utility>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

namespace {

QString texto(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// Holds the installed function behind a reference, so the installer can replace it and the
// constructor can copy it. It is created on the first call, which frees callers from static
// initialization order, and it tests as false until something is installed.
std::function<QString(const QString&)>& nombreEntidadInstalado()
{
    static std::function<QString(const QString&)> f;
    return f;
}

} // namespace

void InstalaNombreEntidadINE(std::function<QString(const QString&)> nombreEntidad)
{
    // A second call replaces the function, but designs already constructed keep the copy they
    // took.
    nombreEntidadInstalado() = std::move(nombreEntidad);
}

// Copies the rows into memory in PARTIDA order, so the result can be used after the query is gone.
// A document without REGINE rows gives an empty source that still has its five columns, not an
// error.
FilasImpresion ConsultaEntidadesINE(db::Db& db, const QString& serie, qint32 folio,
                                    const std::function<QString(const QString&)>& nombreEntidad, bool nulosEnBlanco)
{
    FilasImpresion res;
    db::Query q = db.query(QStringLiteral("SELECT TIPOPROCESO, TIPOCOMITE, CONTABILIDAD, IDCONTABILIDAD, CLAVEENTIDAD, AMBITO "
                                          "FROM REGINE WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                           {serie.trimmed(), folio});
    if (!q.ok()) {
        res.error = q.error();
        return res;
    }
    // The test does not trim, so a value made of blanks is printed as it is.
    auto guion = [](const QString& v) { return v.isEmpty() ? QStringLiteral("-") : v; };
    // Only the empty text is replaced; a NULL stays blank when asked.
    auto nulo = [&](const char* c) { return nulosEnBlanco && q.isNull(QString::fromLatin1(c)); };
    auto filas = std::make_shared<report::MemoryRowSource>(
        QStringList{QStringLiteral("TIPOPROCESO"), QStringLiteral("TIPOCOMITE"), QStringLiteral("CONTABILIDAD"),
                    QStringLiteral("CLAVEENTIDAD"), QStringLiteral("AMBITO")},
        QList<QVariantList>{});
    while (q.next()) {
        const QString contabilidad = q.text(QStringLiteral("CONTABILIDAD"));
        const QString entidad = nulo("CLAVEENTIDAD") ? QString() : guion(q.text(QStringLiteral("CLAVEENTIDAD")));
        // The values go in by position and must keep the order of the column list above. An empty
        // CONTABILIDAD with IDCONTABILIDAD "123" prints "123". A blank entity or "-" is never
        // passed to nombreEntidad, which therefore sees real keys such as "JAL".
        filas->addRow({q.text(QStringLiteral("TIPOPROCESO")),
                       nulo("TIPOCOMITE") ? QString() : guion(q.text(QStringLiteral("TIPOCOMITE"))),
                       nulo("CONTABILIDAD") || !contabilidad.isEmpty() ? contabilidad : q.text(QStringLiteral("IDCONTABILIDAD")),
                       !entidad.isEmpty() && entidad != QLatin1String("-") && nombreEntidad ? nombreEntidad(entidad) : entidad,
                       nulo("AMBITO") ? QString() : guion(q.text(QStringLiteral("AMBITO")))});
    }
    res.filas = filas;
    return res;
}

// The footer handler goes through the virtual formatoPie2, so an override in a derived design is
// the one that runs. It captures this and must not outlive the design.
ArFactura33INE::ArFactura33INE(db::Db& db, const QString& diseno)
    : ArFactura33(db, diseno), nombreEntidad(nombreEntidadInstalado())
{
    // The INE and used-vehicle designs hold their totals, stamp and extras
    // in the report footer; the older designs built on them in a group footer.
    if (!section(QStringLiteral("GroupFooter2")))
        onFormat(QStringLiteral("ReportFooter"), [this](FormatContext& c) { formatoPie2(c); });
}

// Does nothing, not even the query, on a design without the SubINE control. A failed query throws,
// because an invoice lacking its entities should not pass for a complete one.
void ArFactura33INE::entidades()
{
    Control* sub = control(QStringLiteral("SubINE"));
    if (!sub)
        return;
    const FilasImpresion f = ConsultaEntidadesINE(m_db, sSerie, lFolio, nombreEntidad);
    if (!f.ok())
        throw std::runtime_error(f.error.toStdString());
    adjuntar(*sub, QStringLiteral("ArINE33"), f.filas);
}

void ArFactura33INE::formatoEncabezado(FormatContext& ctx)
{
    // A NULL, absent or blank VERSIONCFDI marks a 3.3 invoice; "4.0" gives false.
    guardado33 = texto(ctx.value(QStringLiteral("VERSIONCFDI"))).trimmed().isEmpty();
    lugarExpedicion(ctx, true);
    textosCatalogo33({{"txtRegimen", "CAT_REGIMENFISCAL"},
                      {"txtRegimenFiscalReceptor", "CAT_REGIMENFISCAL"},
                      {"txtUsoCFDI", "CAT_USOCFDI"},
                      {"txtResidenciaFiscal", "CAT_PAIS"}});
    entidades();
}

void ArFactura33INE::detalleReducido(FormatContext& ctx, bool porObjeto)
{
    pasosDetalle(ctx, !porObjeto);
    // Isolates one step: a standard exception ends that step and the following ones still run. The
    // calls made outside it let their exceptions through.
    auto paso = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    const qint32 linea = controlLinea(ctx);
    // Drops the block left by the previous line. Without this, a line with object "01" printed
    // after one with "02" would repeat the other line's taxes.
    paso([&] { at(QStringLiteral("SubImpuestos")).subreport.reset(); });
    if (porObjeto) {
        paso([&] { textosCatalogo33({{"txtClaveUnidad", "CAT_CLAVEUNIDAD"}, {"txtClaveProdServ", "CAT_CLAVEPRODSERV"}}); });
        // Kept apart from the texts above, so a failure here leaves the unit and product texts in
        // place.
        paso([&] { textosCatalogo33({{"txtObjetoImp", "CAT_OBJETOIMP"}}); });
        // The line's taxes whenever its object of tax says it has them.
        paso([&] {
            if (texto(ctx.value(QStringLiteral("OBJETOIMP"))) == QLatin1String("02"))
                impuestosLinea(linea);
        });
    }
    detalleImpuestosAduanas(linea, sinAduanaDeLaFila(ctx));
}

void ArFactura33INE::formatoDetalle(FormatContext& ctx)
{
    // The line's steps come first; a row whose Complemento cannot be read then keeps the value set
    // earlier.
    detalleReducido(ctx, true);
    try {
        Complemento = texto(ctx.value(QStringLiteral("Complemento")));
    } catch (const std::exception&) {
    }
}

void ArFactura33INE::formatoPie1(FormatContext&)
{
    relacionados();
}

void ArFactura33INE::totalesReducidos()
{
    // The header is only ever switched off here, never back on.
    if (at(QStringLiteral("PageBreak1")).enabled)
        sectionAt(QStringLiteral("PageHeader")).visible = false;
    importesEuro();
    impuestoLocalSencillo();
    ceroSinDesglose();
}

void ArFactura33INE::formatoPie2(FormatContext&)
{
    totalesReducidos();
    textosCatalogo33({{"txtFormaPago", "CAT_FORMAPAGO"},
                      {"txtMetodoPago", "CAT_METODOPAGO"},
                      {"txtMoneda", "CAT_MONEDA"},
                      {"txtTipoDeComprobante", "CAT_TIPODECOMPROBANTE"}});
}

void ArFactura33INE::formatoPie3(FormatContext& ctx)
{
    // No addenda block on these invoices.
    ctx.section().height = 0;
    ctx.section().visible = false;
}

void ArFactura33INE::formatoPiePagina(FormatContext& ctx)
{
    reglasUltimaPagina(ctx);
}

DatosImpresionFactura LeerImpresionFacturaComplemento(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion)
{
    DatosImpresionFactura d = LeerImpresionFactura(db, args, rutaRegeneracion);
    if (!d.errorLectura.isEmpty())
        return d;
    // An unset folder may mean a missing series or a NULL folder, and the count tells them apart.
    // One row or more turns it into an empty folder; zero leaves it unset.
    if (!d.rutaSerie) {
        const QVariant series =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?"), {args.serie.trimmed()});
        // COUNT gives a row even when nothing matches, so an invalid value means the query itself
        // failed.
        if (!series.isValid())
            d.errorLectura = db.lastError();
        else if (series.toLongLong() > 0)
            d.rutaSerie = QString();
    }
    if (d.emisor && !d.emisor->rfc)
        d.emisor->rfc = QString();
    return d;
}

ServiciosImpresion ServiciosFacturaComplemento(const ServiciosImpresion& servicios)
{
    // Works on a copy, so the caller's services stay as they were while these switches are forced
    // on.
    ServiciosImpresion s = servicios;
    s.emisor33 = true;
    s.contribuyenteEnSegundaLinea = true;
    s.tituloConUnBlanco = true;
    s.pagareSinBlancoDeSigno = true;
    s.prefijoColoniaSalvoConPunto = true;
    s.monedaPorLetraYClave = true;
    return s;
}

ResultadoImpresion ImprimirFacturaINE(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                      const ServiciosImpresion& servicios,
                                      const std::function<QString(const QString&)>& nombreEntidad)
{
    ServiciosImpresion s = ServiciosFacturaComplemento(servicios);
    // Ignores the design name the driver asks for. The factory and the name function are captured
    // by value, so the lambda does not depend on the arguments' lifetime.
    s.crearDiseno = [crear = servicios.crearDiseno, nombreEntidad](const QString&) -> std::shared_ptr<ReporteDocumento> {
        std::shared_ptr<ReporteDocumento> d = crear ? crear(QStringLiteral("ArFactura33INE")) : nullptr;
        // A null design or one of another class passes through untouched, and an empty
        // nombreEntidad leaves the copy taken by the constructor.
        if (auto* ine = dynamic_cast<ArFactura33INE*>(d.get()); ine && nombreEntidad)
            ine->nombreEntidad = nombreEntidad;
        return d;
    };
    return ImprimirFactura(args, LeerImpresionFacturaComplemento(db, args, rutaRegeneracion), s);
}

} // namespace nuv::printing
