#pragma once

// Small direction helpers shared by the character's routines, the animals'
// state machines and the onboarding: on which side of one direction another
// lies, a signed angle about the up axis, reading a point of a path query,
// and a walkable spot in front of the camera. Directions are QMP vectors
// (w ignored); y is up and the ground plane is x, z.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

struct NavPathQueryResult;

namespace AIMath {

// The relation of a direction b to a reference direction a. The values are
// bit patterns: bit 1 (2) is set behind-left and left of a, bit 2 (4) to its
// right and behind.
enum DirectionClass : uint8_t {
    kAhead = 1,  // within the side limit, dot(a, b) >= 0
    kLeft = 2,   // s < -limit
    kRight = 4,  // s > limit
    kBehind = 6, // within the side limit, dot(a, b) < 0
};

// The constants up (0, 1, 0) and forward (0, 0, 1).
const QMP::Vector3& Up();
const QMP::Vector3& Forward();

// With s = dot(cross(a, up), b) = a.x b.z - a.z b.x: kLeft when s is not at
// least -limit (a NaN included), kRight when s > limit, else kAhead or
// kBehind by the sign of the three-dimensional dot product. limit >= 0.
uint8_t ClassifyDirection(const QMP::Vector3& a, const QMP::Vector3& b, float limit);
// The class of q's forward axis (q applied to +Z) relative to p's. The two
// quaternions are expected to be of unit length.
uint8_t ClassifyOrientation(const QMP::Quat& p, const QMP::Quat& q, float limit);
// Radians in [-pi, pi]: the angle between two unit directions (their dot
// product clamped to [-1, 1], so rounding above 1 gives 0), negative when b
// lies on a's kLeft side. Nothing is normalised.
float SignedAngle(const QMP::Vector3& a, const QMP::Vector3& b);
// Point `index` of a query result (w = 0). The caller keeps index below the
// result's point count.
void GetPathPoint(const NavPathQueryResult& result, int32_t index, QMP::Vector3& outPoint);

// The nearest walkable point to a position, as the world's path finder
// answers it (within half extents (5, 10, 5)); true on success.
class NearestWalkablePoint {
public:
    virtual bool FindNearestPoint(const float position[3], float outPoint[3]) const = 0;

protected:
    ~NearestWalkablePoint() = default;
};

// A walkable spot `depth` metres in front of the framing: the camera's
// position with its z replaced by the frame target's minimum z minus depth,
// moved onto the mesh (w = 0). 1 when found; 0 (outPoint not to be used)
// when nothing walkable lies within reach.
int32_t GetCameraFacingPosition(const QMP::Vector3& cameraPosition, float frameTargetMinZ, float depth,
                                const NearestWalkablePoint& mesh, QMP::Vector3& outPoint);

} // namespace AIMath
