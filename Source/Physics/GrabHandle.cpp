/*
 * Makes and steers the joint that ties a held body to a kinematic sphere. For a drag, PlaceAtPoint
 * computes where things go without touching the scene, CreateDriven builds the sphere and joint
 * from that placement, and Release takes both down. The handle is always the joint's actor 0 and
 * the held body actor 1 when CreateDriven makes it, and HeldPoint and AttachAt rely on that order.
 * The remaining calls change axis locks, drives or frames on an existing joint, or look for ground
 * below a point.
 */
#include "GrabHandle.h"

#include "PhysXUtils.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cfloat>
#include <cmath>

namespace pp = platform::physics;

namespace {

// Ground casts see shapes with any word-0 bit; the filter below wants a
// word-3 bit of this too.
constexpr uint32_t kGroundRequiredWord3 = 0x30000;

// Maps the axis numbers of SetAxisLocked to joint axes, so its order is part of the interface: 3
// locks twist, 4 swing 1. The loops that set all six axes list them in another order, which makes
// no difference there.
constexpr pp::D6Axis kGrabAxes[GrabHandles::kAxisCount] = {pp::D6Axis::X,     pp::D6Axis::Y,      pp::D6Axis::Z,
                                                       pp::D6Axis::Twist, pp::D6Axis::Swing1, pp::D6Axis::Swing2};

// Lets through the shapes a grab's ground cast may stop on.
class GrabGroundFilter final : public pp::QueryFilterCallback {
public:
    // Judges by the shape's own query words and ignores the filter data passed in. A word 2 with
    // all bits set rules the shape out first, whatever word 3 says. Otherwise one matching bit is
    // enough: 0x10000 blocks, while 0x4 lets the ray pass on.
    pp::HitType preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t) override
    {
        const pp::FilterData data = shape.queryFilterData();
        if (data.word2 == 0xFFFFFFFFu)
            return pp::HitType::None;
        return (data.word3 & kGroundRequiredWord3) != 0 ? pp::HitType::Block : pp::HitType::None;
    }
};

pp::Vec3 HandleVec(const float v[3])
{
    return pp::Vec3(v[0], v[1], v[2]);
}

pp::Quat HandleQuat(const float q[4])
{
    return pp::Quat(q[0], q[1], q[2], q[3]);
}

void HandlePut(const pp::Quat& q, float out[4])
{
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

void HandlePut(const pp::Vec3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

pp::Quat HandleNormalised(const pp::Quat& q)
{
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Compares the squared length, so quaternions shorter than about 0.000345 become the identity.
    // This also keeps the division below away from zero.
    if (length2 < 1.1920929e-7f)
        return pp::Quat();
    const float inverse = 1.0f / std::sqrt(length2);
    return pp::Quat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

} // namespace

namespace GrabHandles {

pp::RigidDynamic* CreateSphere(const float position[3], const float rotation[4], float radius)
{
    pp::Scene* scene = PhysXUtils::GetScene();
    pp::Material* material = PhysXUtils::GetDefaultMaterial();
    if (!scene || !material)
        return nullptr;
    pp::RigidActor* created =
        PhysXUtils::CreateRigidActor(PhysXUtils::kGeometrySphere, 1, pp::Transform(HandleVec(position), HandleQuat(rotation)), 1.0f);
    if (!created)
        return nullptr;
    // The cast is unchecked and relies on the call above having made a dynamic actor.
    auto* sphere = static_cast<pp::RigidDynamic*>(created);
    if (pp::Shape* shape = sphere->createShape(pp::SphereGeometry{radius}, *material, pp::Transform())) {
        pp::FilterData data;
        // Simulation and queries get the same words, so contacts and casts classify the sphere
        // alike.
        data.word0 = 1;
        shape->setSimulationFilterData(data);
        shape->setQueryFilterData(data);
    }
    // Set before the sphere joins the scene, so no step ever moves it as a free body.
    sphere->setKinematic(true);
    scene->addActor(*sphere);
    return sphere;
}

bool PlaceAtPoint(const pp::RigidActor* held, const float grabPoint[3], const float* driveRotation,
                  GrabPlacement& out)
{
    if (!held)
        return false;
    const pp::Transform pose = held->globalPose();
    pp::Quat massRotation;
    // A static actor has no centre of mass frame, so its mass rotation stays the identity. The
    // test also guards the downcast to RigidBody.
    if (held->kind() != pp::ActorKind::Static)
        massRotation = static_cast<const pp::RigidBody*>(held)->cMassLocalPose().q;
    // The inverse of the body's pose: subtract its position, then undo its turn. For an unturned
    // body at (2, 0, 0) grabbed at (2.5, 1, 0) this is (0.5, 1, 0), a point that stays fixed on
    // the body as it moves.
    const pp::Vec3 localGrab = pose.q.rotateInv(HandleVec(grabPoint) - pose.p);
    pp::Quat orientation = HandleNormalised(pose.q * massRotation);
    if (driveRotation)
        orientation = HandleNormalised(HandleQuat(driveRotation));
    out.position[0] = grabPoint[0];
    out.position[1] = grabPoint[1];
    out.position[2] = grabPoint[2];
    HandlePut(orientation, out.rotation);
    HandlePut(pp::Quat(), out.handleFrameRotation);
    HandlePut(localGrab, out.heldPoint);
    return true;
}

// The two outputs are assigned only after everything has succeeded, so a caller can keep its old
// pointers on failure. On success the caller owns both objects until it passes them to Release.
bool CreateDriven(pp::RigidActor* held, const GrabPlacement& placement, float radius, const GrabDrive& drive,
                  pp::RigidDynamic*& outHandle, pp::D6Joint*& outJoint)
{
    pp::Physics* physics = PhysXUtils::GetPhysics();
    if (!held || !physics)
        return false;
    pp::RigidDynamic* handle = CreateSphere(placement.position, placement.rotation, radius);
    if (!handle)
        return false;
    pp::D6Joint* joint = physics->createD6Joint(handle, pp::Transform(pp::Vec3(), HandleQuat(placement.handleFrameRotation)),
                                                held, pp::Transform(HandleVec(placement.heldPoint), pp::Quat()));
    if (!joint) {
        // The sphere is already in the scene by now and no output refers to it yet, so it has to
        // be released here or it would be left behind.
        handle->release();
        return false;
    }
    // With every axis free, only the drives hold the body to the handle, so it can lag behind the
    // finger instead of being fixed to it.
    for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z, pp::D6Axis::Swing1, pp::D6Axis::Swing2,
                            pp::D6Axis::Twist})
        joint->setMotion(axis, pp::D6Motion::Free);
    pp::D6JointDrive linear;
    linear.stiffness = drive.stiffness;
    linear.damping = drive.damping;
    linear.forceLimit = FLT_MAX;
    linear.acceleration = true;
    for (pp::D6Drive which : {pp::D6Drive::X, pp::D6Drive::Y, pp::D6Drive::Z})
        joint->setDrive(which, linear);
    if (drive.slerp) {
        // Starts as a copy of the linear drive to inherit its force limit and acceleration mode;
        // only stiffness and damping differ.
        pp::D6JointDrive slerp = linear;
        slerp.stiffness = drive.slerpStiffness;
        slerp.damping = drive.slerpDamping;
        joint->setDrive(pp::D6Drive::Slerp, slerp);
    }
    // An identity target at zero velocity asks the drives to bring the two joint frames together,
    // so moving the sphere is enough to pull the body.
    joint->setDrivePosition(pp::Transform());
    joint->setDriveVelocity(pp::Vec3(), pp::Vec3());
    outHandle = handle;
    outJoint = joint;
    return true;
}

// Callers that know RigidDynamic only by its forward declaration cannot convert the pointer
// themselves; the conversion needs the full type included here.
pp::RigidActor* ActorOf(pp::RigidDynamic* handle)
{
    return handle;
}

// The joint goes first because it still refers to the sphere. Clearing the pointers makes a second
// call harmless, and the held body is not released.
void Release(pp::RigidDynamic*& handle, pp::D6Joint*& joint)
{
    if (joint) {
        joint->release();
        joint = nullptr;
    }
    if (handle) {
        handle->release();
        handle = nullptr;
    }
}

bool HeldPoint(const pp::D6Joint* joint, float outPoint[3], float outActorPosition[3], float outActorRotation[4])
{
    if (!joint)
        return false;
    pp::RigidActor* a0 = nullptr;
    pp::RigidActor* a1 = nullptr;
    joint->actors(a0, a1);
    const pp::Transform pose = a1 ? a1->globalPose() : pp::Transform();
    // Undoes the conversion in PlaceAtPoint: a held point of (0.5, 1, 0) on an unturned body now
    // at (3, 0, 0) gives (3.5, 1, 0). outPoint is required, while the two pose outputs may be
    // null.
    HandlePut(pose.transform(joint->localPose(1).p), outPoint);
    if (outActorPosition)
        HandlePut(pose.p, outActorPosition);
    if (outActorRotation)
        HandlePut(pose.q, outActorRotation);
    return true;
}

void SetAxisLocked(pp::D6Joint& joint, uint32_t axis, bool locked)
{
    if (axis < kAxisCount)
        joint.setMotion(kGrabAxes[axis], locked ? pp::D6Motion::Locked : pp::D6Motion::Free);
}

// The drives keep their settings, so freeing an axis again with SetAxisLocked lets them pull as
// before.
void LockAllAxes(pp::D6Joint& joint)
{
    for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z, pp::D6Axis::Swing1, pp::D6Axis::Swing2,
                            pp::D6Axis::Twist})
        joint.setMotion(axis, pp::D6Motion::Locked);
}

// Leaves the slerp drive that CreateDriven may have set, and the linear drives, as they are.
void SetAngularDrives(pp::D6Joint& joint, float stiffness, float damping, float forceLimit, bool acceleration)
{
    pp::D6JointDrive drive;
    drive.stiffness = stiffness;
    drive.damping = damping;
    drive.forceLimit = forceLimit;
    drive.acceleration = acceleration;
    joint.setDrive(pp::D6Drive::Swing, drive);
    joint.setDrive(pp::D6Drive::Twist, drive);
}

// Replaces both frames chosen at creation, including any handle frame rotation from the placement.
// The sphere itself is not moved, so it should already be where the point is to be held.
void AttachAt(pp::D6Joint& joint, const pp::RigidActor& held, const float worldPoint[3])
{
    const pp::Transform pose = held.globalPose();
    joint.setLocalPose(0, pp::Transform());
    joint.setLocalPose(1, pp::Transform(pose.q.rotateInv(HandleVec(worldPoint) - pose.p), pp::Quat()));
}

bool CastToGround(const float from[3], float length, float& outDistance)
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return false;
    pp::QueryFilter filter;
    // All bits of word 0 are set so that this word narrows little, and the choice is left to the
    // callback. The PreFilter flag asks for that callback, and Static keeps moving bodies, the
    // held one included, out of the cast.
    filter.data.word0 = 0xFFFFFFFFu;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::PreFilter;
    GrabGroundFilter callback;
    pp::QueryHit hit;
    if (!scene->raycastSingle(HandleVec(from), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                              pp::HitFlag::Position | pp::HitFlag::Normal | pp::HitFlag::Distance, hit, filter,
                              &callback))
        return false;
    // A distance along the ray, so the ground height is from[1] minus this value. It is not
    // written on a miss.
    outDistance = hit.distance;
    return true;
}

} // namespace GrabHandles
