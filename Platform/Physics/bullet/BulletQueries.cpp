/*
 * Answers raycasts, sweeps and overlaps, against a whole scene or against one given geometry. A
 * scene query collects the objects whose broadphase boxes it meets, then runQuery filters their
 * shapes and hands the remaining ones to an exact test passed in as a lambda. The accepted hits
 * gather in a scratch list, from which the closest is picked or the full set is written out. The
 * one-geometry queries skip broadphase and filters and go straight to the same exact tests,
 * rayAgainst and sweepAgainst. Both kinds keep their Bullet query shapes between calls, so a shape
 * pointer must not be held past the query that asked for it.
 */
#include "bullet/BulletInternal.h"

#include "internal/QueryResults.h"
#include "platform/physics/GeometryQueries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace platform::physics::bullet {

namespace {

// Null for an object that has no actor attached; runQuery skips such objects.
BulletActor* actorOf(const btCollisionObject* object)
{
    return static_cast<BulletActor*>(object->getUserPointer());
}

// The constructor fills the base class fields that Bullet's tree walk reads for its ray against
// box test, so they must be set before the collector is handed to rayTest.
struct RayCollector final : btBroadphaseRayCallback
{
    std::vector<btCollisionObject*>& out;
    RayCollector(const btVector3& from, const btVector3& to, std::vector<btCollisionObject*>& o) : out(o)
    {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i)
        {
            // A zero component gets a huge inverse instead of a division by zero. For direction
            // (0, 0, -1) the inverse is (BT_LARGE_FLOAT, BT_LARGE_FLOAT, -1) and the signs are (0,
            // 0, 1).
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // With dir at unit length this is the ray's length, the furthest a box may lie: from (0,
        // 0, 0) to (3, 4, 0) dir is (0.6, 0.8, 0) and the limit 5.
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The leaves of a broadphase tree that the box overlaps.
struct AabbCollector final : btDbvt::ICollide
{
    std::vector<btCollisionObject*>& out;
    explicit AabbCollector(std::vector<btCollisionObject*>& o) : out(o) {}
    void Process(const btDbvtNode* leaf) override
    {
        // The dbvt broadphase stores its proxy in the leaf, and the proxy in turn carries the
        // collision object.
        const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
        out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
};

// Keeps the closest hit on one shape. Bullet reports a hit only when it lies nearer than
// m_closestHitFraction, so storing the new fraction narrows the search and the last hit reported
// is the closest.
struct RayResult final : btCollisionWorld::RayResultCallback
{
    btVector3 normal{0, 0, 0};
    bool normalInWorld = true;
    int triangle = -1;
    bool hit = false;
    // A ray that meets a triangle from behind passes through it.
    RayResult() { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        hit = true;
        m_closestHitFraction = r.m_hitFraction;
        normal = r.m_hitNormalLocal;
        // Bullet may give the normal in the shape's space or the world's; the flag is kept so that
        // rayAgainst knows whether to rotate it.
        normalInWorld = normalInWorldSpace;
        // Shapes without triangles come with no shape info, which gives face index -1.
        triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// The sweep's counterpart of RayResult, narrowing the search the same way and also keeping the
// point of contact.
struct SweepResult final : btCollisionWorld::ConvexResultCallback
{
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    bool normalInWorld = true;
    int triangle = -1;
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        hit = true;
        m_closestHitFraction = r.m_hitFraction;
        normal = r.m_hitNormalLocal;
        // Despite the field's name, sweepAgainst hands this point on as a world position and
        // applies no pose to it, unlike the normal.
        point = r.m_hitPointLocal;
        normalInWorld = normalInWorldSpace;
        triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// Reduces a narrow phase run to a yes or no. Overriding addContactPoint keeps the points out of
// any manifold, so the test can run with none.
struct OverlapResult final : btManifoldResult
{
    bool overlap = false;
    OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
    {
        // Depth is a signed distance, negative when the shapes penetrate. Shapes that just touch
        // (0) count as overlapping, shapes 0.01 apart do not.
        if (depth <= 0.0f)
            overlap = true;
    }
};

// What an ordinary hit may report. InitialOverlap is left out, so a caller who asks for it does
// not see it set on a hit found further along the way.
constexpr uint16_t kReportedHitFlags = HitFlag::Position | HitFlag::Normal | HitFlag::Distance;

// Casts against one shape at its own pose, which for a body of several shapes is not the object's.
// On a miss out stays untouched. The direction must have unit length for the distances to be true
// lengths.
bool rayAgainst(const Vec3& origin, const Vec3& dir, float distance, btCollisionObject* object,
                const btCollisionShape* shape, const btTransform& pose, uint16_t hitFlags, QueryHit& out)
{
    const btTransform from(btQuaternion::getIdentity(), toBt(origin));
    const btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * distance));
    RayResult r;
    btCollisionWorld::rayTestSingle(from, to, object, shape, pose, r);
    if (!r.hit)
        return false;
    // Only the rotation is applied, since a normal is a direction and must not pick up the pose's
    // translation.
    btVector3 n = r.normalInWorld ? r.normal : pose.getBasis() * r.normal;
    // A zero normal is left as it is; normalizing it would divide by zero.
    if (n.length2() > 0.0f)
        n.normalize();
    // Bullet returns a fraction of the cast: 0.25 of a cast 8 long is a hit at distance 2, and the
    // position follows from that distance.
    out.distance = r.m_closestHitFraction * distance;
    out.position = origin + dir * out.distance;
    out.normal = fromBt(n);
    out.faceIndex = r.triangle;
    out.flags = hitFlags & kReportedHitFlags;
    return true;
}

// Runs Bullet's narrow phase once on a single pair, outside the world's own pair handling, and
// keeps nothing afterwards. Both poses are held by reference in the wrappers, so they must outlive
// the call.
bool overlapping(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info, const btCollisionShape* query,
                 const btTransform& queryPose, const btCollisionObject* object, const btCollisionShape* shape,
                 const btTransform& pose)
{
    // The query shape belongs to no body, yet the algorithms reach a collision object through the
    // wrapper, so a temporary one stands in for it.
    btCollisionObject queryObject;
    queryObject.setCollisionShape(const_cast<btCollisionShape*>(query));
    queryObject.setWorldTransform(queryPose);
    btCollisionObjectWrapper wa(nullptr, query, &queryObject, queryPose, -1, -1);
    btCollisionObjectWrapper wb(nullptr, shape, object, pose, -1, -1);
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    // A pair for which no algorithm is returned counts as apart.
    if (!algorithm)
        return false;
    OverlapResult result(&wa, &wb);
    algorithm->processCollision(&wa, &wb, info, &result);
    // The algorithm was built in memory taken from the dispatcher, so its destructor is called by
    // hand and the block is then given back; a plain delete would not match that allocation.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return result.overlap;
}

// The start pose is tested first: Bullet's casts miss shapes they start in.
bool sweepAgainst(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info, const btConvexShape* swept,
                  const Transform& start, const Vec3& dir, float distance, btCollisionObject* object,
                  const btCollisionShape* shape, const btTransform& pose, uint16_t hitFlags, QueryHit& out)
{
    const btTransform from = toBt(start);
    if (overlapping(dispatcher, info, swept, from, object, shape, pose))
    {
        // A caller who does not ask for start overlaps gets no hit at all from this shape, not
        // even one further along the sweep.
        if (!(hitFlags & HitFlag::InitialOverlap))
            return false;
        out.distance = 0.0f;
        // There is no first point of contact to take a normal from, so the normal points straight
        // back against the motion.
        out.normal = -dir;
        out.position = start.p;
        out.faceIndex = -1;
        // Position is not flagged, because out.position holds just the origin of the start pose
        // and no contact point. The requested hitFlags do not change this set.
        out.flags = HitFlag::InitialOverlap | HitFlag::Normal | HitFlag::Distance;
        return true;
    }
    // The rotation stays that of the start, so the sweep is a pure translation.
    const btTransform to(from.getRotation(), toBt(start.p + dir * distance));
    SweepResult r;
    btCollisionWorld::objectQuerySingle(swept, from, to, object, shape, pose, r, 0.0f);
    if (!r.hit)
        return false;
    btVector3 n = r.normalInWorld ? r.normal : pose.getBasis() * r.normal;
    if (n.length2() > 0.0f)
        n.normalize();
    Vec3 normal = fromBt(n);
    // The reported normal faces against the sweep. Moving along (1, 0, 0), a normal of (0.8, 0.6,
    // 0) has a dot product of 0.8 and becomes (-0.8, -0.6, 0).
    if (normal.dot(dir) > 0.0f)
        normal = -normal;
    out.distance = r.m_closestHitFraction * distance;
    out.position = fromBt(r.point);
    out.normal = normal;
    out.faceIndex = r.triangle;
    out.flags = hitFlags & kReportedHitFlags;
    return true;
}

// The smallest box around both. For a sweep, which does not turn the shape, the union of the start
// and end boxes also covers every pose in between: x from -1 to 1 moved by 10 gives -1 to 11.
Bounds unite(const Bounds& a, const Bounds& b)
{
    return {{std::min(a.minimum.x, b.minimum.x), std::min(a.minimum.y, b.minimum.y),
             std::min(a.minimum.z, b.minimum.z)},
            {std::max(a.maximum.x, b.maximum.x), std::max(a.maximum.y, b.maximum.y),
             std::max(a.maximum.z, b.maximum.z)}};
}

// Guards the casts to btConvexShape in the sweeps: a triangle mesh can be queried against but
// cannot itself be the moving or overlapping shape.
bool isConvexQuery(const Geometry& g)
{
    const GeometryKind k = geometryKind(g);
    return k != GeometryKind::TriangleMesh && isValid(g);
}

} // namespace

// Appends the objects whose broadphase boxes meet the query; the exact test still has to confirm
// them. A non-null rayFrom selects the ray walk, which then needs rayTo as well and ignores the
// box. No filter callback runs in here, so the walk is finished before user code can start another
// query.
void BulletScene::gatherCandidates(const btVector3& aabbMin, const btVector3& aabbMax, const btVector3* rayFrom,
                                   const btVector3* rayTo, std::vector<btCollisionObject*>& out) const
{
    if (rayFrom)
    {
        RayCollector collector(*rayFrom, *rayTo, out);
        m_broadphase->rayTest(*rayFrom, *rayTo, collector);
    }
    else
    {
        // Both of the broadphase's trees, as its own box test walks them,
        // on a stack kept between queries.
        AabbCollector collector(out);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
        for (const btDbvt& set : m_broadphase->m_sets)
            set.collideTVNoStackAlloc(set.m_root, bounds, m_queryStack, collector);
    }
}

// The shape returned belongs either to owned or to the scene's kept shapes. The caller must keep
// owned alive while it uses the pointer and must not free the pointer itself.
const btCollisionShape* BulletScene::queryShape(const Geometry& geometry,
                                                std::unique_ptr<btCollisionShape>& owned) const
{
    // Together with the kind this is the key of a kept shape: a sphere of radius 2 gives (2, 0,
    // 0), a capsule of radius 2 and half height 3 gives (2, 3, 0), a box its half extents.
    Vec3 size;
    const GeometryKind kind = geometryKind(geometry);
    if (const auto* s = std::get_if<SphereGeometry>(&geometry))
        size = Vec3{s->radius, 0.0f, 0.0f};
    else if (const auto* c = std::get_if<CapsuleGeometry>(&geometry))
        size = Vec3{c->radius, c->halfHeight, 0.0f};
    else if (const auto* b = std::get_if<BoxGeometry>(&geometry))
        size = b->halfExtents;
    // A query made from inside another's callback may not replace a shape
    // the outer one still uses.
    if (m_queryDepth > 0 || !(kind == GeometryKind::Sphere || kind == GeometryKind::Capsule ||
                              kind == GeometryKind::Box))
    {
        owned = makeQueryShape(geometry);
        return owned.get();
    }
    // Sizes are compared exactly, so a match can be used as it stands, without resizing.
    for (const CachedQueryShape& cached : m_queryShapes)
        if (cached.shape && cached.kind == kind && cached.size.x == size.x && cached.size.y == size.y &&
            cached.size.z == size.z)
            return cached.shape.get();
    // A probe whose size changes from query to query (a sphere that grows
    // with the speed) takes over the next kept shape of its kind and resizes
    // it where it lies: once each kind in use has one, queries allocate
    // nothing.
    size_t at = m_nextQueryShape;
    // Looks for a slot of the same kind, starting at the next one due and wrapping round: with
    // four slots and the next at 3, the order is 3, 0, 1, 2. If none is found, the slot due next
    // is used, whatever it holds.
    for (size_t i = 0; i < kQueryShapeCacheSize; ++i)
    {
        const size_t n = (m_nextQueryShape + i) % kQueryShapeCacheSize;
        if (m_queryShapes[n].shape && m_queryShapes[n].kind == kind)
        {
            at = n;
            break;
        }
    }
    // Moving past the slot just taken makes later misses rotate through the slots of a kind, so
    // the shape set last is not the first to be overwritten.
    m_nextQueryShape = (at + 1) % kQueryShapeCacheSize;
    CachedQueryShape& slot = m_queryShapes[at];
    // Resizing works only on a shape of the same kind; an empty slot or one of another kind gets a
    // new shape, which frees the old one.
    if (slot.shape && slot.kind == kind && isValid(geometry))
        resizeQueryShape(*slot.shape, geometry);
    else
        slot.shape = makeQueryShape(geometry);
    // Kind and size must follow the shape, or the search above would return it for a size it no
    // longer has.
    slot.kind = kind;
    slot.size = size;
    return slot.shape.get();
}

// The common course of the scene queries. The cheap tests (actor kind, client, flags, filter
// words) come first, then preFilter, the exact test and postFilter, so costly work is spent on few
// shapes. The type starts as defaultType, each filter that runs replaces it, and None drops the
// shape.
template <class ExactTest>
void BulletScene::runQuery(const btVector3& aabbMin, const btVector3& aabbMax, const btVector3* rayFrom,
                           const btVector3* rayTo, uint16_t hitFlags, const QueryFilter& filter,
                           QueryFilterCallback* callback, uint8_t client, HitType defaultType, Scratch& scratch,
                           ExactTest&& test) const
{
    gatherCandidates(aabbMin, aabbMax, rayFrom, rayTo, scratch.objects);
    std::vector<Candidate>& out = scratch.hits;
    for (btCollisionObject* object : scratch.objects)
    {
        BulletActor* actor = actorOf(object);
        if (!actor)
            continue;
        // Whatever is not static, articulation links included, is selected by the Dynamic flag.
        const bool isStatic = actor->actorKind == ActorKind::Static;
        if (!(filter.flags & (isStatic ? QueryFlag::Static : QueryFlag::Dynamic)) || !visibleTo(*actor, client))
            continue;
        // A static actor has one collision object per shape, and the user index says which; other
        // actors have one object for all shapes. With three shapes, a static's object of index 2
        // tests shape 2 alone, a body's object tests 0, 1 and 2. Testing them all for a static
        // would report shapes more than once.
        const size_t first = isStatic ? static_cast<size_t>(object->getUserIndex()) : 0;
        const size_t last = isStatic ? first + 1 : actor->shapes.size();
        for (size_t i = first; i < last; ++i)
        {
            BulletShape& shape = *actor->shapes[i];
            if (!(shape.flags() & ShapeFlag::SceneQuery) || !passesWordTest(filter.data, shape.queryFilterData()))
                continue;
            HitType type = defaultType;
            if ((filter.flags & QueryFlag::PreFilter) && callback)
            {
                type = callback->preFilter(filter.data, shape, hitFlags);
                if (type == HitType::None)
                    continue;
            }
            Candidate c;
            if (!test(object, shape, c.hit))
                continue;
            // Filled in before postFilter, which receives the hit and may want to know whose it
            // is.
            c.hit.shape = &shape;
            c.hit.actor = &actor->self();
            if ((filter.flags & QueryFlag::PostFilter) && callback)
            {
                type = callback->postFilter(filter.data, c.hit);
                if (type == HitType::None)
                    continue;
            }
            c.type = type;
            out.push_back(c);
        }
    }
}

// Hits block by default, and the closest one found is returned.
bool BulletScene::raycastSingle(const Vec3& origin, const Vec3& dir, float distance, uint16_t hitFlags,
                                QueryHit& outHit, const QueryFilter& filter, QueryFilterCallback* callback,
                                uint8_t client) const
{
    const btVector3 from = toBt(origin), to = toBt(origin + dir * distance);
    Scratch scratch(*this);
    std::vector<Candidate>& found = scratch.hits;
    // Only the closest hit matters: later shapes are cast no further than it.
    float reach = distance;
    runQuery(from, to, &from, &to, hitFlags, filter, callback, client, HitType::Block, scratch,
             [&](btCollisionObject* object, const BulletShape& s, QueryHit& hit) {
                 // The hit's distance is a fraction of the shortened reach and so remains a true
                 // length: after a hit at 40 on a ray of 100, a fraction of 0.5 means 20.
                 if (!rayAgainst(origin, dir, reach, object, s.collisionShape(), s.worldTransform(), hitFlags, hit))
                     return false;
                 // With a post filter the hit may still be rejected, and a shape behind it could
                 // then be the answer, so the reach stays at full length. The small minimum keeps
                 // the reach above zero after a hit at distance 0.
                 if (!(filter.flags & QueryFlag::PostFilter))
                     reach = std::max(hit.distance, 1e-6f);
                 return true;
             });
    return pickClosest(found, outHit);
}

// Hits are touches unless a filter says otherwise. Each shape is cast at full distance, because
// hits behind the nearest one are wanted too.
int32_t BulletScene::raycastMultiple(const Vec3& origin, const Vec3& dir, float distance, uint16_t hitFlags,
                                     std::span<QueryHit> outHits, bool& outBlockingHit, const QueryFilter& filter,
                                     QueryFilterCallback* callback, uint8_t client) const
{
    const btVector3 from = toBt(origin), to = toBt(origin + dir * distance);
    Scratch scratch(*this);
    std::vector<Candidate>& found = scratch.hits;
    runQuery(from, to, &from, &to, hitFlags, filter, callback, client, HitType::Touch, scratch,
             [&](btCollisionObject* object, const BulletShape& s, QueryHit& hit) {
                 return rayAgainst(origin, dir, distance, object, s.collisionShape(), s.worldTransform(), hitFlags,
                                   hit);
             });
    return assembleMultiple(found, outHits, outBlockingHit);
}

// Finds the first shape met by a moving convex geometry. A triangle mesh or an invalid geometry
// gives false and leaves outHit alone.
bool BulletScene::sweepSingle(const Geometry& geometry, const Transform& pose, const Vec3& dir, float distance,
                              uint16_t hitFlags, QueryHit& outHit, const QueryFilter& filter,
                              QueryFilterCallback* callback, uint8_t client) const
{
    if (!isConvexQuery(geometry))
        return false;
    std::unique_ptr<btCollisionShape> owned;
    const auto* convex = static_cast<const btConvexShape*>(queryShape(geometry, owned));
    // The broadphase is asked for the box around the whole path, so on a long diagonal sweep many
    // candidates lie off the path and are dropped by the exact test.
    const Bounds b = unite(geometryBounds(geometry, pose), geometryBounds(geometry, {pose.p + dir * distance, pose.q}));
    Scratch scratch(*this);
    std::vector<Candidate>& found = scratch.hits;
    // The null ray pointers select the box walk in gatherCandidates.
    runQuery(toBt(b.minimum), toBt(b.maximum), nullptr, nullptr, hitFlags, filter, callback, client, HitType::Block,
             scratch, [&](btCollisionObject* object, const BulletShape& s, QueryHit& hit) {
                 return sweepAgainst(*m_dispatcher, m_world->getDispatchInfo(), convex, pose, dir, distance, object,
                                     s.collisionShape(), s.worldTransform(), hitFlags, hit);
             });
    return pickClosest(found, outHit);
}

int32_t BulletScene::sweepMultiple(const Geometry& geometry, const Transform& pose, const Vec3& dir, float distance,
                                   uint16_t hitFlags, std::span<QueryHit> outHits, bool& outBlockingHit,
                                   const QueryFilter& filter, QueryFilterCallback* callback, uint8_t client) const
{
    // Set before the early return, so the caller reads a definite value even when the geometry is
    // refused.
    outBlockingHit = false;
    if (!isConvexQuery(geometry))
        return 0;
    std::unique_ptr<btCollisionShape> owned;
    const auto* convex = static_cast<const btConvexShape*>(queryShape(geometry, owned));
    const Bounds b = unite(geometryBounds(geometry, pose), geometryBounds(geometry, {pose.p + dir * distance, pose.q}));
    Scratch scratch(*this);
    std::vector<Candidate>& found = scratch.hits;
    runQuery(toBt(b.minimum), toBt(b.maximum), nullptr, nullptr, hitFlags, filter, callback, client, HitType::Touch,
             scratch, [&](btCollisionObject* object, const BulletShape& s, QueryHit& hit) {
                 return sweepAgainst(*m_dispatcher, m_world->getDispatchInfo(), convex, pose, dir, distance, object,
                                     s.collisionShape(), s.worldTransform(), hitFlags, hit);
             });
    // Touches the sweep starts in are kept only when asked.
    if (!(hitFlags & HitFlag::InitialOverlapKeep))
        std::erase_if(found, [](const Candidate& c) {
            // Blocking hits at the start stay. The touches go before the results are assembled, so
            // they take no room in outHits.
            return (c.hit.flags & HitFlag::InitialOverlap) && c.type == HitType::Touch;
        });
    return assembleMultiple(found, outHits, outBlockingHit);
}

// Returns the number of shapes overlapped, or 0 for a geometry that cannot be used. Whether a
// filter answers Block or Touch makes no difference here; only None removes a shape.
int32_t BulletScene::overlapMultiple(const Geometry& geometry, const Transform& pose, std::span<QueryHit> outHits,
                                     const QueryFilter& filter, QueryFilterCallback* callback, uint8_t client) const
{
    if (!isConvexQuery(geometry))
        return 0;
    std::unique_ptr<btCollisionShape> owned;
    const btCollisionShape* query = queryShape(geometry, owned);
    const btTransform queryPose = toBt(pose);
    const Bounds b = geometryBounds(geometry, pose);
    Scratch scratch(*this);
    std::vector<Candidate>& found = scratch.hits;
    runQuery(toBt(b.minimum), toBt(b.maximum), nullptr, nullptr, 0, filter, callback, client, HitType::Touch, scratch,
             [&](btCollisionObject* object, const BulletShape& s, QueryHit& hit) {
                 // An overlap yields no position, normal or distance, so none is flagged as valid.
                 hit.flags = 0;
                 return overlapping(*m_dispatcher, m_world->getDispatchInfo(), query, queryPose, object,
                                    s.collisionShape(), s.worldTransform());
             });
    // All or nothing: five hits for a span of four return -1 and write none of them.
    if (found.size() > outHits.size())
        return -1;
    for (size_t i = 0; i < found.size(); ++i)
        outHits[i] = found[i].hit;
    return static_cast<int32_t>(found.size());
}

} // namespace platform::physics::bullet

namespace platform::physics::geometry {

using namespace platform::physics::bullet;

namespace {

// Meshes made by a physics without Bullet data cannot be queried.
bool queryable(const Geometry& g)
{
    // Checked first, so that the mesh pointer below is followed only for geometry that passed.
    if (!isValid(g))
        return false;
    if (const auto* t = std::get_if<TriangleMeshGeometry>(&g))
        return static_cast<TriangleMeshData*>(t->mesh)->backend != nullptr;
    return true;
}

// A convex mesh's hull at the scale it was last queried with, kept with the
// mesh (which lives as long as its physics).
struct BulletHullQueryData final : MeshBackendData
{
    // Describes the hull below and means nothing while that is null.
    MeshScale scale;
    std::unique_ptr<btCollisionShape> hull;
};

// An exact comparison, where a false answer costs only a rebuild: a rotation q and its negative
// turn alike but count as different.
bool sameScale(const MeshScale& a, const MeshScale& b)
{
    return a.scale.x == b.scale.x && a.scale.y == b.scale.y && a.scale.z == b.scale.z &&
           a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
           a.rotation.w == b.rotation.w;
}

// What the one-shape queries keep between calls, so that a query repeated
// every step (a body's probe swept at the shape it is about to touch) makes
// its Bullet shapes and its overlap test's dispatcher once: a sphere,
// capsule and box for each side of the query, resized in place, and the
// dispatcher. Queries run on one thread at a time, as the scenes' do.
struct SingleShapeQueries
{
    SingleShapeQueries() : config(smallPools()), dispatcher(&config) {}
    static btDefaultCollisionConstructionInfo smallPools()
    {
        btDefaultCollisionConstructionInfo info;
        // One pair is tested at a time, so a handful of blocks is enough in each pool.
        info.m_defaultMaxPersistentManifoldPoolSize = 8;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 8;
        return info;
    }
    // Side 0 is the query's own shape, side 1 the shape it is tested against.
    const btCollisionShape* shape(int side, const Geometry& geometry, std::unique_ptr<btCollisionShape>& owned)
    {
        int slot = -1;
        if (std::holds_alternative<SphereGeometry>(geometry))
            slot = 0;
        else if (std::holds_alternative<CapsuleGeometry>(geometry))
            slot = 1;
        else if (std::holds_alternative<BoxGeometry>(geometry))
            slot = 2;
        if (slot >= 0)
        {
            // Each side has its own shape, since sweeping a sphere at a sphere needs two sizes at
            // once. The next call for the same side and kind resizes the shape returned here.
            std::unique_ptr<btCollisionShape>& kept = primitives[side][slot];
            if (kept)
                resizeQueryShape(*kept, geometry);
            else
                kept = makeQueryShape(geometry);
            return kept.get();
        }
        if (const auto* m = std::get_if<ConvexMeshGeometry>(&geometry))
        {
            auto* mesh = static_cast<ConvexMeshData*>(m->mesh);
            // The mesh may already carry backend data of another type. The cast then gives null,
            // that data is left in place, and the hull is built into owned below.
            auto* kept = dynamic_cast<BulletHullQueryData*>(mesh->backend.get());
            if (!kept && !mesh->backend)
            {
                mesh->backend = std::make_unique<BulletHullQueryData>();
                kept = static_cast<BulletHullQueryData*>(mesh->backend.get());
            }
            if (kept)
            {
                // One scale is remembered per mesh, so queries that alternate between two scales
                // build the hull each time.
                if (!kept->hull || !sameScale(kept->scale, m->scale))
                {
                    kept->hull = makeCollisionShape(geometry);
                    kept->scale = m->scale;
                }
                return kept->hull.get();
            }
        }
        // Reached by the remaining kinds, triangle meshes among them; this shape lasts only as
        // long as the caller's owned.
        owned = makeCollisionShape(geometry);
        return owned.get();
    }

    std::unique_ptr<btCollisionShape> primitives[2][3];
    // Must stay declared before the dispatcher: members are built in this order and destroyed in
    // reverse, and the dispatcher is built on the configuration's address.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDispatcherInfo dispatchInfo;
};

SingleShapeQueries& singleShapeQueries()
{
    // Built on a thread's first query and kept until that thread ends.
    thread_local SingleShapeQueries queries;
    return queries;
}

} // namespace

bool raycast(const Vec3& origin, const Vec3& dir, const Geometry& geometry, const Transform& pose, float maxDistance,
             uint16_t hitFlags, QueryHit& outHit)
{
    if (!queryable(geometry))
        return false;
    std::unique_ptr<btCollisionShape> owned;
    const btCollisionShape* shape = singleShapeQueries().shape(1, geometry, owned);
    // Bullet's cast wants a collision object to report hits on; this one lives on the stack and
    // never enters a world.
    btCollisionObject object;
    object.setCollisionShape(const_cast<btCollisionShape*>(shape));
    object.setWorldTransform(toBt(pose));
    // Reset once the geometry is accepted, so a miss leaves default values, while a refused
    // geometry leaves outHit as the caller had it.
    outHit = {};
    return rayAgainst(origin, dir, maxDistance, &object, shape, toBt(pose), hitFlags, outHit);
}

// Sweeps one geometry against another without a scene. InitialOverlap is added to whatever the
// caller asks for, so shapes that overlap at the start give a hit at distance 0 and not a miss.
bool sweep(const Vec3& dir, float distance, const Geometry& swept, const Transform& sweptPose,
           const Geometry& geometry, const Transform& pose, QueryHit& outHit, uint16_t hitFlags)
{
    if (!queryable(geometry) || !isConvexQuery(swept))
        return false;
    SingleShapeQueries& queries = singleShapeQueries();
    std::unique_ptr<btCollisionShape> ownedCast;
    std::unique_ptr<btCollisionShape> owned;
    const btCollisionShape* castShape = queries.shape(0, swept, ownedCast);
    const btCollisionShape* shape = queries.shape(1, geometry, owned);
    btCollisionObject object;
    object.setCollisionShape(const_cast<btCollisionShape*>(shape));
    object.setWorldTransform(toBt(pose));
    outHit = {};
    // The start-overlap test runs through the kept small dispatcher.
    return sweepAgainst(queries.dispatcher, queries.dispatchInfo, static_cast<const btConvexShape*>(castShape),
                        sweptPose, dir, distance, &object, shape, toBt(pose), hitFlags | HitFlag::InitialOverlap,
                        outHit);
}

// Gives one triangle's corners with mesh scale and pose applied, and its adjacency entries if
// outAdjacent is not null. A missing mesh or an index past the last triangle returns false and
// writes nothing.
bool getTriangle(const TriangleMeshGeometry& geometry, const Transform& pose, uint32_t faceIndex, Vec3 outVertices[3],
                 int32_t outAdjacent[3])
{
    if (!geometry.mesh || faceIndex >= geometry.mesh->triangleCount())
        return false;
    const auto tri = geometry.mesh->triangle(faceIndex);
    const auto adj = geometry.mesh->adjacent(faceIndex);
    const auto verts = geometry.mesh->vertices();
    for (int i = 0; i < 3; ++i)
    {
        // Scale comes first, in the mesh's own space, then the pose. A vertex at x = 1 with scale
        // 2 and a pose moved by 10 lands at 12; the other order would scale the offset too and
        // give 22.
        outVertices[i] = pose.transform(applyMeshScale(geometry.scale, verts[tri[i]]));
        if (outAdjacent)
            outAdjacent[i] = adj[i];
    }
    return true;
}

} // namespace platform::physics::geometry
