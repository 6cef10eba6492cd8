#include "printing/ImprimirNota.h"

#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/Factura40.h"
#include "printing/INE33.h"
#include "printing/ImpresoComplemento33.h"
#include "printing/Nota33.h"

#include <QFile>
#include <stdexcept>

namespace nuv::printing {

namespace impresion {

void fallar(const QString& mensaje)
{
    throw std::runtime_error(mensaje.toStdString());
}

db::Query consultar(db::Db& db, const QString& sql, const QVariantList& params)
{
    db::Query q = db.query(sql, params);
    if (!q.ok())
        fallar(q.error());
    return q;
}

} // namespace impresion

namespace {

using impresion::consultar;
using impresion::fallar;

// Each line once per INE row of the note, with that row's values.
FilasImpresion lineasPorEntidad(db::Db& db, const QString& serie, qint32 folio, const FilasImpresion& lineas)
{
    const FilasImpresion ine = ConsultaEntidadesINE(db, serie, folio, {}, true);
    if (!ine.ok())
        return ine;
    static const QStringList kColumnasINE{QStringLiteral("TIPOPROCESO"), QStringLiteral("TIPOCOMITE"), QStringLiteral("CONTABILIDAD"),
                                          QStringLiteral("CLAVEENTIDAD"), QStringLiteral("AMBITO")};
    QStringList columnas;
    for (int c = 0; c < lineas.filas->columnCount(); ++c)
        columnas << lineas.filas->columnName(c);
    columnas << kColumnasINE;
    QList<QVariantList> filas;
    const int entidades = ine.filas ? ine.filas->rowCount() : 0;
    for (int r = 0; r < lineas.filas->rowCount(); ++r)
        for (int e = 0; e < entidades; ++e) {
            QVariantList fila;
            for (int c = 0; c < lineas.filas->columnCount(); ++c)
                fila << lineas.filas->value(r, c);
            for (const QString& c : kColumnasINE)
                fila << ine.filas->value(e, c);
            filas << fila;
        }
    return {std::make_shared<report::MemoryRowSource>(columnas, filas), {}};
}

} // namespace

std::optional<TablasNota> TablasDeNota(const QString& encabezado)
{
    if (encabezado == QLatin1String("NOTASCRED"))
        return TablasNota{QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED")};
    if (encabezado == QLatin1String("NOTASCARGO"))
        return TablasNota{QStringLiteral("NOTASCARGO"), QStringLiteral("DETNCARGO")};
    if (encabezado == QLatin1String("NOTASDESC"))
        return TablasNota{QStringLiteral("NOTASDESC"), QStringLiteral("DETNDESC")};
    return std::nullopt;
}

qint16 TablaNota(const QString& encabezado)
{
    if (encabezado == QLatin1String("NOTASCRED"))
        return 1;
    if (encabezado == QLatin1String("NOTASCARGO"))
        return 2;
    if (encabezado == QLatin1String("NOTASDESC"))
        return 3;
    return 0;
}

QString EncabezadoNota(const QString& rfcEmisor)
{
    if (rfcEmisor == QLatin1String("LMO850317QT4") || rfcEmisor == QLatin1String("PRZ880622KV7"))
        return QStringLiteral("Recibo de Inversión");
    return {};
}

ResultadoImpresion ImprimirNotaCredito(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                       const ServiciosImpresion& servicios)
{
    return ImprimirNota(db, QStringLiteral("NOTASCRED"), args, rutaRegeneracion, servicios);
}

ResultadoImpresion ImprimirNota(db::Db& db, const QString& tablaEncabezado, const ArgumentosImpresion& args,
                                const QString& rutaRegeneracion, const ServiciosImpresion& servicios)
{
    using namespace impresion;
    ResultadoImpresion res;
    const QString serie = args.serie.trimmed();
    const std::optional<TablasNota> tablas = TablasDeNota(tablaEncabezado);
    if (!tablas) {
        res.error = QStringLiteral("No hay representación impresa para los documentos de %1").arg(tablaEncabezado);
        return res;
    }
    try {
        db::Query clafiel = consultar(db, QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
        if (!clafiel.next())
            fallar(QStringLiteral("No existe la serie %1").arg(serie));
        if (clafiel.isNull(QStringLiteral("RUTA")))
            fallar(QStringLiteral("La serie %1 no tiene carpeta de salida").arg(serie));
        const QString ruta = rutaRegeneracion.isEmpty() ? clafiel.text(QStringLiteral("RUTA")) : rutaRegeneracion;

        // A credit note prints on the invoice layout of its version; a 3.3
        // charge or discount note on the 3.3 note layout. Each from its own tables.
        const bool credito = tablas->encabezado == QLatin1String("NOTASCRED");
        const QString nombreDiseno = !args.version.isEmpty() ? QStringLiteral("ArFactura40")
                                     : credito              ? QStringLiteral("ArFactura33")
                                                            : QStringLiteral("ArNotas33");
        std::shared_ptr<ReporteDocumento> d = servicios.crearDiseno ? servicios.crearDiseno(nombreDiseno) : nullptr;
        if (!d)
            fallar(QStringLiteral("La nota impresa de %1 todavía no está disponible; la nota %2 %3 no se puede mostrar ni exportar a PDF.")
                       .arg(args.version.isEmpty() ? QStringLiteral("CFDI 3.3") : QStringLiteral("CFDI 4.0"), serie)
                       .arg(args.folio));
        FilasImpresion filas = args.version.isEmpty()
            ? ConsultaDocumento33(db, serie, args.folio, tablas->encabezado, tablas->detalle)
            : ConsultaDocumentoImpresion(db, serie, args.folio, tablas->encabezado, tablas->detalle);
        if (filas.ok() && servicios.lineasPorEntidadINE)
            filas = lineasPorEntidad(db, serie, args.folio, filas);
        if (!filas.ok())
            fallar(filas.error);

        // Table names come from TablasDeNota.
        const int partidas = int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tablas->detalle),
                                           {serie, args.folio})
                                     .toLongLong());
        bool cancelada = false, monedaNula = false;
        QString sucursal, moneda;
        text::Decimal total;
        qint16 relacionados = 0;
        {
            db::Query n = consultar(db,
                                    QStringLiteral("SELECT CANCELADA, SUCURSAL, TOTAL, MONEDA, COMP_RELACIONADOS FROM %1 "
                                                   "WHERE SERIE = ? AND FOLIO = ?")
                                        .arg(tablas->encabezado),
                                    {serie, args.folio});
            if (!n.next())
                fallar(QStringLiteral("No existe la nota %1 %2").arg(serie).arg(args.folio));
            cancelada = n.value(QStringLiteral("CANCELADA")).toBool();
            sucursal = n.text(QStringLiteral("SUCURSAL"));
            total = text::Decimal::fromVariant(n.value(QStringLiteral("TOTAL")));
            moneda = n.text(QStringLiteral("MONEDA"));
            monedaNula = n.isNull(QStringLiteral("MONEDA"));
            relacionados = qint16(n.integer(QStringLiteral("COMP_RELACIONADOS")));
        }
        const bool aduanas = consultar(db, QStringLiteral("SELECT 1 FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"), {serie, args.folio}).next();
        const QString letra = importeEnLetra(servicios, total, moneda, true);
        const std::optional<EmisorImpresion> em = LeerEmisorImpresion(db);
        if (!em)
            fallar(QStringLiteral("No están capturados los datos del emisor"));
        exigirRfcEmisor(*em);
        db::Query s = consultar(db, QStringLiteral("SELECT CIUDAD, ESTADO FROM SUCURSALES WHERE ") +
                                        db::Dialect::equalsPadded(QStringLiteral("SUCURSAL")),
                                {sucursal});
        if (!s.next())
            fallar(QStringLiteral("No existe la sucursal %1").arg(sucursal));
        const QString lugar = s.text(QStringLiteral("CIUDAD")) + QStringLiteral(", ") + s.text(QStringLiteral("ESTADO"));

        if (auto* f40 = dynamic_cast<ArFactura40*>(d.get())) {
            f40->tablaEncabezado = tablas->encabezado;
            f40->tablaDetalle = tablas->detalle;
        }
        if (auto* nota = dynamic_cast<ArNotas40*>(d.get()))
            nota->Tabla = TablaNota(tablas->encabezado);
        d->data = filas.filas;
        d->caption = titulo(servicios, args.serie, args.folio);
        d->sSerie = args.serie;
        d->lFolio = args.folio;
        d->at(QStringLiteral("lblLetra")).text = letra;
        d->DRelacionados = relacionados;
        d->DAduanales = aduanas ? 1 : 0;
        d->IsPreview = args.vistaPrevia;
        d->MustStateOpen = args.permanecerAbierto;
        ponerLogo(*d, servicios.carpetaPrograma, em->logotipo);
        d->at(QStringLiteral("Label15")).text = em->empresa;
        // The INE note's own layouts (print and preview) write " COL. "
        // before every colonia but one already written "COL. ...", and
        // title the printout by the note's kind.
        const bool notaINE = dynamic_cast<ArNotas33INE*>(d.get()) != nullptr;
        if (notaINE) {
            // Its texts are read as they are stored: a missing one stops it.
            // A company without a logo keeps none (NULL): that one prints
            // without it, as every other printout does.
            if (monedaNula)
                fallar(QStringLiteral("La nota %1 %2 no tiene moneda").arg(serie).arg(args.folio));
            db::Query v = consultar(db, QStringLiteral("SELECT EMPRESA, CONTRIBUYENTE, DIRECCION FROM VARSIS"), {});
            if (v.next())
                for (const char* c : {"EMPRESA", "CONTRIBUYENTE", "DIRECCION"})
                    if (v.isNull(QLatin1String(c)))
                        fallar(QStringLiteral("El emisor no tiene %1").arg(QLatin1String(c)));
        }
        d->at(QStringLiteral("Label16")).text =
            lineaDireccion(*em, notaINE ? PrefijoColonia::SalvoConPunto : PrefijoColonia::SalvoAbreviada);
        d->at(QStringLiteral("Label17")).text = servicios.emisor33 ? lineaCiudadDeleg(*em) : lineaCiudad(*em);
        const QString& segundoNombre = servicios.contribuyenteEnSegundaLinea ? em->contribuyente : em->denominacion;
        d->at(QStringLiteral("Label39")).text = segundoNombre == em->empresa ? QString() : segundoNombre;
        d->at(QStringLiteral("Label33")).text = servicios.emisor33 ? lineaRfcConGuiones(*em) : lineaRfc(*em);
        d->at(QStringLiteral("txtExpedidoEn")).text = lugar;
        d->registros = partidas;
        d->Ruta = ruta;
        if (!cancelada)
            d->watermark.clear();
        if (notaINE) {
            // Cancelled or not and whoever issues it; the preview keeps the
            // title of its design.
            if (!args.vistaPrevia)
                d->at(QStringLiteral("lblFactura")).text = TituloNota33(TablaNota(tablas->encabezado));
        } else if (!cancelada) {
            // The older 3.2 note keeps its own stored title.
            if (report::Control* titulo = d->control(QStringLiteral("lblFactura")))
                titulo->text = EncabezadoNota(*em->rfc);
        }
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

} // namespace nuv::printing
