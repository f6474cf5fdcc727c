#pragma once

// What the objects above the world change on an actor's shapes, and read
// of one shape, in plain words and numbers: the collision filter words both
// filter data (the simulation's and the queries') carry, the size of a
// sphere shape, a shape's pose in its actor, its actor and the world's
// record of it. Each call reads the actor's shapes in the order they were
// added. Main thread, while the scene does not step.

#include <cstdint>
#include <span>

struct PhysicsBuildContext;

namespace platform::physics {
class Material;
class RigidActor;
class Shape;
} // namespace platform::physics

namespace ShapeFilters {

// Word 1 (the collision mask) of both filter data of the actor's first
// maxShapes shapes becomes (word1 & keep) | set.
void SetMaskBits(platform::physics::RigidActor& actor, uint32_t maxShapes, uint32_t keep, uint32_t set);

// ORs bits into word 3 (the collision group) of both filter data of the
// actor's first maxShapes shapes.
void OrGroupBits(platform::physics::RigidActor& actor, uint32_t maxShapes, uint32_t bits);

// Sets (or clears) bits in word 3 of both filter data of the actor's first
// maxShapes shapes.
void SetGroupBits(platform::physics::RigidActor& actor, uint32_t maxShapes, uint32_t bits, bool set);

// Sets (or clears) bits of one shape's words: word 0 of both filter data
// and word 3 of the simulation's.
void SetShapeBits(platform::physics::Shape& shape, uint32_t word0Bits, uint32_t simulationWord3Bits, bool set);

// A new material without friction or bounce, of the context's physics
// (null without one). The physics owns it.
platform::physics::Material* CreateFrictionlessMaterial(const PhysicsBuildContext& context);
// The shape takes the material (when given), then ORs bits into word 1 of
// its query filter data and of its simulation filter data, in that order.
void SetMaterialAndMaskBits(platform::physics::Shape& shape, platform::physics::Material* material, uint32_t bits);

// When the actor's first shape is a box: its pose in the actor (position,
// unit quaternion x, y, z, w) and its half extents, and true; false and the
// outputs untouched otherwise.
bool FirstBox(const platform::physics::RigidActor& actor, float outPosition[3], float outRotation[4],
              float outHalfExtents[3]);

// Word 3 (the collision group) of the shape's simulation filter data.
uint32_t SimulationWord3(const platform::physics::Shape& shape);

// The actor the shape belongs to (null: none yet), and the world's record
// of the shape (its user data; null: none).
platform::physics::RigidActor* ActorOf(const platform::physics::Shape& shape);
void* UserDataOf(const platform::physics::Shape& shape);

// The shape's pose in its actor (position, unit quaternion x, y, z, w).
void GetLocalPose(const platform::physics::Shape& shape, float outPosition[3], float outRotation[4]);

// The pose in the actor (position, unit quaternion x, y, z, w) of its first
// shape, whatever its kind; false and the outputs untouched when it has none.
bool FirstShapePose(const platform::physics::RigidActor& actor, float outPosition[3], float outRotation[4]);

// The radius of the actor's shape at that index when it is a sphere; 0 for
// any other shape or none.
float SphereRadius(const platform::physics::RigidActor& actor, uint32_t index);

// The actor's shapes in the order they were added, at most out.size():
// how many were written.
uint32_t ShapesOf(const platform::physics::RigidActor& actor, std::span<platform::physics::Shape*> out);
// ORs bits into word 3 of one shape's query filter data, then of its
// simulation filter data.
void OrShapeGroupBits(platform::physics::Shape& shape, uint32_t bits);
// Sets or clears `first`, then sets or clears `second`, in word 1 of one
// shape's simulation filter data, then of its query filter data.
void SetShapeMaskBits(platform::physics::Shape& shape, uint32_t first, bool firstOn, uint32_t second, bool secondOn);

// Whether the actor's first shape is a sphere.
bool FirstIsSphere(const platform::physics::RigidActor& actor);

// When the actor's first shape is a sphere: it takes the radius and sits at
// the offset from the actor (unturned), and true. Any other first shape (or
// none) is left as it was.
bool ResizeFirstSphere(platform::physics::RigidActor& actor, float radius, const float offset[3]);

// When the actor's first shape is a sphere: its radius and its offset from
// the actor are multiplied by scale, and true. Any other first shape (or
// none) is left as it was.
bool ScaleFirstSphere(platform::physics::RigidActor& actor, float scale);

// The actor's first maxShapes (at most 32) shapes take the scene's default
// material, or the frictionless one: false, nothing changed, when that
// material is missing.
bool SetSurface(platform::physics::RigidActor& actor, uint32_t maxShapes, bool frictionless);

} // namespace ShapeFilters
