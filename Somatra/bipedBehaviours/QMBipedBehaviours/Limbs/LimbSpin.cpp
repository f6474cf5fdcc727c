/*
 * Spins an arm or leg round a circle so that its motion answers a rotation request for the trunk.
 * An update first decides whether the spin is active, then settles the side and the starting
 * direction, and hands over to circleStep, which gets the torque, sizes the circle and advances
 * along it. The arm or leg function then turns the result into a position target for the limb's
 * end. The torque state and the spin direction persist between updates. The direction may be
 * negated during an update but is turned back before it is stored, so that both limbs report it in
 * the same sense.
 */
#include "QMBipedBehaviours/Limbs/LimbMotionLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// An exact test is enough: start() clears the direction to true zeros, and that is the mark of a
// spin with no direction yet.
bool isZero(const QMP::Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The circle's size, speed and stiffness for a normalised torque of size
// `mag`, at most radius `R`, speed `W` and stiffness `G` (both floored above
// 0 by the caller).
struct CircleSizing
{
    float stiffness = 0.0f;
    float radius = 0.0f;
    float speed = 0.0f;
};
// Below the limits, stiffness x radius^2 x speed equals `mag`, with the effort shared out evenly.
// At mag = R^2 x W x G all three reach their limits; at a sixteenth of that, each is half its
// limit, since 1/2 x 1/4 x 1/2 = 1/16.
CircleSizing sizeCircle(float mag, float R, float W, float G)
{
    CircleSizing c;
    // A circle of no size turns nothing: the sizing would divide by R^2, so
    // it asks for no stiffness and stays at the centre.
    if (!(R * R >= kSmallestNormal))
        return c;
    const float a = std::sqrt(mag * W * G / (R * R));
    c.stiffness = std::min(G, std::sqrt(a * G / W));
    c.radius = std::min(R, std::pow(mag * R * R / (W * G), 0.25f));
    c.speed = std::min(W, std::sqrt(a * W / G));
    return c;
}

// The parameters of the circle: the spin parameters when given, else the
// limb kind's defaults.
struct CircleParameters
{
    float radius;
    float speed;
    float offset[3]; // along z (mirrored by the side), y, x
    float crossRadius;
    float compensationScale;
};

// What the arm and leg updates share up to the target: activity, the shared
// direction, the sizing and the step along the circle. False when the spin
// is not active (state zeroed, no control).
template <class LimbData, class SpinInputs>
struct SpinStep
{
    LimbSpinData& data;
    const SpinInputs& inputs;
    const LimbView<LimbData>& limb;
    float amount = 1.0f;
    float importance = 0.0f;
    bool mirrored = false;
    float sign = 1.0f; // -1 when the limb hangs on the negative z side of its root
    float side = 0.0f;

    // Must be called first, and the caller must leave at once when it returns false, since no
    // output is to be written then.
    bool start()
    {
        amount = inputs.spinAmountImportance > 0.0f ? inputs.spinAmount : 1.0f;
        // The importance stays below 1 even at full amount: a request of 0.5 with amount 1 gives
        // 0.495. A negative amount counts as 0 and ends the spin.
        importance = inputs.spinRequestImportance * std::min(0.99f, std::max(0.0f, amount));
        const bool allowed = !limb.nonFootContact || inputs.isHanging;
        if (importance == 0.0f || limb.state.isConstrained || !allowed || amount == 0.0f)
        {
            // Both states are cleared so that the next spin starts afresh and does not resume an
            // old torque or direction.
            data.torqueState = QMP::Vector3();
            data.spinDirection = QMP::Vector3();
            return false;
        }
        return true;
    }

    void setSide(const QMP::Vector3& apex)
    {
        // Positive when the apex lies towards the root's positive z axis. A limb exactly in the
        // middle gets sign -1, so the sign is never 0 and offsets along z do not vanish.
        side = (apex - limb.state.rootTM.translation).dot(limb.state.rootTM.zAxis);
        sign = side <= 0.0f ? -1.0f : 1.0f;
    }

    bool takesSharedDirection() const
    {
        // Given parameters may opt out of sharing; without parameters the limb shares.
        return inputs.spinParametersImportance <= 0.0f || inputs.spinParameters.useSharedDirection;
    }
};

template <class LimbData, class SpinInputs>
void circleStep(SpinStep<LimbData, SpinInputs>& step, const MyNetworkData& network, CircleParameters& p,
                bool shrinkByAxis, QMP::Vector3& outAxis, CircleSizing& outSizing, float dt)
{
    const LimbData& ld = step.limb.data;
    const float ts = ld.timeScale;
    const RotationRequest& req = step.inputs.spinRequest;
    const float G = 2.0f * network.defaultStrength * req.requestFactorA * step.amount;

    // The limit is the product at which the sizing saturates, so a stored torque cannot build up
    // far beyond what the circle can use. It is taken with the full radius, hence before the
    // shrinking below.
    const QMP::Vector3 tn = getRequiredNormalisedTorque(step.data.torqueState, step.limb, step.inputs, dt,
                                                        p.radius * p.radius * p.speed * G);
    float mag = tn.magnitude();
    // With no torque there is no axis to normalise, so x stands in. The comparison also fails for
    // a NaN, which then becomes a size of 0.
    QMP::Vector3 u = kXAxis;
    if (mag > 0.0f)
        u = tn * (1.0f / mag);
    else
        mag = 0.0f;

    // The sizing divides by both values, so a zero speed or strength is raised to a small positive
    // floor.
    const float Gc = std::max(G, 0.01f / ts);
    const float Wc = std::max(p.speed, 0.01f / ts);
    if (shrinkByAxis)
    {
        // A circle whose axis leaves the root's z axis is smaller, down to
        // 0.57 of the radius.
        const float cz = std::fabs(u.dot(step.limb.state.rootTM.zAxis));
        // With the axis at right angles to z the factor is 0.57; at a cosine of 0.5 it is 0.5 +
        // 0.285 = 0.785.
        p.radius *= cz + 0.57f * (1.0f - cz);
    }

    CircleSizing s = sizeCircle(mag, p.radius, Wc, Gc);
    const float S = ld.limbStrength;
    if (s.stiffness < S)
    {
        // Weaker than the limb's own strength: hold at the limb's strength on
        // a smaller circle (none below 1/sqrt(2) of it).
        const float ratio = s.stiffness / S;
        // A ratio of 0.9 keeps 2 x 0.81 - 1 = 0.62 of the radius. At 0.5 the term is negative and
        // the radius becomes 0, which the fade below turns into zero stiffness.
        s.radius *= std::max(0.0f, 2.0f * ratio * ratio - 1.0f);
        s.stiffness = S;
    }
    const float smallest = 0.05f * ld.lengthScale;
    // Fades the stiffness out with the circle, so that a vanishing circle does not hold the limb
    // stiffly at its centre.
    if (s.radius < smallest)
        s.stiffness *= s.radius / smallest;

    // Advance on the circle and keep the direction in its plane.
    QMP::Vector3 d = step.data.spinDirection;
    // A first-order rotation about the axis: at speed 14 and a step of 1/60 s it turns by about
    // 0.23 rad. It lengthens the vector slightly, and the axis itself moves between updates, so
    // the part along the axis is removed and the length restored afterwards.
    const QMP::Vector3 a = u * (s.speed * dt);
    d = d + a.cross(d);
    d = d - u * d.dot(u);
    step.data.spinDirection = unitOr(d, kXAxis);

    outAxis = u;
    outSizing = s;
}

} // namespace

template <class LimbData, class SpinInputs>
QMP::Vector3 getRequiredNormalisedTorque(QMP::Vector3& torqueState, const LimbView<LimbData>& limb,
                                         const SpinInputs& inputs, float dt, float limit)
{
    const LimbData& ld = limb.data;
    const QMP::Matrix34& frame = limb.state.rootTM;
    const float ts = ld.timeScale;
    const float ls = ld.lengthScale;
    const RotationRequest& req = inputs.spinRequest;
    const float mass = limb.state.centreOfMassState.mass;

    const QMP::Vector3 omega = inputs.spineDynamicState.getAngularVelocity();
    // Urgency enters twice, once on the requested rotation and once on the whole need, so a
    // request without urgency needs no torque even if the spine is turning.
    const QMP::Vector3 need = (req.request * req.urgency - omega) * (12.0f * ld.massScale * ls * ls * req.urgency);
    const QMP::Vector3 e = torqueState - need;

    float wz = 1.0f, wy = 0.5f, wx = 0.5f;
    if (inputs.spinParametersImportance != 0.0f)
    {
        // The weights are stored in the order z, y, x.
        wz = inputs.spinParameters.axisWeights[0];
        wy = inputs.spinParameters.axisWeights[1];
        wx = inputs.spinParameters.axisWeights[2];
    }
    // The error is the state minus the need, split along the root's axes so that each can be
    // weighted. With an empty state it points against the need.
    const QMP::Vector3 ew = frame.zAxis * (frame.zAxis.dot(e) * wz) + frame.yAxis * (frame.yAxis.dot(e) * wy)
                            + frame.xAxis * (frame.xAxis.dot(e) * wx);

    const float k = inputs.spinAmount > 0.0f ? inputs.spinAmount : 12.0f / ts;
    const float kdt = k * dt;
    const float s = 1.0f / (1.0f + kdt + kdt * kdt * 0.5f);
    torqueState = ew + (torqueState - ew) * s;
    // A steady leak over the limb's time scale. On an axis of weight 1 the target moves along with
    // the state, so a lasting need would keep it growing; the leak and the cap hold it back.
    torqueState = torqueState * (1.0f / (1.0f + dt / ts));

    const float capacity = 0.3f * mass;
    const float cap = capacity * limit;
    const float length = torqueState.magnitude();
    // A cap of 0 clears the state instead of scaling it.
    if (length > cap)
        torqueState = length > 0.0f && cap > 0.0f ? torqueState * (cap / length) : QMP::Vector3();
    // A massless limb swings nothing round: no torque to ask of it.
    if (!(capacity >= kSmallestNormal))
        return QMP::Vector3();
    // Returns the weighted error worked out before the state was moved on, not the new state.
    return ew * (1.0f / capacity);
}

// The template is declared in a header but defined here, so other source files can link only
// against the kinds instantiated at this point.
template QMP::Vector3 getRequiredNormalisedTorque<ArmData, ArmSpinInputs>(QMP::Vector3&, const LimbView<ArmData>&,
                                                                          const ArmSpinInputs&, float, float);
template QMP::Vector3 getRequiredNormalisedTorque<LegData, LegSpinInputs>(QMP::Vector3&, const LimbView<LegData>&,
                                                                          const LegSpinInputs&, float, float);

void updateArmSpin(ArmSpinData& data, const ArmSpinInputs& inputs, const LimbView<ArmData>& arm,
                   const MyNetworkData& network, ArmSpinOutputs& outputs, float dt)
{
    SpinStep<ArmData, ArmSpinInputs> step{data, inputs, arm};
    if (!step.start())
        return;
    const ArmData& ld = arm.data;
    const LimbFeedbackInputs& fb = arm.state;
    const float ls = ld.lengthScale;
    const QMP::Vector3 apex = fb.reachLimit.frame.translation;
    step.setSide(apex);

    if (step.takesSharedDirection() && inputs.sharedSpinDirectionImportance != 0.0f)
    {
        // Overwrites this arm's own direction, which keeps the arms in step. With no shared
        // direction the arm carries on from its stored one.
        data.spinDirection = inputs.sharedSpinDirection;
        if (!inputs.spinInPhase && step.side > 0.0f)
        {
            data.spinDirection = -data.spinDirection;
            step.mirrored = true;
        }
    }

    CircleParameters p{0.6f * ls, 14.0f / ld.timeScale, {0.3f * ls, 0.0f, 0.2f * ls}, 0.3f * ls, 1.0f};
    if (inputs.spinParametersImportance > 0.0f)
    {
        const SpinParameters& sp = inputs.spinParameters;
        p = {sp.radius, sp.angularSpeed, {sp.circleOffset[0], sp.circleOffset[1], sp.circleOffset[2]},
             sp.crossRadius, sp.compensationScale};
    }

    const QMP::Vector3& x = fb.rootTM.xAxis;
    const QMP::Vector3& y = fb.rootTM.yAxis;
    const QMP::Vector3& z = fb.rootTM.zAxis;
    // Only the z part is mirrored, so the circle's centre lies outwards from either shoulder.
    const QMP::Vector3 offset = x * p.offset[2] + y * p.offset[1] + z * (step.sign * p.offset[0]);
    const QMP::Vector3 centre = apex + offset;
    // A new spin starts from where the hand already is, avoiding a jump to the far side of the
    // circle.
    if (isZero(data.spinDirection))
        data.spinDirection = unitOr(fb.endTM.translation - centre, kXAxis);

    QMP::Vector3 u;
    CircleSizing s;
    circleStep(step, network, p, false, u, s, dt);

    const QMP::Vector3& d = data.spinDirection;
    // The shift along the axis leans towards the offset's side whichever way the axis points, by
    // at most 0.3 of the radius. The last term pushes the hand outwards by nothing when the
    // direction is along x and by the full cross radius when it is opposite.
    const QMP::Vector3 target = centre + u * (0.3f * s.radius * u.dot(unitOr(offset, kXAxis))) + d * s.radius
                                + z * (step.sign * 0.5f * (1.0f - x.dot(d)) * p.crossRadius);

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(s.stiffness, 0.5f * ld.limbDampingRatio, ld.limbCompensation * p.compensationScale);
    ctl.setEndTargetPosition(target, 1.0f, QMP::Vector3());
    outputs.limbControlImportance = step.importance;

    // The data always hold the unmirrored direction.
    if (step.mirrored)
        data.spinDirection = -data.spinDirection;
}

void updateLegSpin(LegSpinData& data, const LegSpinInputs& inputs, const LimbView<LegData>& leg,
                   const MyNetworkData& network, LegSpinOutputs& outputs, float dt)
{
    SpinStep<LegData, LegSpinInputs> step{data, inputs, leg};
    if (!step.start())
        return;
    const LegData& ld = leg.data;
    const LimbFeedbackInputs& fb = leg.state;
    const float ls = ld.lengthScale;
    step.setSide(fb.basePosition);

    if (step.takesSharedDirection())
    {
        if (inputs.sharedSpinDirectionImportance != 0.0f)
            data.spinDirection = inputs.sharedSpinDirection;
        // Applies even when no shared direction arrived: the stored direction is unmirrored, so it
        // has to be mirrored for this step as well.
        if (step.side > 0.0f)
        {
            data.spinDirection = -data.spinDirection;
            step.mirrored = true;
        }
    }

    CircleParameters p{0.35f * ls, 9.0f / ld.timeScale, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f};
    if (inputs.spinParametersImportance > 0.0f)
    {
        // A leg takes just the radius and speed from given parameters; its centre follows from the
        // hip and the leg's length.
        p.radius = inputs.spinParameters.radius;
        p.speed = inputs.spinParameters.angularSpeed;
    }

    QMP::Vector3 u;
    CircleSizing s;
    circleStep(step, network, p, true, u, s, dt);

    const QMP::Vector3& y = fb.rootTM.yAxis;
    const QMP::Vector3& z = fb.rootTM.zAxis;
    // The circle is raised and moved outwards just enough for its tilt. With the axis along z it
    // is raised by one radius, so its lowest point is one chain length below the hip; with the
    // axis along y it is moved out by one radius, so it does not cross inwards past the hip.
    const QMP::Vector3 target = fb.basePosition + y * (u.cross(y).magnitude() * s.radius - ld.chainLength)
                                + z * (step.sign * u.cross(z).magnitude() * s.radius)
                                + data.spinDirection * s.radius;

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(s.stiffness, 0.5f * ld.limbDampingRatio, 2.0f * ld.limbCompensation);
    ctl.setEndTargetPosition(target, 1.0f, QMP::Vector3());
    outputs.limbControlImportance = step.importance;

    // Must come after the target is built, which needs the mirrored direction.
    if (step.mirrored)
        data.spinDirection = -data.spinDirection;
}

void feedbackArmSpin(const ArmSpinData& data, const ArmSpinInputs& inputs, const LimbFeedbackInputs& state,
                     ArmSpinFeedbackOutputs& feedbackOutputs)
{
    if (state.isConstrained)
        return;
    feedbackOutputs.spinDirection = data.spinDirection;
    feedbackOutputs.spinDirectionImportance = inputs.spinRequestImportance;
}

void feedbackLegSpin(const LegSpinData& data, const LegSpinInputs& inputs, LegSpinFeedbackOutputs& feedbackOutputs)
{
    // The importance is that of the request, not the reduced one used for the control.
    feedbackOutputs.spinDirection = data.spinDirection;
    feedbackOutputs.spinDirectionImportance = inputs.spinRequestImportance;
}

// ---------------------------------------------------------------------------

namespace {
const MyNetworkData& rootData(const SR::Module* limb)
{
    // The limb's owner must be the network root, as the cast is unchecked.
    return *static_cast<const MyNetwork*>(limb->getOwner())->data();
}
} // namespace

void ArmSpin::update(float dt, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    // The measured state comes from the arm's feedback inputs and the contact flag from its
    // ordinary inputs.
    const LimbView<ArmData> view{*arm->block<kBlockData>(), *arm->block<kBlockFeedbackInputs>(),
                                 arm->block<kBlockInputs>()->nonFootContact};
    updateArmSpin(*block<kBlockData>(), *block<kBlockInputs>(), view, rootData(arm), *block<kBlockOutputs>(), dt);
}

void ArmSpin::feedback(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    feedbackArmSpin(*block<kBlockData>(), *block<kBlockInputs>(), *arm->block<kBlockFeedbackInputs>(),
                    *block<kBlockFeedbackOutputs>());
}

void LegSpin::update(float dt, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    const LimbView<LegData> view{*leg->block<kBlockData>(), *leg->block<kBlockFeedbackInputs>(),
                                 leg->block<kBlockInputs>()->nonFootContact};
    updateLegSpin(*block<kBlockData>(), *block<kBlockInputs>(), view, rootData(leg), *block<kBlockOutputs>(), dt);
}

void LegSpin::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackLegSpin(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
