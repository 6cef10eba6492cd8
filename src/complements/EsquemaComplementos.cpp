#include "complements/EsquemaComplementos.h"

#include "complements/IEDU.h"
#include "complements/Staging.h"
#include "complements/VehiculoUsado.h"
#include "complements/TablasComplementos.h"
#include "shell/main/SchemaChain.h"

namespace nuv::complements {

namespace {

const QString kCreateFallo = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");

// Probe, then create; true when the table is there afterwards.
bool creaSiFalta(shell::SchemaContext &ctx, const TablaComplemento &t)
{
    if (ctx.db().tableExists(t.nombre))
        return true;
    return ctx.ddl(t.ddl());
}

} // namespace

void CrearTablasImpLocales(shell::SchemaContext &ctx)
{
    const QString pruebaFallo =
        QStringLiteral("Ha ocurrio un Error al procesar la conexion a QUARVELOR para el Create Table");
    const struct {
        const TablaComplemento &tabla;
        QString tituloCreate;
    } tablas[] = {{TablaTempImpLocales(), QStringLiteral("NUVCFDIR")}, {TablaImpLocales(), QStringLiteral("NUVFCFDIR")}};
    for (const auto &t : tablas) {
        if (ctx.probeFailed()) {
            ctx.error(pruebaFallo, QStringLiteral("NUVFCFDIR"));
            continue;
        }
        if (!creaSiFalta(ctx, t.tabla))
            ctx.error(kCreateFallo, t.tituloCreate);
    }
    CompletaLlaveCaptura(ctx, TablaTempImpLocales());

    // Tables made before the withholding rate took six decimals; a failure
    // here leaves the column as it was and is not reported.
    for (const TablaComplemento *t : {&TablaImpLocales(), &TablaTempImpLocales()}) {
        if (ctx.probeFailed())
            return;
        const auto c = ctx.db().columnInfo(t->nombre, kTasaRetenciones);
        if (c && shell::schema::needsDecimal196(*c))
            ctx.alterColumn(t->nombre, kTasaRetenciones + QLatin1Char(' ') + kTipoTasaRetenciones);
    }
}

void CrearTablasINE(shell::SchemaContext &ctx)
{
    if (ctx.probeFailed()) {
        ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"),
                  QStringLiteral("NUV"));
        return;
    }
    // The staging twin is probed on its own: a database left with REGINE
    // alone would otherwise never get the table the save copies from.
    if (creaSiFalta(ctx, TablaRegINE()) && creaSiFalta(ctx, TablaTempRegINE()))
        CompletaLlaveCaptura(ctx, TablaTempRegINE());
}

void registerComplementSchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("impuestosLocales"), &CrearTablasImpLocales);
    chain.registerStep(QStringLiteral("INE"), &CrearTablasINE);
    chain.registerStep(QStringLiteral("IEDU"), &CrearTablasIEDU);
    chain.registerStep(QStringLiteral("vehiculoUsado"), &CrearTablasVehiculoUsado);
}

} // namespace nuv::complements
