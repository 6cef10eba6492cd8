#include "shell/core/Polizas.h"

#include <algorithm>

namespace nuv::shell {

namespace {

std::optional<text::Decimal> dinero(const db::Query& q, const QString& column)
{
    const QVariant v = q.value(column);
    if (v.isNull())
        return std::nullopt;
    return text::Decimal::fromVariant(v).round(4);
}

std::optional<QString> concatena(const QString& prefijo, const db::Query& q, const QString& column)
{
    if (q.isNull(column))
        return std::nullopt;
    return prefijo + q.text(column);
}

LineaPoliza linea(int tipo, std::optional<QString> campo, std::optional<text::Decimal> cargo,
                  std::optional<text::Decimal> abono)
{
    LineaPoliza l;
    l.tipo = tipo;
    l.campo = std::move(campo);
    l.cargo = cargo;
    l.abono = abono;
    return l;
}

QString tablaNota(int tipo)
{
    switch (tipo) {
    case 1:
        return QStringLiteral("NOTASCRED");
    case 2:
        return QStringLiteral("NOTASCARGO");
    case 3:
        return QStringLiteral("NOTASDESC");
    default:
        return QString();
    }
}

const QString kColumnas = QStringLiteral("SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL, TOTALIMPUESTO, TOTAL");

} // namespace

std::optional<QList<LineaPoliza>> poliza(db::Db& db, const QString& serie, int folio)
{
    db::Query q = db.query(QStringLiteral("SELECT ") + kColumnas + QStringLiteral(" FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        return std::nullopt;
    QList<LineaPoliza> out;
    while (q.next()) {
        const QString ingreso = q.isNull(QStringLiteral("INGRESOPOR")) ? QStringLiteral("VENTA") : q.text(QStringLiteral("INGRESOPOR"));
        out << linea(1, q.isNull(QStringLiteral("NOMBRE")) ? std::nullopt : std::optional(q.text(QStringLiteral("NOMBRE"))),
                     dinero(q, QStringLiteral("TOTAL")), std::nullopt);
        out << linea(2, QStringLiteral("INGRESO POR ") + ingreso, std::nullopt, dinero(q, QStringLiteral("SUBTOTAL")));
        out << linea(3, QStringLiteral("IVA POR PAGAR "), std::nullopt, dinero(q, QStringLiteral("TOTALIMPUESTO")));
    }
    std::stable_sort(out.begin(), out.end(), [](const LineaPoliza& a, const LineaPoliza& b) { return a.tipo < b.tipo; });
    return out;
}

std::optional<QList<LineaPoliza>> polizaNC(db::Db& db, const QString& serie, int folio, int tipo)
{
    const QString tabla = tablaNota(tipo);
    QList<LineaPoliza> out;
    if (tabla.isEmpty())
        return out;
    db::Query q = db.query(QStringLiteral("SELECT ") + kColumnas + QStringLiteral(" FROM ") + tabla
                               + QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        return std::nullopt;
    while (q.next()) {
        out << linea(1, concatena(QStringLiteral("EGRESO POR"), q, QStringLiteral("INGRESOPOR")),
                     dinero(q, QStringLiteral("SUBTOTAL")), std::nullopt);
        out << linea(1, QStringLiteral("IVA"), dinero(q, QStringLiteral("TOTALIMPUESTO")), std::nullopt);
        out << linea(2, q.isNull(QStringLiteral("NOMBRE")) ? std::nullopt : std::optional(q.text(QStringLiteral("NOMBRE"))),
                     std::nullopt, dinero(q, QStringLiteral("TOTAL")));
    }
    std::stable_sort(out.begin(), out.end(), [](const LineaPoliza& a, const LineaPoliza& b) { return a.tipo < b.tipo; });
    return out;
}

std::optional<QList<LineaPoliza>> polizaGENERAL(db::Db& db, const QString& mes, int anio)
{
    QList<LineaPoliza> out;
    bool ok = false;
    const int m = mes.trimmed().toInt(&ok);
    const QDate desde(anio, ok ? m : 0, 1);
    if (!ok || !desde.isValid())
        return out;
    const QDateTime inicio = desde.startOfDay();
    const QDateTime fin = desde.addMonths(1).startOfDay();

    struct Fuente {
        QString tabla;
        bool ingreso; // invoices and debit notes are booked as income
    };
    const Fuente fuentes[] = {{QStringLiteral("FACTURAS"), true},
                              {QStringLiteral("NOTASCARGO"), true},
                              {QStringLiteral("NOTASCRED"), false},
                              {QStringLiteral("NOTASDESC"), false}};
    for (const Fuente& f : fuentes) {
        db::Query q = db.query(QStringLiteral("SELECT ") + kColumnas + QStringLiteral(" FROM ") + f.tabla
                                   + QStringLiteral(" WHERE FECHA >= ? AND FECHA < ?"),
                               {inicio, fin});
        if (!q.ok())
            return std::nullopt;
        while (q.next()) {
            const QString serie = q.text(QStringLiteral("SERIE")) + QString::number(q.integer(QStringLiteral("FOLIO"))).left(10);
            const auto nombre = q.isNull(QStringLiteral("NOMBRE")) ? std::nullopt : std::optional(q.text(QStringLiteral("NOMBRE")));
            QList<LineaPoliza> lineas;
            if (f.ingreso) {
                lineas << linea(1, nombre, dinero(q, QStringLiteral("TOTAL")), std::nullopt);
                lineas << linea(2, concatena(QStringLiteral("INGRESO POR"), q, QStringLiteral("INGRESOPOR")), std::nullopt,
                                dinero(q, QStringLiteral("SUBTOTAL")));
                lineas << linea(3, QStringLiteral("IVA POR PAGAR"), std::nullopt, dinero(q, QStringLiteral("TOTALIMPUESTO")));
            } else {
                lineas << linea(1, concatena(QStringLiteral("EGRESO POR"), q, QStringLiteral("INGRESOPOR")), std::nullopt,
                                dinero(q, QStringLiteral("SUBTOTAL")));
                lineas << linea(1, QStringLiteral("IVA"), std::nullopt, dinero(q, QStringLiteral("TOTALIMPUESTO")));
                lineas << linea(2, nombre, dinero(q, QStringLiteral("TOTAL")), std::nullopt);
            }
            for (LineaPoliza& l : lineas) {
                l.serie = serie;
                l.fecha = q.dateTime(QStringLiteral("FECHA"));
                out << l;
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const LineaPoliza& a, const LineaPoliza& b) {
        const int c = a.serie.compare(b.serie, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.tipo < b.tipo;
    });
    return out;
}

} // namespace nuv::shell
