#include "SR/EndConstraint.h"
#include "PhysX3/KitConversions.h"

#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"

#include "SR/Body.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"

#include <cmath>

namespace SR {

void EndConstraint::init(Limb* owner, const QMP::Vector3& gravity, float lengthScale)
{
    // Normalising a vector shorter than the smallest normal float gives
    // (1, 0, 0), so the up direction of zero gravity is (-1, 0, 0).
    QMP::Vector3 down{gravity.x, gravity.y, gravity.z, 0.0f};
    const float length = down.magnitude();
    if (length < 1.1754944e-38f)
        down = QMP::Vector3{1.0f, 0.0f, 0.0f, 0.0f};
    else
        down = down * (1.0f / length);
    up = -down;
    up.w = 0.0f;
    target = QMP::Matrix34::identity();
    targetObject = 0;
    joint = nullptr;
    collisionDisabled = 0;
    savedCollision = 1;
    jointActor = nullptr;
    limb = owner;
    positionBlendTime = 0.0f;
    orientationBlendTime = 0.0f;
    anchorBlend = 0.5f;
    attachDistance = 0.1f * lengthScale;
    detachDistance = 0.2f * lengthScale;
    lockAngle = 2.0943952f;
    unlockAngle = 2.6179938f;
    stickOnContact = 0;
    linearLockMask = 7;
    angularLockMask = 0;
    enabled = 0;
    disableEndCollision = 1;
    orientationSupport = 0;
}

void EndConstraint::releaseJoint()
{
    if (joint)
        joint->release();
    joint = nullptr;
    positionBlendTime = 0.0f;
    orientationBlendTime = 0.0f;
}

void EndConstraint::restoreCollision()
{
    if (!collisionDisabled)
        return;
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    KR::PhysicsRig::Part* end = limb ? limb->getPart(limb->getNumPartsInChain() - 1) : nullptr;
    if (access && end)
        access->setPartCollision(*end, savedCollision != 0);
    collisionDisabled = 0;
}

} // namespace SR

namespace SR {

namespace {

using platform::physics::D6Axis;
using platform::physics::D6Motion;
using platform::physics::ForceMode;

platform::physics::Transform toTransform(const QMP::Matrix34& m)
{
    QMP::Quat q = m.toQuat();
    q.normalise();
    return KR::toKit(q, m.translation);
}

QMP::Matrix34 inverse(const QMP::Matrix34& m)
{
    QMP::Matrix34 inv = m;
    if (inv.invert3x3())
    {
        QMP::Vector3 t = m.translation;
        inv.translation = QMP::Vector3{};
        inv.rotateVector(t);
        inv.translation = -t;
    }
    return inv;
}

// a then b.
QMP::Matrix34 then(const QMP::Matrix34& a, const QMP::Matrix34& b)
{
    QMP::Matrix34 out;
    out.multiply(a, b);
    return out;
}

QMP::Vector3 unitRow(const QMP::Vector3& v, const QMP::Vector3& fallback)
{
    const float l = v.magnitude();
    return l > 1.1754944e-38f ? v * (1.0f / l) : fallback;
}

// First row normalised, second made orthogonal to it and normalised, third
// their cross product; degenerate rows become unit axes.
void orthonormaliseRows(QMP::Matrix34& m)
{
    const QMP::Vector3 x = unitRow(m.xAxis, QMP::Vector3{1.0f, 0.0f, 0.0f});
    const QMP::Vector3 y = unitRow(m.yAxis - x * x.dot(m.yAxis), QMP::Vector3{0.0f, 1.0f, 0.0f});
    m.xAxis = x;
    m.yAxis = y;
    m.zAxis = x.cross(y);
}

QMP::Vector3 rotationVector(const QMP::Quat& q)
{
    const QMP::Vector3 v{q.x, q.y, q.z, 0.0f};
    const float s = v.magnitude();
    if (s < 1.1920929e-7f || std::fabs(q.w) >= 1.0f)
        return QMP::Vector3{};
    const float angle = q.w >= 0.0f ? 2.0f * std::atan2(s, q.w) : -2.0f * std::atan2(s, -q.w);
    return v * (angle / s);
}

// The rotation from frame b to frame a (a times the inverse of b's rows).
QMP::Quat relativeRotation(const QMP::Matrix34& a, const QMP::Matrix34& b)
{
    QMP::Matrix34 inv = b;
    inv.translation = QMP::Vector3{};
    inv.invert3x3();
    QMP::Matrix34 rows = a;
    rows.translation = QMP::Vector3{};
    QMP::Matrix34 product;
    product.multiply(rows, inv);
    QMP::Quat q = product.toQuat();
    q.normalise();
    return q;
}

// acos through a rational approximation of asin.
float arcCos(float c)
{
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    const float y = std::fabs(c);
    const float qy = (-2.144008f * y + 1.1030071f) * y + 1.5070951f;
    const float py = (((-0.153578f * y + 0.28361824f) * y - 0.93152f) * y - 0.4089766f) * y + 1.5071716f;
    const float s = c < 0.0f ? -1.0f : 1.0f;
    return 1.5707964f - s * (qy / py - std::sqrt(1.0f - y * y));
}

platform::physics::RigidActor* dynamicActorOf(platform::physics::Shape* shape)
{
    platform::physics::RigidActor* actor = shape ? shape->actor() : nullptr;
    return actor && actor->kind() == platform::physics::ActorKind::Dynamic ? actor : nullptr;
}

} // namespace

void EndConstraint::toActorFrame(QMP::Matrix34& out, const QMP::Matrix34& world,
                                 const platform::physics::RigidActor* actor)
{
    if (!actor)
    {
        out = world;
        return;
    }
    out = then(world, inverse(KR::fromKit(actor->globalPose())));
}

void EndConstraint::setTarget(const QMP::Matrix34& frame, PhysicsObjectID object)
{
    targetObject = object;
    platform::physics::RigidActor* actor = dynamicActorOf(getRegisteredActor(object));
    if (!actor)
    {
        target = frame;
        return;
    }
    QMP::Matrix34 local;
    toActorFrame(local, frame, actor);
    if (joint)
    {
        target.xAxis = local.xAxis;
        target.yAxis = local.yAxis;
        target.zAxis = local.zAxis;
    }
    else
        target = local;
}

QMP::Matrix34 EndConstraint::worldTarget(const platform::physics::RigidActor* dynamicTarget) const
{
    if (!dynamicTarget)
        return target;
    return then(target, KR::fromKit(dynamicTarget->globalPose()));
}

void EndConstraint::measureError(float dt, platform::physics::RigidActor* dynamicTarget, float& outDistance,
                                 float& outAngle, QMP::Vector3& outDisplacement) const
{
    const QMP::Matrix34 world = worldTarget(dynamicTarget);
    const KR::PhysicsRig::Part* end = limb->getPart(limb->getNumPartsInChain() - 1);
    QMP::Vector3 v = end ? end->getVel() : QMP::Vector3{};
    QMP::Vector3 w;
    if (dynamicTarget)
    {
        const auto* body = static_cast<const platform::physics::RigidBody*>(dynamicTarget);
        const platform::physics::Transform pose = body->globalPose();
        const QMP::Vector3 com = KR::fromKit(pose.transform(body->cMassLocalPose().p));
        w = KR::fromKit(body->linearVelocity()) + KR::fromKit(body->angularVelocity()).cross(world.translation - com);
    }
    const QMP::Vector3 u = (v - w) * dt;
    const QMP::Vector3 e = limb->m_endTransform.translation - world.translation;
    float t = -u.dot(e) / (u.magnitudeSquared() + 1e-10f);
    if (t > 1.0f || t < 0.0f)
        t = 0.0f;
    outDisplacement = u * t;
    outDisplacement.w = 0.0f;
    outDistance = (e + u * t).magnitude();
    outAngle = rotationVector(relativeRotation(limb->m_endTransform, world)).magnitude();
}

void EndConstraint::applyAssistForces(platform::physics::RigidActor* dynamicTarget, float angle)
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    const Body* body = limb->getBody();
    KR::PhysicsRig::Part* end = limb->getPart(limb->getNumPartsInChain() - 1);
    KR::PhysicsRig::Part* base = limb->getPart(0);
    if (!access || !end || !base)
        return;
    const float L = body->getLengthScale();
    const float T = body->getTimeScale();
    const QMP::Matrix34 world = worldTarget(dynamicTarget);
    if (!joint)
    {
        const QMP::Vector3 delta = world.translation - limb->m_endTransform.translation;
        if (delta.magnitudeSquared() < (0.35f * L) * (0.35f * L))
        {
            const QMP::Vector3 force = delta * (500.0f / (T * T) * end->getMass());
            access->addPartForce(*end, force, ForceMode::Force);
            access->addPartForce(*base, -force, ForceMode::Force);
        }
    }
    if (!orientationSupport || !joint)
        return;
    const float kp = 20.0f / (T * T);
    const float kd = 1.0f / T;
    const QMP::Matrix34& root = limb->m_rootTransform;
    const QMP::Vector3 omega = base->getAngVel();
    auto horizontal = [this](const QMP::Vector3& p) { return p - up * p.dot(up); };
    QMP::Quat yaw;
    yaw.forRotation(root.xAxis, -horizontal(world.xAxis));
    const QMP::Vector3 r1 = rotationVector(yaw);
    access->addPartTorque(*base, root.yAxis * (kp * r1.dot(root.yAxis)), ForceMode::Acceleration);
    access->addPartTorque(*base, root.yAxis * (-kd * omega.dot(root.yAxis)), ForceMode::Acceleration);
    QMP::Quat level;
    level.forRotation(-root.zAxis, -horizontal(root.zAxis));
    const QMP::Vector3 r2 = rotationVector(level);
    access->addPartTorque(*base, root.xAxis * (kp * r2.dot(root.xAxis)), ForceMode::Acceleration);
    access->addPartTorque(*base, root.xAxis * (-kd * omega.dot(root.xAxis)), ForceMode::Acceleration);
    if (angle > 0.17453292f)
    {
        const QMP::Vector3 r = rotationVector(relativeRotation(limb->m_endTransform, world));
        const QMP::Vector3 torque = r * (-4.1f / (T * T)) - end->getAngVel() * (0.02f / T);
        access->addPartTorque(*end, torque, ForceMode::Acceleration);
    }
}

platform::physics::D6Joint* EndConstraint::createJoint(platform::physics::RigidActor* targetActor,
                                                       platform::physics::RigidActor* endActor,
                                                       const QMP::Matrix34& targetFrame, const QMP::Matrix34& endFrame,
                                                       uint16_t linearMask, uint16_t angularMask) const
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    if (!access)
        return nullptr;
    platform::physics::D6Joint* made =
        access->createD6Joint(targetActor, toTransform(targetFrame), endActor, toTransform(endFrame));
    if (!made)
        return nullptr;
    auto motion = [](uint16_t mask, uint32_t bit) { return (mask >> bit) & 1u ? D6Motion::Locked : D6Motion::Free; };
    made->setMotion(D6Axis::X, motion(linearMask, 0));
    made->setMotion(D6Axis::Twist, motion(angularMask, 0));
    made->setMotion(D6Axis::Y, motion(linearMask, 1));
    made->setMotion(D6Axis::Swing1, motion(angularMask, 1));
    made->setMotion(D6Axis::Z, motion(linearMask, 2));
    made->setMotion(D6Axis::Swing2, motion(angularMask, 2));
    return made;
}

void EndConstraint::update(float dt)
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    KR::PhysicsRig::Part* end = limb ? limb->getPart(limb->getNumPartsInChain() - 1) : nullptr;
    if (!access || !end)
        return;
    if (!enabled && !stickOnContact)
    {
        if (joint)
            releaseJoint();
        // Also when no joint ever formed: the collision was switched off on
        // the first enabled step and nothing else would give it back.
        restoreCollision();
        return;
    }
    if (disableEndCollision && !stickOnContact && !collisionDisabled)
    {
        savedCollision = access->getPartCollision(*end) ? 1 : 0;
        access->setPartCollision(*end, false);
        collisionDisabled = 1;
    }

    platform::physics::RigidActor* targetActor = nullptr;
    if (platform::physics::Shape* shape = targetObject > 0 ? getRegisteredActor(targetObject) : nullptr)
        targetActor = shape->actor();
    platform::physics::RigidActor* dynamicTarget =
        targetActor && targetActor->kind() == platform::physics::ActorKind::Dynamic ? targetActor : nullptr;

    float distance = 0.0f, angle = 0.0f;
    QMP::Vector3 displacement;
    measureError(dt, dynamicTarget, distance, angle, displacement);

    const QMP::Matrix34 world = worldTarget(dynamicTarget);
    const float reach = joint ? detachDistance : attachDistance;
    bool hold = distance < reach && arcCos(limb->m_endTransform.xAxis.dot(world.xAxis)) < unlockAngle;
    if (!hold && stickOnContact)
    {
        const PartContactInfo* contact =
            limb->getBody()->getPartContactInfo(limb->getPhysicsRigPartIndex(limb->getNumPartsInChain() - 1));
        if (contact && contact->otherShapeCount >= 1)
        {
            // Hold where the end touched, orientation free.
            setTarget(limb->m_endTransform, kNoPhysicsObject);
            targetActor = nullptr;
            dynamicTarget = nullptr;
            distance = 0.0f;
            angle = 3.0f;
            displacement = QMP::Vector3{};
            hold = true;
        }
    }
    applyAssistForces(dynamicTarget, angle);
    if (!hold)
    {
        if (joint)
        {
            releaseJoint();
            restoreCollision();
        }
        return;
    }

    const QMP::Matrix34 endPose = end->getTransform();
    QMP::Matrix34 holdFrame = limb->m_endTransform;
    holdFrame.translation =
        holdFrame.translation + (endPose.translation - holdFrame.translation) * anchorBlend + displacement;
    holdFrame.translation.w = 0.0f;
    QMP::Matrix34 endSide = then(holdFrame, inverse(endPose));
    QMP::Matrix34 targetSide;
    toActorFrame(targetSide, holdFrame, dynamicTarget);

    if (joint && jointActor != targetActor)
        releaseJoint();
    const float T = limb->getBody()->getTimeScale();
    if (!joint)
    {
        orthonormaliseRows(endSide);
        orthonormaliseRows(targetSide);
        // Without a body for the end part there is nothing to hold.
        platform::physics::RigidActor* endActor = getPartActor(end);
        joint = endActor ? createJoint(dynamicTarget, endActor, targetSide, endSide, linearLockMask, angularLockMask)
                         : nullptr;
        jointActor = targetActor;
    }
    else
    {
        const float threshold = orientationBlendTime > 0.0f ? unlockAngle : lockAngle;
        if (angle < threshold && angularLockMask != 0)
        {
            orientationBlendTime += dt;
            const float f = orientationBlendTime / (0.5f * T);
            targetSide.interpolate(target, f < 1.0f ? f : 1.0f);
            const auto motion = [this](uint32_t bit) {
                return (angularLockMask >> bit) & 1u ? D6Motion::Locked : D6Motion::Free;
            };
            joint->setMotion(D6Axis::Twist, motion(0));
            joint->setMotion(D6Axis::Swing1, motion(1));
            joint->setMotion(D6Axis::Swing2, motion(2));
        }
        else
        {
            joint->setMotion(D6Axis::Twist, D6Motion::Free);
            joint->setMotion(D6Axis::Swing1, D6Motion::Free);
            joint->setMotion(D6Axis::Swing2, D6Motion::Free);
            orientationBlendTime = 0.0f;
        }
        positionBlendTime += dt;
        const float f = positionBlendTime / (0.5f * T);
        targetSide.translation =
            targetSide.translation + (target.translation - targetSide.translation) * (f < 1.0f ? f : 1.0f);
        targetSide.translation.w = 0.0f;
        orthonormaliseRows(targetSide);
        joint->setLocalPose(0, toTransform(targetSide));
    }

    // A stiffer end keeps the joint from shaking the chain.
    const uint32_t parts = limb->getNumPartsInChain();
    access->setPartInertia(*end, access->getPartBaseInertia(*end) * 10.0f);
    if (parts >= 2)
        if (KR::PhysicsRig::Part* before = limb->getPart(parts - 2))
            access->setPartInertia(*before, access->getPartBaseInertia(*before) * 10.0f);
}

} // namespace SR
