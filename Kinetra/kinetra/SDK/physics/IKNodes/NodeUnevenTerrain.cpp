#include "IKNodes/NodeUnevenTerrain.h"

#include "IKNodes/IKNodeShared.h"
#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/FootLift.h"
#include "KR/GroundMotionPredictor.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "KR/TerrainLegIK.h"
#include "KR/TerrainSmoothing.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"
#include "QMP/FastTrig.h"
#include "QMRU/TwoBoneIK.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

using iknodes::PosQuat;

namespace {

constexpr uint32_t kTaskIKSetup = 71;
constexpr uint32_t kTaskFootLiftingTarget = 72;
constexpr uint32_t kTaskTransforms = 73;
constexpr float kFullWeight = 0.9999f;
constexpr float kOnGroundState = -0.1f;
constexpr float kPenetrationTolerance = 0.001f;
constexpr float kSmoothingChanged = 0.001f;

// ---------------------------------------------------------------------------
// Joint access over a transform buffer (its used channels, else the bind pose).

QMP::Matrix34 toMatrix(const PosQuat& pq)
{
    return QMP::Matrix34::createFromQuat(pq.q, QMP::Vector3(pq.t.x, pq.t.y, pq.t.z, 0.0f));
}

QMP::Matrix34 localMatrix(const AnimRigDef& rig, const QMP::DataBuffer& buffer, uint32_t joint)
{
    return toMatrix(iknodes::readLocal(rig, buffer, joint));
}

// a then b.
QMP::Matrix34 then(const QMP::Matrix34& a, const QMP::Matrix34& b)
{
    QMP::Matrix34 m;
    m.multiply(a, b);
    return m;
}

// The product of the local transforms of `joint`'s ancestors, from its parent
// upward until (excluding) `stop`, followed by `base`. The walk is bounded by
// the bone count so that a broken hierarchy cannot loop.
QMP::Matrix34 ancestorTransform(const AnimRigDef& rig, const QMP::DataBuffer& buffer, uint32_t joint, int32_t stop,
                                const QMP::Matrix34& base)
{
    QMP::Matrix34 m = QMP::Matrix34::identity();
    const uint32_t bones = rig.getNumBones();
    int32_t j = iknodes::parentOf(rig, int32_t(joint));
    for (uint32_t guard = 0; j >= 0 && j != stop && guard < bones; ++guard)
    {
        m = then(m, localMatrix(rig, buffer, uint32_t(j)));
        j = iknodes::parentOf(rig, j);
    }
    return then(m, base);
}

QMP::Quat rotationOf(const QMP::Matrix34& m)
{
    QMP::Matrix34 r = m;
    r.translation = QMP::Vector3(0, 0, 0, 0);
    return r.toQuat();
}

// Output blend toward the input: rotation by the fast slerp, position linear.
void blendJointWithInput(const AnimRigDef& rig, const QMP::DataBuffer& input, QMP::DataBuffer& output, uint32_t joint,
                         float weight)
{
    if (joint >= output.getLength())
        return;
    const PosQuat in = iknodes::readLocal(rig, input, joint);
    const PosQuat out = iknodes::readLocalFilled(rig, output, joint);
    *output.getPosQuatChannelQuat(joint) = terrainFastSlerp(in.q, out.q, weight);
    QMP::Vector3 t = in.t + (out.t - in.t) * weight;
    t.w = 0.0f;
    *output.getPosQuatChannelPos(joint) = t;
}

// ---------------------------------------------------------------------------
// Working objects.

struct TerrainHipJoint
{
    const AnimRigDef* m_rig = nullptr;
    QMP::DataBuffer* m_buffer = nullptr;
    QMP::Matrix34 m_parentTransform;
    QMP::Matrix34 m_transform;
    uint32_t m_index = 0;

    void init(const AnimRigDef& rig, QMP::DataBuffer& buffer, uint32_t index)
    {
        m_rig = &rig;
        m_buffer = &buffer;
        m_index = index;
    }
    void computeParentTransform(const QMP::Matrix34& root, int32_t stop)
    {
        m_parentTransform = ancestorTransform(*m_rig, *m_buffer, m_index, stop, root);
    }
    void computeTransform() { m_transform = then(localMatrix(*m_rig, *m_buffer, m_index), m_parentTransform); }
    void setWorldPosition()
    {
        if (m_index >= m_buffer->getLength())
            return;
        iknodes::readLocalFilled(*m_rig, *m_buffer, m_index);
        *m_buffer->getPosQuatChannelPos(m_index) = terrainExpressPoint(m_parentTransform, m_transform.translation);
    }
    void blendWithInput(const QMP::DataBuffer& input, float weight)
    {
        blendJointWithInput(*m_rig, input, *m_buffer, m_index, weight);
    }
};

struct TerrainLegChain
{
    const AnimRigDef* m_rig = nullptr;
    QMP::DataBuffer* m_buffer = nullptr;
    QMP::Vector3 m_kneeAxis;
    QMP::Matrix34 m_hipParent;
    QMP::Matrix34 m_hip;
    QMP::Matrix34 m_knee;
    QMP::Matrix34 m_ankle;
    float m_length = 0.0f;
    float m_maxExtension = 1.0f;
    int32_t m_hipParentIndex = -1;
    uint32_t m_hipIndex = 0;
    uint32_t m_kneeIndex = 0;
    uint32_t m_ankleIndex = 0;

    void init(const AnimRigDef& rig, QMP::DataBuffer& buffer, const UnevenTerrainLegDef& def, float maxExtension)
    {
        m_rig = &rig;
        m_buffer = &buffer;
        m_hipIndex = def.m_hipIndex;
        m_kneeIndex = def.m_kneeIndex;
        m_ankleIndex = def.m_footIndices[0];
        m_kneeAxis = QMP::Vector3(def.m_kneeAxis.x, def.m_kneeAxis.y, def.m_kneeAxis.z, 0.0f);
        m_maxExtension = maxExtension;
        m_hipParentIndex = iknodes::parentOf(rig, int32_t(m_hipIndex));
    }
    void computeParentTransform(const QMP::Matrix34& stopTransform, int32_t stop)
    {
        m_hipParent = ancestorTransform(*m_rig, *m_buffer, m_hipIndex, stop, stopTransform);
    }
    QMP::Vector3 getHipPosition() const
    {
        return terrainTransformPoint(m_hipParent, iknodes::readLocal(*m_rig, *m_buffer, m_hipIndex).t);
    }
    void computeJointTransforms()
    {
        m_hip = then(localMatrix(*m_rig, *m_buffer, m_hipIndex), m_hipParent);
        m_knee = then(localMatrix(*m_rig, *m_buffer, m_kneeIndex), m_hip);
        m_ankle = then(localMatrix(*m_rig, *m_buffer, m_ankleIndex), m_knee);
    }
    void computeLength()
    {
        m_length = iknodes::readLocal(*m_rig, *m_buffer, m_kneeIndex).t.magnitude() +
                   iknodes::readLocal(*m_rig, *m_buffer, m_ankleIndex).t.magnitude();
    }
    void blendWithInput(const QMP::DataBuffer& input, float weight)
    {
        for (uint32_t joint : {m_hipIndex, m_kneeIndex, m_ankleIndex})
            blendJointWithInput(*m_rig, input, *m_buffer, joint, weight);
    }
    float reach() const { return m_maxExtension * m_length; }

    // Bends hip and knee (and turns the ankle) so the ankle reaches m_ankle.
    void solve()
    {
        PosQuat joints[4];
        joints[0] = iknodes::readLocalFilled(*m_rig, *m_buffer, m_hipIndex);
        joints[1] = iknodes::readLocalFilled(*m_rig, *m_buffer, m_kneeIndex);
        joints[2] = iknodes::readLocalFilled(*m_rig, *m_buffer, m_ankleIndex);
        joints[3] = {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};

        PosQuat target;
        target.t = terrainExpressPoint(m_hipParent, m_ankle.translation);
        QMP::Matrix34 relative;
        relative.xAxis = terrainExpressPoint({m_hipParent.xAxis, m_hipParent.yAxis, m_hipParent.zAxis, {}},
                                             m_ankle.xAxis);
        relative.yAxis = terrainExpressPoint({m_hipParent.xAxis, m_hipParent.yAxis, m_hipParent.zAxis, {}},
                                             m_ankle.yAxis);
        relative.zAxis = terrainExpressPoint({m_hipParent.xAxis, m_hipParent.yAxis, m_hipParent.zAxis, {}},
                                             m_ankle.zAxis);
        target.q = rotationOf(relative);

        QMRU::TwoBoneIK::Params params;
        params.hingeAxis = m_kneeAxis;
        params.usePoleAlignment = false;
        params.poleWeight = 1.0f;
        params.useEndEffectorAxis = false;
        params.endEffectorAxisWeight = 1.0f;
        params.endEffectorOrientationWeight = 1.0f;
        params.swivelOrientationWeight = 0.0f;
        params.swivelAngle = 0.0f;
        params.maxReachFraction = m_maxExtension;
        params.useHingeLimits = true;
        params.minBendTanHalfAngle = 0.0f;
        params.hingeFadeRange = 0.0f;
        params.hingeAxisOffset = 0.0f;
        params.useHingeAxisOffset = false;
        QMRU::TwoBoneIK::solve(params, joints, target, nullptr);

        iknodes::writeAttitude(*m_buffer, m_hipIndex, joints[0].q);
        iknodes::writeAttitude(*m_buffer, m_kneeIndex, joints[1].q);
        iknodes::writeAttitude(*m_buffer, m_ankleIndex, joints[2].q);
    }
};

struct FootJoints
{
    TerrainFootChain chain;
    const AnimRigDef* rig = nullptr;
    QMP::DataBuffer* buffer = nullptr;

    void init(const AnimRigDef& r, QMP::DataBuffer& b, const UnevenTerrainLegDef& def)
    {
        rig = &r;
        buffer = &b;
        chain.m_numJoints = std::clamp<uint32_t>(def.m_numFootJoints, 1, kUnevenTerrainMaxFootJoints);
        for (uint32_t i = 0; i < kUnevenTerrainMaxFootJoints; ++i)
            chain.m_jointIndices[i] = def.m_footIndices[i];
        chain.m_parentIndex = iknodes::parentOf(r, int32_t(def.m_footIndices[0]));
    }
    // The foot joints after the ankle, each from its own local transforms up
    // to the previous foot joint.
    void computeJointTransforms()
    {
        for (uint32_t i = 1; i < chain.m_numJoints; ++i)
        {
            const uint32_t joint = chain.m_jointIndices[i];
            chain.m_jointTransforms[i] =
                then(localMatrix(*rig, *buffer, joint),
                     ancestorTransform(*rig, *buffer, joint, int32_t(chain.m_jointIndices[i - 1]),
                                       chain.m_jointTransforms[i - 1]));
        }
    }
};

struct Solvers
{
    TerrainHipJoint hips;
    TerrainLegChain legs[kUnevenTerrainMaxLegs];
    FootJoints feet[kUnevenTerrainMaxLegs];
};

uint32_t legCountOf(const AttribDataUnevenTerrainChain& chain)
{
    return std::min(chain.m_numLegs, kUnevenTerrainMaxLegs);
}

// Every joint the chain names lies in the rig and in the buffer, and each leg
// is a hip-knee-ankle chain below the hips.
bool chainFitsRig(const AttribDataUnevenTerrainChain& chain, const AnimRigDef& rig, const QMP::DataBuffer& buffer)
{
    auto fits = [&](uint32_t joint) { return joint > 0 && iknodes::isChannel(rig, buffer, int32_t(joint)); };
    if (!fits(chain.m_hipsIndex) || chain.m_numLegs == 0)
        return false;
    for (uint32_t leg = 0; leg < legCountOf(chain); ++leg)
    {
        const UnevenTerrainLegDef& def = chain.m_legs[leg];
        if (def.m_numFootJoints < 1 || def.m_numFootJoints > kUnevenTerrainMaxFootJoints)
            return false;
        if (!fits(def.m_hipIndex) || !fits(def.m_kneeIndex))
            return false;
        for (uint32_t f = 0; f < def.m_numFootJoints; ++f)
            if (!fits(def.m_footIndices[f]))
                return false;
        if (iknodes::parentOf(rig, int32_t(def.m_kneeIndex)) != int32_t(def.m_hipIndex) ||
            iknodes::parentOf(rig, int32_t(def.m_footIndices[0])) != int32_t(def.m_kneeIndex))
            return false;
    }
    return true;
}

float stateValueOf(const AttribDataCharacterController& cc)
{
    float value;
    std::memcpy(&value, &cc.m_stateValue, sizeof(value));
    return value;
}

QMP::Vector3 upOf(const AttribDataUnevenTerrainSetup& setup, const QMP::Matrix34& worldRoot)
{
    return terrainRotatePoint(worldRoot, setup.m_upAxis);
}

} // namespace

// ---------------------------------------------------------------------------
// Definition attributes.

bool AttribDataUnevenTerrainSetup::locate(AttribData* attrib, uint32_t size)
{
    return size >= sizeof(AttribDataUnevenTerrainSetup) && AttribData::locate(attrib, size);
}
void AttribDataUnevenTerrainSetup::dislocate(AttribData*) {}

bool AttribDataUnevenTerrainChain::locate(AttribData* attrib, uint32_t size)
{
    if (size < AttribDataUnevenTerrainChain::kLegsOffset)
        return false;
    const auto* chain = static_cast<const AttribDataUnevenTerrainChain*>(attrib);
    if (chain->m_numLegs < 1 || chain->m_numLegs > kUnevenTerrainMaxLegs ||
        chain->m_legsOffset != AttribDataUnevenTerrainChain::kLegsOffset ||
        size < AttribDataUnevenTerrainChain::kLegsOffset + chain->m_numLegs * sizeof(UnevenTerrainLegDef))
        return false;
    for (uint32_t leg = 0; leg < chain->m_numLegs; ++leg)
    {
        const uint32_t n = chain->m_legs[leg].m_numFootJoints;
        if (n < 1 || n > kUnevenTerrainMaxFootJoints)
            return false;
    }
    return AttribData::locate(attrib, size);
}
void AttribDataUnevenTerrainChain::dislocate(AttribData*) {}

// ---------------------------------------------------------------------------
// Algorithm 1: the IK setup from the animated pose.

namespace {

void computeUnevenTerrainIKSetup(Solvers& s, UnevenTerrainIKSetup& ik, const AttribDataUnevenTerrainSetup& setup,
                                 const AttribDataCharacterController& cc, const AttribDataUnevenTerrainChain& chain,
                                 const AnimRigDef& rig, QMP::DataBuffer& input, const QMP::Quat& deltaAttitude,
                                 const QMP::Vector3& deltaPosition)
{
    ik.m_onGround = (stateValueOf(cc) > kOnGroundState && (cc.m_onGround & 1)) ? 1 : 0;
    ik.m_worldRoot = cc.m_worldRootTransform;
    const QMP::Vector3 up = upOf(setup, ik.m_worldRoot);
    const QMP::Vector3 rootT = ik.m_worldRoot.translation;

    s.hips.init(rig, input, chain.m_hipsIndex);
    s.hips.computeParentTransform(ik.m_worldRoot, 0);
    s.hips.computeTransform();

    const uint32_t legCount = legCountOf(chain);
    float hipHeight = 0.0f;
    for (uint32_t i = 0; i < legCount; ++i)
    {
        TerrainLegChain& leg = s.legs[i];
        leg.init(rig, input, chain.m_legs[i], chain.m_maxLegExtension);
        leg.computeParentTransform(s.hips.m_transform, int32_t(chain.m_hipsIndex));
        leg.computeJointTransforms();
        hipHeight += (leg.m_hip.translation - rootT).dot(up);
        leg.computeLength();
        FootJoints& foot = s.feet[i];
        foot.init(rig, input, chain.m_legs[i]);
        foot.chain.ankle() = leg.m_ankle;
        foot.computeJointTransforms();
        foot.chain.setContactPoint(foot.chain.averageJointPosition());
    }
    hipHeight *= 1.0f / float(legCount);
    ik.m_hipsParent = s.hips.m_parentTransform;
    ik.m_hips = s.hips.m_transform;

    QMP::Quat tilt = QMP::Quat::identity();
    QMP::Vector3 v = up;
    float k = 1.0f;
    if (chain.m_rootTilt & 1)
    {
        const QMP::Vector3 r = deltaAttitude.conjugate().rotateVector(deltaPosition);
        const QMP::Vector3 d = -terrainRotatePoint(ik.m_worldRoot, r);
        const QMP::Vector3 e = d.cross(up).cross(d);
        tilt.forRotation(e, up);
        if (2.0f * tilt.w * tilt.w - 1.0f < chain.m_cosAlignIgnore)
            tilt = QMP::Quat::identity();
        v = tilt.conjugate().rotateVector(up);
        k = v.dot(up);
        // A root plane standing on its edge has no height along up.
        if (std::fabs(k) < 0.0001f)
        {
            tilt = QMP::Quat::identity();
            v = up;
            k = 1.0f;
        }
    }
    ik.m_rootTilt = tilt;

    float legLength = 0.0f;
    for (uint32_t i = 0; i < legCount; ++i)
    {
        const TerrainLegChain& leg = s.legs[i];
        UnevenTerrainIKSetupLeg& entry = ik.m_legs[i];
        entry.m_hipParent = leg.m_hipParent;
        entry.m_hip = leg.m_hip;
        entry.m_knee = leg.m_knee;
        entry.m_ankle = leg.m_ankle;
        entry.m_legLength = leg.m_length;
        entry.m_contactAnkle = s.feet[i].chain.m_contactPointAnkle;
        const QMP::Vector3 c = s.feet[i].chain.m_contactPoint;
        const float h = v.dot(c - rootT) / k;
        entry.m_contactHeight = h;
        entry.m_projectedContact = c - up * h;
        entry.m_projectedContact.w = 0.0f;
        legLength += leg.m_length;
    }
    ik.m_avgLegLength = legLength * (1.0f / float(legCount));
    ik.m_avgHipHeight = hipHeight;
}

// Algorithm 2 and its unprobed form.
void setUnevenTerrainFootTargetsUnprobed(const QMP::Vector3& up, const UnevenTerrainIKSetup& ik, uint32_t legCount,
                                         UnevenTerrainFootLiftingTarget& out)
{
    for (uint32_t i = 0; i < legCount; ++i)
    {
        UnevenTerrainTargetLeg& leg = out.m_legs[i];
        leg.m_hitPoint = QMP::Vector3(0, 0, 0, 0);
        leg.m_target = ik.m_legs[i].m_projectedContact;
        leg.m_normal = QMP::Vector3(up.x, up.y, up.z, 0.0f);
        leg.m_hit = 0;
    }
}

void probeUnevenTerrainFootTargets(const QMP::Vector3& up, Network* net, CharacterControllerInterface& controller,
                                   const AttribDataUnevenTerrainChain& chain, const UnevenTerrainIKSetup& ik,
                                   UnevenTerrainFootLiftingTarget& out)
{
    const float s = chain.m_footLiftFraction;
    const float e = std::max(s * ik.m_avgHipHeight, 0.0f);
    const float length = e + s * ik.m_avgLegLength;
    for (uint32_t i = 0; i < legCountOf(chain); ++i)
    {
        UnevenTerrainTargetLeg& leg = out.m_legs[i];
        const QMP::Vector3 projected = ik.m_legs[i].m_projectedContact;
        QMP::Vector3 start = projected + up * e;
        start.w = 0.0f;
        QMP::Vector3 delta = up * -length;
        delta.w = 0.0f;
        float distance = 0.0f;
        QMP::Vector3 position;
        QMP::Vector3 normal;
        QMP::Vector3 velocity;
        if (controller.castRay(start, delta, distance, position, normal, velocity, net))
        {
            leg.m_hitPoint = position;
            leg.m_target = position;
            leg.m_normal = normal;
            leg.m_hit = 1;
        }
        else
        {
            leg.m_hitPoint = QMP::Vector3(0, 0, 0, 0);
            leg.m_target = projected;
            leg.m_normal = QMP::Vector3(up.x, up.y, up.z, 0.0f);
            leg.m_hit = 0;
        }
    }
}

// Algorithm 3: the working objects over the output buffer.
void initUnevenTerrainSolvers(Solvers& s, QMP::DataBuffer& output, const AnimRigDef& rig,
                              const AttribDataUnevenTerrainChain& chain, const UnevenTerrainIKSetup& ik)
{
    s.hips.init(rig, output, chain.m_hipsIndex);
    s.hips.m_parentTransform = ik.m_hipsParent;
    s.hips.m_transform = ik.m_hips;
    for (uint32_t i = 0; i < legCountOf(chain); ++i)
    {
        const UnevenTerrainIKSetupLeg& entry = ik.m_legs[i];
        TerrainLegChain& leg = s.legs[i];
        leg.init(rig, output, chain.m_legs[i], chain.m_maxLegExtension);
        leg.m_hipParent = entry.m_hipParent;
        leg.m_hip = entry.m_hip;
        leg.m_knee = entry.m_knee;
        leg.m_ankle = entry.m_ankle;
        leg.m_length = entry.m_legLength;
        FootJoints& foot = s.feet[i];
        foot.init(rig, output, chain.m_legs[i]);
        foot.chain.m_parentTransform = entry.m_knee;
        foot.chain.ankle() = entry.m_ankle;
        foot.chain.m_contactPointAnkle = entry.m_contactAnkle;
    }
}

struct SolveInputs
{
    QMP::Vector3 up;
    const QMP::DataBuffer* input;
    float dt;
    float rateScale;
    bool stateValid;
    const AttribDataUnevenTerrainSetup* setup;
    const AttribDataUnevenTerrainChain* chain;
    const UnevenTerrainIKSetup* ik;
    const UnevenTerrainFootLiftingTarget* target;
    const float* hipsWeight;
};

// Algorithm 4.
void solveUnevenTerrainLegs(Solvers& s, const SolveInputs& in, UnevenTerrainState& state)
{
    const QMP::Vector3 up = in.up;
    const AttribDataUnevenTerrainChain& chain = *in.chain;
    const UnevenTerrainIKSetup& ik = *in.ik;
    const UnevenTerrainFootLiftingTarget& flt = *in.target;
    const QMP::Matrix34& root = ik.m_worldRoot;
    const QMP::Vector3 rootUp = in.setup->m_upAxis;
    const QMP::Vector3 rootT = root.translation;
    const float dt = in.dt;
    const float rate = in.rateScale;
    const bool valid = in.stateValid;
    const float lift = chain.m_footLiftFraction;
    const float lavg = ik.m_avgLegLength;
    const uint32_t legCount = legCountOf(chain);
    const float invDt = dt > 0.0f ? 1.0f / dt : 0.0f;

    // Foot targets.
    float hipOffset = 0.0f;
    if (valid && (chain.m_hipsAdjust & 1))
        hipOffset = (terrainTransformPoint(root, state.m_hipsPosition) - ik.m_hips.translation).dot(up);
    for (uint32_t i = 0; i < legCount; ++i)
    {
        const UnevenTerrainTargetLeg& t = flt.m_legs[i];
        QMP::Vector3 target = t.m_target;
        if (!t.m_hit)
            target = target + up * hipOffset;
        target.w = 0.0f;
        state.m_legs[i].m_footTarget = target;
        s.feet[i].chain.alignToGround(up, ik.m_rootTilt, target, t.m_normal, ik.m_legs[i].m_projectedContact,
                                      chain.m_cosAlignClamp, chain.m_cosAlignIgnore);
        s.feet[i].chain.updateContactPoint();
    }

    // Ankle placement.
    bool pushed[kUnevenTerrainMaxLegs] = {};
    const float liftLimit = std::max(lift * ik.m_avgHipHeight, 0.0f);
    auto limitLift = [&](QMP::Vector3& a) {
        const float height = (a - rootT).dot(up);
        if (height > liftLimit)
            a = a - up * (height - liftLimit);
        a.w = 0.0f;
    };
    for (uint32_t i = 0; i < legCount; ++i)
    {
        UnevenTerrainStateLeg& sl = state.m_legs[i];
        const UnevenTerrainTargetLeg& t = flt.m_legs[i];
        QMP::Matrix34 a = s.feet[i].chain.ankle();
        limitLift(a.translation);
        if (!valid)
        {
            sl.m_placedAnkle = a;
            sl.m_placedAnkleRoot = terrainExpressPoint(root, a.translation);
            sl.m_placedAnkleVelocity = QMP::Vector3(0, 0, 0, 0);
            s.legs[i].m_ankle = a;
            continue;
        }
        bool lock = (t.m_lockAllowed & 1) && (ik.m_onGround & 1);
        const float jump = lift * ik.m_legs[i].m_legLength;
        if ((a.translation - sl.m_finalAnkle.translation).magnitudeSquared() > jump * jump)
        {
            a = ik.m_legs[i].m_ankle;
            lock = false;
        }
        const QMP::Vector3 prevPlaced = sl.m_placedAnkle.translation;
        const QMP::Vector3 prevPlacedRoot = sl.m_placedAnkleRoot;
        const QMP::Vector3 prevPlacedVelocity = sl.m_placedAnkleVelocity;
        const QMP::Vector3 prevFinal = sl.m_finalAnkle.translation;
        const QMP::Vector3 prevFinalRoot = sl.m_finalAnkleRoot;
        const QMP::Vector3 prevFinalVelocity = sl.m_finalAnkleVelocity;
        sl.m_placedAnkle = a;
        sl.m_placedAnkleRoot = terrainExpressPoint(root, a.translation);
        const float vm = chain.m_ankleMaxSpeed * lavg;
        const float am = rate * chain.m_ankleMaxAccel * lavg;
        const bool speedOn = chain.m_ankleSpeedLimit & 1;
        const bool accelOn = chain.m_ankleAccelLimit & 1;
        QMP::Vector3 position;
        QMP::Vector3 velocity;
        if (lock)
        {
            QMP::Vector3 v;
            limitAxialVelocity(dt, speedOn, vm, accelOn, am, up, prevPlaced, QMP::Vector3(), a.translation, v);
            smoothPositionWithLimits(dt, speedOn, vm, accelOn, am, kTerrainSmoothingBlend, up, prevPlaced, prevFinal,
                                     QMP::Vector3(), a.translation, v, position, velocity);
            a.translation = position;
            sl.m_placedAnkleVelocity = QMP::Vector3(0, 0, 0, 0);
        }
        else
        {
            // Root-space positions are limited along the root-space up axis.
            QMP::Vector3 v;
            limitAxialVelocity(dt, speedOn, vm, accelOn, am, rootUp, prevPlacedRoot, prevPlacedVelocity,
                               sl.m_placedAnkleRoot, v);
            sl.m_placedAnkleVelocity = v;
            smoothPositionWithLimits(dt, speedOn, vm, accelOn, am, kTerrainSmoothingBlend, rootUp, prevPlacedRoot,
                                     prevFinalRoot, prevFinalVelocity, sl.m_placedAnkleRoot,
                                     (v + prevPlacedVelocity) * 0.5f, position, velocity);
            a.translation = terrainTransformPoint(root, position);
        }
        limitLift(a.translation);

        if ((chain.m_penetrationFix & 1) && t.m_hit)
        {
            TerrainFootChain& foot = s.feet[i].chain;
            foot.ankle() = a;
            foot.updateContactPoint();
            const QMP::Vector3 previousGround = sl.m_groundPoint;
            foot.projectOntoGround(up, ik.m_legs[i].m_ankle, ik.m_legs[i].m_contactHeight, sl.m_groundPoint,
                                   sl.m_footNormal);
            const float d = (sl.m_groundPoint - t.m_hitPoint).dot(up);
            if ((previousGround - t.m_hitPoint).dot(up) > kPenetrationTolerance && d < -kPenetrationTolerance)
            {
                a.translation = a.translation - up * d;
                a.translation.w = 0.0f;
                pushed[i] = true;
            }
        }
        s.legs[i].m_ankle = a;
    }

    // Hips.
    if (chain.m_hipsAdjust & 1)
    {
        float drop = 0.0f;
        for (uint32_t i = 0; i < legCount; ++i)
        {
            float t = 0.0f;
            if ((ik.m_onGround & 1) && flt.m_legs[i].m_hit)
                t = terrainHipDrop(ik.m_hips.translation - s.legs[i].m_ankle.translation, up, s.legs[i].reach());
            drop = i == 0 ? t : std::min(drop, t);
        }
        QMP::Vector3 hipsTarget = ik.m_hips.translation + up * drop;
        const QMP::Vector3 prevTarget = state.m_hipsTarget;
        state.m_hipsTarget = terrainExpressPoint(root, hipsTarget);
        if (!valid)
        {
            state.m_hipsPosition = state.m_hipsTarget;
            state.m_hipsVelocity = QMP::Vector3(0, 0, 0, 0);
            state.m_hipsLimitedVelocity = QMP::Vector3(0, 0, 0, 0);
        }
        else
        {
            const float vm = chain.m_hipsMaxSpeed * lavg;
            const float am = rate * chain.m_hipsMaxAccel * lavg;
            const bool speedOn = chain.m_hipsSpeedLimit & 1;
            const bool accelOn = chain.m_hipsAccelLimit & 1;
            const QMP::Vector3 prevLimited = state.m_hipsLimitedVelocity;
            QMP::Vector3 v;
            limitAxialVelocity(dt, speedOn, vm, accelOn, am, rootUp, prevTarget, prevLimited, state.m_hipsTarget, v);
            state.m_hipsLimitedVelocity = v;
            QMP::Vector3 position;
            QMP::Vector3 velocity;
            smoothPositionWithLimits(dt, speedOn, vm, accelOn, am, kTerrainSmoothingBlend, rootUp, prevTarget,
                                     state.m_hipsPosition, state.m_hipsVelocity, state.m_hipsTarget,
                                     (v + prevLimited) * 0.5f, position, velocity);
            state.m_hipsPosition = position;
            state.m_hipsVelocity = velocity;
        }
        s.hips.m_transform.translation = terrainTransformPoint(root, state.m_hipsPosition);
        s.hips.setWorldPosition();
        if (in.hipsWeight)
        {
            const float w = std::clamp(*in.hipsWeight, 0.0f, 1.0f);
            if (w < kFullWeight)
            {
                s.hips.blendWithInput(*in.input, w);
                s.hips.computeTransform();
            }
        }
        for (uint32_t i = 0; i < legCount; ++i)
            s.legs[i].computeParentTransform(s.hips.m_transform, int32_t(chain.m_hipsIndex));
    }

    // Legs.
    for (uint32_t i = 0; i < legCount; ++i)
    {
        TerrainLegChain& leg = s.legs[i];
        TerrainFootChain& foot = s.feet[i].chain;
        UnevenTerrainStateLeg& sl = state.m_legs[i];
        const bool hit = flt.m_legs[i].m_hit != 0;

        const float t = terrainDistanceToReach(leg.getHipPosition() - leg.m_ankle.translation, up, leg.reach());
        leg.m_ankle.translation = leg.m_ankle.translation - up * t;
        leg.m_ankle.translation.w = 0.0f;
        leg.solve();

        QMP::Quat* ankleRotation = leg.m_buffer->getPosQuatChannelQuat(leg.m_ankleIndex);
        const QMP::Quat solved = *ankleRotation;
        if (!valid)
        {
            sl.m_smoothedRotation = solved;
            sl.m_angularVelocity = QMP::Vector3(0, 0, 0, 0);
            sl.m_limitedAngularVelocity = QMP::Vector3(0, 0, 0, 0);
        }
        else
        {
            const bool speedOn = chain.m_ankleAngSpeedLimit & 1;
            const bool accelOn = chain.m_ankleAngAccelLimit & 1;
            const float wm = chain.m_ankleMaxAngSpeed;
            const float bm = rate * chain.m_ankleMaxAngAccel;
            const QMP::Vector3 prevLimited = sl.m_limitedAngularVelocity;
            QMP::Vector3 w;
            limitAngularVelocity(dt, speedOn, wm, accelOn, bm, sl.m_solvedRotation, prevLimited, solved, w);
            sl.m_limitedAngularVelocity = w;
            QMP::Quat smoothed;
            QMP::Vector3 velocity;
            smoothRotationWithLimits(dt, speedOn, wm, accelOn, bm, kTerrainSmoothingBlend, sl.m_solvedRotation,
                                     sl.m_smoothedRotation, sl.m_angularVelocity, solved, (w + prevLimited) * 0.5f,
                                     smoothed, velocity);
            sl.m_smoothedRotation = smoothed;
            sl.m_angularVelocity = velocity;
            *ankleRotation = smoothed;
            if (hit && 1.0f - std::fabs(smoothed.dot(solved)) > kSmoothingChanged)
            {
                // The smoothing turned the foot: pull the contact point back
                // over its target (horizontally) and solve again.
                leg.computeJointTransforms();
                foot.ankle() = leg.m_ankle;
                foot.updateContactPoint();
                const QMP::Vector3 delta = sl.m_footTarget - foot.m_contactPoint;
                leg.m_ankle.translation = leg.m_ankle.translation + delta - up * delta.dot(up);
                leg.m_ankle.translation.w = 0.0f;
                leg.solve();
            }
        }
        sl.m_solvedRotation = solved;

        leg.computeJointTransforms();
        foot.ankle() = leg.m_ankle;
        sl.m_finalAnkle = leg.m_ankle;
        foot.updateContactPoint();
        const QMP::Vector3 finalRoot = terrainExpressPoint(root, leg.m_ankle.translation);
        QMP::Vector3 velocity(0, 0, 0, 0);
        if (valid)
            velocity = (finalRoot - sl.m_finalAnkleRoot) * invDt;
        if (pushed[i])
            velocity = velocity - rootUp * velocity.dot(rootUp);
        velocity.w = 0.0f;
        sl.m_finalAnkleRoot = finalRoot;
        sl.m_finalAnkleVelocity = velocity;
        foot.projectOntoGround(up, ik.m_legs[i].m_ankle, ik.m_legs[i].m_contactHeight, sl.m_groundPoint,
                               sl.m_footNormal);
    }

    state.m_valid = 1;
}

// Algorithm 5.
void blendUnevenTerrainResult(Solvers& s, uint32_t legCount, const QMP::DataBuffer& input, QMP::DataBuffer& output,
                              const float* overallWeight)
{
    if (overallWeight)
    {
        const float w = std::clamp(*overallWeight, 0.0f, 1.0f);
        if (w < kFullWeight)
        {
            s.hips.blendWithInput(input, w);
            for (uint32_t i = 0; i < legCount; ++i)
                s.legs[i].blendWithInput(input, w);
        }
    }
    output.calculateFullFlag();
}

// ---------------------------------------------------------------------------
// Queuing.

void persistentReadWrite(Task* task, Network* net, uint32_t index, uint16_t nodeID, uint16_t semantic)
{
    persistentOutput(task, net, index, nodeID, semantic, kFlagsReadWriteOutput);
}

void boundFromNetworkBin(Task* task, Network* net, uint32_t index, uint16_t semantic)
{
    TaskParameter* param = &task->m_params[index];
    param->init(semantic, 0, kAnyTarget, kFlagsOptionalInput, net->getCurrentFrameNo(), kAnySet, kLifespanFrameOnly);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, 0, kAnyTarget, net->getCurrentFrameNo(), kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

// The first seven slots both IK set-up tasks share: definitions, controller,
// rig, the child's pose and the IK set-up kept across frames.
void queueIKSetupInputs(Task* task, NodeDef* nodeDef, Network* net, uint16_t child, uint16_t animSet)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    iknodes::definitionInput(task, 0, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    dependentInput(task, net, 2, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0, kAnyTarget, net->getCurrentFrameNo(),
                   kAnySet);
    iknodes::characterControllerInput(task, net, 3);
    iknodes::definitionInput(task, 4, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    iknodes::dependentInput(task, net, 5, child, ATTRIB_SEMANTIC_TRANSFORM_BUFFER);
    persistentReadWrite(task, net, 6, nodeID, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP);
}

// The attribute a task keeps across frames in its read-write slot: last
// frame's where there is one, else a fresh one (set up by init) registered as
// the slot's output.
template <typename T, typename Attrib>
T* persistentAttrib(Dispatcher::TaskParameters* p, uint32_t index, const char* what, void (*init)(T&) = nullptr)
{
    auto* attrib = static_cast<T*>(inputAttrib<AttribData>(p, index));
    if (attrib)
        return attrib;
    AttribDataHandle handle;
    attrib = static_cast<T*>(Attrib::create(handle, *p->getOutputAllocator(index)));
    QMP_ASSERT(attrib, "out of memory for %s", what);
    if (init)
        init(*attrib);
    p->registerOutput(index, handle);
    return attrib;
}

// The inputs both set-up tasks read, in the same slots; only the trajectory
// delta's slot differs.
struct IKSetupInputs
{
    const AttribDataUnevenTerrainSetup* setup;
    const AttribDataUnevenTerrainChain* chain;
    const AttribDataCharacterController* cc;
    const AnimRigDef* rig;
    QMP::DataBuffer* input;
    const AttribDataTrajectoryDeltaTransform* delta;
};

IKSetupInputs ikSetupInputs(Dispatcher::TaskParameters* p, uint32_t deltaIndex)
{
    IKSetupInputs in{};
    in.setup = inputAttrib<AttribDataUnevenTerrainSetup>(p, 0);
    in.chain = inputAttrib<AttribDataUnevenTerrainChain>(p, 1);
    in.cc = inputAttrib<AttribDataCharacterController>(p, 3);
    in.rig = iknodes::rigOf(inputAttrib<AttribData>(p, 4));
    const auto* pose = inputAttrib<AttribDataTransformBuffer>(p, 5);
    in.delta = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, deltaIndex);
    QMP_ASSERT(in.setup && in.chain && in.rig && pose,
               "an uneven-terrain setup task lacks its setup, chain, rig or pose");
    in.input = pose->m_transformBuffer.get();
    return in;
}

// Without a controller attribute there is no world to fit, and a chain that
// does not fit the rig has nothing to bend: false, and the transforms task
// passes the pose through on both.
bool fitIKSetup(const IKSetupInputs& in, UnevenTerrainIKSetup& ik)
{
    if (!in.cc || !chainFitsRig(*in.chain, *in.rig, *in.input))
        return false;
    Solvers solvers;
    computeUnevenTerrainIKSetup(solvers, ik, *in.setup, *in.cc, *in.chain, *in.rig, *in.input,
                                in.delta ? in.delta->m_deltaAtt : QMP::Quat::identity(),
                                in.delta ? in.delta->m_deltaPos : QMP::Vector3(0, 0, 0, 0));
    return true;
}

} // namespace

Task* nodeBasicUnevenTerrainQueueIKSetupTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                   Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskIKSetup, nodeID, 8, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    queueIKSetupInputs(task, nodeDef, net, child, iknodes::nodeAnimSet(net, nodeID));
    iknodes::dependentInput(task, net, 7, child, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
    return task;
}

Task* nodeBasicUnevenTerrainQueueFootLiftingTargets(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                    Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskFootLiftingTarget, nodeID, 5, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    iknodes::definitionInput(task, 0, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    dependentInput(task, net, 2, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0, kAnyTarget, frame, kAnySet);
    persistentReadWrite(task, net, 4, nodeID, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET);
    return task;
}

Task* nodeBasicUnevenTerrainQueue(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter, uint32_t taskID, uint16_t outputSemantic)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(taskID, nodeID, 12, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    const uint16_t animSet = iknodes::nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    boundFromNetworkBin(task, net, 0, ATTRIB_SEMANTIC_UPDATE_TIME_POS);
    dependentInput(task, net, 1, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child, kAnyTarget, frame, kAnySet);
    iknodes::frameOutput(task, net, 2, nodeID, outputSemantic);
    iknodes::definitionInput(task, 3, net->getNetworkDef()->getNodeDef(0), ATTRIB_SEMANTIC_RIG, animSet);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0, kAnyTarget, frame, kAnySet);
    iknodes::definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    dependentInput(task, net, 7, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 8, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET, nodeID, kAnyTarget, frame,
                   kAnySet);
    persistentReadWrite(task, net, 9, nodeID, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE);
    iknodes::bindInputCP(task, 10, nodeDef, net, 0, ATTRIB_SEMANTIC_CP_FLOAT, true);
    iknodes::bindInputCP(task, 11, nodeDef, net, 1, ATTRIB_SEMANTIC_CP_FLOAT, true);
    return task;
}

Task* nodeBasicUnevenTerrainQueueTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                                TaskParameter* dependentParameter)
{
    return nodeBasicUnevenTerrainQueue(nodeDef, queue, net, dependentTask, dependentParameter, kTaskTransforms,
                                       ATTRIB_SEMANTIC_TRANSFORM_BUFFER);
}

// ---------------------------------------------------------------------------
// Tasks.

void TaskBasicUnevenTerrainIKSetup(Dispatcher::TaskParameters* p)
{
    const IKSetupInputs in = ikSetupInputs(p, 7);
    auto* ik =
        persistentAttrib<UnevenTerrainIKSetup, AttribDataUnevenTerrainIKSetup>(p, 6, "an uneven-terrain IK setup");
    fitIKSetup(in, *ik);
}

void TaskBasicUnevenTerrainFootLiftingTarget(Dispatcher::TaskParameters* p)
{
    const auto* setup = inputAttrib<AttribDataUnevenTerrainSetup>(p, 0);
    const auto* chain = inputAttrib<AttribDataUnevenTerrainChain>(p, 1);
    const auto* ik = inputAttrib<UnevenTerrainIKSetup>(p, 2);
    QMP_ASSERT(setup && chain && ik, "an uneven-terrain foot target task lacks its setup, chain or IK setup");
    auto* target = persistentAttrib<UnevenTerrainFootLiftingTarget, AttribDataUnevenTerrainFootLiftingTarget>(
        p, 4, "an uneven-terrain foot lifting target");
    const QMP::Vector3 up = upOf(*setup, ik->m_worldRoot);
    Network* net = p->m_dispatcher->getTaskQueue()->getNetwork();
    CharacterControllerInterface* controller = net->getCharacterControllerInterface();
    const bool hasController =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, kAnyTarget, kValidAllFrames, kAnySet);
    // Without an attached interface there is nothing to cast through: the
    // feet keep their animated heights.
    if (hasController && controller && net->getCharacterOnGround())
        probeUnevenTerrainFootTargets(up, net, *controller, *chain, *ik, *target);
    else
        setUnevenTerrainFootTargetsUnprobed(up, *ik, legCountOf(*chain), *target);
}

void TaskBasicUnevenTerrainTransforms(Dispatcher::TaskParameters* p)
{
    const auto* time = inputAttrib<AttribDataUpdatePlaybackPos>(p, 0);
    const auto* in = inputAttrib<AttribDataTransformBuffer>(p, 1);
    const AnimRigDef* rig = iknodes::rigOf(inputAttrib<AttribData>(p, 3));
    const auto* setup = inputAttrib<AttribDataUnevenTerrainSetup>(p, 5);
    const auto* chain = inputAttrib<AttribDataUnevenTerrainChain>(p, 6);
    const auto* ik = inputAttrib<UnevenTerrainIKSetup>(p, 7);
    const auto* target = inputAttrib<UnevenTerrainFootLiftingTarget>(p, 8);
    QMP_ASSERT(in && rig && setup && chain && ik && target,
               "an uneven-terrain transforms task lacks its pose, rig, setup, chain, IK setup or targets");
    const QMP::DataBuffer* input = in->m_transformBuffer.get();

    // The output holds the input's channels, copied whole.
    auto* out = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(2, input->getLength()));
    QMP::DataBuffer* output = out->m_transformBuffer.get();
    iknodes::copyBuffer(*output, *input);

    auto* state =
        persistentAttrib<UnevenTerrainState, AttribDataBasicUnevenTerrainState>(p, 9, "an uneven-terrain state");
    const auto* hipsWeight = inputAttrib<AttribDataFloat>(p, 10);
    const auto* overallWeight = inputAttrib<AttribDataFloat>(p, 11);

    Network* net = p->m_dispatcher->getTaskQueue()->getNetwork();
    const bool hasController =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, kAnyTarget, kValidAllFrames, kAnySet);
    if (!hasController || !chainFitsRig(*chain, *rig, *output))
        return;

    const bool absolute = !time || (time->m_isAbsolute & 1);
    const float dt = absolute ? 0.0f : time->m_value;
    // A paused frame (no time passed) has no velocities: it is solved without
    // smoothing and leaves the smoothing memories as the last real frame left
    // them. An absolute frame starts the smoothing afresh.
    const bool paused = !absolute && !(dt > 0.0f);
    UnevenTerrainState kept;
    if (paused)
        std::memcpy(static_cast<void*>(&kept), state, sizeof(kept));

    SolveInputs solve;
    solve.up = upOf(*setup, ik->m_worldRoot);
    solve.input = input;
    solve.dt = dt > 0.0f ? dt : 0.0f;
    solve.rateScale = terrainAccelerationScale(solve.dt);
    solve.stateValid = (state->m_valid & 1) && !absolute && !paused;
    solve.setup = setup;
    solve.chain = chain;
    solve.ik = ik;
    solve.target = target;
    solve.hipsWeight = hipsWeight ? &hipsWeight->m_value : nullptr;

    Solvers solvers;
    initUnevenTerrainSolvers(solvers, *output, *rig, *chain, *ik);
    solveUnevenTerrainLegs(solvers, solve, *state);
    blendUnevenTerrainResult(solvers, legCountOf(*chain), *input, *output,
                             overallWeight ? &overallWeight->m_value : nullptr);
    if (paused)
        std::memcpy(static_cast<void*>(state), &kept, sizeof(kept));
}

} // namespace KR

// ---------------------------------------------------------------------------
// The predictive node.

namespace KR {

namespace {

constexpr uint32_t kTaskPredictiveIKSetup = 75;
constexpr uint32_t kTaskPredictiveFootLiftingTarget = 76;
constexpr uint32_t kTaskPredictiveTransforms = 77;
constexpr float kRootBFraction = 0.35f;
constexpr float kTinyAngle = 1.1920929e-7f;
constexpr float kCycleEpsilon = 0.0001f;
constexpr float kTinyCosine = 0.0001f;

// The span [S, F] (sync events) of the foot plant that contains event `j`.
bool plantSpanAt(const EventTrackDuration& track, uint32_t j, float count, float& outStart, float& outEnd)
{
    bool found = false;
    float s = 0.0f;
    float f = 0.0f;
    uint32_t guard = 0;
    for (const EventDuration* e = track.first(); e && guard < track.getNumEvents(); e = track.next(e), ++guard)
    {
        float remaining;
        if (!e->getRemainingFraction(float(j), count, remaining, true))
            continue;
        float start = e->m_startTime;
        if (start > float(j))
            start -= count;
        const float end = start + e->m_duration;
        s = found ? std::min(s, start) : start;
        f = found ? std::max(f, end) : end;
        found = true;
    }
    if (!found)
        return false;
    if (count - (f - s) <= kCycleEpsilon)
    {
        s = 0.0f;
        f = count;
    }
    else if (s < 0.0f)
        s += count;
    outStart = s;
    outEnd = f;
    return true;
}

float cyclicDistance(float a, float b, float count)
{
    const float d = std::fabs(a - b);
    return std::min(d, count - d);
}

QMP::Vector3 point(const QMP::Vector3& v)
{
    return QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

// v in the axes of m (its dot products with m's axis rows).
QMP::Vector3 inAxes(const QMP::Matrix34& m, const QMP::Vector3& v)
{
    return QMP::Vector3(v.dot(point(m.xAxis)), v.dot(point(m.yAxis)), v.dot(point(m.zAxis)), 0.0f);
}

// The rotation vector per second that turns the previous root onto the
// current one over dt.
QMP::Vector3 angularVelocityOf(const QMP::Matrix34& current, const QMP::Matrix34& previous, float invDt)
{
    // The current axes expressed in the previous root's axes, read as a
    // rotation the way every other transform of this library is.
    QMP::Matrix34 m;
    m.xAxis = inAxes(previous, point(current.xAxis));
    m.yAxis = inAxes(previous, point(current.yAxis));
    m.zAxis = inAxes(previous, point(current.zAxis));
    m.translation = QMP::Vector3(0, 0, 0, 0);
    const QMP::Quat q = m.toQuat();
    const QMP::Vector3 xyz(q.x, q.y, q.z, 0.0f);
    const float length = xyz.magnitude();
    if (!(length >= kTinyAngle))
        return QMP::Vector3(0, 0, 0, 0);
    return xyz * (2.0f * QMP::fastAtan2(length, q.w) * invDt / length);
}

QMP::Quat quatFromRotationVector(const QMP::Vector3& r)
{
    const float angle = r.magnitude();
    const float h = angle * 0.5f;
    if (!(h >= kTinyAngle))
        return QMP::Quat::identity();
    float s;
    float c;
    QMP::fastSinCos(h, s, c);
    const QMP::Vector3 axis = r * (s / angle);
    return QMP::Quat(axis.x, axis.y, axis.z, c);
}

void resetPredictionLegs(PredictiveTerrainState& state)
{
    for (PredictiveTerrainLeg& leg : state.m_legs)
    {
        leg.m_rootPointsValid = 0;
        leg.m_landingPointsValid = 0;
        leg.m_rootA = leg.m_rootB = leg.m_landingC = leg.m_landingD = QMP::Vector3(0, 0, 0, 0);
        leg.m_swing.reset();
    }
}

// The setup's landing prediction: root motion, predicted root and landing points.
void predictLandings(PredictiveTerrainState& state, const AttribDataUnevenTerrainSetup& setup,
                     const AttribDataCharacterController& cc, const UnevenTerrainIKSetup& ik, uint32_t legCount,
                     float dt)
{
    const QMP::Matrix34& current = cc.m_worldRootTransform;
    const QMP::Matrix34& previous = cc.m_prevWorldRootTransform;
    const float invDt = 1.0f / dt;
    const QMP::Vector3 v = inAxes(previous, point(current.translation - previous.translation)) * invDt;
    const QMP::Vector3 w = angularVelocityOf(current, previous, invDt);
    const uint32_t slot = state.m_writeIndex & 3;
    state.m_linearVelocities[slot] = v;
    state.m_angularVelocities[slot] = w;
    state.m_timeSteps[slot] = dt;
    state.m_writeIndex = (slot + 1) & 3;
    state.m_sampleCount = std::min<uint32_t>(state.m_sampleCount + 1, 4);

    QMP::Vector3 vSum(0, 0, 0, 0);
    QMP::Vector3 wSum(0, 0, 0, 0);
    float dtSum = 0.0f;
    const uint32_t count = std::max<uint32_t>(state.m_sampleCount, 1);
    for (uint32_t i = 0; i < count; ++i)
    {
        vSum = vSum + state.m_linearVelocities[i];
        wSum = wSum + state.m_angularVelocities[i];
        dtSum += state.m_timeSteps[i];
    }
    const float inv = 1.0f / float(count);
    const float meanDt = dtSum * inv;
    const QMP::Vector3 deltaPosition = point(vSum * (inv * meanDt));
    const QMP::Quat deltaAttitude = quatFromRotationVector(wSum * (inv * meanDt));

    GroundMotionPredictor predictor;
    predictor.setFrame(upOf(setup, current));
    predictor.setMotion(meanDt, deltaPosition, deltaAttitude);
    const QMP::Quat rootRotation = rotationOf(current);

    for (uint32_t i = 0; i < legCount; ++i)
    {
        PredictiveTerrainLeg& leg = state.m_legs[i];
        leg.m_rootPointsValid = 0;
        leg.m_landingPointsValid = 0;
        if (leg.m_stepPhase == -1)
        {
            leg.m_swing.reset();
            continue;
        }
        QMP::Vector3 p1;
        QMP::Quat q1;
        QMP::Vector3 p2;
        QMP::Quat q2;
        predictor.predict(leg.m_nextPlantEventTime, p1, q1);
        predictor.predict(kRootBFraction * leg.m_nextPlantEventTime, p2, q2);
        leg.m_rootA = point(terrainTransformPoint(current, point(p1)));
        leg.m_rootB = point(terrainTransformPoint(current, point(p2)));
        leg.m_rootPointsValid = 1;

        const QMP::Vector3 offset = inAxes(current, point(ik.m_legs[i].m_projectedContact - current.translation));
        leg.m_swing.update(setup.m_upAxis, leg.m_stepStarted & 1, leg.m_swingMiddleFraction, leg.m_stepFraction,
                           offset);
        if (leg.m_swing.m_state == TerrainSwingModel::kNothingLearned)
            continue;
        QMP::Vector3 e;
        leg.m_swing.evaluate(leg.m_swingMiddleFraction, 0.0f, e);
        e = point(e);
        leg.m_landingC = point(leg.m_rootA + rootRotation.rotateVector(q1.rotateVector(e)));
        leg.m_landingD = point(leg.m_rootB + rootRotation.rotateVector(q2.rotateVector(e)));
        leg.m_landingPointsValid = 1;
    }
}

void resetFootState(PredictiveTerrainFootState& fs)
{
    fs.m_planeValid = 0;
    for (PredictiveTerrainFootLeg& leg : fs.m_legs)
    {
        std::memset(leg.m_hit, 0, sizeof(leg.m_hit));
        std::memset(leg.m_retained, 0, sizeof(leg.m_retained));
        std::memset(leg.m_walkable, 0, sizeof(leg.m_walkable));
        leg.m_probeTurn = -1;
        leg.m_landingTurn = -1;
    }
}

void resetFootLeg(PredictiveTerrainFootLeg& leg)
{
    std::memset(leg.m_hit, 0, sizeof(leg.m_hit));
    std::memset(leg.m_retained, 0, sizeof(leg.m_retained));
    std::memset(leg.m_walkable, 0, sizeof(leg.m_walkable));
    leg.m_probeTurn = -1;
    leg.m_landingTurn = -1;
}

// One cast into result `r`.
void castInto(PredictiveTerrainFootLeg& leg, uint32_t r, CharacterControllerInterface& controller, Network* net,
              const QMP::Vector3& start, const QMP::Vector3& delta, const QMP::Vector3& up, float cosWalkable)
{
    leg.m_hit[r] = 0;
    leg.m_walkable[r] = 0;
    float distance = 0.0f;
    QMP::Vector3 position;
    QMP::Vector3 normal;
    QMP::Vector3 velocity;
    if (controller.castRay(point(start), point(delta), distance, position, normal, velocity, net))
    {
        leg.m_positions[r] = position;
        leg.m_normals[r] = normal;
        leg.m_hit[r] = 1;
        leg.m_walkable[r] = point(normal).dot(up) > cosWalkable ? 1 : 0;
    }
}

// The point of the plane through `onPlane` with normal `n` straight below or
// above `p` along `up`; false when the plane stands on its edge.
bool pointOnPlaneAlongUp(const QMP::Vector3& p, const QMP::Vector3& onPlane, const QMP::Vector3& n,
                         const QMP::Vector3& up, QMP::Vector3& out)
{
    const float k = up.dot(n);
    if (std::fabs(k) < kTinyCosine)
        return false;
    out = point(p + up * (point(onPlane - p).dot(n) / k));
    return true;
}

// A ratio h / f of the slope test; a zero run counts as flat ground.
bool steeperThan(float h, float f, float limit)
{
    if (f == 0.0f)
        return false;
    return std::fabs(h) / f > limit;
}

} // namespace

void PredictiveTerrainLeg::resetStep()
{
    m_previousPlantEvent = -1;
    m_nextPlantEvent = -1;
    m_stepPhase = -1;
    m_stepStarted = 0;
    m_previousPlantStart = m_previousPlantEnd = m_swingMiddle = m_nextPlantStart = 0.0f;
    m_nextPlantEventTime = m_stepFraction = m_swingMiddleFraction = 0.0f;
}

void PredictiveTerrainLeg::reset()
{
    m_rootA = m_rootB = m_landingC = m_landingD = QMP::Vector3(0, 0, 0, 0);
    m_swing = TerrainSwingModel();
    m_swing.reset();
    resetStep();
    m_rootPointsValid = 0;
    m_landingPointsValid = 0;
    std::memset(m_reserved, 0, sizeof(m_reserved));
}

bool AttribDataUnevenTerrainPredictionDef::locate(AttribData* attrib, uint32_t size)
{
    if (size < sizeof(AttribDataUnevenTerrainPredictionDef))
        return false;
    auto* def = static_cast<AttribDataUnevenTerrainPredictionDef*>(attrib);
    uint64_t offset;
    std::memcpy(&offset, &def->m_trackIDs, sizeof(offset));
    if (offset != kTrackIDsOffset)
        return false;
    AttribData::locate(attrib, size);
    def->m_trackIDs = def->m_trackIDStorage;
    return true;
}

void AttribDataUnevenTerrainPredictionDef::dislocate(AttribData* attrib)
{
    auto* def = static_cast<AttribDataUnevenTerrainPredictionDef*>(attrib);
    const uint64_t offset = kTrackIDsOffset;
    std::memcpy(&def->m_trackIDs, &offset, sizeof(offset));
}

void AttribDataUnevenTerrainPredictionDef::relocate(AttribData* attrib)
{
    auto* def = static_cast<AttribDataUnevenTerrainPredictionDef*>(attrib);
    def->m_trackIDs = def->m_trackIDStorage;
}

void followTerrainStepCycle(const TerrainStepCycleInput& in, PredictiveTerrainLeg& leg)
{
    const int32_t lastNext = leg.m_nextPlantEvent;
    leg.m_nextPlantEvent = -1;
    const SyncEventTrack& sync = *in.syncTrack;
    const uint32_t n = sync.m_numEvents;
    if (!in.plantTrack || n == 0)
        return;
    const float count = float(n);
    const uint32_t i = std::min(uint32_t(std::max(in.eventPosition, 0.0f)), n - 1);

    int32_t e1 = -1;
    float s1 = 0.0f;
    float f1 = 0.0f;
    for (uint32_t k = 1; k <= n; ++k)
    {
        const uint32_t j = (i + k) % n;
        if (plantSpanAt(*in.plantTrack, j, count, s1, f1))
        {
            e1 = int32_t(j);
            break;
        }
    }
    if (e1 < 0)
        return;
    leg.m_nextPlantEvent = e1;

    int32_t e0 = -1;
    float s0 = 0.0f;
    float f0 = 0.0f;
    for (uint32_t k = 1; k < n; ++k)
    {
        const uint32_t j = (uint32_t(e1) + n - k) % n;
        if (plantSpanAt(*in.plantTrack, j, count, s0, f0))
        {
            e0 = int32_t(j);
            break;
        }
    }
    float previousEnd = f0;
    if (e0 < 0 || (cyclicDistance(s0, s1, count) < kCycleEpsilon && cyclicDistance(f0, f1, count) < kCycleEpsilon))
    {
        e0 = e1;
        previousEnd = f1;
    }
    leg.m_previousPlantEvent = e0;

    leg.m_stepStarted = 0;
    if (!in.timeJump && in.previousValid && lastNext != -1)
    {
        const float p = in.eventPosition;
        const float pp = in.previousEventPosition;
        const float e = float(lastNext);
        if (p >= pp ? (pp < e && e <= p) : (e > pp || e <= p))
            leg.m_stepStarted = 1;
    }

    const float phi = in.trackFraction;
    const float duration = sync.m_duration;
    const float a = sync.fractionFromEventIndex(uint32_t(e0), 0.0f);
    float whole = std::floor(previousEnd);
    const float part = previousEnd - whole;
    if (whole >= count)
        whole -= count;
    const float b = sync.fractionFromEventIndex(std::min(uint32_t(std::max(whole, 0.0f)), n - 1), part);
    float length = b - a;
    if (length <= 0.0f)
        length += 1.0f;
    const float c = sync.fractionFromEventIndex(uint32_t(e1), 0.0f);
    // A plant that starts exactly on its event begins at the event (x = 0),
    // not a whole cycle earlier.
    float x = sync.fractionFromRealEventPos(s1) - c;
    if (x > 0.0f)
        x -= 1.0f;
    float next = c - phi;
    if (next <= 0.0f)
        next += 1.0f;
    float q = a - phi;
    if (q >= next)
        q -= 1.0f;
    leg.m_nextPlantEventTime = next * duration;
    leg.m_previousPlantStart = q * duration;
    leg.m_previousPlantEnd = std::min((q + length) * duration, leg.m_nextPlantEventTime);
    leg.m_nextPlantStart = std::max((next + x) * duration, leg.m_previousPlantStart);
    leg.m_swingMiddle = 0.5f * (leg.m_previousPlantEnd + leg.m_nextPlantStart);
    leg.m_previousPlantEnd = std::min(leg.m_previousPlantEnd, leg.m_swingMiddle);
    leg.m_nextPlantStart = std::max(leg.m_nextPlantStart, leg.m_swingMiddle);
    const float span = leg.m_nextPlantEventTime - leg.m_previousPlantStart;
    if (span > 0.0f)
    {
        leg.m_stepFraction = -leg.m_previousPlantStart / span;
        leg.m_swingMiddleFraction = (leg.m_swingMiddle - leg.m_previousPlantStart) / span;
    }
    else
    {
        leg.m_stepFraction = 0.0f;
        leg.m_swingMiddleFraction = 0.0f;
    }
    if (leg.m_swingMiddle > 0.0f)
        leg.m_stepPhase = leg.m_previousPlantEnd > 0.0f ? 0 : 1;
    else
        leg.m_stepPhase = leg.m_nextPlantStart <= 0.0f ? 3 : 2;
}

// ---------------------------------------------------------------------------
// Queuing.

uint16_t nodePredictiveUnevenTerrainUpdateConnections(NodeDef* nodeDef, Network* net)
{
    for (uint32_t c = 0; c < 3 && c < nodeDef->getNumInputCPConnections(); ++c)
    {
        const InputCPConnection* connection = nodeDef->getInputCPConnection(uint8_t(c));
        if (connection->m_sourceNodeID != kInvalidNodeID)
            net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    }
    const uint16_t nodeID = nodeDef->getNodeID();
    net->updateNodeInstanceConnections(net->getActiveChildNodeID(nodeID, 0), iknodes::nodeAnimSet(net, nodeID));
    return nodeID;
}

Task* nodePredictiveUnevenTerrainQueueIKSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskPredictiveIKSetup, nodeID, 15, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t child = net->getActiveChildNodeID(nodeID, 0);
    const uint16_t animSet = net->getActiveAnimSetIndex();
    const uint32_t frame = net->getCurrentFrameNo();
    queueIKSetupInputs(task, nodeDef, net, child, animSet);
    dependentInput(task, net, 7, ATTRIB_SEMANTIC_TIME_POS, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 8, ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 9, ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, nodeID, kAnyTarget, frame, kAnySet);
    boundFromNetworkBin(task, net, 10, ATTRIB_SEMANTIC_UPDATE_TIME_POS);
    persistentReadWrite(task, net, 11, nodeID, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_STATE);
    iknodes::definitionInput(task, 12, nodeDef, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_DEF, animSet);
    iknodes::bindInputCP(task, 13, nodeDef, net, 2, ATTRIB_SEMANTIC_CP_BOOL, true);
    iknodes::dependentInput(task, net, 14, child, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM);
    return task;
}

Task* nodePredictiveUnevenTerrainQueueFootLiftingTargets(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                         Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskPredictiveFootLiftingTarget, nodeID, 10, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = net->getActiveAnimSetIndex();
    const uint32_t frame = net->getCurrentFrameNo();
    iknodes::definitionInput(task, 0, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    iknodes::definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    iknodes::definitionInput(task, 2, nodeDef, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_DEF, animSet);
    dependentInput(task, net, 3, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 5, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_STATE, nodeID, kAnyTarget, frame, kAnySet);
    persistentReadWrite(task, net, 6, nodeID, ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET);
    persistentReadWrite(task, net, 7, nodeID, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2);
    TaskParameter* previous = &task->m_params[8];
    previous->init(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kFlagsOptionalInput, frame - 1, kAnySet,
                   kLifespanFrameOnly);
    if (frame > 0)
        if (NodeBinEntry* entry =
                net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, frame - 1, kAnySet))
            previous->m_attribDataHandle = entry->m_attribDataHandle;
    iknodes::bindInputCP(task, 9, nodeDef, net, 2, ATTRIB_SEMANTIC_CP_BOOL, true);
    return task;
}

Task* nodePredictiveUnevenTerrainQueueTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter)
{
    return nodeBasicUnevenTerrainQueue(nodeDef, queue, net, dependentTask, dependentParameter,
                                       kTaskPredictiveTransforms, ATTRIB_SEMANTIC_TRANSFORM_BUFFER);
}

// ---------------------------------------------------------------------------
// Tasks.

void TaskPredictiveUnevenTerrainIKSetup(Dispatcher::TaskParameters* p)
{
    const IKSetupInputs in = ikSetupInputs(p, 14);
    const auto* timePos = inputAttrib<AttribDataPlaybackPos>(p, 7);
    const auto* syncTrack = inputAttrib<AttribDataSyncEventTrack>(p, 8);
    const auto* durations = inputAttrib<AttribDataDurationEventTrackSet>(p, 9);
    const auto* updateTime = inputAttrib<AttribDataUpdatePlaybackPos>(p, 10);
    const auto* predictionDef = inputAttrib<AttribDataUnevenTerrainPredictionDef>(p, 12);
    const auto* enabledCP = p->m_numParameters >= 14 ? inputAttrib<AttribDataBool>(p, 13) : nullptr;

    auto* ik =
        persistentAttrib<UnevenTerrainIKSetup, AttribDataUnevenTerrainIKSetup>(p, 6, "an uneven-terrain IK setup");
    auto* state = persistentAttrib<PredictiveTerrainState, AttribDataPredictiveUnevenTerrainState>(
        p, 11, "an uneven-terrain prediction state", [](PredictiveTerrainState& fresh) {
            for (PredictiveTerrainLeg& leg : fresh.m_legs)
                leg.reset();
        });
    const bool enabled = !enabledCP || (enabledCP->m_value & 1);

    if (!fitIKSetup(in, *ik))
        return;
    const uint32_t legCount = legCountOf(*in.chain);

    // Without a clock, a sync track or the prediction definition there is no
    // cycle to follow: the node works as with prediction disabled.
    const bool follow = enabled && timePos && syncTrack && predictionDef;
    if (follow)
    {
        const SyncEventTrack& sync = syncTrack->m_syncEventTrack;
        float phi = timePos->m_currentPosReal * sync.m_durationReciprocal;
        for (uint32_t guard = 0; phi >= 1.0f && guard < 4; ++guard)
            phi -= 1.0f;
        phi = std::clamp(phi, 0.0f, 1.0f);
        SyncEventPos pos;
        sync.getEventPositionForTime(phi, pos);
        const float previousP = state->m_eventPosition;
        const bool previousValid = state->m_predictionValid & 1;
        state->m_eventPosition = float(pos.m_index) + pos.m_fraction;
        state->m_timeJump = timePos->m_setWithAbs & 1;
        const DurationEventTrackSet* set = durations ? durations->m_durationEventTrackSet.get() : nullptr;
        for (uint32_t l = 0; l < legCount; ++l)
        {
            const EventTrackDuration* track = nullptr;
            for (uint32_t t = 0; set && t < set->getNumTracks(); ++t)
                if (set->getTrack(t)->getRuntimeID() == predictionDef->m_trackIDStorage[l])
                {
                    track = set->getTrack(t);
                    break;
                }
            TerrainStepCycleInput cycle{&sync, track, phi, state->m_eventPosition, previousP, previousValid,
                                        state->m_timeJump != 0};
            followTerrainStepCycle(cycle, state->m_legs[l]);
        }
        state->m_predictionValid = 1;
    }
    else
    {
        state->m_predictionValid = 0;
        state->m_timeJump = 0;
        state->m_eventPosition = 0.0f;
        for (PredictiveTerrainLeg& leg : state->m_legs)
            leg.resetStep();
    }

    const bool absolute = !updateTime || (updateTime->m_isAbsolute & 1);
    const float dt = updateTime ? updateTime->m_value : 0.0f;
    if (absolute || !follow)
    {
        state->m_sampleCount = 0;
        state->m_writeIndex = 0;
        resetPredictionLegs(*state);
        return;
    }
    // A paused frame has no motion to measure: the ring and the predicted
    // points stay as the last frame left them.
    if (!(dt > 0.0f))
        return;
    predictLandings(*state, *in.setup, *in.cc, *ik, legCount, dt);
}

void TaskPredictiveUnevenTerrainFootLiftingTarget(Dispatcher::TaskParameters* p)
{
    const auto* setup = inputAttrib<AttribDataUnevenTerrainSetup>(p, 0);
    const auto* chain = inputAttrib<AttribDataUnevenTerrainChain>(p, 1);
    const auto* def = inputAttrib<AttribDataUnevenTerrainPredictionDef>(p, 2);
    const auto* ik = inputAttrib<UnevenTerrainIKSetup>(p, 3);
    const auto* prediction = inputAttrib<PredictiveTerrainState>(p, 5);
    const auto* previous = p->m_numParameters >= 9 ? inputAttrib<UnevenTerrainState>(p, 8) : nullptr;
    const auto* enabledCP = p->m_numParameters >= 10 ? inputAttrib<AttribDataBool>(p, 9) : nullptr;
    QMP_ASSERT(setup && chain && ik, "an uneven-terrain foot target task lacks its setup, chain or IK setup");

    auto* target = persistentAttrib<UnevenTerrainFootLiftingTarget, AttribDataUnevenTerrainFootLiftingTarget>(
        p, 6, "an uneven-terrain foot lifting target");
    auto* fs = persistentAttrib<PredictiveTerrainFootState, AttribDataPredictiveUnevenTerrainFootState>(
        p, 7, "an uneven-terrain foot target state", resetFootState);
    const bool disabled = (enabledCP && !(enabledCP->m_value & 1)) || !prediction || !def;
    const QMP::Vector3 up = point(upOf(*setup, ik->m_worldRoot));
    const uint32_t legCount = legCountOf(*chain);
    for (uint32_t i = 0; i < legCount; ++i)
    {
        const int32_t phase = prediction ? prediction->m_legs[i].m_stepPhase : -1;
        target->m_legs[i].m_lockAllowed = (phase == 0 || phase == 3) ? 1 : 0;
    }

    Network* net = p->m_dispatcher->getTaskQueue()->getNetwork();
    if (!net->getCharacterOnGround())
    {
        resetFootState(*fs);
        setUnevenTerrainFootTargetsUnprobed(up, *ik, legCount, *target);
        return;
    }

    // Ground frame.
    const QMP::Vector3 T = point(ik->m_worldRoot.translation);
    QMP::Vector3 sum(0, 0, 0, 0);
    for (uint32_t i = 0; prediction && i < legCount; ++i)
    {
        const PredictiveTerrainLeg& leg = prediction->m_legs[i];
        if (leg.m_rootPointsValid & 1)
            sum = sum + (leg.m_rootA - T) + (leg.m_rootB - T);
    }
    fs->m_planeValid = 0;
    fs->m_origin = T;
    QMP::Vector3 side = point(up.cross(point(sum)));
    if (side.magnitude() > kCycleEpsilon)
    {
        side = side * (1.0f / side.magnitude());
        fs->m_side = side;
        fs->m_up = up;
        fs->m_forward = point(side.cross(up));
        fs->m_planeValid = 1;
    }
    const QMP::Vector3 forward = fs->m_forward;
    const float lavg = ik->m_avgLegLength;
    const float g = def ? def->m_maxGradient : 0.0f;

    if (disabled || (prediction->m_timeJump & 1) || !(ik->m_onGround & 1))
        resetFootState(*fs);
    else
    {
        for (uint32_t i = 0; i < legCount; ++i)
        {
            const PredictiveTerrainLeg& pl = prediction->m_legs[i];
            PredictiveTerrainFootLeg& leg = fs->m_legs[i];
            if (pl.m_stepPhase == -1)
            {
                resetFootLeg(leg);
                continue;
            }
            if (pl.m_stepStarted & 1)
                leg.m_hit[1] = leg.m_hit[2] = 0;
            leg.m_retained[0] = leg.m_hit[1];
            leg.m_retained[1] = leg.m_hit[2];
            if (pl.m_stepPhase == 0 || pl.m_stepPhase == 3)
            {
                leg.m_retained[0] = leg.m_retained[1] = 0;
                leg.m_probeTurn = -1;
                leg.m_landingTurn = -1;
            }
            const QMP::Vector3 projected = point(ik->m_legs[i].m_projectedContact);
            const float minAcross = def->m_minLandingDistance * lavg;
            const float lateral = chain->m_footLiftFraction * lavg;
            for (uint32_t k = 0; k < 2; ++k)
            {
                if (!leg.m_retained[k])
                    continue;
                const QMP::Vector3 L = k == 0 ? pl.m_landingD : pl.m_landingC;
                QMP::Vector3 across = point(L - projected);
                across = across - up * across.dot(up);
                const QMP::Vector3 q = point(L - T);
                const float qs = std::fabs(q.dot(side));
                const bool farEnough = across.magnitudeSquared() >= minAcross * minAcross;
                const bool inLine = qs <= lateral || qs <= def->m_lateralRatio * std::fabs(q.dot(forward));
                if (!(farEnough && inLine))
                    leg.m_retained[k] = 0;
            }
        }
    }

    // One probe per leg. Without an attached controller interface nothing is
    // cast and the results of the last probes stand.
    CharacterControllerInterface* controller = net->getCharacterControllerInterface();
    const bool hasController =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, kAnyTarget, kValidAllFrames, kAnySet);
    const float s = chain->m_footLiftFraction;
    const float e = std::max(s * ik->m_avgHipHeight, 0.0f);
    if (hasController && controller)
    {
        const QMP::Matrix34* world = net->getCharacterWorldRootTransformPtr();
        const QMP::Vector3 W = world ? point(world->translation) : T;
        for (uint32_t i = 0; i < legCount; ++i)
        {
            PredictiveTerrainFootLeg& leg = fs->m_legs[i];
            const bool landingValid = prediction && !disabled && (prediction->m_legs[i].m_landingPointsValid & 1);
            if (!leg.m_hit[0] || !landingValid || leg.m_probeTurn != 0)
            {
                const QMP::Vector3 start = point(ik->m_legs[i].m_projectedContact) + up * e;
                castInto(leg, 0, *controller, net, start, up * -(e + s * lavg), up, chain->m_cosAlignClamp);
                leg.m_probeTurn = 0;
                continue;
            }
            const bool toD = leg.m_landingTurn == 1;
            const PredictiveTerrainLeg& pl = prediction->m_legs[i];
            const QMP::Vector3 q = point((toD ? pl.m_landingD : pl.m_landingC) - W);
            const QMP::Vector3 flat = q - up * q.dot(up);
            const float rg = flat.magnitude() * g;
            const float raise = std::max(e, rg);
            const float reach = std::max(s * lavg, rg);
            castInto(leg, toD ? 1 : 2, *controller, net, W + flat + up * raise, up * -(raise + reach), up,
                     chain->m_cosAlignClamp);
            leg.m_probeTurn = 1;
            leg.m_landingTurn = toD ? 0 : 1;
        }
    }

    // Slope test of the retained landing hits.
    for (uint32_t i = 0; i < legCount && fs->m_planeValid; ++i)
    {
        PredictiveTerrainFootLeg& leg = fs->m_legs[i];
        float h1 = 0.0f;
        float f1 = 0.0f;
        if (leg.m_hit[1])
        {
            h1 = point(leg.m_positions[1] - T).dot(up);
            f1 = point(leg.m_positions[1] - T).dot(forward);
            if (leg.m_retained[0] && steeperThan(h1, f1, g))
                leg.m_retained[0] = leg.m_retained[1] = 0;
        }
        if (leg.m_retained[1])
        {
            const float h2 = point(leg.m_positions[2] - T).dot(up);
            const float f2 = point(leg.m_positions[2] - T).dot(forward);
            if (steeperThan(h2, f2, g) || (leg.m_hit[1] && steeperThan(h2 - h1, f2 - f1, g)))
                leg.m_retained[1] = 0;
        }
    }

    // Output.
    const bool previousValid = previous && (previous->m_valid & 1);
    for (uint32_t i = 0; i < legCount; ++i)
    {
        UnevenTerrainTargetLeg& out = target->m_legs[i];
        const PredictiveTerrainFootLeg& leg = fs->m_legs[i];
        const QMP::Vector3 projected = point(ik->m_legs[i].m_projectedContact);
        out.m_hitPoint = QMP::Vector3(0, 0, 0, 0);
        out.m_target = projected;
        out.m_normal = up;
        out.m_hit = 0;
        if (!leg.m_hit[0])
            continue;
        const QMP::Vector3 n0 = leg.m_walkable[0] ? point(leg.m_normals[0]) : up;
        QMP::Vector3 P;
        if (!pointOnPlaneAlongUp(projected, point(leg.m_positions[0]), n0, up, P))
            continue;
        out.m_hitPoint = P;
        out.m_target = P;
        out.m_normal = point(leg.m_normals[0]);
        out.m_hit = 1;
        if (!previousValid || !fs->m_planeValid || !prediction)
            continue;

        FootLiftPrediction support;
        support.m_frame.xAxis = fs->m_side;
        support.m_frame.yAxis = fs->m_up;
        support.m_frame.zAxis = fs->m_forward;
        support.m_frame.translation = QMP::Vector3(0, 0, 0, 0);
        uint32_t count = 0;
        support.m_samplePositions[count] = P;
        support.m_sampleNormals[count] = point(leg.m_normals[0]);
        support.m_sampleValid[count] = leg.m_walkable[0];
        ++count;
        const PredictiveTerrainLeg& pl = prediction->m_legs[i];
        for (uint32_t k = 0; k < 2; ++k)
        {
            const uint32_t r = k + 1;
            if (!leg.m_retained[k])
                continue;
            const QMP::Vector3 nk = leg.m_walkable[r] ? point(leg.m_normals[r]) : up;
            QMP::Vector3 onPlane;
            if (!pointOnPlaneAlongUp(k == 0 ? pl.m_landingD : pl.m_landingC, point(leg.m_positions[r]), nk, up,
                                     onPlane))
                continue;
            support.m_samplePositions[count] = onPlane;
            support.m_sampleNormals[count] = point(leg.m_normals[r]);
            support.m_sampleValid[count] = leg.m_walkable[r];
            ++count;
        }
        support.m_numSamples = count;
        QMP::Vector3 estimate;
        QMP::Vector3 normal;
        if (computeFootLiftTarget(support, point(previous->m_legs[i].m_groundPoint), projected, estimate, normal))
        {
            out.m_target = point(estimate);
            out.m_normal = point(normal);
        }
    }
}

} // namespace KR
