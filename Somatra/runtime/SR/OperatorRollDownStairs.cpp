/*
 * Works out, once per update, how a falling character should roll on a slope, and pushes and
 * twists one rig part to get it moving. The node update reads the pins, finds the rig and the body
 * that owns it, and passes them to rollDownStairs, which returns all three outputs together. On
 * shallow ground that function only picks a direction; on steep ground it also applies a force and
 * a torque as accelerations. Speeds and strengths are scaled by the body's length scale L and time
 * scale T, so one definition suits characters of different sizes.
 */
#include "SR/OperatorRollDownStairs.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"
#include "SR/internal/OperatorPins.h"

#include "KR/AttribSemantics.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/Quat.h"

#include "platform/physics/RigidBody.h"

#include <cmath>

namespace SR {

namespace {

constexpr float kTiny = 1.1754944e-38f;
constexpr float kDegrees = 0.01745329f;

// A vector too short to normalise becomes unit X, so callers always get a usable direction and
// never divide by zero.
QMP::Vector3 normalisedOrX(const QMP::Vector3& v)
{
    const float l = v.magnitude();
    return l < kTiny ? QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f) : v * (1.0f / l);
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

bool AttribDataOperatorRollDownStairsDef::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < kStoredSize)
        return false;
    return KR::AttribData::locate(attrib, size);
}

RollDownStairsOutputs rollDownStairs(const AttribDataOperatorRollDownStairsDef& def, KR::PhysicsRig* rig,
                                     const Body* body, float s, const QMP::Vector3& slopeDirection, float c)
{
    RollDownStairsOutputs out;
    // The defaults returned here have rolling set to true. The sign of the part index is tested
    // before its cast to unsigned.
    if (!rig || !body || !rig->getDef() || def.m_partIndex < 0 ||
        uint32_t(def.m_partIndex) >= rig->getNumParts() || !rig->getScene())
        return out;
    KR::PhysicsRig::Part* part = rig->getPart(def.m_partIndex);
    if (!part)
        return out;

    const QMP::Vector3 v = normalisedOrX(slopeDirection);
    const float T = body->getTimeScale();
    const float L = body->getLengthScale();
    const QMP::Vector3 up = rig->getScene()->getWorldUpDirection();
    // Takes the part of up that is perpendicular to the slope direction and negates it, so w
    // points into the slope. With up (0, 1, 0) and v (0.8, -0.6, 0) the remainder is (0.48, 0.64,
    // 0), and w is (-0.6, -0.8, 0). If v is parallel to up nothing remains, and w falls back to
    // minus X.
    const QMP::Vector3 w = -normalisedOrX(up - v * v.dot(up));
    const QMP::Vector3 cross = v.cross(w);
    const QMP::Vector3 comVelocity = rig->calculateCOMVelocity();

    // Written as a negation so that a slope measure that is not a number also takes this branch,
    // where nothing is pushed.
    if (!(s < 0.7f))
    {
        // Shallow ground: roll towards the side the centre of mass already moves to.
        const float sigma = comVelocity.dot(cross) > 0.0f ? 0.5f : -0.5f;
        // Half a unit sideways against one unit of w puts the direction about 27 degrees off w, to
        // one side or the other.
        out.rollDirection = normalisedOrX(w + cross * sigma);
        out.rollAmount = 0.0f;
        out.rolling = false;
        return out;
    }

    const QMP::Matrix34 tm = part->getTransform();
    const QMP::Vector3 xAxis = tm.xAxis;
    QMP::Quat q;
    q.forRotation(v, xAxis);
    // The acos is only taken for w strictly between -1 and 1, as rounding can push it slightly
    // outside. The result is the angle between the slope direction and the part's X axis, in
    // radians.
    const float angle = q.w <= -1.0f ? 3.14159265f : (q.w >= 1.0f ? 0.0f : 2.0f * std::acos(q.w));
    const QMP::Vector3 omega = part->getAngVel();
    // True while the part's spin is opening the angle between its X axis and the slope direction,
    // false while it closes it or stays level. This chooses which pair of limits applies.
    const bool forward = xAxis.dot(omega.cross(v)) > 0.0f;
    const float low = (forward ? def.m_lowAngleForward : def.m_lowAngleBackward) * kDegrees;
    const float high = (forward ? def.m_highAngleForward : def.m_highAngleBackward) * kDegrees;
    // Ramps from 0 at the low angle to 1 at the high one: with limits 30 and 90, an angle of 60
    // degrees gives 0.5.
    const float r = clamp01((angle - low) / (high - low));

    // Dividing by T turns a reference speed into this character's: 90 degrees per second with T =
    // 2 becomes 0.785 radians per second.
    const float lowRoll = def.m_lowRollSpeed * kDegrees / T;
    const float highRoll = def.m_highRollSpeed * kDegrees / T;
    const float f1 = clamp01((omega.magnitude() - lowRoll) / (highRoll - lowRoll));
    const float lowSlide = def.m_lowSlideSpeed * L / T;
    const float highSlide = def.m_highSlideSpeed * L / T;
    const float f2 = clamp01((comVelocity.dot(w) - lowSlide) / (highSlide - lowSlide));
    // Either spinning or sliding fast enough counts as being under way, so the larger of the two
    // wins.
    const float m = f1 > f2 ? f1 : f2;

    QMP::Vector3 force;
    if (1.0f - m > 0.0f)
    {
        // The push fades out as the motion builds up: m = 0.25 leaves three quarters of it, m = 1
        // none. Removing the component along up then leaves a purely horizontal force; the w of
        // the example above would keep only its X part.
        force = w * ((1.0f - m) * c * (L / (T * T)));
        const float upLength2 = up.magnitudeSquared();
        if (upLength2 > 0.0f)
            force = force - up * (force.dot(up) / upLength2);
    }
    QMP::Vector3 torque;
    const BodyDef* bodyDef = body->getDefinition();
    if (def.m_twistGain > 0.0f && bodyDef)
    {
        // Limb indices run past the arms, heads and legs to reach this one: 2 + 1 + 2 gives index
        // 5, which needs at least 6 limbs. Otherwise d stays at unit X.
        const uint32_t spine = bodyDef->m_numArms + bodyDef->m_numHeads + bodyDef->m_numLegs;
        const Limb* limb = spine < body->getNumLimbs() ? body->getLimb(int32_t(spine)) : nullptr;
        QMP::Vector3 d(1.0f, 0.0f, 0.0f, 0.0f);
        if (limb)
        {
            const KR::PhysicsRig::Part* root = limb->getPart(limb->getRootIndex());
            const KR::PhysicsRig::Part* end = limb->getPart(limb->getEndIndex());
            if (root && end)
                d = normalisedOrX(end->getPosition() - root->getPosition());
        }
        const QMP::Vector3 a = normalisedOrX(cross);
        const float k = 60.0f / T;
        // A torque along d × a turns d towards a, and it vanishes once the two are parallel. k is
        // squared because this is an acceleration: T = 1 gives a factor of 3600, T = 2 gives 900.
        torque = d.cross(a) * (def.m_twistGain * k * k);
    }
    // Both are applied even when zero, as the part's body expects a call each step.
    if (const RigPhysicsAccess* access = getRigPhysicsAccess())
    {
        access->addPartForce(*part, force, platform::physics::ForceMode::Acceleration);
        access->addPartTorque(*part, torque, platform::physics::ForceMode::Acceleration);
    }

    // With r = 0.5, m = 0.8 and a gain of 2 the roll amount is 0.8. The outputs are reported even
    // when there is no rig access to apply the forces.
    out.rollAmount = r * m * def.m_rollAmountGain;
    out.rollDirection = QMP::Vector3();
    out.rolling = m >= def.m_rollingThreshold;
    return out;
}

KR::AttribData* nodeOperatorRollDownStairsOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net)
{
    using namespace operators;
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::AttribData* pins[3] = {ensureOutput(net, nodeID, 0, PinType::Float),
                               ensureOutput(net, nodeID, 1, PinType::Vector3),
                               ensureOutput(net, nodeID, 2, PinType::Bool)};
    RollDownStairsOutputs out;
    // Without a definition the defaults go out, the same (0, zero, true) as without a rig.
    if (const auto* def = getDef<AttribDataOperatorRollDownStairsDef>(nodeDef, kAttribTypeOperatorRollDownStairsDef))
    {
        const float slope = readFloat(nodeDef, net, 0, 0.0f);
        const QMP::Vector3 direction =
            isInputConnected(nodeDef, 1) ? readVector3(nodeDef, net, 1) : QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f);
        const float push = readFloat(nodeDef, net, 2, def->m_defaultPush);
        KR::PhysicsRig* rig = KR::getPhysicsRig(net);
        const Body* body = rig ? static_cast<const Body*>(rig->m_owner) : nullptr;
        out = rollDownStairs(*def, rig, body, slope, direction, push);
    }
    setFloat(pins[0], out.rollAmount);
    setVector3(pins[1], out.rollDirection);
    setBool(pins[2], out.rolling);
    // One call computes and writes all three pins, so all three get the frame stamp whichever one
    // was asked for.
    const uint32_t frame = net->getCurrentFrameNo();
    for (uint16_t i = 0; i < 3; ++i)
        net->getOutputCPPin(nodeID, i)->m_lastUpdateFrame = frame;
    return pins[pinIndex < 3 ? pinIndex : 0];
}

} // namespace SR
