#include "GameManager.h"
#include "FakePlayer.h"
#include "PlayerDirectorFixture.h"
#include "Collectable.h"
#include "ProfileManager.h"
#include "MarketingGameAbsent.h"
#include "MarketingManager.h"
#include "QuietGameDoubles.h"
#include "SocialNetworkingManager.h"

#include "Balloon/BalloonWorld.h"
#include "FlowManager.h"
#include "GameFlags.h"
#include "GameListeners.h"
#include "GameStates.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "Notifications.h"
#include "StandInLog.h"
#include "Tutorial/TutorialManager.h"
#include "StartScenarios.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"

#include "TavFile.h"
#include "TempDir.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

namespace {

// A collectable that counts its payouts.
class CountingCollectable final : public Collectable {
public:
    CountingCollectable() : Collectable(nullptr, nullptr) {}
    int32_t OnCollected() override
    {
        ++payouts;
        return 1;
    }
    int32_t payouts = 0;
};

// The level changes broadcast (event 112 with the level's name).
int g_levelChanges = 0;
// A plain function has no object to count in, so the count is a global that each test zeroes
// before use. Broadcasts with another id, or with a number of values other than one, are ignored.
void CountLevelChanges(int32_t id, GameEventValue* const*, int32_t count)
{
    if (id == 112 && count == 1)
        ++g_levelChanges;
}
const GameEvents::Listener kLevelChangeListener[] = {{CountLevelChanges, nullptr, false}};

// Entering the main game starts social sharing, which asks its game; a
// game event the listeners hand to the analytics asks theirs.
gametest::QuietSocialGame g_socialGame;
MarketingGameAbsent g_marketingGame;

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SocialNetworkingManager::Connect(g_socialGame);
        MarketingManager::Connect(g_marketingGame);
        standins::Reset();
        GameManager::Reset();
        GameStates::Reset();
        // Follows the resets, so recording is on whatever state standins::Reset leaves it in.
        standins::SetRecording(true);
        GameListeners::Install();
        // Two levels, none current.
        LevelTable table;
        table.levels.resize(2);
        table.levels[0].name.AssignCString("Courtyard");
        table.levels[1].name.AssignCString("Snowfield");
        // The table is moved in; the local one must not be read afterwards.
        GameWorldSpec::InstallTable(std::move(table));
        // The game clock reads the time the tests set.
        GameTime::SetClock([]() -> int64_t { return standins::GetAnswers().gameTime; });
    }
    void TearDown() override
    {
        FlowManager::Deinitialise();
        GameWorldSpec::Deinitialise();
        GameTime::SetClock(nullptr);
        GameManager::Reset();
        GameStates::Reset();
        standins::Reset();
    }

    // Sends the foreground event as it comes after secondsAway seconds in the background. The
    // event carries milliseconds, so 599 becomes 599000; the float field can hold that exactly
    // because it is below 2^24.
    static void Foreground(int64_t secondsAway)
    {
        TavAppCallbackData data;
        data.timeMilliseconds = secondsAway * 1000;
        data.time = static_cast<float>(data.timeMilliseconds);
        GameManager::OnAppEvent(kTavAppEventEnteringForeground, &data);
    }
};

} // namespace

TEST_F(GameManagerTest, ChangingToTheCurrentLevelDoesNothing)
{
    // Selecting happens before the listener is installed and the count zeroed, so a broadcast
    // counted below could only come from ChangeLevel.
    GameWorldSpec::SelectLevel("Courtyard");
    GameEvents::SetListeners(kLevelChangeListener);
    g_levelChanges = 0;
    GameManager::ChangeLevel("Courtyard");
    EXPECT_FALSE(GameManager::IsRestartRequested());
    EXPECT_FALSE(GameManager::IsRestarting());
    EXPECT_EQ(g_levelChanges, 0);
    EXPECT_TRUE(standins::Calls().empty());
}

TEST_F(GameManagerTest, ChangingLevelRestartsOnTheNextFrame)
{
    GameEvents::SetListeners(kLevelChangeListener);
    g_levelChanges = 0;
    // The new level name, the broadcast and the save request take effect within this call. The
    // restart itself waits for CheckRestartRequest, which clears the request and asks for the
    // deinitialise state with initialise as its follow-up.
    GameManager::ChangeLevel("Snowfield");
    EXPECT_TRUE(GameManager::IsRestarting());
    EXPECT_STREQ(GameWorldSpec::GetCurrentLevelName(), "Snowfield");
    EXPECT_EQ(g_levelChanges, 1);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
    GameManager::CheckRestartRequest();
    EXPECT_FALSE(GameManager::IsRestartRequested());
    EXPECT_EQ(GameStates::GetRequestedState(), GameStates::kDeinitialiseGame);
    EXPECT_EQ(GameStates::GetDeinitialiseNextState(), GameStates::kInitialiseGame);
}

TEST_F(GameManagerTest, ResetPopupsQueueOnlyOneOfEachName)
{
    GameManager::ShowGameCenterResetPopup();
    GameManager::ShowGameCenterResetPopup();
    EXPECT_EQ(FlowManager::CountEventsNamed("popup_gc_reset"), 1);
    EXPECT_EQ(FlowManager::GetQueuedEvent(0)->GetPriority(), 4);
    GameManager::ShowResetPopup(nullptr, nullptr);
    // An event of this name is already queued, so this call adds nothing, even though it passes a
    // different text.
    GameManager::ShowResetPopup("TXT_OTHER", nullptr);
    EXPECT_EQ(FlowManager::CountEventsNamed("popup_dlc_install"), 1);
    EXPECT_EQ(FlowManager::GetQueuedEvent(1)->GetPriority(), 3);
    // The cast is unchecked; it relies on index 1 holding the popup that ShowResetPopup queued
    // behind the game centre one.
    const auto* popup = static_cast<const PopupFlowEvent*>(FlowManager::GetQueuedEvent(1));
    TavStringT body;
    ASSERT_EQ(TavDictionaryEntry::GetString(
                  TavDictionaryEntry::GetEntry(popup->GetDescription()->GetRoot(), "body", 1), &body),
              1);
    // A null text selects this default body. Finding it here also shows that the first popup
    // stayed and was not overwritten by TXT_OTHER.
    EXPECT_STREQ(body.CStr(), "TXT_DLC_RESET");
}

// With a gap of 600 seconds, 599 seconds away continue the old session and 600 start a new one.
// The time since resume is 5000 - 1000 = 4000 before the new session and 5000 - 5000 = 0 after it.
TEST_F(GameManagerTest, SessionGapBoundaryOnTheGameClock)
{
    TavDictionary& base = standins::GetBaseMetadata();
    base.AddInt(base.GetRoot(), "Seconds between sessions", 600);
    GameManager::LoadMetadata();
    ASSERT_EQ(GameManager::GetSessionGap(), 600);

    ProfileManager::Initialise(); // the session facts are kept while a profile exists
    standins::GetAnswers().gameTime = 1000;
    GameManager::NoteProgramStart();
    standins::GetAnswers().gameTime = 5000;
    UserStats& stats = ProfileManager::GetProfile()->stats;
    // Starts above zero, so that the 0 expected later proves a reset and not an untouched default.
    stats.iapsMade = 2;
    Foreground(599);
    EXPECT_EQ(GameManager::GetLastSessionStart(), 1000);
    EXPECT_EQ(stats.sessionCount, 0);
    EXPECT_EQ(GameManager::GetSecondsSinceResume(), 4000);

    Foreground(600);
    EXPECT_EQ(GameManager::GetLastSessionStart(), 5000);
    EXPECT_EQ(stats.lastSessionTime, 5000);
    EXPECT_EQ(stats.sessionCount, 1);
    EXPECT_EQ(stats.iapsMade, 0); // the session counter restarts
    // Start and comparison on one clock: no gap right after a new session.
    EXPECT_EQ(GameManager::GetSecondsSinceResume(), 0);
    ProfileManager::Deinitialise();
}

TEST_F(GameManagerTest, ANewSessionStartsAPlaySessionOfThePlayStatistics)
{
    tavtest::TempDir bundle;
    TavFile::SetResourceDirectory(bundle.Str().c_str());
    TavFile::InitialiseFileSystem();
    {
        // The inner block ends the timer manager and the dictionary made in it before the file
        // system is shut down.
        TavDictionary& base = standins::GetBaseMetadata();
        base.AddInt(base.GetRoot(), "Seconds between sessions", 600);
        GameManager::LoadMetadata();
        ProfileManager::Initialise(); // the session facts are kept while a profile exists
        TimerManager timers;
        UserProfile::SetTimerManager(&timers);
        standins::GetAnswers().gameTime = 1000;
        Foreground(599);
        EXPECT_EQ(timers.GetTotalPlaySessions(), 0);
        Foreground(600);
        EXPECT_EQ(timers.GetTotalPlaySessions(), 1);
        // Play time counts from the session's start.
        standins::GetAnswers().gameTime = 1030;
        TavDictionary saved;
        // The total is read after this save, with the clock 30 seconds past the session's start at
        // 1000.
        timers.SavePlayStats(saved.GetRoot());
        EXPECT_EQ(timers.GetTotalPlayTime(), 30);
        // The timer manager is a local registered by address, so it has to be taken out before the
        // block ends.
        UserProfile::SetTimerManager(nullptr);
        ProfileManager::Deinitialise();
    }
    TavFile::ShutdownFileSystem();
}

TEST_F(GameManagerTest, SessionGapReadsIntegersAndFloatsAndIgnoresOtherValues)
{
    struct Case {
        const char* what;
        void (*add)(TavDictionary&);
        int32_t expected;
    };
    // A float is cut towards zero, so 90.9 gives 90 and not 91. NaN has to be filtered before the
    // conversion, because converting it to an integer is undefined in C++.
    const Case cases[] = {
        {"float truncated", [](TavDictionary& d) { d.AddFloat(d.GetRoot(), "Seconds between sessions", 90.9f); }, 90},
        {"string ignored", [](TavDictionary& d) { d.AddStringUtf8(d.GetRoot(), "Seconds between sessions", "5"); },
         0},
        {"missing", [](TavDictionary&) {}, 0},
        {"NaN ignored",
         [](TavDictionary& d) { d.AddFloat(d.GetRoot(), "Seconds between sessions", __builtin_nanf("")); }, 0},
    };
    for (const Case& c : cases) {
        // Both resets run for each case, so that an expected 0 is not influenced by what the
        // previous case loaded.
        GameManager::Reset();
        standins::Reset();
        c.add(standins::GetBaseMetadata());
        GameManager::LoadMetadata();
        EXPECT_EQ(GameManager::GetSessionGap(), c.expected) << c.what;
    }
}

TEST_F(GameManagerTest, BackgroundCollectsAndBroadcastsOnlyInTheMainGame)
{
    auto* collectable = new CountingCollectable();
    TavAppCallbackData data;
    // The game is still in state 0 here, so the event neither pays the collectable nor records a
    // call. The same event is sent again after the switch to state 1.
    GameManager::OnAppEvent(kTavAppEventEnteredBackground, &data);
    EXPECT_TRUE(standins::Calls().empty());
    EXPECT_EQ(collectable->payouts, 0);

    GameStates::SetStateFunctions(0, [] {}, [] {}, [] {});
    // A state may lack an enter function, as here, but updating or leaving a state that lacks the
    // matching function is a fatal stop.
    GameStates::SetStateFunctions(1, nullptr, [] {}, [] {});
    GameStates::RequestState(1);
    GameStates::SwitchIfRequested();
    GameManager::OnAppEvent(kTavAppEventEnteredBackground, &data);
    EXPECT_EQ(collectable->payouts, 1);
    EXPECT_TRUE(collectable->IsCollected());
    // Being collected does not delete the object, so the test still owns it and ends it here.
    DynamicObject::Delete(collectable);
}

TEST_F(GameManagerTest, WorldStepsOnlyWhenNotPausedOrASingleStepIsPending)
{
    GameWorld::Create(0);
    // Counting from a baseline keeps the checks independent of the number at which a new world
    // starts.
    const uint64_t before = GameWorld::GetStepCount();
    GameManager::StepWorld(1.0f / 60.0f);
    EXPECT_EQ(GameWorld::GetStepCount() - before, 1u);
    GameFlags::SetWorldPaused(true);
    GameManager::StepWorld(1.0f / 60.0f);
    EXPECT_EQ(GameWorld::GetStepCount() - before, 1u);
    GameManager::SetSingleStep(true);
    GameManager::StepWorld(1.0f / 60.0f); // the pending single step runs
    GameManager::StepWorld(1.0f / 60.0f); // and only one
    EXPECT_EQ(GameWorld::GetStepCount() - before, 2u);
    GameFlags::SetWorldPaused(false);
    // The world is no longer paused, so only the zero length can hold this step back.
    GameManager::StepWorld(0.0f); // no step of zero length
    EXPECT_EQ(GameWorld::GetStepCount() - before, 2u);
    GameWorld::Destroy();
}

TEST_F(GameManagerTest, EnteringTheMainGamePlaysAStartScenarioOnlyWithoutTutorial)
{
    // One scenario for every level: entering stages it.
    TavDictionary file;
    const char json[] = R"({"Scenarios": [{"name": "HighFive", "factor": 1}]})";
    ASSERT_EQ(file.LoadFromString(json, sizeof(json) - 1, nullptr), 1);
    StartScenarios::LoadFrom(file.GetRoot());
    standins::GetAnswers().gameTime = 1000;
    PlayerDirectorFixture director;
    NotificationManager notifications;
    QuietBalloonWorld balloons;
    GameManager::OnEnterMainGame(notifications, ProfileManager::Source(), standins::GetFakePlayerSource(),
                                 director.Routines(),
                                 balloons);
    // A staged scenario shows up as one high five request to the director and one teleport of the
    // player.
    EXPECT_EQ(director.Requests(RoutineKind::kHighFive), 1);
    EXPECT_EQ(standins::CallsStartingWith("Tumbo::Teleport").size(), 1u);
    EXPECT_TRUE(GameManager::IsSingleStepPending());
    EXPECT_EQ(GameManager::GetMainThread(), std::this_thread::get_id());
    GameManager::OnLeaveMainGame();
    // Leaving sets the stored thread back to the default id, which belongs to no running thread.
    EXPECT_EQ(GameManager::GetMainThread(), std::thread::id());

    // Empties the call record, so a teleport found below would belong to the second entry. The
    // director is not cleared, which is why its high five total is expected to stay at 1 and not
    // drop to 0.
    standins::Clear();
    // A tutorial runs.
    TutorialManager::Initialise(ProfileManager::Source());
    TutorialManager::StartTutorial(TutorialManager::kOnboardingName, "CameraInit");
    GameManager::OnEnterMainGame(notifications, ProfileManager::Source(), standins::GetFakePlayerSource(),
                                 director.Routines(),
                                 balloons);
    EXPECT_EQ(director.Requests(RoutineKind::kHighFive), 1);
    EXPECT_TRUE(standins::CallsStartingWith("Tumbo::Teleport").empty());
    GameManager::OnLeaveMainGame();
    TutorialManager::Deinitialise();
    // The loaded scenarios outlive the test unless reset, and the fixture's TearDown does not
    // reset them.
    StartScenarios::Reset();
}
