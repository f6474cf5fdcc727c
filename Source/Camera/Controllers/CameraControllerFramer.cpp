/*
 * Turns the registered records into a camera pose and the motion towards it. Apply takes the tail
 * of the primary list, has ComputePose solve a position and a tilt, and passes the result to the
 * MoveTo base as the new target or, when snapping, straight to the camera. Inside ComputePosition
 * the working set is collected, solved, thinned while the result lies outside the box, and finally
 * clamped, so CollectTargets has to run before SolvePosition or DropOutermostTarget. The two
 * Interpolate overrides set the pace: position runs on the stored speed, and orientation follows
 * the distance covered.
 */
#include "CameraControllerFramer.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "MarginBounds.h"
#include "QMP/Quat.h"
#include "TavMemory.h"
#include "TavQuaternion.h"
#include "TavString.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// What FindExtreme returns; the record stays null for an empty set.
struct Extreme {
    CameraFrameTargetRecord* record = nullptr;
    float distance = FLT_MAX;
    Vector4 corner;
};

// The record of the set whose nearest corner is nearest the plane (the
// first one on ties).
Extreme FindExtreme(const Plane& plane, const TavArray<CameraFrameTargetRecord*>& set)
{
    Extreme best;
    for (uint32_t i = 0; i < set.GetCount(); ++i) {
        Vector4 corner;
        const float distance = CameraControllerFramer::GetNearestCornerDistance(plane, set[i], &corner);
        // The test for i == 0 matters for a record without bounds: its distance is FLT_MAX, which
        // is not below the initial FLT_MAX, yet the first record must still be returned.
        if (i == 0 || distance < best.distance) {
            best.record = set[i];
            best.distance = distance;
            if (set[i]->data)
                best.corner = corner;
        }
    }
    return best;
}

Vector4 Negate3(const Vector4& v)
{
    return {-v.x, -v.y, -v.z, 0.0f};
}

Vector4 NormaliseOrZero(const Vector4& v)
{
    const float l2 = LengthSquared3(v);
    // Written as a negated comparison so that a NaN length also takes the early return.
    if (!(l2 > 0.0f))
        return {};
    const float inv = 1.0f / std::sqrt(l2);
    return {v.x * inv, v.y * inv, v.z * inv, 0.0f};
}

float Distance3(const Vector4& a, const Vector4& b)
{
    const Vector4 d(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
    return std::sqrt(LengthSquared3(d));
}

Plane AxisPlane(float nx, float ny, float nz, float d)
{
    Plane plane;
    plane.normal = Vector4(nx, ny, nz, 0.0f);
    plane.d = d;
    return plane;
}

} // namespace

CameraControllerFramer* CameraControllerFramer::Create()
{
    return TAV_NEW(Camera::GetMemoryId()) CameraControllerFramer();
}

CameraControllerFramer::CameraControllerFramer() : CameraControllerMoveTo("Framer") {}

CameraControllerFramer::~CameraControllerFramer()
{
    primaryTargets.Clear();
    targets.Clear();
}

void CameraControllerFramer::OnAttach()
{
    CameraControllerMoveTo::OnAttach();
    TavStringT debugName;
    GetDebugName(&debugName);
}

// Calling this again for a linked record replaces its bounds but not its place in the lists. A
// later call with primary 1 promotes an ordinary record; a later call with 0 does not demote a
// primary one.
bool CameraControllerFramer::AddFrameTarget(CameraControllerFramer* framer, CameraFrameTargetRecord* record,
                                            MarginBounds* data, int32_t primary)
{
    if (!framer || !record)
        return false;
    record->data = data;
    if (!record->targetLink.list)
        framer->targets.Append(&record->targetLink);
    if (primary == 1 && !record->primaryLink.list)
        framer->primaryTargets.Append(&record->primaryLink);
    return true;
}

bool CameraControllerFramer::RemoveFrameTarget(CameraControllerFramer* framer, CameraFrameTargetRecord* record)
{
    if (!framer || !record)
        return false;
    // Links are removed only from this framer's own lists, while the bounds are cleared in either
    // case.
    if (record->targetLink.list == &framer->targets)
        framer->targets.Remove(&record->targetLink);
    if (record->primaryLink.list == &framer->primaryTargets)
        framer->primaryTargets.Remove(&record->primaryLink);
    record->data = nullptr;
    return true;
}

// Leaves the camera where it is, but refills the working set as Apply does.
bool CameraControllerFramer::ComputeFramingPose(CameraControllerFramer* framer, TargetPose* out)
{
    if (!framer || !framer->camera || framer->targets.IsEmpty() || framer->primaryTargets.IsEmpty())
        return false;
    const CameraFrameTarget* frameTarget = CameraManager::GetNewestFrameTarget();
    if (!frameTarget)
        return false;
    framer->ComputePose(*framer->camera, *frameTarget, framer->primaryTargets.GetTail()->item, out);
    return true;
}

// ---- geometry ------------------------------------------------------------------------

CameraProjection CameraControllerFramer::ScaledLens(const Camera& camera) const
{
    // Works on a copy, so the camera's own lens keeps its field of view. A fraction of 0.8 solves
    // a view of 1.0 radian as 0.8, which leaves a margin around the targets.
    CameraProjection lens = camera.projection;
    lens.SetFieldOfView(lens.fieldOfView * fieldOfViewFraction);
    return lens;
}

float CameraControllerFramer::GetNearestCornerDistance(const Plane& plane, const CameraFrameTargetRecord* record,
                                                       Vector4* outCorner)
{
    if (!record || !record->data)
        return FLT_MAX;
    Vector4 corners[8];
    record->data->bounds.GetCorners(corners);
    float best = plane.GetDistance(corners[0]);
    *outCorner = corners[0];
    for (int i = 1; i < 8; ++i) {
        const float distance = plane.GetDistance(corners[i]);
        // Distances are signed, so the corner farthest behind the plane wins: 2, -1 and 0.5 give
        // -1.
        if (distance < best) {
            best = distance;
            *outCorner = corners[i];
        }
    }
    return best;
}

void CameraControllerFramer::CollectTargets(CameraFrameTargetRecord* primary)
{
    // Rebuilt on each call, so records dropped for an earlier pose compete again. With the primary
    // at index 0, ties in FindExtreme go to it.
    m_set.Clear();
    m_set.PushBack(primary);
    const bool interaction = primary->interaction != nullptr;
    for (auto* node = targets.GetHead(); node; node = node->next) {
        CameraFrameTargetRecord* record = node->item;
        if (record == primary)
            continue;
        if (!interaction || (record->includeDuringInteraction & 1))
            m_set.PushBack(record);
    }
}

// Uses only the camera's orientation and lens to find the directions of the view's sides; the
// targets' corners then fix where those sides must pass.
void CameraControllerFramer::SolvePosition(const Camera& camera, Vector4* position) const
{
    Vector4 forward;
    RotateForwardByQuaternion(camera.orientation, &forward);
    Plane planes[6];
    Frustum::Build(ScaledLens(camera), TargetPose(camera.position, camera.orientation), planes);

    // Horizontal: the side planes through the left-most and right-most
    // corners meet at X.
    const Vector4 left = FindExtreme(planes[0], m_set).corner;
    const Vector4 right = FindExtreme(planes[1], m_set).corner;
    planes[1].SetPoint(right);
    Plane side = planes[0];
    // With d at 0 the plane passes through the origin, so projecting the forward direction onto it
    // yields a direction lying in the side plane.
    side.d = 0.0f;
    Vector4 a = forward;
    side.ProjectPoint(forward, &a);
    Vector4 x;
    // Going backwards from the left corner along the left side until the right side is met gives
    // the point that sees both corners at its edges. Looking along -z with a 90 degree lens,
    // corners at x -3 and 3 with z 0 meet at x 0, z 3.
    if (!planes[1].IntersectLine(left, Negate3(a), &x))
        return;

    // Vertical: the bottom and top planes through the lowest and highest
    // corners meet at Y.
    const Vector4 bottom = FindExtreme(planes[2], m_set).corner;
    const Vector4 top = FindExtreme(planes[3], m_set).corner;
    planes[3].SetPoint(top);
    Plane below = planes[2];
    below.d = 0.0f;
    Vector4 b = forward;
    below.ProjectPoint(forward, &b);
    Vector4 y;
    if (!planes[3].IntersectLine(bottom, Negate3(b), &y))
        return;

    // Stand at least as far back as both require.
    Plane q;
    q.Set(forward, y);
    // A positive distance means X lies ahead of Y, so the vertical fit needs more room and X is
    // moved back level with Y. Looking along -z, X at z 5 and Y at z 8 give z 8. Otherwise X is
    // already far enough back and supplies x and z.
    if (q.GetDistance(x) > 0.0f) {
        q.ProjectPoint(x, position);
    } else {
        position->x = x.x;
        position->z = x.z;
    }
    position->y = y.y;
}

bool CameraControllerFramer::DropOutermostTarget(const Camera& camera, const CameraFrameTargetRecord* primary)
{
    Plane planes[6];
    // Uses the camera's full lens and current position, not the scaled lens or the trial position.
    // The planes' offsets cancel in the differences compared below.
    Frustum::Build(camera.projection, TargetPose(camera.position, camera.orientation), planes);
    const Extreme left = FindExtreme(planes[0], m_set);
    const Extreme right = FindExtreme(planes[1], m_set);
    Vector4 unused;
    const float pL = GetNearestCornerDistance(planes[0], primary, &unused);
    const float pR = GetNearestCornerDistance(planes[1], primary, &unused);
    CameraFrameTargetRecord* candidates[2];
    // Each difference is how far the outermost record sticks out past the primary. With 4 - 1 = 3
    // on the left and 5 - 4 = 1 on the right, the left record is tried first.
    if (pL - left.distance < pR - right.distance) {
        candidates[0] = right.record;
        candidates[1] = left.record;
    } else {
        candidates[0] = left.record;
        candidates[1] = right.record;
    }
    for (CameraFrameTargetRecord* candidate : candidates) {
        // A candidate that must stay passes the turn to the other side; if both must stay, the
        // function returns false and ends the caller's loop.
        if (!candidate || candidate == primary || candidate->interaction)
            continue;
        for (uint32_t i = 0; i < m_set.GetCount(); ++i) {
            if (m_set[i] == candidate) {
                m_set.RemoveAt(i);
                return true;
            }
        }
    }
    return false;
}

void CameraControllerFramer::ComputePosition(const Camera& camera, const Aabb* bounds,
                                             CameraFrameTargetRecord* primary, Vector4* position)
{
    CollectTargets(primary);
    SolvePosition(camera, position);
    if (!bounds)
        return;
    // The lower y and z limits are taken from the first solution, so a first position that is only
    // too low or too small in z costs no targets and is left to the clamp.
    Aabb relaxed = *bounds;
    relaxed.min.y = position->y;
    relaxed.min.z = position->z;
    // This ends because each successful drop shrinks the set and the primary cannot be dropped.
    while (!relaxed.Contains(*position) && DropOutermostTarget(camera, primary))
        SolvePosition(camera, position);
    if (!bounds->Contains(*position))
        ClampToBounds(camera, *bounds, primary->interaction != nullptr, position);
}

void CameraControllerFramer::ClampToBounds(const Camera& camera, const Aabb& bounds, bool primaryHasInteraction,
                                           Vector4* position) const
{
    Vector4 forward;
    RotateForwardByQuaternion(camera.orientation, &forward);
    const Vector4 back = Negate3(forward);
    Plane planes[6];
    // Built once from the unclamped position, so the later steps can steer back to the bottom and
    // top edges of the solved view after the position has moved.
    Frustum::Build(ScaledLens(camera), TargetPose(*position, camera.orientation), planes);
    Vector4 hit;
    // A ray that misses leaves the position as it was, so each correction below is optional and
    // the final clamp settles what remains.
    auto rayTo = [&](const Plane& plane, const Vector4& direction) {
        if (plane.IntersectRay(*position, direction, &hit)) {
            position->x = hit.x;
            position->y = hit.y;
            position->z = hit.z;
        }
    };

    // Moving along the view direction, not straight along z, keeps the line of sight through the
    // same point.
    if (position->z < bounds.min.z)
        rayTo(AxisPlane(0, 0, 1, bounds.min.z), back);
    if (position->x < bounds.min.x)
        rayTo(AxisPlane(1, 0, 0, bounds.min.x), Vector4(1, 0, 0, 0));
    if (position->x > bounds.max.x)
        rayTo(AxisPlane(1, 0, 0, bounds.max.x), Vector4(-1, 0, 0, 0));
    if (position->z > bounds.max.z)
        rayTo(AxisPlane(0, 0, 1, bounds.max.z), forward);
    // Earlier moves may have left the solved view's bottom plane; this slides the camera
    // vertically back onto it. It is a line test, so the slide can go up or down.
    if (!primaryHasInteraction && planes[2].IntersectLine(*position, Vector4(0, -1, 0, 0), &hit)) {
        position->x = hit.x;
        position->y = hit.y;
        position->z = hit.z;
    }
    bounds.ClampY(position);
    // Backing away until the solved top plane is met can pass the box's max z again, which is why
    // that limit is tested a second time below.
    if (planes[3].GetDistance(*position) > 0.0f)
        rayTo(planes[3], back);
    if (position->z > bounds.max.z && AxisPlane(0, 0, 1, bounds.max.z).IntersectRay(*position, forward, &hit)) {
        position->x = hit.x;
        position->z = hit.z;
    }
    // Guarantees a position inside the box, even where the steps above missed or undid one
    // another.
    bounds.Clamp(position);
}

void CameraControllerFramer::ComputePose(const Camera& camera, const CameraFrameTarget& frameTarget,
                                         CameraFrameTargetRecord* primary, TargetPose* out)
{
    // SolvePosition may leave its position unchanged, so the camera's own position serves as the
    // fallback.
    out->position = camera.position;
    out->rotation = camera.orientation;
    // The position is solved for the camera's present orientation, before the new tilt is worked
    // out.
    ComputePosition(camera, &frameTarget.box, primary, &out->position);

    // A field of view of 1.2 radians, an aspect of 1.5 and a tilt factor of 0.25 give a pitch of
    // 0.2 radians.
    const float pitch = camera.projection.fieldOfView / camera.projection.aspect * frameTarget.tiltFactor;
    float c = 1.0f, s = 0.0f;
    if (pitch != 0.0f) {
        c = std::cos(pitch);
        s = std::sin(pitch);
    }
    // A half turn about y (e is the single-precision sine of pi), then a
    // tilt about x by the pitch.
    constexpr float e = 8.742278e-8f;
    TavMatrix rotation;
    const float rows[4][4] = {{-1.0f, -0.0f, e, 0.0f}, {s * e, c, s, 0.0f}, {-c * e, s, -c, 0.0f}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            rotation.rows[r][k] = rows[r][k];
    float q[4];
    TavQuaternion::FromMatrix(q, rotation);
    out->rotation = Quaternion(q[0], q[1], q[2], q[3]);
}

// ---- per frame -----------------------------------------------------------------------

void CameraControllerFramer::Apply(float dt)
{
    if (camera && !targets.IsEmpty() && !primaryTargets.IsEmpty()) {
        // The target is renewed on every call, so the glide follows records and boxes that move.
        if (const CameraFrameTarget* frameTarget = CameraManager::GetNewestFrameTarget()) {
            TargetPose pose;
            ComputePose(*camera, *frameTarget, primaryTargets.GetTail()->item, &pose);
            const Vector4 target(pose.position.x, pose.position.y, pose.position.z, 1.0f);
            if (snapToTarget) {
                camera->position = target;
                camera->orientation = pose.rotation;
            } else {
                MoveTo(camera->position, target, positionDuration, positionArrivalDistance);
                RotateTo(camera->orientation, pose.rotation, orientationDuration, orientationArrivalDistance);
            }
        }
    }
    // Runs even when there is nothing to frame or the pose was snapped.
    CameraControllerMoveTo::Apply(dt);
}

bool CameraControllerFramer::GetInteractionSpeedFactor(float* outFactor) const
{
    if (!camera || primaryTargets.IsEmpty())
        return false;
    const CameraFrameTargetRecord* primary = primaryTargets.GetTail()->item;
    if (!primary->interaction || !primary->data)
        return false;
    Vector4 centre;
    primary->data->bounds.GetCentre(&centre);
    const Quaternion& q = camera->orientation;
    const Vector4 r = RotateVectorByQuaternion(q, Vector4(1, 0, 0, 0));
    const Vector4 u = RotateVectorByQuaternion(q, Vector4(0, 1, 0, 0));
    Vector4 f;
    RotateForwardByQuaternion(q, &f);
    const Vector4 w = NormaliseOrZero(
        Vector4(centre.x - camera->position.x, centre.y - camera->position.y, centre.z - camera->position.z, 0));

    // Removes the part of the direction along the normal, then measures the angle to forward
    // within the remaining plane: the up axis gives the horizontal angle, the right axis the
    // vertical one. The clamp keeps rounding just past 1 from making acos return NaN.
    auto angleInPlane = [&](const Vector4& normal) {
        const float k = Dot3(w, normal);
        const Vector4 p = NormaliseOrZero(Vector4(w.x - normal.x * k, w.y - normal.y * k, w.z - normal.z * k, 0));
        return std::acos(std::clamp(Dot3(f, p), -1.0f, 1.0f));
    };
    const float fov = camera->projection.fieldOfView;
    const float verticalFov = camera->projection.GetVerticalFieldOfView();
    // Reaches 1 at the edge of the field of view less the margin share. An angle of 0.2 with a
    // field of view of 1.0 and a width fraction of 0.2 gives 0.4 / 0.8 = 0.5.
    const float fh =
        std::clamp(2.0f * angleInPlane(u) / (fov * (1.0f - primary->data->GetWidthFraction())), 0.0f, 1.0f);
    const float fv =
        std::clamp(2.0f * angleInPlane(r) / (verticalFov * (1.0f - primary->data->GetHeightFraction())), 0.0f, 1.0f);
    const float factor = std::max(fh, fv);
    // On false, InterpolatePosition falls through to its ordinary accelerating glide.
    if (!(factor > 0.0f))
        return false;
    *outFactor = factor;
    return true;
}

bool CameraControllerFramer::IsHeldStill() const
{
    if (primaryTargets.IsEmpty())
        return false;
    const CameraFrameTargetRecord* primary = primaryTargets.GetTail()->item;
    return primary->interaction && primary->heldStill;
}

// The order of the cases matters: arrival comes first because the braking formula divides by d,
// and holding still takes precedence over the interaction speed.
void CameraControllerFramer::InterpolatePosition(Vector4* position, float t)
{
    const Vector4 delta(positionTarget.x - position->x, positionTarget.y - position->y,
                        positionTarget.z - position->z, 0.0f);
    const float d = std::sqrt(LengthSquared3(delta));
    float newSpeed;
    float factor = 0.0f;
    if (d == 0.0f) {
        newSpeed = 0.0f;
    } else if (IsHeldStill()) {
        newSpeed = 0.0f;
    } else if (GetInteractionSpeedFactor(&factor)) {
        // An interaction's speed follows the offset directly, without acceleration, up to half of
        // maxSpeed.
        newSpeed = factor * maxSpeed * 0.5f;
    } else {
        // At speed 4 with acceleration 2 the braking distance is 16 / 4 = 4. With only 2 units
        // left, a becomes -16 / 4 = -4, which stops the camera in exactly that distance.
        const float v = speed;
        float a = acceleration;
        // Inside the braking distance: decelerate to stop at the target.
        if (d < v * v / (2.0f * a))
            a = -v * v / (2.0f * d);
        const float next = v + a * t;
        newSpeed = next < 0.0f ? 0.0f : std::min(maxSpeed, next);
    }
    // Limits the step to the remaining distance: 0.1 units left and a step of 0.05 seconds cap the
    // speed at 2.
    if (t > 0.0f)
        newSpeed = std::min(newSpeed, d / t);
    // Carried into the next step, so after a stop or a hold the glide accelerates from 0 again.
    speed = newSpeed;
    Vector4 velocity;
    if (d > 0.0f)
        velocity = Vector4(delta.x / d * newSpeed, delta.y / d * newSpeed, delta.z / d * newSpeed, 0.0f);
    position->x += velocity.x * t;
    position->y += velocity.y * t;
    position->z += velocity.z * t;
    // CameraControllerAccelerate reads this velocity, so it can coast on from the glide.
    if (camera)
        camera->velocity = velocity;
}

void CameraControllerFramer::InterpolateOrientation(Quaternion* orientation, [[maybe_unused]] float t)
{
    const float total = Distance3(positionTarget, positionStart);
    // With no distance to measure progress by, the turn is completed at once.
    if (!(total > 0.0f) || !camera) {
        *orientation = orientationTarget;
        return;
    }
    // The share of the way still to go, clamped because the camera may be farther off than the
    // start was. With 8 of 10 units left, k is 0.8 and the slerp turns by 0.2. A camera still at
    // the start gives k 1 and keeps its heading.
    const float k = std::clamp(Distance3(positionTarget, camera->position) / total, 0.0f, 1.0f);
    QMP::Quat result;
    result.slerp(QMP::Quat(orientation->x, orientation->y, orientation->z, orientation->w),
                 QMP::Quat(orientationTarget.x, orientationTarget.y, orientationTarget.z, orientationTarget.w),
                 1.0f - k);
    *orientation = Quaternion(result.x, result.y, result.z, result.w);
}
