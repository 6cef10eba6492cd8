#include "Esquema.h"

#include "support/TestPaths.h"

namespace nuv::cfdi40::prueba {

bool sembrarFactura(test::EmpresaReal &emp, db::Db &db, const db::ConnectionSettings &conexion,
                    test::EmpresaReal::Guardado *factura, QString *error)
{
    if (!emp.crear(db, conexion, error))
        return false;
    // A second branch in Monterrey; no window adds branches, so its row goes in as stored.
    // The issuer is a company (RFC of 12): its regimes are a company's.
    if (!db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, CP, REGIMEN) VALUES (?, ?, ?)"),
                 {QStringLiteral("2"), QStringLiteral("64000"), QStringLiteral("626")})) {
        *error = QStringLiteral("SUCURSALES: ") + db.lastError();
        return false;
    }
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("HON-1"), QStringLiteral("1"), {}},
                {QStringLiteral("TOR-1"), QStringLiteral("10"), QStringLiteral("50")}};
    *factura = emp.captura(c, error);
    return factura->folio > 0;
}

void ConFacturaGuardada::SetUp()
{
    QString skip;
    m_base = test::TestDatabase::create(&skip);
    if (!m_base)
        GTEST_SKIP() << skip.toStdString();
    if (test::satDir().isEmpty())
        GTEST_SKIP() << "../shared/sat is not present: the company's catalogues come from it";
    QString e;
    ASSERT_TRUE(sembrarFactura(m_emp, db(), m_base->settings(), &m_factura, &e)) << e.toStdString();
}

} // namespace nuv::cfdi40::prueba
