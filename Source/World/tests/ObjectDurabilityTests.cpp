/*
 * Checks how objects take damage from contacts, how their data blocks load, and how drops are
 * chosen. Durability is driven by hand: Update advances its clock, OnContact decides whether a
 * contact does damage, and the last impact can then be read back. The drop rules are plain
 * functions over a roll or a DroppablesState, so they need no object. Each test builds its own
 * data and shares nothing with the others.
 */
#include "DynamicObject/ObjectDurability.h"

#include "DroppablesData.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "WorldFixtures.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The returned value belongs to the document, which must outlive its use and not be parsed again
// meanwhile. EXPECT is used because ASSERT cannot stand in a function that returns a value.
const TavJSONValue* ParseInto(TavJSON& document, const std::string& text)
{
    EXPECT_EQ(document.Parse(text.data(), text.size()), 1) << text;
    return document.GetRoot();
}

// Sets only the impulse, as the tests for the damage limits depend on that and on time alone.
PhysicsContact Hit(float impulse)
{
    PhysicsContact contact;
    contact.impulse = impulse;
    return contact;
}

// Both limits are strict: the impulse must exceed 2.0, and the time since the last damage must
// exceed 0.5 s.
TEST(ObjectDurability, DamageNeedsTimeBetweenHitsAndAnImpulseAboveTheMinimum)
{
    worldtest::TestEntity owner;
    const DurabilityData data; // 0.5 s, 2.0
    Durability durability(owner, &data);
    EXPECT_FALSE(durability.OnContact(Hit(5.0f))) << "the creation frame";
    // A single frame is enough for the first hit; the wait of 0.5 s applies only after damage has
    // been done.
    durability.Update(1.0f / 60.0f);
    EXPECT_FALSE(durability.OnContact(Hit(2.0f))) << "exactly the minimum impulse";
    EXPECT_TRUE(durability.OnContact(Hit(2.01f)));
    EXPECT_FLOAT_EQ(durability.GetLastImpact().impulse, 2.01f);
    durability.Update(0.5f);
    EXPECT_FALSE(durability.OnContact(Hit(9.0f))) << "0.5 s is not more than the time between damage";
    EXPECT_FLOAT_EQ(durability.GetLastImpact().impulse, 2.01f) << "a refused contact records nothing";
    // The refused hit did not restart the clock: 0.5 + 0.01 = 0.51 s have passed since the
    // accepted one.
    durability.Update(0.01f);
    EXPECT_TRUE(durability.OnContact(Hit(9.0f)));
}

// Without data a contact never counts as damage, but its impact is still recorded. OnImpact skips
// both limits: an impulse of 0.1, far below 2.0, is recorded and sets the time since damage back
// to 0.
TEST(ObjectDurability, WithoutDataContactsOnlyRecordAndImpactsAlwaysCount)
{
    worldtest::TestEntity owner;
    Durability plain(owner, nullptr);
    EXPECT_FALSE(plain.OnContact(Hit(7.0f)));
    EXPECT_FLOAT_EQ(plain.GetLastImpact().impulse, 7.0f);

    const DurabilityData data;
    Durability worn(owner, &data);
    worn.Update(1.0f);
    worn.OnImpact(Hit(0.1f));
    EXPECT_FLOAT_EQ(worn.GetTimeSinceDamage(), 0.0f);
    EXPECT_FLOAT_EQ(worn.GetLastImpact().impulse, 0.1f);
}

// A missing block returns false. A block that is present loads, and the keys it lacks take their
// defaults.
TEST(ObjectDurability, BlocksReadTheirKeysAndDefaults)
{
    TavJSON document;
    DurabilityData durability;
    EXPECT_FALSE(DurabilityData::Load(nullptr, durability));
    ASSERT_TRUE(DurabilityData::Load(ParseInto(document, R"({"MinImpactMagnitude": 4})"), durability));
    EXPECT_FLOAT_EQ(durability.timeBetweenDamage, 0.5f);
    EXPECT_FLOAT_EQ(durability.minImpactMagnitude, 4.0f);
    EXPECT_FLOAT_EQ(durability.usagePerImpact, 10.0f);

    DroppableData droppable;
    ASSERT_TRUE(DroppableData::Load(ParseInto(document, R"({"Resource": true, "DropDelay": 1.5})"), droppable));
    EXPECT_TRUE(droppable.resource);
    EXPECT_FALSE(droppable.seasonGift);
    EXPECT_FLOAT_EQ(droppable.dropDelay, 1.5f);

    // Type names are case-sensitive: "src" is unknown and gives kNone, yet the block still loads
    // with its asset name.
    const struct {
        const char* type;
        uint8_t expected;
    } hints[] = {{"Src", HintSpec::kSource}, {"SrcDest", HintSpec::kSourceAndDestination}, {"src", HintSpec::kNone},
                 {"", HintSpec::kNone}};
    for (const auto& c : hints) {
        HintSpec hint;
        ASSERT_TRUE(HintSpec::Load(ParseInto(document, std::string(R"({"IdleHintType": ")") + c.type +
                                                           R"(", "IdleAssetName": "hint_a"})"),
                                   hint));
        EXPECT_EQ(hint.type, c.expected) << c.type;
        EXPECT_STREQ(hint.assetName.CStr(), "hint_a");
        EXPECT_TRUE(hint.shapeName.IsEmpty());
    }
}

TEST(ObjectDurability, SeasonGiftsHaveEqualShares)
{
    EXPECT_EQ(DropRules::ChooseSeasonGift(0.0f, 1), 0u);
    EXPECT_EQ(DropRules::ChooseSeasonGift(0.99f, 1), 0u);
    EXPECT_EQ(DropRules::ChooseSeasonGift(0.49f, 2), 0u);
    EXPECT_EQ(DropRules::ChooseSeasonGift(0.5f, 2), 1u);
    EXPECT_EQ(DropRules::ChooseSeasonGift(1.0f, 2), 1u) << "never past the last entry";
    // Four entries: each takes a quarter of the range, the ends included.
    int counts[4] = {};
    // The half step keeps rolls off the borders between shares: i = 99 gives 0.995 after scaling
    // by 4, and i = 100 gives 1.005.
    for (int i = 0; i < 400; ++i)
        ++counts[DropRules::ChooseSeasonGift((static_cast<float>(i) + 0.5f) / 400.0f, 4)];
    for (int count : counts)
        EXPECT_EQ(count, 100);
}

// The times are in seconds, with a countdown of 60. A deflated chance holds only while the
// countdown runs; the first call after it has run out returns the base and starts a new one.
TEST(ObjectDurability, GemChanceDeflatesWhileTheCountdownRunsAndResetsAfter)
{
    DroppablesState state;
    TavDictionary profile; // a profile without drop data yet
    state.Load(profile.GetRoot());
    const TavStringT gem("ST_Gem");
    // First drop: the countdown starts, the base applies.
    float chance = DropRules::GetGemChance(state, gem, 1000, 0.5f, 60.0f);
    EXPECT_FLOAT_EQ(chance, 0.5f);
    DropRules::DeflateGemChance(state, gem, chance, 3.0f);
    // 30 s into the countdown the lowered chance is returned, a quarter of the 0.5 passed as base.
    EXPECT_FLOAT_EQ(DropRules::GetGemChance(state, gem, 1030, 0.5f, 60.0f), 0.125f);
    // After the countdown the base comes back and the countdown restarts.
    EXPECT_FLOAT_EQ(DropRules::GetGemChance(state, gem, 1060, 0.5f, 60.0f), 0.5f);
    int32_t start = 0;
    ASSERT_TRUE(state.GetStartTime(&start));
    EXPECT_EQ(start, 1060);
    // Without a valid clock: the base, nothing changes.
    EXPECT_FLOAT_EQ(DropRules::GetGemChance(state, gem, -1, 0.25f, 60.0f), 0.25f);
    ASSERT_TRUE(state.GetStartTime(&start));
    EXPECT_EQ(start, 1060);
}

// The impact is kept relative to the actor, so its world position is worked out anew from the
// actor's current pose.
TEST(ObjectDurability, TheImpactPointFollowsTheActorItHit)
{
    platform::physics::RecordingPhysics physics;
    platform::physics::RigidDynamic* actor =
        physics.createRigidDynamic(platform::physics::Transform(platform::physics::Vec3{1, 0, 0}));
    worldtest::TestEntity owner;
    PhysicsEntity component(&owner);
    PhysicsActorRecord record;
    record.entity = &component;
    record.actor = actor;
    // The contact names only the actor; its record, which the impact keeps, is found through
    // userData.
    actor->userData = &record;
    Durability durability(owner, nullptr);
    PhysicsContact contact;
    contact.actors[0] = actor;
    contact.position[0] = 1.5f; // half a metre along the actor's x
    durability.OnContact(contact);
    ASSERT_EQ(durability.GetLastImpact().actor, &record);
    // A quarter turn about y and a move: the point turns with the actor.
    actor->setGlobalPose(platform::physics::Transform(platform::physics::Vec3{0, 2, 0},
                                                      platform::physics::Quat(0, 0.7071068f, 0, 0.7071068f)));
    float world[4];
    ASSERT_TRUE(durability.GetLastImpact().GetWorldPosition(world));
    EXPECT_NEAR(world[0], 0.0f, 1e-5f);
    EXPECT_NEAR(world[1], 2.0f, 1e-5f);
    EXPECT_NEAR(world[2], -0.5f, 1e-5f);
}

} // namespace
