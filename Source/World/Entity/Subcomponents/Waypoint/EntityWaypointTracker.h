#pragma once

// One monitored entity's progress through every waypoint set.

#include "TavArray.h"

#include <cstdint>

class Entity;
struct EntityWaypointSet;

class EntityWaypointTracker {
public:
    struct Progress {
        EntityWaypointSet* set = nullptr;
        int32_t passed = 0;
        // Game clock seconds of the last completion (0: never).
        int64_t lastCompletion = 0;
    };

    explicit EntityWaypointTracker(Entity& entity) : m_entity(&entity) {}
    EntityWaypointTracker(const EntityWaypointTracker&) = delete;
    EntityWaypointTracker& operator=(const EntityWaypointTracker&) = delete;

    // A progress record for the set unless it has one.
    void AddSet(EntityWaypointSet* set);
    void AddSets(const TavArray<EntityWaypointSet*>& sets);
    void RemoveSet(const EntityWaypointSet* set);
    Progress* Find(const EntityWaypointSet* set);

    Entity& GetEntity() const { return *m_entity; }
    TavArray<Progress>& GetProgress() { return m_progress; }

private:
    Entity* m_entity;
    TavArray<Progress> m_progress;
};
