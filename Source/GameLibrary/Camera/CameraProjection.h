#pragma once

// The camera lens, its projection matrix and view frustum, and the
// box-against-frustum test.

#include "CameraGeometry.h"
#include "TavArray.h"
#include "TavMatrix.h"

// The lens: horizontal field of view (radians), aspect (width / height),
// near and far distances, and the projection matrix built from them (rows,
// c = 1 / tan(fov / 2), n = near, f = far):
//   (c, 0, 0, 0), (0, aspect c, 0, 0), (0, 0, f / (n - f), -1), (0, 0, n f / (n - f), 0).
// The matrix expects a view space looking along -Z and maps depth -n to 0
// and -f to 1 after the divide by w. With near == far the last two rows
// divide by zero: callers keep them apart. Default: all four values 0 and
// the identity matrix.
struct CameraProjection {
    float fieldOfView = 0.0f;
    float aspect = 0.0f;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    TavMatrix matrix;

    // Each setter stores its value(s) and rebuilds all sixteen entries.
    void Set(float inFieldOfView, float inAspect, float inNear, float inFar);
    void SetFieldOfView(float inFieldOfView);
    void SetAspectRatio(float inAspect);
    // fieldOfView / aspect: the vertical angle the frustum uses, taken as
    // this ratio rather than through the tangents.
    float GetVerticalFieldOfView() const;
    // The six camera-space planes, in this order, with h = fov / 2 and
    // v = fov / aspect / 2: left (-cos h, 0, sin h | 0), right (cos h, 0,
    // sin h | 0), bottom (0, -cos v, sin v | 0), top (0, cos v, sin v | 0),
    // far (0, 0, -1 | -far), near (0, 0, 1 | near). A point strictly inside
    // has a positive distance to all six.
    void BuildFrustumPlanes(Plane out[6]) const;

private:
    void Rebuild();
};

namespace Frustum {

// Box classification results.
constexpr int kInside = 0;
constexpr int kOutside = 1;
constexpr int kCrossing = 2;

// The lens's six planes moved by the pose (world space for a camera pose).
void Build(const CameraProjection& projection, const TargetPose& pose, Plane out[6]);
// The eight corners against the planes: 0 when no corner is outside any
// plane, 1 when every corner is outside some plane (not necessarily the
// same one, so a large box straddling the view can be 1), 2 as soon as the
// corners so far disagree or a corner lies exactly on a plane.
int ClassifyBox(const Plane planes[6], const Aabb& box);
// The same for any number of planes; -1 for an empty array.
int ClassifyBoxAgainstList(const TavArray<Plane>& planes, const Aabb& box);

} // namespace Frustum

namespace CameraUtilities {

// Frustum::Build with the lens and pose, then Frustum::ClassifyBox.
int TestBoxInView(const CameraProjection& projection, const TargetPose& pose, const Aabb& box);

} // namespace CameraUtilities
