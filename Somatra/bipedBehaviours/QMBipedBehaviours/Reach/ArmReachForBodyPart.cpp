/*
 * Drives one arm toward a point on a body and asks the chest and pelvis to help. The update half
 * takes in the request and writes the limb control; the feedback half measures the hand's
 * distance, advances the timers and the state, and works out the release that weakens the next
 * update's drive. The two halves talk through the module's data block: an importance of zero left
 * by update makes feedback reset the reach, and the request age stored there decides whether the
 * next request restarts it. A finished or timed out reach fades until it goes idle.
 */
#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachPoseLogic.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace QMBipedBehaviours {

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kHalfPi = 1.57079633f;
const QMP::Vector3 kReachColour(0.0f, 0.5f, 0.5f);


// `v` in the axes of `tm` (rotation only).
QMP::Vector3 inAxesOf(const QMP::Matrix34& tm, const QMP::Vector3& v)
{
    return {v.dot(tm.xAxis), v.dot(tm.yAxis), v.dot(tm.zAxis)};
}

// `target` moved toward `from` so that it lies at most `maxDist` away.
QMP::Vector3 clampToward(const QMP::Vector3& from, const QMP::Vector3& target, float maxDist)
{
    const QMP::Vector3 d = target - from;
    const float length = d.magnitude();
    // The strict test also keeps the division sound: with `maxDist` 0 and the hand already on the
    // target, nothing is divided and the target is returned.
    if (length > maxDist)
        return from + d * (maxDist / length);
    return target;
}

// Keeps a limb index inside the six pose slots: -1 reads slot 0 and 9 reads slot 5.
int32_t armSlot(int32_t index)
{
    return std::clamp(index, 0, 5);
}

// The arm's default pose carried into the world by its root, held with a
// drive 1.5 times the arm's own; the position target leads the hand by at
// most what the drive covers at the reach's top speed.
void holdDefaultPose(const ArmReachForBodyPartData& data, const ArmView& arm, const MyNetworkData& network,
                     float importance, ArmReachForBodyPartOutputs& outputs)
{
    const ArmData& ad = arm.data;
    QMP::Matrix34 target;
    target.multiply(network.defaultPoseEndsRelativeToRoot[armSlot(ad.limbNetworkIndex)], arm.state.rootTM);
    const float stiffness = 1.5f * ad.limbStrength;
    const float dampingRatio = 1.5f * ad.limbDampingRatio;
    // The factors of 1.5 cancel here. With a top speed of 2, a strength of 10 and a damping ratio
    // of 1, the lead is 2 * 2 * 1.5 / 15 = 0.4. Without stiffness it is 0 and the target stays on
    // the hand. Only the position is limited, not the orientation.
    const float maxDist = stiffness > 0.0f ? 2.0f * data.parameters.maxSpeed * dampingRatio / stiffness : 0.0f;
    const QMP::Vector3 position = clampToward(arm.state.endTM.translation, target.translation, maxDist);

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(stiffness, dampingRatio, ad.limbCompensation);
    ctl.setEndTargetPosition(position, 1.0f, QMP::Vector3());
    ctl.setEndTargetOrientation(target, 1.0f, QMP::Vector3());
    ctl.setDampingScaleWeight(1.0f);
    outputs.limbControlImportance = importance;
}

DirectionRequest reachDirectionRequest(const QMP::Vector3& local, const QMP::Vector3& world, float timeScale,
                                       float imminence)
{
    DirectionRequest request(local, world, timeScale);
    request.urgency = imminence;
    request.requestAxis = kReachColour;
    return request;
}

} // namespace

// The stored word's bits are read as a float, with no numeric conversion. Anything not finite or
// not positive counts as no clearance.
float bodyClearance(const MyNetworkData& network)
{
    const float value = std::bit_cast<float>(network.bodyValue);
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// The result only says on which side of the triangle's plane `p` lies; whether it is within the
// edges must be read from `bits`, where 0 means inside. Bit 1 stands for edge ab, 2 for bc and 4
// for ca. For a (0,0,0), b (1,0,0), c (0,1,0) and p (1,1,2) the result is true, yet `bits` is 2
// because p lies beyond bc.
bool pointInTrianglePrism(const QMP::Vector3& p, const QMP::Vector3& a, const QMP::Vector3& b,
                          const QMP::Vector3& c, uint32_t& bits)
{
    const QMP::Vector3 n = unitOr((b - a).cross(c - a));
    const QMP::Vector3 q = p - n * n.dot(p - a);
    const QMP::Vector3 qa = a - q, qb = b - q, qc = c - q;
    bits = 0;
    if (n.dot(qa.cross(qb)) < 0.0f)
        bits |= 1u;
    if (n.dot(qb.cross(qc)) < 0.0f)
        bits |= 2u;
    if (n.dot(qc.cross(qa)) < 0.0f)
        bits |= 4u;
    return n.dot(p - a) >= 0.0f;
}

// Chooses a swivel from how far the target lies below the reach apex, measured along the line from
// pelvis to arm root. Above the apex it is -0.5, and it ramps to 0 at half a chain length below.
// Deeper still, it is the cosine between the two directions left after removing that line.
float automaticSwivel(const LimbFeedbackInputs& state, const QMP::Vector3& pelvis, const QMP::Vector3& target,
                      float chainLength)
{
    const QMP::Vector3 r = state.rootTM.translation;
    const QMP::Vector3 u = unitOr(r - pelvis);
    const QMP::Vector3 apex = state.reachLimit.frame.translation;
    const float d = (apex - target).dot(u);
    const float h = 0.5f * chainLength;
    if (d < 0.0f)
        return -0.5f;
    // For a chain length of 0.6, h is 0.3, and a target 0.1 below the apex gives -0.5 * 0.2 / 0.3
    // = -0.33. A zero h cannot get here, since d is not negative.
    if (d < h)
        return -0.5f * (h - d) / h;
    const QMP::Vector3 a = r - apex, b = target - r;
    const QMP::Vector3 n1 = unitOr(a - u * a.dot(u));
    const QMP::Vector3 n2 = unitOr(b - u * b.dot(u));
    return std::clamp(n1.dot(n2), -1.0f, 1.0f);
}

// Clears only the total time and the release. The state and the other timers are set by a restart
// in update or by feedback when there is no request.
void startArmReachForBodyPart(ArmReachForBodyPartData& data)
{
    data.totalTime = 0.0f;
    data.releaseAmount = 0.0f;
}

void updateArmReachForBodyPart(ArmReachForBodyPartData& data, const ArmReachForBodyPartInputs& inputs,
                               const ArmReachForBodyPartFeedbackInputs& feedbackInputs, const ArmView& arm,
                               const MyNetworkData& network, ArmReachForBodyPartOutputs& outputs)
{
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& state = arm.state;

    // 1. The request.
    bool restart = false;
    bool waitMode = false;
    // When no enabled parameters arrive, the request taken earlier stays in force and the reach
    // goes on with its stored target.
    if (inputs.parametersImportance != 0.0f && inputs.reachEnabled)
    {
        data.parameters = inputs.parameters;
        data.targetImportance = inputs.targetImportance;
        if (inputs.targetImportance != 0.0f)
        {
            // Must be compared before the target is overwritten. A request younger than the stored
            // one is new: 0.0 after 0.5 restarts, 0.6 continues. Feedback stores the largest float
            // when there is no request, so the next ordinary age restarts.
            restart = inputs.target.requestAge < data.target.requestAge;
            data.target = inputs.target;
            waitMode = data.target.reachMode == 0;
        }
    }

    // 2-4. Waiting for the carrying limb's reaction, or no request: the
    // default pose, and the request is taken afresh next step.
    const float reactionDistance =
        feedbackInputs.reactionDistanceImportance == 0.0f ? kLargest : feedbackInputs.reactionDistance;
    const float L = ad.lengthScale;
    if (waitMode && data.state == kReachWaiting && reactionDistance > 0.15f * L)
    {
        // The pull grows as the reaction comes nearer but stays at 0.2 or below: with L = 1, a
        // distance of 1.5 gives 0.1 and 0.5 gives the cap. A missing distance counts as the
        // largest float, which leaves almost no pull.
        const float importance =
            std::min({0.2f, std::max(0.0f, 0.15f * L / reactionDistance), 1.0f - data.releaseAmount});
        holdDefaultPose(data, arm, network, importance, outputs);
        data.targetImportance = 0.0f;
        return;
    }
    if (data.targetImportance == 0.0f)
    {
        holdDefaultPose(data, arm, network, 1.0f - data.releaseAmount, outputs);
        data.targetImportance = 0.0f;
        return;
    }

    // 5. Reach.
    if (restart)
    {
        data.totalTime = 0.0f;
        data.timeAtTarget = 0.0f;
        data.reachingTime = 0.0f;
        data.releaseAmount = 0.0f;
        data.state = kReachReaching;
    }
    else if (data.state == kReachIdle)
        return;
    // The zero importance makes feedback treat this as no request, and returning here leaves the
    // limb control unwritten.
    if (data.target.limbIndex == ad.limbIndex && data.target.onLimb != 0)
    {
        // A hand does not reach for a point on its own arm.
        data.targetImportance = 0.0f;
        return;
    }
    data.supportAmount = inputs.supportAmount;
    QMP::Vector3 T = data.target.position;
    const QMP::Vector3 E = state.endTM.translation;
    // Clamped to 0 or 1 so that `1 - self` is a valid index for the other arm as well.
    const int32_t self = std::clamp(ad.armIndex, 0, 1);
    const QMP::Vector3 S = inputs.basePositions[self];

    // 6. Steer around the other arm while the reach waits on it: when the
    // hand would pass through the other arm's shoulder-hand-elbow triangle,
    // it first draws back toward its own shoulder.
    if (waitMode && data.state != kReachAtTarget)
    {
        const int32_t other = 1 - self;
        const QMP::Vector3& B = inputs.basePositions[other];
        const QMP::Vector3& M = inputs.midPositions[other];
        const QMP::Vector3& H = inputs.endPositions[other];
        const float side = (H - S).dot((E - S).cross(T - S));
        const float s = network.defaultPoseEndsRelativeToRoot[armSlot(ad.limbNetworkIndex)].translation.z;
        // The default hand offset has its sign compared with the side the other hand is on, so one
        // test serves both arms.
        if ((side >= 0.0f) == (s >= 0.0f))
        {
            uint32_t bits = 0;
            // Only the bits for the hand-elbow and elbow-shoulder edges are used; the
            // shoulder-hand bit and the returned side of the plane are ignored. Changing `T`
            // leaves the stored target alone, so feedback still measures to the real point.
            pointInTrianglePrism(E, B, H, M, bits);
            if (bits & 6u)
                T = (E + S) * 0.5f;
        }
    }

    // 7. The path and the control.
    const QMP::Vector3 P = inputs.pelvisTM.translation;
    float dTheta = 0.0f;
    QMP::Vector3 dir;
    QMP::Vector3 F = arcTargetAroundAxis(state, T, P, data.parameters.clearanceScale * bodyClearance(network),
                                         &dTheta, &dir);
    // The part of the remaining way that runs across `dir` is added as extra lead along it, up to
    // a quarter of the chain. With a chain of 0.6, an offset of 0.1 adds 0.1 and one of 0.3 adds
    // 0.15.
    const QMP::Vector3 G = F - E;
    const QMP::Vector3 across = G - dir * G.dot(dir);
    F = F + dir * std::min(across.magnitude(), 0.25f * ad.chainLength);
    F = F - data.target.normal * data.parameters.surfaceOffset;

    const float k = 1.0f - data.releaseAmount;
    const float omega = 1.5f * ad.limbStrength * k;
    const float zeta = 1.5f * ad.limbDampingRatio;
    // As the release lowers omega the permitted lead grows in proportion: at half strength it
    // doubles, which keeps the same top speed. At full release omega is 0 and the target falls
    // back onto the hand.
    const float maxDist = omega > 0.0f ? 2.0f * data.parameters.maxSpeed * zeta / omega : 0.0f;
    F = clampToward(E, F, maxDist);

    float swivel = 0.0f;
    if (inputs.parametersImportance != 0.0f)
    {
        const float s = data.parameters.swivel;
        // A value outside -1 to 1, or one that is not a number, selects the automatic swivel.
        swivel = (s >= -1.0f && s <= 1.0f) ? s : automaticSwivel(state, P, F, ad.chainLength);
    }

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(omega, zeta, 2.0f * ad.limbCompensation);
    ctl.setEndTargetPosition(F, 1.0f, QMP::Vector3());
    // The palm's alignment counts less the further the arc still has to turn: half at 45 degrees,
    // nothing from 90 degrees on.
    ctl.setEndTargetNormal(data.target.normal, 1.0f - std::min(1.0f, std::fabs(dTheta) / kHalfPi), QMP::Vector3(),
                           kXAxis);
    ctl.setDampingScaleWeight(data.releaseAmount > 0.0f ? 0.0f : 1.0f);
    ctl.setEffectorValueB(swivel);
    ctl.setTargetPartIndex(float(data.parameters.controlIndex));
    // The release is not applied to this importance; it acts through omega, so a fading reach
    // keeps its claim on the limb while its drive weakens.
    outputs.limbControlImportance = data.targetImportance;
}

void feedbackArmReachForBodyPart(ArmReachForBodyPartData& data, const ArmReachForBodyPartInputs& inputs,
                                 const ArmView& arm, const MyNetworkData& network,
                                 ArmReachForBodyPartFeedbackOutputs& out, float dt)
{
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& state = arm.state;

    // The release amount is deliberately absent from this reset's effects: it survives until a
    // restart, and update scales the default pose's importance by what it leaves.
    if (data.targetImportance == 0.0f)
    {
        // No request: the next one counts as new.
        data.target.requestAge = kLargest;
        data.totalTime = 0.0f;
        data.reachingTime = 0.0f;
        data.timeAtTarget = 0.0f;
        // The waiting state is what lets update hold the default pose for a request in mode 0;
        // from any other state such a request goes straight on.
        data.state = (inputs.parametersImportance > 0.0f && inputs.reachEnabled) ? kReachWaiting : kReachIdle;
        out.target = data.target;
        out.targetImportance = 1.0f;
    }
    else if (data.state != kReachIdle)
    {
        const ReachBodyParameters& p = data.parameters;
        const QMP::Vector3 T = data.target.position;
        const QMP::Vector3 E = state.endTM.translation;

        // Timing.
        data.totalTime += dt;
        const float dist = (T - E).magnitude();
        // Done and timed out are final until a restart: the distance is no longer tested, so a
        // hand that drifts off or arrives late changes nothing.
        if (data.state != kReachTimedOut && data.state != kReachDone)
        {
            if (dist <= p.reachTolerance)
            {
                data.timeAtTarget += dt;
                data.state = data.timeAtTarget < p.holdTime ? kReachAtTarget : kReachDone;
            }
            else
            {
                // Leaving the tolerance restarts the hold, but the reaching time is kept, so brief
                // touches do not reset the time limit.
                data.timeAtTarget = 0.0f;
                data.reachingTime += dt;
                data.state = data.reachingTime < p.maxReachTime ? kReachReaching : kReachTimedOut;
            }
        }

        // Fading; a fade time of 0 or less fades in one step.
        const auto fade = [](float over, float fadeTime) {
            return fadeTime > 0.0f ? std::min(1.0f, over / fadeTime) : 1.0f;
        };
        float v = 0.0f;
        if (data.state == kReachDone)
        {
            // The timer keeps running after the hold, and its excess drives the fade: a hold of 1,
            // a fade time of 0.5 and a timer at 1.25 give 0.5.
            v = fade(data.timeAtTarget - p.holdTime, p.doneFadeTime);
            data.timeAtTarget += dt;
        }
        else if (data.state == kReachTimedOut)
        {
            v = fade(data.reachingTime - p.maxReachTime, p.timeoutFadeTime);
            data.reachingTime += dt;
        }
        // The strength scale sets a floor under the release: a scale of 0.8 keeps it at 0.2 or
        // more even while reaching. A scale above 1 adds no strength.
        data.releaseAmount = std::clamp(std::max(v, 1.0f - p.maxStrengthScale), 0.0f, 1.0f);
        const float w = 1.0f - data.releaseAmount;

        if (!(w > 0.0f))
            data.state = kReachIdle;
        else
        {
            out.distanceToTarget = dist;
            out.distanceToTargetImportance = w;
            if (w < 1.0f)
            {
                out.releaseAmount = data.releaseAmount;
                out.releaseAmountImportance = 1.0f;
            }
            out.target = data.target;
            out.targetImportance = std::min(1.0f, w);

            // The body helps while it stands.
            if (data.supportAmount > 0.0f)
            {
                data.armRootTM = state.rootTM;
                data.pelvisTM = inputs.pelvisTM;
                const QMP::Vector3 Pd = data.pelvisTM.translation;
                const QMP::Vector3 R = data.armRootTM.translation;
                const float ts = network.timeScale;
                const float L = ad.lengthScale;
                const int32_t mode = data.target.reachMode;
                // Mode 1 asks both chest and pelvis for help, mode 2 only the chest, and other
                // modes neither.
                if (mode == 1 || mode == 2)
                {
                    QMP::Vector3 local = kXAxis;
                    QMP::Vector3 world = unitOr(T - R);
                    // Naming the hand's present direction as the local one asks for a turn that
                    // carries it onto the target. Mode 2 uses the first axis and removes the part
                    // along the pelvis-to-root line, leaving a turn about that line.
                    if (mode == 1)
                        local = inAxesOf(data.armRootTM, unitOr(E - R));
                    else
                    {
                        const QMP::Vector3 axis = unitOr(R - Pd);
                        world = unitOr(world - axis * world.dot(axis));
                    }
                    out.chestDirectionRequest = reachDirectionRequest(local, world, ts, 10.0f / ts);
                    out.chestDirectionRequestImportance = w;
                }
                if (mode == 1)
                {
                    out.pelvisDirectionRequest = reachDirectionRequest(inAxesOf(data.pelvisTM, unitOr(E - Pd)),
                                                                       unitOr(T - Pd), ts, 1.0f / ts);
                    out.pelvisDirectionRequestImportance = w;

                    const QMP::Vector3& up = network.upDirection;
                    const float targetHeight = (T - Pd).dot(up);
                    // Both the target and the hand must be clearly below the pelvis before it is
                    // asked to move.
                    if (targetHeight < -0.01f * L && (E - Pd).dot(up) < -0.01f * L)
                    {
                        // The pelvis goes down by the hand's height above the
                        // target, more the deeper the target lies toward the
                        // ground. A support level with the pelvis gives no
                        // depth ratio.
                        const float supportDepth = (inputs.supportTM.translation - Pd).dot(up);
                        const float r = supportDepth != 0.0f ? targetHeight / supportDepth : 0.0f;
                        // With the target 0.4 and the support 0.8 below the pelvis, r is 0.5; a
                        // hand 0.2 above the target then asks for 0.2 * 1.5 = 0.3 downward.
                        TranslationRequest request(up * ((T - E).dot(up) * (1.0f + r)), ts);
                        request.urgency = 1.0f / ts;
                        request.requestAxis = kReachColour;
                        out.pelvisTranslationRequest = request;
                        out.pelvisTranslationRequestImportance = w;
                    }
                }
            }
        }
    }

    // Published on every path, idle included, so readers can see that a reach has ended.
    out.state = data.state;
    out.stateImportance = 1.0f;
}

// ---------------------------------------------------------------------------

namespace {
const MyNetworkData& rootData(const SR::Module* limb)
{
    // Requires the limb's owner to be the network module with its data already in place; neither
    // is checked.
    return *static_cast<const MyNetwork*>(limb->getOwner())->data();
}
ArmView armViewOf(const Arm* arm)
{
    return {*arm->block<kBlockData>(), *arm->block<kBlockInputs>(), *arm->block<kBlockFeedbackInputs>()};
}
} // namespace

void ArmReachForBodyPart::setStartValues()
{
    startArmReachForBodyPart(*block<kBlockData>());
}

void ArmReachForBodyPart::update(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    updateArmReachForBodyPart(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                              armViewOf(arm), rootData(arm), *block<kBlockOutputs>());
}

void ArmReachForBodyPart::feedback(float dt, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    feedbackArmReachForBodyPart(*block<kBlockData>(), *block<kBlockInputs>(), armViewOf(arm), rootData(arm),
                                *block<kBlockFeedbackOutputs>(), dt);
}

} // namespace QMBipedBehaviours
