/*
 * Reads issued documents and their taxes and turns them into row lists for reports or into a
 * monthly spreadsheet. DocumentosEmitidos, ListaFiltrada and RenglonesReporteFacturas each build a
 * condition with its values and pass it to leer, which returns Documento records whose own methods
 * convert the amounts. For the spreadsheet, RenglonesReporteFacturas comes first and its rows go
 * to EscribirReporteFacturas, which looks up the line descriptions itself. TablaDeSerie ties a
 * serie to its document table through the branch list.
 */
#include "extclientes/ReportesCliente.h"

#include "platform/db/Db.h"
#include "platform/excel/WorkbookWriter.h"
#include "reportes/DatosReportes.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace nuv::extclientes {

using text::Decimal;

namespace {

// Position gives the month number, for NumeroMes and NombreMes alike.
const QStringList kMeses = {QStringLiteral("Enero"),   QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                            QStringLiteral("Abril"),   QStringLiteral("Mayo"),    QStringLiteral("Junio"),
                            QStringLiteral("Julio"),   QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
                            QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

// Also the list of names DocumentosEmitidos accepts, since a table name goes into the SQL text and
// cannot be bound as a value. ListaFiltrada reads the tables in this order.
const QStringList kTablasDocumento = {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"), QStringLiteral("NOTASDESC"),
                                      QStringLiteral("NOTASCARGO")};

// Branch serie columns in the order they are compared, with their kind.
const std::pair<const char*, const char*> kColumnasSerie[] = {{"SERIEFACTURA", "FACTURAS"},
                                                              {"SERIENOTACREDITO", "NOTASCRED"},
                                                              {"SERIENOTACARGO", "NOTASCARGO"},
                                                              {"SERIENOTADESCUENTO", "NOTASDESC"}};

// IVA is stored under its name or its SAT key.
bool esIva(const QString& impuesto)
{
    const QString i = impuesto.trimmed().toUpper();
    return i == QLatin1String("IVA") || i == QLatin1String("002");
}

const Decimal kTasa16 = Decimal::fromString(QStringLiteral("0.16"));
const Decimal kTasa6 = Decimal::fromString(QStringLiteral("0.06"));

void suma(std::optional<Decimal>& acumulado, const Decimal& importe)
{
    // The first amount turns an empty optional into a value, so "no tax row at this rate" stays
    // distinct from a sum of zero. Empty plus 16 gives 16, and a further 4 gives 20.
    acumulado = acumulado.value_or(Decimal()) + importe;
}

// The month as a half-open range of date-times.
std::pair<QDateTime, QDateTime> rangoMes(int anio, int mes)
{
    // February 2024 runs from 1 February 00:00 up to, but not including, 1 March 00:00, so any
    // time on the 29th counts. December ends at 1 January of the next year. The callers check that
    // the month is 1 to 12 first, as QDate would be invalid otherwise.
    const QDateTime desde(QDate(anio, mes, 1), QTime(0, 0));
    return {desde, desde.addMonths(1)};
}

bool enMes(const QDateTime& t, int anio, int mes) { return t.isValid() && t.date().year() == anio && t.date().month() == mes; }

// Generated documents of one header table that pass `donde` (SQL over alias
// a with its bound values), with their IVA at 16 % and withheld at 6 %.
std::optional<QList<Documento>> leer(db::Db& db, const QString& tabla, const QString& donde, const QVariantList& params,
                                     QString* error, const QString& orden = {})
{
    // The column exists only where the schema step added it. Elsewhere the query selects NULL
    // under the same name, so the reading code below needs no second form.
    const bool conProyecto = db.columnInfo(tabla, QStringLiteral("NUMPROYECTO")).has_value();
    // The inner join leaves out documents without a row in DATOSELECTRONICA. The condition is
    // appended after arg() has run, so a percent sign in it is not taken for a place marker. The
    // same condition and values serve the tax query below, so it may use only names known to both.
    const QString desde = QStringLiteral(" FROM %1 a INNER JOIN DATOSELECTRONICA b ON a.FOLIO=b.FOLIO AND a.SERIE=b.SERIE WHERE ")
                              .arg(tabla) +
                          donde;
    db::Query q = db.query(QStringLiteral("SELECT a.SERIE, a.FOLIO, a.NOMBRE, a.RFC, a.FECHA, a.CUANDO, a.CANCELADA, a.MONEDA, "
                                          "a.TIPOCAMBIO, a.SUBTOTAL, a.TOTAL, a.TOTALIMPUESTO, a.OBSERVACIONES, a.PLAZO, "
                                          "b.UUID, %1 AS NUMPROYECTO")
                               .arg(conProyecto ? QStringLiteral("a.NUMPROYECTO") : QStringLiteral("NULL")) +
                               desde + orden,
                           params);
    if (!q.ok()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<Documento> docs;
    // Holds positions in docs, not pointers, because the list may move its elements as it grows.
    // Several documents can share one key.
    QMultiHash<QString, int> indice;
    while (q.next()) {
        Documento d;
        d.tabla = tabla;
        d.serie = q.text(QStringLiteral("SERIE"));
        d.folio = q.value(QStringLiteral("FOLIO")).toLongLong();
        d.nombre = q.text(QStringLiteral("NOMBRE"));
        d.rfc = q.text(QStringLiteral("RFC"));
        d.fecha = q.dateTime(QStringLiteral("FECHA"));
        d.cuando = q.dateTime(QStringLiteral("CUANDO"));
        d.cancelado = q.value(QStringLiteral("CANCELADA")).toInt() == 1;
        d.moneda = q.text(QStringLiteral("MONEDA"));
        d.sinMoneda = q.isNull(QStringLiteral("MONEDA"));
        d.tipoCambio = Decimal::fromVariant(q.value(QStringLiteral("TIPOCAMBIO")));
        d.subtotal = Decimal::fromVariant(q.value(QStringLiteral("SUBTOTAL")));
        d.total = Decimal::fromVariant(q.value(QStringLiteral("TOTAL")));
        d.totalImpuesto = Decimal::fromVariant(q.value(QStringLiteral("TOTALIMPUESTO")));
        d.observaciones = q.text(QStringLiteral("OBSERVACIONES"));
        d.plazo = q.text(QStringLiteral("PLAZO"));
        d.uuid = q.text(QStringLiteral("UUID"));
        // NULL and empty text are kept apart here; filaConsulta treats them as different rows.
        d.numProyecto = q.isNull(QStringLiteral("NUMPROYECTO")) ? QVariant() : QVariant(q.text(QStringLiteral("NUMPROYECTO")));
        indice.insert(reportes::ClaveDocumento(d.serie, d.folio), int(docs.size()));
        docs << d;
    }
    if (docs.isEmpty())
        return docs;
    // The taxes of the documents found, each row once: a serie and folio
    // listed twice (two branches) gets all of its taxes on every copy.
    db::Query t = db.query(QStringLiteral("SELECT i.SERIE, i.FOLIO, i.IMPUESTO, i.TASAOCUOTA, i.IMPORTE FROM IMPUESTOS i "
                                          "WHERE EXISTS (SELECT 1 FROM %1 a INNER JOIN DATOSELECTRONICA b ON a.FOLIO=b.FOLIO "
                                          "AND a.SERIE=b.SERIE WHERE a.SERIE=i.SERIE AND a.FOLIO=i.FOLIO AND (")
                                   .arg(tabla) +
                               donde + QStringLiteral("))"),
                           params);
    // A failed tax query fails the whole read, so no caller gets documents whose taxes are
    // silently missing.
    if (!t.ok()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    while (t.next()) {
        if (!esIva(t.text(QStringLiteral("IMPUESTO"))))
            continue;
        const Decimal tasa = Decimal::fromVariant(t.value(QStringLiteral("TASAOCUOTA")));
        const Decimal importe = Decimal::fromVariant(t.value(QStringLiteral("IMPORTE")));
        const QString clave =
            reportes::ClaveDocumento(t.text(QStringLiteral("SERIE")), t.value(QStringLiteral("FOLIO")).toLongLong());
        // QMultiHash keeps entries of equal key next to each other, so the loop starts at the
        // first and stops when the key changes.
        for (auto it = indice.constFind(clave); it != indice.constEnd() && it.key() == clave; ++it) {
            // A tax row at any other rate is added to neither sum; 0.08, for one, leaves both as
            // they were.
            Documento& d = docs[*it];
            // By rate alone, transferred or withheld.
            if (tasa == kTasa16)
                suma(d.iva16, importe);
            else if (tasa == kTasa6)
                suma(d.ret6, importe);
        }
    }
    return docs;
}

QVariant dinero(const Decimal& d) { return d.round(2).toVariant(); }

// An amount as computed, unrounded: a list's totals add these.
QVariant exacto(const Decimal& d) { return d.toVariant(); }

// What the month query gives for a document, as text: rows equal in every
// column are one row.
QString filaConsulta(const Documento& d)
{
    // The tilde marks a missing value, so NULL and zero do not compare equal. The separator keeps
    // neighbouring texts apart: "AB" with "C" differs from "A" with "BC". A new report column has
    // to be added here too, or rows differing only in it are merged.
    const auto opcional = [](const std::optional<Decimal>& v) { return v ? v->normalized().toString() : QStringLiteral("~"); };
    return QStringList{d.rfc, d.nombre, d.fecha.toString(Qt::ISODateWithMs), d.cuando.toString(Qt::ISODateWithMs), d.serie,
                       QString::number(d.folio), d.uuid, d.cancelado ? QStringLiteral("0") : QStringLiteral("1"),
                       d.numProyecto.isNull() ? QStringLiteral("~") : d.numProyecto.toString(), d.moneda,
                       d.sinMoneda ? QStringLiteral("~") : QString(), d.tipoCambio.normalized().toString(),
                       d.subtotal.normalized().toString(), d.total.normalized().toString(), opcional(d.iva16),
                       opcional(d.ret6), d.observaciones, d.plazo}
        .join(QLatin1Char('\x1f'));
}

QVariant dineroOpcional(const Documento& d, const std::optional<Decimal>& v)
{
    // Without a tax row the result is null, which becomes an empty cell in the spreadsheet; a sum
    // of zero is still written as a number.
    return v ? dinero(d.enPesos(*v)) : QVariant();
}

} // namespace

// The name must match exactly, capital included: "Marzo" gives 3. An unknown name gives 0, as
// indexOf returns -1, and the month checks below reject that.
int NumeroMes(const QString& nombre) { return int(kMeses.indexOf(nombre)) + 1; }

// A number outside 1 to 12 gives an empty text, because value() returns a default for a bad index.
QString NombreMes(int mes) { return kMeses.value(mes - 1); }

bool Documento::extranjero() const
{
    // A NULL currency counts as pesos, while a stored blank text counts as foreign.
    const QString m = moneda.trimmed();
    return !sinMoneda && m != QLatin1String("Peso Mexicano") && m != QLatin1String("MXN");
}

Decimal Documento::alCambioSalvoPeso(const Decimal& importe) const
{
    // Only the text "Peso Mexicano" is exempt here, which is narrower than enPesos. At a rate of
    // 18.5, 100 in "USD" gives 1850 in both, but 100 in "MXN" gives 1850 here and 100 there.
    return moneda.trimmed() == QLatin1String("Peso Mexicano") ? importe : importe * tipoCambio;
}

Decimal Documento::enPesos(const Decimal& importe) const { return extranjero() ? importe * tipoCambio : importe; }

QString TablaDeSerie(db::Db& db, const QString& serie, bool ultimaColumna)
{
    const QString s = serie.trimmed();
    if (s.isEmpty())
        return {};
    db::Query q = db.query(
        QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO FROM SUCURSALES"));
    // Every branch is read, and a later match replaces an earlier one, since the break below
    // leaves only the loop over columns.
    QString tabla;
    while (q.next())
        for (const auto& [columna, tipo] : kColumnasSerie) {
            const QString c = QLatin1String(columna);
            // The flag changes two things: the stored serie is compared untrimmed, and the last
            // matching column of a branch wins instead of the first. If one branch has "A" as both
            // SERIEFACTURA and SERIENOTACARGO, the result is NOTASCARGO with the flag and FACTURAS
            // without it.
            if (!q.isNull(c) && (ultimaColumna ? q.text(c) : q.text(c).trimmed()) == s) {
                tabla = QLatin1String(tipo);
                if (!ultimaColumna)
                    break;
            }
        }
    return tabla;
}

QString TraeTablaDetalle(db::Db& db, const QString& serie) { return reportes::TablaLineas(TablaDeSerie(db, serie)); }

Lista DocumentosEmitidos(db::Db& db, const QString& tabla, int mes, int anio)
{
    Lista l;
    if (mes < 1 || mes > 12) {
        l.mensaje = reportes::kMsgSinPeriodo;
        return l;
    }
    // An unknown table name returns a list with neither message nor error, before the name can
    // reach the SQL text.
    if (!kTablasDocumento.contains(tabla))
        return l;
    const auto [desde, hasta] = rangoMes(anio, mes);
    const auto docs = leer(db, tabla, QStringLiteral("a.FECHA >= ? AND a.FECHA < ?"), {desde, hasta}, &l.error,
                           QStringLiteral(" ORDER BY a.SERIE, a.FOLIO"));
    // The rows are created only after a successful read, so a caller must look at error and
    // mensaje before using filas.
    if (!docs)
        return l;
    const QString tipo = (tabla == QLatin1String("FACTURAS") || tabla == QLatin1String("NOTASCARGO")) ? QStringLiteral("I")
                                                                                                      : QStringLiteral("E");
    l.filas = std::make_shared<report::MemoryRowSource>(
        QStringList{QStringLiteral("SERIE"), QStringLiteral("NOMBRE"), QStringLiteral("FOLIO"), QStringLiteral("FECHA"),
                    QStringLiteral("SUBTOTAL"), QStringLiteral("TOTAL"), QStringLiteral("IVA"), QStringLiteral("IVA_RET"),
                    QStringLiteral("STATUS"), QStringLiteral("TIPO")},
        QList<QVariantList>{});
    // Amounts are turned into pesos but not rounded, and a document without a 16 % or 6 % tax row
    // gets zero in that column, not null.
    for (const Documento& d : *docs)
        l.filas->addRow({d.serie, d.nombre, d.folio, d.fecha, exacto(d.enPesos(d.subtotal)), exacto(d.enPesos(d.total)),
                         exacto(d.enPesos(d.iva16.value_or(Decimal()))), exacto(d.enPesos(d.ret6.value_or(Decimal()))),
                         d.cancelado ? QStringLiteral("C") : QStringLiteral("A"), tipo});
    return l;
}

Lista ListaFiltrada(db::Db& db, const FiltroDocumentos& f)
{
    Lista l;
    const QString R = f.rfc.trimmed(), N = f.nombre.trimmed(), S = f.serie.trimmed();
    if (R.isEmpty() && N.isEmpty() && S.isEmpty()) {
        l.mensaje = reportes::kMsgSinFiltro;
        return l;
    }
    // The RFC names the customer (a typed RFC is never passed over); the
    // name alone names none. With a customer the serie counts trimmed,
    // otherwise as typed.
    const bool cliente = !R.isEmpty();
    // A serie of blanks typed along with a name counts as a serie here; it trims to nothing, finds
    // no table and ends as an unknown serie. With an RFC present the same blanks are ignored.
    const bool conSerie = cliente ? !S.isEmpty() : !f.serie.isEmpty();
    if (!cliente && f.folio != 0) {
        l.mensaje = reportes::kMsgFolioSinCliente;
        return l;
    }
    if (!cliente && !conSerie && !f.usarFechas) {
        l.mensaje = reportes::kMsgSinSerieNiFecha;
        return l;
    }
    QStringList tablas = kTablasDocumento;
    if (conSerie) {
        // A known serie narrows the search to its one table; without a serie all four are read.
        const QString t = TablaDeSerie(db, S, true);
        if (t.isEmpty()) {
            l.mensaje = reportes::kMsgSerieDesconocida;
            return l;
        }
        tablas = {t};
    }
    // Placeholders are positional, so each condition and its values must be added in the same step
    // and order: dates, serie, RFC.
    QStringList donde;
    QVariantList params;
    if (f.usarFechas) {
        // The last day counts whole.
        donde << QStringLiteral("a.FECHA >= ?") << QStringLiteral("a.FECHA < ?");
        params << QDateTime(f.desde, QTime(0, 0)) << QDateTime(f.hasta.addDays(1), QTime(0, 0));
    }
    if (conSerie) {
        donde << QStringLiteral("a.SERIE = ?");
        params << S;
    }
    if (cliente) {
        donde << QStringLiteral("a.RFC = ?");
        params << R;
    }
    if (donde.isEmpty())
        donde << QStringLiteral("1=1");
    QList<Documento> todos;
    for (const QString& t : tablas) {
        // One failed table ends the whole search with its error, so a partial list is not
        // returned.
        const auto docs = leer(db, t, donde.join(QStringLiteral(" AND ")), params, &l.error);
        if (!docs)
            return l;
        todos << *docs;
    }
    // The tables were read one after another, so the order by folio is made here. Being stable,
    // the sort keeps documents of equal folio in the order of kTablasDocumento.
    std::stable_sort(todos.begin(), todos.end(), [](const Documento& a, const Documento& b) { return a.folio < b.folio; });
    l.filas = std::make_shared<report::MemoryRowSource>(
        QStringList{QStringLiteral("SERIE"), QStringLiteral("NOMBRE"), QStringLiteral("FOLIO"), QStringLiteral("FECHA"),
                    QStringLiteral("UUID"), QStringLiteral("SUBTOTAL"), QStringLiteral("TOTAL"), QStringLiteral("IVA"),
                    QStringLiteral("IVATRAS"), QStringLiteral("IVARET"), QStringLiteral("DESCUENTO"), QStringLiteral("STATUS"),
                    QStringLiteral("TIPO"), QStringLiteral("PLAZO")},
        QList<QVariantList>{});
    for (const Documento& d : todos) {
        // Taken from the header's tax total, not from the 16 % sum leer gathers.
        const QVariant iva = exacto(d.alCambioSalvoPeso(d.totalImpuesto));
        l.filas->addRow({d.serie, d.nombre, d.folio, d.fecha, d.uuid, exacto(d.alCambioSalvoPeso(d.subtotal)),
                         exacto(d.alCambioSalvoPeso(d.total)),
                         iva, iva, QVariant(), QVariant(), d.cancelado ? QStringLiteral("C") : QStringLiteral("A"),
                         QStringLiteral("I"), d.plazo});
    }
    return l;
}

QStringList ColumnasReporteFacturas()
{
    // The spreadsheet pairs these headings by position with the celdas built in
    // RenglonesReporteFacturas, so a column has to be inserted at the same place in both.
    return {QStringLiteral("RFC"),         QStringLiteral("RAZONSOCIAL"), QStringLiteral("FECHA"),
            QStringLiteral("SERIE"),       QStringLiteral("FOLIO"),       QStringLiteral("FOLIO FISCAL"),
            QStringLiteral("STATUS"),      QStringLiteral("NO_PROYECTO"), QStringLiteral("IMPORTEUSD"),
            QStringLiteral("TIPOCAMBIO"),  QStringLiteral("SUBTOTAL_MN"), QStringLiteral("IVA_16_MN"),
            QStringLiteral("RET_6_MN"),    QStringLiteral("TOTAL_MN"),    QStringLiteral("CONCEPTO_FACTURA"),
            QStringLiteral("OBSERVACIONES"), QStringLiteral("PLAZO")};
}

std::optional<QList<RenglonReporte>> RenglonesReporteFacturas(db::Db& db, int anio, int mes, QString* error, int* documentos)
{
    // Cleared first, so a call that fails leaves 0 and not the count of an earlier run.
    if (documentos)
        *documentos = 0;
    if (mes < 1 || mes > 12) {
        // Without a month the month query cannot be formed.
        if (error)
            *error = QStringLiteral("El periodo del reporte no es un mes.");
        return std::nullopt;
    }
    const auto [desde, hasta] = rangoMes(anio, mes);
    // A document belongs to the month by FECHA or by CUANDO, hence the month's two limits bound
    // twice. The outer brackets keep the OR together if a further condition is joined on.
    const QString donde = QStringLiteral("((a.FECHA >= ? AND a.FECHA < ?) OR (a.CUANDO >= ? AND a.CUANDO < ?))");
    const QVariantList params{desde, hasta, desde, hasta};
    QList<Documento> docs;
    // Shared by both tables and outside the loop, so a repeat is recognised wherever it comes
    // from.
    QSet<QString> vistos;
    for (const QString& t : {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED")}) {
        const auto d = leer(db, t, donde, params, error);
        if (!d)
            return std::nullopt;
        // The two selections are one union: a repeated row counts once.
        for (const Documento& x : *d)
            if (!vistos.contains(filaConsulta(x))) {
                vistos.insert(filaConsulta(x));
                docs << x;
            }
    }
    std::stable_sort(docs.begin(), docs.end(), [](const Documento& a, const Documento& b) { return a.folio < b.folio; });
    // Counts documents, not rows: one document can give two rows or none below.
    if (documentos)
        *documentos = int(docs.size());

    QList<RenglonReporte> renglones;
    for (const Documento& d : docs) {
        const QString estado = d.cancelado ? QStringLiteral("0") : QStringLiteral("1");
        QVariant proyecto = d.numProyecto;
        // Both a blank and a missing project number are shown as a dash.
        if (!proyecto.isNull() && proyecto.toString().trimmed().isEmpty())
            proyecto = QStringLiteral("-");
        if (proyecto.isNull())
            proyecto = QStringLiteral("-");
        // Seventeen cells in the order of ColumnasReporteFacturas. The empty text at index 14 only
        // holds the place of CONCEPTO_FACTURA, so that OBSERVACIONES and PLAZO stay at 15 and 16.
        // Serie and folio are repeated outside the cells for the lookup made when the file is
        // written.
        const auto renglon = [&](const QDateTime& fecha, const QString& status) {
            RenglonReporte r;
            r.celdas = {d.rfc,
                        d.nombre,
                        fecha,
                        d.serie,
                        d.folio,
                        d.uuid,
                        status,
                        proyecto,
                        dinero(d.extranjero() ? d.total : d.total * d.tipoCambio),
                        d.tipoCambio.normalized().toVariant(),
                        dinero(d.enPesos(d.subtotal)),
                        dineroOpcional(d, d.iva16),
                        dineroOpcional(d, d.ret6),
                        dinero(d.enPesos(d.total)),
                        QStringLiteral(""),
                        d.observaciones,
                        d.plazo};
            r.serie = d.serie;
            r.folio = d.folio;
            renglones << r;
        };
        const bool mismoMes = d.fecha.isValid() && d.cuando.isValid() && d.fecha.date().year() == d.cuando.date().year() &&
                              d.fecha.date().month() == d.cuando.date().month();
        if (mismoMes) {
            // A document cancelled within its own month gives two rows, one dated FECHA with
            // status 1 and one dated CUANDO with status 0. One not cancelled gives just the row
            // dated CUANDO, with status 1.
            if (d.cancelado)
                renglon(d.fecha, QStringLiteral("1"));
            renglon(d.cuando, estado);
        } else if (d.cancelado) {
            // The two dates lie in different months, so each month's report shows its own side.
            // With FECHA 30 January and CUANDO 2 February, January lists the document with status
            // 1 and February lists it with status 0.
            if (enMes(d.cuando, anio, mes))
                renglon(d.cuando, QStringLiteral("0"));
            else if (enMes(d.fecha, anio, mes))
                renglon(d.fecha, QStringLiteral("1"));
        }
    }
    return renglones;
}

std::optional<QString> ConceptoReporteFacturas(db::Db& db, const QString& serie, qint64 folio, QString* error)
{
    // The serie alone decides which line table is read, so a serie found in no branch cannot be
    // resolved and ends in an error.
    const QString tabla = TraeTablaDetalle(db, serie);
    if (tabla.isEmpty()) {
        if (error)
            *error = QStringLiteral("La serie %1 no tiene tabla de partidas.").arg(serie);
        return std::nullopt;
    }
    db::Query q = db.query(QStringLiteral("SELECT DESCRIPCION FROM %1 WHERE SERIE=? AND FOLIO=? ORDER BY PARTIDA").arg(tabla),
                           {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // Descriptions are joined in line order with nothing between them. A document without lines
    // gives an empty text, which is not a failure.
    QString concepto;
    while (q.next())
        concepto += q.text(QStringLiteral("DESCRIPCION"));
    return concepto;
}

bool EscribirReporteFacturas(db::Db& db, const QString& ruta, const QList<RenglonReporte>& renglones, QString* error,
                             const std::function<void(int)>& columna)
{
    excel::SheetData hoja;
    excel::CellFormat titulo;
    titulo.bold = true;
    titulo.size = 9;
    titulo.color = 0x000000;
    excel::CellFormat encabezado = titulo;
    encabezado.color = 0xFF0000;
    encabezado.centerAcross = true;
    excel::CellFormat dato;
    dato.size = 8;

    // Keeps the type of each value, so that amounts, dates and folios arrive as numbers and dates
    // and not as text. The null test comes first, to leave the cell empty.
    const auto celda = [](const QVariant& v) -> excel::Cell {
        if (v.isNull())
            return {};
        if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
            return v.value<Decimal>().toDouble();
        if (v.typeId() == QMetaType::QDateTime)
            return excel::Cell(v.toDateTime());
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return excel::Cell(v.toLongLong());
        return excel::Cell(v.toString());
    };
    // Counting from 0, row 0 holds the signature, row 2 the title, row 6 the headings, and the
    // data starts at row 7. The rows between stay blank.
    hoja.rows.resize(7);
    hoja.rowFormats.resize(7);
    hoja.rows[0] = {excel::Cell(kFirmaReporte)};
    hoja.rowFormats[0] = titulo;
    hoja.rows[2] = {excel::Cell(kTituloReporteFacturas)};
    hoja.rowFormats[2] = titulo;
    const QStringList columnas = ColumnasReporteFacturas();
    hoja.rows[6].resize(columnas.size());
    hoja.rowFormats[6] = encabezado;
    hoja.rows.resize(7 + renglones.size());
    // The data format is given only to the rows added by this resize; the first seven keep the
    // formats set above.
    hoja.rowFormats.resize(7 + renglones.size(), dato);
    for (qsizetype r = 0; r < renglones.size(); ++r)
        hoja.rows[7 + r].resize(columnas.size());
    // Column by column, as the progress bar counts them.
    for (qsizetype c = 0; c < columnas.size(); ++c) {
        // Called before the column is filled, with 0 for the first and 16 for the last.
        if (columna)
            columna(int(c));
        hoja.rows[6][c] = excel::Cell(columnas[c]);
        for (qsizetype r = 0; r < renglones.size(); ++r) {
            if (columnas[c] == QLatin1String("CONCEPTO_FACTURA")) {
                // Looked up per row, from the line table of the row's serie.
                const auto concepto = ConceptoReporteFacturas(db, renglones[r].serie, renglones[r].folio, error);
                // Returns before writeXlsx is reached, so a failed lookup leaves no partly filled
                // file behind.
                if (!concepto)
                    return false;
                hoja.rows[7 + r][c] = excel::Cell(*concepto);
            } else if (c < renglones[r].celdas.size()) {
                // The size test lets a row with fewer cells than headings end in empty cells
                // instead of reading past its list.
                hoja.rows[7 + r][c] = celda(renglones[r].celdas[c]);
            }
        }
    }
    return excel::writeXlsx(ruta, {hoja}, error);
}

} // namespace nuv::extclientes
