#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Fatal stops are tested with death tests; the threadsafe style re-executes
    // the test binary, which is what worker threads of the engine need.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
