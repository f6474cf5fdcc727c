/*
 * Loads and saves the profile's quest, tutorial and training records and compares the JSON text,
 * the live record and the logged manager calls. Fake quest and tutorial managers stand behind the
 * aliases QuestManager and TutorialManager, so a test can set up terms, resolved quests or a
 * running tutorial directly. Loading a quest record calls back into the quest manager for its
 * lists, and a hook on the call log fills them at that moment, because the load then uses them to
 * decide whether the saved term has begun.
 */
#include "ProfileFixture.h"

#include "QuestProgress.h"
#include "TrainingProgressionData.h"
#include "UserProfile.h"

#include "FakeQuestLine.h"
#include "StandInLog.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuestManager = fakequests;
namespace TutorialManager = faketutorials;

namespace {

using fakequests::Quest;
using fakequests::QuestTerm;

using profiletest::ProfileFixture;

// Copies the text into a std::string, as the buffer behind CStr() goes with the local string.
std::string Text(const TavDictionary& document)
{
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    return text.CStr();
}

// Sets up two terms, of which the first holds the quest "fetch" and the second none. s_complete
// decides what the next load finds as completed quests: while it is empty the quest line counts as
// not begun.
class QuestProgressTest : public ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        // The hook captures nothing, so it finds the fixture through this static pointer, which
        // must be set before any load can trigger it.
        s_test = this;
        s_complete.clear();
        // The quest manager fills the lists when it reads them.
        standins::SetRecordHook([](const std::string& entry) {
            if (entry.rfind("QuestManager::LoadQuestLists", 0) == 0)
                s_test->Record().completeQuests = fakequests::AsList(s_complete);
        });
        m_first.name = "term1";
        m_first.pauseTime = 600.0f;
        m_first.quests = {&m_quest, nullptr};
        m_second.name = "term2";
        m_second.pauseTime = 600.0f;
        QuestManager::Terms() = {&m_first, &m_second};
    }
    void TearDown() override
    {
        // Removed while the profile still exists, because the hook writes into its record.
        standins::SetRecordHook(nullptr);
        ProfileFixture::TearDown();
    }
    QuestProgress& Record() { return *Profile().questProgress; }

    static inline QuestProgressTest* s_test = nullptr;
    static inline std::vector<Quest*> s_complete;

    Quest m_quest{"fetch"};
    // Not part of either term; put into s_complete, it marks the quest line as begun.
    Quest m_resolved{"done"};
    QuestTerm m_first;
    QuestTerm m_second;
};

TEST_F(QuestProgressTest, NoActiveTermSavesAnEmptyNameAndZero)
{
    TavDictionary document(nullptr, kTavDictionaryObject);
    Record().Save(document.GetRoot());
    EXPECT_EQ(Text(document), R"({"quest_progress":{},"active_term":"","term_elapsed_time":0.0,)"
                              R"("seen_story_popup":false,"quest_paused_timestamp":0})");
    EXPECT_EQ(standins::Count("QuestManager::SaveQuestLists"), 1u);
}

TEST_F(QuestProgressTest, AnUnbegunFirstTermLoadsAsNoneUntilEnsured)
{
    ASSERT_TRUE(LoadText(R"({"quest_progress":{},"active_term":"term1","term_elapsed_time":5})", 1));
    // The saved name "term1" is valid, but with no completed quest the first term counts as not
    // begun and is dropped. EnsureActiveTerm then sets it and answers true once; with a term in
    // place it answers false and changes nothing.
    EXPECT_EQ(Record().activeTerm, nullptr);
    EXPECT_EQ(standins::Count("QuestManager::LoadQuestLists(0)"), 1u);
    EXPECT_TRUE(QuestProgress::EnsureActiveTerm());
    EXPECT_EQ(Record().activeTerm, fakequests::AsTerm(&m_first));
    EXPECT_FALSE(QuestProgress::EnsureActiveTerm());

    // A begun quest line keeps its term, with the elapsed time.
    s_complete = {&m_resolved};
    ASSERT_TRUE(LoadText(R"({"quest_progress":{},"active_term":"term1","term_elapsed_time":5.5,)"
                         R"("seen_story_popup":true})",
                         1));
    EXPECT_EQ(Record().activeTerm, fakequests::AsTerm(&m_first));
    EXPECT_FLOAT_EQ(m_first.elapsedTime, 5.5f);
    EXPECT_TRUE(Record().seenStoryPopup);
    // A name that matches no term clears the active term, even though the load before had set one.
    ASSERT_TRUE(LoadText(R"({"active_term":"unknown"})", 1));
    EXPECT_EQ(Record().activeTerm, nullptr);
}

TEST_F(QuestProgressTest, PauseResumesWithTheTimeSinceTheStamp)
{
    // The remaining pause is the term's pause time less the time since the stamp: 600 - (10000 -
    // 9900) = 500.
    standins::GetAnswers().gameTime = 10000;
    ASSERT_TRUE(LoadText(R"({"active_term":"term2","quest_paused_timestamp":9900})", 1));
    EXPECT_EQ(Record().activeTerm, fakequests::AsTerm(&m_second));
    EXPECT_FLOAT_EQ(QuestManager::GetRemainingPauseTime(), 500.0f);

    standins::GetAnswers().gameTime = 10300;
    // Worked out again from the stamp, 600 - (10300 - 9900) = 200. Taking the 400 off the
    // remaining 500 would give 100 and count the first 100 twice.
    QuestProgress::RestorePauseTime();
    EXPECT_FLOAT_EQ(QuestManager::GetRemainingPauseTime(), 200.0f);

    // A marker value: a stamp of 0 means no pause was saved, so the load must leave the 42 alone
    // and make no call to set it.
    QuestManager::SetRemainingPauseTime(42.0f);
    standins::Clear();
    ASSERT_TRUE(LoadText(R"({"active_term":"term2","quest_paused_timestamp":0})", 1));
    EXPECT_FLOAT_EQ(QuestManager::GetRemainingPauseTime(), 42.0f);
    EXPECT_TRUE(standins::CallsStartingWith("QuestManager::SetRemainingPauseTime").empty());
}

TEST_F(QuestProgressTest, ServerCopyWithAResolvedTermMovesOn)
{
    s_complete = {&m_resolved};
    const std::string document = R"({"quest_progress":{},"active_term":"term1"})";
    // The 2 loads the text as the server's copy. The completed quest makes the line count as
    // begun, so "term1" is kept, but it may not finish while its quest "fetch" is unresolved.
    ASSERT_TRUE(LoadText(document, 2));
    EXPECT_TRUE(standins::CallsStartingWith("QuestManager::FinishCurrentTerm").empty()); // "fetch" unresolved
    QuestManager::ResolvedQuests() = {&m_quest};
    standins::Clear();
    ASSERT_TRUE(LoadText(document, 2));
    // The order matters: the lists are read after the reset, and the term is finished before the
    // next one starts. Finishing depends on what the lists brought in.
    EXPECT_EQ(standins::CallsStartingWith("QuestManager::"),
              (std::vector<std::string>{"QuestManager::ResetAllQuestComponents", "QuestManager::LoadQuestLists(0)",
                                        "QuestManager::FinishCurrentTerm", "QuestManager::AdvanceToNextTerm"}));
    EXPECT_TRUE(QuestManager::GetNotificationHold());
    EXPECT_EQ(standins::Count("SubScreenQuests::ShowNotification"), 1u);
}

TEST_F(QuestProgressTest, TutorialRecordWritesActiveOnlyWhileOneRuns)
{
    TutorialData& tutorial = *Profile().tutorial;
    // A completed name is kept in the record itself, while the "active" part is left out as long
    // as no tutorial runs.
    tutorial.AddCompleted(TavStringT("Intro"));
    TavDictionary empty(nullptr, kTavDictionaryObject);
    tutorial.Save(empty.GetRoot());
    EXPECT_EQ(Text(empty), R"({"tutorial":{"complete":["Intro"]}})");

    TutorialManager::Tutorial running{"OnBoarding1", "BucketWalk", "", "Start"};
    tutorial.SetActive(running.name.c_str(), running.currentState.c_str());
    // A requested state is saved in preference to the current one, so "HighFive" is written and
    // not "Start".
    running.requestedState = "HighFive";
    TutorialManager::CurrentTutorial() = &running;
    TavDictionary active(nullptr, kTavDictionaryObject);
    tutorial.Save(active.GetRoot());
    EXPECT_EQ(Text(active), R"({"tutorial":{"active":{"id":"OnBoarding1","state":"HighFive"},"complete":["Intro"]}})");

    // Completion clears the running tutorial.
    tutorial.SetActive(nullptr, nullptr);
    tutorial.AddCompleted(TavStringT("OnBoarding1"));
    // The manager was given the address of a local, so it has to let go before the test returns.
    TutorialManager::CurrentTutorial() = nullptr;
    TavDictionary done(nullptr, kTavDictionaryObject);
    tutorial.Save(done.GetRoot());
    EXPECT_EQ(Text(done), R"({"tutorial":{"complete":["Intro","OnBoarding1"]}})");
}

TEST_F(QuestProgressTest, TutorialLoadStartsTheSavedTutorialAtItsState)
{
    ASSERT_TRUE(LoadText(R"({"tutorial":{"active":{"id":"OnBoarding1","state":"Waiting"},"complete":["a",3]}})", 1));
    EXPECT_EQ(standins::Count("TutorialManager::StartTutorial(OnBoarding1,Waiting)"), 1u);
    TutorialData& tutorial = *Profile().tutorial;
    ASSERT_EQ(tutorial.completed.size(), 2u);
    EXPECT_STREQ(tutorial.completed[1].CStr(), ""); // not a string: an empty name

    standins::Clear();
    // An empty id starts nothing, and the absent "complete" list empties the names of the earlier
    // load instead of keeping them.
    ASSERT_TRUE(LoadText(R"({"tutorial":{"active":{"id":""}}})", 1));
    EXPECT_TRUE(standins::CallsStartingWith("TutorialManager::StartTutorial").empty());
    EXPECT_TRUE(tutorial.completed.empty());
    EXPECT_TRUE(tutorial.id.IsEmpty());
}

class TrainingProgressionTest : public ProfileFixture {
protected:
    std::string Saved()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        Profile().trainingProgression.Write(document.GetRoot());
        return Text(document);
    }
};

// Counters belong to entries that must be created first; setting one without an entry does nothing
// and reading it answers 0. Names are told apart by letter case, so "bag" and "Bag" add 2 + 5 to
// the sum of 7, with "dummy" giving 0.
TEST_F(TrainingProgressionTest, CountersOfAnItemAndTheirSum)
{
    EXPECT_EQ(Saved(), "{}");
    TrainingProgressionData::SetSessionCount("bag", 3); // no entry: nothing
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("bag"), 0u);
    ASSERT_NE(TrainingProgressionData::GetOrCreateEntry("bag"), nullptr);
    TrainingProgressionData::GetOrCreateEntry("Bag");
    TrainingProgressionData::GetOrCreateEntry("dummy");
    TrainingProgressionData::SetSessionCount("bag", 2);
    TrainingProgressionData::SetSessionCount("Bag", 5);
    TrainingProgressionData::AddSuccessfulMoves("dummy", 9);
    TrainingProgressionData::AddSuccessfulMoves("dummy", 1);
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("Bag"), 5u);
    EXPECT_EQ(TrainingProgressionData::GetSuccessfulMoveCount("dummy"), 10u);
    EXPECT_EQ(TrainingProgressionData::SumSessionCounts(), 7u);
    // A name already present is refused and its counters stay, so "bag" still answers 2 and not 9.
    EXPECT_FALSE(TrainingProgressionData::Insert("bag", TrainingCounters{9, 9}));
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("bag"), 2u);
}

TEST_F(TrainingProgressionTest, ReadReplacesOnlyWhenTheSaveHoldsTheRecord)
{
    TrainingProgressionData::GetOrCreateEntry("bag");
    TavDictionary without(nullptr, kTavDictionaryObject);
    Profile().trainingProgression.Read(without.GetRoot());
    EXPECT_EQ(Profile().trainingProgression.GetEntryCount(), 1u); // a read without the member keeps it

    ASSERT_TRUE(LoadText(R"({"TRAINING_PROGRESSION_DATA":[)"
                         R"({"ID":"dummy","NUM_COMPLETED_SESSIONS":3.9,"NUM_SUCCESSFUL_MOVES":4},)"
                         R"({"ID":"dummy","NUM_COMPLETED_SESSIONS":8},)"
                         R"({"NUM_COMPLETED_SESSIONS":1},)"
                         R"({"ID":"trampoline"}]})",
                         1));
    // The member's presence replaces the whole record, so "bag" is gone. Of the two "dummy"
    // entries the first wins with 3.9 cut to 3, the one without an ID is skipped, and "trampoline"
    // gets 0 for both counters.
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("bag"), 0u);
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("dummy"), 3u);
    EXPECT_EQ(TrainingProgressionData::GetSuccessfulMoveCount("dummy"), 4u);
    EXPECT_EQ(Saved(), R"({"TRAINING_PROGRESSION_DATA":[{"ID":"dummy","NUM_COMPLETED_SESSIONS":3,)"
                       R"("NUM_SUCCESSFUL_MOVES":4},{"ID":"trampoline","NUM_COMPLETED_SESSIONS":0,)"
                       R"("NUM_SUCCESSFUL_MOVES":0}]})");
    Profile().Clear();
    EXPECT_EQ(Saved(), "{}");
}

} // namespace
