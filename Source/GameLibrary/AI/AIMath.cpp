/*
 * Classifies and measures directions through two quantities: a ground-plane side value and a
 * three-dimensional dot product. Orientations are first reduced to their forward axes, and the
 * signed angle takes its sign from the same classification. The path and camera helpers convert
 * between float triples and vectors.
 */
#include "AIMath.h"

#include "NavPathQueryResult.h"

#include <algorithm>
#include <cmath>

namespace aimath_internal {

// For a = (0, 0, 1) and b = (1, 0, 0) this gives -1, which counts as left.
float SideOf(const QMP::Vector3& a, const QMP::Vector3& b)
{
    // dot(cross(a, up), b) with up = (0, 1, 0).
    return a.x * b.z - a.z * b.x;
}

float Dot3(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

QMP::Vector3 ForwardOf(const QMP::Quat& q)
{
    // v' = 2 (u.v) u + (2 w^2 - 1) v + 2 w (u x v), v = (0, 0, 1).
    const float uv = q.z;
    // This short form holds only for a unit quaternion.
    const float s = 2.0f * q.w * q.w - 1.0f;
    return {2.0f * uv * q.x + 2.0f * q.w * q.y, 2.0f * uv * q.y - 2.0f * q.w * q.x, 2.0f * uv * q.z + s};
}

} // namespace aimath_internal

using namespace aimath_internal;

const QMP::Vector3& AIMath::Up()
{
    static const QMP::Vector3 up(0.0f, 1.0f, 0.0f, 0.0f);
    return up;
}

const QMP::Vector3& AIMath::Forward()
{
    static const QMP::Vector3 forward(0.0f, 0.0f, 1.0f, 0.0f);
    return forward;
}

uint8_t AIMath::ClassifyDirection(const QMP::Vector3& a, const QMP::Vector3& b, float limit)
{
    const float s = SideOf(a, b);
    // Strict at the edge: with limit 0.5, s = -0.5 is not left and goes on to the dot test.
    if (!(s >= -limit))
        return kLeft;
    if (s > limit)
        return kRight;
    return Dot3(a, b) >= 0.0f ? kAhead : kBehind;
}

uint8_t AIMath::ClassifyOrientation(const QMP::Quat& p, const QMP::Quat& q, float limit)
{
    return ClassifyDirection(ForwardOf(p), ForwardOf(q), limit);
}

float AIMath::SignedAngle(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float theta = std::acos(std::clamp(Dot3(a, b), -1.0f, 1.0f));
    // Exactly opposite directions have s = 0 and class kBehind, so they give +pi; the example at
    // SideOf gives -pi/2.
    return ClassifyDirection(a, b, 0.0f) == kLeft ? -theta : theta;
}

void AIMath::GetPathPoint(const NavPathQueryResult& result, int32_t index, QMP::Vector3& outPoint)
{
    const float* p = result.points[index];
    outPoint = QMP::Vector3(p[0], p[1], p[2], 0.0f);
}

int32_t AIMath::GetCameraFacingPosition(const QMP::Vector3& cameraPosition, float frameTargetMinZ, float depth,
                                        const NearestWalkablePoint& mesh, QMP::Vector3& outPoint)
{
    // Minimum z 2 and depth 1.5 probe at z 0.5.
    const float probe[3] = {cameraPosition.x, cameraPosition.y, frameTargetMinZ - depth};
    float found[3];
    if (!mesh.FindNearestPoint(probe, found))
        return 0;
    outPoint = QMP::Vector3(found[0], found[1], found[2], 0.0f);
    return 1;
}
