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

// Every column: the withheld total is read where the table has it.
const QString kColumnas = QStringLiteral("*");

bool positivo(const std::optional<text::Decimal>& d) { return d && d->sign() > 0; }

// What the document withheld: the CFDI's total of withheld taxes, or, on a
// document stored before that column, its withheld VAT and income tax.
std::optional<text::Decimal> retenido(const db::Query& q)
{
    if (!q.isNull(QStringLiteral("TOTALIMPUESTOSRETENIDOS")))
        return dinero(q, QStringLiteral("TOTALIMPUESTOSRETENIDOS"));
    const auto iva = dinero(q, QStringLiteral("RETIVA")), isr = dinero(q, QStringLiteral("RETISR"));
    if (!iva && !isr)
        return std::nullopt;
    return iva.value_or(text::Decimal()) + isr.value_or(text::Decimal());
}

// The withheld taxes of a document, one line per tax as its lines carry
// them, or one line for the whole amount when they do not account for it.
QList<QPair<QString, text::Decimal>> retenciones(db::Db& db, const db::Query& q)
{
    const auto total = retenido(q);
    if (!positivo(total))
        return {};
    db::Query t = db.query(QStringLiteral("SELECT IMPUESTO, SUM(IMPORTE) AS IMPORTE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? "
                                          "AND RETENCIONOTRASLADO = 'Retencion' GROUP BY IMPUESTO ORDER BY IMPUESTO"),
                           {q.value(QStringLiteral("SERIE")), q.value(QStringLiteral("FOLIO"))});
    QList<QPair<QString, text::Decimal>> out;
    text::Decimal suma;
    while (t.ok() && t.next()) {
        const QString clave = t.text(QStringLiteral("IMPUESTO")).trimmed();
        const text::Decimal importe = text::Decimal::fromVariant(t.value(QStringLiteral("IMPORTE"))).round(4);
        const QString nombre = clave == u"001" ? QStringLiteral("ISR") : clave == u"002" ? QStringLiteral("IVA")
                             : clave == u"003" ? QStringLiteral("IEPS") : clave;
        out.append({nombre + QStringLiteral(" RETENIDO"), importe});
        suma += importe;
    }
    if (out.isEmpty() || suma.round(2) != total->round(2))
        return {{QStringLiteral("IMPUESTOS RETENIDOS"), *total}};
    return out;
}

// The lines that make an entry balance besides the customer, the income and
// the VAT: the discount granted and the taxes the customer withheld, on the
// customer's side (cargo for a sale, abono for a credit note).
void ajustes(db::Db& db, const db::Query& q, int tipo, bool cargo, QList<LineaPoliza>& out)
{
    const auto lado = [&](int t, const QString& campo, const text::Decimal& importe) {
        LineaPoliza l;
        l.tipo = t;
        l.campo = campo;
        (cargo ? l.cargo : l.abono) = importe;
        out << l;
    };
    const auto descuento = dinero(q, QStringLiteral("DESCUENTO"));
    if (positivo(descuento))
        lado(tipo, QStringLiteral("DESCUENTO SOBRE VENTA"), *descuento);
    for (const auto& [campo, importe] : retenciones(db, q))
        lado(tipo, campo, importe);
}

// A note's entry. A credit or discount note takes back what was sold: the
// return and its VAT are debited and the customer's receivable is credited.
// A debit note charges the customer more, booked like a sale.
QList<LineaPoliza> lineasNota(db::Db& db, const db::Query& q, bool devuelve)
{
    const auto nombre = q.isNull(QStringLiteral("NOMBRE")) ? std::nullopt : std::optional(q.text(QStringLiteral("NOMBRE")));
    QList<LineaPoliza> out;
    if (devuelve) {
        out << linea(1, concatena(QStringLiteral("EGRESO POR"), q, QStringLiteral("INGRESOPOR")),
                     dinero(q, QStringLiteral("SUBTOTAL")), std::nullopt);
        out << linea(1, QStringLiteral("IVA"), dinero(q, QStringLiteral("TOTALIMPUESTO")), std::nullopt);
        out << linea(2, nombre, std::nullopt, dinero(q, QStringLiteral("TOTAL")));
        ajustes(db, q, 2, false, out);
    } else {
        out << linea(1, nombre, dinero(q, QStringLiteral("TOTAL")), std::nullopt);
        ajustes(db, q, 1, true, out);
        out << linea(2, concatena(QStringLiteral("INGRESO POR"), q, QStringLiteral("INGRESOPOR")), std::nullopt,
                     dinero(q, QStringLiteral("SUBTOTAL")));
        out << linea(3, QStringLiteral("IVA POR PAGAR"), std::nullopt, dinero(q, QStringLiteral("TOTALIMPUESTO")));
    }
    return out;
}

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
        ajustes(db, q, 1, true, out);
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
    while (q.next())
        out << lineasNota(db, q, tipo != 2);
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
            QList<LineaPoliza> lineas = lineasNota(db, q, !f.ingreso);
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
