#pragma once

// Small per-object data read from an object spec's blocks, and the rules the
// object components apply with them:
//   DROPPABLE_DATA   what the object drops a while after it is destroyed
//   DURABILITY_DATA  when a hard hit wears the object
//   HINTS_DATA       where the idle hints point at the object
// A missing block leaves the object spec without that record.

#include "PhysicsContact.h"

#include "TavString.h"

#include <cstddef>
#include <cstdint>

class DroppablesState;
class Entity;
struct PhysicsActorRecord;
struct PhysicsShapeRecord;
struct TavJSONValue;

struct DroppableData {
    bool resource = false;   // drop a resource gem
    bool seasonGift = false; // drop one of the season's gifts
    float dropDelay = 0.0f;  // seconds from destruction to the drop

    // False (out untouched) without a block.
    static bool Load(const TavJSONValue* block, DroppableData& out);
};

struct DurabilityData {
    float timeBetweenDamage = 0.5f;  // seconds that must pass between two damaging contacts
    float minImpactMagnitude = 2.0f; // contact impulse (N s) a damaging contact must exceed
    float usagePerImpact = 10.0f;    // kept with the data; the usage reward takes one use per hit

    static bool Load(const TavJSONValue* block, DurabilityData& out);
};

struct HintSpec {
    enum Type : uint8_t { kNone = 0, kSource = 1, kSourceAndDestination = 2 };

    HintSpec() = default;
    // The dummy, punch bag and trampoline make theirs in code.
    HintSpec(uint8_t inType, const char* inAssetName, const char* inShapeName);

    uint8_t type = kNone;
    TavStringT assetName; // the hint's Flash asset
    TavStringT shapeName; // actor whose position a source hint shows; empty: the object's

    // "IdleHintType" is compared exactly: "Src" 1, "SrcDest" 2, else 0.
    static bool Load(const TavJSONValue* block, HintSpec& out);
};

// What the drop rules read and write around a drop.
namespace DropRules {
// The season gift list's entry for a random r in [0, 1): floor(r x n),
// at most n - 1, so every entry has the same share. n must be above 0.
size_t ChooseSeasonGift(float r, size_t count);
// The chance of a gem drop now. While the profile's countdown (started at
// its start time) runs, the object's stored chance (the base without one);
// otherwise the countdown restarts at `now` and the base applies. Without a
// valid clock (`now` < 0) the base applies and nothing changes.
float GetGemChance(DroppablesState& state, const TavStringT& object, int64_t now, float base, float resetSeconds);
// After a drop attempt the object's stored chance becomes chance^exponent.
void DeflateGemChance(DroppablesState& state, const TavStringT& object, float chance, float exponent);
} // namespace DropRules

// Where an object was last hit: the other side's shape, this object's actor
// and shape records, the contact point in the actor's frame at the time and
// the world normal and impulse.
struct ImpactRecord {
    const platform::physics::Shape* otherShape = nullptr;
    PhysicsActorRecord* actor = nullptr;
    PhysicsShapeRecord* shape = nullptr;
    float localPoint[4] = {};
    bool hasLocalPoint = false; // false when the actor's transform could not be inverted
    float normal[4] = {};
    float impulse = 0.0f;

    // The recorded point moved with the actor since; false without one.
    bool GetWorldPosition(float outPosition[4]) const;
};

// The wear of an object by hard hits: every object has one; without data it
// only remembers the last impact.
class Durability {
public:
    // The time since the last damage starts at the time between damage: a
    // contact in the frame the object is made does not damage, one after
    // any update can.
    Durability(Entity& owner, const DurabilityData* data);

    void Update(float dt) { m_sinceDamage += dt; }
    // A plain contact with the player character: true when it damages (more
    // than the time between damage since the last damaging one, an impulse
    // above the minimum); the owner then applies its usage reward. The
    // impact is recorded whenever there is data and it damages, or without
    // data at all.
    bool OnContact(const PhysicsContact& contact);
    // A hit that is not a plain contact (a projectile, a routine's strike):
    // always counts, restarts the damage clock and records the impact.
    void OnImpact(const PhysicsContact& contact);

    const ImpactRecord& GetLastImpact() const { return m_impact; }
    float GetTimeSinceDamage() const { return m_sinceDamage; }
    bool HasData() const { return m_hasData; }

private:
    void Record(const PhysicsContact& contact);

    Entity& m_owner;
    DurabilityData m_data;
    bool m_hasData = false;
    float m_sinceDamage = 0.0f;
    ImpactRecord m_impact;
};
