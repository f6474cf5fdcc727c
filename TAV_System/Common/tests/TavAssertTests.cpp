/*
 * Checks that TAV_FATAL formats its message, names its function and dies.
 */
#include "TavAssert.h"

#include <gtest/gtest.h>

TEST(TavAssertDeathTest, FatalNamesTheFaultAndTheFunction)
{
    EXPECT_DEATH(TAV_FATAL("colour format %d is not supported", 7), "FATAL: colour format 7 is not supported \\(TestBody");
}
