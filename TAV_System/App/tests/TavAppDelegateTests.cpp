/*
 * Drives the application delegate through launches, background trips, URLs and failing start-ups,
 * and checks the engine state that results. Most tests set g_fill, build an Engine and call the
 * application's life-cycle methods; those about events put an EventRecorder between the Engine and
 * Launch and then read g_events. Launches that must end the process run inside death tests. The
 * tests without an Engine put back by hand the globals they change.
 */
#include "DeviceTestSupport.h"

#include "EAGLView.h"
#include "GLContext.h"
#include "ShellClock.h"
#include "TavAppCallback.h"
#include "TavAppDelegate.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavGraphicsDevice.h"
#include "TavNotifications.h"
#include "TavTimer.h"
#include "TavViewController.h"
#include "UserDefaults.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using devicetest::Engine;
using devicetest::FillGame;

namespace {

// A copy of one raised event. The text goes into a string, so it stays readable after the callback
// has returned and the data it was given is gone.
struct RecordedEvent {
    int32_t event;
    float time;
    int64_t timeMilliseconds;
    std::string text;
};
// A global because the callback is a plain function pointer and can carry no state of its own.
std::vector<RecordedEvent> g_events;

void RecordEvent(int32_t event, const TavAppCallbackData* data)
{
    // Events may come without data or without text; those are stored as zeros and an empty string,
    // so tests can compare the fields without null checks.
    g_events.push_back({event, data ? data->time : 0.0f, data ? data->timeMilliseconds : 0,
                        (data && data->text) ? data->text : ""});
}

// Registers the recorder for every event for the test's life.
class EventRecorder {
public:
    // Empties the list left by an earlier test before registering. Declared after the Engine and
    // before Launch, the recorder catches the launch's events, and it is destroyed before the
    // engine, so events of the engine's teardown are not recorded.
    EventRecorder()
    {
        g_events.clear();
        for (int32_t e = 0; e < kTavAppEventCount; ++e)
            TavAppCallback::Add(e, RecordEvent, 2);
    }
    ~EventRecorder()
    {
        for (int32_t e = 0; e < kTavAppEventCount; ++e)
            TavAppCallback::Remove(e, RecordEvent);
    }
    // Reduces the events to their numbers, so a test can compare the whole order with one list.
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (const RecordedEvent& e : g_events)
            numbers.push_back(e.event);
        return numbers;
    }
};

class TavAppDelegateTest : public ::testing::Test {
protected:
    // The hook is a global; without this the next test would start with this one's record.
    void TearDown() override { devicetest::g_fill = nullptr; }
};

GLint ColourInternalFormat(EAGLView& view)
{
    GLint format = 0;
    // GL answers for the renderbuffer that is bound, so the view's is bound first. It stays bound
    // afterwards, and the call needs the context that the launch made current.
    glBindRenderbuffer(GL_RENDERBUFFER, view.GetColourRenderbuffer());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    return format;
}

} // namespace

// --- Colour format ---------------------------------------------------------

struct ColourFormatCase {
    // The number a game writes into its record; the two fields below are what the view's drawable
    // and GL have to report for it.
    int32_t colourFormat;
    platform::shell::DrawableColourFormat drawable;
    GLint glFormat;
};

class TavAppDelegateColourFormatTest : public ::testing::TestWithParam<ColourFormatCase> {
protected:
    void TearDown() override { devicetest::g_fill = nullptr; }
};

TEST_P(TavAppDelegateColourFormatTest, TheGLViewIsCreatedWithTheRecordsColourFormat)
{
    const ColourFormatCase c = GetParam();
    // Captures the case by value, because g_fill lives on after the test body until TearDown
    // clears it.
    devicetest::g_fill = [c](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 7);
        r->colourFormat = c.colourFormat;
    };
    Engine engine;
    engine.App().Launch();
    EAGLView* view = engine.Delegate().GetGLView();
    ASSERT_NE(view, nullptr);
    // The same choice is checked in three places: the drawable's setting, the renderbuffer GL
    // really allocated, and the format the graphics device holds for the screen.
    EXPECT_EQ(view->Drawable().colourFormat, c.drawable);
    EXPECT_EQ(ColourInternalFormat(*view), c.glFormat);
    EXPECT_EQ(TavGraphicsDevice::GetScreenColourFormat(), c.glFormat);
}

// The two accepted formats: 14 becomes a 16-bit RGB565 buffer and 3 an RGBA8 one.
INSTANTIATE_TEST_SUITE_P(Formats, TavAppDelegateColourFormatTest,
                         ::testing::Values(ColourFormatCase{14, platform::shell::DrawableColourFormat::RGB565, GL_RGB565},
                                           ColourFormatCase{3, platform::shell::DrawableColourFormat::RGBA8, GL_RGBA8_OES}));

TEST_F(TavAppDelegateTest, LaunchBuildsTheViewAndStartsWhatFlags7AskFor)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        // These checks come before FillGame, so they see the values the engine put in the record
        // before handing it to the game.
        EXPECT_STREQ(r->applicationName, "TavAppStartUp");
        EXPECT_EQ(r->graphics.depthFormat, 66);
        EXPECT_FLOAT_EQ(r->screenScale, 1.0f);
        FillGame(r, flags, 7);
    };
    Engine engine;
    engine.App().Launch();
    EXPECT_EQ(devicetest::g_initCalls, 1);
    EXPECT_TRUE(TavGraphics::IsStarted());
    EXPECT_TRUE(TavGraphics::AreResourcesCreated());
    // The graphics block names the view's GL objects.
    EAGLView* view = engine.Delegate().GetGLView();
    // Name 0 is GL's default framebuffer, so a non-zero name shows that the view made an object of
    // its own.
    EXPECT_NE(view->GetDefaultFramebuffer(), 0u);
    EXPECT_EQ(TavGetAppConfig().graphics.framebuffer, view->GetDefaultFramebuffer());
    EXPECT_EQ(TavGetAppConfig().graphics.colourRenderbuffer, view->GetColourRenderbuffer());
    EXPECT_EQ(view->GetFramebufferWidth(), 64);
    EXPECT_EQ(view->GetFramebufferHeight(), 48);
    // Wider than tall: the device layer is in landscape left.
    EXPECT_EQ(TavDevice::GetCurrentOrientation(), 2);
    EXPECT_EQ(TavDevice::GetScreenWidth(), 64);
}

// The game's record gives the screen two samples except on the low-end
// classes; the renderer decides the class only once the context exists
// (a software rasteriser is the lowest), after the record was first
// filled. The screen starts with the level of the class the renderer gave.
TEST_F(TavAppDelegateTest, TheScreensMultisampleLevelFollowsTheClassTheRendererGives)
{
    std::vector<int32_t> classesSeen;
    devicetest::g_fill = [&classesSeen](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 7);
        const int32_t deviceClass = TavDevice::GetInfo().deviceClass;
        // One entry for each call of the hook, so the list shows both how often the game was asked
        // and which class it saw.
        classesSeen.push_back(deviceClass);
        r->graphics.multisampleLevel = deviceClass == TavDevice::kSoftwareRendererClass ? 0 : 1;
        r->multisampleClassMask = 2;
    };
    Engine engine;
    engine.App().Launch();
    ASSERT_TRUE(TavGraphics::IsStarted());
    // The outcome depends on the machine that runs the test: level 0 on a software rasteriser and
    // 1 on other renderers, so the expected values are chosen from the renderer found.
    const bool software = platform::gl::Context::IsSoftwareRasteriser(TavDevice::GetInfo().renderer);
    EXPECT_EQ(TavGraphicsDevice::GetScreenMultisampleCount(), software ? 0 : 1);
    EXPECT_EQ(TavGetAppConfig().graphics.multisampleLevel, software ? 0 : 1);
    EXPECT_EQ(TavGetAppConfig().multisampleClassMask, 2u);
    // Asked again only when the renderer changed the class.
    ASSERT_FALSE(classesSeen.empty());
    // If the class seen first is also the final one, the hook ran once. If the renderer changed
    // it, the hook ran a second time with the new class.
    EXPECT_EQ(classesSeen.size(), classesSeen.front() == TavDevice::GetInfo().deviceClass ? 1u : 2u);
    // The graphics block still names the view's GL objects.
    EXPECT_EQ(TavGetAppConfig().graphics.framebuffer, engine.Delegate().GetGLView()->GetDefaultFramebuffer());
}

TEST_F(TavAppDelegateTest, AGameHookWithNothingSetLaunchesButStopsAtTheFirstActivation)
{
    // The statement runs in a child process, so this process keeps its globals. Format 3 is an
    // accepted one, which lets the launch get as far as the missing init callback.
    EXPECT_DEATH(
        {
            devicetest::g_fill = [](TavAppStartUp* r, uint32_t*) { r->colourFormat = 3; };
            Engine engine;
            engine.App().Launch();
        },
        "FATAL: the start-up record has no init callback");
}

TEST_F(TavAppDelegateTest, AnyOtherColourFormatStopsTheLaunch)
{
    // 4, 13 and 15 sit next to the accepted 3 and 14, so a range check in place of an exact match
    // would be caught here.
    for (int32_t format : {0, 4, 13, 15}) {
        EXPECT_DEATH(
            {
                devicetest::g_fill = [format](TavAppStartUp* r, uint32_t* flags) {
                    FillGame(r, flags, 7);
                    // Written after FillGame, so the format is the one thing wrong with an
                    // otherwise complete record.
                    r->colourFormat = format;
                };
                Engine engine;
                engine.App().Launch();
            },
            "FATAL: colour format " + std::to_string(format) + " is not supported");
    }
}

// A start-up that fails ends the process as a failure, saying so.
TEST_F(TavAppDelegateTest, InitReturningZeroEndsTheProcessWithStatusOneAndSaysSo)
{
    // If Launch returned, the abort would end the child by a signal instead of with status 1, and
    // the test would fail.
    EXPECT_EXIT(
        {
            devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
                FillGame(r, flags, 7);
                r->initCallback = devicetest::FailingInit;
            };
            Engine engine;
            engine.App().Launch();
            std::fprintf(stderr, "still running\n");
            std::abort();
        },
        ::testing::ExitedWithCode(1), "The game's start-up failed");
}

// --- The assertion-notification launch --------------------------------------

platform::shell::LaunchOptions AssertLaunch()
{
    // Builds the options of a launch from a local notification. The NotificationID entry names the
    // assertion case, and the delegate is expected to take its other path on it.
    platform::shell::LaunchOptions options;
    platform::shell::LocalNotification notification;
    notification.userInfo["NotificationID"] = "LaunchedFromAssert";
    notification.alertBody = "assert text";
    options.localNotification = notification;
    return options;
}

TEST_F(TavAppDelegateTest, AnAssertNotificationLaunchStartsNoEngine)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 7);
        r->reportAddress = "reports@example.org";
    };
    Engine engine;
    // Starts from a badge of 5, so the 0 expected below shows that the launch cleared it.
    engine.App().SetBadgeNumber(5);
    engine.App().Launch(AssertLaunch());
    EXPECT_TRUE(engine.Delegate().IsLaunchedFromAssertNotification());
    // With no controller there is no GL context and no display link either, which is why no frame
    // can be counted further down.
    EXPECT_EQ(engine.Delegate().GetViewController(), nullptr);
    EXPECT_EQ(engine.Delegate().GetGLView(), nullptr);
    EXPECT_EQ(engine.App().BadgeNumber(), 0);
    EXPECT_TRUE(TavNotifications::IsAssertScreenShown());
    EXPECT_EQ(TavNotifications::GetAssertEmailAddress(), "reports@example.org");
    // The first activation has run and called no init callback.
    EXPECT_FALSE(TavAppDelegate::IsFirstActivationPending());
    EXPECT_EQ(devicetest::g_initCalls, 0);
    EXPECT_FALSE(TavGraphics::IsStarted());
    // Gives a frame loop three chances to run, so the zero count is not just a matter of no time
    // having passed.
    engine.Driver().Step(3);
    EXPECT_EQ(devicetest::g_frameCalls, 0);
}

TEST_F(TavAppDelegateTest, LeavingAnAssertNotificationLaunchForTheBackgroundEndsTheProcess)
{
    // Leaving must end the process with status 0. The abort catches an EnterBackground that
    // returns.
    EXPECT_EXIT(
        {
            devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
            Engine engine;
            engine.App().Launch(AssertLaunch());
            engine.App().EnterBackground();
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

// --- Orientation mask -------------------------------------------------------

struct MaskCase {
    // Flags in the order the mask functions take them, with the mask expected for that
    // combination.
    bool portrait, upsideDown, landscapeLeft, landscapeRight;
    uint32_t mask;
};

TEST(TavAppDelegateOrientationTest, MaskTable)
{
    // The bits are portrait 2, upside down 4, landscape right 8 and landscape left 16, but the
    // mask is not their plain sum. With both landscapes, portrait adds its 2 (26) and upside down
    // counts only beside portrait (30, otherwise 24). Without both, one orientation wins: portrait
    // with landscape right gives 2, not 10, and upside down with landscape right gives 4. No flag
    // at all gives all four, 30.
    const MaskCase cases[] = {
        {true, true, true, true, 30},   {true, false, true, true, 26},  {false, false, true, true, 24},
        {false, true, true, true, 24},  {true, true, false, false, 2},  {true, false, false, true, 2},
        {false, true, false, false, 4}, {false, false, true, false, 16}, {false, false, false, true, 8},
        {false, true, false, true, 4},  {false, false, false, false, 30},
    };
    for (const MaskCase& c : cases) {
        // Each row is checked twice: through the flags stored in the device layer, then through
        // the function that takes them as arguments.
        TavDevice::SetSupportedOrientations(c.portrait, c.upsideDown, c.landscapeLeft, c.landscapeRight);
        EXPECT_EQ(TavAppDelegate::OrientationMask(), c.mask)
            << c.portrait << c.upsideDown << c.landscapeLeft << c.landscapeRight;
        EXPECT_EQ(TavAppDelegate::OrientationMaskFor(c.portrait, c.upsideDown, c.landscapeLeft, c.landscapeRight), c.mask);
    }
    // No Engine is involved that would do it, so the stored orientations are put back here.
    TavDevice::Reset();
}

// --- Notification callbacks -------------------------------------------------

namespace {
void LocalA(const char*, int32_t) {}
// The 7 is there to be recognised: getting it back shows that this function was called.
int32_t RemoteA(const char*, int32_t) { return 7; }
} // namespace

TEST_F(TavAppDelegateTest, NotificationCallbacksStayWhenALaterRecordHasNone)
{
    // This test builds no Engine, so it resets the globals itself, here and at its end.
    devicetest::ResetEngineGlobals();
    TavInstallSystemServices();
    TavAppStartUp first;
    first.localNotificationCallback = LocalA;
    first.remoteNotificationCallback = RemoteA;
    TavApplyStartUpConfig(&first);
    // Leaves both notification callbacks at their null defaults, as a later record might that
    // changes other settings.
    TavAppStartUp second;
    second.maximumUpdateRate = 30;
    TavApplyStartUpConfig(&second);
    EXPECT_EQ(TavNotifications::GetLocalNotificationCallback(), &LocalA);
    EXPECT_EQ(TavNotifications::GetRemoteNotificationCallback(), &RemoteA);
    // Goes beyond comparing pointers: the kept callback is really called and its result passed on.
    EXPECT_EQ(TavNotifications::HandleRemoteNotification("{}", 0), 7);
    // The configuration itself holds the later record.
    EXPECT_EQ(TavGetAppConfig().localNotificationCallback, nullptr);
    EXPECT_EQ(TavGetAppConfig().maximumUpdateRate, 30u);
    devicetest::ResetEngineGlobals();
}

TEST_F(TavAppDelegateTest, TheEngineTimerReadsAndWaitsOnTheShellsClock)
{
    devicetest::ResetEngineGlobals();
    // The two values differ widely, so the check below shows which one the timer reads: the
    // second, 7 s in microseconds.
    platform::shell::FixedClock clock(1'400'000'000'000'000ull, 7'000'000ull);
    platform::shell::SetCurrentClock(&clock);
    TavInstallSystemServices();
    EXPECT_EQ(TavTimer::GetTimeMicroseconds(), 7'000'000u);
    // A frame's wait goes to the fixed clock, which neither blocks nor moves.
    TavTimer::Sleep(20000);
    // The clock counts the waits it is asked for, so the test can see the sleep arrive without
    // spending the 20 ms.
    EXPECT_EQ(clock.SleepCount(), 1u);
    EXPECT_EQ(clock.SleptMicroseconds(), 20000u);
    EXPECT_EQ(TavTimer::GetTimeMicroseconds(), 7'000'000u);
    // The clock is a local variable, so the shell has to drop its pointer before this function
    // returns.
    platform::shell::SetCurrentClock(nullptr);
    devicetest::ResetEngineGlobals();
}

// --- Life-cycle events ------------------------------------------------------

TEST_F(TavAppDelegateTest, LifeCycleRaisesTheApplicationEventsInOrder)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    Engine engine;
    EventRecorder recorder;
    engine.App().Launch();
    engine.App().EnterBackground();
    engine.App().BecomeActive();
    engine.App().ReceiveMemoryWarning();
    engine.App().Terminate();
    // Event 2 appears although EnterForeground is not called: becoming active from the background
    // passes through the foreground step first, so 2 comes before the second 3. Likewise 0 comes
    // before both 1 and 4, as the application stops being active before it enters the background
    // or terminates.
    EXPECT_EQ(recorder.Numbers(), (std::vector<int32_t>{3, 0, 1, 2, 3, 6, 0, 4}));
}

TEST_F(TavAppDelegateTest, AwayTimeComesFromTheStoredBackgroundTime)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    Engine engine;
    EventRecorder recorder;
    engine.App().Launch();
    // Read before the background step; the checks below need the driver's clock to stand still
    // until Advance moves it.
    const uint64_t wall = engine.Driver().Clock().WallMicroseconds();

    engine.App().EnterBackground();
    // The time is stored in milliseconds since 1970.
    EXPECT_DOUBLE_EQ(platform::shell::UserDefaults::Standard().DoubleForKey(TavAppDelegate::kTimerKey),
                     static_cast<double>(wall) / 1000.0);
    ASSERT_EQ(g_events.back().event, 1);
    // The event carries whole milliseconds, so the division drops the remainder, while the stored
    // double keeps it.
    EXPECT_EQ(g_events.back().timeMilliseconds, static_cast<int64_t>(wall / 1000));

    engine.Driver().Clock().Advance(5'250'000); // 5.25 s away
    engine.App().EnterForeground();
    ASSERT_EQ(g_events.back().event, 2);
    // 5,250,000 microseconds are 5250 ms. The event gives the time away in milliseconds in both
    // fields, as a float and as an integer.
    EXPECT_FLOAT_EQ(g_events.back().time, 5250.0f);
    EXPECT_EQ(g_events.back().timeMilliseconds, 5250);
}

TEST_F(TavAppDelegateTest, WithoutAStoredTimeTheAwayTimeIsTheWholeCurrentTime)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    Engine engine;
    EventRecorder recorder;
    engine.App().Launch();
    // Reach the foreground step without a background step having stored anything.
    engine.Delegate().WillEnterForeground(engine.App());
    ASSERT_EQ(g_events.back().event, 2);
    // A missing key reads as 0, so the difference from the current time is the whole time since
    // 1970. A handler of event 2 has to expect such a huge value.
    EXPECT_EQ(g_events.back().timeMilliseconds, static_cast<int64_t>(engine.Driver().Clock().WallMicroseconds() / 1000));
}

TEST_F(TavAppDelegateTest, TheGraphicsSectionIsHeldWhileInTheBackground)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    Engine engine;
    engine.App().Launch();
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
    engine.App().EnterBackground();
    // The section is entered twice on the way to the background, and coming back has to leave it
    // as often. A depth above 0 afterwards would mean that the section was still held.
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 2);
    engine.App().EnterForeground();
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
}

namespace {
int g_backgroundDraws = 0;
void BackgroundDraw() { ++g_backgroundDraws; }

std::vector<std::string> g_urls;
void UrlCallback(const char* url, const char* source)
{
    // Joins both arguments into one string, so a single comparison covers the URL and its source.
    // A null source is written out as text, since a std::string cannot be built from a null
    // pointer.
    g_urls.push_back(std::string(url) + "|" + (source ? source : "(null)"));
}
} // namespace

TEST_F(TavAppDelegateTest, EnteringTheBackgroundDrawsOneBackgroundFrame)
{
    // The counter is a global and keeps its value between tests, so it starts again from zero
    // here.
    g_backgroundDraws = 0;
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
        FillGame(r, flags, 7);
        r->backgroundDrawCallback = BackgroundDraw;
    };
    Engine engine;
    engine.App().Launch();
    engine.App().EnterBackground();
    EXPECT_EQ(g_backgroundDraws, 1);
    engine.App().EnterForeground();
    // Still 1: the return to the foreground draws no further background frame.
    EXPECT_EQ(g_backgroundDraws, 1);
}

TEST_F(TavAppDelegateTest, OpenURLRaisesEvent5AndCallsTheCallbacks)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    Engine engine;
    EventRecorder recorder;
    engine.App().Launch();
    // One registration per process. If this test is repeated in the same process, a second
    // registration could record each URL twice.
    static bool added = false;
    if (!added) {
        TavAddOpenURLCallback(UrlCallback);
        added = true;
    }
    // Drops what the launch recorded, so the counts below cover the two URLs alone.
    g_urls.clear();
    g_events.clear();
    EXPECT_TRUE(engine.App().OpenURL("tumbo://gift", nullptr));
    EXPECT_TRUE(engine.App().HandleOpenURL("tumbo://other"));
    // Two URLs but one event: OpenURL raises event 5, while HandleOpenURL goes to the callbacks
    // without raising it. The callbacks get both URLs, with a null source each time.
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].event, 5);
    EXPECT_EQ(g_events[0].text, "tumbo://gift");
    EXPECT_EQ(g_urls, (std::vector<std::string>{"tumbo://gift|(null)", "tumbo://other|(null)"}));
}
