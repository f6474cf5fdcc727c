#include "PhysicsLayer/PhysicsRig.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/CharacterController.h"
#include "KR/Dispatcher.h"
#include "Nodes/WorldTransforms.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/MemoryAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KR {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

QMP::Matrix34 fromPosQuat(const QMP::Vector3& p, const QMP::Quat& q)
{
    return QMP::Matrix34::createFromQuat(q, QMP::Vector3{p.x, p.y, p.z, 0.0f});
}

QMP::Matrix34 then(const QMP::Matrix34& a, const QMP::Matrix34& b)
{
    QMP::Matrix34 m;
    m.multiply(a, b);
    return m;
}

// Null for a rig stored without a bind pose (or one shorter than the rig):
// its channels then count as identity transforms.
const QMP::DataBuffer* bindPose(const AnimRigDef* rig)
{
    const AttribDataTransformBuffer* bind = rig->getBindPose();
    const QMP::DataBuffer* buffer = bind ? bind->m_transformBuffer.get() : nullptr;
    return buffer && buffer->getLength() >= rig->getNumBones() ? buffer : nullptr;
}

QMP::Matrix34 channelTM(const QMP::DataBuffer* buffer, int32_t channel)
{
    if (!buffer)
        return QMP::Matrix34::identity();
    return fromPosQuat(*buffer->getPosQuatChannelPos(uint32_t(channel)), *buffer->getPosQuatChannelQuat(uint32_t(channel)));
}

int32_t parentOf(const AnimRigDef* rig, int32_t channel)
{
    if (channel < 0 || uint32_t(channel) >= rig->getNumBones())
        return -1;
    return rig->getParentBoneIndex(uint32_t(channel));
}

// The rotation vector (axis times angle) of the rotation d; zero for none.
QMP::Vector3 rotationVector(const QMP::Quat& d)
{
    const QMP::Vector3 v{d.x, d.y, d.z};
    const float s = v.magnitude();
    if (s < kEpsilon || std::fabs(d.w) >= 1.0f)
        return {};
    const float scale = d.w >= 0.0f ? 2.0f * std::atan2(s, d.w) / s : -2.0f * std::atan2(s, -d.w) / s;
    return v * scale;
}

// The inverse of a rigid transform; a singular rotation is used as it is.
QMP::Matrix34 inverseTM(const QMP::Matrix34& m)
{
    QMP::Matrix34 inverse = m;
    inverse.invert3x3();
    inverse.translation = {};
    QMP::Vector3 t = -m.translation;
    inverse.rotateVector(t);
    inverse.translation = QMP::Vector3{t.x, t.y, t.z, 0.0f};
    return inverse;
}

QMP::Matrix34 partWorldTM(const PhysicsRig::Part& part)
{
    QMP::Matrix34 m = part.getTransform();
    const QMP::Vector3 p = part.getPosition();
    m.translation = QMP::Vector3{p.x, p.y, p.z, 0.0f};
    return m;
}

} // namespace

// ---------------------------------------------------------------------------
// Joints

PhysicsRig::Joint::Joint(const PhysicsRigJointRecord* def) : m_def(def)
{
    m_limits.clear();
    if (def)
        m_limits = def->getLimits();
}

void PhysicsRig::Joint::clampToLimits(QMP::Quat& ioQ, float weight, const QMP::Quat* reference) const
{
    m_limits.clamp(ioQ, weight, *m_def, reference);
}

void PhysicsRig::Joint::expandLimits(const QMP::Quat& q)
{
    m_limits.expand(q, *m_def);
}

void PhysicsRig::Joint::resetLimits()
{
    m_limits = m_def->getLimits();
}

int32_t PhysicsRig::Joint::getParentPartIndex() const
{
    return m_def->m_parentPartIndex;
}

int32_t PhysicsRig::Joint::getChildPartIndex() const
{
    return m_def->m_childPartIndex;
}

// ---------------------------------------------------------------------------
// Base

PhysicsRig::PhysicsRig() : m_rootOffsetPosition{0.0f, 0.0f, 0.0f, 0.0f}, m_rootOffsetAttitude(QMP::Quat::identity())
{
}

PhysicsRig::~PhysicsRig() = default;

void PhysicsRig::requestJointSeparationParameters(int32_t, float)
{
}

int32_t PhysicsRig::getRigID() const
{
    return -1;
}

bool PhysicsRig::expandJointLimits(uint32_t joint, const QMP::Quat& q)
{
    if (Joint* j = getJoint(int32_t(joint)))
        j->expandLimits(q);
    m_limitsModified = 1;
    return true;
}

void PhysicsRig::setAnimRigAndMap(const AnimRigDef* animRig, const AnimToPhysicsMap* map)
{
    m_animRig = animRig;
    m_animToPhysicsMap = map;
}

void PhysicsRig::addReference()
{
    if (m_refCount == 0)
        addToScene();
    makeDynamic();
    resetJointDrives();
    ++m_refCount;
}

void PhysicsRig::removeReference()
{
    QMP_ASSERT(m_refCount > 0, "removeReference without a matching addReference");
    --m_refCount;
    resetJointDrives();
    if (m_refCount == 0)
        removeFromScene();
}

uint32_t PhysicsRig::getNumParts() const
{
    return m_def ? m_def->getNumParts() : 0;
}

uint32_t PhysicsRig::getNumJoints() const
{
    return m_def ? m_def->getNumJoints() : 0;
}

uint32_t PhysicsRig::getNumMaterials() const
{
    return m_def ? m_def->getNumMaterials() : 0;
}

void PhysicsRig::limitAngularVelocities(float most)
{
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        Part* part = m_parts[i];
        if (!part)
            continue;
        const QMP::Vector3 w = part->getAngVel();
        const float speed = w.magnitude();
        if (speed > most)
            part->setAngVel(w * (most / speed));
    }
}

PhysicsRig::Part* PhysicsRig::getPart(int32_t index) const
{
    return index < 0 || uint32_t(index) >= getNumParts() ? nullptr : m_parts[index];
}

PhysicsRig::Joint* PhysicsRig::getJoint(int32_t index) const
{
    return index < 0 || uint32_t(index) >= getNumJoints() ? nullptr : m_joints[index];
}

QMP::Matrix34 PhysicsRig::calculateRootTMFromRootPart() const
{
    const Part* root = m_def ? getPart(m_def->getRootPartIndex()) : nullptr;
    if (!root)
        return QMP::Matrix34::identity();
    return then(m_def->getRootOffsetTM(), root->getTransform());
}

QMP::Vector3 PhysicsRig::calculateTrajectoryPartsPosition() const
{
    const uint32_t count = m_def ? m_def->getNumTrajectoryParts() : 0;
    if (count == 0)
    {
        const QMP::Vector3 t = calculateRootTMFromRootPart().translation;
        return {t.x, t.y, t.z, 0.0f};
    }
    QMP::Vector3 sum{};
    for (uint32_t i = 0; i < count; ++i)
        if (const Part* part = getPart(m_def->getTrajectoryPartIndex(i)))
            sum = sum + part->getPosition();
    return sum * (1.0f / float(count));
}

float PhysicsRig::calculateMass() const
{
    float mass = 0.0f;
    for (uint32_t i = 0; i < getNumParts(); ++i)
        mass += m_parts[i]->getMass();
    return mass;
}

QMP::Vector3 PhysicsRig::calculateCOMPosition() const
{
    const float mass = calculateMass();
    if (!(mass > 0.0f))
        return {};
    QMP::Vector3 sum{};
    for (uint32_t i = 0; i < getNumParts(); ++i)
        sum = sum + m_parts[i]->getCOMPosition() * m_parts[i]->getMass();
    return sum * (1.0f / mass);
}

QMP::Vector3 PhysicsRig::calculateCOMVelocity() const
{
    const float mass = calculateMass();
    if (!(mass > 0.0f))
        return {};
    QMP::Vector3 sum{};
    for (uint32_t i = 0; i < getNumParts(); ++i)
        sum = sum + m_parts[i]->getVel() * m_parts[i]->getMass();
    return sum * (1.0f / mass);
}

QMP::Matrix34 PhysicsRig::calculateInertiaTensor() const
{
    QMP::Matrix34 result;
    result.xAxis = result.yAxis = result.zAxis = {};
    result.translation = {};
    if (!(calculateMass() > 0.0f))
        return result;
    const QMP::Vector3 com = calculateCOMPosition();
    QMP::Vector3* rows[3] = {&result.xAxis, &result.yAxis, &result.zAxis};
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        const Part* part = m_parts[i];
        const QMP::Matrix34 inertia = part->getWorldInertiaTensor();
        const QMP::Vector3 partRows[3] = {inertia.xAxis, inertia.yAxis, inertia.zAxis};
        const float m = part->getMass();
        const QMP::Vector3 d = part->getCOMPosition() - com;
        const float dd = d.magnitudeSquared();
        const float dk[3] = {d.x, d.y, d.z};
        for (int k = 0; k < 3; ++k)
        {
            QMP::Vector3 shift = d * (-m * dk[k]);
            (k == 0 ? shift.x : k == 1 ? shift.y : shift.z) += m * dd;
            *rows[k] = *rows[k] + partRows[k] + shift;
        }
    }
    for (QMP::Vector3* row : rows)
        row->w = 0.0f;
    return result;
}

int32_t PhysicsRig::findJointBetweenParts(int32_t a, int32_t b) const
{
    for (uint32_t j = 0; j < getNumJoints(); ++j)
    {
        const PhysicsRigJointRecord* joint = m_def->getJoint(j);
        if ((joint->m_parentPartIndex == a && joint->m_childPartIndex == b) ||
            (joint->m_parentPartIndex == b && joint->m_childPartIndex == a))
            return int32_t(j);
    }
    return -1;
}

void PhysicsRig::applyModifiedJointLimits()
{
    if (!m_limitsModified)
        return;
    for (uint32_t j = 0; j < getNumJoints(); ++j)
        m_joints[j]->writeLimits();
}

void PhysicsRig::resetJointLimits()
{
    if (!m_limitsModified)
        return;
    for (uint32_t j = 0; j < getNumJoints(); ++j)
        m_joints[j]->resetLimits();
    m_limitsModified = 0;
}

void PhysicsRig::calculateWorldRootTM(QMP::Matrix34& out, const QMP::Matrix34* referenceRoot, float weight,
                                      const void* characterControllerDef)
{
    const QMP::Matrix34 rootTM = calculateRootTMFromRootPart();

    // The character root's attitude relative to the trajectory bone's, from
    // the bind pose, carried by the physical root.
    QMP::Matrix34 r;
    if (const QMP::DataBuffer* bind = m_animRig ? bindPose(m_animRig) : nullptr)
    {
        const uint32_t bones = m_animRig->getNumBones();
        const uint32_t trajectory = m_animRig->m_trajectoryBoneIndex;
        const uint32_t characterRoot = m_animRig->m_rootBoneIndex;
        if (trajectory < bones && characterRoot < bones)
        {
            r = QMP::Matrix34::createFromQuat(*bind->getPosQuatChannelQuat(trajectory));
            QMP::Matrix34 inverseRoot = QMP::Matrix34::createFromQuat(*bind->getPosQuatChannelQuat(characterRoot));
            inverseRoot.invert3x3();
            r.multiply(inverseRoot);
        }
    }
    QMP::Matrix34 rotation = rootTM;
    rotation.translation = {};
    r.multiply(rotation);

    // Level the row that should point up onto the world up.
    const QMP::Vector3 up = m_scene ? m_scene->getWorldUpDirection() : QMP::Vector3{0.0f, 1.0f, 0.0f};
    const QMP::Vector3 upRow = up.x > 0.99f ? r.xAxis : up.z > 0.99f ? r.zAxis : r.yAxis;
    QMP::Quat level;
    level.forRotation(upRow, up);
    QMP::Matrix34 character;
    character.xAxis = level.rotateVector(r.xAxis);
    character.yAxis = level.rotateVector(r.yAxis);
    character.zAxis = level.rotateVector(r.zAxis);
    character.xAxis.w = character.yAxis.w = character.zAxis.w = 0.0f;

    float lift = 0.05f;
    float depth = 0.3f;
    if (characterControllerDef)
    {
        lift = 0.2f * CharacterControllerDef::getStepHeight(characterControllerDef);
        depth = 0.3f * CharacterControllerDef::getHeight(characterControllerDef);
    }
    const QMP::Vector3 start = calculateTrajectoryPartsPosition() + up * lift;
    const QMP::Vector3 floor =
        m_scene ? m_scene->getFloorPositionBelow(start, this, lift + depth) : start - up * (lift + depth);
    character.translation = QMP::Vector3{floor.x, floor.y, floor.z, 0.0f};

    const QMP::Quat characterQ = character.toQuat();
    if (referenceRoot)
    {
        const QMP::Vector3 offset = referenceRoot->translation - character.translation;
        m_rootOffsetPosition = QMP::Vector3{offset.x, offset.y, offset.z, 0.0f};
        m_rootOffsetAttitude = referenceRoot->toQuat() * characterQ.conjugate();
    }

    if (weight >= 1.0f)
    {
        out = character;
        return;
    }
    const float s = 1.0f - weight;
    QMP::Quat offsetQ;
    offsetQ.slerp(QMP::Quat::identity(), m_rootOffsetAttitude, s);
    QMP::Quat attitude = offsetQ * characterQ;
    attitude.normalise();
    out = QMP::Matrix34::createFromQuat(attitude);
    const QMP::Vector3 t = character.translation + m_rootOffsetPosition * s;
    out.translation = QMP::Vector3{t.x, t.y, t.z, 0.0f};
}

void PhysicsRig::lowerWorldRootOntoFloor(QMP::Matrix34& root) const
{
    // The underside within a step of the floor rests on it; the root rises
    // back to the search's end as it is lifted a quarter metre more.
    constexpr float kRestClearance = 0.08f;
    constexpr float kRiseBand = 0.25f;
    constexpr float kLift = 0.05f;
    if (!m_scene || getNumParts() == 0)
        return;
    const QMP::Vector3 up = m_scene->getWorldUpDirection();
    float lowest = std::numeric_limits<float>::max();
    for (uint32_t i = 0; i < getNumParts(); ++i)
        if (const Part* part = getPart(int32_t(i)))
            lowest = std::min(lowest, part->getLowestHeight(up));
    if (!(lowest < std::numeric_limits<float>::max()))
        return;
    const float height = up.dot(root.translation);
    const QMP::Vector3 start = root.translation + up * kLift;
    const float reach = kLift + std::max(0.0f, height - lowest) + kRestClearance + kRiseBand;
    const QMP::Vector3 floor = m_scene->getFloorPositionBelow(start, this, reach);
    if (!(up.dot(start - floor) < reach - 1e-4f))
        return; // nothing under the body near enough to rest on
    const float floorHeight = up.dot(floor);
    if (!(height > floorHeight))
        return;
    const float clear = lowest - floorHeight - kRestClearance;
    const float resting = std::clamp(1.0f - clear / kRiseBand, 0.0f, 1.0f);
    const QMP::Vector3 down = up * (resting * (height - floorHeight));
    root.translation = QMP::Vector3{root.translation.x - down.x, root.translation.y - down.y,
                                    root.translation.z - down.z, 0.0f};
}

// ---------------------------------------------------------------------------
// Pose conversions

void PhysicsRig::calculateWorldPartTMs(QMP::Matrix34* outTMs, const QMP::DataBuffer* pose,
                                       const QMP::Matrix34& worldRoot) const
{
    calculateWorldPartTMsForTwoPoses(outTMs, nullptr, pose, nullptr, worldRoot, worldRoot);
}

void PhysicsRig::calculateWorldPartTMsForTwoPoses(QMP::Matrix34* outTMsA, QMP::Matrix34* outTMsB,
                                                  const QMP::DataBuffer* poseA, const QMP::DataBuffer* poseB,
                                                  const QMP::Matrix34& worldRootA,
                                                  const QMP::Matrix34& worldRootB) const
{
    const QMP::DataBuffer* bind = bindPose(m_animRig);
    const uint32_t numPoses = outTMsB ? 2 : 1;
    QMP::Matrix34* outs[2] = {outTMsA, outTMsB};
    const QMP::DataBuffer* poses[2] = {poseA, poseB};
    const QMP::Matrix34* roots[2] = {&worldRootA, &worldRootB};
    auto used = [&](int32_t c) {
        for (uint32_t k = 0; k < numPoses; ++k)
            if (!poses[k]->isChannelUsed(uint32_t(c)))
                return false;
        return true;
    };

    const int32_t trajectory = int32_t(m_animRig->m_trajectoryBoneIndex);
    const bool trajectoryUsed = used(trajectory);
    for (uint32_t k = 0; k < numPoses; ++k)
        outs[k][0] = then(channelTM(trajectoryUsed ? poses[k] : bind, trajectory), *roots[k]);

    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        const int32_t c = m_animToPhysicsMap->getAnimIndexFromPhysicsIndex(int32_t(i));
        if (c < 0 || uint32_t(c) >= m_animRig->getNumBones())
        {
            for (uint32_t k = 0; k < numPoses; ++k)
                outs[k][i + 1] = outs[k][0];
            continue;
        }
        // Channels between the part and its physics parent contribute their
        // bind pose: the physics has nothing for them.
        QMP::Matrix34 between;
        int32_t p = parentOf(m_animRig, c);
        while (p > 0 && m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(p) == -1)
        {
            between.multiply(channelTM(bind, p));
            p = parentOf(m_animRig, p);
        }
        const int32_t parentPart = p > 0 ? m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(p) : -1;
        const bool channelUsed = used(c);
        for (uint32_t k = 0; k < numPoses; ++k)
        {
            QMP::Matrix34 m = then(channelTM(channelUsed ? poses[k] : bind, c), between);
            m.multiply(parentPart >= 0 ? outs[k][parentPart + 1] : outs[k][0]);
            m.orthonormalise();
            outs[k][i + 1] = m;
        }
    }
}

int32_t PhysicsRig::clampChannelToJointLimits(QMP::Quat& out, int32_t channel, const QMP::Quat& q,
                                              float weight) const
{
    out = q;
    const int32_t part = m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(channel);
    if (part == -1)
        return -1;
    const int32_t parentChannel = parentOf(m_animRig, channel);
    if (parentChannel < 0)
        return 0;
    const int32_t parentPart = m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(parentChannel);
    for (uint32_t j = 0; j < getNumJoints(); ++j)
    {
        const Joint* joint = m_joints[j];
        if (joint->getParentPartIndex() == parentPart && joint->getChildPartIndex() == part)
            joint->clampToLimits(out, weight, nullptr);
    }
    return 0;
}

void PhysicsRig::calculateWorldPartTM(QMP::Matrix34& out, int32_t part, const QMP::DataBuffer* pose,
                                      const QMP::Matrix34& root, bool applyJointLimits) const
{
    const int32_t c = m_animToPhysicsMap->getAnimIndexFromPhysicsIndex(part);
    const QMP::DataBuffer* bind = bindPose(m_animRig);
    auto poseTM = [&](int32_t channel) {
        QMP::Quat q = *pose->getPosQuatChannelQuat(uint32_t(channel));
        if (applyJointLimits)
            clampChannelToJointLimits(q, channel, QMP::Quat(q), 1.0f);
        return fromPosQuat(*pose->getPosQuatChannelPos(uint32_t(channel)), q);
    };
    QMP::Matrix34 m;
    if (c >= 0 && uint32_t(c) < m_animRig->getNumBones())
    {
        m = poseTM(c);
        for (int32_t p = parentOf(m_animRig, c); p >= 1; p = parentOf(m_animRig, p))
            m.multiply(m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(p) == -1 ? channelTM(bind, p) : poseTM(p));
    }
    m.multiply(channelTM(pose, int32_t(m_animRig->m_trajectoryBoneIndex)));
    m.multiply(root);
    m.orthonormalise();
    out = m;
}

void PhysicsRig::calculatePartTMsFromTransforms(QMP::Matrix34* outTMs, const QMP::DataBuffer* pose) const
{
    if (getNumParts() == 0)
        return;
    outTMs[0] = QMP::Matrix34::identity();
    for (uint32_t i = 1; i < getNumParts(); ++i)
    {
        const int32_t c = m_animToPhysicsMap->getAnimIndexFromPhysicsIndex(int32_t(i));
        if (c < 0 || uint32_t(c) >= m_animRig->getNumBones())
        {
            outTMs[i] = QMP::Matrix34::identity();
            continue;
        }
        QMP::Quat q = *pose->getPosQuatChannelQuat(uint32_t(c));
        QMP::Vector3 p = *pose->getPosQuatChannelPos(uint32_t(c));
        int32_t k = parentOf(m_animRig, c);
        while (k >= 0 && m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(k) == -1)
        {
            const QMP::Quat& qk = *pose->getPosQuatChannelQuat(uint32_t(k));
            p = *pose->getPosQuatChannelPos(uint32_t(k)) + rotateByQuat(qk, p);
            q = qk * q;
            k = parentOf(m_animRig, k);
        }
        const int32_t parentPart = k >= 0 ? m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(k) : -1;
        QMP::Matrix34 m = fromPosQuat(p, q);
        if (parentPart >= 0 && uint32_t(parentPart) < i)
            m.multiply(outTMs[parentPart]);
        outTMs[i] = m;
    }
}

bool PhysicsRig::calculateTransformsFromPhysics(QMP::DataBuffer* ioPose, const QMP::Matrix34& worldRoot,
                                                const OutputFilter* filter) const
{
    const QMP::DataBuffer* bind = bindPose(m_animRig);
    const uint32_t channels = std::min(m_animRig->getNumBones(), ioPose->getLength());

    // Channels between parts hold their bind pose: the physics moved only
    // the parts around them.
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(int32_t(c)) == -1)
            continue;
        for (int32_t p = parentOf(m_animRig, int32_t(c));
             p != -1 && m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(p) == -1; p = parentOf(m_animRig, p))
        {
            *ioPose->getPosQuatChannelPos(uint32_t(p)) = bind ? *bind->getPosQuatChannelPos(uint32_t(p)) : QMP::Vector3{};
            *ioPose->getPosQuatChannelQuat(uint32_t(p)) =
                bind ? *bind->getPosQuatChannelQuat(uint32_t(p)) : QMP::Quat::identity();
            ioPose->setChannelUsed(uint32_t(p));
        }
    }

    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        if (filter)
        {
            const int32_t filtered = filter->m_map->getAnimIndexFromPhysicsIndex(int32_t(i));
            if (filtered == -1 || !filter->m_channelMask[filtered])
                continue;
        }
        const int32_t c = m_animToPhysicsMap->getAnimIndexFromPhysicsIndex(int32_t(i));
        if (c < 0 || uint32_t(c) >= channels)
            continue;
        const QMP::Matrix34 world = partWorldTM(*m_parts[i]);
        QMP::Matrix34 parent;
        const int32_t parentChannel = parentOf(m_animRig, c);
        if (parentChannel != -1)
        {
            const int32_t parentPart = m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(parentChannel);
            if (parentPart != -1)
                parent = partWorldTM(*m_parts[parentPart]);
            else
                calculateChannelWorldTM(uint32_t(parentChannel), worldRoot, ioPose, m_animRig, &parent);
        }
        const QMP::Matrix34 local = then(world, inverseTM(parent));
        *ioPose->getPosQuatChannelQuat(uint32_t(c)) = local.toQuat();
        *ioPose->getPosQuatChannelPos(uint32_t(c)) =
            QMP::Vector3{local.translation.x, local.translation.y, local.translation.z, 0.0f};
        ioPose->setChannelUsed(uint32_t(c));
    }
    return ioPose->calculateFullFlag();
}

void PhysicsRig::moveToPose(const QMP::DataBuffer* pose, const QMP::DataBuffer* previousPose,
                            const QMP::Matrix34& worldRoot, const QMP::Matrix34& previousWorldRoot, float dt,
                            Dispatcher* dispatcher)
{
    const uint32_t numParts = getNumParts();
    QMP::MemoryAllocator* scratch = dispatcher->getTempMemoryAllocator();
    const size_t bytes = sizeof(QMP::Matrix34) * (numParts + 1);
    auto* current = static_cast<QMP::Matrix34*>(scratch->allocate(bytes, alignof(QMP::Matrix34)));
    auto* previous = static_cast<QMP::Matrix34*>(scratch->allocate(bytes, alignof(QMP::Matrix34)));
    QMP_ASSERT(current && previous, "out of temporary memory for the rig's pose");
    calculateWorldPartTMs(current, pose, worldRoot);
    calculateWorldPartTMs(previous, previousPose, previousWorldRoot);

    for (uint32_t i = 0; i < numParts; ++i)
    {
        Part* part = m_parts[i];
        const QMP::Matrix34& now = current[i + 1];
        part->setTransform(now);
        if (dt > 0.0f)
        {
            const QMP::Matrix34& before = previous[i + 1];
            part->setVel((now.translation - before.translation) * (1.0f / dt));
            const QMP::Quat d = now.toQuat() * before.toQuat().conjugate();
            part->setAngVel(rotationVector(d) * (1.0f / dt));
        }
        else
        {
            part->setVel({});
            part->setAngVel({});
        }
    }
    scratch->free(previous);
    scratch->free(current);
}

void PhysicsRig::integrateTransforms(QMP::DataBuffer* ioPose, const QMP::DataBuffer* rates, float dt,
                                     bool applyJointLimits) const
{
    const uint32_t channels = std::min(ioPose->getLength(), rates->getLength());
    const auto* linear = static_cast<const QMP::Vector3*>(rates->getElementData(0));
    const auto* angular = static_cast<const QMP::Vector3*>(rates->getElementData(1));
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (!ioPose->isChannelUsed(c) || !rates->isChannelUsed(c))
            continue;
        QMP::Quat& q = *ioPose->getPosQuatChannelQuat(c);
        const QMP::Quat previous = q;
        const QMP::Vector3& w = angular[c];
        const QMP::Quat spin = QMP::Quat{w.x, w.y, w.z, 0.0f} * q;
        const float h = 0.5f * dt;
        QMP::Quat next{q.x + h * spin.x, q.y + h * spin.y, q.z + h * spin.z, q.w + h * spin.w};
        next.normalise();
        if (applyJointLimits && m_animRig)
        {
            const int32_t part = m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(int32_t(c));
            const int32_t parentChannel = parentOf(m_animRig, int32_t(c));
            const int32_t parentPart = m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(parentChannel);
            if (part != -1 && parentPart != -1)
                for (uint32_t j = 0; j < getNumJoints(); ++j)
                    if (m_joints[j]->getParentPartIndex() == parentPart && m_joints[j]->getChildPartIndex() == part)
                    {
                        m_joints[j]->clampToLimits(next, 1.0f, &previous);
                        break;
                    }
        }
        q = next;
        QMP::Vector3& p = *ioPose->getPosQuatChannelPos(c);
        p = p + linear[c] * dt;
    }
    ioPose->calculateFullFlag();
}

void PhysicsRig::calculatePartLocalRotation(int32_t part, const QMP::DataBuffer* pose, QMP::Quat& out) const
{
    const int32_t c = m_animToPhysicsMap->getAnimIndexFromPhysicsIndex(part);
    if (c < 0)
    {
        out = QMP::Quat::identity();
        return;
    }
    out = *pose->getPosQuatChannelQuat(uint32_t(c));
    QMP::Quat q = out;
    for (int32_t k = parentOf(m_animRig, c); k != -1; k = parentOf(m_animRig, k))
    {
        if (m_animToPhysicsMap->getPhysicsIndexFromAnimIndex(k) != -1)
        {
            // Only a part with a physics parent takes the channels between.
            out = q;
            return;
        }
        q = *pose->getPosQuatChannelQuat(uint32_t(k)) * q;
    }
}

void PhysicsRig::calculateBindPoseExtents(QMP::Vector3& out) const
{
    QMP::Vector3 low{9999.0f, 9999.0f, 9999.0f, 0.0f};
    QMP::Vector3 high{-9999.0f, -9999.0f, -9999.0f, 0.0f};
    const QMP::DataBuffer* bind = bindPose(m_animRig);
    for (uint32_t i = 0; bind && i < getNumParts(); ++i)
    {
        QMP::Matrix34 tm;
        calculateWorldPartTM(tm, int32_t(i), bind, QMP::Matrix34::identity(), false);
        const QMP::Vector3& p = tm.translation;
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z), 0.0f};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z), 0.0f};
    }
    out = QMP::Vector3{high.x - low.x, high.y - low.y, high.z - low.z, 0.0f};
}

// ---------------------------------------------------------------------------

namespace {
// Physics initialisation (type 51): world root at 32, previous world root at
// 96, time step at 160. Physics node state (type 50): referencing flag at 32.
constexpr uint32_t kInitWorldRoot = 32;
constexpr uint32_t kInitPreviousWorldRoot = 96;
constexpr uint32_t kInitTimeStep = 160;
constexpr uint32_t kNodeStateReferencing = 32;
} // namespace

void initialiseRigForPhysicsNode(const AttribData* physicsInit, PhysicsRig* rig, AttribData* nodeState,
                                 Dispatcher* dispatcher)
{
    const int32_t usersBefore = rig->getRefCount();
    uint8_t& referencing = nodeState->bytes()[kNodeStateReferencing];
    if (!referencing)
    {
        rig->addReference();
        referencing = 1;
    }
    if (usersBefore != 0)
        return; // others already drive the rig: leave it where it is
    const auto* init = static_cast<const AttribDataPhysicsTrajectoryState*>(physicsInit);
    QMP::Matrix34 worldRoot;
    QMP::Matrix34 previousWorldRoot;
    float dt;
    std::memcpy(static_cast<void*>(&worldRoot), physicsInit->bytes() + kInitWorldRoot, sizeof(worldRoot));
    std::memcpy(static_cast<void*>(&previousWorldRoot), physicsInit->bytes() + kInitPreviousWorldRoot, sizeof(previousWorldRoot));
    std::memcpy(&dt, physicsInit->bytes() + kInitTimeStep, sizeof(dt));
    rig->moveToPose(init->getTransforms(0)->m_transformBuffer.get(), init->getTransforms(1)->m_transformBuffer.get(),
                    worldRoot, previousWorldRoot, dt, dispatcher);
}

} // namespace KR
