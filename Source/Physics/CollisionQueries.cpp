/*
 * Translates between the physics scene and plain float records for bounds, downward rays and box
 * shapes. The two functions that list shapes read them into fixed stack arrays, so a caller's
 * limit is capped at 64 and nothing is allocated here for the lists. PlacedBoxesOf produces
 * world-placed boxes, and PlacedBoxBounds turns such a box into an axis-aligned one without
 * needing the scene. No state is kept between calls.
 */
#include "CollisionQueries.h"

#include "platform/physics/Actor.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <variant>

namespace pp = platform::physics;

namespace {

// The most shapes of one actor any query here reads; callers ask for fewer.
constexpr uint32_t kShapeBuffer = 64;
// The most static actors read at once.
constexpr uint32_t kActorBuffer = 64;

} // namespace

// lo and hi are read as well as written, so the caller must seed them, either with an inverted
// range or with bounds that are to be enlarged.
void CollisionQueries::MergeStaticShapeBounds(const pp::Scene& scene, uint32_t maxActors, uint32_t maxShapes,
                                              float lo[3], float hi[3])
{
    pp::Actor* actors[kActorBuffer] = {};
    const uint32_t actorLimit = std::min(maxActors, kActorBuffer);
    const uint32_t count = scene.getActors(pp::ActorTypeFlag::Static, std::span<pp::Actor*>(actors, actorLimit));
    // Tested against both the answered count and the room given, so that a count above the array's
    // size could not lead to reading past it.
    for (uint32_t a = 0; a < count && a < actorLimit; ++a) {
        // Entries that are not rigid actors have no shape list to read and are passed over; they
        // still use up a place within maxActors.
        const pp::RigidActor* rigid = dynamic_cast<const pp::RigidActor*>(actors[a]);
        if (!rigid)
            continue;
        pp::Shape* shapes[kShapeBuffer] = {};
        const uint32_t shapeLimit = std::min(maxShapes, kShapeBuffer);
        const uint32_t shapeCount = rigid->getShapes(std::span<pp::Shape*>(shapes, shapeLimit));
        for (uint32_t s = 0; s < shapeCount && s < shapeLimit; ++s) {
            const pp::Bounds b = shapes[s]->worldBounds();
            const float bmin[3] = {b.minimum.x, b.minimum.y, b.minimum.z};
            const float bmax[3] = {b.maximum.x, b.maximum.y, b.maximum.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], bmin[k]);
                hi[k] = std::max(hi[k], bmax[k]);
            }
        }
    }
}

// height is written only on a hit, so the caller's value survives a miss.
bool CollisionQueries::RaycastDownHeight(const pp::Scene& scene, const float origin[3], float length,
                                         const CollisionFilterWords& words, float& height)
{
    pp::QueryFilter filter;
    filter.data.word0 = words.word0;
    filter.data.word1 = words.word1;
    filter.data.word2 = words.word2;
    filter.data.word3 = words.word3;
    pp::QueryHit hit;
    if (!scene.raycastSingle(pp::Vec3(origin[0], origin[1], origin[2]), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                             pp::HitFlag::Position, hit, filter))
        return false;
    // This is the world height of the hit, not the distance travelled: from y = 10 onto a floor at
    // y = 3 it gives 3, not 7.
    height = hit.position.y;
    return true;
}

// maxShapes limits the shapes looked at, before the boxes are picked out. With a limit of 4 and
// the shapes sphere, box, box, capsule, two boxes are written, and a fifth shape is not seen even
// if it is a box.
uint32_t CollisionQueries::PlacedBoxesOf(const pp::RigidActor& actor, uint32_t maxShapes, std::span<PlacedBox> out)
{
    pp::Shape* shapes[kShapeBuffer] = {};
    const uint32_t shapeLimit = std::min(maxShapes, kShapeBuffer);
    const uint32_t shapeCount = actor.getShapes(std::span<pp::Shape*>(shapes, shapeLimit));
    const pp::Transform pose = actor.globalPose();
    uint32_t written = 0;
    for (uint32_t s = 0; s < shapeCount && s < shapeLimit && written < out.size(); ++s) {
        // Held in a local because the box pointer below points into this variant and is used until
        // the end of the pass.
        const pp::Geometry geometry = shapes[s]->geometry();
        const pp::BoxGeometry* box = std::get_if<pp::BoxGeometry>(&geometry);
        if (!box)
            continue;
        // The order matters: the shape's local pose applies first, then the actor's pose carries
        // the result into the world.
        const pp::Transform world = pose * shapes[s]->localPose();
        PlacedBox& placed = out[written++];
        placed.rotation[0] = world.q.x;
        placed.rotation[1] = world.q.y;
        placed.rotation[2] = world.q.z;
        placed.rotation[3] = world.q.w;
        placed.centre[0] = world.p.x;
        placed.centre[1] = world.p.y;
        placed.centre[2] = world.p.z;
        placed.halfExtents[0] = box->halfExtents.x;
        placed.halfExtents[1] = box->halfExtents.y;
        placed.halfExtents[2] = box->halfExtents.z;
    }
    return written;
}

void CollisionQueries::PlacedBoxBounds(const PlacedBox& box, const float minHalf[3], float lo[3], float hi[3])
{
    const pp::Transform world(pp::Vec3(box.centre[0], box.centre[1], box.centre[2]),
                              pp::Quat{box.rotation[0], box.rotation[1], box.rotation[2], box.rotation[3]});
    // The minimum applies along the box's own axes, before it is turned. A plate with a half
    // thickness of 0.01 and a minimum of 0.1 is treated as 0.1 thick on that axis, whichever way
    // it faces.
    const pp::Vec3 half(std::max(box.halfExtents[0], minHalf[0]), std::max(box.halfExtents[1], minHalf[1]),
                        std::max(box.halfExtents[2], minHalf[2]));
    for (int k = 0; k < 3; ++k) {
        // An inverted range, so that the first corner replaces both ends. Whatever lo and hi held
        // before is discarded, unlike in MergeStaticShapeBounds.
        lo[k] = 1e30f;
        hi[k] = -1e30f;
    }
    for (int corner = 0; corner < 8; ++corner) {
        // Each of the three low bits of the counter picks the sign on one axis, so 0 to 7 visits
        // every corner once. Corner 5 (binary 101) is +x, -y, +z.
        const pp::Vec3 local((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                             (corner & 4) ? half.z : -half.z);
        // All corners are needed because a turned box reaches further than its half extents: a
        // unit half extent cube turned 45 degrees about y spans about -1.414 to 1.414 in x and z.
        const pp::Vec3 p = world.transform(local);
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
}
