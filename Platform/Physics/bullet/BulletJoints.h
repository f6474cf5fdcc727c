#pragma once

#include "bullet/BulletInternal.h"
#include "platform/physics/Joints.h"

#include <BulletDynamics/Featherstone/btMultiBodyConstraint.h>
#include <BulletDynamics/Featherstone/btMultiBodySolverConstraint.h>

#include <array>
#include <vector>

namespace platform::physics::bullet {

// One solver row: J·v driven to a target velocity (or a position error
// corrected at the solver's rate) within impulse bounds.
struct JointRow
{
    btVector3 linearA{0, 0, 0}, angularA{0, 0, 0}, linearB{0, 0, 0}, angularB{0, 0, 0};
    btVector3 axis{0, 0, 0};  // world direction of the row
    bool angular = false;     // rotation about axis, else motion along it at frame B's origin
    float error = 0.0f;           // position rows: C, corrected by erp
    float targetVelocity = 0.0f;  // velocity rows
    bool positionRow = false;
    float low = -SIMD_INFINITY;
    float high = SIMD_INFINITY;
    // Drive rows: the target velocity needs the row's effective mass, which
    // each solver adapter knows (see finishDrive).
    bool drive = false;
    bool unilateral = false;
    float driveError = 0.0f, driveTarget = 0.0f;
    float stiffness = 0.0f, damping = 0.0f, forceLimit = 0.0f;
    bool acceleration = false;
};

// The drive row's target velocity for an implicit step of h, given the
// row's current velocity and effective mass; sets its impulse bounds.
void finishDrive(JointRow& row, float velocity, float effectiveMass, float h);

// Sets a multibody solver row, whose relative velocity is `velocity` before
// the solve, to drive that velocity to `target`. With compliance c > 0 the
// row is soft: its impulse λ satisfies v' = target − c·λ at convergence,
// an implicit spring-damper whose impulse always opposes the error, however
// the other rows of the articulation move it meanwhile. (A hard row aimed at
// a velocity worked out beforehand from the effective mass would hold every
// change the other rows make against it, and feeds energy into long chains.)
inline void setSoftRow(btMultiBodySolverConstraint& c, float velocity, float target, float compliance)
{
    if (c.m_jacDiagABInv <= 0.0f)
    {
        c.m_rhs = 0.0f;
        c.m_cfm = 0.0f;
        return;
    }
    const float k = 1.0f / c.m_jacDiagABInv;  // J·M⁻¹·Jᵀ
    c.m_jacDiagABInv = 1.0f / (k + compliance);
    c.m_cfm = compliance * c.m_jacDiagABInv;
    c.m_rhs = (target - velocity) * c.m_jacDiagABInv;
}

// The state both sides of a joint need each step.
struct JointSides
{
    btTransform frameA, frameB;  // world frames of the two sides
    btRigidBody* bodyA = nullptr;  // null: fixed (world or static) or a link
    btRigidBody* bodyB = nullptr;
    // Link sides: the link and its velocities (centre of mass).
    const BulletActor* linkA = nullptr;
    const BulletActor* linkB = nullptr;
    btVector3 linkLinear[2], linkAngular[2], linkCentre[2];
    float dt = 1.0f / 60.0f;

    btVector3 velocityAt(const btRigidBody* body, const btVector3& point) const;
    // 1 / (J M⁻¹ Jᵀ) for a row.
    float effectiveMass(const JointRow& row) const;
    JointRow linearRow(const btVector3& axis) const;   // along axis at frame B's origin
    JointRow angularRow(const btVector3& axis) const;  // rotation of B relative to A about axis
    float rowVelocity(const JointRow& row) const;
};

class BulletJoint;

class JointConstraint final : public btTypedConstraint
{
public:
    JointConstraint(BulletJoint& joint, btRigidBody& a, btRigidBody& b);
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    BulletJoint& m_joint;
    std::vector<JointRow> m_rows;
};

// Shared by the D6 and distance joints: sides, frames, world membership.
class BulletJoint
{
public:
    BulletJoint(BulletPhysics& physics, BulletActor* a0, const Transform& f0, BulletActor* a1, const Transform& f1);
    virtual ~BulletJoint();
    virtual void buildRows(const JointSides& sides, std::vector<JointRow>& rows) const = 0;
    // Every axis locked: the two frames are held together.
    virtual bool welds() const { return false; }
    // Projection: frame 1 relative to frame 0 brought back within the
    // tolerances; false when it already is.
    virtual bool projectRelative(Transform& relative) const = 0;

    BulletPhysics& physics;
    BulletActor* sides[2];
    Transform frames[2];
    bool collision = false;
    bool broken = false;  // an actor was freed
    bool projection[2] = {false, false};
    float projectionLinear = 0.1f, projectionAngular = 0.0872665f;
    float errorFraction = 0.0f;  // 0: the solver's own
    BulletScene* scene = nullptr;
    std::unique_ptr<JointConstraint> constraint;
    std::unique_ptr<btMultiBodyConstraint> linkConstraint;  // when a side is a link

    // The fraction of a position row's error taken out this step.
    float errorReductionOr(float solverOwn) const { return errorFraction > 0.0f ? errorFraction : solverOwn; }
    bool involvesLink() const;
    // The scene both actors are in, or null.
    BulletScene* wantedScene() const;
    void attach(BulletScene& scene);
    void detach();
    void refresh();  // re-adds the constraint after a change of collision flag
    JointSides currentSides() const;
    // The side projection moves (0 or 1), or −1 when none is asked for, or
    // the side asked for is not a free rigid body or is held by a joint
    // nearer what holds the chain (its jointDepth is below the other
    // side's). Asked both ways, the side farther out moves, or the lighter
    // at the same depth.
    int projectedSide() const;
    // Moves the projected side back within the tolerances and stops it
    // moving further away; true when it moved.
    bool project();
};

} // namespace platform::physics::bullet
