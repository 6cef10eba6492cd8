// The multi-PAC tables step on a company database made by the program's
// whole schema chain, run again the way every start of the main window does.

#include "EmpresaReal.h"
#include "empresa_real/CadenaEsquema.h"
#include "platform/ui/MessageBox.h"
#include "stamping/TablasMultiPac.h"
#include "support/TestDb.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace nuv;

namespace {

const QString kRfc = QStringLiteral("EKU9003173C9");

// Runs the step once and returns what it did: the boxes it raised, their texts, the number of
// schema statements and their log. The context is new on each call, so the count and the log cover
// that run alone.
test::CorridaCadena correPaso(db::Db &db, const QString &rfc = kRfc)
{
    // Must exist before the step runs, so that its boxes are recorded here instead of being shown.
    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db);
    stamping::CrearTablasMultiPac(ctx, rfc);
    return {rec.box.entries, rec.box.texts(), ctx.statements(), ctx.statementLog()};
}

// Checks that the table holds one row with the given RFC and the starting values. The second
// next() has to fail, which is what catches a duplicate row.
void esperaFilaActualizacion(db::Db &db, const QString &rfc)
{
    db::Query q = db.query(QStringLiteral("SELECT RFC, HORACONSULTAWS, ACTUALIZACION_DISPONIBLE, VERSION_ACTUALIZACION, "
                                          "CUANDO FROM NUV_DATOS_ACTUALIZACION"));
    ASSERT_TRUE(q.ok() && q.next()) << q.error().toStdString();
    EXPECT_EQ(q.text(QStringLiteral("RFC")), rfc);
    EXPECT_EQ(q.integer(QStringLiteral("HORACONSULTAWS")), 6);
    EXPECT_EQ(q.integer(QStringLiteral("ACTUALIZACION_DISPONIBLE")), -1);
    EXPECT_EQ(q.text(QStringLiteral("VERSION_ACTUALIZACION")), QString());
    // The stored moment is today's date at 00:00, with no time of day.
    EXPECT_EQ(q.dateTime(QStringLiteral("CUANDO")), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_FALSE(q.next()) << "exactly one row";
}

} // namespace

TEST(TablasMultiPac, EmpresaNuevaSegundaCorridaYReparaciones)
{
    NUV_TEST_DATABASE(t);
    test::InstalacionTemporal instalacion;
    db::Db &db = t->db();
    // RFCRegistro is global to the process. The old value goes back right after the chain and
    // before the ASSERT, because a failing ASSERT leaves the function at once and later tests
    // would see the changed value.
    const QString rfcPrevio = shell::sistema().RFCRegistro;
    shell::sistema().RFCRegistro = kRfc;
    QString error;
    const bool creada = test::CreaBaseEmpresa(db, &error);
    shell::sistema().RFCRegistro = rfcPrevio;
    ASSERT_TRUE(creada) << error.toStdString();

    // The chain made everything: the tables, the one row, the columns.
    for (const char *tabla : {"NUV_DATOS_ACTUALIZACION", "NUV_CONSUMOTIMBRADO", "NUV_MULTIPAC"})
        EXPECT_TRUE(db.tableExists(QLatin1String(tabla))) << tabla;
    esperaFilaActualizacion(db, kRfc);
    for (const char *col : {"ERRORTIMBRADO", "PROVEEDORTIMBRADO"})
        EXPECT_TRUE(db.columnInfo(QStringLiteral("DATOS_RESPONSE"), QLatin1String(col))) << col;
    EXPECT_EQ(db.columnInfo(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("PROVEEDORTIMBRADO"))->length, 50);
    for (const char *col : {"XMLSELLADO", "XMLTIMBRADO", "PACPENDIENTE", "PACPENDIENTEDESDE", "PACSINTIMBRE", "SINTIMBREUSUARIO",
                            "SINTIMBREFECHA", "RESPUESTAPAC", "FINALPENDIENTE"})
        EXPECT_TRUE(db.columnInfo(QStringLiteral("DATOSELECTRONICA"), QLatin1String(col))) << col;

    // A second start changes nothing and says nothing.
    test::CorridaCadena r = correPaso(db);
    EXPECT_EQ(r.sentencias, 0) << r.log.join(u'\n').toStdString();
    EXPECT_TRUE(r.mensajes.isEmpty()) << r.mensajes.join(u'\n').toStdString();

    // ERRORTIMBRADO already there with its texts: only PROVEEDORTIMBRADO is added.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO, ERRORTIMBRADO) VALUES (?, ?, ?)"),
                        {QStringLiteral("A"), 1, QStringLiteral("previo")}));
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE DATOS_RESPONSE DROP COLUMN PROVEEDORTIMBRADO"))) << db.lastError().toStdString();
    r = correPaso(db);
    // The whole log is compared, so any extra statement, such as one that adds ERRORTIMBRADO
    // again, fails here.
    EXPECT_EQ(r.log, QStringList{QStringLiteral("ALTER TABLE DATOS_RESPONSE ADD PROVEEDORTIMBRADO VARCHAR(50)")});
    EXPECT_TRUE(r.mensajes.isEmpty()) << r.mensajes.join(u'\n').toStdString();
    EXPECT_TRUE(db.columnInfo(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("PROVEEDORTIMBRADO")));
    // The text written before the repair is still there: the step added a column and did not
    // rebuild the table.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ERRORTIMBRADO FROM DATOS_RESPONSE WHERE FOLIO = ?"), {1}).toString(),
              QStringLiteral("previo"));

    // The row deleted by hand is made again; the PAC list, even empty, is
    // left as it is, and so is a list the service wrote.
    // (Counted and inserted under the table's lock, not as a schema statement.)
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM NUV_DATOS_ACTUALIZACION")));
    // A different RFC from the one used so far shows that the new row takes it from this call's
    // argument.
    r = correPaso(db, QStringLiteral("XAXX010101000"));
    EXPECT_EQ(r.sentencias, 0) << r.log.join(u'\n').toStdString();
    esperaFilaActualizacion(db, QStringLiteral("XAXX010101000"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NUV_MULTIPAC")).toInt(), 0);
    // The lower-case name shows that the step does not rewrite what the list already holds.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (?, ?, ?, ?)"),
                        {7, QStringLiteral("ateb"), 1, 2}));
    r = correPaso(db);
    EXPECT_EQ(r.sentencias, 0) << r.log.join(u'\n').toStdString();
    db::Query q = db.query(QStringLiteral("SELECT ID, PAC, ACTIVO, PRINCIPAL FROM NUV_MULTIPAC"));
    ASSERT_TRUE(q.ok() && q.next());
    EXPECT_EQ(q.integer(QStringLiteral("ID")), 7);
    EXPECT_EQ(q.text(QStringLiteral("PAC")), QStringLiteral("ateb"));
    EXPECT_FALSE(q.next());
}

// With the connection closed under the Db object, each table and each column must report its own
// failure, and the step must carry on to the end instead of stopping at the first one.
TEST(TablasMultiPac, SinConexionCadaTablaYCadaColumnaLoDicen)
{
    NUV_TEST_DATABASE(t);
    db::Db &db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")) && db.use(QStringLiteral("EMPRESA1")));
    db.handle().close();

    const test::CorridaCadena r = correPaso(db);
    // These texts are compared letter by letter, so their spelling has to match what the step
    // shows.
    const QString prueba =
        QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos para el Create Table");
    const QString create = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
    const QString alter = QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para DATOS_RESPONSE");
    QStringList esperados;
    // Three tables give two boxes each, the connection check and then the create, at positions 0
    // to 5. The two columns of DATOS_RESPONSE follow at positions 6 and 7, eight boxes in all.
    for (int i = 0; i < 3; ++i)
        esperados << prueba << create;
    esperados << alter << alter;
    EXPECT_EQ(r.mensajes, esperados);
    // An ASSERT, because the lines below index the list and position 6 has to exist.
    ASSERT_EQ(r.avisos.size(), esperados.size());
    // The title depends on the kind of box: position 0 is a connection check, 1 a create and 6 the
    // first alter.
    EXPECT_EQ(r.avisos[0].title, QStringLiteral("NUVFCFDI"));
    EXPECT_EQ(r.avisos[1].title, QStringLiteral("NUVFACF"));
    EXPECT_EQ(r.avisos[6].title, QStringLiteral("NUVCFDI"));
    for (const auto &a : r.avisos)
        EXPECT_EQ(a.kind, ui::RecordingMessageBox::Kind::Error);
}
