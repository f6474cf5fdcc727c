/*
 * Keeps one progress record for each set it is given, starting with no waypoint passed, and uses
 * the set's address as the key, so a set is never dereferenced here.
 */
#include "Entity/Subcomponents/Waypoint/EntityWaypointTracker.h"

void EntityWaypointTracker::AddSet(EntityWaypointSet* set)
{
    if (set && !Find(set))
        m_progress.PushBack(Progress{set, 0, 0});
}

void EntityWaypointTracker::AddSets(const TavArray<EntityWaypointSet*>& sets)
{
    for (EntityWaypointSet* set : sets)
        AddSet(set);
}

void EntityWaypointTracker::RemoveSet(const EntityWaypointSet* set)
{
    // Backwards, so a removal does not shift records still to be checked.
    for (uint32_t i = m_progress.GetCount(); i-- > 0;)
        if (m_progress[i].set == set)
            m_progress.RemoveAt(i);
}

EntityWaypointTracker::Progress* EntityWaypointTracker::Find(const EntityWaypointSet* set)
{
    for (Progress& progress : m_progress)
        if (progress.set == set)
            return &progress;
    return nullptr;
}
