/*
 * Computes a biped's standing pose, its arm poses and look request around steps, and a turned or
 * crouched version of the standing pose. The calculations are plain functions over blocks; the
 * module methods find those blocks and skip the update when the owner or network is missing.
 * Static balance builds a pelvis root in the support frame and hangs spine, arms and legs from it,
 * and the poser reworks that result, so static balance must run first. Of the three, stepping
 * balance alone keeps state between updates. Matrix products apply the left factor first,
 * quaternion products the right one.
 */
#include "QMBipedBehaviours/Balance/BalanceLogic.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// At this length the reciprocal is still finite, about 8.5e37; for much shorter vectors it would
// overflow.
constexpr float kTinyLength = 1.1754944e-38f;
// Smaller angles count as no rotation, which keeps sin(angle / 2) / angle in rotationOf away from
// 0 / 0.
constexpr float kTinyAngle = 1.1920929e-07f;

// v / |v|, or (1, 0, 0) when v is too short to give a direction.
QMP::Vector3 directionOf(const QMP::Vector3& v)
{
    const float length = v.magnitude();
    // The negated comparison is also true for a NaN length, so such a vector gives the x axis
    // instead of spreading NaN.
    if (!(length >= kTinyLength))
        return {1.0f, 0.0f, 0.0f};
    return v * (1.0f / length);
}

// Applies the rotation part of m and leaves its translation out, so it suits directions and
// offsets, not positions.
QMP::Vector3 carried(const QMP::Matrix34& m, const QMP::Vector3& d)
{
    QMP::Vector3 v = d;
    m.rotateVector(v);
    return v;
}

QMP::Matrix34 product(const QMP::Matrix34& a, const QMP::Matrix34& b)
{
    QMP::Matrix34 m;
    m.multiply(a, b);
    return m;
}

// The rotation of a rotation vector (axis times angle).
QMP::Quat rotationOf(const QMP::Vector3& v)
{
    const float angle = v.magnitude();
    if (angle < kTinyAngle)
        return QMP::Quat::identity();
    // Dividing by the angle normalises the axis in the same step: v = (0, 1, 0) is one radian
    // about y and gives roughly (0, 0.479, 0, 0.878).
    const float s = std::sin(angle * 0.5f) / angle;
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

void setRotation(QMP::Matrix34& m, const QMP::Quat& q)
{
    // The translation is put back afterwards, so the caller's position survives whatever fromQuat
    // writes there.
    const QMP::Vector3 t = m.translation;
    m.fromQuat(q);
    m.translation = t;
}

float responseWeight(float importance, float urgency, float rate)
{
    QMP::Vector3 triple;
    return computeResponseParameters(triple, importance, urgency, rate, 0.5f, 0.0f, 1e7f);
}

// Guards the fixed two-element arm and leg arrays in the blocks against a larger count in the
// network data.
uint32_t limitedCount(uint32_t count, uint32_t slots) { return std::min(count, slots); }

} // namespace

QMP::Matrix34 invertTransform(const QMP::Matrix34& m)
{
    // A point maps as p' = pR + t, so the way back is p = p'R⁻¹ - tR⁻¹. The 3x3 part has to be
    // inverted before the negated translation is rotated through it.
    QMP::Matrix34 inverse = m;
    inverse.invert3x3();
    QMP::Vector3 t = -m.translation;
    inverse.rotateVector(t);
    inverse.translation = t;
    return inverse;
}

void leanTowardsDirection(const QMP::Matrix34& reference, QMP::Matrix34& ioFrame, const DirectionRequest& request,
                          float weight)
{
    // The swing is worked out in the reference's parent space, because the request's directions
    // are given there or are carried there by m.
    const QMP::Matrix34 m = product(ioFrame, reference);
    const QMP::Vector3 p = carried(m, request.direction);
    const QMP::Vector3& d1 = request.referenceDirection;
    // Removing the part along m's y axis leaves a target in the plane across that axis: with y up,
    // a target of (1, 1, 0) becomes (1, 0, 0).
    const QMP::Vector3 g = d1 - m.yAxis * d1.dot(m.yAxis);
    QMP::Quat q;
    q.forRotation(p, g);
    const QMP::Quat qm = m.toQuat();
    const QMP::Quat qt = q * qm; // m's rotation first, then q
    QMP::Quat r;
    // Weight 0 keeps m's rotation and weight 1 gives the full swing. The turn is about the frame's
    // own origin, since m.translation is reused unchanged.
    r.slerp(qm, qt, weight, qm.dot(qt));
    const QMP::Matrix34 turned = QMP::Matrix34::createFromQuat(r, m.translation);
    // turned stands for the new T·A, so multiplying by the inverse of A leaves the new T.
    ioFrame = product(turned, invertTransform(reference));
    ioFrame.orthonormalise();
}

void updateStaticBalance(const MyNetworkData& network, const BalanceManagementFeedbackInputs& management,
                         const StaticBalanceInputs& in, const StaticBalanceFeedbackInputs& fb,
                         StaticBalanceOutputs& out)
{
    const uint32_t numLegs = limitedCount(network.numLegs, 2);
    if (numLegs == 0 || in.legPoseTMsImportance[0] == 0.0f)
        return;

    // The pose's own support frame: levelled from the mean of its feet.
    const QMP::Vector3 up(0.0f, 1.0f, 0.0f);
    // The sums rely on a default-constructed Vector3 being zero.
    QMP::Vector3 meanAxis, meanPosition;
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        meanAxis = meanAxis + in.legPoseTMs[i].yAxis;
        meanPosition = meanPosition + in.legPoseTMs[i].translation;
    }
    meanAxis = meanAxis * (1.0f / float(numLegs));
    meanPosition = meanPosition * (1.0f / float(numLegs));
    // x follows the mean of the feet's y axes, y is the up direction with its part along x
    // removed, and z is perpendicular to both. The support frame therefore tilts with the feet
    // along x but does not roll about it.
    const QMP::Vector3 x = directionOf(meanAxis);
    const QMP::Vector3 z = directionOf(x.cross(up));
    const QMP::Vector3 y = directionOf(up * x.dot(x) - x * x.dot(up));
    QMP::Matrix34 pose; // carries pose space into the pose's support frame
    // The directions are stored transposed, so a point p becomes (p·x, p·y, p·z), measured from
    // the mean foot position. With y straight up and the feet's mean at (0, -1, 0), the pose
    // origin lands at height 1.
    pose.xAxis = {x.x, y.x, z.x, 0.0f};
    pose.yAxis = {x.y, y.y, z.y, 0.0f};
    pose.zAxis = {x.z, y.z, z.z, 0.0f};
    pose.translation = {-x.dot(meanPosition), -y.dot(meanPosition), -z.dot(meanPosition), 0.0f};

    // These are the results used when there is no measured support: the plain pose, with the
    // requests and impact ignored and the spine and head outputs left unwritten.
    QMP::Matrix34 root = pose;
    QMP::Matrix34 spineFrame = in.chestPoseTM;
    if (fb.supportTMImportance > 0.0f)
    {
        // Lean and crouch with the impact.
        float crouch = 0.0f;
        const float f = management.impactSpeedImportance;
        if (f != 0.0f)
        {
            // 4f(1 - f) is 0 at f = 0 and f = 1 and peaks at 1 for f = 0.5, so the reaction swells
            // and dies away as the importance passes through its range. Speed saturates at 5: f =
            // 0.5 with speed 2.5 gives k = 0.5.
            const float k = 4.0f * f * (1.0f - f) * std::min(5.0f, management.impactSpeed) / 5.0f;
            const float angle = k * in.protectValues[1];
            const float c = std::cos(angle), s = std::sin(angle);
            // Turning the rows' x and y parts rotates the pose within the support frame, tipping y
            // towards x for a positive angle. The translation is not turned, so the pelvis leans
            // in place.
            for (QMP::Vector3* row : {&pose.xAxis, &pose.yAxis, &pose.zAxis})
            {
                const float r0 = row->x, r1 = row->y;
                row->x = r0 * c + r1 * s;
                row->y = r1 * c - r0 * s;
            }
            // A share of the standing height, applied later to root: k = 0.5, a protect value of
            // 0.2 and height 1 lower the pelvis by 0.1.
            crouch = k * in.protectValues[0] * pose.translation.y;
        }

        const float rate = 7.111111f / network.timeScale;
        const float w1 = responseWeight(management.pelvisRotationRequestImportance,
                                        management.pelvisRotationRequest.urgency, rate);
        const float w2 = responseWeight(management.pelvisDirectionRequestImportance,
                                        management.pelvisDirectionRequest.urgency, rate);
        const float w3 = responseWeight(management.pelvisTranslationRequestImportance,
                                        management.pelvisTranslationRequest.urgency, rate);
        const float c1 = std::clamp(w1, 0.0f, 1.0f);
        const float c3 = std::clamp(w3, 0.0f, 1.0f);

        // The translation and rotation requests are relative to the measured pelvis, so they are
        // blended in the support's parent space and the result is brought back afterwards.
        QMP::Matrix34 world = product(pose, fb.supportTM);
        if (c3 > 0.0f)
        {
            const QMP::Vector3 goal = management.pelvisTM.translation + management.pelvisTranslationRequest.request;
            world.translation = world.translation * (1.0f - c3) + goal * c3;
        }
        if (c1 > 0.0f)
        {
            // The requested rotation comes on top of the pelvis's present one, so a zero request
            // pulls towards the current orientation rather than the pose's.
            const QMP::Quat q2 = rotationOf(management.pelvisRotationRequest.request) * management.pelvisTM.toQuat();
            const QMP::Quat qm = world.toQuat();
            QMP::Quat q;
            q.slerp(qm, q2, c1, qm.dot(q2));
            setRotation(world, q);
        }
        root = product(world, invertTransform(fb.supportTM));
        // The crouch is subtracted after the return to the support frame, so it lowers the pelvis
        // along the support's y axis.
        root.translation.y -= crouch;

        // Nothing feeds the root's own direction request; with its zero
        // directions this only re-orthonormalises the root.
        if (w2 > 0.0f)
            leanTowardsDirection(fb.supportTM, root, fb.rootDirectionRequest, w2);

        QMP::Matrix34 chest = in.chestPoseTM;
        const float w4 = responseWeight(management.chestDirectionRequestImportance,
                                        management.chestDirectionRequest.urgency, rate);
        // The chest is relative to the pelvis, so its reference is the finished root in parent
        // space; the root has to be settled before this.
        if (w4 > 0.0f)
            leanTowardsDirection(product(root, fb.supportTM), chest, management.chestDirectionRequest, w4);
        QMP::Matrix34 half;
        // The spine offset turns by half of the chest's rotation, so the chest position swings
        // less than its orientation does.
        half.interpolate(QMP::Matrix34::identity(), chest, 0.5f);
        out.spineOffset = carried(half, in.chestPoseTM.translation);
        out.spineOrientation = chest.toQuat();
        out.spineOffsetImportance = out.spineOrientationImportance =
            management.supportAmount * in.chestPoseTMImportance;
        // The arms hang from the leaned chest at the shifted offset, not from the incoming chest
        // pose.
        spineFrame = chest;
        spineFrame.translation = out.spineOffset;

        if (network.numHeads > 0)
        {
            out.headOrientation = in.headPoseTM.toQuat();
            out.headOrientationImportance = management.supportAmount * in.headPoseTMImportance;
        }

        // The horizontal position comes from the idle values alone; of the blended translation,
        // just the height in the support frame remains.
        root.translation.x = in.idleAwakeValues[0];
        root.translation.z = in.idleAwakeValues[1];
    }

    out.balancePoseTM = root;
    out.balancePoseTMImportance = 1.0f;
    // Maps chest space through the pelvis into the support frame, so arm and leg ends share one
    // space.
    const QMP::Matrix34 armBase = product(spineFrame, root);
    for (uint32_t i = 0; i < limitedCount(network.numArms, 2); ++i)
    {
        out.armPoseEndTMs[i] = product(in.armPoseTMs[i], armBase);
        out.armPoseEndTMsImportance[i] = in.armPoseTMsImportance[i];
    }
    for (uint32_t i = 0; i < numLegs; ++i)
    {
        out.legPoseEndTMs[i] = product(in.legPoseTMs[i], root);
        out.legPoseEndTMsImportance[i] = in.legPoseTMsImportance[i];
    }
}

void startSteppingBalance(SteppingBalanceData& data)
{
    // So large a time exceeds any ordinary steppingParam6 on the first non-stepping update, which
    // then clears the stepping time and count, and it keeps the look's urgency negative until a
    // step happens.
    data.timeSinceStep = 1000000.0f;
    data.steppingTime = 0.0f;
    data.stepWeight = 0.0f;
    data.stepDirection = {};
    data.steppingLegIndex = -1;
}

void updateSteppingBalance(const MyNetworkData& network, const BalanceManagementFeedbackInputs& management,
                           const SteppingBalanceInputs& in, const SteppingBalanceFeedbackInputs& fb,
                           SteppingBalanceData& data, SteppingBalanceOutputs& out, float dt)
{
    // Field names of the parameters: 0 arm swing stiffness scale, 1 minimum
    // step count for the look, 2 look target factor, 3 look-down angle
    // (degrees), 4 look duration, 5 look importance, 6 step reset time,
    // 7 minimum step direction length; the flag enables the look.
    SteppingBalanceParameters p = in.steppingParameters;
    if (in.steppingParametersImportance == 0.0f)
        p.initialise();

    const QMP::Vector3& up = network.upDirection;
    const uint32_t numLegs = limitedCount(network.numLegs, 2);
    const uint32_t numArms = limitedCount(network.numArms, 2);
    QMP::Vector3 stepVector;
    // A step to a target does not count as balance stepping, so the series fades as if no limb
    // were stepping.
    const bool stepping = management.someLimbStepping && !fb.anyStepToTarget;
    if (!stepping)
    {
        data.isStepping = false;
        data.timeSinceStep += dt;
        if (data.timeSinceStep > p.steppingParam6)
        {
            data.steppingTime = 0.0f;
            data.stepCount = 0;
        }
        // Fades from 1 to 0 over one timeScale: with timeScale 1 and dt 0.02 that takes 50
        // updates, during which the arm poses below still go out.
        data.stepWeight = std::max(0.0f, data.stepWeight - dt / network.timeScale);
        data.steppingLegIndex = -1;
        if (management.supportAmount == 0.0f)
            return;
    }
    else
    {
        data.timeSinceStep = 0.0f;
        data.steppingTime += dt;
        const QMP::Vector3& v = fb.bodyMotion.velocity;
        const float upSquared = up.dot(up);
        // Dividing by up's squared length makes the projection right for an up vector of any
        // length: v = (1, 3, 0) and up = (0, 2, 0) leave (1, 0, 0). A slow body keeps the previous
        // step direction.
        const QMP::Vector3 h = upSquared > 0.0f ? v - up * (v.dot(up) / upSquared) : v;
        if (h.magnitudeSquared() > p.steppingParam7 * p.steppingParam7)
            data.stepDirection = directionOf(h);
        data.stepWeight = 1.0f;
        // Counts the change into stepping, so steps that follow one another with no pause in
        // between add one to the count.
        if (!data.isStepping)
        {
            data.isStepping = true;
            data.stepCount += 1;
        }
        // If both legs are flagged, the later one sets the direction and the index.
        for (uint32_t i = 0; i < numLegs; ++i)
            if (fb.legIsStepping[i])
            {
                stepVector = fb.legStepDirections[i];
                data.steppingLegIndex = int32_t(i);
            }
    }

    const float w = data.stepWeight;
    if (w > 0.0f)
    {
        for (uint32_t i = 0; i < numArms; ++i)
        {
            if (!(in.armPoseTMsImportance[i] > 0.0f))
                continue;
            PoseData pose;
            if (p.steppingParam0 > 0.0f && management.someLimbStepping && numLegs == numArms)
            {
                // Swing the arm against the stepping leg: away from it when
                // both are on the same side. With no stepping leg known there
                // is no side to compare, and the offset stays as it is.
                QMP::Vector3 o = (stepVector * 0.4f + up * 0.2f) * network.lengthScale;
                const int32_t leg = data.steppingLegIndex;
                if (leg >= 0 && leg < 2)
                {
                    const bool armSide = network.defaultPoseEndsRelativeToRoot[i].translation.z > 0.0f;
                    const bool legSide = network.defaultPoseEndsRelativeToRoot[3 + leg].translation.z > 0.0f;
                    if (armSide == legSide)
                        o = -o;
                }
                const QMP::Matrix34& chest = management.chestTM;
                pose.poseTransform = in.armPoseTMs[i];
                // The offset is in world axes while the arm pose is relative to the chest, so dot
                // products express it along the chest's axes.
                const QMP::Vector3 shift(o.dot(chest.xAxis), o.dot(chest.yAxis), o.dot(chest.zAxis));
                pose.poseTransform.translation = pose.poseTransform.translation + shift;
                pose.stiffnessScale = p.steppingParam0;
            }
            else if (in.readinessPoseTMsImportance[i] > 0.0f)
            {
                pose.poseTransform = in.readinessPoseTMs[i];
                pose.stiffnessScale = w;
            }
            else
                continue;
            pose.poseVectorA = {};
            pose.poseVectorB = {};
            pose.dampingScale = 1.0f;
            pose.jointControlScale = 1.0f;
            // Drive compensation and importance fade with the step weight, whereas the swing
            // branch keeps its stiffness fixed.
            pose.driveCompensationScale = w;
            pose.extraScale = 1.0f;
            out.armPoses[i] = pose;
            out.armPosesImportance[i] = w;
        }
    }

    if (p.steppingFlag && p.steppingParam1 <= data.stepCount)
    {
        const QMP::Vector3& chestX = management.chestTM.xAxis;
        // For unit vectors this means more than 120 degrees from the chest's x axis. The direction
        // then snaps to straight opposite that axis and stays stored: x = (1, 0, 0) with a step
        // along (-0.8, 0, 0.6) gives (-1, 0, 0).
        if (data.stepDirection.dot(chestX) < -0.5f)
        {
            const QMP::Vector3 back = -chestX;
            const float upSquared = up.dot(up);
            const QMP::Vector3 h = upSquared > 0.0f ? back - up * (back.dot(up) / upSquared) : back;
            data.stepDirection = h.magnitudeSquared() < kTinyLength ? QMP::Vector3(1.0f, 0.0f, 0.0f) : directionOf(h);
        }
        const float half = p.steppingParam3 * 0.017453292f * 0.5f;
        const QMP::Vector3 u = up.cross(data.stepDirection) * std::sin(half);
        const float qw = std::cos(half);
        const QMP::Vector3 v = data.stepDirection * (3.0f * network.lengthScale);
        // Rotates v by the quaternion (u, qw), written out. The axis up × direction makes a
        // positive angle dip the target: 30 degrees on (3, 0, 0) gives about (2.6, -1.5, 0).
        const QMP::Vector3 turned = v * (2.0f * qw * qw - 1.0f) + u * (2.0f * u.dot(v)) + u.cross(v) * (2.0f * qw);
        TargetRequest request(fb.bodyMotion.position + turned, network.timeScale);
        // Urgency is full while stepping, when timeSinceStep is 0, and falls linearly afterwards:
        // 0.2 into a duration of 0.5 leaves 60 percent.
        const float f = (1.0f - data.timeSinceStep / p.steppingParam4) * request.urgency;
        if (f > 0.0f)
        {
            request.urgency = f;
            request.requestFactorB = p.steppingParam2;
            out.lookRequest = request;
            out.lookRequestImportance = p.steppingParam5;
        }
    }
}

void feedbackSteppingBalance(const SteppingBalanceData& data, SteppingBalanceFeedbackOutputs& out)
{
    out.steppingTimerA = data.timeSinceStep;
    out.steppingTimerB = data.steppingTime;
    out.steppingCounter = data.stepCount;
    out.steppingTimerAImportance = out.steppingTimerBImportance = out.steppingCounterImportance = 1.0f;
}

QMP::Quat applyEulerScaled(const QMP::Quat& q, float a, float b, float c, float scale)
{
    QMP::Quat r = q;
    auto turn = [&](float angle, int axis) {
        if (angle == 0.0f)
            return;
        // Quaternions take half angles, and axis picks x, y or z by its offset from t.x, so those
        // members have to stay adjacent and in that order.
        const float h = angle * scale * 0.5f;
        QMP::Quat t(0.0f, 0.0f, 0.0f, std::cos(h));
        (&t.x)[axis] = std::sin(h);
        r = r * t;
    };
    // With new turns on the right, a vector meets the x turn first, then z, then y, and q last.
    turn(a, 1);
    turn(b, 2);
    turn(c, 0);
    r.normalise(1.1920929e-7f);
    return r;
}

namespace {

// Indices into poseParameters.values; the order has to match whoever fills that array.
enum PoseParameter
{
    kYaw,
    kPitch,
    kRoll,
    kPelvisWeight,
    kSpineWeight,
    kHeadWeight,
    kCrouchAmount
};

} // namespace

void updateBalancePoser(const MyNetworkData& network, const BalanceManagementFeedbackInputs& management,
                        const BalancePoserInputs& in, BalancePoserOutputs& out)
{
    if (in.balancePoseTMImportance == 0.0f)
        return;
    const float* p = in.poseParameters.values;
    const QMP::Vector3& chestShift = in.poseParameters.vector;

    QMP::Matrix34 pose = in.balancePoseTM;
    const float pelvisWeight = p[kPelvisWeight];
    if (pelvisWeight > 0.0f)
    {
        const float a = p[kYaw] * pelvisWeight, b = p[kPitch] * pelvisWeight, c = p[kRoll] * pelvisWeight;
        // Rotates the pose's axes within the support frame, yaw first, then pitch, then roll,
        // without moving the pelvis. Pitch and roll run negatively about z and x, which is why the
        // spine and head calls below negate them.
        for (QMP::Vector3* axis : {&pose.xAxis, &pose.yAxis, &pose.zAxis})
        {
            QMP::Vector3 v = *axis;
            if (a != 0.0f)
                v = {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a), v.w};
            if (b != 0.0f)
                v = {v.x * std::cos(b) + v.y * std::sin(b), -v.x * std::sin(b) + v.y * std::cos(b), v.z, v.w};
            if (c != 0.0f)
                v = {v.x, v.y * std::cos(c) + v.z * std::sin(c), -v.y * std::sin(c) + v.z * std::cos(c), v.w};
            *axis = v;
        }
    }
    // Applies whatever the pelvis weight is: a crouch amount of 0.25 keeps three quarters of the
    // height.
    pose.translation.y *= 1.0f - p[kCrouchAmount];
    out.balancePoseTM = pose;
    out.balancePoseTMImportance = 1.0f;

    const float spineWeight = p[kSpineWeight];
    QMP::Vector3 offset = in.spineOffset;
    if (spineWeight > 0.0f)
    {
        out.spineOrientation = applyEulerScaled(in.spineOrientation, p[kYaw], -p[kPitch], -p[kRoll], spineWeight);
        out.spineOrientationImportance = 1.0f;
        // The offset turns by three quarters of the spine's angles, so the chest moves along a
        // flatter path than its orientation suggests.
        const QMP::Quat q =
            applyEulerScaled(QMP::Quat::identity(), p[kYaw], -p[kPitch], -p[kRoll], 0.75f * spineWeight);
        offset = q.rotateVector(in.spineOffset);
        const float turn = QMP::Vector3(p[kYaw], p[kPitch], p[kRoll]).magnitude();
        // Shortens the spine as it bends: weight 1 and a combined turn of a quarter circle give a
        // factor of 0.9.
        offset.y *= 1.0f - 0.2f * spineWeight * turn / 3.1415927f;
    }
    const bool shifted = chestShift.x != 0.0f || chestShift.y != 0.0f || chestShift.z != 0.0f;
    // With neither a shift nor a spine weight, the spine offset stays unwritten.
    if (shifted || spineWeight > 0.0f)
    {
        const QMP::Matrix34& pelvis = management.pelvisTM;
        // The shift is in world axes and the offset in pelvis axes, hence the dot products.
        out.spineOffset = offset + QMP::Vector3(chestShift.dot(pelvis.xAxis), chestShift.dot(pelvis.yAxis),
                                                chestShift.dot(pelvis.zAxis));
        out.spineOffset.w = in.spineOffset.w;
        out.spineOffsetImportance = 1.0f;
    }

    if (p[kHeadWeight] > 0.0f && network.numHeads != 0)
    {
        out.headOrientation = applyEulerScaled(in.headOrientation, p[kYaw], -p[kPitch], -p[kRoll], p[kHeadWeight]);
        out.headOrientationImportance = 1.0f;
    }
}

// ---------------------------------------------------------------------------
// Module entry points

namespace {

// Null comes back for a missing module, a missing root or a root of another type; callers test for
// it before touching any block.
const MyNetworkData* networkDataOf(SR::Module* module)
{
    SR::Module* root = module ? module->getRootModule() : nullptr;
    auto* network = dynamic_cast<MyNetwork*>(root);
    return network ? network->data() : nullptr;
}

} // namespace

void StaticBalance::update(float, KR::InstanceDebugInterface*)
{
    // The cast is unchecked, so this module has to be owned by a BalanceManagement.
    auto* management = static_cast<BalanceManagement*>(m_owner);
    const MyNetworkData* network = networkDataOf(this);
    if (!management || !network)
        return;
    updateStaticBalance(*network, *management->block<kBlockFeedbackInputs>(), *block<kBlockInputs>(),
                        *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
}

void BalancePoser::update(float, KR::InstanceDebugInterface*)
{
    auto* management = static_cast<BalanceManagement*>(m_owner);
    const MyNetworkData* network = networkDataOf(this);
    if (!management || !network)
        return;
    updateBalancePoser(*network, *management->block<kBlockFeedbackInputs>(), *block<kBlockInputs>(),
                       *block<kBlockOutputs>());
}

void SteppingBalance::setStartValues() { startSteppingBalance(*block<kBlockData>()); }

void SteppingBalance::update(float dt, KR::InstanceDebugInterface*)
{
    auto* management = static_cast<BalanceManagement*>(m_owner);
    const MyNetworkData* network = networkDataOf(this);
    if (!management || !network)
        return;
    updateSteppingBalance(*network, *management->block<kBlockFeedbackInputs>(), *block<kBlockInputs>(),
                          *block<kBlockFeedbackInputs>(), *block<kBlockData>(), *block<kBlockOutputs>(), dt);
}

void SteppingBalance::feedback(float, KR::InstanceDebugInterface*)
{
    // Publishes the timers and count as they stand, without needing the owner or network.
    feedbackSteppingBalance(*block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
