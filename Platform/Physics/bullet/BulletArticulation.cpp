#include "bullet/BulletArticulation.h"
#include "bullet/BulletJoints.h"

#include "internal/Check.h"
#include "internal/ShapeMass.h"
#include "platform/physics/MassProperties.h"

#include <algorithm>
#include <cmath>

namespace platform::physics::bullet {

namespace {

constexpr int kJointRows = 8;
constexpr float kLimitDistance = 0.05f;  // radians inside a limit where its row starts
// Radians past a limit the rows are left to correct on their own; beyond,
// the joint is put back (projection moves only the child side, which can
// press it into what it touches, so it is kept for hard impacts).
constexpr float kLimitSlack = 0.025f;
// Radians a step a joint of a welded body is put back by at most.
constexpr float kHeldProjectionStep = 0.05f;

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

// q = swing · twist, twist about x; swing as a rotation vector (x = 0).
void swingTwist(btQuaternion q, float& twist, btVector3& swing)
{
    if (q.w() < 0)
        q = -q;
    const float tl = std::sqrt(q.x() * q.x() + q.w() * q.w());
    const btQuaternion t = tl > 1e-9f ? btQuaternion(q.x() / tl, 0, 0, q.w() / tl) : btQuaternion::getIdentity();
    twist = 2.0f * std::atan2(t.x(), t.w());
    swing = rotationVector(q * t.inverse());
}

float twistOf(const btQuaternion& q)
{
    float twist = 0.0f;
    btVector3 swing;
    swingTwist(q, twist, swing);
    return twist;
}

// How far the swing is outside an elliptic cone of half-angles ly, lz, in
// radians along the swing (negative inside).
float swingBeyond(const btQuaternion& q, float ly, float lz)
{
    float twist = 0.0f;
    btVector3 swing;
    swingTwist(q, twist, swing);
    const float sy = swing.y(), sz = swing.z();
    const float f = std::sqrt((sy / ly) * (sy / ly) + (sz / lz) * (sz / lz));
    const float angle = std::sqrt(sy * sy + sz * sz);
    return f > 1e-6f ? angle - angle / f : -ly;
}

// The rate of a function of the joint rotation q (child side = parent side
// · q) per unit spin of the child side about each of its own axes. Once the
// swing is large, the twist of the swing · twist split moves with a swing
// sweeping round the cone too, not only with the spin about x.
template <class F>
btVector3 spinGradient(const btQuaternion& q, F f)
{
    constexpr float kStep = 1e-3f;
    btVector3 g(0, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        btVector3 axis(0, 0, 0);
        axis[i] = 1.0f;
        g[i] = (f(q * btQuaternion(axis, kStep)) - f(q * btQuaternion(axis, -kStep))) / (2.0f * kStep);
    }
    return g;
}

// Diagonal of a link's inertia seen in its solver frame (exact when the
// frame is a principal frame, as for the root).
Vec3 inertiaIn(const BulletActor& link, const Quat& frame)
{
    MassProperties p;
    const detail::BodyState& b = link.bodyState;
    p.mass = b.mass;
    p.inertia.m[0][0] = b.inertia.x;
    p.inertia.m[1][1] = b.inertia.y;
    p.inertia.m[2][2] = b.inertia.z;
    const MassProperties seen = transformMassProperties(p, {Vec3{}, frame.conjugate() * b.cMass.q});
    return {seen.inertia.m[0][0], seen.inertia.m[1][1], seen.inertia.m[2][2]};
}

// The rows of one articulation joint: drive, twist range, swing cone and
// tangential damping at the cone, all on the three joint dofs of solver link
// `link`. `reversed`: that solver link is the joint's parent side (the
// solver body is rooted beyond it); the rows still act on the child side
// against the parent side.
class ArticulationJointRows final : public btMultiBodyConstraint
{
public:
    ArticulationJointRows(btMultiBody* body, int link, bool reversed, const BulletArticulationJoint& joint)
        : btMultiBodyConstraint(body, body, reversed ? body->getLink(link).m_parent : link,
                                reversed ? link : body->getLink(link).m_parent, kJointRows, false,
                                MULTIBODY_CONSTRAINT_SPHERICAL_MOTOR),
          m_joint(joint), m_link(link), m_reversed(reversed)
    {
    }

    void finalizeMultiDof() override
    {
        allocateJacobiansMultiDof();
        m_numDofsFinalized = m_jacSizeBoth;
    }
    int getIslandIdA() const override { return islandOf(m_linkA); }
    int getIslandIdB() const override { return islandOf(m_linkB); }
    void debugDraw(btIDebugDraw*) override {}

    void createConstraintRows(btMultiBodyConstraintArray& rows, btMultiBodyJacobianData& data,
                              const btContactSolverInfo& info) override
    {
        if (m_numDofsFinalized != m_jacSizeBoth)
            finalizeMultiDof();
        const BulletArticulationJoint& j = m_joint;
        const float h = info.m_timeStep;
        const btScalar* qp = m_bodyA->getJointPosMultiDof(m_link);
        const btScalar* qd = m_bodyA->getJointVelMultiDof(m_link);
        btMatrix3x3 identity;
        identity.setIdentity();
        // The solver link's frame is the joint frame on its side; q turns
        // the parent side's joint frame into the child side's.
        const btMatrix3x3 frame = m_bodyA->localFrameToWorld(m_link, identity);
        const btVector3 rate = frame * btVector3(qd[0], qd[1], qd[2]);
        const btQuaternion solverQ(qp[0], qp[1], qp[2], qp[3]);
        const btQuaternion q = m_reversed ? solverQ.inverse() : solverQ;
        const btMatrix3x3 child = m_reversed ? frame * btMatrix3x3(q) : frame;
        const btMatrix3x3 parent = m_reversed ? frame : frame * btMatrix3x3(q).transpose();
        const btVector3 relative = m_reversed ? -rate : rate;
        int used = 0;

        // A row driving the relative velocity along `axis` to `target`;
        // compliance > 0 makes it soft (see setSoftRow).
        auto addRow = [&](const btVector3& axis, float low, float high, float target, float compliance) {
            if (used == kJointRows)
                return;
            btMultiBodySolverConstraint& c = rows.expandNonInitializing();
            const btVector3 zero(0, 0, 0);
            const btScalar v = fillMultiBodyConstraint(c, data, nullptr, nullptr, axis, zero, zero, zero, 0.0f, info,
                                                       low, high, true);
            setSoftRow(c, v, target, compliance);
            c.m_orgConstraint = this;
            c.m_orgDofIndex = used++;
        };
        auto limit = [&](const btVector3& axis, float c) {
            const float margin = std::max(kLimitDistance, 1.5f * std::fabs(relative.dot(axis)) * h);
            if (c < -margin)
                return;
            addRow(axis, -SIMD_INFINITY, 0.0f, c < 0 ? -c / h : -info.m_erp * c / h, 0.0f);
        };

        // Drive: implicit spring and damper on the rotation from the target.
        if (j.stiffness_ > 0.0f || j.damping_ > 0.0f)
        {
            const float compliance = std::max(j.internalCompliance_, 1e-3f);
            const float k = j.stiffness_ / compliance, d = j.damping_ / compliance;
            const btVector3 e = rotationVector(toBt(j.target).inverse() * q);
            const btVector3 wantedVelocity = child * toBt(j.targetVelocity_);
            // Impulse λ = −h·(k·(e + h·v') + d·(v' − w)) on the velocity v'
            // after the step: a soft row towards (d·w − k·e)/(d + h·k) with
            // compliance 1/(h·(d + h·k)).
            const float gain = d + h * k;
            for (int i = 0; i < 3; ++i)
            {
                const btVector3 axis = child.getColumn(i);
                addRow(axis, -SIMD_INFINITY, SIMD_INFINITY, (d * wantedVelocity.dot(axis) - k * e[i]) / gain,
                       1.0f / (h * gain));
            }
        }

        float twist = 0.0f;
        btVector3 swing;
        swingTwist(q, twist, swing);
        if (j.twistEnabled)
        {
            // Past a twist limit of a body hanging from a weld, the row
            // works along the twist's own rate: a hip swung to its cone and
            // sweeping round it gains twist with no spin about x, and a row
            // on x alone let it pass its limit by 10°. A free body keeps the
            // row on x: along the twist's rate its forearms were turned into
            // the ground it lay on.
            const btVector3 axis = child.getColumn(0);
            const bool held = m_bodyA->hasFixedBase();
            // A limit row along the rate of c for a spin of the child side
            // in its own frame.
            auto limitAlong = [&](const btVector3& rate, float c) {
                const float length = rate.length();
                if (length > 1e-6f)
                    limit(child * (rate / length), c / length);
            };
            if (held && twist > j.twistUpper)
                limitAlong(spinGradient(q, twistOf), twist - j.twistUpper);
            else
                limit(axis, twist - j.twistUpper);
            if (held && twist < j.twistLower)
                limitAlong(-spinGradient(q, twistOf), j.twistLower - twist);
            else
                limit(-axis, j.twistLower - twist);
        }
        if (j.swingEnabled)
        {
            const float ly = std::max(j.swingY, 1e-4f), lz = std::max(j.swingZ, 1e-4f);
            const float sy = swing.y(), sz = swing.z();
            const float f = std::sqrt((sy / ly) * (sy / ly) + (sz / lz) * (sz / lz));
            const float angle = std::sqrt(sy * sy + sz * sz);
            const btVector3 g = parent * btVector3(0, sy / (ly * ly), sz / (lz * lz));
            if (f > 1e-6f && g.length2() > 1e-12f)
            {
                const btVector3 axis = g.normalized();
                const float c = angle - angle / f;
                limit(axis, c);
                // Damping along the cone's edge while pressed against it.
                if (j.tangentialDamping_ > 0.0f && c > -kLimitDistance)
                {
                    const btVector3 tangent = parent * btVector3(0, -sz / (lz * lz), sy / (ly * ly));
                    if (tangent.length2() > 1e-12f)
                        addRow(tangent.normalized(), -SIMD_INFINITY, SIMD_INFINITY, 0.0f,
                               1.0f / (h * j.tangentialDamping_));
                }
            }
        }
    }

private:
    int islandOf(int link) const
    {
        const btMultiBodyLinkCollider* c = link < 0 ? m_bodyA->getBaseCollider() : m_bodyA->getLink(link).m_collider;
        return c ? c->getIslandTag() : -1;
    }

    const BulletArticulationJoint& m_joint;
    int m_link;
    bool m_reversed;
};

} // namespace

// ---------------------------------------------------------------- joint

BulletPhysics& BulletArticulationJoint::physics() const { return m_owner.physics(); }

void BulletArticulationJoint::setParentPose(const Transform& pose)
{
    if (refused(physics(), "ArticulationJoint::setParentPose", pose))
        return;
    parent = pose;
    m_owner.markDirty();
}

void BulletArticulationJoint::setChildPose(const Transform& pose)
{
    if (refused(physics(), "ArticulationJoint::setChildPose", pose))
        return;
    child = pose;
    m_owner.markDirty();
}

// ---------------------------------------------------------------- link

BulletLink::BulletLink(BulletPhysics& p, BulletArticulation& owner, int index, BulletLink* parentLink,
                       const Transform& pose)
    : BulletBody(p, ActorKind::Link, pose), m_owner(owner), m_parent(parentLink)
{
    ownerArticulation = &owner;
    linkIndex = index;
    compound = std::make_unique<btCompoundShape>();
}

void BulletLink::release()
{
    PHYSICS_CHECK(false, "links are freed with their articulation");
}

Articulation& BulletLink::articulation() const { return m_owner; }

ArticulationJoint* BulletLink::inboundJoint() const
{
    return linkIndex == 0 ? nullptr : m_owner.joints[static_cast<size_t>(linkIndex)].get();
}

// The solver body is rebuilt with the new mass before the next step.
void BulletLink::massChanged() { m_owner.markDirty(); }

void BulletLink::moveMassFrame(const Transform& cMass)
{
    bodyState.cMass = cMass;
    m_owner.markDirty();
}

void BulletLink::readVelocity(Vec3& linear, Vec3& angular) const { m_owner.linkVelocity(*this, linear, angular); }

void BulletLink::writeVelocity(const Vec3* linear, const Vec3* angular)
{
    m_owner.setLinkVelocity(*this, linear, angular);
}

Transform linkGlobalPose(const BulletActor& link)
{
    return link.ownerArticulation->linkPose(static_cast<const BulletLink&>(link));
}

void setLinkGlobalPose(BulletActor& link, const Transform& pose, bool wake)
{
    link.ownerArticulation->setLinkPose(static_cast<BulletLink&>(link), pose);
    if (wake)
        link.ownerArticulation->wake();
}

void linkShapesChanged(BulletActor& link) { link.ownerArticulation->shapesChanged(static_cast<BulletLink&>(link)); }

void wakeLink(BulletActor& link) { link.ownerArticulation->wake(); }

// ---------------------------------------------------------------- articulation

BulletArticulation::~BulletArticulation()
{
    removeFromScene();
    for (auto& l : links)
        m_physics.destroyActor(*l);
    m_rows.clear();
    m_colliders.clear();
    m_body.reset();
}

void BulletArticulation::release() { m_physics.destroyArticulation(*this); }

ArticulationLink* BulletArticulation::createLink(ArticulationLink* parent, const Transform& pose)
{
    if (refused(m_physics, "Articulation::createLink", pose))
        return nullptr;
    if (ownerScene || (!parent && !links.empty()) || (parent && links.empty()))
        return nullptr;
    BulletLink* parentLink = nullptr;
    if (parent)
    {
        parentLink = dynamic_cast<BulletLink*>(parent);
        PHYSICS_CHECK(parentLink && parentLink->ownerArticulation == this, "the parent link belongs to another articulation");
    }
    const int index = static_cast<int>(links.size());
    links.push_back(std::make_unique<BulletLink>(m_physics, *this, index, parentLink, pose));
    joints.push_back(parent ? std::make_unique<BulletArticulationJoint>(*this) : nullptr);
    if (parentLink)
    {
        // By default the joint sits at the child's origin, frames aligned
        // with the child.
        BulletArticulationJoint& j = *joints.back();
        j.parent = parentLink->pose.inverse() * pose;
        j.child = Transform{};
    }
    return links.back().get();
}

uint32_t BulletArticulation::getLinks(std::span<ArticulationLink*> out, uint32_t start) const
{
    uint32_t n = 0;
    for (size_t i = start; i < links.size() && n < out.size(); ++i)
        out[n++] = links[i].get();
    return n;
}

void BulletArticulation::setSleepThreshold(float e)
{
    if (refused(m_physics, "Articulation::setSleepThreshold", e))
        return;
    m_sleepThreshold = e;
    if (m_body)
    {
        m_body->setCanSleep(e > 0.0f);
        m_body->setSleepThreshold(sleepEpsilon());
    }
}

// Bullet sums the squares of every velocity coordinate; the threshold is
// ½v² per coordinate on average.
float BulletArticulation::sleepEpsilon() const
{
    const int coordinates = 6 + (m_body ? m_body->getNumDofs() : 3 * (static_cast<int>(links.size()) - 1));
    return 2.0f * m_sleepThreshold * static_cast<float>(coordinates);
}

void BulletArticulation::wakeUp(float seconds)
{
    if (refused(m_physics, "Articulation::wakeUp", seconds))
        return;
    wake();
}

void BulletArticulation::wake()
{
    if (m_body)
        m_body->wakeUp();
}

void BulletArticulation::putToSleep()
{
    if (m_body)
    {
        m_body->clearVelocities();
        m_body->goToSleep();
    }
}

bool BulletArticulation::isSleeping() const { return m_body && !m_body->isAwake(); }

// The solver body's tree, rooted at m_solverRoot: breadth first, so parents
// come before their children; the path back to the articulation's root
// runs its joints from the child side.
void BulletArticulation::solverTree()
{
    if (m_solverRoot < 0 || m_solverRoot >= static_cast<int>(links.size()))
        m_solverRoot = 0;
    m_order.clear();
    m_order.reserve(links.size());
    BulletLink* root = links[static_cast<size_t>(m_solverRoot)].get();
    root->solverParent = nullptr;
    root->reversed = false;
    m_order.push_back(root);
    for (size_t k = 0; k < m_order.size(); ++k)
    {
        BulletLink* at = m_order[k];
        BulletLink* up = at->parentLink();
        if (up && up != at->solverParent)
        {
            const BulletArticulationJoint& j = *joints[static_cast<size_t>(at->linkIndex)];
            up->solverParent = at;
            up->inParent = j.child;
            up->inChild = j.parent;
            up->reversed = true;
            m_order.push_back(up);
        }
        for (size_t i = 1; i < links.size(); ++i)
        {
            BulletLink* l = links[i].get();
            if (l->parentLink() != at || l == at->solverParent)
                continue;
            const BulletArticulationJoint& j = *joints[i];
            l->solverParent = at;
            l->inParent = j.parent;
            l->inChild = j.child;
            l->reversed = false;
            m_order.push_back(l);
        }
    }
    for (size_t k = 0; k < m_order.size(); ++k)
    {
        BulletLink& l = *m_order[k];
        l.solverIndex = static_cast<int>(k);
        l.bulletFrame = k == 0 ? l.bodyState.cMass : Transform{l.bodyState.cMass.p, l.inChild.q};
    }
}

bool BulletArticulation::setSolverRoot(int index)
{
    if (index == m_solverRoot || index < 0 || index >= static_cast<int>(links.size()))
        return false;
    m_solverRoot = index;
    if (!m_body)
        return false;
    teardown();
    build();
    return true;
}

btTransform BulletArticulation::linkWorld(int index) const
{
    return m_colliders[static_cast<size_t>(index)]->getWorldTransform();
}

Transform BulletArticulation::linkPose(const BulletLink& link) const
{
    if (!m_body)
        return link.pose;
    return fromBt(linkWorld(link.solverIndex)) * link.bulletFrame.inverse();
}

void BulletArticulation::refreshKinematics()
{
    btAlignedObjectArray<btQuaternion>& worldToLocal = m_worldToLocal;
    btAlignedObjectArray<btVector3>& localOrigin = m_localOrigin;
    worldToLocal.resize(m_body->getNumLinks() + 1);
    localOrigin.resize(m_body->getNumLinks() + 1);
    m_body->forwardKinematics(worldToLocal, localOrigin);
    m_body->updateCollisionObjectWorldTransforms(worldToLocal, localOrigin);
    if (ownerScene)
        for (auto& c : m_colliders)
            if (c->getBroadphaseHandle())
                ownerScene->world().updateSingleAabb(c.get());
}

void BulletArticulation::setLinkPose(BulletLink& link, const Transform& pose)
{
    if (!m_body)
    {
        link.pose = pose;
        return;
    }
    if (link.solverIndex == 0)
        m_body->setBaseWorldTransform(toBt(pose * link.bulletFrame));
    else
    {
        // The joint takes the rotation between the parent's joint frame
        // (where the parent is now) and the wanted child joint frame.
        const Quat parentFrame = (linkPose(*link.solverParent) * link.inParent).q;
        const Quat q = (parentFrame.conjugate() * (pose * link.inChild).q).normalized();
        const float values[4] = {q.x, q.y, q.z, q.w};
        m_body->setJointPosMultiDof(link.solverIndex - 1, values);
    }
    refreshKinematics();
}

void BulletArticulation::linkVelocity(const BulletLink& link, Vec3& linear, Vec3& angular) const
{
    linear = angular = Vec3{};
    if (!m_body)
        return;
    if (link.solverIndex == 0)
    {
        linear = fromBt(m_body->getBaseVel());
        angular = fromBt(m_body->getBaseOmega());
    }
    else
    {
        refreshTreeVelocities();
        const btMatrix3x3 toWorld = linkWorld(link.solverIndex).getBasis();
        angular = fromBt(toWorld * m_readOmega[link.solverIndex]);
        linear = fromBt(toWorld * m_readVel[link.solverIndex]);
    }
    if (link.linearWritten)
        linear = link.writtenLinear;
    if (link.angularWritten)
        angular = link.writtenAngular;
}

// The link velocities follow from the base's velocities and rotation and
// every joint's position and rate; while those stay as they were, so do they.
void BulletArticulation::refreshTreeVelocities() const
{
    const btMultiBody& body = *m_body;
    const int links = body.getNumLinks();
    const btScalar* rates = body.getVelocityVector();
    const btQuaternion& rotation = body.getWorldToBaseRot();
    const size_t count = static_cast<size_t>(6 + body.getNumDofs() + 4 + body.getNumPosVars());
    bool same = m_readBody == &body && m_readState.size() == count && m_readOmega.size() == links + 1;
    // Reads with an unchanged state write nothing: the check is a compare.
    size_t k = 0;
    auto keep = [&](btScalar v) {
        if (same && m_readState[k] == v)
        {
            ++k;
            return;
        }
        same = false;
        if (m_readState.size() != count)
            m_readState.resize(count);
        m_readState[k++] = v;
    };
    for (int i = 0; i < 6 + body.getNumDofs(); ++i)
        keep(rates[i]);
    for (int i = 0; i < 4; ++i)
        keep(rotation[i]);
    for (int i = 0; i < links; ++i)
    {
        const btScalar* position = body.getJointPosMultiDof(i);
        for (int j = 0; j < body.getLink(i).m_posVarCount; ++j)
            keep(position[j]);
    }
    if (same)
        return;
    m_readBody = &body;
    m_readOmega.resize(links + 1);
    m_readVel.resize(links + 1);
    body.compTreeLinkVelocities(&m_readOmega[0], &m_readVel[0]);
}

float BulletArticulation::fastestPoint() const
{
    if (!m_body || !m_body->isAwake())
        return 0.0f;
    refreshTreeVelocities();
    const btAlignedObjectArray<btVector3>& omega = m_readOmega;
    const btAlignedObjectArray<btVector3>& vel = m_readVel;
    float fastest = 0.0f;
    for (int i = 0; i < omega.size(); ++i)
    {
        btVector3 lo, hi;
        m_colliders[static_cast<size_t>(i)]->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        fastest = std::max(fastest, vel[i].length() + omega[i].length() * 0.5f * (hi - lo).length());
    }
    return fastest;
}

float BulletArticulation::outsideCompliance() const
{
    float most = 0.0f;
    bool any = false;
    for (const auto& j : joints)
        if (j)
        {
            most = std::max(most, j->externalCompliance_);
            any = true;
        }
    return any ? std::clamp(most, 0.0f, 1.0f) : 1.0f;
}

bool BulletArticulation::asRigidBody(float& outMass, btVector3& outCentre, btMatrix3x3& outInverseInertia) const
{
    if (!m_body || m_rootHeld)
        return false;
    // The solver's own link frames: origin at each link's centre of mass,
    // inertia diagonal in them.
    const int count = m_body->getNumLinks() + 1;
    float mass = 0.0f;
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        const float m = i == 0 ? m_body->getBaseMass() : m_body->getLinkMass(i - 1);
        mass += m;
        centre += linkWorld(i).getOrigin() * m;
    }
    if (!(mass > 0.0f))
        return false;
    centre /= mass;
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        const float m = i == 0 ? m_body->getBaseMass() : m_body->getLinkMass(i - 1);
        const btVector3 local = i == 0 ? m_body->getBaseInertia() : m_body->getLinkInertia(i - 1);
        const btTransform world = linkWorld(i);
        const btMatrix3x3& r = world.getBasis();
        inertia += r.scaled(local) * r.transpose();
        const btVector3 d = world.getOrigin() - centre;
        const float dd = d.length2();
        inertia += btMatrix3x3(m * (dd - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),
                               -m * d.y() * d.x(), m * (dd - d.y() * d.y()), -m * d.y() * d.z(),
                               -m * d.z() * d.x(), -m * d.z() * d.y(), m * (dd - d.z() * d.z()));
    }
    if (!(std::fabs(inertia.determinant()) > 1e-12f))
        return false;
    outMass = mass;
    outCentre = centre;
    outInverseInertia = inertia.inverse();
    return true;
}

void BulletArticulation::setLinkVelocity(BulletLink& link, const Vec3* linear, const Vec3* angular)
{
    if (!m_body)
        return;
    if (linear)
    {
        link.writtenLinear = *linear;
        link.linearWritten = true;
    }
    if (angular)
    {
        link.writtenAngular = *angular;
        link.angularWritten = true;
    }
    m_velocityWritten = true;
}

void BulletArticulation::resolveVelocities()
{
    if (!m_velocityWritten)
        return;
    m_velocityWritten = false;
    const int count = m_body->getNumLinks() + 1;
    btAlignedObjectArray<btVector3>& omega = m_omega;
    btAlignedObjectArray<btVector3>& vel = m_vel;
    omega.resize(count);
    vel.resize(count);
    // Parents come before their children in the solver order, so each
    // link's parent is settled when the link is.
    std::vector<btVector3>& world = m_spin;
    world.resize(static_cast<size_t>(count));
    m_body->compTreeLinkVelocities(&omega[0], &vel[0]);
    for (int i = 0; i < count; ++i)
    {
        BulletLink& l = *m_order[static_cast<size_t>(i)];
        if (i == 0)
        {
            if (l.angularWritten)
                m_body->setBaseOmega(toBt(l.writtenAngular));
            world[0] = m_body->getBaseOmega();
            continue;
        }
        const btMatrix3x3 toWorld = linkWorld(i).getBasis();
        const btVector3& parent = world[static_cast<size_t>(l.solverParent->solverIndex)];
        if (l.angularWritten)
        {
            const btVector3 rate = toWorld.transpose() * (toBt(l.writtenAngular) - parent);
            const float values[3] = {rate.x(), rate.y(), rate.z()};
            m_body->setJointVelMultiDof(i - 1, values);
            world[static_cast<size_t>(i)] = toBt(l.writtenAngular);
        }
        else
        {
            // The link's own spin is its parent's plus its joint rate.
            const btScalar* rate = m_body->getJointVelMultiDof(i - 1);
            world[static_cast<size_t>(i)] = parent + toWorld * btVector3(rate[0], rate[1], rate[2]);
        }
    }
    // Linear velocities of links follow from the root's and the spins; what
    // the writes still miss is shared out as one translation of the whole
    // body, weighted by the written links' masses (exact for a uniform
    // change, such as every link pulled by the same acceleration).
    btVector3 momentum(0, 0, 0);
    float mass = 0.0f;
    m_body->compTreeLinkVelocities(&omega[0], &vel[0]);
    for (int i = 0; i < count; ++i)
    {
        BulletLink& l = *m_order[static_cast<size_t>(i)];
        if (!l.linearWritten)
            continue;
        const btVector3 now = i == 0 ? m_body->getBaseVel() : linkWorld(i).getBasis() * vel[i];
        momentum += (toBt(l.writtenLinear) - now) * l.bodyState.mass;
        mass += l.bodyState.mass;
    }
    if (mass > 0.0f && !m_body->hasFixedBase())
        m_body->setBaseVel(m_body->getBaseVel() + momentum / mass);
    for (auto& l : links)
        l->linearWritten = l->angularWritten = false;
}

// One shape sitting in the solver frame is used bare: Bullet's direct pair
// algorithms are cheaper and make speculative contacts, which compound
// children do not.
btCollisionShape* BulletArticulation::collisionShapeOf(const BulletLink& link) const
{
    if (link.shapes.size() == 1)
    {
        const Transform child = link.bulletFrame.inverse() * link.shapes[0]->localPose();
        if (child.p.dot(child.p) < 1e-12f && std::fabs(std::fabs(child.q.w) - 1.0f) < 1e-7f)
            return link.shapes[0]->collisionShape();
    }
    return link.compound.get();
}

void BulletArticulation::shapesChanged(BulletLink& link)
{
    link.clearCompound();
    const Transform toFrame = link.bulletFrame.inverse();
    for (auto& s : link.shapes)
        link.compound->addChildShape(toBt(toFrame * s->localPose()), s->collisionShape());
    link.compound->recalculateLocalAabb();
    if (link.linkCollider)
        link.linkCollider->setCollisionShape(collisionShapeOf(link));
    if (link.linkCollider && ownerScene)
    {
        btDynamicsWorld& w = ownerScene->world();
        if (link.linkCollider->getBroadphaseHandle())
            w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(link.linkCollider->getBroadphaseHandle(),
                                                                              w.getDispatcher());
        w.updateSingleAabb(link.linkCollider);
    }
}

void BulletArticulation::build()
{
    solverTree();
    BulletScene& scene = *ownerScene;
    const int n = static_cast<int>(links.size()) - 1;
    BulletLink& root = *m_order[0];
    m_body = std::make_unique<btMultiBody>(n, root.bodyState.mass, toBt(inertiaIn(root, root.bulletFrame.q)), false,
                                           true);
    m_body->setBaseWorldTransform(toBt(root.pose * root.bulletFrame));
    for (int i = 1; i <= n; ++i)
    {
        BulletLink& l = *m_order[static_cast<size_t>(i)];
        const BulletLink& p = *l.solverParent;
        const Transform& fp = p.bulletFrame;
        const Transform& fc = l.bulletFrame;
        const Quat parentJoint = fp.q.conjugate() * l.inParent.q;
        const Vec3 fromParent = fp.q.rotateInv(l.inParent.p - fp.p);
        const Vec3 toCentre = fc.q.rotateInv(fc.p - l.inChild.p);
        m_body->setupSpherical(i - 1, l.bodyState.mass, toBt(inertiaIn(l, fc.q)), p.solverIndex - 1,
                               toBt(parentJoint.conjugate()), toBt(fromParent), toBt(toCentre), true);
    }
    m_body->finalizeMultiDof();
    for (int i = 1; i <= n; ++i)
    {
        const BulletLink& l = *m_order[static_cast<size_t>(i)];
        const Quat q = ((l.solverParent->pose * l.inParent).q.conjugate() * (l.pose * l.inChild).q).normalized();
        const float values[4] = {q.x, q.y, q.z, q.w};
        m_body->setJointPosMultiDof(i - 1, values);
    }
    // Damping is applied by the layer, as for rigid bodies.
    m_body->setLinearDamping(0.0f);
    m_body->setAngularDamping(0.0f);
    m_body->setMaxAppliedImpulse(1e30f);
    m_body->setHasSelfCollision(aggregate ? aggregate->selfCollision() : true);
    m_body->setCanSleep(m_sleepThreshold > 0.0f);
    m_body->setSleepThreshold(sleepEpsilon());
    m_body->setSleepTimeout(0.4f);
    scene.world().addMultiBody(m_body.get());

    m_colliders.clear();
    for (int i = 0; i <= n; ++i)
    {
        BulletLink& l = *m_order[static_cast<size_t>(i)];
        shapesChanged(l);
        auto c = std::make_unique<btMultiBodyLinkCollider>(m_body.get(), i - 1);
        c->setCollisionShape(collisionShapeOf(l));
        c->setUserPointer(static_cast<BulletActor*>(&l));
        c->setFriction(1.0f);
        if (i == 0)
            m_body->setBaseCollider(c.get());
        else
            m_body->getLink(i - 1).m_collider = c.get();
        l.linkCollider = c.get();
        l.ownerScene = &scene;
        m_colliders.push_back(std::move(c));
    }
    refreshKinematics();
    for (auto& c : m_colliders)
        scene.world().addCollisionObject(c.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    m_rows.clear();
    for (int i = 1; i <= n; ++i)
    {
        const BulletLink& l = *m_order[static_cast<size_t>(i)];
        const int joint = l.reversed ? l.solverParent->linkIndex : l.linkIndex;
        m_rows.push_back(
            std::make_unique<ArticulationJointRows>(m_body.get(), i - 1, l.reversed, *joints[static_cast<size_t>(joint)]));
        scene.world().addMultiBodyConstraint(m_rows.back().get());
    }
    m_dirty = false;
    size_t count = 7;
    for (int i = 0; i < n; ++i)
        count += static_cast<size_t>(m_body->getLink(i).m_posVarCount);
    m_lastFinite.resize(count);
    keepPositions(m_lastFinite);
}

void BulletArticulation::keepPositions(std::vector<btScalar>& out) const
{
    const btVector3& p = m_body->getBasePos();
    const btQuaternion& q = m_body->getWorldToBaseRot();
    size_t k = 0;
    for (btScalar v : {p.x(), p.y(), p.z(), q.x(), q.y(), q.z(), q.w()})
        out[k++] = v;
    for (int i = 0; i < m_body->getNumLinks(); ++i)
    {
        const btScalar* position = static_cast<const btMultiBody&>(*m_body).getJointPosMultiDof(i);
        for (int j = 0; j < m_body->getLink(i).m_posVarCount; ++j)
            out[k++] = position[j];
    }
}

bool BulletArticulation::restoreNonFinite()
{
    if (!m_body)
        return false;
    auto finiteVector = [](const btVector3& v) {
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    };
    const btQuaternion& rotation = m_body->getWorldToBaseRot();
    bool finite = finiteVector(m_body->getBasePos()) && finiteVector(m_body->getBaseVel()) &&
                  finiteVector(m_body->getBaseOmega()) && std::isfinite(rotation.x()) &&
                  std::isfinite(rotation.y()) && std::isfinite(rotation.z()) && std::isfinite(rotation.w());
    for (int i = 0; finite && i < m_body->getNumLinks(); ++i)
    {
        const btScalar* q = m_body->getJointPosMultiDof(i);
        const btScalar* rate = m_body->getJointVelMultiDof(i);
        for (int j = 0; j < m_body->getLink(i).m_posVarCount; ++j)
            finite = finite && std::isfinite(q[j]);
        for (int j = 0; j < m_body->getLink(i).m_dofCount; ++j)
            finite = finite && std::isfinite(rate[j]);
    }
    if (finite)
    {
        keepPositions(m_lastFinite);
        return false;
    }
    const std::vector<btScalar>& v = m_lastFinite;
    m_body->setBasePos(btVector3(v[0], v[1], v[2]));
    m_body->setWorldToBaseRot(btQuaternion(v[3], v[4], v[5], v[6]));
    size_t k = 7;
    for (int i = 0; i < m_body->getNumLinks(); ++i)
    {
        m_body->setJointPosMultiDof(i, &v[k]);
        k += static_cast<size_t>(m_body->getLink(i).m_posVarCount);
    }
    m_body->clearForcesAndTorques();
    for (auto& l : links)
    {
        l->bodyState.clearForces();
        l->linearWritten = l->angularWritten = false;
    }
    m_velocityWritten = false;
    refreshKinematics();
    // Contacts found against the non-finite poses must not act again.
    btOverlappingPairCache& pairs = *ownerScene->world().getBroadphase()->getOverlappingPairCache();
    for (auto& c : m_colliders)
        if (c->getBroadphaseHandle())
            pairs.cleanProxyFromPairs(c->getBroadphaseHandle(), &ownerScene->dispatcher());
    putToSleep();
    return true;
}

void BulletArticulation::teardown()
{
    if (!m_body)
        return;
    // Joints to links hold the solver body: they attach again after a build.
    for (auto& l : links)
        m_physics.actorLeaving(*l);
    // Keep where the links are for a later build.
    for (auto& l : links)
        l->pose = linkPose(*l);
    btMultiBodyDynamicsWorld& w = ownerScene->world();
    for (auto& r : m_rows)
        w.removeMultiBodyConstraint(r.get());
    for (auto& c : m_colliders)
        w.removeCollisionObject(c.get());
    w.removeMultiBody(m_body.get());
    m_rows.clear();
    m_colliders.clear();
    m_body.reset();
    m_readBody = nullptr;
    for (auto& l : links)
        l->linkCollider = nullptr;
}

void BulletArticulation::addToScene(BulletScene& scene)
{
    ownerScene = &scene;
    build();
}

void BulletArticulation::removeFromScene()
{
    if (!ownerScene)
        return;
    teardown();
    m_velocityWritten = false;
    for (auto& l : links)
    {
        l->ownerScene = nullptr;
        l->linearWritten = l->angularWritten = false;
    }
    ownerScene = nullptr;
}

void BulletArticulation::beforeStep(float dt)
{
    if (m_dirty)
    {
        teardown();
        build();
    }
    resolveVelocities();
    if (m_body->isAwake())
    {
        // v ← v·max(0, 1 − d·dt): the root's translation, every rotation.
        const BulletLink& root = *links[0];
        const float kl = std::max(0.0f, 1.0f - root.bodyState.linearDamping * dt);
        const float ka = std::max(0.0f, 1.0f - root.bodyState.angularDamping * dt);
        m_body->setBaseVel(m_body->getBaseVel() * kl);
        m_body->setBaseOmega(m_body->getBaseOmega() * ka);
        for (int i = 0; i < m_body->getNumLinks(); ++i)
        {
            btScalar* rate = m_body->getJointVelMultiDof(i);
            for (int k = 0; k < m_body->getLink(i).m_dofCount; ++k)
                rate[k] *= ka;
        }
    }
    // The solver world pulls every link of an awake body down; links with
    // gravity off get the pull back.
    const Vec3 g = ownerScene->gravity();
    const bool pulled = m_body->isAwake() && g != Vec3{};
    for (auto& lp : links)
    {
        BulletLink& l = *lp;
        detail::BodyState& s = l.bodyState;
        Vec3 force = s.force + s.linearDv * (s.mass / dt);
        if (pulled && (l.actorFlagBits & ActorFlag::DisableGravity))
            force -= g * s.mass;
        Vec3 torque = s.torque + s.worldInertiaTimes(s.angularDv, l.massFrame().q) * (1.0f / dt);
        if (force == Vec3{} && torque == Vec3{})
            continue;
        if (l.solverIndex == 0)
        {
            m_body->addBaseForce(toBt(force));
            m_body->addBaseTorque(toBt(torque));
        }
        else
        {
            m_body->addLinkForce(l.solverIndex - 1, toBt(force));
            m_body->addLinkTorque(l.solverIndex - 1, toBt(torque));
        }
        s.clearForces();
    }
}

bool BulletArticulation::holdRoot(const Transform* pose)
{
    if (!m_body)
        return false;
    if (!pose)
    {
        if (m_rootHeld)
        {
            m_body->setFixedBase(false);
            m_rootHeld = false;
        }
        return false;
    }
    if (!m_rootHeld || !m_body->hasFixedBase())
    {
        m_body->setFixedBase(true);
        m_rootHeld = true;
    }
    m_body->setBaseVel(btVector3(0, 0, 0));
    m_body->setBaseOmega(btVector3(0, 0, 0));
    const btTransform base = toBt(*pose * m_order[0]->bulletFrame);
    const btTransform at = m_body->getBaseWorldTransform();
    if (!(base.getOrigin() == at.getOrigin()) || !(base.getBasis() == at.getBasis()))
    {
        m_body->setBaseWorldTransform(base);
        refreshKinematics();
    }
    return true;
}

void BulletArticulation::clampAngularVelocities()
{
    if (!m_body || !m_body->isAwake())
        return;
    // Base first: a link turns with its parent plus its joint rate (in the
    // link's own frame), so parents are settled before their children.
    std::vector<btVector3>& omega = m_clampOmega;
    omega.resize(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
    {
        const BulletLink& l = *m_order[i];
        const float most = l.bodyState.maxAngular;
        if (i == 0)
        {
            btVector3 w = m_body->getBaseOmega();
            if (w.length2() > most * most)
            {
                w *= most / w.length();
                m_body->setBaseOmega(w);
            }
            omega[0] = w;
            continue;
        }
        const int link = static_cast<int>(i) - 1;
        const btMatrix3x3 toWorld = linkWorld(static_cast<int>(i)).getBasis();
        btScalar* rate = m_body->getJointVelMultiDof(link);
        const btVector3& parent = omega[static_cast<size_t>(l.solverParent->solverIndex)];
        btVector3 w = parent + toWorld * btVector3(rate[0], rate[1], rate[2]);
        if (w.length2() > most * most)
        {
            w *= most / w.length();
            const btVector3 r = toWorld.transpose() * (w - parent);
            rate[0] = r.x();
            rate[1] = r.y();
            rate[2] = r.z();
        }
        omega[i] = w;
    }
}

namespace {

btQuaternion fromRotationVector(const btVector3& v)
{
    const float angle = v.length();
    if (angle < 1e-9f)
        return btQuaternion::getIdentity();
    return btQuaternion(v / angle, angle);
}

} // namespace

void BulletArticulation::projectLimits()
{
    if (!m_body || !m_body->isAwake())
        return;
    bool moved = false;
    for (size_t i = 1; i < m_order.size(); ++i)
    {
        const BulletLink& l = *m_order[i];
        const int link = static_cast<int>(i) - 1;
        const BulletArticulationJoint& j =
            *joints[static_cast<size_t>(l.reversed ? l.solverParent->linkIndex : l.linkIndex)];
        if (!j.twistEnabled && !j.swingEnabled)
            continue;
        btScalar* qp = m_body->getJointPosMultiDof(link);
        const btQuaternion solverQ(qp[0], qp[1], qp[2], qp[3]);
        const btQuaternion q = l.reversed ? solverQ.inverse() : solverQ;
        float twist = 0.0f;
        btVector3 swing;
        swingTwist(q, twist, swing);
        bool twistClamped = false, swingClamped = false;
        if (j.twistEnabled && (twist > j.twistUpper + kLimitSlack || twist < j.twistLower - kLimitSlack))
        {
            twist = std::clamp(twist, j.twistLower - kLimitSlack, j.twistUpper + kLimitSlack);
            twistClamped = true;
        }
        btVector3 outward(0, 0, 0);  // the swing limit's normal, in the parent's joint frame
        if (j.swingEnabled)
        {
            const float ly = std::max(j.swingY, 1e-4f) + kLimitSlack, lz = std::max(j.swingZ, 1e-4f) + kLimitSlack;
            const float f = std::sqrt((swing.y() / ly) * (swing.y() / ly) + (swing.z() / lz) * (swing.z() / lz));
            if (f > 1.0f)
            {
                swing /= f;
                outward = btVector3(0, swing.y() / (ly * ly), swing.z() / (lz * lz)).normalized();
                swingClamped = true;
            }
        }
        if (!twistClamped && !swingClamped)
            continue;
        btQuaternion wanted = fromRotationVector(swing) * btQuaternion(btVector3(1, 0, 0), twist);
        // Held by a weld, the links beyond the joint are put back a little
        // each step: all at once they were pressed into what they lay on
        // and thrown off it.
        if (m_rootHeld)
        {
            const float away = rotationVector(q.inverse() * wanted).length();
            if (away > kHeldProjectionStep)
                wanted = q.slerp(wanted, kHeldProjectionStep / away);
        }
        const btQuaternion solverWanted = l.reversed ? wanted.inverse() : wanted;
        const float values[4] = {solverWanted.x(), solverWanted.y(), solverWanted.z(), solverWanted.w()};
        m_body->setJointPosMultiDof(link, values);
        // The joint rate is the child side's spin relative to the parent
        // side, in the solver link's frame; with the solver body rooted
        // beyond the joint that link is the parent side and the rate turns
        // the other way.
        const btMatrix3x3 r(wanted);
        btScalar* qd = m_body->getJointVelMultiDof(link);
        btVector3 relative = btVector3(qd[0], qd[1], qd[2]);
        if (l.reversed)
            relative = -relative;
        // Directions in the solver link's frame: the child's frame when not
        // reversed (parent frame = child · r⁻¹), else the parent's.
        btVector3 twistAxis = l.reversed ? r * btVector3(1, 0, 0) : btVector3(1, 0, 0);
        btVector3 swingAxis = l.reversed ? outward : r.transpose() * outward;
        // Held by a weld, what is taken away is the twist's and the swing's
        // own outward rates (their rows there work along them too), in the
        // solver link's frame; the child's frame turns into the parent's by r.
        if (m_rootHeld)
        {
            const float ly = std::max(j.swingY, 1e-4f), lz = std::max(j.swingZ, 1e-4f);
            const btVector3 twistRate = spinGradient(wanted, twistOf);
            const btVector3 swingRate =
                spinGradient(wanted, [ly, lz](const btQuaternion& w) { return swingBeyond(w, ly, lz); });
            twistAxis = l.reversed ? r * twistRate : twistRate;
            swingAxis = swingClamped ? (l.reversed ? r * swingRate : swingRate) : btVector3(0, 0, 0);
        }
        // Takes the rate along `axis` out of the joint rate when it points
        // outward; a held body's axes are rate gradients, not of unit length.
        auto stop = [&](const btVector3& axis, bool clamped, bool positiveIsOut) {
            if (!clamped || axis.length2() < 1e-12f)
                return;
            const float along = relative.dot(axis);
            if (positiveIsOut ? along > 0.0f : along < 0.0f)
                relative -= m_rootHeld ? axis * (along / axis.length2()) : axis * along;
        };
        stop(twistAxis, twistClamped, twist >= j.twistUpper);
        stop(swingAxis, swingClamped, true);
        if (l.reversed)
            relative = -relative;
        qd[0] = relative.x();
        qd[1] = relative.y();
        qd[2] = relative.z();
        moved = true;
    }
    if (moved)
        refreshKinematics();
}

// ---------------------------------------------------------------- aggregate

void BulletAggregate::release() { m_physics.destroyAggregate(*this); }

uint32_t BulletAggregate::actorCount() const
{
    uint32_t n = static_cast<uint32_t>(actors.size());
    for (const BulletArticulation* a : articulations)
        n += a->linkCount();
    return n;
}

bool BulletAggregate::addActor(Actor& actor)
{
    auto* a = dynamic_cast<BulletActor*>(&actor);
    if (!a || a->isLink() || a->aggregate || actorCount() + 1 > m_max)
        return false;
    a->aggregate = this;
    actors.push_back(a);
    if (ownerScene && !a->ownerScene)
        ownerScene->addActor(actor);
    return true;
}

bool BulletAggregate::addArticulation(Articulation& articulation)
{
    auto* a = dynamic_cast<BulletArticulation*>(&articulation);
    if (!a || a->aggregate || actorCount() + a->linkCount() > m_max)
        return false;
    a->aggregate = this;
    articulations.push_back(a);
    if (ownerScene && !a->ownerScene)
        ownerScene->addArticulation(articulation);
    return true;
}

} // namespace platform::physics::bullet
