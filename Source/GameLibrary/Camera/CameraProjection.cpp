/*
 * Keeps a lens's projection matrix in step with its four values and sorts boxes as inside, outside
 * or crossing its view. The setters end in Rebuild, so writing a field directly leaves the matrix
 * stale. The box test does not use the matrix: it derives six planes from the angles, moves them
 * by the camera pose and measures the box corners against them.
 */
#include "CameraProjection.h"

#include <cmath>

void CameraProjection::Set(float inFieldOfView, float inAspect, float inNear, float inFar)
{
    fieldOfView = inFieldOfView;
    aspect = inAspect;
    nearDistance = inNear;
    farDistance = inFar;
    Rebuild();
}

// On a default lens call Set first: while near and far are both 0, the depth entries come out as 0
// / 0.
void CameraProjection::SetFieldOfView(float inFieldOfView)
{
    fieldOfView = inFieldOfView;
    Rebuild();
}

void CameraProjection::SetAspectRatio(float inAspect)
{
    aspect = inAspect;
    Rebuild();
}

float CameraProjection::GetVerticalFieldOfView() const
{
    return fieldOfView / aspect;
}

void CameraProjection::Rebuild()
{
    const float c = 1.0f / std::tan(fieldOfView * 0.5f);
    const float n = nearDistance, f = farDistance;
    float (&m)[4][4] = matrix.rows;
    m[0][0] = c, m[0][1] = 0.0f, m[0][2] = 0.0f, m[0][3] = 0.0f;
    m[1][0] = 0.0f, m[1][1] = aspect * c, m[1][2] = 0.0f, m[1][3] = 0.0f;
    // With n = 1 and f = 101 both depth factors are -1.01: z = -1 gives 1.01 - 1.01 = 0, and z =
    // -101 gives 101, which w = 101 divides to 1.
    m[2][0] = 0.0f, m[2][1] = 0.0f, m[2][2] = f / (n - f), m[2][3] = -1.0f;
    m[3][0] = 0.0f, m[3][1] = 0.0f, m[3][2] = n * f / (n - f), m[3][3] = 0.0f;
}

void CameraProjection::BuildFrustumPlanes(Plane out[6]) const
{
    // The planes face +Z, while the matrix expects -Z. The four side planes pass through the eye,
    // so their d is 0.
    const float h = fieldOfView * 0.5f;
    const float v = fieldOfView / aspect * 0.5f;
    const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
    out[0].normal = Vector4(-ch, 0.0f, sh, 0.0f);
    out[0].d = 0.0f;
    out[1].normal = Vector4(ch, 0.0f, sh, 0.0f);
    out[1].d = 0.0f;
    out[2].normal = Vector4(0.0f, -cv, sv, 0.0f);
    out[2].d = 0.0f;
    out[3].normal = Vector4(0.0f, cv, sv, 0.0f);
    out[3].d = 0.0f;
    out[4].normal = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
    out[4].d = -farDistance;
    out[5].normal = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    out[5].d = nearDistance;
}

void Frustum::Build(const CameraProjection& projection, const TargetPose& pose, Plane out[6])
{
    projection.BuildFrustumPlanes(out);
    for (int i = 0; i < 6; ++i)
        out[i].Transform(pose);
}

namespace {

int Classify(const Plane* planes, uint32_t count, const Aabb& box)
{
    Vector4 corners[8];
    box.GetCorners(corners);
    bool anyOutside = false, anyInside = false;
    for (const Vector4& corner : corners) {
        bool outside = false;
        // The loop goes on after a plane rejects the corner, because a later plane at distance 0
        // still makes the answer kCrossing.
        for (uint32_t p = 0; p < count; ++p) {
            const float distance = planes[p].GetDistance(corner);
            if (distance == 0.0f)
                return Frustum::kCrossing;
            if (!(distance >= 0.0f))
                outside = true;
        }
        (outside ? anyOutside : anyInside) = true;
        if (anyOutside && anyInside)
            return Frustum::kCrossing;
    }
    return anyOutside ? Frustum::kOutside : Frustum::kInside;
}

} // namespace

int Frustum::ClassifyBox(const Plane planes[6], const Aabb& box)
{
    return Classify(planes, 6, box);
}

int Frustum::ClassifyBoxAgainstList(const TavArray<Plane>& planes, const Aabb& box)
{
    // Classify would answer kInside for no planes, so an empty list gets its own value.
    if (planes.IsEmpty())
        return -1;
    return Classify(planes.GetData(), planes.GetCount(), box);
}

// An inside box answers 0, so the result must not be read as a boolean.
int CameraUtilities::TestBoxInView(const CameraProjection& projection, const TargetPose& pose, const Aabb& box)
{
    Plane planes[6];
    Frustum::Build(projection, pose, planes);
    return Frustum::ClassifyBox(planes, box);
}
