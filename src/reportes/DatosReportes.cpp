/*
 * Runs a report's query and copies the result into row tables that need no connection afterwards.
 * lee() turns a query into rows of normalised values; CargarDatos() uses it for the documents and,
 * for a detailed list, for the lines of active documents and the taxes of those lines. Lines and
 * taxes are filed under text keys that the detailed layout builds again to find them, so both
 * sides must use the same key functions. CargarAparte() does this work on a second connection
 * behind the wait window.
 */
#include "reportes/DatosReportes.h"

#include "platform/db/Db.h"
#include "platform/db/SecondConnection.h"
#include "platform/net/WaitWindow.h"
#include "platform/text/Decimal.h"

#include <QSet>

namespace nuv::reportes {

namespace {

// Amounts are exact decimals: SQLite hands doubles and PostgreSQL numeric
// text, and the totals must agree. They keep the fractions of a cent that a
// converted amount carries (the totals round once, when printed); a double
// keeps only its 15 significant digits, which drops the noise of a product.
const QSet<QString> kDinero = {QStringLiteral("SUBTOTAL"), QStringLiteral("DESCUENTO"), QStringLiteral("TOTAL"),
                               QStringLiteral("IVATRAS"),  QStringLiteral("IVARET"),    QStringLiteral("TOTALFAC"),
                               QStringLiteral("ABONO"),    QStringLiteral("SALDOFAC")};
// These skip the 15-digit pass of importe() and are converted to decimal as the engine hands them.
const QSet<QString> kDecimales = {QStringLiteral("PRECIO"), QStringLiteral("DESCUENTOART"), QStringLiteral("IMPORTE"),
                                  QStringLiteral("CANTIDAD"), QStringLiteral("BASE"), QStringLiteral("TASAOCUOTA")};

text::Decimal importe(const QVariant& v)
{
    // A double holding 0.1 + 0.2 is 0.30000000000000004; written with 15 significant digits it
    // becomes 0.3, the result exact decimals give.
    if (v.typeId() == QMetaType::Double)
        return text::Decimal::fromString(QString::number(v.toDouble(), 'g', 15)).normalized();
    return text::Decimal::fromVariant(v).normalized();
}

constexpr int kFilasEnMemoria = 2000;

std::shared_ptr<report::MemoryRowSource> lee(db::Query& q)
{
    QStringList columnas;
    // PostgreSQL folds unquoted names to lower case, and the sets above compare case-sensitively,
    // so the names are raised to upper case first.
    for (int i = 0; i < q.columnCount(); ++i)
        columnas << q.columnName(i).toUpper();
    auto filas = std::make_shared<report::MemoryRowSource>(columnas, QList<QVariantList>{});
    // A long result (a month of a busy company) keeps its rows in a file.
    filas->setRowsHeldInMemory(kFilasEnMemoria);
    while (q.next()) {
        QVariantList fila;
        fila.reserve(columnas.size());
        for (int i = 0; i < columnas.size(); ++i) {
            const QString& c = columnas[i];
            const QVariant v = q.value(i);
            // NULL stays a null value instead of becoming zero, so a layout can tell a missing
            // amount from a real 0.00.
            if (v.isNull())
                fila << QVariant();
            else if (kDinero.contains(c))
                fila << importe(v).toVariant();
            else if (kDecimales.contains(c))
                fila << text::Decimal::fromVariant(v).normalized().toVariant();
            else if (c == QLatin1String("FECHA"))
                fila << QVariant(q.dateTime(c));
            else
                fila << v;
        }
        filas->addRow(std::move(fila));
    }
    return filas;
}

} // namespace

QString ClaveDocumento(const QString& serie, qint64 folio)
{
    // The separator keeps neighbours apart: serie "A1" with folio 2 and serie "A" with folio 12
    // would both read "A12" without it. Trimming lets a padded serie match its unpadded form.
    return serie.trimmed() + QLatin1Char('\x1f') + QString::number(folio);
}

QString ClaveLinea(const QString& serie, qint64 folio, qint64 control)
{
    return ClaveDocumento(serie, folio) + QLatin1Char('\x1f') + QString::number(control);
}

QString TablaLineas(const QString& tabla)
{
    if (tabla == QLatin1String("FACTURAS"))
        return QStringLiteral("DETFAC");
    if (tabla == QLatin1String("NOTASCRED"))
        return QStringLiteral("DETNCRED");
    if (tabla == QLatin1String("NOTASCARGO"))
        return QStringLiteral("DETNCARGO");
    if (tabla == QLatin1String("NOTASDESC"))
        return QStringLiteral("DETNDESC");
    return {};
}

std::optional<DatosReporte> CargarDatos(db::Db& db, const ConsultaReporte& c, QString* error)
{
    const auto falla = [&](const QString& e) -> std::optional<DatosReporte> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    db::Query q = db.query(c.sql, c.params);
    if (!q.ok())
        return falla(q.error());
    DatosReporte d;
    d.filas = lee(q);
    // With both detail boxes ticked the caller refuses the report once it sees that rows exist, so
    // only the documents are read.
    const QString lineas = c.diseno == Diseno::Detalle && !c.ambosDetalles ? TablaLineas(c.tabla) : QString();
    if (lineas.isEmpty())
        return d;
    const int total = d.filas->rowCount();
    // Table names come from the fixed list above.
    const QString sqlLineas = QStringLiteral("SELECT SERIE, FOLIO, CONTROL, ARTICULO, DESCRIPCION, CLAVEPRODSERV, CLAVEUNIDAD, "
                                             "PARTIDA, CANTIDAD, PRECIO, DESCUENTOART, IMPORTE FROM %1 "
                                             "WHERE FOLIO = ? AND SERIE = ? ORDER BY PARTIDA")
                                  .arg(lineas);
    for (int r = 0; r < total; ++r) {
        if (d.filas->value(r, QStringLiteral("STATUS")).toString() == QLatin1String("C"))
            continue;
        const QString serie = d.filas->value(r, QStringLiteral("SERIE")).toString();
        const qint64 folio = d.filas->value(r, QStringLiteral("FOLIO")).toLongLong();
        // A document whose lines cannot be read prints without them.
        db::Query ql = db.query(sqlLineas, {folio, serie});
        if (!ql.ok())
            continue;
        auto filasLinea = lee(ql);
        // No entry is filed for an empty result; the layout's lookup then yields a null pointer
        // and attaches no sub-report.
        if (filasLinea->rowCount() == 0)
            continue;
        d.lineas.insert(ClaveDocumento(serie, folio), filasLinea);
        if (c.impuestos != 1)
            continue;
        for (int l = 0; l < filasLinea->rowCount(); ++l) {
            const qint64 control = filasLinea->value(l, QStringLiteral("CONTROL")).toLongLong(); // NULL reads 0
            db::Query qi = db.query(QStringLiteral("SELECT * FROM IMPUESTOS WHERE FOLIO = ? AND SERIE = ? AND CONTROL = ? "
                                                   "ORDER BY PARTIDA"),
                                    {folio, serie, control});
            // Unlike unreadable lines, unreadable taxes end the whole load with the engine's text.
            if (!qi.ok())
                return falla(qi.error());
            auto filasImp = lee(qi);
            if (filasImp->rowCount() > 0)
                d.impuestos.insert(ClaveLinea(serie, folio, control), filasImp);
        }
    }
    return d;
}

std::optional<DatosReporte> CargarAparte(db::Db& db, const ConsultaReporte& c, QString* error, QWidget* ventana,
                                         const std::function<void()>& antes)
{
    // A connection is used by the thread that opened it: the worker opens
    // its own on the same database.
    const db::ConnectionSettings ajustes = db.settings();
    // These names, like the settings, are read on the thread that owns `db`; the worker must not
    // touch `db` itself.
    const QString base = db.currentDatabase();
    const QString central = db.centralDatabase();

    std::optional<DatosReporte> resultado;
    QString fallo;
    // The lambda writes `resultado` and `fallo` by reference and they are read right after this
    // call, which relies on it returning only when the worker is done.
    net::runWithWaitWindow(ventana, kEsperaReporte, [&] {
        if (antes)
            antes();
        // Local to the lambda, so the connection also closes on the worker thread; the rows have
        // been copied out of it by then.
        auto conexion = db::openSecondConnection(ajustes, central, base, &fallo);
        if (!conexion)
            return;
        resultado = CargarDatos(*conexion, c, &fallo);
    });
    if (!resultado && error)
        *error = fallo;
    return resultado;
}

} // namespace nuv::reportes
