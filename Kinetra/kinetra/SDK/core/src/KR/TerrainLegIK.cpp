/*
 * Geometry for fitting a foot to sloped ground and for finding how far a hip must shift along up
 * to bring a target within reach. A foot's contact point is kept both in the space of the joint
 * transforms and relative to the ankle, so it can be rebuilt after the ankle moves. Projection
 * finds the point and normal under the foot, and alignment then turns and shifts the ankle onto
 * the ground target. The up vector is taken to have unit length throughout.
 */
#include "KR/TerrainLegIK.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {
constexpr float kWithinReach = 0.0001f;
constexpr float kFlatPlane = 0.0001f;
} // namespace

QMP::Vector3 terrainRotatePoint(const QMP::Matrix34& m, const QMP::Vector3& p)
{
    const QMP::Vector3 r = m.xAxis * p.x + m.yAxis * p.y + m.zAxis * p.z;
    return {r.x, r.y, r.z, 0.0f};
}

QMP::Vector3 terrainTransformPoint(const QMP::Matrix34& m, const QMP::Vector3& p)
{
    const QMP::Vector3 r = terrainRotatePoint(m, p) + m.translation;
    return {r.x, r.y, r.z, 0.0f};
}

// Inverse of terrainTransformPoint, provided the matrix axes are perpendicular and of unit length.
QMP::Vector3 terrainExpressPoint(const QMP::Matrix34& m, const QMP::Vector3& p)
{
    const QMP::Vector3 d = p - m.translation;
    return {d.dot(m.xAxis), d.dot(m.yAxis), d.dot(m.zAxis), 0.0f};
}

QMP::Vector3 TerrainFootChain::averageJointPosition() const
{
    QMP::Vector3 sum;
    // A count of 0 is raised to 1, which gives the first joint's position and avoids dividing by
    // zero.
    const uint32_t count = std::clamp<uint32_t>(m_numJoints, 1, kMaxJoints);
    for (uint32_t i = 0; i < count; ++i)
        sum = sum + m_jointTransforms[i].translation;
    return sum * (1.0f / float(count));
}

// The ankle must already be in the pose the point belongs to, because the ankle-relative copy is
// taken from it here.
void TerrainFootChain::setContactPoint(const QMP::Vector3& point)
{
    m_contactPoint = {point.x, point.y, point.z, 0.0f};
    m_contactPointAnkle = terrainExpressPoint(ankle(), point);
}

void TerrainFootChain::updateContactPoint()
{
    m_contactPoint = terrainTransformPoint(ankle(), m_contactPointAnkle);
}

// On return m_contactPoint still holds the position from before the move; updateContactPoint
// brings it up to date.
void TerrainFootChain::alignToGround(const QMP::Vector3& up, const QMP::Quat& tilt, const QMP::Vector3& target,
                                     const QMP::Vector3& normal, const QMP::Vector3& projected, float cosClamp,
                                     float cosIgnore)
{
    updateContactPoint();
    const QMP::Vector3 c0 = m_contactPoint;

    QMP::Quat a;
    a.forRotation(up, normal);
    // The quaternion's w is the cosine of half the angle, so 2w² - 1 is the cosine of the whole
    // slope angle. Smaller cosines mean steeper ground.
    float cosine = 2.0f * a.w * a.w - 1.0f;
    // Ground steeper than the ignore angle counts as level. This test comes before the clamp,
    // which would otherwise turn such ground into a slope at the limit.
    if (cosine < cosIgnore)
    {
        a = QMP::Quat::identity();
        cosine = 1.0f;
    }
    if (cosine < cosClamp)
    {
        // Keeps the rotation axis but cuts the angle to the limit. For cosClamp 0.5, w becomes
        // sqrt(0.75) = 0.866 and the vector part is scaled to length 0.5, a turn of 60 degrees.
        a.w = std::sqrt((cosClamp + 1.0f) * 0.5f);
        const float axis2 = a.x * a.x + a.y * a.y + a.z * a.z;
        const float k = axis2 > 0.0f ? std::sqrt((1.0f - a.w * a.w) / axis2) : 0.0f;
        a.x *= k;
        a.y *= k;
        a.z *= k;
        cosine = cosClamp;
    }
    const QMP::Quat p = a * tilt;

    QMP::Matrix34& m = ankle();
    m.xAxis = p.rotateVector(m.xAxis);
    m.yAxis = p.rotateVector(m.yAxis);
    m.zAxis = p.rotateVector(m.zAxis);
    // Turns the ankle about the contact point, so c0 itself stays where it was.
    m.translation = p.rotateVector(m.translation) + (c0 - p.rotateVector(c0));
    // The contact point keeps its animated height above the ground, measured
    // perpendicular to the tilted ground. A cosine of 0 (a clamp angle of 90
    // degrees) has no such height; the ground then takes the point as is.
    const float invCos = std::fabs(cosine) > kFlatPlane ? 1.0f / cosine : 1.0f;
    // The contact point ends at target + (c0 - projected) * invCos. With c0 2 above projected and
    // a cosine of 0.5 it lies 4 above the target, which is 2 measured perpendicular to the slope.
    m.translation = m.translation + (target - projected) + (projected - c0) * (1.0f - invCos);
    m.xAxis.w = m.yAxis.w = m.zAxis.w = m.translation.w = 0.0f;
}

void TerrainFootChain::projectOntoGround(const QMP::Vector3& up, const QMP::Matrix34& animatedAnkle, float height,
                                         QMP::Vector3& outPoint, QMP::Vector3& outNormal) const
{
    // Up is expressed in the animated ankle's axes and turned by the current ankle, so n is up
    // tilted by as much as the foot has turned from its animated pose.
    const QMP::Vector3 local{up.dot(animatedAnkle.xAxis), up.dot(animatedAnkle.yAxis), up.dot(animatedAnkle.zAxis)};
    const QMP::Vector3 n = terrainRotatePoint(ankle(), local);
    const float along = n.dot(up);
    // A foot turned on its side has no plane under it along up: keep the
    // animated height.
    const float h = std::fabs(along) > kFlatPlane ? height / along : height;
    outPoint = m_contactPoint - up * h;
    outPoint.w = 0.0f;
    outNormal = n;
}

// Solves |d + t * up| = reach for the t of smaller size. For d = (0, -5, 0), up = (0, 1, 0) and
// reach 3, c is 16 and b is -10, the roots are 8 and 2, and 2 is returned. The result is 0 when d
// is already within reach or when no shift along up can get there.
float terrainDistanceToReach(const QMP::Vector3& d, const QMP::Vector3& up, float reach)
{
    const float c = d.magnitudeSquared() - reach * reach;
    if (c <= kWithinReach)
        return 0.0f;
    const float b = 2.0f * d.dot(up);
    const float disc = b * b - 4.0f * c;
    if (disc <= 0.0f)
        return 0.0f;
    // Giving the root the sign of b adds two values of like sign, which avoids cancellation; the
    // second root follows from the product of the roots being c.
    const float q = -0.5f * (b + (b < 0.0f ? -1.0f : 1.0f) * std::sqrt(disc));
    if (q == 0.0f)
        return 0.0f;
    const float other = c / q;
    return std::fabs(q) >= std::fabs(other) ? other : q;
}

float terrainHipDrop(const QMP::Vector3& d, const QMP::Vector3& up, float reach)
{
    // Limits the shift to half the reach either way: a distance of 2 with reach 3 becomes 1.5.
    const float limit = 0.5f * reach;
    return std::clamp(terrainDistanceToReach(d, up, reach), -limit, limit);
}

} // namespace KR
