/*
 * Sorts the shapes a scene query meets: preFilter drops one without an actor, one whose actor
 * IsOwnActor claims, then one outside the group bit, and blocks on the rest.
 */
#include "NotThisCharacter.h"

#include "SR/Body.h"
#include "SR/RigPhysicsAccess.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

namespace pp = platform::physics;

NotThisCharacter::NotThisCharacter(const SR::Body* body, const pp::RigidActor* capsule, uint32_t groupBit)
    : m_rig(body ? body->getPhysicsRig() : nullptr), m_capsule(capsule), m_groupBit(groupBit)
{
}

bool NotThisCharacter::IsOwnActor(const pp::Actor* actor) const
{
    if (!actor)
        return false;
    // Matched by address before the rig lookup, so the capsule is skipped even when there is no
    // body.
    if (actor == m_capsule)
        return true;
    const SR::RigPhysicsAccess* access = m_rig ? SR::getRigPhysicsAccess() : nullptr;
    KR::PhysicsRig::Part* part = nullptr;
    KR::PhysicsRig* rig = nullptr;
    if (!access || !access->getFromActor(actor, part, rig) || rig != m_rig || !part)
        return false;
    // The map also holds the parts' kinematic companions, which queries do
    // see as other bodies.
    return access->getPartActor(*part) == actor;
}

pp::HitType NotThisCharacter::preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t)
{
    const pp::RigidActor* actor = shape.actor();
    if (!actor || IsOwnActor(actor))
        return pp::HitType::None;
    // A zero m_groupBit turns this test off, and every foreign shape with an actor then blocks.
    if (m_groupBit && (shape.simulationFilterData().word0 & m_groupBit) == 0)
        return pp::HitType::None;
    return pp::HitType::Block;
}
