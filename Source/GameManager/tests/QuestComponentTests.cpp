// The requirement-component base: factory, links, the report step, trees,
// percent steps; and the energy, environment and interaction requirements.

#include "ProfileManager.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Quests/Component/QuestComponent.h"
#include "Quests/Component/QuestComponentEnvironment.h"
#include "Quests/Component/QuestComponentInteraction.h"
#include "Quests/Quest.h"

#include "QuestTestSupport.h"
#include "StandInLog.h"

#include "TavDictionaryUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace questcomponenttests {

using questtest::CountHeard;
using questtest::Heard;
using questtest::Parse;

const GameEvents::Listener kListeners[] = {{questtest::Hear, nullptr, false}};

using SetComponent = questtest::ValueComponent;

// Records the game events the components post and keeps the parsed JSON as members, so it outlives
// the helper that parsed it. Another call to a helper replaces the document held from the call
// before.
class QuestComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        Heard().clear();
        GameEvents::SetListeners(kListeners);
    }
    void TearDown() override
    {
        GameEvents::SetListeners({});
        // The environment test registers a game that lives on its own stack, so the pointer is
        // cleared before another test can use it.
        QuestComponent::SetGame(nullptr);
        standins::Reset();
    }

    // A quest of the "requirements" array given as JSON text.
    std::unique_ptr<Quest> MakeQuest(const std::string& requirements)
    {
        // The text is pasted in unchanged and must be a complete JSON array.
        m_document = Parse(R"({"id":"QuestTest","requirements":)" + requirements + "}");
        EXPECT_NE(m_document, nullptr);
        return std::make_unique<Quest>(m_document->GetRoot(), m_document->GetRoot(), ProfileManager::Source(),
                                       PlayerSource::None(), PlayerRoutines::None());
    }
    // A quest of SetComponents, one per JSON object of the array.
    std::unique_ptr<Quest> MakeSetQuest(const std::string& components, std::vector<SetComponent*>& out)
    {
        // The components also come back through out, in array order, so a test can set their value
        // and target directly instead of sending events.
        return questtest::MakeValueQuest("QuestSet", components, true, &m_document, &m_components, out);
    }

    std::unique_ptr<TavDictionary> m_document;
    std::unique_ptr<TavDictionary> m_components;
};

// Goes through the quest and not to one component, so the quest's own rules about who hears an
// event apply, such as hidden requirements hearing nothing.
void Stroke(Quest& quest)
{
    GameEventString tumbo("Tumbo");
    GameEventValue* args[] = {&tumbo};
    quest.OnGameEvent(QuestComponentInteraction::kEventStroke, args, 1);
}

struct FactoryRow {
    const char* type;
    bool built; // a class exists for the type
};

// The nineteen requirement types; a type whose class is not built yet
// yields nothing, and its quest is refused.
TEST_F(QuestComponentTest, TheFactoryKnowsTheNineteenTypesAndBuildsTheOnesThatExist)
{
    const FactoryRow rows[] = {
        {"locomotion", true},  {"training", true},    {"time", true},      {"inventory", true},
        {"energy", true},      {"pvp", true},         {"balloon", true},  {"uniform", true},
        {"quest", true},       {"kumbara", true},     {"progression", true}, {"interaction", true},
        {"repair", true},      {"routines", true},    {"ui", true},        {"environment", true},
        {"ballgun", true},     {"animals", true},    {"PhysicsEvent", true},
    };
    for (const FactoryRow& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_TRUE(QuestComponent::IsKnownType(row.type));
        // One document serves every row: the type is the only thing that changes, and the common
        // text is read back below to show that the base data arrives whatever class is built.
        auto doc = Parse(std::string(R"({"id":1,"required_energy":5,"text":"TXT_A","requirement_type":")") +
                         row.type + "\"}");
        std::unique_ptr<QuestComponent> c(
            QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                    PlayerRoutines::None()));
        EXPECT_EQ(c != nullptr, row.built);
        if (c) {
            EXPECT_STREQ(c->GetRequirementType(), row.type);
            EXPECT_STREQ(c->GetText().CStr(), "TXT_A");
        }
        // The same type again inside a quest, which is refused exactly when the factory gives
        // nothing for it.
        auto quest = MakeQuest(std::string(R"([{"id":1,"requirement_type":")") + row.type + "\"}]");
        EXPECT_EQ(quest->IsRefused(), !row.built);
    }
    // Names are matched with their case: PhysicsEvent has capitals and kumbara has none. An empty
    // name is as unknown as a misspelt one.
    for (const char* wrongCase : {"physicsevent", "Kumbara", "Energy", ""}) {
        SCOPED_TRACE(wrongCase);
        EXPECT_FALSE(QuestComponent::IsKnownType(wrongCase));
        auto doc = Parse(std::string(R"({"requirement_type":")") + wrongCase + "\"}");
        EXPECT_EQ(
            QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                    PlayerRoutines::None()),
            nullptr);
    }
    // A requirement without a type is turned down in the same way as one with an unknown type.
    auto noType = Parse(R"({"id":1})");
    EXPECT_EQ(
        QuestComponent::CreateComponentFromData(noType->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()),
        nullptr);
}

TEST_F(QuestComponentTest, CommonDataTakesDefaultsForWrongTypesAndTruncatesIds)
{
    // 3e38 and -1e10 are floats no 32-bit id holds: left out, not cast.
    auto doc = Parse(R"({"id":4.9,"dependents":[2,"x",3.7,-1.5,3e38],"required_for_completion":"no",)"
                     R"("lock_on_completion":true,"enabled_at_start":1,"enabled_by":[7,-1e10],"disabled_by":{}})");
    QuestComponentData data;
    // Numbers are cut towards zero, so 4.9 becomes 4 and -1.5 becomes -1. Entries that are not
    // numbers are left out of a list without spoiling the rest, an object in place of a list gives
    // an empty one, and the string "no" is not taken for false.
    QuestComponent::ReadCommonData(data, doc->GetRoot());
    EXPECT_EQ(data.id, 4);
    EXPECT_EQ(data.dependents, (std::vector<int32_t>{2, 3, -1}));
    EXPECT_TRUE(data.requiredForCompletion);
    EXPECT_TRUE(data.lockOnCompletion);
    EXPECT_TRUE(data.enabledAtStart);
    EXPECT_EQ(data.enabledBy, (std::vector<int32_t>{7}));
    EXPECT_TRUE(data.disabledBy.empty());
}

TEST_F(QuestComponentTest, AMetComponentReportsAfterHalfASecondThenShowsWhatItEnablesAndPosts87)
{
    auto quest = MakeQuest(R"([{"id":1,"requirement_type":"interaction","parameters":{"required_type":"stroke"}},)"
                           R"({"id":2,"requirement_type":"interaction","enabled_at_start":false,"enabled_by":[1],)"
                           R"("parameters":{"required_type":"stroke"}}])");
    // Activation applies the enabled_at_start flags, which is what leaves the second requirement
    // hidden.
    quest->Activate(true);
    QuestComponent* first = quest->GetRequirements()[0];
    QuestComponent* second = quest->GetRequirements()[1];
    EXPECT_FALSE(second->IsVisible());
    Stroke(*quest);
    EXPECT_TRUE(first->IsComplete());
    EXPECT_FALSE(second->IsComplete()); // hidden: heard nothing
    // Two quarters make exactly 0.5, and that is not yet enough: the report needs more than half a
    // second, which the extra 0.01 supplies.
    first->Update(0.25f);
    first->Update(0.25f);
    EXPECT_EQ(CountHeard(QuestEvents::kComponentMet), 0u);
    EXPECT_FALSE(second->IsVisible());
    first->Update(0.01f);
    // Being complete and having reported are separate states. Only the report posts the event,
    // shows the requirements enabled by this one and marks the quest as changed.
    EXPECT_EQ(CountHeard(QuestEvents::kComponentMet), 1u);
    EXPECT_TRUE(second->IsVisible());
    EXPECT_TRUE(quest->IsChanged());
}

TEST_F(QuestComponentTest, LockOnCompletionLocksAMetTree)
{
    auto quest = MakeQuest(
        R"([{"id":1,"requirement_type":"interaction","lock_on_completion":true,"dependents":[2],)"
        R"("parameters":{"required_type":"stroke"}},)"
        R"({"id":2,"requirement_type":"interaction","parameters":{"required_type":"stroke"}}])");
    quest->Activate(true);
    QuestComponent* top = quest->GetRequirements()[0];
    QuestComponent* dependent = quest->GetRequirements()[1];
    Stroke(*quest); // the parent completes first, so its dependent hears it too
    EXPECT_TRUE(dependent->IsComplete());
    // Past the half second, so the report step runs; that step is what locks the component
    // together with its dependents.
    top->Update(0.6f);
    EXPECT_TRUE(top->IsLocked());
    EXPECT_TRUE(dependent->IsLocked());
    EXPECT_FLOAT_EQ(top->GetProgressFraction(), 1.0f);
    // A prod elsewhere clears a stroke requirement, but the lock holds.
    GameEventString tumbo("Tumbo");
    GameEventInt limb(0);
    GameEventValue* args[] = {&tumbo, &limb};
    quest->OnGameEvent(QuestComponentInteraction::kEventProd, args, 2);
    EXPECT_TRUE(top->IsMet());
}

TEST_F(QuestComponentTest, TreeProgressAveragesTheComponentAndItsDirectDependents)
{
    std::vector<SetComponent*> c;
    auto quest = MakeSetQuest(R"([{"id":1,"dependents":[2,3]},{"id":2},{"id":3}])", c);
    // The average is plain: (1 + 0.5 + 0) / 3 = 0.5, with no weight for the larger target. Targets
    // are summed apart from it, 1 + 3 + 1 = 5.
    c[0]->value = 1.0f;
    c[1]->value = 0.5f;
    c[2]->value = 0.0f;
    c[1]->target = 3.0f;
    EXPECT_FLOAT_EQ(c[0]->GetProgressFraction(), 0.5f);
    EXPECT_FLOAT_EQ(c[0]->GetTargetValueTree(), 5.0f);
    EXPECT_FALSE(c[0]->IsMet());
    // A value is a fraction of the whole, so 1 completes this component although its target is 3.
    c[1]->value = 1.0f;
    c[2]->value = 1.0f;
    EXPECT_TRUE(c[0]->IsMet());
}

TEST_F(QuestComponentTest, PercentStepsClampAndTenthsGiveTwentyInTheSecondTenth)
{
    struct Row {
        float fraction;
        int32_t tenths;
        int32_t quarters;
    };
    // Each row is a fraction with its two roundings. Quarters round down, so 0.95 gives 75, while
    // the tenths version gives 95 for it. 0.25 drops to 20 in tenths, and 0.05 is still 0.
    // Fractions outside 0 to 1 are clamped, and a NaN counts as 0.
    const Row rows[] = {
        {0.25f, 20, 25}, {0.2f, 20, 0},   {0.95f, 95, 75}, {1.5f, 100, 100}, {-1.0f, 0, 0},
        {0.8f, 80, 75},  {0.05f, 0, 0},   {1.0f, 100, 100}, {0.5f, 50, 50},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fraction);
        EXPECT_EQ(QuestComponent::GetProgressPercentTenths(row.fraction), row.tenths);
        EXPECT_EQ(QuestComponent::GetQuarterPercent(row.fraction), row.quarters);
    }
}

TEST_F(QuestComponentTest, SelfLinksAndLinksClosingACycleAreDroppedSoTreeWalksEnd)
{
    std::vector<SetComponent*> c;
    // Of the links 1, 2 and 9 only 2 survives: 1 is the component itself and 9 does not exist. The
    // link from 2 back to 1 would close a loop and is dropped too, which leaves the first
    // component without a parent.
    auto quest = MakeSetQuest(R"([{"id":1,"dependents":[1,2,9]},{"id":2,"dependents":[1]}])", c);
    ASSERT_EQ(c[0]->GetDependents().size(), 1u);
    EXPECT_EQ(c[0]->GetDependents()[0], c[1]);
    EXPECT_TRUE(c[1]->GetDependents().empty());
    EXPECT_EQ(c[0]->GetParent(), nullptr);
    // These calls walk the dependents recursively and would not return if the loop were still
    // there.
    c[0]->SetEnabled(true);
    c[0]->SetVisibleTree(true);
    c[0]->ResetTree(false);
    c[0]->value = 1.0f;
    c[1]->value = 1.0f;
    c[0]->Update(1.0f);
    // The parent reports, then updates its one dependent, which reports too.
    EXPECT_EQ(CountHeard(QuestEvents::kComponentMet), 2u);
}

TEST_F(QuestComponentTest, AWholeUnitFallResetsTheTreeAndPosts88)
{
    std::vector<SetComponent*> c;
    auto quest = MakeSetQuest(R"([{"id":1}])", c);
    quest->Activate(true);
    c[0]->value = 1.0f;
    // Reports the value 1 first, since a fall is measured against the last reported value.
    c[0]->Update(0.6f);
    ASSERT_EQ(CountHeard(QuestEvents::kComponentMet), 1u);
    c[0]->value = 0.0f;
    // The fall from 1 to 0 waits out the same half second before it is reported, and the reported
    // value then follows it down.
    c[0]->Update(0.6f);
    EXPECT_EQ(CountHeard(QuestEvents::kComponentFell), 1u);
    EXPECT_FLOAT_EQ(c[0]->GetLastReportedValue(), 0.0f);
}

TEST_F(QuestComponentTest, EnergyIsMetAtOnceUpToAFullMeterAndNeverAbove)
{
    struct Row {
        const char* json;
        bool met;
    };
    // The first two rows sit on either side of a full meter, 100. A requirement given under
    // parameters instead of at the top level counts as none.
    const Row rows[] = {
        {R"({"requirement_type":"energy","required_energy":100})", true},
        {R"({"requirement_type":"energy","required_energy":101})", false},
        {R"({"requirement_type":"energy","parameters":{"required_energy":500}})", true}, // not read: 0
        {R"({"requirement_type":"energy"})", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        auto doc = Parse(row.json);
        std::unique_ptr<QuestComponent> c(
            QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                    PlayerRoutines::None()));
        ASSERT_NE(c, nullptr);
        c->SetEnabled(true);
        // Energy is looked at in Update, so even a requirement of 0 is not complete before the
        // first one.
        EXPECT_FALSE(c->IsComplete());
        c->Update(0.01f);
        EXPECT_EQ(c->IsComplete(), row.met);
        // The current value stays at 0 even when the requirement is met, so it says nothing about
        // completion.
        EXPECT_FLOAT_EQ(c->GetCurrentValue(), 0.0f);
        // Activating again clears the completion, and the next update would have to find it anew.
        c->Activate(true);
        EXPECT_FALSE(c->IsComplete());
    }
}

// Read on each query, so a test moves the player to another level by assigning to it, with no
// event sent.
const char* g_level = "";

// A game whose current level is g_level.
class LevelGame final : public QuestComponentGame {
public:
    const char* GetCurrentLevelName() override { return g_level; }
};

TEST_F(QuestComponentTest, EnvironmentIsMetByAChangeIntoTheLevelOrByEnablingInsideIt)
{
    LevelGame game;
    QuestComponent::SetGame(&game);
    auto doc = Parse(R"({"requirement_type":"environment","parameters":{"environment_name":"Beach","require_enter":true}})");
    std::unique_ptr<QuestComponent> c(
        QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
    g_level = "Courtyard";
    // Enabling checks the current level once; Courtyard is not the wanted one, so nothing is met
    // yet.
    c->SetEnabled(true);
    EXPECT_FALSE(c->IsComplete());
    GameEventString other("Forest");
    GameEventValue* args[] = {&other};
    c->OnGameEvent(QuestComponentEnvironment::kLevelChanged, args, 1);
    EXPECT_FALSE(c->IsComplete());
    GameEventString beach("Beach");
    args[0] = &beach;
    // The event's own text decides: the game still answers Courtyard at this point, and the
    // requirement is met all the same.
    c->OnGameEvent(QuestComponentEnvironment::kLevelChanged, args, 1);
    EXPECT_TRUE(c->IsComplete());
    c->Activate(false);
    EXPECT_FALSE(c->IsComplete());
    g_level = "Beach";
    // Enabling while already in the level counts as entering it, so no change event is needed.
    c->SetEnabled(true);
    EXPECT_TRUE(c->IsComplete());

    auto inDoc = Parse(R"({"requirement_type":"environment","parameters":{"environment_name":"Beach","require_in":true}})");
    std::unique_ptr<QuestComponent> in(
        QuestComponent::CreateComponentFromData(inDoc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
    // Being in a level is asked of the game at each query and is not remembered: it holds without
    // enabling or events, ends as soon as the level changes, and is not met while the level has no
    // name.
    EXPECT_TRUE(in->IsComplete());
    g_level = "Forest";
    EXPECT_FALSE(in->IsComplete());
    g_level = "";
    EXPECT_FALSE(in->IsComplete());
}

TEST_F(QuestComponentTest, AProdCountsOnlyForTheMaskedLimbAndClearsAfterTwoSeconds)
{
    auto doc = Parse(R"({"requirement_type":"interaction","parameters":{"required_type":"prod","required_tumbo_limb":1}})");
    std::unique_ptr<QuestComponent> c(
        QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
    // Sends the name first and the limb second. The values are locals of the lambda and last only
    // for the call.
    auto prod = [&](const char* who, int32_t limb) {
        GameEventString name(who);
        GameEventInt limbValue(limb);
        GameEventValue* args[] = {&name, &limbValue};
        c->OnGameEvent(QuestComponentInteraction::kEventProd, args, 2);
    };
    // The limb setting is a bit mask, and 1 allows limb 0 alone. Limb 3 is a valid bit that is not
    // set, while -1 and 32 lie outside a 32-bit mask and must be turned away, not shifted by.
    for (int32_t limb : {3, -1, 32}) {
        prod("Tumbo", limb);
        EXPECT_FALSE(c->IsComplete()) << limb;
    }
    prod("Chicken", -1);
    EXPECT_FALSE(c->IsComplete());
    // Limb 0 is bit 0, and 1 << 0 is the mask's 1.
    prod("Tumbo", 0);
    EXPECT_TRUE(c->IsComplete());
    // The time runs in Update on an enabled component: 1.9 s keeps the prod, and 1.9 + 0.2 = 2.1 s
    // is past the two seconds.
    c->SetEnabled(true);
    c->Update(1.9f);
    EXPECT_TRUE(c->IsComplete());
    c->Update(0.2f);
    EXPECT_FALSE(c->IsComplete());
}

TEST_F(QuestComponentTest, AThrowCountsUntilAStrokeClearsIt)
{
    auto doc = Parse(R"({"requirement_type":"interaction","parameters":{"required_type":"throw"}})");
    std::unique_ptr<QuestComponent> c(
        QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
    GameEventString tumbo("Tumbo");
    // The object pointer is null and no limb is asked for, so the throw counts by the name and the
    // event alone.
    GameEventPointer none(nullptr);
    GameEventInt limb(-1);
    GameEventValue* thrown[] = {&tumbo, &none, &limb};
    c->OnGameEvent(QuestComponentInteraction::kEventThrown, thrown, 3);
    EXPECT_TRUE(c->IsComplete());
    GameEventValue* stroke[] = {&tumbo};
    // A stroke is a different interaction, and hearing one ends the throw without any time having
    // passed.
    c->OnGameEvent(QuestComponentInteraction::kEventStroke, stroke, 1);
    EXPECT_FALSE(c->IsComplete());
}

TEST_F(QuestComponentTest, ADragOfANamedObjectCountsWhileItLasts)
{
    auto doc = Parse(R"({"requirement_type":"interaction","parameters":{"required_type":"drag","required_entity":"PunchBag"}})");
    std::unique_ptr<QuestComponent> c(
        QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
    GameEventString bag("PunchBag");
    GameEventPointer object(nullptr);
    GameEventInt limb(-1);
    GameEventValue* start[] = {&bag, &object, &limb};
    c->OnGameEvent(QuestComponentInteraction::kEventDragStart, start, 3);
    EXPECT_TRUE(c->IsComplete());
    c->SetEnabled(true);
    // A prod would have run out long before 30 s; a drag has no such limit and holds until it is
    // let go.
    c->Update(30.0f);
    EXPECT_TRUE(c->IsComplete());
    // The event for letting go carries no limb, so the name and object are the whole of it.
    GameEventValue* letGo[] = {&bag, &object};
    c->OnGameEvent(QuestComponentInteraction::kEventLetGo, letGo, 2);
    EXPECT_FALSE(c->IsComplete());
}

} // namespace questcomponenttests
