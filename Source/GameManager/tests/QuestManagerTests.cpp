// The quest manager: loading acts and terms, activation in slot order, the
// completion event, skips, collecting, the pause between terms and the saved
// lists.

#include "Quests/Component/QuestComponent.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestProfileHooks.h"
#include "Quests/QuestTerm.h"

#include "Breadcrumbs.h"
#include "Currency/CurrencyManager.h"
#include "Progression.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "Notifications.h"
#include "QuestScreenLink.h"
#include "ProfileManager.h"
#include "QuestProgress.h"
#include "QuestTestSupport.h"
#include "StandInLog.h"
#include "SubScreenQuests.h"
#include "UserProfile.h"
#include "Timer/GameTime.h"

#include "TavDictionaryUtils.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace questmanagertests {

using questtest::CountHeard;
using questtest::Heard;
using questtest::HeardEvent;
using questtest::Parse;

// Both listeners get the broadcasts: Hear records them for the tests to check, and the manager's
// handler lets a stroke reach the quests and complete one.
const GameEvents::Listener kManagerListeners[] = {{questtest::Hear, nullptr, false},
                                                  {QuestManager::OnGameEvent, nullptr, false}};

// A quest met by a stroke of the character.
std::string StrokeQuest(const std::string& id, const std::string& tuning = R"("xp_reward":10,"coins_reward":5)")
{
    // The tuning is pasted in as raw JSON members between the id and the requirements, so it must
    // hold at least one member and no comma at its end. The default gives 10 experience and 5
    // coins, the numbers that the completion event is checked against.
    return R"({"id":")" + id + R"(",)" + tuning +
           R"(,"requirements":[{"id":1,"requirement_type":"interaction","parameters":{"required_type":"stroke"}}]})";
}

std::string Act(const std::string& quests)
{
    return R"({"version":1,"Quests":[)" + quests + "]}";
}

// Runs the manager and the profile on a temporary resource directory, with recorded events and a
// clock that the tests set. A test writes its acts and terms first and then loads them; SetUp here
// loads no quests.
class QuestManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource directory is set before the file system starts, and the profile is made
        // before the quest manager, which is handed its source. TearDown ends the quest manager
        // first and the file system last.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        // The quests panel's calls land in the stand-ins' log beside theirs.
        SubScreenQuests::SetCallObserver([](const char* call) { standins::Record(call); });
        standins::SetRecording(true);
        standins::GetAnswers().gameTime = 1000;
        GameTime::SetClock([]() -> int64_t { return standins::GetAnswers().gameTime; });
        Heard().clear();
        GameEvents::SetListeners(kManagerListeners);
        ProfileManager::Initialise();
        QuestManager::Initialise(ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    }
    void TearDown() override
    {
        QuestManager::Deinitialise();
        ProfileManager::Deinitialise();
        // Listeners, clock and observer are static and would otherwise stay in force for the next
        // test.
        GameEvents::SetListeners({});
        GameTime::SetClock(nullptr);
        standins::Reset();
        SubScreenQuests::SetCallObserver(nullptr);
        TavFile::ShutdownFileSystem();
    }
    void Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = m_temp.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and is closed at the end of the statement, so the file is
        // complete before a loader reads it. An existing file is overwritten.
        std::ofstream(path) << text;
    }
    void WriteTerms(const std::string& acts, const std::string& terms)
    {
        // Both arguments are JSON arrays as text. The first acts entry switches QuestAct1 on or
        // off, the second QuestAct2, and so on.
        Write("Media/Metadata/Term.json", R"({"Acts":)" + acts + R"(,"Terms":)" + terms + "}");
    }
    static QuestProgress& Record() { return *ProfileManager::GetProfile()->questProgress; }
    // Gives the stored ids in list order. They are lower case however the data writes them:
    // QuestA1 comes back as questa1.
    static std::vector<std::string> Ids(const std::vector<Quest*>& list)
    {
        std::vector<std::string> ids;
        for (const Quest* q : list)
            ids.push_back(q->GetId().CStr());
        return ids;
    }
    // Event 56 with the character's name is what the stroke requirement counts. It is broadcast,
    // so it reaches the quests through the manager's listener and not by a direct call.
    static void Stroke()
    {
        GameEventString tumbo("Tumbo");
        GameEvents::Broadcast1(56, &tumbo);
    }
    // Runs frames until the hold clears (the quest menu opened) and one more.
    static void OpenMenuAndUpdate(float dt = 0.1f)
    {
        // The first update makes the first term current and sets the hold, under which no quest is
        // activated; the update after the release fills the first slot.
        QuestManager::Update(dt);
        QuestManager::SetHold(false);
        QuestManager::Update(dt);
    }
    // Strokes, then lets the component's report throttle pass.
    static void CompleteCurrentByStroke()
    {
        Stroke();
        // Seven frames make about 0.7 s. By their end the quest is in the complete list and, where
        // the term has another, the next one is active.
        for (int i = 0; i < 7; ++i)
            QuestManager::Update(0.1f);
    }

    tavtest::TempDir m_temp;
};

TEST_F(QuestManagerTest, ActsLoadWhenEnabledAndAMissingActDoesNotStopTheLaterOnes)
{
    Write("Media/Metadata/QuestAct1.json", Act(StrokeQuest("QuestA1")));
    Write("Media/Metadata/QuestAct2.json", Act(StrokeQuest("QuestA2")));
    Write("Media/Metadata/QuestAct3.json", Act(StrokeQuest("QuestA3")));
    // The second act is switched off although its file is there, so its quest must not appear.
    WriteTerms("[true, false, true]", "[]");
    QuestManager::LoadGlobalData();
    EXPECT_EQ(Ids(QuestManager::GetQuests()), (std::vector<std::string>{"questa1", "questa3"}));

    // Now the second act is switched on and its file is gone. The act after it still loads.
    // Loading the term data reads the quests again and replaces the list: two loads leave two
    // quests and not four.
    std::filesystem::remove(m_temp.Path() / "Media/Metadata/QuestAct2.json");
    WriteTerms("[true, true, true]", "[]");
    QuestManager::LoadTermData();
    EXPECT_EQ(Ids(QuestManager::GetQuests()), (std::vector<std::string>{"questa1", "questa3"}));
    EXPECT_EQ(QuestManager::GetSkipFreeSeconds(), QuestManager::kDefaultSkipFreeSeconds);
}

TEST_F(QuestManagerTest, AVersionTwoActTakesItsDefinitionsFromTheDataFile)
{
    // The metadata of a version 2 act carries tuning: its entry here has no id, and its 70
    // experience replaces the 1 given by the definition in the data file.
    Write("Media/Metadata/QuestAct1.json", R"({"version":2,"Quests":[{"xp_reward":70}]})");
    Write("Media/Quest/QuestAct1.dat", R"({"Quests":[)" + StrokeQuest("QuestFile", R"("xp_reward":1)") + "]}");
    Write("Media/GlobalData/QuestGlobalData.json", R"({"quest_skip_free_after_seconds":60})");
    WriteTerms("[true]", "[]");
    QuestManager::LoadGlobalData();
    ASSERT_EQ(Ids(QuestManager::GetQuests()), (std::vector<std::string>{"questfile"}));
    EXPECT_EQ(QuestManager::GetQuests()[0]->GetRewards()[0].value, 70);
    EXPECT_EQ(QuestManager::GetSkipFreeSeconds(), 60);
}

TEST_F(QuestManagerTest, QuestsWithoutIdOrWithAnUnbuiltRequirementAreRefused)
{
    // Two quests fail in different ways: one has no id, the other has a requirement that is not
    // built. They are dropped alone, and the quest after them still loads.
    Write("Media/Metadata/QuestAct1.json",
          Act(R"({"requirements":[]},{"id":"QuestLoco","requirements":[{"requirement_type":"locomotion","parameters":{"locomotion_type":"run"}}]},)" +
              StrokeQuest("QuestOk")));
    WriteTerms("[true]", "[]");
    QuestManager::LoadTermData();
    EXPECT_EQ(Ids(QuestManager::GetQuests()), (std::vector<std::string>{"questok"}));
}

TEST_F(QuestManagerTest, ATermWithoutDescDropsItAndEveryLaterTermAndChildrenFillSlotsByOrder)
{
    Write("Media/Metadata/QuestAct1.json", Act(StrokeQuest("QuestA") + "," + StrokeQuest("QuestB")));
    // Order decides the slot: questb with order 1 goes to slot 0 and QuestA with order 2 to slot
    // 1, and names match in any letter case. The term Unknown names no existing quest and is
    // dropped without harm to Term2. Term3 has no desc, and that ends the loading, so Term4 is
    // lost too though it is complete. Two terms remain of five.
    WriteTerms("[true]",
               R"([{"name":"Term1","max_quests":3,"title":"T1","desc":"D1",)"
               R"("child_quests":[{"name":"QuestA","order":2},{"name":"questb","order":1}]},)"
               R"({"name":"Unknown","max_quests":1,"title":"T","desc":"D","child_quests":[{"name":"Nope","order":1}]},)"
               R"({"name":"Term2","max_quests":1,"title":"T2","desc":"D2","prev_group_name":"Term1",)"
               R"("child_quests":[{"name":"QuestA","order":1}]},)"
               R"({"name":"Term3","max_quests":1,"title":"T3","child_quests":[{"name":"QuestA","order":1}]},)"
               R"({"name":"Term4","max_quests":1,"title":"T4","desc":"D4","child_quests":[{"name":"QuestA","order":1}]}])");
    QuestManager::LoadTermData();
    const auto& terms = QuestManager::GetTerms();
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_STREQ(terms[0]->GetName().CStr(), "Term1");
    EXPECT_STREQ(terms[1]->GetName().CStr(), "Term2");
    EXPECT_EQ(terms[1]->GetPreviousTerm(), terms[0]);
    EXPECT_EQ(QuestManager::GetFirstTerm(), terms[0]);
    EXPECT_EQ(terms[0]->GetQuestInSlot(0), QuestManager::FindQuest("QuestB"));
    EXPECT_EQ(terms[0]->GetQuestInSlot(1), QuestManager::FindQuest("QuestA"));
    // The term has three slots and two children, so the last slot is empty and does not count as
    // pending.
    EXPECT_EQ(terms[0]->GetQuestInSlot(2), nullptr);
    EXPECT_EQ(terms[0]->CountPendingQuests(), 2);
}

// A line of two terms for the tests below. Term1 has two slots: Quest1 with the default rewards,
// and Quest2 with 20 experience and a skip price of 7 gems. It ends in a pause of 60 s. Term2
// follows Term1 and has Quest3 alone.
class QuestLineTest : public QuestManagerTest {
protected:
    void SetUp() override
    {
        QuestManagerTest::SetUp();
        Write("Media/Metadata/QuestAct1.json",
              Act(StrokeQuest("Quest1") + "," + StrokeQuest("Quest2", R"("xp_reward":20,"skip_gems":7)") + "," +
                  StrokeQuest("Quest3")));
        WriteTerms("[true]", R"([{"name":"Term1","max_quests":2,"title":"T1","desc":"D1","pause_time":60,)"
                             R"("xp_reward":5,"child_quests":[{"name":"Quest1","order":1},{"name":"Quest2","order":2}]},)"
                             R"({"name":"Term2","max_quests":1,"title":"T2","desc":"D2","prev_group_name":"Term1",)"
                             R"("child_quests":[{"name":"Quest3","order":1}]}])");
        QuestManager::LoadTermData();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use Term(1)
        // without checking.
        ASSERT_EQ(QuestManager::GetTerms().size(), 2u);
    }
    static QuestTerm* Term(size_t i) { return QuestManager::GetTerms()[i]; }
};

TEST_F(QuestLineTest, AFreshProfileHoldsThenActivatesSlotOneOnlyAndSlotTwoAfterItCompletes)
{
    // With no term current, the first update chooses Term1, holds the quests back and shows one
    // notification until the hold is released.
    QuestManager::Update(0.1f);
    EXPECT_EQ(Record().activeTerm, Term(0));
    EXPECT_TRUE(QuestManager::GetHold());
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowNotification"), 1u);
    QuestManager::SetHold(false);
    QuestManager::Update(0.1f);
    // One quest is active though the term has two slots: the second waits for the first to
    // complete.
    EXPECT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest1"}));
    ASSERT_EQ(CountHeard(QuestManager::kQuestActivated), 1u);
    CompleteCurrentByStroke();
    EXPECT_EQ(Ids(Record().completeQuests), (std::vector<std::string>{"quest1"}));
    // Slot 2 becomes active in the frame after, though slot 1 is not collected.
    EXPECT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest2"}));
    const HeardEvent* completed = nullptr;
    for (const HeardEvent& e : Heard())
        if (e.id == QuestManager::kQuestCompleted)
            completed = &e;
    ASSERT_NE(completed, nullptr);
    ASSERT_EQ(completed->values.size(), 7u);
    // The values in order are the quest, its term, whether it was skipped, a float of which just
    // the type is checked, the coins, the gems paid for a skip and the experience. Nothing was
    // skipped here, so the gems are 0. The quest id is lower case while the term name keeps its
    // letters.
    EXPECT_EQ(completed->values[0], "s:quest1");
    EXPECT_EQ(completed->values[1], "s:Term1");
    EXPECT_EQ(completed->values[2], "b:false");
    EXPECT_EQ(completed->values[3].substr(0, 2), "f:");
    EXPECT_EQ(completed->values[4], "i:5");
    EXPECT_EQ(completed->values[5], "i:0");
    EXPECT_EQ(completed->values[6], "i:10");
}

TEST_F(QuestLineTest, ASkipCompletesWithItsGemsAndNoTaskRefreshThatFrame)
{
    OpenMenuAndUpdate();
    CompleteCurrentByStroke();
    ASSERT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest2"}));
    // Emptied so that the counts and the index 0 used below refer to the skip alone.
    Heard().clear();
    standins::Clear();
    Record().activeQuests[0]->ForceComplete();
    // The panel is refreshed at once by the skip itself; the following update announces the
    // completion and leaves out the second refresh.
    EXPECT_EQ(standins::Count("SubScreenQuests::UpdateTasks(1)"), 1u);
    QuestManager::Update(0.1f);
    ASSERT_EQ(CountHeard(QuestManager::kQuestCompleted), 1u);
    EXPECT_EQ(Heard()[0].values[2], "b:true");
    EXPECT_EQ(Heard()[0].values[5], "i:7");
    EXPECT_EQ(standins::Count("SubScreenQuests::UpdateTasks(0)"), 0u);
}

// Help bought on the quests panel: the task shows done with its Collect
// before the quest line's next update moves it, so a second press of the
// help (still where the first was) buys nothing; collected, it pays.
TEST_F(QuestLineTest, HelpBoughtShowsTheTaskDoneAtOnceAndIsSoldOnce)
{
    NotificationManager notifications;
    QuestScreenLink link(notifications);
    SubScreenQuests panel(&link);
    OpenMenuAndUpdate();
    CompleteCurrentByStroke();
    ASSERT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest2"}));
    // Gives 20 gems, enough for two helps at 7, so the refusal of the second press cannot come
    // from a lack of gems.
    CurrencyManager::AddGems(20, CurrencyManager::kSourceUncounted);
    const int32_t gems = CurrencyManager::GetGems();
    ASSERT_EQ(gems, 20);
    EXPECT_TRUE(SubScreenQuests::BuyHelp(1));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 7);
    EXPECT_FALSE(SubScreenQuests::BuyHelp(1));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 7);
    QuestManager::Update(0.1f);
    EXPECT_EQ(Ids(Record().completeQuests), (std::vector<std::string>{"quest1", "quest2"}));
    EXPECT_FALSE(SubScreenQuests::BuyHelp(1));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 7);
    const int32_t xp = Progression::GetXp();
    // Slot 1 is Quest2, worth 20 experience. Quest1 was completed but not collected, so the
    // resolved list holds quest2 alone.
    SubScreenQuests::CollectTask(1);
    EXPECT_EQ(Progression::GetXp(), xp + 20);
    EXPECT_EQ(Ids(Record().resolvedQuests), (std::vector<std::string>{"quest2"}));
}

// The gems help costs and the task it finishes are kept in the same step:
// a game saved before the quest line runs again already lists the task done.
TEST_F(QuestLineTest, HelpBoughtIsSavedDoneWithItsGemsBeforeTheQuestLineRunsAgain)
{
    NotificationManager notifications;
    QuestScreenLink link(notifications);
    SubScreenQuests panel(&link);
    OpenMenuAndUpdate();
    CompleteCurrentByStroke();
    ASSERT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest2"}));
    CurrencyManager::AddGems(20, CurrencyManager::kSourceUncounted);
    Heard().clear();
    standins::Clear();
    EXPECT_TRUE(SubScreenQuests::BuyHelp(1));
    EXPECT_EQ(CurrencyManager::GetGems(), 13);
    EXPECT_EQ(Ids(Record().completeQuests), (std::vector<std::string>{"quest1", "quest2"}));
    // BuyHelp moves the quest to the complete list by itself, with no update in between; the term
    // has no third quest, so nothing is active.
    EXPECT_TRUE(Record().activeQuests.empty());
    ASSERT_EQ(CountHeard(QuestManager::kQuestCompleted), 1u);
    for (const HeardEvent& e : Heard())
        if (e.id == QuestManager::kQuestCompleted) {
            ASSERT_EQ(e.values.size(), 7u);
            EXPECT_EQ(e.values[0], "s:quest2");
            EXPECT_EQ(e.values[2], "b:true");
            EXPECT_EQ(e.values[5], "i:7");
        }
    ASSERT_FALSE(standins::Calls().empty());
    // The save request is the last of the recorded calls. A save taken before the gems and the
    // lists had both changed would keep half of the purchase.
    EXPECT_EQ(standins::Calls().back(), "ProfileSync::RequestSave");
    TavDictionary document;
    ASSERT_TRUE(QuestManager::SaveQuestLists(document.GetRoot()));
    QuestManager::LoadTermData();
    EXPECT_TRUE(QuestManager::LoadQuestLists(document.GetRoot()));
    EXPECT_EQ(Ids(Record().completeQuests), (std::vector<std::string>{"quest1", "quest2"}));
    // The next update neither completes nor pays it again.
    Heard().clear();
    QuestManager::Update(0.1f);
    EXPECT_EQ(CountHeard(QuestManager::kQuestCompleted), 0u);
}

// A game saved with a quest's help bought and the quest still in the active
// list (as one that completed it on its own next update did) loads it done.
TEST_F(QuestLineTest, AQuestSavedActiveWithItsHelpBoughtLoadsDone)
{
    OpenMenuAndUpdate();
    Quest* first = Record().activeQuests[0];
    // ForceComplete marks the quest but leaves it in the active list until an update moves it,
    // unlike BuyHelp. Saving at this point gives the state that is to be loaded.
    first->ForceComplete();
    TavDictionary older;
    ASSERT_TRUE(QuestManager::SaveQuestLists(older.GetRoot()));
    QuestManager::LoadTermData();
    EXPECT_TRUE(QuestManager::LoadQuestLists(older.GetRoot()));
    ASSERT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest1"}));
    // The quest is still listed as active after loading, yet it reads as complete, so the forced
    // completion survives the save.
    EXPECT_TRUE(Record().activeQuests[0]->IsComplete());
}

TEST_F(QuestLineTest, CollectingPaysOnlyAQuestOfTheCompleteListAndOnlyOnce)
{
    OpenMenuAndUpdate();
    Quest* first = Record().activeQuests[0];
    const int32_t xp = Progression::GetXp();
    EXPECT_FALSE(QuestManager::ResolveQuest(first)); // still active
    EXPECT_EQ(Progression::GetXp(), xp);
    CompleteCurrentByStroke();
    standins::Clear();
    EXPECT_TRUE(QuestManager::ResolveQuest(first));
    // Saved once, the reward with the quest marked collected: no save keeps
    // the one without the other.
    ASSERT_FALSE(standins::Calls().empty());
    EXPECT_EQ(standins::Calls().back(), "ProfileSync::RequestSave");
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
    const int32_t paid = Progression::GetXp();
    // Quest1 carries the default 10 experience. The second call finds it already resolved, returns
    // false and pays nothing.
    EXPECT_EQ(paid, xp + 10);
    EXPECT_FALSE(QuestManager::ResolveQuest(first));
    EXPECT_EQ(Progression::GetXp(), paid);
    EXPECT_EQ(Ids(Record().resolvedQuests), (std::vector<std::string>{"quest1"}));
}

TEST_F(QuestLineTest, APauseEndFinishesTheTermThenAnnouncesTheEndAndMovesOn)
{
    OpenMenuAndUpdate();
    // The pause is started while quest1 is still active, so the term is later finished with its
    // quests undone.
    QuestManager::StartTermPause();
    EXPECT_EQ(Record().questPausedTimestamp, 1000);
    ASSERT_EQ(CountHeard(QuestManager::kPauseStarted), 1u);
    Heard().clear();
    // 599 frames of 0.1 s make 59.9 s of the 60, so nothing has happened yet. The next 0.2 s
    // passes the end with a margin that also covers the rounding of the summed steps.
    for (int i = 0; i < 599; ++i)
        QuestManager::Update(0.1f);
    EXPECT_EQ(Record().activeTerm, Term(0));
    EXPECT_TRUE(Heard().empty());
    QuestManager::Update(0.2f);
    // The paused term is paid (95, then its experience reward's event 2)
    // before the pause's end is announced with the term's name.
    const std::vector<int32_t> ids = questtest::HeardIds();
    // The ids stand in the same order as the heard events, so a position found here also indexes
    // Heard.
    const auto finished = std::find(ids.begin(), ids.end(), QuestManager::kTermFinished);
    const auto ended = std::find(ids.begin(), ids.end(), QuestManager::kPauseEnded);
    ASSERT_NE(finished, ids.end());
    ASSERT_NE(ended, ids.end());
    EXPECT_LT(finished, ended);
    EXPECT_EQ(Heard()[static_cast<size_t>(ended - ids.begin())].values,
              (std::vector<std::string>{"s:Term1", "b:false"}));
    EXPECT_EQ(Record().activeTerm, Term(1));
    EXPECT_EQ(Record().questPausedTimestamp, 0);
    EXPECT_FALSE(QuestManager::IsPauseRunning());
}

TEST_F(QuestLineTest, AColdStartDuringAPauseResumesFromItsStampAndARunOutPauseEnds)
{
    OpenMenuAndUpdate();
    // The pause began 20 s ago by the profile's clock (the system time here).
    standins::GetAnswers().gameTime = static_cast<int64_t>(std::time(nullptr)) - 20;
    QuestManager::StartTermPause();
    QuestManager::SetRemainingPauseTime(0.0f);
    EXPECT_TRUE(QuestManager::IsPauseRunning()); // a run-out pause still ends on the next update
    // A cold start: the record restores the pause from its stamp.
    QuestLine::ProfileLine line;
    QuestProgress& record = *ProfileManager::GetProfile()->questProgress;
    record.SetQuestLine(&line);
    QuestProgress::RestorePauseTime();
    // The line is a local object, so the pointer to it is taken back as soon as the pause is
    // restored.
    record.SetQuestLine(nullptr);
    // 60 s of pause less the 20 s since the stamp leave 40; the tolerance allows for the system
    // clock ticking over meanwhile.
    EXPECT_NEAR(QuestManager::GetRemainingPauseTime(), 40.0f, 1.0f);
    // A return after the pause ran out ends it on the next update.
    QuestManager::SetRemainingPauseTime(-5.0f);
    Heard().clear();
    QuestManager::Update(0.1f);
    EXPECT_EQ(CountHeard(QuestManager::kPauseEnded), 1u);
    EXPECT_EQ(CountHeard(QuestManager::kTermFinished), 1u);
    EXPECT_EQ(Record().activeTerm, Term(1));
}

TEST_F(QuestLineTest, AdvanceDoesNothingWhileAPauseRuns)
{
    OpenMenuAndUpdate();
    QuestManager::StartTermPause();
    // With the 60 s still to run, the call must leave Term1 current; the way on is the end of the
    // pause.
    QuestManager::AdvanceToNextTerm();
    EXPECT_EQ(Record().activeTerm, Term(0));
}

// After ten quiet seconds the first active quest is shown again, unless a
// quest marker in the shop already points the player somewhere.
TEST_F(QuestLineTest, TenQuietSecondsRemindOfTheTaskUnlessAQuestMarkerIsPending)
{
    OpenMenuAndUpdate();
    ASSERT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest1"}));
    // The quests screen's answers are not installed here, so the notice
    // names no quest.
    const auto reminders = [] { return standins::CallsStartingWith("SubScreenQuests::ShowTaskNotification(").size(); };
    struct Case {
        const char* name;
        const char* marker; // a quest crumb's category, or none
        bool reminded;
    };
    const Case cases[] = {
        {"no marker", nullptr, true},
        {"a marker on a shop category", "Food", false},
        {"a marker on a customisation category", "Suit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Breadcrumbs::ClearSection(Breadcrumbs::kQuest);
        if (c.marker)
            Breadcrumbs::AddCrumb(Breadcrumbs::kQuest, c.marker, "");
        // Starts the quiet time at zero, so the frames of one case do not count towards the next.
        QuestManager::ResetNotificationIdle();
        const size_t before = reminders();
        // 105 frames make 10.5 s: past the ten seconds once, and too short for a second reminder.
        for (int i = 0; i < 105; ++i)
            QuestManager::Update(0.1f);
        // The log is not cleared in the loop, so the difference is compared. Food holds the
        // reminder back, whereas Suit, a customisation category, does not.
        EXPECT_EQ(reminders() - before, c.reminded ? 1u : 0u);
    }
    Breadcrumbs::ClearSection(Breadcrumbs::kQuest);
}

TEST_F(QuestLineTest, ListsLoadAfterEmptyingAndAnIdInTwoListsStaysActiveInAnyCase)
{
    // Put into the resolved list beforehand to show that loading empties the lists and does not
    // add to them.
    Record().resolvedQuests.push_back(QuestManager::FindQuest("quest3"));
    // The first quest is saved in two lists and in two letter cases: the active entry wins and the
    // complete one is ignored. The unknown id "gone" is passed over, and the load still succeeds.
    auto saved = Parse(R"({"active_quest_list":[{"id":"QUEST1","saved_quest_data":[{}]}],)"
                       R"("complete_quest_list":[{"id":"quest1","saved_quest_data":[{}]},{"id":"Quest2","saved_quest_data":[{}]},{"id":"gone"}],)"
                       R"("resolved_quest_list":[]})");
    EXPECT_TRUE(QuestManager::LoadQuestLists(saved->GetRoot()));
    EXPECT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest1"}));
    EXPECT_EQ(Ids(Record().completeQuests), (std::vector<std::string>{"quest2"}));
    EXPECT_TRUE(Record().resolvedQuests.empty());
    EXPECT_EQ(CountHeard(QuestManager::kQuestActivated), 1u);
}

TEST_F(QuestLineTest, TheListsRoundTripAndAQuestThatCannotBeSavedFailsTheSave)
{
    OpenMenuAndUpdate();
    CompleteCurrentByStroke();
    TavDictionary document;
    ASSERT_TRUE(QuestManager::SaveQuestLists(document.GetRoot()));
    QuestManager::LoadTermData();
    EXPECT_TRUE(QuestManager::LoadQuestLists(document.GetRoot()));
    EXPECT_EQ(Ids(Record().activeQuests), (std::vector<std::string>{"quest2"}));
    EXPECT_EQ(Ids(Record().completeQuests), (std::vector<std::string>{"quest1"}));

    // A quest with no id (built in code) cannot be saved: the save fails and
    // writes no entry without "id".
    auto noId = Parse(R"({})");
    Quest bad(noId->GetRoot(), noId->GetRoot(), ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    Record().activeQuests.push_back(&bad);
    TavDictionary again;
    EXPECT_FALSE(QuestManager::SaveQuestLists(again.GetRoot()));
    const TavDictionaryEntry* active = TavDictionaryEntry::GetEntry(again.GetRoot(), "active_quest_list", 1);
    size_t entries = 0;
    // Of the two active quests just quest2 is written, and it has its id; the one that failed
    // leaves no partial entry behind.
    for (auto* e = TavDictionaryEntry::GetEntryByIndex(active, 0); e; e = TavDictionaryEntry::GetNext(e), ++entries) {
        TavStringT id("");
        EXPECT_TRUE(TavDictionaryUtils::GetString(e, "id", &id));
    }
    EXPECT_EQ(entries, 1u);
    // The quest bad is a local object, so its pointer must leave the profile's list before the
    // test ends.
    Record().activeQuests.pop_back();
}

TEST_F(QuestLineTest, TheTermFlowFinishesATermWithoutPauseAndOffersItsPostOnly)
{
    // Without pause time the term flow finishes the term at once, where the 60 s of the data would
    // have started a pause.
    Term(0)->pauseTime = 0.0f;
    Term(0)->socialNetworkPostTypeId = TavStringT("term_done");
    OpenMenuAndUpdate();
    Heard().clear();
    NotificationManager notifications;
    QuestScreenLink link(notifications);
    SubScreenQuests panel(&link);
    SubScreenQuests::StartTermEvent();
    EXPECT_EQ(CountHeard(QuestManager::kTermFinished), 1u);
    EXPECT_EQ(Record().activeTerm, Term(1));
    // The offer carries the post id and the title of the finished term, T1, not that of the term
    // that is now current.
    EXPECT_EQ(standins::Count("SubScreenQuests::OfferSocialPost(term_done,T1)"), 1u);
}

} // namespace questmanagertests

namespace questmanagertests {

// The sample quest line the program reads by default.
class QuestContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reads the program's own content and not files written by the test, so a change to that
        // data can fail these tests. This fixture sets no listeners and no clock.
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise();
        QuestManager::Initialise(ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    }
    void TearDown() override
    {
        QuestManager::Deinitialise();
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
};

TEST_F(QuestContentTest, TheSampleLineLoadsWithEveryChildQuestAndAPausedFirstTerm)
{
    QuestManager::LoadGlobalData();
    EXPECT_EQ(QuestManager::GetQuests().size(), 12u);
    const auto& terms = QuestManager::GetTerms();
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_STREQ(terms[0]->GetName().CStr(), "Term1");
    EXPECT_EQ(terms[0]->GetSlotCount(), 3);
    EXPECT_FLOAT_EQ(terms[0]->pauseTime, 60.0f);
    EXPECT_EQ(terms[1]->GetPreviousTerm(), terms[0]);
    // An empty slot would mean a child quest whose name matches no quest, or fewer children than
    // slots.
    for (const QuestTerm* term : terms)
        for (const Quest* quest : term->GetSlots())
            EXPECT_NE(quest, nullptr) << term->GetName().CStr();
    for (const Quest* quest : QuestManager::GetQuests()) {
        EXPECT_FALSE(quest->GetRewards().empty()) << quest->GetId().CStr();
        EXPECT_FALSE(quest->IsRefused()) << quest->GetId().CStr();
        EXPECT_EQ(quest->GetRequirements().size(), 1u);
    }
    // The third term asks for what the running game can meet today.
    EXPECT_EQ(terms[2]->GetPreviousTerm(), terms[1]);
    // Taken in slot order, so the comparison checks the order of the quests as well as their
    // kinds. An empty slot gives "none" and makes the comparison fail.
    std::vector<std::string> types;
    for (const Quest* quest : terms[2]->GetSlots())
        types.push_back(quest ? quest->GetRequirements()[0]->GetRequirementType() : "none");
    EXPECT_EQ(types, (std::vector<std::string>{"time", "ui", "progression", "inventory", "ui", "locomotion"}));
}

TEST_F(QuestContentTest, TheStepDataHasAnObjectPerOnboardingState)
{
    TavDictionary ftue;
    ASSERT_TRUE(ftue.Load("Media/Metadata/FTUE.json", nullptr, nullptr, nullptr, nullptr, nullptr));
    const TavDictionaryEntry* section = TavDictionaryEntry::GetEntry(ftue.GetRoot(), "FTUE", 1);
    ASSERT_NE(section, nullptr);
    for (const char* state : {"CameraInit", "Intro", "MentorSpeech1", "MentorSpeech2", "TumboBoxing", "Waiting",
                              "TumboStartExecutingQuests", "TumboWaitingForAward", "WaitingQuestsMenu",
                              "TumboWaitingForAward2", "Tickling", "CameraPan", "BucketWalk", "WalkRecover",
                              "GiveItem", "UseItem", "HighFive", "Finished"}) {
        const TavDictionaryEntry* step = TavDictionaryUtils::GetObject(section, state);
        EXPECT_NE(step, nullptr) << state;
    }
    QuestManager::LoadGlobalData();
    const TavDictionaryEntry* quests = TavDictionaryEntry::GetEntryFromPath(
        section, "TumboStartExecutingQuests|ListeningQuestsArray", 1);
    ASSERT_NE(quests, nullptr);
    for (auto* e = TavDictionaryEntry::GetEntryByIndex(quests, 0); e; e = TavDictionaryEntry::GetNext(e)) {
        TavStringT id("");
        ASSERT_TRUE(TavDictionaryUtils::GetString(e, "id", &id));
        const Quest* quest = QuestManager::FindQuest(id.CStr());
        ASSERT_NE(quest, nullptr) << id.CStr();
        // FindQuest takes any letter case but the stored id is lower case. An id written as Quest1
        // in the step data would be found and still fail here, since it does not equal the quest1
        // that events carry.
        EXPECT_STREQ(quest->GetId().CStr(), id.CStr()); // events carry the stored id
    }
}

TEST_F(QuestManagerTest, AfterARestartMakesTheProfileAgainTheListsAreTheNewProfiles)
{
    auto document = Parse(R"({"id":"QuestKept"})");
    Quest kept(document->GetRoot(), document->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
               PlayerRoutines::None());
    QuestManager::ActiveList().push_back(&kept);
    ASSERT_EQ(Ids(Record().activeQuests), std::vector<std::string> {"questkept"});

    // The profile goes and is made again while the manager stays.
    ProfileManager::Deinitialise();
    // Without a profile the call still answers, with an empty list, and kept is not in it.
    EXPECT_TRUE(QuestManager::ActiveList().empty());
    ProfileManager::Initialise();
    EXPECT_TRUE(QuestManager::ActiveList().empty()) << "the new profile has no active quest";
    QuestManager::CompleteList().push_back(&kept);
    EXPECT_EQ(Ids(Record().completeQuests), std::vector<std::string> {"questkept"}) << "written to the new profile";
    EXPECT_TRUE(QuestManager::IsQuestCompleteOrResolved(&kept));
    // The quest kept is destroyed when the test body ends, before TearDown, so the profile must
    // not go on pointing to it.
    Record().completeQuests.clear();
}

TEST_F(QuestManagerTest, TheStatusLineNamesTermQuestAndProgress)
{
    char text[64];
    QuestManager::FormatStatus(text, sizeof text);
    EXPECT_STREQ(text, "No term");
    Write("Media/Metadata/QuestAct1.json", Act(StrokeQuest("QuestS")));
    WriteTerms("[true]", R"([{"name":"T","max_quests":1,"title":"a","desc":"b","child_quests":[{"name":"QuestS","order":1}]}])");
    QuestManager::LoadTermData();
    OpenMenuAndUpdate();
    QuestManager::FormatStatus(text, sizeof text);
    EXPECT_STREQ(text, "T  quests 0%");
    // Four bytes hold three characters and the terminator, so the text is cut to T and two spaces.
    char tiny[4];
    QuestManager::FormatStatus(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "T  ");
}

} // namespace questmanagertests

namespace questmanagertests {

// The player's part through the quests panel: the menu opens when a term is
// current, each completed quest is collected, and the finished term's
// "term" flow event (the panel's TermComplete) starts its pause.
TEST_F(QuestLineTest, ThePanelCollectsAndEndsTheTermIntoItsPause)
{
    // The fixture does not start the flow manager, so the test starts it here and ends it itself.
    FlowManager::Initialise();
    NotificationManager notifications;
    QuestScreenLink link(notifications);
    SubScreenQuests panel(&link);
    auto frame = [] {
        QuestManager::Update(0.1f);
        FlowManager::Update(0.1f);
    };
    frame();
    SubScreenQuests::QuestMenuOpening();
    frame();
    EXPECT_FALSE(QuestManager::GetHold());
    EXPECT_EQ(CountHeard(SubScreenQuests::kQuestMenuOpening), 1u);
    for (int quest = 0; quest < 2; ++quest) {
        // Gives the quest in this slot a frame to become active before the stroke that completes
        // it.
        frame();
        Stroke();
        for (int i = 0; i < 8; ++i)
            frame();
        SubScreenQuests::CollectTask(quest);
        SubScreenQuests::CollectTask(quest);  // paid once only
    }
    EXPECT_EQ(Ids(Record().resolvedQuests), (std::vector<std::string>{"quest1", "quest2"}));
    // Two quests with two presses each: all four presses are announced, though the second on a
    // quest adds nothing to the resolved list.
    EXPECT_EQ(CountHeard(SubScreenQuests::kTaskCollected), 4u);
    FlowManager::PushEvent(FlowEvents::CreateTermEvent());
    for (int i = 0; i < 3; ++i)
        frame();
    // Term1 has a pause: the term flow started it.
    EXPECT_EQ(CountHeard(QuestManager::kPauseStarted), 1u);
    EXPECT_TRUE(QuestManager::IsPauseRunning());
    FlowManager::Deinitialise();
}

} // namespace questmanagertests
