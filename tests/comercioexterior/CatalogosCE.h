/*
 * Fills the foreign-trade catalogue tables of a test database with a small fixed set of rows, one
 * INSERT at a time through the Db it is given. The suite setup calls it once, after the company
 * has been created, and keeps the returned text; every test's SetUp then asserts that text is
 * empty, so one failed row fails the tests instead of leaving them with a partial catalogue.
 */
#pragma once
// Foreign-trade catalogue rows the export documents of these tests use.

#include "platform/db/Db.h"

#include <QStringList>
#include <QVariantList>

namespace nuv::test {

// The foreign-trade catalogue rows the documents use, keys as the
// SAT's lists hold them.
inline QString CatalogosCE(db::Db &db)
{
    // The tests depend on these exact rows, not just on their presence. Postal codes 06300 and
    // 64000 must have two colonias each, since the look-ups are checked by count and by first
    // name, and unit 06 must exist beside the fraction's own 01 so that picking it can be refused.
    const struct {
        const char *sql;
        // One value per placeholder, in column order. Keys stay text so that leading zeros
        // survive: municipality "015" must reach the XML as 015, not 15.
        QStringList v;
    } filas[] = {
        {"INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES (?, ?, ?)", {"CMX", "MEX", "Ciudad de México"}},
        {"INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES (?, ?, ?)", {"NLE", "MEX", "Nuevo León"}},
        {"INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES (?, ?, ?)", {"AR", "USA", "Arkansas"}},
        {"INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES (?, ?, ?)", {"TX", "USA", "Texas"}},
        {"INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES (?, ?, ?)", {"ON", "CAN", "Ontario"}},
        {"INSERT INTO CAT_MUNICIPIO (C_MUNICIPIO, C_ESTADO, C_DESCRIPCION) VALUES (?, ?, ?)", {"015", "CMX", "Cuauhtémoc"}},
        {"INSERT INTO CAT_MUNICIPIO (C_MUNICIPIO, C_ESTADO, C_DESCRIPCION) VALUES (?, ?, ?)", {"039", "NLE", "Monterrey"}},
        {"INSERT INTO CAT_LOCALIDAD (C_LOCALIDAD, C_ESTADO, C_DESCRIPCION) VALUES (?, ?, ?)", {"01", "CMX", "Ciudad de México"}},
        {"INSERT INTO CAT_LOCALIDAD (C_LOCALIDAD, C_ESTADO, C_DESCRIPCION) VALUES (?, ?, ?)", {"07", "NLE", "Monterrey"}},
        {"INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES (?, ?, ?)", {"0001", "06300", "Centro"}},
        {"INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES (?, ?, ?)", {"0013", "06300", "Guerrero"}},
        {"INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES (?, ?, ?)", {"1034", "64000", "Monterrey Centro"}},
        {"INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES (?, ?, ?)", {"1040", "64000", "Obispado"}},
        {"INSERT INTO CAT_CLAVEPEDIMENTO (C_CLAVEPEDIMENTO, C_DESCRIPCION) VALUES (?, ?)", {"A1", "Importación o exportación definitiva"}},
        {"INSERT INTO CAT_INCOTERM (C_INCOTERM, DESCRIPCION) VALUES (?, ?)", {"FOB", "Libre a bordo"}},
        // The fraction with its unit (UMT) as the SAT's list gives it: kilo.
        {"INSERT INTO CAT_FRACCIONARANCELARIA (C_FRACCIONARANCELARIA, C_DESCRIPCION, C_UNIDAD) VALUES (?, ?, ?)",
         {"7318159901", "Reconocibles para naves aéreas", "01"}},
        {"INSERT INTO CAT_UNIDADADUANA (C_UNIDADMEDIDA, C_DESCRIPCION) VALUES (?, ?)", {"01", "KILO"}},
        {"INSERT INTO CAT_UNIDADADUANA (C_UNIDADMEDIDA, C_DESCRIPCION) VALUES (?, ?)", {"06", "PIEZA"}},
        {"INSERT INTO CAT_UNIDADADUANA (C_UNIDADMEDIDA, C_DESCRIPCION) VALUES (?, ?)", {"99", "SERVICIO"}},
        {"INSERT INTO CAT_MOTIVOTRASLADO (C_MOTIVOTRASLADO, C_DESCRIPCION) VALUES (?, ?)", {"02", "Reubicación de mercancías propias"}},
        {"INSERT INTO CAT_MOTIVOTRASLADO (C_MOTIVOTRASLADO, C_DESCRIPCION) VALUES (?, ?)", {"05", "Propiedad de terceros"}},
    };
    for (const auto &f : filas) {
        // Built anew for each row, because rows bind two or three values and leftovers would shift
        // the next statement's parameters.
        QVariantList p;
        for (const QString &x : f.v)
            p << x;
        // Stops at the first failure and reads the error before another statement runs; rows
        // already inserted are not undone here.
        if (!db.exec(QString::fromUtf8(f.sql), p))
            return db.lastError();
    }
    // An empty text means every row went in.
    return QString();
}


} // namespace nuv::test
