#pragma once
#include <QByteArray>
#include <QString>

namespace nuv::test {

// Folder of the SAT reference material (../shared/sat beside the checkout),
// or an empty string when it is not there.
QString satDir();
// Root of the source tree.
QString sourceDir();
// The checker of printed pages (../shared/pdf/overprints), or an empty
// string when it is not there.
QString overprintsTool();
// The whole content of a file, or nothing when it cannot be read.
QByteArray lee(const QString &ruta);

} // namespace nuv::test

// Skips the current test with a message when ../shared is absent.
#define NUV_REQUIRE_SAT()                                                          \
    do {                                                                           \
        if (nuv::test::satDir().isEmpty())                                         \
            GTEST_SKIP() << "../shared/sat is not present; SAT checks skipped";   \
    } while (0)

// Runs a fixture step that may skip the test (NUV_REQUIRE_SAT inside it):
// a fatal failure or a skip ends the test here.
#define NUV_PREPARA(paso)                                                          \
    do {                                                                           \
        ASSERT_NO_FATAL_FAILURE(paso);                                             \
        if (::testing::Test::IsSkipped())                                          \
            return;                                                                \
    } while (0)
