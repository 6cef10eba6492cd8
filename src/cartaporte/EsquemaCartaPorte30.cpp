// The tables Carta Porte 3.0 added: seven SAT catalogues, and the customs
// documents of a goods line and the trailers of a maritime transport, each
// with its staging twin.

#include "cartaporte/EsquemaCartaPorte.h"
#include "cartaporte/TablasCartaPorte.h"

#include "shell/main/SchemaChain.h"

namespace nuv::cartaporte {

namespace {

QList<Tabla> buildCatalogos30()
{
    QList<Tabla> t;
    for (const char *nombre : {"CAT_CONDICIONESESPECIALES_CP", "CAT_DOCUMENTOADUANERO_CP", "CAT_FORMAFARMACEUTICA_CP",
                               "CAT_REGIMENADUANERO_CP", "CAT_REGISTROISTMO_CP", "CAT_SECTORCOFEPRIS_CP",
                               "CAT_TIPOMATERIA_CP"}) {
        const QString n = QString::fromLatin1(nombre);
        // The customs regimes carry the import/export column the capture filters on.
        t << catalogoDe(n, n == QLatin1String("CAT_REGIMENADUANERO_CP")
                               ? QStringLiteral("CLAVE 20, DESCRIPCION 2000, IMPOEXPO 30")
                               : QStringLiteral("CLAVE 20, DESCRIPCION 2000"));
    }
    return t;
}

QList<Tabla> buildDocAduaneraRemolque()
{
    return {
        tablaDocumentoDe(QStringLiteral("Cp2_M_MercanciaDocAduanera"),
                         QStringLiteral("PartidaMercancia int, PartidaMercDocAduanera int, TipoDocumento varchar(50), "
                                        "NumPedimento varchar(21), IdentDocAduanero varchar(150), RFCImpo varchar(20)")),
        tablaDocumentoDe(QStringLiteral("Cp2_M_TransporteMaritimoRemolqueCcp"),
                         QStringLiteral("PartidaTransMaritRemolque int, SubTipoRemCcp varchar(50), PlacaCcp varchar(51)")),
    };
}

} // namespace

const QList<Tabla> &TablasCatalogosCartaPorte30()
{
    static const QList<Tabla> t = buildCatalogos30();
    return t;
}

const QList<Tabla> &TablasDocAduaneraRemolqueCcp()
{
    static const QList<Tabla> t = buildDocAduaneraRemolque();
    return t;
}

QString prefijoGemeloCcp()
{
    return QStringLiteral("Temp_");
}

void CrearTablasCatalogosCartaPorte30(shell::SchemaContext &ctx)
{
    const Avisos avisos{QStringLiteral("NUVCFDIR"), QStringLiteral("NUVCFDIR")};
    for (const Tabla &t : TablasCatalogosCartaPorte30())
        aseguraTabla(ctx, t, {t.nombre}, avisos);
}

// The table and its twin are tested one by one: a twin missing beside its
// table is created on its own.
void CrearTablasDocAduaneraRemolqueCcp(shell::SchemaContext &ctx)
{
    const Avisos avisos{QStringLiteral("NUVCFDIR"), QStringLiteral("NUVCFDI")};
    for (const Tabla &t : TablasDocAduaneraRemolqueCcp()) {
        aseguraTabla(ctx, t, {t.nombre}, avisos);
        aseguraTabla(ctx, t, {nombreGemelo(t.nombre, prefijoGemeloCcp())}, avisos);
    }
}

void registerCartaPorte30SchemaSteps(shell::SchemaChain &chain)
{
    chain.registerStep(QStringLiteral("catalogosCartaPorte30"), &CrearTablasCatalogosCartaPorte30);
    chain.registerStep(QStringLiteral("docAduaneraRemolqueCcp"), &CrearTablasDocAduaneraRemolqueCcp);
}

} // namespace nuv::cartaporte
