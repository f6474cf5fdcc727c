#include "QMP/Geometry.h"

#include <cmath>

namespace QMP {

bool Ray::intersectSphere(const Vector3& centre, float radius, Vector3* outHit, float* outT) const
{
    const float a = direction.magnitudeSquared();
    const Vector3 offset = origin - centre;
    const float b = 2.0f * direction.dot(offset);
    const float c = offset.magnitudeSquared() - radius * radius;
    if (!(a > 0.0f))
        return false;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return false;
    // The numerically stable pair of roots. q is 0 only for a ray that
    // starts on the sphere and touches it there (b = 0 and c = 0): both roots
    // are then 0, where c / q would be 0 / 0.
    const float q = -(b + std::copysign(std::sqrt(discriminant), b)) * 0.5f;
    float t1 = q / a;
    float t2 = q != 0.0f ? c / q : t1;
    if (t1 > t2)
    {
        const float swap = t1;
        t1 = t2;
        t2 = swap;
    }
    float t;
    if (t1 >= 0.0f)
        t = t1;
    else if (t2 >= 0.0f)
        t = t2;
    else
        return false;
    if (outHit)
        *outHit = {origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z, 1.0f};
    if (outT)
        *outT = t;
    return true;
}

bool Ray::intersectSphereVec4(const float* centre, float radius, Vector3* outHit, float* outT) const
{
    return intersectSphere(Vector3{centre[0], centre[1], centre[2], centre[3]}, radius, outHit, outT);
}

bool Plane::intersectSphere(const Vector3& centre, float radius, Vector3* outProjectedCentre,
                            float* outCircleRadiusSquared) const
{
    const float d = (centre - point).dot(normal);
    if (outProjectedCentre)
        *outProjectedCentre = centre - normal * d;
    if (outCircleRadiusSquared)
        *outCircleRadiusSquared = radius * radius - d * d;
    return std::fabs(d) < radius;
}

int32_t intersectLinesXZ(Vector3& outPoint, const Vector3& start1, const Vector3& end1, const Vector3& start2,
                         const Vector3& end2, float* outS, float* outU)
{
    const Vector3 d1 = end1 - start1;
    const Vector3 d2 = end2 - start2;
    const float k = d2.z * d1.x - d2.x * d1.z;
    if (k == 0.0f)
        return 0;
    const Vector3 e = start1 - start2;
    const float s = (d2.x * e.z - d2.z * e.x) / k;
    const float u = (d1.x * e.z - d1.z * e.x) / k;
    // The point on the first segment: its height (and fourth float) runs
    // along the segment with x and z, so a sloped segment's crossing lies on it.
    outPoint = {start1.x + s * d1.x, start1.y + s * d1.y, start1.z + s * d1.z, start1.w + s * (end1.w - start1.w)};
    if (outS)
        *outS = s;
    if (outU)
        *outU = u;
    return (s >= 0.0f && s <= 1.0f && u >= 0.0f && u <= 1.0f) ? 1 : 2;
}

} // namespace QMP
