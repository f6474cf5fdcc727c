#pragma once

#include "bullet/BulletInternal.h"
#include "platform/physics/Articulation.h"

#include <BulletDynamics/Featherstone/btMultiBody.h>
#include <BulletDynamics/Featherstone/btMultiBodyConstraint.h>
#include <BulletDynamics/Featherstone/btMultiBodyLinkCollider.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::physics::bullet {

class BulletArticulation;

class BulletArticulationJoint final : public ArticulationJoint
{
public:
    explicit BulletArticulationJoint(BulletArticulation& owner) : m_owner(owner) {}

    void setParentPose(const Transform& pose) override;
    Transform parentPose() const override { return parent; }
    void setChildPose(const Transform& pose) override;
    Transform childPose() const override { return child; }
    void setTargetOrientation(const Quat& q) override
    {
        if (!refused(physics(), "ArticulationJoint::setTargetOrientation", q))
            target = q.normalized();
    }
    Quat targetOrientation() const override { return target; }
    void setTargetVelocity(const Vec3& v) override
    {
        if (!refused(physics(), "ArticulationJoint::setTargetVelocity", v))
            targetVelocity_ = v;
    }
    Vec3 targetVelocity() const override { return targetVelocity_; }
    void setStiffness(float v) override
    {
        if (!refused(physics(), "ArticulationJoint::setStiffness", v))
            stiffness_ = v;
    }
    float stiffness() const override { return stiffness_; }
    void setDamping(float v) override
    {
        if (!refused(physics(), "ArticulationJoint::setDamping", v))
            damping_ = v;
    }
    float damping() const override { return damping_; }
    void setTangentialDamping(float v) override
    {
        if (!refused(physics(), "ArticulationJoint::setTangentialDamping", v))
            tangentialDamping_ = v;
    }
    float tangentialDamping() const override { return tangentialDamping_; }
    void setInternalCompliance(float v) override
    {
        if (!refused(physics(), "ArticulationJoint::setInternalCompliance", v))
            internalCompliance_ = v;
    }
    float internalCompliance() const override { return internalCompliance_; }
    void setExternalCompliance(float v) override
    {
        if (!refused(physics(), "ArticulationJoint::setExternalCompliance", v))
            externalCompliance_ = v;
    }
    float externalCompliance() const override { return externalCompliance_; }
    void setSwingLimit(float y, float z) override
    {
        if (refused(physics(), "ArticulationJoint::setSwingLimit", y, z))
            return;
        swingY = y;
        swingZ = z;
    }
    void swingLimit(float& y, float& z) const override
    {
        y = swingY;
        z = swingZ;
    }
    void setSwingLimitEnabled(bool on) override { swingEnabled = on; }
    bool swingLimitEnabled() const override { return swingEnabled; }
    void setTwistLimit(float lower, float upper) override
    {
        if (refused(physics(), "ArticulationJoint::setTwistLimit", lower, upper))
            return;
        twistLower = lower;
        twistUpper = upper;
    }
    void twistLimit(float& lower, float& upper) const override
    {
        lower = twistLower;
        upper = twistUpper;
    }
    void setTwistLimitEnabled(bool on) override { twistEnabled = on; }
    bool twistLimitEnabled() const override { return twistEnabled; }

    Transform parent, child;
    Quat target;
    Vec3 targetVelocity_;
    float stiffness_ = 0.0f, damping_ = 0.0f, tangentialDamping_ = 0.0f;
    float internalCompliance_ = 1.0f, externalCompliance_ = 1.0f;
    float swingY = 0.7853982f, swingZ = 0.7853982f;
    bool swingEnabled = false;
    float twistLower = -0.7853982f, twistUpper = 0.7853982f;
    bool twistEnabled = false;

private:
    BulletPhysics& physics() const;
    BulletArticulation& m_owner;
};

class BulletLink final : public BulletBody<ArticulationLink>
{
public:
    BulletLink(BulletPhysics& p, BulletArticulation& owner, int index, BulletLink* parentLink, const Transform& pose);

    void release() override;
    Articulation& articulation() const override;
    ArticulationJoint* inboundJoint() const override;
    ArticulationLink* parent() const override { return m_parent; }

    // The pose and velocities live in the articulation's solver.
    Transform massFrame() const override { return globalPose() * bodyState.cMass; }
    void readVelocity(Vec3& linear, Vec3& angular) const override;
    void writeVelocity(const Vec3* linear, const Vec3* angular) override;
    void moveMassFrame(const Transform& cMass) override;
    void massChanged() override;

    BulletLink* parentLink() const { return m_parent; }
    // In the solver body, which may be rooted at another link than the
    // articulation: the link's parent there and the joint frames between
    // them (in the parent's and this link's actor frames). `reversed` when
    // the joint is the solver parent's own inbound joint, seen from its
    // other side.
    BulletLink* solverParent = nullptr;
    Transform inParent, inChild;
    bool reversed = false;
    // Velocities written since the last step, resolved root-first before
    // it (reads return them until then).
    bool linearWritten = false, angularWritten = false;
    Vec3 writtenLinear, writtenAngular;

private:
    BulletArticulation& m_owner;
    BulletLink* m_parent;
};

class BulletArticulation final : public Articulation
{
public:
    explicit BulletArticulation(BulletPhysics& physics) : m_physics(physics) {}
    ~BulletArticulation() override;

    void release() override;
    ArticulationLink* createLink(ArticulationLink* parent, const Transform& pose) override;
    uint32_t linkCount() const override { return static_cast<uint32_t>(links.size()); }
    uint32_t getLinks(std::span<ArticulationLink*> out, uint32_t start) const override;
    Scene* scene() const override { return ownerScene; }
    void setName(const char* n) override { m_name = n ? n : ""; }
    const char* name() const override { return m_name.c_str(); }
    void setSleepThreshold(float e) override;
    float sleepThreshold() const override { return m_sleepThreshold; }
    void wakeUp(float seconds) override;
    void putToSleep() override;
    bool isSleeping() const override;
    void setSeparationTolerance(float t) override
    {
        if (!refused(m_physics, "Articulation::setSeparationTolerance", t))
            m_separation = t;
    }
    float separationTolerance() const override { return m_separation; }
    void setMaxProjectionIterations(uint32_t n) override { m_projection = n; }
    uint32_t maxProjectionIterations() const override { return m_projection; }
    void setDriveIterations(uint32_t internal, uint32_t external) override
    {
        m_driveInternal = internal;
        m_driveExternal = external;
    }
    void driveIterations(uint32_t& internal, uint32_t& external) const override
    {
        internal = m_driveInternal;
        external = m_driveExternal;
    }
    void setSolverIterationCounts(uint32_t p, uint32_t v) override
    {
        m_positionIterations = p;
        m_velocityIterations = v;
    }
    void solverIterationCounts(uint32_t& p, uint32_t& v) const override
    {
        p = m_positionIterations;
        v = m_velocityIterations;
    }

    // Scene life.
    void addToScene(BulletScene& scene);
    void removeFromScene();
    void beforeStep(float dt);
    // The solver body is rooted at link `index` (the articulation's root
    // unless a weld holds another link); true when it was rebuilt so.
    bool setSolverRoot(int index);
    int solverRoot() const { return m_solverRoot; }
    // The solver root welded to the world, a static or a kinematic body
    // becomes the multibody's fixed base, placed where the weld holds it
    // (the weld's rows against a floating base converge too slowly under a
    // hanging body); false frees it again. True when the base is so held.
    bool holdRoot(const Transform* pose);
    // After the solve: no link turns faster than its maximum angular velocity.
    void clampAngularVelocities();
    // After the step: joints the solver left more than 1.4 degrees past
    // their swing or twist limits are put back there, their outward rates
    // taken out (the limit rows alone let a hard impact through by 10-20
    // degrees).
    void projectLimits();
    void markDirty() { m_dirty = true; }
    // After the step: keeps the solver state when every number of it is
    // finite; otherwise puts the last finite one back, at rest and asleep,
    // and returns true.
    bool restoreNonFinite();

    // Link state through the solver.
    Transform linkPose(const BulletLink& link) const;
    void setLinkPose(BulletLink& link, const Transform& pose);
    void linkVelocity(const BulletLink& link, Vec3& outLinear, Vec3& outAngular) const;
    void setLinkVelocity(BulletLink& link, const Vec3* linear, const Vec3* angular);
    void shapesChanged(BulletLink& link);
    btCollisionShape* collisionShapeOf(const BulletLink& link) const;
    void wake();
    // The fastest any point of a link moves, m/s.
    float fastestPoint() const;
    // What an outside pull sees of the joints: the largest external
    // compliance of any joint, within 0 to 1 (1, free, without joints).
    float outsideCompliance() const;
    // The whole articulation taken as one rigid body: its mass, centre of
    // mass and inverse inertia about it (world); false, with nothing
    // written, while the root is held or the solver body is not built.
    bool asRigidBody(float& mass, btVector3& centre, btMatrix3x3& inverseInertia) const;

    std::vector<std::unique_ptr<BulletLink>> links;
    std::vector<std::unique_ptr<BulletArticulationJoint>> joints;  // joints[i] joins link i to its parent
    BulletScene* ownerScene = nullptr;
    BulletAggregate* aggregate = nullptr;
    btMultiBody* multiBody() const { return m_body.get(); }
    BulletPhysics& physics() const { return m_physics; }

private:
    void build();
    void teardown();
    void solverTree();
    btTransform linkWorld(int index) const;  // the solver frame of link `index` in the world
    void refreshKinematics();
    float sleepEpsilon() const;
    // Written link velocities made joint-consistent: angular writes root
    // first (a link keeps its rate relative to its parent unless written),
    // then the mass-weighted mean of the linear misses moves the whole body.
    void resolveVelocities();
    bool m_velocityWritten = false;
    // Scratch of resolveVelocities, kept so a drive writing every step does
    // not allocate.
    btAlignedObjectArray<btVector3> m_omega, m_vel;
    std::vector<btVector3> m_spin;
    std::vector<btVector3> m_clampOmega; // clampAngularVelocities scratch, kept between steps
    // The tree's link velocities (each in its link's frame) as the velocity
    // reads (linkVelocity, fastestPoint) last worked them out, with the
    // solver state they came from: a character's controller reads every
    // link's velocity every step, and one pass over the tree serves all the
    // reads until the state moves. Kept at the body's size, so reads do not
    // allocate.
    void refreshTreeVelocities() const;
    mutable btAlignedObjectArray<btVector3> m_readOmega, m_readVel;
    mutable std::vector<btScalar> m_readState;
    mutable const btMultiBody* m_readBody = nullptr;
    // refreshKinematics scratch: poses written every step do not allocate.
    btAlignedObjectArray<btQuaternion> m_worldToLocal;
    btAlignedObjectArray<btVector3> m_localOrigin;
    // The solver body's last finite positions: base origin and rotation,
    // then every joint's position variables. Sized when the body is built,
    // so checking each step does not allocate.
    std::vector<btScalar> m_lastFinite;
    void keepPositions(std::vector<btScalar>& out) const;

    BulletPhysics& m_physics;
    std::string m_name;
    float m_sleepThreshold = 0.005f;
    float m_separation = 0.1f;
    uint32_t m_projection = 4, m_driveInternal = 4, m_driveExternal = 4;
    uint32_t m_positionIterations = 4, m_velocityIterations = 1;
    bool m_dirty = false;
    bool m_rootHeld = false;  // the base is fixed by a weld (see holdRoot)
    int m_solverRoot = 0;
    std::vector<BulletLink*> m_order;  // the links by solver index
    std::unique_ptr<btMultiBody> m_body;
    std::vector<std::unique_ptr<btMultiBodyLinkCollider>> m_colliders;
    std::vector<std::unique_ptr<btMultiBodyConstraint>> m_rows;
};

class BulletAggregate final : public Aggregate
{
public:
    BulletAggregate(BulletPhysics& physics, uint32_t maxActors, bool selfCollision)
        : m_physics(physics), m_max(maxActors), m_self(selfCollision)
    {
    }
    void release() override;
    bool addActor(Actor& actor) override;
    bool addArticulation(Articulation& articulation) override;
    uint32_t maxActors() const override { return m_max; }
    uint32_t actorCount() const override;
    bool selfCollision() const override { return m_self; }
    Scene* scene() const override { return ownerScene; }

    std::vector<BulletActor*> actors;
    std::vector<BulletArticulation*> articulations;
    BulletScene* ownerScene = nullptr;

private:
    BulletPhysics& m_physics;
    uint32_t m_max;
    bool m_self;
};

} // namespace platform::physics::bullet
