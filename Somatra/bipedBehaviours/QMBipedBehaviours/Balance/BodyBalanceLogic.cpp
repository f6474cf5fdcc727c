/*
 * Keeps a body upright over its supporting limbs: the feedback pass finds the support point and
 * the ground's motion, and the update turns them into pelvis, chest and spine targets, support
 * strengths and step requests. BodyBalanceData carries state between the two: feedback places the
 * support point with the weights the last update left, and update reads the frames, lean direction
 * and contact centre that feedback stored. The body frame's feedback separately estimates the
 * chest's and body's motion. The module methods at the end fetch the blocks, with the body frame's
 * inputs and the root network's data as shared context.
 */
#include "QMBipedBehaviours/Balance/BodyBalanceLogic.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/SupportPolygon.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMP/SmoothCD.h"
#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// Rotations smaller than this are treated as none, because the conversions below divide by the
// size of the rotation.
constexpr float kRotationEpsilon = 1.1920929e-7f;
constexpr float kDegreesToRadians = 0.01745329f;


// unitAxis must have unit length, or the wrong amount is taken away. With v = (1, 2, 0) and the
// axis (0, 1, 0) the result is (1, 0, 0).
QMP::Vector3 withoutComponent(const QMP::Vector3& v, const QMP::Vector3& unitAxis)
{
    return v - unitAxis * v.dot(unitAxis);
}

// An exact comparison without tolerance: a desired velocity of 0.0001 already counts as a wish to
// move and makes the update want a step.
bool isZero(const QMP::Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// v in the frame's axes: v.x X + v.y Y + v.z Z.
QMP::Vector3 inAxes(const QMP::Vector3& v, const QMP::Matrix34& frame)
{
    return frame.xAxis * v.x + frame.yAxis * v.y + frame.zAxis * v.z;
}

// The rotation of `local` expressed in the frame's axes (row i = local row i
// in the frame's axes), with a zero translation.
QMP::Matrix34 rotationInAxes(const QMP::Matrix34& local, const QMP::Matrix34& frame)
{
    QMP::Matrix34 m;
    m.xAxis = inAxes(local.xAxis, frame);
    m.yAxis = inAxes(local.yAxis, frame);
    m.zAxis = inAxes(local.zAxis, frame);
    m.translation = QMP::Vector3();
    return m;
}

// `local` placed on the frame: rotation and translation both in its axes.
QMP::Matrix34 placeOn(const QMP::Matrix34& local, const QMP::Matrix34& frame)
{
    QMP::Matrix34 m = rotationInAxes(local, frame);
    m.translation = frame.translation + inAxes(local.translation, frame);
    return m;
}

// The limit on an angle's side, as a magnitude: the balance interface hands
// the negative side's limit over as the (negative) angle itself, so a turn
// of -0.1 against -0.5 is a fifth of the way there, not past it.
float angleLimit(float angle, float negativeLimit, float positiveLimit)
{
    return std::fabs(angle <= 0.0f ? negativeLimit : positiveLimit);
}

// The share of the allowed turn that is used up, where 1 is exactly at the limit: 0.3 against a
// positive limit of 0.2 gives 1.5. The large value for a side without room dominates the total in
// trackBalancePose, so the other axes are then pulled back almost to zero as well.
float normalisedAngle(float angle, float negativeLimit, float positiveLimit)
{
    const float limit = angleLimit(angle, negativeLimit, positiveLimit);
    if (limit > 0.0f)
        return std::fabs(angle) / limit;
    // No room at all on that side: any turn is far past the limit.
    return angle == 0.0f ? 0.0f : 1.0e6f;
}

// Zero counts as positive, which does no harm where the result is multiplied by a magnitude that
// is zero too.
float signOf(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

} // namespace

// Axis times angle in radians, the form in which the pose rotation is smoothed component by
// component. It expects a unit quaternion. A quarter turn about y, with y = w = 0.7071, gives (0,
// 1.571, 0).
QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    QMP::Quat p = q;
    const float s = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // No axis can be read from a vanishing vector part, and dividing by s would blow up.
    if (s < kRotationEpsilon || std::fabs(p.w) >= 1.0f)
        return QMP::Vector3();
    // q and -q are the same rotation; the one with w not below zero gives the angle of at most
    // half a turn, so smoothing takes the short way round.
    if (p.w < 0.0f)
        p = -p;
    const float angle = 2.0f * std::atan2(s, p.w);
    return QMP::Vector3(p.x, p.y, p.z) * (angle / s);
}

// The inverse of rotationVectorOf for angles up to half a turn. The length of r is the angle, so
// the sine of the half angle is divided by it to scale r into the quaternion's vector part.
QMP::Quat quatOfRotationVector(const QMP::Vector3& r)
{
    const float angle = r.magnitude();
    if (angle < kRotationEpsilon)
        return QMP::Quat::identity();
    const QMP::Vector3 axis = r * (std::sin(0.5f * angle) / angle);
    return QMP::Quat(axis.x, axis.y, axis.z, std::cos(0.5f * angle));
}

// Turns about x first, then y, then z, with the axes stored as rows. It must stay the counterpart
// of toEulerXYZ, because trackBalancePose takes a pose apart with that, scales the angles and
// rebuilds it here. The translation is not set, so the caller copies just the three axes.
QMP::Matrix34 matrixFromEulerXYZ(const QMP::Vector3& angles)
{
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    QMP::Matrix34 m;
    m.xAxis = QMP::Vector3(cy * cz, cy * sz, -sy);
    m.yAxis = QMP::Vector3(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy);
    m.zAxis = QMP::Vector3(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy);
    return m;
}

// Keeps the margin above zero, since it is a divisor in calcBalanceAmountAt and part of the
// divisors for the lean. With a length scale of 1, a margin of 0 or -0.2 becomes 0.000001.
float usableSupportMargin(float supportMargin, float lengthScale)
{
    const float smallest = 1.0e-6f * (lengthScale > 0.0f ? lengthScale : 1.0f);
    return supportMargin > smallest ? supportMargin : smallest;
}

// Legs use slots 0 and 1 and arms slots 2 and 3, whatever the number of legs, and this layout
// holds for the per-limb arrays throughout. The return value is the end of the slot range to loop
// over: with two legs and two arms it is 2 while the arms neither support nor step, and 4 as soon
// as they do either.
uint32_t setSupportAndStepEnabledOnLimbs(BodyBalanceData& data, const BodyBalanceInputs& inputs,
                                         const MyNetworkData& network)
{
    const uint32_t numLegs = std::min(network.numLegs, 2u);
    const uint32_t numArms = std::min(network.numArms, 2u);
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        data.supportEnabled[i] = inputs.supportWithLegs ? 1.0f : 0.0f;
        data.stepEnabled[i] = inputs.stepWithLegs ? 1.0f : 0.0f;
    }
    for (uint32_t j = 0; j < numArms; ++j)
    {
        data.supportEnabled[2 + j] = inputs.supportWithArms ? 1.0f : 0.0f;
        data.stepEnabled[2 + j] = inputs.stepWithArms ? 1.0f : 0.0f;
    }
    // Arm flags were still written above, so arms that have just been released read as zero in
    // loops that run over all four slots.
    if (!inputs.supportWithArms && !inputs.stepWithArms)
        return numLegs;
    return 2 + numArms;
}

// Sets the neutral state: identity frames, full balance and strength, and down along gravity. The
// two first-time flags make the first feedback take its support point and facing directly, and the
// first update take its strengths without smoothing.
void startBodyBalance(BodyBalanceData& data, const MyNetworkData& network)
{
    data.balanceFrame = QMP::Matrix34::identity();
    data.supportFrame = QMP::Matrix34::identity();
    data.poseTM = QMP::Matrix34::identity();
    data.balanceDown = network.gravityDirection;
    data.groundNormal = network.upDirection;
    data.balanceAmount = 1.0f;
    for (float& s : data.supportStrengths)
        s = 1.0f;
    data.firstFeedback = true;
    data.poseTrackingStarted = false;
    data.stepWanted = false;
    data.firstUpdate = true;
}

// ---------------------------------------------------------------------------
// Feedback: support point, balance frame, ground motion

void bodyBalanceFeedback(BodyBalanceData& data, const BodyBalanceInputs& inputs,
                         const BodyBalanceFeedbackInputs& fb, const BodyBalanceContext& context,
                         BodyBalanceFeedbackOutputs& outputs, float dt)
{
    const MyNetworkData& network = context.network;
    const BodyFrameFeedbackInputs& body = context.body;
    const BalanceParameters& P = inputs.balanceParameters;
    const QMP::Vector3& up = network.upDirection;
    const float timeScale = network.timeScale;
    const float lengthScale = network.lengthScale;

    // Refreshed here as well as in the update, because the loops below filter on supportEnabled
    // and the inputs may have changed since.
    const uint32_t count = setSupportAndStepEnabledOnLimbs(data, inputs, network);
    // Taken before the frame is overwritten further down; the support velocity is the difference
    // between the two points.
    const QMP::Vector3 oldSupportPoint = data.balanceFrame.translation;

    data.someLimbStepping = false;
    for (uint32_t i = 0; i < count; ++i)
        data.someLimbStepping = data.someLimbStepping || fb.isStepping[i];

    // The support point.
    QMP::Vector3 point;
    // As long as no facing has been found, the point comes straight from the body frame's leg
    // centre, or from the leg end transform when that centre carries no importance.
    if (data.firstFeedback)
    {
        point = body.legSupportCentreImportance != 0.0f ? body.legSupportCentre : body.legEndTM.translation;
        data.contactCentre = point;
    }
    else
    {
        float total = 0.0f;
        for (uint32_t i = 0; i < count; ++i)
            total += data.supportPointWeights[i] * data.supportWeights[i];
        // The mean of the limb ends, weighted by what the last update stored. With point weights
        // of 1 and support weights of 1 and 0.25, ends at 0 and 0.4 along an axis give 0.1 / 1.25
        // = 0.08. If the weights all but vanish, as after an update that gave up balancing, the
        // body frame's centres serve instead, chosen by which limbs are meant to support.
        if (total > 1.0e-5f)
        {
            float lowest = lengthScale * 9999999.0f;
            for (uint32_t i = 0; i < count; ++i)
                if (data.supportEnabled[i] > 0.0f)
                {
                    const QMP::Vector3& end = fb.endTMs[i].translation;
                    point = point + end * (data.supportPointWeights[i] * data.supportWeights[i]);
                    lowest = std::min(lowest, end.dot(up));
                }
            point = point * (1.0f / total);
            // Moves the point along up to the height of the lowest supporting end, so a foot on a
            // step does not raise the support above the other foot.
            point = point + up * (lowest - point.dot(up));
        }
        else if (inputs.supportWithLegs && inputs.supportWithArms)
            point = body.supportCentreImportance > 0.0f ? body.supportCentre : body.limbEndTM.translation;
        else if (!inputs.supportWithArms)
            point = body.legSupportCentreImportance > 0.0f ? body.legSupportCentre : body.legEndTM.translation;
        else
            point = body.armSupportCentreImportance > 0.0f ? body.armSupportCentre : body.armEndTM.translation;
    }

    // The contacts under the supporting limbs.
    QMP::Vector3 touchVelocity;
    // Velocity, normal and position are averaged with the same weights, so they describe the same
    // mixture of contacts.
    QMP::Vector3 normalSum;
    QMP::Vector3 contactSum;
    float contactWeight = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (data.supportEnabled[i] == 0.0f || !(fb.endContactsImportance[i] > 0.0f) || !fb.endContacts[i].inContact)
            continue;
        // The tiny addition keeps a very small weight usable as a divisor, while a weight of
        // exactly zero stays zero and leaves its contact out.
        float w = data.supportWeights[i];
        if (w > 0.0f)
            w += 1.0e-8f;
        touchVelocity = touchVelocity + fb.endContacts[i].touchedVelocity * w;
        normalSum = normalSum + fb.endContacts[i].normal * w;
        contactSum = contactSum + fb.endTMs[i].translation * w;
        contactWeight += w;
    }
    if (contactWeight > 0.0f)
    {
        touchVelocity = touchVelocity * (1.0f / contactWeight);
        data.contactCentre = contactSum * (1.0f / contactWeight);
        // The sum needs no division by the weight, as only its direction matters.
        data.groundNormal = unitOr(normalSum, kXAxis);
    }
    else
    {
        // Without a weighted contact the ground counts as level and at rest, and the support point
        // stands in as the centre the update leans about.
        data.groundNormal = up;
        data.contactCentre = point;
        touchVelocity = QMP::Vector3();
    }

    // Ground motion. A step without time has no acceleration.
    const QMP::Vector3 rawAcceleration =
        dt > 0.0f ? (touchVelocity - data.rawGroundVelocity) * (1.0f / dt) : QMP::Vector3();
    // Stored unsmoothed for the next difference; differencing the smoothed velocity would delay
    // the acceleration by the filter twice.
    data.rawGroundVelocity = touchVelocity;
    // On the first feedback the body is taken to move with the ground, so no velocity error tilts
    // the lean at the start.
    data.comVelocity = data.firstFeedback ? touchVelocity : body.bodyDynamicState.getVelocity();
    QMP::SmoothCD(data.groundVelocity, data.groundVelocityRate, dt, touchVelocity, timeScale * 0.05f);
    QMP::SmoothCD(data.groundAcceleration, data.groundAccelerationRate, dt, rawAcceleration, timeScale * 0.05f);

    // The leaning down direction: apparent gravity on the accelerating
    // ground, leaned against the velocity error.
    QMP::Vector3 down = network.gravity - withoutComponent(data.groundAcceleration, network.gravityDirection);
    // During a step with no desired velocity the velocity error is ignored, so the balance frame
    // does not lean against the motion of the step itself.
    const float o = (data.someLimbStepping && isZero(P.desiredVelocity)) ? 0.0f : 1.0f;
    down = down + ((data.comVelocity - data.groundVelocity) * o - P.desiredVelocity)
                      * (network.gravityMagnitude * P.velocityLeanGain);
    // On ground accelerating forward at 2 under a gravity of 9.81, down points 2 backward for 9.81
    // downward, so the body leans about 11.5 degrees forward. A centre of mass moving faster than
    // the ground tilts it back, and a desired velocity tilts it toward that velocity.
    data.balanceDown = unitOr(down, kXAxis);
    data.relativeComVelocity = withoutComponent(data.comVelocity - data.groundVelocity, data.balanceDown);

    // The facing direction.
    QMP::Vector3 f;
    // With hands and feet both supporting, the body faces from the feet toward the hands.
    // Otherwise the y axes of the limb ends are summed by load, where the floor of 0.1 keeps an
    // unloaded but enabled limb in the sum.
    if (!data.firstFeedback && inputs.supportWithLegs && inputs.supportWithArms
        && body.armSupportCentreImportance > 0.0f && body.legSupportCentreImportance > 0.0f)
        f = body.armSupportCentre - body.legSupportCentre;
    else if (!data.firstFeedback)
    {
        for (uint32_t i = 0; i < count; ++i)
            f = f + fb.endTMs[i].yAxis * (data.supportEnabled[i] * std::max(fb.endSupportAmounts[i], 0.1f));
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            f = f + fb.endTMs[i].yAxis;
    }
    const QMP::Vector3 v = data.relativeComVelocity;
    // Motion turns the facing once it exceeds half a length unit per time unit and points forward.
    // With both scales 1, a speed of 1 adds a vector of length 2, which outweighs a single fully
    // loaded foot. Backward motion is left out, so stepping back does not turn the body round.
    const float s = lengthScale / timeScale * 0.5f;
    if (v.magnitude() > s && v.dot(data.balanceFrame.xAxis) > 0.0f)
        f = f + v * (1.0f / s);
    f = withoutComponent(f, data.balanceDown);
    // Tested before the fallback axis is put in, because afterwards a missing direction could not
    // be told from a real one.
    const bool facingFound = f.magnitude() >= kSmallestNormal;
    f = unitOr(f, kXAxis);

    QMP::Vector3 x = data.balanceFrame.xAxis;
    // The first facing found is taken at once. Without one the flag stays set, so the next
    // feedback is again treated as the first.
    if (data.firstFeedback && facingFound)
    {
        data.firstFeedback = false;
        x = f;
    }
    else
    {
        QMP::Vector3 target;
        if (data.someLimbStepping && !isZero(data.comVelocity))
        {
            // While stepping, the facing target is the line of the body's motion along the ground;
            // the sign of stepDirectionThreshold selects its sense.
            const QMP::Vector3 motion = withoutComponent(unitOr(data.comVelocity, kXAxis), up);
            target = P.stepDirectionThreshold < 0.0f ? motion : -motion;
        }
        else
        {
            QMP::Quat q;
            q.forRotation(x, f);
            // The bounds on w keep acos inside its domain, since rounding can push w slightly past
            // 1 and would yield NaN.
            const float angle = q.w <= -1.0f ? 3.14159265f : (q.w >= 1.0f ? 0.0f : 2.0f * std::acos(q.w));
            // The lean limit also caps how far ahead of the current axis the target may lie. With
            // 30 degrees and a wanted turn of 90, the target is 30 degrees on from x, and
            // smoothing then covers part of that. A negative limit is treated as zero and leaves
            // the target at x.
            const float maxAngle = P.maxLeanAngle * kDegreesToRadians;
            if (angle > maxAngle)
            {
                const QMP::Vector3 axis = unitOr(QMP::Vector3(q.x, q.y, q.z), kXAxis);
                q = quatOfRotationVector(axis * std::max(maxAngle, 0.0f));
            }
            target = q.rotateVector(x);
        }
        // Smoothing by component does not keep x at unit length or square to the up axis, which is
        // why both are restored below.
        QMP::SmoothCD(x, data.forwardRate, dt, target, timeScale * 0.5f);
    }

    // The balance frame's axes and the offsets of the support point.
    const QMP::Vector3 y = -data.balanceDown;
    x = unitOr(withoutComponent(x, y), kXAxis);
    const QMP::Vector3 z = x.cross(y);
    point = point + x * P.supportPointForwardOffset + z * P.supportPointSideOffset;
    // The tracked pose shifts the support point sideways and forward but not in height, as the
    // update applies the height to the pelvis. poseTrackingStarted is set just on the limited path
    // of trackBalancePose, so an unlimited pose does not shift the point.
    if (inputs.balancePoseTMImportance > 0.0f && data.poseTrackingStarted)
        point = point + x * data.poseTM.translation.x + z * data.poseTM.translation.z;
    data.balanceFrame.xAxis = x;
    data.balanceFrame.yAxis = y;
    data.balanceFrame.zAxis = z;
    data.balanceFrame.translation = point;

    // Shares its origin and forward direction with the balance frame but is built on the true up
    // instead of the leaning one; the update measures feet and extents in it.
    QMRU::GeomUtils::calcTMFromYAxisNegZ(data.supportFrame, up, x, point);

    // What the network reads.
    if (data.balanceAmount > 0.0f || fb.supportForced)
    {
        outputs.supportTM = data.supportFrame;
        outputs.supportTMImportance = 1.0f;
        outputs.supportVelocity = dt > 0.0f ? (point - oldSupportPoint) * (1.0f / dt) : QMP::Vector3();
        outputs.supportVelocityImportance = 1.0f;
    }
    // The highest load on a supporting limb scales what is reported: a balance amount of 0.8 with
    // the best foot at half load gives 0.4. Forced support counts as full load.
    float h = 0.0f;
    if (fb.supportForced)
        h = 1.0f;
    else if (data.balanceAmount > 0.0f)
        for (uint32_t i = 0; i < 4; ++i)
            if (data.supportEnabled[i] > 0.0f)
                h = std::max(h, fb.endSupportAmounts[i]);
    outputs.balanceAmount = data.balanceAmount * h;
    outputs.balanceAmountImportance = 1.0f;
}

// ---------------------------------------------------------------------------
// Update

float calcBalanceAmountAt(const QMP::Vector3& com, const SupportPolygonShape& polygon, const MyNetworkData& network,
                          const BodyBalanceData& data, const BalanceParameters& parameters, const QMP::Vector3& v)
{
    // Projects the centre of mass along v onto the plane through the support point and rates its
    // distance to the support polygon. v is meant to have unit length, as the height below is read
    // from a dot product with it. The result is not clamped: the update compares one result with 1
    // and clamps the other.
    const float lengthScale = network.lengthScale;
    const QMP::Vector3& S = data.balanceFrame.translation;
    const QMP::Vector3 o = com - S;
    const float vv = v.dot(v);
    if (!(vv > 0.0f))
        return 0.0f;
    const QMP::Vector3 projected = S + o - v * (o.dot(v) / vv);
    // Fades balance out for a body that is nearly down. With a length scale of 1, a centre of mass
    // 0.2 above the support gives 0, 0.25 gives 0.5, and 0.3 or more gives 1.
    const float heightFactor = clamp01((o.dot(v) - 0.2f * lengthScale) / (0.1f * lengthScale));
    const float margin = usableSupportMargin(parameters.supportMargin, lengthScale);
    const QMP::Vector3 along = v * (1.0f / std::sqrt(vv));
    const float r = getDistanceToPolygon(polygon, projected, along, margin * 0.5f, nullptr);
    // A distance of zero rates 1, a positive one lowers the rating and a negative one raises it
    // four times as steeply. With a margin of 0.1, a distance of 0.1 gives 0.5 and one of -0.05
    // gives 2.
    return heightFactor * (1.0f - r / (r > 0.0f ? 2.0f * margin : 0.5f * margin));
}

namespace {

// Step 2: the balance pose, tracked and limited when the limits are on.
void trackBalancePose(BodyBalanceData& data, const BodyBalanceInputs& inputs, const BodyBalanceFeedbackInputs& fb,
                      const BodyBalanceContext& context, float dt)
{
    // Writes poseTM, which the update places the pelvis and spine with, so it has to run before
    // those targets are built. posePosition and poseRotation hold the tracked state apart from the
    // limited result.
    const MyNetworkData& network = context.network;
    const QMP::Vector3 targetRotation = rotationVectorOf(inputs.balancePoseTM.toQuat());
    if (!inputs.poseLimits.enabled)
    {
        // The tracked state follows along at rest, so limits that are switched on again later
        // carry on from this pose rather than from a stale one.
        data.poseTM = inputs.balancePoseTM;
        data.posePosition = inputs.balancePoseTM.translation;
        data.poseRotation = targetRotation;
        data.poseVelocity = QMP::Vector3();
        data.poseRotationRate = QMP::Vector3();
        return;
    }

    if (!data.poseTrackingStarted)
    {
        // Start from the body's own pelvis so that the target does not jump.
        data.poseTrackingStarted = true;
        const QMP::Matrix34& M = data.balanceFrame;
        const QMP::Matrix34& T = context.body.pelvisTM;
        const QMP::Vector3 d = T.translation - M.translation;
        // Dot products with the balance frame's axes express the pelvis in that frame, the space
        // in which the pose target is given. It is the inverse of inAxes.
        data.posePosition = QMP::Vector3(d.dot(M.xAxis), d.dot(M.yAxis), d.dot(M.zAxis));
        QMP::Matrix34 relative;
        relative.xAxis = QMP::Vector3(T.xAxis.dot(M.xAxis), T.xAxis.dot(M.yAxis), T.xAxis.dot(M.zAxis));
        relative.yAxis = QMP::Vector3(T.yAxis.dot(M.xAxis), T.yAxis.dot(M.yAxis), T.yAxis.dot(M.zAxis));
        relative.zAxis = QMP::Vector3(T.zAxis.dot(M.xAxis), T.zAxis.dot(M.yAxis), T.zAxis.dot(M.zAxis));
        data.poseRotation = rotationVectorOf(relative.toQuat());
        data.poseVelocity = QMP::Vector3();
        data.poseRotationRate = QMP::Vector3();
        data.initialPosePosition = data.posePosition;
    }

    // Translation: toward the target at no more than half of gravity, braked
    // in time to stop there.
    if (dt > 0.0f)
    {
        const float maxA = network.gravityMagnitude * 0.5f;
        const QMP::Vector3 d = inputs.balancePoseTM.translation - data.posePosition;
        const float dist = d.magnitude();
        const QMP::Vector3 dir = dist > 0.0f ? d * (1.0f / dist) : kXAxis;
        // The velocity that would reach the target within this one step; the braking rule and the
        // acceleration limit below cut it down.
        QMP::Vector3 desired = d * (1.0f / dt);
        const float s = data.poseVelocity.dot(dir);
        // Braking begins at twice the bare stopping distance. With maxA = 4.905, a speed of 1 and
        // 0.1 left to go, 0.49 is below 1, so the wanted speed drops to 0.49. The change made in
        // one step is still limited to maxA * dt.
        if (s > 0.0f && s > maxA * dist / s)
            desired = desired + dir * (maxA * dist / s - desired.dot(dir));
        QMP::Vector3 dv = desired - data.poseVelocity;
        const float dvLength = dv.magnitude();
        if (dvLength > maxA * dt)
            dv = dv * (maxA * dt / dvLength);
        data.poseVelocity = data.poseVelocity + dv;
        data.posePosition = data.posePosition + data.poseVelocity * dt;
    }

    QMP::SmoothCD(data.poseRotation, data.poseRotationRate, dt, targetRotation, inputs.poseLimits.smoothingTime);
    data.poseTM = QMP::Matrix34::createFromQuat(quatOfRotationVector(data.poseRotation), data.posePosition);

    // Limits: the normalised angles, height and leg-solve term share one
    // budget; past it, all are pulled back in proportion.
    const BalancePoseLimits& L = inputs.poseLimits;
    const QMP::Vector3 e = data.poseTM.toEulerXYZ();
    const float h = data.poseTM.translation.y;
    float nx = normalisedAngle(e.x, L.minRotationX, L.maxRotationX);
    float ny = normalisedAngle(e.y, L.minRotationY, L.maxRotationY);
    float nz = normalisedAngle(e.z, L.minRotationZ, L.maxRotationZ);
    const float range = L.maxHeight - L.minHeight;
    // 0 at the greatest height and 1 at the lowest, so crouching uses up the budget. Equal limits
    // would divide by zero and therefore count as no use at all.
    float nh = range != 0.0f ? (L.maxHeight - h) / range : 0.0f;
    QMP::SmoothCD(data.legSolveLevel, data.legSolveLevelRate, dt, fb.legSolveValue / 0.17453292f,
                  2.0f * network.timeScale);
    // With nx = 0.6, nh = 0.8, the rest 0 and a leg-solve level of 0.25, the total is 1 + 0.25 =
    // 1.25. nx becomes 0.48 and nh 0.64, so for a greatest height of 1 and a range of 0.2 the
    // pelvis rises from 0.84 to 0.872.
    const float total = std::sqrt(nx * nx + ny * ny + nz * nz + nh * nh) + data.legSolveLevel;
    if (total > 1.0f)
    {
        nx /= total;
        ny /= total;
        nz /= total;
        nh /= total;
        const QMP::Vector3 angles(signOf(e.x) * nx * angleLimit(e.x, L.minRotationX, L.maxRotationX),
                                  signOf(e.y) * ny * angleLimit(e.y, L.minRotationY, L.maxRotationY),
                                  signOf(e.z) * nz * angleLimit(e.z, L.minRotationZ, L.maxRotationZ));
        const QMP::Matrix34 rotation = matrixFromEulerXYZ(angles);
        data.poseTM.xAxis = rotation.xAxis;
        data.poseTM.yAxis = rotation.yAxis;
        data.poseTM.zAxis = rotation.zAxis;
        // The height alone is rebuilt from its share; x and z keep their tracked values.
        // posePosition is left as it was, so tracking goes on from the unlimited pose.
        data.poseTM.translation = QMP::Vector3(data.posePosition.x, L.maxHeight - nh * range, data.posePosition.z);
    }
}

// Step 5's foot re-placement rule: a standing foot that drifted out of the
// stance fades out of the support point and is then told where to step.
void replaceDriftedFoot(BodyBalanceData& data, const BodyBalanceInputs& inputs, const BodyBalanceFeedbackInputs& fb,
                        const MyNetworkData& network, BalanceParameters& P, BodyBalanceOutputs& outputs)
{
    // Called by decideStepping when no limb steps and the legs are fully loaded. It has three
    // outcomes: nothing to do, a wish for a normal step, or a fade that ends in a step target.
    const uint32_t numLegs = std::min(network.numLegs, 2u);
    const FootAlignmentLimits& A = inputs.footAlignment;
    const QMP::Matrix34& F = data.supportFrame;

    // The weakest leg's strength scales the errors, so a weakened leg makes re-placement less
    // likely: a foot 0.3 ahead at a strength of 0.5 counts as 0.15.
    float minW = data.supportStrengths[0];
    for (uint32_t i = 1; i < numLegs; ++i)
        minW = std::min(minW, data.supportStrengths[i]);

    // Picks the foot furthest forward, which is the one that gets faded and moved, whichever of
    // the two tests below asks for it.
    uint32_t best = 0;
    float bestForward = -1.0e7f * network.lengthScale;
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        const float forward = (fb.endTMs[i].translation - F.translation).dot(F.xAxis) * minW;
        if (forward > bestForward)
        {
            bestForward = forward;
            best = i;
        }
    }
    const bool tooFar = bestForward > A.maxForwardOffset;

    bool misaligned = false;
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        const float side = (fb.endTMs[i].translation - F.translation).dot(F.zAxis);
        const float poseSide = inputs.legPoseTMs[i].translation.z;
        // The sign of the pose's side offset tells which side the foot belongs on. For a pose at
        // -0.1, a foot at -0.16 is 0.06 too wide, while a foot at 0.02 has crossed over.
        const float sign = poseSide > 0.0f ? 1.0f : -1.0f;
        if (side * sign < 0.0f)
        {
            // On the wrong side of the stance: a proper step, not a re-placement.
            data.stepWanted = true;
            return;
        }
        if (std::fabs((side * sign - std::fabs(poseSide)) * minW) > A.maxSideError)
            misaligned = true;
    }
    if (!tooFar && !misaligned)
        return;

    const float late = data.timeSinceStep - A.delay;
    // With a delay of 1 and a fade time of 0.5, a foot 1.25 after the last step is half faded. A
    // fade time of zero switches over at once when the delay has passed.
    const float fade = A.fadeTime > 0.0f ? clamp01(late / A.fadeTime) : (late >= 0.0f ? 1.0f : 0.0f);
    // P is the update's own copy; the value reaches the data at the end of the update, and the
    // next feedback then moves the support point off this foot before it is lifted.
    P.supportPointWeights[best] = clamp01(1.0f - fade);
    if (fade > 0.99f)
    {
        QMP::Vector3 othersEnd;
        QMP::Vector3 othersPose;
        uint32_t others = 0;
        for (uint32_t i = 0; i < numLegs; ++i)
            if (i != best)
            {
                othersEnd = othersEnd + fb.endTMs[i].translation;
                othersPose = othersPose + inputs.legPoseTMs[i].translation;
                ++others;
            }
        if (others > 0)
            othersEnd = othersEnd * (1.0f / float(others));
        // The target keeps the stance's spacing: the other foot's actual position plus the offset
        // between the two pose positions, turned into the support frame's axes.
        outputs.stepTargets[best] = othersEnd + inAxes(inputs.legPoseTMs[best].translation - othersPose, F);
        outputs.stepTargetsImportance[best] = 1.0f;
        data.stepWanted = false;
    }
}

// Step 5's stepping decision; false when the update ends here.
bool decideStepping(BodyBalanceData& data, const BodyBalanceInputs& inputs, const BodyBalanceFeedbackInputs& fb,
                    const MyNetworkData& network, uint32_t count, BalanceParameters& P, BodyBalanceOutputs& outputs)
{
    // Settles the step flags for the limbs and may change P's support point weights, so it runs
    // before the update copies those into the data.
    float endSupportSum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        endSupportSum += fb.endSupportAmounts[i];
    // Nothing carries the body. The cleared weights send the next feedback to the body frame's
    // centres, and returning false keeps the update from issuing a pelvis target. Forced support
    // passes this test.
    if (!fb.supportForced && (data.balanceAmount == 0.0f || count == 0 || endSupportSum == 0.0f))
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            data.supportWeights[i] = 0.0f;
            data.supportPointWeights[i] = 0.0f;
        }
        data.balanceAmount = 0.0f;
        return false;
    }

    const uint32_t numLegs = std::min(network.numLegs, 2u);
    const uint32_t numArms = std::min(network.numArms, 2u);
    // A lone limb has no other to stand on while it steps, so no step flags are written; the
    // update still goes on.
    if (numLegs + numArms < 2)
        return true;

    // count stands for no limb stepping. If several are, the first slot is the one followed.
    uint32_t stepIndex = count;
    for (uint32_t i = 0; i < count; ++i)
        if (fb.isStepping[i])
        {
            stepIndex = i;
            break;
        }
    bool stepFlags[4] = {};

    if (inputs.footAlignment.enabled && !data.stepWanted && stepIndex == count && !fb.anyStepLimited && numLegs >= 2)
    {
        bool allLoaded = true;
        for (uint32_t i = 0; i < numLegs; ++i)
            allLoaded = allLoaded && fb.endSupportAmounts[i] >= 1.0f && fb.supportAmounts[i] >= 1.0f;
        if (allLoaded)
            replaceDriftedFoot(data, inputs, fb, network, P, outputs);
    }

    // With no step under way, a step-enabled limb that carries less than half its load is itself a
    // reason to step.
    if (stepIndex == count)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (data.stepEnabled[i] > 0.0f && fb.endSupportAmounts[i] < 0.5f)
                data.stepWanted = true;
        if (data.stepWanted)
        {
            outputs.stepRecommended = true;
            outputs.stepRecommendedImportance = 1.0f;
            int32_t winner = -1;
            // A step shorter than a tenth of a length unit is not worth taking. The strict
            // comparison below means at most one limb wins, and the lower slot wins a tie.
            float bestScore = 0.1f * network.lengthScale;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (data.stepEnabled[i] == 0.0f)
                    continue;
                // A limb may lift off when each other step-enabled limb is fully loaded. With
                // loads of 1 and 0.8, the first leg scores 0 and just the second can step, even if
                // the first has the longer step to make.
                bool othersLoaded = true;
                for (uint32_t k = 0; k < count; ++k)
                    if (k != i && data.stepEnabled[k] != 0.0f && fb.endSupportAmounts[k] < 1.0f)
                        othersLoaded = false;
                const float score = othersLoaded ? fb.stepLengths[i] : 0.0f;
                if (score > bestScore)
                {
                    bestScore = score;
                    winner = int32_t(i);
                }
            }
            if (winner >= 0)
            {
                stepFlags[winner] = true;
                ++data.stepCount;
            }
        }
    }
    else
    {
        // Restarts the delay that replaceDriftedFoot waits for after a step.
        data.timeSinceStep = 0.0f;
        // Going on asks for a load above 0.9 on one other limb, less than the full load needed to
        // start, so a slight dip does not break off a step. If no other limb carries that much,
        // the flag stays false.
        for (uint32_t i = 0; i < count; ++i)
            if (i != stepIndex && data.stepEnabled[i] != 0.0f && fb.endSupportAmounts[i] > 0.9f)
            {
                // Another limb carries the body: the step goes on.
                stepFlags[stepIndex] = true;
                outputs.legSupportStrengthScale = 1.0f;
                outputs.legSupportStrengthScaleImportance = 1.0f;
                break;
            }
    }

    // False is written out as well as true, with full importance, so a limb that should stay down
    // is told so.
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        outputs.stepNow[i] = stepFlags[i];
        outputs.stepNowImportance[i] = 1.0f;
    }
    for (uint32_t j = 0; j < numArms; ++j)
    {
        outputs.stepNow[2 + j] = stepFlags[2 + j];
        outputs.stepNowImportance[2 + j] = 1.0f;
    }
    return true;
}

} // namespace

// Runs in a fixed order: pose tracking, balance rating, stepping decision, then the targets, and
// last the weights for the next feedback. Each stage uses results of the ones before it. With no
// importance on the balance parameters it leaves outputs and state untouched.
void bodyBalanceUpdate(BodyBalanceData& data, const BodyBalanceInputs& inputs, const BodyBalanceFeedbackInputs& fb,
                       const BodyBalanceContext& context, BodyBalanceOutputs& outputs, float dt)
{
    if (inputs.balanceParametersImportance == 0.0f)
        return;
    const MyNetworkData& network = context.network;
    const BodyFrameFeedbackInputs& body = context.body;
    const QMP::Vector3& up = network.upDirection;
    const float timeScale = network.timeScale;
    const float lengthScale = network.lengthScale;
    const uint32_t numLegs = std::min(network.numLegs, 2u);
    const uint32_t numArms = std::min(network.numArms, 2u);

    // A copy, because the foot re-placement lowers a support point weight in it and the inputs
    // must stay as they came.
    BalanceParameters P = inputs.balanceParameters;
    const uint32_t count = setSupportAndStepEnabledOnLimbs(data, inputs, network);
    const QMP::Vector3 com = body.bodyDynamicState.getPosition();

    if (inputs.balancePoseTMImportance > 0.0f)
        trackBalancePose(data, inputs, fb, context, dt);

    if (data.firstUpdate)
    {
        // The first strengths are taken straight from the reductions; smoothing from the starting
        // value of 1 would leave a weakened limb too strong for a while.
        data.firstUpdate = false;
        for (uint32_t i = 0; i < numLegs; ++i)
            data.supportStrengths[i] = clamp01(1.0f - P.supportReductions[i]);
        for (uint32_t j = 0; j < numArms; ++j)
            data.supportStrengths[2 + j] = clamp01(1.0f - P.supportReductions[2 + j]);
    }

    // Balance amount and the wish to step.
    const float alongLean = calcBalanceAmountAt(com, fb.supportPolygon, network, data, P, -data.balanceDown);
    // Rated along the leaning up axis, so a lean that matches the ground's acceleration does not
    // call for a step. A value below 1 means the projected centre of mass lies at a positive
    // distance from the polygon or is too low. The wish is decided afresh in each update.
    data.stepWanted = alongLean < 1.0f || !isZero(P.desiredVelocity);
    data.timeSinceStep += dt;
    // Rated along the true up, unlike the wish to step, and clamped because calcBalanceAmountAt
    // can leave the range from 0 to 1.
    data.balanceAmount = clamp01(calcBalanceAmountAt(com, fb.supportPolygon, network, data, P, up));

    if (!decideStepping(data, inputs, fb, network, count, P, outputs))
        return;

    // The pelvis target: the pose above the support point, under the centre
    // of mass.
    const QMP::Matrix34& balanceFrame = data.balanceFrame;
    const QMP::Matrix34& supportFrame = data.supportFrame;
    const QMP::Vector3 S = balanceFrame.translation;
    // The offset from pelvis to centre of mass, square to the lean. Taking it off the pelvis
    // target puts the centre of mass, not the pelvis, over the support point: if it lies 0.05
    // ahead, the pelvis goes 0.05 behind.
    const QMP::Vector3 dh = withoutComponent(com - body.pelvisTM.translation, data.balanceDown);
    const float extentX = getPolygonWidth(fb.supportPolygon, supportFrame.xAxis);
    const float extentZ = getPolygonWidth(fb.supportPolygon, supportFrame.zAxis);
    float maxLoad = 0.0f;
    // The best-loaded supporting limb sets the load that scales the strengths of all limbs at the
    // end of the update.
    for (uint32_t i = 0; i < count; ++i)
        maxLoad = std::max(maxLoad, fb.endSupportAmounts[i] * data.supportEnabled[i]);

    const bool withPose = inputs.balancePoseTMImportance != 0.0f;
    const float margin = usableSupportMargin(P.supportMargin, lengthScale);
    const float scaleX = extentX + 0.5f * margin;
    const float scaleZ = extentZ + 0.25f * margin;
    // The default leg pose is measured from the root, so an end at -0.9 means a standing height of
    // 0.9.
    const float height = withPose ? data.poseTM.translation.y : -network.averageLegDefaultPose.translation.y;
    QMP::Vector3 p = S - dh - data.balanceDown * height - up * fb.pelvisDrop;

    QMP::Matrix34 R = withPose ? rotationInAxes(data.poseTM, balanceFrame) : balanceFrame;

    // Lean against the centre of mass's offset.
    const QMP::Vector3 o = com - S;
    const float fx = o.dot(balanceFrame.xAxis) / scaleX;
    const float fz = o.dot(balanceFrame.zAxis) / scaleZ;
    // Squared with the sign kept, so small offsets hardly lean the body and large ones do so
    // strongly: 0.5 gives 0.25, and -0.5 gives -0.25.
    data.comOffsetForward = fx * std::fabs(fx);
    data.comOffsetSide = fz * std::fabs(fz);
    QMP::Vector3 r = supportFrame.zAxis * (data.comOffsetForward * P.leanGain)
                     - supportFrame.xAxis * (data.comOffsetSide * P.leanGain);
    const float maxLean = P.maxLeanAngle * kDegreesToRadians;
    const float lean = r.magnitude();
    // Shortens the rotation vector to the greatest lean and keeps its axis. A negative limit is
    // treated as zero and gives no lean.
    if (lean > maxLean)
        r = lean > 0.0f ? r * (std::max(maxLean, 0.0f) / lean) : r;
    const QMP::Quat q = quatOfRotationVector(r);
    const QMP::Vector3 c = data.contactCentre;
    // Turns the pelvis about the contact centre, so the lean pivots where the limbs touch the
    // ground.
    p = c + q.rotateVector(p - c);
    // With the arms supporting, the lean moves the pelvis but does not tilt it.
    if (!inputs.supportWithArms)
    {
        R.xAxis = q.rotateVector(R.xAxis);
        R.yAxis = q.rotateVector(R.yAxis);
        R.zAxis = q.rotateVector(R.zAxis);
    }
    R.translation = p;
    outputs.pelvisTM = R;
    outputs.pelvisTMImportance = 1.0f;

    // The assistance push, fading over 0.3 time units after the offset was
    // last past the threshold.
    if (P.assistanceStrength > 0.0f && data.balanceAmount > 0.0f && !fb.anyStepToTarget)
    {
        const float m = std::sqrt(data.comOffsetSide * data.comOffsetSide
                                  + data.comOffsetForward * data.comOffsetForward);
        const float T = 0.3f * timeScale;
        // Past the threshold the timer is held at T, below it the time runs down. While the
        // surrounding condition fails, the timer keeps its value.
        const float timer = m > P.assistanceThreshold ? T : data.assistanceTimer - dt;
        data.assistanceTimer = timer;
        // A T of zero or less is caught here, before the division by T below.
        if (timer <= 0.0f || !(T > 0.0f))
            data.assistanceTimer = 0.0f;
        else
        {
            // Turns about the same axes as the lean and weakens with the timer: at half of T the
            // push has half its strength.
            const QMP::Vector3 v = (supportFrame.xAxis * -data.comOffsetSide + supportFrame.zAxis * data.comOffsetForward)
                                   * (P.assistanceStrength * 10.0f * timer / T);
            RotationRequest request(v, timeScale);
            request.requestAxis = QMP::Vector3(0.0f, 1.0f, 0.0f);
            // This character's own time scale, whatever others use.
            request.urgency = 1.0f / timeScale;
            request.requestFactorA = 1.0f;
            outputs.assistanceRotationRequest = request;
            outputs.assistanceRotationRequestImportance = 1.0f;
            outputs.armSwingRequested = true;
            outputs.armSwingRequestedImportance = 1.0f;
            outputs.armSpinRequested = true;
            outputs.armSpinRequestedImportance = 1.0f;
        }
    }

    outputs.desiredVelocity = P.desiredVelocity;
    outputs.desiredVelocityImportance = 1.0f;

    if (inputs.supportWithArms)
    {
        const QMP::Matrix34& chestPose =
            inputs.chestPoseTMImportance > 0.0f ? inputs.chestPoseTM : network.defaultPoseEndsRelativeToRoot[5];
        // Placed on the finished pelvis target, so the chest takes over the lean, the height and
        // the pose already applied there.
        outputs.chestTM = placeOn(chestPose, R);
        outputs.chestTMImportance = 1.0f;
    }

    outputs.groundNormal = data.groundNormal;
    outputs.groundNormalImportance = 1.0f;

    // Uses the upright support frame, so the spine target leaves out the tilt of the balance
    // frame. The same dh is taken off as for the pelvis, which keeps the two in line.
    outputs.spineTargetTM = placeOn(data.poseTM, supportFrame);
    outputs.spineTargetTM.translation = outputs.spineTargetTM.translation - dh;
    outputs.spineTargetTMImportance = 1.0f;

    // Support strengths and the weights the next feedback places the support
    // point with.
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        QMP::SmoothCD(data.supportStrengths[i], data.legSupportStrengthRates[i], dt, 1.0f - P.supportReductions[i],
                      timeScale);
        // Reductions outside 0 to 1 would put the smoothing target out of range, so the result is
        // clamped before it is used.
        data.supportStrengths[i] = clamp01(data.supportStrengths[i]);
        const float s = data.supportStrengths[i] * maxLoad;
        outputs.legSupportStrengths[i] = s;
        outputs.legSupportStrengthsImportance[i] = 1.0f;
        // Squaring makes a weakened leg lose its share of the support point faster than its
        // strength: 0.8 gives 0.64 and 0.5 gives 0.25. A leg that is not enabled gets zero.
        data.supportWeights[i] = s * s * data.supportEnabled[i];
        data.supportPointWeights[i] = P.supportPointWeights[i];
    }
    for (uint32_t j = 0; j < numArms; ++j)
    {
        const uint32_t slot = 2 + j;
        // The strengths share one array over all limbs, but the arms have rates of their own,
        // counted from 0.
        QMP::SmoothCD(data.supportStrengths[slot], data.armSupportStrengthRates[j], dt,
                      1.0f - P.supportReductions[slot], timeScale);
        data.supportStrengths[slot] = clamp01(data.supportStrengths[slot]);
        const float s = data.supportStrengths[slot] * maxLoad;
        // An arm that does not support sends no strength, so its output stays unset by this
        // method, whereas the legs send theirs in every case.
        if (data.supportEnabled[slot] > 0.0f)
        {
            outputs.armSupportStrengths[j] = s;
            outputs.armSupportStrengthsImportance[j] = 1.0f;
        }
        data.supportWeights[slot] = s * s * data.supportEnabled[slot];
        data.supportPointWeights[slot] = P.supportPointWeights[slot];
    }

    outputs.groundVelocity = data.groundVelocity;
    outputs.groundVelocityImportance = 1.0f;
    outputs.supportTM = supportFrame;
    outputs.supportTMImportance = 1.0f;
    outputs.spineStrengthScale = 1.0f;
    outputs.spineStrengthScaleImportance = 1.0f;
}

// ---------------------------------------------------------------------------
// The body frame's feedback: body and chest motion

void bodyFrameFeedback(BodyFrameData& data, const BodyFrameFeedbackInputs& fb, const MyNetworkData& network,
                       BodyFrameFeedbackOutputs& outputs, float dt)
{
    // Updates the chest estimate in place, since the velocity and acceleration of the last call
    // are needed to form the new ones.
    BodyMotion& chest = data.chestMotion;
    const QMP::Vector3 oldVelocity = chest.velocity;
    chest.velocity = fb.spineFeedback.chestVelocity();
    chest.position = fb.centreOfShoulders;

    // A step without time gives no difference to divide; the acceleration and its level then keep
    // their values.
    if (dt > 0.0f)
    {
        QMP::Vector3 a = (chest.velocity - oldVelocity) * (1.0f / dt);
        a.w = 0.0f;
        foldExcessAcceleration(network.lengthScale, network.timeScale, a);
        // The filter follows a new acceleration with the time constant of
        // half a time unit (at once only for a chest falling with gravity):
        // the previous estimate is its target, the new one its value. With
        // the two the other way round it returned the raw step-to-step
        // change, and a chest shaking by a few centimetres per second each
        // step predicted a path swinging by metres per second squared.
        chest.acceleration = filterAgainstGravity(network.gravityDirection, network.gravityMagnitude,
                                                  network.timeScale, chest.acceleration, a, dt);
        const float h = a.magnitudeSquared();
        const float x = dt / (0.5f * network.timeScale);
        // Follows the squared acceleration, with 1 + x + x²/2 standing in for the exponential, so
        // it cannot overshoot for a long step. With a time scale of 1 and a step of 1/60, x is
        // 0.033 and about 3.3 percent of the gap closes.
        chest.accelerationLevel = h + (chest.accelerationLevel - h) / (1.0f + x + 0.5f * x * x);
    }

    // What the legs do not hold up by themselves: the whole body's mass less that of at most two
    // legs.
    float mass = fb.bodyDynamicState.mass;
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
        mass -= fb.legDynamicStates[i].mass;
    chest.mass = mass;

    outputs.chestMotion = chest;
    outputs.chestMotionImportance = 1.0f;
    outputs.bodyMotion.position = fb.bodyDynamicState.getPosition();
    outputs.bodyMotion.velocity = fb.bodyDynamicState.getVelocity();
    // No acceleration is estimated for the body as a whole, so it and its level go out as zero.
    outputs.bodyMotion.acceleration = QMP::Vector3();
    outputs.bodyMotion.mass = fb.bodyDynamicState.mass;
    outputs.bodyMotion.accelerationLevel = 0.0f;
    outputs.bodyMotionImportance = 1.0f;
}

// ---------------------------------------------------------------------------
// Module entry points

namespace {
// Expects a module whose owner is the root network. The cast is unchecked, so calling this from
// another level of the tree would read the wrong object.
const MyNetworkData& rootData(const SR::Module* bodyFrame)
{
    return *static_cast<const MyNetwork*>(bodyFrame->getOwner())->data();
}
} // namespace

void BodyBalance::setStartValues()
{
    // The owner is the body frame, and its owner in turn is the network.
    startBodyBalance(*block<kBlockData>(), rootData(m_owner));
}

void BodyBalance::update(float dt, KR::InstanceDebugInterface*)
{
    const BodyFrame* frame = static_cast<const BodyFrame*>(m_owner);
    // The context refers to the body frame's own feedback inputs, so the balance reads the same
    // body state as its parent without separate wiring.
    const BodyBalanceContext context{*frame->block<kBlockFeedbackInputs>(), rootData(frame)};
    bodyBalanceUpdate(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), context,
                      *block<kBlockOutputs>(), dt);
}

void BodyBalance::feedback(float dt, KR::InstanceDebugInterface*)
{
    const BodyFrame* frame = static_cast<const BodyFrame*>(m_owner);
    const BodyBalanceContext context{*frame->block<kBlockFeedbackInputs>(), rootData(frame)};
    // Takes the same data block as the update, which is how the weights and frames pass between
    // the two.
    bodyBalanceFeedback(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), context,
                        *block<kBlockFeedbackOutputs>(), dt);
}

void SupportPolygon::feedback(float, KR::InstanceDebugInterface*)
{
    const BodyFrame* frame = static_cast<const BodyFrame*>(m_owner);
    // The polygon is formed around the body state held by the parent, so this module must sit
    // directly under the body frame.
    const BodyFrameFeedbackInputs& body = *frame->block<kBlockFeedbackInputs>();
    supportPolygonFeedback(*block<kBlockFeedbackInputs>(), body.bodyDynamicState, body.bodyDynamicStateImportance,
                           rootData(frame).upDirection, *block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

void BodyFrame::feedback(float dt, KR::InstanceDebugInterface*)
{
    // This module is a direct child of the network, so its owner is cast straight to it rather
    // than through rootData.
    bodyFrameFeedback(*block<kBlockData>(), *block<kBlockFeedbackInputs>(),
                      *static_cast<const MyNetwork*>(m_owner)->data(), *block<kBlockFeedbackOutputs>(), dt);
}

} // namespace QMBipedBehaviours
