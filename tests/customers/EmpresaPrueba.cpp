/*
 * Gives each test of the fixture a company database to work on: SetUp opens the test database,
 * copies a company into it, empties the recorded messages and loads a few catalogue rows. The
 * order matters, since db() reaches through the pointer that SetUp fills first, and the inserts
 * need the tables of the copied company. Each row passes through ins, which turns a refused insert
 * into a test failure with the engine's own message.
 */
#include "EmpresaPrueba.h"

#include "../catalogs40/Fixture40.h"

namespace nuv::test {

void EmpresaPrueba::SetUp()
{
    QString skip;
    t = TestDatabase::create(&skip);
    // With no database to be had, the test is skipped with the reason given, and the macro returns
    // before db() could reach through a null pointer.
    if (!t)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(catalogs40::fixture::copyOfCompany40(db()));
    mensajes.box.clear();
    // Codes are bound as text, so that "01" keeps its leading zero.
    const QList<std::pair<QString, QVariantList>> filas = {
        {"INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES (?, ?)", {"01", "Efectivo"}},
        {"INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES (?, ?)", {"03", "Transferencia electrónica de fondos"}},
        {"INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES (?, ?)", {"601", "General de Ley Personas Morales"}},
        {"INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES (?, ?)", {"612", "Personas Físicas con Actividades Empresariales y Profesionales"}},
        {"INSERT INTO CAT_PAIS (C_PAIS, DESCRIPCION) VALUES (?, ?)", {"MEX", "México"}},
        {"INSERT INTO CAT_PAIS (C_PAIS, DESCRIPCION) VALUES (?, ?)", {"USA", "Estados Unidos (los)"}},
        {"INSERT INTO CAT_CLAVEPRODSERV (C_CLAVEPRODSERV, DESCRIPCION) VALUES (?, ?)", {"01010101", "No existe en el catálogo"}},
        {"INSERT INTO CAT_CLAVEPRODSERV (C_CLAVEPRODSERV, DESCRIPCION) VALUES (?, ?)", {"43211503", "Computadores notebook"}},
        {"INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES (?, ?)", {"H87", "Pieza"}},
        {"INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES (?, ?)", {"E48", "Unidad de servicio"}},
        {"INSERT INTO CAT_OBJETOIMP (C_OBJETOIMP, DESCRIPCION) VALUES (?, ?)", {"01", "No objeto de impuesto."}},
        {"INSERT INTO CAT_OBJETOIMP (C_OBJETOIMP, DESCRIPCION) VALUES (?, ?)", {"02", "Sí objeto de impuesto."}},
        {"INSERT INTO CAT_IMPUESTO (C_IMPUESTO, DESCRIPCION) VALUES (?, ?)", {"002", "IVA"}},
        {"INSERT INTO CAT_IMPUESTO (C_IMPUESTO, DESCRIPCION) VALUES (?, ?)", {"001", "ISR"}},
    };
    // A failed assertion leaves only ins, so the loop goes on to the next row; googletest still
    // does not run the test body after it.
    for (const auto& [sql, p] : filas)
        ins(sql, p);
}

void EmpresaPrueba::ins(const QString& sql, const QVariantList& p)
{
    ASSERT_TRUE(db().exec(sql, p)) << db().lastError().toStdString();
}

} // namespace nuv::test
