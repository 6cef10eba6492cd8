#pragma once
// The company database of the generation tests, made by the program itself
// (see EmpresaReal), with invoice A-1 captured and saved: HON-1 (1000, IVA
// 16 %, ISR withheld 10 %) and ten TOR-1 at 50 (IVA 16 %); branch 2 (64000, regime
// 621) is there for documents moved to it.
#include "EmpresaReal.h"

namespace nuv::cfdi40::prueba {

bool sembrarFactura(test::EmpresaReal &emp, db::Db &db, const db::ConnectionSettings &conexion,
                    test::EmpresaReal::Guardado *factura, QString *error);

} // namespace nuv::cfdi40::prueba
