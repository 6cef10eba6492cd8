#pragma once
// The company database of the generation tests, made by the program itself
// (see EmpresaReal), with invoice A-1 captured and saved: HON-1 (1000, IVA
// 16 %, ISR withheld 10 %) and ten TOR-1 at 50 (IVA 16 %); branch 2 (64000, regime
// 621) is there for documents moved to it.
#include "EmpresaReal.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace nuv::cfdi40::prueba {

bool sembrarFactura(test::EmpresaReal &emp, db::Db &db, const db::ConnectionSettings &conexion,
                    test::EmpresaReal::Guardado *factura, QString *error);

// A test that starts from that database on the engine under test; skipped
// when the engine or ../shared/sat is not there.
class ConFacturaGuardada : public ::testing::Test {
protected:
    void SetUp() override;
    db::Db &db() { return m_base->db(); }

    std::unique_ptr<test::TestDatabase> m_base;
    test::EmpresaReal m_emp;
    test::EmpresaReal::Guardado m_factura;
};

} // namespace nuv::cfdi40::prueba
