#include "platform/ui/Aplicacion.h"

#include <gtest/gtest.h>

// The program's application object instead of the plain one of the other
// test programs.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    nuv::ui::Aplicacion app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
