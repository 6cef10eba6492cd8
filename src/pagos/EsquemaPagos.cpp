#include "pagos/EsquemaPagos.h"

#include "platform/db/Db.h"
#include "shell/main/SchemaChain.h"

namespace nuv::pagos {

namespace {

// Table and serie column of every payment table.
constexpr std::pair<const char *, const char *> kColumnasSerie[] = {
    {"PAGOS", "SERIE"},
    {"DETPAGOS", "SERIE"},
    {"RECEPCION_PAGOS", "SERIE"},
    {"PAGOS_DETDR", "SERIE"},
    {"PAGOS_DETDR", "SERIEF"},
    {"TEMP_PAGOS_DETDR", "SERIEF"},
    {"IMPUESTOS_PAGOS_DR", "SERIE"},
    {"IMPUESTOS_TRASLADOSP", "SERIE"},
    {"IMPUESTOS_RETENCIONESP", "SERIE"},
    {"TOTALES_PAGOS", "SERIE"},
    {"COMP_RELACIONADOS", "SERIE"},
};

// Amounts in the related document's or the payment's currency: c_Moneda
// gives up to four decimals (three for KWD, four for CLF), which a
// two-decimal column would round away before the CFDI is written.
constexpr std::pair<const char *, const char *> kColumnasImporte[] = {
    {"RECEPCION_PAGOS", "MONTO"},
    {"PAGOS_DETDR", "IMPSALDOANT"},
    {"PAGOS_DETDR", "IMPPAGADO"},
    {"PAGOS_DETDR", "IMPSALDOINSOLUTO"},
    {"TEMP_PAGOS_DETDR", "IMPSALDOANT"},
    {"TEMP_PAGOS_DETDR", "IMPPAGADO"},
    {"TEMP_PAGOS_DETDR", "IMPSALDOINSOLUTO"},
};
constexpr int kEscalaImporte = 4;

void ampliarImportesPagos(shell::SchemaContext &ctx)
{
    db::Db &db = ctx.db();
    for (const auto &[t, c] : kColumnasImporte) {
        const QString tabla = QString::fromLatin1(t), columna = QString::fromLatin1(c);
        const auto info = db.columnInfo(tabla, columna);
        // Only a decimal column narrower than the currencies need; money and
        // floating columns already keep four decimals or more.
        if (!info || info->precision <= 0 || info->scale < 0 || info->scale >= kEscalaImporte)
            continue;
        if (!ctx.alterColumn(tabla, QStringLiteral("%1 decimal(18,%2)").arg(columna).arg(kEscalaImporte)))
            ctx.error(QStringLiteral("No se pudo ampliar la columna %1 de la tabla %2").arg(columna, tabla),
                      QStringLiteral("NUVCFDIR"));
    }
}

void ampliarColumnasPagos(shell::SchemaContext &ctx)
{
    AmpliarSeriePagos(ctx);
    ampliarImportesPagos(ctx);
}

} // namespace

int AnchoSerieSeries(db::Db &db)
{
    const auto c = db.columnInfo(QStringLiteral("CLAFIEL"), QStringLiteral("SERIE"));
    return c ? c->length : -1;
}

void AmpliarSeriePagos(shell::SchemaContext &ctx)
{
    db::Db &db = ctx.db();
    const int ancho = AnchoSerieSeries(db);
    if (ancho <= 0)
        return;
    for (const auto &[t, c] : kColumnasSerie) {
        const QString tabla = QString::fromLatin1(t), columna = QString::fromLatin1(c);
        const auto info = db.columnInfo(tabla, columna);
        if (!info || info->length < 0 || info->length >= ancho)
            continue;
        if (!ctx.alterColumn(tabla, QStringLiteral("%1 varchar(%2)").arg(columna).arg(ancho)))
            ctx.error(QStringLiteral("No se pudo ampliar la columna %1 de la tabla %2").arg(columna, tabla),
                      QStringLiteral("NUVCFDIR"));
    }
}

bool registerPagosSchemaSteps(shell::SchemaChain &chain)
{
    return chain.registerStep(QString::fromLatin1(kSlotSeriePagos), &ampliarColumnasPagos);
}

} // namespace nuv::pagos
