/*
 * Widens the password column of the series table as one step of the schema chain.
 */
#include "signing/windows/EsquemaSeries.h"

#include "shell/main/SchemaChain.h"
#include "signing/db/RegistroSeries.h"

namespace nuv::signing {

void AmpliarClaveSeries(shell::SchemaContext &ctx)
{
    if (!ColumnaClaveAngosta(ctx.db()))
        return;
    // A failed change is reported through the context and the step simply ends; nothing is
    // returned to the chain.
    if (!ctx.alterColumn(QStringLiteral("CLAFIEL"), DefinicionColumnaClave()))
        ctx.error(QStringLiteral("No se pudo ampliar la columna CLAVE de la tabla CLAFIEL"),
                  QStringLiteral("NUVCFDIR"));
}

bool registerSigningSchemaSteps(shell::SchemaChain &chain)
{
    return chain.registerStep(QString::fromLatin1(kSlotClaveSeries), &AmpliarClaveSeries);
}

} // namespace nuv::signing
