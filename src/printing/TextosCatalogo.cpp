/*
 * Turns stored codes and amounts into the text a printout shows. A catalogue lookup picks its
 * table and columns from a fixed list, asks the generation batch for a text already found, and
 * only then queries the database and hands the result back to the batch. The currency helpers
 * choose between a euro and a peso mask and format amounts that arrive as text.
 */
#include "printing/TextosCatalogo.h"

#include "cfdi40/LoteGeneracion40.h"

#include "platform/report/FieldFormat.h"
#include "platform/text/Trim.h"

#include <stdexcept>

namespace nuv::printing {

namespace {

// titulo is the caption a caller passes to choose the search column; columna is the name that goes
// into the SQL.
struct ColumnaCatalogo {
    const char* columna;
    const char* titulo;
};

// Order matters: the first two columns are the ones selected and printed, so for CAT_CODIGOPOSTAL
// the text joins the postal code and C_ESTADO. Later columns are never selected.
struct DefinicionCatalogo {
    const char* tabla;
    std::initializer_list<ColumnaCatalogo> columnas;
};

// Catalogue tables and the columns a printout shows of them, the key first.
const DefinicionCatalogo kCatalogos[] = {
    {"CAT_ADUANA", {{"C_ADUANA", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_CLAVEPRODSERV", {{"C_CLAVEPRODSERV", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_CLAVEUNIDAD", {{"C_CLAVEUNIDAD", "Clave"}, {"NOMBRE", "Descripcion"}}},
    {"CAT_CODIGOPOSTAL", {{"C_CODIGOPOSTAL", "Clave"}, {"C_ESTADO", "Estado"}, {"C_MUNICIPIO", "Municipio"}, {"C_LOCALIDAD", "Localidad"}}},
    {"CAT_COLONIA", {{"CLAVECOLONIA", "Clave"}, {"DESCOLONIA", "Descripcion"}, {"CLAVECP", "CP"}}},
    {"CAT_ESTADOS", {{"C_ESTADO", "Clave"}, {"C_DESCRIPCION", "Descripcion"}}},
    {"CAT_EXPORTACION", {{"C_EXPORTACION", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_FORMAPAGO", {{"C_FORMAPAGO", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_IMPUESTO", {{"C_IMPUESTO", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_MESES", {{"C_MESES", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_METODOPAGO", {{"C_METODOPAGO", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_MONEDA", {{"C_MONEDA", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_NUMPEDIMENTOADUANA", {{"C_ADUANA", "Aduana"}, {"PATENTE", "Patente"}, {"EJERCICIO", "Ejercicio"}, {"CANTIDAD", "Cantidad"}}},
    {"CAT_OBJETOIMP", {{"C_OBJETOIMP", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_PATENTEADUANAL", {{"C_PATENTEADUANAL", "Clave"}}},
    {"CAT_PAIS", {{"C_PAIS", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_PERIODICIDAD", {{"C_PERIODICIDAD", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_REGIMENFISCAL", {{"C_REGIMENFISCAL", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_TIPOCADENAPAGO", {{"C_TIPOCADENA", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_TIPODECOMPROBANTE", {{"C_TIPODECOMPROBANTE", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_TIPORELACION", {{"C_TIPORELACION", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
    {"CAT_USOCFDI", {{"C_USOCFDI", "Clave"}, {"DESCRIPCION", "Descripcion"}, {"C_REGIMENFISCALRECEPTOR", "RegimenFiscalReceptor"}}},
};

QString texto(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// CAT_FORMAPAGO with "Clave" and "03" runs SELECT C_FORMAPAGO, DESCRIPCION FROM CAT_FORMAPAGO
// WHERE C_FORMAPAGO = ? and returns both values joined by " - ". An unknown catalogue or a value
// not found gives an empty string; a failed query throws.
QString DescripcionCatalogoPDF(db::Db& db, const QString& catalogo, const QString& titulo, const QString& valor)
{
    const DefinicionCatalogo* def = nullptr;
    for (const DefinicionCatalogo& d : kCatalogos) {
        if (catalogo == QLatin1String(d.tabla))
            def = &d;
    }
    // CAT_PATENTEADUANAL lists a single column; without this check, primera + 1 below would point
    // past its end.
    if (!def || def->columnas.size() < 2)
        return {};
    // Only the key and the description are searched by; any other caption
    // takes the first row the catalogue gives.
    const bool conCondicion = titulo == QLatin1String("Clave") || titulo == QLatin1String("Descripcion");
    const char* busqueda = nullptr;
    for (const ColumnaCatalogo& c : def->columnas) {
        if (titulo == QLatin1String(c.titulo))
            busqueda = c.columna;
    }
    // CAT_CODIGOPOSTAL, for one, has no "Descripcion" caption, so there is no column to compare
    // with.
    if (conCondicion && !busqueda)
        return {};
    // A text found serves the rest of the generation batch: its catalogues
    // do not change while it lasts.
    const QString pregunta = catalogo + QChar(0x1f) + titulo + QChar(0x1f) + valor;
    // The key holds valor untrimmed, so "03" and "03 " are remembered apart.
    if (auto visto = cfdi40::TextoCatalogoDelLote40(db, pregunta))
        return *visto;
    const auto primera = def->columnas.begin();
    // Table and column names come from the fixed list above.
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3")
                      .arg(QLatin1String(primera->columna), QLatin1String((primera + 1)->columna), QLatin1String(def->tabla));
    QVariantList parametros;
    if (conCondicion) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(busqueda));
        // Bound, not pasted into the SQL: valor is the only part of the query that comes from
        // outside the list.
        parametros << text::vbTrim(valor);
    }
    db::Query q = db.query(sql, parametros);
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    // Leaves before anything is remembered, so a missing value is queried again next time.
    if (!q.next())
        return {};
    const QString encontrado = texto(q.value(0)) + QStringLiteral(" - ") + texto(q.value(1));
    cfdi40::RecuerdaTextoCatalogoEnLote40(db, pregunta, encontrado);
    return encontrado;
}

// The comparison is case-sensitive: "Euro" matches, "euro" does not.
bool EsMonedaEuro(const QString& moneda)
{
    const QString m = text::vbTrim(moneda);
    return m == QLatin1String("EUR") || m == QLatin1String("Euro") || m == QLatin1String("EUROS") || m == QLatin1String("E");
}

// Unlike EsMonedaEuro, it answers false for "EUR".
bool EsMonedaEuroAntigua(const QString& moneda)
{
    const QString m = moneda.trimmed();
    return m == QLatin1String("Euro") || m == QLatin1String("EUROS") || m == QLatin1String("E");
}

QString MascaraMoneda(bool euro)
{
    return euro ? QStringLiteral("€###,###,##0.00") : QStringLiteral("$###,###,##0.00");
}

// Empty or non-numeric text comes back unchanged, blanks included, so the printout shows what was
// stored.
QString FormatoMoneda(const QString& importe, bool euro)
{
    if (importe.trimmed().isEmpty())
        return importe;
    bool ok = false;
    const text::Decimal d = text::Decimal::fromString(importe.trimmed(), &ok);
    if (!ok)
        return importe;
    // The decimal is passed as text, avoiding a detour through double here.
    return report::formatValue(QVariant(d.toString()), MascaraMoneda(euro));
}

// A fragment to follow a SELECT list; its trailing blank lets a WHERE be appended directly, using
// the aliases A and B. Rows may hold the tax as code or as description, hence the OR; the inner
// join drops a tax that matches neither.
QString ImpuestosConCatalogo()
{
    return QStringLiteral("FROM IMPUESTOS A INNER JOIN CAT_IMPUESTO B ON (A.IMPUESTO = B.DESCRIPCION OR A.IMPUESTO = B.C_IMPUESTO) ");
}

} // namespace nuv::printing
