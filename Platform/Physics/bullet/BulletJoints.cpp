#include "bullet/BulletJoints.h"

#include "bullet/BulletArticulation.h"

#include "internal/Check.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>

namespace platform::physics::bullet {

namespace {

btRigidBody* bodyOf(BulletActor* a)
{
    return a ? a->body.get() : nullptr;
}

// Implicit spring-damper on one row; finished by the adapter.
void driveRow(JointRow& row, const JointSides&, float error, float targetVelocity, const D6JointDrive& drive)
{
    row.drive = true;
    row.driveError = error;
    row.driveTarget = targetVelocity;
    row.stiffness = drive.stiffness;
    row.damping = drive.damping;
    row.forceLimit = drive.forceLimit;
    row.acceleration = drive.acceleration;
}

// A limit row is made once the gap is within the contact distance, or
// within what this step's motion could close.
float activation(const JointSides& s, const JointRow& row, float contactDistance)
{
    return std::max(contactDistance, 1.5f * std::fabs(s.rowVelocity(row)) * s.dt);
}

void limitRow(JointRow& row, float c, float spring, float damping, const JointSides& s)
{
    row.low = -SIMD_INFINITY;
    row.high = 0.0f;
    if (c < 0.0f)
    {
        row.targetVelocity = -c / s.dt;
        return;
    }
    if (spring > 0.0f)
    {
        D6JointDrive soft{spring, damping, 3.402823466e38f, false};
        driveRow(row, s, c, 0.0f, soft);
        row.unilateral = true;
        return;
    }
    row.positionRow = true;
    row.error = c;
}

btVector3 column(const btTransform& t, int i) { return t.getBasis().getColumn(i); }

// Rotation vector of a unit quaternion (shortest way).
btVector3 rotationVector(btQuaternion q)
{
    if (q.w() < 0)
        q = -q;
    const btVector3 v(q.x(), q.y(), q.z());
    const float s = v.length();
    if (s < 1e-9f)
        return v * 2.0f;
    return v * (2.0f * std::atan2(s, q.w()) / s);
}

struct SwingTwist
{
    float twist;        // about x
    btVector3 swing;    // rotation vector, x = 0
};

// q = swing · twist, twist about x.
SwingTwist decompose(btQuaternion q)
{
    if (q.w() < 0)
        q = -q;
    const float tl = std::sqrt(q.x() * q.x() + q.w() * q.w());
    btQuaternion twist = tl > 1e-9f ? btQuaternion(q.x() / tl, 0, 0, q.w() / tl) : btQuaternion::getIdentity();
    const btQuaternion swing = q * twist.inverse();
    return {2.0f * std::atan2(twist.x(), twist.w()), rotationVector(swing)};
}

} // namespace

void finishDrive(JointRow& row, float v, float meff, float h)
{
    const float m = row.acceleration ? 1.0f : meff;
    const float k = row.stiffness, d = row.damping;
    const float denominator = m + h * d + h * h * k;
    row.targetVelocity =
        denominator > 0.0f ? (m * v - h * k * row.driveError + h * d * row.driveTarget) / denominator : v;
    const float bound = row.forceLimit * h * (row.acceleration ? meff : 1.0f);
    row.low = row.unilateral ? -SIMD_INFINITY : -bound;
    row.high = row.unilateral ? 0.0f : bound;
}

btVector3 JointSides::velocityAt(const btRigidBody* body, const btVector3& point) const
{
    if (!body)
        return {0, 0, 0};
    return body->getLinearVelocity() + body->getAngularVelocity().cross(point - body->getCenterOfMassPosition());
}

float JointSides::effectiveMass(const JointRow& row) const
{
    float k = 0.0f;
    if (bodyA)
        k += bodyA->getInvMass() * row.linearA.length2() +
             row.angularA.dot(bodyA->getInvInertiaTensorWorld() * row.angularA);
    if (bodyB)
        k += bodyB->getInvMass() * row.linearB.length2() +
             row.angularB.dot(bodyB->getInvInertiaTensorWorld() * row.angularB);
    return k > 0.0f ? 1.0f / k : 0.0f;
}

JointRow JointSides::linearRow(const btVector3& n) const
{
    JointRow r;
    r.axis = n;
    const btVector3 p = frameB.getOrigin();
    r.linearA = -n;
    r.linearB = n;
    if (bodyA)
        r.angularA = -(p - bodyA->getCenterOfMassPosition()).cross(n);
    if (bodyB)
        r.angularB = (p - bodyB->getCenterOfMassPosition()).cross(n);
    return r;
}

JointRow JointSides::angularRow(const btVector3& axis) const
{
    JointRow r;
    r.axis = axis;
    r.angular = true;
    r.angularA = -axis;
    r.angularB = axis;
    return r;
}

float JointSides::rowVelocity(const JointRow& r) const
{
    // Velocity of side 1 relative to side 0 along the row.
    btVector3 linear[2] = {{0, 0, 0}, {0, 0, 0}}, angular[2] = {{0, 0, 0}, {0, 0, 0}}, centre[2];
    const btRigidBody* bodies[2] = {bodyA, bodyB};
    const BulletActor* links[2] = {linkA, linkB};
    for (int i = 0; i < 2; ++i)
    {
        if (bodies[i])
        {
            linear[i] = bodies[i]->getLinearVelocity();
            angular[i] = bodies[i]->getAngularVelocity();
            centre[i] = bodies[i]->getCenterOfMassPosition();
        }
        else if (links[i])
        {
            linear[i] = linkLinear[i];
            angular[i] = linkAngular[i];
            centre[i] = linkCentre[i];
        }
        else
            centre[i] = frameB.getOrigin();
    }
    if (r.angular)
        return (angular[1] - angular[0]).dot(r.axis);
    const btVector3 p = frameB.getOrigin();
    const btVector3 v1 = linear[1] + angular[1].cross(p - centre[1]);
    const btVector3 v0 = linear[0] + angular[0].cross(p - centre[0]);
    return (v1 - v0).dot(r.axis);
}

// ---------------------------------------------------------------- constraint

JointConstraint::JointConstraint(BulletJoint& joint, btRigidBody& a, btRigidBody& b)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b), m_joint(joint)
{
}

void JointConstraint::getInfo1(btConstraintInfo1* info)
{
    m_rows.clear();
    if (!m_joint.broken)
    {
        const JointSides sides = m_joint.currentSides();
        m_joint.buildRows(sides, m_rows);
        for (JointRow& r : m_rows)
            if (r.drive)
                finishDrive(r, sides.rowVelocity(r), sides.effectiveMass(r), sides.dt);
    }
    info->m_numConstraintRows = static_cast<int>(m_rows.size());
    info->nub = 0;
}

void JointConstraint::getInfo2(btConstraintInfo2* info)
{
    const int skip = info->rowskip;
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const JointRow& r = m_rows[i];
        const int o = static_cast<int>(i) * skip;
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[o + k] = r.linearA[k];
            info->m_J1angularAxis[o + k] = r.angularA[k];
            if (info->m_J2linearAxis)
                info->m_J2linearAxis[o + k] = r.linearB[k];
            if (info->m_J2angularAxis)
                info->m_J2angularAxis[o + k] = r.angularB[k];
        }
        info->m_constraintError[o] =
            r.positionRow ? -info->fps * m_joint.errorReductionOr(info->erp) * r.error : r.targetVelocity;
        info->m_lowerLimit[o] = r.low;
        info->m_upperLimit[o] = r.high;
        info->cfm[o] = 0.0f;
    }
}

// ---------------------------------------------------------------- link adapter

namespace {

constexpr int kLinkJointRows = 16;

// The same rows for joints with a link on either side, solved with the
// articulation by the multibody solver.
class LinkJointConstraint final : public btMultiBodyConstraint
{
public:
    LinkJointConstraint(BulletJoint& joint, btMultiBody* a, int linkA, btMultiBody* b, int linkB, btRigidBody* rigidA,
                        btRigidBody* rigidB)
        : btMultiBodyConstraint(a, b, linkA, linkB, kLinkJointRows, false, MULTIBODY_CONSTRAINT_FIXED),
          m_joint(joint), m_rigid{rigidA, rigidB}
    {
    }
    void finalizeMultiDof() override
    {
        allocateJacobiansMultiDof();
        m_numDofsFinalized = m_jacSizeBoth;
    }
    int getIslandIdA() const override { return islandOf(m_bodyA, m_linkA, m_rigid[0]); }
    int getIslandIdB() const override { return islandOf(m_bodyB, m_linkB, m_rigid[1]); }
    void debugDraw(btIDebugDraw*) override {}

    void createConstraintRows(btMultiBodyConstraintArray& out, btMultiBodyJacobianData& data,
                              const btContactSolverInfo& info) override
    {
        if (m_numDofsFinalized != m_jacSizeBoth)
            finalizeMultiDof();
        if (m_joint.broken)
            return;
        JointSides sides = m_joint.currentSides();
        sides.dt = info.m_timeStep;
        m_rows.clear();
        m_joint.buildRows(sides, m_rows);
        const btVector3 zero(0, 0, 0);
        // Each side moves at its own frame's origin: a light link measured
        // at the other side's frame, once the two have come apart, would
        // answer the rows with a spin about its own joint (a lever of the
        // whole gap on a hand's small inertia) instead of coming back.
        const btVector3 at[2] = {sides.frameA.getOrigin(), sides.frameB.getOrigin()};
        for (size_t i = 0; i < m_rows.size() && i < kLinkJointRows; ++i)
        {
            JointRow& r = m_rows[i];
            btMultiBodySolverConstraint& c = out.expandNonInitializing();
            c.m_relpos1CrossNormal = c.m_contactNormal1 = c.m_relpos2CrossNormal = c.m_contactNormal2 = zero;
            c.m_angularComponentA = c.m_angularComponentB = zero;
            c.m_solverBodyIdA = c.m_solverBodyIdB = data.m_fixedBodyId;
            // Dynamic rigid sides are moved by the solver; kinematic ones
            // are not, their velocity enters the target instead.
            bool moved[2] = {m_bodyA != nullptr, m_bodyB != nullptr};
            for (int k = 0; k < 2; ++k)
                if (m_rigid[k] && !m_rigid[k]->isStaticOrKinematicObject() && m_rigid[k]->getCompanionId() >= 0)
                {
                    (k == 0 ? c.m_solverBodyIdA : c.m_solverBodyIdB) = m_rigid[k]->getCompanionId();
                    moved[k] = true;
                }
            // The solver measures side A relative to side B: flip the axis
            // so it measures side 1 relative to side 0, as the rows do.
            const btVector3 n = -r.axis;
            const float measured = fillMultiBodyConstraint(c, data, nullptr, nullptr, r.angular ? n : zero,
                                                           r.angular ? zero : n, at[0], at[1], 0.0f, info, r.low, r.high,
                                                           r.angular);
            float velocity = measured;
            for (int k = 0; k < 2; ++k)
                if (!moved[k] && m_rigid[k])
                {
                    const btRigidBody& b = *m_rigid[k];
                    const float along = r.angular ? b.getAngularVelocity().dot(r.axis)
                                                  : (b.getLinearVelocity() +
                                                     b.getAngularVelocity().cross(at[k] - b.getCenterOfMassPosition()))
                                                        .dot(r.axis);
                    velocity += k == 1 ? along : -along;
                }
            float target = r.positionRow ? -m_joint.errorReductionOr(info.m_erp) * r.error / sides.dt : r.targetVelocity;
            float compliance = 0.0f;
            if (r.drive)
            {
                // The implicit spring-damper as a soft row: impulse
                // −h·(k·(e + h·v') + d·(v' − w)), times the row's effective
                // mass in acceleration mode, whatever the articulation's
                // other rows do to v' meanwhile.
                const float h = sides.dt;
                const float gain = r.damping + h * r.stiffness;
                target = (r.damping * r.driveTarget - r.stiffness * r.driveError) / gain;
                const float scale = r.acceleration ? carryStiffened(c, data) : 1.0f;
                compliance = scale > 0.0f ? 1.0f / (h * gain * scale) : 0.0f;
                const float bound = r.forceLimit * h * scale;
                r.low = r.unilateral ? -SIMD_INFINITY : -bound;
                r.high = r.unilateral ? 0.0f : bound;
            }
            setSoftRow(c, velocity, target, compliance);
            c.m_lowerLimit = r.low;
            c.m_upperLimit = r.high;
            c.m_orgConstraint = this;
            c.m_orgDofIndex = static_cast<int>(i);
        }
    }

private:
    // An acceleration drive on a link moves what the link carries, and
    // answers that mass. The articulation's joints, stiffened against outside
    // pulls by their external compliance c, carry the rest along: the row's
    // impulse moves the articulation by c times its own response (free
    // joints: about the link alone, for a pull across its limb) plus 1 − c
    // times the response of the whole articulation as one rigid body. So a
    // ragdoll held limp by one hand hangs from it and follows it as one body,
    // instead of its weight reaching the hand only through the iterated rows
    // of its joint limits. Kept to a link joined to a rigid body, a kinematic
    // one or the world, on a floating articulation.
    float carryStiffened(btMultiBodySolverConstraint& c, btMultiBodyJacobianData& data) const
    {
        // The solver keeps 1/(J·M⁻¹·Jᵀ), the row's effective mass.
        const float meff = c.m_jacDiagABInv;
        if (!(meff > 0.0f) || (m_bodyA != nullptr) == (m_bodyB != nullptr))
            return meff;
        const BulletActor* link = m_joint.sides[m_bodyA ? 0 : 1];
        if (!link || !link->isLink())
            return meff;
        const BulletArticulation& articulation = *link->ownerArticulation;
        const float compliance = articulation.outsideCompliance();
        float mass = 0.0f;
        btVector3 centre;
        btMatrix3x3 inverseInertia;
        if (compliance >= 1.0f || !articulation.asRigidBody(mass, centre, inverseInertia))
            return meff;
        btMultiBody* body = m_bodyA ? m_bodyA : m_bodyB;
        const int at = m_bodyA ? c.m_jacAindex : c.m_jacBindex;
        const int dofs = body->getNumDofs() + 6;
        btScalar* delta = &data.m_deltaVelocitiesUnitImpulse[at];
        const btScalar* jacobian = &data.m_jacobians[at];
        // The row's generalised impulse on the base: torque about the base
        // origin, then force (world), the first six of the Jacobian.
        const btVector3 torque(jacobian[0], jacobian[1], jacobian[2]);
        const btVector3 force(jacobian[3], jacobian[4], jacobian[5]);
        const btVector3 base = body->getBasePos();
        const btVector3 spin = inverseInertia * (torque + (base - centre).cross(force));
        const btVector3 drift = force / mass + spin.cross(base - centre);
        float before = 0.0f, after = 0.0f;
        for (int i = 0; i < dofs; ++i)
        {
            before += jacobian[i] * delta[i];
            const float rigid = i < 3 ? spin[i] : i < 6 ? drift[i - 3] : 0.0f;
            delta[i] = compliance * delta[i] + (1.0f - compliance) * rigid;
            after += jacobian[i] * delta[i];
        }
        const float response = 1.0f / meff - before + after;
        if (!(response > 0.0f))
            return meff;
        c.m_jacDiagABInv = 1.0f / response;
        return c.m_jacDiagABInv;
    }

    static int islandOf(btMultiBody* body, int link, btRigidBody* rigid)
    {
        if (rigid)
            return rigid->getIslandTag();
        if (!body)
            return -1;
        const btMultiBodyLinkCollider* c = link < 0 ? body->getBaseCollider() : body->getLink(link).m_collider;
        return c ? c->getIslandTag() : -1;
    }

    BulletJoint& m_joint;
    btRigidBody* m_rigid[2];
    std::vector<JointRow> m_rows;
};

} // namespace

// ---------------------------------------------------------------- joint base

BulletJoint::BulletJoint(BulletPhysics& p, BulletActor* a0, const Transform& f0, BulletActor* a1, const Transform& f1)
    : physics(p), sides{a0, a1}, frames{f0, f1}
{
}

BulletJoint::~BulletJoint() { detach(); }

BulletScene* BulletJoint::wantedScene() const
{
    if (broken)
        return nullptr;
    BulletScene* s0 = sides[0] ? sides[0]->ownerScene : nullptr;
    BulletScene* s1 = sides[1] ? sides[1]->ownerScene : nullptr;
    if (sides[0] && sides[1])
        return s0 == s1 ? s0 : nullptr;
    return sides[0] ? s0 : s1;
}

bool BulletJoint::involvesLink() const
{
    return (sides[0] && sides[0]->isLink()) || (sides[1] && sides[1]->isLink());
}

void BulletJoint::attach(BulletScene& s)
{
    detach();
    if (involvesLink())
    {
        btMultiBody* bodies[2] = {nullptr, nullptr};
        int links[2] = {-1, -1};
        for (int i = 0; i < 2; ++i)
            if (sides[i] && sides[i]->isLink())
            {
                bodies[i] = sides[i]->ownerArticulation->multiBody();
                links[i] = sides[i]->solverIndex - 1;
                if (!bodies[i])
                    return;  // the articulation has no multi-body until it joins a scene
            }
        linkConstraint = std::make_unique<LinkJointConstraint>(*this, bodies[0], links[0], bodies[1], links[1],
                                                               bodyOf(sides[0]), bodyOf(sides[1]));
        s.world().addMultiBodyConstraint(linkConstraint.get());
        scene = &s;
        return;
    }
    btRigidBody* a = bodyOf(sides[0]);
    btRigidBody* b = bodyOf(sides[1]);
    constraint = std::make_unique<JointConstraint>(*this, a ? *a : btTypedConstraint::getFixedBody(),
                                                   b ? *b : btTypedConstraint::getFixedBody());
    s.world().addConstraint(constraint.get(), !collision);
    scene = &s;
}

void BulletJoint::detach()
{
    if (constraint && scene)
        scene->world().removeConstraint(constraint.get());
    if (linkConstraint && scene)
        scene->world().removeMultiBodyConstraint(linkConstraint.get());
    constraint.reset();
    linkConstraint.reset();
    scene = nullptr;
}

void BulletJoint::refresh()
{
    if (BulletScene* s = scene)
        attach(*s);
}

JointSides BulletJoint::currentSides() const
{
    JointSides s;
    s.frameA = toBt(sides[0] ? sides[0]->globalPose() * frames[0] : frames[0]);
    s.frameB = toBt(sides[1] ? sides[1]->globalPose() * frames[1] : frames[1]);
    s.bodyA = bodyOf(sides[0]);
    s.bodyB = bodyOf(sides[1]);
    for (int i = 0; i < 2; ++i)
        if (sides[i] && sides[i]->isLink())
        {
            const auto& link = static_cast<const BulletLink&>(*sides[i]);
            Vec3 linear, angular;
            link.ownerArticulation->linkVelocity(link, linear, angular);
            s.linkLinear[i] = toBt(linear);
            s.linkAngular[i] = toBt(angular);
            s.linkCentre[i] = toBt((link.globalPose() * link.bodyState.cMass).p);
            (i == 0 ? s.linkA : s.linkB) = &link;
        }
    if (scene)
        s.dt = scene->stepDt();
    // A kinematic body already stands at its target while the step runs,
    // moving there with its velocity: the joint sees it where the step
    // starts, as it sees every other body.
    auto rewind = [&](const btRigidBody* body, btTransform& frame) {
        if (!body || !body->isKinematicObject())
            return;
        btTransform start;
        btTransformUtil::integrateTransform(body->getWorldTransform(), body->getLinearVelocity(),
                                            body->getAngularVelocity(), -s.dt, start);
        frame = start * body->getWorldTransform().inverse() * frame;
    };
    rewind(s.bodyA, s.frameA);
    rewind(s.bodyB, s.frameB);
    return s;
}

// ---------------------------------------------------------------- projection

namespace {

// A rigid body the solver moves (not a link, static or kinematic).
bool projectable(const BulletActor* a) { return a && a->body && !a->kinematic && a->ownerScene; }

// Joints between the side and what holds the chain: 0 for the world,
// statics, kinematic bodies and links.
int depthOf(const BulletActor* a) { return projectable(a) ? a->jointDepth : 0; }

// Most a projection moves a body in one step, in lengths of the scale: an
// error larger than this is a body thrown far off, which a single jump
// would only throw its neighbours after.
constexpr float kMaxProjectionStep = 2.0f;

// The relative rotation turned back towards identity until its angle is at
// most `tolerance`.
Quat truncateRotation(const Quat& q, float tolerance, bool& changed)
{
    Quat r = q.w < 0 ? Quat{-q.x, -q.y, -q.z, -q.w} : q;
    const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    const float angle = 2.0f * std::atan2(s, r.w);
    if (angle <= tolerance || s < 1e-9f)
        return q;
    changed = true;
    const float half = 0.5f * tolerance, k = std::sin(half) / s;
    return {r.x * k, r.y * k, r.z * k, std::cos(half)};
}

} // namespace

int BulletJoint::projectedSide() const
{
    if (broken || !scene)
        return -1;
    // toActor0 moves actor 1 onto actor 0's side and the other way round.
    // A side held by a joint nearer the chain's anchor never moves for this
    // one: moving it would open that joint, whose projection then moves it
    // back, each step throwing the chain further. With both asked, the side
    // farther out gives way, or the lighter one at the same depth.
    const int depth0 = depthOf(sides[0]), depth1 = depthOf(sides[1]);
    const bool move1 = projection[0] && projectable(sides[1]) && depth1 >= depth0;
    const bool move0 = projection[1] && projectable(sides[0]) && depth0 >= depth1;
    if (move0 && move1)
    {
        if (depth0 != depth1)
            return depth0 > depth1 ? 0 : 1;
        return sides[0]->bodyState.mass < sides[1]->bodyState.mass ? 0 : 1;
    }
    return move1 ? 1 : move0 ? 0 : -1;
}

bool BulletJoint::project()
{
    const int moved = projectedSide();
    if (moved < 0)
        return false;
    const Transform pose0 = sides[0] ? sides[0]->globalPose() : Transform{};
    const Transform pose1 = sides[1] ? sides[1]->globalPose() : Transform{};
    const Transform frame0 = pose0 * frames[0], frame1 = pose1 * frames[1];
    Transform relative = frame0.inverse() * frame1;
    const Vec3 before = frame1.p - frame0.p;
    const Transform held = relative;
    if (!projectRelative(relative))
        return false;
    // The correction is capped per step; what is left is for later steps.
    const Vec3 shift = relative.p - held.p;
    const float limit = kMaxProjectionStep * physics.tolerances().length;
    if (shift.dot(shift) > limit * limit)
        relative.p = held.p + shift * (limit / shift.length());
    BulletActor& a = *sides[moved];
    Vec3 away;  // the direction the moved side had drifted off in
    if (moved == 1)
    {
        const Transform wanted = frame0 * relative;
        a.setGlobalPose(wanted * frames[1].inverse(), false);
        away = before - (wanted.p - frame0.p);
    }
    else
    {
        const Transform wanted = frame1 * relative.inverse();
        a.setGlobalPose(wanted * frames[0].inverse(), false);
        away = (frame1.p - wanted.p) - before;
    }
    // The moved side's whole velocity relative to its partner along the
    // error is taken out: what carries it away would open the joint again
    // at once, and what carries it back would drive it through its partner
    // into the error on the other side.
    const float length = away.length();
    if (length > 1e-9f)
    {
        const btVector3 n = toBt(away * (1.0f / length));
        const BulletActor* other = sides[1 - moved];
        const btVector3 point = toBt(moved == 1 ? (frame0 * relative).p : frame1.p);
        btRigidBody& body = *a.body;
        const btVector3 own = body.getVelocityInLocalPoint(point - body.getCenterOfMassPosition());
        btVector3 theirs(0, 0, 0);
        if (other && other->body)
            theirs = other->body->getVelocityInLocalPoint(point - other->body->getCenterOfMassPosition());
        else if (other && other->isLink())
            theirs = toBt(static_cast<const BulletLink&>(*other).velocityAtPos(fromBt(point)));
        const float along = (own - theirs).dot(n);
        body.setLinearVelocity(body.getLinearVelocity() - n * along);
    }
    return true;
}

// ---------------------------------------------------------------- D6

template <class Interface>
class JointImpl : public Interface, public BulletJoint
{
public:
    using BulletJoint::BulletJoint;
    void release() override { physics.destroyJoint(*this); }
    void actors(RigidActor*& a0, RigidActor*& a1) const override
    {
        a0 = sides[0] && !broken ? &sides[0]->self() : nullptr;
        a1 = sides[1] && !broken ? &sides[1]->self() : nullptr;
    }
    void setLocalPose(uint32_t index, const Transform& pose) override
    {
        PHYSICS_CHECK(index < 2, "a joint has frames 0 and 1");
        if (!refused(physics, "Joint::setLocalPose", pose))
            frames[index] = pose;
    }
    Transform localPose(uint32_t index) const override
    {
        PHYSICS_CHECK(index < 2, "a joint has frames 0 and 1");
        return frames[index];
    }
    void setCollisionEnabled(bool enabled) override
    {
        if (enabled == collision)
            return;
        collision = enabled;
        refresh();
    }
    bool collisionEnabled() const override { return collision; }
    void setProjection(bool toActor0, bool toActor1) override
    {
        projection[0] = toActor0;
        projection[1] = toActor1;
    }
    void setProjectionTolerances(float linear, float angular) override
    {
        if (refused(physics, "Joint::setProjectionTolerances", linear, angular))
            return;
        projectionLinear = linear;
        projectionAngular = angular;
    }
    void projectionTolerances(float& linear, float& angular) const override
    {
        linear = projectionLinear;
        angular = projectionAngular;
    }
    void setErrorReduction(float fraction) override
    {
        if (refused(physics, "Joint::setErrorReduction", fraction))
            return;
        if (fraction < 0.0f || fraction > 1.0f)
        {
            physics.reportError("Joint::setErrorReduction: a fraction outside [0, 1] refused");
            return;
        }
        errorFraction = fraction;
    }
    float errorReduction() const override { return errorFraction; }
};

class BulletD6Joint final : public JointImpl<D6Joint>
{
public:
    using JointImpl::JointImpl;

    void setMotion(D6Axis axis, D6Motion m) override { m_motion[static_cast<int>(axis)] = m; }
    D6Motion motion(D6Axis axis) const override { return m_motion[static_cast<int>(axis)]; }
    void setLinearLimit(float extent, float contactDistance) override
    {
        if (refused(physics, "D6Joint::setLinearLimit", extent, contactDistance))
            return;
        m_linearLimit = extent;
        m_linearContact = contactDistance;
    }
    float linearLimit() const override { return m_linearLimit; }
    void setTwistLimit(const D6TwistLimit& l) override
    {
        if (!refused(physics, "D6Joint::setTwistLimit", l.lower, l.upper, l.contactDistance, l.restitution, l.spring,
                     l.damping))
            m_twist = l;
    }
    D6TwistLimit twistLimit() const override { return m_twist; }
    void setSwingLimit(const D6SwingLimit& l) override
    {
        if (!refused(physics, "D6Joint::setSwingLimit", l.yAngle, l.zAngle, l.contactDistance, l.restitution,
                     l.spring, l.damping))
            m_swing = l;
    }
    D6SwingLimit swingLimit() const override { return m_swing; }
    void setDrive(D6Drive which, const D6JointDrive& d) override
    {
        // An infinite force limit means none; NaN is refused there too.
        if (refused(physics, "D6Joint::setDrive", d.stiffness, d.damping))
            return;
        if (std::isnan(d.forceLimit))
        {
            reportNonFinite(physics, "D6Joint::setDrive");
            return;
        }
        if (std::fabs(d.stiffness) > detail::kMaxDriveCoefficient || std::fabs(d.damping) > detail::kMaxDriveCoefficient)
        {
            reportPastLimit(physics, "D6Joint::setDrive", "a stiffness or damping");
            return;
        }
        m_drives[static_cast<int>(which)] = d;
    }
    D6JointDrive drive(D6Drive which) const override { return m_drives[static_cast<int>(which)]; }
    void setDrivePosition(const Transform& pose) override
    {
        if (!refused(physics, "D6Joint::setDrivePosition", pose))
            m_drivePose = pose;
    }
    Transform drivePosition() const override { return m_drivePose; }
    void setDriveVelocity(const Vec3& linear, const Vec3& angular) override
    {
        if (refused(physics, "D6Joint::setDriveVelocity", linear, angular))
            return;
        m_driveLinear = linear;
        m_driveAngular = angular;
    }
    void driveVelocity(Vec3& linear, Vec3& angular) const override
    {
        linear = m_driveLinear;
        angular = m_driveAngular;
    }

    void buildRows(const JointSides& s, std::vector<JointRow>& rows) const override;
    // Locked linear axes keep frame 1's origin within the linear tolerance of
    // frame 0's; with every angular axis locked the rotation stays within the
    // angular tolerance.
    bool projectRelative(Transform& relative) const override
    {
        bool changed = false;
        Vec3 locked{m_motion[0] == D6Motion::Locked ? relative.p.x : 0.0f,
                    m_motion[1] == D6Motion::Locked ? relative.p.y : 0.0f,
                    m_motion[2] == D6Motion::Locked ? relative.p.z : 0.0f};
        const float error = locked.length();
        if (error > projectionLinear)
        {
            const Vec3 kept = locked * (projectionLinear / error);
            relative.p -= locked - kept;
            changed = true;
        }
        if (m_motion[3] == D6Motion::Locked && m_motion[4] == D6Motion::Locked && m_motion[5] == D6Motion::Locked)
            relative.q = truncateRotation(relative.q, projectionAngular, changed);
        return changed;
    }
    bool welds() const override
    {
        for (D6Motion m : m_motion)
            if (m != D6Motion::Locked)
                return false;
        return true;
    }

private:
    static bool active(const D6JointDrive& d) { return d.stiffness > 0.0f || d.damping > 0.0f; }

    D6Motion m_motion[6] = {D6Motion::Locked, D6Motion::Locked, D6Motion::Locked,
                            D6Motion::Locked, D6Motion::Locked, D6Motion::Locked};
    float m_linearLimit = 3.402823466e38f;
    float m_linearContact = 0.05f;
    D6TwistLimit m_twist;
    D6SwingLimit m_swing;
    D6JointDrive m_drives[6];
    Transform m_drivePose;
    Vec3 m_driveLinear, m_driveAngular;
};

void BulletD6Joint::buildRows(const JointSides& s, std::vector<JointRow>& rows) const
{
    const btVector3 d = s.frameB.getOrigin() - s.frameA.getOrigin();
    const btVector3 axes[3] = {column(s.frameA, 0), column(s.frameA, 1), column(s.frameA, 2)};

    // Linear: locked axes, the shared limit of the limited ones, drives.
    btVector3 limited(0, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        const float along = d.dot(axes[i]);
        if (m_motion[i] == D6Motion::Locked)
        {
            JointRow r = s.linearRow(axes[i]);
            r.positionRow = true;
            r.error = along;
            rows.push_back(r);
            continue;
        }
        if (m_motion[i] == D6Motion::Limited)
            limited += axes[i] * along;
        const D6JointDrive& drive = m_drives[i];
        if (active(drive))
        {
            JointRow r = s.linearRow(axes[i]);
            const float target = i == 0 ? m_drivePose.p.x : i == 1 ? m_drivePose.p.y : m_drivePose.p.z;
            const float targetVelocity = i == 0 ? m_driveLinear.x : i == 1 ? m_driveLinear.y : m_driveLinear.z;
            driveRow(r, s, along - target, targetVelocity, drive);
            rows.push_back(r);
        }
    }
    const float extent = limited.length();
    if (extent > 1e-6f && extent > m_linearLimit - activation(s, s.linearRow(limited / extent), m_linearContact))
    {
        JointRow r = s.linearRow(limited / extent);
        limitRow(r, extent - m_linearLimit, 0.0f, 0.0f, s);
        rows.push_back(r);
    }

    // Angular, from B's rotation relative to A.
    const btQuaternion q = s.frameA.getRotation().inverse() * s.frameB.getRotation();
    const SwingTwist st = decompose(q);
    const btVector3 twistAxis = column(s.frameB, 0);
    const D6Motion twist = m_motion[3], swing1 = m_motion[4], swing2 = m_motion[5];
    if (twist == D6Motion::Locked)
    {
        JointRow r = s.angularRow(twistAxis);
        r.positionRow = true;
        r.error = st.twist;
        rows.push_back(r);
    }
    else if (twist == D6Motion::Limited)
    {
        const float twistMargin = activation(s, s.angularRow(twistAxis), m_twist.contactDistance);
        if (st.twist > m_twist.upper - twistMargin)
        {
            JointRow r = s.angularRow(twistAxis);
            limitRow(r, st.twist - m_twist.upper, m_twist.spring, m_twist.damping, s);
            rows.push_back(r);
        }
        if (st.twist < m_twist.lower + twistMargin)
        {
            JointRow r = s.angularRow(-twistAxis);
            limitRow(r, m_twist.lower - st.twist, m_twist.spring, m_twist.damping, s);
            rows.push_back(r);
        }
    }
    // Swing: the rotation vector's y and z in frame A.
    const float sy = st.swing.y(), sz = st.swing.z();
    if (swing1 == D6Motion::Locked)
    {
        JointRow r = s.angularRow(axes[1]);
        r.positionRow = true;
        r.error = sy;
        rows.push_back(r);
    }
    if (swing2 == D6Motion::Locked)
    {
        JointRow r = s.angularRow(axes[2]);
        r.positionRow = true;
        r.error = sz;
        rows.push_back(r);
    }
    if (swing1 == D6Motion::Limited || swing2 == D6Motion::Limited)
    {
        // The elliptical cone; a locked axis of the two is closed by its own row.
        const float ly = swing1 == D6Motion::Limited ? std::max(m_swing.yAngle, 1e-4f) : 1e-4f;
        const float lz = swing2 == D6Motion::Limited ? std::max(m_swing.zAngle, 1e-4f) : 1e-4f;
        const float cy = swing1 == D6Motion::Limited ? sy : 0.0f;
        const float cz = swing2 == D6Motion::Limited ? sz : 0.0f;
        const float f = std::sqrt((cy / ly) * (cy / ly) + (cz / lz) * (cz / lz));
        const float angle = std::sqrt(cy * cy + cz * cz);
        btVector3 g = axes[1] * (cy / (ly * ly)) + axes[2] * (cz / (lz * lz));
        if (f > 1e-6f && g.length2() > 1e-12f)
        {
            const float margin = activation(s, s.angularRow(g.normalized()), m_swing.contactDistance);
            if (angle - angle / f > -margin)
            {
                JointRow r = s.angularRow(g.normalized());
                limitRow(r, angle - angle / f, m_swing.spring, m_swing.damping, s);
                rows.push_back(r);
            }
        }
    }

    // Angular drives towards the drive pose's rotation.
    const btQuaternion target = toBt(m_drivePose.q);
    const btVector3 angularTarget = s.frameA.getBasis() * toBt(m_driveAngular);
    const D6JointDrive& slerp = m_drives[static_cast<int>(D6Drive::Slerp)];
    if (active(slerp))
    {
        // The rotation from the target to the current pose, in frame A.
        const btVector3 e = rotationVector(q * target.inverse());
        for (int i = 0; i < 3; ++i)
        {
            if (m_motion[3 + i] == D6Motion::Locked)
                continue;
            JointRow r = s.angularRow(axes[i]);
            driveRow(r, s, e[i], angularTarget.dot(axes[i]), slerp);
            rows.push_back(r);
        }
    }
    else
    {
        const SwingTwist wanted = decompose(target);
        const D6JointDrive& twistDrive = m_drives[static_cast<int>(D6Drive::Twist)];
        if (active(twistDrive) && twist != D6Motion::Locked)
        {
            JointRow r = s.angularRow(twistAxis);
            driveRow(r, s, st.twist - wanted.twist, angularTarget.dot(twistAxis), twistDrive);
            rows.push_back(r);
        }
        const D6JointDrive& swingDrive = m_drives[static_cast<int>(D6Drive::Swing)];
        if (active(swingDrive))
            for (int i = 1; i < 3; ++i)
            {
                if (m_motion[3 + i] == D6Motion::Locked)
                    continue;
                JointRow r = s.angularRow(axes[i]);
                driveRow(r, s, st.swing[i] - wanted.swing[i], angularTarget.dot(axes[i]), swingDrive);
                rows.push_back(r);
            }
    }
}

class BulletDistanceJoint final : public JointImpl<DistanceJoint>
{
public:
    using JointImpl::JointImpl;
    void setMaxDistance(float d) override
    {
        if (!refused(physics, "DistanceJoint::setMaxDistance", d))
            m_max = d;
    }
    float maxDistance() const override { return m_max; }
    void setMaxDistanceEnabled(bool on) override { m_enabled = on; }
    bool maxDistanceEnabled() const override { return m_enabled; }

    // Frame 1's origin no further than the maximum plus the linear tolerance.
    bool projectRelative(Transform& relative) const override
    {
        const float length = relative.p.length();
        const float most = m_max + projectionLinear;
        if (!m_enabled || length <= most)
            return false;
        relative.p = relative.p * (most / length);
        return true;
    }

    void buildRows(const JointSides& s, std::vector<JointRow>& rows) const override
    {
        if (!m_enabled)
            return;
        const btVector3 d = s.frameB.getOrigin() - s.frameA.getOrigin();
        const float length = d.length();
        if (length < 1e-6f)
            return;
        JointRow r = s.linearRow(d / length);
        if (length < m_max - activation(s, r, 0.05f))
            return;
        limitRow(r, length - m_max, 0.0f, 0.0f, s);
        rows.push_back(r);
    }

private:
    float m_max = 0.0f;
    bool m_enabled = false;
};

std::unique_ptr<BulletJoint> makeD6Joint(BulletPhysics& p, BulletActor* a0, const Transform& f0, BulletActor* a1,
                                         const Transform& f1)
{
    return std::make_unique<BulletD6Joint>(p, a0, f0, a1, f1);
}

std::unique_ptr<BulletJoint> makeDistanceJoint(BulletPhysics& p, BulletActor* a0, const Transform& f0,
                                               BulletActor* a1, const Transform& f1)
{
    return std::make_unique<BulletDistanceJoint>(p, a0, f0, a1, f1);
}

} // namespace platform::physics::bullet
