#include "Application.h"
#include "ApplicationMain.h"
#include "DisplayLink.h"
#include "HeadlessDriver.h"
#include "TouchTracker.h"
#include "View.h"
#include "ViewController.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell = platform::shell;

namespace {

// Records the delegate calls by name.
class RecordingDelegate : public shell::ApplicationDelegate {
public:
    std::vector<std::string> calls;
    bool DidFinishLaunching(shell::Application&, const shell::LaunchOptions&) override
    {
        calls.push_back("launch");
        return true;
    }
    void WillResignActive(shell::Application&) override { calls.push_back("resign"); }
    void DidEnterBackground(shell::Application&) override { calls.push_back("background"); }
    void WillEnterForeground(shell::Application&) override { calls.push_back("foreground"); }
    void DidBecomeActive(shell::Application&) override { calls.push_back("active"); }
    void WillTerminate(shell::Application&) override { calls.push_back("terminate"); }
};

// Keeps every touch event it receives: phase of the call and the phases of
// all touches.
class RecordingView : public shell::View {
public:
    RecordingView() : shell::View({{0, 0}, {100, 50}}) {}
    struct Call {
        shell::TouchPhase phase;
        std::vector<shell::TouchPhase> all;
        std::vector<shell::Touch*> changed;
    };
    std::vector<Call> calls;
    void Record(shell::TouchPhase phase, const shell::TouchSet& changed, const shell::TouchEvent& event)
    {
        Call call{phase, {}, changed};
        for (shell::Touch* t : event.allTouches)
            call.all.push_back(t->Phase());
        calls.push_back(call);
    }
    void TouchesBegan(const shell::TouchSet& t, const shell::TouchEvent& e) override { Record(shell::TouchPhase::Began, t, e); }
    void TouchesMoved(const shell::TouchSet& t, const shell::TouchEvent& e) override { Record(shell::TouchPhase::Moved, t, e); }
    void TouchesEnded(const shell::TouchSet& t, const shell::TouchEvent& e) override { Record(shell::TouchPhase::Ended, t, e); }
    void TouchesCancelled(const shell::TouchSet& t, const shell::TouchEvent& e) override
    {
        Record(shell::TouchPhase::Cancelled, t, e);
    }
};

} // namespace

TEST(ApplicationTest, BackgroundAndForegroundGoThroughResignAndActivate)
{
    shell::HeadlessDriver driver;
    RecordingDelegate delegate;
    shell::Application app(driver, delegate);
    app.Launch();
    app.EnterBackground();
    app.BecomeActive();
    app.ResignActive();
    app.ResignActive();
    app.Terminate();
    app.Terminate();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground", "active",
                                                        "resign", "terminate"}));
}

TEST(ApplicationTest, ADisplayLinkFiresEveryIntervalRefreshes)
{
    shell::HeadlessDriver driver;
    RecordingDelegate delegate;
    shell::Application app(driver, delegate);
    int calls = 0;
    double lastTimestamp = 0.0;
    shell::DisplayLink link([&](shell::DisplayLink& l) {
        ++calls;
        lastTimestamp = l.Timestamp();
    });
    link.SetFrameInterval(3);
    link.AddToRunLoop();
    driver.Step(9);
    EXPECT_EQ(calls, 3);
    EXPECT_DOUBLE_EQ(lastTimestamp, driver.Clock().UptimeSeconds());
    link.SetFrameInterval(0); // taken as 1
    driver.Step(2);
    EXPECT_EQ(calls, 5);
    link.Invalidate();
    driver.Step(2);
    EXPECT_EQ(calls, 5);
}

TEST(ApplicationTest, ALinkStoppedByAnotherDuringARefreshIsNotCalled)
{
    shell::HeadlessDriver driver;
    RecordingDelegate delegate;
    shell::Application app(driver, delegate);
    int secondCalls = 0;
    auto second = std::make_unique<shell::DisplayLink>([&](shell::DisplayLink&) { ++secondCalls; });
    shell::DisplayLink first([&](shell::DisplayLink&) { second.reset(); });
    first.AddToRunLoop();
    second->AddToRunLoop();
    driver.Step(2);
    EXPECT_EQ(secondCalls, 0);
}

TEST(ApplicationTest, TheFixedClockMovesSixtiethsOfASecondExactly)
{
    shell::HeadlessDriver driver;
    const uint64_t start = driver.Clock().UptimeMicroseconds();
    driver.Step(60);
    EXPECT_EQ(driver.Clock().UptimeMicroseconds() - start, 1'000'000u);
}

TEST(ApplicationTest, TheFixedClockCountsSleepsWithoutMovingOrWaiting)
{
    // Waits on a headless run's clock return at once: only the driver moves
    // the clock, one refresh at a time.
    shell::HeadlessDriver driver;
    shell::Clock& clock = shell::CurrentClock();
    ASSERT_EQ(&clock, &driver.Clock());
    const uint64_t uptime = driver.Clock().UptimeMicroseconds();
    const uint64_t wall = clock.WallMicroseconds();
    clock.Sleep(20000);
    clock.Sleep(3000);
    EXPECT_EQ(driver.Clock().SleepCount(), 2u);
    EXPECT_EQ(driver.Clock().SleptMicroseconds(), 23000u);
    EXPECT_EQ(driver.Clock().UptimeMicroseconds(), uptime);
    EXPECT_EQ(clock.WallMicroseconds(), wall);
}

TEST(ApplicationTest, TouchEventsCarryEveryFingerWithRestingOnesStationary)
{
    shell::HeadlessDriver driver;
    RecordingDelegate delegate;
    shell::Application app(driver, delegate);
    RecordingView view;
    shell::ViewController controller;
    controller.SetView(&view);
    shell::Window window({{0, 0}, {50, 100}});
    window.SetRootViewController(&controller);
    window.MakeKeyAndVisible();
    // Landscape: the root view is laid out wider than tall.
    EXPECT_EQ(view.Frame().size.width, 100.0f);

    driver.TouchBegan(1, {10, 10});
    driver.TouchBegan(2, {20, 20});
    driver.TouchMoved(2, {25, 20});
    driver.TouchMoved(9, {1, 1}); // not down: ignored
    driver.TouchEnded(1);
    ASSERT_EQ(view.calls.size(), 4u);
    EXPECT_EQ(view.calls[1].all,
              (std::vector<shell::TouchPhase>{shell::TouchPhase::Stationary, shell::TouchPhase::Began}));
    EXPECT_EQ(view.calls[2].phase, shell::TouchPhase::Moved);
    EXPECT_EQ(view.calls[2].all, (std::vector<shell::TouchPhase>{shell::TouchPhase::Stationary, shell::TouchPhase::Moved}));
    EXPECT_EQ(view.calls[2].changed[0]->PreviousLocation().x, 20.0f);
    EXPECT_EQ(view.calls[2].changed[0]->Location().x, 25.0f);
    // The same finger keeps the same object.
    EXPECT_EQ(view.calls[3].changed[0], view.calls[0].changed[0]);
    EXPECT_EQ(app.Touches().ActiveCount(), 1u);
    app.Touches().CancelAll();
    EXPECT_EQ(view.calls.back().phase, shell::TouchPhase::Cancelled);
    EXPECT_EQ(app.Touches().ActiveCount(), 0u);
}

TEST(ShellOptionsTest, ReadsItsOwnOptionsAndSkipsOthers)
{
    const char* argv[] = {"tumbo", "--screenshot", "x.png", "--headless", "--frames", "12", "--size", "320x200",
                          "--scale", "1", "--data-dir", "/tmp/d", "--bundle", "/tmp/b"};
    shell::ShellOptions options;
    std::string error;
    ASSERT_TRUE(shell::ParseShellOptions(14, argv, options, error)) << error;
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.framesGiven);
    EXPECT_EQ(options.frames, 12u);
    EXPECT_EQ(options.pixelWidth, 320);
    EXPECT_EQ(options.pixelHeight, 200);
    EXPECT_EQ(options.scale, 1.0f);
    EXPECT_EQ(options.dataDir, "/tmp/d");
    EXPECT_EQ(options.bundleDir, "/tmp/b");
}

TEST(ShellOptionsTest, BadValuesAreRefused)
{
    const std::vector<std::vector<const char*>> bad = {
        {"tumbo", "--frames"},          {"tumbo", "--frames", "-1"},     {"tumbo", "--frames", "ten"},
        {"tumbo", "--size", "100"},     {"tumbo", "--size", "0x10"},     {"tumbo", "--scale", "0"},
        {"tumbo", "--data-dir"},        {"tumbo", "--headless", "--windowed"}, {"tumbo", "--bundle"},
        {"tumbo", "--bundle", ""},
    };
    for (const auto& args : bad) {
        shell::ShellOptions options;
        std::string error;
        EXPECT_FALSE(shell::ParseShellOptions(static_cast<int>(args.size()), args.data(), options, error)) << args[1];
        EXPECT_FALSE(error.empty());
    }
}
