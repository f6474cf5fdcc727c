#include "TempDir.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Fatal stops are tested with death tests; the threadsafe style re-executes
    // the test binary, which is what worker threads of the engine need.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    // Before any test: re-executed death tests and forked children then
    // find the session folder in the environment, and this process removes
    // it, with whatever they left, when it exits.
    tavtest::TempDir::SessionFolder();
    return RUN_ALL_TESTS();
}
