// The customs regimes of a version 3.1 document and their staging twin.

#include "cartaporte/EsquemaCartaPorte.h"
#include "cartaporte/TablasCartaPorte.h"

#include "shell/main/SchemaChain.h"

namespace nuv::cartaporte {

const QList<Tabla> &TablasCartaPorte31()
{
    static const QList<Tabla> t{tablaDocumentoDe(QStringLiteral("Cp31_RegimenesAduaneros"),
                                                 QStringLiteral("PartidaRegimen int, RegimenAduanero varchar(50)"))};
    return t;
}

// The table and its twin are tested one by one, like the 3.0 pairs.
void CrearTablasCartaPorte31(shell::SchemaContext &ctx)
{
    const Avisos avisos{QStringLiteral("NUVCFDIR"), QStringLiteral("NUVCFDI")};
    for (const Tabla &t : TablasCartaPorte31()) {
        aseguraTabla(ctx, t, {t.nombre}, avisos);
        aseguraTabla(ctx, t, {nombreGemelo(t.nombre, prefijoGemeloCcp())}, avisos);
    }
}

void registerCartaPorte31SchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("cartaPorte31"), &CrearTablasCartaPorte31);
}

} // namespace nuv::cartaporte
