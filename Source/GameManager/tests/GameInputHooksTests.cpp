/*
 * Registers the input hooks twice and unregisters them twice, checking after each stage that one
 * unregister undoes both registrations; the event system is initialised before the hooks and shut
 * down after them.
 */
#include "GameInputHooks.h"

#include "TavEventSystem.h"
#include "TavTouch.h"

#include <gtest/gtest.h>

TEST(GameInputHooksTest, RegisterAndUnregisterAreEachOnce)
{
    TavEventSystem::Initialise();
    EXPECT_FALSE(GameInputHooks::IsRegistered());
    GameInputHooks::Register();
    GameInputHooks::Register(); // no second layer, no second set of callbacks
    EXPECT_TRUE(GameInputHooks::IsRegistered());
    GameInputHooks::Unregister();
    EXPECT_FALSE(GameInputHooks::IsRegistered());
    GameInputHooks::Unregister(); // nothing to undo
    EXPECT_FALSE(GameInputHooks::IsRegistered());
    TavEventSystem::Deinitialise();
    TavTouch::Deinitialise();
}
