#include "StartScenarios.h"
#include "FakePlayer.h"

#include "Balloon/Balloon.h"
#include "BalloonTestKit.h"

#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "Camera/CameraController.h"
#include "CameraManager.h"
#include "CraftingManager.h"
#include "PlayerDirectorFixture.h"
#include "Controllers/CameraControllerFramer.h"
#include "GameManager.h"
#include "GameStates.h"
#include "GameWorld.h"
#include "LoadingScreen.h"
#include "GameWorldSpec.h"
#include "Notifications.h"
#include "StandInLog.h"
#include "SubScreenXP.h"
#include "StandInRecord.h"
#include "Timer/GameTime.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"
#include "TestObjects.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Current time in seconds as the code under test sees it. It lives at namespace scope because the
// clock is a lambda without captures; a test moves time by changing it.
int64_t g_scenarioNow = 1000000;

// The consumables' effects land in the log under the character's operation
// names.
class RecordingConsumer final : public Consumable::Player {
public:
    void ApplyConsumable(int32_t effect, float seconds, int32_t value, const char* itemName) override;
};

// Turns one effect into one log line, such as "Tumbo::ApplyConsumableDizzy(30,potion_dizzy)",
// which tests compare as text.
void RecordingConsumer::ApplyConsumable(int32_t effect, float seconds, int32_t value, const char* itemName)
{
    // Indexed directly by the effect value, so the order must follow the Consumable effect
    // constants. Slot 0 holds no name, which makes 1 to 8 the range a caller may pass.
    static constexpr const char* kOperations[] = {
        nullptr,
        "Tumbo::ApplyConsumableXPBoostPercent",
        "Tumbo::ApplyConsumableBumblo",
        "Tumbo::ApplyConsumableUnconscious",
        "Tumbo::ApplyConsumableFreeze",
        "Tumbo::ApplyConsumableDizzy",
        "Tumbo::ApplyConsumableAntigravity",
        "Tumbo::ApplyConsumableAngry",
        "Tumbo::ApplyConsumableTumboJuice",
    };
    // A null name is logged as an empty one, because %s needs a real string.
    const char* item = itemName ? itemName : "";
    // The XP boost is the one effect whose value is logged, between the seconds and the item name.
    // %g drops trailing zeros, so 30 seconds appears as "30" and not "30.000000".
    if (effect == Consumable::kXPBoostPercent)
        standins::RecordF(kOperations[effect], "%g,%d,%s", static_cast<double>(seconds), value, item);
    else
        standins::RecordF(kOperations[effect], "%g,%s", static_cast<double>(seconds), item);
}

class StartScenariosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is emptied before the experience bar's observer is installed, and recording is
        // switched on further down, once the managers have been reset.
        standins::Reset();
        // The experience bar's calls land in the stand-ins' log beside theirs.
        SubScreenXP::SetCallObserver([](const char* call) { standins::Record(call); });
        StartScenarios::Reset();
        GameManager::Reset();
        GameStates::Reset();
        g_scenarioNow = 1000000;
        GameTime::SetClock([] { return g_scenarioNow; });
        standins::SetRecording(true);
        // Registers a pointer to a fixture member, which TearDown has to withdraw before the
        // fixture is destroyed.
        Consumable::SetPlayer(&m_consumer);
        // The current level is "Courtyard".
        LevelTable table;
        // A table of one level is enough: index 0 becomes the current level, and its name is what
        // a scenario's "environment" is matched against.
        table.levels.resize(1);
        table.levels[0].name.AssignCString("Courtyard");
        GameWorldSpec::InstallTable(std::move(table));
        GameWorldSpec::SetCurrentLevelIndex(0);
    }
    void TearDown() override
    {
        Consumable::SetPlayer(nullptr);
        CraftingManager::Shutdown();
        StartScenarios::Reset();
        // One test installs its own frame timing; clearing it here keeps those rates from reaching
        // the tests that follow.
        StartScenarios::SetFrameTiming(nullptr);
        GameTime::Deinitialise();
        GameTime::SetClock(nullptr);
        GameManager::Reset();
        GameStates::Reset();
        GameWorldSpec::Deinitialise();
        standins::Reset();
        SubScreenXP::SetCallObserver(nullptr);
    }
    // Replaces the scenario list with the one in the given JSON. The dictionary dies on return
    // while the list is read afterwards, so the records cannot refer back into it. A parse failure
    // ends only this helper: the calling test is marked as failed but runs on with the list it
    // had.
    static void Load(const char* json)
    {
        TavDictionary file;
        ASSERT_EQ(file.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        StartScenarios::Clear();
        StartScenarios::LoadFrom(file.GetRoot());
    }
    // The entrance staged by one PlayStartScenario: the director's request
    // or the consumables' call, or "" when nothing was staged.
    std::string Staged(int32_t showProgress = 0)
    {
        struct Request {
            int32_t kind;
            const char* name;
        };
        // Pairs each request kind with the name reported for it. A scenario that makes a request
        // of another kind would come back as "", so a new kind needs a row here.
        static const Request kRequests[] = {
            {6, "AIDirector::RequestMoveTo"},     {24, "AIDirector::RequestScrubFloor"},
            {8, "AIDirector::RequestSleep"},      {21, "AIDirector::RequestPressups"},
            {10, "AIDirector::RequestMeditate"},  {19, "AIDirector::RequestHighFive"},
            {11, "AIDirector::RequestSneeze"},    {12, "AIDirector::RequestOpenFloorTraining"},
            {30, "AIDirector::RequestYoga"},
        };
        // The director's counts keep growing through a test, so a request is recognised by a
        // change against this snapshot and not by a count above zero.
        int32_t before[std::size(kRequests)];
        for (size_t i = 0; i < std::size(kRequests); ++i)
            before[i] = m_director.Requests(kRequests[i].kind);
        // Empties the log so that the calls examined below belong to this play alone.
        standins::Clear();
        const int32_t result =
            StartScenarios::PlayStartScenario(showProgress, m_notifications, standins::GetFakePlayerSource(),
                                              m_director.Routines(), *m_balloons);
        std::string staged;
        // If several kinds changed, the later row would win, and a consumable call found below
        // would replace either.
        for (size_t i = 0; i < std::size(kRequests); ++i)
            if (m_director.Requests(kRequests[i].kind) != before[i])
                staged = kRequests[i].name;
        // Keeps the part before the bracket: "Tumbo::ApplyConsumableDizzy(30,potion_dizzy)" is
        // reported as "Tumbo::ApplyConsumableDizzy".
        for (const std::string& call : standins::Calls())
            if (call.rfind("Tumbo::ApplyConsumable", 0) == 0)
                staged = call.substr(0, call.find('('));
        // Every call also checks the return value: 1 exactly when the character was teleported,
        // otherwise 0.
        EXPECT_EQ(result, standins::CallsStartingWith("Tumbo::Teleport").empty() ? 0 : 1);
        return staged;
    }
    PlayerDirectorFixture m_director;
    NotificationManager m_notifications;
    RecordingConsumer m_consumer;
    // What the staged balloons ask: nothing, unless a test says otherwise.
    balloontest::QuietBalloonWorld m_quietBalloons;
    // Staged goes through this pointer so that a test can put in its own balloon world. A test
    // that points it at a local object sets it back before that object goes.
    BalloonWorld* m_balloons = &m_quietBalloons;
};

} // namespace

// The expected values fit a walk in which r is reduced modulo the sum of the factors plus one, and
// the first positive factor whose running total reaches the remainder is chosen. For {1, 3} the
// modulus is 5: remainders 0 and 1 give index 0, and 2 to 4 give index 1. With no positive factor
// the answer is -1.
TEST_F(StartScenariosTest, TheWeightedWalkGivesEachFactorItsShare)
{
    struct Case {
        std::vector<int32_t> factors;
        uint32_t r;
        int32_t expected;
    };
    const Case cases[] = {
        {{1, 3}, 0, 0},  {{1, 3}, 1, 0},  {{1, 3}, 2, 1},  {{1, 3}, 3, 1},  {{1, 3}, 4, 1},
        {{1, 3}, 5, 0}, // 5 mod 5
        {{0, 2}, 0, 1},  {{0, 2}, 2, 1}, // a zero factor is never chosen
        {{0, 0}, 7, -1}, {{}, 3, -1},
        // A negative factor counts as 0: the sum is 1, no division by zero.
        {{1, -2}, 0, 0}, {{1, -2}, 1, 0},  {{-5}, 9, -1},
        // The sum is taken in 64 bits.
        {{2147483647, 2147483647}, 4294967294u, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartScenarios::PickWeighted(c.factors, c.r), c.expected) << c.r << " over " << c.factors.size();
}

TEST_F(StartScenariosTest, TheFileGivesOneRecordPerScenarioWithDefaults)
{
    // The three entries cover conversion, absence and wrong types. The factor 2.9 is cut to 2, the
    // whole number 1 is accepted for skipSeconds, and the unknown "colour" is ignored. The empty
    // object still takes its place in the list, which matters because scenarios are selected by
    // index.
    Load(R"({"Scenarios": [{"name": "WalkOn", "environment": "Courtyard", "factor": 2.9, "skipSeconds": 1,
        "environmentSwitch": true, "colour": "red"}, {}, {"name": 5, "factor": "3", "skipSeconds": 0.25}]})");
    const auto& list = StartScenarios::GetScenarios();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].name.CStr(), "WalkOn");
    EXPECT_STREQ(list[0].environment.CStr(), "Courtyard");
    EXPECT_EQ(list[0].factor, 2);
    EXPECT_EQ(list[0].skipSeconds, 1.0f);
    EXPECT_TRUE(list[0].environmentSwitch);
    EXPECT_STREQ(list[1].name.CStr(), "");
    EXPECT_EQ(list[1].factor, 0);
    EXPECT_FALSE(list[1].environmentSwitch);
    // The factor was the string "3", which is not converted, so the default of 0 stands.
    EXPECT_EQ(list[2].factor, 0);
    EXPECT_EQ(list[2].skipSeconds, 0.25f);
    // "Scenarios" must be an array; a lone object under that key gives no records.
    Load(R"({"Scenarios": {"name": "WalkOn"}})");
    EXPECT_TRUE(StartScenarios::GetScenarios().empty());
}

TEST_F(StartScenariosTest, OnlyScenariosForThisLevelAndANormalStartAreCandidates)
{
    // The current level is "Courtyard".
    Load(R"({"Scenarios": [{"name": "Yoga", "environment": "Snowfield", "factor": 50},
        {"name": "Sneezing", "environment": "Courtyard", "factor": 1, "environmentSwitch": true},
        {"name": "HighFive", "environment": "", "factor": 1},
        {"name": "Meditate", "environment": "Courtyard", "factor": 0}]})");
    // The choice is random, hence the repeats. Only index 2 qualifies: Yoga names another level,
    // Sneezing is for level changes, and Meditate has factor 0. HighFive's empty environment fits
    // any level.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(StartScenarios::ChooseStartScenario(), 2);
    // With all factors at 0 there is no candidate, and playing then stages nothing.
    Load(R"({"Scenarios": [{"name": "Yoga", "factor": 0}, {"name": "HighFive", "factor": 0}]})");
    EXPECT_EQ(StartScenarios::ChooseStartScenario(), -1);
    EXPECT_EQ(Staged(), "");

    // A level change picks among the environment-switch ones.
    Load(R"({"Scenarios": [{"name": "Yoga", "factor": 5},
        {"name": "Sneezing", "environment": "Courtyard", "factor": 1, "environmentSwitch": true}]})");
    // Yoga has the larger factor but is not marked environmentSwitch, so it is left out and index
    // 1 is certain.
    StartScenarios::ChooseEnvironmentSwitchScenario();
    EXPECT_EQ(StartScenarios::GetSelectedIndex(), 1);
    EXPECT_EQ(StartScenarios::GetBackgroundTime(), -1);
    // The play uses the selection made above. A fresh normal draw could not give Sneezing, since
    // such a draw skips environment-switch entries.
    EXPECT_EQ(Staged(), "AIDirector::RequestSneeze");
}

TEST_F(StartScenariosTest, WhileTheSleepTimerRunsOnlySleepingIsStaged)
{
    // The placed sleeping bag.
    tavtest::TempDir resources;
    // The directory has to be set before the file system starts, and the objects that use its path
    // are made after that.
    TavFile::SetResourceDirectory(resources.Str().c_str());
    TavFile::InitialiseFileSystem();
    auto objects = std::make_unique<worldtest::TestObjects>(resources.Path());
    worldtest::TestObjects::SetPosition(objects->Add("ST_SleepingBag", "", "CoreItem"), -2.0f, 0.0f, -1.5f);
    // Sleeping has factor 0 and would never win a weighted draw, so staging it shows that a
    // running timer selects it by name.
    Load(R"({"Scenarios": [{"name": "Yoga", "factor": 5}, {"name": "Sleeping", "factor": 0}]})");
    GameTime::StartEventTimer(4, 600, "sleep", 0);
    EXPECT_EQ(Staged(), "AIDirector::RequestSleep");
    // The bag's position raised by 0.05, its orientation.
    EXPECT_EQ(standins::CallsStartingWith("Tumbo::Teleport").back(),
              "Tumbo::Teleport(-2.000,0.050,-1.500,0.000,0.000,0.000,1.000)");
    // The timer is still running because the clock has not moved. Without a Sleeping entry nothing
    // is staged; Yoga does not step in despite its factor.
    Load(R"({"Scenarios": [{"name": "Yoga", "factor": 5}]})");
    EXPECT_EQ(Staged(), "");
    // The objects are released while the file system is still up and the temporary directory still
    // exists.
    objects.reset();
    TavFile::ShutdownFileSystem();
}

// Time away decides the outcome on return. After 30 seconds play resumes with nothing staged,
// after 61 seconds an entrance is staged, and after 37 hours, or when the clock has gone
// backwards, a restart is requested instead of a return.
TEST_F(StartScenariosTest, TheBackgroundDecidesBetweenNothingStagingAndARestart)
{
    Load(R"({"Scenarios": [{"name": "HighFive", "factor": 1}]})");
    StartScenarios::OnEnterMainGame(m_notifications);
    struct Case {
        int64_t away; // seconds; negative: the clock was set back
        bool returns;
        bool restarts;
        const char* staged;
    };
    const Case cases[] = {
        {30, true, false, ""},
        {61, true, false, "AIDirector::RequestHighFive"},
        {37 * 3600, false, true, ""},
        {-10, false, true, ""},
    };
    for (const Case& c : cases) {
        // The requested state and the restart flag would otherwise carry over from the previous
        // case and satisfy this one's checks.
        GameManager::Reset();
        GameStates::Reset();
        standins::Clear();
        TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);
        EXPECT_TRUE(StartScenarios::IsInBackground());
        // Going to the background hides the boosts once; the log was cleared for this case, so the
        // count does not add up over the loop.
        EXPECT_EQ(standins::Count("SubScreenXP::HideAllBoosts"), 1u);
        g_scenarioNow += c.away;
        TavAppCallback::Call(kTavAppEventEnteringForeground, nullptr);
        EXPECT_FALSE(StartScenarios::IsInBackground());
        EXPECT_EQ(GameStates::GetRequestedState() == GameStates::kReturnToApp, c.returns) << c.away;
        EXPECT_EQ(GameManager::IsRestartRequested(), c.restarts) << c.away;
        // Cases that ask for a restart never reach the entrance, so there is nothing to play for
        // them.
        if (c.returns)
        {
            EXPECT_EQ(Staged(1), c.staged) << c.away;
        }
    }
    // Left: the callbacks are gone.
    StartScenarios::OnLeaveMainGame();
    GameManager::Reset();
    // With the callbacks removed the event reaches no one, and the background flag stays false.
    TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);
    EXPECT_FALSE(StartScenarios::IsInBackground());
}

TEST_F(StartScenariosTest, ANotificationSituationStagesExactlyThatScenario)
{
    // Yoga belongs to another level and has factor 0, so neither rule of the normal draw would let
    // it through. HighFive's factor of 100 would make a fallback to that draw visible.
    Load(R"({"Scenarios": [{"name": "HighFive", "factor": 100},
        {"name": "Yoga", "environment": "Snowfield", "factor": 0}]})");
    m_notifications.Initialise();
    StartScenarios::OnEnterMainGame(m_notifications);
    // The player opens a situation reminder.
    m_notifications.OnLocalNotification(
        R"({"key": "situation_Yoga", "data": {"gamestate": {"situation": "Yoga"}}})", 1);
    // The name in the notification is turned into an index at once, before anything is played.
    EXPECT_EQ(StartScenarios::GetSelectedIndex(), 1);
    EXPECT_EQ(Staged(), "AIDirector::RequestYoga");
    // Playing uses up the selection, so the same reminder does not decide the next entrance too.
    EXPECT_EQ(StartScenarios::GetSelectedIndex(), -1);
    // An unknown name or a malformed notification selects nothing.
    m_notifications.OnLocalNotification(
        R"({"key": "situation_x", "data": {"gamestate": {"situation": "Juggling"}, "situation": "Yoga"}})", 1);
    // The valid name "Yoga" sits beside "gamestate" here and not inside it, so it is not picked
    // up; the one in the right place matches no scenario.
    EXPECT_EQ(StartScenarios::GetSelectedIndex(), -1);
    // The same reminder arriving during play selects nothing.
    m_notifications.OnLocalNotification(
        R"({"key": "situation_Yoga", "data": {"gamestate": {"situation": "Yoga"}}})", 0);
    EXPECT_EQ(StartScenarios::GetSelectedIndex(), -1);
    // Taken down in the reverse of the order used to set up: the scenarios let go of the
    // notifications before those are deinitialised.
    StartScenarios::OnLeaveMainGame();
    m_notifications.Deinitialise();
}

TEST_F(StartScenariosTest, BalloonDropIgnoresSkipSecondsAndOthersFastForwardWithTheLoadingBar)
{
    // The step counts below follow from the physics step: 0.1 s at 1/120 s is 12 steps and 0.5 s
    // is 60. Two sub-steps a frame spread those 60 over 30 frames. The frame step of 1/30 s does
    // not enter the count.
    struct HalfRate final : StartScenarios::FrameTiming {
        int32_t SubStepsPerFrame() override { return 2; }
        float FrameStep() override { return 1.0f / 30.0f; }
        float PhysicsStep() override { return 1.0f / 120.0f; }
    };
    // Static because StartScenarios keeps the pointer until TearDown clears it, which is after
    // this function's locals are gone.
    static HalfRate timing;
    StartScenarios::SetFrameTiming(&timing);

    // Each balloon asks where the character is before it is made.
    static int spawns = 0;
    static int character = 0;
    spawns = 0;
    struct SpawnCounting final : balloontest::QuietBalloonWorld {
        const void* GetCharacter() const override { return &character; }
        bool GetCharacterPosition(float out[3]) const override
        {
            ++spawns;
            out[0] = out[1] = out[2] = 0.0f;
            return true;
        }
    } balloons;
    m_balloons = &balloons;
    GameWorld::Create(0);
    LoadingScreen::Reset();
    uint64_t steps = GameWorld::GetStepCount();
    Load(R"({"Scenarios": [{"name": "BalloonDrop", "factor": 1, "skipSeconds": 0.5}]})");
    Staged(1);
    // The counting world is a local, so the quiet one goes back in as soon as the play is over.
    m_balloons = &m_quietBalloons;
    // Three settling fast-forwards of 0.1 s (12 steps each), no more.
    EXPECT_EQ(GameWorld::GetStepCount() - steps, 36u);
    // Had skipSeconds been honoured, the bar would have moved and 60 more steps would have been
    // counted.
    EXPECT_EQ(LoadingScreen::GetTargetProgress(), 0.0f);
    EXPECT_EQ(spawns, 2);
    EXPECT_EQ(Balloon::GetCurrentType(), 0);
    EXPECT_EQ(standins::Count("Tumbo::BroadcastRequest(React)"), 1u);

    Load(R"({"Scenarios": [{"name": "Meditate", "factor": 1, "skipSeconds": 0.5}]})");
    steps = GameWorld::GetStepCount();
    Staged(1);
    // The settling step, then 0.5 s of two sub-steps a frame with the bar
    // filling to its end.
    EXPECT_EQ(GameWorld::GetStepCount() - steps, 12u + 60u);
    EXPECT_EQ(LoadingScreen::GetTargetProgress(), 100.0f);
    GameWorld::Destroy();
    EXPECT_FALSE(StartScenarios::IsFastForwarding());
}

// Records each camera update's step and whether the framer snapped to its
// pose during it.
class SnapWatch : public CameraController {
public:
    // Both pointers are borrowed; the framer and the log must outlive the updates.
    SnapWatch(const CameraControllerFramer* framer, std::vector<std::string>* log)
        : CameraController("SnapWatch"), m_framer(framer), m_log(log)
    {
    }
    void PreUpdate(float dt) override
    {
        // Reads the flag in the middle of the update, since it is back to 0 by the time
        // FastForward returns. A line looks like "update 0.016667 snap 1".
        m_log->push_back("update " + std::to_string(dt) + " snap " + std::to_string(m_framer->snapToTarget));
    }
    void Apply(float) override {}

private:
    const CameraControllerFramer* m_framer;
    std::vector<std::string>* m_log;
};

// Counts the entries of the machine's state 0.
class EntryCount : public CameraFsmState {
public:
    EntryCount(CameraFsm* fsm, int* entries) : CameraFsmState("Begin", fsm), m_entries(entries) {}
    void Enter(FsmState*) override { ++*m_entries; }
    int Update(float) override { return 0; }

private:
    int* m_entries;
};

TEST_F(StartScenariosTest, FastForwardRestoresTheSingleStepAndSettlesTheCamera)
{
    // A main camera with a framer, a watching controller and a machine
    // whose state 0 counts its entries.
    std::vector<std::string> log;
    int entries = 0;
    Camera camera("Main Camera");
    CameraControllerFramer* framer = CameraControllerFramer::Create();
    camera.AddController(framer);
    // Added after the framer and handed over with new; DestroyControllers at the end of the test
    // disposes of the camera's controllers.
    camera.AddController(new SnapWatch(framer, &log));
    camera.fsm = CameraFsm::Create("Main", &camera);
    camera.fsm->AddState(0, new EntryCount(camera.fsm, &entries));
    CameraManager::Registry& registry = CameraManager::GetRegistry();
    registry.mainCamera = registry.activeCamera = &camera;
    registry.framerController = framer;

    // Single step is switched on first because the fast-forward has to leave it as it found it.
    GameManager::SetSingleStep(true);
    LoadingScreen::Reset();
    StartScenarios::FastForward(1.0f / 60.0f, true);
    EXPECT_TRUE(GameManager::IsSingleStepPending());
    EXPECT_EQ(LoadingScreen::GetTargetProgress(), 100.0f);
    // Restarted at state 0 and updated once with the frame step, snapping
    // to the framing pose only during that update.
    EXPECT_EQ(entries, 1);
    // The text is built with the same std::to_string call as the log, so both sides round 1/60
    // alike. Comparing the whole vector also proves there was exactly one update.
    EXPECT_EQ(log, (std::vector<std::string>{"update " + std::to_string(1.0f / 60.0f) + " snap 1"}));
    EXPECT_EQ(framer->snapToTarget, 0);

    // The registry and the state machine refer to a camera on the stack, so both are cleared
    // before it goes out of scope.
    registry = CameraManager::Registry();
    CameraFsm::ReleaseForCamera(&camera);
    camera.DestroyControllers();
}

TEST_F(StartScenariosTest, ConsumableEntrancesApplyTheirEffect)
{
    struct Case {
        const char* name;
        const char* applied;
    };
    const Case cases[] = {
        {"Dizzy", "Tumbo::ApplyConsumableDizzy(30,potion_dizzy)"},
        {"Staggering", "Tumbo::ApplyConsumableBumblo(30,potion_bumblo)"},
        {"Limp", "Tumbo::ApplyConsumableUnconscious(30,potion_limp)"},
        {"Floating", "Tumbo::ApplyConsumableAntigravity(30,potion_float)"},
        {"Frozen", "Tumbo::ApplyConsumableFreeze(30,potion_freeze)"},
    };
    // The crafting data's potions, one per effect.
    const std::pair<const char*, int32_t> potions[] = {{"potion_bumblo", Consumable::kBumblo},
                                                       {"potion_limp", Consumable::kUnconscious},
                                                       {"potion_freeze", Consumable::kFreeze},
                                                       {"potion_dizzy", Consumable::kDizzy},
                                                       {"potion_float", Consumable::kAntigravity}};
    // The scenarios name no potion; it comes from the crafting data by effect. The 30 given here
    // is the duration that returns in each expected call.
    for (const auto& [name, effect] : potions)
        CraftingManager::AddConsumable(Consumable(name, "", effect, 0, 30));
    for (const Case& c : cases) {
        // With a single scenario of factor 1 the random draw has one possible result.
        Load(("{\"Scenarios\": [{\"name\": \"" + std::string(c.name) + "\", \"factor\": 1}]}").c_str());
        Staged();
        // Staged cleared the log before playing, so the count covers this case only, arguments
        // included.
        EXPECT_EQ(standins::Count(c.applied), 1u) << c.name;
    }
}
