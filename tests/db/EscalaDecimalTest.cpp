// A NUMERIC(p,s) column keeps the same digits on both engines: more decimals
// than declared are rounded half away from zero, an integer part that does
// not fit is refused, whatever the statement form that binds the value.

#include "support/TestDb.h"

#include "platform/text/Decimal.h"

using nuv::db::Db;
using nuv::text::Decimal;

namespace {

QString leido(Db& db, const QString& columna, int id)
{
    return Decimal::fromVariant(db.scalar(QStringLiteral("SELECT %1 FROM T WHERE ID = ?").arg(columna), {id})).toString();
}

} // namespace

TEST(EscalaDecimal, BoundValuesTakeTheDeclaredScaleOrAreRefused)
{
    NUV_TEST_DATABASE(t);
    Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("E1")) && db.use(QStringLiteral("E1")));
    ASSERT_TRUE(db.execDdl(QStringLiteral("CREATE TABLE [dbo].[T]([ID] [int] NULL, [TC] [decimal](19, 6) NULL, "
                                          "[IMP] [decimal](19, 2) NULL, [NOTA] [varchar](50) NULL) ON [PRIMARY]")));

    struct Caso {
        const char* nombre;
        QVariant valor;
        const char* tc; // read back from TC; nullptr: refused
    };
    const Caso casos[] = {
        {"exact six decimals", QStringLiteral("17.123456"), "17.123456"},
        {"seventh decimal rounds up", QStringLiteral("17.1234565"), "17.123457"},
        {"seventh decimal rounds down", QStringLiteral("17.1234564"), "17.123456"},
        {"negative half away from zero", QStringLiteral("-1.0000005"), "-1.000001"},
        {"a double", QVariant(0.1234567), "0.123457"},
        {"a Decimal", QVariant::fromValue(Decimal::fromString(QStringLiteral("2.00000049"))), "2"},
        {"an integer", QVariant(qint64(42)), "42"},
        {"largest integer part", QStringLiteral("9999999999999"), "9999999999999"},
        {"integer part too long", QStringLiteral("10000000000000"), nullptr},
        {"rounds into overflow", QStringLiteral("9999999999999.9999995"), nullptr},
    };
    int id = 0;
    for (const Caso& c : casos) {
        ++id;
        const bool ok = db.exec(QStringLiteral("INSERT INTO T (ID, TC, NOTA) VALUES (?, ?, 'a?b')"), {id, c.valor});
        if (!c.tc) {
            EXPECT_FALSE(ok) << c.nombre;
            continue;
        }
        ASSERT_TRUE(ok) << c.nombre << ": " << db.lastError().toStdString();
        EXPECT_EQ(leido(db, QStringLiteral("TC"), id), QString::fromLatin1(c.tc)) << c.nombre;
    }

    // UPDATE ... SET, with a quoted '?' before the placeholders and the WHERE
    // values left alone; a column of another scale takes its own.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE T SET NOTA = 'x?', IMP = ?, TC = ? WHERE ID = ?"),
                        {QStringLiteral("2.125"), QStringLiteral("1.9999996"), 1}))
        << db.lastError().toStdString();
    EXPECT_EQ(leido(db, QStringLiteral("IMP"), 1), "2.13");
    EXPECT_EQ(leido(db, QStringLiteral("TC"), 1), "2");
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE T SET IMP = ? WHERE ID = ?"), {QStringLiteral("123456789012345678"), 1}));
    EXPECT_EQ(leido(db, QStringLiteral("IMP"), 1), "2.13");
}
