#include "reportes/ConsultasReportes.h"

#include "platform/db/Db.h"

#include <QDateTime>
#include <QStringList>

namespace nuv::reportes {

namespace {

const QStringList kTablasDocumento = {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"), QStringLiteral("NOTASDESC"),
                                      QStringLiteral("NOTASCARGO")};

// Default-serie columns of SUCURSALES and the kind each one stands for, in
// the order the serie list and the kind test walk them.
struct ColumnaSerie {
    const char* columna;
    const char* tabla;
};
constexpr ColumnaSerie kColumnasSerie[] = {{"SERIEFACTURA", "FACTURAS"},
                                           {"SERIENOTACREDITO", "NOTASCRED"},
                                           {"SERIENOTACARGO", "NOTASCARGO"},
                                           {"SERIENOTADESCUENTO", "NOTASDESC"},
                                           {"SERIEPAGO", "PAGOS"}};

// A foreign amount times the document's exchange rate. A NULL currency
// leaves the comparison unknown and so the amount as stored.
QString enPesos(const QString& expr, const QString& alias, bool pesosP = false)
{
    return QStringLiteral("CASE WHEN %2.MONEDA<>'Peso Mexicano' AND %2.MONEDA<>'MXN'%3 THEN (%1)*%2.TIPOCAMBIO ELSE (%1) END")
        .arg(expr, alias, pesosP ? QStringLiteral(" AND %1.MONEDA<>'P'").arg(alias) : QString());
}

// Rate of an amount of a paid invoice: the invoice's own one; without the
// invoice row, the payment's.
const QString kTipoCambioPagado = QStringLiteral(
    "CASE WHEN F.SERIE IS NOT NULL THEN "
    "(CASE WHEN F.MONEDA<>'Peso Mexicano' AND F.MONEDA<>'MXN' THEN F.TIPOCAMBIO ELSE 1 END) "
    "ELSE (CASE WHEN RP.MONEDAP<>'Peso Mexicano' AND RP.MONEDAP<>'MXN' THEN RP.TIPOCAMBIOP ELSE 1 END) END");

// Rate of a collection's amounts: the payment's own one when it is foreign;
// a paid invoice in another currency than the payment's goes by its own.
const QString kTipoCambioCobro = QStringLiteral(
    "CASE WHEN F.SERIE IS NULL OR F.MONEDA = RP.MONEDAP THEN "
    "(CASE WHEN RP.MONEDAP<>'Peso Mexicano' AND RP.MONEDAP<>'MXN' THEN RP.TIPOCAMBIOP ELSE 1 END) "
    "ELSE (CASE WHEN F.MONEDA<>'Peso Mexicano' AND F.MONEDA<>'MXN' THEN F.TIPOCAMBIO ELSE 1 END) END");

// Each related document joined to the payment that holds it, so a receipt
// of two payments does not pair every document with both.
QString unionesPago(const QString& h)
{
    return QStringLiteral(" LEFT JOIN RECEPCION_PAGOS RP ON RP.FOLIO=%1.FOLIO AND RP.SERIE=%1.SERIE"
                          " LEFT JOIN PAGOS_DETDR PR ON PR.FOLIO=RP.FOLIO AND PR.SERIE=RP.SERIE"
                          " AND (PR.CONTROL_RP=RP.CONTROL_RP OR PR.CONTROL_RP IS NULL OR RP.CONTROL_RP IS NULL)"
                          " LEFT JOIN FACTURAS F ON F.SERIE=PR.SERIEF AND F.FOLIO=PR.FOLIOF")
        .arg(h);
}

struct Filtros {
    bool fechas = false;
    QDateTime desde, antesDe; // [desde, antesDe)
    QString serie, rfc;       // empty: no filter
    QString ahora;            // the engine's current date and time

    void aplica(const QString& alias, QStringList& donde, QVariantList& params) const
    {
        if (fechas) {
            donde << QStringLiteral("%1.FECHA >= ?").arg(alias) << QStringLiteral("%1.FECHA < ?").arg(alias);
            params << desde << antesDe;
        }
        if (!serie.isEmpty()) {
            donde << QStringLiteral("%1.SERIE = ?").arg(alias);
            params << serie;
        }
        if (!rfc.isEmpty()) {
            donde << QStringLiteral("%1.RFC = ?").arg(alias);
            params << rfc;
        }
    }
};

QString dondeTexto(const QStringList& donde)
{
    return donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde.join(QStringLiteral(" AND "));
}

// One document table; tipo is the SQL of the kind column.
QString miembroDocumento(const QString& tabla, const QString& tipo, bool pesosP, const Filtros& f, QVariantList& params)
{
    QStringList donde;
    f.aplica(QStringLiteral("a"), donde, params);
    const auto c = [&](const QString& e) { return enPesos(e, QStringLiteral("a"), pesosP); };
    return QStringLiteral("SELECT a.SERIE AS SERIE, a.NOMBRE AS NOMBRE, a.FOLIO AS FOLIO, a.FECHA AS FECHA, b.UUID AS UUID, "
                          "%1 AS SUBTOTAL, %2 AS DESCUENTO, %3 AS TOTAL, %4 AS IVATRAS, %5 AS IVARET, "
                          "CASE WHEN a.CANCELADA=1 THEN 'C' ELSE 'A' END AS STATUS, %6 AS TIPO, "
                          "a.METODOPAGO AS METODOPAGO, a.PLAZO AS PLAZO "
                          "FROM %7 a INNER JOIN DATOSELECTRONICA b ON a.FOLIO=b.FOLIO AND a.SERIE=b.SERIE")
               .arg(c(QStringLiteral("a.SUBTOTAL")), c(QStringLiteral("a.DESCUENTO")), c(QStringLiteral("a.TOTAL")),
                    c(QStringLiteral("COALESCE(a.TOTALIMPUESTOSTRASLADADOS,a.TOTALIMPUESTO+a.IEPS)")),
                    c(QStringLiteral("COALESCE(a.TOTALIMPUESTOSRETENIDOS,a.RETIVA+a.RETISR+a.RETENCION1+a.RETENCION2)")), tipo,
                    tabla)
           + dondeTexto(donde);
}

// Payment receipts as document rows: one per paid invoice, with its amounts.
QString miembroPagos(const Filtros& f, QVariantList& params)
{
    QStringList donde;
    f.aplica(QStringLiteral("a"), donde, params);
    const auto c = [](const QString& e) { return QStringLiteral("(%1)*(%2)").arg(e, kTipoCambioPagado); };
    return QStringLiteral("SELECT a.SERIE AS SERIE, a.NOMBRE AS NOMBRE, a.FOLIO AS FOLIO, a.FECHA AS FECHA, b.UUID AS UUID, "
                          "%1 AS SUBTOTAL, %2 AS DESCUENTO, %3 AS TOTAL, %4 AS IVATRAS, %5 AS IVARET, "
                          "CASE WHEN a.CANCELADA=1 THEN 'C' ELSE 'A' END AS STATUS, 'P' AS TIPO, "
                          "a.METODOPAGO AS METODOPAGO, NULL AS PLAZO "
                          "FROM PAGOS a INNER JOIN DATOSELECTRONICA b ON a.FOLIO=b.FOLIO AND a.SERIE=b.SERIE")
               .arg(c(QStringLiteral("COALESCE(F.SUBTOTAL,0)")), c(QStringLiteral("COALESCE(F.DESCUENTO,0)")),
                    c(QStringLiteral("COALESCE(F.TOTAL,PR.IMPSALDOANT,0)")),
                    c(QStringLiteral("COALESCE(F.TOTALIMPUESTOSTRASLADADOS,F.TOTALIMPUESTO+F.IEPS)")),
                    c(QStringLiteral("COALESCE(F.TOTALIMPUESTOSRETENIDOS,F.RETIVA+F.RETISR+F.RETENCION1+F.RETENCION2)")))
           + unionesPago(QStringLiteral("a")) + dondeTexto(donde);
}

QString consultaCobranza(const Filtros& f, QVariantList& params)
{
    QStringList donde;
    f.aplica(QStringLiteral("PF"), donde, params);
    const auto c = [](const QString& e) { return QStringLiteral("(%1)*(%2)").arg(e, kTipoCambioCobro); };
    return QStringLiteral("SELECT CASE WHEN PF.CANCELADA=1 THEN 'C' ELSE 'G' END AS ESTATUS, "
                          "COALESCE(RP.SERIE,'') AS SERIEPAG, DE.UUID AS UUID, COALESCE(RP.FOLIO,0) AS FOLIOPAG, "
                          "COALESCE(RP.FECHAPAGO,%4) AS FECHA, COALESCE(RP.FORMADEPAGOP,'') AS FORMAPAGO, "
                          "COALESCE(RP.MONEDAP,'') AS MONEDA, %1 AS TOTALFAC, %2 AS ABONO, %3 AS SALDOFAC, "
                          "COALESCE(PR.NUMPARCIALIDAD,1) AS NPARCIALIDAD, COALESCE(PR.SERIEF,'') AS SERIEFAC, "
                          "COALESCE(PR.FOLIOF,1) AS FOLIOFAC, COALESCE(PR.IDDOCUMENTO,'') AS UUIDFACREF, "
                          "PF.NOMBRE AS NOMBRE, PF.NOMBRE AS CONTRIBUYENTE, PF.DIRECCION AS DIRECCION "
                          "FROM PAGOS PF INNER JOIN DATOSELECTRONICA DE ON PF.FOLIO=DE.FOLIO AND PF.SERIE=DE.SERIE")
               .arg(c(QStringLiteral("COALESCE(F.TOTAL,PR.IMPSALDOANT,0)")), c(QStringLiteral("COALESCE(PR.IMPPAGADO,0)")),
                    c(QStringLiteral("COALESCE(PR.IMPSALDOINSOLUTO,0)")), f.ahora)
           + unionesPago(QStringLiteral("PF")) + dondeTexto(donde)
           + QStringLiteral(" ORDER BY PF.FOLIO, PF.SERIE, COALESCE(RP.PARTIDA,0), COALESCE(PR.PARTIDA,0)");
}

QString consultaMixta(const Filtros& f, QVariantList& params)
{
    QStringList miembros;
    for (const QString& t : kTablasDocumento)
        miembros << miembroDocumento(t, QStringLiteral("a.TIPODECOMPROBANTE"), false, f, params);
    miembros << miembroPagos(f, params);
    // A receipt paying one invoice twice lists that invoice once.
    return miembros.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY FOLIO, SERIE, TIPO");
}

void eligeDiseno(ConsultaReporte& c, bool detalle, bool detalleImpuestos)
{
    if (c.tabla == kTablaPagos) {
        c.diseno = Diseno::Cobranza;
        return;
    }
    if (detalle || detalleImpuestos) {
        c.diseno = Diseno::Detalle;
        c.ambosDetalles = detalle && detalleImpuestos;
        c.impuestos = detalleImpuestos ? 1 : 0;
    }
}

ConsultaReporte porTabla(const QString& tabla, const Filtros& f)
{
    ConsultaReporte c;
    c.tabla = tabla;
    if (tabla == kTablaPagos)
        c.sql = consultaCobranza(f, c.params);
    else
        c.sql = miembroDocumento(tabla, QStringLiteral("a.TIPODECOMPROBANTE"), false, f, c.params)
                + QStringLiteral(" ORDER BY a.FOLIO");
    return c;
}

} // namespace

Peticion ReporteMensual(db::Db& db, const FiltroMensual& f)
{
    if (f.mes < 1 || f.mes > 12)
        return {std::nullopt, kMsgSinPeriodo};
    Filtros filtro;
    filtro.ahora = db.dialect().now();
    filtro.fechas = true;
    filtro.desde = QDateTime(QDate(f.anio, f.mes, 1), QTime(0, 0));
    filtro.antesDe = filtro.desde.addMonths(1);
    ConsultaReporte c;
    c.tabla = f.tabla;
    if (f.tabla == kTablaPagos)
        c.sql = consultaCobranza(filtro, c.params);
    else if (kTablasDocumento.contains(f.tabla))
        c.sql = miembroDocumento(f.tabla, QStringLiteral("'I'"), true, filtro, c.params)
                + QStringLiteral(" ORDER BY a.SERIE, a.FOLIO");
    else
        return {};
    eligeDiseno(c, f.detalle, f.detalleImpuestos);
    return {c, {}};
}

QString TablaDeSerie(db::Db& db, const QString& serie)
{
    if (serie.isEmpty())
        return {};
    db::Query q = db.query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO, SERIEPAGO "
                                          "FROM SUCURSALES"));
    QString tabla;
    while (q.next())
        for (const ColumnaSerie& c : kColumnasSerie) {
            const QString col = QLatin1String(c.columna);
            if (!q.isNull(col) && q.value(col).toString() == serie)
                tabla = QLatin1String(c.tabla);
        }
    return tabla;
}

QStringList SeriesSucursales(db::Db& db)
{
    QStringList series;
    db::Query q = db.query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO, SERIEPAGO "
                                          "FROM SUCURSALES"));
    while (q.next())
        for (const ColumnaSerie& c : kColumnasSerie) {
            const QString v = q.text(QLatin1String(c.columna));
            if (!v.trimmed().isEmpty())
                series << v;
        }
    return series;
}

Peticion ReporteRango(db::Db& db, const FiltroRango& f)
{
    const QString R = f.rfc.trimmed(), N = f.nombre.trimmed(), S = f.serie.trimmed();
    if (R.isEmpty() && N.isEmpty() && S.isEmpty())
        return {std::nullopt, kMsgSinFiltro};
    const bool cliente = !R.isEmpty() && !N.isEmpty();
    const bool conSerie = cliente ? !S.isEmpty() : !f.serie.isEmpty();
    if (!cliente && f.folio != 0)
        return {std::nullopt, kMsgFolioSinCliente};
    if (!cliente && !conSerie && !f.usarFechas)
        return {std::nullopt, kMsgSinSerieNiFecha};

    Filtros filtro;
    filtro.ahora = db.dialect().now();
    filtro.fechas = f.usarFechas;
    if (f.usarFechas) {
        // The last day counts whole: everything before the next midnight.
        filtro.desde = QDateTime(f.desde, QTime(0, 0));
        filtro.antesDe = QDateTime(f.hasta.addDays(1), QTime(0, 0));
    }
    if (cliente)
        filtro.rfc = R;
    ConsultaReporte c;
    if (conSerie) {
        const QString tabla = TablaDeSerie(db, S);
        if (tabla.isEmpty())
            return {std::nullopt, kMsgSerieDesconocida};
        filtro.serie = S;
        c = porTabla(tabla, filtro);
    } else {
        c.sql = consultaMixta(filtro, c.params);
    }
    eligeDiseno(c, f.detalle, f.detalleImpuestos);
    return {c, {}};
}

} // namespace nuv::reportes
