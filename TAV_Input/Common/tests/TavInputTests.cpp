/*
 * Checks that TavInput starts, updates and stops the touch, motion and event systems together, and
 * that TavMotion works by itself without any samples. The fixture puts the uptime source on the
 * scripted clock at 10 s and removes it after TavInput is shut down.
 */
#include <gtest/gtest.h>

#include "TavAppCallback.h"
#include "TavEventSystem.h"
#include "TavInput.h"
#include "TavMotion.h"
#include "TavTimer.h"
#include "TavTouch.h"
#include "TouchScript.h"

namespace {

class TavInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        touchscript::Clock() = 10.0;
        TavTimer::SetUptimeSource(touchscript::ReadClock);
    }
    void TearDown() override
    {
        TavInput::Deinitialise();
        TavTimer::SetUptimeSource(nullptr);
    }
};

TEST_F(TavInputTest, InitialiseStartsAllThree)
{
    TavInput::Initialise();
    EXPECT_TRUE(TavTouch::IsInitialised());
    EXPECT_TRUE(TavMotion::IsInitialised());
    EXPECT_EQ(TavSystemNotify::GetCount(0), 1);
    // The count staying at 1 shows that a repeated start does not add a second notification.
    TavInput::Initialise(); // a second start registers nothing more
    EXPECT_EQ(TavSystemNotify::GetCount(0), 1);
}

TEST_F(TavInputTest, UpdateConsumesTheQueues)
{
    TavInput::Initialise();
    // One entry goes into each queue; the single update must empty both and leave the finger
    // active.
    TavTouch::QueueTouchBegan(touchscript::Finger(1), 0.25f, 0.75f, 10.0);
    TavTouch::QueueMotionBegan();
    TavInput::Update();
    EXPECT_EQ(TavTouch::GetActiveTouchCount(), 1);
    EXPECT_EQ(TavTouch::GetQueuedTouchEventCount(), 0);
    EXPECT_EQ(TavTouch::GetQueuedMotionEventCount(), 0);
}

TEST_F(TavInputTest, DeinitialiseReleasesEverything)
{
    TavInput::Initialise();
    // A layer is left on the stack on purpose, so that the shutdown has something to release.
    TavEventSystem::PushEvents("Game Events", 0);
    TavInput::Deinitialise();
    EXPECT_FALSE(TavTouch::IsInitialised());
    EXPECT_FALSE(TavMotion::IsInitialised());
    EXPECT_EQ(TavEventSystem::GetLayerCount(), 0);
    EXPECT_EQ(TavSystemNotify::GetCount(0), 0);
}

TEST(TavMotion, StartsWithConstantsAndReadsNothing)
{
    TavMotion::Initialise();
    EXPECT_FLOAT_EQ(TavMotion::GetGravity(), 9.81f);
    EXPECT_EQ(TavMotion::GetEnableFlags(), 0u);
    for (int32_t i = 0; i < TavMotion::kSampleCount; ++i)
        EXPECT_EQ(TavMotion::GetSample(i).valid, 0);
    TavMotion::Update();
    // Filled with ones so that the zeros read back prove the call wrote them.
    float mean[3] = {1.0f, 1.0f, 1.0f};
    TavMotion::GetMeanAttitude(mean);
    EXPECT_EQ(mean[0], 0.0f);
    EXPECT_EQ(mean[2], 0.0f);
    TavMotion::Deinitialise();
    EXPECT_FALSE(TavMotion::IsInitialised());
    TavMotion::Update(); // before Initialise: returns at once
}

} // namespace
