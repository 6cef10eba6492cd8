/*
 * Turns on features for single customer firms by comparing the issuer's RFC with a constant, and
 * adds the tables or columns those firms need. registerExtClientesSchemaSteps registers two steps;
 * each sets its flag when the chain runs it and then changes the schema only if the flag is on.
 * The shell must therefore have read RFCEmisor before the chain runs.
 */
#include "extclientes/Interruptores.h"

#include "platform/db/Db.h"
#include "shell/core/Sistema.h"
#include "shell/main/SchemaChain.h"

namespace nuv::extclientes {

namespace {

const QStringList kTablasProyecto = {QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO"),
                                     QStringLiteral("NOTASDESC")};

// Shared by the final and the staging table, so both keep the same columns. The VARCHAR(50) widths
// go with kLargoTextoPedido, to which GuardarPedido cuts its texts; change them together.
QString columnasPedido()
{
    return QStringLiteral("SERIE VARCHAR(10) NULL, FOLIO INT NULL, CLIENTE VARCHAR(50) NULL, SOLICITADOPOR VARCHAR(50) NULL, "
                          "ORDENDECOMPRA VARCHAR(50) NULL, CONDICIONES VARCHAR(50) NULL, VENCIMIENTO DATETIME NULL");
}

} // namespace

bool EsRfcDe(const QString& rfcEmisor, const QString& rfcCliente)
{
    // Only the issuer's side is trimmed, so the customer constants must carry no blanks. An empty
    // issuer RFC matches none of them.
    return rfcEmisor.trimmed().compare(rfcCliente, Qt::CaseInsensitive) == 0;
}

// The result is assigned either way, so a later run with another issuer also switches the flag
// off.
void VerificaClienteCorvalo() { shell::sistema().EsClienteCorvalo = EsRfcDe(shell::sistema().RFCEmisor, kRfcCorvalo); }

void VerificaClienteBALSIR() { shell::sistema().EsClienteBALSIR = EsRfcDe(shell::sistema().RFCEmisor, kRfcBalsir); }

bool& EsClienteQUVR781115KJ2()
{
    static bool es = false;
    return es;
}

void VerificaClienteQUVR781115KJ2() { EsClienteQUVR781115KJ2() = EsRfcDe(shell::sistema().RFCEmisor, kRfcQUVR781115KJ2); }

void CrearTablasInfoCorvalo(shell::SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    // After a failed probe the existence checks below are no ground for creating tables, so the
    // step reports the error and changes nothing.
    if (ctx.probeFailed()) {
        ctx.error(kMsgProbeInfoPedido, QStringLiteral("NUV"));
        return;
    }
    if (!db.tableExists(kTablaInfoPedido))
        ctx.ddl(QStringLiteral("CREATE TABLE [dbo].[INFO_CORVALO](%1)").arg(columnasPedido()));
    // The staged rows carry the capture's key and its user, so captures on
    // several workstations never see or remove each other's rows.
    if (!db.tableExists(kTablaInfoPedidoTemp)) {
        ctx.ddl(QStringLiteral("CREATE TABLE [dbo].[TEMP_INFO_CORVALO](FOLIO_TEMP INT NULL, %1, QUIEN VARCHAR(50) NULL)")
                    .arg(columnasPedido()));
    } else if (!db.columnInfo(kTablaInfoPedidoTemp, QStringLiteral("QUIEN"))) {
        ctx.addColumn(kTablaInfoPedidoTemp, QStringLiteral("QUIEN VARCHAR(50)"));
    }
}

void AgregarNumProyecto(shell::SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    for (const QString& t : kTablasProyecto) {
        // A missing table is passed over, and one that already has the column is left alone, so
        // the step can run again.
        if (!db.tableExists(t) || db.columnInfo(t, kColumnaProyecto))
            continue;
        // Documents stored before the column read the empty text.
        if (ctx.addColumn(t, QStringLiteral("NUMPROYECTO VARCHAR(100)")))
            ctx.exec(QStringLiteral("UPDATE %1 SET NUMPROYECTO=''").arg(t));
    }
}

void registerExtClientesSchemaSteps(shell::SchemaChain& chain)
{
    // The flag is worked out inside the step, not at registration, when the issuer may not be
    // known yet.
    chain.registerStep(QStringLiteral("clienteCorvalo"), [](shell::SchemaContext& ctx) {
        VerificaClienteCorvalo();
        if (shell::sistema().EsClienteCorvalo)
            CrearTablasInfoCorvalo(ctx);
    });
    chain.registerStep(QStringLiteral("clienteBALSIR"), [](shell::SchemaContext& ctx) {
        VerificaClienteBALSIR();
        if (shell::sistema().EsClienteBALSIR)
            AgregarNumProyecto(ctx);
        // A switch with no schema of its own.
        VerificaClienteQUVR781115KJ2();
    });
}

} // namespace nuv::extclientes
