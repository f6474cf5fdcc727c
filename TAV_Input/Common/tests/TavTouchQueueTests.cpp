/*
 * Checks that the raw touch queue keeps the first 64 events in order and drops the 65th, using
 * identities to tell them apart.
 */
#include <gtest/gtest.h>

#include "TavTouch.h"

TEST(TavTouchQueue, SixtyFifthEventIsDropped)
{
    TavTouch::Initialise();
    for (int i = 0; i < 65; ++i)
        TavTouch::QueueTouchMoved(reinterpret_cast<void*>(uintptr_t(0x1000 + i)), 0.5f, 0.5f, 0.0f, 0.0f, i);
    ASSERT_EQ(TavTouch::GetQueuedTouchEventCount(), 64);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(63)->identity, reinterpret_cast<void*>(uintptr_t(0x1000 + 63)));
    TavTouch::Deinitialise();
}
