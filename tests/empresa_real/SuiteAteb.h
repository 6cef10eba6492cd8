/*
 * Shares one company and one fake PAC among the tests of a suite through static members. Suite
 * setup records why it could not finish, and each test's SetUp turns that into a failure or a skip
 * before it touches the service.
 */
#pragma once
// A suite's company with its PAC account on a local Ateb service, made once
// for the whole suite (the catalogues make a company slow to create).

#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "PreparaEmpresa.h"

#include "platform/db/Db.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"

#include <gtest/gtest.h>

#include <memory>

namespace nuv::test {

class SuiteEmpresaAteb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_emp = std::make_unique<EmpresaTimbrado>();
        const Preparacion p = PrepararEmpresa(s_base, *s_emp);
        s_skip = p.omitir;
        s_error = p.error;
        // Leaves s_pac null, which is why SetUp must check both texts before using it.
        if (!p.omitir.isEmpty() || !p.error.isEmpty())
            return;
        s_pac = std::make_unique<FakeAteb>();
        if (!s_pac->start())
            s_error = QStringLiteral("fake PAC did not start");
        else if (QString e; !s_emp->apuntaA(*s_pac, &e))
            s_error = e;
    }
    static void TearDownTestSuite()
    {
        // The company goes first, while the service it points to and the database it was made on
        // still exist.
        s_emp.reset();
        s_pac.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        // The service is shared, so a mode set by the previous test is undone here.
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
