// Local-tax and INE tables on a company database made by the program's
// whole chain, their upgrade from older layouts, and the INE entity names.

#include "../app/BaseCadena.h"
#include "support/TestDb.h"

#include "complements/EntidadesINE.h"
#include "complements/EsquemaComplementos.h"
#include "complements/ImpLocales.h"
#include "complements/Staging.h"
#include "complements/TablasComplementos.h"
#include "platform/text/Decimal.h"

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::complements;

namespace {

QStringList columnas(db::Db& db, const QString& tabla)
{
    QStringList out;
    for (const db::ColumnInfo& c : db.columns(tabla))
        out << c.name.toUpper();
    return out;
}

QString escala(db::Db& db, const QString& tabla, const QString& columna)
{
    const auto c = db.columnInfo(tabla, columna);
    return c ? QStringLiteral("%1,%2").arg(c->precision).arg(c->scale) : QStringLiteral("missing");
}

// Runs one step alone; returns the statements it ran.
int correPaso(db::Db& db, void (*paso)(shell::SchemaContext&), QStringList* mensajes = nullptr)
{
    ui::ScopedRecordingMessages rec;
    shell::SchemaContext ctx(db);
    paso(ctx);
    if (mensajes)
        *mensajes = rec.box.texts();
    return ctx.statements();
}

QString texto(db::Db& db, const QString& sql)
{
    return text::Decimal::fromVariant(db.scalar(sql)).toString();
}

} // namespace

TEST(TablasComplementos, ChainMakesTablesWithTwinsThatCopyByPosition)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    QString error;
    ASSERT_TRUE(prueba::EmpresaDeCadena(db, t->settings(), &error)) << error.toStdString();

    const QStringList impLocales = columnas(db, QStringLiteral("IMPLOCALES"));
    EXPECT_EQ(impLocales, TablaImpLocales().nombresColumnas());
    const QStringList llave{QStringLiteral("FOLIO_TEMP"), QStringLiteral("QUIEN")};
    EXPECT_EQ(columnas(db, QStringLiteral("TEMP_IMPLOCALES")), llave + impLocales);
    EXPECT_EQ(columnas(db, QStringLiteral("TEMP_REGINE")), llave + columnas(db, QStringLiteral("REGINE")));
    EXPECT_EQ(columnas(db, QStringLiteral("REGINE")).size(), 9);
    for (const char* tabla : {"IMPLOCALES", "TEMP_IMPLOCALES"}) {
        EXPECT_EQ(escala(db, QString::fromLatin1(tabla), QStringLiteral("TASARETENCIONES")), QStringLiteral("19,6")) << tabla;
        EXPECT_EQ(escala(db, QString::fromLatin1(tabla), QStringLiteral("TASATRASLADADOS")), QStringLiteral("19,2")) << tabla;
    }

    // Up to date: both steps only probe.
    EXPECT_EQ(correPaso(db, &CrearTablasImpLocales), 0);
    EXPECT_EQ(correPaso(db, &CrearTablasINE), 0);

    // The save copies the capture's staged rows, columns named; the rates
    // keep their scale (a transfer rate 2.125 reads back as 2.13, a
    // withholding rate keeps six decimals).
    const QString staged = QStringLiteral("INSERT INTO TEMP_IMPLOCALES (FOLIO_TEMP, QUIEN, SERIE, FOLIO, VERSION, TOTALTRASLADADOS, "
                                          "IMPORTETRASLADADOS, TASATRASLADADOS, DESCTRASLADADOS, TOTALRETENCIONES, "
                                          "IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES) "
                                          "VALUES (1, 'ANA', '', 0, '1.0', ?, ?, ?, ?, ?, ?, ?, ?)");
    ASSERT_TRUE(db.exec(staged, {QStringLiteral("21.25"), QStringLiteral("21.25"), QStringLiteral("2.125"), QStringLiteral("ISH"),
                                 0, 0, 0, QStringLiteral("")}))
        << db.lastError().toStdString();
    ASSERT_TRUE(db.exec(staged, {0, 0, 0, QStringLiteral(""), QStringLiteral("12.5"), QStringLiteral("12.5"),
                                 QStringLiteral("1.234567"), QStringLiteral("CEDULAR")}))
        << db.lastError().toStdString();
    ASSERT_TRUE(GuardarImpLocales(db, {1, QStringLiteral("ANA")}, QStringLiteral("A"), 7, &error)) << error.toStdString();
    EXPECT_EQ(texto(db, QStringLiteral("SELECT TASATRASLADADOS FROM IMPLOCALES WHERE DESCTRASLADADOS='ISH'")), "2.13");
    EXPECT_EQ(texto(db, QStringLiteral("SELECT TASARETENCIONES FROM IMPLOCALES WHERE DESCRETENCIONES='CEDULAR'")),
              "1.234567");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMPLOCALES WHERE SERIE='A' AND FOLIO=7")).toInt(), 2);
}

TEST(TablasComplementos, OlderTablesAreWidenedAndCompletedKeepingTheirRows)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    ASSERT_TRUE(db.createDatabase(QStringLiteral("EMPRESA1")) && db.use(QStringLiteral("EMPRESA1")));
    // The layout before the withholding rate took six decimals, and an INE
    // table whose staging twin was never created.
    QString antigua = TablaImpLocales().ddl();
    antigua.replace(QStringLiteral("TASARETENCIONES] decimal(19,6)"), QStringLiteral("TASARETENCIONES] decimal(19,2)"));
    ASSERT_TRUE(db.execDdl(antigua)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execDdl(TablaRegINE().ddl()));
    // The staging twin as it was: the final table's columns and no capture key.
    QString antiguaGemela = antigua;
    antiguaGemela.replace(QStringLiteral("[IMPLOCALES]"), QStringLiteral("[TEMP_IMPLOCALES]"));
    ASSERT_TRUE(db.execDdl(antiguaGemela)) << db.lastError().toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, TASARETENCIONES) VALUES ('A', 1, 3.5)")));
    ASSERT_EQ(escala(db, QStringLiteral("IMPLOCALES"), QStringLiteral("TASARETENCIONES")), QStringLiteral("19,2"));

    QStringList mensajes;
    correPaso(db, &CrearTablasImpLocales, &mensajes);
    correPaso(db, &CrearTablasINE, &mensajes);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    for (const char* tabla : {"IMPLOCALES", "TEMP_IMPLOCALES"})
        EXPECT_EQ(escala(db, QString::fromLatin1(tabla), QStringLiteral("TASARETENCIONES")), QStringLiteral("19,6")) << tabla;
    EXPECT_TRUE(db.tableExists(QStringLiteral("TEMP_REGINE")));
    EXPECT_TRUE(db.columnInfo(QStringLiteral("TEMP_IMPLOCALES"), QStringLiteral("FOLIO_TEMP")));
    EXPECT_TRUE(db.columnInfo(QStringLiteral("TEMP_IMPLOCALES"), QStringLiteral("QUIEN")));
    EXPECT_EQ(texto(db, QStringLiteral("SELECT TASARETENCIONES FROM IMPLOCALES WHERE SERIE='A' AND FOLIO=1")), "3.5");
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE IMPLOCALES SET TASARETENCIONES=? WHERE FOLIO=1"), {QStringLiteral("0.123456")}));
    EXPECT_EQ(texto(db, QStringLiteral("SELECT TASARETENCIONES FROM IMPLOCALES WHERE FOLIO=1")), "0.123456");
    EXPECT_EQ(correPaso(db, &CrearTablasImpLocales), 0);
    EXPECT_EQ(correPaso(db, &CrearTablasINE), 0);
}

TEST(EntidadesINE, KeysGiveTheirDisplayTextAndAnythingElseComesBackAsIs)
{
    ASSERT_EQ(EntidadesINE().size(), 38);
    EXPECT_EQ(EntidadesINE().first().clave, "AGU");
    EXPECT_EQ(EntidadesINE().last().clave, "NAC");
    const std::pair<const char*, const char*> casos[] = {
        {"AGU", "AGU - AGUASCALIENTES"},
        {"DIF", "DIF - CIUDAD DE MEXICO"},
        {"CR3", "CR3 - CIRCUNSCRIPCIÓN 3"},
        {"NAC", "NAC - NACIONAL"},
        {"QUE", "QUE - QUERETARO"},
        {"QTO", "QTO - QUERETARO"},
        {"", ""},
        {"agu", "agu"},
        {"AGU ", "AGU "},
        {"XYZ", "XYZ"},
    };
    for (const auto& [clave, esperado] : casos)
        EXPECT_EQ(NombreEntidadINE(QString::fromUtf8(clave)), QString::fromUtf8(esperado)) << clave;
}
