#pragma once

// NotThisCharacter: a scene-query filter that does not see one character:
// its controller capsule and the simulated actors of its behaviour body's
// rig parts. With a group bit it also skips every shape whose simulation
// filter word 0 lacks that bit.
//
// The rig's actors carry their owning rig in the animation runtime's actor
// map, so a candidate is answered by one lookup and a pointer compare,
// whatever the rig's size; the filter is made on the stack per query.

#include "platform/physics/Queries.h"

#include <cstdint>

namespace KR {
class PhysicsRig;
} // namespace KR

namespace SR {
class Body;
} // namespace SR

namespace platform::physics {
class Actor;
class RigidActor;
} // namespace platform::physics

class NotThisCharacter final : public platform::physics::QueryFilterCallback {
public:
    // Null body or capsule: nothing of that kind to skip. Both borrowed for
    // the filter's life.
    NotThisCharacter(const SR::Body* body, const platform::physics::RigidActor* capsule, uint32_t groupBit = 0);

    platform::physics::HitType preFilter(const platform::physics::FilterData& queryData,
                                         const platform::physics::Shape& shape, uint16_t hitFlags) override;
    // Whether the actor is the capsule or a rig part's simulated actor of
    // this character's body (its kinematic companions are not).
    bool IsOwnActor(const platform::physics::Actor* actor) const;

private:
    const KR::PhysicsRig* m_rig;
    const platform::physics::RigidActor* m_capsule;
    uint32_t m_groupBit;
};
