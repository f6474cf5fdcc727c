#pragma once

// The environment probe: a sphere swept along one or two straight segments,
// and the first surface it meets described in a compact geometric form (a
// box, sphere, capsule, triangle or the corner of a convex mesh) so that
// behaviours can brace against, grab or avoid it. The probe asks either the
// whole physics scene (static shapes registered as grabbable only) or one
// registered shape. All positions and directions are world space.

#include "QMP/Vector3.h"

#include "platform/physics/Math.h"

#include <cstdint>

namespace platform::physics {
class Shape;
}

namespace KR {
class PhysicsScenePhysX3;
}

namespace SR {

// One probe. Segment 1 starts where segment 0 ends; each segment's length is
// its sweep distance (a zero-length segment is skipped).
struct EnvironmentProbe
{
    QMP::Vector3 m_start;
    QMP::Vector3 m_segment0;
    QMP::Vector3 m_segment1;
    float m_radius = 0.0f;
    const platform::physics::Shape* m_shape = nullptr; // single-shape mode only
    uint32_t m_spare = 0;
    uint32_t m_tag = 0; // copied into the result
};

// What the probe met. The meaning of A..G depends on the type:
//   0 nothing
//   1 triangle (mesh): A face normal; B, C, D the vertices; E, F, G the
//     normal beyond edge 0 (B to C), 1 (C to D), 2 (D to B): the neighbour's
//     face normal, or at a border the in-plane outward edge normal
//   2 box: A, B, C its x, y, z axes; D centre; E half extents
//   3 sphere: A centre; m_radius
//   4 capsule: A end 0; B end 1; C.x the length between them; m_radius
//   5 plane: A contact point; B plane normal
//   6 convex corner: A the corner; B, C, D the normals of the three faces
//     at it (triple product never negative); E.x/y/z the lengths of the
//     edges leaving the corner along faces 0, 1 and 2
//   7 contact point: A point; B normal
struct EnvironmentProbeHit
{
    enum Type : int32_t
    {
        kNone = 0,
        kTriangle = 1,
        kBox = 2,
        kSphere = 3,
        kCapsule = 4,
        kPlane = 5,
        kConvexCorner = 6,
        kContactPoint = 7,
    };

    EnvironmentProbeHit() = default;
    // A contact-point record: A = point, B = normal, tag -1.
    EnvironmentProbeHit(const QMP::Vector3& point, const QMP::Vector3& normal, const platform::physics::Shape* shape,
                        uint32_t value);

    QMP::Vector3 m_a, m_b, m_c, m_d, m_e, m_f, m_g;
    float m_radius = 0.0f;
    QMP::Vector3 m_contactPoint;
    const platform::physics::Shape* m_shape = nullptr;
    uint32_t m_value = 0;
    int32_t m_type = kNone;
    uint32_t m_tag = 0;
};

// The shape's world pose: its actor's pose composed with its local pose (the
// local pose alone when the shape has no actor).
platform::physics::Transform getShapeGlobalPose(const platform::physics::Shape& shape);

// Probes along the probe's segments; true when something was hit and
// described. Scene mode (singleShapeMode != 1) sweeps the scene's static,
// registered shapes that pass `ignoreMask` (the query client is the kit's
// client ID); single-shape mode tests only the probe's shape, which must be
// registered. `lengthScale` sets the tolerance of the convex-corner search.
// The result's tag is always the probe's; on false its type is 0 and its
// other fields are left as they were (save the contact point and shape after
// a convex hit whose face has no vertices).
bool probeEnvironment(EnvironmentProbeHit& result, const EnvironmentProbe& probe, KR::PhysicsScenePhysX3* scene,
                      uint8_t queryClient, uint32_t ignoreMask, uint32_t singleShapeMode, float lengthScale);

} // namespace SR
