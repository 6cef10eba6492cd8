/*
 * Prepares the database the line tests run on and gives them two shortcuts over it. SetUp creates
 * the database, copies the company tables into it, then fills the tax, customs, unit and product
 * catalogues from CSV files and short lists written here. All of it goes through db(), so the
 * database has to exist first; if it cannot be created, the test is skipped. Derived fixtures must
 * check for a skip or failure before adding their own setup.
 */
#include "LineasFixture.h"

namespace nuv::lines::test {

namespace fx = nuv::catalogs40::fixture;

void LineasDb::SetUp()
{
    NUV_REQUIRE_SAT();
    QString skip;
    t = nuv::test::TestDatabase::create(&skip);
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(fx::copyOfCompany40(db()));
    fx::fillFromCsv(db(), "CAT_IMPUESTO", "C_IMPUESTO", "cfdi_40_impuestos.csv");
    fx::fillFromCsv(db(), "CAT_OBJETOIMP", "C_OBJETOIMP", "cfdi_40_objetos_impuestos.csv");
    fx::fillFromCsv(db(), "CAT_ADUANA", "C_ADUANA", "cfdi_40_aduanas.csv");
    for (const auto& r : fx::readCsv(fx::satCatalogue("cfdi_40_tipos_factores.csv")))
        ASSERT_TRUE(db().exec("INSERT INTO CAT_TIPOFACTOR (C_TIPOFACTOR) VALUES (?)", {r["id"]}));
    // The table stores "Sí" or "No" where the CSV has flags; anything other than "1" becomes "No".
    const auto siNo = [](const QString& v) { return v == QLatin1String("1") ? QStringLiteral("Sí") : QStringLiteral("No"); };
    // The CSV's "valor" goes into the maximum column, for fixed rates as well as for ranges.
    for (const auto& r : fx::readCsv(fx::satCatalogue("cfdi_40_reglas_tasa_cuota.csv")))
        ASSERT_TRUE(db().exec("INSERT INTO CAT_TASAOCUOTA (RANGOOFIJO, C_TASAOCUOTA_VALORMINIMO, C_TASAOCUOTA_VALORMAXIMO, "
                              "IMPUESTO, FACTOR, TRASLADO, RETENCION) VALUES (?, ?, ?, ?, ?, ?, ?)",
                              {r["tipo"], r["minimo"], r["valor"], r["impuesto"], r["factor"], siNo(r["traslado"]),
                               siNo(r["retencion"])}))
            << db().lastError().toStdString();
    // Only the first 30 patents are loaded.
    int n = 0;
    for (const auto& r : fx::readCsv(fx::satCatalogue("cfdi_40_patentes_aduanales.csv")))
        if (n++ < 30)
            ASSERT_TRUE(db().exec("INSERT INTO CAT_PATENTEADUANAL (C_PATENTEADUANAL) VALUES (?)", {r["id"]}));
    // The pair 24 and 3001 goes in twice, so lookups by office meet a duplicate.
    for (const auto& [aduana, patente] : {std::pair{"24", "3001"}, std::pair{"24", "3001"}, std::pair{"24", "1627"},
                                          std::pair{"16", "0074"}})
        ASSERT_TRUE(db().exec("INSERT INTO CAT_NUMPEDIMENTOADUANA (C_ADUANA, PATENTE) VALUES (?, ?)",
                              {QString::fromLatin1(aduana), QString::fromLatin1(patente)}));
    for (const auto& r : fx::readCsv(fx::satCatalogue("cfdi_40_claves_unidades.csv")))
        if (r["id"] == "H87" || r["id"] == "E48" || r["id"] == "ACT" || r["id"] == "KGM")
            ASSERT_TRUE(db().exec("INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES (?, ?)", {r["id"], r["texto"]}));
    // The product catalogue is too large to ship: a few keys of its pattern.
    for (const auto& [clave, texto] : {std::pair{"01010101", "No existe en el catálogo"},
                                       std::pair{"43211507", "Computadoras de escritorio"},
                                       std::pair{"81112106", "Proveedores de servicios de aplicación"}})
        ASSERT_TRUE(db().exec("INSERT INTO CAT_CLAVEPRODSERV (C_CLAVEPRODSERV, DESCRIPCION) VALUES (?, ?)",
                              {QString::fromLatin1(clave), QString::fromUtf8(texto)}));
}

qint64 LineasDb::cuenta(const QString& sql, const QVariantList& params)
{
    return db().scalar(sql, params).toLongLong();
}

// Only the discount description varies. Taking a QVariant lets a test store NULL as well as text.
bool LineasDb::agregaComputadora(const QVariant& descripDescuento)
{
    return db().exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, UNIDAD, PRECIO, PGRAVADO, PDESCUENTO, "
                                    "DESCRIPDESCUENTO, CLAVEPRODSERV, CLAVEUNIDAD, OBJETOIMP) VALUES ('PC-01', "
                                    "'COMPUTADORA', 'PZA', 1000, 16, 0, ?, '43211507', 'H87', '02')"),
                     {descripDescuento});
}

} // namespace nuv::lines::test
