/*
 * Fills the IK and retarget records with their starting values, works out a hinge joint's bend
 * axis from its twist limits, and tests a joint rotation against a scaled copy of its limits.
 * Params::init resets the chain header and then every joint record through
 * IKJointParams::setDefaults, so joint values must be set after it. The hinge calculation and the
 * limit test both move into the limit frame first, where twist is a turn about x held as a
 * quarter-angle tangent.
 */
#include "QMRU/IKRecords.h"

#include "QMP/Assert.h"

#include <algorithm>
#include <cmath>

namespace QMRU {

namespace {

constexpr float kFloatMin = 1.1754944e-38f;
constexpr float kFloatEpsilon = 1.1920929e-7f;

// Normalises v in place; answers false (v untouched) when it is too short.
bool normaliseIfLong(QMP::Vector3& v)
{
    const float length = std::sqrt(v.magnitudeSquared());
    if (length < kFloatMin)
        return false;
    const float inverse = 1.0f / length;
    v = {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
    return true;
}

// |r . twist(t)|, the twist (-t a, 0, 0, a - 1) with a = 2 / (t^2 + 1) being
// the rotation whose quarter-angle tangent is t.
float twistMeasure(const QMP::Quat& r, float t)
{
    const float a = 2.0f / (t * t + 1.0f);
    return std::fabs(r.w * (a - 1.0f) - r.x * t * a);
}

} // namespace

void IKJointParams::setDefaults()
{
    isHinge = 0;
    weight = 1.0f;
    weightB = 1.0f;
    limitsEnabled = 0;
    useLimits = 1;
    byteC = 0;
    scalarD = 0.0f;
    scalarE = 5.0f;
    limits = JointLimits::Params{};
    scalarG = 0.0f;
    byteH = 1;
    referenceOrientation = QMP::Quat::identity();
    limitCentre[0] = 0.0f;
    limitCentre[1] = 0.0f;
    limitCentre[2] = 0.0f;
    // No unit quaternion has w = 2, so this marks the joint as having no preferred rotation.
    limitCentre[3] = 2.0f;
    jointScalars[0] = 1.0f;
    jointScalars[1] = 1.0f;
    jointScalars[2] = 1.0f;
    jointScalars[3] = 0.0f;
    byteM = 0;
    indexN = -1;
    isEndEffector = 0;
}

void IKJointParams::setHingeParametersFromLimits(const QMP::Vector3& before, const QMP::Vector3& after)
{
    QMP::Vector3 axis{1.0f, 0.0f, 0.0f, 0.0f};

    QMP::Vector3 u = limits.frame.conjugate().rotateVector(before);
    QMP::Vector3 v = limits.offset.conjugate().rotateVector(after);
    if (!normaliseIfLong(u))
        u = {1.0f, 0.0f, 0.0f, 0.0f};
    if (!normaliseIfLong(v))
        v = {0.0f, 0.0f, 0.0f, 0.0f};

    // The twist about x that turns v's part across the x axis onto u's.
    const float py = u.y, pz = u.z, qy = v.y, qz = v.z;
    const float pLength = std::sqrt(py * py + pz * pz);
    const float qLength = std::sqrt(qy * qy + qz * qz);
    QMP::Quat r{pz * qy - py * qz, 0.0f, 0.0f, pLength * qLength + py * qy + pz * qz};
    r.normalise(kFloatEpsilon);

    // r is the pose in which the two offsets line up across x, and the axis must point the way the
    // joint bends from there. A positive tangent is a negative turn about x. With limits 0 and
    // 0.414 and r the identity, the measures are 1 and 0.707, so the axis becomes -x, about which
    // the range is a positive quarter turn.
    if (twistMeasure(r, limits.lowerTwist) > twistMeasure(r, limits.upperTwist))
        axis = {-1.0f, 0.0f, 0.0f, 0.0f};

    axis = limits.frame.rotateVector(axis);
    if (!normaliseIfLong(axis))
        axis = {1.0f, 0.0f, 0.0f, 0.0f};
    axis.w = 0.0f;
    hingeAxis = axis;
}

uint32_t isViolated(const IKJointParams& joint, const QMP::Quat& q, float scale)
{
    if ((joint.limitsEnabled & 1u) == 0)
        return 0;
    const JointLimits::Params& in = joint.limits;
    JointLimits::Params scaled = in;
    const float centre = (in.lowerTwist + in.upperTwist) * 0.5f;
    // Scaling acts on the tangents, about the middle: -0.2 to 0.6 at scale 0.5 becomes 0 to 0.4.
    // The max keeps a negative scale from swapping the two ends.
    const float half = std::max(0.0f, (in.upperTwist - in.lowerTwist) * 0.5f * scale);
    scaled.lowerTwist = centre - half;
    scaled.upperTwist = centre + half;
    scaled.swingLimit1 = std::max(0.0f, in.swingLimit1 * scale);
    scaled.swingLimit2 = std::max(0.0f, in.swingLimit2 * scale);
    scaled.lowerSwing1 = -scaled.swingLimit1;
    scaled.lowerSwing2 = -scaled.swingLimit2;
    const QMP::Quat local = in.frame.conjugate() * q * in.offset;
    return JointLimits::isViolatedSimple(scaled, local);
}

namespace HybridIK {

Params& Params::init(uint32_t jointCount)
{
    iterationCount = 10;
    orientationWeight = 1.0f;
    // Bit 0 is kStepPositionSub1, so by default only the position step runs, although the
    // orientation and pointing weights are 1.
    controlFlags = 1;
    optionA = 0;
    optionB = 0;
    scalarC = 0.0f;
    positionWeight = 1.0f;
    pointingWeight = 1.0f;
    scalarD = 0.0f;
    scalarE = 1e-5f;
    scalarF = 0.1f;
    QMP_ASSERT(jointCount == 0 || joints != nullptr, "the joint array of %u joints is not set", jointCount);
    for (uint32_t i = 0; i < jointCount; ++i)
        joints[i].setDefaults();
    return *this;
}

} // namespace HybridIK

namespace FKRetarget {

JointInfo JointInfo::neutral()
{
    // Value-initialisation also clears hasLimits, so the limits set below stay idle until a caller
    // turns them on.
    JointInfo info{};
    info.offsetRotation = QMP::Quat::identity();
    info.referenceRotation = QMP::Quat::identity();
    info.scaleA = 1.0f;
    info.scaleB = 1.0f;
    info.limitFrame = QMP::Quat::identity();
    info.limitOffset = QMP::Quat::identity();
    info.limitLower = {-1.0f, -1.0f, -1.0f, 0.0f};
    info.limitUpper = {1.0f, 1.0f, 1.0f, 0.0f};
    return info;
}

} // namespace FKRetarget

} // namespace QMRU
