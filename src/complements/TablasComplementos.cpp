#include "complements/TablasComplementos.h"

#include "complements/Staging.h"

namespace nuv::complements {

namespace {

// The staging twin: the capture's key, then the final table's columns.
TablaComplemento gemela(const QString& nombre, const TablaComplemento& base)
{
    return {nombre, ColumnasLlaveCaptura() + base.columnas};
}

} // namespace

const TablaComplemento& TablaImpLocales()
{
    static const TablaComplemento t{QStringLiteral("IMPLOCALES"),
                                    {
                                        {QStringLiteral("SERIE"), QStringLiteral("varchar(20)")},
                                        {QStringLiteral("FOLIO"), QStringLiteral("int")},
                                        {QStringLiteral("VERSION"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("TOTALTRASLADADOS"), QStringLiteral("decimal(19,2)")},
                                        {QStringLiteral("IMPORTETRASLADADOS"), QStringLiteral("decimal(19,2)")},
                                        {QStringLiteral("TASATRASLADADOS"), QStringLiteral("decimal(19,2)")},
                                        {QStringLiteral("DESCTRASLADADOS"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("TOTALRETENCIONES"), QStringLiteral("decimal(19,2)")},
                                        {QStringLiteral("IMPORTERETENCIONES"), QStringLiteral("decimal(19,2)")},
                                        {kTasaRetenciones, kTipoTasaRetenciones},
                                        {QStringLiteral("DESCRETENCIONES"), QStringLiteral("varchar(100)")},
                                    }};
    return t;
}

const TablaComplemento& TablaTempImpLocales()
{
    static const TablaComplemento t = gemela(QStringLiteral("TEMP_IMPLOCALES"), TablaImpLocales());
    return t;
}

const TablaComplemento& TablaRegINE()
{
    static const TablaComplemento t{QStringLiteral("REGINE"),
                                    {
                                        {QStringLiteral("SERIE"), QStringLiteral("varchar(10)")},
                                        {QStringLiteral("FOLIO"), QStringLiteral("int")},
                                        {QStringLiteral("PARTIDA"), QStringLiteral("int")},
                                        {QStringLiteral("TIPOPROCESO"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("TIPOCOMITE"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("CONTABILIDAD"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("CLAVEENTIDAD"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("AMBITO"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("IDCONTABILIDAD"), QStringLiteral("varchar(50)")},
                                    }};
    return t;
}

const TablaComplemento& TablaTempRegINE()
{
    static const TablaComplemento t = gemela(QStringLiteral("TEMP_REGINE"), TablaRegINE());
    return t;
}

} // namespace nuv::complements
