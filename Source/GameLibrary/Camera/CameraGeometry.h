#pragma once

// The camera's small geometry kit: four-float vectors, poses, axis-aligned
// boxes, planes and spheres. Plain values: no state, no allocation, no error
// reporting.
//
// Conventions: vectors are (x, y, z, w); directions and normals are written
// with w = 0. Quaternions are (x, y, z, w) with w the scalar part, assumed of
// unit length. The world is right-handed with y up; a camera looks along its
// local +Z: forward = rotation applied to (0, 0, 1), right = rotation applied
// to (-1, 0, 0), up = rotation applied to (0, 1, 0). A NaN position means
// "not set".

struct alignas(16) Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
};

// A unit quaternion (x, y, z, w); the default is the identity.
struct alignas(16) Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
};

// v rotated by q (x, y, z; w of the result is 0):
// v' = 2(u.v)u + (2w^2 - 1)v + 2w(u x v) with u = (q.x, q.y, q.z).
Vector4 RotateVectorByQuaternion(const Quaternion& q, const Vector4& v);

// q applied to (0, 0, 1): the forward direction of a rotation, w = 0.
void RotateForwardByQuaternion(const Quaternion& q, Vector4* out);

// Three-lane helpers (x, y, z); w of a returned vector is 0.
float Dot3(const Vector4& a, const Vector4& b);
Vector4 Cross3(const Vector4& a, const Vector4& b);
float LengthSquared3(const Vector4& v);

// A position and an orientation. The default position is four quiet NaN
// (unset), the default rotation the identity.
struct TargetPose {
    Vector4 position;
    Quaternion rotation;

    TargetPose();
    TargetPose(const Vector4& inPosition, const Quaternion& inRotation);

    bool HasPosition() const;
    // out.xyz = rotate(in.xyz) + position.xyz, out.w = 0; in and out may be
    // the same vector.
    static void TransformPoint(const TargetPose& pose, const Vector4& in, Vector4* out);
};

// Axis-aligned box. No operation keeps min <= max: an inverted box stays
// inverted. Each operation says which lanes it touches (all four or x, y, z).
struct Aabb {
    Vector4 min;
    Vector4 max;

    // Four lanes: min + (max - min) / 2.
    void GetCentre(Vector4* out) const;
    // Four lanes: moves the box so its centre is the point.
    void SetCentre(const Vector4& point);
    // x, y, z: min = centre - size / 2, max = centre + size / 2.
    void SetCentreAndSize(const Vector4& centre, const Vector4& size);
    // Four lanes.
    void Union(const Aabb& other);
    void Include(const Vector4& point);
    // One lane each; Clamp does x, then y, then z.
    void ClampX(Vector4* point) const;
    void ClampY(Vector4* point) const;
    void Clamp(Vector4* point) const;
    float GetWidth() const { return max.x - min.x; }
    float GetHeight() const { return max.y - min.y; }
    float GetDepth() const { return max.z - min.z; }
    void GetSize(Vector4* out) const;
    // x, y, z with bounds included; NaN is outside.
    bool Contains(const Vector4& point) const;
    // Corner order: 0 (x0,y0,z0), 1 (x0,y0,z1), 2 (x1,y0,z1), 3 (x1,y0,z0),
    // 4 (x0,y1,z0), 5 (x0,y1,z1), 6 (x1,y1,z1), 7 (x1,y1,z0), where the 1
    // coordinates are min + extent. Corners 0-3 carry min.w, 4-7 max.w.
    void GetCorners(Vector4 out[8]) const;
    // The corners, each moved by TargetPose::TransformPoint.
    void GetTransformedCorners(const TargetPose& pose, Vector4 out[8]) const;
    // Slides the box (keeping its size) just far enough to reach `other` on
    // the side where `other` sticks out, and grows it symmetrically on any
    // axis where `other` is larger. x, y, z. Examples on one axis: [0, 1]
    // with [2, 2.5] gives [1.5, 2.5]; [0, 1] with [-1, 3] gives [-0.5, 3.5];
    // [0, 4] with [1, 2] stays.
    void MoveToEnclose(const Aabb& other);

    // Debug-drawing hooks: this build draws nothing and they change no state.
    void DebugDraw(const Vector4& colour) const;
    void DebugDrawTransformed(const TargetPose& pose, const Vector4& colour) const;
};

// Debug hook labelling a box with a value and a text; draws nothing here.
void DebugDrawLabel(const Aabb& box, float value, const char* text);

// A plane: signed distance of p = dot(normal.xyz, p.xyz) - d, positive on the
// side the normal points to. The normal's w is ignored.
struct Plane {
    Vector4 normal;
    float d = 0.0f;

    // normal copied (four floats), d = dot(normal, point).
    void Set(const Vector4& inNormal, const Vector4& point);
    // Keeps the normal; d = dot(normal, point).
    void SetPoint(const Vector4& point);
    float GetDistance(const Vector4& point) const;
    // out.xyz = point - normal * distance (out.w untouched); returns the
    // distance.
    float ProjectPoint(const Vector4& point, Vector4* out) const;
    // Hit of the ray origin + t * direction with t > 0; false (out untouched)
    // when parallel or behind.
    bool IntersectRay(const Vector4& origin, const Vector4& direction, Vector4* out) const;
    // As IntersectRay, any t; false only when parallel.
    bool IntersectLine(const Vector4& origin, const Vector4& direction, Vector4* out) const;
    // Moves the plane by the pose: a point keeps its signed distance when it
    // and the plane are moved by the same pose.
    void Transform(const TargetPose& pose);
};

struct Sphere {
    Vector4 centre;
    float radius = 0.0f;

    void Set(const Vector4& inCentre, float inRadius)
    {
        centre = inCentre;
        radius = inRadius;
    }
};
