// The training requirement: its parameters against sequences of training
// events, the finish progress of a running session, the mastery count, the
// item it sends the player to, and the refusal of an item that is no
// training item.

#include "Minigames/Minigame_Punchbag.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileManager.h"
#include "Quests/Component/QuestComponentTraining.h"
#include "Quests/Quest.h"

#include "QuestTestSupport.h"
#include "TrainingMinigameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace trainingcomponenttest {

using trainingtest::TrainingMinigameTest;

// One game event: its id and either a name or two numbers.
struct Event {
    int32_t id;
    const char* name = nullptr;
    // Used for the skill point event alone: the cases give the training type here and the points
    // in second, so {3, nullptr, 0, 3} is three points and {3, nullptr, 1, 9} is nine points of
    // another type.
    int32_t first = 0;
    int32_t second = 0;
};

// Makes training components from JSON text and hands them events directly, with no broadcast in
// between. The base fixture adds the training data and owned items that some tests also need.
class TrainingComponentTest : public TrainingMinigameTest {
protected:
    void SetUp() override
    {
        TrainingMinigameTest::SetUp();
        // Each key is an item id; the entry gives its spec name and its type. bag_a and bag_b
        // share the type PunchBag under different spec names, so a case can tell a match by item
        // from a match by type. bench has the type Decor and serves the refusal tests.
        auto& specs = standins::GetAnswers().objectSpecs;
        specs["bag_a"] = {"ST_PunchBag", "PunchBag", nullptr};
        specs["bag_b"] = {"ST_PunchBag_B", "PunchBag", nullptr};
        specs["tramp_a"] = {"ST_Trampoline_A", "Trampoline", nullptr};
        specs["ball_red"] = {"ST_Ball_Red", "Ball", nullptr};
        specs["bench"] = {"ST_Bench", "Decor", nullptr};
    }

    // Wraps the parameters in a complete requirement and goes through the general factory, so a
    // refusal at load is seen as well. The result is null when the text does not parse, when the
    // factory makes nothing, or when it makes a component of another class. A further call
    // replaces m_document, so the parsed text behind an earlier component is then gone.
    std::unique_ptr<QuestComponentTraining> Make(const std::string& parameters)
    {
        m_document = questtest::Parse(R"({"id":1,"requirement_type":"training","parameters":)" + parameters + "}");
        EXPECT_NE(m_document, nullptr) << parameters;
        QuestComponent* made = m_document
            ? QuestComponent::CreateComponentFromData(m_document->GetRoot(), ProfileManager::Source(),
                                                      PlayerSource::None(), PlayerRoutines::None())
            : nullptr;
        return std::unique_ptr<QuestComponentTraining>(dynamic_cast<QuestComponentTraining*>(made));
    }

    // Chooses the arguments by the event: a name gives one string, the skill point id gives two
    // integers, anything else gives none. The values live on this stack frame and are valid until
    // OnGameEvent returns.
    static void Deliver(QuestComponent& component, const Event& event)
    {
        GameEventString name(event.name ? event.name : "");
        GameEventInt first(event.first);
        GameEventInt second(event.second);
        GameEventValue* named[] = {&name};
        GameEventValue* numbers[] = {&first, &second};
        if (event.name)
            component.OnGameEvent(event.id, named, 1);
        else if (event.id == QuestComponentTraining::kSkillPoints)
            component.OnGameEvent(event.id, numbers, 2);
        else
            component.OnGameEvent(event.id, nullptr, 0);
    }

    std::unique_ptr<TavDictionary> m_document;
};

constexpr const char* kBag = "ST_PunchBag";
constexpr Event kSuccess{11, kBag};
constexpr Event kCritical{12, kBag};
constexpr Event kMiss{47};
constexpr Event kAttempt{18};

TEST_F(TrainingComponentTest, ParametersAgainstEventSequences)
{
    struct Case {
        const char* name;
        const char* parameters;
        std::vector<Event> events;
        bool complete;
        float value;
    };
    const std::string bag = R"("skill_type":"PunchBag")";
    // Where the expected numbers come from: two successes, a miss and two more leave a run of 2
    // out of 3. Three points, a failed session and three more leave 3 of 5, or 0.6, and two
    // further points then reach 5. The 5.7 attempts count as 5, so four give 0.8 and the fifth
    // completes. A move between two misses restarts their run, which leaves 1 of 2. A parameter of
    // the wrong JSON type sets no requirement, so require_participate given as 1 is complete with
    // no event.
    const Case cases[] = {
        {"a miss breaks the run", R"({"skill_type":"PunchBag","required_consecutive_success":3})",
         {kSuccess, kSuccess, kMiss, kSuccess, kSuccess}, false, 2.0f / 3.0f},
        {"three in a row", R"({"skill_type":"PunchBag","required_consecutive_success":3})",
         {kSuccess, kSuccess, kMiss, kSuccess, kSuccess, kSuccess}, true, 1.0f},
        {"a critical success is a success", R"({"skill_type":"PunchBag","required_consecutive_success":3})",
         {kSuccess, kCritical, kSuccess}, true, 1.0f},
        {"a failed session clears the points", R"({"skill_type":"PunchBag","required_skill_points":5})",
         {{3, nullptr, 0, 3}, {13, kBag}, {3, nullptr, 0, 3}}, false, 0.6f},
        {"points within unfailed sessions", R"({"skill_type":"PunchBag","required_skill_points":5})",
         {{3, nullptr, 0, 3}, {13, kBag}, {3, nullptr, 0, 3}, {3, nullptr, 0, 2}}, true, 1.0f},
        {"points of another type", R"({"skill_type":"PunchBag","required_skill_points":5})",
         {{3, nullptr, 1, 9}}, false, 0.0f},
        {"four attempts", R"({"skill_type":"PunchBag","required_attempts":5})",
         {{10, kBag}, kAttempt, kAttempt, kAttempt, kAttempt}, false, 0.8f},
        {"the fifth attempt", R"({"skill_type":"PunchBag","required_attempts":5.7})",
         {{10, kBag}, kAttempt, kAttempt, kAttempt, kAttempt, kAttempt}, true, 1.0f},
        {"participation before a session", R"({"skill_type":"PunchBag","require_participate":true})", {}, false, 0.0f},
        {"participation", R"({"skill_type":"PunchBag","require_participate":true})", {{10, kBag}}, true, 1.0f},
        {"a boolean is only a boolean", R"({"skill_type":"PunchBag","require_participate":1})", {}, true, 1.0f},
        {"every type without a type or an item", R"({"required_success":3})",
         {kSuccess, {11, "ST_Trampoline_A"}, {12, "ST_Ball_Red"}}, true, 1.0f},
        {"another type is ignored", R"({"skill_type":"Trampoline","required_success":1})", {kSuccess}, false, 0.0f},
        {"a misspelt type counts nothing", R"({"skill_type":"punchbag","required_success":1})", {kSuccess}, false,
         0.0f},
        {"another item of the type is ignored", R"({"item_id":"bag_a","required_success":2})",
         {kSuccess, {11, "ST_PunchBag_B"}}, false, 0.5f},
        {"the item by its shop id", R"({"item_id":"bag_a","required_success":2})", {kSuccess, kSuccess}, true, 1.0f},
        {"the item by its spec name", R"({"item_id":"ST_PunchBag","required_success":2})",
         {kSuccess, {11, "ST_PunchBag_B"}, kCritical}, true, 1.0f},
        {"a named move", R"({"skill_type":"PunchBag","required_move":"Hook"})",
         {kSuccess, {19, "Jab"}, {19, "Hook"}}, true, 1.0f},
        {"consecutive misses end at a move", R"({"skill_type":"PunchBag","required_consecutive_misses":2})",
         {kSuccess, kMiss, {19, "Jab"}, kMiss}, false, 0.5f},
        {"knock-downs of any type with an item", R"({"item_id":"bag_a","required_knocked_outs":2})",
         {{11, "ST_Trampoline_A"}, {48}, {48}}, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QuestComponentTraining> component = Make(c.parameters);
        ASSERT_NE(component, nullptr);
        for (const Event& event : c.events)
            Deliver(*component, event);
        EXPECT_EQ(component->IsComplete(), c.complete);
        EXPECT_NEAR(component->GetCurrentValue(), c.value, 1e-5f);
    }
}

// Six readings are taken: one after the session starts, one after each of four strikes and one
// after the finish event. Four successful moves fill the item, so a strike adds 0.25, but the
// fourth strike leaves the value at 0.75: the last quarter comes with event 17 and not with the
// strikes.
TEST_F(TrainingComponentTest, FinishShowsQuartersWhileTheItemTrainsAndOneAtCompletion)
{
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"bag_a": {"MAX_NUM_SUCCESSFUL_MOVES": 4}}}})");
    DynamicObject* bag = m_objects->Add(kBag, "bag_a", "PunchBag");
    OwnItem("PunchingBags", "bag_a", 4.0f);
    Director().Run(13, bag);
    std::unique_ptr<QuestComponentTraining> component = Make(R"({"skill_type":"PunchBag","require_finish":true})");
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->HasProgressDisplay());
    MinigameManager::StartMinigame(kMinigamePunchbag, nullptr);
    auto* punchbag = static_cast<Minigame_Punchbag*>(MinigameManager::GetActiveMinigame());
    ASSERT_NE(punchbag, nullptr);
    Deliver(*component, {10, kBag});
    std::vector<float> shown{component->GetCurrentValue()};
    const float at[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int strike = 0; strike < 4; ++strike) {
        punchbag->OnStrike(bag, at, at, false);
        Deliver(*component, kSuccess);
        shown.push_back(component->GetCurrentValue());
    }
    EXPECT_FALSE(component->IsComplete());
    Deliver(*component, {17, kBag});
    shown.push_back(component->GetCurrentValue());
    // Quarters are exact in binary floating point, so the readings can be compared without a
    // tolerance.
    EXPECT_EQ(shown, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.75f, 1.0f}));
    EXPECT_TRUE(component->IsComplete());
}

TEST_F(TrainingComponentTest, MasteryNeedsAnItemMasteredAndEveryCountedOne)
{
    // Nothing counts as an item to master yet. Zero of zero must read as not complete, with the
    // value 0 and not the result of a division by zero. The presence of the key asks for mastery,
    // whatever its value: it is 0 here and null below.
    std::unique_ptr<QuestComponentTraining> none = Make(R"({"skill_type":"PunchBag","require_master_all_items":0})");
    none->SetEnabled(true);
    EXPECT_EQ(none->GetItemsToMaster(), 0);
    EXPECT_FALSE(none->IsComplete());
    EXPECT_EQ(none->GetCurrentValue(), 0.0f);

    // Three items are loaded but the requirement names PunchBag, so tramp_a in the Trampoline
    // group stays out and the target is 2.
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"bag_a": {"GROUP": "Punchbag"},
        "bag_b": {"GROUP": "Punchbag"}, "tramp_a": {"GROUP": "Trampoline"}}}})");
    for (const char* id : {"bag_a", "bag_b"})
        standins::AddShopItem("PunchingBags", id, 0, 0).training = true;
    standins::AddShopItem("Trampolines", "tramp_a", 0, 0).training = true;
    // Each bag unlocks a single move at level 1, so unlocking that move is enough to master the
    // bag.
    ApplyUnlocks(R"({"PunchbagMoves":[
        {"Name":"Jab","UnlockType":"TrainingSession","UnlockItem":"bag_a","UnlockLevel":1},
        {"Name":"Hook","UnlockType":"TrainingSession","UnlockItem":"bag_b","UnlockLevel":1}]})");
    std::unique_ptr<QuestComponentTraining> component =
        Make(R"({"skill_type":"PunchBag","require_master_all_items":null})");
    component->SetEnabled(true);
    EXPECT_EQ(component->GetItemsToMaster(), 2);
    EXPECT_EQ(component->GetItemsMastered(), 0);
    EXPECT_EQ(component->GetTargetValue(), 2.0f);
    EXPECT_FALSE(component->IsComplete());

    // Unlock events are judged by the type of the latest session event.
    Deliver(*component, {10, kBag});
    // Unlocks the move first and reports it second, so that the move already counts when the
    // component handles event 123. After Jab one bag of two is mastered, which gives 0.5; Hook
    // brings the second.
    const auto unlock = [&component](const char* name) {
        UnlockManager::Unlock("PunchbagMoves", name);
        Deliver(*component, {123, "PunchbagMoves"});
    };
    unlock("Jab");
    EXPECT_EQ(component->GetItemsMastered(), 1);
    EXPECT_FLOAT_EQ(component->GetCurrentValue(), 0.5f);
    EXPECT_FALSE(component->IsComplete());
    unlock("Hook");
    EXPECT_TRUE(component->IsComplete());
}

TEST_F(TrainingComponentTest, ARequiredItemThatIsNoTrainingItemIsRefusedAtLoad)
{
    // The first id is given no spec in SetUp and the second has one of the type Decor; both are
    // refused when the component is made, before any event.
    EXPECT_EQ(Make(R"({"item_id":"nothing_here","required_success":1})"), nullptr);
    EXPECT_EQ(Make(R"({"item_id":"bench","required_success":1})"), nullptr);
    std::unique_ptr<QuestComponentTraining> kumbara = Make(R"({"item_id":"Kumbara","require_participate":true})");
    ASSERT_NE(kumbara, nullptr);
    EXPECT_EQ(kumbara->GetTrainingData().trainingType, 4);
    // A type given by name is taken whatever the item.
    EXPECT_NE(Make(R"({"skill_type":"Dummy","item_id":"nothing_here"})"), nullptr);

    m_document = questtest::Parse(
        R"({"id":"QuestTrain","requirements":[{"id":1,"requirement_type":"training","parameters":{"item_id":"bench"}}]})");
    // The refusal passes upwards: a quest whose requirement is refused is itself refused.
    Quest refused(m_document->GetRoot(), m_document->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                  PlayerRoutines::None());
    EXPECT_TRUE(refused.IsRefused());
}

TEST_F(TrainingComponentTest, TheRequiredItemSendsThePlayerToWhatIsMissing)
{
    // The answer stays bag_a with no placing and with a placing marked false. Once the item is
    // placed with true, the empty string says that nothing is missing.
    standins::AddShopItem("PunchingBags", "bag_a", 0, 0);
    std::unique_ptr<QuestComponentTraining> item = Make(R"({"item_id":"bag_a"})");
    EXPECT_STREQ(item->GetRequiredItemId().CStr(), "bag_a");
    standins::PlaceWorldItem("bag_a", false);
    EXPECT_STREQ(item->GetRequiredItemId().CStr(), "bag_a");
    standins::ResetWorldItems();
    standins::PlaceWorldItem("bag_a", true);
    EXPECT_STREQ(item->GetRequiredItemId().CStr(), "");

    // With a type and no item the answer is a shop category, Trampolines; with neither there is
    // nothing to send the player to.
    std::unique_ptr<QuestComponentTraining> trampoline = Make(R"({"skill_type":"Trampoline"})");
    EXPECT_STREQ(trampoline->GetRequiredItemId().CStr(), "Trampolines");
    EXPECT_STREQ(Make(R"({})")->GetRequiredItemId().CStr(), "");
}

} // namespace trainingcomponenttest
