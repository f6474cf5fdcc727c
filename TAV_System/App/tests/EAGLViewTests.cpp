/*
 * Checks how fingers on the headless driver become raw events in TavTouch's queue, and what a view
 * does without a GL context. The fixture's start-up flags leave the queue undrained, so a test can
 * read events by index in the order they were raised. The touch tests launch the engine first and
 * then drive the fingers by number.
 */
#include "DeviceTestSupport.h"

#include "EAGLView.h"
#include "TavAppDelegate.h"
#include "TavDevice.h"
#include "TavTouch.h"
#include "TouchTracker.h"

#include <gtest/gtest.h>

using devicetest::Engine;
using devicetest::FillGame;

namespace {

// A phone-sized landscape screen: 1136 by 640 pixels at scale 2.
platform::shell::HeadlessConfig PhoneScreen()
{
    // In points this screen is 568 by 320, the unit in which the driver's touches are given.
    platform::shell::HeadlessConfig config;
    config.pixelWidth = 1136;
    config.pixelHeight = 640;
    config.scale = 2.0f;
    return config;
}

class EAGLViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Flags 1 only: touches stay in the queue (no input update runs).
        devicetest::g_fill = [](TavAppStartUp* r, uint32_t* f) {
            FillGame(r, f, 1);
            // Matches PhoneScreen. The tests on SmallScreen check counts, kinds and identities but
            // no positions, so the scale does not matter to them.
            r->screenScale = 2.0f;
        };
    }
    // The hook is a global and would otherwise fill in the record of a later test.
    void TearDown() override { devicetest::g_fill = nullptr; }
};

} // namespace

TEST_F(EAGLViewTest, TouchPositionsAreFractionsOfTheScreen)
{
    Engine engine(PhoneScreen());
    engine.App().Launch();
    ASSERT_EQ(TavDevice::GetScreenWidth(), 1136);
    ASSERT_EQ(TavDevice::GetScreenHeight(), 640);

    // Moves the clock on by 0.25 s, so an event whose time was left at zero fails the time check
    // below.
    engine.Driver().Clock().Advance(250'000);
    engine.Driver().TouchBegan(1, {568.0f, 320.0f}); // the bottom right corner, in points
    ASSERT_EQ(TavTouch::GetQueuedTouchEventCount(), 1);
    const TavTouch::RawEvent* began = TavTouch::GetQueuedTouchEvent(0);
    EXPECT_EQ(began->kind, kTavTouchBegan);
    EXPECT_FLOAT_EQ(began->x, 1.0f);
    EXPECT_FLOAT_EQ(began->y, 1.0f);
    EXPECT_DOUBLE_EQ(began->time, engine.Driver().Clock().UptimeSeconds());

    // 142 / 568 and 80 / 320 both give 0.25. The deltas are taken from the finger's previous
    // position: 0.25 - 1.0 = -0.75.
    engine.Driver().TouchMoved(1, {142.0f, 80.0f});
    const TavTouch::RawEvent* moved = TavTouch::GetQueuedTouchEvent(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->kind, kTavTouchMoved);
    EXPECT_FLOAT_EQ(moved->x, 0.25f);
    EXPECT_FLOAT_EQ(moved->y, 0.25f);
    EXPECT_FLOAT_EQ(moved->dx, -0.75f);
    EXPECT_FLOAT_EQ(moved->dy, -0.75f);
    EXPECT_EQ(moved->identity, began->identity);

    engine.Driver().TouchEnded(1);
    const TavTouch::RawEvent* ended = TavTouch::GetQueuedTouchEvent(2);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->kind, kTavTouchEnded);
    // The identity stays the same from began to ended, which is how a reader of the queue follows
    // one finger.
    EXPECT_EQ(ended->identity, began->identity);
}

TEST_F(EAGLViewTest, AFingerThatRestsWhileAnotherMovesGivesNoEvent)
{
    Engine engine(devicetest::Engine::SmallScreen());
    engine.App().Launch();
    engine.Driver().TouchBegan(1, {10.0f, 10.0f});
    engine.Driver().TouchBegan(2, {20.0f, 20.0f});
    engine.Driver().TouchMoved(2, {30.0f, 20.0f});
    // Two began events and one moved. An event for the resting finger 1 would make it four.
    ASSERT_EQ(TavTouch::GetQueuedTouchEventCount(), 3);
    void* first = TavTouch::GetQueuedTouchEvent(0)->identity;
    void* second = TavTouch::GetQueuedTouchEvent(1)->identity;
    EXPECT_NE(first, second);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(2)->kind, kTavTouchMoved);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(2)->identity, second);
}

TEST_F(EAGLViewTest, ResigningCancelsTheFingers)
{
    Engine engine(devicetest::Engine::SmallScreen());
    engine.App().Launch();
    engine.Driver().TouchBegan(1, {10.0f, 10.0f});
    // Goes straight to the touch tracker instead of deactivating the application. One finger is
    // down, so a single cancelled event joins its began event.
    engine.App().Touches().CancelAll();
    ASSERT_EQ(TavTouch::GetQueuedTouchEventCount(), 2);
    EXPECT_EQ(TavTouch::GetQueuedTouchEvent(1)->kind, kTavTouchCancelled);
}

TEST_F(EAGLViewTest, WithoutAContextTheViewDoesNothing)
{
    // Built by hand with no engine and no SetContext call, so binding must leave the framebuffer
    // name at 0 and presenting must report false.
    EAGLView view({{0, 0}, {32, 16}}, platform::shell::DrawableColourFormat::RGBA8);
    view.SetFramebuffer();
    EXPECT_EQ(view.GetDefaultFramebuffer(), 0u);
    EXPECT_FALSE(view.PresentFramebuffer());
    // Nothing has set these since construction, so they are the view's own starting values.
    EXPECT_TRUE(view.multipleTouchEnabled);
    EXPECT_TRUE(view.exclusiveTouch);
    EXPECT_TRUE(view.opaque);
    EXPECT_FALSE(view.Drawable().retainedBacking);
}
