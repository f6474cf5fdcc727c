/*
 * Builds waypoint sets from an entity's physics locators and, step by step, moves monitored
 * entities through them. One process-wide state owns the sets and the trackers by raw pointer, and
 * the trackers' progress records point at the same sets. CreateWaypointSetsFromEntity hands new
 * sets to existing trackers and StartMonitoringEntity hands existing sets to a new tracker, so
 * either may come first. Update reads each tracker's target point, advances its records and
 * announces a finished set. RemoveEntity has to run while the entity's physics records still
 * exist, because it matches sets by locator id.
 */
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"

#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypoint.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointTracker.h"

#include "GameEvents.h"

#include "PhysicsBlueprint.h"

#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

struct State {
    TavArray<EntityWaypointSet*> sets;
    TavArray<EntityWaypointTracker*> trackers;
    EntityWaypointManager::Clock clock = nullptr;
};

State& state()
{
    static State s;
    return s;
}

int64_t Now()
{
    const EntityWaypointManager::Clock clock = state().clock;
    return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

// Whether one of the set's waypoints was made from one of the entity's
// locators (locators are told apart by their unique id).
bool MadeFrom(const EntityWaypointSet& set, const std::vector<int32_t>& locatorIds)
{
    for (const EntityWaypoint& waypoint : set.waypoints)
        for (int32_t id : locatorIds)
            if (waypoint.GetLocator()->id == id)
                return true;
    return false;
}

// The trackers' records of the set go before the set is freed, since Update follows those
// pointers. The caller has already taken the set out of the list.
void DestroySet(EntityWaypointSet* set)
{
    for (EntityWaypointTracker* tracker : state().trackers)
        tracker->RemoveSet(set);
    delete set;
}

} // namespace

void EntityWaypointManager::SetClock(Clock clock)
{
    state().clock = clock;
}

void EntityWaypointManager::Initialise()
{
}

// Frees through the lists and then empties them; the clock that SetClock stored is left in place.
void EntityWaypointManager::Shutdown()
{
    State& s = state();
    for (EntityWaypointTracker* tracker : s.trackers)
        delete tracker;
    s.trackers.Release();
    for (EntityWaypointSet* set : s.sets)
        delete set;
    s.sets.Release();
}

void EntityWaypointManager::CreateWaypointSetsFromEntity(Entity& entity, TavArray<EntityWaypointSet*>* created)
{
    const PhysicsEntity* physics = entity.GetPhysics();
    if (!physics)
        return;
    std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>> locators;
    physics->GetActorLocatorsWithFlags(locators, PhysicsLocatorFlag::kWaypoint);
    if (locators.empty())
        return;
    std::vector<EntityWaypointSet*> groups;
    for (const auto& [actor, locator] : locators) {
        EntityWaypoint waypoint(*actor, *locator);
        EntityWaypointSet* group = nullptr;
        // A group receives its first waypoint in the same pass that creates it, so waypoints[0] is
        // there to compare with on later passes.
        for (EntityWaypointSet* candidate : groups)
            if (std::strcmp(candidate->waypoints[0].GetName().CStr(), waypoint.GetName().CStr()) == 0)
                group = candidate;
        if (!group) {
            group = new EntityWaypointSet;
            group->name.AssignCString(entity.GetName());
            groups.push_back(group);
        }
        group->waypoints.PushBack(waypoint);
    }
    State& s = state();
    for (EntityWaypointSet* set : groups) {
        // Insertion sort on the unsigned index: stable, and -1 goes last.
        TavArray<EntityWaypoint>& w = set->waypoints;
        for (uint32_t i = 1; i < w.GetCount(); ++i) {
            EntityWaypoint moving = w[i];
            uint32_t at = i;
            // As unsigned, -1 is 4294967295. With 2, -1, 1 the 1 passes both others and the result
            // is 1, 2, -1.
            while (at > 0 && static_cast<uint32_t>(w[at - 1].GetIndex()) > static_cast<uint32_t>(moving.GetIndex())) {
                w[at] = w[at - 1];
                --at;
            }
            w[at] = moving;
        }
        s.sets.PushBack(set);
        if (created)
            created->PushBack(set);
        for (EntityWaypointTracker* tracker : s.trackers)
            tracker->AddSet(set);
    }
}

void EntityWaypointManager::StartMonitoringEntity(Entity& entity)
{
    if (FindTracker(entity))
        return;
    auto* tracker = new EntityWaypointTracker(entity);
    tracker->AddSets(state().sets);
    state().trackers.PushBack(tracker);
}

void EntityWaypointManager::StopMonitoringEntity(const Entity& entity)
{
    TavArray<EntityWaypointTracker*>& trackers = state().trackers;
    for (uint32_t i = 0; i < trackers.GetCount(); ++i) {
        if (&trackers[i]->GetEntity() == &entity) {
            delete trackers[i];
            trackers.RemoveAt(i);
            return;
        }
    }
}

bool EntityWaypointManager::IsMonitored(const Entity& entity)
{
    return FindTracker(entity) != nullptr;
}

EntityWaypointTracker* EntityWaypointManager::FindTracker(const Entity& entity)
{
    for (EntityWaypointTracker* tracker : state().trackers)
        if (&tracker->GetEntity() == &entity)
            return tracker;
    return nullptr;
}

void EntityWaypointManager::RemoveEntity(const Entity& entity)
{
    // Comes before the physics checks, so an entity without physics or waypoint locators still
    // loses its tracker.
    StopMonitoringEntity(entity);
    const PhysicsEntity* physics = entity.GetPhysics();
    if (!physics)
        return;
    std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>> locators;
    physics->GetActorLocatorsWithFlags(locators, PhysicsLocatorFlag::kWaypoint);
    if (locators.empty())
        return;
    std::vector<int32_t> ids;
    for (const auto& entry : locators)
        ids.push_back(entry.second->id);
    TavArray<EntityWaypointSet*>& sets = state().sets;
    // Runs backwards so that a removal leaves the indices still to be visited alone.
    for (uint32_t i = sets.GetCount(); i-- > 0;) {
        if (!MadeFrom(*sets[i], ids))
            continue;
        EntityWaypointSet* set = sets[i];
        sets.RemoveAt(i);
        DestroySet(set);
    }
}

void EntityWaypointManager::Update(float)
{
    State& s = state();
    if (s.trackers.IsEmpty())
        return;
    const int64_t now = Now();
    for (EntityWaypointTracker* tracker : s.trackers) {
        Entity& entity = tracker->GetEntity();
        // Every entity writes one target point (its position by default).
        QMP::Vector3 target;
        bool valid = true;
        entity.GetTargetPoint(&target, &valid);
        if (!valid)
            continue;
        for (EntityWaypointTracker::Progress& progress : tracker->GetProgress()) {
            // Completed at 100, the set is ignored at 102, as 2 is not more than 2, and watched
            // again at 103.
            if (!(now - progress.lastCompletion > kCooldownSeconds))
                continue;
            EntityWaypointSet& set = *progress.set;
            const int32_t total = static_cast<int32_t>(set.waypoints.GetCount());
            // Keeps the index below in range; an empty set is passed over here.
            if (progress.passed >= total)
                continue;
            EntityWaypoint& next = set.waypoints[static_cast<uint32_t>(progress.passed)];
            const float point[3] = {target.x, target.y, target.z};
            bool wasInside = false;
            // Counts when the point is inside and the waypoint's flag was still clear, so staying
            // inside the waypoint of a one-waypoint set does not finish it again. A step advances
            // a record by one waypoint at most.
            if (next.TestPoint(point, kMargin, &wasInside) && !wasInside)
                ++progress.passed;
            if (progress.passed < total)
                continue;
            GameEventString setName(set.name);
            GameEventString entityName(entity.GetName());
            GameEvents::Broadcast2(kEventWaypointsCompleted, &setName, &entityName);
            // A set's waypoints come from one entity, so the first one's actor leads to the owner
            // to reward.
            const PhysicsEntity* owner = set.waypoints[0].GetActor()->entity;
            if (owner && owner->GetOwner())
                owner->GetOwner()->RewardUse();
            // Back to the first waypoint; the cooldown counts from the time read at the start of
            // this step.
            progress.passed = 0;
            progress.lastCompletion = now;
        }
    }
}

const TavArray<EntityWaypointSet*>& EntityWaypointManager::GetSets()
{
    return state().sets;
}
