#include "support/RelojPac.h"
#include "support/TestDb.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Each test starts with the PACs' clock on the real time, whatever the test
// before it set.
class RelojPacPorPrueba : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { nuv::test::FijarRelojPac({}); }
};

} // namespace

// Every test binary runs with a QApplication so that widgets, fonts and
// painters are available offscreen.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // On the X display: the one the test run started, else the session's;
    // without any the run is skipped (status 77), not failed.
    if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb")) {
        if (!qEnvironmentVariableIsEmpty("NUV_TEST_DISPLAY"))
            qputenv("DISPLAY", qgetenv("NUV_TEST_DISPLAY"));
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fputs("No X display (NUV_TEST_DISPLAY or DISPLAY): the window tests on it are skipped\n", stdout);
            return 77;
        }
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RelojPacPorPrueba);
    const int r = RUN_ALL_TESTS();
    nuv::test::dropKeptDatabases();
    return r;
}
