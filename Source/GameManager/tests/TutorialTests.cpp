// The tutorial manager and the onboarding sequence: HUD switches, the saved
// state, the state machine's delays, step data, the pop-up timers, the steps
// that wait for time, touches, quests and the term.

#include "Tutorial/Onboarding.h"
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

namespace tutorialtests {

using questtest::CountHeard;
using questtest::Heard;

const GameEvents::Listener kTutorialListeners[] = {{questtest::Hear, nullptr, false},
                                                   {TutorialManager::OnGameEvent, TutorialManager::IsRunning, false}};

int64_t g_now = 0; // microseconds
bool g_touched = false;
bool g_characterTouched = false;
int32_t g_saveAnswer = 1;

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
        g_touched = false;
        g_characterTouched = false;
        g_saveAnswer = 1;
        Onboarding::SetClock([] { return g_now; });
        OnboardingWorld world;
        world.screenTouched = [] { return g_touched; };
        world.hasCharacter = [] { return true; };
        world.characterTouched = [] { return g_characterTouched; };
        Onboarding::SetWorld(world);
        ProfileSync::Handlers handlers;
        handlers.requestSave = [] { return g_saveAnswer; };
        ProfileSync::SetHandlers(handlers);
        ProfileManager::Initialise();
        QuestManager::Initialise();
        TutorialManager::Initialise();
    }
    void TearDown() override
    {
        TutorialManager::Deinitialise();
        Onboarding::UnloadMetadata();
        QuestManager::Deinitialise();
        ProfileManager::Deinitialise();
        ProfileSync::SetHandlers({});
        Onboarding::SetWorld({});
        Onboarding::SetClock(nullptr);
        GameStates::Reset();
        GameEvents::SetListeners({});
        standins::Reset();
        SubScreenQuests::SetCallObserver(nullptr);
        TavFile::ShutdownFileSystem();
    }
    void WriteSteps(const std::string& json)
    {
        const std::filesystem::path path = m_temp.Path() / "Media/Metadata/FTUE.json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << json;
        Onboarding::LoadMetadata();
    }
    static Onboarding& Sequence()
    {
        return *static_cast<Onboarding*>(TutorialManager::GetCurrentTutorial());
    }
    static void Start(const char* state)
    {
        TutorialManager::StartTutorial(TutorialManager::kOnboardingName, state);
    }
    // One frame of dt seconds, the clock moving with it.
    static void Frame(float dt = 0.1f)
    {
        g_now += static_cast<int64_t>(dt * 1000000.0f);
        TutorialManager::Update(dt);
    }
    static void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }

    tavtest::TempDir m_temp;
};

TEST_F(TutorialTest, ThePauseButtonShowsOnlyWhenItsFlagChangesAndIsAppliedNow)
{
    TutorialManager::SetPauseButtonHidden(true, false);
    EXPECT_EQ(standins::Count("SubScreenCamera::HideMe"), 0u);
    TutorialManager::SetPauseButtonHidden(false, true);
    EXPECT_EQ(standins::Count("SubScreenCamera::ShowMe"), 1u);
    TutorialManager::SetPauseButtonHidden(true, false);
    standins::Clear();
    TutorialManager::SetPauseButtonHidden(true, true);
    EXPECT_TRUE(standins::CallsStartingWith("SubScreenCamera::").empty());
    TutorialManager::SetQuestButtonHidden(false);
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowMe"), 1u);
}

TEST_F(TutorialTest, TheSavedStateIsPendingElseCurrentElseFirstAndAnUnknownOneRestarts)
{
    TavStringT state("");
    EXPECT_FALSE(TutorialManager::GetStateToSave(&state));
    WriteSteps(R"({"Intro":{}})");
    Start("Bogus");
    ASSERT_TRUE(TutorialManager::IsRunning());
    EXPECT_STREQ(Sequence().GetPendingState(), "CameraInit");
    ASSERT_TRUE(TutorialManager::GetStateToSave(&state));
    EXPECT_STREQ(state.CStr(), "CameraInit");
    Frame();
    EXPECT_STREQ(Sequence().GetCurrentState(), "CameraInit");
    ASSERT_TRUE(TutorialManager::GetStateToSave(&state));
    EXPECT_STREQ(state.CStr(), "CameraInit");
    Sequence().AdvanceState(); // CameraInit -> CameraPan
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
    GameStates::SetStateFunctions(0, [] {}, [] {}, [] {});
    GameStates::SetStateFunctions(1, [] {}, [] {}, [] {});
    GameStates::RequestState(1);
    GameStates::SwitchIfRequested();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    g_saveAnswer = 0;
    Start("Intro");
    EXPECT_TRUE(Sequence().IsSaveRetryPending());
    Frame();
    EXPECT_TRUE(Sequence().IsSaveRetryPending());
    g_saveAnswer = 1;
    Frame();
    EXPECT_FALSE(Sequence().IsSaveRetryPending());
}

TEST_F(TutorialTest, StepKeysMatchIgnoringCaseButNotWithASpace)
{
    WriteSteps(R"({"Intro":{"popuptext":"TXT_A"},"MentorSpeech1":{"Popup Text":"TXT_B"}})");
    Start("Intro");
    Frame();
    EXPECT_TRUE(Sequence().HasPopup());
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowIntro(,TXT_A,mentor)"), 1u);
    Sequence().ApplyStepData("MentorSpeech1");
    EXPECT_FALSE(Sequence().HasPopup());
}

TEST_F(TutorialTest, ALifespanClosesThePopupAndAReminderShowsItLater)
{
    WriteSteps(R"({"Intro":{"PopupText":"TXT_A","PopupLifespanTime":4},)"
               R"("MentorSpeech1":{"PopupText":"TXT_B","PopupReminderTime":3}})");
    Start("Intro");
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
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowIntro(,TXT_B,mentor)"), 1u);
}

TEST_F(TutorialTest, WaitingLeavesAfterTenIdleSecondsOrItsDurationWhileTouched)
{
    WriteSteps(R"({"Waiting":{"Duration":30,"NextState":"Tickling"}})");
    Start("Waiting");
    Frames(100); // 9.9 s idle after the entry frame
    EXPECT_STREQ(Sequence().GetCurrentState(), "Waiting");
    EXPECT_STREQ(Sequence().GetPendingState(), "");
    Frames(3);
    EXPECT_STREQ(Sequence().GetCurrentState(), "Tickling");

    TutorialManager::Deinitialise();
    TutorialManager::Initialise();
    Start("Waiting");
    g_touched = true;
    Frames(200);
    EXPECT_STREQ(Sequence().GetCurrentState(), "Waiting");
    EXPECT_STREQ(Sequence().GetPendingState(), "");
    Frames(103);
    EXPECT_STREQ(Sequence().GetCurrentState(), "Tickling");
}

TEST_F(TutorialTest, TheQuestMenuOpensSevenSecondsAfterATouchEnds)
{
    WriteSteps(R"({"TumboStartExecutingQuests":{"Duration":5,"AutoUIDuration":12,)"
               R"("ListeningQuestsArray":[{"id":"questa"}]}})");
    Start("TumboStartExecutingQuests");
    Frame(); // entered: time in step 0
    Frames(51);
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowNotification"), 1u);
    Frames(29); // 8 s
    g_characterTouched = true;
    Frames(10); // touched for a second: held at 5 s
    g_characterTouched = false;
    EXPECT_NEAR(Sequence().GetTimeInStep(), 5.0f, 0.11f);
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
    ASSERT_EQ(Sequence().ListeningQuests().size(), 2u);
    GameEventString other("questz");
    GameEvents::Broadcast1(89, &other);
    EXPECT_EQ(CountHeard(Onboarding::kListeningQuestCompleted), 0u);
    GameEventString a("questa");
    GameEvents::Broadcast1(89, &a);
    EXPECT_EQ(CountHeard(Onboarding::kListeningQuestCompleted), 1u);
    GameEventString b("questb");
    GameEvents::Broadcast1(90, &b);
    EXPECT_EQ(CountHeard(Onboarding::kListeningQuestSkipped), 1u);
    Frame();
    EXPECT_STREQ(Sequence().GetPendingState(), "TumboWaitingForAward");
}

TEST_F(TutorialTest, AStateWithoutStepDataCountsItsPopupAsClosedSoIntroMovesOn)
{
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
    GameEvents::Broadcast(95, nullptr, 0);
    Frame();
    Frame();
    EXPECT_FALSE(TutorialManager::IsRunning());
    EXPECT_EQ(CountHeard(TutorialManager::kTutorialCompleted), 1u);
    const TutorialHudFlags& hud = TutorialManager::HudFlags();
    EXPECT_FALSE(hud.inventoryHidden || hud.pauseHidden || hud.xpBarHidden || hud.questHidden || hud.currencyHidden);
    TutorialData& record = *ProfileManager::GetProfile()->tutorial;
    EXPECT_TRUE(record.id.IsEmpty());
    ASSERT_EQ(record.completed.size(), 1u);
    EXPECT_STREQ(record.completed[0].CStr(), "OnBoarding1");
    // After completion no event or update reaches it.
    Heard().clear();
    GameEvents::Broadcast(95, nullptr, 0);
    Frame();
    EXPECT_TRUE(questtest::HeardIds() == std::vector<int32_t>{95});
}

} // namespace tutorialtests
