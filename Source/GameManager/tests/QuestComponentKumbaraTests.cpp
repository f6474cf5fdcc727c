// The "kumbara" and "PhysicsEvent" requirements.

#include "ProfileManager.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Quests/Component/QuestComponentKumbara.h"

#include "KumbaraTestSupport.h"

#include "ShoppingInventory.h"
#include "StandInRecord.h"

#include <memory>

namespace {

using kumbaratest::KumbaraTest;

// Wraps the parameters, given as the text of a JSON object, in a one-requirement document and runs
// it through the factory. The document ends with this call, so the component has only what it read
// while being built. A type the factory does not build gives null.
std::unique_ptr<QuestComponent> Make(const std::string& type, const std::string& parameters)
{
    auto doc = questtest::Parse(R"({"id": 1, "requirement_type": ")" + type + R"(", "parameters": )" + parameters +
                                "}");
    return std::unique_ptr<QuestComponent>(
        QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
}

// Delivers an event with one whole-number value, straight to the component with no quest between.
// The value lives on this stack frame and is valid only during the call.
void Send(QuestComponent& c, int32_t id, int32_t value)
{
    GameEventInt v(value);
    GameEventValue* values[] = {&v};
    c.OnGameEvent(id, values, 1);
}

// The same with a string value; the argument's type picks the overload, so a test can send the
// wrong kind of value under the same id.
void Send(QuestComponent& c, int32_t id, const char* text)
{
    GameEventString v(text);
    GameEventValue* values[] = {&v};
    c.OnGameEvent(id, values, 1);
}

} // namespace

TEST_F(KumbaraTest, StartedSessionsShowProgressAndAreNotClamped)
{
    // The count is cut to a whole number, so 2.7 asks for two sessions.
    auto c = Make("kumbara", R"({"require_start_sessions": 2.7})");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->HasProgressDisplay());
    EXPECT_FALSE(c->IsComplete());
    // Until a first session has started the target reads 1; after that it is the number of
    // sessions asked for.
    EXPECT_EQ(c->GetTargetValue(), 1.0f);
    Send(*c, 102, 5);
    // Progress is starts over starts asked for: one of two gives 0.5, and the third below gives
    // 1.5, past the target.
    EXPECT_EQ(c->GetCurrentValue(), 0.5f);
    EXPECT_EQ(c->GetTargetValue(), 2.0f);
    // Sessions of other minigames do not count, nor stops.
    Send(*c, 102, 1);
    Send(*c, 103, 5);
    EXPECT_EQ(c->GetCurrentValue(), 0.5f);
    EXPECT_FALSE(c->IsComplete());
    Send(*c, 102, 5);
    Send(*c, 102, 5);
    EXPECT_EQ(c->GetCurrentValue(), 1.5f);
    EXPECT_TRUE(c->IsComplete());
    // A single session has no steps between nothing and done, so it shows no progress.
    EXPECT_FALSE(Make("kumbara", R"({"require_start_sessions": 1})")->HasProgressDisplay());
}

TEST_F(KumbaraTest, AFeatRequirementIsMetByItsExactNameAndForgottenOnReset)
{
    auto c = Make("kumbara", R"({"feat_id": "Poke three times", "require_end_sessions": 1})");
    // Neither of these counts: the first differs in case alone, and the second carries a number
    // where the name belongs.
    Send(*c, 84, "poke three times");
    Send(*c, 84, 5);
    EXPECT_FALSE(static_cast<QuestComponentKumbara&>(*c).IsFeatDone());
    // A session started while only the feat and a stop are asked for shows
    // no progress of its own.
    Send(*c, 102, 5);
    EXPECT_EQ(c->GetCurrentValue(), 0.0f);
    EXPECT_EQ(c->GetTargetValue(), 1.0f);
    Send(*c, 84, "Poke three times");
    // Both parts are needed: the feat is done, but the session has not ended yet.
    EXPECT_FALSE(c->IsComplete());
    Send(*c, 103, 5);
    EXPECT_TRUE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 1.0f);
    c->ResetTree(true);
    EXPECT_FALSE(c->IsComplete());
    EXPECT_EQ(c->GetCurrentValue(), 0.0f);
    // With nothing asked it is met at once.
    auto empty = Make("kumbara", "{}");
    EXPECT_TRUE(empty->IsComplete());
    EXPECT_EQ(empty->GetCurrentValue(), 1.0f);
    EXPECT_FALSE(empty->HasProgressDisplay());
}

TEST_F(KumbaraTest, ThePhysicsEventRequirementLatchesItsNamedEvent)
{
    auto empty = Make("PhysicsEvent", "{}");
    ASSERT_NE(empty, nullptr);
    // With no event named the requirement is met from the start, with a target of 0.
    EXPECT_TRUE(empty->IsComplete());
    EXPECT_EQ(empty->GetTargetValue(), 0.0f);
    EXPECT_EQ(empty->GetCurrentValue(), 1.0f);
    auto awning = Make("PhysicsEvent", R"({"required_event": "Awning"})");
    EXPECT_TRUE(awning->HasProgressDisplay());
    EXPECT_FALSE(awning->IsComplete());
    EXPECT_EQ(awning->GetTargetValue(), 1.0f);
    // The right id with the wrong case, then the right name under another id; both have to match.
    Send(*awning, 110, "awning");
    Send(*awning, 84, "Awning");
    EXPECT_FALSE(awning->IsComplete());
    Send(*awning, 110, "Awning");
    EXPECT_TRUE(awning->IsComplete());
    // A reset with true keeps the latched event, and only false clears it. The kumbara requirement
    // differs, as its feat is forgotten on a reset with true.
    awning->ResetTree(true);
    EXPECT_TRUE(awning->IsComplete());
    awning->ResetTree(false);
    EXPECT_FALSE(awning->IsComplete());
}

// The quest points at the feat's breadcrumb shop item until it is placed
// and ready; an id that is no item names a category.
TEST_F(KumbaraTest, TheRequiredItemIsTheFeatsBreadcrumbUntilItIsPlacedAndReady)
{
    // The two feats differ in what their breadcrumb names: trampoline is a shop item's id, while
    // swings is a category holding swing_red.
    Load(R"({"Name": "Bounce", "TextID": "T", "InactiveResetDuration": 1, "BreadcrumbShopID": "trampoline",
             "Trackers": [{"Event": "Launched", "RequiredValue": 1}]},
            {"Name": "Swing", "TextID": "T", "InactiveResetDuration": 1, "BreadcrumbShopID": "swings",
             "Trackers": [{"Event": "Prod", "RequiredValue": 1}]})");
    standins::AddShopItem("toys", "trampoline", 1, 1).type = TavStringT("placement");
    standins::AddShopItem("swings", "swing_red", 1, 1);
    auto bounce = Make("kumbara", R"({"feat_id": "Bounce"})");
    auto swing = Make("kumbara", R"({"feat_id": "Swing"})");
    EXPECT_STREQ(bounce->GetRequiredItemId().CStr(), "trampoline");
    EXPECT_STREQ(swing->GetRequiredItemId().CStr(), "swings");
    // A feat that is not in the loaded list, or no feat at all, gives an empty id.
    EXPECT_STREQ(Make("kumbara", R"({"feat_id": "Nobody"})")->GetRequiredItemId().CStr(), "");
    EXPECT_STREQ(Make("kumbara", "{}")->GetRequiredItemId().CStr(), "");
    standins::PlaceWorldItem("trampoline", false);
    standins::PlaceWorldItem("swing_red", false);
    auto& placed = standins::GetAnswers().worldItems;
    EXPECT_STREQ(bounce->GetRequiredItemId().CStr(), "trampoline");
    // For a category, one of its items being placed is enough even while it is not ready; the
    // named item above is still asked for in that state.
    EXPECT_STREQ(swing->GetRequiredItemId().CStr(), "");
    // The entry at 0 is the trampoline, placed first. The list is held by reference, so the
    // component sees the change on its next query.
    placed[0].ready = true;
    EXPECT_STREQ(bounce->GetRequiredItemId().CStr(), "");
}
