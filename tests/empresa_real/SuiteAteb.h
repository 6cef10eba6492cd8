#pragma once
// A suite's company with its PAC account on a local Ateb service, made once
// for the whole suite (the catalogues make a company slow to create).

#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "platform/db/Db.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <gtest/gtest.h>

#include <memory>

namespace nuv::test {

class SuiteEmpresaAteb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the catalogues need it");
            return;
        }
        if (!TestTls::instance()) {
            s_error = TestTls::error();
            return;
        }
        s_base = TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        s_emp = std::make_unique<EmpresaTimbrado>();
        s_pac = std::make_unique<FakeAteb>();
        QString e;
        if (!s_emp->crear(*s_base, &e) || !s_pac->start() || !s_emp->apuntaA(*s_pac, &e))
            s_error = e.isEmpty() ? QStringLiteral("fake PAC did not start") : e;
    }
    static void TearDownTestSuite()
    {
        s_emp.reset();
        s_pac.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        s_pac->setModo(FakeAteb::Modo::Timbrar);
    }
    void TearDown() override { stamping::RegistrarClientePac(stamping::kPacAteb, {}); }

    db::Db &db() { return s_emp->db(); }
    EmpresaReal &emp() { return s_emp->empresa(); }

    static inline std::unique_ptr<TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaTimbrado> s_emp;
    static inline std::unique_ptr<FakeAteb> s_pac;
    static inline QString s_skip, s_error;
};

} // namespace nuv::test
