/*
 * Checks that a callback set runs the callbacks of one name in the order they were added and
 * answers how many ran.
 */
#include "Audio/AnimEventCallbackSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AnimEventCallbackSetTest, StartsEmptyAndRunsTheCallbacksOfANameInOrder)
{
    AnimEventCallbackSet set;
    EXPECT_EQ(set.id, -1);
    EXPECT_TRUE(set.name.empty());
    EXPECT_TRUE(set.IsEmpty());
    std::string log;
    // No captures, so it converts to a plain function pointer; the log arrives through the user
    // pointer.
    const auto a = [](void* user) { *static_cast<std::string*>(user) += "a"; };
    const auto b = [](void* user) { *static_cast<std::string*>(user) += "b"; };
    set.Add("Footstep", a, &log);
    set.Add("Footstep", b, &log);
    set.Add("Yawn", b, &log);
    // A null callback must be neither called nor counted.
    set.Add("Nothing", nullptr, &log);
    EXPECT_EQ(set.Run("Footstep"), 2);
    EXPECT_EQ(log, "ab");
    EXPECT_EQ(set.Run("Nothing"), 0);
    EXPECT_EQ(set.Run("Sneeze"), 0);
    EXPECT_EQ(log, "ab");
}

} // namespace
