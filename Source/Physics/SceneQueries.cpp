/*
 * Runs ray casts, box sweeps and bounds or pose reads against the physics scene and hands the
 * results back in plain records and arrays. Each query turns its float arrays into library
 * vectors, collects hits in the library's own type and copies out the parts callers use. The
 * queries that return several hits gather them in a fixed local buffer first, so their result is
 * capped by both that buffer and the caller's span. They differ in how they report an overflow, so
 * check the return value of the one being called.
 */
#include "SceneQueries.h"

#include "platform/physics/Actor.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>

namespace pp = platform::physics;

namespace {

// The most shapes of one actor ShapeBoundsOf reads.
constexpr uint32_t kBoundsShapes = 32;

// Assigning the flags replaces the filter's defaults, so the caller must name every actor kind the
// query should see.
pp::QueryFilter Filter(const CollisionFilterWords& words, uint16_t flags)
{
    pp::QueryFilter filter;
    filter.data.word0 = words.word0;
    filter.data.word1 = words.word1;
    filter.data.word2 = words.word2;
    filter.data.word3 = words.word3;
    filter.flags = flags;
    return filter;
}

// A hit without an actor or shape gives null user data instead of a dereference. The surface
// normal is not carried over.
RayHit Record(const pp::QueryHit& hit)
{
    RayHit out;
    out.actorData = hit.actor ? hit.actor->userData : nullptr;
    out.shapeData = hit.shape ? hit.shape->userData : nullptr;
    out.position[0] = hit.position.x;
    out.position[1] = hit.position.y;
    out.position[2] = hit.position.z;
    out.distance = hit.distance;
    return out;
}

// Lets a sweep touch what it may push: not a shape whose word 2 is all
// ones, only one sharing a bit of word 0.
class TouchingSweepFilter final : public pp::QueryFilterCallback {
public:
    explicit TouchingSweepFilter(uint32_t word0) : m_word0(word0) {}

    // Answering Touch and not Block lets the sweep go on past this shape and collect others. A
    // zero m_word0 switches the word-0 test off. A shape with no word-3 group at all is passed
    // over: word 0 of 0x10 against a mask of 0x10 is a touch only if word 3 is not zero.
    pp::HitType preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t) override
    {
        const pp::FilterData data = shape.queryFilterData();
        if (data.word2 == ~0u || (m_word0 != 0 && (data.word0 & m_word0) == 0))
            return pp::HitType::None;
        return (data.word3 & ~0u) != 0 ? pp::HitType::Touch : pp::HitType::None;
    }
    pp::HitType postFilter(const pp::FilterData&, const pp::QueryHit&) override { return pp::HitType::None; }

private:
    uint32_t m_word0;
};

} // namespace

// Only static actors are tested. On a miss `out` keeps its earlier contents, so read it only after
// a true result.
bool SceneQueries::RaycastFirstStatic(const pp::Scene& scene, const float origin[3], const float unitDir[3],
                                      float length, const CollisionFilterWords& filter, RayHit& out)
{
    pp::QueryHit hit;
    if (!scene.raycastSingle(pp::Vec3(origin[0], origin[1], origin[2]), pp::Vec3(unitDir[0], unitDir[1], unitDir[2]),
                             length, pp::HitFlag::Position | pp::HitFlag::Normal, hit,
                             Filter(filter, pp::QueryFlag::Static)))
        return false;
    out = Record(hit);
    return true;
}

// Tests static and dynamic actors alike and returns the library's own shape pointer, which the
// caller does not own; null means nothing was hit.
pp::Shape* SceneQueries::RaycastFirstShape(const pp::Scene& scene, const float origin[3], const float unitDir[3],
                                           float length, const CollisionFilterWords& filter)
{
    pp::QueryHit hit;
    if (!scene.raycastSingle(pp::Vec3(origin[0], origin[1], origin[2]), pp::Vec3(unitDir[0], unitDir[1], unitDir[2]),
                             length, pp::HitFlag::Default, hit,
                             Filter(filter, pp::QueryFlag::Static | pp::QueryFlag::Dynamic)))
        return nullptr;
    return hit.shape;
}

int32_t SceneQueries::RaycastAll(const pp::Scene& scene, const float origin[3], const float unitDir[3], float length,
                                 const CollisionFilterWords& filter, std::span<RayHit> out)
{
    pp::QueryHit hits[kMaxRayHits];
    // The query may fill no more entries than can be copied out, so the smaller of the two
    // capacities is passed on.
    const size_t room = std::min<size_t>(out.size(), kMaxRayHits);
    bool blocking = false;
    const int32_t count = scene.raycastMultiple(
        pp::Vec3(origin[0], origin[1], origin[2]), pp::Vec3(unitDir[0], unitDir[1], unitDir[2]), length,
        pp::HitFlag::Default, std::span<pp::QueryHit>(hits, room), blocking,
        Filter(filter, pp::QueryFlag::Static | pp::QueryFlag::Dynamic));
    // A negative count means more hits than room, with the buffer full. All of it is still copied:
    // with room for 4, an overflow writes 4 records and returns -1, so the caller can use the
    // records and know that some are missing.
    const size_t written = count < 0 ? room : std::min(static_cast<size_t>(count), room);
    for (size_t i = 0; i < written; ++i)
        out[i] = Record(hits[i]);
    return count < 0 ? -1 : static_cast<int32_t>(written);
}

uint32_t SceneQueries::ShapeBoundsOf(const pp::RigidActor& actor, uint32_t maxShapes, std::span<WorldBox> out)
{
    pp::Shape* shapes[kBoundsShapes] = {};
    // Three caps apply: the caller's wish, the local array and the output span. A wish of 50 with
    // a span of 10 reads 10 shapes; with a span of 64 it reads 32. Shapes past the cap are left
    // out without notice.
    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>({maxShapes, kBoundsShapes, out.size()}));
    const uint32_t count = std::min(actor.getShapes(std::span<pp::Shape*>(shapes, limit)), limit);
    for (uint32_t s = 0; s < count; ++s) {
        const pp::Bounds b = shapes[s]->worldBounds();
        out[s].minimum[0] = b.minimum.x;
        out[s].minimum[1] = b.minimum.y;
        out[s].minimum[2] = b.minimum.z;
        out[s].maximum[0] = b.maximum.x;
        out[s].maximum[1] = b.maximum.y;
        out[s].maximum[2] = b.maximum.z;
    }
    return count;
}

WorldBox SceneQueries::ActorBounds(const pp::RigidActor& actor)
{
    const pp::Bounds b = actor.worldBounds();
    WorldBox out;
    out.minimum[0] = b.minimum.x;
    out.minimum[1] = b.minimum.y;
    out.minimum[2] = b.minimum.z;
    out.maximum[0] = b.maximum.x;
    out.maximum[1] = b.maximum.y;
    out.maximum[2] = b.maximum.z;
    return out;
}

// The local point goes through the actor's whole pose, rotation then translation. The rotation
// given back is the actor's own and does not depend on the point.
void SceneQueries::PointOnActor(const pp::RigidActor& actor, const float local[3], float outWorld[3],
                                float outRotation[4])
{
    const pp::Transform pose = actor.globalPose();
    const pp::Vec3 world = pose.transform(pp::Vec3{local[0], local[1], local[2]});
    outWorld[0] = world.x;
    outWorld[1] = world.y;
    outWorld[2] = world.z;
    outRotation[0] = pose.q.x;
    outRotation[1] = pose.q.y;
    outRotation[2] = pose.q.z;
    outRotation[3] = pose.q.w;
}

const pp::Scene* SceneQueries::SceneOf(const pp::RigidActor* actor)
{
    // Null comes back both for a null actor and for one that is in no scene.
    return actor ? actor->scene() : nullptr;
}

int32_t SceneQueries::SweepBoxAll(const pp::Scene& scene, const float halfExtents[3], const float position[3],
                                  const float rotation[4], const float unitDir[3], float distance, uint32_t word0,
                                  std::span<SweepHit> out)
{
    pp::QueryHit hits[kMaxSweepHits];
    const size_t room = std::min<size_t>(out.size(), kMaxSweepHits);
    // The flags keep the library's defaults here; only word 0 of the filter data is set.
    pp::QueryFilter filter;
    filter.data.word0 = word0;
    bool blocking = false;
    int32_t count = scene.sweepMultiple(
        pp::BoxGeometry{pp::Vec3(halfExtents[0], halfExtents[1], halfExtents[2])},
        pp::Transform(pp::Vec3(position[0], position[1], position[2]),
                      pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3])),
        pp::Vec3(unitDir[0], unitDir[1], unitDir[2]), distance, pp::HitFlag::Default | pp::HitFlag::InitialOverlap,
        std::span<pp::QueryHit>(hits, room), blocking, filter);
    // An overflow is reported as a full buffer, unlike RaycastAll's -1. A result equal to the room
    // may therefore mean exactly that many hits or more.
    if (count < 0)
        count = static_cast<int32_t>(room);
    for (int32_t h = 0; h < count; ++h) {
        const pp::QueryHit& hit = hits[h];
        SweepHit& to = out[static_cast<size_t>(h)];
        to.actor = hit.actor;
        to.position[0] = hit.position.x;
        to.position[1] = hit.position.y;
        to.position[2] = hit.position.z;
        to.distance = hit.distance;
    }
    return count;
}

int32_t SceneQueries::SweepBoxTouching(const pp::Scene& scene, const float halfExtents[3], const float position[3],
                                       const float rotation[4], const float unitDir[3], float distance, uint32_t word0,
                                       std::span<SweepHit> out)
{
    pp::QueryHit hits[kMaxSweepHits];
    const size_t room = std::min<size_t>(out.size(), kMaxSweepHits);
    pp::QueryFilter filter;
    filter.data.word0 = word0;
    // Only dynamic actors are swept. PreFilter is what makes the scene call TouchingSweepFilter;
    // without it the callback's rules would not be applied.
    filter.flags = pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    TouchingSweepFilter callback(word0);
    bool blocked = false;
    const int32_t count = scene.sweepMultiple(
        pp::BoxGeometry{pp::Vec3{halfExtents[0], halfExtents[1], halfExtents[2]}},
        pp::Transform(pp::Vec3(position[0], position[1], position[2]),
                      pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3])),
        pp::Vec3(unitDir[0], unitDir[1], unitDir[2]), distance,
        pp::HitFlag::Position | pp::HitFlag::Normal | pp::HitFlag::Distance | pp::HitFlag::InitialOverlap |
            pp::HitFlag::InitialOverlapKeep,
        std::span<pp::QueryHit>(hits, room), blocked, filter, &callback);
    for (int32_t h = 0; h < count; ++h) {
        SweepHit& to = out[static_cast<size_t>(h)];
        // The raw actor pointer is passed on, not its user data as in the ray records, and it is
        // not owned by the caller.
        to.actor = hits[h].actor;
        to.position[0] = hits[h].position.x;
        to.position[1] = hits[h].position.y;
        to.position[2] = hits[h].position.z;
        to.distance = hits[h].distance;
    }
    return count;
}
