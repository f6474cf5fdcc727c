/*
 * Turns a physics locator into a numbered sphere and reports whether a point lies in it. The
 * constructor splits the locator's name into group and number. TestPoint asks GetCentre afresh on
 * each call, so the sphere follows its actor, and keeps the answer for the next call.
 */
#include "Entity/Subcomponents/Waypoint/EntityWaypoint.h"

#include "Entity/Physics/PhysicsEntity.h"

#include <cstdlib>
#include <cstring>

EntityWaypoint::EntityWaypoint(const PhysicsActorRecord& actor, const PhysicsLocatorRecord& locator)
    : m_actor(&actor), m_locator(&locator)
{
    m_index = ParseName(locator.name.CStr(), &m_name);
}

int32_t EntityWaypoint::ParseName(const char* name, TavStringT* outGroup)
{
    const char* comma = name ? std::strchr(name, ',') : nullptr;
    // "Ring,2" gives group "Ring" and 2, while ",2" keeps the whole name as its group and gives
    // -1.
    if (!comma || comma == name) {
        outGroup->AssignCString(name ? name : "");
        return -1;
    }
    outGroup->AssignCString(name, static_cast<int32_t>(comma - name));
    // strtol takes the white space and the sign; an overlong number is
    // clamped to the 32-bit range rather than wrapped.
    const long value = std::strtol(comma + 1, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void EntityWaypoint::GetCentre(float out[3]) const
{
    platform::physics::Vec3 p{m_locator->position[0], m_locator->position[1], m_locator->position[2]};
    // Without an entity the locator's own point is returned untransformed.
    if (m_actor->entity)
        p = m_actor->entity->TransformLocalPoint(*m_actor, *m_locator);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

bool EntityWaypoint::TestPoint(const float point[3], float margin, bool* outWasInside)
{
    // Must come before m_inside is overwritten, or the caller could not tell an entry from a stay.
    if (outWasInside)
        *outWasInside = m_inside;
    float centre[3];
    GetCentre(centre);
    const float dx = point[0] - centre[0], dy = point[1] - centre[1], dz = point[2] - centre[2];
    const float reach = margin + m_locator->radius;
    m_inside = dx * dx + dy * dy + dz * dz <= reach * reach;
    return m_inside;
}
