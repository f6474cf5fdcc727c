/*
 * Decides each step whether the character is in free fall and, inside a chosen time window, turns
 * the body towards target directions. The update first moves the fall state in
 * FreeFallManagementData, then builds one rotation error from the pelvis frame. That error feeds
 * the upper and lower body rotation requests and a torque on the whole body, while a spine pose
 * and a look target go out beside them. The feedback function only publishes the stored state, so
 * it reports what the latest update left there. The module methods at the end fetch the blocks,
 * taking the body's motion from the owning HazardManagement and the scales from the root network.
 */
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// Stands for the time to impact when no hazard is known, so that a minimum with the time scale
// picks the time scale.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kQuatEpsilon = 1.1920929e-07f;
// One past the last valid number, as kNoTarget is, so a single range test covers both bad input
// and an explicit "none".
constexpr int32_t kNoBodyAxis = 6;
constexpr int32_t kNoTarget = 3;

// Body axis and target numbers come from behaviour parameters: anything
// outside their tables means "none", so that no table is read past its end.
int32_t bodyAxisOf(int32_t n)
{
    return (n >= 0 && n < kNoBodyAxis) ? n : kNoBodyAxis;
}
int32_t targetOf(int32_t n)
{
    return (n >= 0 && n < kNoTarget) ? n : kNoTarget;
}

const QMP::Vector3& row(const QMP::Matrix34& m, int32_t i)
{
    // Any index other than 0 or 1 gives the z row, so callers reduce axis numbers with % 3 first.
    return i == 0 ? m.xAxis : (i == 1 ? m.yAxis : m.zAxis);
}
QMP::Vector3& row(QMP::Matrix34& m, int32_t i)
{
    return i == 0 ? m.xAxis : (i == 1 ? m.yAxis : m.zAxis);
}

// The rotation vector of a quaternion, the short way round.
QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    const QMP::Vector3 xyz(q.x, q.y, q.z);
    const float s = xyz.magnitude();
    // Written as negated comparisons so that NaN also gives the zero vector; a tiny vector part
    // would make the division by s below meaningless.
    if (!(s >= kQuatEpsilon) || !(std::fabs(q.w) < 1.0f))
        return {};
    // q and -q are the same rotation, so a negative w is flipped. With w = -0.5 and s = 0.866 the
    // result is -120 degrees about the axis instead of 240.
    const float angle = q.w >= 0.0f ? 2.0f * std::atan2(s, q.w) : -2.0f * std::atan2(s, -q.w);
    return xyz * (angle / s);
}

} // namespace


void startFreeFallManagement(FreeFallManagementData& data)
{
    data.fallTime = 0.0f;
    data.fallingFrames = 0;
    data.orientationError = 0.0f;
    data.isFalling = false;
}

void updateFreeFallManagement(FreeFallManagementData& data, const FreeFallManagementInputs& inputs,
                              const FreeFallManagementFeedbackInputs& fb, const HazardManagementFeedbackInputs& hmfb,
                              const MyNetworkData& network, FreeFallManagementOutputs& outputs, float dt)
{
    // With no parameters given the state stays frozen as well: neither the fall time nor the frame
    // count moves.
    if (inputs.freeFallParametersImportance == 0.0f)
        return;
    const FreeFallParameters& p = inputs.freeFallParameters;
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    const float support = fb.supportAmount;
    const QMP::Vector3 v = hmfb.bodyDynamicState.getVelocity();
    const QMP::Vector3& g = network.gravity;

    // Moving with gravity, untouched and with no hazard ahead, for more than
    // three steps in a row.
    bool freeFall = false;
    // A body at rest passes too, as its dot product is 0.
    if (!fb.inContact && fb.hazardImportance <= 0.0f && v.dot(g) >= 0.0f)
    {
        ++data.fallingFrames;
        freeFall = data.fallingFrames > 3;
    }
    else
        data.fallingFrames = 0;

    // Contact or nearly full support ends the fall at once. Support alone does not clear
    // fallingFrames, which the test above owns.
    if (fb.inContact || support > 0.99f)
    {
        data.isFalling = false;
        data.fallTime = 0.0f;
    }
    else
    {
        // With practically no support the fall starts in this very step, without waiting for the
        // frame count.
        if (support <= 0.01f)
            freeFall = true;
        // Between the two support limits the state latches. At support 0.5 the fourth counted step
        // starts the fall, and it then goes on even if the count drops to 0.
        if (freeFall || data.isFalling)
        {
            data.isFalling = true;
            data.fallTime += dt;
        }
        else
        {
            data.isFalling = false;
            data.fallTime = 0.0f;
        }
    }
    if (!data.isFalling)
        return;

    // The window of the fall in which the body is turned.
    const float tti = fb.hazardImportance != 0.0f ? fb.hazard.timeToImpact : kLargestFloat;
    // Both values are the time left inside the window and must be positive. With both flags off, a
    // start of 0.2 and a stop of 1.0, the body turns while fallTime lies between 0.2 and 1.0.
    // Without a hazard, a start set before impact never comes and a stop set before impact never
    // cuts the window off.
    const float start = p.startOrientationAtTimeBeforeImpact ? p.startOrientationTime - tti
                                                             : data.fallTime - p.startOrientationTime;
    const float stop = p.stopOrientationAtTimeBeforeImpact ? tti - p.stopOrientationTime
                                                           : p.stopOrientationTime - data.fallTime;
    if (!(start > 0.0f) || !(stop > 0.0f))
        return;

    const int32_t axisA = bodyAxisOf(p.bodyAxisA);
    const int32_t axisB = bodyAxisOf(p.bodyAxisB);
    const int32_t tA = targetOf(p.targetDirectionA);
    const int32_t tB = targetOf(p.targetDirectionB);

    QMP::Vector3 D[4];
    D[1] = network.upDirection;
    // Entries are filled only when a target names them; index 3 is never read, because the tests
    // for `single` and `both` rule it out first.
    if (tA == 0 || tB == 0)
        D[0] = unitOr(v);
    if (tA == 2 || tB == 2)
    {
        const float T = std::min(tti, ts);
        const QMP::Vector3 vi = v + g * T;
        const QMP::Vector3 vv = network.gravityDirection * network.gravityDirection.dot(vi);
        // The predicted velocity is split along gravity, its horizontal part scaled, and the sum
        // negated, so the direction points back against the motion. A scale of 0 leaves only the
        // vertical part.
        D[2] = -unitOr(vv + (vi - vv) * p.impactHorizontalVelocityScale);
    }

    const bool single = axisA != kNoBodyAxis && tA != kNoTarget;
    // Two axes need two different rows of the frame; the same row twice (say
    // +y and -y) leaves the frame undefined, so such a pair turns only the
    // first axis.
    const bool both = single && axisB != kNoBodyAxis && tB != kNoTarget && (axisA % 3) != (axisB % 3)
                      && std::fabs(D[tA].dot(D[tB])) <= p.alignmentLimit;

    QMP::Quat qo = p.orientationOffset;
    // A zero quaternion cannot be normalised, so it counts as no offset.
    if (qo.magnitudeSquared() < kQuatEpsilon)
        qo = QMP::Quat::identity();
    else
        qo.normalise();

    QMP::Quat error = QMP::Quat::identity();
    if (both)
    {
        const int32_t a = axisA % 3;
        const int32_t b = axisB % 3;
        const QMP::Vector3& da = D[tA];
        const QMP::Vector3& db = D[tB];
        QMP::Matrix34 frame;
        row(frame, a) = axisA > 2 ? -da : da;
        const float daa = da.magnitudeSquared();
        // Removes from the second target its part along the first, so the first axis is met
        // exactly and the second as closely as a right angle allows.
        const QMP::Vector3 ortho = unitOr(daa > 0.0f ? db - da * (da.dot(db) / daa) : db);
        row(frame, b) = axisB > 2 ? -ortho : ortho;
        const int32_t k = 3 - a - b;
        // The cyclic order keeps the frame right-handed whichever rows were given: a = 2 and b = 0
        // give k = 1, and y = z cross x.
        row(frame, k) = row(frame, (k + 1) % 3).cross(row(frame, (k + 2) % 3));
        const QMP::Quat target = frame.toQuat() * qo;
        // The turn still to be made: error times the present pelvis rotation gives the target.
        error = target * hmfb.pelvisTM.toQuat().conjugate();
    }
    else if (single)
    {
        const QMP::Vector3& r = row(hmfb.pelvisTM, axisA % 3);
        const QMP::Vector3 axis = axisA > 2 ? -r : r;
        // One axis on one direction leaves the spin about that direction open.
        error.forRotation(axis, qo.rotateVector(D[tA]));
    }
    const QMP::Vector3 r = rotationVectorOf(error);

    const float w = std::clamp(p.orientationWeight, 0.0f, 1.0f);
    // The floor keeps the urgency finite: a time of 0.25 gives 4, and a time of 0 with a time
    // scale of 1 gives 10000.
    const float imm = 1.0f / std::max(p.orientationTime, 1e-4f * ts);
    const QMP::Vector3 debugColour(1.0f, 0.4f, 1.0f, 0.0f);

    outputs.upperBodyRotation = RotationRequest(r * p.upperBodyRotationScale, ts);
    outputs.upperBodyRotation.requestAxis = debugColour;
    outputs.upperBodyRotation.urgency = imm;
    outputs.upperBodyRotationImportance = w;
    outputs.lowerBodyRotation = RotationRequest(r * p.lowerBodyRotationScale, ts);
    outputs.lowerBodyRotation.requestAxis = debugColour;
    outputs.lowerBodyRotation.urgency = imm;
    outputs.lowerBodyRotationImportance = w;

    // The spine held in its default pose: both of the pose's weights that
    // start at 0 are given in full.
    outputs.spinePose = PoseData();
    outputs.spinePose.poseTransform = network.defaultPoseEndsRelativeToRoot[5];
    outputs.spinePose.stiffnessScale = 1.0f;
    outputs.spinePose.driveCompensationScale = 1.0f;
    outputs.spinePoseImportance = w;

    // A spring-damper on the whole body's turn. The stiffness takes the
    // clamped weight: a weight below 0 (or none) gives no spring, where its
    // square root would otherwise put NaN forces on the bodies.
    const QMP::Vector3 omega = hmfb.bodyDynamicState.getAngularVelocity();
    QMP::Vector3 alpha;
    if (p.rotationStiffness > 0.0f)
    {
        const float k = p.rotationStiffness * w / (ts * ts);
        if (k > 0.0f)
        {
            const QMP::Vector3 n = unitOr(r);
            // The factor 2 * sqrt(k) is critical damping for a unit inertia: k = 25 gives 10 per
            // second. It brakes only the spin about the error axis; angularDamping below acts on
            // the whole spin.
            alpha = r * k - n * (omega.dot(n) * 2.0f * std::sqrt(k));
        }
    }
    if (p.angularDamping > 0.0f)
        alpha = alpha - omega * p.angularDamping;
    // With no acceleration to give, the force and its importance are left untouched.
    if (alpha.magnitudeSquared() > 0.0f)
    {
        outputs.bodyForce.linear = QMP::Vector3();
        // Mass times length squared turns the angular acceleration into a torque that follows the
        // character's size.
        outputs.bodyForce.angular = alpha * (network.massScale * ls * ls * 16.0f);
        outputs.bodyForceImportance = w;
    }

    // Look where the chest will land.
    const float T = std::min(tti, ts);
    const QMP::Matrix34& chest = hmfb.chestTM;
    // The ballistic path over T, which is capped at the time scale, from a point one length scale
    // along the chest's x axis.
    const QMP::Vector3 landing = chest.translation + chest.xAxis * ls + v * T + g * (0.5f * T * T);
    outputs.landingLookTarget = TargetRequest(landing, ts);
    outputs.landingLookTarget.requestFactorB = 0.0f; // blend
    outputs.landingLookTarget.requestFactorC = 0.5f; // weight
    outputs.landingLookTargetImportance = w;

    const float angle = r.magnitude();
    // Kept for the feedback; steps that return earlier leave the last value standing.
    data.orientationError = angle;
    outputs.orientationErrorDegrees = angle * 57.29578f;
    outputs.orientationErrorDegreesImportance = 1.0f;
}

void feedbackFreeFallManagement(const FreeFallManagementData& data, FreeFallManagementFeedbackOutputs& feedbackOutputs)
{
    feedbackOutputs.isFalling = data.isFalling;
    feedbackOutputs.orientationError = data.orientationError;
    feedbackOutputs.isFallingImportance = 1.0f;
    feedbackOutputs.orientationErrorImportance = 1.0f;
}

// ---------------------------------------------------------------------------

namespace {
const MyNetworkData& rootData(const SR::Module* hazardManagement)
{
    // The cast is unchecked: the argument must be the hazard management, whose owner is the root
    // network. A child module would have to pass its owner, as the free-fall update does.
    return *static_cast<const MyNetwork*>(hazardManagement->getOwner())->data();
}
} // namespace

void HazardManagement::setStartValues()
{
    block<kBlockData>()->timeHorizon = rootData(this).timeScale;
}

void FreeFallManagement::setStartValues()
{
    startFreeFallManagement(*block<kBlockData>());
}

void FreeFallManagement::update(float dt, KR::InstanceDebugInterface*)
{
    const HazardManagement* owner = static_cast<const HazardManagement*>(m_owner);
    // The body's motion is read straight from the parent's feedback inputs instead of being copied
    // into this module's own block.
    updateFreeFallManagement(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                             *owner->block<kBlockFeedbackInputs>(), rootData(owner), *block<kBlockOutputs>(), dt);
}

void FreeFallManagement::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackFreeFallManagement(*block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
