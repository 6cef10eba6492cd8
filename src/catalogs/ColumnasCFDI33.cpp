// The CFDI 3.3 columns of the older tables, and the types those tables
// still carry from earlier generations. Each group is decided by one probed
// column; an up-to-date database runs the probes and nothing else.

#include "catalogs/EsquemaCatalogos.h"

namespace nuv::catalogs {

namespace {

const QStringList kHeaders = {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"), QStringLiteral("NOTASDESC"),
                              QStringLiteral("NOTASCARGO")};
const QStringList kLines = {QStringLiteral("DETFAC"), QStringLiteral("DETNCRED"), QStringLiteral("DETNDESC"),
                            QStringLiteral("DETNCARGO")};

struct Addition {
    QString table;
    QString definition; // "COLUMN type"
};

struct ColumnGroup {
    QString table, column;      // probed column
    QList<Addition> additions;
    QString update;             // run after the additions, when given
    QString reportTable;        // empty: failures stay silent
};

QList<Addition> onEach(const QStringList& tables, const QString& definition)
{
    QList<Addition> out;
    for (const QString& t : tables)
        out.append({t, definition});
    return out;
}

QList<ColumnGroup> columnGroups()
{
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    QList<ColumnGroup> g;
    g.append({s("USUARIOS"), s("PIMPORTACAT"), {{s("USUARIOS"), s("PIMPORTACAT INT")}}, {}, s("USUARIOS")});
    g.append({s("ARTICULOS"), s("CLAVEPRODSERV"), {{s("ARTICULOS"), s("CLAVEPRODSERV VARCHAR(200)")}}, {}, s("ARTICULOS")});
    g.append({s("ARTICULOS"), s("CLAVEUNIDAD"), {{s("ARTICULOS"), s("CLAVEUNIDAD VARCHAR(200)")}}, {}, s("ARTICULOS")});
    const std::pair<const char*, const char*> headerColumns[] = {
        {"FORMAPAGO", "VARCHAR(200)"},  {"TIPODECOMPROBANTE", "VARCHAR(50)"}, {"CONFIRMACION", "VARCHAR(100)"},
        {"COMP_RELACIONADOS", "INT"},   {"RESIDENCIAFISCAL", "VARCHAR(100)"}, {"NUMREGIDTRIB", "VARCHAR(50)"},
        {"USOCFDI", "VARCHAR(500)"},
    };
    for (const auto& [column, type] : headerColumns)
        g.append({s("FACTURAS"), s(column), onEach(kHeaders, s(column) + QLatin1Char(' ') + s(type)), {}, {}});
    for (const auto& [column, type] : {std::pair{"CLAVEPRODSERV", "VARCHAR(200)"}, std::pair{"CLAVEUNIDAD", "VARCHAR(200)"},
                                       std::pair{"CONTROL", "INT"}})
        g.append({s("DETFAC"), s(column), onEach(kLines, s(column) + QLatin1Char(' ') + s(type)), {}, {}});
    g.append({s("DATOSADUANALES"), s("PATENTE"),
              {{s("DATOSADUANALES"), s("PATENTE VARCHAR(200)")},
               {s("DATOSADUANALES"), s("CONTROL INT")},
               {s("DATOSADUANALES"), s("PARTIDA INT")},
               {s("DATOSADUANALES"), s("NOPEDIMENTOCONCATENADO VARCHAR(200)")}},
              {}, {}});
    g.append({s("DETFAC"), s("CLAVEPREDIAL"),
              onEach({s("DETFAC"), s("DETNCRED"), s("DETNCARGO"), s("DETNDESC")}, s("CLAVEPREDIAL VARCHAR(200)")), {}, {}});
    for (const char* column : {"TOTALIMPUESTOSTRASLADADOS", "TOTALIMPUESTOSRETENIDOS"})
        g.append({s("FACTURAS"), s(column), onEach(kHeaders, s(column) + s(" DECIMAL(19,6)")), {}, {}});
    g.append({s("SUCURSALES"), s("SERIEPAGO"), {{s("SUCURSALES"), s("SERIEPAGO VARCHAR(10)")}}, {}, {}});
    g.append({s("TEMP_IMPUESTOS"), s("FOLIO_Temp"),
              {{s("TEMP_IMPUESTOS"), s("FOLIO_Temp int")},
               {s("TEMP_DATOSADUANALES"), s("FOLIO_Temp int")},
               {s("TEMP_IMPUESTOS"), s("QUIEN varchar(20)")},
               {s("TEMP_DATOSADUANALES"), s("QUIEN varchar(20)")}},
              {}, {}});
    g.append({s("FACTURAS"), s("SERIEDOC_SUSTITUCION"),
              onEach(kHeaders, s("SERIEDOC_SUSTITUCION VARCHAR(10)")) + onEach(kHeaders, s("FOLIODOC_SUSTITUCION VARCHAR(10)")),
              {}, {}});
    g.append({s("RECEPCION_PAGOS"), s("CONTROL_RP"),
              {{s("RECEPCION_PAGOS"), s("PARTIDA INT")}, {s("RECEPCION_PAGOS"), s("CONTROL_RP INT")}},
              s("UPDATE RECEPCION_PAGOS SET PARTIDA=1,CONTROL_RP=1 WHERE PARTIDA IS NULL AND CONTROL_RP IS NULL"),
              s("RECEPCION_PAGOS")});
    g.append({s("PAGOS_DETDR"), s("CONTROL_RP"), {{s("PAGOS_DETDR"), s("CONTROL_RP INT")}},
              s("UPDATE PAGOS_DETDR SET CONTROL_RP=1 WHERE CONTROL_RP IS NULL"), s("PAGOS_DETDR")});
    return g;
}

// ------------------------------------------------------------------ types

enum class TypeTest {
    ShortText,      // character column narrower than the limit
    IntOrDecimal,   // int, or money/decimal of 10..19 digits not yet (19,6)
    Money,          // money (or a decimal of 10..19 digits not yet (19,6))
    Decimal9,       // decimal of 10..19 digits not yet (19,6)
    BoundedText,    // a text column that still has a length limit
};

struct TypeGroup {
    QString table, column;
    TypeTest test;
    int limit = 0;
    QList<Addition> changes; // "COLUMN type" per table
    bool reported = false;
};

bool holds(const db::ColumnInfo& c, TypeTest test, int limit)
{
    using namespace shell::schema;
    const bool text = isVarchar(c) || c.declaredType == QLatin1String("CHAR") || c.declaredType == QLatin1String("CHARACTER");
    switch (test) {
    case TypeTest::ShortText:
        return text && c.length > 0 && c.length < limit;
    case TypeTest::IntOrDecimal:
        return isInt(c) || needsDecimal196(c);
    case TypeTest::Money:
    case TypeTest::Decimal9:
        return needsDecimal196(c);
    case TypeTest::BoundedText:
        // Already unbounded: altering again would only rebuild the table.
        return text && c.length > 0;
    }
    return false;
}

QList<TypeGroup> typeGroups()
{
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    const QStringList lines = {s("DETFAC"), s("DETNCARGO"), s("DETNCRED"), s("DETNDESC")};
    QList<TypeGroup> g;
    g.append({s("FACTURAS"), s("MONEDA"), TypeTest::ShortText, 200, onEach(kHeaders, s("MONEDA VARCHAR(200)"))});
    g.append({s("DETFAC"), s("CANTIDAD"), TypeTest::IntOrDecimal, 0, onEach(lines, s("CANTIDAD DECIMAL(19,6)"))});
    for (const char* column : {"PRECIO", "DESCUENTOART", "IMPORTE"})
        g.append({s("DETFAC"), s(column), TypeTest::Money, 0, onEach(lines, s(column) + s(" DECIMAL(19,6)"))});
    for (const char* table : {"IMPUESTOS", "TEMP_IMPUESTOS"})
        g.append({s(table), s("BASE"), TypeTest::Money, 0,
                  {{s(table), s("BASE decimal(19,6)")}, {s(table), s("IMPORTE decimal(19,6)")}}, true});
    // The exchange rate keeps six decimals on every engine, as the document carries it.
    g.append({s("FACTURAS"), s("TIPOCAMBIO"), TypeTest::Money, 0, onEach(kHeaders, s("TIPOCAMBIO DECIMAL(19,6)"))});
    for (const char* table : {"PAGOS", "TRASLADOS"})
        g.append({s(table), s("TIPOCAMBIO"), TypeTest::Money, 0, {{s(table), s("TIPOCAMBIO DECIMAL(19,6)")}}});
    g.append({s("FACTURAS"), s("TOTALIMPUESTOSTRASLADADOS"), TypeTest::Decimal9, 0,
              onEach(kHeaders, s("TOTALIMPUESTOSTRASLADADOS DECIMAL(19,6)"))
                  + onEach(kHeaders, s("TOTALIMPUESTOSRETENIDOS DECIMAL(19,6)"))});
    g.append({s("DATOSELECTRONICA"), s("CADENAORIG"), TypeTest::BoundedText, 0,
              {{s("DATOSELECTRONICA"), s("CADENAORIG VARCHAR(MAX)")}}});
    g.append({s("CAT_TASAOCUOTA"), s("IMPUESTO"), TypeTest::ShortText, 50,
              {{s("IMPUESTOS"), s("IMPUESTO VARCHAR(50)")},
               {s("TEMP_IMPUESTOS"), s("IMPUESTO VARCHAR(50)")},
               {s("IMPUESTOS_ARTICULOS"), s("IMPUESTO VARCHAR(50)")},
               {s("CAT_IMPUESTO"), s("DESCRIPCION VARCHAR(50)")},
               {s("CAT_TASAOCUOTA"), s("IMPUESTO VARCHAR(50)")}}});
    return g;
}

} // namespace

void AgregarColumnasCFDI33(shell::SchemaContext& ctx)
{
    static const QList<ColumnGroup> groups = columnGroups();
    for (const ColumnGroup& g : groups) {
        shell::StepRun run(ctx,
                           g.reportTable.isEmpty() ? QString()
                                                   : QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para ")
                                   + g.reportTable,
                           QStringLiteral("NUVCFDI"));
        // A probe that cannot run counts as a missing column.
        bool missing = true;
        if (ctx.probeFailed())
            run.fail();
        else
            missing = !ctx.db().columnInfo(g.table, g.column).has_value();
        if (!missing)
            continue;
        for (const Addition& a : g.additions)
            run.addColumn(a.table, a.definition);
        if (!g.update.isEmpty())
            run.exec(g.update);
    }
}

void AjustarTiposColumnasCFDI33(shell::SchemaContext& ctx)
{
    static const QList<TypeGroup> groups = typeGroups();
    const QString title = QStringLiteral("NUVCFDIR");
    for (const TypeGroup& g : groups) {
        shell::StepRun run(ctx, g.reported ? QStringLiteral("Ha ocurrio un Error al procesar el Alter Table") : QString(),
                           title);
        bool applies;
        if (ctx.probeFailed()) {
            if (g.reported)
                ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a IMPUESTOS para el Alter Table"), title);
            run.fail();
            applies = true;
        } else {
            const auto info = ctx.db().columnInfo(g.table, g.column);
            applies = info && holds(*info, g.test, g.limit);
        }
        if (!applies)
            continue;
        for (const Addition& c : g.changes)
            run.alterColumn(c.table, c.definition);
    }
}

} // namespace nuv::catalogs
