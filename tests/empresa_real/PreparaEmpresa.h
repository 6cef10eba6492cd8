#pragma once
// The start of a test on a real company: the SAT catalogues, the test CA, a
// fresh database and the company made through the schema chain.

#include "ApoyoTimbrado.h"

#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <memory>

namespace nuv::test {

struct Preparacion {
    QString omitir; // why the test cannot run here (skip)
    QString error;  // why it failed
};

inline Preparacion PrepararEmpresa(std::unique_ptr<TestDatabase> &t, EmpresaTimbrado &emp)
{
    if (satDir().isEmpty())
        return {QStringLiteral("../shared/sat is not present: the catalogues and the SAT check need it"), {}};
    if (!TestTls::instance())
        return {{}, TestTls::error()};
    QString omitir;
    t = TestDatabase::create(&omitir);
    if (!t)
        return {omitir, {}};
    QString e;
    if (!emp.crear(*t, &e))
        return {{}, e.isEmpty() ? QStringLiteral("the company could not be made") : e};
    return {};
}

} // namespace nuv::test
