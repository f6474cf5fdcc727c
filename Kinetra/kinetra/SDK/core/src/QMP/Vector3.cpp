/*
 * Turns the first vector's direction toward the second's about their common perpendicular while
 * the length changes linearly, with plain linear mixing where no usable axis exists.
 */
#include "QMP/Vector3.h"

#include <algorithm>

namespace QMP {

void Vector3::slerp(Vector3& out, const Vector3& a, const Vector3& b, float t)
{
    const float lengthA = a.magnitude();
    const float lengthB = b.magnitude();
    Vector3 unitA;
    Vector3 unitB;
    float cosine = 1.0f;
    bool linear = lengthA < 1e-6f || lengthB < 1e-6f;
    if (!linear)
    {
        unitA = a * (1.0f / lengthA);
        unitB = b * (1.0f / lengthB);
        cosine = unitA.dot(unitB);
        // Parallel and opposite directions both have a cross product near zero, which gives no
        // axis to turn about.
        linear = std::fabs(std::fabs(cosine) - 1.0f) < 1e-6f;
    }
    if (linear)
    {
        out.x = a.x + t * (b.x - a.x);
        out.y = a.y + t * (b.y - a.y);
        out.z = a.z + t * (b.z - a.z);
        out.w = 0.0f;
        return;
    }

    Vector3 axis = unitA.cross(unitB);
    const float axisLength = axis.magnitude();
    if (axisLength < 1.1754944e-38f)
        axis = {1.0f, 0.0f, 0.0f};
    else
        axis = axis * (1.0f / axisLength);
    const float angle = t * std::acos(std::clamp(cosine, -1.0f, 1.0f));
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rodrigues' rotation of the unit first vector about the axis.
    const Vector3 rotated = unitA * c + axis.cross(unitA) * s + axis * (axis.dot(unitA) * (1.0f - c));
    // From (2, 0, 0) to (0, 4, 0) at t 0.5, the direction turns 45 degrees and the length is 3,
    // giving about (2.12, 2.12, 0).
    const float length = lengthA + t * (lengthB - lengthA);
    out.x = rotated.x * length;
    out.y = rotated.y * length;
    out.z = rotated.z * length;
    out.w = 0.0f;
}

} // namespace QMP
