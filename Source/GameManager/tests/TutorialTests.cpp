// The tutorial manager and the onboarding sequence: HUD switches, the saved
// state, the state machine's delays, step data, the pop-up timers, the steps
// that wait for time, touches, quests and the term.

#include "Tutorial/Onboarding.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Tutorial/TutorialManager.h"

#include "Quests/QuestManager.h"

#include "GameStates.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "QuestProgress.h"
#include "QuestTestSupport.h"
#include "StandInLog.h"
#include "SubScreenQuests.h"
#include "UserProfile.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tutorialtests {

using questtest::CountHeard;
using questtest::Heard;

// The recorder has no condition, while the manager's entry carries IsRunning, so the manager hears
// events during a running tutorial and not after it has finished.
const GameEvents::Listener kTutorialListeners[] = {{questtest::Hear, nullptr, false},
                                                   {TutorialManager::OnGameEvent, TutorialManager::IsRunning, false}};

// At file scope because the clock handed to Onboarding is a lambda that captures nothing. Frame
// moves it on.
int64_t g_now = 0; // microseconds
// 1 accepts a save and 0 refuses it.
int32_t g_saveAnswer = 1;

// A profile sync that is not active and answers saves with g_saveAnswer.
class AnsweringProfileSync final : public ProfileSync::Target {
public:
    bool IsActive() override { return false; }
    int32_t RequestSave() override { return g_saveAnswer; }
};

// A character whose flags and routine the test sets; what the steps ask of
// it is logged in order.
class FakeOnboardingWorld final : public OnboardingWorld {
public:
    bool HasCharacter() const override { return character; }
    bool HasCharacterFlag(const char* flag) const override
    {
        // The list has a comma at both ends and the search includes them, so whole names match:
        // asking for "IDLE" in ",IDLE_IDLE," finds nothing.
        return flags.find(std::string(",") + flag + ",") != std::string::npos;
    }
    int32_t GetRoutineKind() const override { return routine; }
    void ForceEntrance() override { calls.emplace_back("entrance"); }
    void SendRequest(const char* request) override { calls.push_back(std::string("request ") + request); }
    void PlaceAtEntry() override { calls.emplace_back("place at entry"); }
    void PlaceCharacter(const float*) override { calls.emplace_back("place"); }
    void WalkTo(const float*) override { calls.emplace_back("walk"); }
    // The character never arrives, so a step that walks it to a position keeps asking for the
    // walk.
    bool IsNear(const float*) const override { return false; }
    bool IsRoutineTargetAt(const float*) const override { return false; }
    bool GetCameraFacingZ(float depth, float* outZ) const override
    {
        *outZ = -depth;
        return true;
    }
    void MoveInFrontOfCamera() override {}
    void RequestHighFive() override { calls.emplace_back("high five"); }
    void PlaceCoconuts() override { calls.emplace_back("coconuts"); }
    bool IsScreenTouched() const override { return touched; }
    bool IsCharacterTouched() const override { return characterTouched; }

    bool character = true;
    std::string flags = ","; // ",ENTRANCE,IDLE_IDLE,"
    // The kind of routine the character is in. The tests use 6 for idle and 19 for the high five.
    int32_t routine = -1;
    bool touched = false;
    bool characterTouched = false;
    // The requests in the order they were made. Tests clear it between phases, as it lives as long
    // as the fixture.
    std::vector<std::string> calls;
};

class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        // The quests panel's calls land in the stand-ins' log beside theirs.
        SubScreenQuests::SetCallObserver([](const char* call) { standins::Record(call); });
        standins::SetRecording(true);
        Heard().clear();
        GameEvents::SetListeners(kTutorialListeners);
        g_now = 0;
        g_saveAnswer = 1;
        // The clock, the world and the save target are in place before the managers start, so
        // nothing the tutorial does can run without them.
        Onboarding::SetClock([] { return g_now; });
        Onboarding::SetWorld(&m_world);
        ProfileSync::SetTarget(&m_saves);
        ProfileManager::Initialise();
        QuestManager::Initialise(ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
        TutorialManager::Initialise(ProfileManager::Source());
    }
    void TearDown() override
    {
        // The tutorial ends before its world, clock and save target are taken away. Those pointers
        // lead to fixture members and must be cleared before the fixture is destroyed.
        TutorialManager::Deinitialise();
        Onboarding::UnloadMetadata();
        QuestManager::Deinitialise();
        ProfileManager::Deinitialise();
        ProfileSync::SetTarget(nullptr);
        Onboarding::SetWorld(nullptr);
        Onboarding::SetClock(nullptr);
        GameStates::Reset();
        GameEvents::SetListeners({});
        standins::Reset();
        SubScreenQuests::SetCallObserver(nullptr);
        TavFile::ShutdownFileSystem();
    }
    // Writes the step file and loads it at once, so call it before Start. The loaded steps survive
    // restarting the tutorial manager, which some tests rely on.
    void WriteSteps(const std::string& json)
    {
        const std::filesystem::path path = m_temp.Path() / "Media/Metadata/FTUE.json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << json;
        Onboarding::LoadMetadata();
    }
    // Dereferences the current tutorial without a check, so call it only while the onboarding is
    // running; tests that may have finished ask IsRunning first.
    static Onboarding& Sequence()
    {
        return *static_cast<Onboarding*>(TutorialManager::GetCurrentTutorial());
    }
    // The named state is only pending after this call; the next Frame enters it.
    static void Start(const char* state)
    {
        TutorialManager::StartTutorial(TutorialManager::kOnboardingName, state);
    }
    // One frame of dt seconds, the clock moving with it.
    static void Frame(float dt = 0.1f)
    {
        // Converts seconds to microseconds, 0.1 becoming 100000, and moves the clock before the
        // update so that both agree on the time.
        g_now += static_cast<int64_t>(dt * 1000000.0f);
        TutorialManager::Update(dt);
    }
    static void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }

    tavtest::TempDir m_temp;
    FakeOnboardingWorld m_world;
    AnsweringProfileSync m_saves;
};

TEST_F(TutorialTest, ThePauseButtonShowsOnlyWhenItsFlagChangesAndIsAppliedNow)
{
    // With the second argument false the flag changes but the screen is not told.
    TutorialManager::SetPauseButtonHidden(true, false);
    EXPECT_EQ(standins::Count("SubScreenCamera::HideMe"), 0u);
    TutorialManager::SetPauseButtonHidden(false, true);
    EXPECT_EQ(standins::Count("SubScreenCamera::ShowMe"), 1u);
    TutorialManager::SetPauseButtonHidden(true, false);
    standins::Clear();
    // The flag is already hidden from the silent call above, so applying it now changes nothing
    // and makes no call.
    TutorialManager::SetPauseButtonHidden(true, true);
    EXPECT_TRUE(standins::CallsStartingWith("SubScreenCamera::").empty());
    // This button's screen is told to show although nothing in the test had hidden it.
    TutorialManager::SetQuestButtonHidden(false);
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowMe"), 1u);
}

TEST_F(TutorialTest, TheSavedStateIsPendingElseCurrentElseFirstAndAnUnknownOneRestarts)
{
    TavStringT state("");
    // No tutorial is running yet, so there is no state to save.
    EXPECT_FALSE(TutorialManager::GetStateToSave(&state));
    WriteSteps(R"({"Intro":{}})");
    Start("Bogus");
    ASSERT_TRUE(TutorialManager::IsRunning());
    // The unknown name falls back to the first state, which is pending until a frame enters it and
    // is already what would be saved.
    EXPECT_STREQ(Sequence().GetPendingState(), "CameraInit");
    ASSERT_TRUE(TutorialManager::GetStateToSave(&state));
    EXPECT_STREQ(state.CStr(), "CameraInit");
    Frame();
    EXPECT_STREQ(Sequence().GetCurrentState(), "CameraInit");
    ASSERT_TRUE(TutorialManager::GetStateToSave(&state));
    EXPECT_STREQ(state.CStr(), "CameraInit");
    Sequence().AdvanceState(); // CameraInit -> CameraPan
    // The current state is still CameraInit, but the pending one takes precedence in the save.
    ASSERT_TRUE(TutorialManager::GetStateToSave(&state));
    EXPECT_STREQ(state.CStr(), "CameraPan");
    // Start hid the five buttons, two of them without telling their screens.
    const TutorialHudFlags& hud = TutorialManager::HudFlags();
    EXPECT_TRUE(hud.inventoryHidden && hud.pauseHidden && hud.xpBarHidden && hud.questHidden && hud.currencyHidden);
}

TEST_F(TutorialTest, ADelayHoldsTheRequestedStateThoughItAsksForTheNextAtOnce)
{
    WriteSteps("{}");
    Start("CameraPan");
    Frames(2); // CameraPan asks for BucketWalk (5 s), which asks for WalkRecover at once
    EXPECT_STREQ(Sequence().GetCurrentState(), "BucketWalk");
    EXPECT_STREQ(Sequence().GetPendingState(), "WalkRecover");
    // The delay must be exceeded, not just reached: after 50 frames of 0.1 s the state still
    // holds, and the 51st moves on.
    Frames(50); // exactly 5 s in BucketWalk
    EXPECT_STREQ(Sequence().GetCurrentState(), "BucketWalk");
    Frame();
    EXPECT_STREQ(Sequence().GetCurrentState(), "WalkRecover");
    // Every request posts 139 with the state's name.
    EXPECT_EQ(CountHeard(Onboarding::kStateRequested), 4u);
    EXPECT_EQ(Heard().back().values, (std::vector<std::string>{"s:GiveItem"}));
}

TEST_F(TutorialTest, ARefusedSaveIsRetriedEachFrameUntilAccepted)
{
    WriteSteps("{}");
    // Empty functions give the state switch something to call on leaving state 0 and entering
    // state 1, which is the main game.
    GameStates::SetStateFunctions(0, [] {}, [] {}, [] {});
    GameStates::SetStateFunctions(1, [] {}, [] {}, [] {});
    GameStates::RequestState(1);
    GameStates::SwitchIfRequested();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    g_saveAnswer = 0;
    Start("Intro");
    // Start itself tries to save, and the refusal leaves the retry pending.
    EXPECT_TRUE(Sequence().IsSaveRetryPending());
    Frame();
    EXPECT_TRUE(Sequence().IsSaveRetryPending());
    g_saveAnswer = 1;
    Frame();
    EXPECT_FALSE(Sequence().IsSaveRetryPending());
}

TEST_F(TutorialTest, StepKeysMatchIgnoringCaseButNotWithASpace)
{
    // "popuptext" is accepted for PopupText, while "Popup Text" is another key and gives no
    // pop-up.
    WriteSteps(R"({"Intro":{"popuptext":"TXT_A"},"MentorSpeech1":{"Popup Text":"TXT_B"}})");
    Start("Intro");
    Frame();
    EXPECT_TRUE(Sequence().HasPopup());
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowIntro(,TXT_A,mentor)"), 1u);
    // Applies the other step directly, without a state change. The pop-up from Intro must not
    // linger when the new step has none.
    Sequence().ApplyStepData("MentorSpeech1");
    EXPECT_FALSE(Sequence().HasPopup());
}

TEST_F(TutorialTest, ALifespanClosesThePopupAndAReminderShowsItLater)
{
    WriteSteps(R"({"Intro":{"PopupText":"TXT_A","PopupLifespanTime":4},)"
               R"("MentorSpeech1":{"PopupText":"TXT_B","PopupReminderTime":3}})");
    Start("Intro");
    // The entry frame counts towards the lifespan: 0.5 s here, 3.5 s after six more frames, and
    // the eighth reaches the 4 s limit.
    Frame(0.5f);
    EXPECT_FALSE(Onboarding::MentorIntroClosed());
    Frames(6, 0.5f); // 3.5 s
    EXPECT_FALSE(Onboarding::MentorIntroClosed());
    Frame(0.5f); // 4.0 s
    EXPECT_TRUE(Onboarding::MentorIntroClosed());
    EXPECT_EQ(standins::Count("SubScreenQuests::HideIntro"), 1u);
    Frame(0.5f); // Intro asks for MentorSpeech1
    Frame(0.5f); // entered: the reminder holds the pop-up back
    EXPECT_STREQ(Sequence().GetCurrentState(), "MentorSpeech1");
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowIntro(,TXT_B,mentor)"), 0u);
    Frames(5, 0.5f); // 2.5 s after entry (the entry frame's time counted)
    // The entry frame and five more make 6 * 0.5 = 3 s, which is the reminder time, so the pop-up
    // appears now.
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowIntro(,TXT_B,mentor)"), 1u);
}

TEST_F(TutorialTest, WaitingLeavesAfterTenIdleSecondsOrItsDurationWhileTouched)
{
    WriteSteps(R"({"Waiting":{"Duration":30,"NextState":"Tickling"}})");
    Start("Waiting");
    // The first of the 100 frames enters the state, and the other 99 give 9.9 s, just short of the
    // ten idle seconds.
    Frames(100); // 9.9 s idle after the entry frame
    EXPECT_STREQ(Sequence().GetCurrentState(), "Waiting");
    EXPECT_STREQ(Sequence().GetPendingState(), "");
    Frames(3);
    EXPECT_STREQ(Sequence().GetCurrentState(), "Tickling");

    // Restarting the manager drops the running sequence, so the second half begins with fresh
    // timers but the same step data.
    TutorialManager::Deinitialise();
    TutorialManager::Initialise(ProfileManager::Source());
    Start("Waiting");
    m_world.touched = true;
    // 19.9 s have passed, well beyond the idle limit, yet the touch keeps the state until its own
    // Duration of 30 s.
    Frames(200);
    EXPECT_STREQ(Sequence().GetCurrentState(), "Waiting");
    EXPECT_STREQ(Sequence().GetPendingState(), "");
    // 303 frames in total give 30.2 s after entry, enough to pass 30 s and to enter the next
    // state.
    Frames(103);
    EXPECT_STREQ(Sequence().GetCurrentState(), "Tickling");
}

TEST_F(TutorialTest, TheQuestMenuOpensSevenSecondsAfterATouchEnds)
{
    WriteSteps(R"({"TumboStartExecutingQuests":{"Duration":5,"AutoUIDuration":12,)"
               R"("ListeningQuestsArray":[{"id":"questa"}]}})");
    Start("TumboStartExecutingQuests");
    Frame(); // entered: time in step 0
    // 5.1 s in the step, just past its Duration of 5, brings up the notification.
    Frames(51);
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowNotification"), 1u);
    Frames(29); // 8 s
    m_world.characterTouched = true;
    Frames(10); // touched for a second: held at 5 s
    m_world.characterTouched = false;
    // The touch has taken the time back from 8 s to the Duration. The tolerance allows for one
    // frame.
    EXPECT_NEAR(Sequence().GetTimeInStep(), 5.0f, 0.11f);
    // 5 + 6.9 = 11.9 s is still short of the AutoUIDuration of 12, and two more frames pass it.
    Frames(69);
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowQuests"), 0u);
    Frames(2);
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowQuests"), 1u);
}

TEST_F(TutorialTest, AwaitedQuestsPostTheirOwnEventsOnCompletionAndSkip)
{
    WriteSteps(R"({"TumboStartExecutingQuests":{"ListeningQuestsArray":[{"id":"questa"},{"id":"questb"},{"ID":"x"}]}})");
    Start("TumboStartExecutingQuests");
    Frame();
    // The third entry is dropped: its key is "ID", and unlike the step keys this one must be
    // written as "id".
    ASSERT_EQ(Sequence().ListeningQuests().size(), 2u);
    GameEventString other("questz");
    // Event 89 reports a completed quest by id. One that is not on the list is ignored.
    GameEvents::Broadcast1(89, &other);
    EXPECT_EQ(CountHeard(Onboarding::kListeningQuestCompleted), 0u);
    GameEventString a("questa");
    GameEvents::Broadcast1(89, &a);
    EXPECT_EQ(CountHeard(Onboarding::kListeningQuestCompleted), 1u);
    GameEventString b("questb");
    // Event 90 reports a skipped quest, which counts as settled too. With both quests dealt with,
    // the next frame asks for the following state.
    GameEvents::Broadcast1(90, &b);
    EXPECT_EQ(CountHeard(Onboarding::kListeningQuestSkipped), 1u);
    Frame();
    EXPECT_STREQ(Sequence().GetPendingState(), "TumboWaitingForAward");
}

TEST_F(TutorialTest, TheEntranceIsForcedUntilTheCharacterShowsItThenTheBoxingRunsOnceIntoIdle)
{
    WriteSteps("{}");
    m_world.character = false;
    Start("CameraInit");
    Frames(3);
    EXPECT_TRUE(m_world.calls.empty()) << "no character: nothing to force";
    m_world.character = true;
    // The entrance is asked for again in each frame while its flag is missing, so two frames leave
    // two calls.
    Frames(2);
    EXPECT_EQ(m_world.calls, (std::vector<std::string>{"entrance", "entrance"}));
    EXPECT_STREQ(Sequence().GetPendingState(), "");
    m_world.flags = ",ENTRANCE,";
    Frame();
    EXPECT_STREQ(Sequence().GetPendingState(), "Intro");

    m_world.calls.clear();
    TutorialManager::Deinitialise();
    TutorialManager::Initialise(ProfileManager::Source());
    Start("TumboBoxing");
    Frames(4);
    // Placed on entry, the request goes out once, then the state waits for
    // the idle pose.
    EXPECT_EQ(m_world.calls, (std::vector<std::string>{"place at entry", "request Boxing"}));
    EXPECT_STREQ(Sequence().GetPendingState(), "");
    // Replaces the entrance flag, which was still set during the four frames above and did not
    // count as the idle pose.
    m_world.flags = ",IDLE_IDLE,";
    Frame();
    EXPECT_STREQ(Sequence().GetPendingState(), "Waiting");
}

TEST_F(TutorialTest, AStartPositionIsTheWalkablePointInFrontOfTheCameraOrNone)
{
    WriteSteps(R"({"Intro":{"TumboStartPos":{"X":1,"Y":0,"Z":4}},"MentorSpeech1":{"TumboStartPos":{"X":1,"Y":0}}})");
    Start("Intro");
    Frame();
    EXPECT_EQ(m_world.calls, (std::vector<std::string>{"walk"}));
    // IsNear answers false, so the walk is asked for once per frame: one call on entry and three
    // here make four. Intro cannot move on meanwhile.
    Frames(3); // walking: nothing else runs
    EXPECT_STREQ(Sequence().GetCurrentState(), "Intro");
    EXPECT_EQ(m_world.calls.size(), 4u);

    TutorialManager::Deinitialise();
    TutorialManager::Initialise(ProfileManager::Source());
    m_world.calls.clear();
    Start("MentorSpeech1");
    Frames(2);
    EXPECT_TRUE(m_world.calls.empty()) << "a position without Z goes nowhere";
}

TEST_F(TutorialTest, AStateWithoutStepDataCountsItsPopupAsClosedSoIntroMovesOn)
{
    // The file has steps, but none for Intro, so there is no pop-up whose closing could be waited
    // for.
    WriteSteps(R"({"CameraInit":{}})");
    Start("Intro");
    Frame();
    EXPECT_TRUE(Onboarding::MentorIntroClosed());
    EXPECT_STREQ(Sequence().GetPendingState(), "MentorSpeech1");
}

TEST_F(TutorialTest, FinishingCompletesTheTutorialOpensTheHudAndRecordsIt)
{
    WriteSteps("{}");
    Start("TumboWaitingForAward2");
    Frame();
    // Event 95 ends the wait in this state. As the step names no next state, the frames that
    // follow take the sequence to its finish.
    GameEvents::Broadcast(95, nullptr, 0);
    Frame();
    Frame();
    EXPECT_FALSE(TutorialManager::IsRunning());
    EXPECT_EQ(CountHeard(TutorialManager::kTutorialCompleted), 1u);
    const TutorialHudFlags& hud = TutorialManager::HudFlags();
    EXPECT_FALSE(hud.inventoryHidden || hud.pauseHidden || hud.xpBarHidden || hud.questHidden || hud.currencyHidden);
    TutorialData& record = *ProfileManager::GetProfile()->tutorial;
    // A finished tutorial leaves no current id in the profile, just its name in the completed
    // list.
    EXPECT_TRUE(record.id.IsEmpty());
    ASSERT_EQ(record.completed.size(), 1u);
    EXPECT_STREQ(record.completed[0].CStr(), "OnBoarding1");
    // After completion no event or update reaches it.
    Heard().clear();
    GameEvents::Broadcast(95, nullptr, 0);
    Frame();
    // The broadcast itself is the one event heard; an answer from the tutorial would add another
    // id.
    EXPECT_TRUE(questtest::HeardIds() == std::vector<int32_t>{95});
}

// The term's end and the tickle each lead on to the state their own step
// names, held there for the lead-on time; a name that is no state, or one
// that only an earlier step gave, finishes instead.
TEST_F(TutorialTest, AClosingStepLeadsOnToTheStateItsOwnStepNamesElseItFinishes)
{
    struct Case {
        const char* steps;
        const char* from; // started here; "Waiting" first goes on to the state it names
        const char* leadsTo;
    };
    const Case cases[] = {
        {R"({"TumboWaitingForAward2":{"NextState":"Tickling"}})", "TumboWaitingForAward2", "Tickling"},
        {R"({"Tickling":{"nextstate":"CameraPan"}})", "Tickling", "CameraPan"},
        {R"({"TumboWaitingForAward2":{"NextState":"Nowhere"}})", "TumboWaitingForAward2", "Finished"},
        {R"({"Waiting":{"NextState":"TumboWaitingForAward2"},"TumboWaitingForAward2":{}})", "Waiting", "Finished"},
    };
    m_world.routine = 6; // Idle: the tickle is over at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        TutorialManager::Deinitialise();
        TutorialManager::Initialise(ProfileManager::Source());
        WriteSteps(c.steps);
        Start(c.from);
        Frame();
        if (std::string(c.from) == "Waiting") {
            // Untouched, Waiting passes its ten idle seconds and the named state is entered. That
            // state's own step names nothing, so the NextState that Waiting gave must not be used
            // again.
            Frames(102);
            ASSERT_STREQ(Sequence().GetCurrentState(), "TumboWaitingForAward2");
        }
        GameEvents::Broadcast(95, nullptr, 0);
        // Stops at the frame that enters the expected state, so the hold below is measured from
        // there. IsRunning is asked before Sequence, which needs a running tutorial.
        for (int i = 0; i < 3 && TutorialManager::IsRunning() && std::string(Sequence().GetCurrentState()) != c.leadsTo;
             ++i)
            Frame();
        if (std::string(c.leadsTo) == "Finished") {
            EXPECT_FALSE(TutorialManager::IsRunning());
            continue;
        }
        ASSERT_TRUE(TutorialManager::IsRunning());
        EXPECT_STREQ(Sequence().GetCurrentState(), c.leadsTo);
        // Held for the lead-on time though the state asks for its next at
        // once.
        Frames(static_cast<int>(Onboarding::kLeadOnSeconds * 10.0f) - 2);
        ASSERT_TRUE(TutorialManager::IsRunning());
        EXPECT_STREQ(Sequence().GetCurrentState(), c.leadsTo);
        // Together with the frames above this is one frame more than the lead-on time, so the
        // state must have been left or the tutorial finished.
        Frames(3);
        EXPECT_TRUE(!TutorialManager::IsRunning() || std::string(Sequence().GetCurrentState()) != c.leadsTo);
    }
}

// The high five: done (107) finishes at once, even while the routine still
// holds its pose; a hand held up and missed (108) asks again once the routine
// ends; a routine that ends without ever holding a hand up finishes too, so
// the walk-through ends; Recovery waits. Each after five seconds.
TEST_F(TutorialTest, TheHighFiveFinishesWhenDoneOrImpossibleAndAsksAgainWhenMissed)
{
    struct Case {
        int32_t event; // posted while the routine runs; 0 none
        int32_t after; // the routine kind it ends into
        const char* next;
    };
    // In order: done, missed, ended without a hand held up, and missed but ending in Recovery
    // (kind 0), where nothing may be requested yet.
    const Case cases[] = {{107, 19, "Finished"}, {108, 6, "HighFive"}, {0, 6, "Finished"}, {108, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        TutorialManager::Deinitialise();
        TutorialManager::Initialise(ProfileManager::Source());
        WriteSteps("{}");
        m_world.calls.clear();
        m_world.routine = 6;
        Start("HighFive");
        Frame();
        EXPECT_EQ(m_world.calls, (std::vector<std::string>{"high five"}));
        // The routine is still idle because the high five has not begun. That must not be taken
        // for a routine that has ended.
        Frames(2);
        EXPECT_STREQ(Sequence().GetPendingState(), "") << "the routine has not started";
        m_world.routine = 19;
        Frames(3);
        if (c.event) {
            GameEventInt kind(19);
            GameEvents::Broadcast1(c.event, &kind);
        }
        Frame();
        // Done is acted on while the routine still runs. A miss is merely remembered until the
        // routine changes.
        EXPECT_STREQ(Sequence().GetPendingState(), c.event == 107 ? "Finished" : "");
        if (c.event == 107)
            continue;
        m_world.routine = c.after;
        Frame();
        // Just the request is checked, as the state itself changes after the five-second delay. A
        // miss ending in idle asks for HighFive again, while the same ending without any event
        // finishes.
        EXPECT_STREQ(Sequence().GetPendingState(), c.next);
    }
}

} // namespace tutorialtests
