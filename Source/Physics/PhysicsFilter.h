#pragma once

// The game's collision rules over the four filter words every shape carries:
// the simulation filter shader given in the game's scene description, the
// one contact-modify object that adjusts the contacts of a step while the
// solver runs, and the pre-filter that the touch ray casts pass.
//
// The words as these rules read them (simulation and query data alike):
//   word 0  kind bits. 0x10 marks a part of a character's physics body (a
//           "marked" shape); 0x40000 asks for contact modification against
//           marked shapes; 0x08 is the character-controller capsule's kind.
//   word 1  ignore mask: a pair is dropped when one shape's word 0 shares a
//           bit with the other's word 1. 0x08 lets a marked kinematic shape
//           touch this shape.
//   word 2  owner id: marked shapes with equal word 2 belong to one body.
//   word 3  collision groups; marked shapes of one body collide only when
//           their word-3 bits are disjoint. 0x10000, 0x20000, 0x100000 to
//           0x2000000 and 0x10000000 select the special cases below.
//
// The shader and the modifier run inside the physics step (on the thread
// that steps the scene) while the main thread waits for it.

#include "platform/physics/Contacts.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Queries.h"

#include <cstdint>
#include <span>

class TavMemoryId;

namespace PhysicsFilter {
inline constexpr uint32_t kCapsuleKind = 0x08;
inline constexpr uint32_t kMarked = 0x10;
inline constexpr uint32_t kModifyAgainstMarked = 0x40000;
inline constexpr uint32_t kLetsKinematicTouch = 0x08;
inline constexpr uint32_t kGroupLevelStatic = 0x10000;
inline constexpr uint32_t kGroupFloor = 0x20000;
inline constexpr uint32_t kGroupObject = 0x100000;
inline constexpr uint32_t kGroupModifyBody = 0x200000;
inline constexpr uint32_t kGroupHeavy = 0x400000;
inline constexpr uint32_t kGroupHittable = 0x800000;
inline constexpr uint32_t kGroupTrampoline = 0x1000000;
inline constexpr uint32_t kGroupInteractive = 0x2000000;
inline constexpr uint32_t kGroupIgnoreBody = 0x10000000;
// What every kept pair carries: resolve, touch found and persists, points.
inline constexpr platform::physics::PairFlags kReportedPair = 0x10d;
} // namespace PhysicsFilter

// The simulation filter shader. Pure; the constant block is not read.
platform::physics::FilterResult PhysicsFilterShader(platform::physics::FilterAttributes attributes0,
                                                    platform::physics::FilterData data0,
                                                    platform::physics::FilterAttributes attributes1,
                                                    platform::physics::FilterData data1,
                                                    platform::physics::PairFlags& outFlags,
                                                    const void* constantBlock, uint32_t constantBlockSize);

// What the contact modifier asks of the routines above the physics layer,
// implemented by the game: the fight (which also says which routine runs)
// and the object interaction. Either may be missing: then the case it
// serves changes nothing.
class PhysicsContactFighting {
public:
    virtual ~PhysicsContactFighting() = default;
    // The player character's current routine kind; -1 without a player.
    virtual int32_t RoutineKind() = 0;
    // A fighting routine's answer for one contact of a marked shape with a
    // hittable one (normal already turned towards the hittable side); 1
    // drops the contact.
    virtual int32_t FightingContact(const platform::physics::Shape& marked, const platform::physics::Shape& hittable,
                                    const platform::physics::Vec3& normal, const platform::physics::Vec3& position) = 0;
};
class PhysicsContactInteraction {
public:
    virtual ~PhysicsContactInteraction() = default;
    // The object-interaction routine's answer for one contact; 1 drops it.
    virtual int32_t InteractionContact(const platform::physics::Shape& marked, const platform::physics::Shape& other,
                                       const platform::physics::Vec3& position) = 0;
};

class PhysicsContactModifier final : public platform::physics::ContactModifyCallback {
public:
    // Routine kinds with their own contact handlers.
    static constexpr int32_t kFightingKinds[3] = {13, 14, 18};
    static constexpr int32_t kObjectInteractionKind = 27;

    void onContactModify(std::span<platform::physics::ContactModifyPair> pairs) override;

    // Penetration deeper than this is reported as this (metres).
    float GetDepthLimit() const { return depenetrationSpeed * stepLength; }

    // The world sets both before each simulation: the speed in m/s, the step
    // in seconds.
    float depenetrationSpeed = 1.0f;
    float stepLength = 1.0f / 30.0f;
    // Not owned; each outlives its installation (null: none).
    PhysicsContactFighting* fighting = nullptr;
    PhysicsContactInteraction* interaction = nullptr;
};

// The program's one contact-modify object.
PhysicsContactModifier& GetPhysicsContactModifier();

// The pre-filter of the touch ray casts. Shapes of the ignored owner, or
// whose word 0 (word 1) shares a bit with the word-0 (word-1) ignore mask,
// are not hit; of the rest, with a required mask only shapes whose word 3
// shares a bit with it block, and without one every shape blocks.
class PhysicsQueryFilter final : public platform::physics::QueryFilterCallback {
public:
    platform::physics::HitType preFilter(const platform::physics::FilterData& queryData,
                                         const platform::physics::Shape& shape, uint16_t hitFlags) override;
    // Never asked for by these queries; no hit, as the animation runtime's.
    platform::physics::HitType postFilter(const platform::physics::FilterData& queryData,
                                          const platform::physics::QueryHit& hit) override;
    // The same test on a shape's query words (testable without a shape).
    platform::physics::HitType Test(const platform::physics::FilterData& shapeWords) const;

    uint32_t ignoreWord1 = 0;
    uint32_t ignoreWord0 = 0;
    uint32_t requiredWord3 = 0; // 0: none
    uint32_t ignoredOwner = 0xFFFFFFFFu;
};

// The "Physics" memory id (made on first use).
TavMemoryId* PhysicsMemoryId();
