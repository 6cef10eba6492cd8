/*
 * Fills the order-data strip and the local-tax rows of the credit note from the database, and
 * builds the two layouts on the VarianteCorvalo template. The template calls FranjaPedidoCorvalo
 * from the header and ImpuestosLocalesCorvalo from the second footer band, both with the series
 * and folio of the note. A missing table is a normal case and returns quietly, while a failed
 * query throws.
 */
#include "printing/variants/NotaCorvalo.h"

#include "platform/report/FieldFormat.h"
#include "platform/text/Decimal.h"

#include <stdexcept>

namespace nuv::printing {

void FranjaPedidoCorvalo(report::Report& r, db::Db& db, const QString& serie, qint32 folio)
{
    // The order matches the SELECT below, because values are assigned by index; the date must stay
    // last.
    const char* const campos[] = {"txtClienteCorvalo", "txtSolicitadoPor", "txtOrdenDeCompra", "txtCondiciones", "txtVencimiento"};
    // Cleared before any return, so a note without a row shows no leftover text.
    for (const char* c : campos)
        r.at(QLatin1String(c)).text.clear();
    if (!db.tableExists(QStringLiteral("INFO_CORVALO")))
        return;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTE, SOLICITADOPOR, ORDENDECOMPRA, CONDICIONES, VENCIMIENTO FROM INFO_CORVALO "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    if (!q.next())
        return;
    for (int i = 0; i < 4; ++i)
        r.at(QLatin1String(campos[i])).text = q.value(i).toString();
    const QVariant vence = q.value(4);
    // A valid date prints like 05/03/2024; a value that does not convert prints as its own text.
    const QDateTime fecha = vence.toDateTime();
    r.at(QLatin1String(campos[4])).text = fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : vence.toString();
}

void ImpuestosLocalesCorvalo(report::Report& r, db::Db& db, const QString& serie, qint32 folio)
{
    // Local taxes come with their complement's schema step.
    if (!db.tableExists(QStringLiteral("IMPLOCALES")))
        return;
    // The first four names are table columns; the next four are controls of the layout.
    struct Fila {
        const char *total, *importe, *tasa, *nombre;
        const char *campoNombre, *campoTasa, *porcentaje, *campoImporte;
        QStringList nombres, tasas, importes;
    } filas[] = {
        {"TOTALTRASLADADOS", "IMPORTETRASLADADOS", "TASATRASLADADOS", "DESCTRASLADADOS", "txtDescTraslados", "txtTasaTraslado", "lblporc1",
         "txtTotalTraslados", {}, {}, {}},
        {"TOTALRETENCIONES", "IMPORTERETENCIONES", "TASARETENCIONES", "DESCRETENCIONES", "txtDescRetenciones", "txtTasaRetenciones", "lblporc2",
         "txtRetenciones", {}, {}, {}},
    };
    db::Query q = db.query(QStringLiteral("SELECT * FROM IMPLOCALES WHERE FOLIO = ? AND SERIE = ?"), {folio, serie});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    auto decimal = [](const QVariant& v) { return text::Decimal::fromVariant(v); };
    while (q.next()) {
        // One table row can add a line to both kinds.
        for (Fila& f : filas) {
            const QVariant total = q.value(QLatin1String(f.total));
            const QVariant importe = q.value(QLatin1String(f.importe));
            // Both amounts must be nonzero: a total of 50 with an amount of 0 adds no line.
            if (total.isNull() || importe.isNull() || decimal(total).isZero() || decimal(importe).isZero())
                continue;
            const QVariant tasa = q.value(QLatin1String(f.tasa));
            f.nombres << q.value(QLatin1String(f.nombre)).toString();
            // A null rate still adds an empty line, so names, rates and amounts stay level with
            // each other.
            f.tasas << (tasa.isNull() ? QString() : report::formatValue(QVariant(decimal(tasa).toString()), QStringLiteral("#,##0.00")));
            f.importes << report::formatValue(QVariant(decimal(importe).toString()), QStringLiteral("$#,##0.00"));
        }
    }
    // Several taxes of one kind print one under the other in its row.
    for (const Fila& f : filas) {
        if (f.nombres.isEmpty())
            continue;
        const std::pair<const char*, const QStringList*> textos[] = {
            {f.campoNombre, &f.nombres}, {f.campoTasa, &f.tasas}, {f.campoImporte, &f.importes}};
        for (const auto& [campo, lineas] : textos) {
            report::Control& c = r.at(QLatin1String(campo));
            c.text = lineas->join(u'\n');
            // The lines are already formatted text, such as $1,234.50, so the numeric format of
            // the control is dropped.
            c.format.clear();
            c.visible = true;
        }
        // One percent label serves the whole kind, however many lines it has.
        r.at(QLatin1String(f.porcentaje)).visible = true;
    }
}

ArNotas33Corvalo::ArNotas33Corvalo(db::Db& db) : VarianteCorvalo(db, QStringLiteral("ArNotas33Corvalo"))
{
}

// The preview base makes kVistaPrevia true, which turns off the first-page legend.
ArNotas33CorvaloPreview::ArNotas33CorvaloPreview(db::Db& db) : VarianteCorvalo(db, QStringLiteral("ArNotas33CorvaloPreview"))
{
}

} // namespace nuv::printing
