#pragma once

// Small geometric tests: ray against sphere, plane against sphere, and the
// crossing of two lines in the horizontal (x, z) plane.

#include "QMP/Vector3.h"

#include <cstdint>

namespace QMP {

struct Ray
{
    Vector3 origin;
    Vector3 direction;

    // The nearest non-negative root of |origin + t direction - centre| = radius.
    // On a hit writes hit (fourth float 1) and t, each only when given. A zero
    // direction, a sphere behind the ray or off its line are misses.
    bool intersectSphere(const Vector3& centre, float radius, Vector3* outHit, float* outT) const;
    // The same with the centre as four floats.
    bool intersectSphereVec4(const float* centre, float radius, Vector3* outHit, float* outT) const;
};

struct Plane
{
    Vector3 point;
    Vector3 normal; // unit length

    // True when the sphere cuts the plane (|distance| < radius); writes the
    // projected centre and the squared radius of the circle of contact, each
    // only when given.
    bool intersectSphere(const Vector3& centre, float radius, Vector3* outProjectedCentre,
                         float* outCircleRadiusSquared) const;
};

// Only x and z decide. 0: parallel (nothing written); 1: the segments cross
// (0 <= s, u <= 1, ends included); 2: the lines cross outside a segment.
// outPoint = start1 + s (end1 - start1) in all four floats, the crossing on
// the first segment (its height interpolated along it).
int32_t intersectLinesXZ(Vector3& outPoint, const Vector3& start1, const Vector3& end1, const Vector3& start2,
                         const Vector3& end2, float* outS, float* outU);

} // namespace QMP
