/*
 * Gives each kind of hotspot its way to a world position. Locator hotspots derive their type from
 * the locator's flags and ask the physics entity to transform the point, the character hotspot
 * follows its owner's position, and a point hotspot is placed once in its constructor. The first
 * three stay at the origin until UpdatePosition has run, so that call has to come before their
 * position is used.
 */
#include "Environment/Hotspots/Hotspot.h"

#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "PhysicsBlueprint.h"

namespace pp = platform::physics;

namespace {

void SetPoint(float out[4], const pp::Vec3& p)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = 1.0f;
}

} // namespace

Hotspot::Hotspot(uint32_t typeBits, Entity* ownerEntity, uint32_t exclusionBits)
    : owner(ownerEntity), type(typeBits), exclusion(exclusionBits)
{
}

uint32_t Hotspot::TypeFromLocatorFlags(uint32_t flags)
{
    const bool grab = (flags & PhysicsLocatorFlag::kGrabHotspot) != 0;
    const bool thrown = (flags & PhysicsLocatorFlag::kThrowHotspot) != 0;
    // Both flags give 1 | 2 = 3, which a query for either target matches.
    if (grab && thrown)
        return HotspotType::kThrowTarget | HotspotType::kGrabTarget;
    if (grab)
        return HotspotType::kGrabTarget;
    if (thrown)
        return HotspotType::kThrowTarget;
    if (flags & PhysicsLocatorFlag::kNavPoint)
        return HotspotType::kNavigationPoint;
    // With no type bit set, the hotspot manager's searches find it only with a type mask of 0.
    return 0;
}

HotspotActorLocator::HotspotActorLocator(const PhysicsActorRecord& actor, const PhysicsLocatorRecord& locator,
                                         Entity* ownerEntity)
    : Hotspot(TypeFromLocatorFlags(locator.flags), ownerEntity, locator.exclusion), m_actor(&actor),
      m_locator(&locator)
{
}

void HotspotActorLocator::UpdatePosition()
{
    // Without an entity there is no pose to apply, and the last position stays.
    if (m_actor->entity)
        SetPoint(position, m_actor->entity->TransformLocalPoint(*m_actor, *m_locator));
}

HotspotShapeLocator::HotspotShapeLocator(const PhysicsShapeRecord& shape, const PhysicsLocatorRecord& locator,
                                         Entity* ownerEntity)
    : Hotspot(TypeFromLocatorFlags(locator.flags), ownerEntity, locator.exclusion), m_shape(&shape),
      m_locator(&locator)
{
}

void HotspotShapeLocator::UpdatePosition()
{
    if (m_shape->actor && m_shape->actor->entity)
        SetPoint(position, m_shape->actor->entity->LocatorWorldPosition(*m_shape, *m_locator));
}

CharacterHotspot::CharacterHotspot(Entity& character)
    : Hotspot(HotspotType::kThrowTarget | HotspotType::kGrabTarget, &character, 0)
{
}

void CharacterHotspot::UpdatePosition()
{
    // The constructor took the character by reference, so owner is used without a null test.
    const QMP::Vector3 p = owner->GetPosition();
    position[0] = p.x;
    position[1] = p.y;
    position[2] = p.z + kRaise;
    position[3] = 1.0f;
}

PointHotspot::PointHotspot(const float point[3], uint32_t typeBits) : Hotspot(typeBits, nullptr, 0)
{
    position[0] = point[0];
    position[1] = point[1];
    position[2] = point[2];
    position[3] = 1.0f;
}
