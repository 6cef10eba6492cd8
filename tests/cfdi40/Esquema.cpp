#include "Esquema.h"

namespace nuv::cfdi40::prueba {

bool sembrarFactura(test::EmpresaReal &emp, db::Db &db, const db::ConnectionSettings &conexion,
                    test::EmpresaReal::Guardado *factura, QString *error)
{
    if (!emp.crear(db, conexion, error))
        return false;
    // A second branch in Monterrey; no window adds branches, so its row goes in as stored.
    if (!db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, CP, REGIMEN) VALUES (?, ?, ?)"),
                 {QStringLiteral("2"), QStringLiteral("64000"), QStringLiteral("621")})) {
        *error = QStringLiteral("SUCURSALES: ") + db.lastError();
        return false;
    }
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("HON-1"), QStringLiteral("1"), {}},
                {QStringLiteral("TOR-1"), QStringLiteral("10"), QStringLiteral("50")}};
    *factura = emp.captura(c, error);
    return factura->folio > 0;
}

} // namespace nuv::cfdi40::prueba
