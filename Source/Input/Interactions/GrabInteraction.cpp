#include "GrabInteraction.h"

#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "GameWorld.h"
#include "InteractionCamera.h"
#include "PhysXUtils.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cfloat>
#include <cmath>

namespace pp = platform::physics;

namespace {

// The grabs' ground casts: every shape with a word-0 bit, static only, with
// the filter that also wants a word-3 bit of 0x30000.
constexpr uint32_t kGroundRequiredWord3 = 0x30000;
constexpr float kHotspotGroundClearance = 0.25f;
constexpr float kObstacleBackOff = 0.05f;
constexpr float kDefaultHotspotRange = 0.8f;
constexpr uint32_t kDefaultHotspotTypes = 3;

pp::QueryFilter GroundFilter()
{
    pp::QueryFilter filter;
    filter.data.word0 = 0xFFFFFFFFu;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::PreFilter;
    return filter;
}

pp::Quat Normalised(const pp::Quat& q)
{
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (length2 < 1.1920929e-7f)
        return pp::Quat();
    const float inverse = 1.0f / std::sqrt(length2);
    return pp::Quat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

} // namespace

pp::HitType GrabQueryFilter::preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t)
{
    const pp::FilterData data = shape.queryFilterData();
    if (data.word2 == m_excludedWord2 || (data.word0 & m_excludedWord0) != 0 || (data.word1 & m_excludedWord1) != 0)
        return pp::HitType::None;
    if (m_requiredWord3 == 0 || (data.word3 & m_requiredWord3) != 0)
        return pp::HitType::Block;
    return pp::HitType::None;
}

GrabInteraction::GrabInteraction(const ExtendedTouchEvent& touch) : Interaction(touch) {}

GrabInteraction::~GrabInteraction()
{
    ReleaseJoint();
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
    if (dragJoint) {
        dragJoint->release();
        dragJoint = nullptr;
    }
    if (dragActor) {
        dragActor->release();
        dragActor = nullptr;
    }
}

void GrabInteraction::End()
{
    ReleaseJoint();
}

void GrabInteraction::GetTargetPosition(Vector4* out)
{
    if (!out || !dragActor)
        return;
    const pp::Vec3 p = dragActor->globalPose().p;
    *out = Vector4(p.x, p.y, p.z, 0.0f);
}

bool GrabInteraction::GetTargetPose(pp::Transform* out)
{
    if (!dragActor || !out)
        return false;
    *out = dragActor->globalPose();
    return true;
}

void GrabInteraction::SetTargetPose(const pp::Transform& pose)
{
    if (dragActor)
        dragActor->setGlobalPose(pose, true);
}

void GrabInteraction::SetHotspot(Hotspot* hotspot)
{
    if (hotspot != currentHotspot)
        depthSpeed = 0.0f;
    currentHotspot = hotspot;
}

void GrabInteraction::UpdateHotspot(float range, uint32_t typeMask, const HotspotsContainer* container,
                                    const HotspotsContainer* excluded, uint32_t exclusionFlags)
{
    if (frameMovement.x == 0.0f && frameMovement.y == 0.0f && frameMovement.z == 0.0f && frameMovement.w == 0.0f)
        return;
    Vector4 p;
    GetDraggedPosition(&p);
    const float point[4] = {p.x, p.y, p.z, p.w};
    const HotspotManager* manager = GameWorld::GetHotspotManager();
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
    pp::Scene* scene = GetScene();
    pp::Physics* physics = PhysXUtils::GetPhysics();
    pp::Material* material = PhysXUtils::GetDefaultMaterial();
    if (!held || !scene || !physics || !material || dragActor)
        return false;
    const pp::Transform pose = held->globalPose();
    pp::Quat massRotation;
    if (held->kind() != pp::ActorKind::Static)
        massRotation = static_cast<pp::RigidBody*>(held)->cMassLocalPose().q;
    const pp::Vec3 localGrab = pose.q.rotateInv(grabPoint - pose.p);
    pp::Quat orientation = Normalised(pose.q * massRotation);
    if (constraints.driveRotationSet) {
        const Quaternion& d = constraints.driveRotation;
        orientation = Normalised(pp::Quat(d.x, d.y, d.z, d.w));
    }

    pp::RigidActor* actor =
        PhysXUtils::CreateRigidActor(PhysXUtils::kGeometrySphere, 1, pp::Transform(grabPoint, orientation), 1.0f);
    if (!actor)
        return false;
    auto* dynamic = static_cast<pp::RigidDynamic*>(actor);
    pp::Shape* shape = dynamic->createShape(pp::SphereGeometry{kDragActorRadius}, *material, pp::Transform());
    if (shape) {
        pp::FilterData data;
        data.word0 = 1;
        shape->setSimulationFilterData(data);
        shape->setQueryFilterData(data);
    }
    dynamic->setKinematic(true);
    scene->addActor(*dynamic);
    pp::D6Joint* joint = physics->createD6Joint(dynamic, pp::Transform(), held, pp::Transform(localGrab, pp::Quat()));
    if (!joint) {
        dynamic->release();
        return false;
    }
    for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z, pp::D6Axis::Swing1, pp::D6Axis::Swing2,
                            pp::D6Axis::Twist})
        joint->setMotion(axis, pp::D6Motion::Free);
    pp::D6JointDrive drive;
    drive.stiffness = stiffness;
    drive.damping = damping;
    drive.forceLimit = FLT_MAX;
    drive.acceleration = true;
    for (pp::D6Drive which : {pp::D6Drive::X, pp::D6Drive::Y, pp::D6Drive::Z})
        joint->setDrive(which, drive);
    joint->setDrivePosition(pp::Transform());
    joint->setDriveVelocity(pp::Vec3(), pp::Vec3());
    dragActor = dynamic;
    dragJoint = joint;
    return true;
}

void GrabInteraction::Update(float dt)
{
    UpdateHotspot(kDefaultHotspotRange, kDefaultHotspotTypes, GameWorld::GetPlayerHotspots(), nullptr, 0);
    Vector4 origin, direction;
    pp::Transform target;
    pp::RigidActor* dragged = GetDraggedActor();
    if (!dragged || !GetTargetPose(&target) ||
        !InteractionCamera::ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &origin, &direction) ||
        direction.z == 0.0f)
        return;
    const pp::Transform reference = dragged->globalPose();

    const float t = (target.p.z - origin.z) / direction.z;
    target.p.x = origin.x + t * direction.x;
    target.p.y = std::fmax(origin.y + t * direction.y, kMinimumTargetHeight);

    if (currentHotspot) {
        pp::Scene* scene = GetScene();
        pp::QueryHit hit;
        GrabQueryFilter filter(0, 0, kGroundRequiredWord3, 0xFFFFFFFFu);
        const bool grounded =
            scene && scene->raycastSingle(reference.p, pp::Vec3(0.0f, -1.0f, 0.0f), kGroundCastLength,
                                          pp::HitFlag::Position | pp::HitFlag::Normal | pp::HitFlag::Distance, hit,
                                          GroundFilter(), &filter) &&
            hit.distance <= kHotspotGroundClearance;
        if (!grounded)
            EaseDepthToHotspot(dt, target.p.z);
    } else {
        Vector4 point, eye;
        if (InteractionCamera::RaycastFromScreen(currentPixelPosition.x, currentPixelPosition.y, &point) &&
            InteractionCamera::GetPosition(&eye)) {
            const float hx = point.x - eye.x, hy = point.y - eye.y, hz = point.z - eye.z;
            const float rx = reference.p.x - eye.x, ry = reference.p.y - eye.y, rz = reference.p.z - eye.z;
            if (hx * hx + hy * hy + hz * hz < rx * rx + ry * ry + rz * rz)
                target.p.z = point.z;
        }
    }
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
    const float f = 1.0f - std::fabs(v.x) / std::fabs(v.y);
    ApplyForce(Vector4(0.0f, 0.0f, -f * v.y - v.z, 0.0f));
}

float GrabInteraction::GetGroundDistance(const pp::Vec3& point) const
{
    pp::Scene* scene = GetScene();
    if (!scene)
        return kNoGround;
    pp::QueryHit hit;
    GrabQueryFilter filter(0, 0, kGroundRequiredWord3, 0xFFFFFFFFu);
    if (scene->raycastSingle(point, pp::Vec3(0.0f, -1.0f, 0.0f), kGroundCastLength,
                             pp::HitFlag::Position | pp::HitFlag::Normal | pp::HitFlag::Distance, hit, GroundFilter(),
                             &filter))
        return hit.distance;
    return kNoGround;
}

void GrabInteraction::StopAtObstacle(pp::Transform& target) const
{
    pp::Scene* scene = GetScene();
    if (!scene || !dragActor)
        return;
    const pp::Vec3 from = dragActor->globalPose().p;
    const pp::Vec3 delta = target.p - from;
    const float length = delta.length();
    if (!(length > 0.0f))
        return;
    const pp::Vec3 direction = delta * (1.0f / length);
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static;
    pp::QueryHit hit;
    if (scene->raycastSingle(from, direction, length, pp::HitFlag::Position | pp::HitFlag::Normal, hit, filter))
        target.p = hit.position - direction * kObstacleBackOff;
}
