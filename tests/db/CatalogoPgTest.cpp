/*
 * Compares what the database layer says about tables and columns with what PostgreSQL's
 * information_schema says about the same ones. The helpers ask the views directly, and the test
 * builds a schema with many column types, reads it both ways and matches the answers column by
 * column. A few fixed values are then checked on their own, so that agreement between the two
 * readings is not the only proof. It runs on PostgreSQL only.
 */
#include "support/TestDb.h"

using nuv::db::ColumnInfo;
using nuv::db::Db;

namespace {

// A column as PostgreSQL's own information_schema describes it, read the way
// the database layer reads its answer.
QList<ColumnInfo> segunInformationSchema(Db& db, const QString& schema, const QString& table)
{
    QList<ColumnInfo> out;
    // The two lists are compared by position, so the columns must come in the table's own order.
    auto q = db.query("SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale, is_nullable "
                      "FROM information_schema.columns WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position",
                      {schema, table});
    while (q.next()) {
        ColumnInfo c;
        c.name = q.text("column_name");
        c.declaredType = q.text("data_type");
        // The view gives NULL where a type has no such measure, as a text column has no length;
        // the field then keeps the default of ColumnInfo.
        if (!q.isNull("character_maximum_length"))
            c.length = int(q.integer("character_maximum_length"));
        if (!q.isNull("numeric_precision"))
            c.precision = int(q.integer("numeric_precision"));
        if (!q.isNull("numeric_scale"))
            c.scale = int(q.integer("numeric_scale"));
        // The view answers with the words YES and NO, not with a boolean.
        c.nullable = q.text("is_nullable") == "YES";
        out << c;
    }
    return out;
}

// The view lists tables and views alike, but not domains or enum types.
bool existeSegunInformationSchema(Db& db, const QString& schema, const QString& table)
{
    // Only the presence of a row counts: with no row the scalar is an invalid QVariant.
    return db.scalar("SELECT 1 FROM information_schema.tables WHERE table_schema = ? AND table_name = ?", {schema, table})
        .isValid();
}

} // namespace

// The layer reads tables and columns from the catalogue instead of the
// information_schema views: it must answer what the views answer, for every
// kind of column the server has.
TEST(CatalogoPg, TablasYColumnasComoLasDescribeInformationSchema)
{
    NUV_TEST_DATABASE(t);
    if (!t->isPostgres())
        GTEST_SKIP() << "the catalogue queries are PostgreSQL's";
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase("EMP") && db.use("EMP")) << db.lastError().toStdString();
    // The order is fixed: the domains and the enum come before the table that uses them, and the
    // view after it. The column borrada is made and dropped on purpose, because PostgreSQL keeps a
    // dropped column in its catalogue, marked as dropped, while information_schema hides it.
    for (const char* sql :
         {"CREATE DOMAIN emp.rfc AS varchar(13) NOT NULL", "CREATE DOMAIN emp.importe AS numeric(10,2)",
          "CREATE TYPE emp.estado AS ENUM ('A', 'C')",
          "CREATE TABLE emp.tipos (id serial PRIMARY KEY, serie varchar(25) NOT NULL, total numeric(18,6), libre numeric, "
          "folio integer, corto smallint, largo bigint, notas text, fecha timestamp, zona timestamptz, dia date, img bytea, "
          "real4 real, real8 double precision, activo boolean, clave char(3), bits bit(5), varbits varbit(9), "
          "sinlargo varchar, lista varchar(7)[], rfc emp.rfc, monto emp.importe, estado emp.estado, borrada int)",
          "ALTER TABLE emp.tipos DROP COLUMN borrada", "CREATE VIEW emp.vista AS SELECT id, serie FROM emp.tipos"})
        ASSERT_TRUE(db.exec(sql)) << sql << ": " << db.lastError().toStdString();

    // The view is asked with the lower-case name PostgreSQL stores, the layer with the upper-case
    // one the program uses.
    for (const QString tabla : {"tipos", "vista"}) {
        const QList<ColumnInfo> esperado = segunInformationSchema(db, "emp", tabla);
        const QList<ColumnInfo> leido = db.columns(tabla.toUpper());
        // Must stop the test when it fails, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(leido.size(), esperado.size()) << tabla.toStdString();
        for (int i = 0; i < esperado.size(); ++i) {
            const ColumnInfo& e = esperado[i];
            const ColumnInfo& l = leido[i];
            SCOPED_TRACE(e.name.toStdString());
            EXPECT_EQ(l.name, e.name);
            // The layer names the types its own way (VARCHAR, CHAR, TIMESTAMP, upper case).
            const QString tipo = e.declaredType == "character varying" ? "VARCHAR"
                                 : e.declaredType == "character"       ? "CHAR"
                                 : e.declaredType.startsWith("timestamp") ? "TIMESTAMP"
                                                                          : e.declaredType.toUpper();
            EXPECT_EQ(l.declaredType, tipo);
            EXPECT_EQ(l.length, e.length);
            // Compared for NUMERIC alone, because information_schema also gives a precision for
            // integer and floating types, counted in bits.
            if (tipo == "NUMERIC") {
                EXPECT_EQ(l.precision, e.precision);
                EXPECT_EQ(l.scale, e.scale);
            }
            EXPECT_EQ(l.nullable, e.nullable);
        }
    }
    EXPECT_EQ(db.columnInfo("TIPOS", "SERIE")->length, 25);
    // The table declares this column only as emp.rfc, so both the 13 and the NOT NULL come from
    // the domain.
    EXPECT_EQ(db.columnInfo("TIPOS", "RFC")->length, 13);
    EXPECT_FALSE(db.columnInfo("TIPOS", "RFC")->nullable);
    EXPECT_EQ(db.columnInfo("TIPOS", "MONTO")->scale, 2);
    EXPECT_FALSE(db.columnInfo("TIPOS", "BORRADA").has_value());

    // "nada" names nothing at all, while "rfc" and "estado" name types: neither may pass for a
    // table.
    for (const QString tabla : {"tipos", "vista", "nada", "rfc", "estado"})
        EXPECT_EQ(db.tableExists(tabla.toUpper()), existeSegunInformationSchema(db, "emp", tabla)) << tabla.toStdString();
    EXPECT_TRUE(db.tableExists("TIPOS"));
    EXPECT_TRUE(db.tableExists("emp.VISTA"));
    // The schema written before the name counts: a table of emp is not found under another schema.
    EXPECT_FALSE(db.tableExists("otra.TIPOS"));
}
