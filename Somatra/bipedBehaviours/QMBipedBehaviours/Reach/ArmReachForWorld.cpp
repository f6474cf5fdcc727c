/*
 * Steers an arm's ready-made limb control toward a point in the world and asks the chest and
 * pelvis to help. The update step takes the control's end target, routes it around the body,
 * shortens it to what the drive and the arm can cover, and writes it into a copy of the control.
 * The feedback step measures the hand's distance to the target and turns the remaining offset into
 * turn, lean and height requests, or into one chest turn when there is no support. Both steps do
 * nothing while the incoming control has zero importance, and both read the owning arm's blocks
 * and the network data through small adapters at the end.
 */
#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachPoseLogic.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// Goes into the requestAxis field of every request the feedback step makes.
const QMP::Vector3 kReachColour(0.0f, 0.5f, 0.5f);


// `axis` must be of unit length for the result to be perpendicular to it: (1, 2, 3) without (0, 1,
// 0) gives (1, 0, 3).
QMP::Vector3 withoutComponent(const QMP::Vector3& v, const QMP::Vector3& axis)
{
    return v - axis * v.dot(axis);
}

// The rotation vector of `q` (angle times unit axis), taking the shorter way
// round; zero when no turn is needed.
QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    const QMP::Vector3 v(q.x, q.y, q.z);
    const float s = v.magnitude();
    const float c = q.w;
    // Dividing by `s` below needs it clear of zero; a `w` of 1 or -1 also means no turn.
    if (s < 1.1920929e-7f || std::fabs(c) >= 1.0f)
        return {};
    if (c >= 0.0f)
        return v * (2.0f * std::atan2(s, c) / s);
    // q and -q are the same orientation, so a negative `w` is a turn past 180 degrees and is
    // answered as the opposite, shorter one: s = 0.7071, c = -0.7071 (270 degrees) gives -1.571
    // rad.
    return v * (-2.0f * std::atan2(s, -c) / s);
}

// The orientation a fraction `amount` of the way from `tm`'s to that of
// `tm` turned so its first axis points along `direction`; answers the first
// axis of that orientation.
QMP::Vector3 partialTurnFirstAxis(const QMP::Matrix34& tm, const QMP::Vector3& direction, float amount)
{
    // The copy is turned in place, leaving `tm` as the start of the interpolation.
    QMP::Matrix34 turned = tm;
    QMRU::GeomUtils::rotateTMToDirection(turned, direction);
    const QMP::Quat from = tm.toQuat();
    const QMP::Quat to = turned.toQuat();
    QMP::Quat q;
    q.slerp(from, to, amount, from.dot(to));
    return q.rotateVector(kXAxis);
}

template <class Request>
Request withReachStyle(Request request, float imminence)
{
    request.urgency = imminence;
    request.requestAxis = kReachColour;
    return request;
}

} // namespace

void updateArmReachForWorld(const ArmReachForWorldInputs& inputs, const ArmView& arm, const MyNetworkData& network,
                            ArmReachForWorldOutputs& outputs)
{
    // The outputs stay untouched here, their importance included.
    if (inputs.limbControlImportance == 0.0f)
        return;
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& state = arm.state;
    const ReachWorldParameters& p = inputs.reachParameters;
    const LimbControl& in = inputs.limbControl;
    const QMP::Vector3 E = state.endTM.translation;
    const QMP::Vector3 B = state.basePosition;
    const QMP::Vector3 P = inputs.pelvisTM.translation;
    const float C = ad.chainLength;

    // Around the body.
    QMP::Vector3 T = arcTargetAroundAxis(state, in.getEndTargetPosition(), P,
                                         p.words[reachworld::kClearanceScale] * bodyClearance(network));

    // No further ahead of the hand than the drive covers at 20 m/s (scaled).
    const float omega = std::sqrt(std::max(0.0f, in.stiffnessSquared));
    // Stays zero without stiffness or a positive time scale, which puts the target on the hand
    // itself.
    float maxMove = 0.0f;
    if (omega > 0.0f && ad.timeScale > 0.0f)
    {
        const float zeta = in.damping / (2.0f * omega);
        // A spring-damper's steady lag at speed v is 2 * zeta * v / omega. With stiffnessSquared
        // 100 and damping 20, omega is 10 and zeta 1, so at unit scales the target may lead the
        // hand by 2 * 20 / 10 = 4.
        maxMove = 2.0f * zeta * (20.0f * ad.lengthScale / ad.timeScale) / omega;
    }
    {
        const QMP::Vector3 d = T - E;
        const float length = d.magnitude();
        if (length > maxMove)
            T = E + d * (maxMove / length);
    }

    LimbControl& ctl = outputs.limbControl;
    // Copied first, so whatever is not set below passes through from the incoming control.
    ctl = in;

    // Within reach of the shoulder.
    const float reach = p.words[reachworld::kMaxReachScale] * C;
    {
        // Comes after the other two adjustments so that the final point keeps within `reach` of
        // the shoulder. With a reach of 0.54, a point 0.72 away is pulled in by a factor of 0.75.
        const QMP::Vector3 d = T - B;
        const float length = d.magnitude();
        if (length > reach)
            T = B + d * (reach / length);
    }

    // The incoming control's relative weights are kept.
    ctl.setEndTargetPosition(T, in.endPositionWeight / (in.stiffnessSquared + 1e-8f), QMP::Vector3());
    ctl.setEffectorValueA(0.5f);

    const float s = p.words[reachworld::kSwivel];
    // Up to 1 the value is used as given, above 1 the swivel is worked out from the pose, and at
    // -1 or below no swivel is set here.
    if (s > -1.0f)
        ctl.setEffectorValueB(s <= 1.0f ? s : automaticSwivel(state, P, T, C));

    // A weight of 25 at stiffnessSquared 100 is passed as 0.25; the 1e-8 keeps the division finite
    // at zero stiffness.
    ctl.setEndTargetNormal(in.getEndTargetNormal(), in.endNormalWeight / (in.stiffnessSquared + 1e-8f),
                           QMP::Vector3(), kXAxis);
    ctl.setSkinWidth(0.1f * ad.lengthScale);
    outputs.limbControlImportance = inputs.limbControlImportance;
}

void feedbackArmReachForWorld(const ArmReachForWorldInputs& inputs, const ArmView& arm, const MyNetworkData& network,
                              ArmReachForWorldFeedbackOutputs& out)
{
    if (inputs.limbControlImportance == 0.0f)
        return;
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& state = arm.state;
    const ReachWorldParameters& p = inputs.reachParameters;
    const float w = inputs.limbControlImportance;
    const float ts = network.timeScale;
    const float imminence = p.words[reachworld::kRequestImminence];
    const QMP::Vector3 E = state.endTM.translation;
    const QMP::Vector3 R = state.rootTM.translation;
    const QMP::Vector3 B = state.basePosition;
    const QMP::Vector3 P = inputs.pelvisTM.translation;
    const QMP::Vector3& up = network.upDirection;
    const float C = ad.chainLength;
    const float L = ad.lengthScale;

    const QMP::Vector3 target = inputs.limbControl.getEndTargetPosition();
    const QMP::Vector3 Tb = p.flags[reachworld::kUseBodyTarget] ? reachworld::bodyTarget(p) : target;
    // Measured to the control's own target even when the body requests below use the separate body
    // target.
    out.distanceToTarget = (target - E).magnitude();
    out.distanceToTargetImportance = 1.0f;

    const float chestRotation = p.words[reachworld::kChestRotationAmount];
    const float pelvisRotation = p.words[reachworld::kPelvisRotationAmount];

    if (!(inputs.supportAmount > 0.0f))
    {
        // Falling: one turn of the chest toward the point.
        if (chestRotation + pelvisRotation > 0.0f)
        {
            QMP::Quat q;
            q.forRotation(state.rootTM.xAxis, Tb - R);
            // With pelvis 0.4 and chest 0.6 the chest is asked for 0.4 + 0.3 = 0.7 of the full
            // turn.
            RotationRequest request(rotationVectorOf(q) * (pelvisRotation + 0.5f * chestRotation), ts);
            request.requestFactorB = 1.0f;
            out.chestRotationRequest = withReachStyle(request, imminence);
            out.chestRotationRequestImportance = w;
        }
        // No direction or translation request is written without support.
        return;
    }

    float a = chestRotation, b = pelvisRotation;
    // The two shares may not add up to more than the whole turn: 0.9 and 0.6 become 0.6 and 0.4.
    if (a + b >= 1.0f)
    {
        const float sum = a + b;
        a /= sum;
        b /= sum;
    }
    if (a > 0.0f)
    {
        const QMP::Vector3 axis = partialTurnFirstAxis(state.rootTM, unitOr(Tb - R), a);
        out.chestDirectionRequest = withReachStyle(DirectionRequest(kXAxis, axis, ts), imminence);
        out.chestDirectionRequestImportance = w;
    }
    if (b > 0.0f)
    {
        // Only the part perpendicular to the pelvis's y axis counts, so the pelvis is not asked to
        // tip along it.
        const QMP::Vector3 d = unitOr(withoutComponent(Tb - P, inputs.pelvisTM.yAxis));
        const QMP::Vector3 axis = partialTurnFirstAxis(inputs.pelvisTM, d, b);
        out.pelvisDirectionRequest = withReachStyle(DirectionRequest(kXAxis, axis, ts), imminence);
        out.pelvisDirectionRequestImportance = w;
    }

    const QMP::Vector3 H = withoutComponent(Tb - B, up);
    const float horizontal = H.magnitude();

    // Lean the chest toward a point beyond the arm's length.
    const float chestTranslation = p.words[reachworld::kChestTranslationAmount];
    if (chestTranslation > 0.0f && horizontal - C > 0.0f)
    {
        const QMP::Vector3 u = unitOr(Tb - R);
        const QMP::Vector3 uh = withoutComponent(u, up);
        // The lean is capped at a share of the pelvis-to-chest distance, less the lean already
        // present that way. For a point 0.3 beyond the arm, a share of 0.4 of 0.5 with 0.05
        // already leaned leaves 0.15. Past the cap the amount turns negative and draws the chest
        // back.
        const float amount = std::min(horizontal - C, chestTranslation * (R - P).magnitude() - (R - P).dot(uh));
        TranslationRequest request(u * amount, ts);
        request.requestFactorB = 0.0f;
        out.chestTranslationRequest = withReachStyle(request, imminence);
        out.chestTranslationRequestImportance = w;
    }

    // Raise or lower the pelvis toward a point within reach sideways.
    const float pelvisTranslation = p.words[reachworld::kPelvisTranslationAmount];
    if (pelvisTranslation > 0.0f && horizontal * horizontal < (C + 0.2f * L) * (C + 0.2f * L))
    {
        const float h = network.limbDefinitionValues[3];
        const QMP::Vector3 toTarget = Tb - B;
        float r = C;
        if (toTarget.magnitudeSquared() > C * C)
            r = C * std::fabs(unitOr(toTarget).dot(unitOr(H)));
        const float v = toTarget.dot(up) + r;
        QMP::Vector3 vector;
        // Between this threshold and zero the clamp below yields a zero vector, still sent with
        // full importance `w`.
        if (v < -0.03f * L)
        {
            // `k` is the pelvis's height above the support, so `h - k` charges the drop already
            // made against the allowance: share 0.5, h 0.9 and k 0.8 leave 0.45 - 0.1 = 0.35.
            const float k = (P - inputs.supportTM.translation).dot(up);
            vector = -up * std::min(std::fabs(v), pelvisTranslation * h - (h - k));
        }
        else
            vector = up * std::clamp(v, 0.0f, std::max(0.0f, h));
        TranslationRequest request(vector, ts);
        request.requestFactorB = 0.0f;
        out.pelvisTranslationRequest = withReachStyle(request, imminence);
        out.pelvisTranslationRequestImportance = w;
    }
}

// ---------------------------------------------------------------------------

namespace {
// The cast is unchecked: the limb's owner has to be the network.
const MyNetworkData& rootData(const SR::Module* limb)
{
    return *static_cast<const MyNetwork*>(limb->getOwner())->data();
}
ArmView armViewOf(const Arm* arm)
{
    return {*arm->block<kBlockData>(), *arm->block<kBlockInputs>(), *arm->block<kBlockFeedbackInputs>()};
}
} // namespace

// The module must be owned directly by an Arm, since its owner is cast without a check; the time
// step is not used.
void ArmReachForWorld::update(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    updateArmReachForWorld(*block<kBlockInputs>(), armViewOf(arm), rootData(arm), *block<kBlockOutputs>());
}

void ArmReachForWorld::feedback(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    feedbackArmReachForWorld(*block<kBlockInputs>(), armViewOf(arm), rootData(arm), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
