#include "AppFolders.h"
#include "Application.h"
#include "ApplicationMain.h"
#include "DisplayLink.h"
#include "HeadlessDriver.h"
#include "ShellClock.h"
#include "TouchTracker.h"
#include "View.h"
#include "ViewController.h"
#include "Window.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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

// The refresh listener is where input that comes by frame goes in: it hears
// each refresh before the display links draw it.
TEST(ApplicationTest, TheRefreshListenerHearsEachRefreshBeforeItsDisplayLinks)
{
    shell::HeadlessDriver driver;
    RecordingDelegate delegate;
    shell::Application app(driver, delegate);
    std::vector<std::string> calls;
    struct Listener final : shell::RefreshListener {
        std::vector<std::string>* calls = nullptr;
        void WillRefresh(shell::Application& a) override { calls->push_back("refresh " + std::to_string(a.RefreshCount())); }
    } listener;
    listener.calls = &calls;
    shell::DisplayLink link([&](shell::DisplayLink&) { calls.push_back("link"); });
    link.AddToRunLoop();
    shell::Application::SetRefreshListener(&listener);
    driver.Step(2);
    shell::Application::SetRefreshListener(nullptr);
    driver.Step(1);
    link.Invalidate();
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh 1", "link", "refresh 2", "link", "link"}));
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

namespace {

// A real-time clock stand-in: it moves only by the waits asked of it and by
// the time a refresh takes to draw (added by the test's display link).
class WaitingClock final : public shell::Clock {
public:
    uint64_t WallMicroseconds() override { return m_now; }
    double UptimeSeconds() override { return static_cast<double>(m_now) * 1e-6; }
    void Sleep(uint64_t microseconds) override
    {
        m_now += microseconds;
        waits.push_back(microseconds);
        if (duringWait)
            duringWait();
    }
    void Spend(uint64_t microseconds) { m_now += microseconds; }
    std::vector<uint64_t> waits;
    // What happens while it waits (a quit asked for from elsewhere).
    std::function<void()> duringWait;

private:
    uint64_t m_now = 5'000'000;
};

// A headless run of `frames` refreshes paced on the stand-in clock.
struct PacedRun {
    explicit PacedRun(uint64_t frames) : driver(Config(frames, real)), app(driver, delegate) {}
    static shell::HeadlessConfig Config(uint64_t frames, WaitingClock& clock)
    {
        shell::HeadlessConfig config;
        config.frames = frames;
        config.pace = &clock;
        return config;
    }
    WaitingClock real;
    shell::HeadlessDriver driver;
    RecordingDelegate delegate;
    shell::Application app;
};

} // namespace

TEST(ApplicationTest, APacedHeadlessRunRefreshesAtTheRefreshRateAndNeverMakesUpLateOnes)
{
    const struct {
        const char* name;
        uint64_t drawMicroseconds; // each refresh's cost
        bool paced;
        std::vector<uint64_t> waits;
    } cases[] = {
        {"quick refreshes wait out their period", 1000, true, {15666, 15666, 15666}},
        {"a refresh as long as a period waits for nothing", 16667, true, {}},
        {"slower ones run late without waits", 25000, true, {}},
        {"unpaced, none waits", 1000, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingClock real;
        shell::HeadlessConfig config;
        config.frames = 4;
        config.pace = c.paced ? &real : nullptr;
        shell::HeadlessDriver driver(config);
        RecordingDelegate delegate;
        shell::Application app(driver, delegate);
        int refreshes = 0;
        shell::DisplayLink link([&](shell::DisplayLink&) {
            ++refreshes;
            real.Spend(c.drawMicroseconds);
        });
        link.AddToRunLoop();
        driver.Run(app);
        link.Invalidate();
        EXPECT_EQ(refreshes, 4);
        // Each wait is the rest of its period: 1/60 s less the draw, to the
        // microsecond (the sleep rounds down).
        ASSERT_EQ(real.waits.size(), c.waits.size());
        for (size_t i = 0; i < c.waits.size(); ++i)
            EXPECT_NEAR(static_cast<double>(real.waits[i]), static_cast<double>(c.waits[i]), 2.0) << i;
        // The fixed clock the game reads moves a period a refresh, paced or not.
        EXPECT_EQ(driver.Clock().SleepCount(), 0u);
    }
}

// A quit asked for while the paced run waits for its next refresh (by a
// signal, or another thread) ends the run without that refresh: the
// application terminates at once, not a refresh's work later.
TEST(ApplicationTest, AQuitDuringThePacesWaitMakesNoFurtherRefresh)
{
    PacedRun run(10);
    int refreshes = 0;
    shell::DisplayLink link([&](shell::DisplayLink&) { ++refreshes; });
    link.AddToRunLoop();
    run.real.duringWait = [&] {
        if (run.real.waits.size() == 3)
            run.app.RequestQuit(3);
    };
    EXPECT_EQ(run.driver.Run(run.app), 3);
    link.Invalidate();
    // The first refresh waits for nothing; the third wait's refresh is not made.
    EXPECT_EQ(refreshes, 3);
}

// The pace's clock sleeps its time unless its descriptor is readable, which
// ends the sleep at once: written before the sleep or during it.
TEST(ApplicationTest, AWakeableClocksSleepEndsWhenItsDescriptorIsWritten)
{
    enum class Wake { Never, Before, During };
    const struct {
        const char* name;
        Wake wake;
        uint64_t sleepMicroseconds;
    } cases[] = {
        {"not woken, it sleeps its time", Wake::Never, 30'000},
        {"woken before, it returns at once", Wake::Before, 600'000'000},
        {"woken during, it returns then", Wake::During, 600'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2] = {-1, -1};
        ASSERT_EQ(pipe(ends), 0);
        shell::WakeableClock clock(ends[0]);
        const char byte = 1;
        if (c.wake == Wake::Before) {
            ASSERT_EQ(write(ends[1], &byte, 1), 1);
        }
        std::thread waker;
        if (c.wake == Wake::During)
            waker = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_EQ(write(ends[1], &byte, 1), 1);
            });
        const double start = clock.UptimeSeconds();
        clock.Sleep(c.sleepMicroseconds);
        const double slept = clock.UptimeSeconds() - start;
        if (waker.joinable())
            waker.join();
        if (c.wake == Wake::Never)
            EXPECT_GE(slept, 0.03);
        else
            EXPECT_LT(slept, 600.0);
        close(ends[0]);
        close(ends[1]);
    }
}

// A refresh that holds the machine 1.5 s (a loading) leaves the paced run
// behind: the refreshes due meanwhile come at once after it, unless the
// application asked the driver to start its pace again, as the game does
// when its play begins.
TEST(ApplicationTest, APacedHeadlessRunMakesUpAHeldRefreshUnlessAskedToStartItsPaceAgain)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "asked to start again" : "left alone");
        PacedRun run(200);
        std::vector<uint64_t> began;
        shell::DisplayLink link([&](shell::DisplayLink&) {
            began.push_back(static_cast<uint64_t>(run.real.UptimeSeconds() * 1e6 + 0.5));
            if (began.size() == 10) {
                run.real.Spend(1'500'000);
                if (restart)
                    run.driver.RestartPace();
            }
        });
        link.AddToRunLoop();
        run.driver.Run(run.app);
        link.Invalidate();
        ASSERT_EQ(began.size(), 200u);
        int atOnce = 0;
        for (size_t i = 10; i < began.size() && began[i] == began[9] + 1'500'000; ++i)
            ++atOnce;
        // Left alone, the 90 refreshes due during the hold come at once;
        // asked, only the first after it.
        EXPECT_EQ(atOnce, restart ? 1 : 90);
    }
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
    EXPECT_FALSE(options.repeatable);
}

// --seed is the program's, but the shell notes it: a repeatable run's clock
// follows the refreshes in a window too.
TEST(ShellOptionsTest, ASeedMakesTheRunRepeatable)
{
    const char* argv[] = {"tumbo", "--windowed", "--seed", "4", "--frames", "30"};
    shell::ShellOptions options;
    std::string error;
    ASSERT_TRUE(shell::ParseShellOptions(6, argv, options, error)) << error;
    EXPECT_TRUE(options.repeatable);
    EXPECT_TRUE(options.windowed);
    EXPECT_EQ(options.frames, 30u);
}

// A relative --data-dir names the folder below the working folder, for
// every user of the folders (the engine would take a relative path for one
// inside the bundle).
TEST(AppFoldersTest, ARelativeRootIsTakenFromTheWorkingFolder)
{
    tavtest::TempDir temp;
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    const std::filesystem::path here = std::filesystem::current_path();
    shell::SetAppFolderRoot("run/../games/one");
    std::filesystem::current_path(working);
    EXPECT_EQ(shell::AppDataFolder(), here / "games/one/data");
    EXPECT_EQ(shell::AppCacheFolder(), here / "games/one/cache");
    shell::SetAppFolderRoot({});
}

// A copy of the program with its bundle beside its folder reads that
// bundle; a program with none there reads the build tree's.
TEST(AppFoldersTest, TheDefaultBundleIsTheOneBesideTheProgramsFolder)
{
    tavtest::TempDir temp;
    const std::filesystem::path copy = temp.Path() / "game";
    std::filesystem::create_directories(copy / "bin");
    const std::filesystem::path program = copy / "bin" / "tumbo";
    const std::filesystem::path buildTree = shell::DefaultBundleFolder({});
    EXPECT_EQ(shell::DefaultBundleFolder(program), buildTree) << "no bundle beside it yet";
    std::filesystem::create_directories(copy / "bundle");
    EXPECT_EQ(shell::DefaultBundleFolder(program), buildTree) << "a bundle folder without Media is none";
    std::filesystem::create_directories(copy / "bundle" / "Media");
    EXPECT_EQ(shell::DefaultBundleFolder(program), copy / "bundle");
    // This test program sits in the build tree's bin/, beside its bundle.
    EXPECT_EQ(shell::BundleFolder(), buildTree);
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
