// Quests: ids and texts, the completion rule, progress reports, events to
// dependents, the skip rule and the saved state.

#include "ProfileManager.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Quests/Component/QuestComponent.h"
#include "Quests/Quest.h"

#include "QuestTestSupport.h"
#include "Timer/GameTime.h"
#include "StandInLog.h"

#include "TavDictionaryUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace questtests {

using questtest::CountHeard;
using questtest::Heard;
using questtest::Parse;

// At namespace scope, so the array outlives each test that registers it.
const GameEvents::Listener kQuestListeners[] = {{questtest::Hear, nullptr, false}};

using questtest::ValueComponent;

// Quests under test get events and time through process-wide hooks, so each test sets the listener
// and clock up and takes them down again.
class QuestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        // The list is static and would otherwise carry events over from the test before.
        Heard().clear();
        GameEvents::SetListeners(kQuestListeners);
        // The time is read at each call, so a test can move the clock after SetUp by changing
        // gameTime.
        GameTime::SetClock([]() -> int64_t { return standins::GetAnswers().gameTime; });
    }
    void TearDown() override
    {
        GameTime::SetClock(nullptr);
        GameEvents::SetListeners({});
        standins::Reset();
    }
    std::unique_ptr<Quest> Make(const std::string& json)
    {
        // Replaces the document of an earlier call, so a test should be done with its earlier
        // quest before it makes another.
        m_document = Parse(json);
        EXPECT_NE(m_document, nullptr);
        return std::make_unique<Quest>(m_document->GetRoot(), m_document->GetRoot(), ProfileManager::Source(),
                                       PlayerSource::None(), PlayerRoutines::None());
    }
    // A quest "QuestValues" of value components, one per object of the array.
    std::unique_ptr<Quest> MakeValues(const std::string& components, std::vector<ValueComponent*>& out)
    {
        return questtest::MakeValueQuest("QuestValues", components, false, &m_document, &m_components, out);
    }

    // Held by the fixture because quests are built on entries of these documents. A quest local to
    // a test body is destroyed before the fixture's members are.
    std::unique_ptr<TavDictionary> m_document;
    std::unique_ptr<TavDictionary> m_components;
};

TEST_F(QuestTest, TheIdIsStoredLowerCaseAndTheTextsKeepItsCaseAfterFiveBytes)
{
    // Dropping the first five bytes of "Quest12" leaves "12", which is added to each text prefix.
    // "Abc" further down is shorter than five bytes, so only the prefix remains.
    auto quest = Make(R"({"id":"Quest12","requirements":[{"requirement_type":"energy","required_energy":1}]})");
    EXPECT_STREQ(quest->GetId().CStr(), "quest12");
    EXPECT_STREQ(quest->GetTitleTextId().CStr(), "TXT_QUEST_TITLE_12");
    EXPECT_STREQ(quest->GetDescriptionTextId().CStr(), "TXT_QUEST_DESC_12");
    // Case is ignored but the whole id must match: "quest1" is merely the start of "quest12" and
    // is rejected.
    EXPECT_TRUE(quest->HasId("QUEST12"));
    EXPECT_FALSE(quest->HasId("quest1"));
    EXPECT_FALSE(quest->IsRefused());
    auto shortId = Make(R"({"id":"Abc"})");
    EXPECT_STREQ(shortId->GetTitleTextId().CStr(), "TXT_QUEST_TITLE_");
}

TEST_F(QuestTest, ARecordWithoutAnIdIsRefused)
{
    // The record does list a requirement, so the empty list below shows that a refused quest takes
    // none of it over.
    auto quest = Make(R"({"requirements":[{"requirement_type":"energy"}],"xp_reward":50})");
    EXPECT_TRUE(quest->IsRefused());
    EXPECT_TRUE(quest->GetRequirements().empty());
    TavDictionary saved;
    EXPECT_FALSE(quest->SaveState(saved.GetRoot()));
}

TEST_F(QuestTest, TuningGivesRewardsInOrderAndTheSkipPrice)
{
    // The fractional 20.7 coins are expected as 20, cut off and not rounded to 21.
    auto quest = Make(R"({"id":"QuestR","xp_reward":10,"coins_reward":20.7,"gems_reward":3,)"
                      R"("unlock_reward":"hat","unlock_consumable":"apple","skip_gems":7})");
    const auto& r = quest->GetRewards();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].type, kRewardXp);
    EXPECT_EQ(r[0].value, 10);
    EXPECT_EQ(r[1].type, kRewardSoftCash);
    EXPECT_EQ(r[1].value, 20);
    EXPECT_EQ(r[2].type, kRewardGems);
    EXPECT_EQ(r[3].type, kRewardUnlock);
    EXPECT_STREQ(r[3].itemName.CStr(), "hat");
    EXPECT_EQ(r[4].type, kRewardConsumable);
    EXPECT_EQ(quest->GetSkipGems(), 7);
    // The record has no key for a help text, so this is the default.
    EXPECT_STREQ(quest->GetHelpText().CStr(), "TXT_MENTORQUESTHELP");
}

TEST_F(QuestTest, ProgressIsReportedOncePerRiseOfATenth)
{
    std::vector<ValueComponent*> c;
    auto quest = MakeValues(R"([{"id":1}])", c);
    quest->Activate(true);
    // From 0 to 0.3 is a rise of more than a tenth and gives one event. The later 0.35 is only
    // 0.05 above that report and stays silent, while 0.45 is 0.15 above it and is reported.
    c[0]->value = 0.3f;
    quest->Update(0.1f);
    ASSERT_EQ(CountHeard(Quest::kProgressEvent), 1u);
    Heard().clear();
    c[0]->value = 0.35f;
    quest->Update(0.1f);
    EXPECT_EQ(CountHeard(Quest::kProgressEvent), 0u);
    c[0]->value = 0.45f;
    quest->Update(0.1f);
    // A second update at an unchanged value must add no event.
    quest->Update(0.1f);
    ASSERT_EQ(CountHeard(Quest::kProgressEvent), 1u);
    EXPECT_EQ(Heard()[0].values, (std::vector<std::string>{"s:questvalues", "f:0.45"}));
    // A fall to 0 resets silently, so the next rise reports again.
    c[0]->value = 0.0f;
    // The quest has to see the 0 in an update of its own; otherwise 0.1 would just be a fall from
    // 0.45.
    quest->Update(0.1f);
    c[0]->value = 0.1f;
    quest->Update(0.1f);
    // The list was not cleared since the 0.45 report, so the two are that one and the new one.
    EXPECT_EQ(CountHeard(Quest::kProgressEvent), 2u);
}

TEST_F(QuestTest, AHiddenRequiredComponentKeepsTheQuestFromCompleting)
{
    std::vector<ValueComponent*> c;
    auto quest = MakeValues(R"([{"id":1},{"id":2,"enabled_at_start":false}])", c);
    quest->Activate(true);
    // Both values are at 1, so the second component's visibility is all that can hold the quest
    // back.
    c[0]->value = 1.0f;
    c[1]->value = 1.0f;
    quest->Update(0.1f);
    EXPECT_FALSE(quest->IsComplete());
    c[1]->SetVisibleTree(true);
    quest->Update(0.1f);
    EXPECT_TRUE(quest->IsComplete());
    EXPECT_TRUE(quest->IsChanged());
    // Completion came from the component values and is not marked as forced.
    EXPECT_FALSE(quest->IsForceComplete());
}

TEST_F(QuestTest, WithoutARequiredTopLevelComponentProgressIsZeroUntilComplete)
{
    std::vector<ValueComponent*> c;
    // The sole component is optional and its value stays 0, so nothing required is outstanding and
    // the first update completes the quest. Progress then jumps from 0 to 1 with no steps between.
    auto quest = MakeValues(R"([{"id":1,"required_for_completion":false}])", c);
    quest->Activate(true);
    EXPECT_FLOAT_EQ(quest->GetProgress(), 0.0f);
    quest->Update(0.1f);
    EXPECT_TRUE(quest->IsComplete());
    EXPECT_FLOAT_EQ(quest->GetProgress(), 1.0f);
}

TEST_F(QuestTest, ADependentHearsEventsOnlyWhileItsParentIsComplete)
{
    auto quest = Make(R"({"id":"QuestDep","requirements":[)"
                      R"({"id":1,"requirement_type":"interaction","dependents":[2],"parameters":{"required_type":"stroke"}},)"
                      R"({"id":2,"requirement_type":"interaction","parameters":{"required_type":"drag"}}]})");
    quest->Activate(true);
    QuestComponent* dependent = quest->GetRequirements()[1];
    GameEventString tumbo("Tumbo");
    GameEventValue* stroke[] = {&tumbo};
    GameEventPointer none(nullptr);
    GameEventInt limb(2);
    GameEventValue* drag[] = {&tumbo, &none, &limb};
    // The parent is still incomplete, so this drag must be lost, not remembered for later.
    quest->OnGameEvent(52, drag, 3);
    EXPECT_FALSE(dependent->IsComplete());
    // The stroke completes the parent, and the same drag sent after it now counts for the
    // dependent.
    quest->OnGameEvent(56, stroke, 1);
    quest->OnGameEvent(52, drag, 3);
    EXPECT_TRUE(dependent->IsComplete());
}

TEST_F(QuestTest, AQuestNeverActivatedIsNotFreeToSkip)
{
    auto quest = Make(R"({"id":"QuestSkip"})");
    EXPECT_EQ(quest->GetTimeActivated(), -1);
    EXPECT_EQ(quest->GetFreeSkipTime(259200), -1);
    // The time given is far beyond the wait of 259200, so only the missing activation keeps the
    // skip from being free.
    EXPECT_FALSE(quest->IsSkipFree(259200, 1000000));
    // Set before Activate, which takes the activation time from the clock.
    standins::GetAnswers().gameTime = 1000;
    quest->Activate(true);
    // Activation at 1000 plus a wait of 100 gives 1100. The limit itself is not yet free; 1101 is
    // the first time that is.
    EXPECT_EQ(quest->GetFreeSkipTime(100), 1100);
    EXPECT_FALSE(quest->IsSkipFree(100, 1100));
    EXPECT_TRUE(quest->IsSkipFree(100, 1101));
}

TEST_F(QuestTest, SavedDataOneEntryShortRestoresTheTopKeysAndFails)
{
    std::vector<ValueComponent*> c;
    auto quest = MakeValues(R"([{"id":1},{"id":2}])", c);
    // One saved entry for two requirements: the load reports failure, yet the top keys checked
    // below have been taken over.
    auto saved = Parse(R"({"id":"questvalues","force_complete":true,"time_activated":55,"time_elapsed":2.5,)"
                       R"("saved_quest_data":[{}]})");
    EXPECT_FALSE(quest->LoadState(saved->GetRoot()));
    EXPECT_TRUE(quest->IsForceComplete());
    EXPECT_EQ(quest->GetTimeActivated(), 55);
    EXPECT_FLOAT_EQ(quest->GetTimeElapsed(), 2.5f);
    auto full = Parse(R"({"saved_quest_data":[{},{}]})");
    EXPECT_TRUE(quest->LoadState(full->GetRoot()));
    // The second document has no activation time, so the 55 from the first load falls back to -1
    // and does not linger.
    EXPECT_EQ(quest->GetTimeActivated(), -1);
    // The entry count now matches, so the failure comes from the component alone.
    c[1]->loads = false;
    EXPECT_FALSE(quest->LoadState(full->GetRoot()));
}

TEST_F(QuestTest, SaveStateWritesTheKeysAndFailsWhenAComponentFails)
{
    std::vector<ValueComponent*> c;
    auto quest = MakeValues(R"([{"id":1},{"id":2}])", c);
    TavDictionary document;
    ASSERT_TRUE(quest->SaveState(document.GetRoot()));
    TavStringT id("");
    TavDictionaryUtils::GetString(document.GetRoot(), "id", &id);
    EXPECT_STREQ(id.CStr(), "questvalues");
    // One failing component is enough to fail the whole save, even though the other still
    // succeeds.
    c[0]->saves = false;
    TavDictionary again;
    EXPECT_FALSE(quest->SaveState(again.GetRoot()));
}

} // namespace questtests
