#pragma once

// Bullet-side classes of the layer. Only the layer's own sources include
// this header.

#include "internal/BodyState.h"
#include "internal/Finite.h"
#include "internal/MeshData.h"
#include "internal/QueryResults.h"
#include "platform/physics/Articulation.h"
#include "platform/physics/Contacts.h"
#include "platform/physics/MassProperties.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Featherstone/btMultiBodyConstraintSolver.h>
#include <BulletDynamics/Featherstone/btMultiBodyDynamicsWorld.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::physics::bullet {

class BulletActor;
class BulletAggregate;
class BulletArticulation;
class BulletJoint;
class BulletPhysics;
class BulletScene;

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform toBt(const Transform& t) { return btTransform(toBt(t.q), toBt(t.p)); }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Transform fromBt(const btTransform& t) { return {fromBt(t.getOrigin()), fromBt(t.getRotation())}; }

// Reports a setter given a non-finite value; the caller then leaves its
// object as it was.
void reportNonFinite(BulletPhysics& physics, const char* setter);
// Reports a setter given a finite value past the layer's limits (Limits.h).
void reportPastLimit(BulletPhysics& physics, const char* setter, const char* what);
template <class... T>
bool refused(BulletPhysics& physics, const char* setter, const T&... values)
{
    if (detail::allFinite(values...))
        return false;
    reportNonFinite(physics, setter);
    return true;
}

// A Bullet shape for a geometry; null when invalid. Triangle meshes get a
// scaled wrapper of the mesh's shared tree.
std::unique_ptr<btCollisionShape> makeCollisionShape(const Geometry& geometry);
// The shape a scene query sweeps or overlaps with: as above, but a box
// without polyhedral features, so that its exact tests take the GJK path,
// which works without memory of its own (the polyhedral clipping builds
// vertex arrays for every pair).
std::unique_ptr<btCollisionShape> makeQueryShape(const Geometry& geometry);
// Gives a shape makeQueryShape made for a sphere, capsule or box the
// dimensions of another valid geometry of the same kind, in place.
void resizeQueryShape(btCollisionShape& shape, const Geometry& geometry);

class BulletMaterial final : public Material
{
public:
    float staticF = 0.5f, dynamicF = 0.5f, restitutionValue = 0.0f;
    CombineMode frictionMode = CombineMode::Average, restitutionMode = CombineMode::Average;
    uint16_t flagBits = 0;
    bool released = false;
    BulletPhysics* physics = nullptr;

    void release() override { released = true; }
    void setStaticFriction(float v) override
    {
        if (!refused(*physics, "Material::setStaticFriction", v))
            staticF = v;
    }
    float staticFriction() const override { return staticF; }
    void setDynamicFriction(float v) override
    {
        if (!refused(*physics, "Material::setDynamicFriction", v))
            dynamicF = v;
    }
    float dynamicFriction() const override { return dynamicF; }
    void setRestitution(float v) override
    {
        if (!refused(*physics, "Material::setRestitution", v))
            restitutionValue = v;
    }
    float restitution() const override { return restitutionValue; }
    void setFrictionCombineMode(CombineMode m) override { frictionMode = m; }
    CombineMode frictionCombineMode() const override { return frictionMode; }
    void setRestitutionCombineMode(CombineMode m) override { restitutionMode = m; }
    CombineMode restitutionCombineMode() const override { return restitutionMode; }
    void setFlag(uint16_t flag, bool on) override { flagBits = on ? (flagBits | flag) : (flagBits & ~flag); }
    uint16_t flags() const override { return flagBits; }
};

class BulletShape final : public Shape
{
public:
    BulletShape(BulletActor& owner, const Geometry& geometry, std::unique_ptr<btCollisionShape> btShape,
                BulletMaterial& material, const Transform& localPose, uint8_t flags);
    ~BulletShape() override;

    void release() override;
    RigidActor* actor() const override;
    GeometryKind kind() const override { return geometryKind(m_geometry); }
    void setGeometry(const Geometry& geometry) override;
    Geometry geometry() const override { return m_geometry; }
    void setLocalPose(const Transform& pose) override;
    Transform localPose() const override { return m_localPose; }
    void setSimulationFilterData(const FilterData& data) override { m_simulationData = data; }
    FilterData simulationFilterData() const override { return m_simulationData; }
    void setQueryFilterData(const FilterData& data) override { m_queryData = data; }
    FilterData queryFilterData() const override { return m_queryData; }
    void setFlag(uint8_t flag, bool on) override { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void setFlags(uint8_t flags) override { m_flags = flags; }
    uint8_t flags() const override { return m_flags; }
    void setContactOffset(float offset) override;
    float contactOffset() const override { return m_contactOffset; }
    void setRestOffset(float offset) override;
    float restOffset() const override { return m_restOffset; }
    void setMaterial(Material& material) override { m_material = static_cast<BulletMaterial*>(&material); }
    Material* material() const override { return m_material; }
    void setName(const char* name) override { m_name = name ? name : ""; }
    const char* name() const override { return m_name.c_str(); }
    Bounds worldBounds() const override;

    BulletActor& owner() const { return m_owner; }
    BulletMaterial& bulletMaterial() const { return *m_material; }
    btCollisionShape* collisionShape() const { return m_btShape.get(); }
    // The shape's own object in the world (static actors only).
    btCollisionObject* staticObject() const { return m_staticObject.get(); }
    void setStaticObject(std::unique_ptr<btCollisionObject> object) { m_staticObject = std::move(object); }
    Transform worldPose() const;
    btTransform worldTransform() const;

private:
    BulletActor& m_owner;
    Geometry m_geometry;
    std::unique_ptr<btCollisionShape> m_btShape;
    std::unique_ptr<btCollisionObject> m_staticObject;
    BulletMaterial* m_material;
    Transform m_localPose;
    FilterData m_simulationData;
    FilterData m_queryData;
    uint8_t m_flags;
    float m_contactOffset = 0.02f;
    float m_restOffset = 0.0f;
    std::string m_name;
};

// State and behaviour common to every rigid actor. Bullet objects carry a
// pointer to it as their user pointer.
class BulletActor
{
public:
    BulletActor(BulletPhysics& physics, ActorKind kind, const Transform& pose);
    virtual ~BulletActor();
    virtual RigidActor& self() = 0;

    BulletPhysics& physics;
    BulletScene* ownerScene = nullptr;
    const ActorKind actorKind;
    std::string actorName;
    uint8_t actorFlagBits = ActorFlag::Visualization;
    uint8_t dominance = 0;
    uint8_t client = 0;
    uint32_t behaviorBits = 0;
    std::vector<std::unique_ptr<BulletShape>> shapes;
    // localReach, worked out again after a shape change.
    mutable float reach = 0.0f;
    mutable bool reachStale = false;

    // Rigid bodies: the body frame is the mass frame (actor × cMass).
    Transform pose;  // statics, and bodies outside a world
    detail::BodyState bodyState;
    bool kinematic = false;
    bool hasTarget = false;
    bool targetMoves = false;  // this step's target differs from where it was
    // The linear velocity the scene's last step began with (its contacts'
    // approach), kept from the step's start until the next.
    Vec3 stepStartVelocity;
    bool hasStepStartVelocity = false;
    Transform target;
    float sleepEnergy = 0.005f;
    // Seconds the body stays awake for, whatever it does, as wakeUp asked;
    // counted down by each step (Bullet's own counter starts afresh
    // whenever the body moves).
    float wakeHold = 0.0f;
    // Joints between this body and what holds it (the world, a static, a
    // kinematic body or a link) at the last projection; large when nothing
    // holds it (see BulletPhysics::projectJoints).
    int jointDepth = 0;
    uint32_t positionIterations = 4, velocityIterations = 1;
    float reportThreshold = 3.402823466e38f;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    // Where the body's mass frame last was with every number finite: a body
    // a step leaves non-finite goes back there (see BulletScene::simulate).
    btTransform lastFinite = btTransform::getIdentity();

    // Links of articulations.
    BulletArticulation* ownerArticulation = nullptr;
    int linkIndex = -1;                  // 0: the root
    int solverIndex = -1;                // place in the solver body (0: its base)
    Transform bulletFrame;               // the solver's frame of the link in its actor frame
    btCollisionObject* linkCollider = nullptr;  // while the articulation is in a scene
    BulletAggregate* aggregate = nullptr;

    bool isStatic() const { return actorKind == ActorKind::Static; }
    bool isLink() const { return actorKind == ActorKind::Link; }
    bool isDynamicBody() const { return body != nullptr; }
    // Free to move under forces (not static, not kinematic).
    bool isSimulated() const { return (body && !kinematic) || isLink(); }
    BulletShape* shapeFor(const btCollisionObject* object, int childIndex) const;

    Transform globalPose() const;
    void setGlobalPose(const Transform& pose, bool wake);
    Shape* createShape(const Geometry& geometry, Material& material, const Transform& localPose, uint8_t flags);
    void destroyShape(BulletShape& shape);
    void shapesChanged();
    void clearCompound();
    void addToWorld(BulletScene& scene);
    void removeFromWorld();
    Bounds worldBounds() const;
    float localReach() const { return reachStale ? refreshReach() : reach; }
    float refreshReach() const;
    // The shapes changed (they may have come, gone, grown or moved).
    void shapesMoved();
    void applyMassToBody();
    void applySleepThreshold();
    void wake();
    void releaseActor();
};

// Link poses live in the articulation's solver (BulletArticulation.cpp).
Transform linkGlobalPose(const BulletActor& link);
void setLinkGlobalPose(BulletActor& link, const Transform& pose, bool wake);
void linkShapesChanged(BulletActor& link);
void wakeLink(BulletActor& link);

// Forwards the Actor and RigidActor interface to BulletActor.
template <class Interface>
class RigidActorImpl : public Interface, public BulletActor
{
public:
    RigidActorImpl(BulletPhysics& p, ActorKind k, const Transform& t) : BulletActor(p, k, t) {}
    RigidActor& self() override { return *this; }
    void release() override { releaseActor(); }
    ActorKind kind() const override { return actorKind; }
    Scene* scene() const override;
    void setName(const char* n) override { actorName = n ? n : ""; }
    const char* name() const override { return actorName.c_str(); }
    Bounds worldBounds() const override { return BulletActor::worldBounds(); }
    Bounds reachBounds() const override
    {
        const float r = localReach();
        const Vec3 p = BulletActor::globalPose().p;
        return {p - Vec3{r, r, r}, p + Vec3{r, r, r}};
    }
    void setActorFlag(uint8_t flag, bool on) override;
    uint8_t actorFlags() const override { return actorFlagBits; }
    void setDominanceGroup(uint8_t g) override { dominance = g; }
    uint8_t dominanceGroup() const override { return dominance; }
    void setOwnerClient(uint8_t c) override { client = c; }
    uint8_t ownerClient() const override { return client; }
    void setClientBehaviorBits(uint32_t b) override { behaviorBits = b; }
    uint32_t clientBehaviorBits() const override { return behaviorBits; }
    void setGlobalPose(const Transform& t, bool wake) override
    {
        if (refused(physics, "RigidActor::setGlobalPose", t))
            return;
        if (!detail::withinLength(t.p, detail::kMaxPosition))
        {
            reportPastLimit(physics, "RigidActor::setGlobalPose", "a position");
            return;
        }
        BulletActor::setGlobalPose(t, wake);
    }
    Transform globalPose() const override { return BulletActor::globalPose(); }
    Shape* createShape(const Geometry& g, Material& m, const Transform& local, uint8_t flags) override
    {
        return BulletActor::createShape(g, m, local, flags);
    }
    uint32_t shapeCount() const override { return static_cast<uint32_t>(shapes.size()); }
    uint32_t getShapes(std::span<Shape*> out, uint32_t start) const override;
};

class BulletStatic final : public RigidActorImpl<RigidStatic>
{
public:
    BulletStatic(BulletPhysics& p, const Transform& t) : RigidActorImpl(p, ActorKind::Static, t) {}
};

// The rigid-body interface, once for dynamic bodies and articulation links:
// the state lives in BulletActor::bodyState, and each kind says where its
// mass frame is, how its velocities are read and written and what follows
// a change of mass.
template <class Interface>
class BulletBody : public RigidActorImpl<Interface>
{
public:
    using RigidActorImpl<Interface>::RigidActorImpl;

    void setCMassLocalPose(const Transform& pose) override;
    Transform cMassLocalPose() const override { return this->bodyState.cMass; }
    void setMass(float mass) override;
    float mass() const override { return this->bodyState.mass; }
    void setMassSpaceInertia(const Vec3& value) override;
    Vec3 massSpaceInertia() const override { return this->bodyState.inertia; }
    bool updateMassAndInertia(std::span<const float> densities, const Vec3* massLocalPosition) override;
    bool setMassAndUpdateInertia(float mass, const Vec3* massLocalPosition) override;
    void setLinearVelocity(const Vec3& v, bool wake) override;
    Vec3 linearVelocity() const override;
    Vec3 linearVelocityBeforeStep() const override
    {
        return this->hasStepStartVelocity ? this->stepStartVelocity : linearVelocity();
    }
    void setAngularVelocity(const Vec3& v, bool wake) override;
    Vec3 angularVelocity() const override;
    Vec3 velocityAtPos(const Vec3& p) const override;
    void addForce(const Vec3& f, ForceMode mode, bool wake) override;
    void addTorque(const Vec3& t, ForceMode mode, bool wake) override;
    void addForceAtPos(const Vec3& f, const Vec3& p, ForceMode mode, bool wake) override;
    void clearForces() override { this->bodyState.clearForces(); }
    void setLinearDamping(float d) override
    {
        if (!refused(this->physics, "RigidBody::setLinearDamping", d))
            this->bodyState.linearDamping = d;
    }
    float linearDamping() const override { return this->bodyState.linearDamping; }
    void setAngularDamping(float d) override
    {
        if (!refused(this->physics, "RigidBody::setAngularDamping", d))
            this->bodyState.angularDamping = d;
    }
    float angularDamping() const override { return this->bodyState.angularDamping; }
    void setMaxAngularVelocity(float v) override
    {
        if (!refused(this->physics, "RigidBody::setMaxAngularVelocity", v))
            this->bodyState.maxAngular = v;
    }
    float maxAngularVelocity() const override { return this->bodyState.maxAngular; }

    // What differs between the kinds.
    // The mass frame in the world.
    virtual Transform massFrame() const = 0;
    virtual void readVelocity(Vec3& linear, Vec3& angular) const = 0;
    // Null leaves that velocity as it is.
    virtual void writeVelocity(const Vec3* linear, const Vec3* angular) = 0;
    // The mass frame moves to `cMass` in the actor frame; the actor stays.
    virtual void moveMassFrame(const Transform& cMass) = 0;
    // Mass or inertia changed.
    virtual void massChanged() = 0;

private:
    bool applyMass(const BodyMass& mass);
};

class BulletDynamic final : public BulletBody<RigidDynamic>
{
public:
    BulletDynamic(BulletPhysics& p, const Transform& t);

    void setKinematic(bool on) override;
    bool isKinematic() const override { return kinematic; }
    bool setKinematicTarget(const Transform& pose) override;
    bool kinematicTarget(Transform& out) const override;
    void setSleepThreshold(float e) override;
    float sleepThreshold() const override { return sleepEnergy; }
    void wakeUp(float seconds) override;
    float wakeCounter() const override;
    void putToSleep() override;
    bool isSleeping() const override;
    void setSolverIterationCounts(uint32_t p, uint32_t v) override;
    void solverIterationCounts(uint32_t& p, uint32_t& v) const override;
    void setContactReportThreshold(float t) override
    {
        if (!refused(physics, "RigidDynamic::setContactReportThreshold", t))
            reportThreshold = t;
    }
    float contactReportThreshold() const override { return reportThreshold; }

    Transform massFrame() const override { return fromBt(body->getWorldTransform()); }
    void readVelocity(Vec3& linear, Vec3& angular) const override;
    void writeVelocity(const Vec3* linear, const Vec3* angular) override;
    void moveMassFrame(const Transform& cMass) override;
    void massChanged() override { applyMassToBody(); }
};

// The step's hooks: materials, filtering and contact modification before
// the solver; damping and the angular velocity cap before integration.
class LayerWorld final : public btMultiBodyDynamicsWorld
{
public:
    LayerWorld(BulletScene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btMultiBodyConstraintSolver* solver, btCollisionConfiguration* config);

protected:
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    void integrateTransforms(btScalar timeStep) override;

private:
    BulletScene& m_scene;
};

struct ShapePairKey
{
    const BulletShape* a;
    const BulletShape* b;
    bool operator==(const ShapePairKey&) const = default;
};
struct ShapePairHash
{
    size_t operator()(const ShapePairKey& k) const
    {
        return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
};

struct PairDecision
{
    bool kept = false;
    PairFlags flags = 0;
};

// A table of shape pairs with a value each, emptied every step and filled
// again: open addressing over slots that keep their memory, so that after
// the first steps a step inserts and clears without allocating. A slot is
// live when its stamp equals the table's; clearing moves the stamp on.
template <class Value>
class ShapePairTable
{
public:
    const Value* find(const ShapePairKey& key) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = ShapePairHash()(key) & mask;; i = (i + 1) & mask)
        {
            const Slot& s = m_slots[i];
            if (s.stamp != m_stamp)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }
    bool contains(const ShapePairKey& key) const { return find(key) != nullptr; }
    // Adds the pair unless it is present; a present pair keeps its value.
    void insert(const ShapePairKey& key, const Value& value)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = ShapePairHash()(key) & mask;; i = (i + 1) & mask)
        {
            Slot& s = m_slots[i];
            if (s.stamp != m_stamp)
            {
                s = {key, value, m_stamp};
                ++m_count;
                return;
            }
            if (s.key == key)
                return;
        }
    }
    void clear()
    {
        m_count = 0;
        if (++m_stamp == 0)
        {
            // The stamp wrapped: no slot may look live.
            for (Slot& s : m_slots)
                s.stamp = 0;
            m_stamp = 1;
        }
    }
    // Drops every pair for which `drop(key)` holds (not a per-step path).
    template <class Drop>
    void eraseIf(Drop&& drop)
    {
        std::vector<Slot> kept;
        for (const Slot& s : m_slots)
            if (s.stamp == m_stamp && !drop(s.key))
                kept.push_back(s);
        clear();
        for (const Slot& s : kept)
            insert(s.key, s.value);
    }
    size_t size() const { return m_count; }
    // Room for `pairs` pairs without growing (a scene sizes its tables once,
    // so a step that meets a few more pairs than any before allocates
    // nothing).
    void reserve(size_t pairs)
    {
        while (2 * pairs > m_slots.size())
            grow();
    }

private:
    struct Slot
    {
        ShapePairKey key{};
        Value value{};
        uint32_t stamp = 0;
    };
    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const uint32_t live = m_stamp;
        m_stamp = 1;
        m_count = 0;
        for (const Slot& s : old)
            if (s.stamp == live)
                insert(s.key, s.value);
    }

    std::vector<Slot> m_slots; // a power of two long, at most half full
    size_t m_count = 0;
    uint32_t m_stamp = 1;
};

class BulletScene final : public Scene
{
public:
    BulletScene(BulletPhysics& physics, const SceneDesc& desc);
    ~BulletScene() override;

    void release() override;
    Physics& physics() const override;
    bool addActor(Actor& actor) override;
    void removeActor(Actor& actor) override;
    bool addArticulation(Articulation& articulation) override;
    void removeArticulation(Articulation& articulation) override;
    bool addAggregate(Aggregate& aggregate) override;
    void removeAggregate(Aggregate& aggregate) override;
    uint32_t actorCount(uint16_t typeFlags) const override;
    uint32_t getActors(uint16_t typeFlags, std::span<Actor*> out, uint32_t start) const override;
    void simulate(float dt) override;
    bool fetchResults(bool block) override;
    void setGravity(const Vec3& gravity) override;
    Vec3 gravity() const override { return m_gravity; }
    FilterShader filterShader() const override { return m_shader; }
    std::span<const uint8_t> filterShaderData() const override { return m_shaderData; }
    void setContactModifyCallback(ContactModifyCallback* cb) override { m_modifyCallback = cb; }
    ContactModifyCallback* contactModifyCallback() const override { return m_modifyCallback; }
    void setSimulationEventCallback(SimulationEventCallback* cb, uint8_t client) override
    {
        m_eventCallbacks[client] = cb;
    }
    SimulationEventCallback* simulationEventCallback(uint8_t client) const override
    {
        return m_eventCallbacks[client];
    }
    void setClientBehaviorBits(uint8_t client, uint32_t bits) override { m_clientBits[client] = bits; }
    uint32_t clientBehaviorBits(uint8_t client) const override { return m_clientBits[client]; }
    uint32_t dispatcherThreads() const override { return m_threads; }

    bool raycastSingle(const Vec3& origin, const Vec3& unitDir, float distance, uint16_t hitFlags, QueryHit& outHit,
                       const QueryFilter& filter, QueryFilterCallback* callback, uint8_t client) const override;
    int32_t raycastMultiple(const Vec3& origin, const Vec3& unitDir, float distance, uint16_t hitFlags,
                            std::span<QueryHit> outHits, bool& outBlockingHit, const QueryFilter& filter,
                            QueryFilterCallback* callback, uint8_t client) const override;
    bool sweepSingle(const Geometry& geometry, const Transform& pose, const Vec3& unitDir, float distance,
                     uint16_t hitFlags, QueryHit& outHit, const QueryFilter& filter, QueryFilterCallback* callback,
                     uint8_t client) const override;
    int32_t sweepMultiple(const Geometry& geometry, const Transform& pose, const Vec3& unitDir, float distance,
                          uint16_t hitFlags, std::span<QueryHit> outHits, bool& outBlockingHit,
                          const QueryFilter& filter, QueryFilterCallback* callback, uint8_t client) const override;
    int32_t overlapMultiple(const Geometry& geometry, const Transform& pose, std::span<QueryHit> outHits,
                            const QueryFilter& filter, QueryFilterCallback* callback, uint8_t client) const override;

    // Step internals.
    LayerWorld& world() { return *m_world; }
    float stepDt() const { return m_stepDt; }
    btCollisionDispatcher& dispatcher() { return *m_dispatcher; }
    PairDecision decide(const BulletShape& s0, const BulletShape& s1);
    void beforeSolve();
    void beforeIntegrate(float dt);
    void updateContactDistance(float dt);
    void syncFrictionAnchors();
    // After the step: bodies and articulations the step left with a
    // non-finite number go back to their last finite state, asleep, with a
    // report, before anything touching them reads it.
    void restoreNonFinite();
    // The solver iterations for an island of `count` bodies; `floor` is the
    // world's count.
    int islandIterations(btCollisionObject* const* bodies, int count, int floor) const;
    void forgetActor(const BulletActor& actor);
    void forgetShape(const BulletShape& shape);

private:
    struct PendingPair
    {
        RigidActor* actors[2];
        Shape* shapes[2];
        PairFlags events;
        uint32_t firstPoint;
        uint32_t pointCount;
    };
    using Candidate = QueryCandidate;
    struct Scratch;
    enum class QueryKind { Ray, Sweep, Overlap };

    void collectReports();
    void recordReport(const btPersistentManifold& manifold, BulletShape& s0, BulletShape& s1, PairFlags flags,
                      bool useImpulse);
    void applyModifications(std::vector<btPersistentManifold*>& manifolds);
    bool visibleTo(const BulletActor& actor, uint8_t client) const;
    // Candidates of a query, every shape passing the built-in and pre-filter
    // tests, then the exact test.
    void gatherCandidates(const btVector3& aabbMin, const btVector3& aabbMax, const btVector3* rayFrom,
                          const btVector3* rayTo, std::vector<btCollisionObject*>& out) const;
    template <class ExactTest>
    void runQuery(const btVector3& aabbMin, const btVector3& aabbMax, const btVector3* rayFrom, const btVector3* rayTo,
                  uint16_t hitFlags, const QueryFilter& filter, QueryFilterCallback* callback, uint8_t client,
                  HitType defaultType, Scratch& scratch, ExactTest&& test) const;

    BulletPhysics& m_physics;
    std::unique_ptr<btDefaultCollisionConfiguration> m_config;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> m_boxBox;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> m_compoundPairs;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btMultiBodyConstraintSolver> m_solver;
    std::unique_ptr<LayerWorld> m_world;
    std::vector<BulletActor*> m_actors;
    std::vector<BulletArticulation*> m_articulations;
    Vec3 m_gravity;
    FilterShader m_shader;
    std::vector<uint8_t> m_shaderData;
    ContactModifyCallback* m_modifyCallback;
    std::array<SimulationEventCallback*, 256> m_eventCallbacks{};
    std::array<uint32_t, 256> m_clientBits{};
    uint32_t m_threads;
    float m_stepDt = 1.0f / 60.0f;

    ShapePairTable<PairDecision> m_decisions; // this step's
    ShapePairTable<bool> m_touching, m_touchingBefore;
    std::vector<PendingPair> m_pending;
    std::vector<ContactPoint> m_pendingPoints;
    // Report and modification scratch, reused so that a step allocates
    // nothing once warm.
    std::vector<uint8_t> m_reportDone;
    std::vector<ContactPair> m_reportGroup;
    std::vector<btPersistentManifold*> m_modifiedManifolds;
    bool m_stepDone = false;
    std::vector<ModifiableContact> m_modifyContacts;
    // Query scratch, reused so queries do not allocate; a query made from
    // inside a pre-filter gets its own.
    mutable std::vector<btCollisionObject*> m_queryObjects;
    mutable std::vector<Candidate> m_queryHits;
    mutable int m_queryDepth = 0;
    // The broadphase walk's node stack, kept between queries (the walk ends
    // before any exact test or callback runs).
    mutable btAlignedObjectArray<const btDbvtNode*> m_queryStack;
    // The shapes of the last few spheres, capsules and boxes queried with:
    // a query repeated every step (the same box swept each frame) makes its
    // Bullet shape once.
    struct CachedQueryShape
    {
        GeometryKind kind = GeometryKind::Sphere;
        Vec3 size;
        std::unique_ptr<btCollisionShape> shape;
    };
    static constexpr size_t kQueryShapeCacheSize = 8;
    mutable std::array<CachedQueryShape, kQueryShapeCacheSize> m_queryShapes;
    mutable size_t m_nextQueryShape = 0;
    // The query shape for the geometry: from the cache for an outermost
    // query of a sphere, capsule or box, else made into `owned`.
    const btCollisionShape* queryShape(const Geometry& geometry, std::unique_ptr<btCollisionShape>& owned) const;
    struct Scratch
    {
        const BulletScene& scene;
        std::vector<btCollisionObject*> ownObjects;
        std::vector<Candidate> ownHits;
        std::vector<btCollisionObject*>& objects;
        std::vector<Candidate>& hits;
        explicit Scratch(const BulletScene& s)
            : scene(s), objects(s.m_queryDepth == 0 ? s.m_queryObjects : ownObjects),
              hits(s.m_queryDepth == 0 ? s.m_queryHits : ownHits)
        {
            ++s.m_queryDepth;
            objects.clear();
            hits.clear();
        }
        ~Scratch() { --scene.m_queryDepth; }
    };
    std::vector<ContactModifyPair> m_modifyPairs;
};

class BulletPhysics final : public Physics
{
public:
    BulletPhysics(const TolerancesScale& scale, ErrorCallback* errors);
    ~BulletPhysics() override;

    void release() override { delete this; }
    const TolerancesScale& tolerances() const override { return m_scale; }
    bool initExtensions() override { return true; }
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution) override;
    Scene* createScene(const SceneDesc& desc) override;
    RigidStatic* createRigidStatic(const Transform& pose) override;
    RigidDynamic* createRigidDynamic(const Transform& pose) override;
    Cooking* createCooking(const CookingParams& params) override;
    TriangleMesh* createTriangleMesh(InputStream& stream) override;
    ConvexMesh* createConvexMesh(InputStream& stream) override;
    ControllerManager* createControllerManager(Scene& scene) override;
    Articulation* createArticulation() override;
    Aggregate* createAggregate(uint32_t maxActors, bool selfCollision) override;
    void destroyArticulation(BulletArticulation& articulation);
    void destroyAggregate(BulletAggregate& aggregate);
    D6Joint* createD6Joint(RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                           const Transform& frame1) override;
    DistanceJoint* createDistanceJoint(RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                       const Transform& frame1) override;

    void destroyJoint(BulletJoint& joint);
    // Joints follow their actors into and out of scenes.
    void syncJoints(BulletScene& scene);
    // After the step: joints asking for projection bring their moved side
    // back within tolerance, starting from the sides held in place.
    void projectJoints(BulletScene& scene);
    // The index of a link of `articulation` welded (every axis locked) to
    // the world, a static or a kinematic body in `scene` (`preferred` when
    // it is one of them) and where the weld holds it; -1 when none is.
    int weldedLink(const BulletScene& scene, const BulletArticulation& articulation, int preferred,
                   Transform& pose) const;
    void actorLeaving(BulletActor& actor);
    // Joints to links keep their actors apart here (Bullet does it for
    // rigid bodies).
    bool jointedWithoutCollision(const BulletActor& a, const BulletActor& b) const;
    // Two actors a joint kept from touching, let go while their shapes
    // overlap (a hand tied inside the bar it holds), stay apart until those
    // shapes' boxes have come clear of each other: pushed out of one another
    // at once, a link let go 9 cm deep in a light box threw it off at over
    // half a metre a second, whatever speed the hand left at.
    bool releasedOverlapping(const BulletActor& a, const BulletActor& b) const;
    // Forgets the released pairs of `scene` whose shapes are now clear.
    void forgetSeparated(const BulletScene& scene);
    void sceneGone(BulletScene& scene);
    void destroyActor(BulletActor& actor);
    void destroyScene(BulletScene& scene);
    void reportError(const char* message);

private:
    TolerancesScale m_scale;
    ErrorCallback* m_errors;
    std::vector<std::unique_ptr<BulletMaterial>> m_materials;
    std::vector<std::unique_ptr<TriangleMeshData>> m_triangleMeshes;
    std::vector<std::unique_ptr<ConvexMeshData>> m_convexMeshes;
    std::vector<std::unique_ptr<BulletScene>> m_scenes;
    std::vector<std::unique_ptr<BulletActor>> m_actors;
    std::vector<std::unique_ptr<BulletJoint>> m_joints;
    std::vector<BulletJoint*> m_projecting;  // scratch of projectJoints
    struct ReleasedPair
    {
        const BulletActor* a;
        const BulletActor* b;
    };
    std::vector<ReleasedPair> m_released;
    std::vector<std::unique_ptr<BulletArticulation>> m_articulations;
    std::vector<std::unique_ptr<BulletAggregate>> m_aggregates;
};

// The Bullet tree of a cooked triangle mesh.
struct BulletTriangleMeshData final : MeshBackendData
{
    explicit BulletTriangleMeshData(TriangleMeshData& mesh);
    btTriangleIndexVertexArray array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

} // namespace platform::physics::bullet
