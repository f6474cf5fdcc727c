/*
 * Drives the view controller through an Engine test application and checks when frames are drawn,
 * at which refresh interval, and into which framebuffer, including across a rotation. Each test
 * installs a filler for the start-up record first, then builds an Engine and launches it, because
 * the launch reads its settings through that filler. After that the driver steps display refreshes
 * by hand, and global counters tell how many frames came of them. The launch draws a frame itself,
 * so later checks compare with a count taken after it.
 */
#include "DeviceTestSupport.h"

#include "EAGLView.h"
#include "GLContext.h"
#include "TavAppCallback.h"
#include "TavAppDelegate.h"
#include "TavDevice.h"
#include "TavGraphicsDevice.h"
#include "TavTouch.h"
#include "TavViewController.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

using devicetest::Engine;
using devicetest::FillGame;

namespace {

class TavViewControllerTest : public ::testing::Test {
protected:
    // The filler is a process-wide global, so it is cleared here to keep one test's rate and flags
    // from reaching the next.
    void TearDown() override { devicetest::g_fill = nullptr; }

    // Only stores the filler. The lambda runs later, after this function has returned, so rate and
    // flags are captured by value.
    static void UseRate(uint32_t rate, uint32_t flags = 7)
    {
        devicetest::g_fill = [rate, flags](TavAppStartUp* r, uint32_t* f) {
            FillGame(r, f, flags);
            // Written after FillGame, so the tested rate wins over whatever FillGame stores in
            // this field.
            r->maximumUpdateRate = rate;
        };
    }
};

// Changes the rate as a running game would. TavApplyStartUpConfig replaces the whole live record,
// so the change is made on a copy of it; a blank record would wipe the other settings.
void SetRate(uint32_t rate)
{
    TavAppStartUp copy = TavGetAppConfig();
    copy.maximumUpdateRate = rate;
    TavApplyStartUpConfig(&copy);
}

} // namespace

TEST_F(TavViewControllerTest, NoFrameIsDrawnBeforeTheFirstActivation)
{
    UseRate(60);
    Engine engine;
    // The launch alone (the application not yet active): the link runs, the
    // frames are skipped.
    engine.Delegate().DidFinishLaunching(engine.App(), {});
    TavViewController* controller = engine.Delegate().GetViewController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->IsAnimating(), 1);
    // The delegate was called directly instead of through App().Launch(), which keeps the launch
    // apart from the activation and lets three refreshes pass between them.
    engine.Driver().Step(3);
    EXPECT_EQ(devicetest::g_frameCalls, 0);
    EXPECT_EQ(devicetest::g_initCalls, 0);

    // The first activation starts the game and draws a frame at once.
    engine.Delegate().DidBecomeActive(engine.App());
    EXPECT_EQ(devicetest::g_initCalls, 1);
    EXPECT_EQ(devicetest::g_frameCalls, 1);
    engine.Driver().Step(2);
    // One frame from the activation plus one for each of the two refreshes, at interval 1, makes
    // 3.
    EXPECT_EQ(devicetest::g_frameCalls, 3);
}

// One row of the rate tables: a maximum update rate and the number of refreshes expected per
// frame.
struct FirstActivationCase {
    uint32_t rate;
    int32_t interval;
};

TEST_F(TavViewControllerTest, FirstActivationSetsSixtyDividedByTheRate)
{
    // 120 gives 0 in integer division, which the controller ignores: it
    // keeps the interval of 1 it had.
    const FirstActivationCase cases[] = {{0, 1}, {20, 3}, {24, 2}, {25, 2}, {30, 2}, {40, 1}, {60, 1}, {120, 1}};
    for (const FirstActivationCase& c : cases) {
        UseRate(c.rate);
        // A new engine for each row, since the first activation, where this division is made,
        // happens once per launch.
        Engine engine;
        engine.App().Launch();
        TavViewController* controller = engine.Delegate().GetViewController();
        EXPECT_EQ(controller->GetAnimationFrameInterval(), c.interval) << "rate " << c.rate;
        EXPECT_EQ(controller->GetDisplayLinkFrameInterval(), c.interval) << "rate " << c.rate;
        // Frames then come every `interval` refreshes.
        int before = devicetest::g_frameCalls;
        // Stepping a multiple of the interval gives a whole number of frames: rate 20 has interval
        // 3, so 18 refreshes must draw exactly 6.
        engine.Driver().Step(6 * c.interval);
        EXPECT_EQ(devicetest::g_frameCalls - before, 6) << "rate " << c.rate;
    }
}

// The running controller uses another formula than the first activation, yet the table is the
// same. Rate 40 shows why rounding matters: 60 / 40 is 1.5, and the single-precision sum stays
// just below 2, so it gives 1 and not 2.
TEST_F(TavViewControllerTest, ARateChangeWhileRunningFollowsTheSinglePrecisionRule)
{
    const FirstActivationCase cases[] = {{0, 1}, {20, 3}, {24, 2}, {25, 2}, {30, 2}, {40, 1}, {60, 1}, {120, 1}};
    UseRate(60);
    Engine engine;
    engine.App().Launch();
    TavViewController* controller = engine.Delegate().GetViewController();
    engine.Driver().Step(1);
    // The link's duration counts as valid only after a refresh has passed, hence the single step
    // before the loop.
    ASSERT_EQ(controller->GetDisplayLinkDurationValid(), 1);
    for (const FirstActivationCase& c : cases) {
        // The step that follows uses the interval still in force from the previous row, which is
        // just long enough for one frame. Going from rate 20 to 24, for example, takes three
        // refreshes before the new rate is noticed.
        SetRate(c.rate);
        // Picked up by the next frame, without stopping the link.
        engine.Driver().Step(controller->GetAnimationFrameInterval());
        EXPECT_EQ(controller->GetCurrentMaximumUpdateRate(), c.rate);
        EXPECT_EQ(controller->GetAnimationFrameInterval(), c.interval) << "rate " << c.rate;
        EXPECT_EQ(controller->GetDisplayLinkFrameInterval(), c.interval) << "rate " << c.rate;
        EXPECT_EQ(controller->IsAnimating(), 1);
    }
}

TEST_F(TavViewControllerTest, ResigningStopsTheDisplayLinkAndBecomingActiveStartsIt)
{
    UseRate(60);
    Engine engine;
    engine.App().Launch();
    TavViewController* controller = engine.Delegate().GetViewController();
    engine.App().ResignActive();
    EXPECT_EQ(controller->IsAnimating(), 0);
    // With the link stopped its interval reads 0, whereas the controller's own stored interval is
    // a separate value.
    EXPECT_EQ(controller->GetDisplayLinkFrameInterval(), 0);
    int frames = devicetest::g_frameCalls;
    engine.Driver().Step(5);
    EXPECT_EQ(devicetest::g_frameCalls, frames);

    engine.App().BecomeActive();
    EXPECT_EQ(controller->IsAnimating(), 1);
    EXPECT_EQ(controller->GetDisplayLinkDurationValid(), 0);
    engine.Driver().Step(2);
    // The count was taken before the reactivation, so exactly two more means that resuming adds no
    // frame beyond those of the two refreshes.
    EXPECT_EQ(devicetest::g_frameCalls, frames + 2);
}

TEST_F(TavViewControllerTest, SetAnimationFrameIntervalIgnoresZeroAndNegativeValues)
{
    UseRate(30);
    Engine engine;
    engine.App().Launch();
    TavViewController* controller = engine.Delegate().GetViewController();
    ASSERT_EQ(controller->GetAnimationFrameInterval(), 2);
    int frames = devicetest::g_frameCalls;
    controller->SetAnimationFrameInterval(0);
    controller->SetAnimationFrameInterval(-3);
    EXPECT_EQ(controller->GetAnimationFrameInterval(), 2);
    EXPECT_EQ(controller->GetDisplayLinkFrameInterval(), 2);
    // A refused value must not restart the link either, which would show up as an extra frame.
    EXPECT_EQ(devicetest::g_frameCalls, frames);

    // A positive value while animating restarts the link and draws at once.
    controller->SetAnimationFrameInterval(3);
    EXPECT_EQ(controller->GetDisplayLinkFrameInterval(), 3);
    EXPECT_EQ(devicetest::g_frameCalls, frames + 1);

    // While not animating it is only stored.
    engine.App().ResignActive();
    controller->SetAnimationFrameInterval(4);
    EXPECT_EQ(controller->GetAnimationFrameInterval(), 4);
    EXPECT_EQ(devicetest::g_frameCalls, frames + 1);
}

TEST_F(TavViewControllerTest, TheFrameIsBoundBeforeTheCallbackAndPresentedAfter)
{
    // The frame callback reports through static locals because these can be used in a lambda
    // without a capture.
    static uint32_t s_boundFramebuffer = 0;
    static uint64_t s_presentsBefore = 0;
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* f) {
        FillGame(r, f, 7);
        r->frameCallback = [] {
            GLint bound = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            s_boundFramebuffer = static_cast<uint32_t>(bound);
            s_presentsBefore = platform::gl::Context::Current()->PresentCount();
        };
    };
    Engine engine;
    engine.App().Launch();
    // Binding 0 first makes the check meaningful: the callback can only see the view's framebuffer
    // if the frame itself bound it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    engine.Driver().Step(1);
    EAGLView* view = engine.Delegate().GetGLView();
    EXPECT_EQ(s_boundFramebuffer, view->GetDefaultFramebuffer());
    // The callback noted the count while it ran, so one more now means the present came after it,
    // and only once.
    EXPECT_EQ(platform::gl::Context::Current()->PresentCount(), s_presentsBefore + 1);
}

namespace {
int64_t AnswerSkip(int32_t, const TavAppHookData*, int32_t) { return 1; }
} // namespace

TEST_F(TavViewControllerTest, HookSlotTwoAnsweringNonZeroSkipsTheBindButNotTheViewport)
{
    UseRate(60);
    Engine engine;
    engine.App().Launch();
    EAGLView* view = engine.Delegate().GetGLView();
    // Installed after the launch, so the framebuffer set-up and the first frame run without the
    // hook.
    TavAppCallback::SetHook(2, AnswerSkip);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A viewport that is plainly wrong, so that 64 by 48 can only come from SetFramebuffer.
    glViewport(0, 0, 1, 1);
    view->SetFramebuffer();
    // Starts at -1 so that a query that wrote nothing could not pass for binding 0.
    GLint bound = -1, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 48);
    // The hook slots are global. EXPECT checks do not leave the test, so this line is reached even
    // when one of them fails.
    TavAppCallback::ResetHooks();
}

// Turning from landscape to portrait swaps 64 by 48 into 48 by 64, and the view, the shared
// graphics block, TavGraphicsDevice and TavDevice must all agree on the result.
TEST_F(TavViewControllerTest, RotationRebuildsTheFramebufferAndRefreshesTheGraphicsBlock)
{
    UseRate(60);
    Engine engine;
    engine.App().Launch();
    TavDevice::SetSupportedOrientations(true, true, true, true);
    EAGLView* view = engine.Delegate().GetGLView();
    ASSERT_EQ(view->GetFramebufferWidth(), 64);
    const uint32_t backBuffers = TavGraphicsDevice::GetBackBufferCount();
    // Names that no longer exist: the refresh must not rely on GL handing
    // back the names just freed.
    TavGetAppConfig().graphics.framebuffer = 999;
    TavGetAppConfig().graphics.colourRenderbuffer = 998;

    ASSERT_TRUE(engine.App().RotateInterface(platform::shell::kOrientationPortrait, 0.3));
    EXPECT_EQ(view->GetFramebufferWidth(), 48);
    EXPECT_EQ(view->GetFramebufferHeight(), 64);
    EXPECT_EQ(TavGetAppConfig().graphics.framebuffer, view->GetDefaultFramebuffer());
    EXPECT_EQ(TavGetAppConfig().graphics.colourRenderbuffer, view->GetColourRenderbuffer());
    EXPECT_EQ(TavGraphicsDevice::GetBackBufferCount(), backBuffers + 1);
    EXPECT_EQ(TavGraphicsDevice::GetScreenWidth(), 48);
    EXPECT_EQ(TavGraphicsDevice::GetScreenHeight(), 64);
    EXPECT_EQ(TavGraphicsDevice::GetScreenFramebuffer(), view->GetDefaultFramebuffer());
    EXPECT_EQ(TavDevice::GetCurrentOrientation(), 0);
    EXPECT_EQ(TavDevice::GetScreenWidth(), 48);
    // The rebuilt framebuffer draws.
    engine.Driver().Step(1);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(TavViewControllerTest, AnUnsupportedOrientationIsRefused)
{
    UseRate(60);
    Engine engine;
    engine.App().Launch();
    TavDevice::SetSupportedOrientations(false, false, true, true);
    EXPECT_FALSE(engine.App().RotateInterface(platform::shell::kOrientationPortrait, 0.3));
    // The refusal must leave the framebuffer at its landscape width, not merely answer false.
    EXPECT_EQ(engine.Delegate().GetGLView()->GetFramebufferWidth(), 64);
    EXPECT_TRUE(engine.App().RotateInterface(platform::shell::kOrientationLandscapeRight, 0.3));
    EXPECT_EQ(TavDevice::GetCurrentOrientation(), 3);
}

TEST_F(TavViewControllerTest, AShakeIsQueuedAsAMotion)
{
    UseRate(60, 1);
    Engine engine;
    engine.App().Launch();
    engine.Driver().Shake();
    // An ASSERT, because the lines below dereference both entries. One shake queues two of them,
    // phase 1 and then phase 3.
    ASSERT_EQ(TavTouch::GetQueuedMotionEventCount(), 2);
    EXPECT_EQ(TavTouch::GetQueuedMotionEvent(0)->phase, 1);
    EXPECT_EQ(TavTouch::GetQueuedMotionEvent(1)->phase, 3);
}
