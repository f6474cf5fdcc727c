/*
 * Turns the head limb's state and the requests made of it into limb controls for the head, and
 * into translation and rotation requests that let the chest help. The free functions hold the
 * logic and work on plain blocks; the module methods at the end fetch those blocks through the
 * owner chain and call them. Head::update writes the strength values that the child modules read,
 * so it has to run before their updates. What a child's update leaves in its data block, such as
 * an offset, an amount or a demand, is what its feedback turns into requests. An early return
 * leaves the output block as it was on entry.
 */
#include "QMBipedBehaviours/HeadSpine/HeadLogic.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// Angles and quaternion vector parts shorter than this count as no rotation, which keeps the
// divisions by their length finite.
constexpr float kEpsilon = 1.1920929e-07f;

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The amount after fading by dt over fadeTime; a fade time of 0 (or less)
// ends it at once.
float faded(float amount, float dt, float fadeTime)
{
    // With dt 0.02 and a fade time of 0.2, an amount of 1 drops to 0.9 in one call and reaches 0
    // after about ten.
    return fadeTime > 0.0f ? clamp01(amount - dt / fadeTime) : 0.0f;
}

QMP::Vector3 withW(QMP::Vector3 v, float w)
{
    v.w = w;
    return v;
}

// `local` (in the limb root's frame) carried into the world by `rootTM`.
QMP::Matrix34 inWorld(const QMP::Matrix34& local, const QMP::Matrix34& rootTM)
{
    // The local transform comes first and the root second; the other order would apply the root's
    // rotation in the wrong frame.
    QMP::Matrix34 world;
    world.multiply(local, rootTM);
    return world;
}

QMP::Vector3 rotated(const QMP::Matrix34& m, QMP::Vector3 v)
{
    // rotateVector works in place, so the parameter is taken by value. The translation is left out
    // on purpose of this helper: it is for directions and rates, not for points.
    m.rotateVector(v);
    return v;
}

// The rotation of the chest that moves a point half a length up the neck by
// `offset`: cross(A, o) / |A|² with A = Y · 0.5 · ls; zero when A is.
QMP::Vector3 chestRotationFor(const QMP::Vector3& neckUp, float lengthScale, const QMP::Vector3& offset)
{
    // For a length scale of 1, a neck along y and an offset of 0.1 along x, A is (0, 0.5, 0) and
    // the result (0, 0, -0.2): 0.2 radians at half a unit of lever give 0.1 of movement. A part of
    // the offset that lies along the neck drops out of the cross product.
    const QMP::Vector3 a = neckUp * (0.5f * lengthScale);
    const float lengthSquared = a.magnitudeSquared();
    if (!(lengthSquared > 0.0f))
        return {};
    return a.cross(offset) * (1.0f / lengthSquared);
}

void buildPoseControl(const HeadData& head, const QMP::Matrix34& rootTM, const PoseData& pose, float importance,
                      LimbControl& control, float& outImportance)
{
    // The importance reads -1 while the control is being filled and gets its real value as the
    // last step. The other functions that build a control keep to the same order.
    outImportance = -1.0f;
    control.reinit(head.stiffness * pose.stiffnessScale, head.dampingRatio * pose.dampingScale,
                   head.driveCompensation * pose.driveCompensationScale);
    // The pose is stored relative to the neck root. Its target transform and both of its vectors
    // have to be brought into the world together, since the control mixes them with world
    // positions.
    const QMP::Matrix34 target = inWorld(pose.poseTransform, rootTM);
    control.setEndTargetPosition(target.translation, 1.0f, rotated(rootTM, pose.poseVectorA));
    control.setEndTargetOrientation(target, 1.0f, rotated(rootTM, pose.poseVectorB));
    control.setDampingScaleWeight(pose.extraScale);
    control.setJointControlScale(pose.jointControlScale);
    outImportance = importance;
}

} // namespace


// --- head ------------------------------------------------------------------

void startHead(const MyNetworkData& network, int32_t headIndex, HeadData& data)
{
    // Only the constant part of the block is set here; stiffness, damping ratio and compensation
    // come from updateHead. Head 0 gets network slot 2, the index into the per-limb tables, which
    // is separate from its index in the runtime body.
    data.timeScale = network.timeScale;
    data.lengthScale = network.lengthScale;
    data.massScale = network.massScale;
    data.limbIndex = headIndex + network.firstHeadLimbIndex;
    data.limbNetworkIndex = headIndex + 2;
    data.dodgeResponseWeight = 1.0f;
}

void updateHead(const MyNetworkData& network, const HeadInputs& inputs, HeadData& data)
{
    // Each reduction takes a share off the network's default: 0.25 leaves three quarters and 1
    // leaves nothing. They have to stay within 0 to 1 for the results to lie between zero and the
    // default.
    data.stiffness = (1.0f - inputs.strengthReduction) * network.defaultStrength;
    data.dampingRatio = (1.0f - inputs.dampingRatioReduction) * network.defaultDampingRatio;
    data.driveCompensation = (1.0f - inputs.compensationReduction) * network.defaultCompensation;
}

void feedbackHead(const HeadFeedbackInputs& state, HeadFeedbackOutputs& out)
{
    out.headPosition = state.endTM.translation;
    out.headPositionImportance = 1.0f;
    out.inContact = state.inContact;
    out.inContactImportance = 1.0f;
}

// --- support and pose ------------------------------------------------------

void updateHeadSupport(const MyNetworkData& network, const HeadData& head, const HeadInputs& headInputs,
                       const HeadFeedbackInputs& state, const HeadSupportInputs& inputs, HeadSupportOutputs& out)
{
    // The support amount is only a switch here. Once it is above 0 the control goes out with full
    // importance, however small the amount is.
    if (!(headInputs.supportAmount > 0.0f))
        return;
    out.limbControlImportance = -1.0f;
    out.limbControl.reinit(head.stiffness, head.dampingRatio, head.driveCompensation);
    // The clamp keeps the index inside the six entries, 0 to 5, that this code uses of the default
    // pose table.
    const int32_t slot = std::clamp(head.limbNetworkIndex, 0, 5);
    const QMP::Quat root = state.rootTM.toQuat();
    // Multiplying by the root's orientation on the left carries a pose given in the neck root's
    // frame into the world. The balance pose below needs the same step before the two can be
    // blended.
    QMP::Quat target = root * network.defaultPoseEndsRelativeToRoot[slot].toQuat();
    if (inputs.headOrientationImportance > 0.0f)
    {
        const QMP::Quat balance = root * inputs.headOrientation;
        QMP::Quat blended;
        // The importance of the balance pose serves as the blend parameter, so 0.25 asks for a
        // quarter of the way from the default pose to the balance pose. The dot product is the
        // cosine that slerp takes as its last argument.
        blended.slerp(target, balance, inputs.headOrientationImportance, target.dot(balance));
        target = blended;
    }
    out.limbControl.setEndTargetOrientation(target, 1.0f, QMP::Vector3());
    out.limbControl.setDampingScaleWeight(1.0f);
    out.limbControl.setAuxiliaryGain(0.5f);
    out.limbControlImportance = 1.0f;
}

void updateHeadPose(const HeadData& head, const HeadFeedbackInputs& state, const HeadPoseInputs& inputs,
                    HeadPoseOutputs& out)
{
    // A high-priority pose with importance 1 or more suppresses the ordinary one. At 0.6 both
    // controls are built, each with its own importance, and the merging is left to whoever reads
    // the outputs.
    if (inputs.highPriorityPoseImportance > 0.0f)
        buildPoseControl(head, state.rootTM, inputs.highPriorityPose, inputs.highPriorityPoseImportance,
                         out.highPriorityLimbControl, out.highPriorityLimbControlImportance);
    if (inputs.highPriorityPoseImportance < 1.0f && inputs.poseImportance > 0.0f)
        buildPoseControl(head, state.rootTM, inputs.pose, inputs.poseImportance, out.limbControl,
                         out.limbControlImportance);
}

// --- eyes ------------------------------------------------------------------

bool isTargetInView(const HeadFeedbackInputs& state, const QMP::Vector3& target, float narrowing, bool& ioInView)
{
    // The target is out of view while its direction lies within `limit` of the reversed cone axis.
    // The limit is 1.4 times as large once the target has been lost, so a target near the border
    // does not flicker: with an angle of 1 radian and no narrowing it is lost inside 1 radian of
    // that reversed axis and found again only beyond 1.4. `ioInView` is therefore both input and
    // result, and has to be kept from one call to the next.
    const QMP::Vector3 d = unitOr(target - state.endTM.translation);
    const QMP::Vector3& axis = state.reachLimit.frame.zAxis;
    float limit = state.reachLimit.angle * (1.0f - narrowing);
    if (!ioInView)
        limit *= 1.4f;
    ioInView = std::cos(limit) > -d.dot(axis);
    return ioInView;
}

void updateHeadEyes(const HeadData& head, const HeadFeedbackInputs& state, const HeadEyesInputs& inputs,
                    HeadEyesData& data, HeadEyesOutputs& out)
{
    const QMP::Vector3 p = state.endTM.translation;
    const QMP::Vector3 straightAhead = state.endTM.xAxis * (4.0f * head.lengthScale);
    const float importance = inputs.lookRequestImportance;
    // An offset of exactly zero stands for "not set yet" and is replaced at once. Otherwise the
    // look point drifts back to straight ahead by a tenth of the gap per update, or by a twentieth
    // at importance 0.5, and not at all at importance 1. The step counts updates and does not
    // depend on dt.
    if (data.lookOffset.magnitudeSquared() == 0.0f)
        data.lookOffset = straightAhead;
    else
        data.lookOffset = data.lookOffset + (straightAhead - data.lookOffset) * (0.1f * (1.0f - importance));

    if (importance != 0.0f)
    {
        const LookRequest& r = inputs.lookRequest;
        StiffnessDemand demand;
        // The returned factor is used as the share of the way to the target covered in this
        // update: 0.25 closes a quarter of the gap. The call also fills `demand`, whose y becomes
        // the importance of the request passed on below.
        const float f =
            computeResponseParameters(demand, 1.0f, r.urgency, 1.5f * head.stiffness * r.requestFactorA, 1.0f, 0.0f,
                                      1e7f);
        data.lookOffset = data.lookOffset + ((r.target - p) - data.lookOffset) * f;

        // Keep the look point inside the view cone, at the same distance.
        const QMP::Vector3 d = unitOr(data.lookOffset);
        const QMP::Vector3& axis = state.reachLimit.frame.zAxis;
        const float angle = state.reachLimit.angle;
        // Cosines fall as angles grow, so a smaller dot product means the direction lies outside
        // the cone. The offset is then turned back about the normal of the plane through axis and
        // direction. At 0.8 radians from the axis and a cone of 0.5, `turn` is 0.3 and the point
        // ends up on the border.
        if (d.dot(axis) < std::cos(angle))
        {
            const QMP::Vector3 c = axis.cross(d);
            const float sine = c.magnitude();
            // The cross product vanishes when the direction is exactly opposite the axis; a fixed
            // x axis then keeps the division from failing.
            const QMP::Vector3 n = sine == 0.0f ? QMP::Vector3(1.0f, 0.0f, 0.0f) : c * (1.0f / sine);
            const float theta = std::atan2(sine, d.dot(axis));
            const float turn = theta - angle;
            const float magnitude = std::fabs(turn);
            if (magnitude >= kEpsilon)
            {
                // The quaternion of rotation vector -turn·n.
                const float s = -std::sin(0.5f * magnitude) * (turn / magnitude);
                const QMP::Quat q(n.x * s, n.y * s, n.z * s, std::cos(0.5f * magnitude));
                data.lookOffset = q.rotateVector(data.lookOffset);
            }
        }

        // The test takes the requested target itself and not the smoothed and limited look point.
        // It runs only while there is a request, so the remembered view state is frozen in
        // between.
        if (isTargetInView(state, r.target, r.requestFactorC, data.targetInView))
        {
            out.lookRequest = r;
            out.lookRequestImportance = demand.y;
        }
    }

    // The offset is kept relative to the head, so adding the position here lets the look point
    // travel with the head. The range reaches one length scale beyond it: straight ahead at scale
    // 1 gives 4 + 1 = 5.
    data.focusPosition = withW(data.lookOffset + p, 0.0f);
    data.focusRange = data.lookOffset.magnitude() + head.lengthScale;
    out.focusPosition = data.focusPosition;
    out.focusPositionImportance = 1.0f;
    out.focusRange = data.focusRange;
    out.focusRangeImportance = 1.0f;
}

void feedbackHeadEyes(const HeadEyesData& data, HeadEyesFeedbackOutputs& out)
{
    out.focusPosition = data.focusPosition;
    out.focusPositionImportance = 1.0f;
    // A length below the smallest normal number would make the reciprocal overflow, so the x axis
    // stands in as the direction. The focus values are those of the last update.
    const float length = data.lookOffset.magnitude();
    out.focusDirection = length < kSmallestNormal ? QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f)
                                                  : withW(data.lookOffset * (1.0f / length), data.lookOffset.w);
    out.focusDirectionImportance = 1.0f;
    out.focusRange = data.focusRange;
    out.focusRangeImportance = 1.0f;
}

// --- point -----------------------------------------------------------------

void updateHeadPoint(const MyNetworkData& network, const HeadData& head, const HeadFeedbackInputs& state,
                     const HeadPointInputs& inputs, HeadPointData& data, HeadPointOutputs& out)
{
    // Cleared before any return, because feedbackHeadPoint takes a y of 0 to mean that there is
    // nothing to ask of the chest.
    data.demand.y = 0.0f;
    if (inputs.lookRequestImportance == 0.0f)
    {
        // The zero translation marks the frame as not set. The next feedback then copies the
        // head's actual transform into it, so a later request starts from where the head is and
        // not from an old target.
        data.pointTM.translation = QMP::Vector3();
        return;
    }
    const LookRequest& r = inputs.lookRequest;
    const float k = head.stiffness;
    const float f = computeResponseParameters(data.demand, inputs.lookRequestImportance, r.urgency, k,
                                              r.requestFactorB, 0.0f, network.defaultStrength * r.requestFactorA);
    if (f == 0.0f)
        return;

    // The direction is measured from where the head would be in its default pose on the current
    // neck root. Measured from the head itself, the target direction would shift with each
    // movement the control causes.
    const int32_t slot = std::clamp(head.limbNetworkIndex, 0, 5);
    QMP::Vector3 defaultEnd = network.defaultPoseEndsRelativeToRoot[slot].translation;
    state.rootTM.transformVector(defaultEnd);
    const QMP::Vector3 toTarget = r.target - defaultEnd;
    const float distance = toTarget.magnitude();
    const QMP::Vector3 u = distance > 0.0f ? toTarget * (1.0f / distance) : QMP::Vector3(1.0f, 0.0f, 0.0f);
    const QMP::Vector3& x = state.rootTM.xAxis;
    const QMP::Vector3& y = state.rootTM.yAxis;
    const QMP::Vector3& up = network.upDirection;
    // 1 with the neck upright, 0 when it is level or upside down. It decides below whether the
    // neck's y axis or the world's up direction guides the roll of the head.
    const float s = std::max(0.0f, y.dot(up));

    // Closer than a tenth of the length scale, a small change of position would swing the
    // direction widely, so the previous frame is kept as the target.
    if (distance > 0.1f * head.lengthScale)
    {
        QMP::Quat q;
        // The shortest rotation from the old x axis to the new direction is applied to the whole
        // frame, which keeps the roll continuous from step to step.
        q.forRotation(data.pointTM.xAxis, u);
        data.pointTM.xAxis = q.rotateVector(data.pointTM.xAxis);
        data.pointTM.yAxis = q.rotateVector(data.pointTM.yAxis);
        data.pointTM.zAxis = q.rotateVector(data.pointTM.zAxis);
        const QMP::Vector3 n = unitOr(y * s + up * (1.0f - s) + x * 0.2f);
        // The roll reference loses its meaning as it becomes parallel to the pointing direction.
        // At a dot product of 0.5 or less it counts fully, at 0.8 the weight is 0.4, and at 1 it
        // is 0, leaving only the y axis carried over from the last step.
        const float b = std::min(1.0f, 2.0f * (1.0f - std::fabs(n.dot(u))));
        const QMP::Vector3 hint = unitOr(data.pointTM.yAxis * (1.0f - b) + n * b);
        QMRU::GeomUtils::setTMFromXAxis(data.pointTM, u, hint, state.endTM.translation);
    }

    out.limbControlImportance = -1.0f;
    out.limbControl.reinit(k * data.demand.z, head.dampingRatio, head.driveCompensation);
    out.limbControl.setEndTargetOrientation(data.pointTM, 2.0f, QMP::Vector3());
    out.limbControl.setDampingScaleWeight(1.0f);
    out.limbControlImportance = f;
}

void feedbackHeadPoint(const MyNetworkData& network, const HeadData& head, const HeadFeedbackInputs& state,
                       const HeadPointInputs& inputs, HeadPointData& data, HeadPointFeedbackOutputs& out)
{
    // Seeding comes before the return below, so the frame is made ready even in steps without a
    // request.
    const QMP::Vector3& t = data.pointTM.translation;
    if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
        data.pointTM = state.endTM;
    if (data.demand.y == 0.0f)
        return;

    const int32_t slot = std::clamp(head.limbNetworkIndex, 0, 5);
    const QMP::Quat pointing = data.pointTM.toQuat();
    const QMP::Quat defaultPose = inWorld(network.defaultPoseEndsRelativeToRoot[slot], state.rootTM).toQuat();
    // The world rotation that leads from the default head pose to the pointing one. Requesting it
    // from the chest lets the body take over part of the turn.
    const QMP::Quat turn = pointing * defaultPose.conjugate();
    const QMP::Vector3 v(turn.x, turn.y, turn.z);
    const float length = v.magnitude();
    QMP::Vector3 r;
    // The vector part's length is the sine of half the angle and w its cosine. Without the split
    // by sign a turn of 270 degrees would stay that long: its w is about -0.707, and the second
    // branch yields -90 degrees instead. Too short a vector part has no usable axis, so the
    // division is skipped.
    if (length >= kEpsilon && std::fabs(turn.w) < 1.0f)
    {
        // The shorter arc, the angle in double precision.
        const double angle = turn.w >= 0.0f ? 2.0 * std::atan2(double(length), double(turn.w))
                                            : -2.0 * std::atan2(double(length), -double(turn.w));
        r = v * float(angle / double(length));
    }

    const LookRequest& request = inputs.lookRequest;
    out.rotationRequest = RotationRequest(r, head.timeScale);
    out.rotationRequest.requestAxis = QMP::Vector3(0.0f, 0.0f, 0.5f, 0.0f);
    out.rotationRequest.urgency = request.urgency;
    out.rotationRequest.requestFactorA = request.requestFactorA;
    out.rotationRequest.requestFactorB = request.requestFactorB;
    out.rotationRequestImportance = data.demand.y;
}

// --- avoid -----------------------------------------------------------------

void updateHeadAvoid(const HeadData& head, const HeadInputs& headInputs, const HeadFeedbackInputs& state,
                     const HeadAvoidInputs& inputs, HeadAvoidData& data, HeadAvoidOutputs& out, float dt)
{
    const float previous = data.avoidAmount;
    const float importance = inputs.avoidTargetImportance;
    data.avoidAmount = importance;
    if (!(importance > previous))
    {
        // A falling importance is followed smoothly.
        const float x = head.timeScale > 0.0f ? dt / head.timeScale : 0.0f;
        data.avoidAmount = previous + (importance - previous) / (1.0f + x + 0.5f * x * x);
        if (data.avoidAmount < 0.05f)
            return;
    }
    // Without a given distance, half a length scale is kept clear.
    data.safeDistance = inputs.safeDistanceImportance != 0.0f ? inputs.safeDistance : 0.5f * head.lengthScale;

    const SpatialTarget& target = inputs.avoidTarget;
    const QMP::Vector3 p = state.endTM.translation;
    // The depth is how far the head has come inside the safe distance, measured along the surface
    // normal. With a safe distance of 0.5 and the head 0.4 from the surface it is 0.1, and at
    // importance 1 the amount becomes 4 * 0.1 / 0.5 = 0.8. The factor of 4 gives the full amount
    // once a quarter of the distance is used up.
    const float depth = data.safeDistance - (p - target.position).dot(target.normal);
    // A safe distance of 0 leaves only the sign of the depth.
    data.avoidAmount = data.safeDistance > 0.0f ? clamp01(4.0f * depth * importance / data.safeDistance)
                                                : (depth > 0.0f && importance > 0.0f ? 1.0f : 0.0f);
    // For a head beyond the safe distance the depth is negative and this offset points at the
    // surface. It has no effect, as the amount is then 0, both as the control's importance and in
    // feedbackHeadAvoid.
    data.avoidOffset = withW(target.normal * depth, 0.0f);

    out.limbControlImportance = -1.0f;
    out.limbControl.reinit(head.stiffness, head.dampingRatio, head.driveCompensation);
    out.limbControl.setEndTargetPosition(p + data.avoidOffset, 1.0f, QMP::Vector3());
    out.limbControl.setDampingScaleWeight(1.0f);
    if (headInputs.chestInContact)
        out.limbControl.setSelfCollisionAmount(1.0f);
    out.limbControlImportance = data.avoidAmount;
}

void feedbackHeadAvoid(const HeadData& head, const HeadInputs& headInputs, const HeadFeedbackInputs& state,
                       const HeadAvoidData& data, HeadAvoidFeedbackOutputs& out)
{
    if (data.avoidAmount == 0.0f)
        return;
    QMP::Vector3 o = data.avoidOffset;
    if (headInputs.supportAmount > 0.0f && head.timeScale > 0.0f)
    {
        // Also hold back the neck's own motion, at most 4 ls/ts of it.
        QMP::Vector3 c = -state.rootPartState.pointVelocity;
        // With both scales at 1, a neck root moving at 10 is cut to 4, and the offset grows by 4 *
        // 0.2 = 0.8 against the motion. Without the cap a fast fall would drown out the avoid
        // offset.
        const float limit = 4.0f * head.lengthScale / head.timeScale;
        const float speed = c.magnitude();
        if (speed > limit)
            c = c * (limit / speed);
        o = o + c * (0.2f / head.timeScale);
    }
    const QMP::Vector3 colour(0.4f, 1.0f, 1.0f, 0.0f);
    out.translationRequest = TranslationRequest(o, head.timeScale);
    out.translationRequest.requestAxis = colour;
    // The same offset is requested twice, as a shift and as a rotation of the chest, and each gets
    // half the amount: 0.8 gives 0.4 for both.
    out.translationRequestImportance = 0.5f * data.avoidAmount;
    out.rotationRequest = RotationRequest(chestRotationFor(state.rootTM.yAxis, head.lengthScale, o), head.timeScale);
    out.rotationRequest.requestAxis = colour;
    out.rotationRequestImportance = 0.5f * data.avoidAmount;
}

// --- dodge -----------------------------------------------------------------

namespace {

void dodgeControl(const HeadData& head, const HeadFeedbackInputs& state, const HeadDodgeData& data,
                  HeadDodgeOutputs& out)
{
    // The target is taken from the current head position plus the stored offset, so it moves along
    // with the head in each step. The amount may exceed 1 and is capped before it scales the
    // response.
    out.limbControlImportance = -1.0f;
    out.limbControl.reinit(head.stiffness * data.demand.z, head.dampingRatio, head.driveCompensation);
    out.limbControl.setEndTargetPosition(state.endTM.translation + data.dodgeOffset, 2.0f, QMP::Vector3());
    out.limbControl.setDampingScaleWeight(1.0f);
    out.limbControlImportance = clamp01(data.dodgeResponse * std::min(1.0f, data.dodgeAmount));
}

} // namespace

void updateHeadDodge(const MyNetworkData& network, const HeadData& head, const HeadFeedbackInputs& state,
                     const HeadDodgeInputs& inputs, HeadDodgeData& data, HeadDodgeOutputs& out, float dt)
{
    const DodgeHazard& hazard = inputs.dodgeHazard;
    const float w = inputs.dodgeHazardImportance;
    const float a = data.dodgeAmount;
    // The hazard record is read for its fade time even at importance 0, so it still has to hold a
    // usable value then. Offset, response and demand stay as the last active step left them, and
    // the falling amount fades both the control and the chest requests.
    if (w == 0.0f)
    {
        // Fading out: keep moving toward the last offset.
        data.dodgeAmount = faded(a, dt, hazard.fadeTime);
        if (data.dodgeAmount != 0.0f)
            dodgeControl(head, state, data, out);
        return;
    }

    // A change of 1 takes half a time scale: with dt 0.02 and a scale of 1 the rate is 0.04.
    // Engaging jumps straight to 1 and then keeps adding, 1.04, 1.08 and so on. The surplus delays
    // the decline after the flag drops, while users of the amount cap it at 1.
    const float rate = head.timeScale > 0.0f ? dt / (0.5f * head.timeScale) : 1.0f;
    data.dodgeAmount = hazard.engageFlag > 0.5f ? std::max(1.0f, a + rate) : std::max(0.0f, a - rate);
    if (data.dodgeAmount == 0.0f)
        return;

    const QMP::Vector3 p = state.endTM.translation;
    const QMP::Vector3 neck = state.rootTM.translation;
    const QMP::Vector3 toHazard = hazard.position - neck;
    const float length = toHazard.magnitude();
    const QMP::Vector3 dir = length > 0.0f ? toHazard * (1.0f / length) : QMP::Vector3(1.0f, 0.0f, 0.0f);
    // The tiny addition keeps the division in the urgency defined when the hazard sits on the neck
    // root.
    const float distance = length > 0.0f ? length + 1e-10f : 1e-10f;
    // A hazard moving away from the neck needs no new dodge. The fade starts from `a`, the amount
    // of the previous step, which discards the change just made for the engage flag.
    if (dir.dot(hazard.velocity) > 0.0f)
    {
        data.dodgeAmount = faded(a, dt, hazard.fadeTime);
        return;
    }

    const float closing = -dir.dot(hazard.velocity);
    // The urgency grows with the square of the approach speed and falls with distance. At
    // importance 1 and scales of 1, a speed of 5 at a distance of 2 gives 12.5; twice the speed
    // gives 50.
    const float urgency = w * closing * closing * head.timeScale / (head.lengthScale * distance);
    data.dodgeResponse = computeResponseParameters(data.demand, std::min(1.0f, data.dodgeAmount), urgency,
                                                   head.stiffness, head.dodgeResponseWeight, network.minStiffness,
                                                   network.maxStrength);
    // No response ends the dodge at once, without a fade.
    if (data.dodgeResponse == 0.0f)
    {
        data.dodgeAmount = 0.0f;
        return;
    }

    // The point of the hazard's straight path nearest the middle of the neck,
    // no lower than that middle along the neck, a little behind the face.
    const QMP::Vector3 middle = (p + neck) * 0.5f;
    const QMP::Vector3 along = unitOr(hazard.velocity);
    const QMP::Vector3& y = state.rootTM.yAxis;
    // Projection onto the line of flight: for a hazard at (5, 0.1, 0) flying along -x and a neck
    // middle at the origin, the nearest point is (0, 0.1, 0).
    QMP::Vector3 nearest = hazard.position + along * (middle - hazard.position).dot(along);
    // The gap is taken before the nearest point is moved, so the two adjustments below alter only
    // the direction of the dodge and not its size.
    const float gap = (p - nearest).magnitude();
    const float below = (nearest - middle).dot(y);
    // Raising a low point to the height of the middle removes the upward part of the push, so the
    // head is not driven along its own neck.
    if (below < 0.0f)
        nearest = nearest - y * below;
    // For a path straight through the middle this shift also leaves a direction to move in, along
    // the face's forward axis.
    nearest = nearest - state.endTM.xAxis * (0.05f * head.lengthScale);

    // How deep the hazard's radius reaches past the head position: a radius of 0.3 and a gap of
    // 0.1 ask for 0.2. At zero or below the path misses, and the dodge fades.
    const float clearance = hazard.radius - gap;
    data.dodgeOffset = withW(unitOr(middle - nearest) * clearance, 0.0f);
    if (clearance <= 0.0f)
    {
        data.dodgeAmount = faded(a, dt, hazard.fadeTime);
        return;
    }
    dodgeControl(head, state, data, out);
}

void feedbackHeadDodge(const HeadData& head, const HeadFeedbackInputs& state, const HeadDodgeData& data,
                       HeadDodgeFeedbackOutputs& out)
{
    // Uses the demand and the amount left by updateHeadDodge, so the requests weaken together with
    // the fading control. Both chest requests carry the full value, unlike the halves in
    // feedbackHeadAvoid.
    const float s = data.demand.y * std::min(1.0f, data.dodgeAmount);
    if (s == 0.0f)
        return;
    const QMP::Vector3& y = state.rootTM.yAxis;
    // The part along the neck counts one and a half times.
    const QMP::Vector3 o = data.dodgeOffset + y * (0.5f * data.dodgeOffset.dot(y));
    const QMP::Vector3 colour(1.0f, 0.9f, 0.0f, 0.0f);
    out.translationRequest = TranslationRequest(o, head.timeScale);
    out.translationRequest.requestAxis = colour;
    out.translationRequest.urgency = data.demand.x;
    out.translationRequest.requestFactorA = 2.0f;
    out.translationRequestImportance = s;
    out.rotationRequest = RotationRequest(chestRotationFor(y, head.lengthScale, o), head.timeScale);
    out.rotationRequest.requestAxis = colour;
    out.rotationRequest.urgency = data.demand.x;
    out.rotationRequest.requestFactorA = 2.0f;
    out.rotationRequestImportance = s;
}

// ---------------------------------------------------------------------------
// Module entry points: the head's records through the owner chain.

namespace {

MyNetwork* rootOf(SR::Module* head)
{
    return head ? static_cast<MyNetwork*>(head->getOwner()) : nullptr;
}

const MyNetworkData* networkDataOf(SR::Module* head)
{
    // A missing head or root gives null, which the callers below take as a reason to do nothing.
    MyNetwork* root = rootOf(head);
    return root ? root->data() : nullptr;
}

} // namespace

void Head::setStartValues()
{
    if (const MyNetworkData* network = networkDataOf(this))
        startHead(*network, 0, *block<kBlockData>());
}

void Head::update(float, KR::InstanceDebugInterface*)
{
    if (const MyNetworkData* network = networkDataOf(this))
        updateHead(*network, *block<kBlockInputs>(), *block<kBlockData>());
}

void Head::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackHead(*block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

void HeadSupport::update(float, KR::InstanceDebugInterface*)
{
    // The cast is unchecked, so these child modules have to be owned by a Head. The head's own
    // inputs and feedback inputs are read directly from its blocks and not copied into the
    // child's.
    auto* head = static_cast<Head*>(m_owner);
    const MyNetworkData* network = networkDataOf(head);
    if (!network)
        return;
    updateHeadSupport(*network, *head->block<kBlockData>(), *head->block<kBlockInputs>(),
                      *head->block<kBlockFeedbackInputs>(), *block<kBlockInputs>(), *block<kBlockOutputs>());
}

void HeadPose::update(float, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    updateHeadPose(*head->block<kBlockData>(), *head->block<kBlockFeedbackInputs>(), *block<kBlockInputs>(),
                   *block<kBlockOutputs>());
}

void HeadEyes::update(float, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    updateHeadEyes(*head->block<kBlockData>(), *head->block<kBlockFeedbackInputs>(), *block<kBlockInputs>(),
                   *block<kBlockData>(), *block<kBlockOutputs>());
}

void HeadEyes::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackHeadEyes(*block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

void HeadPoint::update(float, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    const MyNetworkData* network = networkDataOf(head);
    if (!network)
        return;
    updateHeadPoint(*network, *head->block<kBlockData>(), *head->block<kBlockFeedbackInputs>(),
                    *block<kBlockInputs>(), *block<kBlockData>(), *block<kBlockOutputs>());
}

void HeadPoint::feedback(float, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    const MyNetworkData* network = networkDataOf(head);
    if (!network)
        return;
    // The data block is passed as writable because the feedback may seed the pointing frame that
    // the next update turns.
    feedbackHeadPoint(*network, *head->block<kBlockData>(), *head->block<kBlockFeedbackInputs>(),
                      *block<kBlockInputs>(), *block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

void HeadAvoid::update(float dt, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    updateHeadAvoid(*head->block<kBlockData>(), *head->block<kBlockInputs>(), *head->block<kBlockFeedbackInputs>(),
                    *block<kBlockInputs>(), *block<kBlockData>(), *block<kBlockOutputs>(), dt);
}

void HeadAvoid::feedback(float, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    feedbackHeadAvoid(*head->block<kBlockData>(), *head->block<kBlockInputs>(), *head->block<kBlockFeedbackInputs>(),
                      *block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

void HeadDodge::update(float dt, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    const MyNetworkData* network = networkDataOf(head);
    if (!network)
        return;
    updateHeadDodge(*network, *head->block<kBlockData>(), *head->block<kBlockFeedbackInputs>(),
                    *block<kBlockInputs>(), *block<kBlockData>(), *block<kBlockOutputs>(), dt);
}

void HeadDodge::feedback(float, KR::InstanceDebugInterface*)
{
    auto* head = static_cast<Head*>(m_owner);
    feedbackHeadDodge(*head->block<kBlockData>(), *head->block<kBlockFeedbackInputs>(), *block<kBlockData>(),
                      *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
