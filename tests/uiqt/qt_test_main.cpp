// Runs the Qt tests on the offscreen platform: no display is needed to build, list or run them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/qt/application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    zv::ui::qt::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
