/*
 * Before each test this builds a test database, a company in it and a fake PAC, then points the
 * company at that PAC so that generated invoices are stamped there. Tests reach the data through
 * db() and pass m_ganchos when they generate, while m_mensajes records message boxes.
 */
#pragma once
// A company on the engine under test that stamps against the fake PAC: the
// ground on which the addenda windows search documents and splice blocks.

#include "ApoyoTimbrado.h"
#include "platform/ui/MessageBox.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <gtest/gtest.h>

#include <memory>

namespace nuv::addenda {

class EmpresaAddenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        NUV_REQUIRE_SAT();
        ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
        QString skip, e;
        m_base = test::TestDatabase::create(&skip);
        if (!m_base)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(m_emp.crear(*m_base, &e)) << e.toStdString();
        ASSERT_TRUE(m_pac.start());
        ASSERT_TRUE(m_emp.apuntaA(m_pac, &e)) << e.toStdString();
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        m_ctx = m_emp.contexto();
        // The hook keeps a pointer to the fixture and reads m_ctx at call time.
        m_ganchos.timbrar = [this](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(m_ctx, serie, folio); };
    }
    db::Db &db() { return m_emp.db(); }

    // Declared first, so destroyed last, after the company that lives in it.
    std::unique_ptr<test::TestDatabase> m_base;
    test::EmpresaTimbrado m_emp;
    test::FakeAteb m_pac;
    stamping::ContextoPac m_ctx;
    cfdi40::GanchosGeneracion m_ganchos;
    ui::ScopedRecordingMessages m_mensajes;
};

} // namespace nuv::addenda
