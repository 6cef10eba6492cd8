// The whole schema chain as the program puts it together: every module's
// step on a new company database, then once more on the up-to-date one.

#include "empresa_real/CadenaEsquema.h"
#include "support/TestDb.h"

#include "app/Modulos.h"
#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"

#include <gtest/gtest.h>

using namespace nuv;

using test::CorreCadena;
using Corrida = test::CorridaCadena;

TEST(CadenaCompleta, NewCompanyDatabaseIsBroughtUpToDateWithoutErrorsAndThenLeftAlone)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    QString error;
    ASSERT_TRUE(test::CreaCentralYEmpresa(db, t->settings(), 2, &error)) << error.toStdString();

    for (const QString& base : {shell::kBaseDatosCentral, company::NombreBaseDatosEmpresa(2)}) {
        const Corrida primera = CorreCadena(db, base);
        EXPECT_TRUE(primera.mensajes.isEmpty()) << base.toStdString() << ": "
                                                << primera.mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(primera.sentencias, 0);
        // A table created by a later step is widened by an earlier one at
        // the next load; from then on a load only probes.
        CorreCadena(db, base);
        const Corrida otra = CorreCadena(db, base);
        EXPECT_TRUE(otra.mensajes.isEmpty()) << otra.mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(otra.sentencias, 0) << base.toStdString() << " is changed again on every load: "
                                      << otra.log.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

// The engine's plan of a statement, lower case, one line per step. On
// PostgreSQL a sequential scan is ruled out, so an index shows whenever one
// can answer the statement (empty tables are scanned otherwise).
QString plan(db::Db& db, const QString& sql)
{
    QStringList lineas;
    if (db.engine() == db::Engine::SQLite) {
        db::Query q = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        while (q.next())
            lineas << q.text(QStringLiteral("detail"));
    } else {
        EXPECT_TRUE(db.exec(QStringLiteral("SET enable_seqscan = off")));
        db::Query q = db.query(QStringLiteral("EXPLAIN ") + sql);
        while (q.next())
            lineas << q.text(QStringLiteral("QUERY PLAN"));
        EXPECT_TRUE(db.exec(QStringLiteral("SET enable_seqscan = on")));
    }
    return lineas.join(u'\n').toLower();
}

} // namespace

TEST(CadenaCompleta, LookUpsByKeyUseAnIndexOnNewAndExistingCompanies)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    QString error;
    ASSERT_TRUE(test::CreaCentralYEmpresa(db, t->settings(), 2, &error)) << error.toStdString();
    const QString base = company::NombreBaseDatosEmpresa(2);
    // The second load finishes what the first created (see above).
    CorreCadena(db, base);
    CorreCadena(db, base);

    // Statements as the program runs them: one document's rows, its
    // electronic data by UUID, catalogue keys.
    const struct {
        const char* sql;
        const char* indice;
    } consultas[] = {
        {"SELECT * FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = 1", "ix_facturas_serie_folio"},
        {"SELECT * FROM DETFAC WHERE SERIE = 'A' AND FOLIO = 1 ORDER BY PARTIDA", "ix_detfac_serie_folio"},
        {"SELECT * FROM DETNCRED WHERE SERIE = 'A' AND FOLIO = 1", "ix_detncred_serie_folio"},
        {"SELECT * FROM IMPUESTOS WHERE FOLIO = 1 AND SERIE = 'A'", "ix_impuestos_serie_folio"},
        {"SELECT * FROM COMP_RELACIONADOS WHERE SERIE = 'A' AND FOLIO = 1 ORDER BY TIPORELACION, UUID",
         "ix_comp_relacionados_serie_folio"},
        {"SELECT * FROM DATOSELECTRONICA WHERE UUID = 'X'", "ix_datoselectronica_uuid"},
        {"SELECT * FROM PAGOS_DETDR WHERE SERIE = 'A' AND FOLIO = 1", "ix_pagos_detdr_serie_folio"},
        {"SELECT C_ESTADO FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = '06600'", "ix_cat_codigopostal_c_codigopostal"},
        {"SELECT * FROM CAT_COLONIA WHERE CLAVECP = '06600'", "ix_cat_colonia_clavecp"},
        {"SELECT * FROM CAT_CLAVEPRODSERV WHERE C_CLAVEPRODSERV = '01010101'", "ix_cat_claveprodserv_c_claveprodserv"},
        {"SELECT * FROM TEMP_IMPUESTOS WHERE FOLIO_TEMP = 1 AND QUIEN = 'ANA'", "ix_temp_impuestos_folio_temp_quien"},
    };
    auto revisa = [&] {
        for (const auto& c : consultas) {
            const QString p = plan(db, QString::fromLatin1(c.sql));
            EXPECT_TRUE(p.contains(QLatin1String(c.indice))) << c.sql << "\n" << p.toStdString();
        }
    };
    revisa();

    // A database brought up to date before the indexes existed gets them at
    // its next load, and the load after that only probes.
    for (const char* i : {"IX_DETFAC_SERIE_FOLIO", "IX_CAT_COLONIA_CLAVECP"})
        ASSERT_TRUE(db.exec(QStringLiteral("DROP INDEX ") + QLatin1String(i))) << db.lastError().toStdString();
    const Corrida repara = CorreCadena(db, base);
    EXPECT_TRUE(repara.mensajes.isEmpty()) << repara.mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(repara.sentencias, 2) << repara.log.join(QLatin1Char('\n')).toStdString();
    revisa();
    EXPECT_EQ(CorreCadena(db, base).sentencias, 0);
}
