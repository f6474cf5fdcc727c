#pragma once

// Waypoints: small spheres on an object (its physics blueprint's waypoint
// locators) that a monitored entity must pass through in order. A set holds
// one group of an object's waypoints ("Ring,1", "Ring,2", ... group "Ring"),
// sorted by their number.

#include "TavArray.h"
#include "TavString.h"

#include <cstdint>

struct PhysicsActorRecord;
struct PhysicsLocatorRecord;

class EntityWaypoint {
public:
    EntityWaypoint() = default;
    // The records belong to the owner's physics component, which outlives
    // the waypoint (the owner's sets go when it is destroyed).
    EntityWaypoint(const PhysicsActorRecord& actor, const PhysicsLocatorRecord& locator);

    // Splits a locator name into its group (up to the first comma) and its
    // number (a decimal after the comma, optional white space and sign);
    // -1 without a comma, or with the comma first (then the whole name is
    // the group).
    static int32_t ParseName(const char* name, TavStringT* outGroup);

    // The locator's point through the actor's pose (metres, world).
    void GetCentre(float out[3]) const;
    // `outWasInside` gets the previous inside flag; the point is inside when
    // it lies within margin + the locator's radius of the centre. The result
    // becomes the new flag.
    bool TestPoint(const float point[3], float margin, bool* outWasInside);

    const PhysicsActorRecord* GetActor() const { return m_actor; }
    const PhysicsLocatorRecord* GetLocator() const { return m_locator; }
    int32_t GetIndex() const { return m_index; }
    const TavStringT& GetName() const { return m_name; }
    bool IsInside() const { return m_inside; }

private:
    const PhysicsActorRecord* m_actor = nullptr;
    const PhysicsLocatorRecord* m_locator = nullptr;
    int32_t m_index = -1;
    TavStringT m_name;
    bool m_inside = false;
};

struct EntityWaypointSet {
    // The owning entity's name.
    TavStringT name;
    // Sorted by index compared as unsigned (un-numbered ones last).
    TavArray<EntityWaypoint> waypoints;
};
