#include "cancelacion/TablasCancelacion.h"

#include "platform/db/Db.h"
#include "shell/main/SchemaChain.h"
#include "shell/main/TablaDeclarada.h"

namespace nuv::cancelacion {

namespace {

using shell::TablaDeclarada;

const QString kMsgPrueba =
    QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos para el Create Table");
const QString kMsgCreate = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
const QString kMsgPruebaAlter = QStringLiteral("Ha ocurrio un Error al procesar la conexion a DETFAC para el Alter Table");
const QString kMsgAlter = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table");

// A pending request and an answer given keep the same four values.
TablaDeclarada tablaDeSolicitudes(const QString &nombre)
{
    return {nombre,
            {{QStringLiteral("UUID"), QStringLiteral("varchar(100)")},
             {QStringLiteral("RESPUESTA"), QStringLiteral("varchar(15)")},
             {QStringLiteral("STATUS"), QStringLiteral("varchar(100)")},
             {QStringLiteral("FECHA"), QStringLiteral("datetime")}}};
}

const TablaDeclarada &pendientes()
{
    static const TablaDeclarada t = tablaDeSolicitudes(QStringLiteral("PPENDIENTES"));
    return t;
}

const TablaDeclarada &respuestas()
{
    static const TablaDeclarada t = tablaDeSolicitudes(QStringLiteral("ARECHAZO"));
    return t;
}

const TablaDeclarada &relacionados()
{
    static const TablaDeclarada t{QStringLiteral("CRELACIONADO"),
                                  {{QStringLiteral("RELACIONADOS"), QStringLiteral("int")},
                                   {QStringLiteral("UUID"), QStringLiteral("varchar(100)")},
                                   {QStringLiteral("UUIDREL"), QStringLiteral("varchar(100)")},
                                   {QStringLiteral("RFCEMISOR"), QStringLiteral("varchar(20)")},
                                   {QStringLiteral("STATUS"), QStringLiteral("varchar(100)")},
                                   {QStringLiteral("TIPORELACIONADO"), QStringLiteral("varchar(20)")},
                                   {QStringLiteral("FECHA"), QStringLiteral("datetime")}}};
    return t;
}

// Moves the rows of an earlier-layout table into the current layout in one
// transaction: the old table is renamed, the new one created, the shared
// columns copied and the old one dropped. Nothing changes when a step fails.
bool migra(shell::SchemaContext &ctx, const TablaDeclarada &t)
{
    db::Db &db = ctx.db();
    const QString anterior = t.nombre + QStringLiteral("_ANTERIOR");
    QStringList comunes;
    for (const db::ColumnInfo &c : db.columns(t.nombre))
        for (const QString &n : t.nombresColumnas())
            if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                comunes << n;
    db::Transaction tx(db);
    const QString lista = comunes.join(QStringLiteral(", "));
    const bool ok = tx.ok() && (!db.tableExists(anterior) || db.exec(QStringLiteral("DROP TABLE ") + anterior)) &&
                    db.exec(QStringLiteral("ALTER TABLE ") + t.nombre + QStringLiteral(" RENAME TO ") + anterior) &&
                    ctx.ddl(t.ddl()) &&
                    (comunes.isEmpty() || db.exec(QStringLiteral("INSERT INTO ") + t.nombre + QStringLiteral(" (") + lista +
                                                  QStringLiteral(") SELECT ") + lista + QStringLiteral(" FROM ") + anterior)) &&
                    db.exec(QStringLiteral("DROP TABLE ") + anterior);
    return ok && tx.commit();
}

} // namespace

const TablaDeclarada &TablaCancelacion()
{
    static const TablaDeclarada t{QStringLiteral("CANCELACION"),
                                  {{QStringLiteral("Sucursal"), QStringLiteral("varchar(20)")},
                                   {QStringLiteral("Serie"), QStringLiteral("varchar(20)")},
                                   {QStringLiteral("Folio"), QStringLiteral("int")},
                                   {QStringLiteral("Partida"), QStringLiteral("int")},
                                   {QStringLiteral("UUID"), QStringLiteral("varchar(100)")},
                                   {QStringLiteral("RFCReceptor"), QStringLiteral("varchar(15)")},
                                   {QStringLiteral("Motivo"), QStringLiteral("varchar(200)")},
                                   {QStringLiteral("UUIDSustituye"), QStringLiteral("varchar(100)")},
                                   {QStringLiteral("Total"), QStringLiteral("decimal(18,2)")},
                                   {QStringLiteral("CodigoCancelacion"), QStringLiteral("varchar(50)")},
                                   {QStringLiteral("AcuseCancelacion"), QStringLiteral("varchar(%1)").arg(kAnchoAcuseCancelacion)},
                                   {QStringLiteral("Que"), QStringLiteral("varchar(2)")},
                                   {QStringLiteral("Quien"), QStringLiteral("varchar(20)")},
                                   {QStringLiteral("Cuando"), QStringLiteral("datetime")},
                                   {QStringLiteral("Donde"), QStringLiteral("varchar(20)")}},
                                  {},
                                  shell::EstiloDdl::Corchetes};
    return t;
}

QList<const TablaDeclarada *> TablasCancelacionReceptor()
{
    return {&pendientes(), &respuestas(), &relacionados()};
}

void CrearTablasCancelacionReceptor(shell::SchemaContext &ctx)
{
    for (const TablaDeclarada *t : TablasCancelacionReceptor())
        shell::aseguraTablaDeclarada(ctx, *t, {t->nombre}, kMsgPrueba, QStringLiteral("NUVFCFDI"), kMsgCreate,
                                     QStringLiteral("NUVFACF"));
}

void ActualizarTablasCancelacionReceptor(shell::SchemaContext &ctx)
{
    const struct {
        const TablaDeclarada &tabla;
        const char *columna;
        const char *tituloPrueba;
        const char *tituloAlter;
    } pares[] = {{respuestas(), "RSOCIALREC", "NUVCFDIR", "NUVFAM"},
                 {pendientes(), "RSOCIAL", "NUVCFDI", "NUVCFDI"},
                 {relacionados(), "RSOCIALREC", "NUVCFDI", "NUVCFDI"}};
    for (const auto &p : pares) {
        if (ctx.probeFailed()) {
            ctx.error(kMsgPruebaAlter, QLatin1String(p.tituloPrueba));
            continue;
        }
        if (!ctx.db().tableExists(p.tabla.nombre) || !ctx.db().columnInfo(p.tabla.nombre, QLatin1String(p.columna)))
            continue;
        if (!migra(ctx, p.tabla))
            ctx.error(kMsgAlter, QLatin1String(p.tituloAlter));
    }
}

void CrearTablaCancelacion(shell::SchemaContext &ctx)
{
    shell::aseguraTablaDeclarada(ctx, TablaCancelacion(), {TablaCancelacion().nombre},
                                 QStringLiteral("Ha ocurrio un Error al procesar la conexion a QUARVELOR para el Create Table"),
                                 QStringLiteral("NUVCFDIR"), kMsgCreate, QStringLiteral("NUVFACF"));
}

void AcotarAcuseCancelacion(shell::SchemaContext &ctx)
{
    db::Db &db = ctx.db();
    const QString tabla = TablaCancelacion().nombre;
    if (ctx.probeFailed() || !db.tableExists(tabla))
        return;
    const auto c = db.columnInfo(tabla, QStringLiteral("AcuseCancelacion"));
    if (!c || (shell::schema::isVarchar(*c) && c->length > 0))
        return;
    // A longer acknowledgement already stored is never cut.
    const QVariant largos = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LENGTH(AcuseCancelacion) > ?").arg(tabla),
                                      {kAnchoAcuseCancelacion});
    if (!largos.isValid() || largos.toInt() != 0)
        return;
    if (!ctx.alterColumn(tabla, QStringLiteral("AcuseCancelacion VARCHAR(%1)").arg(kAnchoAcuseCancelacion)))
        ctx.error(kMsgAlter, QStringLiteral("NUVFACF"));
}

void registerCancelacionSchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("actualizarCancelacionReceptor"), &ActualizarTablasCancelacionReceptor);
    chain.registerStep(QStringLiteral("cancelacionReceptor"), &CrearTablasCancelacionReceptor);
    chain.registerStep(QStringLiteral("cancelacion"), &CrearTablaCancelacion);
    chain.registerStep(QStringLiteral("acuseCancelacion"), &AcotarAcuseCancelacion);
}

} // namespace nuv::cancelacion
