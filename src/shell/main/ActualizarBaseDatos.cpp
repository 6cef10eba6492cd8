// Upgrade of a company database of an older generation. One fixed list of
// steps; each probes one column (or table) and, when it is missing or still
// has its old type, adds, retypes, fills or creates. Idle on a current database.

#include "shell/main/EsquemaEmpresa.h"

#include <QHash>

namespace nuv::shell {

namespace {

const QString kTitleR = QStringLiteral("NUVCFDIR");
const QString kTitleFam = QStringLiteral("NUVFAM");
const QString kTitleCfdi = QStringLiteral("NUVCFDI");

const QString kMsgA = QStringLiteral("Ha ocurrio un Error al procesar la conexion a DETFAC para el Alter Table");
const QString kMsgB = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table");
const QString kMsgC = QStringLiteral("Ha ocurrio un Error al procesar la conexion a DATOSELECTRONICA para el Alter Table");
const QString kMsgD = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para CURP");
const QString kMsgE = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para SERIERET");
const QString kMsgF = QStringLiteral("Ha ocurrio un Error al procesar la conexion a IMPUESTOS para el Alter Table");
const QString kMsgG = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
const QString kMsgH = QStringLiteral("Ha ocurrio un Error al procesar la conexion a CLIENTES para el Alter Table");

// NoColumn and NoTable apart, each condition needs the probed column to be present, so a retype
// step stays idle when its column is missing.
enum class When {
    NoColumn,          // the probed column is missing (its table exists)
    NoTable,           // the probed table is missing
    IntOrDecimal,      // int, or a decimal not yet decimal(19,6)
    MoneyOrDecimal,    // money, or a decimal not yet decimal(19,6)
    Xml,               // the column still has the xml type
    VarcharBelow,      // varchar shorter than `limit`
    VarcharAtMost,     // varchar of `limit` or less
    Int,               // an int
};

// `fill` is read for Add alone and `seed` for Create alone. An invalid QVariant, the default,
// means that no UPDATE follows the add; 0 is a valid value and is written, as with GRAVADO.
struct Stmt {
    enum Kind { Add, Retype, Create } kind;
    QString table;
    QString definition; // "COLUMN type" or the CREATE TABLE text
    QVariant fill = {};  // Add: value written into every existing row after a successful add
    bool (*seed)(db::Db&) = nullptr; // Create: rows inserted after a successful create
};

// One probe of table and column decides the whole list of statements, which may touch other tables
// too. An empty `testText` leaves a failed probe to the end text. The steps are initialised by
// position, so a new member belongs at the end.
struct Step {
    QString table;
    QString column; // empty: probe the table
    When when;
    int limit = 0;
    QList<Stmt> statements;
    QString testText, testTitle;
    QString endText, endTitle;
    bool centralOnly = false;
};

// Steps 2 and 5 probe FACTURAS alone and then alter all four tables, so a table listed here must
// be able to take each column those steps name.
const QStringList kHeaders = {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO"),
                              QStringLiteral("NOTASDESC")};
// DETFAC is the probed one in steps 1 and 16; the other three are retyped on its result.
const QStringList kLines = {QStringLiteral("DETFAC"), QStringLiteral("DETNCRED"), QStringLiteral("DETNDESC"),
                            QStringLiteral("DETNCARGO")};

// Goes table by table: with kHeaders and the four definitions of step 2 it gives 16 statements,
// the first four for FACTURAS, the next four for NOTASCRED. `fill` and `seed` keep their defaults,
// so the added columns stay NULL in existing rows.
QList<Stmt> forEach(const QStringList& tables, Stmt::Kind kind, const QStringList& defs)
{
    QList<Stmt> out;
    for (const QString& t : tables) {
        for (const QString& d : defs)
            out.append({kind, t, d});
    }
    return out;
}

// Step 16 passes four tables and three definitions and gets 12 statements: PRECIO in DETFAC,
// DETNCRED, DETNDESC and DETNCARGO, then DESCUENTOART in the same four, then IMPORTE.
QList<Stmt> columnThenTables(const QStringList& tables, Stmt::Kind kind, const QStringList& defs)
{
    // Column by column, each through every table (the retype order of the decimals).
    QList<Stmt> out;
    for (const QString& d : defs) {
        for (const QString& t : tables)
            out.append({kind, t, d});
    }
    return out;
}

QString catalogueDdl(const QString& table)
{
    // A table name cannot be a bound parameter, so it is put into the text; the callers pass fixed
    // names.
    return QStringLiteral("CREATE TABLE [dbo].[%1]([ID] [int] IDENTITY(1,1) NOT NULL, [CLAVE] [varchar](25) NULL, "
                          "[DESCRIPCION] [varchar](1500) NULL) ON [PRIMARY]")
        .arg(table);
}

// The order of the list matters, because a later step may finish what an earlier one began in the
// same run. Each step must also end its own condition, or it would run again at every opening:
// step 22 looks for an int PLAZO and leaves a varchar.
const QList<Step>& steps()
{
    // Built on the first call and kept for the life of the program; later calls return the same
    // list.
    static const QList<Step> list = [] {
        QList<Step> s;
        // 1
        s.append({QStringLiteral("DETFAC"), QStringLiteral("CANTIDAD"), When::IntOrDecimal, 0,
                  columnThenTables(kLines, Stmt::Retype, {QStringLiteral("CANTIDAD decimal(19,6)")}), kMsgA, kTitleR, kMsgB,
                  kTitleFam});
        // 2
        {
            // The missing METODOPAGO in FACTURAS stands for 17 columns: REGIMEN in SUCURSALES and
            // four in each of the four header tables.
            QList<Stmt> st{{Stmt::Add, QStringLiteral("SUCURSALES"), QStringLiteral("REGIMEN VARCHAR(100)")}};
            st += forEach(kHeaders, Stmt::Add,
                          {QStringLiteral("METODOPAGO VARCHAR(30)"), QStringLiteral("LUGAREXPEDICION VARCHAR(200)"),
                           QStringLiteral("REGIMEN VARCHAR(100)"), QStringLiteral("NUMCTAPAG VARCHAR(30)")});
            // METODOPAGO starts with 30 characters, which is below the limit of 100 in step 5. A
            // database that gets the column here is therefore widened to 200 in the same run, and
            // 200 no longer meets that test.
            s.append({QStringLiteral("FACTURAS"), QStringLiteral("METODOPAGO"), When::NoColumn, 0, st, {}, {}, kMsgB, kTitleFam});
        }
        // 3: added straight in its final text type (the engines have no use for xml).
        s.append({QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION VARCHAR(8000)")},
                   {Stmt::Add, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("CODIGOCANCELACION VARCHAR(20)")}},
                  {}, {}, {}, {}});
        // 4
        s.append({QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION"), When::Xml, 0,
                  {{Stmt::Retype, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("ACUSECANCELACION VARCHAR(8000)")}}, kMsgC,
                  kTitleFam, kMsgB, kTitleR});
        // 5
        s.append({QStringLiteral("FACTURAS"), QStringLiteral("METODOPAGO"), When::VarcharBelow, 100,
                  forEach(kHeaders, Stmt::Retype, {QStringLiteral("METODOPAGO VARCHAR(200)"), QStringLiteral("NUMCTAPAG VARCHAR(100)")}),
                  {}, {}, kMsgB, kTitleR});
        // 6
        s.append({QStringLiteral("CLIENTES"), QStringLiteral("METODOPAGO"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("CLIENTES"), QStringLiteral("METODOPAGO VARCHAR(100)"), QString("")},
                   {Stmt::Add, QStringLiteral("CLIENTES"), QStringLiteral("NUMCTAPAG VARCHAR(100)"), QString("")}},
                  {}, {}, kMsgB, kTitleR});
        // 7
        s.append({QStringLiteral("ARTICULOS"), QStringLiteral("GRAVADO"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("ARTICULOS"), QStringLiteral("GRAVADO TINYINT"), 0},
                   {Stmt::Add, QStringLiteral("ARTICULOS"), QStringLiteral("PGRAVADO MONEY"), 0},
                   {Stmt::Add, QStringLiteral("ARTICULOS"), QStringLiteral("DESCRIPDESCUENTO VARCHAR(50)"), QStringLiteral("DESCUENTO")},
                   {Stmt::Add, QStringLiteral("ARTICULOS"), QStringLiteral("PDESCUENTO MONEY"), 0}},
                  {}, {}, kMsgB, kTitleR});
        // 8 to 10: the company list lives in the central database.
        {
            // These widths are not final. COLONIA is added with 20 characters, which meets the "20
            // or less" test two steps further on, and that step widens it to 500 in the same run.
            QList<Stmt> st;
            for (const char* d : {"CALLE VARCHAR(100)", "NOEXT VARCHAR(20)", "NOINT VARCHAR(20)", "COLONIA VARCHAR(20)",
                                  "MUNICIPIO VARCHAR(20)", "CP VARCHAR(10)", "CIUDAD VARCHAR(100)", "ESTADO VARCHAR(100)",
                                  "PAIS VARCHAR(100)", "CORREO VARCHAR(100)"})
                st.append({Stmt::Add, QStringLiteral("EMPRESAS"), QString::fromLatin1(d), QString("")});
            s.append({QStringLiteral("EMPRESAS"), QStringLiteral("CALLE"), When::NoColumn, 0, st, {}, {}, kMsgB, kTitleR, true});
        }
        // The limit is inclusive: a DBASE of 10 characters is widened to 13, and 13 no longer
        // meets the test.
        s.append({QStringLiteral("EMPRESAS"), QStringLiteral("DBASE"), When::VarcharAtMost, 10,
                  {{Stmt::Retype, QStringLiteral("EMPRESAS"), QStringLiteral("DBASE VARCHAR(13)")}}, {}, {}, kMsgB, kTitleR, true});
        {
            QList<Stmt> st;
            for (const char* d : {"CALLE VARCHAR(500)", "NOEXT VARCHAR(500)", "NOINT VARCHAR(500)", "COLONIA VARCHAR(500)",
                                  "MUNICIPIO VARCHAR(500)", "CP VARCHAR(50)", "CIUDAD VARCHAR(500)", "ESTADO VARCHAR(500)",
                                  "CORREO VARCHAR(500)"})
                st.append({Stmt::Retype, QStringLiteral("EMPRESAS"), QString::fromLatin1(d)});
            // COLONIA answers for all nine columns. Once it has 500 characters the step is idle.
            s.append({QStringLiteral("EMPRESAS"), QStringLiteral("COLONIA"), When::VarcharAtMost, 20, st, {}, {}, kMsgB, kTitleR, true});
        }
        // 11
        s.append({QStringLiteral("VARSIS"), QStringLiteral("SSL"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("VARSIS"), QStringLiteral("SSL BIT NULL"), 0},
                   {Stmt::Add, QStringLiteral("VARSIS"), QStringLiteral("PROVEEDORCORREO VARCHAR(500)"), QStringLiteral("Otro")},
                   {Stmt::Add, QStringLiteral("VARSIS"), QStringLiteral("ASUNTOCORREO VARCHAR(3000)"),
                    QStringLiteral("Envío del Comprobante Fiscal Digital:")},
                   {Stmt::Add, QStringLiteral("VARSIS"), QStringLiteral("MENSAJECORREO VARCHAR(8000)"),
                    QStringLiteral("Gracias por ser nuestro cliente, agradecemos su compra.")}},
                  {}, {}, kMsgB, kTitleR});
        // 12 to 14
        s.append({QStringLiteral("VARSIS"), QStringLiteral("CURP"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("VARSIS"), QStringLiteral("CURP VARCHAR(20)")}}, {}, {}, kMsgD, kTitleCfdi});
        s.append({QStringLiteral("SUCURSALES"), QStringLiteral("SERIERET"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("SUCURSALES"), QStringLiteral("SERIERET VARCHAR(10)")}}, {}, {}, kMsgE, kTitleCfdi});
        s.append({QStringLiteral("CLIENTES"), QStringLiteral("CURP"), When::NoColumn, 0,
                  {{Stmt::Add, QStringLiteral("CLIENTES"), QStringLiteral("NACIONALIDAD VARCHAR(20)")},
                   {Stmt::Add, QStringLiteral("CLIENTES"), QStringLiteral("CURP VARCHAR(20)")},
                   {Stmt::Add, QStringLiteral("CLIENTES"), QStringLiteral("NUMREGIDTRIB VARCHAR(25)")}},
                  {}, {}, kMsgD, kTitleCfdi});
        // 15
        s.append({QStringLiteral("DATOSELECTRONICA"), QStringLiteral("SELLOSAT"), When::VarcharBelow, 5000,
                  {{Stmt::Retype, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("SELLOSAT VARCHAR(8000)")},
                   {Stmt::Retype, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("SELLO VARCHAR(8000)")},
                   {Stmt::Retype, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("TIMBRADO VARCHAR(8000)")},
                   {Stmt::Retype, QStringLiteral("DATOSELECTRONICA"), QStringLiteral("CERTIFICADO VARCHAR(8000)")}},
                  {}, {}, {}, {}});
        // 16 to 18
        s.append({QStringLiteral("DETFAC"), QStringLiteral("PRECIO"), When::MoneyOrDecimal, 0,
                  columnThenTables(kLines, Stmt::Retype,
                                   {QStringLiteral("PRECIO decimal(19,6)"), QStringLiteral("DESCUENTOART decimal(19,6)"),
                                    QStringLiteral("IMPORTE decimal(19,6)")}),
                  kMsgA, kTitleR, kMsgB, kTitleR});
        s.append({QStringLiteral("IMPUESTOS"), QStringLiteral("BASE"), When::MoneyOrDecimal, 0,
                  forEach({QStringLiteral("IMPUESTOS")}, Stmt::Retype,
                          {QStringLiteral("BASE decimal(19,6)"), QStringLiteral("IMPORTE decimal(19,6)")}),
                  kMsgF, kTitleR, kMsgB, kTitleR});
        // With no test text, a failed probe only marks the run as failed and the end text reports
        // it; the IMPUESTOS step above shows its own text for the probe.
        s.append({QStringLiteral("TEMP_IMPUESTOS"), QStringLiteral("BASE"), When::MoneyOrDecimal, 0,
                  forEach({QStringLiteral("TEMP_IMPUESTOS")}, Stmt::Retype,
                          {QStringLiteral("BASE decimal(19,6)"), QStringLiteral("IMPORTE decimal(19,6)")}),
                  {}, {}, kMsgB, kTitleR});
        // 19, 20
        s.append({QStringLiteral("CAT_PAISES"), {}, When::NoTable, 0,
                  {{Stmt::Create, QStringLiteral("CAT_PAISES"), catalogueDdl(QStringLiteral("CAT_PAISES")), {}, &LlenarCatalogoPaises}},
                  {}, {}, kMsgG, kTitleCfdi});
        // The `{}` before the seed function holds the place of `fill`, which a Create does not
        // use. The empty column name goes with NoTable, which looks at the table alone.
        s.append({QStringLiteral("CAT_TIPOCONTRIBUYENTE"), {}, When::NoTable, 0,
                  {{Stmt::Create, QStringLiteral("CAT_TIPOCONTRIBUYENTE"), catalogueDdl(QStringLiteral("CAT_TIPOCONTRIBUYENTE")), {},
                    &LlenarCatalogoTipoContribuyente}},
                  {}, {}, kMsgG, kTitleCfdi});
        // 21
        s.append({QStringLiteral("DATOS_RESPONSE"), QStringLiteral("DETAIL"), When::VarcharBelow, 10000,
                  {{Stmt::Retype, QStringLiteral("DATOS_RESPONSE"), QStringLiteral("DETAIL VARCHAR(MAX)")},
                   {Stmt::Retype, QStringLiteral("DATOS_RESPONSE"), QStringLiteral("ENCABEZADO VARCHAR(MAX)")}},
                  {}, {}, kMsgB, kTitleR});
        // 22
        s.append({QStringLiteral("CLIENTES"), QStringLiteral("PLAZO"), When::Int, 0,
                  forEach({QStringLiteral("CLIENTES"), QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"),
                           QStringLiteral("NOTASCARGO"), QStringLiteral("NOTASDESC"), QStringLiteral("PAGOS")},
                          Stmt::Retype, {QStringLiteral("PLAZO VARCHAR(200)")}),
                  kMsgH, kTitleR, kMsgB, kTitleR});
        return s;
    }();
    return list;
}

// Column descriptions read once per table while nothing changes them.
class ProbeCache {
public:
    // Keeps a reference, so the database object must outlive the cache.
    explicit ProbeCache(db::Db& db) : m_db(db) {}
    const QList<db::ColumnInfo>& columns(const QString& table)
    {
        // The empty list of a missing table is stored as well, so asking again costs no second
        // read. The returned reference points into the hash: don't keep it across a call for
        // another table or across invalidate().
        auto it = m_columns.find(table);
        if (it == m_columns.end())
            it = m_columns.insert(table, m_db.columns(table));
        return *it;
    }
    std::optional<db::ColumnInfo> column(const QString& table, const QString& name)
    {
        // Returns a copy, which stays valid after the cache is cleared. A missing table and a
        // missing column both give nullopt; a caller that must tell them apart asks tableExists
        // too.
        for (const db::ColumnInfo& c : columns(table)) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return std::nullopt;
    }
    // A table without columns does not exist.
    bool tableExists(const QString& table) { return !columns(table).isEmpty(); }
    // Drops every table, not just the probed one, because a step can alter others: step 22 probes
    // CLIENTES and also retypes PAGOS.
    void invalidate() { m_columns.clear(); }

private:
    db::Db& m_db;
    QHash<QString, QList<db::ColumnInfo>> m_columns;
};

bool conditionHolds(const Step& s, ProbeCache& probes)
{
    // Answered before the column look-up, since these steps have no column name to look for.
    if (s.when == When::NoTable)
        return !probes.tableExists(s.table);
    const auto c = probes.column(s.table, s.column);
    switch (s.when) {
    case When::NoColumn:
        // A table not created yet gets its columns at the next opening, once
        // the step that creates it has run; there is nothing to add to now.
        return !c && probes.tableExists(s.table);
    case When::IntOrDecimal:
        return c && (schema::isInt(*c) || schema::needsDecimal196(*c));
    // The test of the case above without isInt, so an int column does not start a step of this
    // kind.
    case When::MoneyOrDecimal:
        return c && schema::needsDecimal196(*c);
    // The comparison is case-sensitive and relies on the type being given in capitals.
    case When::Xml:
        return c && c->declaredType == QLatin1String("XML");
    // A negative length never counts as short. SQL Server's catalogue gives -1 for VARCHAR(MAX),
    // and -1 < 10000 would otherwise make step 21 retype DETAIL at each opening.
    case When::VarcharBelow:
        return c && schema::isVarchar(*c) && c->length >= 0 && c->length < s.limit;
    case When::VarcharAtMost:
        return c && schema::isVarchar(*c) && c->length >= 0 && c->length <= s.limit;
    case When::Int:
        return c && schema::isInt(*c);
    // Already answered above; the label is here so that the switch names every value of the enum.
    case When::NoTable:
        break;
    }
    return false;
}

// Decides by the probe, then tries each statement in turn. A failing statement does not stop the
// ones after it, and nothing is returned, so the caller goes on with the next step in either case.
void runStep(const Step& s, SchemaContext& ctx, ProbeCache& probes)
{
    StepRun run(ctx, s.endText, s.endTitle);
    bool holds;
    // After a failed probe the condition is unknown, and the step goes on as if it held: the
    // statements are tried rather than skipped.
    if (ctx.probeFailed()) {
        if (!s.testText.isEmpty())
            ctx.error(s.testText, s.testTitle);
        else
            run.fail(); // reported by the end message
        holds = true;
    } else {
        holds = conditionHolds(s, probes);
    }
    // Leaves before the cache is cleared, as nothing has changed. Steps that probe the same table
    // one after the other then share one read.
    if (!holds)
        return;
    for (const Stmt& st : s.statements) {
        switch (st.kind) {
        case Stmt::Add:
            // The UPDATE has no WHERE and writes to every row, so it may follow only an add that
            // succeeded; on a column already in use it would overwrite the stored values.
            if (run.addColumn(st.table, st.definition) && st.fill.isValid()) {
                // Takes the text before the first space, "SSL BIT NULL" giving SSL, so a
                // definition must begin with the bare column name.
                const QString col = st.definition.section(QLatin1Char(' '), 0, 0);
                // The value is bound, so texts with accents or commas need no quoting. Table and
                // column names cannot be bound and come from the fixed list.
                run.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(st.table, col), {st.fill});
            }
            break;
        case Stmt::Retype:
            run.alterColumn(st.table, st.definition);
            break;
        case Stmt::Create: {
            // Create and fill together: a fill that fails leaves no half-filled
            // table behind, so the next opening tries again.
            db::Db& db = ctx.db();
            // From here the table and its rows stand or fall together: no DDL runs if the
            // transaction did not start, and a seed that returns false leads to the rollback.
            db::Transaction tx(db);
            bool ok = tx.ok() && run.ddl(st.definition);
            if (ok && st.seed)
                ok = run.track(st.seed(db));
            // The commit can fail too, so its result is tracked like that of a statement.
            if (ok)
                run.track(tx.commit());
            else
                tx.rollback();
            break;
        }
        }
    }
    // Needed even after a failure, since some of the statements may have worked. Without it step 5
    // would still see FACTURAS as it was before step 2 added METODOPAGO.
    probes.invalidate();
}

} // namespace

// Runs the steps in list order with one cache for the whole run. Since each step decides from the
// schema as it stands, calling this again repeats only steps whose condition still holds.
void ActualizarBaseDatos(SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    // Database names are compared without regard to case, so a different spelling of the central
    // database still gets the EMPRESAS steps.
    const bool central = ctx.baseDatosEmpresa.compare(db.centralDatabase(), Qt::CaseInsensitive) == 0;
    ProbeCache probes(db);
    for (const Step& s : steps()) {
        // Skipped before any probe, so a company database neither looks for EMPRESAS nor shows a
        // message about it.
        if (s.centralOnly && !central)
            continue;
        runStep(s, ctx, probes);
    }
}

} // namespace nuv::shell
