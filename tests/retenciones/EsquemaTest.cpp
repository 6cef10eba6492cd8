// The 2.0 columns of the header on a database from before them.

#include "platform/ui/MessageBox.h"
#include "retenciones/TablasRetenciones.h"
#include "shell/main/SchemaChain.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::retenciones;

// Three runs follow: without the table, with an older table, and again on the finished one.
TEST(EsquemaRetenciones, AgregaSoloLasColumnasQueFaltanEnSuOrden)
{
    NUV_TEST_DATABASE(t);
    auto &db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("RETVIEJA")) && db.use(QStringLiteral("RETVIEJA"))) << db.lastError().toStdString();
    // Lives until the end of the test, so a message from any of the three runs lands in rec.box,
    // which the last line requires to be empty.
    ui::ScopedRecordingMessages rec;
    {
        // No header table: nothing to do, nothing said.
        shell::SchemaContext ctx(db);
        ActualizarTablaRetenciones(ctx);
        EXPECT_EQ(ctx.statements(), 0);
    }
    // The header as an earlier version left it, with two of the six columns.
    ASSERT_TRUE(db.execDdl(QStringLiteral(
        "CREATE TABLE [dbo].[RETENCIONES] ([CANCELADA] [int] NULL, [SUCURSAL] [varchar](10) NULL, [FOLIO] [int] NULL, "
        "[SERIE] [varchar](10) NULL, [FECHA] [smalldatetime] NULL, [GENFACTURA] [varchar](2) NULL, "
        "[VERSION] [varchar](10) NULL, [REGIMENFISCALE] [varchar](100) NULL) ON [PRIMARY]")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO RETENCIONES (FOLIO, SERIE) VALUES (1, 'R')")));
    shell::SchemaContext ctx(db);
    ActualizarTablaRetenciones(ctx);
    // VERSION and REGIMENFISCALE already exist, so 6 - 2 = 4 statements, one for each missing
    // column.
    EXPECT_EQ(ctx.statements(), 4);
    QStringList nombres;
    for (const auto &c : db.columns(kTablaRetenciones))
        nombres << c.name.toUpper();
    // Skips the six older columns, CANCELADA to GENFACTURA; upper-casing the names makes the
    // comparison independent of the case the engine reports.
    EXPECT_EQ(nombres.mid(6), (QStringList{kColVersion, kColRegimenFiscalE, kColDomicilioFiscalR, kColUtilidadBimestral,
                                           kColISRCorrespondiente, kColLugarExpRetenc}));
    // The row from before the upgrade must survive it, with NULL in the new column.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT LUGAREXPRETENC FROM RETENCIONES")).isNull());
    // A fresh context counts from zero, so this 0 belongs to the repeated run alone.
    shell::SchemaContext otra(db);
    ActualizarTablaRetenciones(otra);
    EXPECT_EQ(otra.statements(), 0);
    EXPECT_TRUE(rec.box.entries.isEmpty());
}
