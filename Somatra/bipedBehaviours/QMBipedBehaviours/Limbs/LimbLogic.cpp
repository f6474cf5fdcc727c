/*
 * Derives the arms' and legs' default gains, tracks how long each limb has been in contact or
 * supported, and answers geometric questions about targets. The free functions do the arithmetic
 * on plain blocks; the Arm and Leg methods at the end only fetch those blocks and pass them on.
 * The start functions must run before the first feedback, because the timers continue from the
 * values stored in the data block. Feedback steps a timer first and then turns it into a support
 * amount that fades after contact ends.
 */
#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// The end rests on a surface no steeper than 60 degrees from up.
bool endRests(const LimbFeedbackInputs& state, const MyNetworkData& network)
{
    // The absolute value makes the normal's sign irrelevant, so a contact reported with a downward
    // normal counts as well. The 0.5 is the cosine of 60 degrees and needs unit vectors.
    return state.endContact.inContact && std::fabs(state.endContact.normal.dot(network.upDirection)) > 0.5f;
}

// Full support while the timer is positive, then a linear fade over h seconds: with h = 0.5, a
// timer of -0.125 gives 0.75 and -0.5 gives 0. Without a positive h the fade becomes a plain
// switch, which also avoids dividing by zero.
float endSupportAmountFrom(float endSupportedTime, float h)
{
    if (!(h > 0.0f))
        return endSupportedTime > 0.0f ? 1.0f : 0.0f;
    return endSupportedTime > -h ? std::clamp((endSupportedTime + h) / h, 0.0f, 1.0f) : 0.0f;
}

float chainLengthAt(const MyNetworkData& network, int32_t index)
{
    return index >= 0 && index < 6 ? network.chainLengths[index] : 0.0f;
}

} // namespace

float signedTimerStep(float timer, bool on, float dt)
{
    // The opposite sign is dropped before dt is added, so the first step after a change already
    // counts: -0.3 switched on with dt = 0.02 gives 0.02, not -0.28.
    if (on)
        return (timer < 0.0f ? 0.0f : timer) + dt;
    return (timer > 0.0f ? 0.0f : timer) - dt;
}

void startArm(ArmData& data, const MyNetworkData& network, int32_t arrayIndex)
{
    data.limbNetworkIndex = arrayIndex;
    data.armIndex = arrayIndex;
    data.limbIndex = network.firstArmLimbIndex + arrayIndex;
    data.timeScale = network.timeScale;
    data.lengthScale = network.lengthScale;
    data.massScale = network.massScale;
    data.endSupportAmount = 0.0f;
    // Out of contact and off any surface since long ago: a fresh limb must
    // not report the support of a surface it never touched.
    data.inContactTime = -100000.0f * data.timeScale;
    data.endSupportedTime = -100000.0f * data.timeScale;
}

void startLeg(LegData& data, const MyNetworkData& network, int32_t arrayIndex)
{
    // Legs follow the arms in the network-wide numbering, from slot 3 on: leg 1 gets 4.
    // chainLengthAt reads its six entries by this index.
    data.limbNetworkIndex = arrayIndex + 3;
    data.limbIndex = network.firstLegLimbIndex + arrayIndex;
    data.legIndex = arrayIndex;
    data.timeScale = network.timeScale;
    data.lengthScale = network.lengthScale;
    data.massScale = network.massScale;
    data.endSupportAmount = 0.0f;
    data.supportedTime = -100000.0f * data.timeScale;
    data.endSupportedTime = -100000.0f * data.timeScale;
    data.previousPartFlag = 0.0f;
}

void updateArm(ArmData& data, const ArmInputs& inputs, const MyNetworkData& network)
{
    // Reductions are fractions taken off the network's defaults: 0.25 leaves 75 percent. They are
    // not clamped here, so a value above 1 would turn the gain negative.
    data.limbStrength = (1.0f - inputs.strengthReduction) * network.defaultStrength;
    data.limbDampingRatio = (1.0f - inputs.dampingRatioReduction) * network.defaultDampingRatio;
    data.limbCompensation = (1.0f - inputs.compensationReduction) * network.defaultCompensation;
}

EndConstraintControl defaultEndConstraint(float lengthScale)
{
    // The holding set-up every end constraint starts from.
    EndConstraintControl c;
    c.initialise(lengthScale);
    return c;
}

void updateLeg(LegData& data, const LegInputs& inputs, const MyNetworkData& network, LegOutputs& outputs)
{
    data.limbStrength = (1.0f - inputs.strengthReduction) * network.defaultStrength;
    data.limbDampingRatio = (1.0f - inputs.dampingRatioReduction) * network.defaultDampingRatio;
    data.limbCompensation = (1.0f - inputs.compensationReduction) * network.defaultCompensation;
    // Rewritten on each update with importance 0, so no request from an earlier step lingers in
    // the output.
    outputs.endConstraint = defaultEndConstraint(data.lengthScale);
    outputs.endConstraintImportance = 0.0f;
}

void feedbackArm(ArmData& data, const LimbFeedbackInputs& state, const MyNetworkData& network,
                 ArmFeedbackOutputs& outputs, float dt)
{
    outputs.basePosition = state.basePosition;
    outputs.basePositionImportance = 1.0f;
    data.chainLength = chainLengthAt(network, data.limbNetworkIndex);
    outputs.inContact = state.inContact;
    outputs.inContactImportance = 1.0f;
    data.inContactTime = signedTimerStep(data.inContactTime, state.inContact, dt);
    data.endSupportedTime = signedTimerStep(data.endSupportedTime, endRests(state, network), dt);
    // The fade lasts half a scaled second. The timer has to be stepped before this, or the amount
    // would lag one step behind the contact.
    data.endSupportAmount = endSupportAmountFrom(data.endSupportedTime, 0.5f * data.timeScale);
    outputs.endSupportAmount = data.endSupportAmount;
    outputs.endSupportAmountImportance = 1.0f;
}

void feedbackLeg(LegData& data, const LimbFeedbackInputs& state, const MyNetworkData& network,
                 LegFeedbackOutputs& outputs, float dt)
{
    // The runtime's part flag reaches the supported flag one step late.
    const bool supported = state.inContact || data.previousPartFlag > 0.0f;
    // Stored between the two reads on purpose of order: supported above used the previous step's
    // flag, while rests below uses this step's. Moving the line shifts one of them by a step.
    data.previousPartFlag = state.partFlag;
    outputs.supported = supported;
    outputs.supportedImportance = 1.0f;
    data.supportedTime = signedTimerStep(data.supportedTime, supported, dt);
    outputs.supportedTime = data.supportedTime;
    outputs.supportedTimeImportance = 1.0f;

    const bool rests = endRests(state, network) || data.previousPartFlag > 0.0f;
    data.endSupportedTime = signedTimerStep(data.endSupportedTime, rests, dt);
    const float h = 0.5f * data.timeScale;
    data.endSupportAmount = endSupportAmountFrom(data.endSupportedTime, h);

    // A foot that has just left the ground while the body rises fast stops
    // counting as support sooner.
    if (data.endSupportedTime <= 0.0f)
    {
        const float v = state.rootPartState.pointVelocity.dot(network.upDirection);
        const float g = network.gravityMagnitude;
        // g · h is the speed gravity takes away within the fade time h. With g = 10 and h = 0.5
        // the cut starts at 2.5 and is complete at 5, so a rise of 3.75 takes 0.5 off the amount.
        const float lo = 0.5f * g * h;
        const float hi = g * h;
        // lo < hi fails when gravity or the time scale is zero, which keeps the division below
        // from having a zero divisor.
        if (lo < hi && lo < v)
            data.endSupportAmount = std::clamp(data.endSupportAmount - (v - lo) / (hi - lo), 0.0f, 1.0f);
    }
    outputs.endSupportAmount = data.endSupportAmount;
    outputs.endSupportAmountImportance = 1.0f;
    data.chainLength = chainLengthAt(network, data.limbNetworkIndex);
    outputs.basePosition = state.basePosition;
    outputs.basePositionImportance = 1.0f;
}

float shiftTargetByRootFrame(const ArmInputs& inputs, const LimbFeedbackInputs& state, float lengthScale,
                             const QMP::Vector3& point, QMP::Vector3& target, const QMP::Vector3& offset)
{
    const QMP::Vector3 d = unitOr(inputs.centreOfShoulders - point, kXAxis);
    const QMP::Vector3& x = state.rootTM.xAxis;
    const QMP::Vector3& y = state.rootTM.yAxis;
    // The weight runs from 0 at a dot product of -0.25 to 1 at 0.25, and is 0.5 when the shoulders
    // lie square to the root's x axis.
    const float w = std::clamp(2.0f * d.dot(x) + 0.5f, 0.0f, 1.0f);
    const float tw = target.w;
    // At full weight and length scale 1 this moves the target 0.35 against the root's y axis and
    // 0.0525 along x. The offset is then added at twice the weight, so exactly once at w = 0.5.
    target = target - (y - x * 0.15f) * (0.35f * lengthScale * w);
    target = target + offset * (2.0f * w);
    // The vector arithmetic above may touch the fourth component, so the caller's value is put
    // back.
    target.w = tw;
    return w;
}

bool isArmTargetInReachCone(const LimbFeedbackInputs& state, const QMP::Vector3& target, bool& inside,
                            float narrowing)
{
    const QMP::Vector3 d = unitOr(target - state.reachLimit.frame.translation, kXAxis);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const float angle = std::acos(std::clamp(d.dot(state.reachLimit.frame.zAxis), -1.0f, 1.0f));
    const float limit = state.reachLimit.angle * (1.0f - narrowing);
    // The caller must keep inside between calls, since it selects the limit. A 30 degree cone
    // narrowed by 0.2 is entered below 24 degrees and left at 33.6.
    inside = inside ? angle < 1.4f * limit : angle < limit;
    return inside;
}

bool isLegTargetInReachCone(const LimbFeedbackInputs& state, const QMP::Vector3& target, bool& inside)
{
    const QMP::Vector3 d = unitOr(target - state.reachLimit.frame.translation, kXAxis);
    const float limit = state.reachLimit.angle * (inside ? 1.4f : 1.0f);
    // Compares cosines instead of angles: a larger cosine means a smaller angle, which holds for
    // limits up to pi.
    inside = d.dot(state.reachLimit.frame.zAxis) > std::cos(limit);
    return inside;
}

QMP::Vector3 arcTargetAroundAxis(const LimbFeedbackInputs& state, const QMP::Vector3& target,
                                 const QMP::Vector3& pivot, float clearance, float* outAngle,
                                 QMP::Vector3* outDirection)
{
    const QMP::Vector3 r = state.rootTM.translation;
    const QMP::Vector3 e3 = state.endTM.translation;
    const QMP::Vector3 a = state.reachLimit.frame.zAxis;
    // Builds a frame around the pivot-to-root axis: u runs along it, and w is the part of the
    // reach cone's axis square to u. Offsets from the pivot and from the root share the same v and
    // w coordinates, as both points lie on that axis.
    const QMP::Vector3 u = unitOr(r - pivot, kXAxis);
    const QMP::Vector3 v = unitOr(a.cross(u), kXAxis);
    const QMP::Vector3 w = unitOr(u.cross(v), kXAxis);

    // In-plane coordinates (v, w) around the axis.
    const QMP::Vector3 dt = target - pivot;
    const float along = dt.dot(u);
    const float tv = dt.dot(v), tw = dt.dot(w);
    const QMP::Vector3 de = e3 - r;
    const float ev = de.dot(v), ew = de.dot(w);

    // Angles are measured from w towards v and the difference is not wrapped: from -170 to 170
    // degrees it is 340, not -20. The arc therefore passes the side that w points to.
    const float dTheta = std::atan2(tv, tw) - std::atan2(ev, ew);
    const float rT = std::sqrt(tv * tv + tw * tw);
    const float rE = std::sqrt(ev * ev + ew * ew);
    float hv = 1.0f, hw = 0.0f;
    if (rE >= kSmallestNormal)
    {
        hv = ev / rE;
        hw = ew / rE;
    }
    // One straight step from the end: outwards by the difference in radius, and along the tangent
    // by angle times radius. From (0, 1) to a target at (1, 0) in (v, w) it gives about (1.57, 1).
    const float pv = ev + (rT - rE) * hv + dTheta * ew;
    const float pw = ew + (rT - rE) * hw - dTheta * ev;

    // Closest approach of the straight path to the axis, signed by the side
    // the arc goes round.
    const float sv = tv - ev, sw = tw - ew;
    const float s2 = sv * sv + sw * sw;
    // Clamped so that the closest point stays on the segment between end and target; with the end
    // already at the target it is the end itself.
    const float u0 = s2 > 0.0f ? std::clamp(-(ev * sv + ew * sw) / s2, 0.0f, 1.0f) : 0.0f;
    const float cv = ev + u0 * sv, cw = ew + u0 * sw;
    float rc = std::sqrt(cv * cv + cw * cw);
    // The product is negative when the arc turns the opposite way to the short way round. The
    // straight path then passes the axis on the wrong side, and a negative distance pulls the
    // result towards the arc.
    if (dTheta * (ew * tv - ev * tw) < 0.0f)
        rc = -rc;

    // k is 0 when the straight path keeps the clearance and 1 when the clearance reaches the
    // smaller radius. In the example above rc is 0.707, so a clearance of 0.8 gives about 0.32.
    const float span = std::min(rE, rT) - rc;
    float k;
    if (span != 0.0f)
        k = std::clamp((clearance - rc) / span, 0.0f, 1.0f);
    else
        k = clearance >= rc ? 1.0f : 0.0f; // no room to blend: all or nothing
    // std::clamp lets NaN through, so it is caught here and falls back to the straight path.
    if (std::isnan(k))
        k = 0.0f;
    const float fv = k * pv + (1.0f - k) * tv;
    const float fw = k * pw + (1.0f - k) * tw;

    if (outAngle)
        *outAngle = dTheta;
    // The direction lies in the plane around the axis and leaves out the part along it.
    if (outDirection)
    {
        *outDirection = unitOr(v * fv + w * fw, kXAxis);
        outDirection->w = 0.0f;
    }
    // A straight path that keeps clear of the axis leaves the target as it
    // came: rebuilding it from its coordinates about the axis would move it
    // by the rounding of that round trip, every step.
    QMP::Vector3 result = k == 0.0f ? target : pivot + u * along + v * fv + w * fw;
    result.w = 0.0f;
    return result;
}

// ---------------------------------------------------------------------------

namespace {
const MyNetworkData& networkData(SR::Module* root)
{
    // The cast is unchecked: the owner passed in must be a MyNetwork.
    return *static_cast<MyNetwork*>(root)->data();
}
} // namespace

void Arm::setStartValues()
{
    // The child index serves as the array index, from which startArm derives the limb's other
    // indices.
    startArm(*block<kBlockData>(), networkData(m_owner), getChildIndex());
}
void Arm::update(float, KR::InstanceDebugInterface*)
{
    updateArm(*block<kBlockData>(), *block<kBlockInputs>(), networkData(m_owner));
}
void Arm::feedback(float dt, KR::InstanceDebugInterface*)
{
    feedbackArm(*block<kBlockData>(), *block<kBlockFeedbackInputs>(), networkData(m_owner),
                *block<kBlockFeedbackOutputs>(), dt);
}

void Leg::setStartValues()
{
    startLeg(*block<kBlockData>(), networkData(m_owner), getChildIndex());
}
void Leg::update(float, KR::InstanceDebugInterface*)
{
    // Unlike the arm's update, this also needs the output block, for the end constraint.
    updateLeg(*block<kBlockData>(), *block<kBlockInputs>(), networkData(m_owner), *block<kBlockOutputs>());
}
void Leg::feedback(float dt, KR::InstanceDebugInterface*)
{
    feedbackLeg(*block<kBlockData>(), *block<kBlockFeedbackInputs>(), networkData(m_owner),
                *block<kBlockFeedbackOutputs>(), dt);
}

} // namespace QMBipedBehaviours
