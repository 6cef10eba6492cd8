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

using Importes = QList<QPair<QString, text::Decimal>>;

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

QString nombreImpuesto(const QString& clave)
{
    return clave == u"001" ? QStringLiteral("ISR") : clave == u"002" ? QStringLiteral("IVA")
         : clave == u"003" ? QStringLiteral("IEPS") : clave;
}

// The document's line taxes of one kind, by SAT key in key order, as the
// CFDI's summary carries them: transferred taxes summed by tax, factor and
// rate, withheld ones by tax, each sum in cents, then added up by tax.
// A row names its tax by the SAT key the capture stores or by the
// description an older program stored ("IVA"): the catalogue gives the key
// either way. Exempt rows carry no amount and add nothing.
Importes impuestosLineas(db::Db& db, const db::Query& q, bool traslado)
{
    Importes out;
    if (!db.tableExists(QStringLiteral("IMPUESTOS")))
        return out;
    const QString claveSql = db.tableExists(QStringLiteral("CAT_IMPUESTO"))
        ? QStringLiteral("COALESCE((SELECT MIN(C.C_IMPUESTO) FROM CAT_IMPUESTO C WHERE C.C_IMPUESTO = TRIM(A.IMPUESTO) "
                         "OR C.DESCRIPCION = TRIM(A.IMPUESTO)), A.IMPUESTO)")
        : QStringLiteral("A.IMPUESTO");
    const QString grupo = traslado ? QStringLiteral("CLAVE, TIPOFACTOR, TASAOCUOTA") : QStringLiteral("CLAVE");
    db::Query t = db.query(QStringLiteral("SELECT CLAVE, SUM(IMPORTE) AS IMPORTE FROM (SELECT %1 AS CLAVE, A.TIPOFACTOR, "
                                          "A.TASAOCUOTA, A.IMPORTE FROM IMPUESTOS A WHERE A.SERIE = ? AND A.FOLIO = ? "
                                          "AND A.RETENCIONOTRASLADO = ?) T GROUP BY %2 ORDER BY %2")
                               .arg(claveSql, grupo),
                           {q.value(QStringLiteral("SERIE")), q.value(QStringLiteral("FOLIO")),
                            traslado ? QStringLiteral("Traslado") : QStringLiteral("Retencion")});
    while (t.ok() && t.next()) {
        if (t.isNull(QStringLiteral("IMPORTE")))
            continue;
        const QString clave = t.text(QStringLiteral("CLAVE")).trimmed();
        const text::Decimal importe = text::Decimal::fromVariant(t.value(QStringLiteral("IMPORTE"))).round(2);
        if (!out.isEmpty() && out.last().first == clave)
            out.last().second += importe;
        else
            out.append({clave, importe});
    }
    return out;
}

text::Decimal suma(const Importes& importes)
{
    text::Decimal s;
    for (const auto& i : importes)
        s += i.second;
    return s;
}

// The taxes of a document as its entry books them.
struct Impuestos {
    std::optional<text::Decimal> iva; // transferred VAT
    Importes trasladados;             // other transferred taxes (IEPS)
    Importes retenidos;               // withheld taxes by their caption ("ISR RETENIDO")
    Importes localesTrasladados;      // local taxes, as the CFDI's complement lists them
    Importes localesRetenidos;        // by their caption, as retenidos
};

// The transferred taxes: one amount per tax as the lines carry them when
// they account for the CFDI's total; otherwise the header's VAT and IEPS,
// and whatever of the total they leave in one line.
void trasladados(db::Db& db, const db::Query& q, Impuestos& out)
{
    out.iva = dinero(q, QStringLiteral("TOTALIMPUESTO"));
    const auto total = dinero(q, QStringLiteral("TOTALIMPUESTOSTRASLADADOS"));
    const auto lineas = impuestosLineas(db, q, true);
    if (total && suma(lineas) == total->round(2)) {
        out.iva = text::Decimal();
        for (const auto& [clave, importe] : lineas) {
            if (clave == u"002")
                out.iva = *out.iva + importe;
            else
                out.trasladados.append({nombreImpuesto(clave), importe});
        }
        return;
    }
    const auto ieps = dinero(q, QStringLiteral("IEPS"));
    if (positivo(ieps))
        out.trasladados.append({QStringLiteral("IEPS"), *ieps});
    if (!total)
        return;
    const text::Decimal resto = *total - out.iva.value_or(text::Decimal()) - ieps.value_or(text::Decimal());
    if (!resto.round(2).isZero())
        out.trasladados.append({QStringLiteral("IMPUESTOS TRASLADADOS"), resto});
}

// The withheld taxes, one line per tax as its lines carry them, or one line
// for the whole amount when they do not account for it.
void retenciones(db::Db& db, const db::Query& q, Impuestos& out)
{
    const auto total = retenido(q);
    if (!positivo(total))
        return;
    Importes lineas;
    for (const auto& [clave, importe] : impuestosLineas(db, q, false))
        lineas.append({nombreImpuesto(clave) + QStringLiteral(" RETENIDO"), importe});
    if (lineas.isEmpty() || suma(lineas).round(2) != total->round(2))
        lineas = {{QStringLiteral("IMPUESTOS RETENIDOS"), *total}};
    out.retenidos = lineas;
}

// The local taxes of the document's complement: the rows it lists, each
// side only where the row carries it.
void locales(db::Db& db, const db::Query& q, Impuestos& out)
{
    if (!db.tableExists(QStringLiteral("IMPLOCALES")))
        return;
    db::Query t = db.query(QStringLiteral("SELECT TOTALTRASLADADOS, IMPORTETRASLADADOS, DESCTRASLADADOS, TOTALRETENCIONES, "
                                          "IMPORTERETENCIONES, DESCRETENCIONES FROM IMPLOCALES WHERE SERIE = ? AND FOLIO = ? "
                                          "ORDER BY TOTALRETENCIONES, DESCRETENCIONES, DESCTRASLADADOS"),
                           {q.value(QStringLiteral("SERIE")), q.value(QStringLiteral("FOLIO"))});
    const auto lado = [&t](const char* bandera, const char* importe, const char* descripcion, Importes& a) {
        const auto n = [&t](const char* c) { return text::Decimal::fromVariant(t.value(QString::fromLatin1(c))); };
        if (n(bandera).isZero() || n(importe).isZero())
            return;
        QString nombre = t.text(QString::fromLatin1(descripcion)).trimmed();
        if (nombre.isEmpty())
            nombre = QStringLiteral("IMPUESTO LOCAL");
        a.append({nombre, n(importe).round(4)});
    };
    while (t.ok() && t.next()) {
        lado("TOTALTRASLADADOS", "IMPORTETRASLADADOS", "DESCTRASLADADOS", out.localesTrasladados);
        lado("TOTALRETENCIONES", "IMPORTERETENCIONES", "DESCRETENCIONES", out.localesRetenidos);
    }
    for (auto& r : out.localesRetenidos)
        r.first += QStringLiteral(" RETENIDO");
}

Impuestos impuestos(db::Db& db, const db::Query& q)
{
    Impuestos out;
    trasladados(db, q, out);
    retenciones(db, q, out);
    locales(db, q, out);
    return out;
}

// A line on one side of the entry.
void agrega(QList<LineaPoliza>& out, int tipo, const QString& campo, bool cargo, const text::Decimal& importe)
{
    LineaPoliza l;
    l.tipo = tipo;
    l.campo = campo;
    (cargo ? l.cargo : l.abono) = importe;
    out << l;
}

// The lines that make an entry balance besides the customer, the income and
// the VAT. On the customer's side (cargo for a sale, abono for a credit
// note): the discount granted and the taxes the customer withheld, federal
// and local. On the taxes' side (abono for a sale, cargo for a credit note),
// after the VAT: each other tax transferred and each local tax transferred.
void ajustes(const db::Query& q, bool venta, const Impuestos& imp, QList<LineaPoliza>& out)
{
    const int cliente = venta ? 1 : 2;
    const auto descuento = dinero(q, QStringLiteral("DESCUENTO"));
    if (positivo(descuento))
        agrega(out, cliente, QStringLiteral("DESCUENTO SOBRE VENTA"), venta, *descuento);
    for (const auto& [nombre, importe] : imp.retenidos + imp.localesRetenidos)
        agrega(out, cliente, nombre, venta, importe);
    const int impuesto = venta ? 3 : 1;
    const QString porPagar = venta ? QStringLiteral(" POR PAGAR") : QString();
    for (const auto& [nombre, importe] : imp.trasladados + imp.localesTrasladados)
        agrega(out, impuesto, nombre + porPagar, !venta, importe);
}

// A note's entry. A credit or discount note takes back what was sold: the
// return and its taxes are debited and the customer's receivable is credited.
// A debit note charges the customer more, booked like a sale.
QList<LineaPoliza> lineasNota(db::Db& db, const db::Query& q, bool devuelve)
{
    const auto nombre = q.isNull(QStringLiteral("NOMBRE")) ? std::nullopt : std::optional(q.text(QStringLiteral("NOMBRE")));
    const Impuestos imp = impuestos(db, q);
    QList<LineaPoliza> out;
    if (devuelve) {
        out << linea(1, concatena(QStringLiteral("EGRESO POR"), q, QStringLiteral("INGRESOPOR")),
                     dinero(q, QStringLiteral("SUBTOTAL")), std::nullopt);
        out << linea(1, QStringLiteral("IVA"), imp.iva, std::nullopt);
        out << linea(2, nombre, std::nullopt, dinero(q, QStringLiteral("TOTAL")));
    } else {
        out << linea(1, nombre, dinero(q, QStringLiteral("TOTAL")), std::nullopt);
        out << linea(2, concatena(QStringLiteral("INGRESO POR"), q, QStringLiteral("INGRESOPOR")), std::nullopt,
                     dinero(q, QStringLiteral("SUBTOTAL")));
        out << linea(3, QStringLiteral("IVA POR PAGAR"), std::nullopt, imp.iva);
    }
    ajustes(q, !devuelve, imp, out);
    std::stable_sort(out.begin(), out.end(), [](const LineaPoliza& a, const LineaPoliza& b) { return a.tipo < b.tipo; });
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
        const Impuestos imp = impuestos(db, q);
        out << linea(1, q.isNull(QStringLiteral("NOMBRE")) ? std::nullopt : std::optional(q.text(QStringLiteral("NOMBRE"))),
                     dinero(q, QStringLiteral("TOTAL")), std::nullopt);
        out << linea(2, QStringLiteral("INGRESO POR ") + ingreso, std::nullopt, dinero(q, QStringLiteral("SUBTOTAL")));
        out << linea(3, QStringLiteral("IVA POR PAGAR "), std::nullopt, imp.iva);
        ajustes(q, true, imp, out);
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
