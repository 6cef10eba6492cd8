#include "support/RelojPac.h"
#include "support/TestDb.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RelojPacPorPrueba);
    const int r = RUN_ALL_TESTS();
    nuv::test::dropKeptDatabases();
    return r;
}
