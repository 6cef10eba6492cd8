#include "printing/DatosImpresion.h"

#include "printing/ConsultaImpresion.h"
#include "printing/Pago33.h"

#include <stdexcept>

namespace nuv::printing {

namespace {

struct ErrorBd : std::runtime_error {
    using std::runtime_error::runtime_error;
};

db::Query consultar(db::Db& db, const QString& sql, const QVariantList& params)
{
    db::Query q = db.query(sql, params);
    if (!q.ok())
        throw ErrorBd(q.error().toStdString());
    return q;
}

} // namespace

DatosImpresionFactura LeerDatosImpresionFactura(db::Db& db, const QString& serie, qint32 folio,
                                                const QString& rutaRegeneracion)
{
    return LeerDatosImpresionDocumento(db, serie, folio, rutaRegeneracion, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"));
}

std::optional<EmisorImpresion> LeerEmisorImpresion(db::Db& db)
{
    db::Query v = consultar(db,
                            QStringLiteral("SELECT EMPRESA, DENOMINACION, CONTRIBUYENTE, DIRECCION, COLONIA, LOGOTIPO, CIUDAD, ESTADO, "
                                           "DELEGACION, CP, LADA, TELEFONO, RFC FROM VARSIS"),
                            {});
    if (!v.next())
        return std::nullopt;
    EmisorImpresion e;
    e.empresa = v.text(QStringLiteral("EMPRESA"));
    e.denominacion = v.text(QStringLiteral("DENOMINACION"));
    e.contribuyente = v.text(QStringLiteral("CONTRIBUYENTE"));
    e.direccion = v.text(QStringLiteral("DIRECCION"));
    e.colonia = v.text(QStringLiteral("COLONIA"));
    e.logotipo = v.text(QStringLiteral("LOGOTIPO"));
    e.ciudad = v.text(QStringLiteral("CIUDAD"));
    e.estado = v.text(QStringLiteral("ESTADO"));
    e.delegacion = v.text(QStringLiteral("DELEGACION"));
    e.cp = v.text(QStringLiteral("CP"));
    e.lada = v.text(QStringLiteral("LADA"));
    e.telefono = v.text(QStringLiteral("TELEFONO"));
    e.nombreODireccionNulos = v.isNull(QStringLiteral("EMPRESA")) || v.isNull(QStringLiteral("CONTRIBUYENTE")) ||
                              v.isNull(QStringLiteral("DIRECCION"));
    if (!v.isNull(QStringLiteral("RFC")))
        e.rfc = v.text(QStringLiteral("RFC"));
    return e;
}

std::optional<SucursalImpresion> LeerSucursalUno(db::Db& db)
{
    db::Query q = consultar(db, QStringLiteral("SELECT CIUDAD, ESTADO FROM SUCURSALES WHERE SUCURSAL = '1'"), {});
    if (!q.next())
        return std::nullopt;
    return SucursalImpresion{q.text(QStringLiteral("CIUDAD")), q.text(QStringLiteral("ESTADO"))};
}

DatosImpresionFactura LeerDatosImpresionDocumento(db::Db& db, const QString& serie, qint32 folio,
                                                  const QString& rutaRegeneracion, const QString& tabla,
                                                  const QString& detalle)
{
    DatosImpresionFactura d;
    d.rutaRegeneracion = rutaRegeneracion;
    const QVariantList llave{serie.trimmed(), folio};
    try {
        // The lines counted, whether the document has a waybill and customs
        // data, the series' folder, the header and its branch as stored
        // (trailing blanks or not), in one statement that gives its first
        // row with or without the header (table names come from the
        // drivers' fixed lists).
        static const QString columnas = [] {
            QString l;
            for (const char* c : {"CANCELADA", "COMPLEMENTO", "SUCURSAL", "PAGARE", "PROMOCION", "SERVICIO", "CUPON", "GARANTIA",
                                  "DIRECCION", "NOMBRE", "COLONIA", "COMP_RELACIONADOS", "FECHA", "PLAZO", "TOTAL", "MONEDA"})
                l += QStringLiteral(", H.%1 AS %1").arg(QLatin1String(c));
            return l;
        }();
        db::Query f = consultar(
            db,
            QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?), "
                           "EXISTS (SELECT 1 FROM CP2_CartaPorte WHERE SERIE = ? AND FOLIO = ?), "
                           "EXISTS (SELECT 1 FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?), "
                           "(SELECT RUTA FROM CLAFIEL WHERE SERIE = ? LIMIT 1), "
                           "H.SERIE AS CONENCABEZADO%3, S.SUCURSAL AS CONSUCURSAL, S.CIUDAD AS CIUDADSUCURSAL, "
                           "S.ESTADO AS ESTADOSUCURSAL FROM (SELECT 1 AS UNO) AS X "
                           "LEFT JOIN %2 AS H ON H.SERIE = ? AND H.FOLIO = ? "
                           "LEFT JOIN SUCURSALES AS S ON RTRIM(S.SUCURSAL) = RTRIM(H.SUCURSAL)")
                .arg(detalle, tabla, columnas),
            llave + llave + llave + QVariantList{serie.trimmed()} + llave);
        // The columns by their place in the statement.
        enum { cPartidas, cCartaPorte, cAduanales, cRuta, cConEncabezado };
        const bool fila = f.next();
        if (fila) {
            d.numeroPartidas = int(f.value(cPartidas).toLongLong());
            d.tieneCartaPorte = f.value(cCartaPorte).toBool();
            d.tieneDatosAduanales = f.value(cAduanales).toBool();
            if (!f.isNull(cRuta))
                d.rutaSerie = f.text(cRuta);
        }
        if (fila && !f.isNull(cConEncabezado)) {
            EncabezadoImpresion e;
            e.cancelada = f.value(QStringLiteral("CANCELADA")).toBool();
            e.complemento = f.text(QStringLiteral("COMPLEMENTO"));
            e.sucursal = f.text(QStringLiteral("SUCURSAL"));
            e.pagare = f.text(QStringLiteral("PAGARE"));
            e.promocion = f.text(QStringLiteral("PROMOCION"));
            e.servicio = f.text(QStringLiteral("SERVICIO"));
            e.cupon = f.text(QStringLiteral("CUPON"));
            e.garantia = f.text(QStringLiteral("GARANTIA"));
            e.direccion = f.text(QStringLiteral("DIRECCION"));
            e.nombre = f.text(QStringLiteral("NOMBRE"));
            e.colonia = f.text(QStringLiteral("COLONIA"));
            e.compRelacionados = qint16(f.integer(QStringLiteral("COMP_RELACIONADOS")));
            e.fecha = f.dateTime(QStringLiteral("FECHA"));
            e.plazo = f.value(QStringLiteral("PLAZO"));
            e.total = text::Decimal::fromVariant(f.value(QStringLiteral("TOTAL")));
            e.moneda = f.text(QStringLiteral("MONEDA"));
            d.encabezado = e;
            d.leido = LeidoDelDocumento{tabla, serie.trimmed(), folio, e.moneda, std::nullopt};
            if (!f.isNull(QStringLiteral("CONSUCURSAL")))
                d.sucursal = SucursalImpresion{f.text(QStringLiteral("CIUDADSUCURSAL")), f.text(QStringLiteral("ESTADOSUCURSAL"))};
        }

        d.emisor = LeerEmisorImpresion(db);
    } catch (const ErrorBd& e) {
        // The driver must not print half-read data: without header and
        // issuer it stops before showing anything.
        d.encabezado.reset();
        d.emisor.reset();
        d.leido.reset();
        d.errorLectura = QStringLiteral("No se pudieron leer los datos del documento %1 %2: %3")
                             .arg(serie.trimmed())
                             .arg(folio)
                             .arg(QString::fromUtf8(e.what()));
    }
    return d;
}

DatosImpresionFactura LeerImpresionFactura(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion)
{
    DatosImpresionFactura d = LeerDatosImpresionFactura(db, args.serie, args.folio, rutaRegeneracion);
    if (!d.errorLectura.isEmpty())
        return d;
    const QString serie = args.serie.trimmed();
    const FilasImpresion f = args.version.isEmpty()
        ? ConsultaFactura33(db, serie, args.folio)
        : ConsultaDocumentoImpresion(db, serie, args.folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"));
    if (!f.ok()) {
        d.encabezado.reset();
        d.emisor.reset();
        d.errorLectura = QStringLiteral("No se pudieron leer las partidas de la factura %1 %2: %3")
                             .arg(serie)
                             .arg(args.folio)
                             .arg(f.error);
        return d;
    }
    d.filas = f.filas;
    if (d.leido)
        d.leido->facAtrAdquirente = f.facAtrAdquirente;
    return d;
}

DatosImpresionFactura LeerImpresionTraslado(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion)
{
    const QString serie = args.serie.trimmed();
    DatosImpresionFactura d = LeerDatosImpresionDocumento(db, serie, args.folio, rutaRegeneracion, QStringLiteral("TRASLADOS"),
                                                          QStringLiteral("DETTRASLADOS"));
    if (!d.errorLectura.isEmpty())
        return d;
    const FilasImpresion f = args.version.isEmpty()
        ? ConsultaTraslado33(db, args.serie, args.folio)
        : ConsultaDocumentoImpresion(db, serie, args.folio, QStringLiteral("TRASLADOS"), QStringLiteral("DETTRASLADOS"));
    if (!f.ok()) {
        d.encabezado.reset();
        d.emisor.reset();
        d.errorLectura = QStringLiteral("No se pudieron leer las partidas del traslado %1 %2: %3").arg(serie).arg(args.folio).arg(f.error);
        return d;
    }
    d.filas = f.filas;
    // The 4.0 transfer reads the addenda text in the query's ADDENDA column.
    if (!args.version.isEmpty() && d.filas)
        if (const QString addenda = TextoAddendaDocumento(db, serie, args.folio); !addenda.isEmpty())
            d.filas = ConValorEnColumna(*d.filas, QStringLiteral("ADDENDA"), addenda);
    return d;
}

DatosImpresionFactura LeerImpresionPago(db::Db& db, const ArgumentosImpresion& args, const QString& rutaRegeneracion,
                                        bool enFacturas)
{
    const QString serie = args.serie.trimmed();
    const QString tabla = enFacturas ? QStringLiteral("FACTURAS") : QStringLiteral("PAGOS");
    const QString detalle = enFacturas ? QStringLiteral("DETFAC") : QStringLiteral("DETPAGOS");
    DatosImpresionFactura d = LeerDatosImpresionDocumento(db, serie, args.folio, rutaRegeneracion, tabla, detalle);
    if (!d.errorLectura.isEmpty())
        return d;
    const FilasImpresion f = args.version.isEmpty() ? ConsultaPago33(db, serie, args.folio, tabla, detalle)
                                                    : ConsultaPagoImpresion(db, serie, args.folio, tabla, detalle);
    const QVariant documentos =
        db.scalar(QStringLiteral("SELECT COUNT(FOLIO) FROM PAGOS_DETDR WHERE SERIE = ? AND FOLIO = ?"), {serie, args.folio});
    if (!f.ok()) {
        d.encabezado.reset();
        d.emisor.reset();
        d.errorLectura = QStringLiteral("No se pudo leer el recibo de pago %1 %2: %3").arg(serie).arg(args.folio).arg(f.error);
        return d;
    }
    // The page estimate goes by the paid documents, not by the one line.
    d.numeroPartidas = int(documentos.toLongLong());
    if (f.filas && f.filas->rowCount() > 0)
        d.filas = f.filas;
    return d;
}

} // namespace nuv::printing
