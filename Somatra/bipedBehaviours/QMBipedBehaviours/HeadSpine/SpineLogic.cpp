/*
 * Computes the spine's gains, its answers to body requests, and the limb controls its children
 * propose for chest and pelvis. The maths sits in free functions on plain blocks; the module
 * methods at the end fetch those blocks and do nothing when the network or spine can't be found.
 * updateSpine stores requests, gains and responses in SpineData, which feedbackSpine and the
 * children's updates then read, so they work from the spine's latest update. In the limb state,
 * the end is the chest and the root is the pelvis. The writhe interface turns behaviour data into
 * parameters for the limbs, head and random look.
 */
#include "QMBipedBehaviours/HeadSpine/SpineLogic.h"

#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QMBipedBehaviours {

namespace {

// The smallest normal float: its reciprocal is still finite, so directionOf can divide by any
// finite length that passes the test.
constexpr float kTinyLength = 1.1754944e-38f;
constexpr float kTinyAngle = 1.1920929e-07f;
constexpr float kPi = 3.1415927f;

// Returns a unit vector, or the x axis when there is no usable direction. The negated comparison
// sends NaN to the fallback as well as zero.
QMP::Vector3 directionOf(const QMP::Vector3& v)
{
    const float length = v.magnitude();
    if (!(length >= kTinyLength))
        return {1.0f, 0.0f, 0.0f};
    return v * (1.0f / length);
}

QMP::Vector3 rotated(const QMP::Matrix34& m, const QMP::Vector3& v)
{
    QMP::Vector3 r = v;
    m.rotateVector(r);
    return r;
}

QMP::Vector3 transformed(const QMP::Matrix34& m, const QMP::Vector3& v)
{
    QMP::Vector3 r = v;
    m.transformVector(r);
    return r;
}

// Turns a rotation vector (axis times angle) into a quaternion. For example (0, 0, π) gives s =
// 1/π and the quaternion (0, 0, 1, 0). The early return avoids dividing by a zero angle.
QMP::Quat rotationOf(const QMP::Vector3& v)
{
    const float angle = v.magnitude();
    if (angle < kTinyAngle)
        return QMP::Quat::identity();
    const float s = std::sin(angle * 0.5f) / angle;
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

// The rotation vector of q (angle in (-2π, 2π) about its axis); zero for a
// rotation too small to have an axis.
QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    const double vx = q.x, vy = q.y, vz = q.z, w = q.w;
    const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (length < double(kTinyAngle) || std::fabs(w) >= 1.0)
        return {};
    // A negative w flips the sign of the angle, so the result takes the short way round. A turn of
    // 270° about z, (0, 0, 0.707, -0.707), comes out as -π/2 about z rather than 3π/2.
    const double angle = w >= 0.0 ? 2.0 * std::atan2(length, w) : -2.0 * std::atan2(length, -w);
    const double s = angle / length;
    return {float(vx * s), float(vy * s), float(vz * s)};
}

} // namespace

// Copies the feedback block into a plain struct, so that the functions below don't depend on how
// the block stores its parts. The frame axis and angle come from the reach limit and shape the
// random writhe targets.
SpineLimbState spineLimbStateOf(const SpineFeedbackInputs& b)
{
    SpineLimbState s;
    s.endTM = b.endTM();
    s.rootTM = b.rootTM();
    const LimbPartState end = b.endPartState();
    s.endVelocity = end.pointVelocity;
    s.endAngularVelocity = end.angularVelocity;
    const LimbPartState root = b.rootPartState();
    s.rootVelocity = root.pointVelocity;
    s.rootAngularVelocity = root.angularVelocity;
    const ReachLimit frame = b.limbFrame();
    s.frameAxis = frame.frame.zAxis;
    s.frameAngle = frame.angle;
    s.supportAmount = b.supportAmount();
    // The block's last flag is its contact.
    s.inContact = b.chainInContact();
    return s;
}

// Points from pelvis to chest. If the two coincide it is the x axis, so the projections that use
// it still have a unit vector.
QMP::Vector3 spineDirectionOf(const SpineLimbState& state)
{
    return directionOf(state.endTM.translation - state.rootTM.translation);
}

void startSpine(const MyNetworkData& network, int32_t arrayIndex, SpineData& data)
{
    // A negative index counts as the first spine. Slot 5 follows the slots of two arms, one head
    // and two legs, the same order as the writhe slots.
    const int32_t index = std::max(arrayIndex, 0);
    data.limbNetworkIndex = index + 5;
    data.limbIndex = index + network.firstSpineLimbIndex;
    data.timeScale = network.timeScale;
    data.lengthScale = network.lengthScale;
    data.massScale = network.massScale;
    // Starting at 100 time scales makes the clamped ratio in updateSpine 1, so the drive
    // compensation begins at full value instead of fading in.
    data.longTime = 100.0f * network.timeScale;
    data.limbReferenceLength = network.chainLengths[5];
}

void updateSpine(const MyNetworkData& network, const SpineInputs& in, const SpineLimbState& state, SpineData& data,
                 float dt)
{
    // A reduction of 0 keeps the network's default and 1 removes it; 0.25 leaves 75% of the
    // default strength. The stiffness must be set before t is derived from it below.
    data.stiffness = (1.0f - in.strengthReduction) * network.defaultStrength;
    data.dampingRatio = (1.0f - in.dampingRatioReduction) * network.defaultDampingRatio;
    data.driveCompensation = (1.0f - in.compensationReduction) * network.defaultCompensation;
    // While the balance is stepping the timer is held at zero, which also makes the compensation
    // zero. With a time scale of 0.5, it is back to 40% at 0.2 seconds after the step. A time
    // scale of zero skips the fade and avoids the division.
    data.longTime = in.balanceStepping ? 0.0f : data.longTime + dt;
    // The drive compensation comes back over one time-scale unit after a step.
    const float back = network.timeScale > 0.0f ? data.longTime / network.timeScale : 1.0f;
    data.driveCompensation *= std::clamp(back, 0.0f, 1.0f);
    data.limbReferenceLength = network.chainLengths[5];

    const float t = data.stiffness / 1.5f;
    data.chestRotationRequest = in.chestRotationRequest;
    data.pelvisRotationRequest = in.pelvisRotationRequest;
    data.chestTranslationRequest = in.chestTranslationRequest;
    data.pelvisTranslationRequest = in.pelvisTranslationRequest;
    const QMP::Vector3 d = spineDirectionOf(state);
    // When both translation requests are equal, their difference has no direction and g falls back
    // to the x axis.
    const QMP::Vector3 g = directionOf(in.chestTranslationRequest.request - in.pelvisTranslationRequest.request);
    // Near 0.00001 when the chest is asked to move along the spine relative to the pelvis, and
    // about 1 when it is asked to move across it. Dividing requestFactorB by it leaves sideways
    // requests almost unchanged, doubles the factor at 60° and makes it very large along the
    // spine. The extra 0.00001 keeps the divisor above zero when d and g are parallel.
    const float alongSpine = 1.00001f - std::fabs(d.dot(g));
    // The index fixes where a response is stored: 0 chest rotation, 1 pelvis rotation, 2 chest
    // translation, 3 pelvis translation. feedbackSpine and updateSpineSupport read the triples and
    // weights by the same numbers, so the order must change in all three places together.
    auto respond = [&](int i, float importance, float urgency, float factorA, float c) {
        data.responseWeights[i] =
            computeResponseParameters(data.responseTriples[i], importance, urgency, t, c, 0.0f, t * factorA);
    };
    respond(0, in.chestRotationRequestImportance, in.chestRotationRequest.urgency,
            in.chestRotationRequest.requestFactorA, in.chestRotationRequest.requestFactorB);
    respond(1, in.pelvisRotationRequestImportance, in.pelvisRotationRequest.urgency,
            in.pelvisRotationRequest.requestFactorA, in.pelvisRotationRequest.requestFactorB);
    respond(2, in.chestTranslationRequestImportance, in.chestTranslationRequest.urgency,
            in.chestTranslationRequest.requestFactorA, in.chestTranslationRequest.requestFactorB / alongSpine);
    respond(3, in.pelvisTranslationRequestImportance, in.pelvisTranslationRequest.urgency,
            in.pelvisTranslationRequest.requestFactorA, in.pelvisTranslationRequest.requestFactorB / alongSpine);
}

namespace {

// Builds the reply to a request: the given vector with the original axis and factors, but with
// urgency and importance taken from the response triple instead of from the sender.
template <class Request>
Request answered(const Request& in, const QMP::Vector3& vector, const QMP::Vector3& triple, float timeScale,
                 float& importance)
{
    Request r(vector, timeScale);
    r.urgency = triple.x;
    r.requestAxis = in.requestAxis;
    r.requestFactorA = in.requestFactorA;
    r.requestFactorB = in.requestFactorB;
    importance = triple.y;
    return r;
}

} // namespace

// Reports the pose, support and contact, and answers the requests stored by updateSpine. It reads
// the stored copies rather than the inputs, so that the vectors belong to the same update as the
// response triples.
void feedbackSpine(const MyNetworkData& network, const SpineInputs& in, const SpineLimbState& state,
                   SpineData& data, SpineFeedbackOutputs& out)
{
    // The slot indexes both the default poses and the chain lengths, so it is kept within 0 to 5.
    const int32_t slot = std::clamp(data.limbNetworkIndex, 0, 5);
    const QMP::Matrix34& reference = network.defaultPoseEndsRelativeToRoot[slot];
    out.referenceOrientation = reference.toQuat();
    out.referencePosition = reference.translation;
    out.referenceOrientationImportance = out.referencePositionImportance = in.supportAmount;

    // Support from the inputs and from the limb state adds up but is capped at full: 0.7 + 0.5
    // reports 1.
    out.pelvisSupportTotal = std::min(1.0f, in.pelvisControlAmount + state.supportAmount);
    out.chestSupportTotal = std::min(1.0f, in.chestControlAmount + state.supportAmount);
    out.pelvisSupportTotalImportance = out.chestSupportTotalImportance = 1.0f;

    out.endState.endTM = state.endTM;
    out.endState.velocity = state.endVelocity;
    out.endState.angularVelocity = state.endAngularVelocity;
    out.endStateImportance = 1.0f;
    data.limbReferenceLength = network.chainLengths[slot];
    out.inContact = state.inContact;
    out.inContactImportance = 1.0f;

    const float ts = data.timeScale;
    out.chestRotationRequest = answered(data.chestRotationRequest, data.chestRotationRequest.request,
                                        data.responseTriples[0], ts, out.chestRotationRequestImportance);
    out.pelvisRotationRequest = answered(data.pelvisRotationRequest, data.pelvisRotationRequest.request,
                                         data.responseTriples[1], ts, out.pelvisRotationRequestImportance);
    // A chest shift is carried further along the spine.
    QMP::Vector3 chestShift = data.chestTranslationRequest.request;
    if (data.responseTriples[2].y > 0.0f)
    {
        const QMP::Vector3 d = spineDirectionOf(state);
        // Adds the part along the spine a second time. With the spine along z, a shift of (0.1, 0,
        // 0.2) is passed on as (0.1, 0, 0.4). updateSpineControl does the opposite and drops that
        // part from its own targets.
        chestShift = chestShift + d * chestShift.dot(d);
    }
    out.chestTranslationRequest = answered(data.chestTranslationRequest, chestShift, data.responseTriples[2], ts,
                                           out.chestTranslationRequestImportance);
    out.pelvisTranslationRequest = answered(data.pelvisTranslationRequest, data.pelvisTranslationRequest.request,
                                            data.responseTriples[3], ts, out.pelvisTranslationRequestImportance);
}

// Turns the four merged requests into chest and pelvis targets, set relative to where both are
// now. A zero request therefore means holding the present pose.
void updateSpineControl(const SpineData& spine, const SpineInputs& spineInputs, const SpineLimbState& state,
                        const SpineControlInputs& in, SpineControlOutputs& out)
{
    const float r = std::max(in.chestRotationRequestImportance, in.pelvisRotationRequestImportance);
    const float p = std::max(in.chestTranslationRequestImportance, in.pelvisTranslationRequestImportance);
    const float importance = std::max(r, p);
    // The largest requestFactorA scales the stiffness for the whole limb, whatever the importance
    // of the request it came from.
    const float s = std::max(std::max(in.chestRotationRequest.requestFactorA, in.pelvisRotationRequest.requestFactorA),
                             std::max(in.chestTranslationRequest.requestFactorA,
                                      in.pelvisTranslationRequest.requestFactorA));
    // With no request of any importance the outputs stay as they were on entry. This also guards
    // the divisions by importance below.
    if (importance == 0.0f)
        return;
    const QMP::Vector3 d = spineDirectionOf(state);
    LimbControl& control = out.limbControl;
    out.limbControlImportance = -1.0f;
    control.reinit(spine.stiffness * s, spine.dampingRatio + in.spineStrengthScale * in.spineStrengthScaleImportance,
                   spine.driveCompensation);
    float rootFactor = 1.0f;
    // When the pelvis is already being supported, the root weights drop to zero and the spine
    // drives the chest alone.
    if (spineInputs.pelvisControlAmount > 0.0f)
    {
        control.setDampingScaleWeight(1.0f);
        rootFactor = 0.0f;
    }
    if (spineInputs.pelvisControlAmount > 0.0f || spineInputs.chestControlAmount > 0.0f)
        control.setAuxiliaryGain(1.0f);
    const QMP::Vector3 zero;
    const QMP::Vector3& c = in.chestTranslationRequest.request;
    const QMP::Vector3& q = in.pelvisTranslationRequest.request;
    // The request is a world-space rotation vector, so it multiplies the current orientation from
    // the left. Weights are relative to the strongest request: rotation at 0.4 and translation at
    // 0.8 give weights 0.5 and 1, with 0.8 as the importance of the whole control.
    control.setEndTargetOrientation(rotationOf(in.chestRotationRequest.request) * state.endTM.toQuat(),
                                    r / importance, zero);
    // Subtracting the projection on d leaves the sideways part of the shift. With the spine along
    // z, (0.1, 0, 0.2) moves the target by (0.1, 0, 0).
    control.setEndTargetPosition(state.endTM.translation + (c - d * c.dot(d)), p / importance, zero);
    control.setRootTargetOrientation(rotationOf(in.pelvisRotationRequest.request) * state.rootTM.toQuat(),
                                     rootFactor * r / importance, zero);
    control.setRootTargetPosition(state.rootTM.translation + (q - d * q.dot(d)), rootFactor * p / importance, zero);
    control.setDebugValue(QMP::Vector3(0.0f, 1.0f, 0.0f));
    out.limbControlImportance = importance;
}

// Works out how far the chest is from its wanted pose and sends that as requests. The spine's own
// stored requests go out beside them in the second set.
void updateSpineSupport(const SpineData& spine, const SpineLimbState& state, const SpineSupportInputs& in,
                        const SpineSupportFeedbackInputs& fb, SpineSupportOutputs& out)
{
    QMP::Matrix34 frame = state.rootTM;
    if (fb.spineTargetTMImportance > 0.0f)
    {
        // Only the axes are replaced. The origin stays at the pelvis, so the support frame decides
        // how the chest pose is turned but not where it starts.
        frame.xAxis = fb.spineTargetTM.xAxis;
        frame.yAxis = fb.spineTargetTM.yAxis;
        frame.zAxis = fb.spineTargetTM.zAxis;
    }
    const QMP::Vector3 position = transformed(frame, in.poseOffset);
    const QMP::Quat target = frame.toQuat() * in.poseOrientation;
    // The world-space rotation from the present chest orientation to the target. The conjugate is
    // the inverse of a unit quaternion, and this order matches the left multiplication in
    // updateSpineControl.
    const QMP::Quat difference = target * state.endTM.toQuat().conjugate();
    const float ts = spine.timeScale;

    out.chestRotationRequest = RotationRequest(rotationVectorOf(difference), ts);
    // The pelvis requests are zero but carry the chest's importance, so they ask for the pelvis to
    // stay where it is rather than asking for nothing.
    out.pelvisRotationRequest = RotationRequest(QMP::Vector3(), ts);
    out.chestTranslationRequest = TranslationRequest(position - state.endTM.translation, ts);
    out.pelvisTranslationRequest = TranslationRequest(QMP::Vector3(), ts);
    out.chestRotationRequestImportance = out.pelvisRotationRequestImportance = in.poseOrientationImportance;
    out.chestTranslationRequestImportance = out.pelvisTranslationRequestImportance = in.poseOffsetImportance;

    out.secondChestRotationRequest = spine.chestRotationRequest;
    out.secondPelvisRotationRequest = spine.pelvisRotationRequest;
    out.secondChestTranslationRequest = spine.chestTranslationRequest;
    out.secondPelvisTranslationRequest = spine.pelvisTranslationRequest;
    // These weights come from the responses computed in updateSpine, in its index order.
    out.secondChestRotationRequestImportance = spine.responseWeights[0];
    out.secondPelvisRotationRequestImportance = spine.responseWeights[1];
    out.secondChestTranslationRequestImportance = spine.responseWeights[2];
    out.secondPelvisTranslationRequestImportance = spine.responseWeights[3];
}

namespace {

// Builds a control that drives the chest to a pose given in the pelvis's frame. The pose's own
// scales multiply the spine's gains. No root target is set here.
void poseControl(const SpineData& spine, const SpineLimbState& state, const PoseData& pose, float importance,
                 LimbControl& control, float& outImportance)
{
    outImportance = -1.0f;
    control.reinit(spine.stiffness * pose.stiffnessScale, spine.dampingRatio * pose.dampingScale,
                   spine.driveCompensation * pose.driveCompensationScale);
    control.setDebugValue(QMP::Vector3(0.0f, 0.0f, 1.0f));
    // The target point needs the pelvis's rotation and translation, while poseVectorA and
    // poseVectorB are directions and are rotated without the translation.
    control.setEndTargetPosition(transformed(state.rootTM, pose.poseTransform.translation), 1.0f,
                                 rotated(state.rootTM, pose.poseVectorA));
    QMP::Matrix34 end;
    end.multiply(pose.poseTransform, state.rootTM);
    control.setEndTargetOrientation(end, 1.0f, rotated(state.rootTM, pose.poseVectorB));
    control.setDampingScaleWeight(pose.extraScale);
    control.setJointControlScale(pose.jointControlScale);
    outImportance = importance;
}

} // namespace

// The two poses have separate outputs and can both be active: at a high priority of 0.6 both are
// written. At 1 or above the ordinary pose is skipped.
void updateSpinePose(const SpineData& spine, const SpineLimbState& state, const SpinePoseInputs& in,
                     SpinePoseOutputs& out)
{
    if (in.highPriorityPoseImportance > 0.0f)
        poseControl(spine, state, in.highPriorityPose, in.highPriorityPoseImportance, out.highPriorityLimbControl,
                    out.highPriorityLimbControlImportance);
    if (in.highPriorityPoseImportance < 1.0f && in.poseImportance > 0.0f)
        poseControl(spine, state, in.pose, in.poseImportance, out.limbControl, out.limbControlImportance);
}

void startSpineWrithe(SpineWritheData& data, uint32_t seed)
{
    data.relativeTarget = QMP::Matrix34::identity();
    data.random.seed(seed);
    // Far longer than an ordinary period, so the first active update picks a target at once and
    // replaces the identity above.
    data.timeSinceTarget = 100000.0f;
}

// Picks a random chest pose once per period and drives the chest to it. The target is kept
// relative to the pelvis, so it travels with the body between picks. With zero importance it
// returns before the timer advances, which pauses the period and keeps the old target.
void updateSpineWrithe(const SpineData& spine, const SpineLimbState& state, const SpineWritheInputs& in,
                       SpineWritheData& data, SpineWritheOutputs& out, float dt)
{
    const WritheParameters& p = in.writheParameters;
    if (in.writheParametersImportance == 0.0f)
        return;
    if (data.timeSinceTarget > p.period)
    {
        QMP::Matrix34 basis = p.relativeTarget;
        if (!p.useRelativeTarget)
        {
            // The chest as it is now, in the pelvis's frame.
            const QMP::Matrix34& e = state.endTM;
            const QMP::Matrix34& r = state.rootTM;
            // Dot products with the pelvis's axes take a world vector into its frame, which is the
            // inverse of a rotation whose axes are orthonormal.
            auto local = [&](const QMP::Vector3& v) {
                return QMP::Vector3(v.dot(r.xAxis), v.dot(r.yAxis), v.dot(r.zAxis));
            };
            basis.xAxis = local(e.xAxis);
            basis.yAxis = local(e.yAxis);
            basis.zAxis = local(e.zAxis);
            basis.translation = local(e.translation - r.translation);
        }
        RandomGenerator& random = data.random;
        // Separate statements fix the order of the draws, which C++ would leave open among
        // function arguments. Changing the order or number of draws changes the whole sequence
        // that follows from a seed.
        const float r1 = random.nextFloat(0);
        const float r2 = random.nextFloat(0);
        const float r3 = random.nextFloat(0);
        const float r4 = random.nextFloat(0);
        const QMP::Vector3& k = state.frameAxis;
        const QMP::Vector3 u(2.0f * r2 - 1.0f, 2.0f * r3 - 1.0f, 2.0f * r4 - 1.0f);
        // Removes the part of u along the frame axis, leaving the bend. The twist about that axis
        // is set separately by r1.
        const QMP::Vector3 across = u - k * u.dot(k);
        // The bend shrinks with the cosine of the frame's angle, and the twist spans -2π to 2π
        // before the amplitude. For example r1 = 0.75 with amplitude 0.5 gives a twist of π/2.
        const QMP::Vector3 omega =
            (across * std::cos(state.frameAngle) + k * (2.0f * kPi * (2.0f * r1 - 1.0f))) * p.amplitude;
        const QMP::Quat q = rotationOf(omega);
        data.relativeTarget.xAxis = q.rotateVector(basis.xAxis);
        data.relativeTarget.yAxis = q.rotateVector(basis.yAxis);
        data.relativeTarget.zAxis = q.rotateVector(basis.zAxis);
        const float r5 = random.nextFloat(0);
        const float r6 = random.nextFloat(0);
        const float r7 = random.nextFloat(0);
        const QMP::Vector3 d = directionOf(QMP::Vector3(2.0f * r5 - 1.0f, 2.0f * r6 - 1.0f, 2.0f * r7 - 1.0f));
        // The direction is random but the distance is not: a reference length of 0.5 with
        // amplitude 0.2 shifts the chest by 0.1.
        data.relativeTarget.translation = basis.translation + d * (spine.limbReferenceLength * p.amplitude);
        data.timeSinceTarget = 0.0f;
    }

    LimbControl& control = out.limbControl;
    out.limbControlImportance = -1.0f;
    control.reinit(spine.stiffness * p.stiffnessScale, spine.dampingRatio,
                   spine.driveCompensation * p.compensationScale);
    // The pelvis is asked to keep its present pose and motion. The chest targets below use the
    // same velocities, so they move along with it.
    control.setRootTarget(state.rootTM, 1.0f, state.rootVelocity, state.rootAngularVelocity);
    QMP::Matrix34 goal;
    goal.multiply(data.relativeTarget, state.rootTM);
    control.setEndTargetPosition(goal.translation, 1.0f, state.rootVelocity);
    control.setEndTargetOrientation(goal, 1.0f, state.rootAngularVelocity);
    control.setDebugValue(QMP::Vector3(1.0f, 0.0f, 0.0f));
    control.setDampingScaleWeight(1.0f);
    // The control goes out at full importance once the parameters have any; their strength acts
    // through the stiffness scale instead.
    out.limbControlImportance = 1.0f;
    data.timeSinceTarget += dt;
}

namespace {

WritheParameters writheParametersOf(const WritheSlot& slot, float timeScale)
{
    WritheParameters p;
    p.relativeTarget = slot.useBasis ? slot.basis : QMP::Matrix34::identity();
    p.amplitude = slot.amplitude;
    // The frequency is a divisor, so a finite period needs a nonzero one. A time scale of 1 and a
    // frequency of 2 give a new target about every 0.5 seconds.
    p.period = timeScale / slot.frequency;
    p.stiffnessScale = slot.strength;
    p.compensationScale = slot.driveCompensationScale;
    p.useRelativeTarget = slot.useBasis;
    return p;
}

} // namespace

// Slots 0 and 1 are the arms, 2 the head, 3 and 4 the legs, 5 the spine. For the limbs the weight
// is just an on/off gate and the importance is the clamped strength. Slots without weight leave
// their outputs untouched.
void updateWritheInterface(const MyNetworkData& network, const WritheSlot slots[6],
                           WritheBehaviourInterfaceOutputs& out)
{
    const float ts = network.timeScale;
    // The caps keep the loops inside the six slots even if the network has more limbs.
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
        if (slots[i].weight > 0.0f)
        {
            out.armWritheParameters[i] = writheParametersOf(slots[i], ts);
            out.armWritheParametersImportance[i] = std::clamp(slots[i].strength, 0.0f, 1.0f);
        }
    for (uint32_t i = 0; i < std::min(network.numHeads, 1u); ++i)
    {
        const WritheSlot& head = slots[2 + i];
        if (!(head.weight > 0.0f))
            continue;
        // The head takes a pose only when a basis is supplied, and here the weight itself is the
        // importance. The random look below is set up either way.
        if (head.useBasis)
        {
            PoseData pose;
            pose.poseTransform = head.basis;
            pose.stiffnessScale = head.strength;
            pose.driveCompensationScale = head.driveCompensationScale;
            out.headPose = pose;
            out.headPoseImportance = head.weight;
        }
        if (i == 0)
        {
            // Interval scale, look importance, pitch and yaw ranges, request
            // factor, look distance, height offset, smoothing time.
            const float a = head.amplitude;
            const float s = std::clamp(head.strength, 0.0f, 1.0f);
            float* v = out.randomLookParameters.values;
            // Worked example with time scale 1, frequency 2, amplitude 0.5 and strength 0.8: the
            // interval is 0.5, the pitch range π · 0.25 = 0.785 and the yaw range π · 0.4 = 1.257.
            // The positions in the array are the contract with the reader, so they must not be
            // reordered.
            v[0] = ts / head.frequency;
            v[1] = head.weight;
            v[2] = kPi * a * a;
            v[3] = kPi * a * s;
            v[4] = 0.5f;
            v[5] = 5.0f * network.lengthScale;
            v[6] = -0.8f * network.lengthScale;
            v[7] = 0.5f * ts;
            out.randomLookParametersImportance = s;
        }
    }
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
        if (slots[3 + i].weight > 0.0f)
        {
            out.legWritheParameters[i] = writheParametersOf(slots[3 + i], ts);
            out.legWritheParametersImportance[i] = std::clamp(slots[3 + i].strength, 0.0f, 1.0f);
        }
    if (network.numSpines > 0 && slots[5].weight > 0.0f)
    {
        out.spineWritheParameters[0] = writheParametersOf(slots[5], ts);
        out.spineWritheParametersImportance[0] = std::clamp(slots[5].strength, 0.0f, 1.0f);
    }
}

// ---------------------------------------------------------------------------
// Module entry points

namespace {

// Gives null for a null module or when the root is not a MyNetwork, and the callers then skip
// their work.
MyNetwork* networkOf(SR::Module* module)
{
    return module ? dynamic_cast<MyNetwork*>(module->getRootModule()) : nullptr;
}

struct SpineView
{
    Spine* spine = nullptr;
    const MyNetworkData* network = nullptr;
    explicit operator bool() const { return spine && network; }
};

// Finds the spine as the child's direct owner and the data through the root module. The view tests
// false unless both are found, so one check covers both pointers.
SpineView spineViewOf(SR::Module* child)
{
    SpineView view;
    view.spine = child ? dynamic_cast<Spine*>(child->getOwner()) : nullptr;
    MyNetwork* network = networkOf(child);
    view.network = network ? network->data() : nullptr;
    return view;
}

} // namespace

void Spine::setStartValues()
{
    if (MyNetwork* network = networkOf(this))
        startSpine(*network->data(), 0, *block<kBlockData>()); // the network's one spine
}

void Spine::update(float dt, KR::InstanceDebugInterface*)
{
    if (MyNetwork* network = networkOf(this))
        updateSpine(*network->data(), *block<kBlockInputs>(), spineLimbStateOf(*block<kBlockFeedbackInputs>()),
                    *block<kBlockData>(), dt);
}

// Needs the SpineData that update fills, and writes the refreshed reference length back into it.
void Spine::feedback(float, KR::InstanceDebugInterface*)
{
    if (MyNetwork* network = networkOf(this))
        feedbackSpine(*network->data(), *block<kBlockInputs>(), spineLimbStateOf(*block<kBlockFeedbackInputs>()),
                      *block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

// Gains, control amounts and limb state come from the spine's blocks, and the merged requests from
// this module's own inputs.
void SpineControl::update(float, KR::InstanceDebugInterface*)
{
    if (const SpineView v = spineViewOf(this))
        updateSpineControl(*v.spine->block<kBlockData>(), *v.spine->block<kBlockInputs>(),
                           spineLimbStateOf(*v.spine->block<kBlockFeedbackInputs>()), *block<kBlockInputs>(),
                           *block<kBlockOutputs>());
}

void SpineSupport::update(float, KR::InstanceDebugInterface*)
{
    if (const SpineView v = spineViewOf(this))
        updateSpineSupport(*v.spine->block<kBlockData>(), spineLimbStateOf(*v.spine->block<kBlockFeedbackInputs>()),
                           *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
}

void SpinePose::update(float, KR::InstanceDebugInterface*)
{
    if (const SpineView v = spineViewOf(this))
        updateSpinePose(*v.spine->block<kBlockData>(), spineLimbStateOf(*v.spine->block<kBlockFeedbackInputs>()),
                        *block<kBlockInputs>(), *block<kBlockOutputs>());
}

void SpineWrithe::setStartValues()
{
    SpineWritheData& data = *block<kBlockData>();
    // The constant gives the generator a defined start even without a network. It must come before
    // seedFromRoot, since seeding afterwards would overwrite what that call sets.
    startSpineWrithe(data, 0x5BD1E995u);
    if (MyNetwork* network = networkOf(this))
        seedFromRoot(data.random, *network);
}

void SpineWrithe::update(float dt, KR::InstanceDebugInterface*)
{
    if (const SpineView v = spineViewOf(this))
        updateSpineWrithe(*v.spine->block<kBlockData>(), spineLimbStateOf(*v.spine->block<kBlockFeedbackInputs>()),
                          *block<kBlockInputs>(), *block<kBlockData>(), *block<kBlockOutputs>(), dt);
}

void writheSlotsFrom(const WritheBehaviourData& b, WritheSlot slots[6])
{
    // The behaviour's per-limb runs: the weights with the pose's limb
    // weights and the bases with its end transforms (body order), the basis
    // flags in body order, and strength, amplitude and frequency grouped by
    // limb kind (arms, head, legs, spine), each kind's limbs side by side.
    using D = WritheBehaviourData;
    // Lists the floats in message order, so that index n stands for messageFloat(n + 6) and the
    // groups below can address them by arithmetic.
    static constexpr float D::*kRun[18] = {&D::messageFloat6, &D::messageFloat7, &D::messageFloat8, &D::messageFloat9,
        &D::messageFloat10, &D::messageFloat11, &D::messageFloat12, &D::messageFloat13, &D::messageFloat14,
        &D::messageFloat15, &D::messageFloat16, &D::messageFloat17, &D::messageFloat18, &D::messageFloat19,
        &D::messageFloat20, &D::messageFloat21, &D::messageFloat22, &D::messageFloat23};
    static constexpr bool D::*kFlags[6] = {&D::messageBool0, &D::messageBool1, &D::messageBool2, &D::messageBool3,
        &D::messageBool4, &D::messageBool5};
    struct Group
    {
        int32_t firstSlot, count, firstWord;
    };
    // Within a group the index is firstWord + field · count + j, with field 0 for strength, 1 for
    // amplitude and 2 for frequency. The second leg (j = 1, slot 4) reads 10, 12 and 14, which are
    // messageFloat16, 18 and 20. The groups take 6 + 3 + 6 + 3 = 18 entries, the whole run.
    constexpr Group groups[] = {{0, 2, 0}, {2, 1, 6}, {3, 2, 9}, {5, 1, 15}};
    for (int32_t i = 0; i < 6; ++i)
    {
        slots[i].weight = b.pose.limbWeights[i];
        slots[i].basis = b.pose.limbEndTransforms[i];
        slots[i].useBasis = b.*kFlags[i];
        slots[i].driveCompensationScale = b.unsetFloats0[i];
    }
    for (const Group& g : groups)
        for (int32_t j = 0; j < g.count; ++j)
        {
            WritheSlot& slot = slots[g.firstSlot + j];
            slot.strength = b.*kRun[g.firstWord + j];
            slot.amplitude = b.*kRun[g.firstWord + g.count + j];
            slot.frequency = b.*kRun[g.firstWord + 2 * g.count + j];
        }
}

// Rebuilds the slots from the behaviour's data on each update, so no slot state carries over.
// Without a behaviour or network the outputs are left alone.
void WritheBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    WritheBehaviour* behaviour = behaviourOf<WritheBehaviour>(m_owner);
    MyNetwork* network = networkOf(this);
    if (!behaviour || !network)
        return;
    WritheSlot slots[6];
    writheSlotsFrom(behaviour->getData(), slots);
    updateWritheInterface(*network->data(), slots, *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
