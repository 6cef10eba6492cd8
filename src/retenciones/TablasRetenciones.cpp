#include "retenciones/TablasRetenciones.h"

#include "shell/main/SchemaChain.h"

namespace nuv::retenciones {

const QList<ColumnaRetenciones20> &ColumnasRetenciones20()
{
    static const QList<ColumnaRetenciones20> c{
        {kColVersion, QStringLiteral("VARCHAR(10)")},
        {kColRegimenFiscalE, QStringLiteral("VARCHAR(100)")},
        {kColDomicilioFiscalR, QStringLiteral("VARCHAR(30)")},
        {kColUtilidadBimestral, QStringLiteral("MONEY")},
        {kColISRCorrespondiente, QStringLiteral("MONEY")},
        {kColLugarExpRetenc, QStringLiteral("VARCHAR(20)")},
    };
    return c;
}

void ActualizarTablaRetenciones(shell::SchemaContext &ctx)
{
    // Without the header table there is nothing to upgrade; the table itself
    // belongs to the base tables' step.
    if (!ctx.db().tableExists(kTablaRetenciones))
        return;
    for (const auto &c : ColumnasRetenciones20()) {
        if (ctx.db().columnInfo(kTablaRetenciones, c.nombre))
            continue;
        ctx.addColumn(kTablaRetenciones, c.nombre + QLatin1Char(' ') + c.tipo);
    }
}

void registerRetencionesSchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("retenciones20"), &ActualizarTablaRetenciones);
}

} // namespace nuv::retenciones
