// The game's frames end to end through the boot's frame callback, with the
// frame floor on an injected clock (no real sleeping) and every system not
// built yet recording its calls.

#include "VariationTracker.h"
#include "GameTumboWiring.h"
#include "Routines/PlayerRoutines.h"
#include "FrameTiming.h"
#include "GameBoot.h"
#include "TavSvcs.h"
#include "OnlineServices.h"
#include "MarketingManager.h"
#include "LoadingScreen.h"
#include "GameWorld.h"
#include "GameEvents.h"
#include "BroadcastWatch.h"
#include "Fonts/GameFonts.h"
#include "GameMetadata.h"
#include "ProfileManager.h"
#include "UserProfile.h"
#include "GameFlags.h"
#include "GameStateFunctions.h"

#include "FlowManager.h"
#include "GameEngine.h"
#include "GameManager.h"
#include "GameStates.h"
#include "GameSystemOrder.h"
#include "Interactions/GestureDispatch.h"
#include "CameraUtilities.h"
#include "Interactions/BalloonInteraction.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/InteractionGame.h"
#include "Tutorial/TutorialManager.h"
#include "Interactions/CameraInteraction.h"
#include "Interactions/InteractionList.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/Minigame_Kumbara.h"
#include "Notifications.h"
#include "Kumbara/KumbaraCombo.h"
#include "Kumbara/KumbaraManager.h"
#include "TouchManager.h"
#include "TavTouch.h"
#include "Progression.h"
#include "RecordingEngine.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"

#include "TavAppCallback.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavNotifications.h"
#include "TempDir.h"
#include "WorldFixtures.h"

#include "GameRender.h"
#include "GameRenderEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

uint64_t g_now = 0;

uint64_t FakeClock()
{
    return g_now;
}

void FakeSleep(uint64_t microseconds)
{
    standins::RecordF("Floor::Sleep", "%llu,held=%d", static_cast<unsigned long long>(microseconds),
                      TavGraphicsDevice::GetCriticalSectionDepth() > 0 ? 1 : 0);
    g_now += microseconds;
}

struct RecordedDevice {
    std::vector<std::string> scheduled;
    int32_t cancelAll = 0;
};
RecordedDevice g_device;

// The device's notification centre as the tests watch it.
class RecordingDevice final : public NotificationDevice {
public:
    void Schedule(const TavLocalNotification& n) override { g_device.scheduled.emplace_back(n.notificationId.CStr()); }
    void Cancel(const TavStringT&) override {}
    void CancelAll() override { ++g_device.cancelAll; }
    void SetBadgeNumber(int32_t) override {}
};

// The boot's init, then the broadcasts watched.
int32_t InitAndWatch()
{
    const int32_t result = GameBoot::InitCallback();
    broadcastwatch::Install();
    return result;
}

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_temp.Path() / "docs");
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        worldtest::WriteLevelsFile(m_temp.Path());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        GameBoot::Reset();
        standins::Reset();
        GameBoot::DeviceFacts facts;
        facts.deviceClass = 3;
        facts.screenWidth = 1136;
        GameBoot::SetDeviceFactsOverride(&facts);
        InitialiseGameState::SetCrashedLastRunQuery([] { return false; });
        FrameTiming::SetFloorClock(FakeClock, FakeSleep);
        // The game clock stands still too.
        GameTime::SetClock([]() -> int64_t { return 1000; });
        standins::SetRecording(true);
        RecordingEngine::Install();
        // The device's notification centre is the shell's, in the user's
        // data folder: the tests record what reaches it instead.
        g_device = {};
        GameSystemOrder::LocalNotifications().SetDevice(&m_device);
    }

    void TearDown() override
    {
        GameBoot::ShutdownCallback();
        GameTime::SetClock(nullptr);
        GameBoot::Reset();
        standins::Reset();
        GameSystemOrder::ComposeEngine(nullptr);
        TavGetAppConfig() = TavAppStartUp{};
        TavFile::ShutdownFileSystem();
        TavFile::ClearFileExtensionSearch();
        GameSystemOrder::LocalNotifications().SetDevice(nullptr);
    }

    // Frames until the state is reached (worker threads need real time).
    static bool RunUntil(int32_t state, int32_t maxFrames = 5000)
    {
        for (int32_t i = 0; i < maxFrames; ++i) {
            GameBoot::FrameCallback();
            if (GameStates::GetCurrentState() == state)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static void Boot()
    {
        ASSERT_EQ(InitAndWatch(), 1);
        ASSERT_TRUE(RunUntil(GameStates::kMainGame));
    }

    bool FirstRunExists() const { return std::filesystem::exists(m_temp.Path() / "docs" / "first.run"); }

    tavtest::TempDir m_temp;
    RecordingDevice m_device;
};

// The threads of this process (a thread is listed once its creation returns).
size_t ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

std::vector<std::string> EventsBroadcast()
{
    std::vector<std::string> events;
    for (const std::string& call : standins::CallsStartingWith("Broadcast("))
        events.push_back(call.substr(std::string("Broadcast(").size()));
    return events;
}

} // namespace

TEST_F(GameRunTest, BootsIntoTheMainGameAndRuns300FixedFrames)
{
    Boot();
    EXPECT_TRUE(FirstRunExists());
    const std::vector<std::string> events = EventsBroadcast();
    // 119 at start-up, 116 a new session, 120 (not a restart, seconds).
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "119,0)");
    EXPECT_EQ(events[1], "116,0)");
    EXPECT_EQ(events[2], "120,2)");
    const int32_t level = Progression::GetLevel();

    standins::Clear();
    ASSERT_NE(VariationTracker::GetInstance(), nullptr);
    const float reactionClock = VariationTracker::GetInstance()->timeSinceLastReaction;
    const uint64_t steps = GameWorld::GetStepCount();
    for (int i = 0; i < 300; ++i)
        GameBoot::FrameCallback();
    // The variation tracker is stepped once per frame: 300 frames of 1/30 s.
    EXPECT_NEAR(VariationTracker::GetInstance()->timeSinceLastReaction - reactionClock, 10.0f, 1e-3f);
    EXPECT_EQ(GameWorld::GetStepCount() - steps, 600u);
    EXPECT_EQ(standins::Count("Floor::Sleep(20000,held=1)"), 300u); // the fake clock stands still
    // The post-initialisation level-up check ran (and found no level).
    EXPECT_EQ(Progression::GetLevel(), level);
    const std::vector<std::string> frameEvents = EventsBroadcast();
    EXPECT_EQ(std::count_if(frameEvents.begin(), frameEvents.end(),
                            [](const std::string& event) { return event.rfind("6,", 0) == 0; }),
              0); // no level-up began
    EXPECT_EQ(FlowManager::GetCurrentEvent(), nullptr);
}

// The state's first frame (the program's first) shows the loading screen
// while the loading is still to come: its worker starts with the second.
TEST_F(GameRunTest, InitialiseGameDrawsItsFirstFrameBeforeTheLoadingStarts)
{
    ASSERT_EQ(InitAndWatch(), 1);
    standins::Clear();
    const size_t threads = ThreadCount();
    GameBoot::FrameCallback();
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kInitialiseGame);
    EXPECT_EQ(LoadingScreen::GetStyle(), LoadingScreen::kDefault);
    EXPECT_EQ(ThreadCount(), threads) << "the loading worker started on the first frame";
    EXPECT_FALSE(FirstRunExists());
    GameBoot::FrameCallback();
    EXPECT_EQ(ThreadCount(), threads + 1);
    ASSERT_TRUE(RunUntil(GameStates::kMainGame));
    EXPECT_TRUE(FirstRunExists());
}

// An application that ends on the loading's first frame still loads before
// the main game's entry and the shut-down that follow.
TEST_F(GameRunTest, InitialiseGameEndedOnItsFirstFrameStillLoads)
{
    ASSERT_EQ(InitAndWatch(), 1);
    GameBoot::FrameCallback();
    ASSERT_FALSE(FirstRunExists());
    GameBoot::ShutdownCallback();
    EXPECT_TRUE(FirstRunExists());
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kNone);
    const std::vector<std::string> events = EventsBroadcast();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "119,0)");
}

TEST_F(GameRunTest, MainGameFrameRunsTheStepsInOrderAndItsPausedVariant)
{
    Boot();
    for (int i = 0; i < 4; ++i) // the level-up check runs and finishes
        GameBoot::FrameCallback();
    const std::vector<std::string> running = {
        "TavScreen::BeginRender",
        // (The quest manager runs here; being real it records nothing.)
        // (The variation tracker runs here; being real it records nothing.)
        // (The tutorial manager, then the Kumbara manager, run here; being
        // real they record nothing.)
        // (the real minigame manager updates here)
        // (The online hub updates here.)
        // (The interaction list, then the touch manager, run here; being real
        // they record nothing: the frame's tap test pins their order.)
        // (The event timers' expiry pass, then the timer displays' refresh,
        // run here: a sleep timer runs out and wakes the sleeping Tumbo,
        // checked below.)
        // (The quest pause screen's countdown runs here; being real it
        // records nothing.)
        // (Object placement runs here; being real it records nothing.)
        // (The world steps here, twice: counted below.)
        // (The camera runs here; being real it records nothing.)
        // (The game's audio switches and the audio manager run here; being
        // real they record nothing.)
        // (The object cap runs here; being real it records nothing.)
        // (The object renderers and the render manager update here; being
        // real they record nothing: the paused frame checks their step.)
        // (The canvas updates here.)
        // (The render manager draws here.)
        "Floor::Sleep(20000,held=1)",
        "TavScreen::EndRender",
    };
    // The clock stands still: only a forced refresh refreshes again.
    const auto timerDue = [] {
        GameTime::StartEventTimer(kTimerSleep, 0, "sleep", 0);
        GameSystemOrder::GetTimerManager()->ForceRefresh();
    };
    timerDue();
    standins::Clear();
    const float playTime = ProfileManager::GetProfile()->stats.totalTimeInGame;
    // A Kumbara session runs: the frame moves its clock on.
    MinigameManager::StartMinigame(kMinigameKumbara, nullptr);
    standins::Clear();
    const auto* session = static_cast<const Minigame_Kumbara*>(MinigameManager::GetActiveMinigame());
    GameRenderEnvironment::SetUVOffset(-1.0f, -1.0f);
    uint64_t steps = GameWorld::GetStepCount();
    GameBoot::FrameCallback();
    EXPECT_EQ(standins::Calls(), running);
    EXPECT_EQ(GameWorld::GetStepCount() - steps, 2u);
    // The render update got the frame's step: the water scrolled 0.2 / s.
    EXPECT_FLOAT_EQ(GameRenderEnvironment::GetUVOffset()[0], -1.0f - 0.2f / 30.0f);
    EXPECT_FLOAT_EQ(session->GetSessionTime(), 1.0f / 30.0f);
    // The statistics count the frame's time.
    EXPECT_EQ(ProfileManager::GetProfile()->stats.totalTimeInGame, playTime + 1.0f / 30.0f);

    // Paused: Kumbara and the render update get zero; minigames, pending
    // rewards, breadcrumbs and the world steps are skipped; the rest runs.
    std::vector<std::string> paused;
    for (const std::string& call : running) {
        if (call.rfind("MinigameManager", 0) == 0 || call.rfind("Progression", 0) == 0 ||
            call.rfind("Breadcrumbs", 0) == 0 || call.rfind("GameWorld", 0) == 0)
            continue;
        paused.push_back(call);
    }
    GameFlags::SetWorldPaused(true);
    timerDue();
    standins::Clear();
    // The render update gets zero: the water stands still.
    GameRenderEnvironment::SetUVOffset(-1.0f, -1.0f);
    steps = GameWorld::GetStepCount();
    GameBoot::FrameCallback();
    EXPECT_EQ(standins::Calls(), paused);
    EXPECT_EQ(GameWorld::GetStepCount(), steps);
    EXPECT_EQ(GameRenderEnvironment::GetUVOffset()[0], -1.0f);
    EXPECT_FLOAT_EQ(session->GetSessionTime(), 1.0f / 30.0f);
    MinigameManager::StopActiveMinigame();
    GameFlags::SetWorldPaused(false);
}

std::vector<std::string> g_gestures;

// Logs the taps it is handed, by the finger's x in hundredths.
class TapLog final : public InteractionList::GestureHandler {
public:
    void OnTap(ExtendedTouchEvent* touch) override
    {
        g_gestures.push_back("tap " + std::to_string(static_cast<int>(touch->currentPosition.x * 100.0f)));
    }
    void OnHold(ExtendedTouchEvent*) override {}
};

TEST_F(GameRunTest, FingersReachTheInteractionListBeforeTheTouchManagerDropsThemAndEndWithTheMainGame)
{
    Boot();
    TavTouch::Initialise(); // the engine's input, which the shell starts in the program
    // A tap lives one frame: the list must see it before the touch manager
    // deletes it at the end of that frame.
    GestureDispatch* program = GameSystemOrder::GetBootedGame().gestures;
    ASSERT_NE(program, nullptr);
    TapLog taps;
    InteractionList::SetGestureHandler(&taps);
    int tapFinger = 0;
    TavTouch::QueueTouchBegan(&tapFinger, 0.25f, 0.5f, 0.0);
    GameBoot::FrameCallback();
    EXPECT_EQ(TouchManager::GetCount(), 1u);
    TavTouch::QueueTouchEnded(&tapFinger, 0.05);
    GameBoot::FrameCallback();
    EXPECT_EQ(g_gestures, (std::vector<std::string>{"tap 25"}));
    EXPECT_TRUE(TouchManager::IsEmpty());

    // A finger held down and taken over by a camera interaction (the
    // program's dispatch does that for a hold dragged across the screen; the
    // pixel threshold is the program's test's business).
    InteractionList::SetGestureHandler(program);
    int panFinger = 0;
    TavTouch::QueueTouchBegan(&panFinger, 0.5f, 0.5f, 0.1);
    GameBoot::FrameCallback();
    TavTouch::QueueTouchMoved(&panFinger, 0.7f, 0.5f, 0.2f, 0.0f, 0.2);
    GameBoot::FrameCallback();
    ASSERT_EQ(TouchManager::GetCount(), 1u);
    EXPECT_EQ(TouchManager::GetFirst()->gestureState, ExtendedTouchEvent::kGestureHold);
    if (!dynamic_cast<CameraInteraction*>(TouchManager::GetFirst()))
        TouchManager::AddExtendedTouchEvent(new CameraInteraction(*TouchManager::GetFirst()));
    EXPECT_EQ(CameraInteraction::GetList().GetCount(), 1u);
    EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 1u);

    // Leaving the main game (a restart) ends and deletes it.
    GameManager::ChangeLevel("Snowfield");
    for (int i = 0; i < 5000 && GameStates::GetCurrentState() == GameStates::kMainGame; ++i) {
        GameBoot::FrameCallback();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(TouchManager::IsEmpty());
    EXPECT_TRUE(CameraInteraction::GetList().IsEmpty());
    EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 0u);
    TavTouch::QueueTouchEnded(&panFinger, 0.3);
}

TEST_F(GameRunTest, ARestartGoesThroughDeinitialiseAndInitialiseWithoutSessionEvents)
{
    Boot();
    standins::Clear();
    GameManager::ChangeLevel("Snowfield");
    std::vector<int32_t> states;
    for (int i = 0; i < 5000 && (states.empty() || states.back() != GameStates::kMainGame || states.size() < 2); ++i) {
        GameBoot::FrameCallback();
        if (states.empty() || states.back() != GameStates::GetCurrentState())
            states.push_back(GameStates::GetCurrentState());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<int32_t> expected = {5, 4, 1};
    EXPECT_EQ(states, expected);
    const std::vector<std::string> events = EventsBroadcast();
    // 112 the level change, 119 start-up, 120 with "not a restart" false;
    // no 118, no 116.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "112,1)");
    EXPECT_EQ(events[1], "119,0)");
    EXPECT_EQ(events[2], "120,2)");
    EXPECT_EQ(standins::Count("UserStats::ResetSessionCounter"), 0u);
    // The profile made again by the restart counts no new play session.
    ASSERT_NE(ProfileManager::GetProfile(), nullptr);
    EXPECT_EQ(ProfileManager::GetProfile()->stats.sessionCount, 0);
    EXPECT_FALSE(GameManager::IsRestarting());
}

TEST_F(GameRunTest, ShutdownRunsDeinitialiseOnThisThreadAndReleasesTheServices)
{
    Boot();
    EXPECT_TRUE(GameFonts::IsInitialised());
    const float loaded = LoadingScreen::GetTargetProgress();
    standins::Clear();
    GameBoot::ShutdownCallback();
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kNone);
    // The end begins no loading screen (whose images it would read again for
    // nothing): the bar stays where the loading left it.
    EXPECT_EQ(LoadingScreen::GetTargetProgress(), loaded);
    EXPECT_FALSE(LoadingScreen::HasImages());
    // The font slots go between the middleware and the marketing manager;
    // being real they record nothing.
    EXPECT_FALSE(GameFonts::IsInitialised());
    const std::vector<std::string> events = EventsBroadcast();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "118,0)");
    const std::vector<std::string> calls = standins::Calls();
    const std::vector<std::string> tail = {
        "TavKinetra::Shutdown",
        // (The marketing manager stops here.)
        "TavScaleform::Shutdown", "TavSoundEvent::Shutdown",
        // (The online hub shuts down here.)
    };
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(tail.size()), calls.end()), tail);
    EXPECT_FALSE(GameManager::HasWorld());
    EXPECT_FALSE(MarketingManager::IsInitialised());
    // A second shutdown does nothing.
    standins::Clear();
    GameBoot::ShutdownCallback();
    EXPECT_TRUE(standins::Calls().empty());
}

TEST_F(GameRunTest, ASmokeTransitionShowingAtTheQuitIsUnloadedBeforeTheGameIsReleased)
{
    Boot();
    GameStates::StartSmokeTransition();
    ASSERT_TRUE(GameStates::IsSmokeMovieLoaded());
    standins::Clear();
    GameBoot::ShutdownCallback();
    EXPECT_FALSE(GameStates::IsSmokeMovieLoaded());
    const std::vector<std::string> calls = standins::Calls();
    const auto unload = std::find(calls.begin(), calls.end(), "TavFlashManager::UnloadMovie");
    // Before the game's release (its networks go there) and the UI kit's end.
    const auto release = std::find(calls.begin(), calls.end(), "TavKinetra::UnloadNetworkDefinitions");
    const auto uiKit = std::find(calls.begin(), calls.end(), "TavScaleform::Shutdown");
    ASSERT_NE(unload, calls.end());
    ASSERT_NE(release, calls.end());
    ASSERT_NE(uiKit, calls.end());
    EXPECT_LT(unload, release);
    EXPECT_LT(unload, uiKit);
}

TEST_F(GameRunTest, PortalWaitMatrix)
{
    struct Case {
        bool firstRunExists;
        bool crashed;
        bool restarting;
        bool waits;
    };
    const Case cases[] = {
        {false, false, false, true}, {false, false, true, true}, {true, false, false, false},
        {true, true, false, true},   {true, true, true, false},
    };
    static bool s_crashed = false;
    InitialiseGameState::SetCrashedLastRunQuery([] { return s_crashed; });
    // A client that is never online: a wait asks it once and ends.
    static int s_asked = 0;
    struct UnreachableClient final : TavSvcsOnlineClient {
        int32_t Update(float) override
        {
            ++s_asked;
            return TavSvcs::kPortalUnreachable;
        }
        void SleepMicroseconds(uint32_t) override {}
    } client;
    OnlineServices::SetClient(&client);
    const std::filesystem::path marker = m_temp.Path() / "docs" / "first.run";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstRunExists << c.crashed << c.restarting);
        std::filesystem::remove(marker);
        if (c.firstRunExists)
            std::ofstream(marker).put('\n');
        s_crashed = c.crashed;
        GameManager::SetRestarting(c.restarting);
        s_asked = 0;
        InitialiseGameState::Worker(nullptr);
        EXPECT_EQ(s_asked > 0, c.waits);
        EXPECT_TRUE(std::filesystem::exists(marker));
        GameManager::Deinitialise();
    }
    // Back to no client: the next boot installs the program's hooks again.
    OnlineServices::ResetForTesting();
}

TEST_F(GameRunTest, ReturnToAppResumesOrRestartsAfterAMetadataUpdate)
{
    Boot();
    standins::Clear();
    // A situation picked when the game left, not due yet.
    const std::filesystem::path situations = m_temp.Path() / "docs" / "Situations.json";
    const auto writeSituations = [&] {
        std::ofstream(situations) << R"({"situations":[{"dueTime":5000,"key":"situation_x"}]})";
    };
    writeSituations();
    LoadingScreen::Reset();
    GameStates::RequestState(GameStates::kReturnToApp);
    ASSERT_TRUE(RunUntil(GameStates::kMainGame));
    // The worker looked for a due situation (none: the file is gone) and a
    // scenario (none in this bundle) and filled the loading bar itself.
    EXPECT_FALSE(std::filesystem::exists(situations));
    EXPECT_EQ(LoadingScreen::GetTargetProgress(), 100.0f);
    EXPECT_EQ(EventsBroadcast(), std::vector<std::string>{"116,0)"});

    GameMetadata::SetUpdated(true);
    standins::Clear();
    writeSituations();
    GameStates::RequestState(GameStates::kReturnToApp);
    GameBoot::FrameCallback(); // enters 6, which asks for a restart
    EXPECT_EQ(GameStates::GetRequestedState(), GameStates::kDeinitialiseGame);
    EXPECT_EQ(GameStates::GetDeinitialiseNextState(), GameStates::kInitialiseGame);
    EXPECT_TRUE(std::filesystem::exists(situations));
    GameMetadata::SetUpdated(false);
    ASSERT_TRUE(RunUntil(GameStates::kInitialiseGame));
    ASSERT_TRUE(RunUntil(GameStates::kMainGame));
}

TEST_F(GameRunTest, ScenesPauseTheWorldAndTheLevelUpSceneEndsWithOneSmokeMovie)
{
    Boot();
    GameStates::RequestState(GameStates::kLevelUpScene);
    GameBoot::FrameCallback();
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    standins::Clear();
    GameStates::RequestState(GameStates::kMainGame);
    GameBoot::FrameCallback();
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameStates::IsSmokeMovieLoaded());
    GameStates::StartSmokeTransition();
    EXPECT_EQ(standins::CallsStartingWith("TavFlashManager::LoadMovie").size(), 1u);
    EXPECT_EQ(standins::CallsStartingWith("TavFlashManager::InvokeMovieMethod(SmokeStart)").size(), 2u);
    GameStates::OnSmokeCleared();
    EXPECT_FALSE(GameStates::IsSmokeMovieLoaded());
    GameStates::StartSmokeTransition();
    EXPECT_EQ(standins::CallsStartingWith("TavFlashManager::LoadMovie").size(), 2u);

    GameStates::RequestState(GameStates::kComparisonScene);
    GameBoot::FrameCallback();
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    GameStates::RequestState(GameStates::kMainGame);
    GameBoot::FrameCallback();
    EXPECT_FALSE(GameFlags::IsWorldPaused());
}

TEST_F(GameRunTest, AFailedDataCheckStopsTheGameBehindASecurityPopup)
{
    MainGameState::SetDataCheckFailed(true);
    Boot();
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(FlowManager::HasEventNamed("popup_security"));
    EXPECT_FALSE(FlowManager::HasEventNamed("postinitialisationchecklevelup") &&
                 FlowManager::GetCurrentEvent() == nullptr);
}

// This boot has no cut-scene networks or suit models: with no Tumbo to
// wait for, the ceremony hands the player back to the game at once, and takes
// no photo. (The program's own ceremony, with its figures, is App's.)
TEST_F(GameRunTest, WithoutItsFiguresTheBeltCeremonyEndsByItself)
{
    Boot();
    standins::Clear();
    const int32_t captures = GameRender::GetCaptureFrameCount();
    GameStates::RequestState(GameStates::kLevelUpScene);
    GameBoot::FrameCallback();
    for (int i = 0; i < 10 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
        GameBoot::FrameCallback();
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    EXPECT_EQ(GameRender::GetCaptureFrameCount(), captures);
    EXPECT_FALSE(GameFlags::IsWorldPaused());
}

// A saved profile the game cannot use is kept aside at start-up and the main
// game tells the player once; a good one is loaded without a word.
TEST_F(GameRunTest, ADamagedProfileIsKeptAsideAndAnnouncedWhenTheMainGameStarts)
{
    const std::filesystem::path folder = m_temp.Path() / "docs/TavSvcsData/1/Game/Profile";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Tumbo.profile", std::ios::binary) << "\n{\"id\":";
    Boot();
    EXPECT_TRUE(FlowManager::HasEventNamed("popup_profile_damaged"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Tumbo.profile.damaged-1"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Tumbo.profile"));
}

namespace {
int64_t g_gameNow = 1000;
} // namespace

// In the program a tap on the Tumbo prods it: three of them complete the
// sample feat "Poke three times", which is announced with event 84. (This
// world has no camera to pick the body with: the picking answers that a body
// part lies under every pixel.)
TEST_F(GameRunTest, ThreeTapsCompleteTheSampleFeat)
{
    std::filesystem::create_directories(m_temp.Path() / "Media" / "GlobalData");
    std::ofstream(m_temp.Path() / "Media" / "GlobalData" / "KumbaraCombos.json")
        << R"({"LevelSkewMultiplier": 0.5, "Feats": [{"Name": "Poke three times", "TextID": "T",
              "InactiveResetDuration": 5, "Trackers": [{"Event": "Prod", "TrackerStyle": "Closed",
              "RequiredValue": 3, "UserDataList": [["UserData", "Tumbo"]]}]}]})";
    Boot();
    ASSERT_EQ(KumbaraManager::GetFeatCount(), 1);
    TavTouch::Initialise();
    // A camera that answers only which part is touched: the head, under
    // every pixel; the fingers reach it through a dispatch over answers that
    // give it (the program's own camera sees no body in this world).
    class HeadEverywhere final : public InteractionCamera::View {
    public:
        bool GetTouchedLimb(float, float, InteractionCamera::TouchedLimb* out) override
        {
            out->limbIndex = 2;
            out->partIndex = 1;
            return true;
        }
    };
    class PickingGame final : public InteractionGame::World {
    public:
        InteractionCamera::View& GetCamera() override { return picking; }
        const PlayerRoutines& GetRoutines() const override { return GameTumboWiring::Routines(); }
        HeadEverywhere picking;
    };
    PickingGame game;
    InteractionBalloons::World noBalloons;
    GestureDispatch picking(game, noBalloons);
    ASSERT_NE(GameSystemOrder::GetBootedGame().gestures, nullptr);
    InteractionList::SetGestureHandler(&picking);
    TutorialManager::Permissions() = TutorialInteractionPermissions{};
    standins::Clear();
    int finger = 0;
    for (int tap = 0; tap < 3; ++tap) {
        TavTouch::QueueTouchBegan(&finger, 0.5f, 0.5f, 1.0 + tap);
        GameBoot::FrameCallback();
        TavTouch::QueueTouchEnded(&finger, 1.05 + tap);
        GameBoot::FrameCallback();
    }
    GameBoot::FrameCallback();
    const std::vector<std::string> events = EventsBroadcast();
    EXPECT_EQ(std::count(events.begin(), events.end(), "50,2)"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "84,3)"), 1);
    EXPECT_STREQ(KumbaraManager::GetLastFeatName(), "Poke three times");
    EXPECT_EQ(KumbaraManager::GetCombo().GetEntries().size(), 1u);
    InteractionList::SetGestureHandler(GameSystemOrder::GetBootedGame().gestures);
}

// Leaving the game schedules its reminders with the device and records them;
// coming back cancels them; a situation reminder that came due while the
// player was away opens the return, as if opened (the scenario it stages is
// the Tumbo's: StartScenarioGameTests).
TEST_F(GameRunTest, RemindersAreScheduledWhenTheGameLeavesAndADueSituationOpensTheReturn)
{
    const std::filesystem::path media = m_temp.Path() / "Media";
    std::filesystem::create_directories(media / "Profile");
    std::filesystem::create_directories(media / "Notifications");
    std::ofstream(media / "Profile" / "TumboInitialisation.json")
        << R"({"Scenarios": [{"name": "HighFive", "factor": 0}, {"name": "Yoga", "factor": 1}]})";
    std::ofstream(media / "Notifications" / "NotificationManagerConfig.json")
        << R"({"situationDueTimes": [3600], "tumboSituations": ["HighFive"]})";
    std::ofstream(media / "Notifications" / "templates.json")
        << R"({"HighFive": {"key": "situation_HighFive", "data": {"gamestate": {"situation": "HighFive"}},
                            "message": "TXT_NOTIF_HIGHFIVE"}})";
    g_gameNow = 100000;
    GameTime::SetClock([] { return g_gameNow; });
    Boot();

    TavAppCallbackData data;
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    EXPECT_EQ(g_device.scheduled, std::vector<std::string>{"situation_HighFive"});
    const std::filesystem::path docs = m_temp.Path() / "docs";
    std::ifstream schedule(docs / "notifications.json");
    const std::string text((std::istreambuf_iterator<char>(schedule)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"situation_HighFive\""), std::string::npos) << text;
    EXPECT_NE(text.find("103600"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(docs / "Situations.json"));

    standins::Clear();
    const int32_t cancelled = g_device.cancelAll;
    g_gameNow += 4000;
    data.timeMilliseconds = 4000 * 1000;
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    EXPECT_EQ(g_device.cancelAll, cancelled + 1);
    ASSERT_TRUE(RunUntil(GameStates::kReturnToApp));
    ASSERT_TRUE(RunUntil(GameStates::kMainGame));
    EXPECT_TRUE(GameSystemOrder::LocalNotifications().WasOpenedFromNotification());
    EXPECT_FALSE(std::filesystem::exists(docs / "Situations.json"));
}
