#include "printing/VistaPrevia.h"

#include "printing/DatosImpresion.h"
#include "printing/Factura40.h"
#include "printing/FacturaComplemento33.h"
#include "printing/ImpresoComplemento.h"
#include "printing/ImpresoComplemento33.h"
#include "printing/ImprimirNota.h"
#include "printing/INE33.h"
#include "printing/Vehiculo33.h"
#include "shell/common/AmountInWords.h"

#include <optional>

namespace nuv::printing {

namespace {

// The complement code of a CFDI 3.3 payment receipt.
const QString kComplementoPagos33 = QStringLiteral("CRPagos");

// The foreign-trade invoice and note give the issuer's municipality as
// " DELEG. ..." and the RFC in three parts.
ServiciosImpresion conEmisorCE(ServiciosImpresion s)
{
    s.emisor33 = true;
    return s;
}

} // namespace

ResultadoImpresion ImprimirDocumento40(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                       const QString& rutaRegeneracion, const ServiciosImpresion& servicios)
{
    // Generate and Vista previa of a document with foreign trade, construction
    // services, IEDU, INE or used vehicles use that complement's own layouts.
    // Read once: the printout reads and writes nothing that changes it.
    std::optional<ComplementoLeido> leido;
    const auto complementoComoEsta = [&db, &args, &leido, &tabla](const QString& encabezado) {
        if (encabezado == tabla && leido)
            return leido->complemento;
        // The header table is one of the two named below.
        db::Query q = db.query(QStringLiteral("SELECT COMPLEMENTO FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(encabezado),
                               {args.serie.trimmed(), args.folio});
        const bool hay = q.next();
        const QString c = hay ? q.text(QStringLiteral("COMPLEMENTO")) : QString();
        if (encabezado == tabla && q.ok())
            leido = ComplementoLeido{hay, c};
        return c;
    };
    const auto complementoDe = [&complementoComoEsta](const QString& encabezado) {
        return complementoComoEsta(encabezado).trimmed();
    };
    const auto esCE = [](const QString& c) { return c == QLatin1String("CExterior") || c == QLatin1String("CExterior2.0"); };
    // A credit note with foreign trade or INE prints on its 3.3-style note.
    if (tabla == QLatin1String("NOTASCRED") && args.desdeCaptura) {
        const QString complemento = complementoDe(tabla);
        if (esCE(complemento))
            return args.vistaPrevia ? VistaPreviaNotaCE(db, args, 1, rutaRegeneracion, servicios)
                                    : ImprimirNotaCE(db, args, 1, rutaRegeneracion, servicios);
        if (complemento == QLatin1String("INE"))
            return args.vistaPrevia ? VistaPreviaNotaINE(db, args, rutaRegeneracion, servicios)
                                    : ImprimirNotaINE(db, args, rutaRegeneracion, servicios);
    }
    if (tabla == QLatin1String("FACTURAS") && args.desdeCaptura) {
        const QString complemento = complementoDe(tabla);
        if (esCE(complemento))
            return args.vistaPrevia ? VistaPreviaFacturaCE(db, args, rutaRegeneracion, servicios)
                                    : ImprimirFacturaCE(db, args, rutaRegeneracion, servicios);
        if (complemento == QLatin1String("SPCONSTRUCCION"))
            return args.vistaPrevia ? VistaPreviaFacturaSPC(db, args, rutaRegeneracion, servicios)
                                    : ImprimirFacturaSPC(db, args, rutaRegeneracion, servicios);
        if (complemento == QLatin1String("IEDU"))
            return args.vistaPrevia ? VistaPreviaFacturaIEDU(db, args, rutaRegeneracion, servicios)
                                    : ImprimirFacturaIEDU(db, args, rutaRegeneracion, servicios);
        // INE and used vehicles print on their 3.3 invoice layouts, whatever
        // the document's version; the INE one is its own preview.
        if (complemento == QLatin1String("INE"))
            return ImprimirFacturaINE(db, args, rutaRegeneracion, servicios, {});
        if (complemento == QLatin1String("VEHICULOSUSADOS"))
            return args.vistaPrevia ? VistaPreviaFacturaVehiculoUsado(db, args, rutaRegeneracion, servicios)
                                    : ImprimirFacturaVehiculoUsado(db, args, rutaRegeneracion, servicios);
    }
    // A document with a complement of its own prints on that complement's layout.
    if (std::optional<ResultadoImpresion> r =
            ImprimirComplemento40(db, tabla, args, rutaRegeneracion, servicios, leido ? &*leido : nullptr))
        return *r;
    // A payment receipt kept with the invoices prints as one.
    if (tabla == QLatin1String("FACTURAS") && complementoComoEsta(tabla) == kComplementoPagos33)
        return ImprimirPago(args, LeerImpresionPago(db, args, rutaRegeneracion, true), servicios);
    if (tabla == QLatin1String("FACTURAS")) {
        const DatosImpresionFactura datos = LeerImpresionFactura(db, args, rutaRegeneracion);
        // A stored 3.3 invoice with the INE or the used-vehicle complement
        // prints on its complement's layout.
        if (args.version.isEmpty() && datos.encabezado) {
            const QString complemento = datos.encabezado->complemento.trimmed();
            if (complemento == QLatin1String("INE"))
                return ImprimirFacturaINE(db, args, rutaRegeneracion, servicios, {});
            if (complemento == QLatin1String("VEHICULOSUSADOS"))
                return ImprimirFacturaVehiculoUsado(db, args, rutaRegeneracion, servicios);
            if (complemento.startsWith(QLatin1String("CExterior")))
                return ImprimirFactura(args, datos, conEmisorCE(servicios));
        }
        return ImprimirFactura(args, datos, servicios);
    }
    if (tabla == QLatin1String("TRASLADOS"))
        return ImprimirTraslado(args, LeerImpresionTraslado(db, args, rutaRegeneracion), servicios);
    if (tabla == QLatin1String("PAGOS"))
        return ImprimirPago(args, LeerImpresionPago(db, args, rutaRegeneracion), servicios);
    if (tabla == QLatin1String("NOTASCRED") || tabla == QLatin1String("NOTASCARGO") || tabla == QLatin1String("NOTASDESC")) {
        // A stored 3.3 credit note with foreign trade heads its page as the
        // foreign-trade note does.
        if (args.version.isEmpty() && tabla == QLatin1String("NOTASCRED")) {
            db::Query q = db.query(QStringLiteral("SELECT COMPLEMENTO FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"),
                                   {args.serie.trimmed(), args.folio});
            if (q.next() && q.text(QStringLiteral("COMPLEMENTO")).trimmed().startsWith(QLatin1String("CExterior")))
                return ImprimirNotaCredito(db, args, rutaRegeneracion, conEmisorCE(servicios));
        }
        if (tabla == QLatin1String("NOTASCRED"))
            return ImprimirNotaCredito(db, args, rutaRegeneracion, servicios);
        return ImprimirNota(db, tabla, args, rutaRegeneracion, servicios);
    }
    ResultadoImpresion r;
    r.error = QStringLiteral("No hay representación impresa para los documentos de %1").arg(tabla);
    return r;
}

std::shared_ptr<ReporteDocumento> PrepararVistaPrevia40(db::Db& db, const QString& tabla, const QString& serie, qint32 folio,
                                                       const QString& carpetaPrograma, QString* error, qint16 reporteDetallado)
{
    ArgumentosImpresion a;
    a.version = QStringLiteral("4.0");
    a.serie = serie;
    a.folio = folio;
    a.opcion = 1;
    a.desglose = 1;
    a.vistaPrevia = true;
    a.permanecerAbierto = true;
    a.desdeCaptura = true;
    std::shared_ptr<ReporteDocumento> diseno;
    ServiciosImpresion s;
    s.crearDiseno = CrearDiseno40(db);
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = carpetaPrograma;
    s.reporteDetallado = reporteDetallado;
    s.mostrar = [&diseno](const std::shared_ptr<ReporteDocumento>& d) { diseno = d; };
    const ResultadoImpresion r = ImprimirDocumento40(db, tabla, a, QString(), s);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return nullptr;
    }
    return diseno;
}

ResultadoVistaPrevia VistaPrevia(db::Db& db, const std::function<std::shared_ptr<ReporteDocumento>(QString* error)>& preparar)
{
    ResultadoVistaPrevia r;
    if (db.inTransaction()) {
        r.error = QStringLiteral("La vista previa no puede correr dentro de otra operación de la base de datos.");
        return r;
    }
    if (!db.begin()) {
        r.error = QStringLiteral("No se pudo iniciar la vista previa: %1").arg(db.lastError());
        return r;
    }
    QString error;
    std::shared_ptr<ReporteDocumento> d;
    try {
        d = preparar(&error);
        if (d) {
            const report::RunResult corrida = d->ejecutar();
            if (!corrida.ok)
                error = corrida.error;
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Whatever happened, the provisional document goes.
    db.rollback();
    r.diseno = d;
    r.error = error;
    r.ok = d && error.isEmpty();
    return r;
}

} // namespace nuv::printing
