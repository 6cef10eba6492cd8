// Base tables of a company database: customers and articles (filled from the
// invoices already stored when the customer table is new), withholding
// receipts, dividends and the addenda staging table.

#include "shell/core/CentralDb.h"
#include "shell/main/EsquemaEmpresa.h"

namespace nuv::shell {

namespace {

const QString kTestText = QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table");
const QString kGroupText = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");

// These tables have the layouts of the central database.
QString ddlCentral(const QString& tabla)
{
    for (const TablaCentral& t : TablasBaseDatosCentral()) {
        if (t.nombre == tabla)
            return t.ddl;
    }
    return {};
}

const char* const kTempAddenda =
    "CREATE TABLE [dbo].[TEMP_ADDENDA]([FOLIO] [int] NULL, [SERIE] [varchar](50) NULL, [PARTIDA] [int] NULL, "
    "[NOMBREADDENDA] [varchar](200) NULL, [NOMCAMPO] [varchar](8000) NULL, [VALORCAMPO] [varchar](8000) NULL) ON [PRIMARY]";

// Copies of group 1: every distinct customer of the invoices, every distinct
// article of the invoice lines. Explicit column lists keep the identity out.
const char* const kCopiaClientes =
    "INSERT INTO CLIENTES (CONTRIBUYENTE,RFC,DIRECCION,COLONIA,CIUDAD,DELEGACION,CP,ESTADO,PAIS,PLAZO,CORREO) "
    "SELECT DISTINCT NOMBRE,RFC,DIRECCION,COLONIA,CIUDAD,DELEGACION,CP,ESTADO,PAIS,PLAZO,CORREO FROM FACTURAS";
const char* const kCopiaArticulos =
    "INSERT INTO ARTICULOS (ARTICULO,DESCRIPCION,UNIDAD,PRECIO) SELECT DISTINCT ARTICULO,DESCRIPCION,UNIDAD,PRECIO FROM DETFAC";

} // namespace

bool CrearTablasBase(SchemaContext& ctx)
{
    db::Db& db = ctx.db();
    bool created = false;

    // Each group is decided by its tested table alone.
    auto group = [&](const QString& tested, const QString& testTitle, const QString& groupTitle,
                     const std::function<void(StepRun&)>& statements) {
        StepRun run(ctx, kGroupText, groupTitle);
        const std::optional<bool> exists = ctx.probeFailed() ? std::nullopt : db.hasTable(tested);
        if (!exists)
            ctx.error(kTestText, testTitle);
        const bool missing = !exists.value_or(false);
        if (missing)
            statements(run);
    };
    auto create = [&](StepRun& run, const QString& ddl) {
        const bool ok = !ddl.isEmpty() && run.ddl(ddl);
        created = created || ok;
        return ok;
    };

    group(QStringLiteral("CLIENTES"), QStringLiteral("NUVFACF"), QStringLiteral("NUVFACF"), [&](StepRun& run) {
        const bool articulos = create(run, ddlCentral(QStringLiteral("ARTICULOS")));
        const bool clientes = create(run, ddlCentral(QStringLiteral("CLIENTES")));
        if (clientes)
            run.exec(QString::fromLatin1(kCopiaClientes));
        if (articulos)
            run.exec(QString::fromLatin1(kCopiaArticulos));
    });
    group(QStringLiteral("RETENCIONES"), QStringLiteral("NUV"), QStringLiteral("NUVCFDI"), [&](StepRun& run) {
        create(run, ddlCentral(QStringLiteral("RETENCIONES")));
        create(run, ddlCentral(QStringLiteral("DETRETENCIONES")));
    });
    group(QStringLiteral("DIVIDENDOS"), QStringLiteral("NUV"), QStringLiteral("NUVCFDI"),
          [&](StepRun& run) { create(run, ddlCentral(QStringLiteral("DIVIDENDOS"))); });
    group(QStringLiteral("TEMP_ADDENDA"), QStringLiteral("NUV"), QStringLiteral("NUVCFDI"),
          [&](StepRun& run) { create(run, QString::fromLatin1(kTempAddenda)); });
    return created;
}

} // namespace nuv::shell
