#include "stamping/TablasMultiPac.h"

#include "shell/core/CentralDb.h"
#include "stamping/AlmacenTimbre.h"
#include "shell/core/Sistema.h"
#include "shell/main/SchemaChain.h"
#include "shell/main/TablaDeclarada.h"

#include <QDate>

namespace nuv::stamping {

namespace {

const QString kMsgPrueba =
    QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos para el Create Table");
const QString kTituloPrueba = QStringLiteral("NUVFCFDI");
const QString kMsgCreate = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
const QString kTituloCreate = QStringLiteral("NUVFACF");
const QString kMsgAlter = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para DATOS_RESPONSE");
const QString kTituloAlter = QStringLiteral("NUVCFDI");

const shell::TablaDeclarada &TablaDatosActualizacion()
{
    static const shell::TablaDeclarada t{QStringLiteral("NUV_DATOS_ACTUALIZACION"),
                                        {{QStringLiteral("RFC"), QStringLiteral("varchar(20)")},
                                         {QStringLiteral("HORACONSULTAWS"), QStringLiteral("int")},
                                         {QStringLiteral("ACTUALIZACION_DISPONIBLE"), QStringLiteral("int")},
                                         {QStringLiteral("VERSION_ACTUALIZACION"), QStringLiteral("varchar(20)")},
                                         {QStringLiteral("DESCRIPCION_ACTUALIZACION"), QStringLiteral("varchar(8000)")},
                                         {QStringLiteral("URL_ACTUALIZACION"), QStringLiteral("varchar(8000)")},
                                         {QStringLiteral("CUANDO"), QStringLiteral("smalldatetime")}}};
    return t;
}

const shell::TablaDeclarada &TablaConsumoTimbrado()
{
    static const shell::TablaDeclarada t{QStringLiteral("NUV_CONSUMOTIMBRADO"),
                                        {{QStringLiteral("ID"), QStringLiteral("int IDENTITY(1,1)"), false},
                                         {QStringLiteral("RFC"), QStringLiteral("varchar(20)")},
                                         {QStringLiteral("FOLIOSCONSUMIDOS"), QStringLiteral("int")},
                                         {QStringLiteral("FECHA"), QStringLiteral("smalldatetime")},
                                         {QStringLiteral("DONDE"), QStringLiteral("varchar(20)")}}};
    return t;
}

const shell::TablaDeclarada &TablaMultiPac()
{
    static const shell::TablaDeclarada t{QStringLiteral("NUV_MULTIPAC"),
                                        {{QStringLiteral("ID"), QStringLiteral("int"), false},
                                         {QStringLiteral("PAC"), QStringLiteral("varchar(200)")},
                                         {QStringLiteral("ACTIVO"), QStringLiteral("int")},
                                         {QStringLiteral("PRINCIPAL"), QStringLiteral("int")},
                                         {QStringLiteral("FECHA"), QStringLiteral("smalldatetime")},
                                         {QStringLiteral("HORAACTUALIZACION"), QStringLiteral("int")}}};
    return t;
}

bool esTextoAcotado(shell::SchemaContext &ctx, const QString &tabla, const QString &columna)
{
    const auto c = ctx.db().columnInfo(tabla, columna);
    return c && shell::schema::isVarchar(*c) && c->length > 0;
}

} // namespace

void CrearTablasMultiPac(shell::SchemaContext &ctx, const QString &rfcRegistro)
{
    for (const shell::TablaDeclarada *t : {&TablaDatosActualizacion(), &TablaConsumoTimbrado(), &TablaMultiPac()}) {
        ctx.createMissing({t->nombre}, [t](const QString &) { return t->ddl(); }, kMsgPrueba, kTituloPrueba, kMsgCreate,
                          kTituloCreate);
        // The one row, counted and inserted under a lock so two workstations
        // starting together leave one; a failure is passed over without a message.
        if (t == &TablaDatosActualizacion() && ctx.db().tableExists(t->nombre))
            shell::AsegurarFilaDatosActualizacion(ctx.db(), rfcRegistro, t->nombre);
    }

    // Without a connection the columns are attempted all the same, so each
    // reports its own failure.
    if (ctx.db().tableExists(QStringLiteral("DATOS_RESPONSE")) || ctx.probeFailed()) {
        const struct {
            const char *columna;
            const char *definicion;
        } columnas[] = {{"ERRORTIMBRADO", "ERRORTIMBRADO VARCHAR(MAX)"},
                        {"PROVEEDORTIMBRADO", "PROVEEDORTIMBRADO VARCHAR(50)"}};
        for (const auto &c : columnas) {
            if (ctx.db().columnInfo(QStringLiteral("DATOS_RESPONSE"), QLatin1String(c.columna)))
                continue;
            if (!ctx.addColumn(QStringLiteral("DATOS_RESPONSE"), QLatin1String(c.definicion)))
                ctx.error(kMsgAlter, kTituloAlter);
        }
    }

    // The stored texts of a generated document: the sealed XML exactly as
    // sealed and the stamped XML made from it; the stamp and the cancellation
    // acknowledgement are whole XML texts of no fixed size.
    const QString de = QStringLiteral("DATOSELECTRONICA");
    if (!ctx.db().tableExists(de))
        return;
    for (const QString &c : {QStringLiteral("XMLSELLADO"), QStringLiteral("XMLTIMBRADO"), kColumnaRespuestaPac})
        if (!ctx.db().columnInfo(de, c))
            ctx.addColumn(de, c + QStringLiteral(" VARCHAR(MAX)"));
    // The PAC that may hold a stamp of the document until it says otherwise,
    // and a stamp whose final file is still to be written.
    if (!ctx.db().columnInfo(de, kColumnaPacPendiente))
        ctx.addColumn(de, kColumnaPacPendiente + QStringLiteral(" VARCHAR(50)"));
    // Since when it may, and the user's statement that a PAC holds none:
    // which PAC, who said it and when.
    const struct {
        const char *columna;
        const char *tipo;
    } marca[] = {{"PACPENDIENTEDESDE", " DATETIME"},
                 {"PACSINTIMBRE", " VARCHAR(50)"},
                 {"SINTIMBREUSUARIO", " VARCHAR(50)"},
                 {"SINTIMBREFECHA", " DATETIME"}};
    for (const auto &c : marca)
        if (!ctx.db().columnInfo(de, QLatin1String(c.columna)))
            ctx.addColumn(de, QLatin1String(c.columna) + QLatin1String(c.tipo));
    if (!ctx.db().columnInfo(de, kColumnaFinalPendiente))
        ctx.addColumn(de, kColumnaFinalPendiente + QStringLiteral(" INT"));
    for (const char *c : {"TIMBRADO", "ACUSECANCELACION"})
        if (esTextoAcotado(ctx, de, QLatin1String(c)))
            ctx.alterColumn(de, QLatin1String(c) + QStringLiteral(" VARCHAR(MAX)"));
}

void registerStampingSchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("multiPac"),
                       [](shell::SchemaContext &ctx) { CrearTablasMultiPac(ctx, shell::sistema().RFCRegistro); });
}

} // namespace nuv::stamping
