/*
 * Collects the data for printing a stored invoice, transfer or payment receipt.
 * LeerDatosImpresionDocumento reads header, branch, issuer and related flags in one statement; the
 * LeerImpresion functions build on it, stop if it reported an error, then add the layout's rows
 * from a second query. For a document, a failed query ends as text in errorLectura, so a caller
 * tests that field before using the rest. The small readers of issuer and branch '1' let the
 * exception pass instead.
 */
#include "printing/DatosImpresion.h"

#include "printing/ConsultaImpresion.h"
#include "printing/Pago33.h"

#include <stdexcept>

namespace nuv::printing {

namespace {

// Marks a failed query so that LeerDatosImpresionDocumento catches just that and lets other
// exceptions through. The type is local here, so outside callers can catch it only as
// std::runtime_error.
struct ErrorBd : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs a statement and throws when it fails. Finding no rows is not a failure: the readers see
// that when next() gives false.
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

namespace {

// The issuer's columns of VARSIS, as a statement names them after `prefijo`.
constexpr const char* kColumnasEmisor[] = {"EMPRESA", "DENOMINACION", "CONTRIBUYENTE", "DIRECCION", "COLONIA",
                                           "LOGOTIPO", "CIUDAD", "ESTADO", "DELEGACION", "CP",
                                           "LADA", "TELEFONO", "RFC"};

// Reads the issuer from the row the query already stands on. With an empty prefix it asks for RFC,
// with EMISOR_ for EMISOR_RFC, so it serves two statements. A column added here must also go into
// kColumnasEmisor, from which both are built.
EmisorImpresion emisorDeFila(const db::Query& v, QLatin1String prefijo)
{
    const auto columna = [&prefijo](const char* c) { return prefijo + QLatin1String(c); };
    EmisorImpresion e;
    e.empresa = v.text(columna("EMPRESA"));
    e.denominacion = v.text(columna("DENOMINACION"));
    e.contribuyente = v.text(columna("CONTRIBUYENTE"));
    e.direccion = v.text(columna("DIRECCION"));
    e.colonia = v.text(columna("COLONIA"));
    e.logotipo = v.text(columna("LOGOTIPO"));
    e.ciudad = v.text(columna("CIUDAD"));
    e.estado = v.text(columna("ESTADO"));
    e.delegacion = v.text(columna("DELEGACION"));
    e.cp = v.text(columna("CP"));
    e.lada = v.text(columna("LADA"));
    e.telefono = v.text(columna("TELEFONO"));
    // Set only by a database NULL in one of these three; a stored empty string does not count.
    e.nombreODireccionNulos = v.isNull(columna("EMPRESA")) || v.isNull(columna("CONTRIBUYENTE")) ||
                              v.isNull(columna("DIRECCION"));
    if (!v.isNull(columna("RFC")))
        e.rfc = v.text(columna("RFC"));
    return e;
}

} // namespace

std::optional<EmisorImpresion> LeerEmisorImpresion(db::Db& db)
{
    static const QString sql = [] {
        QStringList l;
        for (const char* c : kColumnasEmisor)
            l << QLatin1String(c);
        return QStringLiteral("SELECT ") + l.join(QStringLiteral(", ")) + QStringLiteral(" FROM VARSIS");
    }();
    db::Query v = consultar(db, sql, {});
    if (!v.next())
        return std::nullopt;
    return emisorDeFila(v, QLatin1String());
}

std::optional<SucursalImpresion> LeerSucursalUno(db::Db& db)
{
    db::Query q = consultar(db, QStringLiteral("SELECT CIUDAD, ESTADO FROM SUCURSALES WHERE SUCURSAL = '1'"), {});
    if (!q.next())
        return std::nullopt;
    return SucursalImpresion{q.text(QStringLiteral("CIUDAD")), q.text(QStringLiteral("ESTADO"))};
}

// The table names are written into the SQL text, because an identifier cannot be bound as a
// parameter, so they must be fixed names. A document that is not found is no error: encabezado and
// leido stay empty while the issuer can still be filled.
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
        // (trailing blanks or not) and the issuer, in one statement that gives its first
        // row with or without the header (table names come from the
        // drivers' fixed lists).
        static const QString columnas = [] {
            QString l;
            for (const char* c : {"CANCELADA", "COMPLEMENTO", "SUCURSAL", "PAGARE", "PROMOCION", "SERVICIO", "CUPON", "GARANTIA",
                                  "DIRECCION", "NOMBRE", "COLONIA", "COMP_RELACIONADOS", "FECHA", "PLAZO", "TOTAL", "MONEDA"})
                l += QStringLiteral(", H.%1 AS %1").arg(QLatin1String(c));
            for (const char* c : kColumnasEmisor)
                l += QStringLiteral(", V.%1 AS EMISOR_%1").arg(QLatin1String(c));
            return l;
        }();
        // The one-row table X carries the LEFT JOINs, so a missing header, branch or issuer gives
        // NULL columns and not an empty result. The nine values are bound in the order of the
        // text: three SERIE/FOLIO pairs, the series alone for CLAFIEL, then the pair of the header
        // join. For series A and folio 15 that is A, 15, A, 15, A, 15, A, A, 15.
        db::Query f = consultar(
            db,
            QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?), "
                           "EXISTS (SELECT 1 FROM CP2_CartaPorte WHERE SERIE = ? AND FOLIO = ?), "
                           "EXISTS (SELECT 1 FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?), "
                           "(SELECT RUTA FROM CLAFIEL WHERE SERIE = ? LIMIT 1), "
                           "H.SERIE AS CONENCABEZADO%3, S.SUCURSAL AS CONSUCURSAL, S.CIUDAD AS CIUDADSUCURSAL, "
                           "S.ESTADO AS ESTADOSUCURSAL, (SELECT COUNT(*) FROM VARSIS) AS CONEMISOR "
                           "FROM (SELECT 1 AS UNO) AS X "
                           "LEFT JOIN %2 AS H ON H.SERIE = ? AND H.FOLIO = ? "
                           "LEFT JOIN SUCURSALES AS S ON RTRIM(S.SUCURSAL) = RTRIM(H.SUCURSAL) "
                           "LEFT JOIN VARSIS AS V ON 1 = 1")
                .arg(detalle, tabla, columnas),
            llave + llave + llave + QVariantList{serie.trimmed()} + llave);
        // The columns by their place in the statement.
        enum { cPartidas, cCartaPorte, cAduanales, cRuta, cConEncabezado };
        // The five places above must follow the first five columns of the SELECT. Several VARSIS
        // rows would repeat the document's row; only the first is taken.
        const bool fila = f.next();
        if (fila) {
            d.numeroPartidas = int(f.value(cPartidas).toLongLong());
            d.tieneCartaPorte = f.value(cCartaPorte).toBool();
            d.tieneDatosAduanales = f.value(cAduanales).toBool();
            if (!f.isNull(cRuta))
                d.rutaSerie = f.text(cRuta);
        }
        // CONENCABEZADO is H.SERIE. A joined header matched SERIE = ?, so its value cannot be
        // NULL; NULL means that no header was found.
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
            // Set only when a header is found, so LeerImpresionFactura tests it before adding
            // facAtrAdquirente.
            d.leido = LeidoDelDocumento{tabla, serie.trimmed(), folio, e.moneda, std::nullopt};
            // CONSUCURSAL is NULL when no branch matches. The join trims trailing blanks on both
            // sides, so '1 ' still finds '1'.
            if (!f.isNull(QStringLiteral("CONSUCURSAL")))
                d.sucursal = SucursalImpresion{f.text(QStringLiteral("CIUDADSUCURSAL")), f.text(QStringLiteral("ESTADOSUCURSAL"))};
        }

        // The issuer: the first VARSIS row, none without a row.
        if (fila && f.value(QStringLiteral("CONEMISOR")).toLongLong() > 0)
            d.emisor = emisorDeFila(f, QLatin1String("EMISOR_"));
    } catch (const ErrorBd& e) {
        // The driver must not print half-read data: without header and
        // issuer it stops before showing anything.
        d.encabezado.reset();
        d.emisor.reset();
        d.leido.reset();
        // what() holds UTF-8 from consultar, so fromUtf8 brings back accented letters. The
        // database's text is inserted last; a % sequence in it is thus not taken for a
        // placeholder.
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
    // The first error message is kept and the query for the rows does not run.
    if (!d.errorLectura.isEmpty())
        return d;
    const QString serie = args.serie.trimmed();
    const FilasImpresion f = args.version.isEmpty()
        ? ConsultaFactura33(db, serie, args.folio)
        : ConsultaDocumentoImpresion(db, serie, args.folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"));
    if (!f.ok()) {
        // Cleared as after a failed header read, so a driver that looks for header and issuer
        // finds neither.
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
    // filas may be empty even without an error, hence the test before it is dereferenced for the
    // addenda. An empty addenda text leaves the rows as the query gave them.
    d.filas = f.filas;
    // The 4.0 transfer reads the addenda text in the query's ADDENDA column.
    if (!args.version.isEmpty() && d.filas)
        if (const QString addenda = TextoAddendaDocumento(db, serie, args.folio); !addenda.isEmpty())
            d.filas = ConValorEnColumna(*d.filas, QStringLiteral("ADDENDA"), addenda);
    return d;
}

// enFacturas changes only the header and detail tables; the paid documents are counted in
// PAGOS_DETDR either way.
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
    // A result with zero rows is treated like none, so a filled filas has at least one row.
    if (f.filas && f.filas->rowCount() > 0)
        d.filas = f.filas;
    return d;
}

} // namespace nuv::printing
