/*
 * Works out the vector, rotation, box and plane arithmetic that the camera's projection and
 * screen-ray code builds on. A pose rotates a point and then translates it, and boxes and planes
 * use that step to move into another space. Nothing is normalised, so unit quaternions and unit
 * plane normals are the caller's duty. Output pointers are written without a null check.
 */
#include "CameraGeometry.h"

#include <algorithm>
#include <limits>

float Dot3(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector4 Cross3(const Vector4& a, const Vector4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float LengthSquared3(const Vector4& v)
{
    return Dot3(v, v);
}

// The 2w^2 - 1 factor stands in for w^2 - |u|^2, which equals it only for a unit quaternion;
// another length distorts the result.
Vector4 RotateVectorByQuaternion(const Quaternion& q, const Vector4& v)
{
    const Vector4 u(q.x, q.y, q.z, 0.0f);
    const float uv2 = 2.0f * Dot3(u, v);
    const float s = 2.0f * q.w * q.w - 1.0f;
    const Vector4 c = Cross3(u, v);
    const float w2 = 2.0f * q.w;
    return {uv2 * u.x + s * v.x + w2 * c.x, uv2 * u.y + s * v.y + w2 * c.y, uv2 * u.z + s * v.z + w2 * c.z, 0.0f};
}

// RotateVectorByQuaternion multiplied out for v = (0, 0, 1), where u.v is q.z and the cross
// product is (q.y, -q.x, 0).
void RotateForwardByQuaternion(const Quaternion& q, Vector4* out)
{
    out->x = 2.0f * (q.x * q.z + q.w * q.y);
    out->y = 2.0f * (q.y * q.z - q.w * q.x);
    out->z = 2.0f * q.w * q.w - 1.0f + 2.0f * q.z * q.z;
    out->w = 0.0f;
}

// ---- TargetPose ------------------------------------------------------------------

TargetPose::TargetPose()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    position = Vector4(nan, nan, nan, nan);
}

TargetPose::TargetPose(const Vector4& inPosition, const Quaternion& inRotation)
    : position(inPosition), rotation(inRotation)
{
}

bool TargetPose::HasPosition() const
{
    // NaN is unequal to itself, so the unset marker answers false. The x lane alone decides.
    return position.x == position.x;
}

void TargetPose::TransformPoint(const TargetPose& pose, const Vector4& in, Vector4* out)
{
    const Vector4 r = RotateVectorByQuaternion(pose.rotation, in);
    out->x = r.x + pose.position.x;
    out->y = r.y + pose.position.y;
    out->z = r.z + pose.position.z;
    out->w = 0.0f;
}

// ---- Aabb --------------------------------------------------------------------------

void Aabb::GetCentre(Vector4* out) const
{
    out->x = min.x + (max.x - min.x) * 0.5f;
    out->y = min.y + (max.y - min.y) * 0.5f;
    out->z = min.z + (max.z - min.z) * 0.5f;
    out->w = min.w + (max.w - min.w) * 0.5f;
}

void Aabb::SetCentre(const Vector4& point)
{
    Vector4 c;
    GetCentre(&c);
    const Vector4 o(point.x - c.x, point.y - c.y, point.z - c.z, point.w - c.w);
    min = Vector4(min.x + o.x, min.y + o.y, min.z + o.z, min.w + o.w);
    max = Vector4(max.x + o.x, max.y + o.y, max.z + o.z, max.w + o.w);
}

// The w lanes keep what they held. Centre 5 with size 4 gives 3 to 7 on an axis.
void Aabb::SetCentreAndSize(const Vector4& centre, const Vector4& size)
{
    min.x = centre.x - size.x * 0.5f;
    min.y = centre.y - size.y * 0.5f;
    min.z = centre.z - size.z * 0.5f;
    max.x = centre.x + size.x * 0.5f;
    max.y = centre.y + size.y * 0.5f;
    max.z = centre.z + size.z * 0.5f;
}

// A default box is the point at the origin, so uniting into one keeps the origin inside. A NaN
// lane in other is ignored, because std::min and std::max keep their first argument when the
// comparison fails.
void Aabb::Union(const Aabb& other)
{
    min = Vector4(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z),
                  std::min(min.w, other.min.w));
    max = Vector4(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z),
                  std::max(max.w, other.max.w));
}

void Aabb::Include(const Vector4& point)
{
    min = Vector4(std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z),
                  std::min(min.w, point.w));
    max = Vector4(std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z),
                  std::max(max.w, point.w));
}

// The upper bound is applied last, so an inverted box always yields max.x. A NaN coordinate passes
// through unchanged.
void Aabb::ClampX(Vector4* point) const
{
    point->x = std::min(std::max(point->x, min.x), max.x);
}

void Aabb::ClampY(Vector4* point) const
{
    point->y = std::min(std::max(point->y, min.y), max.y);
}

void Aabb::Clamp(Vector4* point) const
{
    ClampX(point);
    ClampY(point);
    point->z = std::min(std::max(point->z, min.z), max.z);
}

void Aabb::GetSize(Vector4* out) const
{
    *out = Vector4(max.x - min.x, max.y - min.y, max.z - min.z, max.w - min.w);
}

bool Aabb::Contains(const Vector4& point) const
{
    return min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y && min.z <= point.z &&
           point.z <= max.z;
}

void Aabb::GetCorners(Vector4 out[8]) const
{
    const float x0 = min.x, y0 = min.y, z0 = min.z;
    const float x1 = x0 + (max.x - min.x), y1 = y0 + (max.y - min.y), z1 = z0 + (max.z - min.z);
    out[0] = Vector4(x0, y0, z0, min.w);
    out[1] = Vector4(x0, y0, z1, min.w);
    out[2] = Vector4(x1, y0, z1, min.w);
    out[3] = Vector4(x1, y0, z0, min.w);
    out[4] = Vector4(x0, y1, z0, max.w);
    out[5] = Vector4(x0, y1, z1, max.w);
    out[6] = Vector4(x1, y1, z1, max.w);
    out[7] = Vector4(x1, y1, z0, max.w);
}

// The corners are moved in place, and TransformPoint sets w to 0, so the min.w and max.w stored by
// GetCorners are lost.
void Aabb::GetTransformedCorners(const TargetPose& pose, Vector4 out[8]) const
{
    GetCorners(out);
    for (int i = 0; i < 8; ++i)
        TargetPose::TransformPoint(pose, out[i], &out[i]);
}

namespace {

// One axis of MoveToEnclose.
void EncloseAxis(float& lo, float& hi, float otherLo, float otherHi)
{
    const float oldLo = lo, oldHi = hi;
    const float s0 = oldHi - oldLo;
    const float newLo = std::min(oldLo, otherLo);
    const float newHi = std::max(oldHi, otherHi);
    const float dMin = newLo - oldLo; // <= 0
    const float dMax = newHi - oldHi; // >= 0
    // Both edges shift by dMin + dMax in total, so the box slides and keeps its size. For [0, 1]
    // with [-1, 3], dMin is -1 and dMax is 2, giving [1, 2] at this stage.
    lo = newLo + dMax;
    hi = newHi + dMin;
    const float s1 = hi - lo;
    const float sB = otherHi - otherLo;
    // The first term is 0 apart from rounding and stops the box from shrinking. The second is
    // negative when other is larger: (1 - 4) / 2 = -1.5 pushes [1, 2] out to [-0.5, 3.5].
    const float g = std::min((s1 - s0) * 0.5f, (s1 - sB) * 0.5f);
    lo += g;
    hi -= g;
}

} // namespace

void Aabb::MoveToEnclose(const Aabb& other)
{
    EncloseAxis(min.x, max.x, other.min.x, other.max.x);
    EncloseAxis(min.y, max.y, other.min.y, other.max.y);
    EncloseAxis(min.z, max.z, other.min.z, other.max.z);
}

void Aabb::DebugDraw([[maybe_unused]] const Vector4& colour) const
{
    Vector4 corners[8];
    GetCorners(corners);
}

void Aabb::DebugDrawTransformed(const TargetPose& pose, [[maybe_unused]] const Vector4& colour) const
{
    Vector4 corners[8];
    GetTransformedCorners(pose, corners);
}

void DebugDrawLabel(const Aabb& box, [[maybe_unused]] float value, [[maybe_unused]] const char* text)
{
    Vector4 corners[8];
    box.GetCorners(corners);
}

// ---- Plane ---------------------------------------------------------------------------

void Plane::Set(const Vector4& inNormal, const Vector4& point)
{
    normal = inNormal;
    d = Dot3(normal, point);
}

void Plane::SetPoint(const Vector4& point)
{
    d = Dot3(normal, point);
}

// With a normal that is not unit length, the result is scaled by that length.
float Plane::GetDistance(const Vector4& point) const
{
    return Dot3(normal, point) - d;
}

float Plane::ProjectPoint(const Vector4& point, Vector4* out) const
{
    const float s = GetDistance(point);
    out->x = point.x - normal.x * s;
    out->y = point.y - normal.y * s;
    out->z = point.z - normal.z * s;
    return s;
}

bool Plane::IntersectRay(const Vector4& origin, const Vector4& direction, Vector4* out) const
{
    const float k = Dot3(normal, direction);
    if (k == 0.0f)
        return false;
    // Solves dot(normal, origin + t * direction) = d. With normal (0, 1, 0), d = 0, origin y = 3
    // and direction y = -1, t is -3 / -1 = 3, counted in lengths of direction.
    const float t = (d - Dot3(normal, origin)) / k;
    // The negated test refuses a NaN t as well. An origin exactly on the plane gives t = 0 and is
    // a miss.
    if (!(t > 0.0f))
        return false;
    out->x = origin.x + direction.x * t;
    out->y = origin.y + direction.y * t;
    out->z = origin.z + direction.z * t;
    return true;
}

bool Plane::IntersectLine(const Vector4& origin, const Vector4& direction, Vector4* out) const
{
    const float k = Dot3(normal, direction);
    if (k == 0.0f)
        return false;
    const float t = (d - Dot3(normal, origin)) / k;
    out->x = origin.x + direction.x * t;
    out->y = origin.y + direction.y * t;
    out->z = origin.z + direction.z * t;
    return true;
}

void Plane::Transform(const TargetPose& pose)
{
    // For a unit normal this is a point on the plane. It must be taken before the normal is
    // rotated. With normal (0, 1, 0), d = 2 and a pose that only lifts by 3, it moves from y = 2
    // to y = 5, and d becomes 5.
    const Vector4 foot(normal.x * d, normal.y * d, normal.z * d, 0.0f);
    normal = RotateVectorByQuaternion(pose.rotation, normal);
    Vector4 moved;
    TargetPose::TransformPoint(pose, foot, &moved);
    d = Dot3(normal, moved);
}
