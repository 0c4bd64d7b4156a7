// The main of the test programs that start themselves again as a second process: a child run
// does its one entry's work, every other run is GoogleTest's.
#include <gtest/gtest.h>

#include "child_entry.h"

int main(int argc, char** argv) {
    if (zv::testsupport::isChildRun(argc, argv)) return zv::testsupport::runChildEntry(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
