/*
 * Swings a free arm or leg against the rotation the body still needs, so that the reaction helps
 * to turn the body. Both limbs follow the same path: gates on contact and amount, a response
 * strength from the request's urgency, an end target, then the control and its importance. An
 * early return leaves the outputs untouched. The arm keeps no state, while the leg times its spine
 * contact in LegSwingData and stops swinging at a limit.
 */
#include "QMBipedBehaviours/Limbs/LimbMotionLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {



// The swing's amount and starting importance; false when the amount
// switches the swing off.
template <class Inputs>
bool swingAmount(const Inputs& inputs, float& outAmount, float& outImportance)
{
    outAmount = 1.0f;
    outImportance = 1.0f;
    // An unfed amount means a full swing. A fed one scales the strength unclamped but the
    // importance only within 0..1: 1.5 gives strength times 1.5 and importance 1. A negative
    // amount returns true with importance 0, at which the callers stop.
    if (inputs.swingAmountImportance == 0.0f)
        return true;
    outAmount = inputs.swingAmount;
    if (outAmount == 0.0f)
        return false;
    outImportance = std::min(1.0f, std::max(0.0f, outAmount));
    return true;
}

// The rotation (a rotation vector) still missing once the body's present
// spin has run for the request's time of 1 / imminence.
QMP::Vector3 missingRotation(const RotationRequest& req, const LimbFeedbackInputs& state)
{
    // With a request of 1 rad, a spin of 1 rad/s and an urgency of 2, half a radian is covered in
    // time and 0.5 is left. The small term keeps the division finite at zero urgency.
    return req.request - state.rootPartState.angularVelocity * (1.0f / (req.urgency + 1e-10f));
}

} // namespace

void updateArmSwing(const ArmSwingInputs& inputs, const LimbView<ArmData>& arm, const MyNetworkData& network,
                    ArmSwingOutputs& outputs)
{
    const ArmData& ld = arm.data;
    const LimbFeedbackInputs& fb = arm.state;
    if (fb.isConstrained)
        return;
    // A body touching something other than its feet stops the arm swing, unless at least one arm
    // is holding.
    if (arm.nonFootContact && inputs.numHoldingArms == 0)
        return;
    float amount = 0.0f, importance = 0.0f;
    if (!swingAmount(inputs, amount, importance))
        return;
    if (inputs.swingRequestImportance == 0.0f || fb.inContact)
        return;
    const float S = ld.limbStrength;
    if (S <= 0.001f)
        return;

    // The arm's share of a body of 11 mass units.
    const RotationRequest& req = inputs.swingRequest;
    const float q = fb.centreOfMassState.mass / (11.0f * ld.massScale);
    QMP::Vector3 response;
    // The returned factor scales the importance; of the response only z is used, as a factor on
    // the strength. The strengths passed in are scaled by the arm's mass share q.
    const float f = computeResponseParameters(response, inputs.swingRequestImportance, req.urgency, S * q, 1.0f,
                                              network.defaultStrength * 0.25f * q, S * req.requestFactorA * q);
    importance *= f;
    if (importance == 0.0f)
        return;

    const QMP::Vector3 endPos = fb.endTM.translation;
    const QMP::Vector3 rootPos = fb.rootTM.translation;
    // The operand order gives a step against the missing turn. For an end 0.5 along x and 1 rad
    // missing about z the step is -0.5 along y, whereas the turn itself would carry the end
    // towards +y.
    QMP::Vector3 target = endPos + (endPos - rootPos).cross(missingRotation(req, fb));

    // The hand stays on the arm's side of the plane through the shoulder apex.
    const QMP::Vector3 apex = fb.reachLimit.frame.translation;
    const float side = (apex - rootPos).dot(fb.rootTM.zAxis);
    // Taking the sign from the apex lets one piece of code serve arms on either side of the root;
    // n points outwards for both.
    const QMP::Vector3 n = side >= 0.0f ? fb.rootTM.zAxis : -fb.rootTM.zAxis;
    if (inputs.limitToBasePlaneImportance != 0.0f && inputs.limitToBasePlane)
    {
        const float h = (target - apex).dot(n);
        // Moves a target behind the plane straight onto it: h = -0.1 shifts it 0.1 along n.
        // Targets in front are left alone.
        if (h < 0.0f)
            target = target - n * h;
    }

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(S * response.z * amount, ld.limbDampingRatio, ld.limbCompensation);
    ctl.setEndTargetPosition(target, 1.0f, QMP::Vector3());
    outputs.limbControlImportance = importance;
}

void startLegSwing(LegSwingData& data)
{
    // With an empty history, the next counted update without spine contact sets swingTime to 0.
    data.spineContactHistory = 0;
}

void updateLegSwing(LegSwingData& data, const LegSwingInputs& inputs, const LimbView<LegData>& leg,
                    const MyNetworkData& network, LegSwingOutputs& outputs, float dt)
{
    const LegData& ld = leg.data;
    const LimbFeedbackInputs& fb = leg.state;
    if (inputs.swingRequestImportance == 0.0f)
        return;
    // A foot on the ground stops the swing unless the spine is down too. Returning here, or on a
    // zero amount, also leaves the contact timer below as it was, so only updates that get past
    // these tests count.
    if (fb.endContact.inContact && !inputs.spineInContact)
        return;
    float amount = 0.0f, importance = 0.0f;
    if (!swingAmount(inputs, amount, importance))
        return;

    // The spine contact timer: a run of contact ends only after eight
    // updates in a row without it.
    data.spineContactHistory = uint8_t(data.spineContactHistory << 1);
    if (inputs.spineInContact)
    {
        // Bit 0 is the newest update. A single contact leaves 00000001; seven misses shift it to
        // 10000000 and the eighth pushes it out, giving 0.
        data.spineContactHistory |= 1u;
        data.swingTime += dt;
    }
    // Shorter gaps neither reset swingTime nor add to it, so a flickering contact cannot restart
    // the limit.
    if (data.spineContactHistory == 0)
        data.swingTime = 0.0f;
    const float limit = inputs.swingTimeLimitImportance != 0.0f ? inputs.swingTimeLimit : 1.0f;
    // Once the limit is reached the swing stays off until the contact run ends and swingTime
    // returns to 0. The limit is 1 when none is fed.
    if (!(data.swingTime < limit))
        return;

    const float S = ld.limbStrength;
    if (S <= 0.001f)
        return;
    const RotationRequest& req = inputs.swingRequest;
    QMP::Vector3 response;
    const float f = computeResponseParameters(response, inputs.swingRequestImportance, req.urgency, 0.8f * S, 1.0f,
                                              0.8f * network.defaultStrength * 0.25f,
                                              0.8f * network.defaultStrength * req.requestFactorA);
    importance *= f;
    if (importance == 0.0f)
        return;

    // On an ellipsoid about the hip: the full chain length along the root's
    // y axis, 0.7 of it across.
    const QMP::Vector3 rootPos = fb.rootTM.translation;
    const QMP::Vector3& y = fb.rootTM.yAxis;
    const QMP::Vector3 r = fb.endTM.translation - rootPos;
    QMP::Vector3 pt = r + r.cross(missingRotation(req, fb));
    // Shrinks the y part to 0.7 before normalising, which cancels the stretch further down, so the
    // final target keeps the direction of the original point.
    pt = pt - y * (0.3f * pt.dot(y));
    const QMP::Vector3 dir = unitOr(pt, QMP::Vector3(1.0f, 0.0f, 0.0f));
    QMP::Vector3 v = dir * (0.7f * ld.chainLength);
    const float k = v.dot(y);
    // Divides the y part by 0.7. With a chain length of 1, a target straight along y goes from 0.7
    // to 1.0, while one straight across has k = 0 and stays at 0.7.
    v = v + y * (k / 0.7f - k);
    const QMP::Vector3 target = rootPos + v;

    LimbControl& ctl = outputs.limbControl;
    // The damping ratio is a fixed 0.2 here, where the arm swing takes the limb's own.
    ctl.reinit(S * response.z * amount, 0.2f, ld.limbCompensation);
    ctl.setEndTargetPosition(target, 1.0f, QMP::Vector3());
    outputs.limbControlImportance = importance;
}

// ---------------------------------------------------------------------------

namespace {
const MyNetworkData& rootData(const SR::Module* limb)
{
    // Relies on the limb being owned directly by the MyNetwork; the cast does not check it.
    return *static_cast<const MyNetwork*>(limb->getOwner())->data();
}
} // namespace

void ArmSwing::update(float, KR::InstanceDebugInterface*)
{
    // The owning arm is only read, through a const pointer; the results go to this module's own
    // output block.
    const Arm* arm = static_cast<const Arm*>(m_owner);
    const LimbView<ArmData> view{*arm->block<kBlockData>(), *arm->block<kBlockFeedbackInputs>(),
                                 arm->block<kBlockInputs>()->nonFootContact};
    updateArmSwing(*block<kBlockInputs>(), view, rootData(arm), *block<kBlockOutputs>());
}

void LegSwing::setStartValues()
{
    startLegSwing(*block<kBlockData>());
}

void LegSwing::update(float dt, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    const LimbView<LegData> view{*leg->block<kBlockData>(), *leg->block<kBlockFeedbackInputs>(),
                                 leg->block<kBlockInputs>()->nonFootContact};
    // dt is passed on for the spine contact timer alone; the swing target does not depend on it.
    updateLegSwing(*block<kBlockData>(), *block<kBlockInputs>(), view, rootData(leg), *block<kBlockOutputs>(), dt);
}

} // namespace QMBipedBehaviours
