/*
 * Drags a held body by steering a separate drag actor, turning the finger's screen position into a
 * world pose on each Update. CreateJoint has to succeed first, because Update starts from the drag
 * actor's current pose and gives up when there is none. That pose also stores the drag depth
 * between frames: x and y are recomputed from the finger's ray, while z carries over unless a
 * later step changes it. Derived grabs supply the body, its position and velocity, and the way a
 * force reaches it.
 */
#include "GrabInteraction.h"

#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "BodyMotion.h"
#include "GameWorld.h"
#include "GrabHandle.h"
#include "InteractionCamera.h"
#include "PhysXUtils.h"
#include "SceneQueries.h"

#include <cfloat>
#include <cmath>

namespace pp = platform::physics;

namespace {

constexpr float kHotspotGroundClearance = 0.25f;
constexpr float kObstacleBackOff = 0.05f;
constexpr float kDefaultHotspotRange = 0.8f;
constexpr uint32_t kDefaultHotspotTypes = 3;

} // namespace

GrabInteraction::GrabInteraction(const ExtendedTouchEvent& touch, InteractionCamera::View& camera)
    : Interaction(touch), m_camera(camera)
{
}

GrabInteraction::~GrabInteraction()
{
    ReleaseJoint();
    // The record is a member, so a list still linking to it after destruction would point into
    // freed memory. A null list means that link is not in use.
    if (frameTarget.targetLink.list)
        frameTarget.targetLink.list->Remove(&frameTarget.targetLink);
    if (frameTarget.primaryLink.list)
        frameTarget.primaryLink.list->Remove(&frameTarget.primaryLink);
}

pp::Scene* GrabInteraction::GetScene()
{
    return PhysXUtils::GetScene();
}

void GrabInteraction::ReleaseJoint()
{
    GrabHandles::Release(dragActor, dragJoint);
}

void GrabInteraction::End()
{
    ReleaseJoint();
}

void GrabInteraction::GetTargetPosition(Vector4* out)
{
    float p[3];
    float q[4];
    if (!out || !BodyMotion::GetPose(dragActor, p, q))
        return;
    *out = Vector4(p[0], p[1], p[2], 0.0f);
}

bool GrabInteraction::GetTargetPose(pp::Transform* out)
{
    float p[3];
    float q[4];
    if (!out || !BodyMotion::GetPose(dragActor, p, q))
        return false;
    *out = pp::Transform(pp::Vec3(p[0], p[1], p[2]), pp::Quat(q[0], q[1], q[2], q[3]));
    return true;
}

void GrabInteraction::SetTargetPose(const pp::Transform& pose)
{
    const float p[3] = {pose.p.x, pose.p.y, pose.p.z};
    const float q[4] = {pose.q.x, pose.q.y, pose.q.z, pose.q.w};
    BodyMotion::SetDynamicPose(dragActor, p, q, true);
}

void GrabInteraction::SetHotspot(Hotspot* hotspot)
{
    // Picking the same hotspot again keeps the speed, so the easing runs on smoothly across
    // frames. A new one, or null after one, starts from rest.
    if (hotspot != currentHotspot)
        depthSpeed = 0.0f;
    currentHotspot = hotspot;
}

void GrabInteraction::UpdateHotspot(float range, uint32_t typeMask, const HotspotsContainer* container,
                                    const HotspotsContainer* excluded, uint32_t exclusionFlags)
{
    // A finger at rest keeps its current hotspot, so Update goes on easing towards it without a
    // new search.
    if (frameMovement.x == 0.0f && frameMovement.y == 0.0f && frameMovement.z == 0.0f && frameMovement.w == 0.0f)
        return;
    Vector4 p;
    GetDraggedPosition(&p);
    const float point[4] = {p.x, p.y, p.z, p.w};
    const HotspotManager* manager = GameWorld::GetHotspotManager();
    // With neither a container nor a manager the result is null, which clears the current hotspot.
    Hotspot* found = container ? container->FindNearest(point, range, exclusionFlags, excluded, typeMask)
                     : manager ? manager->FindHotspot(point, range, excluded, typeMask, exclusionFlags)
                               : nullptr;
    SetHotspot(found);
}

void GrabInteraction::EaseDepthToHotspot(float dt, float& depth)
{
    if (!currentHotspot)
        return;
    const float gap = currentHotspot->position[2] - depth;
    const float sign = gap >= 0.0f ? 1.0f : -1.0f;
    const float a = kDepthAcceleration * sign;
    const float v = depthSpeed;
    // Time needed to brake to a standstill; remaining is the gap that would be left after doing
    // so. With gap 1 and speed 3.5, tau is 1 and remaining is 1 + 1.75 - 3.5 = -0.75: the sign has
    // flipped, so braking starts now. At speed 1.75 remaining is 0.5625 and it still accelerates.
    const float tau = std::fabs(v) / kDepthAcceleration;
    const float remaining = gap + 0.5f * a * tau * tau - v * tau;
    float acceleration;
    if (remaining * gap < 0.0f)
        acceleration = -a;
    else
        acceleration = v * sign < kDepthSpeedLimit ? a : 0.0f;
    depthSpeed = v + acceleration * dt;
    depth += depthSpeed * dt;
}

bool GrabInteraction::CreateJoint(pp::RigidActor* held, float stiffness, float damping, const pp::Vec3& grabPoint)
{
    // An existing drag actor makes this fail, so a second call cannot overwrite the pointers to
    // the first actor and joint.
    if (!held || !GetScene() || !PhysXUtils::GetPhysics() || !PhysXUtils::GetDefaultMaterial() || dragActor)
        return false;
    const float point[3] = {grabPoint.x, grabPoint.y, grabPoint.z};
    const Quaternion& d = constraints.driveRotation;
    const float driveRotation[4] = {d.x, d.y, d.z, d.w};
    GrabPlacement placement;
    GrabHandles::PlaceAtPoint(held, point, constraints.driveRotationSet ? driveRotation : nullptr, placement);
    GrabDrive drive;
    drive.stiffness = stiffness;
    drive.damping = damping;
    return GrabHandles::CreateDriven(held, placement, kDragActorRadius, drive, dragActor, dragJoint);
}

void GrabInteraction::Update(float dt)
{
    // Runs first so that the depth branch below uses this frame's hotspot.
    UpdateHotspot(kDefaultHotspotRange, kDefaultHotspotTypes, GameWorld::GetPlayerHotspots(), nullptr, 0);
    Vector4 origin, direction;
    pp::Transform target;
    pp::RigidActor* dragged = GetDraggedActor();
    float referencePosition[3];
    float referenceRotation[4];
    if (!dragged || !GetTargetPose(&target) ||
        !m_camera.ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &origin, &direction) ||
        direction.z == 0.0f || !BodyMotion::GetPose(dragged, referencePosition, referenceRotation))
        return;
    const pp::Transform reference(pp::Vec3(referencePosition[0], referencePosition[1], referencePosition[2]),
                                  pp::Quat(referenceRotation[0], referenceRotation[1], referenceRotation[2],
                                           referenceRotation[3]));

    // Meets the ray with the plane at the target's present z, hence the rejection of direction.z
    // == 0 above. With origin z 10, direction z -0.5 and target z 2, t is 16. A depth change made
    // below affects x and y only from the next frame.
    const float t = (target.p.z - origin.z) / direction.z;
    target.p.x = origin.x + t * direction.x;
    target.p.y = std::fmax(origin.y + t * direction.y, kMinimumTargetHeight);

    if (currentHotspot) {
        float distance = 0.0f;
        // Within 0.25 of the ground the depth is left alone and depthSpeed keeps its value; when
        // the cast finds no ground, easing goes ahead.
        const bool grounded = GrabHandles::CastToGround(referencePosition, kGroundCastLength, distance) &&
                              distance <= kHotspotGroundClearance;
        if (!grounded)
            EaseDepthToHotspot(dt, target.p.z);
    } else {
        Vector4 point, eye;
        if (m_camera.RaycastFromScreen(currentPixelPosition.x, currentPixelPosition.y, &point) &&
            m_camera.GetPosition(&eye)) {
            const float hx = point.x - eye.x, hy = point.y - eye.y, hz = point.z - eye.z;
            const float rx = reference.p.x - eye.x, ry = reference.p.y - eye.y, rz = reference.p.z - eye.z;
            // Scenery under the finger sets the depth only when it is nearer the eye than the held
            // body; otherwise the old depth stays. Comparing squared lengths is enough for this.
            if (hx * hx + hy * hy + hz * hz < rx * rx + ry * ry + rz * rz)
                target.p.z = point.z;
        }
    }
    // Constraints come after all position and depth changes, so they act on the final target,
    // measured against the held body's pose rather than the drag actor's.
    ApplyConstraints(target, reference);
    SetTargetPose(target);
}

void GrabInteraction::OnTouchEnded()
{
    if (!active)
        return;
    Vector4 v;
    GetDraggedVelocity(&v);
    if (!(v.y > 0.0f && std::fabs(v.y) > std::fabs(v.x)))
        return;
    // The test above makes v.y non-zero and keeps f above 0 and at most 1. A velocity of (1, 4,
    // 0.5) gives f = 0.75 and a z force of -3 - 0.5 = -3.5.
    const float f = 1.0f - std::fabs(v.x) / std::fabs(v.y);
    ApplyForce(Vector4(0.0f, 0.0f, -f * v.y - v.z, 0.0f));
}

float GrabInteraction::GetGroundDistance(const pp::Vec3& point) const
{
    const float from[3] = {point.x, point.y, point.z};
    float distance = 0.0f;
    return GrabHandles::CastToGround(from, kGroundCastLength, distance) ? distance : kNoGround;
}

void GrabInteraction::StopAtObstacle(pp::Transform& target) const
{
    const pp::Scene* scene = GetScene();
    float position[3];
    float rotation[4];
    if (!scene || !BodyMotion::GetPose(dragActor, position, rotation))
        return;
    const pp::Vec3 from(position[0], position[1], position[2]);
    const pp::Vec3 delta = target.p - from;
    const float length = delta.length();
    // Without movement there is no direction to normalise, and the division below would be by
    // zero.
    if (!(length > 0.0f))
        return;
    const pp::Vec3 direction = delta * (1.0f / length);
    const float unitDir[3] = {direction.x, direction.y, direction.z};
    RayHit hit;
    // The cast is exactly as long as the move, so scenery beyond the target has no effect. Moving
    // from x 0 to 2 with a hit at 1.5 puts the target at 1.45; its rotation is unchanged.
    if (SceneQueries::RaycastFirstStatic(*scene, position, unitDir, length, CollisionFilterWords{}, hit))
        target.p = pp::Vec3(hit.position[0], hit.position[1], hit.position[2]) - direction * kObstacleBackOff;
}
