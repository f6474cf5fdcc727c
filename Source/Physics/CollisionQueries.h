#pragma once

// What the systems below the world ask of the physics scene's collision,
// in the game's own small records: the static level's bounds, a ray cast
// straight down, and the box shapes an actor is made of, placed in the
// world. The navigation's height map and obstacle meshes read the level
// through these, so a change of physics middleware touches the glue only.
//
// Main thread, while the scene does not step.

#include <cstdint>
#include <span>

namespace platform::physics {
class RigidActor;
class Scene;
} // namespace platform::physics

// A box shape where the world holds it: its turn (unit quaternion x, y, z,
// w), its centre and its half extents.
struct PlacedBox {
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float centre[3] = {};
    float halfExtents[3] = {};
};

// The four words of a collision filter, as a query tests them.
struct CollisionFilterWords {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};

namespace CollisionQueries {

// Widens lo/hi to the world bounds of every shape of the scene's static
// actors: at most maxActors actors and maxShapes shapes of each, in the
// order they were added. A scene without static actors leaves them as they
// were.
void MergeStaticShapeBounds(const platform::physics::Scene& scene, uint32_t maxActors, uint32_t maxShapes,
                            float lo[3], float hi[3]);

// Where a ray cast straight down from origin first meets a shape whose
// query words the filter lets through: its height. False when it meets
// nothing within length metres.
bool RaycastDownHeight(const platform::physics::Scene& scene, const float origin[3], float length,
                       const CollisionFilterWords& filter, float& height);

// The actor's box shapes among its first maxShapes shapes, each placed by
// the actor's pose and its own; other shapes are left out. Writes at most
// out.size() and answers how many it wrote.
uint32_t PlacedBoxesOf(const platform::physics::RigidActor& actor, uint32_t maxShapes, std::span<PlacedBox> out);

// The world-aligned bounds of a placed box whose half extents are each
// raised to at least minHalf's.
void PlacedBoxBounds(const PlacedBox& box, const float minHalf[3], float lo[3], float hi[3]);

} // namespace CollisionQueries
