#pragma once

// What the camera and the touch code ask of the physics scene, in the
// game's own small records: what a ray meets first or at all, and where an
// actor's shapes sit in the world. A hit names what it met by the actor's
// and the shape's user data (the world's records of them), never by the
// physics' own objects.
//
// Main thread, while the scene does not step.

#include "CollisionQueries.h"

#include <cstdint>
#include <span>

namespace platform::physics {
class RigidActor;
class Scene;
class Shape;
} // namespace platform::physics

// One place a ray met a shape.
struct RayHit {
    void* actorData = nullptr; // the actor's user data; null: none
    void* shapeData = nullptr; // the shape's user data; null: none
    float position[3] = {};    // world metres
    float distance = 0.0f;     // metres along the ray from its origin
};

// One shape a swept box met.
struct SweepHit {
    platform::physics::RigidActor* actor = nullptr; // what it met; null: none
    float position[3] = {};                          // world metres
    float distance = 0.0f;                           // metres along the sweep; 0 for a start overlap
};

// The world-aligned box a shape fills.
struct WorldBox {
    float minimum[3] = {};
    float maximum[3] = {};
};

namespace SceneQueries {

// The most hits RaycastAll reports at once; a longer output gets no more.
inline constexpr uint32_t kMaxRayHits = 64;
// The most hits SweepBoxAll reports at once.
inline constexpr uint32_t kMaxSweepHits = 128;

// The first static shape whose query words the filter lets through along
// the ray (unit direction) within length metres: true and the hit; false
// and `out` as it was when there is none.
bool RaycastFirstStatic(const platform::physics::Scene& scene, const float origin[3], const float unitDir[3],
                        float length, const CollisionFilterWords& filter, RayHit& out);

// The first static or dynamic shape whose query words the filter lets
// through along the ray (unit direction) within length metres; null when
// there is none.
platform::physics::Shape* RaycastFirstShape(const platform::physics::Scene& scene, const float origin[3],
                                            const float unitDir[3], float length, const CollisionFilterWords& filter);

// Every static and dynamic shape the filter lets through along the ray
// within length metres, nearest first: how many were written, or -1 when
// there were more than out.size() (what out then holds is not set).
int32_t RaycastAll(const platform::physics::Scene& scene, const float origin[3], const float unitDir[3], float length,
                   const CollisionFilterWords& filter, std::span<RayHit> out);

// The world boxes of the actor's first maxShapes shapes, in the order they
// were added: at most out.size(), and how many were written.
uint32_t ShapeBoundsOf(const platform::physics::RigidActor& actor, uint32_t maxShapes, std::span<WorldBox> out);

// The scene the actor is in; null for none (or no actor).
const platform::physics::Scene* SceneOf(const platform::physics::RigidActor* actor);

// Every shape whose query word 0 shares a bit with the filter's that a box
// (half extents, world position and unit-quaternion turn) meets when swept
// along a unit direction for distance metres, shapes it starts in
// included: how many were written (at most out.size() and kMaxSweepHits), a
// full output counting as full.
int32_t SweepBoxAll(const platform::physics::Scene& scene, const float halfExtents[3], const float position[3],
                    const float rotation[4], const float unitDir[3], float distance, uint32_t word0,
                    std::span<SweepHit> out);

// As SweepBoxAll against dynamic shapes only, each hit touching (the sweep
// goes on through it) and kept when it starts inside: a shape whose query
// word 2 is all ones is left out, and so is one whose word 0 shares no bit
// with word0 (when word0 is not 0). Hits carry position, normal and
// distance. The physics' own count: -1 when there were more hits than room
// (none written then), else how many were written.
int32_t SweepBoxTouching(const platform::physics::Scene& scene, const float halfExtents[3], const float position[3],
                         const float rotation[4], const float unitDir[3], float distance, uint32_t word0,
                         std::span<SweepHit> out);

// The world box the whole actor fills (all its shapes).
WorldBox ActorBounds(const platform::physics::RigidActor& actor);

// Where a point fixed on the actor (in the actor's own frame, metres) is in
// the world now, and the actor's rotation (x, y, z, w).
void PointOnActor(const platform::physics::RigidActor& actor, const float local[3], float outWorld[3],
                  float outRotation[4]);

} // namespace SceneQueries
