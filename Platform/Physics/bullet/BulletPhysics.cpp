/*
 * Creates and owns the objects of a Bullet-backed physics layer and keeps the joints in step with
 * the scenes their actors are in. Geometry descriptions become Bullet shapes here, and creation
 * calls refuse bad input by returning null. Owned objects sit in lists of unique pointers, so the
 * raw pointers handed out stay valid until the matching destroy call or the end of the physics
 * object. Joints are recorded first and attached when a scene is synced, then projected outwards
 * from whatever holds their chain. Destroy calls undo the links between objects before freeing,
 * because actors, joints, aggregates and released pairs refer to each other by raw pointer.
 */
#include "bullet/BulletInternal.h"
#include "bullet/BulletJoints.h"
#include "bullet/BulletArticulation.h"

#include "internal/Check.h"
#include "platform/physics/CharacterController.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

namespace platform::physics {

namespace bullet {

namespace {

// True while a physics object exists. createBulletPhysics claims it and the destructor gives it
// back, which keeps the process-wide Bullet globals set below in the hands of one object at a
// time.
std::atomic<bool> g_alive{false};

// Bullet asks before testing two child shapes of compounds: run the filter
// shader so a changed filter word acts in the step it was written.
bool childPairFilter(const btCollisionShape* a, const btCollisionShape* b)
{
    auto* sa = static_cast<BulletShape*>(a->getUserPointer());
    auto* sb = static_cast<BulletShape*>(b->getUserPointer());
    // A child shape without a user pointer has no layer shape to ask about, so the pair is kept
    // and Bullet tests it as usual.
    if (!sa || !sb)
        return true;
    BulletScene* scene = sa->owner().ownerScene;
    // The filter belongs to a scene, so it can decide only when both owners are in the same one;
    // otherwise the pair is kept.
    if (!scene || scene != sb->owner().ownerScene)
        return true;
    return scene->decide(*sa, *sb).kept;
}

// A quarter of the smallest half extent, capped at 0.01, so the margin stays well inside a thin
// box. Half extents (0.02, 1, 1) give 0.005; from a smallest half extent of 0.04 upwards the cap
// applies.
btScalar boxMargin(const Vec3& h)
{
    return std::min(0.01f, 0.25f * std::min({h.x, h.y, h.z}));
}

} // namespace

// Bullet is given pointers into the mesh's own index and point vectors, not copies. Those vectors
// must not be resized, moved or freed while this object lives.
BulletTriangleMeshData::BulletTriangleMeshData(TriangleMeshData& mesh)
{
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh.triangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    // A triangle is three consecutive 16-bit indices, so the step from one to the next is 6 bytes.
    // It has to agree with the PHY_SHORT index type given below.
    part.m_triangleIndexStride = 3 * sizeof(uint16_t);
    part.m_numVertices = static_cast<int>(mesh.points.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.points.data());
    part.m_vertexStride = sizeof(Vec3);
    part.m_indexType = PHY_SHORT;
    part.m_vertexType = PHY_FLOAT;
    array.addIndexedMesh(part, PHY_SHORT);
    // Builds the bounding volume tree over the triangles at once, so the array must already hold
    // its part. The flag asks for quantized, more compact tree nodes.
    shape = std::make_unique<btBvhTriangleMeshShape>(&array, true);
}

// A valid box is built without the polyhedral features that makeCollisionShape adds. Other kinds,
// and an invalid box, go on to makeCollisionShape, which returns null for invalid geometry.
std::unique_ptr<btCollisionShape> makeQueryShape(const Geometry& geometry)
{
    if (const auto* b = std::get_if<BoxGeometry>(&geometry); b && isValid(geometry))
    {
        auto box = std::make_unique<btBoxShape>(toBt(b->halfExtents));
        box->setMargin(boxMargin(b->halfExtents));
        return box;
    }
    return makeCollisionShape(geometry);
}

// The geometry must be of the kind the shape was made from, since the casts are unchecked, and it
// is not validated here. Mesh kinds match no branch and leave the shape as it is.
void resizeQueryShape(btCollisionShape& shape, const Geometry& geometry)
{
    // Each kind's shape is remade in its own storage, as makeQueryShape
    // makes it: the same class, so the block fits.
    if (const auto* s = std::get_if<SphereGeometry>(&geometry))
    {
        static_cast<btSphereShape&>(shape).setUnscaledRadius(s->radius);
    }
    else if (const auto* c = std::get_if<CapsuleGeometry>(&geometry))
    {
        auto* capsule = static_cast<btCapsuleShapeX*>(&shape);
        // The old object is destroyed and a new one built at the same address, so pointers to the
        // shape stay good. Whatever was set on it afterwards, such as a user pointer, returns to
        // the constructor's default.
        capsule->~btCapsuleShapeX();
        ::new (capsule) btCapsuleShapeX(c->radius, 2.0f * c->halfHeight);
    }
    else if (const auto* b = std::get_if<BoxGeometry>(&geometry))
    {
        auto* box = static_cast<btBoxShape*>(&shape);
        box->~btBoxShape();
        ::new (box) btBoxShape(toBt(b->halfExtents));
        // A rebuilt box starts with Bullet's default margin, so the size-dependent one has to be
        // set again.
        box->setMargin(boxMargin(b->halfExtents));
    }
}

std::unique_ptr<btCollisionShape> makeCollisionShape(const Geometry& geometry)
{
    if (!isValid(geometry))
        return nullptr;
    if (const auto* s = std::get_if<SphereGeometry>(&geometry))
        return std::make_unique<btSphereShape>(s->radius);
    if (const auto* c = std::get_if<CapsuleGeometry>(&geometry))
        return std::make_unique<btCapsuleShapeX>(c->radius, 2.0f * c->halfHeight);
    if (const auto* b = std::get_if<BoxGeometry>(&geometry))
    {
        // Bullet keeps the box exact and rounds its edges by the margin.
        auto box = std::make_unique<btBoxShape>(toBt(b->halfExtents));
        box->setMargin(boxMargin(b->halfExtents));
        box->initializePolyhedralFeatures();
        return box;
    }
    if (const auto* m = std::get_if<ConvexMeshGeometry>(&geometry))
    {
        auto hull = std::make_unique<btConvexHullShape>();
        // The scale is baked into the points, so the hull itself stays unscaled. Passing false
        // skips the bounds update for each point; recalcLocalAabb then does it once for all of
        // them.
        for (const Vec3& v : m->mesh->vertices())
            hull->addPoint(toBt(applyMeshScale(m->scale, v)), false);
        hull->recalcLocalAabb();
        // With no margin the hull collides at its real surface; Bullet's default margin would make
        // it larger than the mesh.
        hull->setMargin(0.0f);
        hull->initializePolyhedralFeatures();
        return hull;
    }
    // The other kinds have returned by now, so a triangle mesh is what remains.
    const auto& t = std::get<TriangleMeshGeometry>(geometry);
    auto* data = static_cast<TriangleMeshData*>(t.mesh);
    auto* tree = static_cast<BulletTriangleMeshData*>(data->backend.get());
    // The scaled shape refers to the mesh's shared tree without owning it, so one tree serves
    // several scales. The mesh must outlive every shape made from it.
    return std::make_unique<btScaledBvhTriangleMeshShape>(tree->shape.get(), toBt(t.scale.scale));
}

BulletPhysics::BulletPhysics(const TolerancesScale& scale, ErrorCallback* errors) : m_scale(scale), m_errors(errors)
{
    // These callbacks are globals of Bullet, not settings of a scene. childPairFilter therefore
    // finds the scene through the shapes it is given.
    gCompoundChildShapePairCallback = childPairFilter;
    gCompoundCompoundChildShapePairCallback = childPairFilter;
    // A body must stay slow this long before it sleeps (the wake counter).
    gDeactivationTime = 0.4f;
    m_released.reserve(16);
}

BulletPhysics::~BulletPhysics()
{
    // Users go before what they use: scenes first, then joints, then the actors, and the meshes
    // and materials after them. Collision shapes of triangle meshes point into the mesh data, so
    // meshes must not be freed earlier.
    m_scenes.clear();
    m_joints.clear();
    m_aggregates.clear();
    m_articulations.clear();
    m_actors.clear();
    m_convexMeshes.clear();
    m_triangleMeshes.clear();
    m_materials.clear();
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
    // Puts back Bullet's default for this global.
    gContactBreakingThreshold = 0.02f;
    // Cleared last: once it is false another physics object may be created and set the same
    // callbacks, which the lines above would then wipe.
    g_alive = false;
}

void BulletPhysics::reportError(const char* message)
{
    if (m_errors)
        m_errors->reportError(message);
}

void reportNonFinite(BulletPhysics& physics, const char* setter)
{
    std::string message = setter;
    message += ": non-finite value refused";
    physics.reportError(message.c_str());
}

void reportPastLimit(BulletPhysics& physics, const char* setter, const char* what)
{
    std::string message = setter;
    message += ": ";
    message += what;
    message += " past the layer's limit refused";
    physics.reportError(message.c_str());
}

Material* BulletPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    // Zero is accepted; a negative, infinite or NaN coefficient is reported and gives null before
    // anything is allocated.
    for (float v : {staticFriction, dynamicFriction, restitution})
        if (!std::isfinite(v) || v < 0.0f)
        {
            reportError("material coefficients must be finite and not negative");
            return nullptr;
        }
    auto m = std::make_unique<BulletMaterial>();
    m->staticF = staticFriction;
    m->dynamicF = dynamicFriction;
    m->restitutionValue = restitution;
    m->physics = this;
    m_materials.push_back(std::move(m));
    return m_materials.back().get();
}

Scene* BulletPhysics::createScene(const SceneDesc& desc)
{
    // A filter shader is required. Shader data may be null only when its stated size is zero.
    if (!desc.filterShader || !detail::withinLength(desc.gravity, detail::kMaxGravity) ||
        (desc.filterShaderDataSize > 0 && !desc.filterShaderData))
    {
        reportError("invalid scene description");
        return nullptr;
    }
    m_scenes.push_back(std::make_unique<BulletScene>(*this, desc));
    return m_scenes.back().get();
}

RigidStatic* BulletPhysics::createRigidStatic(const Transform& pose)
{
    if (refused(*this, "Physics::createRigidStatic", pose))
        return nullptr;
    auto a = std::make_unique<BulletStatic>(*this, pose);
    BulletStatic* result = a.get();
    m_actors.push_back(std::move(a));
    return result;
}

RigidDynamic* BulletPhysics::createRigidDynamic(const Transform& pose)
{
    if (refused(*this, "Physics::createRigidDynamic", pose))
        return nullptr;
    auto a = std::make_unique<BulletDynamic>(*this, pose);
    BulletDynamic* result = a.get();
    m_actors.push_back(std::move(a));
    return result;
}

// The result is not kept in any of this object's lists, so the destructor does not free it.
Cooking* BulletPhysics::createCooking(const CookingParams&) { return new CookingImpl; }

TriangleMesh* BulletPhysics::createTriangleMesh(InputStream& stream)
{
    std::unique_ptr<TriangleMeshData> mesh = readTriangleMesh(stream);
    if (!mesh)
    {
        reportError("corrupt cooked triangle mesh");
        return nullptr;
    }
    // The mesh is already at its final heap address, so the pointers the backend takes into it
    // survive the move of the unique pointer into the list.
    mesh->backend = std::make_unique<BulletTriangleMeshData>(*mesh);
    m_triangleMeshes.push_back(std::move(mesh));
    return m_triangleMeshes.back().get();
}

ConvexMesh* BulletPhysics::createConvexMesh(InputStream& stream)
{
    std::unique_ptr<ConvexMeshData> mesh = readConvexMesh(stream);
    if (!mesh)
    {
        reportError("corrupt cooked convex mesh");
        return nullptr;
    }
    m_convexMeshes.push_back(std::move(mesh));
    return m_convexMeshes.back().get();
}

ControllerManager* BulletPhysics::createControllerManager(Scene& scene)
{
    return createSweepControllerManager(*this, scene);
}

std::unique_ptr<BulletJoint> makeD6Joint(BulletPhysics&, BulletActor*, const Transform&, BulletActor*, const Transform&);
std::unique_ptr<BulletJoint> makeDistanceJoint(BulletPhysics&, BulletActor*, const Transform&, BulletActor*,
                                               const Transform&);

namespace {

// Null stands for the world, which at most one side may be. Two nulls or the same actor twice
// return false with no report and leave b0 and b1 untouched. An actor of another implementation
// fails the cast and trips the check.
bool jointSides(RigidActor* a0, RigidActor* a1, BulletActor*& b0, BulletActor*& b1)
{
    if ((!a0 && !a1) || a0 == a1)
        return false;
    b0 = a0 ? dynamic_cast<BulletActor*>(a0) : nullptr;
    b1 = a1 ? dynamic_cast<BulletActor*>(a1) : nullptr;
    PHYSICS_CHECK((!a0 || b0) && (!a1 || b1), "a joint's actors must come from this physics");
    return true;
}

bool boundsOverlap(const Bounds& a, const Bounds& b)
{
    // Boxes overlap when their ranges meet on all three axes. Touching counts: x ranges [0, 1] and
    // [1, 2] meet, because the comparisons include equality.
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
           b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

// Whether a simulated shape of one actor may overlap one of the other's:
// their world boxes meet.
bool shapesOverlap(const BulletActor& a, const BulletActor& b)
{
    constexpr uint8_t kTouching = ShapeFlag::Simulation;
    for (const auto& sa : a.shapes)
    {
        if (!(sa->flags() & kTouching) || (sa->flags() & ShapeFlag::Trigger))
            continue;
        const Bounds boxA = sa->worldBounds();
        for (const auto& sb : b.shapes)
            if ((sb->flags() & kTouching) && !(sb->flags() & ShapeFlag::Trigger) &&
                boundsOverlap(boxA, sb->worldBounds()))
                return true;
    }
    return false;
}

} // namespace

D6Joint* BulletPhysics::createD6Joint(RigidActor* a0, const Transform& f0, RigidActor* a1, const Transform& f1)
{
    BulletActor *b0 = nullptr, *b1 = nullptr;
    if (refused(*this, "Physics::createD6Joint", f0, f1) || !jointSides(a0, a1, b0, b1))
        return nullptr;
    // The joint is only recorded here, outside any scene; syncJoints attaches it once its wanted
    // scene is the one being synced.
    m_joints.push_back(makeD6Joint(*this, b0, f0, b1, f1));
    // BulletJoint and D6Joint are separate bases of the object, so a dynamic cast is needed to get
    // from one to the other.
    return dynamic_cast<D6Joint*>(m_joints.back().get());
}

DistanceJoint* BulletPhysics::createDistanceJoint(RigidActor* a0, const Transform& f0, RigidActor* a1,
                                                  const Transform& f1)
{
    BulletActor *b0 = nullptr, *b1 = nullptr;
    if (refused(*this, "Physics::createDistanceJoint", f0, f1) || !jointSides(a0, a1, b0, b1))
        return nullptr;
    m_joints.push_back(makeDistanceJoint(*this, b0, f0, b1, f1));
    return dynamic_cast<DistanceJoint*>(m_joints.back().get());
}

Articulation* BulletPhysics::createArticulation()
{
    m_articulations.push_back(std::make_unique<BulletArticulation>(*this));
    return m_articulations.back().get();
}

Aggregate* BulletPhysics::createAggregate(uint32_t maxActors, bool selfCollision)
{
    m_aggregates.push_back(std::make_unique<BulletAggregate>(*this, maxActors, selfCollision));
    return m_aggregates.back().get();
}

void BulletPhysics::destroyArticulation(BulletArticulation& articulation)
{
    // The scene and the aggregates let go of the articulation before it is freed. After the last
    // erase the reference passed in is dangling.
    if (articulation.ownerScene)
        articulation.ownerScene->removeArticulation(articulation);
    for (auto& g : m_aggregates)
        std::erase(g->articulations, &articulation);
    std::erase_if(m_articulations,
                  [&](const std::unique_ptr<BulletArticulation>& a) { return a.get() == &articulation; });
}

void BulletPhysics::destroyAggregate(BulletAggregate& aggregate)
{
    // The members outlive the aggregate; only their back pointers are cleared, so none is left
    // pointing at freed memory.
    for (BulletActor* a : aggregate.actors)
        a->aggregate = nullptr;
    for (BulletArticulation* a : aggregate.articulations)
        a->aggregate = nullptr;
    std::erase_if(m_aggregates, [&](const std::unique_ptr<BulletAggregate>& g) { return g.get() == &aggregate; });
}

void BulletPhysics::destroyJoint(BulletJoint& joint)
{
    // What a joint held is let go: it wakes (held still long enough to fall
    // asleep, it hung in the air). A body held by a kinematic body or the
    // world also starts its contacts afresh: the solver starts each contact
    // from the pushes and friction it found in the last step, which bore a
    // pull nothing in the step gave way to, and a contact that no longer
    // pushes keeps the friction it is started with, so an object held
    // against a wall and let go was thrown along it at a metre a second.
    // (A link's contacts are not started from the last step's.)
    for (int i = 0; i < 2; ++i)
    {
        BulletActor* side = joint.sides[i];
        if (!side || side->kinematic)
            continue;
        side->wake();
        const BulletActor* holder = joint.sides[1 - i];
        // The other side counts as immovable when it is the world (null), kinematic or not
        // simulated. Two free bodies joined together keep their contacts and are just woken.
        const bool heldFast = !holder || holder->kinematic || !holder->isSimulated();
        if (heldFast && side->body && side->ownerScene && side->body->getBroadphaseHandle())
        {
            btDynamicsWorld& world = side->ownerScene->world();
            // Drops the cached contact data of the body's pairs, and with it the impulses the
            // solver would have started from.
            world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(side->body->getBroadphaseHandle(),
                                                                                  world.getDispatcher());
            world.updateSingleAabb(side->body.get());
        }
    }
    BulletActor* a = joint.sides[0];
    BulletActor* b = joint.sides[1];
    // The joint kept this pair from colliding. If the two still overlap as it goes, the pair is
    // remembered, once, so that releasedOverlapping can report it until they part. This has to
    // read the joint before the erase below frees it.
    if (!joint.collision && !joint.broken && a && b && a->ownerScene && a->ownerScene == b->ownerScene &&
        shapesOverlap(*a, *b) && !releasedOverlapping(*a, *b))
        m_released.push_back({a, b});
    std::erase_if(m_joints, [&](const std::unique_ptr<BulletJoint>& j) { return j.get() == &joint; });
}

bool BulletPhysics::releasedOverlapping(const BulletActor& a, const BulletActor& b) const
{
    for (const ReleasedPair& p : m_released)
        if ((p.a == &a && p.b == &b) || (p.a == &b && p.b == &a))
            return true;
    return false;
}

void BulletPhysics::forgetSeparated(const BulletScene& scene)
{
    std::erase_if(m_released, [&](const ReleasedPair& p) {
        // A pair no longer sharing a scene is dropped whichever scene is passed in. The overlap
        // test, which costs more, is made only for pairs in the given scene.
        const bool together = p.a->ownerScene && p.a->ownerScene == p.b->ownerScene;
        return !together || (p.a->ownerScene == &scene && !shapesOverlap(*p.a, *p.b));
    });
}

void BulletPhysics::syncJoints(BulletScene& scene)
{
    for (auto& j : m_joints)
    {
        BulletScene* wanted = j->wantedScene();
        if (wanted == &scene && j->scene != &scene)
            j->attach(scene);
        else if (j->scene == &scene && wanted != &scene)
            j->detach();
        if (j->scene != &scene)
            continue;
        // A kinematic side on the move keeps the other side awake.
        for (int i = 0; i < 2; ++i)
        {
            const BulletActor* k = j->sides[i];
            BulletActor* other = j->sides[1 - i];
            // A world side (null) has nothing to wake, and a side without a rigid body of its own
            // cannot be the moving kinematic one.
            if (!k || !other || !k->kinematic || !k->body)
                continue;
            // A target where it already is (held in place) is no move.
            const bool moving = (k->hasTarget && k->targetMoves) || k->body->getLinearVelocity().length2() > 0.0f ||
                                k->body->getAngularVelocity().length2() > 0.0f;
            if (moving)
                other->wake();
        }
    }
}

void BulletPhysics::projectJoints(BulletScene& scene)
{
    m_projecting.clear();
    bool asked = false;
    for (auto& j : m_joints)
        asked = asked || (j->scene == &scene && !j->broken && (j->projection[0] || j->projection[1]));
    if (!asked)
        return;
    // How many joints each free body is from what holds its chain (the
    // world, a static, a kinematic body or a link): relaxed over the
    // scene's joints until no depth shrinks.
    constexpr int kUnheld = 1 << 20;
    for (auto& j : m_joints)
        if (j->scene == &scene)
            for (BulletActor* a : j->sides)
                if (a)
                    a->jointDepth = kUnheld;
    // Anything that is not a free body in a scene, null included, counts as depth 0 whatever its
    // jointDepth holds. For a chain static–A–B–C the passes settle on A = 1, B = 2 and C = 3.
    auto depth = [](const BulletActor* a) {
        return a && a->body && !a->kinematic && a->ownerScene ? a->jointDepth : 0;
    };
    // Depths only shrink and cannot fall below 1, so the loop ends. A body with no path to a
    // holder stays at kUnheld.
    for (bool shrunk = true; shrunk;)
    {
        shrunk = false;
        for (auto& j : m_joints)
        {
            if (j->scene != &scene || j->broken)
                continue;
            for (int i = 0; i < 2; ++i)
            {
                BulletActor* a = j->sides[i];
                const int through = std::min(kUnheld, depth(j->sides[1 - i]) + 1);
                if (a && depth(a) > through)
                {
                    a->jointDepth = through;
                    shrunk = true;
                }
            }
        }
    }
    // projectedSide compares the depths, so the list can be built only after they have settled.
    // Joints with no side to move are left out, which lets the code below use the returned side as
    // an index.
    for (auto& j : m_joints)
        if (j->scene == &scene && j->projectedSide() >= 0)
            m_projecting.push_back(j.get());
    // A chain is projected outwards from what holds it: a joint waits while
    // the side it projects onto is still to be moved by another joint.
    auto pendingMove = [&](const BulletActor* a) {
        for (const BulletJoint* j : m_projecting)
            if (j && j->sides[j->projectedSide()] == a)
                return true;
        return false;
    };
    bool progress = true;
    while (progress)
    {
        progress = false;
        for (BulletJoint*& j : m_projecting)
        {
            if (!j)
                continue;
            BulletJoint* self = j;
            // The entry is emptied first so that pendingMove looks at the other joints only. It is
            // put back if the joint must wait. With J1 moving A and J2 moving B relative to A,
            // listed J2 then J1, the first pass projects J1 and the second J2.
            j = nullptr;
            const BulletActor* reference = self->sides[1 - self->projectedSide()];
            if (reference && pendingMove(reference))
            {
                j = self;
                continue;
            }
            self->project();
            progress = true;
        }
    }
    // What is left waits on itself (a loop): projected in order.
    for (BulletJoint* j : m_projecting)
        if (j)
            j->project();
}

int BulletPhysics::weldedLink(const BulletScene& scene, const BulletArticulation& articulation, int preferred,
                              Transform& pose) const
{
    // Finds a link of the articulation welded to something not simulated, and the pose that weld
    // demands of it. The first match is kept unless the preferred link turns up, which ends the
    // search. With no match the result is −1 and pose is left unchanged.
    int found = -1;
    for (const auto& j : m_joints)
    {
        if (j->scene != &scene || j->broken || !j->welds())
            continue;
        for (int i = 0; i < 2; ++i)
        {
            const BulletActor* link = j->sides[i];
            const BulletActor* other = j->sides[1 - i];
            if (!link || link->ownerArticulation != &articulation || (other && other->isSimulated()))
                continue;
            if (found >= 0 && link->linkIndex != preferred)
                continue;
            const Transform held = other ? other->globalPose() * j->frames[1 - i] : j->frames[1 - i];
            // The weld asks that link pose * link frame equal the held frame, so the link's pose
            // is the held frame times the inverse of its own. Without rotation, a held frame at x
            // = 5 and a link frame at x = 1 put the link at x = 4.
            pose = held * j->frames[i].inverse();
            found = link->linkIndex;
            if (found == preferred)
                return found;
        }
    }
    return found;
}

bool BulletPhysics::jointedWithoutCollision(const BulletActor& a, const BulletActor& b) const
{
    // The actors may be given in either order. A broken joint no longer suppresses collision.
    for (const auto& j : m_joints)
        if (!j->collision && !j->broken &&
            ((j->sides[0] == &a && j->sides[1] == &b) || (j->sides[0] == &b && j->sides[1] == &a)))
            return true;
    return false;
}

void BulletPhysics::actorLeaving(BulletActor& actor)
{
    // The joints keep their sides and are not marked broken, so syncJoints can attach them again
    // if the actor comes back to a scene with the other side.
    for (auto& j : m_joints)
        if (j->sides[0] == &actor || j->sides[1] == &actor)
            j->detach();
}

void BulletPhysics::sceneGone(BulletScene& scene)
{
    for (auto& j : m_joints)
        if (j->scene == &scene)
            j->detach();
}

void BulletPhysics::destroyActor(BulletActor& actor)
{
    // Released pairs hold plain pointers that forgetSeparated follows, so they must go before the
    // actor is freed.
    std::erase_if(m_released, [&](const ReleasedPair& p) { return p.a == &actor || p.b == &actor; });
    if (actor.aggregate)
        std::erase(actor.aggregate->actors, &actor);
    for (auto& j : m_joints)
        if (j->sides[0] == &actor || j->sides[1] == &actor)
        {
            j->detach();
            // A null side otherwise means the world. The flag tells the two apart, so a joint that
            // lost its actor does not act as one fixed to the world.
            j->broken = true;
            // One side at most can match, since jointSides refuses a joint between an actor and
            // itself.
            j->sides[j->sides[0] == &actor ? 0 : 1] = nullptr;
        }
    std::erase_if(m_actors, [&](const std::unique_ptr<BulletActor>& a) { return a.get() == &actor; });
}

void BulletPhysics::destroyScene(BulletScene& scene)
{
    std::erase_if(m_scenes, [&](const std::unique_ptr<BulletScene>& s) { return s.get() == &scene; });
}

} // namespace bullet

Physics* createBulletPhysics(const TolerancesScale& scale, ErrorCallback* errors)
{
    bool expected = false;
    // The test and the claim are one atomic step, so of two simultaneous calls one gets the object
    // and the other null. Another can be created after the first is destroyed.
    if (!bullet::g_alive.compare_exchange_strong(expected, true))
        return nullptr;
    return new bullet::BulletPhysics(scale, errors);
}

} // namespace platform::physics
