// The start of every test program. A test may start a program whose handler runs in a
// process of its own (plat/process.h): that process is a fresh image of the test program,
// which runs the handler and ends before any test.
#include <gtest/gtest.h>

#include "plat/process.h"

int main(int argc, char** argv) {
    PlatRunProgramHandler();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
