/*
 * Keeps the navigation in step with the objects of the world through the current NavObstacleSink.
 * A static object contributes a mesh of placed boxes when its component is constructed; a movable
 * one holds an obstacle reference in m_obstacle, where 0 means none. Construction, Update,
 * AddObstacle and RebuildAll all place through PlaceObstacle, which measures the object afresh.
 * Components register in g_components, which RebuildAll walks, and the installed state query
 * decides whether a new component changes the navigation at once or leaves that for later.
 */
#include "DynamicObject/NavigationComponent.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "NavObstacleSink.h"
#include "Pathfinder.h"

#include "platform/physics/RigidActor.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pp = platform::physics;

namespace {

TavArray<NavigationComponent*> g_components;
NavigationComponent::GameStateQuery g_gameState = nullptr;

// Without an installed query this is false, so a new movable component gets its obstacle from
// RebuildAll or its first Update instead of its constructor.
bool InMainState()
{
    return g_gameState && g_gameState() == NavigationComponent::kMainGameState;
}

} // namespace

void NavigationComponent::SetGameStateQuery(GameStateQuery query)
{
    g_gameState = query;
}

const TavArray<NavigationComponent*>& NavigationComponent::GetAll()
{
    return g_components;
}

bool NavigationComponent::GetObjectBounds(const DynamicObject& object, float outMin[3], float outMax[3])
{
    const PhysicsEntity* physics = object.GetPhysics();
    if (!physics)
        return false;
    // A fixed buffer: the per-frame update allocates nothing.
    std::array<pp::RigidActor*, kMaxBoundsActors> actors{};
    const uint32_t count = physics->GetActors(actors);
    if (count == 0)
        return false;
    // The box starts inside out so that the first actor sets both corners. This relies on world
    // coordinates staying within 10000 of the origin.
    float lo[3] = {10000.0f, 10000.0f, 10000.0f};
    float hi[3] = {-10000.0f, -10000.0f, -10000.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const pp::Bounds bounds = actors[i]->worldBounds();
        const float bmin[3] = {bounds.minimum.x, bounds.minimum.y, bounds.minimum.z};
        const float bmax[3] = {bounds.maximum.x, bounds.maximum.y, bounds.maximum.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], bmin[k]);
            hi[k] = std::max(hi[k], bmax[k]);
        }
    }
    std::copy(lo, lo + 3, outMin);
    std::copy(hi, hi + 3, outMax);
    return true;
}

NavigationComponent::NavigationComponent(DynamicObject* object, const NavData& navData)
    : m_object(object), m_navData(&navData)
{
    // The root position stands in for the bounds' centre until the first measurement. If the two
    // lie further apart than the move threshold, the first Update with awake bodies replaces the
    // obstacle once.
    if (m_object && m_object->GetPhysics()) {
        const pp::Vec3 root = m_object->GetPhysics()->GetRootPosition();
        m_lastCentre[0] = root.x;
        m_lastCentre[1] = root.y;
        m_lastCentre[2] = root.z;
    }
    const bool mainState = InMainState();
    if (m_navData->isStatic) {
        NavObstacleSink* sink = NavObstacleSink::GetCurrent();
        if (sink) {
            std::array<pp::RigidActor*, kMaxBoundsActors> actors{};
            const uint32_t count = m_object && m_object->GetPhysics() ? m_object->GetPhysics()->GetActors(actors) : 0;
            // Built once, when a static object is made: not a per-frame path.
            std::vector<PlacedBox> boxes;
            PlacedBox actorBoxes[NavObstacleSink::kMaxObstacleShapesPerActor];
            for (uint32_t a = 0; a < count && a < NavObstacleSink::kMaxObstacleActors; ++a) {
                if (!actors[a])
                    continue;
                const uint32_t n =
                    CollisionQueries::PlacedBoxesOf(*actors[a], NavObstacleSink::kMaxObstacleShapesPerActor, actorBoxes);
                // actorBoxes is reused for the next actor, so its n filled entries are copied out
                // before the loop goes on.
                boxes.insert(boxes.end(), actorBoxes, actorBoxes + n);
            }
            sink->BuildObstacleMesh(boxes, nullptr, m_mesh);
        }
        float lo[3];
        float hi[3];
        if (sink && m_object && GetObjectBounds(*m_object, lo, hi)) {
            // Tiles lie in the ground plane, so world x and z are passed and the mesh's tile "Y"
            // range holds world z. The range is stored interleaved, minimum then maximum for each
            // axis, while the two calls yield one corner each.
            sink->GetTileCoordinates(lo[0], lo[2], &m_tileRange[0], &m_tileRange[2]);
            sink->GetTileCoordinates(hi[0], hi[2], &m_tileRange[1], &m_tileRange[3]);
            m_mesh.tileMinX = m_tileRange[0];
            m_mesh.tileMaxX = m_tileRange[1];
            m_mesh.tileMinY = m_tileRange[2];
            m_mesh.tileMaxY = m_tileRange[3];
            // Outside the main state the world is being populated: its
            // population rebuilds the whole navigation once at the end.
            if (mainState)
                sink->RebuildTiles(m_tileRange[0], m_tileRange[1], m_tileRange[2], m_tileRange[3]);
        }
    } else if (mainState) {
        PlaceObstacle(0);
    }
    g_components.PushBack(this);
}

NavigationComponent::~NavigationComponent()
{
    for (uint32_t i = 0; i < g_components.GetCount(); ++i) {
        if (g_components[i] == this) {
            g_components.RemoveAt(i);
            break;
        }
    }
    // Static components are included, because AddObstacle does not test isStatic and may have
    // given one an obstacle. The nav data is read just below, so it must still exist at this
    // point.
    LiftObstacle(0);
    if (m_navData->isStatic) {
        if (NavObstacleSink* sink = NavObstacleSink::GetCurrent())
            sink->RemoveInputMesh(m_mesh);
    }
}

// Overwrites m_obstacle without removing what it referred to, so callers make sure it is 0 first.
// On an early return it stays 0 and a later Update tries again.
void NavigationComponent::PlaceObstacle(int32_t updateMesh)
{
    float lo[3];
    float hi[3];
    // An object without bodies has no bounds to block the way with.
    if (!m_object || !GetObjectBounds(*m_object, lo, hi))
        return;
    const float size[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    // The spec's offset shifts the obstacle only. Update compares centres without it, so the
    // offset never counts as movement.
    const float centre[3] = {lo[0] + size[0] * 0.5f + m_navData->offset[0], lo[1] + size[1] * 0.5f + m_navData->offset[1],
                             lo[2] + size[2] * 0.5f + m_navData->offset[2]};
    NavObstacleSink* sink = NavObstacleSink::GetCurrent();
    if (!sink)
        return;
    if (m_navData->shapeType == NavData::kCylinder) {
        // Without a radius from the data, the wider horizontal side decides: bounds of 2 x 1 x 3
        // give a cylinder of height 1 and radius 1.5.
        const float radius = m_navData->radius > 0.0f ? m_navData->radius : std::max(size[0], size[2]) * 0.5f;
        m_obstacle = sink->AddObstacle(centre, size[1], radius, updateMesh);
    } else {
        m_obstacle = sink->AddBoxObstacle(centre, size[0], size[1], size[2], updateMesh);
    }
}

void NavigationComponent::LiftObstacle(int32_t updateMesh)
{
    if (!m_obstacle)
        return;
    if (NavObstacleSink* sink = NavObstacleSink::GetCurrent())
        sink->RemoveObstacle(m_obstacle, updateMesh);
    // Cleared even when there is no sink, so the component never holds a reference it believes to
    // be live after this call.
    m_obstacle = 0;
}

void NavigationComponent::AddObstacle(int32_t updateMesh)
{
    // A second placement would leave the first obstacle behind unowned.
    LiftObstacle(updateMesh);
    PlaceObstacle(updateMesh);
}

void NavigationComponent::RemoveObstacle(int32_t updateMesh)
{
    LiftObstacle(updateMesh);
}

// Lifting and placing happen in one call: a moved object loses its old obstacle in the middle and
// gets the new one at the end.
void NavigationComponent::Update(float)
{
    if (!m_object)
        return;
    if (m_suspended) {
        LiftObstacle(0);
        return;
    }
    // Bodies at rest have not moved since their bounds were last taken.
    const PhysicsEntity* physics = m_object->GetPhysics();
    float lo[3];
    float hi[3];
    if (physics && !physics->IsAtRest() && GetObjectBounds(*m_object, lo, hi)) {
        const float centre[3] = {lo[0] + (hi[0] - lo[0]) * 0.5f, lo[1] + (hi[1] - lo[1]) * 0.5f,
                                 lo[2] + (hi[2] - lo[2]) * 0.5f};
        const float d[3] = {centre[0] - m_lastCentre[0], centre[1] - m_lastCentre[1], centre[2] - m_lastCentre[2]};
        // A shift of 0.05 m gives 0.0025 and is ignored; 0.06 m gives 0.0036 and replaces the
        // obstacle. m_lastCentre changes only on this branch, so slow drift adds up until it
        // crosses the threshold.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kMoveThresholdSquared) {
            if (m_obstacle) {
                LiftObstacle(0);
                Pathfinder::MarkNavigationChanged();
            }
            std::copy(centre, centre + 3, m_lastCentre);
        }
    }
    // Serves an object that has just moved, one back from suspension, and one whose earlier
    // placement did not succeed.
    if (!m_obstacle && !m_navData->isStatic)
        PlaceObstacle(0);
}

void NavigationComponent::RebuildAll()
{
    if (NavObstacleSink* sink = NavObstacleSink::GetCurrent())
        sink->RebuildNavigation();
    // The rebuild made a new tile cache: the old references are gone with
    // it, so every movable object gets a fresh obstacle.
    for (NavigationComponent* component : g_components) {
        if (component->m_navData->isStatic || !component->m_object)
            continue;
        // Zeroed directly and not through LiftObstacle, which would hand a reference from the old
        // tile cache to the new one. Suspended components get an obstacle here too, and their next
        // Update lifts it.
        component->m_obstacle = 0;
        component->PlaceObstacle(0);
    }
}
