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
// A folder under the build's test-output (kind "cfdi" or "pdf"), made when
// missing: <kind>/<test executable>_<engine>.
QString CarpetaTestOutput(const QString &tipo);
// The build's test-output folder, however deep the running program sits in
// the build (tests two levels down, benchmarks one).
QString CarpetaSalidaDeConstruccion();
// The running test's name ("Suite.Test"), with a number from its second call
// on, for files it leaves under test-output.
QString NombreDePrueba();
// A PDF the program wrote elsewhere (a series' folder), copied whole under
// test-output/pdf as `nombre`.pdf for the checks of printed pages; its path,
// empty when it could not be copied.
QString GuardarPdfDePrueba(const QString &origen, const QString &nombre);
// The CFDI (XML whose root is a Comprobante or Retenciones) and the PDFs the
// program wrote into a folder of its own (a series' output folder), copied
// whole under test-output/cfdi and test-output/pdf, in a folder named after
// the running test.
void ConservarArchivosGenerados(const QString &carpeta);
// The whole content of a file, or nothing when it cannot be read.
QByteArray lee(const QString &ruta);
// Tells the whole run's judge of generated files (scripts/oracles.py, through
// NUV_ORACLE_VERDICTS) that ../shared's `herramienta` ("check" or "validate")
// passed `archivo` as it stands now, so that the judge does not run it again
// on the same bytes. Only a pass is told (a check against an expected cadena
// passes only where the plain check does); nothing happens outside such a run.
void AnotaAprobado(const QString &herramienta, const QString &archivo);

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
